/*
 * Serves the goods chooser's rows to a table view, with a parallel vector holding one chosen
 * quantity per row. setRows rebuilds both vectors and clears the current row, while setChosen and
 * setCurrentRow change single rows and signal only those cells. A typed quantity is not stored by
 * setData. It leaves through quantityTyped, and the window can parse it with parseQuantity and put
 * it back through setChosen. Colours come at paint time from the Colours last given to setColours.
 */
#include "FindTovarModel.h"

#include "AssortimentGridModel.h"
#include "StockFormat.h"

#include <QFont>

FindTovarModel::FindTovarModel(QObject *parent) : QAbstractTableModel(parent) {}

void FindTovarModel::setRows(const std::vector<StockRow> &rows)
{
    beginResetModel();
    m_rows.clear();
    for (const StockRow &r : rows) {
        // Only a positive balance is kept, so a row's index here need not match its index in the
        // given vector.
        if (r.QNT_BALANCE > Quantity(0))
            m_rows.push_back(r);
    }
    // m_chosen stays as long as m_rows; data() indexes both with the same row.
    m_chosen.assign(m_rows.size(), Quantity(0));
    m_current = -1;
    endResetModel();
}

void FindTovarModel::setChosen(int r, Quantity q)
{
    // at() throws std::out_of_range for a row outside the list.
    m_chosen.at(size_t(r)) = q;
    const QModelIndex i = index(r, ColSelected);
    emit dataChanged(i, i);
}

void FindTovarModel::setCurrentRow(int r)
{
    if (r == m_current)
        return;
    const int old = m_current;
    m_current = r;
    // Both the row losing the bold font and the row gaining it are repainted; -1 or an
    // out-of-range row is skipped.
    for (const int changed : {old, r}) {
        if (changed >= 0 && changed < rowCount())
            emit dataChanged(index(changed, 0), index(changed, ColumnCount - 1), {Qt::FontRole});
    }
}

std::optional<Quantity> FindTovarModel::parseQuantity(const QString &text)
{
    QString t = text.trimmed();
    // Either decimal separator is accepted: "0,5" becomes "0.5" before Quantity parses it.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const Quantity q = Quantity::fromString(t, &ok);
    if (!ok)
        return std::nullopt;
    return q;
}

int FindTovarModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int FindTovarModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FindTovarModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const StockRow &r = m_rows[size_t(index.row())];
    const Quantity chosen = m_chosen[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColSelected:
            // A zero quantity shows as an empty cell, so only chosen rows show a number.
            return chosen == Quantity(0) ? QString() : StockFormat::quantity(chosen);
        case ColBalance:
            return StockFormat::quantity(r.QNT_BALANCE);
        case ColTradeName:
            return r.TRADE_NAME;
        case ColFabrName:
            return r.FABR_NAME;
        case ColPrice:
            return r.PRICE_ROZN ? StockFormat::money(*r.PRICE_ROZN) : QString();
        case ColEan13:
            return r.EAN13;
        case ColGDate:
            return r.GDATE.isValid() ? r.GDATE.toString(QStringLiteral("dd.MM.yyyy")) : QString();
        case ColMotivation:
            return r.MOTIVATION_VALUE ? QString::number(*r.MOTIVATION_VALUE) : QString();
        case ColMnn:
            return r.MNN_NAME;
        case ColSeries:
            return r.SERIES;
        case ColArrival:
            return r.DISTRIB_DATA_DOC.isValid()
                       ? r.DISTRIB_DATA_DOC.toString(QStringLiteral("dd.MM.yyyy"))
                       : QString();
        case ColDocKind:
            return r.NAME_TYPE_DOC;
        default:
            return {};
        }
    case Qt::EditRole:
        if (index.column() == ColSelected)
            return chosen == Quantity(0) ? QString() : StockFormat::quantity(chosen);
        return {};
    case Qt::CheckStateRole:
        if (index.column() == ColGnvls)
            return r.IS_GNVLS ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        switch (index.column()) {
        case ColSelected:
        case ColBalance:
        case ColPrice:
        case ColMotivation:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    case Qt::FontRole:
        if (index.row() == m_current) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::ForegroundRole:
        // The same expiry rule as the stock grid, with this model's today and horizon.
        if (AssortimentGridModel::isExpiring(r.GDATE, m_colours.today, m_colours.expiryMonths))
            return m_colours.expiry;
        return {};
    case Qt::BackgroundRole:
        // A marked row takes the marked colour before the bonus callback is asked, so a bonus
        // colour shows only on unmarked rows.
        if (r.isMarked())
            return m_colours.marked;
        if (m_colours.bonus) {
            if (const std::optional<QColor> c = m_colours.bonus(r))
                return *c;
        }
        return {};
    default:
        return {};
    }
}

QVariant FindTovarModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Indexed by Column, so this order must follow the enum.
    static const char *const captions[ColumnCount] = {
        "Выбрать",   "Остаток",       "Наименование", "Производитель", "Цена",
        "Штрих-код", "Срок годности", "Мотивация",    "МНН",           "Серия",
        "ЖНВЛС",     "Дата прихода",  "Вид документа"};
    if (section < 0 || section >= ColumnCount)
        return {};
    return QString::fromUtf8(captions[section]);
}

Qt::ItemFlags FindTovarModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == ColSelected)
        f |= Qt::ItemIsEditable;
    return f;
}

bool FindTovarModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != ColSelected || index.row() >= rowCount())
        return false;
    // Nothing is stored here: the cell keeps its old value until setChosen is called, and true is
    // returned for any text, valid or not.
    emit quantityTyped(index.row(), value.toString());
    return true;
}
