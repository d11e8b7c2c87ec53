/*
 * Checks that GridAppearance carries a grid view's layout both ways. take describes a QTableView
 * as a GridLayout, apply puts a GridLayout on a view, and save and restore pass it through the
 * settings fixture's grids store under a window name. Each test builds DesignedGrid, a four-column
 * view that stands for a window's design before any layout is stored. changedLayout differs from
 * that design in every attribute, so an equal take after apply or restore shows that each
 * attribute reached the view. A stored text that cannot be used makes restore return false and log
 * one line, and the grid keeps its design.
 */
#include "PrintGridLayout.h"
#include "SettingsFixture.h"
#include "settings/GridAppearance.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The window and grid names make the storage key; the log line of a refused layout shows them
// joined as TfrmTest_DBGridEhTest.
const QString kWindow = QStringLiteral("TfrmTest");
// Doubles as the view's object name and the layout's gridName; a layout naming another grid is
// refused.
const QString kGrid = QStringLiteral("DBGridEhTest");

// A grid as a window designs it: four fields with their captions.
struct DesignedGrid
{
    DesignedGrid()
    {
        // Each row pairs a field name with its caption; the caption goes to the display role and
        // the field name to FieldNameRole, which is what the layout's columns are matched by.
        const char *fields[][2] = {{"TRADE_NAME", "Наименование"},
                                   {"PRICE", "Цена"},
                                   {"QNT", "Количество"},
                                   {"SERIES", "Серия"}};
        model.setColumnCount(4);
        model.setRowCount(3);
        for (int i = 0; i < 4; ++i) {
            model.setHeaderData(i, Qt::Horizontal, QString::fromUtf8(fields[i][1]));
            model.setHeaderData(i, Qt::Horizontal, QString::fromLatin1(fields[i][0]),
                                GridAppearance::FieldNameRole);
        }
        view.setObjectName(kGrid);
        view.setModel(&model);
        view.resize(600, 300);
        // With stretching off the last column keeps the width it is given, so take reads back
        // exactly 100 to 103; QNT, column 2, gives 102.
        view.horizontalHeader()->setStretchLastSection(false);
        for (int i = 0; i < 4; ++i)
            view.setColumnWidth(i, 100 + i);
    }
    QStandardItemModel model;
    QTableView view;
};

// Every attribute away from the design: order, a hidden column, widths,
// captions, fonts, colours, double height and what the view keeps for others.
GridLayout changedLayout()
{
    GridLayout g;
    g.gridName = kGrid;
    g.doubleHeight = true;
    g.fontSize = 13;
    g.fontName = QStringLiteral("DejaVu Serif");
    g.fontColor = 255;
    g.evenColor = 12632256;
    g.oddColor = 15794175;
    // SERIES comes first, so logical column 3 must land at visual index 0; the entry at i == 1,
    // PRICE, is the one made hidden.
    const char *order[] = {"SERIES", "PRICE", "TRADE_NAME", "QNT"};
    for (int i = 0; i < 4; ++i) {
        GridColumnLayout c;
        c.fieldName = QString::fromLatin1(order[i]);
        // The "|" gives each caption two title levels: "Колонка" above and the index below.
        c.caption = QStringLiteral("Колонка|%1").arg(i);
        // Widths 50, 57, 64 and 71, all different from the designed 100 to 103.
        c.width = 50 + 7 * i;
        c.visible = i != 1;
        c.format = QStringLiteral("0.00");
        c.readOnly = i % 2;
        c.fontColor = 100 + i;
        c.fontName = QStringLiteral("Arial");
        c.fontSize = 8 + i;
        c.bold = i % 2;
        c.italic = !(i % 2);
        c.checkBoxes = false;
        // Only SERIES sums and carries a button, so a sum or button put on the wrong column breaks
        // equality.
        c.sum = i == 0;
        if (i == 0)
            c.buttons << QStringLiteral("Action1");
        g.columns.push_back(c);
    }
    return g;
}

class GridAppearanceTest : public SettingsFixture
{
};

TEST_F(GridAppearanceTest, ALayoutSurvivesTakeStoreRestartAndApply)
{
    const GridLayout layout = changedLayout();
    {
        DesignedGrid grid;
        GridAppearance::apply(grid.view, layout);
        // Equality means take reads every attribute back, including the hidden column, the order,
        // fonts, colours and buttons.
        EXPECT_EQ(GridAppearance::take(grid.view), layout);
        EXPECT_TRUE(grid.view.horizontalHeader()->isSectionHidden(1)); // PRICE
        EXPECT_EQ(grid.view.horizontalHeader()->visualIndex(3), 0);    // SERIES first
        // Saved inside the block, so the first view is gone before the data are reopened and
        // nothing carries over except the database.
        GridAppearance::save(grid.view, data().grids(), kWindow);
    }
    openData(); // a restart: a new connection to the same database
    DesignedGrid again;
    const GridLayout design = GridAppearance::take(again.view);
    // The new view is still at its design, so the equality after restore can only come from the
    // stored layout.
    EXPECT_NE(design, layout);
    QStringList log;
    EXPECT_TRUE(GridAppearance::restore(again.view, data().grids(), kWindow,
                                        [&log](const QString &line) { log << line; }));
    // A successful restore writes nothing to the log.
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(GridAppearance::take(again.view), layout);
    // doubleHeight in the layout sets the default row height to the two-line height for the view's
    // font.
    EXPECT_EQ(again.view.verticalHeader()->defaultSectionSize(),
              GridAppearance::rowHeight(again.view.fontMetrics().height(), true));
    EXPECT_EQ(again.view.palette().color(QPalette::AlternateBase), QColor(192, 192, 192));
}

// A grid's designed row height survives being described and applied: a
// grid left at the style's own row height (room for a wrapped name) keeps
// two lines a row, a single-line grid keeps one.
TEST_F(GridAppearanceTest, DesignedRowHeightsSurviveARoundTrip)
{
    DesignedGrid probe;
    const int fontHeight = probe.view.fontMetrics().height();
    const int styleHeight = probe.view.verticalHeader()->defaultSectionSize();
    // The first case relies on the style's row height being taller than one line; if it is not,
    // the test stops here instead of failing on a wrong premise.
    ASSERT_GT(styleHeight, GridAppearance::rowHeight(fontHeight, false));
    // Designed row heights: the style's own, exactly one line, and exactly two lines; the style's
    // height is taken as two lines.
    const struct
    {
        int designed;
        bool twoLines;
    } cases[] = {
        {styleHeight, true},
        {GridAppearance::rowHeight(fontHeight, false), false},
        {GridAppearance::rowHeight(fontHeight, true), true},
    };
    for (const auto &c : cases) {
        DesignedGrid grid;
        grid.view.verticalHeader()->setDefaultSectionSize(c.designed);
        const GridLayout design = GridAppearance::take(grid.view);
        // take decides doubleHeight from the row height alone.
        EXPECT_EQ(design.doubleHeight, c.twoLines) << c.designed;
        GridAppearance::apply(grid.view, design);
        const int applied = grid.view.verticalHeader()->defaultSectionSize();
        // apply sets the row height from the flag, so the style's height comes back as
        // rowHeight(fontHeight, true), not as it was designed.
        EXPECT_EQ(applied, GridAppearance::rowHeight(fontHeight, c.twoLines)) << c.designed;
        EXPECT_EQ(GridAppearance::take(grid.view), design) << c.designed;
    }
}

TEST_F(GridAppearanceTest, NothingStoredKeepsTheDesign)
{
    DesignedGrid grid;
    const GridLayout design = GridAppearance::take(grid.view);
    // The design lists all four columns in model order; QNT at index 2 keeps its caption and its
    // width of 100 + 2.
    ASSERT_EQ(design.columns.size(), 4u);
    EXPECT_EQ(design.columns[2].fieldName, QStringLiteral("QNT"));
    EXPECT_EQ(design.columns[2].caption, QStringLiteral("Количество"));
    EXPECT_EQ(design.columns[2].width, 102);
    // With nothing stored, restore still reports success and leaves the view as designed.
    EXPECT_TRUE(GridAppearance::restore(grid.view, data().grids(), kWindow));
    EXPECT_EQ(GridAppearance::take(grid.view), design);
}

// A designed column describes the grid's own font; a column font of the
// layout shows in its cells, but a window's own delegate stays.
TEST_F(GridAppearanceTest, ColumnFontsShowAndDesignedColumnsHaveTheGridFont)
{
    DesignedGrid grid;
    QStyledItemDelegate own;
    // A window's own delegate on column 3 must survive apply even though the layout gives that
    // column a font.
    grid.view.setItemDelegateForColumn(3, &own);
    GridLayout g = GridAppearance::take(grid.view);
    const QFont font = grid.view.font();
    for (const GridColumnLayout &c : g.columns) {
        EXPECT_EQ(c.fontName, font.family());
        EXPECT_EQ(c.fontSize, g.fontSize);
        EXPECT_EQ(c.bold, font.bold());
        EXPECT_FALSE(c.italic);
        EXPECT_FALSE(c.checkBoxes);
        EXPECT_FALSE(c.sum);
    }
    const QModelIndex cell = grid.model.index(0, 0);
    grid.model.setData(cell, QStringLiteral("Анальгин"));
    const QStyleOptionViewItem option;
    // Before apply no column has its own delegate, so before is measured with the view's default
    // delegate.
    ASSERT_EQ(grid.view.itemDelegateForColumn(0), nullptr);
    const int before = grid.view.itemDelegate()->sizeHint(option, cell).height();
    g.columns[0].fontSize = 40;
    g.columns[3].fontSize = 40;
    GridAppearance::apply(grid.view, g);
    ASSERT_NE(grid.view.itemDelegateForColumn(0), nullptr);
    // A 40-point column font must make the cell more than twice as tall, which shows the font
    // reaches the painting delegate.
    EXPECT_GT(grid.view.itemDelegateForColumn(0)->sizeHint(option, cell).height(), 2 * before);
    EXPECT_EQ(grid.view.itemDelegateForColumn(3), &own);
    // Column 3 still reports its 40-point font in take, though its cells use the window's
    // delegate.
    EXPECT_EQ(GridAppearance::take(grid.view), g);
}

TEST_F(GridAppearanceTest, ADamagedOrForeignLayoutIsLoggedAndTheGridKeepsItsDesign)
{
    const QString good = changedLayout().toXml();
    // Three stored texts that must be refused: XML cut short, a layout for another grid, and text
    // that is not a layout at all.
    const QString texts[] = {
        good.left(good.size() - 20),
        QString(good).replace(kGrid, QStringLiteral("DBGridEhOther")),
        QStringLiteral("\x01\x02 мусор"),
    };
    for (const QString &text : texts) {
        // Each bad text overwrites the same window and grid key that restore reads.
        data().grids().save(kWindow, kGrid, text);
        DesignedGrid grid;
        const GridLayout design = GridAppearance::take(grid.view);
        QStringList log;
        EXPECT_FALSE(GridAppearance::restore(grid.view, data().grids(), kWindow,
                                             [&log](const QString &line) { log << line; }));
        // Exactly one log line, starting with the window and grid key and followed by the reason.
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].startsWith(
            QStringLiteral("Настройка таблицы TfrmTest_DBGridEhTest не применена: ")))
            << log[0].toStdString();
        EXPECT_EQ(GridAppearance::take(grid.view), design);
    }
}

TEST_F(GridAppearanceTest, UnknownFieldsAndAThousandColumnsAreSkipped)
{
    GridLayout g;
    g.gridName = kGrid;
    // A thousand columns of which only entry 500 names a field the grid has; the rest must be
    // skipped without error.
    for (int i = 0; i < 1000; ++i) {
        GridColumnLayout c;
        c.fieldName = i == 500 ? QStringLiteral("QNT") : QStringLiteral("NO_SUCH_%1").arg(i);
        c.width = 77;
        g.columns.push_back(c);
    }
    DesignedGrid grid;
    GridAppearance::apply(grid.view, g);
    const QHeaderView *h = grid.view.horizontalHeader();
    // Designed columns the layout does not name end up hidden, so only QNT, logical column 2,
    // stays visible.
    for (int logical = 0; logical < 4; ++logical)
        EXPECT_EQ(h->isSectionHidden(logical), logical != 2) << logical;
    // QNT becomes the first visible column, since the unknown entries before it take no place.
    EXPECT_EQ(h->visualIndex(2), 0);
    EXPECT_EQ(h->sectionSize(2), 77);
    // The layout's column sets no caption, yet the model's header keeps its designed caption.
    EXPECT_EQ(grid.model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Количество"));
}

} // namespace
