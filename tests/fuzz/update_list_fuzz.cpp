// The update server's answers: the answer lines, the build chosen from the
// version list and the database GUID check agree with plain readings of their rules.
#include "FuzzSupport.h"

#include "exchange/HttpFunctions.h"
#include "exchange/ObmenUploads.h"
#include "exchange/ServerRequests.h"

#include <QByteArray>

namespace {

// Turns CR LF and lone CR into LF, drops one trailing break and splits at LF, so "a\r\nb\r\n"
// gives ["a","b"]. Empty text without a break gives no lines, while "\n" is empty after the chop
// but holds a break, so it gives one empty line.
QStringList referenceLines(const QString &text)
{
    QString s = text;
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (s.endsWith(QLatin1Char('\n')))
        s.chop(1);
    return s.isEmpty() && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'))
               ? QStringList()
               : s.split(QLatin1Char('\n'));
}

// Tries versions from the given one down to 0. For each, it takes the first line from the second
// line on that starts with "cash<v>=" in any case. With version 3 and lines
// ["x","CASH3=","cash2=b"], the empty value stops version 3 and version 2 gives "b".
QString referenceBuild(const QStringList &list, int version)
{
    for (int v = version; v >= 0; --v) {
        const QString name = QStringLiteral("cash%1=").arg(v);
        for (qsizetype i = 1; i < list.size(); ++i) {
            if (list[i].startsWith(name, Qt::CaseInsensitive)) {
                const QString value = list[i].mid(name.size());
                if (!value.isEmpty())
                    return value;
                break; // the first line of a name counts, also when empty
            }
        }
    }
    return {};
}

// Exactly 36 characters, with hyphens at positions 8, 13, 18 and 23 and hex digits of either case
// everywhere else.
bool referenceGuid(const QString &s)
{
    if (s.size() != 36)
        return false;
    for (int i = 0; i < 36; ++i) {
        const QChar c = s.at(i);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-'))
                return false;
        } else if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                     (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F')))) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte chooses a version from 0 to 39, and the remaining bytes are the answer body.
    const int version = data[0] % 40;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    const QStringList lines = AnswerLines(body);
    // The reference reading applies only to bodies that are valid UTF-8 once a leading byte-order
    // mark is dropped. Any other body must only yield lines free of CR and LF.
    QByteArray utf8 = body.startsWith("\xEF\xBB\xBF") ? body.mid(3) : body;
    if (QString::fromUtf8(utf8).toUtf8() == utf8)
        FUZZ_CHECK(lines == referenceLines(QString::fromUtf8(utf8)));
    for (const QString &line : lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));

    // The GUID check is compared with the reference on the first answer line and then on every
    // line.
    const QString first = FirstAnswerLine(lines);
    FUZZ_CHECK(ObmenUploads::isGuid(first) == referenceGuid(first));
    for (const QString &line : lines)
        FUZZ_CHECK(ObmenUploads::isGuid(line) == referenceGuid(line));

    const QString build = SelectBuild(lines, version);
    FUZZ_CHECK(build == referenceBuild(lines, version));

    return 0;
}
