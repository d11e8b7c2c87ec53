#pragma once

#include "DocsQueries.h"

#include <QString>

#include <vector>

class QDateEdit;
class QStandardItemModel;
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

// A date box that may hold no date (shown empty).
QDateEdit *dateBox(QWidget *parent);
std::optional<QDate> dateOf(const QDateEdit *box);
void clearDate(QDateEdit *box);

} // namespace DocsGrid
