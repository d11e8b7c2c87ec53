#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class PrintList;

// The grid of the print list window: the copies (editable) and what a price
// tag of each batch shows.
class PrintListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column {
        ColCopies,
        ColTradeName,
        ColFabrName,
        ColPrice,
        ColEanExternal,
        ColEanInternal,
        ColDistrib,
        ColDistribDoc,
        ColDistribDate,
        ColSeries,
        ColGDate,
        ColumnCount
    };
    // More copies of one batch than a person means to print.
    static constexpr int MaxCopies = 9999;

    explicit PrintListModel(PrintList &list, QObject *parent = nullptr);

    // The list was read anew.
    void reset();
    // The copies of every row changed (the list's buttons): the rows and
    // the current row stay.
    void copiesChanged();

    // Why a typed copies count cannot be taken; empty when it can.
    static QString checkCopies(const QString &text);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    // Copies only; a text that is not a count is refused (see `refused`)
    // and the row keeps its copies.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // The captions, and the field names under the grid appearance's field
    // name role; a grid layout may give other captions.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                       int role = Qt::EditRole) override;

signals:
    // A typed copies count was refused, with the reason.
    void refused(const QString &why);

private:
    PrintList &m_list;
    QStringList m_captions;
};
