/*
 * Tests the TfrmDocs window, whose incoming tab lists invoices with their lines and whose outgoing
 * tab lists checks. Each test builds the window over a test database. A ScriptedPrompt answers its
 * questions from queued inputs, files and buttons, and records every message shown. A settable
 * clock is shared with the window. DocsLinks callbacks count the window's calls out to the rest of
 * the program. The tests drive the window through its buttons, grids, keys and public methods,
 * then check both the models and the database rows.
 */
#include "documents/TfrmDocs.h"
#include "documents/TfrmPosToChangeToDelete.h"

#include "common/Clock.h"
#include "data/ParamsStore.h"
#include "settings/TUsers.h"
#include "stock/StockTestDb.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class TfrmDocsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        // The links are stubs: the storage is always 1, the reload callbacks only count their
        // calls, and the register state is read from m_registerOn so each case can switch it.
        // returnCheck records the check ID and reports success.
        m_links.storage = [] { return 1; };
        m_links.recalcAll = [this] { ++m_recalcs; };
        m_links.refreshAll = [this] { ++m_refreshes; };
        m_links.searchReload = [this] { ++m_searches; };
        m_links.registerOn = [this] { return m_registerOn; };
        m_links.returnCheck = [this](int id) {
            m_returned.push_back(id);
            return true;
        };
    }

    // FormShow runs after the resize and loads the lists. A null params means no saved choices are
    // read or written.
    std::unique_ptr<TfrmDocs> window(ParamsStore *params = nullptr)
    {
        auto w = std::make_unique<TfrmDocs>(m_att, m_prompt, m_clock, params,
                                            QStringLiteral("KASSA1"), m_links);
        w->resize(1366, 700);
        w->FormShow();
        return w;
    }

    // Inserts a check closed at the clock's current time, with a sum of 150.5, by user 1 on
    // storage 1, and returns its new ID. The state defaults to 3. The sum appears as "150.50" in
    // the return question.
    int check(int typePay, int state = 3)
    {
        return int(StockTestDb(m_att).scalar(
            "INSERT INTO TBL_CHECK (STATE_CHECK, USER_ID, STORAGE_ID, TYPE_PAY, SUM_CHECK, "
            "DT_CLOSED) VALUES (:S, 1, 1, :P, 150.5, :DT) RETURNING ID",
            {{"S", int64_t(state)}, {"P", int64_t(typePay)}, {"DT", m_clock.now()}}));
    }

    // Finds the row whose column 0 holds key under Qt::UserRole, or returns -1 if there is none.
    // The tests use this because the check list may hold rows in any order.
    static int rowOf(const QStandardItemModel *model, int key)
    {
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->item(r, 0)->data(Qt::UserRole).toInt() == key)
                return r;
        return -1;
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    ScriptedPrompt m_prompt;
    SettableClock m_clock{QDateTime(QDate(2026, 3, 2), QTime(12, 0))};
    DocsLinks m_links;
    int m_recalcs = 0;
    int m_refreshes = 0;
    int m_searches = 0;
    bool m_registerOn = true;
    std::vector<int> m_returned;
};

} // namespace

// The load button asks for a number, then a supplier, then a file, and stops at the first empty or
// cancelled answer. Here the first click stops at the empty number, and the second stops at the
// cancelled supplier. The third click imports two lines. The line sum in column 9 is 10 × 20.5 =
// 205.00, and "x" as a quantity counts as one value written as 0.
TEST_F(TfrmDocsTest, TheLoaderAsksNumberSupplierAndFileAndShowsTheInvoice)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("nakl.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Наименование|Кол|Цена\nАнальгин|10|20,5\nЙод|x|3\n").toUtf8());
    f.close();
    auto w = window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Документы"));

    // an empty number or supplier ends it
    m_prompt.queueInput(QString());
    w->btnLoad->click();
    m_prompt.queueInput(QStringLiteral("П-15"));
    // std::nullopt stands for a cancelled input dialog, as opposed to an empty answer.
    m_prompt.queueInput(std::nullopt);
    w->btnLoad->click();
    EXPECT_EQ(w->invoices()->rowCount(), 0);

    m_prompt.queueInput(QStringLiteral("П-15"));
    m_prompt.queueInput(QStringLiteral("Протек"));
    m_prompt.queueFile(path);
    w->btnLoad->click();
    ASSERT_EQ(w->invoices()->rowCount(), 1);
    EXPECT_EQ(w->invoices()->item(0, 2)->text(), QStringLiteral("Протек"));
    EXPECT_EQ(w->invoices()->item(0, 4)->text(), QStringLiteral("П-15"));
    ASSERT_EQ(w->invoiceLines()->rowCount(), 2);
    // lines ordered by name with computed sums
    EXPECT_EQ(w->invoiceLines()->item(0, 0)->text(), QStringLiteral("Анальгин"));
    EXPECT_EQ(w->invoiceLines()->item(0, 9)->text(), QStringLiteral("205.00"));
    ASSERT_FALSE(m_prompt.messages().empty());
    const QString summary = m_prompt.messages().back().text;
    EXPECT_TRUE(summary.contains(QStringLiteral("строк 2"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("(записаны как 0): 1"))) << summary.toStdString();
    // the new supplier is in the filter box
    EXPECT_GE(w->cbSupplier->findText(QStringLiteral("Протек")), 0);
}

// Both a file of binary bytes and a file that does not exist must give a warning message and write
// nothing.
TEST_F(TfrmDocsTest, ABadFileIsRefusedWithItsReasonAndWritesNothing)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("bin.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The explicit length 16 keeps the embedded zero bytes, which would otherwise end the C string
    // early.
    f.write(QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    f.close();
    auto w = window();
    for (const QString &file : {path, dir.file(QStringLiteral("удален.csv"))}) {
        m_prompt.queueInput(QStringLiteral("1"));
        m_prompt.queueInput(QStringLiteral("Протек"));
        m_prompt.queueFile(file);
        w->btnLoad->click();
        ASSERT_FALSE(m_prompt.messages().empty());
        EXPECT_EQ(m_prompt.messages().back().icon, Prompt::Icon::Warning);
    }
    EXPECT_EQ(StockTestDb(m_att).scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC"), 0);
}

// A grid edit is written at once. The retail price of 12,50 is stored as 12.5, and column 10 shows
// 4 × 12.50 = 50.00. A non-numeric quantity gives a warning and QNT stays at 4.
TEST_F(TfrmDocsTest, EditingALineWritesAtOnceAndTheSumsFollow)
{
    StockTestDb db(m_att);
    db.addName(101, QStringLiteral("Анальгин"));
    const int doc = db.addDocument();
    const int lot = db.addLot({doc, 101, 201, Quantity(4), Money(10)});
    db.exec("UPDATE TBL_PRIHOD_DOC SET DATA_DOC = :D", {{"D", m_clock.today()}});
    auto w = window();
    ASSERT_EQ(w->invoiceLines()->rowCount(), 1);
    w->invoiceLines()->item(0, 6)->setText(QStringLiteral("12,50")); // retail price
    // processEvents lets the queued write and the grid refresh run before the row is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID AND "
                        "PRICE_ROZN = 12.5",
                        {{"ID", int64_t(lot)}}),
              1);
    EXPECT_EQ(w->invoiceLines()->item(0, 10)->text(), QStringLiteral("50.00"));
    // a bad value is refused with a message and changes nothing
    w->invoiceLines()->item(0, 2)->setText(QStringLiteral("много"));
    EXPECT_EQ(m_prompt.messages().back().icon, Prompt::Icon::Warning);
    EXPECT_EQ(
        db.scalar("SELECT QNT FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID", {{"ID", int64_t(lot)}}),
        4);
    EXPECT_FALSE(w->invoiceLines()->item(0, 4)->isEditable()); // the expiry date
}

// A filter tab is closable only while its filter is on. Closing the incoming date filter resets it
// to today but leaves it on. Moving the clock 3 days ahead and adding a check still lists one row,
// and closing the date filter lists both. Both checks have TYPE_PAY 1, so the WithoutRegister kind
// lists none, and closing it lists both again.
TEST_F(TfrmDocsTest, FilterTabsShowTheirCloseButtonsWhileOn)
{
    check(1);
    auto w = window();
    // incoming: dates start at today, so the date tab can be closed
    EXPECT_TRUE(w->filterClosable(w->tabPrihodFilter, 0));
    EXPECT_FALSE(w->filterClosable(w->tabPrihodFilter, 1));
    w->dtPrihodFrom->setDate(QDate(2026, 1, 1));
    w->closeFilter(w->tabPrihodFilter, 0);
    EXPECT_EQ(w->dtPrihodFrom->date(), m_clock.today()); // back to today, still on
    EXPECT_TRUE(w->invoiceFilter().from.has_value());

    // the checks: today's check is listed; closing the dates lists every day
    EXPECT_EQ(w->checks()->rowCount(), 1);
    m_clock.set(m_clock.now().addDays(3));
    check(1);
    w->btnRashodRefresh->click();
    EXPECT_EQ(w->checks()->rowCount(), 1);
    EXPECT_TRUE(w->filterClosable(w->tabRashodFilter, 0));
    w->closeFilter(w->tabRashodFilter, 0);
    EXPECT_FALSE(w->filterClosable(w->tabRashodFilter, 0));
    EXPECT_EQ(w->checks()->rowCount(), 2);
    // a payment kind on: closable; closed: all kinds again
    w->cbPayKind->setCurrentIndex(w->cbPayKind->findData(DocsQueries::WithoutRegister));
    EXPECT_TRUE(w->filterClosable(w->tabRashodFilter, 2));
    EXPECT_EQ(w->checks()->rowCount(), 0);
    w->closeFilter(w->tabRashodFilter, 2);
    EXPECT_EQ(w->checks()->rowCount(), 2);
}

// A return goes ahead only on Yes to the first question, then No to the second, and only while the
// register is on. Each case starts with cleared records. Only the first case reaches returnCheck,
// which is why m_searches ends at 1.
TEST_F(TfrmDocsTest, TheReturnNeedsYesThenNoAndASwitchedOnRegister)
{
    const struct
    {
        int first;
        int second;
        bool registerOn;
        bool returned;
    } cases[] = {
        {Prompt::Yes, Prompt::No, true, true},
        {Prompt::No, Prompt::No, true, false},
        {Prompt::Yes, Prompt::Yes, true, false},
        {Prompt::Yes, Prompt::No, false, false},
    };
    const int id = check(1);
    auto w = window();
    ASSERT_EQ(w->checks()->rowCount(), 1);
    for (const auto &c : cases) {
        m_returned.clear();
        m_prompt.clear();
        m_registerOn = c.registerOn;
        m_prompt.queueButton(c.first);
        if (c.first == Prompt::Yes) // a No ends it before the second question
            m_prompt.queueButton(c.second);
        ASSERT_TRUE(w->btnReturn->isEnabled());
        w->btnReturn->click();
        EXPECT_EQ(m_returned, c.returned ? std::vector<int>{id} : std::vector<int>{});
        ASSERT_FALSE(m_prompt.messages().empty());
        EXPECT_EQ(m_prompt.messages()[0].text,
                  QStringLiteral("Выполнить возврат чека №%1 на сумму 150.50?").arg(id));
        if (!c.registerOn)
            EXPECT_EQ(m_prompt.messages().back().text,
                      QStringLiteral("Для операции возврата требуется включенная ККМ"));
    }
    EXPECT_EQ(m_searches, 1); // after the return went to the register
}

// Types 1 and 2 allow a return, while type 3 is set with USE_KKM = 0 and disables it. Calling
// btnReturnClick directly on the type-3 check must still ask nothing. Only the two enabled checks
// are returned.
TEST_F(TfrmDocsTest, AChecksPaidByOtherKindsCannotBeReturned)
{
    StockTestDb(m_att).exec("UPDATE OR INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM) "
                            "VALUES (3, 'Безнал', 0)");
    const struct
    {
        int typePay;
        bool enabled;
    } cases[] = {{1, true}, {2, true}, {3, false}};
    for (const auto &c : cases) {
        StockTestDb(m_att).exec("DELETE FROM TBL_CHECK");
        check(c.typePay);
        auto w = window();
        ASSERT_EQ(w->checks()->rowCount(), 1);
        EXPECT_EQ(w->btnReturn->isEnabled(), c.enabled) << c.typePay;
        m_prompt.clear();
        m_prompt.queueButton(Prompt::Yes);
        m_prompt.queueButton(Prompt::No);
        w->btnReturnClick();
        EXPECT_EQ(m_prompt.messages().empty(), !c.enabled) << c.typePay;
    }
    EXPECT_EQ(m_returned.size(), 2u);
}

// Answering No keeps the invoice and recalculates nothing. Yes deletes it and calls recalcAll
// once. Deleting a check calls recalcAll again, and also refreshAll once.
TEST_F(TfrmDocsTest, DeletingDocumentsRecalculatesTheStock)
{
    StockTestDb db(m_att);
    db.addName(101, QStringLiteral("Анальгин"));
    const int doc = db.addDocument();
    db.addLot({doc});
    db.exec("UPDATE TBL_PRIHOD_DOC SET DATA_DOC = :D", {{"D", m_clock.today()}});
    const int id = check(1);
    auto w = window();
    ASSERT_EQ(w->invoices()->rowCount(), 1);
    m_prompt.queueButton(Prompt::No);
    w->deleteInvoice();
    EXPECT_EQ(w->invoices()->rowCount(), 1);
    EXPECT_EQ(m_recalcs, 0);
    m_prompt.queueButton(Prompt::Yes);
    w->deleteInvoice();
    EXPECT_EQ(w->invoices()->rowCount(), 0);
    EXPECT_EQ(m_recalcs, 1);

    m_prompt.queueButton(Prompt::Yes);
    w->deleteCheck();
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID", {{"ID", int64_t(id)}}), 0);
    EXPECT_EQ(m_recalcs, 2);
    EXPECT_EQ(m_refreshes, 1);
}

// The view rights show the incoming and outgoing tabs; without the edit right
// a tab's grids are read-only: typing edits no line, Ctrl+Del deletes nothing.
TEST_F(TfrmDocsTest, TheTabsAndTheirEditsFollowTheUsersRights)
{
    struct Case
    {
        const char *user;
        bool prihodView, prihodEdit, rashodView, rashodEdit;
    };
    const Case cases[] = {{"both edit", true, true, true, true},
                          {"views only", true, false, true, false},
                          {"incoming edit only", true, true, true, false},
                          {"outgoing only", false, false, true, true},
                          {"incoming only", true, true, false, false}};
    StockTestDb db(m_att);
    db.addName(101, QStringLiteral("Анальгин"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        db.exec("DELETE FROM TBL_CHECK");
        db.exec("DELETE FROM TBL_PRIHOD_DOC");
        const int doc = db.addDocument();
        const int lot = db.addLot({doc, 101, 201, Quantity(4), Money(10)});
        db.exec("UPDATE TBL_PRIHOD_DOC SET DATA_DOC = :D", {{"D", m_clock.today()}});
        const int checkId = check(1);
        UserRights rights;
        rights.EN_PRIHOD_VIEW = c.prihodView;
        rights.EN_PRIHOD_EDIT = c.prihodEdit;
        rights.EN_RASHOD_VIEW = c.rashodView;
        rights.EN_RASHOD_EDIT = c.rashodEdit;
        // Each case gets a fresh prompt, so Yes answers it does not use cannot reach the next
        // case.
        ScriptedPrompt prompt; // answers left over stay with their case
        auto w = std::make_unique<TfrmDocs>(m_att, prompt, m_clock, nullptr,
                                            QStringLiteral("KASSA1"), m_links);
        w->resize(1366, 700);
        w->applyRights(rights);
        w->show();
        w->activateWindow();
        // Key clicks need the window to be active, so the test waits for activation before
        // FormShow.
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        w->FormShow();
        EXPECT_EQ(w->pcDocs->isTabVisible(TfrmDocs::tabPrihod), c.prihodView);
        EXPECT_EQ(w->pcDocs->isTabVisible(TfrmDocs::tabRashod), c.rashodView);
        // The current tab must be a visible one even when the incoming tab is hidden.
        EXPECT_TRUE(w->pcDocs->isTabVisible(w->pcDocs->currentIndex()));

        // typing a quantity into the line grid, then Enter
        w->pcDocs->setCurrentIndex(TfrmDocs::tabPrihod);
        ASSERT_EQ(w->invoiceLines()->rowCount(), 1);
        w->gridPrihodLines->setCurrentIndex(w->invoiceLines()->index(0, 2));
        w->gridPrihodLines->setFocus();
        QTest::keyClick(w->gridPrihodLines, Qt::Key_7);
        QWidget *editor = QApplication::focusWidget();
        // An editor is open when focus has moved to a widget inside the grid other than the grid
        // itself. This happens only with the incoming edit right, and Enter then commits 7.
        const bool editing =
            editor && editor != w->gridPrihodLines && w->gridPrihodLines->isAncestorOf(editor);
        EXPECT_EQ(editing, c.prihodEdit);
        if (editing)
            QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(db.scalar("SELECT QNT FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID",
                            {{"ID", int64_t(lot)}}),
                  c.prihodEdit ? 7 : 4);

        // Ctrl+Del on each list, answered yes where a question comes
        prompt.queueButton(Prompt::Yes);
        prompt.queueButton(Prompt::Yes);
        w->gridPrihod->setCurrentIndex(w->invoices()->index(0, 0));
        w->gridPrihod->setFocus();
        QTest::keyClick(w->gridPrihod, Qt::Key_Delete, Qt::ControlModifier);
        w->pcDocs->setCurrentIndex(TfrmDocs::tabRashod);
        ASSERT_GE(rowOf(w->checks(), checkId), 0);
        w->gridRashod->setCurrentIndex(w->checks()->index(rowOf(w->checks(), checkId), 0));
        w->gridRashod->setFocus();
        QTest::keyClick(w->gridRashod, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(
            db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC WHERE ID = :ID", {{"ID", int64_t(doc)}}),
            c.prihodEdit ? 0 : 1);
        EXPECT_EQ(
            db.scalar("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID", {{"ID", int64_t(checkId)}}),
            c.rashodEdit ? 0 : 1);
        if (!c.prihodEdit && !c.rashodEdit)
            EXPECT_TRUE(prompt.messages().empty()) << prompt.texts().join('|').toStdString();
    }
}

// A serial scan while the documents window is active is the window's own
// input: on the barcode cell of an invoice line it is that line's barcode.
TEST_F(TfrmDocsTest, AScanGoesIntoTheFocusedInvoiceCell)
{
    // A scan writes the code into the focused barcode cell, which is the last column, only with
    // the incoming edit right. After EAN13 is cleared and focus is removed, a scan writes nothing.
    StockTestDb db(m_att);
    db.addName(101, QStringLiteral("Анальгин"));
    const int lot = db.addLot({db.addDocument(), 101, 201, Quantity(4), Money(10)});
    db.exec("UPDATE TBL_PRIHOD_DOC SET DATA_DOC = :D", {{"D", m_clock.today()}});
    const QString code = QStringLiteral("4601234567893");
    auto scanned = [&] {
        return db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID AND EAN13 = :C",
                         {{"ID", int64_t(lot)}, {"C", code}});
    };
    for (const bool edit : {true, false}) {
        SCOPED_TRACE(edit ? "may edit" : "read-only");
        UserRights rights;
        rights.EN_PRIHOD_VIEW = rights.EN_RASHOD_VIEW = true;
        rights.EN_PRIHOD_EDIT = edit;
        auto w = window();
        w->applyRights(rights);
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        ASSERT_EQ(w->invoiceLines()->rowCount(), 1);
        const int ean = w->invoiceLines()->columnCount() - 1; // "Штрих-код"
        w->gridPrihodLines->setCurrentIndex(w->invoiceLines()->index(0, ean));
        w->gridPrihodLines->setFocus();
        w->codeScanned(code);
        QCoreApplication::processEvents();
        EXPECT_EQ(scanned(), edit ? 1 : 0);
        // a scan with nothing of the window focused goes nowhere
        db.exec("UPDATE TBL_PRIHOD_DOC_LINES SET EAN13 = NULL");
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        w->codeScanned(code);
        QCoreApplication::processEvents();
        EXPECT_EQ(scanned(), 0);
    }
}

// The invoice's lot was sold in a check, so deleting the invoice opens the replacement dialog. The
// other document is dated yesterday, so it stays out of today's invoice list. chooseBatch offers
// the other lot as the replacement.
TEST_F(TfrmDocsTest, ASoldInvoiceOpensTheReplacementWindow)
{
    StockTestDb db(m_att);
    db.addName(101, QStringLiteral("Анальгин"));
    const int doc = db.addDocument();
    const int lot = db.addLot({doc});
    const int other = db.addLot({db.addDocument(), 101, 201, Quantity(9)});
    db.exec("UPDATE TBL_PRIHOD_DOC SET DATA_DOC = :D WHERE ID = :ID",
            {{"D", m_clock.today()}, {"ID", int64_t(doc)}});
    db.exec("UPDATE TBL_PRIHOD_DOC SET DATA_DOC = :D WHERE ID <> :ID",
            {{"D", m_clock.today().addDays(-1)}, {"ID", int64_t(doc)}});
    db.addLine(db.addCheck(3), lot, Quantity(1));
    // the chooser picks the other batch
    m_links.chooseBatch = [&](const QString &) {
        StockChoice c;
        c.row.ID = other;
        c.quantity = Quantity(1);
        return std::optional<StockChoice>(c);
    };
    auto w = window();
    ASSERT_EQ(w->invoices()->rowCount(), 1);
    bool seen = false;
    // The dialog blocks deleteInvoice, so this zero-delay timer runs inside the dialog's event
    // loop. It checks that delete is refused until a replacement is chosen.
    QTimer::singleShot(0, [&] {
        auto *dialog = w->findChild<TfrmPosToChangeToDelete *>();
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Позиции для замены"));
        ASSERT_EQ(dialog->rows().size(), 1u);
        dialog->btnDelete->click(); // nothing chosen: refused with a word
        EXPECT_FALSE(dialog->deleted());
        dialog->chooseReplacement(0);
        dialog->btnDelete->click();
        EXPECT_TRUE(dialog->deleted());
    });
    m_prompt.queueButton(Prompt::Yes);
    w->deleteInvoice();
    EXPECT_TRUE(seen);
    EXPECT_EQ(
        db.scalar("SELECT COUNT(*) FROM TBL_PRIHOD_DOC WHERE ID = :ID", {{"ID", int64_t(doc)}}), 0);
    EXPECT_EQ(m_recalcs, 1);
}

// Choices are stored under sections named after the computer, KASSA1. FormHide writes them, and
// the WithRegister kind is stored as "-2". The inner block ends the first window and store before
// the same file is reopened. The second window then restores the user and pay kind, and the check
// filter uses them.
TEST_F(TfrmDocsTest, ChoicesAndPanelHeightsAreKeptPerComputer)
{
    TempDir dir;
    check(1);
    StockTestDb(m_att).exec("UPDATE OR INSERT INTO TBL_USERS (ID, USERNAME) VALUES (5, 'Иванова')");
    {
        ParamsStore params(dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("KASSA1"));
        params.openXml();
        auto w = window(&params);
        w->cbUser->setCurrentIndex(w->cbUser->findData(5));
        w->cbPayKind->setCurrentIndex(w->cbPayKind->findData(DocsQueries::WithRegister));
        w->FormHide();
        EXPECT_EQ(
            params.read(QStringLiteral("Rashod_KASSA1"), QStringLiteral("Выбранный пользователь")),
            QStringLiteral("5"));
        EXPECT_EQ(params.read(QStringLiteral("Rashod_KASSA1"), QStringLiteral("Вид оплаты")),
                  QStringLiteral("-2"));
        EXPECT_EQ(
            params.read(QStringLiteral("Prihod_KASSA1"), QStringLiteral("Выбранный поставщик")),
            QStringLiteral("<Все поставщики>"));
        EXPECT_FALSE(
            params.read(QStringLiteral("Prihod_KASSA1"), QStringLiteral("Высота списка товаров"))
                .isEmpty());
    }
    ParamsStore params(dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("KASSA1"));
    params.openXml();
    auto w = window(&params);
    EXPECT_EQ(w->cbUser->currentData().toInt(), 5);
    EXPECT_EQ(w->cbPayKind->currentData().toInt(), DocsQueries::WithRegister);
    EXPECT_EQ(w->checkFilter().userId, 5);
}
