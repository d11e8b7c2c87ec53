#pragma once

#include "common/Decimal.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QIcon>
#include <QStringList>
#include <QVariant>

#include <vector>

class QTableView;
class QWidget;

// The read-only rows of the goods windows' grids. Cells hold their values
// (text, numbers as double, dates) and are shown by the column's format;
// a row may have a background colour and an icon in one column. The header
// gives each column's field name for the grid layouts; a title click sorts.
class GoodsRowsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Format {
        Text,
        Integer,
        Quantity,      // as many decimals as it has, up to four
        QuantityBlank, // three decimals, zero shown empty
        Quantity3,     // three decimals
        Money,
        Date,
        DateTime
    };
    struct Column
    {
        QString field;
        QString caption; // "|" separates title levels
        Format format = Format::Text;
    };
    using Row = QVariantList;

    explicit GoodsRowsModel(std::vector<Column> columns, QObject *parent = nullptr);

    void setRows(std::vector<Row> rows, std::vector<QColor> backgrounds = {},
                 std::vector<QIcon> icons = {});
    void setIconColumn(int column) { m_iconColumn = column; }
    const Row &row(int index) const { return m_rows[size_t(index)]; }
    QColor background(int index) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // A cell's value of an exact number (shown by the column's format).
    template <int N> static QVariant number(Decimal<N> d) { return d.toDouble(); }
    // A read-only grid of whole rows over the model.
    static QTableView *createGrid(QWidget *parent, const QString &name, GoodsRowsModel *model);
    // The text of a value in a column's format.
    static QString format(const QVariant &value, Format format);

private:
    std::vector<Column> m_columns;
    std::vector<Row> m_rows;
    std::vector<QColor> m_backgrounds;
    std::vector<QIcon> m_icons;
    int m_iconColumn = -1;
};
