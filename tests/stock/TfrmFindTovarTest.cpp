/*
 * Drives the stock chooser window through real key and mouse events. The fixture builds one window
 * wired to a ScriptedPrompt, a settable clock, a params store in a temporary folder, and search
 * and log callbacks that record what they receive. run() queues the test steps on a zero-delay
 * timer before calling the blocking choose(), so the steps act while the chooser is shown. A
 * chooser still up afterwards is closed with Esc and flagged in stillOpen. The last test checks
 * the model's colour, background and font roles without any window.
 */
#include "common/Clock.h"
#include "data/ParamsStore.h"
#include "stock/FindTovarModel.h"
#include "stock/TfrmFindTovar.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every row gets the same maker and price, and the lower-case name is derived from name. The
// balance text is parsed as Latin-1, so "0.5" uses a dot. A nonzero hsId marks the row; row 13
// with 77 is the one the tests expect to be refused.
StockRow stockRow(int id, const QString &name, const char *balance, int hsId = 0)
{
    StockRow r;
    r.ID = id;
    r.TRADE_NAME = name;
    r.TRADE_NAME_LOWER = name.toLower();
    r.FABR_NAME = QStringLiteral("Фармстандарт");
    r.PRICE_ROZN = Money::fromString(QStringLiteral("125.50"));
    r.QNT_BALANCE = Quantity::fromString(QString::fromLatin1(balance));
    r.HS_ID = hsId;
    return r;
}

// Parses expected quantities the same way stockRow parses balances, so they compare with a choice
// by Quantity equality.
Quantity qty(const char *text)
{
    return Quantity::fromString(QString::fromLatin1(text));
}

class FindTovarTest : public ::testing::Test
{
protected:
    // The store is opened before the window is made, because the window is given a pointer to it.
    FindTovarTest()
    {
        params.openXml();
        frm = makeWindow();
    }
    // The fixture owns frm; a test that replaces the window deletes the old one first and assigns
    // the new one here.
    ~FindTovarTest() override { delete frm; }

    TfrmFindTovar *makeWindow()
    {
        TfrmFindTovar::Links links;
        // Each search text is recorded, and the answer is whatever searchResult holds at that
        // moment, so a test sets it before run().
        links.search = [this](const QString &text) {
            searches << text;
            return searchResult;
        };
        links.log = [this](const QString &line) { logLines << line; };
        // "KASSA1" is the same computer name the params store gets; the place test expects it at
        // the end of placeItem().
        return new TfrmFindTovar(prompt, clock, {}, &params, QStringLiteral("KASSA1"), links);
    }

    // Runs the chooser over the rows; `steps` act while it is up. A chooser
    // still open after them is closed with Esc so no test hangs.
    std::optional<StockChoice> run(const std::vector<StockRow> &rows,
                                   const std::function<void()> &steps)
    {
        // A zero-delay timer fires only once choose() is turning the event loop, so the steps run
        // against the shown chooser rather than before it opens.
        QTimer::singleShot(0, frm, [this, steps] {
            frm->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(frm));
            steps();
            QTest::qWait(20); // the queued steps of the window
            // Tests of accepted choices expect stillOpen false; tests of refused choices expect
            // true, showing the window stayed up after the steps.
            if (frm->isVisible()) {
                stillOpen = true;
                QTest::keyClick(frm->DBGridEh1, Qt::Key_Escape);
            }
        });
        // This search text is what the first test expects to find in edtFind.
        return frm->choose(QStringLiteral("анальгин"), rows);
    }

    // By default the editable quantity cell is selected; tests that choose by Enter, button or
    // double click pass ColTradeName instead.
    void selectRow(int row, int column = FindTovarModel::ColSelected)
    {
        frm->DBGridEh1->setCurrentIndex(frm->DBGridEh1->model()->index(row, column));
    }

    // Types into the "Выбрать" cell of a row and commits with Enter.
    void typeQuantity(int row, const QString &text)
    {
        // Only the first character goes to the grid, which opens the cell editor. The rest goes to
        // the visible QLineEdit found among the grid's children. For "2,5", "2" opens the editor
        // and ",5" is typed into it.
        selectRow(row);
        frm->DBGridEh1->setFocus();
        QTest::keyClicks(frm->DBGridEh1, text.left(1));
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : frm->DBGridEh1->findChildren<QLineEdit *>()) {
            if (e->isVisible())
                editor = e;
        }
        // A failed ASSERT here leaves only this helper; the calling test keeps running and then
        // fails its own checks.
        ASSERT_NE(editor, nullptr) << "no editor opened";
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QTest::qWait(20); // the editor closes, then the window takes the quantity
    }

    // Row 14 has a zero balance and is hidden, leaving three shown. Row 12 holds less than one
    // package. Row 13 is marked.
    const std::vector<StockRow> rows{
        stockRow(11, QStringLiteral("Анальгин таб. 500мг №10"), "5"),
        stockRow(12, QStringLiteral("Анальгин таб. 500мг №20"), "0.5"),
        stockRow(13, QStringLiteral("Анальгин-Хинин"), "1", 77),
        stockRow(14, QStringLiteral("Анальгин амп."), "0"),
    };

    // dir must be declared before params, because members are built in declaration order and
    // params takes its file path from dir.
    TempDir dir;
    ParamsStore params{dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("KASSA1")};
    ScriptedPrompt prompt;
    SettableClock clock;
    QStringList searches;
    QStringList logLines;
    std::vector<StockRow> searchResult;
    TfrmFindTovar *frm = nullptr;
    // run() only ever sets this to true, so looping tests reset it before each case.
    bool stillOpen = false;
};

TEST_F(FindTovarTest, ShowsOnlyRowsWithABalanceUnderItsCaption)
{
    run(rows, [this] {
        EXPECT_EQ(frm->windowTitle(), QStringLiteral("Подбор товара"));
        EXPECT_EQ(frm->edtFind->text(), QStringLiteral("анальгин"));
        const QAbstractItemModel *m = frm->DBGridEh1->model();
        // Four rows go in and the one with a zero balance drops out, leaving 3.
        ASSERT_EQ(m->rowCount(), 3);
        for (int r = 0; r < 3; ++r)
            EXPECT_NE(m->index(r, FindTovarModel::ColTradeName).data().toString(),
                      QStringLiteral("Анальгин амп."));
        EXPECT_EQ(m->headerData(FindTovarModel::ColSelected, Qt::Horizontal).toString(),
                  QStringLiteral("Выбрать"));
        // nothing chosen is drawn empty; only the quantity can be edited
        EXPECT_EQ(m->index(0, FindTovarModel::ColSelected).data().toString(), QString());
        // Each column is checked, so any column other than ColSelected that became editable would
        // fail.
        for (int c = 0; c < FindTovarModel::ColumnCount; ++c)
            EXPECT_EQ(bool(m->flags(m->index(0, c)) & Qt::ItemIsEditable),
                      c == FindTovarModel::ColSelected)
                << c;
    });
}

// Choosing without typing takes one package, or the whole balance when it is smaller. Row 0 holds
// 5 and gives 1; row 1 holds 0.5 and gives 0.5.
TEST_F(FindTovarTest, EnterTheButtonOrADoubleClickTakeOnePackageOrTheWholeSmallerBalance)
{
    struct Case
    {
        const char *how;
        int row;
        int id;
        const char *quantity;
    };
    const Case cases[] = {
        {"enter", 0, 11, "1"},
        {"enter", 1, 12, "0.5"},
        {"button", 0, 11, "1"},
        {"double click", 1, 12, "0.5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.how) + " on row " + std::to_string(c.row));
        // Reset here because a case whose chooser closes would otherwise still show a true left by
        // an earlier case.
        stillOpen = false;
        const auto choice = run(rows, [&] {
            selectRow(c.row, FindTovarModel::ColTradeName);
            const std::string how = c.how;
            if (how == "enter") {
                QTest::keyClick(frm->DBGridEh1, Qt::Key_Return);
            } else if (how == "button") {
                QTest::mouseClick(frm->btnChoose, Qt::LeftButton);
            } else {
                QWidget *vp = frm->DBGridEh1->viewport();
                const QRect cell = frm->DBGridEh1->visualRect(frm->DBGridEh1->currentIndex());
                // the view takes a double click only on the cell it was pressed on
                QTest::mouseClick(vp, Qt::LeftButton, {}, cell.center());
                QTest::mouseDClick(vp, Qt::LeftButton, {}, cell.center());
            }
        });
        EXPECT_FALSE(stillOpen);
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->row.ID, c.id);
        EXPECT_EQ(choice->quantity, qty(c.quantity));
        EXPECT_EQ(choice->row.HS_ID, 0);
        EXPECT_EQ(frm->result(), QDialog::Accepted);
    }
    // None of the four ways of choosing may show any message.
    EXPECT_TRUE(prompt.messages().empty());
}

TEST_F(FindTovarTest, EscCancelsAndClearsTheLastChoice)
{
    // Both runs use the same window; the Esc in the second run must also clear the choice() left
    // by the first.
    auto first = run(rows, [this] { QTest::keyClick(frm->DBGridEh1, Qt::Key_Return); });
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(frm->choice().has_value());
    auto second = run(rows, [this] { QTest::keyClick(frm->DBGridEh1, Qt::Key_Escape); });
    EXPECT_FALSE(stillOpen);
    EXPECT_FALSE(second.has_value());
    EXPECT_FALSE(frm->choice().has_value());
    EXPECT_EQ(frm->result(), QDialog::Rejected);
}

TEST_F(FindTovarTest, ATypedQuantityWithinTheBalanceCompletesTheChoice)
{
    struct Case
    {
        const char *typed;
        const char *quantity;
    };
    // A comma is taken as the decimal point ("2,5" gives 2.5). "5" equals row 0's whole balance
    // and is accepted as the upper bound.
    for (const Case c : {Case{"3", "3"}, Case{"2,5", "2.5"}, Case{"2.6", "2.6"}, Case{"5", "5"}}) {
        SCOPED_TRACE(c.typed);
        const auto choice = run(rows, [&] { typeQuantity(0, QString::fromLatin1(c.typed)); });
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->row.ID, 11);
        EXPECT_EQ(choice->quantity, qty(c.quantity));
    }
}

TEST_F(FindTovarTest, ABadQuantityIsResetToNothingWithAReasonAndTheChooserStaysOpen)
{
    struct Case
    {
        QString typed;
        QString hint; // a part of the reason shown; empty: no reason
    };
    // "1e9" shows exponent notation is not read as a quantity. "0" is cleared with no reason
    // shown. "5,0001" exceeds the balance of 5 by the smallest step and is refused like 12345.
    const Case cases[] = {
        {QStringLiteral("abc"), QStringLiteral("не количество")},
        {QStringLiteral("1e9"), QStringLiteral("не количество")},
        {QStringLiteral("-3"), QStringLiteral("больше нуля")},
        {QStringLiteral("0"), QString()},
        {QStringLiteral("12345"), QStringLiteral("на остатке только 5")},
        {QStringLiteral("5,0001"), QStringLiteral("на остатке только 5")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        stillOpen = false;
        QString hint;
        QString cell;
        const auto choice = run(rows, [&] {
            typeQuantity(0, c.typed);
            hint = frm->lblHint->text();
            // The hint and cell are read inside the steps, while the chooser is still up, because
            // run() closes it with Esc afterwards.
            cell = frm->DBGridEh1->model()->index(0, FindTovarModel::ColSelected).data().toString();
        });
        EXPECT_TRUE(stillOpen);
        EXPECT_FALSE(choice.has_value());
        // A refused quantity leaves the cell empty rather than keeping the typed text.
        EXPECT_EQ(cell, QString());
        if (c.hint.isEmpty())
            EXPECT_EQ(hint, QString());
        else
            EXPECT_TRUE(hint.contains(c.hint)) << hint.toStdString();
    }
    EXPECT_TRUE(prompt.messages().empty());
}

TEST_F(FindTovarTest, AMarkedRowIsRefusedWithTheWarningHoweverItIsChosen)
{
    // Three routes reach the marked row 2: Enter on its quantity cell, typing a quantity, and the
    // button from its name cell.
    const std::vector<std::function<void()>> ways = {
        [this] {
            selectRow(2);
            QTest::keyClick(frm->DBGridEh1, Qt::Key_Return);
        },
        [this] { typeQuantity(2, QStringLiteral("1")); },
        [this] {
            selectRow(2, FindTovarModel::ColTradeName);
            QTest::mouseClick(frm->btnChoose, Qt::LeftButton);
        },
    };
    for (size_t i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        // Both recorders are cleared so each route is checked for exactly one warning and exactly
        // one log line.
        prompt.clear();
        logLines.clear();
        stillOpen = false;
        const auto choice = run(rows, ways[i]);
        EXPECT_TRUE(stillOpen);
        EXPECT_FALSE(choice.has_value());
        ASSERT_EQ(prompt.messages().size(), 1u);
        EXPECT_EQ(prompt.messages()[0].caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(prompt.messages()[0].text,
                  QStringLiteral("Вы пытаетесь выбрать вручную маркированный товар. "
                                 "Воспользуйтесь сканером."));
        EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Warning);
        EXPECT_EQ(logLines,
                  QStringList({QStringLiteral("Попытка выбора маркированного товара вручную.")}));
    }
}

TEST_F(FindTovarTest, ItsSearchBoxSearchesTheStockViewAndShowsTheNewRows)
{
    // Of the two rows found, one has a zero balance, so the grid should show a single row.
    searchResult = {stockRow(21, QStringLiteral("Аспирин"), "2"),
                    stockRow(22, QStringLiteral("Аспирин С"), "0")};
    const auto choice = run(rows, [this] {
        frm->edtFind->setFocus();
        // Blank text searches nothing and keeps the three rows. The later text reaches the search
        // trimmed of its spaces.
        frm->edtFind->setText(QStringLiteral("   "));
        QTest::keyClick(frm->edtFind, Qt::Key_Return);
        EXPECT_TRUE(searches.isEmpty());
        EXPECT_EQ(frm->DBGridEh1->model()->rowCount(), 3);
        frm->edtFind->setText(QStringLiteral("  аспирин "));
        QTest::keyClick(frm->edtFind, Qt::Key_Return);
        EXPECT_EQ(searches, QStringList({QStringLiteral("аспирин")}));
        // Enter in the box searched and did not choose; the grid has the focus
        EXPECT_TRUE(frm->isVisible());
        EXPECT_TRUE(frm->DBGridEh1->hasFocus());
        ASSERT_EQ(frm->DBGridEh1->model()->rowCount(), 1);
        QTest::keyClick(frm->DBGridEh1, Qt::Key_Return);
    });
    ASSERT_TRUE(choice.has_value());
    EXPECT_EQ(choice->row.ID, 21);
}

TEST_F(FindTovarTest, ItsPlaceIsKeptPerComputerAndBroughtOntoTheScreen)
{
    // The geometry is set while the chooser is open; it is read back from params after run() has
    // closed it with Esc.
    run(rows, [this] { frm->setGeometry(40, 30, 500, 400); });
    EXPECT_EQ(frm->placeItem(), QStringLiteral("Окно_подбора_товараKASSA1"));
    EXPECT_EQ(params.read(frm->placeItem(), QStringLiteral("Левая_позиция")), QStringLiteral("40"));
    EXPECT_EQ(params.read(frm->placeItem(), QStringLiteral("Верхняя_позиция")),
              QStringLiteral("30"));
    EXPECT_EQ(params.read(frm->placeItem(), QStringLiteral("Ширина")), QStringLiteral("500"));
    EXPECT_EQ(params.read(frm->placeItem(), QStringLiteral("Высота")), QStringLiteral("400"));

    delete frm;
    // A fresh window on the same params store must come up in the saved place.
    frm = makeWindow();
    QRect shown;
    run(rows, [&] { shown = frm->geometry(); });
    EXPECT_EQ(shown, QRect(40, 30, 500, 400));

    // kept from a bigger screen: the window still fits this one
    params.write(frm->placeItem(), QStringLiteral("Левая_позиция"), QStringLiteral("3000"));
    params.write(frm->placeItem(), QStringLiteral("Ширина"), QStringLiteral("5000"));
    run(rows, [&] { shown = frm->frameGeometry(); });
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(screen.contains(shown)) << shown.x() << " " << shown.width();
}

// Today and expiryMonths set the expiry window: the first row's date falls inside three months and
// gets the expiry foreground, while the third row's date is beyond it and gets none. The second
// row has a nonzero HS_ID and gets the marked background. The bonus callback colours only ID 3.
TEST(FindTovarModelTest, CurrentRowBoldExpiryFontMarkedAndBonusBackgrounds)
{
    FindTovarModel m;
    FindTovarModel::Colours colours;
    colours.today = QDate(2026, 1, 15);
    colours.expiryMonths = 3;
    colours.bonus = [](const StockRow &r) {
        return r.ID == 3 ? std::optional<QColor>(QColor(1, 2, 3)) : std::nullopt;
    };
    m.setColours(colours);
    std::vector<StockRow> rows{stockRow(1, QStringLiteral("А"), "1"),
                               stockRow(2, QStringLiteral("Б"), "1", 5),
                               stockRow(3, QStringLiteral("В"), "1")};
    rows[0].GDATE = QDate(2026, 4, 1); // within three months
    rows[2].GDATE = QDate(2026, 6, 1); // beyond
    m.setRows(rows);
    // Only the current row is bold; moving the current row to 0 moves the bold font with it.
    m.setCurrentRow(1);
    auto at = [&m](int r, int role) { return m.index(r, FindTovarModel::ColTradeName).data(role); };
    EXPECT_EQ(at(0, Qt::ForegroundRole).value<QColor>(), colours.expiry);
    EXPECT_FALSE(at(2, Qt::ForegroundRole).isValid());
    EXPECT_EQ(at(1, Qt::BackgroundRole).value<QColor>(), colours.marked);
    EXPECT_EQ(at(2, Qt::BackgroundRole).value<QColor>(), QColor(1, 2, 3));
    EXPECT_FALSE(at(0, Qt::BackgroundRole).isValid());
    EXPECT_TRUE(at(1, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(at(0, Qt::FontRole).isValid());
    m.setCurrentRow(0);
    EXPECT_TRUE(at(0, Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(at(1, Qt::FontRole).isValid());
}

} // namespace
