#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

class QTableView;
class QWidget;

// A read-only grid of rows read elsewhere: each column has the field name the
// grid layouts match it by and a title (levels separated by "|"). Numbers
// that are money come as text with two decimals and are aligned right.
class RowsTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title;
        bool number = false;
    };

    explicit RowsTableModel(std::vector<Column> columns, QObject *parent = nullptr);

    void setRows(std::vector<QList<QVariant>> rows);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    int columnOf(const QString &field) const;
    // A read-only grid of whole rows over this model.
    QTableView *makeGrid(const QString &name, QWidget *parent);

private:
    std::vector<Column> m_columns;
    std::vector<QList<QVariant>> m_rows;
};
