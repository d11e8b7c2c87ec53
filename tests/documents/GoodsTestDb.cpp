/*
 * Test rows of goods documents, batches, checks and suppliers, built on the inherited stock
 * helpers. document and sell create their record with a base call, then set the date and optional
 * link columns with one UPDATE and return the new id.
 */
#include "GoodsTestDb.h"

int GoodsTestDb::document(const QDate &date, int storage, int distrib, int status)
{
    const int id = addDocument(storage, status);
    // A zero distrib is written as SQL NULL, so the document has no supplier rather than a
    // supplier with id 0.
    exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC SET DATA_DOC = :D, DISTRIB_ID = :DS WHERE ID = :ID"),
         {{"D", date},
          {"DS", distrib ? fb::Value(int64_t(distrib)) : fb::Value(fb::Null{})},
          {"ID", int64_t(id)}});
    return id;
}

int GoodsTestDb::lot(int document, int trade, Quantity qnt, const QString &series, int fabr,
                     int fasovkaPack)
{
    Lot l;
    l.document = document;
    l.trade = trade;
    l.fabr = fabr;
    l.qnt = qnt;
    l.series = series;
    l.fasovkaPack = fasovkaPack;
    return addLot(l);
}

int GoodsTestDb::sell(int lot, Quantity qnt, int state, const QDateTime &when, qint64 clientId)
{
    const int check = addCheck(1);
    addLine(check, lot, qnt);
    // As with the supplier, a zero clientId becomes NULL. The check is created with addCheck(1)
    // and only moved to `state` after its date and client are set.
    exec(QStringLiteral("UPDATE TBL_CHECK SET DT_CHECK = :T, CLIENT_ID = :C WHERE ID = :ID"),
         {{"T", when},
          {"C", clientId ? fb::Value(int64_t(clientId)) : fb::Value(fb::Null{})},
          {"ID", int64_t(check)}});
    setCheckState(check, state);
    return check;
}

void GoodsTestDb::addDistrib(int id, const QString &name)
{
    // The :ID parameter appears twice, so the same id fills both ID and SERVER_ID.
    exec(QStringLiteral("INSERT INTO TBL_DISTRIBS (ID, SERVER_ID, NAME_DISTRIB) VALUES (:ID, :ID, "
                        ":N)"),
         {{"ID", int64_t(id)}, {"N", name}});
}
