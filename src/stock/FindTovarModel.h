#pragma once

#include "StockRow.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>

#include <functional>
#include <optional>
#include <vector>

// The grid of the goods chooser: the stock rows with a balance and the
// quantity chosen on each. The chosen quantity is the only editable cell.
class FindTovarModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColSelected,
        ColBalance,
        ColTradeName,
        ColFabrName,
        ColPrice,
        ColEan13,
        ColGDate,
        ColMotivation,
        ColMnn,
        ColSeries,
        ColGnvls,
        ColArrival,
        ColDocKind,
        ColumnCount
    };
    struct Colours
    {
        QDate today;
        int expiryMonths = 6;
        QColor expiry = QColor(255, 0, 0);
        QColor marked = QColor(250, 240, 126);
        // The background of a row of the bonus goods lists, if it is one.
        std::function<std::optional<QColor>(const StockRow &)> bonus;
    };

    explicit FindTovarModel(QObject *parent = nullptr);

    // Keeps the rows with a balance above 0; every chosen quantity is 0.
    void setRows(const std::vector<StockRow> &rows);
    const StockRow &row(int r) const { return m_rows.at(size_t(r)); }
    Quantity chosen(int r) const { return m_chosen.at(size_t(r)); }
    void setChosen(int r, Quantity q);
    void setColours(Colours colours) { m_colours = std::move(colours); }
    // The current row is drawn bold.
    void setCurrentRow(int r);

    // A typed quantity: "2", "0,5", "0.5"; nullopt for anything else.
    static std::optional<Quantity> parseQuantity(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // A typed quantity goes to quantityTyped; the window decides what it means.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    void quantityTyped(int row, const QString &text);

private:
    std::vector<StockRow> m_rows;
    std::vector<Quantity> m_chosen;
    Colours m_colours;
    int m_current = -1;
};
