// The stock search's text: its words agree with a plain reading of the rule,
// numbers with a plain reading of digits, and DataMatrix parts have the
// lengths the search relies on; putting back a code's group separators only
// ever adds or replaces separators.
#include "FuzzSupport.h"

#include "fiscal/ReceiptTask.h"
#include "stock/StockSearchText.h"

#include <QStringList>

namespace {

QStringList referenceWords(const QString &text)
{
    QString s = text;
    const qsizetype gs = s.indexOf(QChar(0x1D));
    if (gs >= 0)
        s.remove(gs, 1);
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    s.replace(QLatin1Char('\''), QLatin1Char(' '));
    s.replace(QLatin1Char('"'), QLatin1Char(' '));
    // One pass: of three blanks two remain.
    QString once;
    for (qsizetype i = 0; i < s.size(); ++i) {
        once += s.at(i);
        if (s.at(i) == QLatin1Char(' ') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char(' '))
            ++i;
    }
    QStringList out;
    for (const QString &w : once.split(QLatin1Char(' '))) {
        if (w.isEmpty())
            break;
        out << w;
    }
    return out;
}

// A price typed in the search box: at most ten digits.
std::optional<int> referenceInteger(const QString &word)
{
    if (word.isEmpty() || word.size() > 10)
        return std::nullopt;
    long long v = 0;
    for (const QChar c : word) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + (c.unicode() - '0');
        if (v > 2147483647LL)
            return std::nullopt;
    }
    if (v <= 0)
        return std::nullopt;
    return int(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzzText(data, size);

    const QStringList words = StockSearchText::words(text);
    FUZZ_CHECK(words == referenceWords(text));
    for (const QString &w : words) {
        FUZZ_CHECK(!w.isEmpty() && !w.contains(QLatin1Char(' ')));
        FUZZ_CHECK(StockSearchText::positiveInteger(w) == referenceInteger(w));
        if (const auto dm = StockSearchText::dataMatrix(w)) {
            FUZZ_CHECK(dm->gtin.size() == 14);
            FUZZ_CHECK(dm->serial.isEmpty() || dm->serial.size() == 13);
        }
    }
    FUZZ_CHECK(StockSearchText::positiveInteger(text) == referenceInteger(text));
    FUZZ_CHECK(StockSearchText::isDataMatrixText(text) ==
               (text.size() >= 31 && text.startsWith(QLatin1String("01"))));
    if (const auto dm = StockSearchText::dataMatrix(text)) {
        FUZZ_CHECK(dm->gtin.size() == 14);
        FUZZ_CHECK(dm->serial.isEmpty() || dm->serial.size() == 13);
    }

    const QString code = ReceiptTask::normaliseMarkingCode(text);
    if (text.size() < 37) {
        FUZZ_CHECK(code == text);
    } else {
        // Two characters a scanner put for each separator come out as one.
        FUZZ_CHECK(code.size() >= text.size() - 2 && code.size() <= text.size() + 2);
        FUZZ_CHECK(code.contains(ReceiptTask::GS));
        FUZZ_CHECK(code.left(31) == text.left(31));
    }
    return 0;
}
