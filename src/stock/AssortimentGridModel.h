#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>
#include <QStringList>

#include <vector>

#include "StockRow.h"

class TblAssortiment;

// The grid of the stock view over the rows the stock list shows: its
// columns, formats and row colours.
class AssortimentGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColTradeName,
        ColFabrName,
        ColPrice,
        ColBalance,
        ColReserved,
        ColEan13,
        ColGDate,
        ColMotivation,
        ColMnn,
        ColSeries,
        ColGnvls,
        ColArrival,
        ColFasovka,
        ColId,
        ColDocKind,
        ColumnCount
    };
    struct Colours
    {
        QDate today;
        int expiryMonths = 6; // 1 to 12
        QColor expiry = QColor(255, 0, 0);
        QColor marked = QColor(250, 240, 126);
    };

    explicit AssortimentGridModel(const TblAssortiment &table, QObject *parent = nullptr);

    // The list changed (reload, search, refresh): the grid reads it anew, in
    // the list's own order (by name), as a refresh of the list puts it back.
    void reset();
    // A title click: the rows by that column, until the next reset. The
    // name column is the list's own order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The list position of a grid row and back (-1 for none).
    int position(int gridRow) const;
    int gridRow(int position) const;
    void setColours(const Colours &colours) { m_colours = colours; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // The captions, and the field names under the grid appearance's field
    // name role; a grid layout may give other captions.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

    // The font colour of an expiring row: within the horizon of today,
    // counted in months of 30.4375 days either way.
    static bool isExpiring(const QDate &expiry, const QDate &today, int months);
    static const QColor &grey();

private:
    const StockRow &rowAt(int pos) const;

    const TblAssortiment &m_table;
    std::vector<int> m_rows;     // list positions by grid row; empty: the list's order
    std::vector<int> m_gridRows; // grid rows by list position
    QStringList m_captions;
    Colours m_colours;
    // the row last read: a painted row asks for each cell and role in turn
    mutable int m_cachedPos = -1;
    mutable StockRow m_cached;
};
