/*
 * Drives the display parts of grid layouts on live Qt widgets. It checks that GridDisplayFormat
 * turns values into text, that GridConfigMenu sorts on a title click, that GridHeaderView splits
 * two-level titles, and that GridFooter puts sums under the columns. It also checks
 * GridColumnDelegate's extra buttons, check boxes and read-only columns. Window puts a QTableView
 * in a box layout of its window and gives the model's header each column's field name and
 * FieldKind. Window also makes layouts named after the grid. Most tests apply a layout with
 * GridAppearance::apply and show the window, so geometry exists. They then click or press keys
 * with QTest, read the model, footer or delegate, and compare take with what went in.
 */
#include "PrintGridLayout.h"
#include "PrintQt.h"
#include "settings/GridAppearance.h"
#include "settings/GridColumnDelegate.h"
#include "settings/GridConfigMenu.h"
#include "settings/GridDisplayFormat.h"
#include "settings/GridFooter.h"
#include "settings/GridHeaderView.h"

#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using Kind = GridAppearance::FieldKind;

TEST(GridDisplayFormat, FormatsNumbersAndDatesAsLayoutsWriteThem)
{
    // The non-breaking space is what the expected texts use between thousands groups.
    const QString nb = QStringLiteral("\u00A0"); // the Russian thousands separator
    // Each case is a layout format, a raw model value and the expected text; nullopt means apply
    // declines and the model's own text is shown. A format such as "0.00;-0.00" formats with its
    // first section, and "#,##0.####" drops trailing zeros, so 3 gives "3".
    const struct
    {
        const char *format;
        QVariant value;
        // Empty when the format is empty or not a number or date format, when the value is not a
        // number in dot notation, or when the value is null or an invalid date.
        std::optional<QString> text;
    } cases[] = {
        {"0.00", QStringLiteral("12.5"), QStringLiteral("12,50")},
        {"0.00", QStringLiteral("0.005"), QStringLiteral("0,01")}, // half away from zero
        {"0.00", QStringLiteral("-0.005"), QStringLiteral("-0,01")},
        {"0.00", QStringLiteral("-0.004"), QStringLiteral("0,00")}, // no "-0,00"
        {"0.00", 0.29, QStringLiteral("0,29")},                     // a real without drift
        {"0.00", 7, QStringLiteral("7,00")},
        {"#,##0.00", QStringLiteral("1234567.891"), "1" + nb + "234" + nb + "567,89"},
        {"#,##0.00", QStringLiteral("-999.999"), "-1" + nb + "000,00"},
        {"#,##0.00", QStringLiteral("12"), QStringLiteral("12,00")},
        {"0.000", QStringLiteral("2.0005"), QStringLiteral("2,001")},
        {"#,##0.####", QStringLiteral("1500.2500"), "1" + nb + "500,25"},
        {"#,##0.####", QStringLiteral("3"), QStringLiteral("3")},
        {"0", QStringLiteral("2.5"), QStringLiteral("3")},
        {"0.000000", QStringLiteral("1.5"), QStringLiteral("1,500000")},
        {"0.00;-0.00", QStringLiteral("1"), QStringLiteral("1,00")},
        {"dd.mm.yyyy", QDate(2024, 3, 7), QStringLiteral("07.03.2024")},
        {"dd.mm.yy", QDate(2009, 12, 31), QStringLiteral("31.12.09")},
        {"dd.mm.yyyy hh:nn", QDateTime(QDate(2024, 3, 7), QTime(9, 5)),
         QStringLiteral("07.03.2024 09:05")},
        {"hh:mm", QDateTime(QDate(2024, 3, 7), QTime(23, 59)), QStringLiteral("23:59")},
        // the model's own text stays
        {"", QStringLiteral("12.5"), std::nullopt},
        {"0.00", QStringLiteral("Анальгин"), std::nullopt},
        {"0.00", QStringLiteral("1 234,50"), std::nullopt},
        {"0.00", QVariant(), std::nullopt},
        {"0.00", QDate(), std::nullopt},
        {"dd.mm.yyyy", QDate(), std::nullopt},
        {"Итого", QStringLiteral("5"), std::nullopt},
    };
    for (const auto &c : cases) {
        // The format comes from UTF-8 because one case is Cyrillic text, which must not count as a
        // format.
        EXPECT_EQ(GridDisplayFormat::apply(QString::fromUtf8(c.format), c.value), c.text)
            << c.format << " " << c.value.toString().toStdString();
    }
}

// A grid as a window holds it: in a box layout of its window, which has
// the actions that extra buttons run.
struct Window
{
    // The grid is a child of the window and sits in its layout; an action that a button names is
    // looked up among the window's actions.
    Window()
    {
        grid = new QTableView(&window);
        grid->setObjectName(QStringLiteral("DBGridEhTest"));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        grid->setModel(&model);
        // Stretching is off so each column keeps the width its layout gives, which the footer's
        // cell rectangles rely on.
        grid->horizontalHeader()->setStretchLastSection(false);
        window.resize(500, 300);
    }
    // Columns by field name and kind; `kinds` given as header data.
    void setColumns(const std::vector<std::pair<QString, Kind>> &columns)
    {
        // Sets the column count first, so every header set below has a column to go to.
        model.setColumnCount(int(columns.size()));
        for (int i = 0; i < int(columns.size()); ++i) {
            // The caption is the field name itself, and the field name goes again under
            // FieldNameRole, the role layouts match by.
            model.setHeaderData(i, Qt::Horizontal, columns[size_t(i)].first);
            model.setHeaderData(i, Qt::Horizontal, columns[size_t(i)].first,
                                GridAppearance::FieldNameRole);
            // The kind is stored as its int value under FieldKindRole; footers, check boxes and
            // formats go by it.
            model.setHeaderData(i, Qt::Horizontal, int(columns[size_t(i)].second),
                                GridAppearance::FieldKindRole);
        }
    }
    // Values go in as EditRole, the raw data that sorting, sums and check-box toggles read and
    // change.
    void addRow(const QVariantList &values)
    {
        QList<QStandardItem *> items;
        for (const QVariant &v : values) {
            auto *item = new QStandardItem;
            item->setData(v, Qt::EditRole);
            items << item;
        }
        model.appendRow(items);
    }
    // gridName is read from the object name at call time, so a test that renames the grid must do
    // so before building its layout.
    GridLayout layout(const std::vector<GridColumnLayout> &columns) const
    {
        GridLayout g;
        g.gridName = grid->objectName();
        g.columns = columns;
        return g;
    }
    QStandardItemModel model;
    QWidget window;
    QTableView *grid;
};

// A column whose caption is its field name; check boxes, sum and read-only start off, so a test
// only sets what it checks.
GridColumnLayout column(const char *field, int width = 80)
{
    GridColumnLayout c;
    c.fieldName = QString::fromLatin1(field);
    c.caption = c.fieldName;
    c.width = width;
    c.checkBoxes = false;
    c.sum = false;
    c.readOnly = false;
    return c;
}

// The cell editor of a grid is a line edit on its viewport.
bool editorOpen(const QTableView &grid)
{
    // The editor is looked for among the viewport's children; the check is true whenever one
    // exists.
    return !grid.viewport()->findChildren<QLineEdit *>().isEmpty();
}

void clickTitle(QTableView *grid, int logical)
{
    // Clicks 5 pixels inside the left edge of the section's title, at half the header's height.
    QHeaderView *h = grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(logical) + 5, h->height() / 2));
}

// Reads the model in row order, so the test sees the model's own rows reordered.
QStringList columnTexts(const QAbstractItemModel &model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

// A title click sorts ascending by its column, and a second click does not
// turn the order round; numbers sort as numbers.
TEST(GridAppearance, ATitleClickSortsByThatColumnAscending)
{
    Window w;
    w.setColumns({{"TRADE_NAME", Kind::Text}, {"QNT", Kind::Integer}});
    w.addRow({QStringLiteral("Цитрамон"), 10});
    w.addRow({QStringLiteral("Анальгин"), 9});
    w.addRow({QStringLiteral("Бинт"), 100});
    // The menu replaces the horizontal header with a GridHeaderView, which the end of this test
    // checks.
    GridConfigMenu menu(*w.grid);
    // Shown first, so the header has sections on screen to click.
    w.window.show();
    clickTitle(w.grid, 0);
    EXPECT_EQ(columnTexts(w.model, 0), QStringList({"Анальгин", "Бинт", "Цитрамон"}));
    clickTitle(w.grid, 1);
    // Integers sort as numbers: 9, 10, 100, where text order would give 10, 100, 9.
    EXPECT_EQ(columnTexts(w.model, 1), QStringList({"9", "10", "100"}));
    clickTitle(w.grid, 1);
    // A second click on the same title keeps ascending order instead of reversing it.
    EXPECT_EQ(columnTexts(w.model, 1), QStringList({"9", "10", "100"}));
    // the titles' own settings survive the change of the title row
    EXPECT_NE(qobject_cast<GridHeaderView *>(w.grid->horizontalHeader()), nullptr);
    // The replacement header keeps the old header's stretch setting and its custom context menu.
    EXPECT_FALSE(w.grid->horizontalHeader()->stretchLastSection());
    EXPECT_EQ(w.grid->horizontalHeader()->contextMenuPolicy(), Qt::CustomContextMenu);
}

// A title of two levels takes two lines of the title row; its column is
// measured by the lower level, the upper one being shared with neighbours.
TEST(GridHeaderView, TwoLevelTitlesShareTheUpperLevel)
{
    Window w;
    w.setColumns({{"EAN_EXTERNAL", Kind::Text}, {"EAN_INTERNAL", Kind::Text}});
    w.model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Штрих-код|Производителя"));
    w.model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Штрих-код|Внутренний"));
    GridConfigMenu menu(*w.grid);
    w.window.show();
    auto *header = qobject_cast<GridHeaderView *>(w.grid->horizontalHeader());
    ASSERT_NE(header, nullptr);
    // titleLevels splits the caption at "|" into its upper and lower level.
    EXPECT_EQ(header->titleLevels(1), QStringList({"Штрих-код", "Внутренний"}));
    const QFontMetrics metrics = header->fontMetrics();
    // The header grows to at least two text lines when a title has two levels.
    EXPECT_GE(header->sizeHint().height(), 2 * metrics.height());
    // The section is sized by the lower level, so it is narrower than the whole caption with "|"
    // would be.
    EXPECT_LT(header->sectionSizeHint(1),
              metrics.horizontalAdvance(QStringLiteral("Штрих-код|Внутренний")));

    // A grid of one-level titles keeps its one line.
    w.model.setHeaderData(0, Qt::Horizontal, QStringLiteral("Производитель"));
    w.model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Внутренний"));
    // Once no title has two levels, the header shrinks back under two lines.
    EXPECT_LT(header->sizeHint().height(), 2 * metrics.height());
}

// The footer sums integer and decimal columns exactly, after every change of
// the model; a text column or one without the flag gets none.
TEST(GridFooter, SumsExactlyAndFollowsTheModel)
{
    Window w;
    w.setColumns({{"TRADE_NAME", Kind::Text},
                  {"PRICE", Kind::Decimal},
                  {"QNT", Kind::Integer},
                  {"REAL", Kind::Float},
                  {"ID", Kind::Integer}});
    // Ten rows: price "0.10", quantity 1, real 0.1 and an ID from 0 to 9.
    for (int i = 0; i < 10; ++i)
        w.addRow({QStringLiteral("x"), QStringLiteral("0.10"), 1, 0.1, i});
    std::vector<GridColumnLayout> columns = {column("TRADE_NAME"), column("PRICE"), column("QNT"),
                                             column("REAL"), column("ID")};
    // TRADE_NAME, PRICE, QNT and REAL ask for sums; ID keeps the flag off.
    for (int i = 0; i < 4; ++i)
        columns[size_t(i)].sum = true;
    columns[1].format = QStringLiteral("#,##0.00");
    GridAppearance::apply(*w.grid, w.layout(columns));
    w.window.show();
    GridFooter *footer = GridFooter::of(*w.grid);
    ASSERT_NE(footer, nullptr);
    EXPECT_TRUE(footer->isVisible());
    EXPECT_GT(footer->y(), w.grid->y()); // under the grid
    // A text column gets no sum though its flag is set, and ID gets none without the flag.
    EXPECT_EQ(footer->sum(0), std::nullopt);
    EXPECT_EQ(footer->sum(4), std::nullopt);
    EXPECT_EQ(footer->sum(1), GridFooter::Sum::fromString(QStringLiteral("1")));
    // The real column sums ten times 0.1 to exactly 1, with no binary drift.
    EXPECT_EQ(footer->sum(3), GridFooter::Sum::fromString(QStringLiteral("1")));
    // The price sum is shown with the column's format "#,##0.00"; the quantity sum has no format
    // and shows plain 10.
    EXPECT_EQ(footer->text(1), QStringLiteral("1,00"));
    EXPECT_EQ(footer->text(2), QStringLiteral("10"));
    EXPECT_EQ(footer->text(0), QString());

    // Row 0 becomes price 1234.05 and quantity 5.
    w.model.setData(w.model.index(0, 1), QStringLiteral("1234.05"));
    w.model.setData(w.model.index(0, 2), 5);
    w.addRow({QStringLiteral("y"), QStringLiteral("0.3333"), 1000, 0.2, 10});
    // Sums follow each change: prices 1234.05 + 9 × 0.10 + 0.3333 = 1235.2833, shown rounded as 1
    // 235,28; quantities 5 + 9 + 1000 = 1014.
    EXPECT_EQ(footer->text(1), QStringLiteral("1\u00A0235,28")); // 1234.05 + 0.9 + 0.3333
    EXPECT_EQ(footer->sum(1), GridFooter::Sum::fromString(QStringLiteral("1235.2833")));
    EXPECT_EQ(footer->text(2), QStringLiteral("1\u00A0014"));
    w.model.removeRows(0, 5);
    // After rows 0 to 4 go, prices 5 × 0.10 + 0.3333 = 0.8333 and quantities 5 + 1000 = 1005
    // remain.
    EXPECT_EQ(footer->sum(1), GridFooter::Sum::fromString(QStringLiteral("0.8333")));
    EXPECT_EQ(footer->sum(2), GridFooter::Sum::fromInt(1005));
    w.model.removeRows(0, w.model.rowCount());
    // With no rows left the integer sum shows 0, not an empty text.
    EXPECT_EQ(footer->text(2), QStringLiteral("0"));

    // a layout without sums hides the footer
    GridAppearance::apply(*w.grid, w.layout({column("TRADE_NAME"), column("PRICE")}));
    // Applying again reuses the same footer, which stays attached but hidden.
    EXPECT_EQ(GridFooter::of(*w.grid), footer);
    EXPECT_FALSE(footer->isVisible());
}

TEST(GridFooter, CellsStayUnderTheirColumns)
{
    Window w;
    w.setColumns({{"A", Kind::Integer}, {"B", Kind::Integer}, {"C", Kind::Integer}});
    w.addRow({1, 2, 3});
    // 600 pixels of columns in a 500-pixel window, so the grid can scroll sideways.
    std::vector<GridColumnLayout> columns = {column("A", 150), column("B", 200), column("C", 250)};
    for (GridColumnLayout &c : columns)
        c.sum = true;
    GridAppearance::apply(*w.grid, w.layout(columns));
    w.window.show();
    GridFooter *footer = GridFooter::of(*w.grid);
    ASSERT_NE(footer, nullptr);
    QHeaderView *h = w.grid->horizontalHeader();
    // the cell of a column in footer coordinates, where the grid draws it
    auto expected = [&](int logical) {
        const QRect cell = w.grid->visualRect(w.model.index(0, logical));
        const QPoint at = footer->mapFromGlobal(w.grid->viewport()->mapToGlobal(cell.topLeft()));
        const QRect viewport(footer->mapFromGlobal(w.grid->viewport()->mapToGlobal(QPoint(0, 0))),
                             w.grid->viewport()->size());
        return QRect(at.x(), 0, h->sectionSize(logical), footer->height())
            .intersected(QRect(viewport.x(), 0, viewport.width(), footer->height()));
    };
    auto check = [&](const char *when) {
        for (int logical = 0; logical < 3; ++logical) {
            // A hidden column has an empty footer cell.
            if (h->isSectionHidden(logical))
                EXPECT_TRUE(footer->cellRect(logical).isEmpty()) << when << logical;
            else
                EXPECT_EQ(footer->cellRect(logical), expected(logical)) << when << logical;
        }
    };
    check("as laid out");
    h->resizeSection(0, 60);
    check("resized");
    // Each change of the header, whether resize, move, hide or scroll, is followed by the same
    // check, so the footer must follow each one.
    h->moveSection(2, 0);
    check("moved");
    h->setSectionHidden(1, true);
    check("hidden");
    h->setSectionHidden(1, false);
    w.grid->horizontalScrollBar()->setValue(w.grid->horizontalScrollBar()->maximum());
    // Proves the grid really scrolled, so the last check tests an offset and not zero.
    ASSERT_GT(w.grid->horizontalScrollBar()->maximum(), 0);
    check("scrolled");
}

// An extra button bound to a window action runs it; a name the window has
// no action for is a plain button that runs nothing and stays in the layout.
TEST(GridColumnDelegate, AnExtraButtonClickRunsItsAction)
{
    Window w;
    // The button name matches the action's object name; the action is a child of the window.
    auto *action = new QAction(QStringLiteral("Расфасовать товар"), &w.window);
    action->setObjectName(QStringLiteral("Action1"));
    action->setToolTip(QStringLiteral("Расфасовать"));
    int runs = 0;
    QObject::connect(action, &QAction::triggered, [&runs] { ++runs; });
    w.setColumns({{"TRADE_NAME", Kind::Text}, {"FASOVKA", Kind::Integer}});
    w.addRow({QStringLiteral("Анальгин"), 10});
    GridColumnLayout fasovka = column("FASOVKA", 200);
    // Two buttons: a name with no action, then Action1.
    fasovka.buttons = {QStringLiteral("NoSuchAction"), QStringLiteral("Action1")};
    GridAppearance::apply(*w.grid, w.layout({column("TRADE_NAME"), fasovka}));
    w.window.show();
    auto *d = qobject_cast<GridColumnDelegate *>(w.grid->itemDelegateForColumn(1));
    ASSERT_NE(d, nullptr);
    const QRect cell = w.grid->visualRect(w.model.index(0, 1));
    // One rectangle per button inside the cell, in layout order.
    const QList<QRect> buttons = d->buttonRects(cell);
    ASSERT_EQ(buttons.size(), 2);
    ASSERT_TRUE(buttons[0].isValid() && buttons[1].isValid());
    // The last button sits at the cell's right edge.
    EXPECT_EQ(buttons[1].right(), cell.right());
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, buttons[1].center());
    EXPECT_EQ(runs, 1);
    // The unbound button and the cell's own area run nothing.
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, buttons[0].center());
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, cell.topLeft() + QPoint(3, 3));
    EXPECT_EQ(runs, 1);
    // A disabled action is not run by its button.
    action->setEnabled(false);
    QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, buttons[1].center());
    EXPECT_EQ(runs, 1);
    // take keeps both names, the unbound one included.
    EXPECT_EQ(GridAppearance::take(*w.grid).columns[1].buttons, fasovka.buttons);
}

// Check boxes show for boolean and integer fields only; they toggle with a
// click or the space bar unless the column is read-only. A read-only column
// opens no editor.
TEST(GridColumnDelegate, CheckBoxesAndReadOnlyColumns)
{
    Window w;
    w.setColumns({{"IS_GNVLS", Kind::Boolean},
                  {"FLAG", Kind::Integer},
                  {"NAME", Kind::Text},
                  {"LOCKED", Kind::Integer},
                  {"NOTE", Kind::Text}});
    w.addRow({true, 0, QStringLiteral("1"), 1, QStringLiteral("a")});
    std::vector<GridColumnLayout> columns = {column("IS_GNVLS"), column("FLAG"), column("NAME"),
                                             column("LOCKED"), column("NOTE")};
    // NAME, a text column, asks for check boxes too but must not get them.
    for (int i = 0; i < 4; ++i)
        columns[size_t(i)].checkBoxes = true;
    // LOCKED shows a check box but is read-only; NOTE is a read-only text column.
    columns[3].readOnly = true;
    columns[4].readOnly = true;
    // Every edit trigger is on, so only the read-only flag can keep an editor closed.
    w.grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    GridAppearance::apply(*w.grid, w.layout(columns));
    w.window.show();
    auto delegate = [&](int logical) {
        return qobject_cast<GridColumnDelegate *>(w.grid->itemDelegateForColumn(logical));
    };
    // Check boxes show for the boolean column and the two integer columns.
    for (int logical : {0, 1, 3})
        EXPECT_TRUE(delegate(logical)->showsCheckBoxes(w.model, logical)) << logical;
    EXPECT_FALSE(delegate(2)->showsCheckBoxes(w.model, 2));
    auto *header = qobject_cast<GridHeaderView *>(w.grid->horizontalHeader());
    ASSERT_NE(header, nullptr);
    // The check-box column's title is drawn vertically, the text column's is not.
    EXPECT_TRUE(header->isVertical(0));
    EXPECT_FALSE(header->isVertical(2));

    // Finds where the style draws the check indicator in the cell and clicks its centre.
    auto clickBox = [&](int logical) {
        const QModelIndex index = w.model.index(0, logical);
        QStyleOptionViewItem option;
        option.initFrom(w.grid);
        option.rect = w.grid->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box =
            w.grid->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, w.grid);
        QTest::mouseClick(w.grid->viewport(), Qt::LeftButton, {}, box.center());
    };
    clickBox(0);
    // A boolean flips from true to false.
    EXPECT_EQ(w.model.index(0, 0).data(Qt::EditRole), QVariant(false));
    clickBox(1);
    // An integer flips from 0 to 1.
    EXPECT_EQ(w.model.index(0, 1).data(Qt::EditRole), QVariant(1));
    clickBox(3);
    // The read-only integer stays 1.
    EXPECT_EQ(w.model.index(0, 3).data(Qt::EditRole), QVariant(1)); // read-only
    w.grid->setCurrentIndex(w.model.index(0, 1));
    // Space on the current cell toggles it too: 1 back to 0, while the read-only column stays at
    // 1.
    QTest::keyClick(w.grid, Qt::Key_Space);
    EXPECT_EQ(w.model.index(0, 1).data(Qt::EditRole), QVariant(0));
    w.grid->setCurrentIndex(w.model.index(0, 3));
    QTest::keyClick(w.grid, Qt::Key_Space);
    EXPECT_EQ(w.model.index(0, 3).data(Qt::EditRole), QVariant(1));

    // an editor opens for the editable text column only
    w.grid->edit(w.model.index(0, 4));
    EXPECT_FALSE(editorOpen(*w.grid));
    w.grid->edit(w.model.index(0, 2));
    EXPECT_TRUE(editorOpen(*w.grid));
}

TEST(GridAppearance, TheCheckGridsGoodsNameIsAlwaysReadOnly)
{
    // Only the grid named DBGridEhCheck forces TRADE_NAME read-only, though the layout asks for no
    // read-only column.
    for (const char *gridName : {"DBGridEhCheck", "DBGridEhOther"}) {
        Window w;
        // Renamed before w.layout, which copies the object name into gridName.
        w.grid->setObjectName(QString::fromLatin1(gridName));
        w.setColumns({{"TRADE_NAME", Kind::Text}, {"QNT", Kind::Integer}});
        w.addRow({QStringLiteral("Анальгин"), 1});
        w.grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
        GridAppearance::apply(*w.grid, w.layout({column("TRADE_NAME"), column("QNT")}));
        w.window.show();
        const bool check = QLatin1String(gridName) == QLatin1String("DBGridEhCheck");
        EXPECT_EQ(GridAppearance::take(*w.grid).columns[0].readOnly, check) << gridName;
        EXPECT_FALSE(GridAppearance::take(*w.grid).columns[1].readOnly) << gridName;
        w.grid->edit(w.model.index(0, 0));
        // A forced read-only column opens no editor, and the same column of another grid does.
        EXPECT_EQ(editorOpen(*w.grid), !check) << gridName;
    }
}

// A grid of a thousand columns takes a reversed layout of them quickly, and
// the layout comes back as it went in.
TEST(GridAppearance, AThousandColumnsApplyQuickly)
{
    Window w;
    std::vector<std::pair<QString, Kind>> fields;
    std::vector<GridColumnLayout> columns;
    // Fields F0 to F999 in model order, while the layout lists them reversed, with widths 30 to
    // 79, a sum on every third column and format 0.00.
    for (int i = 0; i < 1000; ++i) {
        fields.emplace_back(QStringLiteral("F%1").arg(i), Kind::Integer);
        GridColumnLayout c = column("", 30 + i % 50);
        c.fieldName = QStringLiteral("F%1").arg(999 - i);
        c.caption = c.fieldName;
        c.sum = i % 3 == 0;
        c.format = QStringLiteral("0.00");
        columns.push_back(c);
    }
    w.setColumns(fields);
    // One row of 1s, so a summed column shows 1,00.
    w.addRow(QVariantList(1000, 1));
    const GridLayout layout = w.layout(columns);
    QElapsedTimer timer;
    timer.start();
    GridAppearance::apply(*w.grid, layout);
    // Applied twice, so the second pass works over a grid that already has a layout; both must
    // finish within ten seconds.
    GridAppearance::apply(*w.grid, layout);
    EXPECT_LT(timer.elapsed(), 10000);
    w.window.show();
    EXPECT_EQ(w.grid->horizontalHeader()->visualIndex(999), 0);
    ASSERT_NE(GridFooter::of(*w.grid), nullptr);
    // F999 is the layout's first entry, i = 0, so it sums: one row of 1 gives 1,00.
    EXPECT_EQ(GridFooter::of(*w.grid)->text(999), QStringLiteral("1,00"));
    const GridLayout back = GridAppearance::take(*w.grid);
    ASSERT_EQ(back.columns.size(), layout.columns.size());
    // Stops at the first column that differs and compares it as a one-column layout, so the
    // failure shows just that column.
    for (size_t i = 0; i < back.columns.size(); ++i) {
        if (back.columns[i] == layout.columns[i])
            continue;
        ADD_FAILURE() << "column " << i;
        GridLayout got = w.layout({back.columns[i]});
        GridLayout expected = w.layout({layout.columns[i]});
        EXPECT_EQ(got, expected);
        break;
    }
}

} // namespace
