// Plays the bank's Arcus command-line tool for the tests. It writes its
// results into $FAKE_ARCUS_DIR and behaves as $FAKE_ARCUS_MODE says:
//   ok     rc.out "0", cheq.out, output.dat (the default)
//   code   as ok, with the code from $FAKE_ARCUS_RC
//   delay  as ok, after 600 ms
//   norc   cheq.out and output.dat, then exits without rc.out
//   junk   rc.out holds no number
//   empty  rc.out is empty
//   hang   writes nothing and never ends
//   linger as ok, then stays running for 20 s
// Every start is logged to "fake_call.txt" in the results folder: the
// arguments, the working folder, the result files found at start, the pid.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string g_dir;

void writeFile(const std::string &name, const std::string &bytes)
{
    std::ofstream f(g_dir + name, std::ios::binary);
    f << bytes;
}

bool exists(const std::string &name)
{
    return std::ifstream(g_dir + name).good();
}

// "ОПЛАТА 123.45", "~S", "КОПИЯ" in the DOS code page.
const std::string Cheque = "\x8e\x8f\x8b\x80\x92\x80 123.45\r\n"
                           "~S\r\n"
                           "\x8a\x8e\x8f\x88\x9f\r\n";

} // namespace

int main(int argc, char **argv)
{
    const char *dir = std::getenv("FAKE_ARCUS_DIR");
    const char *modeEnv = std::getenv("FAKE_ARCUS_MODE");
    if (!dir)
        return 2;
    g_dir = dir;
    if (!g_dir.empty() && g_dir.back() != '/')
        g_dir += '/';
    const std::string mode = modeEnv ? modeEnv : "ok";

    std::string args;
    for (int i = 1; i < argc; ++i)
        args += (i > 1 ? " " : "") + std::string(argv[i]);
    char cwd[4096] = {};
    if (!getcwd(cwd, sizeof cwd))
        cwd[0] = '\0';
    std::string leftovers;
    for (const char *name : {"cheq.out", "output.dat", "output_ex.dat", "output_ex.txt", "rc.out"})
        if (exists(name))
            leftovers += std::string(leftovers.empty() ? "" : " ") + name;
    writeFile("fake_call.txt",
              args + "\n" + cwd + "\n" + leftovers + "\n" + std::to_string(getpid()) + "\n");

    if (mode == "hang") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode == "delay")
        std::this_thread::sleep_for(std::chrono::milliseconds(600));

    writeFile("cheq.out", Cheque);
    writeFile("output.dat", "12345\n");
    if (mode == "norc")
        return 0;
    std::string rc = "0\r\n";
    if (mode == "code")
        rc =
            std::string(std::getenv("FAKE_ARCUS_RC") ? std::getenv("FAKE_ARCUS_RC") : "1") + "\r\n";
    else if (mode == "junk")
        rc = "\x07OK?\r\n";
    else if (mode == "empty")
        rc.clear();
    writeFile("rc.out", rc);
    if (mode == "linger")
        std::this_thread::sleep_for(std::chrono::seconds(20));
    return 0;
}
