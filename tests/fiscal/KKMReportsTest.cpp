/*
 * Runs KKMReports against a scripted register and a test database. The fixture's report() builds
 * the options and calls runReport. The tests then check the register calls, the printed rows, the
 * shift record in TBL_DOCS, the boundary in CHANGE_HISTORY, the exchange passes, backups and log
 * lines counted by KKMRig, and the prompts. A Z leaves a mark in TBL_Z_REPORTING while the
 * register's Z waits for its record; zInterrupted() and the next press finish it, and reconcileZ()
 * settles marks left by connections that are gone. Cash movements go through
 * TFormCash::checkAmount and then moveCash.
 */
#include "KKMRig.h"

#include "fiscal/TFormCash.h"

#include <QRegularExpression>

namespace {

using Binds = StockTestDb::Binds;

class KKMReportsTest : public KKMRig
{
protected:
    // A single KKMReports serves each whole test, so a pending Z carries over from one press to
    // the next.
    KKMReports m_reports{m_att, m_env.prompt, links()};

    // Runs the report as user 2, the user the tests look for in CHANGE_HISTORY; extended and
    // backup are off unless asked for.
    bool report(int tag, bool extended = false, bool backup = false)
    {
        KKMReportOptions o;
        o.userId = 2;
        o.extendedZ = extended;
        o.backupWithZ = backup;
        return m_reports.runReport(m_kkm, tag, o);
    }
};

TEST_F(KKMReportsTest, ZClosesTheShiftPrintsTheSummaryAndSetsTheBoundary)
{
    const QString mine = m_kkm.number;
    // before the last boundary: not in this shift's summary
    soldCheck(mine, Money(999));
    // The boundary points at the highest check id so far, so the 999 check falls before it and
    // must not be summed.
    m_s.exec(QStringLiteral("INSERT INTO CHANGE_HISTORY (LAST_CHECK, NUM_KKM, USER_ID) SELECT "
                            "MAX(ID), :K, 1 FROM TBL_CHECK"),
             {{"K", mine}});
    // This register's shift record is number 17 and another register's is 3; only the first must
    // be closed.
    openShiftRecord(mine, 17);
    openShiftRecord(QStringLiteral("0009999999"), 3); // another register's shift
    soldCheck(mine, Money(100), Money(10));
    soldCheck(mine, Money(50));
    soldCheck(mine, Money(30), Money(), 4);
    soldCheck(mine, Money(70), Money(), 3, 2);
    soldCheck(mine, Money(5), Money(), 3, 1, 3); // a pay type that skips the register
    const int last = soldCheck(QStringLiteral("0009999999"), Money(40));
    // Relies on consecutive ids: the check just before the other register's last one is this
    // register's last check, which the new boundary must hold.
    const int mineLast = last - 1;

    // The extended Z is the one that prints the per-user summary below.
    ASSERT_TRUE(report(KKMReports::ZReport, true));

    EXPECT_EQ(m_kkm.count(QStringLiteral("ZOtchet")), 1);
    // Exactly one closed record for this register, with END_DOC_NUM 41 and DOC_SUM 1234.5 from the
    // register, the same values the reconciliation test expects.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS WHERE KKM_NUM = :K AND "
                                    "DOC_STATE_ID = 1 AND END_DOC_NUM = 41 AND DOC_SUM = 1234.5"),
                     {{"K", mine}}),
              1);
    // The other register's shift record stays open, with state 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT DOC_STATE_ID FROM TBL_DOCS WHERE KKM_NUM <> :K"),
                     {{"K", mine}}),
              0);
    // The new boundary belongs to user 2 and stops at this register's last check, not at the other
    // register's later one.
    EXPECT_EQ(scalar(QStringLiteral("SELECT LAST_CHECK FROM CHANGE_HISTORY WHERE USER_ID = 2 AND "
                                    "NUM_KKM = :K"),
                     {{"K", mine}}),
              mineLast);
    // Traced from the checks above: Иванова's returns hold the 30 check; her sales are 100 and 50,
    // which is 150.00, with the 10 discount of the first; Петрова sells the 70. The 5 check with
    // the other pay type, the 999 check before the boundary and the other register's 40 are all
    // absent. Each group ends with a dash row.
    const QStringList expected = {QStringLiteral("0|Иванова"),
                                  QStringLiteral("0|  Наличными"),
                                  QStringLiteral("0| Возвраты:"),
                                  QStringLiteral("1|1"),
                                  QStringLiteral("0|На сумму: "),
                                  QStringLiteral("1|30.00"),
                                  QStringLiteral("2|------------------"),
                                  QStringLiteral("0|Иванова"),
                                  QStringLiteral("0|  Наличными"),
                                  QStringLiteral("0| Продажи:"),
                                  QStringLiteral("1|2"),
                                  QStringLiteral("0|На сумму: "),
                                  QStringLiteral("1|150.00"),
                                  QStringLiteral("0|Скидка - 10.00"),
                                  QStringLiteral("2|------------------"),
                                  QStringLiteral("0|Петрова"),
                                  QStringLiteral("0|  Наличными"),
                                  QStringLiteral("0| Продажи:"),
                                  QStringLiteral("1|1"),
                                  QStringLiteral("0|На сумму: "),
                                  QStringLiteral("1|70.00"),
                                  QStringLiteral("2|------------------")};
    EXPECT_EQ(m_kkm.printed, expected);
    // Among the work calls: start, Z, cut, feed and end, then a second cut, which the table test
    // also expects as the last call of every report.
    EXPECT_EQ(m_kkm.calls.filter(QRegularExpression(QStringLiteral("^(StartWork|ZOtchet|CutCheck|"
                                                                   "FeedDoc|EndWork)$"))),
              (QStringList{QStringLiteral("StartWork"), QStringLiteral("ZOtchet"),
                           QStringLiteral("CutCheck"), QStringLiteral("FeedDoc"),
                           QStringLiteral("EndWork"), QStringLiteral("CutCheck")}));
    // the marking report ran for this register
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE SENDED_TO_HS = 0 AND "
                                    "NUM_KKM = :K"),
                     {{"K", mine}}),
              0);
    // One exchange pass, whose status is shown and then cleared with an empty string; success
    // shows no prompt.
    EXPECT_EQ(passes, 1);
    EXPECT_EQ(statuses, (QStringList{QStringLiteral("Выгрузка документов"), QString()}));
    EXPECT_TRUE(m_env.prompt.messages().empty());
}

TEST_F(KKMReportsTest, ZWithoutChecksSinceTheBoundaryPrintsNoRowsButSetsABoundary)
{
    // The second Z finds no checks after the first boundary, so it prints nothing, yet it still
    // adds a second boundary at the same check id.
    const int id = soldCheck(m_kkm.number, Money(100));
    ASSERT_TRUE(report(KKMReports::ZReport, true));
    m_kkm.printed.clear();
    ASSERT_TRUE(report(KKMReports::ZReport, true));
    EXPECT_TRUE(m_kkm.printed.isEmpty());
    EXPECT_EQ(boundaries(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_HISTORY WHERE LAST_CHECK = :ID"),
                     {{"ID", int64_t(id)}}),
              2);
}

// Every report deletes the abandoned open checks; the Z and departments
// reports run an exchange pass; only a Z makes the backup, when switched on.
TEST_F(KKMReportsTest, ReportsTable)
{
    // registerCall names the register method the report must call exactly once; passes and backups
    // are the counts expected from that one report.
    struct Case
    {
        int tag;
        bool backupOn;
        const char *registerCall;
        int passes;
        int backups;
    };
    const Case cases[] = {
        {KKMReports::XReport, true, "XOtchet", 0, 0},
        {KKMReports::SectionReport, true, "SectionOtchet", 1, 0},
        {KKMReports::ZReport, false, "ZOtchet", 1, 0},
        {KKMReports::ZReport, true, "ZOtchet", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.registerCall);
        // Counters and calls are reset per case because all four cases share one fixture.
        passes = 0;
        backups = 0;
        m_kkm.calls.clear();
        // Two unfinished checks per case; the count of 1 below means each report removes exactly
        // one of the pair.
        const int abandoned = m_s.addCheck(1);
        const int deferred = m_s.addCheck(2);
        ASSERT_TRUE(report(c.tag, false, c.backupOn));
        EXPECT_EQ(m_kkm.count(QString::fromLatin1(c.registerCall)), 1);
        EXPECT_EQ(m_kkm.calls.last(), QStringLiteral("CutCheck"));
        EXPECT_EQ(passes, c.passes);
        EXPECT_EQ(backups, c.backups);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID IN (:A, :D)"),
                         {{"A", int64_t(abandoned)}, {"D", int64_t(deferred)}}),
                  1);
    }
}

TEST_F(KKMReportsTest, ACheckBeingPrintedSurvivesTheCleanUp)
{
    // A row in TBL_CHECK_PRINTING marks this check as being printed on this register, and the X
    // report's clean-up must keep it.
    const int printing = m_s.addCheck(1);
    m_s.exec(QStringLiteral("INSERT INTO TBL_CHECK_PRINTING (CHECK_ID, NUM_KKM, DOC_BEFORE) "
                            "VALUES (:ID, :K, 40)"),
             {{"ID", int64_t(printing)}, {"K", m_kkm.number}});
    ASSERT_TRUE(report(KKMReports::XReport));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID"),
                     {{"ID", int64_t(printing)}}),
              1);
}

// The register stops answering at each step of a Z. The steps after it are
// not done; the next press does what is left, once: the register's shift is
// closed once, the shift record once, one boundary.
TEST_F(KKMReportsTest, RegisterFailingAtEachStepOfAZ)
{
    struct Case
    {
        const char *call;
        int nth;
        // after the failure: shift records closed, boundaries, the check
        // reported, the register's work ended
        int closed;
        int boundaries;
        int flagged;
        int endWork;
    };
    // For example, a failure at CutCheck #1 comes after the record: the shift is closed and one
    // boundary written, but the check is not flagged and EndWork never ran. At EndWork the flag is
    // already set, and at the second CutCheck EndWork has run too.
    const Case cases[] = {
        // GetLastDoc #1 is the mark's, before the Z; #2 the record's, after it
        {"StartWork", 1, 0, 0, 0, 0}, {"GetLastDoc", 1, 0, 0, 0, 0},
        {"ZOtchet", 1, 0, 0, 0, 0},   {"GetLastDoc", 2, 0, 0, 0, 0},
        {"CutCheck", 1, 1, 1, 0, 0},  {"PrintString", 3, 1, 1, 0, 0},
        {"FeedDoc", 1, 1, 1, 0, 0},   {"EndWork", 1, 1, 1, 1, 0},
        {"CutCheck", 2, 1, 1, 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 #%2").arg(QString::fromLatin1(c.call)).arg(c.nth).toStdString());
        // Fresh database, register and links per case, since each case leaves its own partial
        // state for the second press to finish.
        TestDatabase db;
        fb::Attachment att = db.attach();
        StockTestDb s(att);
        s.exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME) VALUES (1, 'Иванова')"));
        FiscalTestEnv env;
        ScriptedRegister kkm(env);
        int localPasses = 0;
        KKMReportLinks l;
        // Only the exchange-pass hook is set, and it counts, so any pass made after a failed Z
        // would show.
        l.exchangePass = [&] {
            ++localPasses;
            return true;
        };
        KKMReports reports(att, env.prompt, l);
        // This register's open shift record with DOC_NUM 10, which the Z must close.
        s.exec(QStringLiteral("INSERT INTO TBL_DOCS (DOC_NUM, USER_ID, DOC_TYPE_ID, KKM_NUM) "
                              "VALUES (10, 1, 1, :K)"),
               {{"K", kkm.number}});
        // A paid check of 10 on this register, which must be bounded and flagged.
        const int sold = s.addCheck(1);
        s.exec(QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK = 3, NUM_KKM = :K, "
                              "SUM_CHECK = 10, TYPE_PAY = 1 WHERE ID = :ID"),
               {{"K", kkm.number}, {"ID", int64_t(sold)}});
        const auto closed = [&] {
            return s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS WHERE DOC_STATE_ID = 1"));
        };
        const auto bounds = [&] {
            return s.scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_HISTORY"));
        };
        const auto flagged = [&] {
            return s.scalar(QStringLiteral("SELECT SENDED_TO_HS FROM TBL_CHECK WHERE ID = :ID"),
                            {{"ID", int64_t(sold)}});
        };
        KKMReportOptions o;
        o.userId = 1;
        o.extendedZ = true;

        kkm.failAt(QString::fromLatin1(c.call), c.nth);
        // The first press stops at the scripted step and must return false.
        EXPECT_FALSE(reports.runReport(kkm, KKMReports::ZReport, o));
        EXPECT_EQ(closed(), c.closed);
        EXPECT_EQ(bounds(), c.boundaries);
        EXPECT_EQ(flagged(), c.flagged);
        EXPECT_EQ(kkm.count(QStringLiteral("EndWork")), c.endWork);
        // No exchange pass is made after any failure.
        EXPECT_EQ(localPasses, 0);
        // The Z counts as taken once the record is closed, or once the register printed it and
        // then failed at the record's GetLastDoc; in both cases zInterrupted() must be set.
        const bool zTaken = c.closed == 1 || (QByteArray(c.call) == "GetLastDoc" && c.nth == 2);
        EXPECT_EQ(reports.zInterrupted(), zTaken);
        // the mark stays exactly while the register's Z waits for its record
        EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_Z_REPORTING")),
                  zTaken && c.closed == 0 ? 1 : 0);
        // Each failure shows exactly one prompt, beginning with the no-answer text.
        ASSERT_EQ(env.prompt.messages().size(), 1u);
        EXPECT_TRUE(env.prompt.texts().first().startsWith(ECashError::noAnswer()));

        // The second press must finish the work: across both presses the register takes one Z, and
        // there is one closed record ending at 41, one boundary at the sold check, one flag, one
        // pass and one more EndWork.
        EXPECT_TRUE(reports.runReport(kkm, KKMReports::ZReport, o));
        EXPECT_EQ(kkm.count(QStringLiteral("ZOtchet")), 1);
        EXPECT_EQ(closed(), 1);
        EXPECT_EQ(s.scalar(QStringLiteral("SELECT END_DOC_NUM FROM TBL_DOCS")), 41);
        EXPECT_EQ(bounds(), 1);
        EXPECT_EQ(s.scalar(QStringLiteral("SELECT LAST_CHECK FROM CHANGE_HISTORY")), sold);
        EXPECT_EQ(flagged(), 1);
        EXPECT_EQ(localPasses, 1);
        EXPECT_EQ(kkm.count(QStringLiteral("EndWork")), c.endWork + 1);
        // After success nothing is pending and no mark is left.
        EXPECT_FALSE(reports.zInterrupted());
        EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_Z_REPORTING")), 0);
    }
}

TEST_F(KKMReportsTest, DatabaseFailingAfterTheRegistersZ)
{
    openShiftRecord(m_kkm.number, 10);
    // A trigger that raises on every insert into CHANGE_HISTORY makes the boundary fail after the
    // register has already taken its Z.
    m_att.executeImmediate(QStringLiteral("CREATE EXCEPTION E_TEST_REFUSED 'boundary refused'"));
    m_att.executeImmediate(QStringLiteral("CREATE TRIGGER T_TEST_REFUSE FOR CHANGE_HISTORY "
                                          "BEFORE INSERT AS BEGIN EXCEPTION E_TEST_REFUSED; END"));

    EXPECT_FALSE(report(KKMReports::ZReport));
    // both records or neither
    EXPECT_EQ(closedShifts(), 0);
    EXPECT_EQ(boundaries(), 0);
    // The failure gives exactly one prompt and one log line with the same text, no exchange pass,
    // and leaves the Z pending.
    ASSERT_EQ(m_env.prompt.messages().size(), 1u);
    EXPECT_TRUE(m_env.prompt.texts().first().startsWith(
        QStringLiteral("Z-отчет не записан в базу данных")));
    EXPECT_EQ(logLines.filter(QStringLiteral("Z-отчет не записан в базу данных")).size(), 1);
    EXPECT_EQ(passes, 0);
    EXPECT_TRUE(m_reports.zInterrupted());

    // With the trigger gone, the next press writes both records without asking the register for a
    // second Z.
    m_att.executeImmediate(QStringLiteral("DROP TRIGGER T_TEST_REFUSE"));
    EXPECT_TRUE(report(KKMReports::ZReport));
    EXPECT_EQ(m_kkm.count(QStringLiteral("ZOtchet")), 1);
    EXPECT_EQ(closedShifts(), 1);
    EXPECT_EQ(boundaries(), 1);
    EXPECT_EQ(passes, 1);
}

// A till died after the register's Z and before its record (connection 0:
// a process that is gone). The next login asks the register: a document
// after the mark's is the Z, recorded with the register's values; the steps
// after the record are not redone.
TEST_F(KKMReportsTest, InterruptedZIsSettledWithTheRegisterAtTheNextLogin)
{
    // lastDoc and shiftOpen are what the register answers, number is matched against the mark's
    // NUM_KKM, and marksLeft is the number of TBL_Z_REPORTING rows after reconcileZ.
    struct Case
    {
        const char *name;
        int lastDoc;
        bool shiftOpen;
        const char *number;
        const char *failCall;
        int closed;
        int boundaries;
        int marksLeft;
        const char *message;
    };
    // The mark says document 40 with the shift open. A register at 41 with the shift closed has
    // printed the Z; at 40 but closed it is still taken as the Z, ending at 40. At 40 and open,
    // nothing is recorded, the mark goes and the user is asked for the Z again. A different
    // register number, or no answer, leaves the mark for the next login.
    const Case cases[] = {
        {"Z printed", 41, false, "0001234567", nullptr, 1, 1, 0, "Z-отчет снят, смена закрыта"},
        // Atol v8 numbers only receipts: the closed shift tells the Z
        {"shift closed, no later document", 40, false, "0001234567", nullptr, 1, 1, 0,
         "Z-отчет снят, смена закрыта"},
        // a test register always shows document 0 and an open shift
        {"no later document, shift open", 40, true, "0001234567", nullptr, 0, 0, 0,
         "Снимите Z-отчет еще раз."},
        {"another register", 41, false, "0009999999", nullptr, 0, 0, 1,
         "Сверка повторится при следующем входе."},
        {"register not answering", 41, false, "0001234567", "GetLastDoc", 0, 0, 1,
         "Сверка повторится при следующем входе."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_env.prompt.clear();
        m_kkm.calls.clear();
        logLines.clear();
        // Clears the previous case's records so each case starts with one open record and one sold
        // check.
        m_s.exec(QStringLiteral("DELETE FROM CHANGE_HISTORY"));
        m_s.exec(QStringLiteral("DELETE FROM TBL_DOCS"));
        openShiftRecord(QStringLiteral("0001234567"), 10);
        const int sold = soldCheck(QStringLiteral("0001234567"), Money(100));
        // A mark from a gone process (connection 0), taken when document 40 was last and the shift
        // was open, for user 2 with an extended Z.
        m_s.exec(QStringLiteral("INSERT INTO TBL_Z_REPORTING (NUM_KKM, DOC_BEFORE, SHIFT_OPEN, "
                                "USER_ID, EXTENDED, CONNECTION_ID) VALUES ('0001234567', 40, 1, "
                                "2, 1, 0)"));
        m_kkm.lastDoc = c.lastDoc;
        m_kkm.shiftOpen = c.shiftOpen;
        // The register's number decides whether the mark belongs to it.
        m_kkm.number = QString::fromLatin1(c.number);
        if (c.failCall)
            m_kkm.failAt(QString::fromLatin1(c.failCall));

        m_reports.reconcileZ(&m_kkm);
        EXPECT_EQ(closedShifts(), c.closed);
        EXPECT_EQ(boundaries(), c.boundaries);
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_Z_REPORTING")), c.marksLeft);
        // When the Z is settled, the record ends at the register's own last document, and the
        // boundary carries the mark's user 2 and stops at the sold check. The log says the later
        // steps are not done after a restart.
        if (c.closed == 1) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS WHERE END_DOC_NUM = :N "
                                            "AND DOC_SUM = 1234.5"),
                             {{"N", int64_t(c.lastDoc)}}),
                      1);
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_HISTORY WHERE "
                                            "LAST_CHECK = :ID AND USER_ID = 2"),
                             {{"ID", int64_t(sold)}}),
                      1);
            EXPECT_EQ(logLines.filter(QStringLiteral("после перезапуска не выполняются")).size(),
                      1);
        }
        // nothing is printed or closed again on the register
        EXPECT_EQ(m_kkm.count(QStringLiteral("ZOtchet")), 0);
        EXPECT_TRUE(m_kkm.printed.isEmpty());
        // No exchange pass and no marking flag: reconciliation only writes the records.
        EXPECT_EQ(passes, 0);
        EXPECT_EQ(scalar(QStringLiteral("SELECT SENDED_TO_HS FROM TBL_CHECK WHERE ID = :ID"),
                         {{"ID", int64_t(sold)}}),
                  0);
        // Every case shows exactly one prompt, whatever its outcome.
        ASSERT_EQ(m_env.prompt.texts().size(), 1);
        EXPECT_TRUE(m_env.prompt.texts().first().contains(QString::fromUtf8(c.message)))
            << m_env.prompt.texts().first().toStdString();
        // Leftover marks are removed so the next case starts with only its own.
        m_s.exec(QStringLiteral("DELETE FROM TBL_Z_REPORTING"));
    }
    m_env.prompt.clear();
    m_reports.reconcileZ(&m_kkm); // nothing left: no message
    EXPECT_TRUE(m_env.prompt.messages().empty());
}

// A mark of a live connection belongs to a Z its process still carries on:
// the login leaves it. After a reconnect the login settles it, and the
// window's next press does not record the Z a second time.
TEST_F(KKMReportsTest, ZSettledByTheLoginIsNotRecordedAgainByTheNextPress)
{
    openShiftRecord(m_kkm.number, 10);
    m_att.executeImmediate(QStringLiteral("CREATE EXCEPTION E_TEST_REFUSED 'boundary refused'"));
    m_att.executeImmediate(QStringLiteral("CREATE TRIGGER T_TEST_REFUSE FOR CHANGE_HISTORY "
                                          "BEFORE INSERT AS BEGIN EXCEPTION E_TEST_REFUSED; END"));
    // The refused boundary leaves a mark holding this connection's id.
    EXPECT_FALSE(report(KKMReports::ZReport));
    m_att.executeImmediate(QStringLiteral("DROP TRIGGER T_TEST_REFUSE"));
    ASSERT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_Z_REPORTING")), 1);

    m_env.prompt.clear();
    m_reports.reconcileZ(&m_kkm); // this connection's own Z
    // Reconciliation leaves the live connection's mark alone: no prompt and no boundary.
    EXPECT_TRUE(m_env.prompt.messages().empty());
    EXPECT_EQ(boundaries(), 0);

    m_s.exec(QStringLiteral("UPDATE TBL_Z_REPORTING SET CONNECTION_ID = 0")); // a reconnect
    // With connection 0 the mark counts as a gone process's, so the shift close and the boundary
    // are recorded.
    m_reports.reconcileZ(&m_kkm);
    EXPECT_EQ(boundaries(), 1);
    EXPECT_EQ(closedShifts(), 1);

    // The window still has the Z pending. This press must find the record already written, not
    // take a second Z and not add a record, and it must log once that the Z was already recorded.
    EXPECT_TRUE(report(KKMReports::ZReport));
    EXPECT_EQ(m_kkm.count(QStringLiteral("ZOtchet")), 1);
    EXPECT_EQ(boundaries(), 1);
    EXPECT_EQ(closedShifts(), 1);
    EXPECT_EQ(logLines.filter(QStringLiteral("уже записан сверкой с ККМ")).size(), 1);
}

TEST_F(KKMReportsTest, CashMovementsAreRecordedWithBoundValues)
{
    struct Case
    {
        int tag;
        const char *typed;
        const char *subject;
        const char *recorded;
        const char *cashAfter;
    };
    // The register starts with 450: 450 plus 100.50 gives 550.50, and 550.50 less 450 leaves
    // 100.50. The apostrophe and the SQL text in the subjects must come back unchanged from
    // SUBJECT.
    const Case cases[] = {
        {KKMReports::CashIn, "100,5", "Размен О'Нила", "100.50", "550.50"},
        {KKMReports::CashOut, "450", "'); DELETE FROM TBL_DOCS; --", "450.00", "100.50"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const TFormCash::AmountCheck a = TFormCash::checkAmount(
            QString::fromUtf8(c.typed),
            c.tag == KKMReports::CashIn ? TFormCash::Mode::CashIn : TFormCash::Mode::CashOut,
            Decimal<4>::from(m_kkm.cash));
        ASSERT_TRUE(a.okEnabled);
        const int docBefore = m_kkm.lastDoc;
        ASSERT_TRUE(m_reports.moveCash(m_kkm, c.tag, a.amount, QString::fromUtf8(c.subject), 2));
        EXPECT_EQ(m_kkm.cash.toString(), QString::fromLatin1(c.cashAfter));
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT DOC_NUM, USER_ID, KKM_NUM, DOC_STATE_ID, DOC_SUM, "
                                        "SUBJECT FROM TBL_DOCS WHERE DOC_TYPE_ID = :T"));
        // The record's DOC_TYPE_ID is the report tag itself.
        st.bind("T", c.tag);
        ASSERT_TRUE(st.next());
        // The record takes the register's next document number, user 2, state 1 and the two-place
        // sum.
        EXPECT_EQ(st.row().toInt(0), docBefore + 1);
        EXPECT_EQ(st.row().toInt(1), 2);
        EXPECT_EQ(st.row().toString(2), m_kkm.number);
        EXPECT_EQ(st.row().toInt(3), 1);
        EXPECT_EQ(st.row().toDecimal<2>(4).toString(), QString::fromLatin1(c.recorded));
        EXPECT_EQ(st.row().toString(5), QString::fromUtf8(c.subject));
    }
    EXPECT_TRUE(m_env.prompt.messages().empty());
}

TEST_F(KKMReportsTest, CashOutOfMoreThanTheRegisterHoldsIsRefused)
{
    // 500 is more than the register's 450, so the movement is refused before CachOutcomeCurr is
    // called, nothing is recorded, and the prompt gives the sum with two places.
    EXPECT_FALSE(m_reports.moveCash(m_kkm, KKMReports::CashOut, Money(500), QString(), 1));
    EXPECT_EQ(m_kkm.count(QStringLiteral("CachOutcomeCurr")), 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS")), 0);
    EXPECT_EQ(m_env.prompt.texts(),
              QStringList{QStringLiteral("В кассе нет такой суммы: 500.00 руб.")});
}

TEST_F(KKMReportsTest, RegisterFailingInACashMovementRecordsNothing)
{
    // A failing cash-in call must record nothing and give the no-answer text once on screen and
    // once in the log.
    m_kkm.failAt(QStringLiteral("CachIncomeCurr"));
    EXPECT_FALSE(m_reports.moveCash(m_kkm, KKMReports::CashIn, Money(10), QString(), 1));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS")), 0);
    EXPECT_EQ(m_env.prompt.texts(), QStringList{ECashError::noAnswer()});
    EXPECT_EQ(logLines.filter(ECashError::noAnswer()).size(), 1);
}

TEST(TFormCashAmount, TypedAmounts)
{
    using Mode = TFormCash::Mode;
    struct Case
    {
        const char *typed;
        Mode mode;
        bool ok;
        bool covered;
        const char *amount;
    };
    // Checked against 450 in the register. 500 out is not covered, so OK stays off, while 500 in
    // is allowed though not covered. A comma or point decimal is accepted; three decimals, an
    // exponent, text, zero, empty, negatives and 14 digits are refused, and 13 nines pass. Text
    // that does not parse shows 0.00, while a negative number keeps its value.
    const Case cases[] = {
        {"abc", Mode::CashOut, false, true, "0.00"},
        {"-5", Mode::CashOut, false, true, "-5.00"},
        {"-5", Mode::CashIn, false, true, "-5.00"},
        {"1e12", Mode::CashIn, false, true, "0.00"},
        {"0", Mode::CashIn, false, true, "0.00"},
        {"", Mode::CashIn, false, true, "0.00"},
        {"500", Mode::CashOut, false, false, "500.00"},
        {"450", Mode::CashOut, true, true, "450.00"},
        {"500", Mode::CashIn, true, false, "500.00"},
        {"100,5", Mode::CashIn, true, true, "100.50"},
        {"100.5", Mode::CashIn, true, true, "100.50"},
        {"100,555", Mode::CashIn, false, true, "0.00"},
        {"10000000000000", Mode::CashIn, false, true, "0.00"},
        {"9999999999999", Mode::CashIn, true, false, "9999999999999.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const TFormCash::AmountCheck a =
            TFormCash::checkAmount(QString::fromLatin1(c.typed), c.mode, Decimal<4>(450));
        EXPECT_EQ(a.okEnabled, c.ok);
        EXPECT_EQ(a.covered, c.covered);
        EXPECT_EQ(a.amount.toString(), QString::fromLatin1(c.amount));
        // The hint is empty exactly when OK is enabled.
        EXPECT_EQ(a.hint.isEmpty(), c.ok);
    }
}

} // namespace
