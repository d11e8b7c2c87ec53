/*
 * Tests the self-update path end to end: unpacking the program from a zip, checking its detached
 * signature, replacing the program file on disk, and the update thread that ties these together
 * against a local test exchange server. Small helpers build real shell-script programs and zips,
 * run the result and check what it prints, so each test can tell which build is on disk. The
 * SelfUpdate fixture points the update thread at the test server, collects its status and log
 * signals and the requests it made, and checks that any failed run leaves the old program working.
 * The last test does the same round trip with keys and signatures made by the cash-admin tool.
 */
#include "exchange/ProgramReplacement.h"
#include "exchange/TThreadUpdateExe.h"
#include "exchange/UpdateArchive.h"
#include "exchange/UpdateSignature.h"

#include "support/TempDir.h"
#include "support/TestExchangeServer.h"

#include "PrintQt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <zip.h>

#include <gtest/gtest.h>

using Endpoint = TestExchangeServer::Endpoint;
using Step = ProgramReplacement::Step;

namespace {

// A program that really runs: a shell script saying which build it is,
// padded past the smallest archive size.
QByteArray script(const QByteArray &word)
{
    // The padding sits after a "#", so the shell reads it as a comment line and the script still
    // prints only the word and exits 0.
    return "#!/bin/sh\necho " + word + "\nexit 0\n#" + QByteArray(40000, 'x') + "\n";
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened, so a missing file compares unequal to
    // any real content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeProgram(const QString &path, const QByteArray &content)
{
    QFile f(path);
    // ASSERT_* in a void helper only returns from the helper; the calling test continues but is
    // already marked failed.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(content), content.size());
    f.close();
    // rwxr-x--- : an unusual set, to see that it is kept.
    ASSERT_TRUE(QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                  QFile::ExeGroup | QFile::ReadUser | QFile::WriteUser | QFile::ExeUser));
}

// What the program file says when it is started; empty when it does not start.
QByteArray runProgram(const QString &path)
{
    QProcess p;
    p.start(path, {});
    // A timeout of 10 s, a crash or a non-zero exit all give an empty result, so an expected "old"
    // or "new" fails instead of hanging the test.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput().trimmed();
}

// One entry compressed with deflate (the test server's zips are stored).
QByteArray deflatedZip(const QString &name, const QByteArray &content)
{
    // Writes the zip into an in-memory buffer source, then reads that buffer back as the result.
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    // Keeping an extra reference lets the buffer outlive zip_close, which writes the finished
    // archive into it and drops the archive's own reference.
    zip_source_keep(buffer);
    zip_source_t *data =
        zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
    const zip_int64_t index = zip_file_add(archive, name.toUtf8().constData(), data, 0);
    // Level 9 deflate lets a large run of repeated bytes shrink to a small archive, which the
    // zip-bomb case relies on.
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9);
    zip_close(archive);
    QByteArray out;
    zip_source_open(buffer);
    zip_stat_t st;
    zip_source_stat(buffer, &st);
    // Sized first from the stat of the written buffer, then shrunk to the bytes actually read.
    out.resize(qsizetype(st.size));
    out.resize(qsizetype(zip_source_read(buffer, out.data(), st.size)));
    zip_source_close(buffer);
    zip_source_free(buffer);
    return out;
}

QByteArray programZip(const QByteArray &program)
{
    // A single stored entry named "cash", the name extractProgram looks for by default.
    return TestExchangeServer::makeZip({{QStringLiteral("cash"), program}});
}

} // namespace

TEST(UpdateArchive, TakesTheProgramOutAndRefusesWhatIsNotABuild)
{
    const QByteArray program = script("new");
    const UpdateArchive::Extracted good = UpdateArchive::extractProgram(programZip(program));
    EXPECT_EQ(good.program, program);
    EXPECT_TRUE(good.error.isEmpty());
    // Deflated entries come out too.
    EXPECT_EQ(UpdateArchive::extractProgram(deflatedZip("cash", program)).program, program);

    QByteArray corrupted = programZip(program);
    // In a stored zip the script text appears verbatim, so the first "echo new" is inside the
    // entry's data; offset 5 is the "n" of "new", and changing it breaks the entry's checksum but
    // keeps the headers readable.
    corrupted[corrupted.indexOf("echo new") + 5] = 'N'; // the data, not the header

    struct Case
    {
        const char *what;
        QByteArray archive;
        qint64 limit;
        const char *reason;
    };
    // Every case must yield no program and an error containing its fragment; each Russian fragment
    // is matched as a substring of the returned reason.
    const Case cases[] = {
        {"an HTML page", QByteArray("<html>") + QByteArray(40000, ' ') + "</html>",
         UpdateArchive::DefaultSizeLimit, "не является zip-архивом"},
        {"a cut-off zip", programZip(program).left(30000), UpdateArchive::DefaultSizeLimit,
         "не является zip-архивом"},
        {"the Windows program only",
         TestExchangeServer::makeZip({{"cash.exe", program}, {"readme.txt", "x"}}),
         UpdateArchive::DefaultSizeLimit, "нет файла \"cash\""},
        {"a stored entry over the limit", programZip(program), 1000, "больше 1000 байт"},
        // 64 MB of zeros deflate to some 64 KB.
        {"a zip bomb", deflatedZip("cash", QByteArray(64 * 1024 * 1024, '\0')), 1024 * 1024,
         "больше 1048576 байт"},
        {"a checksum that does not match", corrupted, UpdateArchive::DefaultSizeLimit, "поврежден"},
        {"an empty program", programZip(QByteArray()), UpdateArchive::DefaultSizeLimit, "пуст"},
    };
    // The limit argument applies to the uncompressed entry size, as the bomb case shows: 64 MiB of
    // zeros against a 1 MiB limit must be refused even though the archive itself is small.
    for (const Case &c : cases) {
        const UpdateArchive::Extracted e =
            UpdateArchive::extractProgram(c.archive, QStringLiteral("cash"), c.limit);
        EXPECT_TRUE(e.program.isEmpty()) << c.what;
        EXPECT_TRUE(e.error.contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << e.error.toStdString();
    }
}

TEST(UpdateSignature, AcceptsOnlyTheKeysSignatureOfTheWholeArchive)
{
    const UpdateSignature::KeyPair vendor = UpdateSignature::generateKeyPair();
    const UpdateSignature::KeyPair other = UpdateSignature::generateKeyPair();
    const QByteArray archive = programZip(script("new"));
    const QByteArray signature = UpdateSignature::sign(archive, vendor.secretKey);
    ASSERT_EQ(signature.size(), UpdateSignature::SignatureBytes);
    EXPECT_TRUE(UpdateSignature::verify(archive, signature, vendor.publicKey).isEmpty());

    QByteArray tampered = archive;
    // Flipping the lowest bit of the middle byte is the smallest change to the signed data; it
    // must still make verify fail.
    tampered[tampered.size() / 2] = char(tampered[tampered.size() / 2] ^ 1);
    struct Case
    {
        const char *what;
        QByteArray archive;
        QByteArray signature;
        QByteArray key;
        const char *reason;
    };
    // verify returns an empty string on success and a reason otherwise; the cases cover a missing
    // key or signature, a signature of the wrong length, altered data and a mismatched key pair.
    const Case cases[] = {
        {"no key", archive, signature, QByteArray(), "не задан ключ"},
        {"no signature", archive, QByteArray(), vendor.publicKey, "не прислал подпись"},
        {"an HTML page for a signature", archive, QByteArray("<html>404</html>"), vendor.publicKey,
         "неверного размера"},
        {"a tampered archive", tampered, signature, vendor.publicKey, "не подходит"},
        {"a truncated archive", archive.left(archive.size() - 1), signature, vendor.publicKey,
         "не подходит"},
        {"another key", archive, signature, other.publicKey, "не подходит"},
        {"another key's signature", archive, UpdateSignature::sign(archive, other.secretKey),
         vendor.publicKey, "не подходит"},
    };
    for (const Case &c : cases) {
        const QString reason = UpdateSignature::verify(c.archive, c.signature, c.key);
        EXPECT_TRUE(reason.contains(QString::fromUtf8(c.reason)))
            << c.what << ": " << reason.toStdString();
    }
}

TEST(UpdateSignature, ReadsAKeyFromBase64OrHex)
{
    const UpdateSignature::KeyPair pair = UpdateSignature::generateKeyPair();
    // The leading space checks that surrounding whitespace is ignored before decoding.
    EXPECT_EQ(UpdateSignature::parsePublicKey(" " + QString::fromLatin1(pair.publicKey.toBase64())),
              pair.publicKey);
    EXPECT_EQ(UpdateSignature::parsePublicKey(QString::fromLatin1(pair.publicKey.toHex())),
              pair.publicKey);
    // Rejected inputs: empty, not an encoding, a key one byte short, and a secret key, whose
    // length differs from a public key's; each must give an empty result.
    for (const QString &bad : {QString(), QStringLiteral("not a key"),
                               QString::fromLatin1(pair.publicKey.left(31).toBase64()),
                               QString::fromLatin1(pair.secretKey.toBase64())})
        EXPECT_TRUE(UpdateSignature::parsePublicKey(bad).isEmpty()) << bad.toStdString();
}

// A failure at any step of the replacement leaves the program that was there,
// and it still starts; no half-written file is left behind.
TEST(ProgramReplacement, AnInterruptedReplacementLeavesAWorkingProgram)
{
    // The hook returns false for the step it should fail, so each pass breaks the replacement at a
    // different point.
    for (const Step failing : {Step::WriteNew, Step::KeepBackup, Step::RenameIntoPlace}) {
        TempDir dir;
        const QString program = dir.file("cash");
        writeProgram(program, script("old"));
        const QFile::Permissions before = QFile::permissions(program);
        ProgramReplacement r(program);
        r.setStepHook([failing](Step s) { return s != failing; });
        // replace returns an empty string on success and an error text on failure.
        EXPECT_FALSE(r.replace(script("new")).isEmpty()) << int(failing);
        EXPECT_EQ(runProgram(program), "old") << int(failing);
        EXPECT_EQ(QFile::permissions(program), before);
        // The temporary file written for the new build must be removed on every failure path.
        EXPECT_FALSE(QFile::exists(ProgramReplacement::newFilePath(program))) << int(failing);
    }
    // Not interrupted: the new build starts, with the old permissions, and
    // the old one is kept under the backup name.
    TempDir dir;
    const QString program = dir.file("cash");
    writeProgram(program, script("old"));
    const QFile::Permissions before = QFile::permissions(program);
    // A backup from an earlier update already exists; a successful replace must overwrite it with
    // the current build.
    writeProgram(dir.file("caso"), "an older backup");
    ProgramReplacement r(program);
    EXPECT_EQ(r.replace(script("new")), QString());
    EXPECT_EQ(runProgram(program), "new");
    EXPECT_EQ(QFile::permissions(program), before);
    EXPECT_EQ(ProgramReplacement::backupPath(program), dir.file("caso"));
    EXPECT_EQ(runProgram(dir.file("caso")), "old");
    // Exactly the program and its backup remain, so no temporary file is left after success
    // either.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"cash", "caso"}));
}

namespace {

// Members are constructed before SetUp runs, so the vendor key pair already exists when the
// parameters are filled in.
class SelfUpdate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_program = m_dir.file("cash");
        writeProgram(m_program, script("old"));
        m_params.http.baseUrl = m_server.baseUrl();
        m_params.http.connectTimeoutMs = 2000;
        m_params.http.requestTimeoutMs = 5000;
        m_params.http.downloadTimeoutMs = 5000;
        // Build 700 is lower than any build the tests offer, so every default run sees a newer
        // build.
        m_params.runningBuild = 700;
        m_params.workplaceKey = 3;
        m_params.userCode = QStringLiteral("0123456789");
        m_params.databaseVersion = 56;
        m_params.programPath = m_program;
        m_params.publicKey = m_vendor.publicKey;
        // By default the server offers a vendor-signed archive holding the "new" script.
        serve(programZip(script("new")));
    }

    // The server offers `archive`, signed by the vendor.
    void serve(const QByteArray &archive)
    {
        m_server.setAnswer(Endpoint::Update, archive);
        // The signature is computed over the exact bytes served, so any later change to the
        // archive without calling serve again breaks verification.
        m_server.setAnswer(Endpoint::UpdateSignature,
                           UpdateSignature::sign(archive, m_vendor.secretKey));
    }

    struct Outcome
    {
        bool updated = false;
        QStringList status;
        QStringList log;
        // Collected from the "operation" query value of each request the server recorded.
        QList<QByteArray> operations; // of the requests, in order
        QByteArray newVer;            // of the last request
    };

    // Runs the update thread once with the current parameters and server answers; an optional hook
    // is passed through to the file replacement to make one step fail.
    Outcome run(std::function<bool(Step)> hook = {})
    {
        Outcome o;
        QObject receiver;
        TThreadUpdateExe thread(m_params);
        if (hook)
            thread.setReplacementHook(std::move(hook));
        // The receiver lives in this thread, so signals emitted from the running update thread are
        // queued to it.
        QObject::connect(&thread, &TThreadUpdateExe::statusText, &receiver,
                         [&o](const QString &t) { o.status << t; });
        QObject::connect(&thread, &TThreadUpdateExe::logLine, &receiver,
                         [&o](const QString &t) { o.log << t; });
        thread.start();
        EXPECT_TRUE(thread.wait(30000));
        // Delivers the queued statusText and logLine signals, which would otherwise be lost when
        // the thread object is destroyed.
        QCoreApplication::processEvents();
        o.updated = thread.updated();
        for (const auto &r : m_server.requests())
            o.operations << r.queryValue("operation");
        o.newVer = m_server.lastRequest().queryValue("newVer");
        return o;
    }

    // The state every failed run must leave: no update reported, the old build still runs, and
    // neither a backup nor a temporary new file exists.
    void expectUntouched(const Outcome &o, const char *what)
    {
        EXPECT_FALSE(o.updated) << what;
        EXPECT_EQ(runProgram(m_program), "old") << what;
        EXPECT_FALSE(QFile::exists(m_dir.file("caso"))) << what;
        EXPECT_FALSE(QFile::exists(ProgramReplacement::newFilePath(m_program))) << what;
    }

    TestExchangeServer m_server;
    TempDir m_dir;
    QString m_program;
    UpdateSignature::KeyPair m_vendor = UpdateSignature::generateKeyPair();
    TThreadUpdateExe::Params m_params;
};

} // namespace

TEST_F(SelfUpdate, ASignedBuildForTheDatabaseIsInstalled)
{
    const Outcome o = run();
    // Cash57=845 and Cash55=812 with a database of version 56: build 812.
    EXPECT_EQ(o.operations, (QList<QByteArray>{"VersionList", "getUpdate", "getUpdateSign"}));
    EXPECT_EQ(o.newVer, "812");
    EXPECT_TRUE(o.updated);
    EXPECT_EQ(o.status, (QStringList{"Есть новая версия - 812. Обновляюсь.",
                                     "Обновлено до версии 812. Перезапустите программу"}));
    EXPECT_EQ(runProgram(m_program), "new");
    EXPECT_EQ(runProgram(m_dir.file("caso")), "old");
    // The first request is the version list; it carries the running build and the workplace key
    // from the parameters.
    const auto list = m_server.requests().front();
    EXPECT_EQ(list.queryValue("cur_ver"), "700");
    EXPECT_EQ(list.queryValue("comp_id"), "3");
}

TEST_F(SelfUpdate, TheRunningBuildIsNotDownloadedAgain)
{
    // The version list offers build 812, the same as the running build, so nothing beyond the list
    // is requested and no status is shown.
    m_params.runningBuild = 812;
    const Outcome o = run();
    EXPECT_EQ(o.operations, (QList<QByteArray>{"VersionList"}));
    EXPECT_TRUE(o.status.isEmpty());
    expectUntouched(o, "same build");
}

TEST_F(SelfUpdate, AnUnsignedOrForeignBuildIsNeverInstalled)
{
    const QByteArray archive = programZip(script("evil"));
    const UpdateSignature::KeyPair stranger = UpdateSignature::generateKeyPair();
    QByteArray tampered = archive;
    tampered.replace("echo evil", "echo EVIL");
    struct Case
    {
        const char *what;
        QByteArray archive;
        QByteArray signature;
        QByteArray key;
        const char *logged;
    };
    const Case cases[] = {
        {"unsigned", archive, QByteArray(), m_vendor.publicKey, "не прислал подпись"},
        {"tampered", tampered, UpdateSignature::sign(archive, m_vendor.secretKey),
         m_vendor.publicKey, "подпись архива не подходит"},
        {"signed by another key", archive, UpdateSignature::sign(archive, stranger.secretKey),
         m_vendor.publicKey, "подпись архива не подходит"},
        {"no key in the program", archive, UpdateSignature::sign(archive, m_vendor.secretKey),
         QByteArray(), "не задан ключ"},
    };
    for (const Case &c : cases) {
        // Requests are cleared because each case reuses the fixture's server and program.
        m_server.clearRequests();
        m_server.setAnswer(Endpoint::Update, c.archive);
        m_server.setAnswer(Endpoint::UpdateSignature, c.signature);
        m_params.publicKey = c.key;
        const Outcome o = run();
        expectUntouched(o, c.what);
        // Each refusal is logged once, naming the reason and that the update was not installed.
        ASSERT_EQ(o.log.size(), 1) << c.what;
        EXPECT_TRUE(o.log[0].contains(QString::fromUtf8(c.logged)))
            << c.what << ": " << o.log[0].toStdString();
        EXPECT_TRUE(o.log[0].contains(QStringLiteral("не установлено"))) << c.what;
    }
}

// Bad answers end the run with the program as it was; the next run tries again.
TEST_F(SelfUpdate, BadAnswersLeaveTheProgramAndTheNextRunTriesAgain)
{
    struct Case
    {
        const char *what;
        QByteArray versionList;
        QByteArray archive; // signed by the vendor
        // Server answers persist across cases; each case replaces the version list and re-signs
        // its archive, so only its own fault is present.
        const char *logged; // nullptr: the run ends without a word
    };
    const Case cases[] = {
        {"garbage list", "<html>VersionList</html>", programZip(script("new")), nullptr},
        {"no key for the database", "VersionList\r\nCash57=845\r\nbroken\r\n",
         programZip(script("new")), nullptr},
        {"a build that is not a number", "VersionList\r\nCash56=8x2\r\n", programZip(script("new")),
         "неверный номер сборки"},
        {"a short answer", "VersionList\r\nCash56=813\r\n", QByteArray(30000, 'z'), "30000 байт"},
        {"not a zip", "VersionList\r\nCash56=813\r\n", QByteArray(40000, 'z'),
         "не является zip-архивом"},
        {"no program inside", "VersionList\r\nCash56=813\r\n",
         TestExchangeServer::defaultUpdateArchive(), "нет файла \"cash\""},
    };
    for (const Case &c : cases) {
        m_server.setAnswer(Endpoint::VersionList, c.versionList);
        serve(c.archive);
        const Outcome o = run();
        expectUntouched(o, c.what);
        if (c.logged) {
            ASSERT_EQ(o.log.size(), 1) << c.what;
            EXPECT_TRUE(o.log[0].contains(QString::fromUtf8(c.logged)))
                << c.what << ": " << o.log[0].toStdString();
        } else {
            EXPECT_TRUE(o.log.isEmpty()) << c.what;
        }
    }
    // The signed, valid archive of about 40 KB is over a 1000-byte limit, so it must be refused.
    m_params.sizeLimit = 1000;
    m_server.setAnswer(Endpoint::VersionList, "VersionList\r\nCash56=813\r\n");
    serve(programZip(script("new")));
    expectUntouched(run(), "over the size limit");

    // With a limit of 0 the same archive installs, so zero is not treated as a zero-byte limit;
    // this run also shows that earlier failed runs leave nothing that blocks a later attempt.
    m_params.sizeLimit = 0;
    const Outcome next = run();
    EXPECT_TRUE(next.updated);
    EXPECT_EQ(runProgram(m_program), "new");
}

TEST_F(SelfUpdate, AFailedReplacementIsLoggedAndKeepsTheProgram)
{
    // Failing the final rename happens after download and both checks succeed, so only the
    // replacement itself goes wrong.
    const Outcome o = run([](Step s) { return s != Step::RenameIntoPlace; });
    EXPECT_FALSE(o.updated);
    EXPECT_EQ(runProgram(m_program), "old");
    ASSERT_EQ(o.log.size(), 1);
    EXPECT_TRUE(o.log[0].startsWith(QStringLiteral("Обновление 812 не установлено")))
        << o.log[0].toStdString();
    // The status panel still says that it was updating; the main window puts
    // the version back at the end of the run.
    EXPECT_EQ(o.status, (QStringList{"Есть новая версия - 812. Обновляюсь."}));
}

TEST(TThreadUpdateExe, BuildNumberOfAVersion)
{
    // The build is taken from a fourth numeric part; without one, as in the next two checks, the
    // result is 700.
    EXPECT_EQ(TThreadUpdateExe::buildOfVersion("1.2.3.845"), 845);
    EXPECT_EQ(TThreadUpdateExe::buildOfVersion("1.2.3"), 700);
    EXPECT_EQ(TThreadUpdateExe::buildOfVersion("1.2.3.dev"), 700);
}

namespace {

struct ToolRun
{
    // Stays -1 when the tool does not finish within the timeout.
    int code = -1;
    QString out;
    QString err;
};

ToolRun cashAdmin(const QStringList &args)
{
    QProcess p;
    // CASH_ADMIN_EXE is a compile-time string naming the tool's executable.
    p.start(QStringLiteral(CASH_ADMIN_EXE), args);
    ToolRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    // Standard error is kept untrimmed and only printed when an assertion fails.
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

// The vendor's way: a key made and an archive signed by cash-admin, the
// public key given to the program, the signature served beside the archive.
TEST_F(SelfUpdate, ABuildSignedWithCashAdminIsInstalled)
{
    TempDir vendor;
    const QString keyFile = vendor.file("update.key");
    const ToolRun keygen = cashAdmin({"sign-update", "keygen", keyFile});
    ASSERT_EQ(keygen.code, 0) << keygen.err.toStdString();
    // Masking with 0x0FF keeps only the group and other permission bits of Qt's flags; none may be
    // set on the secret key file.
    EXPECT_EQ(QFile::permissions(keyFile) & 0x0FF, QFile::Permissions()); // nothing for others
    // keygen prints the public key on standard output in a form parsePublicKey accepts.
    const QByteArray publicKey = UpdateSignature::parsePublicKey(keygen.out);
    ASSERT_EQ(publicKey.size(), UpdateSignature::PublicKeyBytes) << keygen.out.toStdString();

    // A second keygen never overwrites the key that signed published builds.
    const QByteArray secret = readFile(keyFile);
    // Exit code 1 with the key file's bytes unchanged shows the existing key was kept.
    EXPECT_EQ(cashAdmin({"sign-update", "keygen", keyFile}).code, 1);
    EXPECT_EQ(readFile(keyFile), secret);

    const QString archivePath = vendor.file("cash-812.zip");
    const QByteArray archive = programZip(script("new"));
    {
        QFile f(archivePath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(archive);
    }
    const ToolRun signRun = cashAdmin({"sign-update", "sign", keyFile, archivePath});
    ASSERT_EQ(signRun.code, 0) << signRun.err.toStdString();
    // sign writes the signature beside the archive with a ".sig" suffix and prints that path.
    EXPECT_EQ(signRun.out, archivePath + ".sig");
    // An archive passed where the key file belongs is not a valid key, so signing fails with exit
    // code 1.
    EXPECT_EQ(cashAdmin({"sign-update", "sign", archivePath, archivePath}).code, 1); // not a key

    m_server.setAnswer(Endpoint::Update, archive);
    m_server.setAnswer(Endpoint::UpdateSignature, readFile(archivePath + ".sig"));
    // The public key from keygen replaces the fixture's vendor key, so only a signature made by
    // the tool can pass.
    m_params.publicKey = publicKey;
    EXPECT_TRUE(run().updated);
    EXPECT_EQ(runProgram(m_program), "new");
}
