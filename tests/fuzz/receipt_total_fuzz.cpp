// The receipt total read from the register's JSON answer: never a negative
// sum but the empty-answer mark, and a total written by the register (as a
// string or as a JSON number) reads back as the same kopecks. Texts put into
// the receipt task come back from a JSON reader unchanged.
#include "FuzzSupport.h"

#include "fiscal/ReceiptTask.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString answer = fuzzText(data, size);
    const qint64 total = ReceiptTask::readTotal(answer);
    if (answer.isEmpty())
        FUZZ_CHECK(total == ReceiptTask::EmptyAnswer);
    else
        FUZZ_CHECK(total >= 0 || answer.contains(QLatin1Char('-')));

    // The input's first bytes as a sum in kopecks, the total of an answer.
    qint64 kopecks = 0;
    std::memcpy(&kopecks, data, std::min(size, sizeof kopecks));
    kopecks = qAbs(kopecks % 100000000000000LL); // what NUMERIC(15,2) holds
    const QString rubles = ReceiptTask::rublesText(kopecks);
    const QString asString = QStringLiteral("{\"fiscalParams\": {\"total\": \"%1\"}}").arg(rubles);
    FUZZ_CHECK(ReceiptTask::readTotal(asString) == kopecks);
    // Doubles carry every kopeck up to 2^53 / 100 rubles.
    if (kopecks < (qint64(1) << 50)) {
        const QString asNumber = QStringLiteral("{\"fiscalParams\": {\"total\": %1}}").arg(rubles);
        FUZZ_CHECK(ReceiptTask::readTotal(asNumber) == kopecks);
    }

    const QString inner = ReceiptTask::jsonEscaped(answer);
    const QJsonDocument doc =
        QJsonDocument::fromJson((QStringLiteral("[\"") + inner + QStringLiteral("\"]")).toUtf8());
    FUZZ_CHECK(doc.isArray());
    FUZZ_CHECK(doc.array().at(0).toString() == answer);
    return 0;
}
