#include "StockTestDb.h"
#include "stock/StockList.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

const QChar GS(0x1D);

class StockRefreshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addName(102, QStringLiteral("Бисопролол"));
        s.addName(103, QStringLiteral("Цитрамон"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        m_doc = s.addDocument(1, 3);
        m_otherDoc = s.addDocument(1, 3);
        StockTestDb::Lot l;
        l.document = m_doc;
        l.trade = 101;
        analgin = s.addLot(l);
        l.document = m_otherDoc;
        l.trade = 103;
        citramon = s.addLot(l);
    }

    int rowOf(const StockList &list, int id) const { return list.table().find(id); }

    TestDatabase m_db;
    fb::Attachment m_att;
    int m_doc = 0;
    int m_otherDoc = 0;
    int analgin = 0;
    int citramon = 0;
};

// A document that stops being posted: its batch stays, grey, in the list
// without words and leaves a searched one.
TEST_F(StockRefreshTest, UnpostedDocumentGoesGreyOrLeavesTheSearch)
{
    StockList list(m_att);
    list.setStorage(1);
    list.LoadAssortiment();
    StockList searched(m_att);
    searched.setStorage(1);
    searched.LoadAssortiment();
    searched.FindAssortiment(QStringLiteral("анальгин"));
    ASSERT_EQ(searched.table().count(), 1);

    StockTestDb(m_att).exec(
        QStringLiteral("UPDATE TBL_PRIHOD_DOC SET STATUS_NAKLAD = 1 WHERE ID = :ID"),
        {{"ID", int64_t(m_doc)}});
    list.UpdateChangedPositions();
    searched.UpdateChangedPositions();

    const int pos = rowOf(list, analgin);
    ASSERT_GE(pos, 0);
    EXPECT_EQ(list.table().row(pos).QNT_BALANCE, Quantity(0));
    EXPECT_EQ(list.table().row(pos).QNT_RESERVED, Quantity(0));
    EXPECT_EQ(list.table().row(rowOf(list, citramon)).QNT_BALANCE, Quantity(5));
    EXPECT_EQ(searched.table().count(), 0);

    // a full reload drops it
    list.LoadAssortiment();
    EXPECT_EQ(rowOf(list, analgin), -1);
    EXPECT_EQ(list.table().count(), 1);
}

// A transaction takes a history id, another takes a higher one and commits,
// a full reload reads the higher one, then the first commits: the next full
// reload still brings its change.
TEST_F(StockRefreshTest, FullReloadTakesAChangeCommittedAfterAHigherOne)
{
    StockList list(m_att);
    list.setStorage(1);
    list.LoadAssortiment();

    fb::Attachment slow = m_db.attach();
    fb::Transaction slowTr = slow.startTransaction();
    fb::Statement(slow, slowTr,
                  QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET PRICE_ROZN = 150 WHERE ID = :ID"))
        .bind(QStringLiteral("ID"), analgin)
        .execute();
    StockTestDb(m_att).exec(
        QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET PRICE_ROZN = 170 WHERE ID = :ID"),
        {{"ID", int64_t(citramon)}});
    list.LoadAssortiment();
    EXPECT_EQ(list.table().row(rowOf(list, citramon)).PRICE_ROZN, Money(170));
    EXPECT_EQ(list.table().row(rowOf(list, analgin)).PRICE_ROZN, Money(100));
    slowTr.commit();

    // the event of its commit brings it, and so does the next full reload
    list.UpdateChangedPositions();
    EXPECT_EQ(list.table().row(rowOf(list, analgin)).PRICE_ROZN, Money(150));
    list.LoadAssortiment();
    EXPECT_EQ(list.table().row(rowOf(list, analgin)).PRICE_ROZN, Money(150));
}

// Sales, a new batch and a new price reach the list; the current row stays
// on its batch; the last history id moves only with a full reload.
TEST_F(StockRefreshTest, ChangesReachTheListAndTheCurrentRowStays)
{
    StockList list(m_att);
    list.setStorage(1);
    list.LoadAssortiment();
    list.table().setCurrent(rowOf(list, citramon));
    const qint64 loadedAt = list.lastHistoryId();
    ASSERT_GT(loadedAt, 0);

    StockTestDb s(m_att);
    const int check = s.addCheck(1);
    s.addLine(check, analgin, Quantity(2));
    s.setCheckState(check, 3);
    StockTestDb::Lot l;
    l.document = m_doc;
    l.trade = 102;
    l.qnt = Quantity(7);
    const int bisoprolol = s.addLot(l);
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET PRICE_ROZN = 199.90 WHERE ID = :ID"),
           {{"ID", int64_t(citramon)}});

    const TblAssortiment::RefreshResult r = list.UpdateChangedPositions();
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(r.changed, 2);
    ASSERT_EQ(list.table().count(), 3);
    EXPECT_EQ(list.table().row(0).ID, analgin);
    EXPECT_EQ(list.table().row(0).QNT_BALANCE, Quantity(3));
    EXPECT_EQ(list.table().row(1).ID, bisoprolol);
    EXPECT_EQ(list.table().row(1).TRADE_NAME, QStringLiteral("Бисопролол"));
    EXPECT_EQ(list.table().row(2).ID, citramon);
    EXPECT_EQ(list.table().row(2).PRICE_RUB, 199);
    EXPECT_EQ(list.table().current(), 2);
    EXPECT_EQ(list.lastHistoryId(), loadedAt);

    // the same changes again change nothing
    const TblAssortiment::RefreshResult again = list.UpdateChangedPositions();
    EXPECT_EQ(again.added, 0);
    EXPECT_EQ(list.table().count(), 3);
    EXPECT_EQ(list.table().row(0).QNT_BALANCE, Quantity(3));

    list.LoadAssortiment();
    EXPECT_GT(list.lastHistoryId(), loadedAt);
    EXPECT_EQ(list.table().current(), 2);
}

// Two rows shown for one code, the unit of the whole package and its copy
// on the part batch: after a refresh the whole package row goes.
TEST_F(StockRefreshTest, DuplicateCodeOfAnOpenedPackageGoesAfterARefresh)
{
    StockTestDb s(m_att);
    const QString gtin = QStringLiteral("04600000000035");
    const QString code = QStringLiteral("01") + gtin + QStringLiteral("21ABCDEFGHIJKLM") + GS +
                         QStringLiteral("91EE10");
    StockTestDb::Lot l;
    l.document = m_doc;
    l.trade = 102;
    l.fasovka = 2;
    const int whole = s.addLot(l);
    l.fasovka = 1;
    l.fasovkaPack = 2;
    const int part = s.addLot(l);
    const int unit = s.addCode(whole, gtin, QStringLiteral("ABCDEFGHIJKLM"), code);
    const int copy = s.addCode(part, gtin, QStringLiteral("ABCDEFGHIJKLM"), code);
    s.exec(QStringLiteral("UPDATE TBL_HONEST_SIGN SET ORIGINAL_PDID = :W WHERE ID = :ID"),
           {{"W", int64_t(whole)}, {"ID", int64_t(copy)}});

    StockList list(m_att);
    list.setStorage(1);
    list.LoadAssortiment();
    list.FindAssortiment(code);
    ASSERT_EQ(list.table().count(), 2);
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET PRICE_ROZN = 50 WHERE ID = :ID"),
           {{"ID", int64_t(part)}});
    const TblAssortiment::RefreshResult r = list.UpdateChangedPositions();
    EXPECT_TRUE(r.duplicateRemoved);
    ASSERT_EQ(list.table().count(), 1);
    EXPECT_EQ(list.table().row(0).ID, part);
    EXPECT_EQ(list.table().row(0).HS_ID, copy);
    EXPECT_EQ(list.table().find(whole, unit), -1);

    // with other than two rows shown nothing goes
    list.FindAssortiment(QStringLiteral("бисопролол"));
    const int shown = list.table().count();
    list.UpdateChangedPositions();
    EXPECT_EQ(list.table().count(), shown);
}

} // namespace
