/*
 * Tests the keypad Calculator, the typed-amount checks of TFormCalculator and the fasovka rules of
 * TfrmSetFasovka, then drives the packaging and amount dialogs as a cashier would. The dialog
 * tests queue a step with onModal before the call that opens a modal dialog. The step runs inside
 * that dialog's event loop and must close it, or the call never returns. ScriptedPrompt hands out
 * the queued Yes/No answers and input texts in order and records each message shown. CheckFixture
 * supplies the database lots, the balance and scalar queries, and the check model.
 */
#include "CheckFixture.h"
#include "sales/Calculator.h"
#include "sales/PackagingAction.h"
#include "sales/TFormCalculator.h"
#include "sales/TfrmSetFasovka.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Works the modal dialog that the next call opens; `seen` tells whether one opened.
template <class Dialog> void onModal(std::function<void(Dialog *)> step, bool *seen = nullptr)
{
    // A zero-delay timer fires only once an event loop runs, here the modal loop opened by the
    // next call. So onModal must be called before the action, not after it.
    QTimer::singleShot(0, [step, seen] {
        // Null when no modal widget is active or when it is of another class.
        auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (seen)
            *seen = d != nullptr;
        // Closing any other modal ends its event loop, so the blocked call returns and the failure
        // is reported instead of the test hanging.
        if (!d) {
            // never leave a test waiting on a dialog it did not expect
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
            ADD_FAILURE() << "no dialog of the expected kind";
            return;
        }
        step(d);
    });
}

// Clears the field with key events rather than setText, so text-change handlers run as they would
// for a user, then types the new text.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

// Each case feeds its keys one by one to a fresh Calculator. The display keeps up to four decimals
// while amount() is rounded to cents: "10/3=" shows 3.3333 and yields 3.33. A comma is a decimal
// point, "\b" removes the last digit ("12\b3" gives 13), and "5+=" reuses 5 as the second operand.
// Entry stops at 13 digits, an overflowing product shows the error text with no amount, and
// unknown characters such as "a" and "%" are ignored.
TEST(Calculator, KeysGiveTheDisplayAndTheAmount)
{
    struct Case
    {
        QString keys;
        QString display;
        std::optional<Money> amount;
    };
    const Case cases[] = {
        {"12+3=", "15", Money(15)},
        {"7*3-1=", "20", Money(20)},
        {"10/4=", "2.5", Money::fromString("2.5")},
        {"10/3=", "3.3333", Money::fromString("3.33")},
        {"2/3=", "0.6667", Money::fromString("0.67")},
        {"1,5+1=", "2.5", Money::fromString("2.5")},
        {"12\b3", "13", Money(13)},
        {"5+=", "10", Money(10)},
        {"-5+2=", "-3", Money(-3)},
        {"12+3=4", "4", Money(4)},     // a digit after a result starts anew
        {"12+3=*2=", "30", Money(30)}, // an operation goes on from the result
        {"99C7", "7", Money(7)},
        {"1/0=", "Ошибка", std::nullopt}, // until a digit or C
        {"1/0=+", "Ошибка", std::nullopt},
        {"1/0=8", "8", Money(8)},
        {"12345678901234567", "1234567890123", Money::fromString("1234567890123")},
        {"9999999999999*9999999999999=", "Ошибка", std::nullopt},
        {"ab%1", "1", Money(1)},
    };
    for (const Case &c : cases) {
        Calculator calc;
        for (const QChar k : c.keys)
            calc.press(k);
        EXPECT_EQ(calc.display(), c.display) << c.keys.toStdString();
        EXPECT_EQ(calc.amount(), c.amount) << c.keys.toStdString();
    }
    // start() seeds the calculator with the field's text, so "250,50" then "*2=" gives 501.
    Calculator fromField;
    fromField.start(QStringLiteral("250,50"));
    fromField.press(QLatin1Char('*'));
    fromField.press(QLatin1Char('2'));
    fromField.press(QLatin1Char('='));
    EXPECT_EQ(fromField.amount(), Money(501));
}

// amountCheck returns an empty string for an acceptable amount and a reason otherwise. Sign,
// exponent and a second comma are refused; 14 integer digits are too many, while 13 with two
// decimals pass.
TEST(TFormCalculator, TypedAmounts)
{
    struct Case
    {
        QString text;
        bool ok;
    };
    const Case cases[] = {
        {"250,50", true},
        {"250.50", true},
        {" 12 ", true},
        {"0", true},
        {"", false},
        {"   ", false},
        {"abc", false},
        {"-1", false},
        {"1e9", false},
        {"12,3,4", false},
        {"99999999999999", false},
        {"9999999999999.99", true},
    };
    for (const Case &c : cases) {
        const QString why = TFormCalculator::amountCheck(c.text);
        EXPECT_EQ(why.isEmpty(), c.ok) << c.text.toStdString() << " " << why.toStdString();
    }
    EXPECT_EQ(TFormCalculator::amountCheck(QStringLiteral("-1")),
              QStringLiteral("Сумма не может быть отрицательной."));
}

// canSplit needs a count from 1 to the size and a size above 1, so a count of 1 fails for sizes 1
// and 0. partPrice divides the pack price by the size and rounds to cents: 100/3 gives 33.33, 10/6
// gives 1.67, 0.05/10 gives 0.01. A size of 0 or 1 leaves the whole price. sizeCheck takes whole
// numbers from 1 to 9999.
TEST(TfrmSetFasovka, CountSizeAndPriceRules)
{
    struct CountCase
    {
        QString text;
        int size;
        bool can;
    };
    const CountCase counts[] = {
        {"1", 1, false},   {"11", 10, false},  {"0", 10, false},           {"", 10, false},
        {"10", 10, true},  {"1", 10, true},    {" 3 ", 10, true},          {"abc", 10, false},
        {"-1", 10, false}, {"2.5", 10, false}, {"99999999999", 10, false}, {"1", 0, false},
    };
    for (const CountCase &c : counts)
        EXPECT_EQ(TfrmSetFasovka::canSplit(TfrmSetFasovka::countOf(c.text), c.size), c.can)
            << c.text.toStdString() << " of " << c.size;

    struct PriceCase
    {
        QString price;
        int size;
        QString part;
    };
    const PriceCase prices[] = {
        {"100.00", 3, "33.33"}, {"100.00", 1, "100.00"}, {"100.00", 0, "100.00"},
        {"10.00", 6, "1.67"},   {"0.05", 10, "0.01"},    {"100.00", 10, "10.00"},
    };
    for (const PriceCase &c : prices)
        EXPECT_EQ(TfrmSetFasovka::partPrice(Money::fromString(c.price), c.size).toString(), c.part)
            << c.price.toStdString() << " / " << c.size;

    for (const char *bad : {"", "abc", "0", "-1", "2.5", "10000", "99999999999"})
        EXPECT_FALSE(TfrmSetFasovka::sizeCheck(QString::fromUtf8(bad)).isEmpty()) << bad;
    for (const char *good : {"1", "10", " 12 ", "9999"})
        EXPECT_TRUE(TfrmSetFasovka::sizeCheck(QString::fromUtf8(good)).isEmpty()) << good;
}

class PackagingDialogsTest : public CheckFixture
{
protected:
    // Reads the fasovka size stored on the lot row, which shows whether a change was committed.
    qint64 batchFasovka(int lotId)
    {
        return scalar(QStringLiteral("SELECT FASOVKA FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"),
                      {{"ID", int64_t(lotId)}});
    }
    qint64 checkLines() { return scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_LINES")); }

    // Answers the question and the input box that F2 or the change button raise, in the order
    // queued.
    ScriptedPrompt m_prompt;
};

// Keyboard only: F2, the new size, the count and Enter split a package of
// ten into three parts.
TEST_F(PackagingDialogsTest, SplitAPackageOfTenIntoThreePartsFromTheKeyboard)
{
    // Five packs at 100 with size 1; one pack goes on the check. AddPosition returns an empty
    // string on success.
    const int whole = lot({.qnt = Quantity(5), .price = Money(100), .fasovka = 1});
    ASSERT_EQ(m_model->AddPosition(whole, 1), QString());
    // Yes answers the question and "10" fills the input box; both are used by the F2 press inside
    // the dialog.
    m_prompt.queueButton(Prompt::Yes);
    m_prompt.queueInput(QStringLiteral("10"));
    bool seen = false;
    onModal<TfrmSetFasovka>(
        [&](TfrmSetFasovka *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Выбрать фасовку"));
            EXPECT_EQ(d->lblTovar->text(), QStringLiteral("Анальгин табл.\nФармстандарт"));
            EXPECT_EQ(d->lblFasovka->text(), QStringLiteral("1"));
            EXPECT_EQ(d->edtCount->text(), QStringLiteral("1"));
            EXPECT_EQ(d->focusWidget(), d->edtCount);
            EXPECT_FALSE(d->btnOk->isEnabled());
            EXPECT_TRUE(d->btnChangeFasovka->isEnabled());
            EXPECT_EQ(d->lblPricePack->text(), QStringLiteral("100.00"));
            EXPECT_EQ(d->lblPricePart->text(), QStringLiteral("100.00"));
            // Enter while "Расфасовать" is disabled does nothing
            QTest::keyClick(d->edtCount, Qt::Key_Return);
            EXPECT_TRUE(d->isVisible());

            // F2 asks the question and the size, stores 10 at once and locks further size changes.
            // The part price becomes 100/10 = 10.00.
            QTest::keyClick(d->edtCount, Qt::Key_F2);
            EXPECT_EQ(d->lblFasovka->text(), QStringLiteral("10"));
            EXPECT_EQ(d->edtCount->text(), QStringLiteral("1"));
            EXPECT_TRUE(d->btnOk->isEnabled());
            EXPECT_FALSE(d->btnChangeFasovka->isEnabled());
            EXPECT_EQ(d->lblPricePart->text(), QStringLiteral("10.00"));
            EXPECT_EQ(batchFasovka(whole), 10); // stored and committed at once

            typeInto(d->edtCount, QStringLiteral("3"));
            QTest::keyClick(d->edtCount, Qt::Key_Return);
        },
        &seen);
    // run blocks in the dialog's loop until the step's Enter accepts it, then reports the split.
    EXPECT_TRUE(PackagingAction::run(nullptr, *m_model, lineId(whole), m_prompt));
    EXPECT_TRUE(seen);

    ASSERT_EQ(m_prompt.messages().size(), 2u);
    EXPECT_EQ(m_prompt.messages()[0].caption, QStringLiteral("Вопрос"));
    EXPECT_EQ(m_prompt.messages()[0].text,
              QStringLiteral("Вы хотите изменить размерность фасовки?"));
    EXPECT_EQ(m_prompt.messages()[0].buttons, Prompt::Yes | Prompt::No);
    EXPECT_EQ(m_prompt.messages()[1].caption, QStringLiteral("Фасовка"));
    EXPECT_EQ(m_prompt.messages()[1].text, QStringLiteral("Введите новую размерность"));

    // The opened pack becomes a new batch of 10 parts. Selling 3 leaves 7 in it, and the whole lot
    // drops from 5 to 4.
    ASSERT_EQ(m_model->lines().size(), 1u);
    const CheckLine l = m_model->lines()[0];
    EXPECT_NE(l.batchId, whole);
    EXPECT_EQ(l.tradeName, QStringLiteral("(1/10) Анальгин табл."));
    EXPECT_EQ(l.textFasovka(), QStringLiteral("3/10 "));
    EXPECT_EQ(l.qntSale, Quantity(3));
    EXPECT_EQ(l.priceSale, Money(10));
    EXPECT_EQ(balance(whole), Quantity(4));
    EXPECT_EQ(balance(l.batchId), Quantity(7));
    EXPECT_EQ(checkLines(), 1);
    EXPECT_TRUE(m_host.logLines.last().startsWith(
        QStringLiteral("Добавление позиции %1: (1/10) Анальгин табл. [Кол.во = 3.00")
            .arg(m_model->checkId())));

    // the line now holds parts: the action leaves it alone, no dialog opens
    bool opened = false;
    // Closes any dialog that does open, so a wrong opening fails the check below instead of
    // hanging.
    QTimer::singleShot(0, [&opened] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            opened = true;
            w->close();
        }
    });
    // processEvents below lets the zero-delay timer fire, since no modal loop ran.
    EXPECT_FALSE(PackagingAction::run(nullptr, *m_model, l.id, m_prompt));
    QApplication::processEvents();
    EXPECT_FALSE(opened);
}

// Mouse only, on a batch whose size is already set: F2 and its button do
// nothing, the count limits decide "Расфасовать", one click splits.
TEST_F(PackagingDialogsTest, SizeAlreadySetCountLimitsAndAClick)
{
    // Size 3 is already stored, so the part price is 100/3 = 33.33 and the change button starts
    // disabled.
    const int whole = lot({.qnt = Quantity(5), .price = Money(100), .fasovka = 3});
    ASSERT_EQ(m_model->AddPosition(whole, 2), QString());
    onModal<TfrmSetFasovka>([&](TfrmSetFasovka *d) {
        EXPECT_EQ(d->lblFasovka->text(), QStringLiteral("3"));
        EXPECT_EQ(d->lblPricePack->text(), QStringLiteral("100.00"));
        EXPECT_EQ(d->lblPricePart->text(), QStringLiteral("33.33"));
        EXPECT_FALSE(d->btnChangeFasovka->isEnabled());
        QTest::keyClick(d->edtCount, Qt::Key_F2);
        QTest::mouseClick(d->btnChangeFasovka, Qt::LeftButton);
        EXPECT_TRUE(m_prompt.messages().empty());

        const struct
        {
            const char *text;
            bool enabled;
        } counts[] = {{"4", false},  {"0", false}, {"", false}, {"abc", false},
                      {"-1", false}, {"3", true},  {"1", true}};
        // With size 3, only counts 1 to 3 enable "Расфасовать". Each refusal shows a hint and each
        // acceptance clears it.
        for (const auto &c : counts) {
            d->edtCount->setText(QString::fromUtf8(c.text));
            EXPECT_EQ(d->btnOk->isEnabled(), c.enabled) << c.text;
            EXPECT_EQ(d->lblCountHint->text().isEmpty(), c.enabled) << c.text;
        }
        EXPECT_EQ(d->lblCountHint->text(), QString());
        QTest::mouseClick(d->btnOk, Qt::LeftButton);
    });
    EXPECT_TRUE(PackagingAction::run(nullptr, *m_model, lineId(whole), m_prompt));
    EXPECT_EQ(batchFasovka(whole), 3);
    // one package of the two opened; its part replaced the line
    ASSERT_EQ(m_model->lines().size(), 1u);
    EXPECT_EQ(m_model->lines()[0].textFasovka(), QStringLiteral("1/3 "));
    EXPECT_EQ(m_model->lines()[0].priceSale, Money::fromString("33.33"));
    EXPECT_EQ(balance(whole), Quantity(4));
}

// Whatever way the dialog closes other than "Расфасовать", the line stays;
// a size once stored stays too. Sizes that cannot be right change nothing.
TEST_F(PackagingDialogsTest, CancelAndBadSizesWriteNothing)
{
    // Two packs of a size-1 lot go on the check. Every case below must leave that size at 1.
    const int whole = lot({.qnt = Quantity(5), .price = Money(100), .fasovka = 1});
    ASSERT_EQ(m_model->AddPosition(whole, 2), QString());
    const int line = lineId(whole);

    struct Case
    {
        std::optional<QString> input;
        int answer;
    };
    const Case cases[] = {
        {QStringLiteral("10"), Prompt::No}, // the question refused
        {std::nullopt, Prompt::Yes},        // the input box cancelled
        {QStringLiteral("abc"), Prompt::Yes},
        {QStringLiteral("0"), Prompt::Yes},
        {QStringLiteral("-1"), Prompt::Yes},
        {QStringLiteral("1"), Prompt::Yes}, // the same size
        {QStringLiteral("2.5"), Prompt::Yes},
        {QStringLiteral("100000"), Prompt::Yes},
        {QString(), Prompt::Yes},
    };
    for (const Case &c : cases) {
        // An input is queued only after Yes, since a refused question never opens the input box.
        m_prompt.queueButton(c.answer);
        if (c.answer == Prompt::Yes)
            m_prompt.queueInput(c.input);
        onModal<TfrmSetFasovka>([&](TfrmSetFasovka *d) {
            QTest::mouseClick(d->btnChangeFasovka, Qt::LeftButton);
            EXPECT_EQ(d->lblFasovka->text(), QStringLiteral("1"));
            EXPECT_TRUE(d->btnChangeFasovka->isEnabled());
            EXPECT_FALSE(d->btnOk->isEnabled());
            QTest::keyClick(d->edtCount, Qt::Key_Escape);
        });
        // Esc rejects the dialog, so run reports false and nothing is split.
        EXPECT_FALSE(PackagingAction::run(nullptr, *m_model, line, m_prompt));
        EXPECT_EQ(batchFasovka(whole), 1) << (c.input ? c.input->toStdString() : "cancel");
    }

    // a new size, then "Отмена": the size stays, the line does not change
    m_prompt.queueButton(Prompt::Yes);
    m_prompt.queueInput(QStringLiteral("10"));
    onModal<TfrmSetFasovka>([&](TfrmSetFasovka *d) {
        QTest::keyClick(d->edtCount, Qt::Key_F2);
        typeInto(d->edtCount, QStringLiteral("5"));
        QTest::mouseClick(d->btnCancel, Qt::LeftButton);
    });
    EXPECT_FALSE(PackagingAction::run(nullptr, *m_model, line, m_prompt));
    EXPECT_EQ(batchFasovka(whole), 10);
    ASSERT_EQ(m_model->lines().size(), 1u);
    EXPECT_EQ(m_model->lines()[0].batchId, whole);
    EXPECT_EQ(m_model->lines()[0].qntSale, Quantity(2));
    EXPECT_EQ(balance(whole), Quantity(3));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_PICKING")), 0);

    // the next opening shows the stored size: it cannot be changed again
    m_prompt.clear();
    onModal<TfrmSetFasovka>([&](TfrmSetFasovka *d) {
        EXPECT_EQ(d->lblFasovka->text(), QStringLiteral("10"));
        EXPECT_FALSE(d->btnChangeFasovka->isEnabled());
        d->reject();
    });
    EXPECT_FALSE(PackagingAction::run(nullptr, *m_model, line, m_prompt));

    // both dialogs fit the small screen of a till
    TfrmSetFasovka packaging(*m_model, line, m_prompt);
    TFormCalculator amount;
    amount.showCalculator();
    for (const QWidget *w : {static_cast<QWidget *>(&packaging), static_cast<QWidget *>(&amount),
                             static_cast<QWidget *>(amount.frmCalc)}) {
        const QSize size = w->sizeHint().expandedTo(w->minimumSize());
        EXPECT_LE(size.width(), 1366);
        EXPECT_LE(size.height(), 700);
    }
    amount.frmCalc->hide();

    // no line: nothing opens
    EXPECT_FALSE(PackagingAction::run(nullptr, *m_model, 0, m_prompt));
    m_model->deleteAllLines();
    EXPECT_FALSE(PackagingAction::run(nullptr, *m_model, line, m_prompt));
}

// The amount dialog as the check model asks for it: keyboard, mouse and the
// drop-down calculator; a cancel adds nothing.
class AmountHost : public RecordingHost
{
public:
    // Counts each request and opens the real amount dialog, so the test can see every time the
    // model asks.
    std::optional<Money> askAmount() override
    {
        ++amountAsked;
        return TFormCalculator::askAmount(nullptr);
    }
};

class AmountDialogTest : public CheckFixture
{
protected:
    // Rebuilds the model on AmountHost. The zero-priced m_service lot is set as saleSumBatch, and
    // adding it makes the model ask for an amount.
    void SetUp() override
    {
        CheckFixture::SetUp();
        m_model = std::make_unique<CheckModel>(m_att, m_amountHost);
        m_model->settings().userId = 1;
        m_model->settings().storageId = 1;
        m_service = lot({.qnt = Quantity(1000), .price = Money(0)});
        m_model->settings().saleSumBatch = m_service;
    }
    AmountHost m_amountHost;
    int m_service = 0;
};

TEST_F(AmountDialogTest, TypedAmountCancelAndTheCalculator)
{
    // bad text: a reason under the field, "ОК" and Enter refuse it; then Esc
    onModal<TFormCalculator>([](TFormCalculator *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Введите сумму"));
        EXPECT_EQ(d->focusWidget(), d->edtSum);
        EXPECT_FALSE(d->btnOK->isEnabled());
        for (const char *bad : {"abc", "-1", "99999999999999"}) {
            typeInto(d->edtSum, QString::fromUtf8(bad));
            EXPECT_FALSE(d->btnOK->isEnabled()) << bad;
            EXPECT_FALSE(d->lblHint->text().isEmpty()) << bad;
            QTest::keyClick(d->edtSum, Qt::Key_Return);
            EXPECT_TRUE(d->isVisible()) << bad;
        }
        QTest::keyClick(d->edtSum, Qt::Key_Escape);
    });
    // After Esc, AddPosition still returns no error but adds no line and moves no stock.
    EXPECT_EQ(m_model->AddPosition(m_service, 1), QString());
    EXPECT_TRUE(m_model->lines().empty());
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_LINES")), 0);
    EXPECT_EQ(balance(m_service), Quantity(1000));

    // keyboard: the amount and Enter
    onModal<TFormCalculator>([](TFormCalculator *d) {
        QTest::keyClicks(d->edtSum, QStringLiteral("250,50"));
        EXPECT_TRUE(d->lblHint->text().isEmpty());
        QTest::keyClick(d->edtSum, Qt::Key_Return);
    });
    EXPECT_EQ(m_model->AddPosition(m_service, 1), QString());
    ASSERT_EQ(m_model->lines().size(), 1u);
    EXPECT_EQ(m_model->lines()[0].priceSale, Money::fromString("250.50"));

    // mouse only: the calculator's keys, "=" and "ОК"
    m_model->deleteAllLines();
    // The calculator keys compute 12*3+0,5 = 36.5. "=" closes the calculator and writes 36.50 into
    // the field.
    onModal<TFormCalculator>([](TFormCalculator *d) {
        QTest::mouseClick(d->btnCalc, Qt::LeftButton);
        ASSERT_TRUE(d->frmCalc->isVisible());
        auto key = [d](const QString &caption) {
            for (QPushButton *b : d->frmCalc->findChildren<QPushButton *>())
                if (b->text() == caption)
                    return b;
            return static_cast<QPushButton *>(nullptr);
        };
        for (const char *k : {"1", "2", "*", "3", "+", "0", ",", "5", "="}) {
            QPushButton *b = key(QString::fromUtf8(k));
            ASSERT_NE(b, nullptr) << k;
            QTest::mouseClick(b, Qt::LeftButton);
        }
        EXPECT_FALSE(d->frmCalc->isVisible());
        EXPECT_EQ(d->edtSum->text(), QStringLiteral("36.50"));
        QTest::mouseClick(d->btnOK, Qt::LeftButton);
    });
    EXPECT_EQ(m_model->AddPosition(m_service, 1), QString());
    ASSERT_EQ(m_model->lines().size(), 1u);
    EXPECT_EQ(m_model->lines()[0].priceSale, Money::fromString("36.50"));

    // keyboard calculator: F4 from the field, keys, Enter takes the result
    m_model->deleteAllLines();
    // F4 opens the calculator seeded with the field's 100. "/8" shows 8, and Enter writes 100/8 =
    // 12.50 back.
    onModal<TFormCalculator>([](TFormCalculator *d) {
        QTest::keyClicks(d->edtSum, QStringLiteral("100"));
        QTest::keyClick(d->edtSum, Qt::Key_F4);
        ASSERT_TRUE(d->frmCalc->isVisible());
        QTest::keyClicks(d->frmCalc, QStringLiteral("/8"));
        EXPECT_EQ(d->lblCalcDisplay->text(), QStringLiteral("8"));
        QTest::keyClick(d->frmCalc, Qt::Key_Return);
        EXPECT_EQ(d->edtSum->text(), QStringLiteral("12.50"));
        QTest::keyClick(d->edtSum, Qt::Key_Return);
    });
    EXPECT_EQ(m_model->AddPosition(m_service, 1), QString());
    ASSERT_EQ(m_model->lines().size(), 1u);
    EXPECT_EQ(m_model->lines()[0].priceSale, Money::fromString("12.50"));
    // Four AddPosition calls each asked once, the cancelled one included.
    EXPECT_EQ(m_amountHost.amountAsked, 4);
}

} // namespace
