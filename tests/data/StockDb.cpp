/*
 * Implements the StockDb helpers. Each call opens its own transaction on the borrowed attachment,
 * binds named parameters in order, runs one statement, closes it and commits, so every change is
 * visible to the next call. scalar and scalarInt read the first column of the first row, and the
 * insert helpers use this with RETURNING ID to hand back the new row's id. Quantity and Money
 * travel as scaled integers with 4 and 2 decimals, and balance and reserved turn the stored
 * decimal back into a Quantity.
 */
#include "StockDb.h"

void StockDb::exec(const QString &sql, const Binds &binds)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, sql);
    for (const auto &[name, v] : binds)
        st.bind(name, v);
    st.execute();
    // The statement is closed before the commit, so no open cursor outlives its transaction.
    st.close();
    tr.commit();
}

fb::Value StockDb::scalar(const QString &sql, const Binds &binds)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, sql);
    for (const auto &[name, v] : binds)
        st.bind(name, v);
    // A query with no row leaves Null, which scalarInt maps to 0.
    fb::Value out = fb::Null{};
    if (st.next())
        out = st.row().value(0);
    st.close();
    tr.commit();
    return out;
}

int StockDb::scalarInt(const QString &sql, const Binds &binds)
{
    const fb::Value v = scalar(sql, binds);
    // Integer columns arrive as int64_t and are narrowed to int.
    if (const auto *i = std::get_if<int64_t>(&v))
        return int(*i);
    // Scaled decimals are divided down and truncated toward zero. For example, raw 12345 at scale
    // 2 gives 123.
    if (const auto *s = std::get_if<fb::ScaledInt>(&v))
        return int(s->raw / decimal_detail::pow10(s->scale));
    // Null, text and other types all give 0.
    return 0;
}

int StockDb::addDocument(int storage, int status)
{
    // Every document gets number '1' and today's date. The defaults from the header are storage 1
    // and status 3.
    return scalarInt(QStringLiteral("INSERT INTO TBL_PRIHOD_DOC (NUM_DOC, DATA_DOC, STATUS_NAKLAD, "
                                    "STORAGE_ID) VALUES ('1', CURRENT_DATE, :STATUS, :STORAGE) "
                                    "RETURNING ID"),
                     {{"STATUS", int64_t(status)}, {"STORAGE", int64_t(storage)}});
}

int StockDb::addLot(int document, Quantity qnt, int fasovka, Money price)
{
    // The trade and maker ids, series and expiry date are fixed. The one price fills both retail
    // and distributor columns.
    return scalarInt(
        QStringLiteral("INSERT INTO TBL_PRIHOD_DOC_LINES (PRIHOD_DOC_ID, TRADE_NAME_ID, "
                       "FABR_NAME_ID, QNT, FASOVKA, PRICE_ROZN, PRICE_DISTR, SERIES_TOVAR, GDATE) "
                       "VALUES (:DOC, 10, 20, :QNT, :FASOVKA, :PRICE, :PRICE, 'S-1', "
                       "DATE '2030-01-31') RETURNING ID"),
        {{"DOC", int64_t(document)},
         {"QNT", value(qnt)},
         {"FASOVKA", int64_t(fasovka)},
         {"PRICE", value(price)}});
}

int StockDb::addCode(int lot, const QString &serial)
{
    // The data matrix code is the fixed GTIN prefix, then '21', then the serial, and every code is
    // inserted as accepted.
    return scalarInt(QStringLiteral("INSERT INTO TBL_HONEST_SIGN (PRIHOD_DOC_ID, GTIN, SN_DM, "
                                    "DATA_MATRIX_CODE, ACCEPTED) VALUES (:LOT, '04600000000017', "
                                    ":SN, '0104600000000017' || '21' || :SN, 1) RETURNING ID"),
                     {{"LOT", int64_t(lot)}, {"SN", serial}});
}

int StockDb::openCheck()
{
    // ID is bound as Null, so UPDATE OR INSERT finds no match and inserts. RETURNING gives the id
    // the new row ends up with.
    return scalarInt(QStringLiteral("UPDATE OR INSERT INTO TBL_CHECK (ID, USER_ID, CLIENT_ID, "
                                    "STORAGE_ID, TYPE_PAY) VALUES (:ID, 1, 0, 1, 1) RETURNING ID"),
                     {{"ID", fb::Null{}}});
}

int StockDb::addLine(int check, int lot, Quantity qnt, int hsId, Money price, Money discount)
{
    // MATCHING on check, lot, picking and code means a second call with the same identity updates
    // that line instead of adding another. Picking fields are always 0.
    return scalarInt(
        QStringLiteral("UPDATE OR INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, "
                       "PRICE_SALE, QNT_SALE, DISCOUNT_PROC, PICKING_ID, PICKING_QNT, HS_ID) "
                       "VALUES (:CHECK_ID, :LOT, :PRICE, :QNT, :PROC, 0, 0, :HS_ID) "
                       "MATCHING (CHECK_ID, PRIHOD_DOC_TOVAR, PICKING_ID, HS_ID) RETURNING ID"),
        {{"CHECK_ID", int64_t(check)},
         {"LOT", int64_t(lot)},
         {"PRICE", value(price)},
         {"QNT", value(qnt)},
         {"PROC", value(discount)},
         {"HS_ID", int64_t(hsId)}});
}

void StockDb::setState(int check, int state)
{
    exec(QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK = :STATE WHERE ID = :ID"),
         {{"STATE", int64_t(state)}, {"ID", int64_t(check)}});
}

namespace {

// Rescales any decimal to four places. For example, raw 1500 at scale 3 becomes 15000, which is
// 1.5. A Null or non-decimal value gives an empty Quantity.
Quantity toQuantity(const fb::Value &v)
{
    if (const auto *s = std::get_if<fb::ScaledInt>(&v))
        return Quantity::fromRaw(s->raw * decimal_detail::pow10(4 - s->scale));
    return Quantity();
}

} // namespace

Quantity StockDb::balance(int lot)
{
    return toQuantity(scalar(QStringLiteral("SELECT QNT_BALANCE FROM TBL_PRIHOD_DOC_LINES "
                                            "WHERE ID = :ID"),
                             {{"ID", int64_t(lot)}}));
}

Quantity StockDb::reserved(int lot)
{
    return toQuantity(scalar(QStringLiteral("SELECT QNT_RESERVED FROM TBL_PRIHOD_DOC_LINES "
                                            "WHERE ID = :ID"),
                             {{"ID", int64_t(lot)}}));
}
