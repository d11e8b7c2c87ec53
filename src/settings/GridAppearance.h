#pragma once

#include "GridLayout.h"

#include <QList>
#include <Qt>

#include <functional>

class GridLayoutStore;
class QAbstractItemModel;
class QAction;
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
    // The kind of a column's field (a FieldKind as int) in the header data;
    // without it the first row's edit value tells. Check boxes are for
    // boolean and integer fields, sums for numbers; decimals come as text.
    static constexpr int FieldKindRole = Qt::UserRole + 0x4E;
    enum class FieldKind { Text, Boolean, Integer, Float, Decimal, Date };
    static FieldKind fieldKind(const QAbstractItemModel &model, int logical);

    // What every grid gets once: titles that sort the rows by their column
    // (ascending, through the model's own sort) and that can stand
    // vertically. Done by apply() and by the configuration menu.
    static void prepare(QTableView &grid);
    // The named actions of the window that holds the grid: what extra
    // buttons run.
    static QList<QAction *> windowActions(const QTableView &grid);

    // The layout of the grid as it stands; the root is the grid's object name.
    static GridLayout take(const QTableView &grid);
    // Order, visibility, widths and captions of the columns, the grid font,
    // its colour, the row colours and the row height; per column its font,
    // format, read-only, check boxes and extra buttons (drawn by a
    // GridColumnDelegate) and the sum footer (a GridFooter). Model columns
    // that the layout does not name are hidden; layout columns of fields the
    // model lacks are skipped.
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
