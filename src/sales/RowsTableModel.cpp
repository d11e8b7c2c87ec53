/*
 * A read-only table model over rows of QVariant lists with a fixed list of column descriptions.
 * setRows replaces all rows inside a model reset. makeGrid builds a non-editable QTableView with
 * single-row selection over this model.
 */
#include "RowsTableModel.h"

#include "settings/GridAppearance.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTableView>

RowsTableModel::RowsTableModel(std::vector<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void RowsTableModel::setRows(std::vector<QList<QVariant>> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int RowsTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RowsTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant RowsTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    // A row shorter than the column list yields an invalid QVariant here, so the cell shows empty.
    const QVariant v = m_rows[size_t(index.row())].value(index.column());
    if (role == Qt::DisplayRole) {
        // Date-times are shown day first with seconds; every other value goes to the view as it
        // is.
        if (v.metaType().id() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        return v;
    }
    // Only columns marked as numbers are right-aligned; the rest keep the view's default
    // alignment.
    if (role == Qt::TextAlignmentRole && m_columns[size_t(index.column())].number)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant RowsTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString(m_columns[size_t(section)].title)
            .replace(QLatin1Char('|'), QLatin1Char('\n'));
    // Gives GridAppearance the field name behind each header section.
    if (role == GridAppearance::FieldNameRole)
        return m_columns[size_t(section)].field;
    return {};
}

int RowsTableModel::columnOf(const QString &field) const
{
    for (size_t i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field == field)
            return int(i);
    // Returns -1 when no column has the field; with duplicate fields the first one wins.
    return -1;
}

QTableView *RowsTableModel::makeGrid(const QString &name, QWidget *parent)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(this);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->verticalHeader()->hide();
    return grid;
}
