/*
 * Seeds and reads the stock tables of a test database through one borrowed attachment. exec and
 * scalar hold the shared routine: start a transaction, prepare the statement, bind named values,
 * run it, close it and commit. The add and set helpers build fixed insert or update statements on
 * top of them. The ones ending in RETURNING ID get the new key back through scalar. balance and
 * reserved read one lot's quantity column the same way, and since every call commits before
 * returning, rows written here are visible to later calls and to other attachments.
 */
#include "StockTestDb.h"

void StockTestDb::exec(const QString &sql, const Binds &binds)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, sql);
    // Binds are applied in vector order; each name must match a :NAME placeholder in the
    // statement, without the colon.
    for (const auto &[name, v] : binds)
        st.bind(name, v);
    st.execute();
    st.close();
    tr.commit();
}

qint64 StockTestDb::scalar(const QString &sql, const Binds &binds)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, sql);
    for (const auto &[name, v] : binds)
        st.bind(name, v);
    // Only the first column of the first row is read, and no row yields 0, so a missing row looks
    // like a real zero; this serves both RETURNING ID and COUNT(*) queries.
    const qint64 out = st.next() ? st.row().toInt64(0) : 0;
    st.close();
    tr.commit();
    return out;
}

void StockTestDb::addName(int serverId, const QString &name)
{
    // ID and SERVER_ID get the same value, so the row's key equals the server id that Lot.trade
    // refers to (101 by default).
    exec(QStringLiteral(
             "INSERT INTO TBL_TRADE_NAME (ID, SERVER_ID, TRADE_NAME) VALUES (:ID, :ID, :N)"),
         {{"ID", int64_t(serverId)}, {"N", name}});
}

void StockTestDb::addMaker(int serverId, const QString &name)
{
    exec(QStringLiteral(
             "INSERT INTO TBL_FABR_NAME (ID, SERVER_ID, FABR_NAME) VALUES (:ID, :ID, :N)"),
         {{"ID", int64_t(serverId)}, {"N", name}});
}

void StockTestDb::addMnn(int trade, int fabr, const QString &mnn)
{
    exec(QStringLiteral("INSERT INTO TBL_REESTR_NAMES (TRADE_NAME_ID, FABR_NAME_ID, MNN) "
                        "VALUES (:T, :F, :M)"),
         {{"T", int64_t(trade)}, {"F", int64_t(fabr)}, {"M", mnn}});
}

void StockTestDb::addStorage(int id, bool local)
{
    // The flag is stored as the integer 1 or 0; the point name is fixed.
    exec(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE) "
                        "VALUES (:ID, 'Склад', :L)"),
         {{"ID", int64_t(id)}, {"L", int64_t(local ? 1 : 0)}});
}

int StockTestDb::addDocument(int storage, int status)
{
    // Number and both dates are constant, so every document differs only by status, storage and
    // its generated ID, which is narrowed to int.
    return int(scalar(QStringLiteral("INSERT INTO TBL_PRIHOD_DOC (NUM_DOC, DATA_DOC, "
                                     "DISTRIB_DATA_DOC, STATUS_NAKLAD, STORAGE_ID, TYPE_DOC) "
                                     "VALUES ('1', DATE '2024-05-01', DATE '2024-04-30', :STATUS, "
                                     ":STORAGE, 1) RETURNING ID"),
                      {{"STATUS", int64_t(status)}, {"STORAGE", int64_t(storage)}}));
}

int StockTestDb::addLot(const Lot &lot)
{
    // PRICE is bound once but fills both PRICE_ROZN and PRICE_DISTR, so a test lot's retail and
    // distributor prices are always equal; GNVLS and the shelf are fixed.
    return int(scalar(
        QStringLiteral(
            "INSERT INTO TBL_PRIHOD_DOC_LINES (PRIHOD_DOC_ID, TRADE_NAME_ID, FABR_NAME_ID, QNT, "
            "FASOVKA, FASOVKA_PACK, PRICE_ROZN, PRICE_DISTR, SERIES_TOVAR, GDATE, EAN13, "
            "EAN13_RESERVED, EAN13_INTERNAL, GTIN, GNVLS, SHELF_NAME) VALUES (:DOC, :T, :F, :QNT, "
            ":FASOVKA, :PACK, :PRICE, :PRICE, :SERIES, :GDATE, :EAN, :EANR, :EANI, :GTIN, 1, "
            "'Витрина') RETURNING ID"),
        {{"DOC", int64_t(lot.document)},
         {"T", int64_t(lot.trade)},
         {"F", int64_t(lot.fabr)},
         {"QNT", value(lot.qnt)},
         {"FASOVKA", int64_t(lot.fasovka)},
         {"PACK", int64_t(lot.fasovkaPack)},
         {"PRICE", value(lot.price)},
         {"SERIES", text(lot.series)},
         {"GDATE", lot.gdate.isValid() ? fb::Value(lot.gdate) : fb::Value(fb::Null{})},
         {"EAN", text(lot.ean13)},
         {"EANR", text(lot.eanReserved)},
         {"EANI", text(lot.eanInternal)},
         {"GTIN", text(lot.gtin)}}));
}

int StockTestDb::addCode(int lot, const QString &gtin, const QString &serial,
                         const QString &dataMatrix)
{
    // PRIHOD_DOC_ID here receives the lot id from addLot, not a document id.
    return int(scalar(QStringLiteral("INSERT INTO TBL_HONEST_SIGN (PRIHOD_DOC_ID, GTIN, SN_DM, "
                                     "DATA_MATRIX_CODE, ACCEPTED, DISCARDED, RESERVED) "
                                     "VALUES (:LOT, :GTIN, :SN, :DM, 1, 0, 0) RETURNING ID"),
                      {{"LOT", int64_t(lot)}, {"GTIN", gtin}, {"SN", serial}, {"DM", dataMatrix}}));
}

int StockTestDb::addCheck(int state)
{
    // USER_ID and STORAGE_ID are fixed at 1, the storage id the tests create with addStorage.
    return int(scalar(QStringLiteral("INSERT INTO TBL_CHECK (STATE_CHECK, USER_ID, STORAGE_ID) "
                                     "VALUES (:S, 1, 1) RETURNING ID"),
                      {{"S", int64_t(state)}}));
}

void StockTestDb::addLine(int check, int lot, Quantity qnt, int hsId)
{
    // Sale price is fixed at 100; hsId stays 0 for lines that carry no marked unit.
    exec(
        QStringLiteral("INSERT INTO TBL_CHECK_LINES (CHECK_ID, PRIHOD_DOC_TOVAR, PRICE_SALE, "
                       "QNT_SALE, HS_ID) VALUES (:C, :LOT, 100, :QNT, :HS)"),
        {{"C", int64_t(check)}, {"LOT", int64_t(lot)}, {"QNT", value(qnt)}, {"HS", int64_t(hsId)}});
}

void StockTestDb::setCheckState(int check, int state)
{
    exec(QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK = :S WHERE ID = :C"),
         {{"S", int64_t(state)}, {"C", int64_t(check)}});
}

Quantity StockTestDb::balance(int lot)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT QNT_BALANCE FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"));
    st.bind("ID", lot);
    // A lot id with no row returns a default-constructed Quantity rather than failing.
    const Quantity q = st.next() ? st.row().toQuantity(QStringLiteral("QNT_BALANCE")) : Quantity();
    st.close();
    tr.commit();
    return q;
}

Quantity StockTestDb::reserved(int lot)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(
        m_att, tr, QStringLiteral("SELECT QNT_RESERVED FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"));
    st.bind("ID", lot);
    const Quantity q = st.next() ? st.row().toQuantity(QStringLiteral("QNT_RESERVED")) : Quantity();
    st.close();
    tr.commit();
    return q;
}
