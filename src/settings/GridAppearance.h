#pragma once

#include "GridLayout.h"

#include <Qt>

#include <functional>

class GridLayoutStore;
class QTableView;

// Takes a grid layout from a table view and applies one to it, and keeps it
// per computer through the grid layout store. Columns are matched by field
// name: the header data of FieldNameRole, else the header caption. What a
// table view does not show itself (formats, column fonts, read-only, check
// boxes, sums, extra buttons) is kept from the layout last applied, so that a
// saved layout loses nothing.
class GridAppearance
{
public:
    static constexpr int FieldNameRole = Qt::UserRole + 0x4C;

    // The layout of the grid as it stands; the root is the grid's object name.
    static GridLayout take(const QTableView &grid);
    // Order, visibility, widths and captions of the columns, the grid font,
    // its colour, the row colours and the row height. Model columns that the
    // layout does not name are hidden; layout columns of fields the model
    // lacks are skipped.
    static void apply(QTableView &grid, const GridLayout &layout);

    // Loads the grid's stored layout and applies it. Nothing stored: the
    // grid keeps its design. A damaged or foreign text is not applied either:
    // false, with a work log line through `log`.
    static bool restore(QTableView &grid, const GridLayoutStore &store, const QString &windowClass,
                        const std::function<void(const QString &)> &log = {});
    static void save(const QTableView &grid, GridLayoutStore &store, const QString &windowClass);

    // Row heights of single and double height rows for a font height.
    static int rowHeight(int fontHeight, bool doubleHeight);
};
