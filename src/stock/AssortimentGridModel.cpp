/*
 * Presents the stock list of a TblAssortiment as a read-only table whose rows can be re-sorted
 * without copying the list. sort builds two index maps, one from grid row to list position and one
 * from list position to grid row. When both maps are empty the grid shows the list's own order,
 * which is what sort leaves for ascending trade name. data turns each grid row into a list
 * position and reads the row through a one-row cache. reset drops the maps and the cache.
 * headerData adds roles that give the layout code each column's field name, width and kind.
 */
#include "AssortimentGridModel.h"

#include "StockFormat.h"
#include "TblAssortiment.h"

#include "settings/GridAppearance.h"
#include "settings/GridConfigMenu.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The three tables below are indexed by the Column enum, so their entries must stay in its order.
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

// the kinds of the fields, for check boxes, formats and sums of the layouts
GridAppearance::FieldKind kindOf(int column)
{
    using Kind = GridAppearance::FieldKind;
    // Gnvls is of integer kind although it shows as a check box; its edit value is 0 or 1.
    switch (column) {
    case AssortimentGridModel::ColPrice:
    case AssortimentGridModel::ColBalance:
    case AssortimentGridModel::ColReserved:
        return Kind::Decimal;
    case AssortimentGridModel::ColGDate:
    case AssortimentGridModel::ColArrival:
        return Kind::Date;
    case AssortimentGridModel::ColMotivation:
    case AssortimentGridModel::ColGnvls:
    case AssortimentGridModel::ColFasovka:
    case AssortimentGridModel::ColId:
        return Kind::Integer;
    default:
        return Kind::Text;
    }
}

// What a row sorts by in a column: a number, else a lower-cased text.
struct SortKey
{
    // Unset numbers stay at the minimum, so rows with no price, no motivation or no valid date
    // sort before all others in ascending order.
    int64_t number = std::numeric_limits<int64_t>::min(); // empty values first
    QString text;

    bool operator<(const SortKey &o) const
    {
        // The number is compared first and the text second. In a text column every number is the
        // minimum, so the text alone decides; in a number column every text is empty.
        if (number != o.number)
            return number < o.number;
        return text < o.text;
    }
};

SortKey sortKey(const StockRow &r, int column)
{
    SortKey k;
    auto date = [&k](const QDate &d) {
        if (d.isValid())
            k.number = d.toJulianDay();
    };
    switch (column) {
    case AssortimentGridModel::ColFabrName:
        // The lower-cased maker name is already kept on the row; the other text columns are
        // lowered here so that case does not affect the order.
        k.text = r.FABR_NAME_LOWER;
        break;
    case AssortimentGridModel::ColPrice:
        if (r.PRICE_ROZN)
            k.number = r.PRICE_ROZN->raw();
        break;
    case AssortimentGridModel::ColBalance:
        k.number = r.QNT_BALANCE.raw();
        break;
    case AssortimentGridModel::ColReserved:
        k.number = r.QNT_RESERVED.raw();
        break;
    case AssortimentGridModel::ColEan13:
        k.text = r.EAN13;
        break;
    case AssortimentGridModel::ColGDate:
        date(r.GDATE);
        break;
    case AssortimentGridModel::ColMotivation:
        if (r.MOTIVATION_VALUE)
            k.number = *r.MOTIVATION_VALUE;
        break;
    case AssortimentGridModel::ColMnn:
        k.text = r.MNN_NAME.toLower();
        break;
    case AssortimentGridModel::ColSeries:
        k.text = r.SERIES.toLower();
        break;
    case AssortimentGridModel::ColGnvls:
        k.number = r.IS_GNVLS ? 1 : 0;
        break;
    case AssortimentGridModel::ColArrival:
        date(r.DISTRIB_DATA_DOC);
        break;
    case AssortimentGridModel::ColFasovka:
        k.number = r.FASOVKA;
        break;
    case AssortimentGridModel::ColId:
        k.number = r.ID;
        break;
    case AssortimentGridModel::ColDocKind:
        k.text = r.NAME_TYPE_DOC.toLower();
        break;
    // The trade name gets no key here; sort orders it by list position instead.
    default:
        break;
    }
    return k;
}

QString dateText(const QDate &d)
{
    // An invalid date shows as an empty cell rather than as text.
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
    // Dropping the cached position forces the next read to fetch its row from the table again.
    m_cachedPos = -1;
    m_rows.clear();
    m_gridRows.clear();
    endResetModel();
}

int AssortimentGridModel::position(int gridRow) const
{
    // With no sort map the grid row is the list position itself; a row past the end of the map
    // gives -1.
    if (m_rows.empty() || gridRow < 0)
        return gridRow;
    return gridRow < int(m_rows.size()) ? m_rows[size_t(gridRow)] : -1;
}

int AssortimentGridModel::gridRow(int position) const
{
    // The inverse of position, with the same identity rule when the rows are unsorted.
    if (m_gridRows.empty() || position < 0)
        return position;
    return position < int(m_gridRows.size()) ? m_gridRows[size_t(position)] : -1;
}

void AssortimentGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Positions are read before the maps are cleared, since position still needs the old map to
    // compute them.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> positions;
    for (const QModelIndex &i : before)
        positions.push_back(position(i.row()));
    m_rows.clear();
    m_gridRows.clear();
    const int n = m_table.count();
    // Ascending trade name keeps both maps empty, which leaves the list's own order.
    if (column != ColTradeName || order != Qt::AscendingOrder) {
        std::vector<SortKey> keys(static_cast<size_t>(n));
        // For descending trade name the key is the list position, so that sort reverses the list's
        // order.
        for (int pos = 0; pos < n; ++pos)
            keys[size_t(pos)] =
                column == ColTradeName ? SortKey{pos, {}} : sortKey(m_table.row(pos), column);
        m_rows.resize(size_t(n));
        std::iota(m_rows.begin(), m_rows.end(), 0);
        // equal keys keep the list's order
        std::stable_sort(m_rows.begin(), m_rows.end(), [&keys, order](int a, int b) {
            // Descending order swaps the arguments instead of negating the result, so equal keys
            // keep list order in both directions.
            return order == Qt::AscendingOrder ? keys[size_t(a)] < keys[size_t(b)]
                                               : keys[size_t(b)] < keys[size_t(a)];
        });
        m_gridRows.resize(size_t(n));
        // Inverts the map: m_rows {2, 0, 1} gives m_gridRows {1, 2, 0}.
        for (int row = 0; row < n; ++row)
            m_gridRows[size_t(m_rows[size_t(row)])] = row;
    }
    QModelIndexList after;
    // Each persistent index moves to wherever its list position now lies, so selections stay on
    // the same stock rows.
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(gridRow(positions[size_t(i)]), before[i].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

const StockRow &AssortimentGridModel::rowAt(int pos) const
{
    // Only the last row read is kept, so the many calls for one row's cells and roles fetch it
    // just once. The returned reference changes on the next call with another position.
    if (pos != m_cachedPos) {
        m_cached = m_table.row(pos);
        m_cachedPos = pos;
    }
    return m_cached;
}

int AssortimentGridModel::rowCount(const QModelIndex &parent) const
{
    // The count comes straight from the table, not from the sort maps.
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
    // The day distance is taken in either direction and divided by 30.4375 to compare it with
    // months: 91 days before or after today gives about 2.99, which is within 3 months.
    const double distance = std::abs(double(today.daysTo(expiry))) / 30.4375;
    return distance <= months;
}

const QColor &AssortimentGridModel::grey()
{
    // Built once on first use and returned by reference.
    static const QColor c(204, 204, 204);
    return c;
}

QVariant AssortimentGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_table.count())
        return {};
    // The grid row is turned into a list position before the row is read.
    const StockRow &r = rowAt(position(index.row()));
    switch (role) {
    case Qt::EditRole:
        // the values themselves, for the formats and sums of a grid layout
        switch (index.column()) {
        case ColPrice:
            return r.PRICE_ROZN ? QVariant(r.PRICE_ROZN->toString()) : QVariant();
        case ColBalance:
            return r.QNT_BALANCE.toString();
        case ColReserved:
            return r.QNT_RESERVED.toString();
        case ColGDate:
            return r.GDATE;
        case ColArrival:
            return r.DISTRIB_DATA_DOC;
        case ColMotivation:
            return r.MOTIVATION_VALUE ? QVariant(*r.MOTIVATION_VALUE) : QVariant();
        case ColGnvls:
            return int(r.IS_GNVLS);
        case ColFasovka:
            return r.FASOVKA;
        case ColId:
            return r.ID;
        default:
            // Text columns have an edit value equal to their display text.
            return data(index, Qt::DisplayRole);
        }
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
        // The Gnvls column shows only a check box; its display role gives no text.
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
        // Rows whose expiry date lies within the configured number of months of today, before or
        // after it, get the expiry colour.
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
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Custom roles give the layout code each column's field name, display width in characters and
    // field kind.
    if (role == Qt::DisplayRole)
        return m_captions[section];
    if (role == GridAppearance::FieldNameRole)
        return QString::fromLatin1(kFields[section]);
    if (role == GridConfigMenu::DisplayWidthRole)
        return kDisplayWidths[section];
    if (role == GridAppearance::FieldKindRole)
        return int(kindOf(section));
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool AssortimentGridModel::setHeaderData(int section, Qt::Orientation orientation,
                                         const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // Only the caption changes; field names, widths and kinds stay fixed.
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
