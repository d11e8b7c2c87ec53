// The serial scanner's framing: the same codes whatever the chunks the port
// delivers the bytes in, and the same codes as a plain reading of the stream.
#include "FuzzSupport.h"

#include "sales/ScanFramer.h"

#include <QByteArray>
#include <QStringList>

namespace {

QStringList frame(ScanFramer &framer, const QByteArray &bytes)
{
    QStringList codes;
    for (const char c : bytes)
        if (const auto code = framer.take(c))
            codes << *code;
    return codes;
}

// Digits between carriage returns; other bytes do not count.
QStringList reference(const QByteArray &bytes)
{
    QStringList codes;
    QString digits;
    for (const char c : bytes) {
        if (c >= '0' && c <= '9') {
            digits += QLatin1Char(c);
        } else if (c == '\r') {
            if (!digits.isEmpty())
                codes << digits;
            digits.clear();
        }
    }
    return codes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte seeds the chunk sizes, the rest is the stream.
    unsigned seed = data[0];
    const QByteArray stream(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    ScanFramer whole;
    const QStringList once = frame(whole, stream);
    FUZZ_CHECK(once == reference(stream));
    for (const QString &code : once) {
        FUZZ_CHECK(!code.isEmpty());
        for (const QChar c : code)
            FUZZ_CHECK(c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    }

    ScanFramer chunked;
    QStringList pieces;
    qsizetype pos = 0;
    while (pos < stream.size()) {
        seed = seed * 1103515245u + 12345u;
        const qsizetype len = qsizetype((seed >> 16) % 9); // empty chunks too
        pieces << frame(chunked, stream.mid(pos, len));
        pos += len;
    }
    FUZZ_CHECK(pieces == once);

    // A clear drops a started code: what follows frames as a fresh stream.
    ScanFramer cleared;
    frame(cleared, stream);
    cleared.clear();
    FUZZ_CHECK(frame(cleared, stream) == once);
    return 0;
}
