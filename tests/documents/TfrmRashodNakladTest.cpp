/*
 * Drives the outgoing-invoice window TfrmRashodNaklad and the reasons editor TfrmOsnov against a
 * test database, checking both the widgets and the rows they write. The TfrmRashodNaklad fixture
 * seeds one storage, two stock lots and a deferred check that holds the whole first lot. It also
 * adds three payment kinds and a client, and replaces the window's Links callbacks with lambdas
 * that count calls or record their arguments. Each test builds a fresh window through window(),
 * acts on its buttons, menu, grid or search box, and reads columns back with field() or
 * StockTestDb. The TfrmOsnov fixture only attaches the database and compares pay-kind names before
 * and after edits.
 */
#include "documents/TfrmOsnov.h"
#include "documents/TfrmRashodNaklad.h"

#include "common/Clock.h"
#include "stock/StockTestDb.h"
#include "stock/TfrmAssortiment.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Keys as a keyboard with the Russian layout types them.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // Only press events are sent, and their key code is 0, so the receiver can only learn the
        // character from the event's text.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
    }
}

// Holds the seeded ids and the counters and records that the Links lambdas fill, so each test can
// check what the window asked its surroundings to do.
class TfrmRashodNakladTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addName(102, QStringLiteral("Бисопролол"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        const int doc = s.addDocument(1, 3);
        StockTestDb::Lot l;
        l.document = doc;
        l.qnt = Quantity(2);
        // The second lot reuses l, so it shares the document and differs only in trade name 102
        // and quantity 5; m_kept never goes on the invoice and must stay in the stock view after
        // saving.
        m_written = s.addLot(l);
        l.trade = 102;
        l.qnt = Quantity(5);
        m_kept = s.addLot(l);
        // the deferred check handed over as the invoice: all of one batch
        m_invoice = s.addCheck(1);
        // The line takes both units of m_written, so writing the invoice off must bring that lot's
        // balance and reservation to 0.
        s.addLine(m_invoice, m_written, Quantity(2));
        s.setCheckState(m_invoice, 2);
        m_writeOff = addKind(QStringLiteral("Списание (брак)"), 0);
        m_own = addKind(QStringLiteral("Внутреннее потребление"), 0);
        // This kind has the same name as one of m_fiscal's default box names, so the reason menu
        // hides it until that box is emptied.
        m_bonus = addKind(QStringLiteral("Бонусами"), 1);
        // SERVER_ID 7 is the id the recipient test passes in its ClientRef.
        s.exec(QStringLiteral("INSERT INTO TBL_CLIENTS (ID, SERVER_ID, NAME_CLIENT) "
                              "VALUES (1, 7, 'ООО Ромашка')"));

        // The lambda reads m_fiscal each time the window calls it, so a test can change m_fiscal
        // before calling window() and the new window sees the new names.
        m_links.fiscalPayNames = [this] { return m_fiscal; };
        // Counts every call and, only when a test has set m_stock, forwards it to a real stock
        // view, so that view's table reflects the new balances.
        m_links.recalcAll = [this] {
            ++m_recalcs;
            if (m_stock)
                m_stock->recalcAllBalances();
        };
        m_links.showCheckPage = [this] { ++m_checkPages; };
        // Records the reference the chooser was opened with and returns m_chosen; an empty
        // optional acts as a cancelled chooser.
        m_links.chooseClient = [this](const ClientRef &current) {
            m_chooserOpenedWith = current;
            return m_chosen;
        };
        m_links.sendToCheck = [this](const QString &text) { m_sent << text; };
    }

    // Inserts the kind and returns the ID that the database generates through RETURNING.
    int addKind(const QString &name, int useKkm)
    {
        return int(StockTestDb(m_att).scalar(
            QStringLiteral("INSERT INTO TBL_TYPES_PAY (NAME_PAY, USE_KKM) VALUES (:N, :U) "
                           "RETURNING ID"),
            {{"N", name}, {"U", int64_t(useKkm)}}));
    }

    // setDocument comes before FormShow. Each call builds a new window from the current database
    // rows, which is how the recipient test sees a reopened invoice.
    std::unique_ptr<TfrmRashodNaklad> window()
    {
        auto w = std::make_unique<TfrmRashodNaklad>(m_att, m_prompt, m_links);
        w->resize(1000, 500);
        w->setDocument(m_invoice);
        w->FormShow();
        return w;
    }

    // COALESCE makes a NULL column read as -1, for example CLIENT_ID before any recipient is
    // chosen. The column name is pasted into the SQL, so callers pass fixed names.
    qint64 field(const char *column)
    {
        return StockTestDb(m_att).scalar(
            QStringLiteral("SELECT COALESCE(%1, -1) FROM TBL_CHECK WHERE ID = :ID")
                .arg(QLatin1String(column)),
            {{"ID", int64_t(m_invoice)}});
    }

    // Returns the reason menu's action texts in menu order, which the reason-menu test compares as
    // a whole list.
    static QStringList menuTexts(const TfrmRashodNaklad &w)
    {
        QStringList texts;
        for (const QAction *a : w.btnReason->menu()->actions())
            texts << a->text();
        return texts;
    }

    // Triggers every action whose text equals reason. An unknown reason triggers nothing and
    // leaves the button's text as it was.
    static void choose(TfrmRashodNaklad &w, const QString &reason)
    {
        for (QAction *a : w.btnReason->menu()->actions())
            if (a->text() == reason)
                a->trigger();
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    ScriptedPrompt m_prompt;
    TfrmRashodNaklad::Links m_links;
    // One entry per pay-type box; an empty string is a box without a name, which hides no reason.
    QStringList m_fiscal{QStringLiteral("Наличными"), QStringLiteral("Кредитной картой"),
                         QStringLiteral("Бонусами"), QString()};
    // Stays null except in SavingWritesOffTheGoods, where it points at a stack object declared
    // before the window, so the stock view outlives it.
    TfrmAssortiment *m_stock = nullptr;
    int m_written = 0, m_kept = 0, m_invoice = 0;
    int m_writeOff = 0, m_own = 0, m_bonus = 0;
    int m_recalcs = 0;
    int m_checkPages = 0;
    // Empty by default, so a recipient click cancels until a test sets a client.
    std::optional<ClientRef> m_chosen;
    ClientRef m_chooserOpenedWith;
    QStringList m_sent;
};

// The reasons are every payment kind but the four the register's pay-type
// boxes name, whatever the kinds' register flag says.
TEST_F(TfrmRashodNakladTest, ReasonMenuNeverOffersFiscalPayKinds)
{
    const QString cash = QStringLiteral("Наличными");
    const QString card = QStringLiteral("Кредитной картой");
    const QString bonus = QStringLiteral("Бонусами");
    const QString writeOff = QStringLiteral("Списание (брак)");
    const QString own = QStringLiteral("Внутреннее потребление");
    // Each case gives the four box names and the reasons expected, in menu order. Cash and card
    // also exist as kinds, which the last case shows by offering them when every box is empty.
    const struct
    {
        QStringList fiscal;
        QStringList offered;
    } cases[] = {
        {{cash, card, bonus, QString()}, {writeOff, own}},
        {{cash, QString(), QString(), card}, {writeOff, own, bonus}},
        // a reason given to a pay-type box is a register payment now
        {{cash, card, bonus, own}, {writeOff}},
        {{QString(), QString(), QString(), QString()}, {cash, card, writeOff, own, bonus}},
    };
    for (const auto &c : cases) {
        m_fiscal = c.fiscal;
        // A fresh window per case is built after m_fiscal has changed.
        auto w = window();
        EXPECT_EQ(menuTexts(*w), c.offered) << c.fiscal.join(QLatin1Char(',')).toStdString();
    }
}

TEST_F(TfrmRashodNakladTest, ChosenReasonShowsOnTheButton)
{
    auto w = window();
    // Before any choice the button shows its prompt text, and opening the window raises no
    // message.
    EXPECT_EQ(w->btnReason->text(), QStringLiteral("Выберите тип списания"));
    EXPECT_EQ(w->lblNumber->text(), QStringLiteral("Накладная № %1").arg(m_invoice));
    ASSERT_EQ(m_prompt.messages().size(), 0u);
    choose(*w, QStringLiteral("Внутреннее потребление"));
    EXPECT_EQ(w->btnReason->text(), QStringLiteral("Внутреннее потребление"));
    // reasonId returns the ID that addKind got back for the chosen name.
    EXPECT_EQ(w->reasonId(), m_own);
}

// Saving closes the check with the reason as its payment kind and
// recalculates the balances: the written-off batch leaves the stock view.
TEST_F(TfrmRashodNakladTest, SavingWritesOffTheGoods)
{
    // A real stock view is built so that recalcAll reaches its balances; stockPageActive reports
    // the page as shown.
    AssortimentLinks stockLinks;
    stockLinks.stockPageActive = [] { return true; };
    SystemClock clock;
    TfrmAssortiment stock(
        m_att, m_prompt, clock, [] { return AssortimentSettings{1}; }, stockLinks);
    stock.FormShow();
    m_stock = &stock;
    // Both lots are listed before saving, so their later absence or presence comes from the save.
    ASSERT_GE(stock.stock().table().find(m_kept), 0);
    ASSERT_GE(stock.stock().table().find(m_written), 0);

    auto w = window();
    // The grid has exactly one row, the single line that SetUp put on the check.
    ASSERT_EQ(w->gridLines->model()->rowCount(), 1);
    choose(*w, QStringLiteral("Списание (брак)"));
    w->btnSave->click();

    // State 3 with the write-off kind as TYPE_PAY, one recalculation, one switch to the check page
    // and a closed window make up a completed save.
    EXPECT_EQ(field("STATE_CHECK"), 3);
    EXPECT_EQ(field("TYPE_PAY"), m_writeOff);
    EXPECT_EQ(m_recalcs, 1);
    EXPECT_EQ(m_checkPages, 1);
    EXPECT_FALSE(w->isOpen());
    StockTestDb s(m_att);
    // 2 reserved minus 2 written off leaves 0 for both the balance and the reservation, so the lot
    // drops out of the stock table (find gives a negative index) while m_kept stays.
    EXPECT_EQ(s.balance(m_written), Quantity(0));
    EXPECT_EQ(s.reserved(m_written), Quantity(0));
    EXPECT_LT(stock.stock().table().find(m_written), 0);
    EXPECT_GE(stock.stock().table().find(m_kept), 0);
    EXPECT_EQ(m_prompt.messages().size(), 0u);
}

// Without a reason the invoice would be closed with a payment kind that
// does not exist: refused, and nothing changes.
TEST_F(TfrmRashodNakladTest, SavingWithoutReasonIsRefused)
{
    auto w = window();
    // saveDocument returns false and the button click is refused the same way, so two messages are
    // recorded; the first is the refusal text.
    EXPECT_FALSE(w->saveDocument());
    w->btnSave->click();
    ASSERT_EQ(m_prompt.messages().size(), 2u);
    EXPECT_EQ(m_prompt.messages()[0].text,
              QStringLiteral("Выберите тип списания: без основания накладная не сохраняется."));
    EXPECT_EQ(field("STATE_CHECK"), 2);
    // TYPE_PAY still holds the 1 it had before, and no callback ran.
    EXPECT_EQ(field("TYPE_PAY"), 1);
    EXPECT_EQ(m_recalcs, 0);
    EXPECT_EQ(m_checkPages, 0);
    EXPECT_TRUE(w->isOpen());
}

// "Отложить товар" keeps (or makes) the check a deferred one, the goods still
// reserved, and closes the window's document.
TEST_F(TfrmRashodNakladTest, DeferringKeepsTheGoodsReserved)
{
    // The check is put into state 1 first, so the test sees deferring turn it back into the
    // deferred state 2.
    StockTestDb(m_att).setCheckState(m_invoice, 1);
    auto w = window();
    choose(*w, QStringLiteral("Списание (брак)"));
    w->btnDefer->click();
    EXPECT_EQ(field("STATE_CHECK"), 2);
    // The reason chosen before deferring is not written: TYPE_PAY stays 1.
    EXPECT_EQ(field("TYPE_PAY"), 1);
    EXPECT_EQ(m_recalcs, 1);
    EXPECT_EQ(m_checkPages, 0);
    EXPECT_FALSE(w->isOpen());
    // The line still holds both units, so the reservation is unchanged at 2.
    EXPECT_EQ(StockTestDb(m_att).reserved(m_written), Quantity(2));
    // nothing left to save or defer
    EXPECT_TRUE(w->saveDocument());
    EXPECT_EQ(m_recalcs, 1);
}

TEST_F(TfrmRashodNakladTest, RecipientIsSavedInTheHeader)
{
    auto w = window();
    // cancelled: nothing written
    w->btnRecipient->click();
    EXPECT_EQ(field("CLIENT_ID"), -1);
    EXPECT_EQ(w->btnRecipient->text(), QStringLiteral("Получатель не выбран"));

    // The id written to CLIENT_ID is the one the chooser returns, here 7.
    m_chosen = ClientRef{7, QStringLiteral("ООО Ромашка")};
    w->btnRecipient->click();
    EXPECT_EQ(field("CLIENT_ID"), 7);
    EXPECT_EQ(w->btnRecipient->text(), QStringLiteral("ООО Ромашка"));

    // the chooser opens with it, and the reopened invoice shows it
    w->btnRecipient->click();
    EXPECT_EQ(m_chooserOpenedWith.id, 7);
    auto again = window();
    EXPECT_EQ(again->btnRecipient->text(), QStringLiteral("ООО Ромашка"));
    EXPECT_EQ(again->recipient().id, 7);
}

// Quantity and discount are written at once; a bad value is refused with a
// message and the line keeps what it had.
TEST_F(TfrmRashodNakladTest, LineEditsAreWrittenAtOnce)
{
    auto w = window();
    // The grid's model is a QStandardItemModel, so cells can be edited directly through its items.
    auto *model = static_cast<QStandardItemModel *>(w->gridLines->model());
    // QNT_SALE is read multiplied by 10 as an integer, so 1,5 compares as 15.
    const auto qnt = [this] {
        return StockTestDb(m_att).scalar(
            QStringLiteral("SELECT CAST(QNT_SALE * 10 AS INTEGER) FROM TBL_CHECK_LINES "
                           "WHERE CHECK_ID = :C"),
            {{"C", int64_t(m_invoice)}});
    };
    const struct
    {
        QString typed;
        qint64 stored; // tenths
        bool refused;
    } cases[] = {
        {QStringLiteral("1,5"), 15, false},
        {QStringLiteral("-1"), 15, true},
        {QStringLiteral("много"), 15, true},
        {QStringLiteral("1"), 10, false},
    };
    for (const auto &c : cases) {
        m_prompt.clear();
        // Column 2 is the quantity. Setting the item's text goes through the same path as an edit
        // in the grid.
        model->item(0, 2)->setText(c.typed);
        // Lets any queued handling of the change run before the database is read.
        QCoreApplication::processEvents();
        EXPECT_EQ(qnt(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(m_prompt.messages().size(), c.refused ? 1u : 0u) << c.typed.toStdString();
    }
    // Column 4 is the discount, written as a whole 10.
    model->item(0, 4)->setText(QStringLiteral("10"));
    QCoreApplication::processEvents();
    EXPECT_EQ(StockTestDb(m_att).scalar(
                  QStringLiteral("SELECT CAST(DISCOUNT_PROC AS INTEGER) FROM TBL_CHECK_LINES "
                                 "WHERE CHECK_ID = :C"),
                  {{"C", int64_t(m_invoice)}}),
              10);
    // the grid shows what the database holds after the reload
    EXPECT_EQ(model->item(0, 2)->text(), QStringLiteral("1"));
}

// A character typed outside the quantity and discount opens the search box
// with it; Enter hands the text to the stock view and closes the box.
TEST_F(TfrmRashodNakladTest, TypingOnTheNameSearchesTheStock)
{
    // The window is shown and exposed so that the search box's isVisible reflects real visibility.
    auto w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->gridLines->setFocus();
    // Column 0 is the name column, where typed characters start a search.
    w->gridLines->setCurrentIndex(w->gridLines->model()->index(0, 0));
    typeText(w->gridLines, QStringLiteral("а"));
    ASSERT_TRUE(w->edtSearch->isVisible());
    EXPECT_EQ(w->edtSearch->text(), QStringLiteral("а"));
    // Further characters go into the box after the first one, so the text sent is the first
    // character plus these.
    typeText(w->edtSearch, QStringLiteral("нальг"));
    QTest::keyClick(w->edtSearch, Qt::Key_Return);
    EXPECT_EQ(m_sent, QStringList{QStringLiteral("анальг")});
    EXPECT_FALSE(w->edtSearch->isVisible());

    // Escape drops the box without a search
    typeText(w->gridLines, QStringLiteral("б"));
    ASSERT_TRUE(w->edtSearch->isVisible());
    QTest::keyClick(w->edtSearch, Qt::Key_Escape);
    EXPECT_FALSE(w->edtSearch->isVisible());
    EXPECT_EQ(m_sent.size(), 1);

    // in the quantity column the key edits the quantity instead
    w->gridLines->setCurrentIndex(w->gridLines->model()->index(0, 2));
    // In column 2 the key goes to the quantity, so no search box opens and nothing more is sent.
    QTest::keyClicks(w->gridLines, QStringLiteral("1"));
    EXPECT_FALSE(w->edtSearch->isVisible());
    EXPECT_EQ(m_sent.size(), 1);
}

class TfrmOsnovTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
    }

    // Lists the pay-kind names as OutInvoice::payKinds reads them, so edits in the grid can be
    // checked against the database.
    QStringList names()
    {
        QStringList list;
        for (const OutInvoice::Reason &r : OutInvoice::payKinds(m_att))
            list << r.name;
        return list;
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    ScriptedPrompt m_prompt;
};

TEST_F(TfrmOsnovTest, EditsAreWrittenAtOnce)
{
    TfrmOsnov w(m_att, m_prompt);
    const QStringList before = names();
    // The grid shows one row per pay kind, and column 1 carries the name heading.
    ASSERT_EQ(w.model()->rowCount(), before.size());
    EXPECT_EQ(w.model()->headerData(1, Qt::Horizontal).toString(),
              QStringLiteral("Наименование основания"));

    // addRow appends an empty row. Setting its name inserts the kind, and column 0 then shows the
    // new ID.
    w.addRow();
    const int row = w.model()->rowCount() - 1;
    w.model()->item(row, 1)->setText(QStringLiteral("Списание (брак)"));
    EXPECT_EQ(names(), before + QStringList{QStringLiteral("Списание (брак)")});
    const int id = w.model()->item(row, 0)->text().toInt();
    EXPECT_GT(id, 0);

    // Renaming updates the same row rather than adding one: the count stays at before plus one.
    w.model()->item(row, 1)->setText(QStringLiteral("Списание (бой)"));
    EXPECT_EQ(names().last(), QStringLiteral("Списание (бой)"));
    EXPECT_EQ(names().size(), before.size() + 1);

    // an empty name is refused, the row keeps its stored name
    w.model()->item(row, 1)->setText(QString());
    EXPECT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(names().last(), QStringLiteral("Списание (бой)"));

    // deleteCurrent removes the row under the current index, which puts the list back as it was.
    w.grid->setCurrentIndex(w.model()->index(row, 1));
    w.deleteCurrent();
    EXPECT_EQ(names(), before);
}

// OK writes the edit still open; Cancel drops it.
TEST_F(TfrmOsnovTest, OkPostsAndCancelDropsThePendingEdit)
{
    const QStringList before = names();
    // Cancel runs first, then OK, each with its own window. Only the OK pass may add the name, so
    // the total grows by exactly one.
    for (const bool ok : {false, true}) {
        TfrmOsnov w(m_att, m_prompt);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.addRow();
        // addRow leaves an editor open on the new row, and that editor is the focus widget.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->setText(QStringLiteral("Подарок"));
        (ok ? w.btnOk : w.btnCancel)->click();
        EXPECT_EQ(names().contains(QStringLiteral("Подарок")), ok);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(names().size(), before.size() + 1);
}

} // namespace
