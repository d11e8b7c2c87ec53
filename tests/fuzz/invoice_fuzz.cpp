// The supplier invoice file: numbers stay within the bounds the loader
// promises, names fit their column, and the parsed lines written back as a
// file parse to the same lines.
#include "FuzzSupport.h"

#include "documents/InvoiceFile.h"

#include <QByteArray>

namespace {

void checkBounds(const InvoiceFile &file)
{
    int previous = 1; // the header
    for (const InvoiceFile::Line &l : file.lines()) {
        FUZZ_CHECK(l.lineNo > previous);
        previous = l.lineNo;
        FUZZ_CHECK(!l.tradeName.isEmpty());
        FUZZ_CHECK(l.tradeName.size() <= InvoiceFile::TradeNameWidth);
        FUZZ_CHECK(l.tradeName == l.tradeName.trimmed());
        FUZZ_CHECK(l.qnt >= 0 && l.qnt <= InvoiceFile::MaxQuantity);
        FUZZ_CHECK(l.price >= Money());
        FUZZ_CHECK(l.price <= Money::fromInt(InvoiceFile::MaxPriceRubles));
        FUZZ_CHECK(!file.unreadableLines().contains(l.lineNo));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    InvoiceFile file;
    if (!file.parse(bytes)) {
        FUZZ_CHECK(!file.error().isEmpty());
        FUZZ_CHECK(file.lines().empty());
        return 0;
    }
    FUZZ_CHECK(file.error().isEmpty());
    checkBounds(file);

    // The same lines as a file of our own, UTF-8 with a byte-order mark. Each
    // line is decoded alone, so a U+FEFF that starts a line's bytes is taken
    // as a byte-order mark and dropped: such a name is expected without it.
    QString text = QStringLiteral("Наименование|Количество|Цена\r\n");
    std::vector<InvoiceFile::Line> expected;
    for (const InvoiceFile::Line &l : file.lines()) {
        InvoiceFile::Line e = l;
        if (e.tradeName.startsWith(QChar(0xFEFF)))
            e.tradeName = e.tradeName.mid(1).trimmed();
        if (e.tradeName.isEmpty())
            continue;
        text += l.tradeName + QLatin1Char('|') + QString::number(l.qnt) + QLatin1Char('|') +
                l.price.toString() + QStringLiteral("\r\n");
        expected.push_back(e);
    }
    InvoiceFile again;
    FUZZ_CHECK(again.parse(QByteArray("\xEF\xBB\xBF") + text.toUtf8()));
    FUZZ_CHECK(again.lines().size() == expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const InvoiceFile::Line &a = expected[i];
        const InvoiceFile::Line &b = again.lines()[i];
        FUZZ_CHECK(a.tradeName == b.tradeName);
        FUZZ_CHECK(a.qnt == b.qnt);
        FUZZ_CHECK(a.price == b.price);
        FUZZ_CHECK(!b.numberUnparsed && !b.nameCut);
    }
    return 0;
}
