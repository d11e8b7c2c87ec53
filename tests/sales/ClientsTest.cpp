/*
 * Tests the client side of a check. The panel attaches a client by a scanned card or through the
 * chooser, puts the client's or a list discount on the lines and builds the bar of percent
 * buttons; the tests also cover the chooser with its filter and client card, and the prescription
 * dialog. The fixture sets a fixed clock and wires the chooser, the recipient dialog and the panel
 * to the shared check model. Helpers insert clients and list discounts straight into the tables
 * and read back the check's client and the line percents. The dialogs are modal, so a test arms
 * onNextDialog just before the call that opens one.
 */
#include "CheckFixture.h"
#include "common/Clock.h"
#include "sales/CheckClientPanel.h"
#include "sales/ClientList.h"
#include "sales/DiscountList.h"
#include "sales/TfrmClientCard.h"
#include "sales/TfrmRecipient.h"
#include "sales/TfrmSelClient.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace {

// Thirteen digits starting with 28, the shape the panel treats as a discount card in these tests.
const QString kCard = QStringLiteral("2812345678901");
// Monday 19 January 2026.
const QDate kMonday(2026, 1, 19);

// Keys as a keyboard with the Russian layout types them.
void typeText(QWidget *widget, const QString &text)
{
    // Each character goes as a single KeyPress with key code 0 and the character as its text, so
    // the widget gets the text with no Latin key code, and no release follows.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Runs `act` on the next modal dialog once it is shown.
void onNextDialog(std::function<void(QDialog *)> act)
{
    // singleShot(0) fires at the next turn of the event loop, which happens inside the modal
    // exec() of the dialog opened right after. act must close the dialog; one left open is
    // reported and rejected so the test goes on.
    QTimer::singleShot(0, [act = std::move(act)] {
        auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr) << "no dialog was shown";
        act(d);
        if (d->isVisible()) {
            ADD_FAILURE() << "the dialog stayed open";
            d->reject();
        }
    });
}

class ClientsTest : public CheckFixture
{
protected:
    void SetUp() override
    {
        CheckFixture::SetUp();
        // Noon on the fixed Monday gives the weekday and time-window rules of list discounts a
        // known moment; inside the 09:00-18:00 window below.
        m_clock.set(QDateTime(kMonday, QTime(12, 0)));
        m_chooser = std::make_unique<TfrmSelClient>(m_att);
        m_recipient = std::make_unique<TfrmRecipient>(m_clock, m_prompt);
        m_panel =
            std::make_unique<CheckClientPanel>(m_att, *m_model, m_clock, *m_chooser, *m_recipient,
                                               [] { return QStringLiteral("28"); });
    }

    // The id is taken from GEN_TBL_CLIENTS_ID rather than picked by hand. SERVER_ID is id + 5000,
    // so any assertion on a client id shows whether the local or the server key was used.
    qint64 addClient(const QString &name, const QString &card, int percent, int kind = 1)
    {
        const qint64 id = scalar(QStringLiteral("SELECT GEN_ID(GEN_TBL_CLIENTS_ID, 1) FROM "
                                                "RDB$DATABASE"));
        StockTestDb(m_att).exec(
            QStringLiteral("INSERT INTO TBL_CLIENTS (ID, SERVER_ID, NUM_CARD, NAME_CLIENT, "
                           "DISCOUNT_PROC, TYPE_CLIENT) VALUES (:ID, :SID, :CARD, :NAME, :P, :K)"),
            {{"ID", int64_t(id)},
             {"SID", int64_t(id + 5000)}, // the server's key differs from ours
             {"CARD", StockTestDb::text(card)},
             {"NAME", name},
             {"P", int64_t(percent)},
             {"K", int64_t(kind)}});
        return id;
    }

    // Brace-initialised positionally, e.g. {"10", true, 1, "09:00", "18:00"}. percent false stores
    // an amount discount (SUM_DISCOUNT 1) instead of a percent.
    struct ListSpec
    {
        const char *value;
        bool timed = false;
        int day = 0; // 1..7 (DAY_7 is Sunday), 0: none
        const char *start = nullptr;
        const char *end = nullptr;
        bool active = true;
        bool percent = true;
    };
    void addListDiscount(const ListSpec &s)
    {
        // The counter is static, so ids go on rising over all tests in the process instead of
        // restarting at 1.
        static int id = 0;
        ++id;
        // A missing time is bound as NULL, which leaves that end of the window open; given times
        // are parsed as HH:mm.
        const auto time = [](const char *t) {
            return t ? fb::Value(QTime::fromString(QString::fromLatin1(t), "HH:mm"))
                     : fb::Value(fb::Null{});
        };
        // At most one weekday flag is 1, and day 0 sets none; TIME_DISCOUNT is NULL rather than 0
        // when the spec is not timed.
        StockTestDb(m_att).exec(
            QStringLiteral("INSERT INTO TBL_DISCOUNT_LIST (ID, IS_ACTIVE_DISOUNT, VALUE_DISCOUNT, "
                           "PROC_DISCOUNT, SUM_DISCOUNT, TIME_DISCOUNT, TIME_DISCOUNT_START, "
                           "TIME_DISCOUNT_END, DAY_1_DISCOUNT, DAY_2_DISCOUNT, DAY_3_DISCOUNT, "
                           "DAY_4_DISCOUNT, DAY_5_DISCOUNT, DAY_6_DISCOUNT, DAY_7_DISCOUNT) "
                           "VALUES (:ID, :A, :V, :P, :S, :T, :TS, :TE, :D1, :D2, :D3, :D4, :D5, "
                           ":D6, :D7)"),
            {{"ID", int64_t(id)},
             {"A", int64_t(s.active)},
             {"V", fb::ScaledInt{Decimal<2>::fromString(s.value).raw(), 2}},
             {"P", int64_t(s.percent)},
             {"S", int64_t(!s.percent)},
             {"T", s.timed ? fb::Value(int64_t(1)) : fb::Value(fb::Null{})},
             {"TS", time(s.start)},
             {"TE", time(s.end)},
             {"D1", int64_t(s.day == 1)},
             {"D2", int64_t(s.day == 2)},
             {"D3", int64_t(s.day == 3)},
             {"D4", int64_t(s.day == 4)},
             {"D5", int64_t(s.day == 5)},
             {"D6", int64_t(s.day == 6)},
             {"D7", int64_t(s.day == 7)}});
    }

    qint64 checkClient()
    {
        // Reads CLIENT_ID of the open check straight from the table, with NULL as -1, so tests see
        // what was written and not the panel's state; a cleared client reads as 0.
        return scalar(QStringLiteral("SELECT COALESCE(CLIENT_ID, -1) FROM TBL_CHECK WHERE ID=:ID"),
                      {{"ID", int64_t(m_model->checkId())}});
    }
    qint64 clientCount() { return scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CLIENTS")); }
    // The percents follow line order. After openCheckWithTwoLines the second one belongs to the
    // vital medicine and is expected to stay 0.
    std::vector<Decimal<2>> linePercents()
    {
        std::vector<Decimal<2>> v;
        for (const CheckLine &l : m_model->lines())
            v.push_back(l.discountProc);
        return v;
    }
    // A check with an ordinary line and a vital medicine (no discount allowed).
    void openCheckWithTwoLines()
    {
        ASSERT_EQ(m_model->AddPosition(lot(), 1), QString());
        // The true in this spec is what makes the second line the vital medicine.
        ASSERT_EQ(m_model->AddPosition(lot({Quantity(5), Money(100), true}), 1), QString());
    }

    SettableClock m_clock;
    ScriptedPrompt m_prompt;
    // These are declared after the clock and prompt they are built from and before the panel that
    // uses them, so they are destroyed in the right order.
    std::unique_ptr<TfrmSelClient> m_chooser;
    std::unique_ptr<TfrmRecipient> m_recipient;
    std::unique_ptr<CheckClientPanel> m_panel;
};

using P = std::vector<Decimal<2>>;

// A scanned discount card: the client's name in the field, the percent on
// every line but the vital medicine, the list button of that percent down.
TEST_F(ClientsTest, ScanningAKnownDiscountCard)
{
    addListDiscount({"3"});
    openCheckWithTwoLines();
    const qint64 id = addClient(QStringLiteral("Смирнова А. П."), kCard, 3);
    EXPECT_TRUE(m_panel->processCode(kCard));
    EXPECT_EQ(m_panel->edtClient->text(), QStringLiteral("Смирнова А. П."));
    EXPECT_EQ(checkClient(), id); // the local key, not the server's
    EXPECT_EQ(linePercents(), (P{Decimal<2>(3), Decimal<2>()}));
    EXPECT_EQ(m_panel->downTag(), 300);
    EXPECT_EQ(m_model->discountPercent(), Decimal<2>(3));
    // 97 is 100 less 3 %, so the ordinary line's price is 100.
    EXPECT_EQ(m_model->lines()[0].priceWithDiscount, Money(97));

    // the clear button: no client, 0 % on the lines
    m_panel->btnClearClient->click();
    EXPECT_EQ(m_panel->edtClient->text(), QString());
    // Clearing writes 0, not NULL, which checkClient would report as -1.
    EXPECT_EQ(checkClient(), 0);
    EXPECT_EQ(linePercents(), (P{Decimal<2>(), Decimal<2>()}));
    EXPECT_EQ(m_panel->downTag(), 0);
}

// Codes that are or are not a client's card; nothing that is not a card
// opens a dialog or touches the check.
TEST_F(ClientsTest, WhichCodesAreCards)
{
    const qint64 byCard = addClient(QStringLiteral("Карта 8"), QStringLiteral("28123456"), 5);
    const qint64 byNumber = addClient(QStringLiteral("Клуб"), QStringLiteral("CLUB-77"), 4);
    // This card is 30 sevens, so the 31-seven code below is one wider than the longest stored
    // card.
    addClient(QStringLiteral("Длинная"), QString(30, u'7'), 6);
    openCheckWithTwoLines();
    struct Case
    {
        QString code;
        bool card;
        qint64 client;
    };
    const Case cases[] = {
        {QStringLiteral("28123456"), true, byCard},  // 8 digits with the prefix
        {QStringLiteral("CLUB-77"), true, byNumber}, // the card-number path
        {QString(31, u'7'), false, 0},               // wider than any card
        {QStringLiteral("28A4567890123"), false, 0}, // letters: not a discount card
        {QStringLiteral("28' OR ''='"), false, 0},   // found literally, i.e. not at all
        {QStringLiteral("4601234567890"), false, 0}, // goods
        {QStringLiteral("281234567890"), false, 0},  // 12 digits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        // Each case starts with no client, so a match from the previous case cannot show up in
        // checkClient.
        m_panel->clearClient();
        bool dialogShown = false;
        // A zero-interval timer keeps firing while processCode runs, so any modal dialog it opens
        // is noticed and rejected at once instead of blocking the test.
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (auto *d = QApplication::activeModalWidget()) {
                dialogShown = true;
                static_cast<QDialog *>(d)->reject();
            }
        });
        guard.start(0);
        EXPECT_EQ(m_panel->processCode(c.code), c.card);
        EXPECT_FALSE(dialogShown);
        EXPECT_EQ(checkClient(), c.client);
    }
    // No code, the quoted one included, added or removed a client row.
    EXPECT_EQ(clientCount(), 3);
}

// A discount card that is not in the table opens the card with a new client.
TEST_F(ClientsTest, NewDiscountCard)
{
    addListDiscount({"3"});
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "OK" : "cancel");
        // Each pass starts with no clients and a fresh two-line check, so the card is unknown both
        // times.
        StockTestDb(m_att).exec(QStringLiteral("DELETE FROM TBL_CLIENTS"));
        m_model->deleteAllLines();
        openCheckWithTwoLines();
        QString shownName, shownCard;
        int shownKind = -2;
        onNextDialog([&](QDialog *d) {
            auto &card = m_chooser->card();
            EXPECT_EQ(d, &card);
            shownName = card.edtName->text();
            shownCard = card.lblCard->text();
            shownKind = card.cbKind->currentIndex();
            if (accept)
                QTest::mouseClick(card.btnOk, Qt::LeftButton);
            else
                QTest::keyClick(&card, Qt::Key_Escape);
        });
        EXPECT_TRUE(m_panel->processCode(kCard));
        EXPECT_EQ(shownName, QStringLiteral("Новый клиент"));
        EXPECT_EQ(shownCard, kCard);
        EXPECT_EQ(shownKind, 1); // "Частное лицо"
        if (accept) {
            const qint64 id = scalar(
                QStringLiteral("SELECT ID FROM TBL_CLIENTS WHERE NUM_CARD=:C AND "
                               "DISCOUNT_PROC=3 AND TYPE_CLIENT=1 AND NAME_CLIENT='Новый клиент' "
                               "AND SERVER_ID IS NULL"),
                {{"C", kCard}});
            EXPECT_EQ(checkClient(), id);
            EXPECT_EQ(m_panel->edtClient->text(), QStringLiteral("Новый клиент"));
            EXPECT_EQ(linePercents(), (P{Decimal<2>(3), Decimal<2>()}));
            EXPECT_EQ(m_panel->downTag(), 300);
        } else {
            // Cancelling leaves no row and no client, yet processCode still reports the code as a
            // card.
            EXPECT_EQ(clientCount(), 0);
            EXPECT_EQ(checkClient(), 0);
            EXPECT_EQ(m_panel->edtClient->text(), QString());
            EXPECT_EQ(linePercents(), (P{Decimal<2>(), Decimal<2>()}));
        }
    }
}

// The client's percent on the lines and the bar's button.
TEST_F(ClientsTest, ClientPercent)
{
    addListDiscount({"3"});
    addListDiscount({"5"});
    struct Case
    {
        const char *name;
        int stored;
        int pressedBefore;
        Decimal<2> lines;
        int downAfter;
    };
    // The lines get the stored percent clamped to 0..100. A button goes down when its tag, percent
    // x 100, matches: 3 % gives 300, and -5 % clamps to 0, the without-discount tag. 7 % and 100 %
    // have no button, so the one pressed before stays down.
    const Case cases[] = {
        {"7 % without a 7 % button", 7, 500, Decimal<2>(7), 500},
        {"7 % from no discount", 7, 0, Decimal<2>(7), 0},
        {"3 % presses its button", 3, 500, Decimal<2>(3), 300},
        {"negative", -5, 500, Decimal<2>(), 0},
        {"above 100", 250, 0, Decimal<2>(100), 0},
        {"set discount ends for a matching button", 3, CheckModel::SetDiscountTag, Decimal<2>(3),
         300},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_model->deleteAllLines();
        openCheckWithTwoLines();
        m_panel->button(c.pressedBefore)->click();
        // The client has no card and is named after the case, so only the chooser can attach it.
        const qint64 id = addClient(QString::fromUtf8(c.name), {}, c.stored);
        // Reset so the chooser does not open on the previous case's client.
        m_chooser->ClientResult = {};
        onNextDialog([&](QDialog *) {
            const int row = m_chooser->list().indexOf(id);
            ASSERT_GE(row, 0);
            m_chooser->grdClients->setCurrentIndex(m_chooser->grdClients->model()->index(row, 0));
            QTest::mouseClick(m_chooser->btnSelect, Qt::LeftButton);
        });
        m_panel->btnClient->click();
        EXPECT_EQ(checkClient(), id);
        EXPECT_EQ(linePercents(), (P{c.lines, Decimal<2>()}));
        EXPECT_EQ(m_panel->downTag(), c.downAfter);
        EXPECT_EQ(m_model->discountPercent(), c.lines);
    }
}

// Choosing the client that is attached already writes and re-applies nothing.
TEST_F(ClientsTest, TheSameClientChosenAgain)
{
    openCheckWithTwoLines();
    const qint64 id = addClient(QStringLiteral("Орлова"), {}, 5);
    const auto choose = [&] {
        onNextDialog([&](QDialog *) {
            // the chooser opens on the caller's client
            EXPECT_EQ(m_chooser->ClientResult.id, m_panel->client().key());
            const int row = m_chooser->list().indexOf(id);
            m_chooser->grdClients->setCurrentIndex(m_chooser->grdClients->model()->index(row, 0));
            // A click and then a double-click on the centre of the current row pick it through the
            // grid's viewport, as a user would.
            QWidget *grid = m_chooser->grdClients->viewport();
            const QPoint at =
                m_chooser->grdClients->visualRect(m_chooser->grdClients->currentIndex()).center();
            QTest::mouseClick(grid, Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid, Qt::LeftButton, {}, at);
        });
        m_panel->chooseClient();
    };
    choose();
    ASSERT_EQ(checkClient(), id);
    ASSERT_EQ(linePercents(), (P{Decimal<2>(5), Decimal<2>()}));
    // changed behind the window's back: a write or a re-application would show
    StockTestDb(m_att).exec(QStringLiteral("UPDATE TBL_CHECK SET CLIENT_ID=0"));
    StockTestDb(m_att).exec(QStringLiteral("UPDATE TBL_CLIENTS SET DISCOUNT_PROC=9"));
    choose();
    // Still 0 and 5 %: choosing the same client again neither wrote CLIENT_ID nor read the new 9
    // %.
    EXPECT_EQ(checkClient(), 0);
    EXPECT_EQ(linePercents(), (P{Decimal<2>(5), Decimal<2>()}));
    EXPECT_EQ(m_panel->edtClient->text(), QStringLiteral("Орлова"));
}

// A client attached while no check is open is shown; the first goods open a
// check without it.
TEST_F(ClientsTest, ClientWithoutACheckIsClearedByTheFirstGoods)
{
    addClient(QStringLiteral("Петров"), kCard, 10);
    ASSERT_TRUE(m_panel->processCode(kCard));
    EXPECT_EQ(m_panel->edtClient->text(), QStringLiteral("Петров"));
    // The client is shown although processCode ran with no check open.
    EXPECT_FALSE(m_model->hasOpenCheck());
    ASSERT_EQ(m_model->AddPosition(lot(), 1), QString());
    EXPECT_EQ(checkClient(), 0);
    EXPECT_EQ(m_panel->client().key(), 0);
    EXPECT_EQ(m_panel->edtClient->text(), QString());
    EXPECT_EQ(linePercents(), P{Decimal<2>()});
}

// A client deleted by another terminal while attached: the check goes on
// without a client and at 0 %, with no message.
TEST_F(ClientsTest, AttachedClientDeletedElsewhere)
{
    openCheckWithTwoLines();
    const qint64 id = addClient(QStringLiteral("Сидоров"), kCard, 5);
    ASSERT_TRUE(m_panel->processCode(kCard));
    ASSERT_EQ(checkClient(), id);
    // A second attachment acts as the other terminal deleting the client.
    fb::Attachment other = m_db.attach();
    StockTestDb(other).exec(QStringLiteral("DELETE FROM TBL_CLIENTS"));
    // Re-applying finds the client gone: it returns 0, detaches the client and resets the lines,
    // with no prompt.
    EXPECT_EQ(m_panel->client().ApplyClientDiscount(), 0);
    EXPECT_EQ(checkClient(), 0);
    EXPECT_EQ(m_panel->client().key(), 0);
    EXPECT_EQ(linePercents(), (P{Decimal<2>(), Decimal<2>()}));
    EXPECT_TRUE(m_prompt.messages().empty());
}

// The chooser's name/card and kind conditions.
TEST_F(ClientsTest, ClientListConditions)
{
    const qint64 a = addClient(QStringLiteral("Аптека №12"), QStringLiteral("555"), 0, 2);
    const qint64 b = addClient(QStringLiteral("Романова"), QStringLiteral("12"), 0, 1);
    const qint64 c = addClient(QStringLiteral("Карпов"), QStringLiteral("123"), 0, 1);
    const qint64 d = addClient(QStringLiteral("Иванов 112"), {}, 0, 0);
    const qint64 e = addClient(QStringLiteral("Скидка 5% О'Брайен"), {}, 0, 1);
    const qint64 f = addClient(QStringLiteral("Скидка 50"), {}, 0, 1);
    struct Case
    {
        QString filter;
        int kind;
        std::vector<qint64> ids; // in name order
    };
    // The filter is trimmed and matched case-insensitively, with % and ' taken literally. A name
    // only has to contain it, but a card must equal it: "12" finds card 12 but not card 123.
    // AllKinds drops the kind condition, and even a 10000-character filter just finds nothing.
    const Case cases[] = {
        {QStringLiteral("12"), ClientList::AllKinds, {a, d, b}},
        {QStringLiteral("  12  "), ClientList::AllKinds, {a, d, b}},
        {QStringLiteral("12"), 1, {b}},
        {QString(), 0, {d}},
        {QStringLiteral("РОМАН"), ClientList::AllKinds, {b}},
        {QStringLiteral("5%"), ClientList::AllKinds, {e}},
        {QStringLiteral("О'Б"), ClientList::AllKinds, {e}},
        {QStringLiteral("%"), ClientList::AllKinds, {e}},
        {QString(10000, u'1'), ClientList::AllKinds, {}},
        {QString(), ClientList::AllKinds, {a, d, c, b, e, f}},
    };
    ClientList list(m_att);
    for (const Case &cs : cases) {
        SCOPED_TRACE(cs.filter.left(20).toStdString());
        // One ClientList is reopened for each case, so open must replace the previous rows.
        list.open(cs.filter, cs.kind);
        std::vector<qint64> ids;
        for (const ClientRow &r : list.rows())
            ids.push_back(r.id);
        EXPECT_EQ(ids, cs.ids);
    }
}

// Filtering in the window: the timer keeps the current row; Escape shows
// all at once; keyboard only from the filter to the choice.
TEST_F(ClientsTest, ChooserFilterByKeyboard)
{
    addClient(QStringLiteral("Аптека №12"), QStringLiteral("555"), 0, 2);
    const qint64 b = addClient(QStringLiteral("Романова"), QStringLiteral("12"), 0, 1);
    addClient(QStringLiteral("Карпов"), QStringLiteral("123"), 0, 1);
    m_chooser->ClientResult = {b, QStringLiteral("Романова")};
    m_chooser->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_chooser.get()));
    EXPECT_EQ(m_chooser->focusWidget(), m_chooser->edtFilter);
    EXPECT_EQ(m_chooser->list().rows().size(), 3u);
    // The chooser opens on the client in ClientResult and makes that row current.
    EXPECT_EQ(m_chooser->list().rows()[size_t(m_chooser->currentRow())].id, b);

    QTest::keyClicks(m_chooser->edtFilter, QStringLiteral("12"));
    EXPECT_EQ(m_chooser->list().rows().size(), 3u); // not before the timer fires
    // QTRY_COMPARE spins the event loop until the filter timer has run and the list has reloaded.
    QTRY_COMPARE(m_chooser->list().rows().size(), size_t(2));
    EXPECT_EQ(m_chooser->list().rows()[size_t(m_chooser->currentRow())].id, b);

    // Escape in the filter clears it and reloads every row at once instead of closing the dialog.
    QTest::keyClick(m_chooser->edtFilter, Qt::Key_Escape);
    EXPECT_TRUE(m_chooser->isVisible());
    EXPECT_EQ(m_chooser->edtFilter->text(), QString());
    EXPECT_EQ(m_chooser->list().rows().size(), 3u);
    EXPECT_EQ(m_chooser->list().rows()[size_t(m_chooser->currentRow())].id, b);

    m_chooser->cbKind->setCurrentIndex(3); // "Организации"
    QTRY_COMPARE(m_chooser->list().rows().size(), size_t(1));
    EXPECT_EQ(m_chooser->currentRow(), 0); // the remembered row is gone: the first one
    m_chooser->cbKind->setCurrentIndex(0);
    QTRY_COMPARE(m_chooser->list().rows().size(), size_t(3));

    // typeText is used so the Cyrillic arrives only as key text, as from a Russian layout.
    typeText(m_chooser->edtFilter, QStringLiteral("Роман"));
    QTRY_COMPARE(m_chooser->list().rows().size(), size_t(1));
    // Return in the filter moves the focus to the grid, and Return in the grid accepts with the
    // current row.
    QTest::keyClick(m_chooser->edtFilter, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), m_chooser->grdClients);
    QTest::keyClick(m_chooser->grdClients, Qt::Key_Return);
    EXPECT_EQ(m_chooser->result(), QDialog::Accepted);
    EXPECT_EQ(m_chooser->ClientResult.id, b);
    EXPECT_EQ(m_chooser->ClientResult.name, QStringLiteral("Романова"));
}

// Adding and editing clients from the chooser through the card.
TEST_F(ClientsTest, AddingAndEditingClients)
{
    const qint64 staff = addClient(QStringLiteral("Кассир"), QStringLiteral("900"), 0, 0);
    m_chooser->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_chooser.get()));
    auto &card = m_chooser->card();

    // cancelled: no row
    onNextDialog([&](QDialog *) {
        EXPECT_FALSE(card.btnOk->isEnabled()); // no kind chosen yet
        card.edtName->setText(QStringLiteral("Отменённый"));
        QTest::mouseClick(card.btnCancel, Qt::LeftButton);
    });
    m_chooser->btnAdd->click();
    // Still only the staff client: the cancelled card wrote nothing.
    EXPECT_EQ(clientCount(), 1);

    onNextDialog([&](QDialog *) {
        card.edtName->setText(QStringLiteral("ООО Здоровье"));
        card.edtPhone->setText(QStringLiteral("4951234567"));
        card.cbKind->setCurrentIndex(2);
        EXPECT_TRUE(card.btnOk->isEnabled());
        QTest::mouseClick(card.btnOk, Qt::LeftButton);
    });
    m_chooser->btnAdd->click();
    // Fields left empty are stored as NULL, and a missing percent as NULL or 0.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CLIENTS WHERE "
                                    "NAME_CLIENT='ООО Здоровье' AND PHONE_CLIENT='4951234567' "
                                    "AND TYPE_CLIENT=2 AND NUM_CARD IS NULL AND ADDRESS_CLIENT "
                                    "IS NULL AND COALESCE(DISCOUNT_PROC, 0)=0")),
              1);
    // The newly added client becomes the current row.
    EXPECT_EQ(m_chooser->list().rows()[size_t(m_chooser->currentRow())].name,
              QStringLiteral("ООО Здоровье"));

    // "Свойства" shows the row's own kind, not the one chosen last
    m_chooser->grdClients->setCurrentIndex(
        m_chooser->grdClients->model()->index(m_chooser->list().indexOf(staff), 0));
    int shownKind = -2;
    onNextDialog([&](QDialog *) {
        shownKind = card.cbKind->currentIndex();
        card.edtAddress->setText(QStringLiteral("ул. Ленина, 1"));
        QTest::mouseClick(card.btnOk, Qt::LeftButton);
    });
    // Editing keeps the server key, id + 5000 from addClient, and keeps the kind 0 the card
    // showed.
    m_chooser->miPropertiesClick();
    EXPECT_EQ(shownKind, 0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CLIENTS WHERE ID=:ID AND "
                                    "TYPE_CLIENT=0 AND ADDRESS_CLIENT='ул. Ленина, 1' AND "
                                    "SERVER_ID=:SID"),
                     {{"ID", int64_t(staff)}, {"SID", int64_t(staff + 5000)}}),
              1);
    m_chooser->reject();
}

// The bar's list buttons by weekday and time window.
TEST_F(ClientsTest, ListDiscountButtons)
{
    addListDiscount({"5"});
    addListDiscount({"10", true, 1, "09:00", "18:00"});               // Monday 09:00-18:00
    addListDiscount({"2.5", true, 7});                                // Sunday, all day
    addListDiscount({"15", true, 1, nullptr, "08:00"});               // Monday until 08:00
    addListDiscount({"20", false, 0, nullptr, nullptr, false});       // not active
    addListDiscount({"30", false, 0, nullptr, nullptr, true, false}); // an amount
    struct Case
    {
        QDateTime now;
        QStringList captions; // sorted: the list has no order
    };
    const QDate sunday = kMonday.addDays(-1);
    // The 18:00 end still covers 18:00:59 but not 18:01, so the end is compared to the minute, and
    // the 09:00 start includes 09:00 itself. The 15 % row has no start and so runs from midnight.
    // The inactive row and the amount row never show, and the day after Monday matches no weekday
    // flag.
    const Case cases[] = {
        {QDateTime(kMonday, QTime(18, 0, 59)), {"10%", "5%"}},
        {QDateTime(kMonday, QTime(18, 1)), {"5%"}},
        {QDateTime(kMonday, QTime(9, 0)), {"10%", "5%"}},
        {QDateTime(kMonday, QTime(8, 59)), {"5%"}},
        {QDateTime(kMonday, QTime(0, 0)), {"15%", "5%"}},
        {QDateTime(sunday, QTime(12, 0)), {"3%", "5%"}}, // 2.5 rounds up
        {QDateTime(kMonday.addDays(1), QTime(12, 0)), {"5%"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now.toString(Qt::ISODate).toStdString());
        m_clock.set(c.now);
        m_model->deleteAllLines();
        ASSERT_EQ(m_model->AddPosition(lot(), 1), QString()); // opening builds the bar
        QStringList captions = m_panel->listButtonCaptions();
        captions.sort();
        EXPECT_EQ(captions, c.captions);
        // A freshly built bar has the without-discount tag 0 down.
        EXPECT_EQ(m_panel->downTag(), 0);
    }
    // tags are the percent x 100; a click applies the button's percent
    m_clock.set(QDateTime(sunday, QTime(12, 0)));
    m_model->deleteAllLines();
    EXPECT_EQ(m_panel->listButtonCaptions(), QStringList()); // cleared with the check
    ASSERT_EQ(m_model->AddPosition(lot(), 1), QString());
    // The 2.5 % button has tag 250, though its caption reads 3%.
    ASSERT_NE(m_panel->button(250), nullptr);
    QTest::mouseClick(m_panel->button(250), Qt::LeftButton);
    EXPECT_EQ(linePercents(), P{Decimal<2>::fromString("2.50")});
    QTest::mouseClick(m_panel->button(250), Qt::LeftButton); // stays down
    EXPECT_EQ(m_panel->downTag(), 250);
    // a rebuild presses the check's own percent
    m_panel->BuildDiscountButtons();
    EXPECT_EQ(m_panel->downTag(), 250);
    // The without-discount button sets every line back to 0 %.
    m_panel->btnWithoutDiscount->click();
    EXPECT_EQ(linePercents(), P{Decimal<2>()});
}

// The prescription values: kept between showings, put back unless entered,
// emptied by a new check.
TEST_F(ClientsTest, Prescription)
{
    TfrmRecipient &r = *m_recipient;
    // The values are series, number and issue date text; with nothing entered, the date is the
    // clock's day.
    const TfrmRecipient::Values today{{}, {}, QStringLiteral("19.01.2026")};
    EXPECT_EQ(r.values(), today);
    const TfrmRecipient::Values filled{QStringLiteral("77-АБ"), QStringLiteral("000123"),
                                       QStringLiteral("05.01.2026")};

    // typed by keyboard only: Enter moves on, Enter on the button enters
    onNextDialog([&](QDialog *) {
        EXPECT_EQ(r.focusWidget(), r.edtPS);
        typeText(r.edtPS, filled.series);
        QTest::keyClick(r.edtPS, Qt::Key_Return);
        EXPECT_EQ(r.focusWidget(), r.edtDN);
        QTest::keyClicks(r.edtDN, filled.number);
        QTest::keyClick(r.edtDN, Qt::Key_Return);
        EXPECT_EQ(r.focusWidget(), r.edtDD);
        // The cursor goes to the start, so the eight typed digits fill the date field from its
        // first position.
        r.edtDD->setCursorPosition(0);
        QTest::keyClicks(r.edtDD, QStringLiteral("05012026"));
        QTest::keyClick(r.edtDD, Qt::Key_Return);
        EXPECT_EQ(r.focusWidget(), r.btnOk);
        QTest::keyClick(r.btnOk, Qt::Key_Return);
    });
    m_panel->btnRecipient->click();
    EXPECT_EQ(r.values(), filled);
    EXPECT_EQ(r.issueDate(), QDate(2026, 1, 5));

    struct Case
    {
        const char *name;
        std::function<void()> act;
        TfrmRecipient::Values after;
    };
    const Case cases[] = {
        {"clear, then cancel",
         [&] {
             QTest::mouseClick(r.btnClear, Qt::LeftButton);
             EXPECT_EQ(r.values(), today);
             QTest::mouseClick(r.btnCancel, Qt::LeftButton);
         },
         filled},
        {"typed, then Escape",
         [&] {
             r.edtDN->setText(QStringLiteral("999"));
             QTest::keyClick(&r, Qt::Key_Escape);
         },
         filled},
        {"a date that is none is refused, then cancelled",
         [&] {
             r.edtDD->setText(QStringLiteral("31.02.2026"));
             QTest::mouseClick(r.btnOk, Qt::LeftButton);
             EXPECT_TRUE(r.isVisible());
             // The impossible date is refused through the prompt with exactly one text, and the
             // dialog stays open.
             EXPECT_EQ(m_prompt.texts().size(), 1);
             QTest::mouseClick(r.btnCancel, Qt::LeftButton);
         },
         filled},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        onNextDialog([&](QDialog *) { c.act(); });
        // editValues returns false on each cancel, and the values entered before come back.
        EXPECT_FALSE(r.editValues());
        EXPECT_EQ(r.values(), c.after);
    }

    // a payment keeps them, a new check empties them (date of the clock)
    m_panel->paymentFinished();
    EXPECT_EQ(r.values(), filled);
    m_clock.set(QDateTime(QDate(2026, 2, 3), QTime(9, 30)));
    // Opening a new check empties series and number and sets the date from the clock's new day.
    ASSERT_EQ(m_model->AddPosition(lot(), 1), QString());
    EXPECT_EQ(r.values(), (TfrmRecipient::Values{{}, {}, QStringLiteral("03.02.2026")}));
}

// The windows fit the smallest screen of a till.
TEST_F(ClientsTest, WindowsFitTheSmallScreen)
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_chooser.get(), &m_chooser->card(),
                                                       m_recipient.get(), m_panel.get()}) {
        SCOPED_TRACE(w->metaObject()->className());
        w->show();
        // frameGeometry includes the title bar and borders, so the whole window must fit 1366 x
        // 768.
        const QSize s = w->frameGeometry().size();
        EXPECT_LE(s.width(), 1366);
        EXPECT_LE(s.height(), 768);
        w->hide();
    }
}

} // namespace

namespace {

// A sold check names its client by the local key in the goods history.
TEST_F(ClientsTest, GoodsHistoryNamesTheClientByItsKey)
{
    const int item = lot();
    const qint64 id = addClient(QStringLiteral("Белова"), kCard, 0);
    StockTestDb s(m_att);
    const int check = s.addCheck(1);
    s.addLine(check, item, Quantity(1));
    // The check refers to the client by its local id. SERVER_ID is id + 5000, so a history that
    // joined on the server key would find no name.
    s.exec(QStringLiteral("UPDATE TBL_CHECK SET CLIENT_ID=:C WHERE ID=:ID"),
           {{"C", int64_t(id)}, {"ID", int64_t(check)}});
    // State 3 makes the check a sale for the goods history.
    s.setCheckState(check, 3);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM GET_GOODS_HISTORY(101, 1) WHERE "
                                    "NAME_CLIENT='Белова'")),
              1);
}

} // namespace
