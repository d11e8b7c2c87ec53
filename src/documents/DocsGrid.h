#pragma once

#include "DocsQueries.h"

#include <QString>

#include <vector>

class QAction;
class QComboBox;
class QDateEdit;
class QStandardItemModel;
class QTabWidget;
class QTableView;
class QToolButton;
class QWidget;

// Filling the documents window's grids from a query's rows.
namespace DocsGrid {

enum class Kind { Text, Int, Date, DateTime, Money, Quantity };

struct Column
{
    QString field; // the query's column
    QString title; // "Документ|Дата": group and title
    Kind kind = Kind::Text;
    bool editable = false;
};

// The printed text of a value: money and computed sums with two decimals
// (rounded half away from zero), dates "dd.MM.yyyy".
QString text(const fb::Value &value, Kind kind);

// Replaces the model's rows; the first field's value (the row's key) goes
// into Qt::UserRole of the first column.
void fill(QStandardItemModel &model, const DocsQueries::Table &table,
          const std::vector<Column> &columns);
int keyOf(const QStandardItemModel &model, int row);
// Makes the row with this key current in the grid, else the first row.
void selectKey(QTableView *grid, const QStandardItemModel &model, int key);

// A date box that may hold no date (shown empty).
QDateEdit *dateBox(QWidget *parent);
std::optional<QDate> dateOf(const QDateEdit *box);
void clearDate(QDateEdit *box);

// A grid of the window: whole rows, one at a time, the last column stretched.
QTableView *makeGrid(QWidget *parent, const QString &name, QStandardItemModel *model);

// A list's filter strip: closable tabs, the first one "Период" with the two
// date boxes.
QTabWidget *filterTabs(QWidget *parent, QDateEdit *&from, QDateEdit *&to);
// One more filter tab holding a drop-down list.
QComboBox *addListTab(QTabWidget *tabs, const QString &caption, int minWidth);
// "Печать" with the menu the report templates fill.
QToolButton *printButton(QWidget *parent);
// The grid's "Удалить документ" (Ctrl+Del) in its context menu.
QAction *deleteAction(QTableView *grid);

} // namespace DocsGrid
