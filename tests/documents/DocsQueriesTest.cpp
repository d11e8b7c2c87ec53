/*
 * Tests the document queries against a test database: the invoice and check lists with their
 * filters, return eligibility and state texts, which invoice line columns may be edited, and
 * deleting an invoice, either directly or through InvoiceReplacement once its sold lines get other
 * batches. The fixture attaches once per test. The ids helper fetches a query in a fresh
 * transaction and reads each row's first column as the document id. The invoice helper inserts a
 * header with status 3 on storage 1 and returns its new ID.
 */
#include "documents/DocsQueries.h"
#include "documents/InvoiceReplacement.h"

#include "stock/StockTestDb.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

class DocsQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An assertion in SetUp ends the test before any query runs when the test database is
        // unavailable.
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
    }

    // The first column must hold an int64_t alternative; std::get throws std::bad_variant_access
    // otherwise.
    std::vector<int> ids(const DocsQueries::Query &q)
    {
        fb::Transaction tr = m_att.startTransaction();
        const DocsQueries::Table t = DocsQueries::fetch(m_att, tr, q);
        std::vector<int> out;
        for (const auto &row : t.rows)
            out.push_back(int(std::get<int64_t>(row[0])));
        return out;
    }

    // A null QString supplier is bound as SQL NULL, not as an empty string. The RETURNING clause
    // yields the new document's ID.
    int invoice(const char *date, const QString &supplier)
    {
        return int(StockTestDb(m_att).scalar(
            "INSERT INTO TBL_PRIHOD_DOC (NUM_DOC, DATA_DOC, DISTRIB_NAME, STATUS_NAKLAD, "
            "STORAGE_ID) VALUES ('1', :D, :S, 3, 1) RETURNING ID",
            {{"D", QDate::fromString(date, Qt::ISODate)},
             {"S", supplier.isNull() ? fb::Value(fb::Null{}) : fb::Value(supplier)}}));
    }

    TestDatabase m_db;
    fb::Attachment m_att;
};

} // namespace

TEST_F(DocsQueriesTest, InvoiceListFilters)
{
    const int a = invoice("2026-03-01", "Протек");
    const int b = invoice("2026-03-05", "Катрен");
    const int c = invoice("2026-03-10", QString());
    // A supplier name containing a quote and statement text is stored as an ordinary value.
    const int d = invoice("2026-03-10", "Протек'; DELETE FROM TBL_PRIHOD_DOC; --");
    using F = DocsQueries::InvoiceFilter;
    // Filters are from date, to date and supplier, where std::nullopt means no limit. Both date
    // bounds are inclusive: a from-date of the 5th keeps b, dated the 5th, and a to-date of the
    // 5th keeps it too. Rows come newest first, and on the equal dates of c and d the
    // later-inserted d comes first. An empty QString supplier matches only c, whose supplier is
    // NULL.
    const struct
    {
        F filter;
        std::vector<int> expected; // newest first
    } cases[] = {
        {F{}, {d, c, b, a}},
        {F{QDate(2026, 3, 5), std::nullopt, std::nullopt}, {d, c, b}},
        {F{std::nullopt, QDate(2026, 3, 5), std::nullopt}, {b, a}},
        {F{QDate(2026, 3, 2), QDate(2026, 3, 9), std::nullopt}, {b}},
        {F{std::nullopt, std::nullopt, QStringLiteral("Протек")}, {a}},
        {F{std::nullopt, std::nullopt, QString()}, {c}}, // the empty name
        {F{QDate(2026, 3, 6), std::nullopt, QStringLiteral("Протек")}, {}},
        {F{std::nullopt, std::nullopt, QStringLiteral("Протек'; DELETE FROM TBL_PRIHOD_DOC; --")},
         {d}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ids(DocsQueries::invoiceList(cases[i].filter)), cases[i].expected)
            << "case " << i;
}

TEST_F(DocsQueriesTest, CheckListFilters)
{
    StockTestDb db(m_att);
    // Payment kind 1 uses the register and kind 3 does not; the WithRegister and WithoutRegister
    // cases below depend on these flags.
    db.exec("UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM) "
            "VALUES (1, 'Наличные', 1)");
    db.exec("UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM) VALUES (3, 'Безнал', 0)");
    // Inserts a closed check and returns its ID. The storage defaults to 1, the storage every
    // filter here asks for.
    auto check = [&](int state, int user, int pay, const char *closed, int storage = 1) {
        return int(db.scalar("INSERT INTO TBL_CHECK (STATE_CHECK, USER_ID, STORAGE_ID, TYPE_PAY, "
                             "DT_CLOSED) VALUES (:S, :U, :ST, :P, :DT) RETURNING ID",
                             {{"S", int64_t(state)},
                              {"U", int64_t(user)},
                              {"ST", int64_t(storage)},
                              {"P", int64_t(pay)},
                              {"DT", QDateTime::fromString(closed, Qt::ISODate)}}));
    };
    // State 3 is always listed. State 4 (c3) appears only when returns are requested. State 2
    // never appears, and the check on storage 2 is filtered out.
    const int c1 = check(3, 1, 1, "2026-03-01T10:00:00");
    const int c2 = check(3, 2, 3, "2026-03-02T23:59:00");
    const int c3 = check(4, 1, 1, "2026-03-02T09:00:00");
    check(2, 1, 1, "2026-03-02T09:00:00");    // deferred: never listed
    check(3, 1, 1, "2026-03-02T09:00:00", 2); // another storage
    using F = DocsQueries::CheckFilter;
    // Every filter is for storage 1. A user of -1 means any user.
    auto f = [](std::optional<QDate> from, std::optional<QDate> to, int user, int pay,
                bool returns) { return F{1, from, to, user, pay, returns}; };
    const int all = DocsQueries::AllPayments;
    const struct
    {
        F filter;
        std::vector<int> expected;
    } cases[] = {
        {f({}, {}, -1, all, false), {c2, c1}},
        {f({}, {}, -1, all, true), {c2, c3, c1}},
        {f(QDate(2026, 3, 2), QDate(2026, 3, 2), -1, all, false), {c2}},
        {f({}, {}, 1, all, true), {c3, c1}},
        {f({}, {}, -1, DocsQueries::WithRegister, false), {c1}},
        {f({}, {}, -1, DocsQueries::WithoutRegister, false), {c2}},
        {f({}, {}, -1, 3, false), {c2}},
        {f({}, {}, 2, 1, false), {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(ids(DocsQueries::checkList(cases[i].filter)), cases[i].expected) << "case " << i;
}

TEST(DocsQueries, OnlyChecksPaidByKinds1And2CanBeReturned)
{
    const struct
    {
        int typePay;
        bool returnable;
    } cases[] = {{1, true}, {2, true}, {0, false}, {3, false}, {4, false}, {-1, false}};
    // Of the kinds tried, only 1 and 2 allow a return.
    for (const auto &c : cases)
        EXPECT_EQ(DocsQueries::canReturn(c.typePay), c.returnable) << c.typePay;
    EXPECT_EQ(DocsQueries::checkStateText(2), QStringLiteral("Резерв"));
    EXPECT_EQ(DocsQueries::checkStateText(3), QStringLiteral("Проведен"));
    EXPECT_EQ(DocsQueries::checkStateText(4), QStringLiteral("Возврат"));
    // An unlisted state gets the generic fallback text.
    EXPECT_EQ(DocsQueries::checkStateText(1), QStringLiteral("Неизвестный статус"));
}

TEST_F(DocsQueriesTest, EditingALineWritesOnlyEditableColumns)
{
    StockTestDb db(m_att);
    db.addName(101, QStringLiteral("Анальгин"));
    const int doc = db.addDocument();
    const int lot = db.addLot({doc});
    // Column names match regardless of case. ScaledInt{12345, 2} is 123.45 and ScaledInt{70000, 4}
    // is 7.
    EXPECT_TRUE(DocsQueries::updateLine(m_att, lot, "price_rozn", fb::ScaledInt{12345, 2}));
    EXPECT_TRUE(DocsQueries::updateLine(m_att, lot, "QNT", fb::ScaledInt{70000, 4}));
    // GDATE is not editable, and a column text carrying an extra assignment is refused as a whole.
    EXPECT_FALSE(DocsQueries::updateLine(m_att, lot, "GDATE", QDate(2030, 1, 1)));
    EXPECT_FALSE(DocsQueries::updateLine(m_att, lot, "QNT = 0, PRICE_ROZN", fb::ScaledInt{1, 2}));
    // Exactly one row must show the two accepted edits with QNT_BALANCE at 7 and GDATE still NULL.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID AND "
                        "PRICE_ROZN = 123.45 AND QNT = 7 AND QNT_BALANCE = 7 AND GDATE IS NULL",
                        {{"ID", int64_t(lot)}}),
              1);
}

// Deleting an invoice: unsold goes, sold is refused and goes only with a
// replacement for every sold line.
TEST_F(DocsQueriesTest, DeletionAndReplacement)
{
    StockTestDb db(m_att);
    db.addName(101, QStringLiteral("Анальгин"));
    db.addName(102, QStringLiteral("Цитрамон"));
    const int unsold = db.addDocument();
    db.addLot({unsold});
    // An invoice with no sold lines is deleted outright.
    EXPECT_EQ(DocsQueries::deleteInvoice(m_att, unsold), DocsQueries::Deletion::Deleted);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC"), 0);

    const struct
    {
        const char *name;
        // A code per sold line: 0 leaves it unreplaced, -1 points it at its own batch, and 1
        // points it at the other batch.
        std::vector<int> replacements; // per sold line: 0 none, -1 its own batch, 1 another
        bool deleted;
    } cases[] = {
        {"every line replaced", {1, 1}, true},
        {"one line left without", {1, 0}, false},
        {"a line replaced by itself", {1, -1}, false},
        {"nothing replaced", {0, 0}, false},
    };
    for (const auto &c : cases) {
        const int doc = db.addDocument();
        const int lot1 = db.addLot({doc, 101});
        const int lot2 = db.addLot({doc, 102});
        // A 50-unit batch of the same name from a separate invoice serves as the replacement.
        const int other = db.addLot({db.addDocument(), 101, 201, Quantity(50)});
        const int check = db.addCheck(3);
        db.addLine(check, lot1, Quantity(1));
        db.addLine(check, lot2, Quantity(2));
        // Sold lines make a plain deletion refuse.
        ASSERT_EQ(DocsQueries::deleteInvoice(m_att, doc), DocsQueries::Deletion::Refused) << c.name;

        InvoiceReplacement logic(m_att);
        // One row per sold line, two here.
        std::vector<InvoiceReplacement::Row> rows = logic.rows(doc);
        ASSERT_EQ(rows.size(), 2u) << c.name;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (c.replacements[i] == 1)
                ASSERT_TRUE(logic.setReplacement(rows[i], other));
            else if (c.replacements[i] == -1)
                ASSERT_TRUE(logic.setReplacement(rows[i], rows[i].soldBatch));
        }
        if (c.replacements[0] == 1)
            EXPECT_EQ(rows[0].replacementTrade, QStringLiteral("Анальгин")) << c.name;
        // Only a replacement by another batch on every row counts as complete. A row pointed at
        // its own sold batch does not.
        EXPECT_EQ(InvoiceReplacement::complete(rows), c.deleted) << c.name;
        EXPECT_EQ(logic.deleteWithReplacements(doc, rows), c.deleted) << c.name;
        EXPECT_EQ(
            db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC WHERE ID = :ID", {{"ID", int64_t(doc)}}),
            c.deleted ? 0 : 1)
            << c.name;
        // After deletion both check lines point at the replacement batch.
        EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_CHECK_LINES WHERE CHECK_ID = :C "
                            "AND PRIHOD_DOC_TOVAR = :P",
                            {{"C", int64_t(check)}, {"P", int64_t(other)}}),
                  c.deleted ? 2 : 0)
            << c.name;
        // the sold quantity now comes off the replacement batch
        if (c.deleted)
            EXPECT_EQ(db.balance(other), Quantity(47)) << c.name;
    }
    // A default Row paired with a batch id that does not exist is refused.
    EXPECT_FALSE(InvoiceReplacement(m_att).setReplacement(
        *std::make_unique<InvoiceReplacement::Row>(), 999999));
}
