// The bank terminal's answer files: rc.out gives the same code as a plain
// reading of its first line, cheq.out decodes UTF-8 exactly and anything
// else as the DOS code page, and the receipt lines joined back give the text.
#include "FuzzSupport.h"

#include "terminals/ArcusTerminal.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

// The first line of text (printable ASCII, tabs, CR) as an int after blanks
// at both ends; nullopt otherwise.
std::optional<int> referenceCode(const std::string &line)
{
    std::string s = line;
    const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blank(s.front()))
        s.erase(s.begin());
    while (!s.empty() && blank(s.back()))
        s.pop_back();
    if (s.empty())
        return std::nullopt;
    size_t i = 0;
    if (s[0] == '+' || s[0] == '-')
        i = 1;
    if (i == s.size())
        return std::nullopt;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9')
            return std::nullopt;
    errno = 0;
    const long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Other bytes in the line meet Qt's own number reading (a NUL ends the
    // text there): only no crash is asked of them.
    const qsizetype eol = bytes.indexOf('\n');
    const std::string first = (eol < 0 ? bytes : bytes.left(eol)).toStdString();
    const bool plain = std::all_of(first.begin(), first.end(), [](unsigned char c) {
        return (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\r';
    });
    const std::optional<int> code = ArcusTerminal::resultCode(bytes);
    if (plain)
        FUZZ_CHECK(code == referenceCode(first));

    const QString receipt = ArcusTerminal::decodeReceipt(bytes);
    if (QString::fromUtf8(bytes).toUtf8() == bytes)
        FUZZ_CHECK(receipt == QString::fromUtf8(bytes));
    else
        FUZZ_CHECK(receipt.size() == bytes.size()); // one character per DOS byte

    const QStringList lines = BankTerminal::splitLines(receipt);
    QString joined;
    for (const QString &line : lines) {
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        joined += line + QLatin1Char('\n');
    }
    QString normalised = receipt;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!normalised.isEmpty() && !normalised.endsWith(QLatin1Char('\n')))
        normalised += QLatin1Char('\n');
    FUZZ_CHECK(joined == normalised);
    return 0;
}
