/*
 * Posts a loaded incoming document onto a storage. post validates the markup, locks the document
 * row, and refuses a missing or already posted document and an unknown storage. It computes each
 * line's retail price with retailPrice, then writes the prices and balances, and finally the
 * header with status Posted, the storage and the retail sum, all in one transaction. On fb::Error
 * the Result is cleared except for the message.
 */
#include "InvoicePosting.h"

#include "data/fb/Fb.h"

Money InvoicePosting::retailPrice(Money purchase, Decimal<2> markupPercent)
{
    // raw kopecks × (10000 + markup in hundredths of a percent) / 10000
    const __int128 scaled = __int128(purchase.raw()) * (10000 + __int128(markupPercent.raw()));
    return Money::fromRaw(decimal_detail::divRound(scaled, 10000));
}

InvoicePosting::Result InvoicePosting::post(int documentId, int storageId, Decimal<2> markupPercent)
{
    Result result;
    // Both bounds are inclusive: 0% leaves the price unchanged and 1000% multiplies it by eleven.
    if (markupPercent < Decimal<2>() || markupPercent > Decimal<2>(1000)) {
        result.error = QStringLiteral("Наценка должна быть от 0 до 1000%.");
        return result;
    }
    try {
        fb::Transaction tr = m_att.startTransaction();
        // WITH LOCK holds the document row for this transaction, so a second post of the same
        // document waits instead of reading the old status.
        fb::Statement doc(m_att, tr,
                          QStringLiteral("SELECT STATUS_NAKLAD FROM TBL_PRIHOD_DOC WHERE ID = :ID "
                                         "WITH LOCK"));
        doc.bind(QStringLiteral("ID"), documentId);
        if (!doc.next()) {
            result.error = QStringLiteral("Накладная %1 не найдена.").arg(documentId);
            return result;
        }
        if (doc.row().toInt(0) == Posted) {
            result.error = QStringLiteral("Накладная %1 уже проведена.").arg(documentId);
            return result;
        }
        // The status cursor is closed before the next statements run in the same transaction.
        doc.close();
        fb::Statement storage(
            m_att, tr, QStringLiteral("SELECT COUNT(*) FROM TBL_TORG_POINTS WHERE ID = :ID"));
        storage.bind(QStringLiteral("ID"), storageId);
        if (std::get<int64_t>(*storage.scalar()) == 0) {
            result.error = QStringLiteral("Склад %1 не найден.").arg(storageId);
            return result;
        }
        // a loaded invoice was never on sale: whole quantities are on balance
        fb::Statement lines(m_att, tr,
                            QStringLiteral("SELECT ID, PRICE_DISTR, QNT FROM TBL_PRIHOD_DOC_LINES "
                                           "WHERE PRIHOD_DOC_ID = :ID"));
        lines.bind(QStringLiteral("ID"), documentId);
        struct Price
        {
            int id;
            Money retail;
        };
        // Prices are gathered while reading, and the updates run only after the select has been
        // read to its end.
        std::vector<Price> prices;
        while (lines.next()) {
            const Money retail =
                retailPrice(lines.row().toMoney(QStringLiteral("PRICE_DISTR")), markupPercent);
            const Quantity qnt = lines.row().toQuantity(QStringLiteral("QNT"));
            prices.push_back({lines.row().toInt(0), retail});
            // sumRozn adds retail price × quantity for every line; the header receives this total.
            result.sumRozn = result.sumRozn + retail.mul(qnt);
        }
        // Balances are set to the full quantity and reservations to 0, whatever they held before.
        fb::Statement update(m_att, tr,
                             QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET PRICE_ROZN = :PRICE, "
                                            "QNT_BALANCE = QNT, QNT_RESERVED = 0 WHERE ID = :ID"));
        for (const Price &p : prices) {
            update.bind(QStringLiteral("PRICE"), p.retail).bind(QStringLiteral("ID"), p.id);
            update.execute();
        }
        fb::Statement header(
            m_att, tr,
            QStringLiteral(
                "UPDATE TBL_PRIHOD_DOC SET STATUS_NAKLAD = :STATUS, STORAGE_ID = "
                ":STORAGE, SUM_ROZN = :SUM, DT_SAVED = CURRENT_TIMESTAMP WHERE ID = :ID"));
        header.bind(QStringLiteral("STATUS"), Posted)
            .bind(QStringLiteral("STORAGE"), storageId)
            .bind(QStringLiteral("SUM"), result.sumRozn)
            .bind(QStringLiteral("ID"), documentId);
        header.execute();
        tr.commit();
        result.ok = true;
        // lines is filled only after the commit succeeds.
        result.lines = int(prices.size());
    } catch (const fb::Error &e) {
        result = Result{};
        result.error =
            QStringLiteral("Накладная %1 не проведена: %2").arg(documentId).arg(e.text());
    }
    return result;
}
