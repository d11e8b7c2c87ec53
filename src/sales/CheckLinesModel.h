#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QDate>

class CheckModel;
struct CheckLine;

// The grid of the check window over the lines of the open check: columns,
// formats, read-only cells and the expiry colour. Edits of the quantity and
// the price go to the check model, which refuses what cannot be right.
class CheckLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColTradeName,
        ColFabrName,
        ColQntSale,
        ColTextFasovka,
        ColPriceSale,
        ColSumLine,
        ColDiscountProc,
        ColDiscountSum,
        ColPriceWithDiscount,
        ColSumWithDiscount,
        ColGnvls,
        ColQntBalance,
        ColQntReserved,
        ColFasovka,
        ColGDate,
        ColumnCount
    };
    struct Expiry
    {
        QDate today;
        int months = 6; // the settings' list index + 1
        QColor colour = QColor(255, 0, 0);
    };

    explicit CheckLinesModel(CheckModel &check, QObject *parent = nullptr);

    void setExpiry(const Expiry &expiry) { m_expiry = expiry; }
    // The lines were read again.
    void reset();
    // The field name of a column ("QNT_SALE"); -1 when none matches (any case).
    static int columnOf(const QString &fieldName);
    static QString fieldName(int column);
    // Within the horizon: (list index + 1) >= months from today to the date.
    static bool isExpiring(const QDate &gdate, const QDate &today, int months);
    int lineIdAt(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

signals:
    // An edit was refused, with the Russian reason.
    void editRefused(const QString &message);

private:
    QVariant display(const CheckLine &l, int column) const;

    CheckModel &m_check;
    Expiry m_expiry;
    QStringList m_captions;
};
