/*
 * Builds the pop-up menu shown on a right click in a grid's column titles: one checkable item per
 * column that hides or shows it, then items that open the layout editor, fit the column widths to
 * the view and switch double row height. The menu is filled anew each time it is about to open, so
 * its items follow the current column order and visibility. Every settings change takes the
 * current GridLayout from GridAppearance, changes it and applies it back.
 */
#include "GridConfigMenu.h"

#include "GridAppearance.h"
#include "TfrmEditTableProperties.h"

#include <QAction>

#include <QColorDialog>
#include <QHeaderView>
#include <QTableView>

namespace {

// The last level of a multi-level title.
QString lastLevel(const QString &caption)
{
    // Everything after the last '|', or the whole caption when it has none; e.g. "A|B" gives "B".
    return caption.section(QLatin1Char('|'), -1);
}

} // namespace

// The menu is a child of the grid, so it is destroyed with the grid.
GridConfigMenu::GridConfigMenu(QTableView &grid, ColorSwatch::Chooser chooser)
    : QMenu(&grid), m_grid(grid), m_chooser(std::move(chooser))
{
    // An empty chooser is replaced by one that opens the colour dialog over the grid's window;
    // cancelling the dialog gives an invalid colour, which becomes nullopt.
    if (!m_chooser) {
        m_chooser = [this](const QColor &current) -> std::optional<QColor> {
            const QColor c =
                QColorDialog::getColor(current, m_grid.window(), QStringLiteral("Выбор цвета"));
            return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
        };
    }
    GridAppearance::prepare(grid);
    QHeaderView *h = grid.horizontalHeader();
    h->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(h, &QWidget::customContextMenuRequested, this,
            [this, h](const QPoint &at) { popup(h->mapToGlobal(at)); });
    // the items follow the columns as they are when the menu opens
    connect(this, &QMenu::aboutToShow, this, &GridConfigMenu::rebuild);
    rebuild();
}

void GridConfigMenu::rebuild()
{
    // clear() drops the previous items along with their toggled connections, so repeated rebuilds
    // do not stack items or handlers.
    clear();
    const QAbstractItemModel *model = m_grid.model();
    QHeaderView *h = m_grid.horizontalHeader();
    for (int visual = 0; model && visual < h->count(); ++visual) {
        // Items follow the visual order, but each toggles the logical section it was built for;
        // e.g. with logical column 2 dragged to the front, the first item hides or shows section
        // 2.
        const int logical = h->logicalIndex(visual);
        QAction *item = addAction(lastLevel(model->headerData(logical, Qt::Horizontal).toString()));
        item->setCheckable(true);
        item->setChecked(!h->isSectionHidden(logical));
        connect(item, &QAction::toggled, this,
                [h, logical](bool on) { h->setSectionHidden(logical, !on); });
    }
    addSeparator();
    mnuEditLayout = addAction(QStringLiteral("Настройка таблицы"));
    connect(mnuEditLayout, &QAction::triggered, this, &GridConfigMenu::editLayout);
    mnuAutoFit = addAction(QStringLiteral("Автоподбор ширины колонок"));
    connect(mnuAutoFit, &QAction::triggered, this, &GridConfigMenu::autoFitWidths);
    mnuDoubleHeight = addAction(QStringLiteral("Двойная высота строк"));
    mnuDoubleHeight->setCheckable(true);
    // The check mark is read from the current layout, so it reflects changes made in the editor.
    mnuDoubleHeight->setChecked(GridAppearance::take(m_grid).doubleHeight);
    connect(mnuDoubleHeight, &QAction::triggered, this, &GridConfigMenu::setDoubleHeight);
}

// The editor is modal; on cancel nothing is applied. Its field list is the field names of the
// current columns in layout order.
void GridConfigMenu::editLayout()
{
    TfrmEditTableProperties editor(m_chooser, m_grid.window());
    QStringList fields;
    const GridLayout current = GridAppearance::take(m_grid);
    for (const GridColumnLayout &c : current.columns)
        fields << c.fieldName;
    editor.fill(current, fields);
    editor.setActions(GridAppearance::windowActions(m_grid));
    if (editor.exec() == QDialog::Accepted)
        GridAppearance::apply(m_grid, editor.result());
}

void GridConfigMenu::setDoubleHeight(bool on)
{
    GridLayout g = GridAppearance::take(m_grid);
    g.doubleHeight = on;
    GridAppearance::apply(m_grid, g);
}

std::vector<int> GridConfigMenu::fitWidths(const std::vector<int> &displayWidths, int clientWidth)
{
    // The 10 added to the total keeps the widths from filling the client area completely and
    // avoids a division by zero on an empty list; e.g. field widths 10 and 20 with 400 pixels give
    // a total of 40 and widths 100 and 200. The products are taken in 64 bits so large widths
    // cannot overflow.
    qint64 total = 10;
    for (int w : displayWidths)
        total += w;
    std::vector<int> widths;
    for (int w : displayWidths)
        widths.push_back(int(qint64(w) * clientWidth / total));
    return widths;
}

void GridConfigMenu::autoFitWidths()
{
    const QAbstractItemModel *model = m_grid.model();
    if (!model)
        return;
    QHeaderView *h = m_grid.horizontalHeader();
    std::vector<int> chars;
    // This walks logical indexes, so widths[i] is the size for logical section i whatever the
    // visual order.
    for (int logical = 0; logical < h->count(); ++logical) {
        bool ok = false;
        const int w = model->headerData(logical, Qt::Horizontal, DisplayWidthRole).toInt(&ok);
        // without a field width the title's length stands in
        chars.push_back(
            ok && w > 0 ? w : int(model->headerData(logical, Qt::Horizontal).toString().size()));
    }
    // Hidden columns are counted and resized too, and they take a share of the viewport width.
    const std::vector<int> widths = fitWidths(chars, m_grid.viewport()->width());
    for (int logical = 0; logical < h->count(); ++logical)
        h->resizeSection(logical, widths[size_t(logical)]);
}
