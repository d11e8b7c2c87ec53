/*
 * Runs the payment child once per crash step against one test database and one register folder,
 * then plays the restart in this process: a fresh attachment, a new register object on the same
 * folder, reconcilePrinting and then OpenNewCheck, in the order a login uses. The database and the
 * folder are kept from case to case, so sales and receipts pile up and each comparison covers
 * every case so far. Sold rows are read in DOC_NUM order and matched by position to
 * registers.sales(3).
 */
#include "../stock/StockTestDb.h"
#include "SimRegisters.h"
#include "TillHost.h"

#include "common/Clock.h"
#include "fiscal/Delay.h"
#include "sales/CheckModel.h"
#include "sales/Payment.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

// One row of TBL_CHECK with STATE_CHECK 3, kept as text where the register's journal holds text,
// so the sum and the fiscal sign compare as strings.
struct Sold
{
    int docNum;
    QString sum;
    QString fpd;
};

// A till process killed at each step of a payment (SIGKILL, nothing cleaned
// up), then a restart: a new process state, the register's own files, the
// login's reconciliation and clean-up. The register's journal and TBL_CHECK
// must agree: one recorded sale per fiscal document, none for a receipt that
// was not printed.
TEST(PaymentCrash, TillKilledAtEachStepThenRestarted)
{
    TestDatabase db;
    ASSERT_TRUE(db.isValid());
    // Lot ids as strings, appended to the child's arguments; the child adds one unit of each, so
    // every check has two lines.
    QStringList lots;
    {
        fb::Attachment att = db.attach();
        StockTestDb s(att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addName(102, QStringLiteral("Йод 5% р-р"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        l.qnt = Quantity(50);
        // The second lot reuses l: the same document and quantity 50, with a new trade name and a
        // price of 55.50.
        lots << QString::number(s.addLot(l));
        l.trade = 102;
        l.price = Money::fromString(QStringLiteral("55.50"));
        lots << QString::number(s.addLot(l));
        // The setup attachment is dropped before any child attaches the same database.
        att.detach();
    }
    TempDir registerFolder;
    ScriptedPrompt prompt;
    SystemClock clock;
    SystemDelay delay;
    const SimRegisters registers(prompt, clock, delay, registerFolder.path());

    struct Case
    {
        const char *step;
        bool killed;
        bool printed;
    };
    // Three of the four cases print, which is what the count at the end checks.
    const Case cases[] = {
        {"before-print", true, false},
        {"after-print", true, true},
        {"after-record", true, true},
        {"none", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        QProcess till;
        // Arguments follow the child's usage line: database, register folder, step, then the lot
        // ids.
        till.start(QStringLiteral(CASH_PAYMENT_CHILD),
                   QStringList{db.path(), registerFolder.path(), QLatin1String(c.step)} + lots);
        ASSERT_TRUE(till.waitForFinished(60000));
        const QByteArray err = till.readAllStandardError();
        if (c.killed) {
            ASSERT_EQ(till.exitStatus(), QProcess::CrashExit) << err.toStdString();
        } else {
            ASSERT_EQ(till.exitStatus(), QProcess::NormalExit);
            ASSERT_EQ(till.exitCode(), 0) << err.toStdString();
        }
        bool ok = false;
        // The child prints its check id before paying, so the id is there even when SIGKILL ends
        // it.
        const int checkId = QString::fromLatin1(till.readAllStandardOutput()).trimmed().toInt(&ok);
        ASSERT_TRUE(ok && checkId > 0);

        // the restart
        fb::Attachment att = db.attach();
        // Kind 3, the same as the child's connect(3), so this object reads the receipts the child
        // left in the folder.
        std::unique_ptr<TKPObject> kkm = registers.connect(3);
        ASSERT_NE(kkm, nullptr);
        TillHost host;
        CheckModel model(att, host);
        model.settings().userId = 1;
        model.settings().storageId = 1;
        Payment payment(
            att, model, host, prompt, clock, [&kkm] { return kkm.get(); }, [] { return nullptr; });
        // Only the messages of the reconciliation are checked below.
        prompt.clear();
        payment.reconcilePrinting();
        model.OpenNewCheck();

        std::vector<Sold> sold;
        {
            fb::Transaction tr = att.startTransaction();
            fb::Statement st(att, tr,
                             QStringLiteral("SELECT DOC_NUM, SUM_CHECK, FPD FROM TBL_CHECK WHERE "
                                            "STATE_CHECK = 3 ORDER BY DOC_NUM"));
            while (st.next())
                sold.push_back({st.row().toInt(0), st.row().toString(1), st.row().toString(2)});
        }
        const QList<QJsonObject> receipts = registers.sales(3);
        ASSERT_EQ(sold.size(), size_t(receipts.size())) << "one recorded sale per receipt";
        for (qsizetype i = 0; i < receipts.size(); ++i) {
            const QJsonObject &r = receipts.at(i);
            EXPECT_EQ(sold[size_t(i)].docNum, r.value(QStringLiteral("documentNumber")).toInt());
            EXPECT_EQ(sold[size_t(i)].sum, r.value(QStringLiteral("total")).toString());
            EXPECT_EQ(sold[size_t(i)].fpd, r.value(QStringLiteral("fiscalSign")).toString());
        }
        StockTestDb s(att);
        EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID AND "
                                          "STATE_CHECK = 3"),
                           {{"ID", int64_t(checkId)}}),
                  c.printed ? 1 : 0);
        EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_PRINTING")), 0);
        // after-print is the one case with a receipt and no record, so reconciliation records it;
        // before-print left a mark with nothing printed, which it counts as not printed.
        if (c.killed && c.printed && QLatin1String(c.step) == QLatin1String("after-print")) {
            ASSERT_EQ(prompt.texts().size(), 1);
            EXPECT_TRUE(prompt.texts().at(0).startsWith(
                QStringLiteral("Прерванная оплата сверена с ККМ. Записано проданными чеков: 1, "
                               "не было пробито: 0.")));
        } else if (!c.printed) {
            ASSERT_EQ(prompt.texts().size(), 1);
            EXPECT_TRUE(prompt.texts().at(0).startsWith(
                QStringLiteral("Прерванная оплата сверена с ККМ. Записано проданными чеков: 0, "
                               "не было пробито: 1.")));
        } else {
            EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(u'\n').toStdString();
        }
        // Both are released before the next child starts on the same database and folder.
        kkm.reset();
        att.detach();
    }
    EXPECT_EQ(registers.sales(3).size(), 3);
}

} // namespace
