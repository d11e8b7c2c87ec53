/*
 * Tests the grid-layout editor, the action chooser and the grid context menu against a small
 * three-column table. TestGrid builds that table, and GridAppearance::take reads its layout back.
 * The editor is filled with a layout and returns the edited one through result(). Menu tests open
 * the editor with mnuEditLayout, which runs modally, so whenModalOpens arms a zero-delay timer
 * that acts on the active modal widget inside its loop. typeIntoCell types into a cell's editor
 * key by key. The last test checks fitWidths on plain numbers.
 */
#include "PrintGridLayout.h"
#include "PrintQt.h"
#include "settings/GridAppearance.h"
#include "settings/GridConfigMenu.h"
#include "settings/TfrmEditTableProperties.h"
#include "settings/TfrmListActions.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Object name given to the test grid view.
const QString kGrid = QStringLiteral("DBGridEhTest");

// Three columns, with PRICE between the name and the quantity and two rows; each header carries a
// caption and, under FieldNameRole, the field name.
struct TestGrid
{
    TestGrid()
    {
        const char *fields[][2] = {
            {"TRADE_NAME", "Товар|Наименование"}, {"PRICE", "Цена"}, {"QNT", "Количество"}};
        model.setColumnCount(3);
        model.setRowCount(2);
        for (int i = 0; i < 3; ++i) {
            model.setHeaderData(i, Qt::Horizontal, QString::fromUtf8(fields[i][1]));
            model.setHeaderData(i, Qt::Horizontal, QString::fromLatin1(fields[i][0]),
                                GridAppearance::FieldNameRole);
        }
        view.setObjectName(kGrid);
        view.setModel(&model);
        // With no stretch on the last section, section sizes keep the widths the tests set, such
        // as 123.
        view.horizontalHeader()->setStretchLastSection(false);
        view.resize(700, 300);
        // designed with single rows
        view.verticalHeader()->setDefaultSectionSize(
            GridAppearance::rowHeight(view.fontMetrics().height(), false));
        view.show();
    }
    QStandardItemModel model;
    QTableView view;
};

// Runs `step` on the modal dialog as soon as it is open.
template <typename Dialog> void whenModalOpens(const std::function<void(Dialog &)> &step)
{
    // The timer fires once the modal loop is running. A missing dialog fails the assertion and
    // returns before step runs.
    QTimer::singleShot(0, [step] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        step(*dialog);
    });
}

void typeIntoCell(QTableWidget *grid, int row, int col, const QString &text)
{
    grid->setCurrentCell(row, col);
    grid->edit(grid->currentIndex());
    // the cell's editor; a spin box types through its line edit
    const QList<QLineEdit *> editors = grid->viewport()->findChildren<QLineEdit *>();
    ASSERT_FALSE(editors.isEmpty());
    QLineEdit *editor = editors.back();
    // Ctrl+A selects the old text so the typed text replaces it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    // keys as a Russian keyboard types them (QTest knows only Latin keys)
    for (const QChar c : text) {
        // Each character goes as a key event with text only and no key code.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
    }
}

TEST(TfrmEditTableProperties, ShowsTheLayoutAndGivesItBackUnchanged)
{
    TestGrid grid;
    GridLayout layout = GridAppearance::take(grid.view);
    // Buttons, format and visibility are set away from the defaults so the round trip covers them.
    layout.columns[0].buttons = {QStringLiteral("Action1"), QStringLiteral("Action2")};
    layout.columns[1].format = QStringLiteral("0.00");
    layout.columns[2].visible = false;
    TfrmEditTableProperties editor({});
    editor.fill(layout, {QStringLiteral("TRADE_NAME"), QStringLiteral("PRICE")});
    editor.show();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Редактор свойств таблицы"));
    EXPECT_EQ(editor.btnOk->text(), QStringLiteral("Применить изменения"));
    EXPECT_EQ(editor.btnCancel->text(), QStringLiteral("Отменить изменения"));
    EXPECT_EQ(editor.gridColumns->horizontalHeaderItem(0)->text(), QStringLiteral("№ п/п"));
    EXPECT_EQ(editor.gridColumns->rowCount(), 3);
    EXPECT_EQ(editor.gridColumns->item(0, TfrmEditTableProperties::colButtons)->text(),
              QStringLiteral(",Action1,Action2,"));
    // The dialog must fit a 1366 by 768 screen.
    EXPECT_LE(editor.frameGeometry().width(), 1366);
    EXPECT_LE(editor.frameGeometry().height(), 768);
    GridLayout expected = layout;
    // Only the font name may be changed, by the font box.
    expected.fontName = editor.cbFontName->currentText(); // see the font names test
    EXPECT_EQ(editor.result(), expected);
}

// The font box shows an installed family by its own name and any other name
// as "Times New Roman", and the layout gets back what the box shows.
TEST(TfrmEditTableProperties, TheFontBoxShowsInstalledNamesOnly)
{
    const QStringList installed = QFontDatabase::families();
    ASSERT_FALSE(installed.isEmpty());
    const QString tnr = QStringLiteral("Times New Roman");
    const struct
    {
        QString name;
        QString shown;
    } cases[] = {
        {installed.first(), installed.first()},
        {installed.last(), installed.last()},
        // a generic name fontconfig matches to some family is not installed
        {QStringLiteral("Sans Serif"), installed.contains("Sans Serif") ? "Sans Serif" : tnr},
        {QStringLiteral("Нет такого шрифта"), tnr},
        {QString(), tnr},
    };
    TestGrid grid;
    for (const auto &c : cases) {
        GridLayout layout = GridAppearance::take(grid.view);
        layout.fontName = c.name;
        TfrmEditTableProperties editor({});
        editor.fill(layout, {});
        EXPECT_EQ(editor.cbFontName->currentText(), c.shown) << c.name.toStdString();
        EXPECT_EQ(editor.result().fontName, c.shown) << c.name.toStdString();
    }
}

// Edits typed into the editor reach the grid on "Применить изменения";
// "Отменить изменения" leaves the grid as it was.
TEST(TfrmEditTableProperties, ConfirmedEditsAreAppliedAndCancelledOnesAreNot)
{
    TestGrid grid;
    GridConfigMenu menu(grid.view, {});
    const GridLayout before = GridAppearance::take(grid.view);

    // A cancel after typing a caption and a width must leave the layout equal to before.
    whenModalOpens<TfrmEditTableProperties>([](TfrmEditTableProperties &d) {
        typeIntoCell(d.gridColumns, 1, TfrmEditTableProperties::colCaption, "Цена, руб.");
        typeIntoCell(d.gridColumns, 1, TfrmEditTableProperties::colWidth, "123");
        QTest::mouseClick(d.btnCancel, Qt::LeftButton);
    });
    menu.mnuEditLayout->trigger();
    EXPECT_EQ(GridAppearance::take(grid.view), before);

    whenModalOpens<TfrmEditTableProperties>([](TfrmEditTableProperties &d) {
        typeIntoCell(d.gridColumns, 1, TfrmEditTableProperties::colCaption, "Цена, руб.");
        typeIntoCell(d.gridColumns, 1, TfrmEditTableProperties::colWidth, "123");
        // Moving row 2 up puts the quantity before the price, swapping visual indexes 1 and 2.
        d.gridColumns->setCurrentCell(2, TfrmEditTableProperties::colCaption);
        QTest::mouseClick(d.btnUp, Qt::LeftButton); // the quantity before the price
        // on the box itself: the stretched widget is wider than box and text
        QTest::mouseClick(d.cbDoubleHeight, Qt::LeftButton, {},
                          QPoint(5, d.cbDoubleHeight->height() / 2));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    menu.mnuEditLayout->trigger();
    const QHeaderView *h = grid.view.horizontalHeader();
    // Column 1 gets the typed caption and width.
    EXPECT_EQ(grid.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Цена, руб."));
    EXPECT_EQ(h->sectionSize(1), 123);
    EXPECT_EQ(h->visualIndex(2), 1);
    EXPECT_EQ(h->visualIndex(1), 2);
    EXPECT_TRUE(GridAppearance::take(grid.view).doubleHeight);
}

// A new general font size carries over to the columns that had the old one.
TEST(TfrmEditTableProperties, GeneralFontSizeCarriesOverToColumnsThatHadIt)
{
    TestGrid grid;
    GridLayout layout = GridAppearance::take(grid.view);
    // The general size 11 matches columns 0 and 2; column 1 has 9.
    layout.fontSize = 11;
    layout.columns[0].fontSize = 11;
    layout.columns[1].fontSize = 9;
    layout.columns[2].fontSize = 11;
    TfrmEditTableProperties editor({});
    editor.fill(layout, {});
    editor.show();
    editor.edtFontSize->setFocus();
    // The Up arrow raises 11 to 12. Columns at 11 follow to 12, and column 1 stays at 9.
    QTest::keyClick(editor.edtFontSize, Qt::Key_Up);
    const GridLayout edited = editor.result();
    EXPECT_EQ(edited.fontSize, 12);
    EXPECT_EQ(edited.columns[0].fontSize, 12);
    EXPECT_EQ(edited.columns[1].fontSize, 9);
    EXPECT_EQ(edited.columns[2].fontSize, 12);
}

TEST(TfrmListActions, ChecksTheChosenAndGivesTheirNamesInListOrder)
{
    QWidget owner;
    const char *names[][2] = {{"Action1", "&Расфасовать товар"},
                              {"ActionBarCodeEdit", "Изменение штрих кода"},
                              {"Action2", "Добавить в список для печати"}};
    QList<QAction *> actions;
    for (const auto &n : names) {
        auto *a = new QAction(QString::fromUtf8(n[1]), &owner);
        a->setObjectName(QString::fromLatin1(n[0]));
        actions << a;
    }
    TfrmListActions chooser;
    // Only Action2 in the list matches an action's object name, since Action names none, so
    // chosen() gives ,Action2,. The & in the first text is not shown.
    chooser.fill(actions, QStringLiteral(",Action2,Action,"));
    EXPECT_EQ(chooser.windowTitle(), QStringLiteral("Доступные действия"));
    ASSERT_EQ(chooser.lstActions->count(), 3);
    EXPECT_EQ(chooser.lstActions->item(0)->text(), QStringLiteral("Расфасовать товар"));
    EXPECT_EQ(chooser.lstActions->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(chooser.lstActions->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(chooser.chosen(), QStringLiteral(",Action2,"));

    // the editor's button cell opens the chooser; its choice reaches the grid
    TestGrid grid;
    // The grid gets owner as its parent, the same widget that holds these actions.
    grid.view.setParent(&owner);
    GridConfigMenu menu(grid.view, {});
    // The outer step arms the chooser's timer before Return opens the chooser, so that timer fires
    // inside the chooser's modal loop, nested in the editor's.
    whenModalOpens<TfrmEditTableProperties>([](TfrmEditTableProperties &d) {
        whenModalOpens<TfrmListActions>([](TfrmListActions &list) {
            // Space checks the first two actions; the third stays unchecked.
            list.lstActions->setCurrentRow(0);
            QTest::keyClick(list.lstActions, Qt::Key_Space);
            list.lstActions->setCurrentRow(1);
            QTest::keyClick(list.lstActions, Qt::Key_Space);
            EXPECT_EQ(list.chosenCount(), 2);
            QTest::mouseClick(list.btnOk, Qt::LeftButton);
        });
        QTableWidget *g = d.gridColumns;
        // Return on the PRICE row's button cell opens the chooser, and its choice comes back as
        // ,Action1,ActionBarCodeEdit,.
        g->setCurrentCell(1, TfrmEditTableProperties::colButtons);
        QTest::keyClick(g, Qt::Key_Return);
        EXPECT_EQ(g->item(1, TfrmEditTableProperties::colButtons)->text(),
                  QStringLiteral(",Action1,ActionBarCodeEdit,"));
        QTest::mouseClick(d.btnOk, Qt::LeftButton);
    });
    menu.mnuEditLayout->trigger();
    const GridLayout applied = GridAppearance::take(grid.view);
    // Only column 1 gets the buttons.
    EXPECT_EQ(applied.columns[1].buttons,
              QStringList({QStringLiteral("Action1"), QStringLiteral("ActionBarCodeEdit")}));
    EXPECT_TRUE(applied.columns[0].buttons.isEmpty());
}

TEST(GridConfigMenu, ListsTheColumnsAndTogglesThem)
{
    TestGrid grid;
    GridConfigMenu menu(grid.view, {});
    // Hiding column 2 before the menu shows leaves its entry unchecked.
    grid.view.horizontalHeader()->setSectionHidden(2, true);
    // Emitting aboutToShow fills the menu with one checkable entry per column, a separator, then
    // three layout actions.
    emit menu.aboutToShow();
    QStringList captions;
    for (QAction *a : menu.actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(captions, QStringList({"Наименование", "Цена", "Количество", "-", "Настройка таблицы",
                                     "Автоподбор ширины колонок", "Двойная высота строк"}));
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[2]->isChecked());
    // Triggering an entry flips its column's hidden state either way.
    menu.actions()[0]->trigger();
    EXPECT_TRUE(grid.view.horizontalHeader()->isSectionHidden(0));
    menu.actions()[2]->trigger();
    EXPECT_FALSE(grid.view.horizontalHeader()->isSectionHidden(2));

    EXPECT_FALSE(menu.mnuDoubleHeight->isChecked());
    // Double height also sets the default row height to the double-row value of rowHeight.
    menu.mnuDoubleHeight->trigger();
    EXPECT_TRUE(GridAppearance::take(grid.view).doubleHeight);
    const int fontHeight = grid.view.fontMetrics().height();
    EXPECT_EQ(grid.view.verticalHeader()->defaultSectionSize(),
              GridAppearance::rowHeight(fontHeight, true));
}

TEST(GridConfigMenu, AutoFitSharesTheClientWidthByFieldWidths)
{
    // The widths keep the fields' ratios and add up to less than the client width, for example
    // 100, 200 and 300 out of 700; an empty list gives an empty list.
    const struct
    {
        std::vector<int> fields;
        int client;
        std::vector<int> widths;
    } cases[] = {
        {{45, 45}, 800, {360, 360}},
        {{10, 20, 30}, 700, {100, 200, 300}},
        {{1}, 100, {9}},
        {{}, 500, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GridConfigMenu::fitWidths(c.fields, c.client), c.widths) << c.client;
}

} // namespace
