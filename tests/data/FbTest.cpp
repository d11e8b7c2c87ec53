/*
 * Runs the fb database wrapper against a Firebird database file that the fixture creates in a
 * temporary directory for each test. It covers attachments, transactions, statements with named
 * parameters, reading rows as money, quantity, text, date and blob values, error classification,
 * events between attachments, and backup. The fixture creates one table T with numeric, text,
 * date, blob and self-referencing columns. Each fixture test attaches through params(), builds
 * statements on an attachment and a transaction, chains bind() calls, runs them with execute() or
 * next(), and reads the current row through row() by column name or index. The last test checks
 * the SQL rewrite from named to positional parameters on its own, with no database.
 */
#include "data/fb/EventListener.h"
#include "data/fb/Fb.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class FbTest : public ::testing::Test
{
protected:
    // Asserting the directory first matters because every later path comes from it. Column R
    // references T(ID) so a foreign key violation can be provoked, and M3 has three decimals so a
    // rounding case can be read back as two-decimal money.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The path is stored in m_params before create() runs, so every attach made later through
        // params() opens this same file.
        m_params.database = m_dir.file(QStringLiteral("t.fdb"));
        fb::Attachment att = fb::Attachment::create(m_params);
        att.executeImmediate(QStringLiteral(
            "CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, M NUMERIC(15,2), "
            "M3 NUMERIC(15,3), Q NUMERIC(15,4), S VARCHAR(50), D DATE, TS TIMESTAMP, "
            "F DOUBLE PRECISION, B BLOB SUB_TYPE TEXT, R INTEGER REFERENCES T(ID))"));
    }

    // Returns a copy, so a test can change the charset or the database path without touching the
    // fixture's parameters.
    fb::ConnectParams params(const QString &charset = QStringLiteral("WIN1251")) const
    {
        fb::ConnectParams p = m_params;
        p.charset = charset;
        return p;
    }

    TempDir m_dir;
    fb::ConnectParams m_params;
};

TEST_F(FbTest, MoneyAndQuantitiesRoundTripExactly)
{
    fb::Attachment att = fb::Attachment::attach(params());
    fb::Transaction tr = att.startTransaction();
    struct Case
    {
        int id;
        const char *money;
        const char *qnt;
    };
    // These are edge values. 9999999999999.99 fills all 15 digits of NUMERIC(15,2), -0.01 is the
    // smallest negative money step, and 99999999999.9999 and -0.0001 are the limits of Q's four
    // decimals.
    const Case cases[] = {{1, "0.29", "0.3333"},
                          {2, "12.35", "1"},
                          {3, "9999999999999.99", "-0.0001"},
                          {4, "-0.01", "99999999999.9999"}};
    // One prepared statement serves all four rows; bind() replaces the previous values before each
    // execute().
    fb::Statement ins(att, tr, QStringLiteral("INSERT INTO T (ID, M, Q) VALUES (:ID, :M, :Q)"));
    for (const auto &c : cases) {
        ins.bind("ID", c.id)
            .bind("M", Money::fromString(QString::fromLatin1(c.money)))
            .bind("Q", Quantity::fromString(QString::fromLatin1(c.qnt)));
        ins.execute();
        EXPECT_EQ(ins.affectedRows(), 1);
    }
    fb::Statement sel(att, tr, QStringLiteral("SELECT M, Q, M + 0 AS M2 FROM T WHERE ID = :ID"));
    for (const auto &c : cases) {
        // Rebinding after next() has returned false must give a fresh result set for the new ID,
        // since one statement is reused for every case.
        sel.bind("ID", c.id);
        ASSERT_TRUE(sel.next());
        EXPECT_EQ(sel.row().toMoney("M").toString(), QString::fromLatin1(c.money));
        EXPECT_EQ(sel.row().toQuantity("Q"), Quantity::fromString(QString::fromLatin1(c.qnt)));
        // toString() on a NUMERIC column keeps the column's scale, so 12.35 reads back as "12.35"
        // and 1 as "1.00" would not match the case text.
        EXPECT_EQ(sel.row().toString("M"), QString::fromLatin1(c.money));
        // ID is the primary key, so each lookup yields exactly one row.
        EXPECT_FALSE(sel.next());
    }
    // -0.005 read from a three-decimal column rounds away from zero to kopecks.
    fb::Statement m3(att, tr, QStringLiteral("UPDATE T SET M3 = :V WHERE ID = 1"));
    m3.bind("V", Decimal<3>::fromString(QStringLiteral("-0.005"))).execute();
    fb::Statement get(att, tr, QStringLiteral("SELECT M3 FROM T WHERE ID = 1"));
    ASSERT_TRUE(get.next());
    // Traced: raw -5 in thousandths is -0.005; converting to hundredths gives raw -1 (-0.01)
    // rather than 0.
    EXPECT_EQ(get.row().toMoney("M3").raw(), -1);
    // Reading by index with an explicit scale of 3 returns the stored value unrounded.
    EXPECT_EQ(get.row().toDecimal<3>(0).raw(), -5);
    tr.commit();
}

TEST_F(FbTest, CyrillicTextThroughBothCharsets)
{
    // Every character here, including the guillemets, the numero sign and ё/Ё, exists in
    // Windows-1251, so both connection charsets can carry the text.
    const QString text = QStringLiteral("Аспирин «Байер» №20 ёЁ");
    for (const QString &charset : {QStringLiteral("WIN1251"), QStringLiteral("UTF8")}) {
        fb::Attachment att = fb::Attachment::attach(params(charset));
        fb::Transaction tr = att.startTransaction();
        // The table is emptied on each pass so the second charset can insert ID 1 again without a
        // primary key violation.
        fb::Statement del(att, tr, QStringLiteral("DELETE FROM T"));
        del.execute();
        // One name used twice is bound once and fills both placeholders, the VARCHAR column S and
        // the text blob B.
        fb::Statement ins(att, tr, QStringLiteral("INSERT INTO T (ID, S, B) VALUES (1, :S, :S)"));
        ins.bind("S", text).execute();
        fb::Statement sel(att, tr,
                          QStringLiteral("SELECT S, B, CHAR_LENGTH(S) AS L FROM T WHERE S = :S"));
        sel.bind("S", text);
        ASSERT_TRUE(sel.next()) << charset.toStdString();
        EXPECT_EQ(sel.row().toString("S"), text) << charset.toStdString();
        EXPECT_EQ(sel.row().toString("B"), text) << charset.toStdString();
        EXPECT_EQ(sel.row().toInt("L"), text.size()) << charset.toStdString();
        tr.commit();
    }
    // Text written through UTF8 reads the same through WIN1251.
    fb::Attachment att = fb::Attachment::attach(params(QStringLiteral("WIN1251")));
    fb::Transaction tr = att.startTransaction();
    fb::Statement sel(att, tr, QStringLiteral("SELECT S FROM T"));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.row().toString(0), text);
}

// Text appended straight as UTF-8 is what toString() gives, through either
// connection character set: padded CHAR, VARCHAR, OCTETS, null; other types
// are left to value().
TEST_F(FbTest, TextAppendedAsUtf8MatchesToString)
{
    {
        // This write is committed before the loop so attachments in both charsets see the row.
        fb::Attachment att = fb::Attachment::attach(params());
        fb::Transaction tr = att.startTransaction();
        fb::Statement ins(att, tr, QStringLiteral("INSERT INTO T (ID, S) VALUES (1, :S)"));
        ins.bind("S", QStringLiteral("Аспирин «Байер» №20 ёЁ")).execute();
        tr.commit();
    }
    for (const QString &charset : {QStringLiteral("WIN1251"), QStringLiteral("UTF8")}) {
        SCOPED_TRACE(charset.toStdString());
        fb::Attachment att = fb::Attachment::attach(params(charset));
        fb::Transaction tr = att.startTransaction();
        // Indices 0 to 3 are text: stored VARCHAR, CHAR(5) blank-padded from two letters, NULL,
        // and OCTETS. Index 4 is the integer ID.
        fb::Statement sel(att, tr,
                          QStringLiteral("SELECT S, CAST('Щи' AS CHAR(5)) AS C, "
                                         "CAST(NULL AS VARCHAR(5)) AS N, "
                                         "CAST('AZ' AS VARCHAR(5) CHARACTER SET OCTETS) AS O, "
                                         "ID FROM T"));
        ASSERT_TRUE(sel.next());
        const fb::Row row = sel.row();
        for (int i = 0; i < 4; ++i) {
            // appendText() appends to the buffer rather than replacing it, hence the "x" prefix.
            // For the NULL column toString() is empty, so out must stay "x" while the call still
            // returns true.
            QByteArray out = "x";
            EXPECT_TRUE(row.appendText(i, out)) << i;
            EXPECT_EQ(out, "x" + row.toString(i).toUtf8()) << i;
        }
        QByteArray out = "x";
        // A non-text column makes appendText() return false and leave the buffer untouched.
        EXPECT_FALSE(row.appendText(4, out));
        EXPECT_EQ(out, "x");
    }
}

TEST_F(FbTest, MegabyteTextBlob)
{
    QString big;
    big.reserve(1 << 20);
    // The loop stops at the first size of at least 1,048,576 UTF-16 units, so the text slightly
    // overshoots. Its Cyrillic lines and CRLF endings check that neither the conversion nor the
    // line breaks change.
    while (big.size() < (1 << 20))
        big += QStringLiteral("Строка журнала %1\r\n").arg(big.size());
    fb::Attachment att = fb::Attachment::attach(params());
    fb::Transaction tr = att.startTransaction();
    fb::Statement ins(att, tr, QStringLiteral("INSERT INTO T (ID, B) VALUES (1, :B)"));
    ins.bind("B", big).execute();
    tr.commit();
    // The blob is read in a new transaction after commit, so the read comes from committed data.
    fb::Transaction tr2 = att.startTransaction();
    fb::Statement sel(att, tr2, QStringLiteral("SELECT B FROM T WHERE ID = 1"));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.row().toString("B"), big);
}

TEST_F(FbTest, TypesNullsAndScalars)
{
    fb::Attachment att = fb::Attachment::attach(params());
    fb::Transaction tr = att.startTransaction();
    const QDateTime ts(QDate(2026, 12, 13), QTime(23, 59, 58, 123));
    // RETURNING makes the insert yield a row, which is fetched with next() instead of execute().
    fb::Statement ins(att, tr,
                      QStringLiteral("INSERT INTO T (ID, D, TS, F, S) VALUES (:ID, :D, :TS, :F, :S) "
                                     "RETURNING ID"));
    // nullptr binds SQL NULL to S.
    ins.bind("ID", 7).bind("D", QDate(1999, 2, 28)).bind("TS", ts).bind("F", 2.5).bind("S",
                                                                                      nullptr);
    ASSERT_TRUE(ins.next());
    EXPECT_EQ(ins.row().toInt("ID"), 7);
    fb::Statement sel(att, tr, QStringLiteral("SELECT * FROM T WHERE ID = :ID AND D < :D2"));
    // The lowercase "d2" binds :D2, so parameter names match regardless of case.
    sel.bind("ID", 7).bind("d2", QDate(2000, 1, 1));
    ASSERT_TRUE(sel.next());
    // M was never set by the insert, so with SELECT * it reads as NULL.
    const fb::Row r = sel.row();
    EXPECT_EQ(r.toDate("D"), QDate(1999, 2, 28));
    EXPECT_EQ(r.toDateTime("TS"), ts);
    EXPECT_DOUBLE_EQ(r.toDouble("F"), 2.5);
    EXPECT_TRUE(r.isNull("S"));
    EXPECT_TRUE(r.isNull("M"));
    // Null columns read as an empty QString and a default Money instead of throwing.
    EXPECT_EQ(r.toString("S"), QString());
    EXPECT_EQ(r.toMoney("M"), Money());
    // An unknown column name and an unknown parameter name both throw fb::Error.
    EXPECT_THROW(r.toInt("NO_SUCH"), fb::Error);
    EXPECT_THROW(sel.bind("NOPE", 1), fb::Error);

    fb::Statement count(att, tr, QStringLiteral("SELECT COUNT(*) FROM T"));
    // scalar() returns an optional variant, and COUNT(*) arrives as its int64_t alternative.
    auto v = count.scalar();
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(std::get<int64_t>(*v), 1);
}

TEST_F(FbTest, ValuesNeverBecomeSql)
{
    fb::Attachment att = fb::Attachment::attach(params());
    fb::Transaction tr = att.startTransaction();
    // The value is shaped like SQL that closes a literal and adds a statement; it is only ever
    // bound as data.
    const QString hostile = QStringLiteral("x'); DELETE FROM T; --");
    fb::Statement ins(att, tr, QStringLiteral("INSERT INTO T (ID, S) VALUES (:ID, :S)"));
    ins.bind("ID", 1).bind("S", hostile).execute();
    // Row 2 holds a quote followed by :S. Neither condition of the SELECT matches it, so only row
    // 1 comes back.
    ins.bind("ID", 2).bind("S", QStringLiteral("':S")).execute();
    fb::Statement sel(att, tr,
                      QStringLiteral("SELECT S FROM T WHERE S = :S OR S = ':S' /* :S */ -- :S\n"
                                     "ORDER BY ID"));
    sel.bind("S", hostile);
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.row().toString(0), hostile);
    EXPECT_FALSE(sel.next());
}

TEST_F(FbTest, ErrorsCarryFirebirdCodes)
{
    fb::Attachment att = fb::Attachment::attach(params());
    fb::Transaction tr = att.startTransaction();
    // Row 1 is the target the foreign key can point to, and later it is the duplicate.
    fb::Statement(att, tr, QStringLiteral("INSERT INTO T (ID) VALUES (1)")).execute();
    try {
        // R = 99 refers to an ID that does not exist.
        fb::Statement(att, tr, QStringLiteral("INSERT INTO T (ID, R) VALUES (2, 99)")).execute();
        // FAIL() is reached only if execute() did not throw.
        FAIL() << "foreign key not enforced";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.isForeignKeyViolation()) << e.text().toStdString();
        EXPECT_FALSE(e.isUniqueViolation());
        EXPECT_TRUE(e.text().contains(QLatin1String("FOREIGN KEY"))) << e.text().toStdString();
    }
    try {
        fb::Statement(att, tr, QStringLiteral("INSERT INTO T (ID) VALUES (1)")).execute();
        FAIL() << "duplicate key accepted";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.isUniqueViolation()) << e.text().toStdString();
        EXPECT_FALSE(e.isForeignKeyViolation());
    }
    // A bad column makes preparation throw from the constructor, before any execute().
    EXPECT_THROW(fb::Statement(att, tr, QStringLiteral("SELECT NOPE FROM T")), fb::Error);
    fb::ConnectParams missing = params();
    missing.database = m_dir.file(QStringLiteral("missing.fdb"));
    // attach() does not create a missing file; it throws.
    EXPECT_THROW(fb::Attachment::attach(missing), fb::Error);
}

TEST_F(FbTest, TransactionRollsBackUnlessCommitted)
{
    fb::Attachment att = fb::Attachment::attach(params());
    {
        // tr is destroyed without a commit, so row 1 is rolled back, as the final "2,3" shows.
        fb::Transaction tr = att.startTransaction();
        fb::Statement(att, tr, QStringLiteral("INSERT INTO T (ID) VALUES (1)")).execute();
    }
    {
        fb::Transaction tr = att.startTransaction();
        fb::Statement(att, tr, QStringLiteral("INSERT INTO T (ID) VALUES (2)")).execute();
        // commitRetaining() keeps the transaction active, so row 3 goes into the same transaction.
        tr.commitRetaining();
        EXPECT_TRUE(tr.isActive());
        fb::Statement(att, tr, QStringLiteral("INSERT INTO T (ID) VALUES (3)")).execute();
        // Moving leaves the source inactive; the moved-to transaction commits row 3 and then
        // becomes inactive itself.
        fb::Transaction moved = std::move(tr);
        EXPECT_FALSE(tr.isActive());
        moved.commit();
        EXPECT_FALSE(moved.isActive());
    }
    fb::Transaction tr = att.startTransaction();
    fb::Statement sel(att, tr, QStringLiteral("SELECT LIST(ID) FROM (SELECT ID FROM T ORDER BY ID)"));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.row().toString(0), QStringLiteral("2,3"));
}

// A read transaction sees what others commit while it runs and refuses to write.
TEST_F(FbTest, ReadTransactionReadsCommittedAndRefusesWrites)
{
    fb::Attachment reader = fb::Attachment::attach(params());
    fb::Attachment writer = fb::Attachment::attach(params());
    // The read transaction starts before the writer inserts. Seeing row 7 afterwards shows it
    // reads committed data and that executeImmediate() commits on its own.
    fb::Transaction tr = reader.startReadTransaction();
    writer.executeImmediate(QStringLiteral("INSERT INTO T (ID) VALUES (7)"));
    fb::Statement sel(reader, tr, QStringLiteral("SELECT COUNT(*) FROM T WHERE ID = 7"));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.row().toInt(0), 1);
    // The cursor is closed before the same transaction runs another statement.
    sel.close();
    fb::Statement insert(reader, tr, QStringLiteral("INSERT INTO T (ID) VALUES (8)"));
    EXPECT_THROW(insert.execute(), fb::Error);
    tr.commit();
    fb::Transaction check = writer.startTransaction();
    fb::Statement count(writer, check, QStringLiteral("SELECT COUNT(*) FROM T"));
    ASSERT_TRUE(count.next());
    // Only row 7 exists: the refused insert of 8 left nothing behind.
    EXPECT_EQ(count.row().toInt(0), 1);
}

TEST_F(FbTest, EventPostedInOneAttachmentArrivesInAnother)
{
    fb::Attachment listenerAtt = fb::Attachment::attach(params());
    fb::Attachment posterAtt = fb::Attachment::attach(params());
    fb::EventListener listener(listenerAtt, {QStringLiteral("UPDATE_ASSORTIMENT"),
                                             QStringLiteral("UPDATE_ALL_ASSORTIMENT")});
    QSignalSpy spy(&listener, &fb::EventListener::posted);
    // Let the first (initial counts) answer arrive.
    QElapsedTimer t;
    // Pumps the event loop for 300 ms in 50 ms slices. The first answer, which holds the initial
    // counts, must not emit posted.
    t.start();
    while (t.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(spy.count(), 0);

    posterAtt.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS BEGIN POST_EVENT 'UPDATE_ASSORTIMENT'; END"));
    // spy.wait() runs the event loop until the signal arrives or 5 s pass.
    ASSERT_TRUE(spy.wait(5000));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("UPDATE_ASSORTIMENT"));
    // The signal's arguments are the event name and how many times it was posted, here 1.
    EXPECT_EQ(spy.at(0).at(1).toInt(), 1);

    // An event posted in a transaction that rolls back never arrives.
    {
        fb::Transaction tr = posterAtt.startTransaction();
        fb::Statement(posterAtt, tr,
                      QStringLiteral("EXECUTE BLOCK AS BEGIN POST_EVENT 'UPDATE_ALL_ASSORTIMENT'; END"))
            .execute();
        // Rolling back discards the posted event.
        tr.rollback();
    }
    posterAtt.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS BEGIN POST_EVENT 'UPDATE_ALL_ASSORTIMENT'; END"));
    ASSERT_TRUE(spy.wait(5000));
    EXPECT_EQ(spy.last().at(0).toString(), QStringLiteral("UPDATE_ALL_ASSORTIMENT"));
    // A count of 2 shows that only the committed post was delivered after the rolled-back one.
    EXPECT_EQ(spy.count(), 2);

    // After cancel() no signal arrives, even for a registered event name.
    listener.cancel();
    posterAtt.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS BEGIN POST_EVENT 'UPDATE_ASSORTIMENT'; END"));
    EXPECT_FALSE(spy.wait(500));
}

TEST_F(FbTest, BackupRestoresWithGbak)
{
    {
        // Scoped so the attachment is closed before the backup runs.
        fb::Attachment att = fb::Attachment::attach(params());
        att.executeImmediate(QStringLiteral("INSERT INTO T (ID, S) VALUES (5, 'Анальгин')"));
    }
    fb::BackupOptions o;
    o.server = QStringLiteral("Localhost");
    o.database = m_params.database;
    o.backupFile = m_dir.file(QStringLiteral("t_13.fbk"));
    o.user = QStringLiteral("SYSDBA");
    int lines = 0;
    // The callback gets each line of progress output; more than five lines shows output was passed
    // through.
    fb::backup(o, [&](const QString &) { ++lines; });
    EXPECT_GT(lines, 5);
    ASSERT_TRUE(QFile::exists(o.backupFile));

    const QString restored = m_dir.file(QStringLiteral("restored.fdb"));
    // An independent gbak -c restore proves the backup file is usable.
    QProcess gbak;
    gbak.start(QStringLiteral("gbak"), {QStringLiteral("-c"), QStringLiteral("-user"),
                                        QStringLiteral("SYSDBA"), o.backupFile, restored});
    ASSERT_TRUE(gbak.waitForFinished(60000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAllStandardError().toStdString();
    fb::ConnectParams p = params();
    p.database = restored;
    fb::Attachment att = fb::Attachment::attach(p);
    fb::Transaction tr = att.startTransaction();
    fb::Statement sel(att, tr, QStringLiteral("SELECT S FROM T WHERE ID = 5"));
    ASSERT_TRUE(sel.next());
    EXPECT_EQ(sel.row().toString(0), QStringLiteral("Анальгин"));

    o.database = m_dir.file(QStringLiteral("missing.fdb"));
    // A missing database makes backup throw; a null callback is accepted there.
    EXPECT_THROW(fb::backup(o, nullptr), fb::Error);
}

TEST(FbNamedParameters, TranslatesOnlyRealParameters)
{
    struct Case
    {
        const char *sql;
        const char *expected;
        const char *names;
    };
    // Each case gives the SQL, the expected rewrite, and the names in order of occurrence. A
    // repeat gives a repeat entry, and :b is recorded as B. Quoted text, doubled quotes, line and
    // block comments, EXECUTE BLOCK bodies and trigger bodies are left alone; only the input
    // default :STORAGE becomes ?. Names may hold digits and underscores.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :A AND B = :b OR C = :A", "SELECT * FROM T WHERE A = ? AND B = ? OR C = ?", "A,B,A"},
        {"SELECT ':X', \":Y\" FROM T -- :Z\nWHERE /* :W */ A=:V", "SELECT ':X', \":Y\" FROM T -- :Z\nWHERE /* :W */ A=?", "V"},
        {"SELECT 'it''s :X' FROM T WHERE A = :A1_2", "SELECT 'it''s :X' FROM T WHERE A = ?", "A1_2"},
        {"EXECUTE BLOCK (S INTEGER = :STORAGE) AS DECLARE X INT; BEGIN X = :S; END",
         "EXECUTE BLOCK (S INTEGER = ?) AS DECLARE X INT; BEGIN X = :S; END", "STORAGE"},
        {"CREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END",
         "CREATE TRIGGER X FOR T BEFORE INSERT AS BEGIN NEW.A = :B; END", ""},
        {"SELECT CAST(:D AS DATE) FROM RDB$DATABASE", "SELECT CAST(? AS DATE) FROM RDB$DATABASE", "D"},
    };
    for (const auto &c : cases) {
        QStringList names;
        // names is an out parameter filled in order of the placeholders.
        EXPECT_EQ(fb::translateNamedParameters(QString::fromUtf8(c.sql), &names),
                  QString::fromUtf8(c.expected));
        EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8(c.names)) << c.sql;
    }
}

} // namespace
