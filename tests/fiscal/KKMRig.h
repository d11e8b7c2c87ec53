/*
 * Test fixture for register reports. ScriptedRegister stands in for a connected register: its
 * public fields hold the document counter, shift flag, number, registered sum, cash and printed
 * lines, which tests preset and read back. failAt makes one named call throw a no-answer error.
 * KKMRig seeds a fresh database with two users, a storage and a point code. Its links() hands
 * reports callbacks that collect log and status lines and count exchange passes and backups. A
 * test calls failAt before running a report, then checks calls, printed and the database through
 * the scalar helpers.
 */
#pragma once

#include "FiscalFakes.h"

#include "../exchange/PrintQt.h"

#include "../stock/StockTestDb.h"
#include "fiscal/ECashError.h"
#include "fiscal/KKMReports.h"
#include "fiscal/TNoneKKM.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>

// A connected register that records its calls and can be told to stop
// answering at the n-th call of one operation.
class ScriptedRegister : public TNoneKKM
{
public:
    explicit ScriptedRegister(FiscalTestEnv &env)
        : TNoneKKM(30, env.env(), std::make_shared<SimState>())
    {
        // m_connected is the base's connection flag. It starts true, so reports see a register
        // that is already connected without a connect step.
        m_connected = true;
    }

    // Only one call name is scripted at a time. A second failAt replaces the first, and m_seen
    // restarts so calls made before arming don't count toward nth.
    void failAt(const QString &call, int nth = 1)
    {
        m_failCall = call;
        m_failNth = nth;
        m_seen = 0;
    }
    // Counts only calls that returned, because hit throws before appending the scripted failure to
    // calls.
    int count(const QString &call) const { return int(calls.count(call)); }

    int GetLastDoc() override
    {
        hit("GetLastDoc");
        return lastDoc;
    }
    QString GetKKMNumber() override
    {
        hit("GetKKMNumber");
        return number;
    }
    double GetSumRegistration() override
    {
        hit("GetSumRegistration");
        return registered;
    }
    double GetSmenaSumm() override
    {
        hit("GetSmenaSumm");
        return cash.toDouble();
    }
    // GetKKMParams and SessionIsOpened bypass hit, so they can never be scripted to fail and never
    // appear in calls.
    QString GetKKMParams() override { return QStringLiteral("РН ККТ 0001"); }
    bool SessionIsOpened() override { return shiftOpen; }
    // Uses up one document number and closes the shift. A report that reads GetLastDoc afterwards
    // sees 41 from the default 40.
    void ZOtchet() override
    {
        hit("ZOtchet");
        ++lastDoc;
        shiftOpen = false;
    }
    void XOtchet() override { hit("XOtchet"); }
    void SectionOtchet() override { hit("SectionOtchet"); }
    void StartWork() override { hit("StartWork"); }
    void EndWork() override { hit("EndWork"); }
    void CutCheck(int) override { hit("CutCheck"); }
    void FeedDoc(int) override { hit("FeedDoc"); }
    int PrintString(const QString &text, quint8 alignment, bool) override
    {
        hit("PrintString");
        // Stored as "alignment|text", so alignment 1 with "Итого" is recorded as "1|Итого".
        printed << QString::number(alignment) + QLatin1Char('|') + text;
        return 0;
    }
    void CachIncomeCurr(Decimal<4> amount) override
    {
        hit("CachIncomeCurr");
        // The 4-place amount is turned into 2 places before adding. An income of 100 takes the
        // default 450 to 550 and advances lastDoc by one, as an outcome does.
        cash = cash + Decimal<2>::from(amount);
        ++lastDoc;
    }
    void CachOutcomeCurr(Decimal<4> amount) override
    {
        hit("CachOutcomeCurr");
        cash = cash - Decimal<2>::from(amount);
        ++lastDoc;
    }

    QStringList calls;
    QStringList printed; // "alignment|text"
    int lastDoc = 40;
    bool shiftOpen = true;
    QString number = QStringLiteral("0001234567");
    double registered = 1234.5;
    Decimal<2> cash = Decimal<2>(450);

private:
    // The counter moves only for the scripted name, thanks to short-circuit &&. With
    // failAt("ZOtchet", 2), the first ZOtchet makes m_seen 1 and is recorded; the second makes it
    // 2 and throws.
    void hit(const char *call)
    {
        const QString name = QString::fromLatin1(call);
        if (name == m_failCall && ++m_seen == m_failNth) {
            // Clearing the name disarms the script, so calls after the failure succeed again.
            m_failCall.clear();
            throw ECashError(ECashError::noAnswer());
        }
        calls << name;
    }

    QString m_failCall;
    int m_failNth = 0;
    int m_seen = 0;
};

// A fresh database, the register, and the reports with their links counted.
class KKMRig : public ::testing::Test
{
protected:
    KKMRig()
    {
        // Users 1 and 2 are available as check owners; soldCheck and openShiftRecord default to
        // user 1.
        m_s.exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME) VALUES (1, 'Иванова')"));
        m_s.exec(QStringLiteral("INSERT INTO TBL_USERS (ID, USERNAME) VALUES (2, 'Петрова')"));
        m_s.addStorage(1, true);
        m_s.exec(QStringLiteral("UPDATE TBL_TORG_POINTS SET CODE_IN_HS = '00000000012345' "
                                "WHERE ID = 1"));
    }

    KKMReportLinks links()
    {
        // Each callback writes into the fixture's own fields, which is why the rig must outlive
        // any reports built with these links. exchangePass always reports success.
        KKMReportLinks l;
        l.log = [this](const QString &line) { logLines << line; };
        l.status = [this](const QString &text) { statuses << text; };
        l.exchangePass = [this] {
            ++passes;
            return true;
        };
        l.backup = [this] { ++backups; };
        return l;
    }

    qint64 scalar(const QString &sql, const StockTestDb::Binds &binds = {})
    {
        return m_s.scalar(sql, binds);
    }

    // A paid check of a register.
    int soldCheck(const QString &kkm, Money sum, Money discount = Money(), int state = 3,
                  int user = 1, int payType = 1)
    {
        // addCheck creates the row. The update then fills in the register, sums, user and pay
        // type, sets DOC_NUM to the row id, and stamps the current time. :ID is bound once and
        // used in both places.
        const int id = m_s.addCheck(1);
        m_s.exec(QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK = :ST, NUM_KKM = :K, "
                                "SUM_CHECK = :S, SUM_DISCOUNT_CHECK = :D, USER_ID = :U, "
                                "TYPE_PAY = :T, DOC_NUM = :ID, DT_CHECK = CURRENT_TIMESTAMP "
                                "WHERE ID = :ID"),
                 {{"ST", int64_t(state)},
                  {"K", kkm},
                  {"S", StockTestDb::value(sum)},
                  {"D", StockTestDb::value(discount)},
                  {"U", int64_t(user)},
                  {"T", int64_t(payType)},
                  {"ID", int64_t(id)}});
        return id;
    }

    void openShiftRecord(const QString &kkm, int docNum)
    {
        // Inserts a shift document (DOC_TYPE_ID 1) with no DOC_STATE_ID, so closedShifts does not
        // count it until a report sets the state to 1.
        m_s.exec(QStringLiteral("INSERT INTO TBL_DOCS (DOC_NUM, USER_ID, DOC_TYPE_ID, KKM_NUM) "
                                "VALUES (:N, 1, 1, :K)"),
                 {{"N", int64_t(docNum)}, {"K", kkm}});
    }

    // Each CHANGE_HISTORY row counts as one boundary.
    qint64 boundaries() { return scalar(QStringLiteral("SELECT COUNT(*) FROM CHANGE_HISTORY")); }
    qint64 closedShifts()
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_DOCS WHERE DOC_TYPE_ID = 1 AND "
                                     "DOC_STATE_ID = 1"));
    }

    // Declaration order is initialisation order. m_att needs m_db, m_s needs m_att and m_kkm needs
    // m_env, so reordering these members would use unbuilt objects.
    TestDatabase m_db;
    fb::Attachment m_att = m_db.attach();
    StockTestDb m_s{m_att};
    FiscalTestEnv m_env;
    ScriptedRegister m_kkm{m_env};
    QStringList logLines;
    QStringList statuses;
    int passes = 0;
    int backups = 0;
};
