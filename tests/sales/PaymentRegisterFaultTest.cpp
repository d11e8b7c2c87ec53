#include "../stock/StockTestDb.h"
#include "SimRegisters.h"
#include "TillHost.h"

#include "common/Clock.h"
#include "fiscal/Delay.h"
#include "fiscal/components/Fptr10Constants.h"
#include "fiscal/sim/Fptr10Sim.h"
#include "sales/CheckModel.h"
#include "sales/Payment.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

const QString kPrintError =
    QStringLiteral("Произошла ошибка при печати чека. Просьба повторить попытку или свяжитесь с "
                   "администратором системы.");

// The Atol v10 simulator failing the way a register on a bad cable does:
// one call of each of its methods not answered in time, or the connection
// dropped for good at a step of the payment. Whatever the failure, after the
// cashier pays again (and the next login reconciles) the register's receipts
// and the recorded sales agree one to one, and the check was printed once.
class PaymentRegisterFaultTest : public ::testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        l.qnt = Quantity(100);
        m_lot = s.addLot(l);
        m_regs = std::make_unique<SimRegisters>(m_prompt, m_clock, m_delay, m_dir.path());
        m_kkm = m_regs->connect(GetParam());
        ASSERT_NE(m_kkm, nullptr);
        m_check = std::make_unique<CheckModel>(m_att, m_host);
        m_check->settings().userId = 1;
        m_check->settings().storageId = 1;
        m_payment = std::make_unique<Payment>(
            m_att, *m_check, m_host, m_prompt, m_clock, [this] { return m_kkm.get(); },
            [] { return nullptr; });
        m_settings.userId = 1;
        m_settings.storageId = 1;
        m_settings.receipt.kkmPassword = QStringLiteral("30");
        m_settings.receipt.kkmKind = GetParam();
    }

    bool pay() { return m_payment->btnPayClick(m_settings, PaymentInput()); }

    // Every receipt of the register is one recorded sale with its number and sum.
    void expectJournalMatchesSales()
    {
        const QList<QJsonObject> receipts = m_regs->sales(GetParam());
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT DOC_NUM, SUM_CHECK FROM TBL_CHECK WHERE "
                                        "STATE_CHECK = 3 ORDER BY DOC_NUM"));
        qsizetype i = 0;
        while (st.next()) {
            ASSERT_LT(i, receipts.size()) << "a recorded sale the register does not hold";
            EXPECT_EQ(st.row().toInt(0),
                      receipts.at(i).value(QStringLiteral("documentNumber")).toInt());
            EXPECT_EQ(st.row().toString(1),
                      receipts.at(i).value(QStringLiteral("total")).toString());
            ++i;
        }
        EXPECT_EQ(i, receipts.size()) << "a receipt without its recorded sale";
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SystemClock m_clock;
    SystemDelay m_delay;
    TillHost m_host;
    std::unique_ptr<SimRegisters> m_regs;
    std::unique_ptr<TKPObject> m_kkm;
    std::unique_ptr<CheckModel> m_check;
    std::unique_ptr<Payment> m_payment;
    PaymentSettings m_settings;
    int m_lot = 0;
};

TEST_P(PaymentRegisterFaultTest, NoAnswerToOneCallOfEachMethod)
{
    const char *const methods[] = {"queryData",     "fnQueryData",  "operatorLogin",
                                   "cancelReceipt", "openReceipt",  "registration",
                                   "payment",       "closeReceipt", "checkDocumentClosed",
                                   "processJson",   "beep"};
    for (const char *method : methods) {
        SCOPED_TRACE(method);
        ASSERT_EQ(m_check->AddPosition(m_lot, 1), QString());
        const int checkId = m_check->checkId();
        const qsizetype before = m_regs->sales(GetParam()).size();
        m_prompt.clear();
        m_regs->atol()->failNextCall(QLatin1String(method), Fptr10::LIBFPTR_ERROR_NO_CONNECTION);
        if (!pay()) {
            // the cashier was told, and the check is still there to pay again
            EXPECT_FALSE(m_prompt.texts().isEmpty());
            EXPECT_EQ(m_check->checkId(), checkId);
            EXPECT_TRUE(pay()) << m_host.logLines.join(u'\n').toStdString();
        }
        m_payment->reconcilePrinting();
        EXPECT_EQ(m_regs->sales(GetParam()).size(), before + 1) << "printed once";
        EXPECT_EQ(StockTestDb(m_att).scalar(
                      QStringLiteral("SELECT STATE_CHECK FROM TBL_CHECK WHERE ID = :ID"),
                      {{"ID", int64_t(checkId)}}),
                  3);
        expectJournalMatchesSales();
    }
}

TEST_P(PaymentRegisterFaultTest, ConnectionDroppedAtEachStep)
{
    struct Case
    {
        const char *name;
        Payment::Step step; // the link drops after it; None: before the payment
        bool printed;       // the receipt was printed before the link dropped
    };
    const Case cases[] = {
        {"before the payment", Payment::Step::None, false},
        {"before the print", Payment::Step::MarkWritten, false},
        {"after the print", Payment::Step::Printed, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(m_check->AddPosition(m_lot, 1), QString());
        const int checkId = m_check->checkId();
        const qsizetype before = m_regs->sales(GetParam()).size();
        m_prompt.clear();
        Fptr10Sim *sim = m_regs->atol();
        sim->settings().linkLost = c.step == Payment::Step::None;
        m_payment->onStep([sim, &c](Payment::Step done) {
            if (done == c.step)
                sim->settings().linkLost = true;
        });
        const bool paid = pay();
        m_payment->onStep({});
        sim->settings().linkLost = false;
        EXPECT_EQ(m_regs->sales(GetParam()).size(), before + (c.printed ? 1 : 0));
        if (c.printed) {
            // recorded with what is known; the mark waits for the fiscal sign
            EXPECT_TRUE(paid);
            EXPECT_FALSE(m_check->hasOpenCheck());
        } else {
            EXPECT_FALSE(paid);
            EXPECT_TRUE(m_prompt.texts().contains(kPrintError))
                << m_prompt.texts().join(u'\n').toStdString();
            EXPECT_EQ(m_check->checkId(), checkId);
            EXPECT_TRUE(pay());
        }
        m_payment->reconcilePrinting();
        EXPECT_EQ(m_regs->sales(GetParam()).size(), before + 1) << "printed once";
        EXPECT_EQ(StockTestDb(m_att).scalar(QStringLiteral("SELECT COUNT(*) FROM "
                                                           "TBL_CHECK_PRINTING")),
                  0);
        expectJournalMatchesSales();
    }
}

// A check of sum 0 (a line priced 0) never reaches the register: it would
// print a receipt of 0 and answer 0, which reads as "not printed".
TEST_P(PaymentRegisterFaultTest, CheckOfZeroSumIsRefusedBeforeTheRegister)
{
    StockTestDb s(m_att);
    StockTestDb::Lot l;
    l.document = s.addDocument(1, 3);
    l.price = Money();
    ASSERT_EQ(m_check->AddPosition(s.addLot(l), 1), QString());
    const int checkId = m_check->checkId();
    EXPECT_FALSE(pay());
    EXPECT_EQ(m_prompt.texts(),
              QStringList{"Сумма чека равна 0, такой чек не пробивается на кассе. Проверьте цены "
                          "и количество в чеке."});
    EXPECT_TRUE(m_regs->sales(GetParam()).isEmpty());
    EXPECT_EQ(m_check->checkId(), checkId);
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_PRINTING")), 0);
    expectJournalMatchesSales();
}

INSTANTIATE_TEST_SUITE_P(AtolV10Drivers, PaymentRegisterFaultTest, ::testing::Values(3, 4),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return i.param == 3 ? std::string("calls") : std::string("json");
                         });

} // namespace
