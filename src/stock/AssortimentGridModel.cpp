#include "AssortimentGridModel.h"

#include "StockFormat.h"
#include "TblAssortiment.h"

#include "settings/GridAppearance.h"
#include "settings/GridConfigMenu.h"

#include <cmath>

namespace {

const char *const kCaptions[AssortimentGridModel::ColumnCount] = {
    "Наименование", "Производитель", "Цена",      "Остаток", "Резерв",
    "Штрих-код",    "Срок годности", "Мотивация", "МНН",     "Серия",
    "ЖНВЛС",        "Дата прихода",  "Фасовка",   "ID",      "Вид документа",
};

// the fields of the stock list behind the columns, as the grid layouts name them
const char *const kFields[AssortimentGridModel::ColumnCount] = {
    "TRADE_NAME",   "FABR_NAME", "PRICE_ROZN",    "QNT_BALANCE",
    "QNT_RESERVED", "EAN13",     "GDATE",         "MOTIVATION_VALUE",
    "MNN_NAME",     "SERIES",    "IS_GNVLS",      "DISTRIB_DATA_DOC",
    "FASOVKA",      "ID",        "NAME_TYPE_DOC",
};

// their display widths in characters, for the auto-fit of the columns
const int kDisplayWidths[AssortimentGridModel::ColumnCount] = {
    45, 25, 10, 8, 8, 13, 10, 8, 30, 12, 5, 10, 6, 8, 15,
};

QString dateText(const QDate &d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

} // namespace

AssortimentGridModel::AssortimentGridModel(const TblAssortiment &table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table)
{
    for (const char *caption : kCaptions)
        m_captions << QString::fromUtf8(caption);
}

void AssortimentGridModel::reset()
{
    beginResetModel();
    m_cachedPos = -1;
    endResetModel();
}

const StockRow &AssortimentGridModel::rowAt(int pos) const
{
    if (pos != m_cachedPos) {
        m_cached = m_table.row(pos);
        m_cachedPos = pos;
    }
    return m_cached;
}

int AssortimentGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_table.count();
}

int AssortimentGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

bool AssortimentGridModel::isExpiring(const QDate &expiry, const QDate &today, int months)
{
    if (!expiry.isValid() || !today.isValid())
        return false;
    const double distance = std::abs(double(today.daysTo(expiry))) / 30.4375;
    return distance <= months;
}

const QColor &AssortimentGridModel::grey()
{
    static const QColor c(204, 204, 204);
    return c;
}

QVariant AssortimentGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_table.count())
        return {};
    const StockRow &r = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColTradeName:
            return r.TRADE_NAME;
        case ColFabrName:
            return r.FABR_NAME;
        case ColPrice:
            return r.PRICE_ROZN ? StockFormat::money(*r.PRICE_ROZN) : QString();
        case ColBalance:
            return StockFormat::quantity(r.QNT_BALANCE);
        case ColReserved:
            return StockFormat::quantity(r.QNT_RESERVED);
        case ColEan13:
            return r.EAN13;
        case ColGDate:
            return dateText(r.GDATE);
        case ColMotivation:
            return r.MOTIVATION_VALUE ? QString::number(*r.MOTIVATION_VALUE) : QString();
        case ColMnn:
            return r.MNN_NAME;
        case ColSeries:
            return r.SERIES;
        case ColArrival:
            return dateText(r.DISTRIB_DATA_DOC);
        case ColFasovka:
            return QString::number(r.FASOVKA);
        case ColId:
            return QString::number(r.ID);
        case ColDocKind:
            return r.NAME_TYPE_DOC;
        default:
            return {};
        }
    case Qt::CheckStateRole:
        if (index.column() == ColGnvls)
            return r.IS_GNVLS ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        switch (index.column()) {
        case ColPrice:
        case ColBalance:
        case ColReserved:
        case ColMotivation:
        case ColFasovka:
        case ColId:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    case Qt::ForegroundRole:
        if (isExpiring(r.GDATE, m_colours.today, m_colours.expiryMonths))
            return m_colours.expiry;
        return {};
    case Qt::BackgroundRole:
        // no stock wins over the marked colour
        if (r.QNT_BALANCE <= Quantity(0))
            return grey();
        if (r.HS_ID > 0)
            return m_colours.marked;
        return {};
    default:
        return {};
    }
}

QVariant AssortimentGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_captions[section];
    if (role == GridAppearance::FieldNameRole)
        return QString::fromLatin1(kFields[section]);
    if (role == GridConfigMenu::DisplayWidthRole)
        return kDisplayWidths[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool AssortimentGridModel::setHeaderData(int section, Qt::Orientation orientation,
                                         const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
