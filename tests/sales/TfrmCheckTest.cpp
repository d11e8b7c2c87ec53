/*
 * Drives the check window TfrmCheck through its real widgets against a test database, with
 * TfrmAssortiment wired in as its goods finder. SetUp seeds one storage and two lots with distinct
 * barcodes and prices. It builds the stock view and the window with callbacks that record log
 * lines, customer-display calls and tab-icon changes in fixture fields. It then shows the window,
 * waits until it is active and calls FormShow. The tests scan into the search line, edit grid
 * cells with F2 and Enter, and press keys and buttons. They then check the grid model, labels,
 * database rows, prompt messages and log lines. m_stockPage switches both the window and the stock
 * view between check mode and stock-page mode.
 */
#include "../stock/StockTestDb.h"
#include "common/Clock.h"
#include "sales/CheckClientPanel.h"
#include "sales/CheckLinesModel.h"
#include "sales/TfrmCheck.h"
#include "sales/TfrmSetFasovka.h"
#include "stock/TfrmAssortiment.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kAnalginEan = QStringLiteral("4600000000011");
const QString kIodEan = QStringLiteral("4600000000028");

struct Shown
{
    // One customer-display call: the line's name, its sum and the check total as text.
    QString name;
    Money sum;
    QString total;
};

// The check window with the real stock view as its goods finder.
class TfrmCheckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addName(102, QStringLiteral("Йод 5% р-р"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        StockTestDb::Lot l;
        // Both lots share one Lot value: the second reuses the document and the other fields and
        // changes only trade, barcode and price.
        l.document = s.addDocument(1, 3);
        l.ean13 = kAnalginEan;
        // analgin and iod hold the lot ids returned by addLot; the packaging test reads analgin's
        // balance by that id.
        analgin = s.addLot(l);
        l.trade = 102;
        l.ean13 = kIodEan;
        l.price = Money::fromString(QStringLiteral("55.50"));
        iod = s.addLot(l);
        m_clock.set(QDateTime(QDate(2025, 6, 1), QTime(10, 0)));

        AssortimentLinks stock;
        stock.canSell = [] { return true; };
        stock.stockPageActive = [this] { return m_stockPage; };
        // m_window is read when the lambda runs, not when it is made, so it reaches the window
        // built further down.
        stock.addPosition = [this](int id, int q, const QString &code, int hs) {
            m_window->addPosition(id, q, code, hs);
        };
        stock.log = [this](const QString &line) { m_log << line; };
        m_stock = std::make_unique<TfrmAssortiment>(
            m_att, m_prompt, m_clock, [] { return AssortimentSettings{1}; }, stock);
        m_stock->FormShow();

        TfrmCheck::Links links;
        links.stockPageActive = [this] { return m_stockPage; };
        links.log = [this](const QString &line) { m_log << line; };
        links.showOnDisplay = [this](const QString &name, Money sum, const QString &total) {
            m_shown.push_back({name, sum, total});
        };
        links.setTabIcon = [this](int index) { m_icon = index; };
        auto options = [] {
            TfrmCheck::Options o;
            o.userId = 1;
            o.userName = QStringLiteral("Иванова");
            o.storageId = 1;
            o.discountOnGnvls = false;
            return o;
        };
        m_window = std::make_unique<TfrmCheck>(m_att, m_prompt, m_clock, options, links);
        m_window->useStockView(m_stock.get());
        m_window->resize(1366, 700);
        m_window->show();
        m_window->activateWindow();
        // QApplication::focusWidget is null without an active window, so the focus checks need
        // activation; SetUp fails if activation never comes.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        m_window->FormShow();
    }

    void scan(const QString &text)
    {
        // Stands in for a scanner typing into the search line: focus, text, Return, then one event
        // pass for the work that Return queued.
        m_window->edtFindNew->setFocus();
        m_window->edtFindNew->setText(text);
        QTest::keyClick(m_window->edtFindNew, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    QTableView *grid() const { return m_window->DBGridEhCheck; }
    void select(int row, int column)
    {
        // The grid gets focus first so that later key clicks reach it.
        grid()->setFocus();
        grid()->setCurrentIndex(grid()->model()->index(row, column));
    }
    // Types a text into a grid cell as a person does: F2, the text, Enter.
    void typeIntoCell(int row, int column, const QString &text)
    {
        select(row, column);
        QTest::keyClick(grid(), Qt::Key_F2);
        // F2 opens the cell editor, which takes the focus. The ASSERTs in this void helper return
        // only from the helper, and the test then fails on its own checks.
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, grid());
        auto *line = qobject_cast<QLineEdit *>(editor);
        ASSERT_NE(line, nullptr);
        // Selecting everything makes the typed text replace the old value rather than join it.
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        settle();
    }
    // Queued work (the posted edit, the reread lines) and closed editors.
    static void settle()
    {
        QCoreApplication::processEvents();
        // processEvents alone does not delete objects queued with deleteLater outside an event
        // loop, so closed editors are destroyed here; the second pass runs whatever that released.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    QString cell(int row, int column) const
    {
        return grid()->model()->index(row, column).data().toString();
    }
    // Runs a one-value query through a fresh StockTestDb on the shared attachment.
    qint64 scalar(const QString &sql) { return StockTestDb(m_att).scalar(sql); }
    QStringList logWith(const QString &part) const { return m_log.filter(part); }

    TestDatabase m_db;
    fb::Attachment m_att;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
    std::unique_ptr<TfrmAssortiment> m_stock;
    std::unique_ptr<TfrmCheck> m_window;
    bool m_stockPage = false;
    QStringList m_log;
    std::vector<Shown> m_shown;
    // -2 means setTabIcon has not been called yet; the tests expect 0, 1 and -1.
    int m_icon = -2;
    int analgin = 0, iod = 0;
};

TEST_F(TfrmCheckTest, ScanEditDeleteAndDeferThroughTheControls)
{
    EXPECT_FALSE(m_window->btnPay->isEnabled());
    EXPECT_FALSE(m_window->btnDefer->isEnabled());
    EXPECT_EQ(m_window->CBStorage->currentData().toInt(), 1);

    scan(kAnalginEan);
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, CheckLinesModel::ColTradeName), QStringLiteral("Анальгин табл."));
    EXPECT_EQ(cell(0, CheckLinesModel::ColPriceSale), QStringLiteral("100.00"));
    // After a scan, the search line is emptied and focus goes to the grid, ready for the next
    // scan.
    EXPECT_TRUE(m_window->edtFindNew->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), grid());
    EXPECT_EQ(logWith(QStringLiteral("Find {")), QStringList{"Find {" + kAnalginEan + "}"});
    EXPECT_EQ(logWith(QStringLiteral("Добавление позиции")).size(), 1);
    EXPECT_TRUE(m_window->btnPay->isEnabled());
    EXPECT_TRUE(m_window->btnDefer->isEnabled());
    EXPECT_EQ(m_icon, 0);

    // The quantity cell, as typed; the balance is 5.
    const struct
    {
        QString typed;
        QString quantity;
        bool refused;
        QString searchLine;
    } edits[] = {
        {"2.6", "3", false, ""}, {"abc", "3", true, ""}, {"0", "1", false, ""},
        {"4", "4", false, ""},   {"-3", "1", false, ""}, {"12345", "1", false, "12345"},
    };
    // The rows run in order on the same line, each starting from the previous quantity. "2.6"
    // becomes 3. "abc" is refused with one message and keeps 3. "0" and "-3" both give 1. "4" fits
    // the balance of 5. "12345" leaves 1 and ends up in the search line.
    for (const auto &e : edits) {
        SCOPED_TRACE(e.typed.toStdString());
        m_prompt.clear();
        // Clearing the prompt and the search line makes each row's message count and search text
        // its own.
        m_window->edtFindNew->clear();
        typeIntoCell(0, CheckLinesModel::ColQntSale, e.typed);
        EXPECT_EQ(cell(0, CheckLinesModel::ColQntSale), e.quantity);
        // The database row must match the grid, which shows the edit was written through and not
        // only displayed.
        EXPECT_EQ(scalar(QStringLiteral("SELECT CAST(QNT_SALE AS INTEGER) FROM TBL_CHECK_LINES")),
                  e.quantity.toLongLong());
        EXPECT_EQ(m_prompt.messages().size(), e.refused ? 1u : 0u);
        EXPECT_EQ(m_window->edtFindNew->text(), e.searchLine);
    }
    // Six edits give four change lines: the refused "abc" and "12345", which keeps 1, log none.
    EXPECT_EQ(logWith(QStringLiteral("Изменение позиции")).size(), 4);

    // Same barcode again adds to the line; another one is a new line.
    scan(kAnalginEan);
    scan(kIodEan);
    ASSERT_EQ(grid()->model()->rowCount(), 2);
    EXPECT_EQ(cell(0, CheckLinesModel::ColQntSale), QStringLiteral("2"));
    EXPECT_EQ(m_window->lblSummCheck->text(), QStringLiteral("255.50"));
    EXPECT_EQ(m_icon, 1);

    // Delete removes the current line.
    select(1, CheckLinesModel::ColTradeName);
    // Row 1 is the iod line, so analgin remains as row 0.
    QTest::keyClick(grid(), Qt::Key_Delete);
    QCoreApplication::processEvents();
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, CheckLinesModel::ColTradeName), QStringLiteral("Анальгин табл."));
    EXPECT_EQ(logWith(QStringLiteral("Удаление позиции в чеке")).size(), 1);

    // Defer: the check goes to the deferred ones, the window starts empty.
    const int checkId = m_window->check().checkId();
    QTest::mouseClick(m_window->btnDefer, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_FALSE(m_window->btnPay->isEnabled());
    EXPECT_FALSE(m_window->btnDefer->isEnabled());
    EXPECT_EQ(m_icon, -1);
    EXPECT_EQ(StockTestDb(m_att).scalar(
                  QStringLiteral("SELECT STATE_CHECK FROM TBL_CHECK WHERE ID = :ID"),
                  {{"ID", int64_t(checkId)}}),
              2);
    EXPECT_TRUE(m_prompt.messages().empty());
}

TEST_F(TfrmCheckTest, GridKeysMoveAndStartASearch)
{
    scan(kAnalginEan);
    select(0, CheckLinesModel::ColTradeName);
    // F3 moves right from the name to quantity, then to the packaging text; F6 jumps to the
    // discount, and Return goes back to the name.
    QTest::keyClick(grid(), Qt::Key_F3);
    EXPECT_EQ(grid()->currentIndex().column(), int(CheckLinesModel::ColQntSale));
    QTest::keyClick(grid(), Qt::Key_F3);
    EXPECT_EQ(grid()->currentIndex().column(), int(CheckLinesModel::ColTextFasovka));
    QTest::keyClick(grid(), Qt::Key_F6);
    EXPECT_EQ(grid()->currentIndex().column(), int(CheckLinesModel::ColDiscountProc));
    QTest::keyClick(grid(), Qt::Key_Return);
    EXPECT_EQ(grid()->currentIndex().column(), int(CheckLinesModel::ColTradeName));

    // A letter of the Russian layout on the name column starts a new search.
    auto type = [](QWidget *w, const QString &text) {
        for (const QChar c : text) {
            // Key code 0 with only text means the grid reacts to the character itself, whatever
            // the physical key was.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    };
    type(grid(), QStringLiteral("й"));
    // The first letter moves into the search line with the cursor after it, so the letters typed
    // there continue the word.
    EXPECT_EQ(m_window->edtFindNew->text(), QStringLiteral("й"));
    EXPECT_EQ(m_window->edtFindNew->cursorPosition(), 1);
    EXPECT_EQ(QApplication::focusWidget(), m_window->edtFindNew);
    type(m_window->edtFindNew, QStringLiteral("од"));
    QTest::keyClick(m_window->edtFindNew, Qt::Key_Return);
    QCoreApplication::processEvents();
    // The typed word finds the iod goods by name, giving a second line.
    EXPECT_EQ(grid()->model()->rowCount(), 2);
    EXPECT_EQ(logWith(QStringLiteral("Find {")).last(), QStringLiteral("Find {йод}"));
}

TEST_F(TfrmCheckTest, LongTextsAndTheStockPage)
{
    // Ten thousand characters: logged, dropped, nothing else.
    const QString longText(10000, QLatin1Char('x'));
    // A 10000-character text matches nothing. It is logged whole, reaches neither the grid nor the
    // stock search, and shows no message.
    scan(longText);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_TRUE(m_window->edtFindNew->text().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), grid());
    EXPECT_EQ(logWith(QStringLiteral("Find {")), QStringList{"Find {" + longText + "}"});
    EXPECT_TRUE(m_prompt.messages().empty());
    EXPECT_EQ(m_stock->searchText(), QString());

    // A long "01..." text is a DataMatrix code: it goes to the stock search.
    const QString dm = QStringLiteral("0104600000000035215ABCDEFGHIJKLM91EE10");
    scan(dm);
    // The code goes only to the stock view's search and adds no line; one not-found line is
    // expected in the log.
    EXPECT_EQ(m_stock->searchText(), dm);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_EQ(logWith(QStringLiteral("Не найдено.")).size(), 1);

    // On the stock page a scan only filters the stock view.
    m_stockPage = true;
    scan(kIodEan);
    EXPECT_EQ(m_stock->searchText(), kIodEan);
    // Only the iod lot passes the stock filter for its barcode.
    EXPECT_EQ(m_stock->stock().table().count(), 1);
    EXPECT_EQ(grid()->model()->rowCount(), 0);
    EXPECT_FALSE(m_window->check().hasOpenCheck());

    // The scanner's slot takes the same way.
    m_stockPage = false;
    // Calling the slot directly stands in for the scanner signal; with the stock page off, it adds
    // the iod line.
    m_window->codeScanned(kIodEan);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid()->model()->rowCount(), 1);
}

TEST_F(TfrmCheckTest, CustomerDisplayGetsTheLineHalfASecondAfterAReopen)
{
    scan(kIodEan);
    EXPECT_TRUE(m_shown.empty());
    // 700 ms covers the half-second delay; nothing was shown during the scan itself.
    QTest::qWait(700);
    ASSERT_EQ(m_shown.size(), 1u);
    EXPECT_EQ(m_shown[0].name, QStringLiteral("Йод 5% р-р"));
    EXPECT_EQ(m_shown[0].sum, Money::fromString(QStringLiteral("55.50")));
    EXPECT_EQ(m_shown[0].total, QStringLiteral("55.50"));

    // An empty check sends nothing.
    QTest::mouseClick(m_window->btnDeleteAll, Qt::LeftButton);
    // The same wait after deleting all lines shows that an empty check triggers no second display
    // call.
    QTest::qWait(700);
    EXPECT_EQ(m_shown.size(), 1u);
}

TEST_F(TfrmCheckTest, PayButtonAsksForPayment)
{
    // The spy counts emissions, so one click must give exactly one payRequested.
    QSignalSpy pay(m_window.get(), &TfrmCheck::payRequested);
    scan(kIodEan);
    QTest::mouseClick(m_window->btnPay, Qt::LeftButton);
    EXPECT_EQ(pay.count(), 1);
}

} // namespace

// The packaging button opens the packaging dialog on the current line; the
// package of ten split into three parts replaces the line, and the stock
// and the work log follow.
TEST_F(TfrmCheckTest, PackagingButtonSplitsAPackage)
{
    scan(kAnalginEan);
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    select(0, CheckLinesModel::ColTradeName);
    // The prompt answers are queued before the click, so the packaging flow runs without a person;
    // the "10" matches the 1/10 expected in the name.
    m_prompt.queueButton(Prompt::Yes);
    m_prompt.queueInput(QStringLiteral("10"));
    bool opened = false;
    // The zero timer fires inside the modal loop that the click starts. Any other modal widget is
    // closed so the test cannot hang, and `opened` stays false.
    QTimer::singleShot(0, [&opened] {
        auto *d = qobject_cast<TfrmSetFasovka *>(QApplication::activeModalWidget());
        if (!d) {
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
            return;
        }
        opened = true;
        // Typing 3 as the count and pressing Return accepts the dialog.
        QTest::keyClick(d->edtCount, Qt::Key_F2);
        d->edtCount->selectAll();
        QTest::keyClicks(d->edtCount, QStringLiteral("3"));
        QTest::keyClick(d->edtCount, Qt::Key_Return);
    });
    QTest::mouseClick(m_window->btnFasovka, Qt::LeftButton);
    settle();
    ASSERT_TRUE(opened);
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, CheckLinesModel::ColTradeName), QStringLiteral("(1/10) Анальгин табл."));
    // 100.00 split into ten parts gives 10.00 each, and three parts make 30.00.
    EXPECT_EQ(cell(0, CheckLinesModel::ColPriceSale), QStringLiteral("10.00"));
    EXPECT_EQ(m_window->lblSummCheck->text(), QStringLiteral("30.00"));
    // The lot balance goes from 5 to 4: one whole package left stock to be split.
    EXPECT_EQ(StockTestDb(m_att).scalar(
                  QStringLiteral("SELECT CAST(QNT_BALANCE AS INTEGER) FROM TBL_PRIHOD_DOC_LINES "
                                 "WHERE ID = :ID"),
                  {{"ID", int64_t(analgin)}}),
              4);
    // Two add lines: one from the first scan and one from the split.
    EXPECT_EQ(logWith(QStringLiteral("Добавление позиции")).size(), 2);
    // QWidget::focusWidget keeps the window's last focused child even while the application's
    // focus is elsewhere.
    EXPECT_EQ(m_window->focusWidget(), grid()); // the window's focus, once it is active again
}

// A discount card scanned into the search line attaches its client: the name
// shows and the client's percent goes onto the lines; a card number that is
// no discount card attaches its client the same way.
TEST_F(TfrmCheckTest, AScannedCardAttachesItsClientAndDiscount)
{
    // Client 1 gets SERVER_ID 5001; the CLIENT_ID checks below expect 1, the local key.
    auto addClient = [this](qint64 id, const QString &card, int percent, const QString &name) {
        StockTestDb(m_att).exec(
            QStringLiteral("INSERT INTO TBL_CLIENTS (ID, SERVER_ID, NUM_CARD, NAME_CLIENT, "
                           "DISCOUNT_PROC, TYPE_CLIENT) VALUES (:ID, :SID, :CARD, :NAME, :P, 1)"),
            {{"ID", int64_t(id)},
             {"SID", int64_t(id + 5000)}, // the server's key differs from ours
             {"CARD", card},
             {"NAME", name},
             {"P", int64_t(percent)}});
    };
    addClient(1, QStringLiteral("2800000000017"), 5, QStringLiteral("Петров П.П."));
    // This card text is not all digits, yet it is expected to attach its client the same way.
    addClient(2, QStringLiteral("VIP-17"), 10, QStringLiteral("Кузнецова"));
    // Every lot is cleared of the GNVLS flag, and discountOnGnvls is off in the options; the
    // percent checks below rely on the line falling outside that rule.
    StockTestDb(m_att).exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET GNVLS = 0"));

    // The goods line comes first, so the client's percent is applied to an existing line.
    scan(kIodEan);
    scan(QStringLiteral("2800000000017"));
    ASSERT_EQ(grid()->model()->rowCount(), 1);
    EXPECT_EQ(m_window->clientPanel().edtClient->text(), QStringLiteral("Петров П.П."));
    EXPECT_EQ(m_window->clientPanel().client().key(), 1);
    EXPECT_EQ(cell(0, CheckLinesModel::ColDiscountProc), QStringLiteral("5.00"));
    EXPECT_EQ(StockTestDb(m_att).scalar(QStringLiteral("SELECT CLIENT_ID FROM TBL_CHECK")), 1);

    // A second card replaces both the client and the percent on the same line, and the check row
    // follows.
    scan(QStringLiteral("VIP-17"));
    EXPECT_EQ(m_window->clientPanel().edtClient->text(), QStringLiteral("Кузнецова"));
    EXPECT_EQ(cell(0, CheckLinesModel::ColDiscountProc), QStringLiteral("10.00"));
    EXPECT_EQ(StockTestDb(m_att).scalar(QStringLiteral("SELECT CLIENT_ID FROM TBL_CHECK")), 2);
}
