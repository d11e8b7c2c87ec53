/*
 * Drives the check window end to end: a fixture builds a test database with one lot of 50 units at
 * 123.45, a fixed clock, and a no-register driver that keeps every sale receipt. It also builds a
 * real Payment on the window's check and wires it to the window's payRequested signal, so a click
 * on the pay button runs the payment and hands the outcome back through paymentFinished. The
 * fixture is itself the PaymentHost: it collects log lines, counts the thanks shown on the display
 * and sends e-checks to a local test exchange server. The tests then look at the buttons, labels,
 * prompts, stored check columns, server requests and recorded receipts that one sequence of user
 * actions leaves behind.
 */
#include "../fiscal/FiscalFakes.h"
#include "../stock/StockTestDb.h"
#include "common/Clock.h"
#include "fiscal/TNoneKKM.h"
#include "sales/ECheckOfCheck.h"
#include "sales/Payment.h"
#include "sales/TfrmCheck.h"
#include "sales/TfrmContactToSend.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "support/TestExchangeServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The no-register driver, with every sale receipt kept.
class RecordingRegister : public TNoneKKM
{
public:
    // The driver is connected in the constructor, so it is already connected when the fixture
    // hands it to the window and the payment.
    explicit RecordingRegister(FiscalTestEnv &env)
        : TNoneKKM(30, env.env(), std::make_shared<SimState>())
    {
        DriverConnect(QStringLiteral("COM1"), 115200, QStringLiteral("Фармацевт: Иванова"), 50);
    }
    // Filled in call order by DoPrintCheck. Tests clear it before a payment and then expect
    // exactly one entry for a sale, or none for a refused attempt.
    QList<SaleCheckData> receipts;

protected:
    // The check is recorded before the call is delegated, so it is listed even if the base driver
    // fails afterwards. The base's return value is passed on unchanged.
    qint64 DoPrintCheck(const SaleCheckData &check) override
    {
        receipts << check;
        return TNoneKKM::DoPrintCheck(check);
    }
};

// Works the contact dialog that the next click opens.
void onContactDialog(std::function<void(TfrmContactToSend *)> step)
{
    // The zero-delay timer defers the step until events run again. That happens inside the modal
    // dialog's own loop, which the caller's next click opens. Run at once, the lambda would find
    // no dialog. The step is captured by value because it must outlive this call.
    QTimer::singleShot(0, [step] {
        auto *d = qobject_cast<TfrmContactToSend *>(QApplication::activeModalWidget());
        // If some other modal widget is up, it is closed so its loop ends and the test fails
        // instead of hanging.
        if (!d) {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
            ADD_FAILURE() << "no contact dialog";
            return;
        }
        step(d);
    });
}

// Cash is button 1 with id 1 and card is button 4 with id 2. The two middle entries are empty, and
// an empty name is expected to leave that button hidden, as the "defaults" case shows.
CheckPayPanel::Setup defaultButtons()
{
    CheckPayPanel::Setup s;
    s.types = {{{QStringLiteral("Наличными"), 1}, {}, {}, {QStringLiteral("Кредитной картой"), 2}}};
    s.withKkmPay = true;
    return s;
}

// The check window paying through the real payment with the no-register
// driver, the e-check going to the local test server.
class CheckPayWindowTest : public ::testing::Test, private PaymentHost
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        // Each fixture works on its own attachment. The stock rows and the window's checks all go
        // through it.
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        // With this price, two units make the 246.90 and one unit the 123.45 that later tests
        // expect in the sum label.
        l.qnt = Quantity(50);
        l.price = Money::fromString(QStringLiteral("123.45"));
        m_lot = s.addLot(l);
        // not a vital medicine: discounts apply
        s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET GNVLS = 0 WHERE ID = :ID"),
               {{"ID", int64_t(m_lot)}});
        // A fixed clock keeps check dates the same on every run.
        m_clock.set(QDateTime(QDate(2025, 6, 1), QTime(10, 0)));
        m_kkm = std::make_unique<RecordingRegister>(m_env);
        m_pay = defaultButtons();

        TfrmCheck::Links links;
        links.log = [this](const QString &line) { m_log << line; };
        links.kkm = [this] { return m_kkm.get(); };
        // The options are built by a lambda that reads m_pay on each call, not copied once.
        // showWith changes m_pay and calls FormShow, and the new buttons take effect without
        // building a new window.
        auto options = [this] {
            TfrmCheck::Options o;
            o.userId = 1;
            o.userName = QStringLiteral("Иванова");
            o.storageId = 1;
            o.discountOnGnvls = false;
            o.pay = m_pay;
            return o;
        };
        m_window = std::make_unique<TfrmCheck>(m_att, m_prompt, m_clock, options, links);
        // The window must be shown and active because the tests check focus and visibility. A
        // hidden or inactive window would fail hasFocus and isVisible whatever its logic did.
        m_window->resize(1366, 700);
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        // FormShow reads the options and applies the pay buttons. Tests call it again whenever the
        // settings or the short keys change.
        m_window->FormShow();

        // The cast picks the private PaymentHost base, so the payment calls back into this
        // fixture. The last provider always returns null.
        m_payment = std::make_unique<Payment>(
            m_att, m_window->check(), static_cast<PaymentHost &>(*this), m_prompt, m_clock,
            [this] { return m_kkm.get(); }, [] { return nullptr; });
        m_settings.userId = 1;
        m_settings.storageId = 1;
        m_settings.receipt.kkmPassword = QStringLiteral("30");
        // With the e-mail box ticked, this address reaches the register as an "email=" entry in
        // the receipt extras.
        m_settings.emailForChecks = QStringLiteral("shop@apteka.ru");
        // what the program's payment does with the window
        QObject::connect(m_window.get(), &TfrmCheck::payRequested, m_window.get(), [this] {
            // The result of the payment is passed back so the window can tell a sale from a
            // refused attempt. Only a sale closes the check and resets the buttons. A refusal
            // keeps the lines and the typed cash.
            const bool sold = m_payment->btnPayClick(m_settings, m_window->paymentInput());
            m_window->paymentFinished(sold);
        });
    }

    // A new window show with other settings.
    void showWith(const CheckPayPanel::Setup &pay)
    {
        m_pay = pay;
        // The options lambda reads m_pay here, so the new setup applies from this show on.
        m_window->FormShow();
    }
    void addLine(int quantity = 1)
    {
        // An empty string from AddPosition means the line was added. Processing events lets the
        // window refresh its sum labels before the test reads them.
        ASSERT_EQ(m_window->check().AddPosition(m_lot, quantity), QString());
        QCoreApplication::processEvents();
    }
    void typeCash(const QString &text)
    {
        // The field is cleared and then typed into key by key, as a user would. This runs the
        // window's change calculation that fills lblSdacha.
        m_window->edtNal->clear();
        m_window->edtNal->setFocus();
        QTest::keyClicks(m_window->edtNal, text);
    }
    // The window keeps the chosen pay type's id in the "tag" property of the sum label. This reads
    // it back.
    int payType() const { return m_window->lblSummCheck->property("tag").toInt(); }
    // Index 0..3, matching the four entries of Setup::types.
    QPushButton *typeButton(int i) const { return m_window->payPanel().typeButton(i); }
    // The button that is down, 1..4; 0 for none.
    int downButton() const
    {
        for (int i = 0; i < 4; ++i)
            if (typeButton(i)->isChecked())
                return i + 1;
        return 0;
    }
    QString textOf(const char *column, int checkId)
    {
        // The scalar is turned into text with QString::number, so callers compare against strings
        // such as "3".
        return QString::number(StockTestDb(m_att).scalar(
            QStringLiteral("SELECT %1 FROM TBL_CHECK WHERE ID=:ID").arg(QLatin1String(column)),
            {{"ID", int64_t(checkId)}}));
    }
    void pressSendCheck(const QString &contact)
    {
        // The dialog handler is scheduled before the click that opens the dialog. An empty contact
        // cancels the dialog instead of filling it.
        onContactDialog([contact](TfrmContactToSend *d) {
            if (contact.isEmpty()) {
                QTest::mouseClick(d->btnCancel, Qt::LeftButton);
                return;
            }
            d->edtEMail->setText(contact);
            QTest::mouseClick(d->btnOk, Qt::LeftButton);
        });
        QTest::mouseClick(m_window->btnSendCheck, Qt::LeftButton);
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
    FiscalTestEnv m_env;
    TestExchangeServer m_server;
    // The members are destroyed in reverse order, so the payment and the window go before the
    // register their lambdas return, and all of them before the attachment and the database.
    std::unique_ptr<RecordingRegister> m_kkm;
    std::unique_ptr<TfrmCheck> m_window;
    std::unique_ptr<Payment> m_payment;
    PaymentSettings m_settings;
    CheckPayPanel::Setup m_pay;
    QStringList m_log;
    int m_lot = 0;
    // Counts showThanksOnDisplay calls. A completed sale is expected to raise it by one.
    int m_thanks = 0;

    void log(const QString &message) override { m_log << message; }
    // Answers every request with an empty code, not with no answer.
    std::optional<QString> askAuthCode(int) override { return QString(); }
    void showThanksOnDisplay() override { ++m_thanks; }
    // E-checks go to the local test server through its base URL. The log lambda appends to m_log,
    // where tests look for the sent and failed lines.
    void sendECheck(int checkId, const QString &contact) override
    {
        HttpOptions http;
        http.baseUrl = m_server.baseUrl();
        ECheckRequest base;
        base.contact = contact;
        base.pointCode = QStringLiteral("P1");
        base.decimalPoint = QStringLiteral(".");
        ECheckOfCheck::sendAfterSale(m_att, http, checkId, base, m_prompt,
                                     [this](const QString &line) { m_log << line; });
    }
    void stockChanged() override {}
};

TEST_F(CheckPayWindowTest, ButtonsFollowTheSettingsAndTheRight)
{
    struct Case
    {
        const char *name;
        CheckPayPanel::Setup setup;
        bool visible[4];
        bool cashShown; // the first button is cash
    };
    CheckPayPanel::Setup all = defaultButtons();
    // With ids 1, 5 and 0 and a card button of id 2, all four names are non-empty and all four
    // buttons show.
    all.types[1] = {QStringLiteral("Безнал"), 5};
    all.types[2] = {QStringLiteral("Тара"), 0}; // not in the name=id list
    CheckPayPanel::Setup noRight = all;
    // Without this right, every button is hidden, while the names and tags are still set as the
    // tests check.
    noRight.withKkmPay = false;
    CheckPayPanel::Setup cardFirst = defaultButtons();
    // Here the first button carries the card id 2, so the check's pay type is 2 and the cash field
    // and the change label stay hidden.
    cardFirst.types[0] = {QStringLiteral("Кредитной картой"), 2};
    const Case cases[] = {
        {"defaults", defaultButtons(), {true, false, false, true}, true},
        {"all four", all, {true, true, true, true}, true},
        {"no right", noRight, {false, false, false, false}, true},
        {"card first", cardFirst, {true, false, false, true}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        showWith(c.setup);
        for (int i = 0; i < 4; ++i) {
            // isHidden is used for the buttons, so only an explicit hide counts. The cash widgets
            // are checked with isVisible.
            EXPECT_EQ(!typeButton(i)->isHidden(), c.visible[i]) << i;
            EXPECT_EQ(typeButton(i)->text(), c.setup.types[i].name) << i;
            EXPECT_EQ(typeButton(i)->property("tag").toInt(), c.setup.types[i].id) << i;
        }
        // the first button is down and its id is the check's pay type
        EXPECT_EQ(downButton(), 1);
        EXPECT_EQ(payType(), c.setup.types[0].id);
        EXPECT_EQ(m_window->edtNal->isVisible(), c.cashShown);
        EXPECT_EQ(m_window->lblSdacha->isVisible(), c.cashShown);
        // The chosen button is shown in bold. After a show it is always the first.
        EXPECT_TRUE(typeButton(0)->font().bold());
    }
}

TEST_F(CheckPayWindowTest, F8GoesToTheNextVisibleType)
{
    struct Case
    {
        const char *name;
        bool visible[4];
        int from; // 1..4
        int to;   // the button down afterwards
    };
    const Case cases[] = {
        {"all: 1 to 2", {true, true, true, true}, 1, 2},
        {"all: 2 to 3", {true, true, true, true}, 2, 3},
        {"all: 3 to 4", {true, true, true, true}, 3, 4},
        {"all: 4 to 1", {true, true, true, true}, 4, 1},
        {"defaults: 1 to 4", {true, false, false, true}, 1, 4},
        {"defaults: 4 to 1", {true, false, false, true}, 4, 1},
        {"1 and 3: 3 to 1", {true, false, true, false}, 3, 1},
        {"2 and 3: 2 to 3", {false, true, true, false}, 2, 3},
        {"2 and 3: 3 stays", {false, true, true, false}, 3, 3},
        {"2 only: 2 stays", {false, true, false, false}, 2, 2},
        {"1 only: 1 stays", {true, false, false, false}, 1, 1},
    };
    // F8 needs an open check, which the end of this test shows. One line is added before the loop,
    // and the showWith calls do not remove it.
    addLine();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CheckPayPanel::Setup s;
        s.withKkmPay = true;
        for (int i = 0; i < 4; ++i)
            s.types[i] = {c.visible[i] ? QStringLiteral("Тип %1").arg(i + 1) : QString(), i + 1};
        showWith(s);
        // Sets the starting button directly, whatever the show chose.
        m_window->SelectTypePay(typeButton(c.from - 1));
        m_window->NextPayType();
        EXPECT_EQ(downButton(), c.to);
        EXPECT_EQ(payType(), c.to);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(typeButton(i)->font().bold(), i + 1 == c.to) << i;
        // the cash field is there for cash only
        EXPECT_EQ(m_window->edtNal->isVisible(), c.to == 1);
    }

    // Without an open check F8 changes nothing.
    showWith(defaultButtons());
    // With every line deleted, F8 is expected to leave button 1 down.
    m_window->check().deleteAllLines();
    m_window->NextPayType();
    EXPECT_EQ(downButton(), 1);
}

TEST_F(CheckPayWindowTest, ChangeFollowsTheCashAndBadCashIsRefusedAtPayment)
{
    struct Case
    {
        const char *typed;
        const char *change;
        const char *message; // empty: the check is sold
        double tendered;
    };
    const Case cases[] = {
        {"500", "376.55", "", 500.0},
        {"abc", "", "Сумма наличных введена неверно", 0},
        {"-100", "", "Сумма наличных введена неверно", 0},
        {"1e10", "", "Сумма наличных введена неверно", 0},
        {"100,50", "", "Сумма наличных меньше суммы чека!", 0},
        {"200,50", "77.05", "", 200.5},
        {"", "", "", 123.45},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // A refused case keeps its check open and the next case reuses it. Only a sale closes the
        // check, and then a new line opens another.
        if (!m_window->hasOpenCheck())
            addLine();
        const int checkId = m_window->check().checkId();
        // Prompts and receipts are cleared for each case, so the size checks below count only this
        // attempt.
        m_prompt.clear();
        m_kkm->receipts.clear();
        typeCash(QString::fromUtf8(c.typed));
        EXPECT_EQ(m_window->lblSdacha->text(), QString::fromUtf8(c.change));
        // Enter hands the keys back to the grid
        QTest::keyClick(m_window->edtNal, Qt::Key_Return);
        EXPECT_TRUE(m_window->DBGridEhCheck->hasFocus());
        QTest::mouseClick(m_window->btnPay, Qt::LeftButton);
        const QString message = QString::fromUtf8(c.message);
        if (message.isEmpty()) {
            ASSERT_EQ(m_kkm->receipts.size(), 1);
            EXPECT_DOUBLE_EQ(m_kkm->receipts.at(0).Tendered, c.tendered);
            // The sold check is stored with state 3. A refused one stays at 1.
            EXPECT_EQ(textOf("STATE_CHECK", checkId), QStringLiteral("3"));
            EXPECT_FALSE(m_window->hasOpenCheck());
            continue;
        }
        // Exactly one prompt. startsWith allows text after the expected message.
        ASSERT_EQ(m_prompt.texts().size(), 1);
        EXPECT_TRUE(m_prompt.texts().at(0).startsWith(message))
            << m_prompt.texts().at(0).toStdString();
        // nothing is lost: the check, its lines and the typed cash stay
        EXPECT_TRUE(m_kkm->receipts.isEmpty());
        EXPECT_EQ(m_window->check().checkId(), checkId);
        EXPECT_EQ(m_window->edtNal->text(), QString::fromUtf8(c.typed));
        EXPECT_EQ(textOf("STATE_CHECK", checkId), QStringLiteral("1"));
    }
}

TEST_F(CheckPayWindowTest, ASaleResetsTheWindowForTheNextCustomer)
{
    addLine(2);
    const int checkId = m_window->check().checkId();
    // 2 × 123.45 = 246.90.
    EXPECT_EQ(m_window->lblSummCheck->text(), QStringLiteral("246.90"));
    EXPECT_TRUE(m_window->lblSumDiscount->text().isEmpty());
    EXPECT_TRUE(m_window->lblSumDiscountCaption->isHidden());
    // a 10 % discount: the discount label and the sum make up the total
    m_window->check().applyDiscount(1000);
    QCoreApplication::processEvents();
    const QString paidSum = m_window->lblSummCheck->text();
    // After the discount, the sum label shows the discounted total. The discount label carries the
    // rest, so the two add up to the undiscounted 246.90.
    ASSERT_NE(paidSum, QStringLiteral("246.90"));
    EXPECT_EQ(Money::fromString(paidSum) + Money::fromString(m_window->lblSumDiscount->text()),
              Money::fromString(QStringLiteral("246.90")));
    EXPECT_FALSE(m_window->lblSumDiscountCaption->isHidden());
    // The e-check contact is chosen before the pay type. The later checks show that the payment
    // sends it and then releases the button.
    pressSendCheck(QStringLiteral("buyer@mail.ru"));
    m_window->NextPayType(); // to the card button, the fourth
    ASSERT_EQ(downButton(), 4);
    EXPECT_TRUE(m_window->edtNal->isHidden());
    QTest::mouseClick(m_window->btnPay, Qt::LeftButton);

    // paid with the chosen type
    ASSERT_EQ(m_kkm->receipts.size(), 1);
    // 2 is the card button's id from defaultButtons, and the same id is stored in TYPE_PAY.
    EXPECT_EQ(m_kkm->receipts.at(0).PayType, 2);
    EXPECT_EQ(textOf("TYPE_PAY", checkId), QStringLiteral("2"));
    EXPECT_EQ(textOf("STATE_CHECK", checkId), QStringLiteral("3"));
    // ready for the next customer; the paid sum stays in view
    EXPECT_EQ(downButton(), 1);
    EXPECT_EQ(payType(), 1);
    EXPECT_TRUE(m_window->edtNal->isVisible());
    EXPECT_TRUE(m_window->edtNal->text().isEmpty());
    EXPECT_TRUE(m_window->lblSdacha->text().isEmpty());
    EXPECT_FALSE(m_window->btnSendCheck->isChecked());
    // The paid sum stays in view while the discount label, the cash and the change are cleared.
    EXPECT_EQ(m_window->lblSummCheck->text(), paidSum);
    EXPECT_TRUE(m_window->lblSumDiscount->text().isEmpty());
    EXPECT_EQ(m_thanks, 1);

    // The next check starts on the first type too, whatever was chosen before it.
    m_window->SelectTypePay(m_window->btnType4);
    addLine();
    EXPECT_NE(m_window->check().checkId(), checkId);
    EXPECT_EQ(downButton(), 1);
    // One unit, so the sum is the lot price.
    EXPECT_EQ(m_window->lblSummCheck->text(), QStringLiteral("123.45"));

    // A refused attempt releases only the e-check button.
    pressSendCheck(QStringLiteral("buyer@mail.ru"));
    ASSERT_TRUE(m_window->btnSendCheck->isChecked());
    typeCash(QStringLiteral("100"));
    m_prompt.clear();
    QTest::mouseClick(m_window->btnPay, Qt::LeftButton);
    // 100 is less than 123.45, so the only prompt is the short-cash refusal.
    EXPECT_EQ(m_prompt.texts(), QStringList{QStringLiteral("Сумма наличных меньше суммы чека!")});
    EXPECT_FALSE(m_window->btnSendCheck->isChecked());
    EXPECT_EQ(m_window->edtNal->text(), QStringLiteral("100"));
    EXPECT_EQ(downButton(), 1);
    // The first sale made one request. The refused attempt made none, so the count stays at one.
    EXPECT_EQ(m_server.requestCount(), 1u); // the first sale's only
}

TEST_F(CheckPayWindowTest, ECheckGoesToTheServerAfterTheSaleAndItsFailureKeepsTheSale)
{
    // The contact dialog: cancel releases the button, OK keeps it down.
    pressSendCheck(QString());
    EXPECT_FALSE(m_window->btnSendCheck->isChecked());
    pressSendCheck(QStringLiteral("buyer@mail.ru"));
    EXPECT_TRUE(m_window->btnSendCheck->isChecked());
    // a second click lets it up, without a contact
    QTest::mouseClick(m_window->btnSendCheck, Qt::LeftButton);
    EXPECT_FALSE(m_window->btnSendCheck->isChecked());
    // Releasing the button also drops the contact from the payment input.
    EXPECT_TRUE(m_window->paymentInput().eCheckContact.isEmpty());

    struct Case
    {
        const char *name;
        bool serverFails;
        const char *logged;
    };
    const Case cases[] = {
        {"accepted", false, "Электронный чек %1 - запрос отправлен"},
        {"server error", true, "\terr: электронный чек %1 - запрос не принят"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are cleared per case. The server failure, once set, stays for the rest of the
        // test.
        m_server.clearRequests();
        if (c.serverFails)
            m_server.setFailure(TestExchangeServer::Failure::ServerError);
        addLine();
        const int checkId = m_window->check().checkId();
        // A contact is chosen for each check, because a sale releases the button, as checked at
        // the end of the loop.
        pressSendCheck(QStringLiteral("buyer@mail.ru"));
        m_prompt.clear();
        QTest::mouseClick(m_window->btnPay, Qt::LeftButton);

        EXPECT_EQ(textOf("STATE_CHECK", checkId), QStringLiteral("3"));
        ASSERT_EQ(m_server.requestCount(), 1u);
        const auto r = m_server.lastRequest();
        // The server receives the check's stored DOC_NUM as the doc_num query value.
        EXPECT_EQ(r.queryText("doc_num"), textOf("DOC_NUM", checkId));
        ASSERT_FALSE(r.parts.empty());
        // The first part of the request carries the upload, which must name the contact and the
        // sold product.
        const QString upload = QString::fromUtf8(r.parts.front().content);
        EXPECT_TRUE(upload.contains(QStringLiteral("buyer@mail.ru"))) << upload.toStdString();
        EXPECT_TRUE(upload.contains(QStringLiteral("Анальгин табл.")));
        EXPECT_TRUE(m_log.contains(QString::fromUtf8(c.logged).arg(checkId)))
            << m_log.join(u'\n').toStdString();
        // the outcome is told in Russian, the sale stays
        ASSERT_FALSE(m_prompt.texts().isEmpty());
        // The last prompt is read because the e-check outcome is told after the sale.
        EXPECT_TRUE(m_prompt.texts().last().contains(c.serverFails ? QStringLiteral("Ошибка")
                                                                   : QStringLiteral("успешно")))
            << m_prompt.texts().last().toStdString();
        EXPECT_FALSE(m_window->btnSendCheck->isChecked());
    }

    // A check that cannot be read sends nothing; the user is told.
    m_server.clearRequests();
    m_prompt.clear();
    m_log.clear();
    // The host method is called directly with an id that no check in the test database has.
    sendECheck(999999, QStringLiteral("buyer@mail.ru"));
    EXPECT_EQ(m_server.requestCount(), 0u);
    ASSERT_EQ(m_prompt.texts().size(), 1);
    EXPECT_TRUE(m_prompt.texts().at(0).startsWith(
        QStringLiteral("Электронный чек 999999 не отправлен: чек не найден")));
    // Exactly one error line for that id reaches the log.
    EXPECT_EQ(m_log.filter(QStringLiteral("\terr: электронный чек 999999")).size(), 1);
}

TEST_F(CheckPayWindowTest, EMailChoiceReachesTheRegister)
{
    // shown only with an e-mail for checks in the settings
    EXPECT_FALSE(m_window->cbSendCheckByEMail->isEnabled());
    EXPECT_FALSE(m_window->cbSendCheckByEMail->isChecked());
    CheckPayPanel::Setup s = defaultButtons();
    s.eMailForChecks = true;
    showWith(s);
    EXPECT_TRUE(m_window->cbSendCheckByEMail->isEnabled());
    EXPECT_TRUE(m_window->cbSendCheckByEMail->isChecked());
    // The caption spans two lines.
    EXPECT_TRUE(m_window->cbSendCheckByEMail->text().contains(u'\n'));

    struct Case
    {
        bool ticked;
        bool emailLine;
    };
    // The ticked case runs first, because the show above ticks the box. The second case has to
    // click it off.
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.ticked);
        addLine();
        // a click on the caption's second line toggles the box
        QCheckBox *box = m_window->cbSendCheckByEMail;
        if (box->isChecked() != c.ticked)
            QTest::mouseClick(box, Qt::LeftButton, {},
                              QPoint(box->width() - 10, box->height() * 3 / 4));
        ASSERT_EQ(box->isChecked(), c.ticked);
        m_kkm->receipts.clear();
        QTest::mouseClick(m_window->btnPay, Qt::LeftButton);
        ASSERT_EQ(m_kkm->receipts.size(), 1);
        // The register extras carry the settings' e-mail only while the box is ticked.
        EXPECT_EQ(m_kkm->receipts.at(0).Extras.contains(QStringLiteral("email=shop@apteka.ru")),
                  c.emailLine);
    }
}

TEST_F(CheckPayWindowTest, ReportButtonsAndKeyCaptions)
{
    StockTestDb s(m_att);
    // "UPDATE OR INSERT ... MATCHING (NAME_ACTION)" leaves one row per action. Running the test
    // again replaces the keys rather than adding rows.
    for (const auto &[action, key] :
         {std::pair{"Ввести наличность", "F5"}, std::pair{"Отчет об оплатах", "Ctrl+O "},
          std::pair{"Кассовые отчеты", "Ctrl+K"}})
        s.exec(QStringLiteral("UPDATE OR INSERT INTO TBL_SHORT_KEYS (NAME_ACTION, CODE_KEY, "
                              "NAME_KEY) VALUES (:A, 1, :K) MATCHING (NAME_ACTION)"),
               {{"A", QString::fromUtf8(action)}, {"K", QString::fromUtf8(key)}});
    // FormShow reads the short keys again, so the captions pick up the new rows.
    m_window->FormShow();
    EXPECT_EQ(m_window->findChild<QLabel *>(QStringLiteral("lblNal"))->text(),
              QStringLiteral("Наличных (F5)"));
    // The stored key "Ctrl+O " has a trailing space that the label does not show.
    EXPECT_EQ(m_window->lblPaysReportKey->text(), QStringLiteral("Ctrl+O"));
    EXPECT_EQ(m_window->lblKKMOtchKey->text(), QStringLiteral("Ctrl+K"));

    // The report buttons only emit signals. The spies count them without any report being built.
    QSignalSpy kkm(m_window.get(), &TfrmCheck::cashReportsRequested);
    QSignalSpy pays(m_window.get(), &TfrmCheck::paysReportRequested);
    QTest::mouseClick(m_window->btnKKMOtch, Qt::LeftButton);
    EXPECT_EQ(kkm.count(), 1);
    EXPECT_EQ(pays.count(), 0);
    QTest::mouseClick(m_window->btnPaysReport, Qt::LeftButton);
    EXPECT_EQ(pays.count(), 1);

    // "Ввести наличность" reaches the cash field only with an open check
    m_window->focusCash();
    EXPECT_FALSE(m_window->edtNal->hasFocus());
    addLine();
    m_window->focusCash();
    EXPECT_TRUE(m_window->edtNal->hasFocus());
}

} // namespace
