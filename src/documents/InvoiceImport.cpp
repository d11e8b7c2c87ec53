/*
 * Turns a parsed InvoiceFile into one incoming document inside a single Firebird transaction. It
 * checks the supplier's number and name, reads the trade-name catalogue into a hash, and takes a
 * new document ID from a generator. It then writes the header and, for each parsed line, reuses or
 * creates a trade name and inserts the document line. Any fb::Error discards the partial Result
 * and reports the file line being written, if there was one. summary builds the pharmacist's text
 * from the Result and the file's own lists of unparsed, unreadable and cut lines.
 */
#include "InvoiceImport.h"

#include "InvoiceFile.h"
#include "common/Clock.h"
#include "data/fb/Fb.h"

#include <QHash>

namespace {

// Catalogue names are matched trimmed and ignoring case.
QString nameKey(const QString &name)
{
    // Example: "  Aspirin " and "ASPIRIN" both give "aspirin", so they map to one catalogue entry.
    return name.trimmed().toLower();
}

// Joins line numbers with commas, at most the first 20; with 25 numbers the text ends "19, 20,
// ...".
QString lineList(const QList<int> &lines)
{
    QStringList parts;
    for (int i = 0; i < lines.size() && i < 20; ++i)
        parts << QString::number(lines[i]);
    if (lines.size() > 20)
        parts << QStringLiteral("...");
    return parts.join(QStringLiteral(", "));
}

} // namespace

InvoiceImport::Result InvoiceImport::run(const InvoiceFile &file, const QString &number,
                                         const QString &supplier)
{
    Result result;
    // Lengths are checked on the untrimmed text, while the trimmed text is what gets stored; blank
    // or over-width values are refused before any transaction starts.
    if (number.trimmed().isEmpty() || number.size() > NumberWidth || supplier.trimmed().isEmpty() ||
        supplier.size() > SupplierWidth) {
        result.error = QStringLiteral("Номер накладной (до %1 знаков) и поставщик (до %2 знаков) "
                                      "обязательны.")
                           .arg(NumberWidth)
                           .arg(SupplierWidth);
        return result;
    }
    // Holds the file line being written so the catch block can name it; it stays 0 outside the
    // line loop.
    int lineNo = 0;
    try {
        fb::Transaction tr = m_att.startTransaction();
        // The catalogue read once: the first row (lowest ID) of a name wins.
        QHash<QString, int> catalog;
        {
            fb::Statement names(m_att, tr,
                                QStringLiteral("SELECT SERVER_ID, TRADE_NAME FROM TBL_TRADE_NAME "
                                               "WHERE SERVER_ID IS NOT NULL ORDER BY ID"));
            // The hash keeps SERVER_ID, which is what TRADE_NAME_ID of a document line refers to;
            // catalogue rows without a SERVER_ID are never matched.
            while (names.next()) {
                const QString key = nameKey(names.row().toString(1));
                if (!catalog.contains(key))
                    catalog.insert(key, names.row().toInt(0));
            }
        }
        fb::Statement docId(m_att, tr,
                            QStringLiteral("SELECT GEN_ID(GEN_TBL_PRIHOD_DOC_ID, 1) "
                                           "FROM RDB$DATABASE"));
        // The generator value becomes both the document ID and, as text, NUM_DOC; the supplier's
        // own number goes to DISTRIB_NUM_DOC.
        result.documentId = int(std::get<int64_t>(*docId.scalar()));
        fb::Statement header(
            m_att, tr,
            QStringLiteral("INSERT INTO TBL_PRIHOD_DOC (ID, NUM_DOC, DATA_DOC, DISTRIB_NAME, "
                           "DISTRIB_NUM_DOC) VALUES (:ID, :NUM_DOC, :DATA_DOC, :DISTRIB_NAME, "
                           ":DISTRIB_NUM_DOC)"));
        header.bind(QStringLiteral("ID"), result.documentId)
            .bind(QStringLiteral("NUM_DOC"), QString::number(result.documentId))
            .bind(QStringLiteral("DATA_DOC"), m_clock.today())
            .bind(QStringLiteral("DISTRIB_NAME"), supplier.trimmed())
            .bind(QStringLiteral("DISTRIB_NUM_DOC"), number.trimmed());
        header.execute();

        fb::Statement newId(m_att, tr,
                            QStringLiteral("SELECT GEN_ID(GEN_TBL_TRADE_NAME_ID, 1) "
                                           "FROM RDB$DATABASE"));
        fb::Statement newName(m_att, tr,
                              QStringLiteral("INSERT INTO TBL_TRADE_NAME (ID, SERVER_ID, "
                                             "TRADE_NAME) VALUES (:ID, :ID, :NAME)"));
        fb::Statement insertLine(
            m_att, tr,
            QStringLiteral("INSERT INTO TBL_PRIHOD_DOC_LINES (PRIHOD_DOC_ID, TRADE_NAME_ID, QNT, "
                           "PRICE_DISTR, FASOVKA) VALUES (:DOC, :TRADE, :QNT, :PRICE, 1)"));
        // The three statements prepared above are rebound and reused for every line.
        for (const InvoiceFile::Line &line : file.lines()) {
            lineNo = line.lineNo;
            const QString key = nameKey(line.tradeName);
            auto it = catalog.constFind(key);
            int trade = 0;
            if (it != catalog.constEnd()) {
                trade = it.value();
            } else {
                // A name not in the catalogue gets a fresh generator value used as both ID and
                // SERVER_ID. It is added to the hash, so a repeat later in the same file reuses it
                // and is counted only once in newNames.
                trade = int(std::get<int64_t>(*newId.scalar()));
                newName.bind(QStringLiteral("ID"), trade)
                    .bind(QStringLiteral("NAME"), line.tradeName);
                newName.execute();
                catalog.insert(key, trade);
                ++result.newNames;
            }
            // The file's whole quantity is converted to the column's Quantity type, and each line
            // is written with FASOVKA 1.
            insertLine.bind(QStringLiteral("DOC"), result.documentId)
                .bind(QStringLiteral("TRADE"), trade)
                .bind(QStringLiteral("QNT"), Quantity::fromInt(line.qnt))
                .bind(QStringLiteral("PRICE"), line.price);
            insertLine.execute();
            ++result.lines;
        }
        // Cleared before the commit so that a commit failure is reported without blaming the last
        // line.
        lineNo = 0;
        tr.commit();
        result.ok = true;
    } catch (const fb::Error &e) {
        // Resetting drops documentId and the counts of the failed attempt; ok stays false.
        result = Result{};
        result.error = lineNo > 0 ? QStringLiteral("Накладная не загружена: ошибка в строке %1 "
                                                   "файла: %2")
                                        .arg(lineNo)
                                        .arg(e.text())
                                  : QStringLiteral("Накладная не загружена: %1").arg(e.text());
    }
    return result;
}

QString InvoiceImport::summary(const InvoiceFile &file, const Result &result)
{
    // Only the first sentence is unconditional; each further paragraph appears only when its count
    // or list is non-empty, and they are joined by newlines.
    QStringList parts;
    parts << QStringLiteral("Накладная №%1 загружена: строк %2, новых наименований %3.")
                 .arg(result.documentId)
                 .arg(result.lines)
                 .arg(result.newNames);
    if (const int unparsed = file.unparsedCount(); unparsed > 0)
        parts << QStringLiteral("Строк с нечисловым количеством или ценой (записаны как 0): %1.")
                     .arg(unparsed);
    if (!file.unreadableLines().isEmpty())
        parts << QStringLiteral("Не прочитаны и пропущены строки: %1.")
                     .arg(lineList(file.unreadableLines()));
    if (!file.cutLines().isEmpty())
        parts << QStringLiteral("Наименования обрезаны до %1 знаков в строках: %2.")
                     .arg(InvoiceFile::TradeNameWidth)
                     .arg(lineList(file.cutLines()));
    return parts.join(QLatin1Char('\n'));
}
