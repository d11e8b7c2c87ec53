/*
 * Widget tests of TfrmListToPrint, the window over the print queue held in TBL_NAMES_TO_PRINT.
 * SetUp seeds two lots, queues both, and writes one template inside the forms folder and one
 * outside it; the settings name one template by file name, one that is absent, and one by absolute
 * path. links() gives the window function objects in place of its settings, preview, designer and
 * log, and each call is recorded in m_previews, m_designs or m_log so tests can inspect what the
 * window would have shown. open() must run first in every test that uses m_window: it builds and
 * activates the window and requires both queued rows to be loaded. Tests act only through QTest
 * keyboard and mouse events.
 */
#include "data/GridLayoutStore.h"
#include "printing/PrintListModel.h"
#include "printing/TfrmListToPrint.h"
#include "settings/GridAppearance.h"
#include "stock/StockTestDb.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The data set the templates iterate, and the one the recording hooks read rows from.
const QString kSet = QStringLiteral("Товары для печати");
// Warning expected whenever the template a print button needs cannot be found.
const QString kNotFound =
    QStringLiteral("Печатная форма не найдена. Обратитесь в службу поддержки");

// One recorded preview or designer call: the template path, the rows of kSet, the AptName variable
// as the source returned it, and the save path, which only the designer receives.
struct Shown
{
    QString path;
    ReportSource::Rows rows;
    std::optional<QString> aptName;
    QString savePath; // the designer's
};

class TfrmListToPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        ASSERT_TRUE(m_forms.isValid());
        ASSERT_TRUE(m_elsewhere.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addName(101, QStringLiteral("Анальгин"));
        s.addName(102, QStringLiteral("Бисопролол"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        const int doc = s.addDocument(1, 3);
        StockTestDb::Lot l;
        l.document = doc;
        l.trade = 101;
        // The two lots differ only in trade name, so a row's TRADE_NAME tells which lot it came
        // from.
        first = s.addLot(l);
        l.trade = 102;
        second = s.addLot(l);
        // Both lots are queued, so the window opens with two rows.
        for (int id : {first, second})
            s.exec(QStringLiteral("INSERT INTO TBL_NAMES_TO_PRINT (PRIHOD_TOVAR_ID) VALUES (:ID)"),
                   {{"ID", int64_t(id)}});
        // The price tag template is named relative to formsFolder, while the shelf card template
        // lives outside it and is given by absolute path.
        writeFile(QDir(m_forms.path()).filePath(QStringLiteral("Ценник.html")));
        m_shelfPath = QDir(m_elsewhere.path()).filePath(QStringLiteral("Стелажка.html"));
        writeFile(m_shelfPath);

        m_settings.formsFolder = m_forms.path();
        m_settings.priceTags = QStringLiteral("Ценник.html");
        m_settings.labels = QStringLiteral("Этикетка.html"); // not there
        m_settings.shelfCards = m_shelfPath;                 // holds a folder: as it stands
        m_settings.organisation = QStringLiteral("Аптека №1");
    }

    static void writeFile(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Only the file's existence matters to these tests; the recording hooks never render its
        // content.
        f.write("{{#Товары для печати}}{{TRADE_NAME}}{{/Товары для печати}}");
    }

    ListToPrintLinks links()
    {
        ListToPrintLinks l;
        // The lambda returns m_settings at call time, so changes a test makes after open() take
        // effect at the next button click.
        l.settings = [this] { return m_settings; };
        l.preview = [this](QWidget *, const QString &path, const ReportSource &source) {
            m_previews.push_back({path, source.rows(kSet), source.variable("AptName"), {}});
            return true;
        };
        l.design = [this](QWidget *, const QString &path, const ReportSource &source,
                          const QString &savePath) {
            // Unlike preview, the design hook also records where the designer would save.
            m_designs.push_back({path, source.rows(kSet), source.variable("AptName"), savePath});
        };
        l.log = [this](const QString &line) { m_log << line; };
        return l;
    }

    void open()
    {
        m_window = std::make_unique<TfrmListToPrint>(m_att, m_prompt, links());
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        // Both queued lots must be in the list before any test goes on.
        ASSERT_EQ(m_window->list().count(), 2);
    }

    QTableView &grid() { return *m_window->DBGridEh1; }
    QModelIndex copiesOf(int row) { return grid().model()->index(row, PrintListModel::ColCopies); }
    // Counts are read from the list's rows (QNT), not from the grid's display.
    std::vector<int> copies()
    {
        std::vector<int> out;
        for (const PrintListRow &r : m_window->list().rows())
            out.push_back(r.QNT);
        return out;
    }
    // Types a text into the copies cell of a row and confirms it with Enter.
    void editCopies(int row, const QString &text)
    {
        // The cell is made current before editing, so after the edit the grid's current row is the
        // edited one.
        grid().setCurrentIndex(copiesOf(row));
        grid().edit(copiesOf(row));
        // Opening the editor moves focus to it, which is how the line edit is found.
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        editor->clear();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // the editor commits queued, and the refusal message follows queued
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    TestDatabase m_db;
    QTemporaryDir m_forms;
    QTemporaryDir m_elsewhere;
    fb::Attachment m_att;
    ScriptedPrompt m_prompt;
    ListToPrintSettings m_settings;
    QString m_shelfPath;
    std::vector<Shown> m_previews;
    std::vector<Shown> m_designs;
    QStringList m_log;
    std::unique_ptr<TfrmListToPrint> m_window;
    int first = 0, second = 0;
};

// The list shows the queue with one copy each; typed copies are taken when
// they are a count and refused with a message otherwise, the value kept; the
// four buttons change every row and the current row stays.
TEST_F(TfrmListToPrintTest, CopiesAreEditedAndChangedByTheButtons)
{
    open();
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Список для печати"));
    EXPECT_TRUE(m_window->isModal());
    EXPECT_LE(m_window->frameGeometry().width(), 1366);
    EXPECT_LE(m_window->frameGeometry().height(), 768);
    EXPECT_LE(m_window->minimumSizeHint().width(), 1366);
    EXPECT_EQ(grid().model()->data(grid().model()->index(0, PrintListModel::ColTradeName)),
              QStringLiteral("Анальгин"));
    EXPECT_EQ(grid().model()->headerData(PrintListModel::ColCopies, Qt::Horizontal),
              QStringLiteral("Кол-во этикеток"));
    EXPECT_EQ(copies(), (std::vector<int>{1, 1}));

    // keyboard only: a digit on the grid starts the edit
    grid().setFocus();
    grid().setCurrentIndex(copiesOf(1));
    QTest::keyClick(&grid(), Qt::Key_3);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits queued
    EXPECT_EQ(copies(), (std::vector<int>{1, 3}));

    // A non-number, empty text, a fraction, a negative number and a number above 9999 are each
    // refused with one warning, and the row keeps its 3.
    for (const QString &bad : {QStringLiteral("abc"), QString(), QStringLiteral("2.5"),
                               QStringLiteral("-1"), QStringLiteral("10000")}) {
        m_prompt.clear();
        editCopies(1, bad);
        EXPECT_EQ(copies(), (std::vector<int>{1, 3})) << bad.toStdString();
        ASSERT_EQ(m_prompt.messages().size(), 1u) << bad.toStdString();
        EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Warning);
        EXPECT_EQ(m_prompt.messages()[0].text,
                  QStringLiteral("Количество этикеток - целое число от 0 до 9999."));
    }
    m_prompt.clear();
    // Surrounding spaces are accepted, and zero is a valid count.
    editCopies(0, QStringLiteral(" 0 "));
    EXPECT_EQ(copies(), (std::vector<int>{0, 3}));
    EXPECT_TRUE(m_prompt.messages().empty());

    grid().setCurrentIndex(copiesOf(1));
    // Each button applies to every row and does not stop at zero: from {0, 3}, minus one gives
    // {−1, 2} and again {−2, 1}, while set one and set zero make every row equal.
    const struct
    {
        QPushButton *button;
        std::vector<int> after;
    } steps[] = {
        {m_window->btnMinusOne, {-1, 2}}, {m_window->btnMinusOne, {-2, 1}},
        {m_window->btnPlusOne, {-1, 2}},  {m_window->btnSetOne, {1, 1}},
        {m_window->btnPlusOne, {2, 2}},   {m_window->btnSetZero, {0, 0}},
    };
    for (const auto &s : steps) {
        QTest::mouseClick(s.button, Qt::LeftButton); // mouse only
        EXPECT_EQ(copies(), s.after) << s.button->text().toStdString();
        EXPECT_EQ(grid().currentIndex().row(), 1);
        // The grid shows the same value as the model after each click.
        EXPECT_EQ(grid().model()->data(copiesOf(0)).toInt(), s.after[0]);
    }
    // keyboard only: the buttons take the focus and Space
    m_window->btnPlusOne->setFocus();
    QTest::keyClick(m_window->btnPlusOne, Qt::Key_Space);
    EXPECT_EQ(copies(), (std::vector<int>{1, 1}));
    // The buttons are reachable with Tab as well as by click.
    EXPECT_TRUE(m_window->btnPlusOne->focusPolicy() & Qt::TabFocus);
}

// Each print button previews its template with one row per copy and the
// organisation name; a template that is not there gives the warning and no
// report. The current row stays.
TEST_F(TfrmListToPrintTest, PrintButtonsPreviewTheirTemplates)
{
    open();
    // With 3 copies of the first lot and 0 of the second, the preview gets three rows, all of the
    // first lot.
    m_window->list().setCopies(0, 3);
    m_window->list().setCopies(1, 0);
    grid().setCurrentIndex(copiesOf(1));

    QTest::mouseClick(m_window->btnPrintCenniki, Qt::LeftButton);
    ASSERT_EQ(m_previews.size(), 1u);
    // A bare file name is joined to formsFolder.
    EXPECT_EQ(m_previews[0].path, QDir(m_forms.path()).filePath(QStringLiteral("Ценник.html")));
    ASSERT_EQ(m_previews[0].rows.size(), 3u);
    for (const ReportSource::Row &row : m_previews[0].rows)
        EXPECT_EQ(row.value(0), QStringLiteral("Анальгин"));
    EXPECT_EQ(m_previews[0].aptName, QStringLiteral("Аптека №1"));
    EXPECT_EQ(grid().currentIndex().row(), 1);

    QTest::mouseClick(m_window->btnPrintStelag, Qt::LeftButton);
    ASSERT_EQ(m_previews.size(), 2u);
    // An absolute template path is used as it stands, and no warning is shown.
    EXPECT_EQ(m_previews[1].path, m_shelfPath);
    EXPECT_TRUE(m_prompt.messages().empty());

    // a missing file, no name, a name of a folder
    const struct
    {
        QString folder;
        QString labels;
    } missing[] = {
        {m_forms.path(), QStringLiteral("Этикетка.html")},
        {m_forms.path(), QString()},
        {m_elsewhere.path(), m_elsewhere.path()},
    };
    // The settings hook is read again on each click, so each case here changes only m_settings;
    // none of them reaches the preview hook.
    for (const auto &c : missing) {
        m_settings.formsFolder = c.folder;
        m_settings.labels = c.labels;
        m_prompt.clear();
        QTest::mouseClick(m_window->btnPrintEtiketki, Qt::LeftButton);
        ASSERT_EQ(m_prompt.messages().size(), 1u) << c.labels.toStdString();
        EXPECT_EQ(m_prompt.messages()[0].text, kNotFound);
        EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Warning);
        EXPECT_EQ(m_previews.size(), 2u);
    }
    // No button click moves the grid's current row.
    EXPECT_EQ(grid().currentIndex().row(), 1);
}

// Ctrl + right click opens the button's template in the designer; a missing
// one is made where the settings look for it. A plain right click does nothing.
TEST_F(TfrmListToPrintTest, CtrlRightClickOpensTheDesigner)
{
    open();
    // A right click without Ctrl neither previews nor opens the designer.
    QTest::mouseClick(m_window->btnPrintCenniki, Qt::RightButton);
    EXPECT_TRUE(m_designs.empty());
    EXPECT_TRUE(m_previews.empty());

    const QString priceTags = QDir(m_forms.path()).filePath(QStringLiteral("Ценник.html"));
    // An existing template opens in the designer and is saved back to the same file; both lots are
    // at one copy here, which gives two rows.
    QTest::mouseClick(m_window->btnPrintCenniki, Qt::RightButton, Qt::ControlModifier);
    ASSERT_EQ(m_designs.size(), 1u);
    EXPECT_EQ(m_designs[0].path, priceTags);
    EXPECT_EQ(m_designs[0].savePath, priceTags);
    EXPECT_EQ(m_designs[0].rows.size(), 2u);
    EXPECT_EQ(m_designs[0].aptName, QStringLiteral("Аптека №1"));

    QTest::mouseClick(m_window->btnPrintEtiketki, Qt::RightButton, Qt::ControlModifier);
    ASSERT_EQ(m_designs.size(), 2u);
    // For a missing template the designer gets no path to open, and the save path is the settings
    // name joined to formsFolder, so the template is created where printing looks for it.
    EXPECT_EQ(m_designs[1].path, QString());
    EXPECT_EQ(m_designs[1].savePath,
              QDir(m_forms.path()).filePath(QStringLiteral("Этикетка.html")));
    EXPECT_TRUE(m_previews.empty());
    EXPECT_TRUE(m_prompt.messages().empty());
}

// The clear button empties the queue in the database and closes the window.
TEST_F(TfrmListToPrintTest, ClearEmptiesTheQueueAndCloses)
{
    open();
    EXPECT_EQ(m_window->btnClear->toolTip(), QStringLiteral("Очистить список"));
    EXPECT_TRUE(m_window->btnClear->text().isEmpty());
    EXPECT_FALSE(m_window->btnClear->icon().isNull());
    QTest::mouseClick(m_window->btnClear, Qt::LeftButton);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_window->result(), QDialog::Accepted);
    // Only the queue is emptied; both lots remain in TBL_PRIHOD_DOC_LINES.
    EXPECT_EQ(StockTestDb(m_att).scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_NAMES_TO_PRINT")),
              0);
    EXPECT_EQ(
        StockTestDb(m_att).scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES")), 2);
    m_window->show();
    // Shown again after clearing, the window lists nothing.
    EXPECT_EQ(m_window->list().count(), 0);
}

// The grid's column widths the user left come back at the next opening.
TEST_F(TfrmListToPrintTest, GridLayoutIsKeptThroughTheStore)
{
    // The store works through this transaction; the layout is checked through the same store
    // without committing.
    fb::Transaction tr = m_att.startTransaction();
    GridLayoutStore store(QStringLiteral("KASSA1"));
    store.setConnection(&m_att, &tr);
    auto withStore = [&] {
        ListToPrintLinks l = links();
        // The hooks pass the window class name through to GridAppearance, which is the key the
        // stored layout is later found under.
        l.restoreGridLayout = [&](const QString &windowClass, QTableView *g) {
            GridAppearance::restore(*g, store, windowClass);
        };
        l.saveGridLayout = [&](const QString &windowClass, QTableView *g) {
            GridAppearance::save(*g, store, windowClass);
        };
        return l;
    };
    {
        TfrmListToPrint window(m_att, m_prompt, withStore());
        window.show();
        // The width must not already be 77; otherwise the second window could show 77 without
        // anything being restored.
        ASSERT_NE(window.DBGridEh1->columnWidth(PrintListModel::ColFabrName), 77);
        window.DBGridEh1->horizontalHeader()->resizeSection(PrintListModel::ColFabrName, 77);
        window.hide();
    }
    // The layout is stored under the window's class name and the grid's object name once the first
    // window is gone.
    EXPECT_FALSE(
        store.load(QStringLiteral("TfrmListToPrint"), QStringLiteral("DBGridEh1")).isEmpty());
    TfrmListToPrint again(m_att, m_prompt, withStore());
    again.show();
    EXPECT_EQ(again.DBGridEh1->columnWidth(PrintListModel::ColFabrName), 77);
}

} // namespace
