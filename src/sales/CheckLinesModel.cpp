/*
 * A Qt table model over CheckModel's lines, holding no copy of them. Every call reads
 * m_check.lines() afresh, so reset only tells views to re-read. kColumns maps each column number
 * to a database field name and a default caption; setHeaderData can replace the caption. Only
 * quantity and price cells are editable. Their edits go to CheckModel by line id, and a refusal
 * message is re-emitted as editRefused. The foreground colour marks lines that expire within
 * m_expiry.months of m_expiry.today.
 */
#include "CheckLinesModel.h"

#include "CheckModel.h"
#include "settings/GridAppearance.h"

namespace {

struct ColumnInfo
{
    const char *field;
    const char *caption;
};

// The position of an entry is its column number for the Col constants, fieldName and columnOf, so
// reordering here means reordering the enum too.
const ColumnInfo kColumns[CheckLinesModel::ColumnCount] = {
    {"TRADE_NAME", "Наименование"},
    {"FABR_NAME", "Производитель"},
    {"QNT_SALE", "Кол-во|упаковок"},
    {"TextFasovka", "Кол-во| фасованное"},
    {"PRICE_SALE", "Цена продажи"},
    {"SUM_LINE", "Сумма"},
    {"DISCOUNT_PROC", "Скидка|%"},
    {"DISCOUNT_SUM", "Скидка|сумма"},
    {"PRICE_WITH_DISCOUNT", "Цена со скидкой"},
    {"SUM_WITH_DISCOUNT", "Итого"},
    {"GNVLS", "ЖНВЛС"},
    {"QNT_BALANCE", "Остаток"},
    {"QNT_RESERVED", "Резерв"},
    {"FASOVKA", "Фасовка"},
    {"GDATE", "Срок годности"},
};

// "#0.00"
template <int N>
QString money(Decimal<N> v)
{
    return Decimal<2>::from(v).toString();
}

// A quantity without the trailing zeros of its four decimals.
QString quantity(Quantity q)
{
    // Trimming happens only after a point, so "100" stays whole, while "2.5000" becomes "2.5" and
    // "3.0000" becomes "3".
    QString s = q.toString();
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

} // namespace

CheckLinesModel::CheckLinesModel(CheckModel &check, QObject *parent)
    : QAbstractTableModel(parent), m_check(check)
{
    for (const ColumnInfo &c : kColumns)
        m_captions << QString::fromUtf8(c.caption);
}

// No rows are cached, so an empty begin/end pair is enough to make views re-read the lines.
void CheckLinesModel::reset()
{
    beginResetModel();
    endResetModel();
}

// The match ignores case, and an unknown name gives -1.
int CheckLinesModel::columnOf(const QString &fieldName)
{
    for (int i = 0; i < ColumnCount; ++i) {
        if (fieldName.compare(QLatin1String(kColumns[i].field), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString CheckLinesModel::fieldName(int column)
{
    return column >= 0 && column < ColumnCount ? QString::fromLatin1(kColumns[column].field)
                                               : QString();
}

bool CheckLinesModel::isExpiring(const QDate &gdate, const QDate &today, int months)
{
    if (!gdate.isValid() || !today.isValid())
        return false;
    // Whole calendar months from today to the date; a past date counts as 0.
    int between = (gdate.year() - today.year()) * 12 + gdate.month() - today.month();
    if (gdate.day() < today.day())
        --between;
    // A negative months value never marks a line. A date already past always counts as 0, so it is
    // marked for any months of 0 or more.
    return months >= std::max(between, 0);
}

int CheckLinesModel::lineIdAt(int row) const
{
    const auto &lines = m_check.lines();
    // Out-of-range rows give id 0, which setData takes to mean there is no line.
    return row >= 0 && row < int(lines.size()) ? lines[size_t(row)].id : 0;
}

int CheckLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_check.lines().size());
}

int CheckLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CheckLinesModel::display(const CheckLine &l, int column) const
{
    switch (column) {
    case ColTradeName: return l.tradeName;
    case ColFabrName: return l.fabrName;
    case ColQntSale: return quantity(l.qntSale);
    case ColTextFasovka: return l.textFasovka();
    case ColPriceSale: return money(l.priceSale);
    case ColSumLine: return money(l.sumLine);
    case ColDiscountProc: return l.discountProc.toString();
    case ColDiscountSum: return money(l.discountSum);
    case ColPriceWithDiscount: return money(l.priceWithDiscount);
    case ColSumWithDiscount: return money(l.sumWithDiscount);
    // The GNVLS column has no text; its checkbox comes from CheckStateRole.
    case ColGnvls: return {};
    case ColQntBalance: return quantity(l.qntBalance);
    case ColQntReserved: return quantity(l.qntReserved);
    case ColFasovka: return l.fasovka;
    case ColGDate: return l.gdate.isValid() ? l.gdate.toString(QStringLiteral("dd.MM.yyyy"))
                                            : QString();
    default: return {};
    }
}

QVariant CheckLinesModel::data(const QModelIndex &index, int role) const
{
    const auto &lines = m_check.lines();
    // A row beyond the current lines gets no data, which covers lines that shrank before a reset
    // reached the view.
    if (!index.isValid() || index.row() >= int(lines.size()))
        return {};
    const CheckLine &l = lines[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return display(l, index.column());
    case Qt::CheckStateRole:
        if (index.column() == ColGnvls)
            return l.gnvls ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (isExpiring(l.gdate, m_expiry.today, m_expiry.months))
            return m_expiry.colour;
        return {};
    case Qt::TextAlignmentRole:
        // Every column except the two name columns is right-aligned.
        if (index.column() != ColTradeName && index.column() != ColFabrName)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags CheckLinesModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == ColQntSale || index.column() == ColPriceSale)
        f |= Qt::ItemIsEditable;
    return f;
}

bool CheckLinesModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // The edit is addressed by line id rather than row, so CheckModel finds the line even if its
    // lines are re-read meanwhile.
    const int id = lineIdAt(index.row());
    if (id == 0)
        return false;
    QString message;
    CheckModel::EditResult r = CheckModel::EditResult::Unchanged;
    // The raw text goes to CheckModel, which does the parsing and any refusal.
    if (index.column() == ColQntSale)
        r = m_check.editQuantity(id, value.toString(), &message);
    else if (index.column() == ColPriceSale)
        r = m_check.editPrice(id, value.toString(), &message);
    else
        return false;
    // A refusal with no message is silent. Unchanged and Refused both return false to the view.
    if (r == CheckModel::EditResult::Refused && !message.isEmpty())
        emit editRefused(message);
    return r == CheckModel::EditResult::Changed;
}

QVariant CheckLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole) {
        // The quantity caption is rebuilt from the totals on every read, so its package count
        // follows the lines.
        if (section == ColQntSale)
            return m_check.totals().quantityTitle();
        return m_captions[section];
    }
    // The grid settings identify each column by its field name through this role.
    if (role == GridAppearance::FieldNameRole)
        return fieldName(section);
    return {};
}

bool CheckLinesModel::setHeaderData(int section, Qt::Orientation orientation,
                                    const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || role != Qt::EditRole || section < 0
        || section >= ColumnCount)
        return false;
    m_captions[section] = value.toString();
    // Views only redraw the changed caption after this signal.
    emit headerDataChanged(orientation, section, section);
    return true;
}
