/*
 * Crash-recovery matrix: for each kill point in kSteps and each register kind from 0 to 4, a Cell
 * sets up a fresh database with two lots and runs the external till program with that kill point.
 * The till must be killed by SIGKILL and print the check id as its last line of output, after
 * which it is run again with "recover". The cell then reads the database and, for kinds 1 to 4,
 * the register's journal, and reduces the result to an outcome text or a list of faults. No
 * payment, return or Z report mark may be left, and the lot balances must agree both with received
 * minus sold and with RECALC_BALANCE. The test compares each outcome with the step's expectation
 * and prints the whole row.
 */
#include "../sales/SimRegisters.h"
#include "../stock/StockTestDb.h"

#include "common/Clock.h"
#include "fiscal/Delay.h"
#include "fiscal/sim/SimJournal.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <map>

namespace {

// Register kinds are numbered 0 to kKinds − 1, and each step runs all of them.
constexpr int kKinds = 5;
// Every lot is received in this quantity, and compareBalances measures the sold amounts against
// it.
const Quantity kReceived = Quantity(50);

struct Step
{
    const char *point;  // the child's kill point
    const char *name;   // the matrix row
    const char *expect; // the outcome after the restart
    // Kind 0, the test register, keeps no documents (its last document is
    // always 0): a receipt it "printed" cannot be told after a restart, so
    // the check stays as it was before the print.
    const char *expectTestRegister = nullptr;

    // For example, "after-print" expects "recovered: not sold" on kind 0 and "recovered: sold" on
    // kinds 1 to 4; steps without expectTestRegister expect the same outcome on every kind.
    QString expected(int kind) const
    {
        return QString::fromLatin1(kind == 0 && expectTestRegister ? expectTestRegister : expect);
    }
};

// Kill points of a sale, a return and a Z report, and what the restart must
// make of each: a check is sold exactly when its receipt was printed.
const Step kSteps[] = {
    {"first-line", "after the first line", "recovered: not sold"},
    {"before-print", "payment, before the print", "recovered: not sold"},
    {"after-print", "after the print, before the record", "recovered: sold", "recovered: not sold"},
    {"before-display", "after the record, before the display", "recovered: sold"},
    {"return-after-refund", "return, after the card refund", "recovered: sold, card refunded"},
    {"after-return-receipt", "return, after the return receipt",
     "recovered: returned, card refunded", "recovered: sold, card refunded"},
    {"z-report", "during the Z report", "recovered: sold, Z recorded"},
    // the test register's Z leaves no document: the restart asks for it again
    {"z-after-register", "Z report, after the register's Z before the record",
     "recovered: sold, Z recorded", "recovered: sold"},
};

// Test names and failures show the kill point.
void PrintTo(const Step &step, std::ostream *os)
{
    *os << step.point;
}

// A check in state 3 or 4 as read from TBL_CHECK; a null DOC_NUM reads as 0 and a null FPD as
// empty text.
struct Recorded
{
    int id = 0;
    int state = 0;
    int docNum = 0;
    QString sum;
    QString fpd;
};

// What one cell's database and register journal say after the restart.
class Cell
{
public:
    // m_step is a reference to the test parameter, so a cell must not outlive it.
    Cell(int kind, const Step &step) : m_kind(kind), m_step(step) {}

    // The outcome text; faults start with "FAULT: ".
    QString run()
    {
        if (!m_db.isValid())
            return QStringLiteral("FAULT: no test database");
        arrange();
        // Only kinds 1 to 4 keep a journal to compare with; kind 0 is judged by the database
        // alone.
        const QSet<int> sim = {1, 2, 3, 4};
        // the simulators print at once; their files live in the program folder
        const SimRegisters registers(m_prompt, m_clock, m_delay, m_folder.path());

        QProcess till;
        runTill(till, QString::fromLatin1(m_step.point));
        const QString out = QString::fromLatin1(till.readAllStandardOutput()).trimmed();
        const QString err = QString::fromUtf8(till.readAllStandardError()).trimmed();
        // Any end other than a crash with exit code SIGKILL means the kill point was never
        // reached.
        if (till.exitStatus() != QProcess::CrashExit || till.exitCode() != SIGKILL)
            return QStringLiteral("FAULT: the till was not killed (exit %1: %2)")
                .arg(till.exitCode())
                .arg(err);
        // The check id is the last line of the till's output; a missing or non-positive id is a
        // fault.
        const int checkId = out.section(u'\n', -1).toInt();
        if (checkId <= 0)
            return QStringLiteral("FAULT: no check id");

        QProcess restart;
        // The recovery run must exit normally with code 0 before anything is read.
        runTill(restart, QStringLiteral("recover"));
        if (restart.exitStatus() != QProcess::NormalExit || restart.exitCode() != 0)
            return QStringLiteral("FAULT: the restart failed (%1)")
                .arg(QString::fromUtf8(restart.readAllStandardError()).trimmed());

        fb::Attachment att = m_db.attach();
        StockTestDb s(att);
        QStringList faults;
        const std::vector<Recorded> recorded = readRecorded(att);
        // Faults from every check are collected together so one outcome can report all of them.
        if (sim.contains(m_kind))
            faults << compareWithJournal(registers, recorded);
        if (s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_PRINTING")) != 0)
            faults << QStringLiteral("a payment mark is left");
        if (s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_RETURNING")) != 0)
            faults << QStringLiteral("a return mark is left");
        if (s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_Z_REPORTING")) != 0)
            faults << QStringLiteral("a Z report mark is left");
        if (sim.contains(m_kind))
            faults << compareZWithJournal(registers, s);
        faults << compareBalances(att, s);

        // COALESCE over MAX gives 0 when the check has no row, and that reads as "not sold".
        const int state = int(s.scalar(
            QStringLiteral("SELECT COALESCE(MAX(STATE_CHECK), 0) FROM TBL_CHECK WHERE ID = :ID"),
            {{"ID", int64_t(checkId)}}));
        QString outcome = state == 3   ? QStringLiteral("recovered: sold")
                          : state == 4 ? QStringLiteral("recovered: returned")
                                       : QStringLiteral("recovered: not sold");
        // Suffixes are added in a fixed order, refund before Z, as in "recovered: sold, Z
        // recorded".
        if (s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_REFUND")) > 0)
            outcome += QStringLiteral(", card refunded");
        if (s.scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_HISTORY")) > 0)
            outcome += QStringLiteral(", Z recorded");
        att.detach();
        // The compare helpers return empty text when they find nothing, and those entries are
        // dropped here.
        faults.removeAll(QString());
        if (!faults.isEmpty())
            return QStringLiteral("FAULT: ") + faults.join(QStringLiteral("; "));
        return outcome;
    }

private:
    void arrange()
    {
        fb::Attachment att = m_db.attach();
        StockTestDb s(att);
        // Every cell starts from its own empty database, so nothing carries over between cells.
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addName(102, QStringLiteral("Йод 5% р-р"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        l.qnt = kReceived;
        s.addLot(l);
        // The second lot differs in trade name and price; both are received as kReceived.
        l.trade = 102;
        l.price = Money::fromString(QStringLiteral("55.50"));
        s.addLot(l);
        att.detach();
    }

    void runTill(QProcess &till, const QString &point)
    {
        // Arguments are the database path, the program folder, the register kind and the kill
        // point or "recover".
        till.start(QStringLiteral(CASH_RELIABILITY_TILL),
                   {m_db.path(), m_folder.path(), QString::number(m_kind), point});
        // The wait is bounded at 120 seconds, after which the process is killed.
        if (!till.waitForFinished(120000))
            till.kill();
    }

    // Only sold and returned checks are read, in id order.
    static std::vector<Recorded> readRecorded(fb::Attachment &att)
    {
        std::vector<Recorded> out;
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("SELECT ID, STATE_CHECK, COALESCE(DOC_NUM, 0), SUM_CHECK, "
                                        "COALESCE(FPD, '') FROM TBL_CHECK WHERE STATE_CHECK IN "
                                        "(3, 4) ORDER BY ID"));
        while (st.next()) {
            const fb::Row &r = st.row();
            out.push_back({r.toInt(0), r.toInt(1), r.toInt(2), r.toString(3), r.toString(4)});
        }
        return out;
    }

    // One sold (or later returned) check per sale receipt, one returned check
    // per return receipt, none without its receipt.
    QString compareWithJournal(const SimRegisters &registers, const std::vector<Recorded> &checks)
    {
        const QFileInfo file(registers.journalPath(m_kind));
        const SimJournal journal(file.absolutePath(), file.fileName());
        std::map<int, int> saleDocs; // document number -> receipts
        int returnDocs = 0;
        // Sale receipts are counted per document number, return receipts only as a total.
        for (const QJsonObject &d : journal.readAll()) {
            const QString kind = d.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("sell"))
                ++saleDocs[d.value(QStringLiteral("documentNumber")).toInt()];
            else if (kind == QLatin1String("sellReturn"))
                ++returnDocs;
        }
        QStringList faults;
        int returned = 0;
        std::map<int, int> recordedDocs;
        for (const Recorded &c : checks) {
            ++recordedDocs[c.docNum];
            returned += c.state == 4;
            // A recorded check whose document number has no sale receipt in the journal is a
            // fault.
            if (!saleDocs.count(c.docNum))
                faults << QStringLiteral("check %1 recorded without a receipt (document %2)")
                              .arg(c.id)
                              .arg(c.docNum);
        }
        // Each sale receipt must have exactly as many recorded checks as it has entries in the
        // journal.
        for (const auto &[doc, receipts] : saleDocs) {
            const int n = recordedDocs.count(doc) ? recordedDocs.at(doc) : 0;
            if (n != receipts)
                faults << QStringLiteral("receipt %1 has %2 recorded sales").arg(doc).arg(n);
        }
        if (returned != returnDocs)
            faults << QStringLiteral("%1 return receipts, %2 returned checks")
                          .arg(returnDocs)
                          .arg(returned);
        return faults.join(QStringLiteral("; "));
    }

    // One shift boundary per Z on the register, and no shift record left open
    // after one.
    QString compareZWithJournal(const SimRegisters &registers, StockTestDb &s)
    {
        const QFileInfo file(registers.journalPath(m_kind));
        const SimJournal journal(file.absolutePath(), file.fileName());
        int zDocs = 0;
        // Each closeShift document counts as one Z report.
        for (const QJsonObject &d : journal.readAll())
            zDocs += d.value(QStringLiteral("kind")).toString() == QLatin1String("closeShift");
        const qint64 boundaries = s.scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_HISTORY"));
        if (boundaries != zDocs)
            return QStringLiteral("%1 Z reports on the register, %2 boundaries")
                .arg(zDocs)
                .arg(boundaries);
        // The open shift record is only checked once at least one Z report has been made.
        if (zDocs > 0 &&
            s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS WHERE DOC_TYPE_ID = 1 AND "
                                    "DOC_STATE_ID = 0")) != 0)
            return QStringLiteral("the shift record is left open after the Z");
        return QString();
    }

    // The balances the triggers kept: what the receipts less the sold checks
    // leave (nothing stays reserved after the restart), and what RECALC_BALANCE
    // computes from scratch.
    static QString compareBalances(fb::Attachment &att, StockTestDb &s)
    {
        QStringList faults;
        QStringList kept;
        QStringList recalculated;
        {
            fb::Transaction tr = att.startTransaction();
            auto snapshot = [&att, &tr] {
                QStringList rows;
                fb::Statement st(att, tr,
                                 QStringLiteral("SELECT ID, QNT_BALANCE, QNT_RESERVED FROM "
                                                "TBL_PRIHOD_DOC_LINES ORDER BY ID"));
                while (st.next())
                    rows << QStringLiteral("%1: %2 + %3")
                                .arg(st.row().toInt(0))
                                .arg(st.row().toString(1), st.row().toString(2));
                return rows;
            };
            kept = snapshot();
            // Fetching the one row runs RECALC_BALANCE; the statement is closed before the second
            // snapshot reads in the same transaction.
            fb::Statement recalc(att, tr, QStringLiteral("SELECT COUNT(*) FROM RECALC_BALANCE"));
            recalc.next();
            recalc.close();
            recalculated = snapshot();
            // The rollback undoes the recalculation, so the per-lot check below sees the balances
            // the triggers kept.
            tr.rollback();
        }
        if (kept != recalculated)
            faults << QStringLiteral("balances %1, recalculated %2")
                          .arg(kept.join(u','), recalculated.join(u','));
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(
            att, tr,
            QStringLiteral("SELECT P.ID, P.QNT_BALANCE, P.QNT_RESERVED, (SELECT COALESCE(SUM("
                           "L.QNT_SALE), 0) FROM TBL_CHECK_LINES L JOIN TBL_CHECK C ON C.ID = "
                           "L.CHECK_ID WHERE L.PRIHOD_DOC_TOVAR = P.ID AND C.STATE_CHECK = 3) "
                           "FROM TBL_PRIHOD_DOC_LINES P ORDER BY P.ID"));
        while (st.next()) {
            const Quantity balance = st.row().toDecimal<4>(1);
            const Quantity reserved = st.row().toDecimal<4>(2);
            const Quantity sold = st.row().toDecimal<4>(3);
            if (balance != kReceived - sold || !reserved.isZero())
                faults << QStringLiteral("batch %1: %2 on hand, %3 reserved, %4 sold of %5")
                              .arg(st.row().toInt(0))
                              .arg(balance.toString(), reserved.toString(), sold.toString(),
                                   kReceived.toString());
        }
        return faults.join(QStringLiteral("; "));
    }

    int m_kind;
    const Step &m_step;
    // Each cell owns its database, program folder and register simulators' files, so cells share
    // no state.
    TestDatabase m_db;
    TempDir m_folder;
    ScriptedPrompt m_prompt;
    SystemClock m_clock;
    SystemDelay m_delay;
};

// A till killed by SIGKILL at one step of a sale, a card return or a Z
// report, on each register kind, then started again: the database must agree
// with the register's journal and the balances with their recalculation. Each
// step prints its row of the matrix.
class CrashMatrix : public ::testing::TestWithParam<Step>
{
};

// Every register kind is run before the row is printed, so a failing cell does not hide the rest
// of the row.
TEST_P(CrashMatrix, KilledThenRestartedOnEveryRegisterKind)
{
    const Step &step = GetParam();
    QStringList row;
    for (int kind = 0; kind < kKinds; ++kind) {
        Cell cell(kind, step);
        const QString outcome = cell.run();
        row << QStringLiteral("  %1 x %2 -> %3")
                   .arg(QString::fromLatin1(step.name))
                   .arg(kind)
                   .arg(outcome);
        EXPECT_EQ(outcome.toStdString(), step.expected(kind).toStdString())
            << step.name << ", register kind " << kind;
    }
    std::cout << "Crash matrix (kill point x register kind -> outcome):\n"
              << row.join(u'\n').toStdString() << std::endl;
}

// Hyphens are removed because gtest parameter names allow only letters, digits and underscores;
// "after-print" becomes "afterprint".
INSTANTIATE_TEST_SUITE_P(KillPoints, CrashMatrix, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<Step> &info) {
                             QString name = QString::fromLatin1(info.param.point);
                             name.remove(u'-');
                             return name.toStdString();
                         });

} // namespace
