/*
 * Shows the print list in a grid: the copy count is the only editable column, and every other
 * column shows the text printed() gives for its field. Columns map to the list's field names
 * through kFields, which the grid layouts also use; captions start from kCaptions and a layout may
 * replace them through setHeaderData. The model keeps no rows of its own, so after the list
 * changes the window must call reset or copiesChanged for views to read it again.
 */
#include "PrintListModel.h"

#include "PrintList.h"

#include "settings/GridAppearance.h"
#include "settings/GridConfigMenu.h"

namespace {

// Indexed by Column like kFields and kDisplayWidths, so a new column needs an entry in each array,
// in enum order.
const char *const kCaptions[PrintListModel::ColumnCount] = {
    "Кол-во этикеток",
    "Наименование",
    "Производитель",
    "Цена",
    "Штрих-код|Производителя",
    "Штрих-код|Внутренний",
    "Поставщик",
    "Номер документа",
    "Дата документа",
    "Серия",
    "Срок годности",
};

// the print list's fields behind the columns, as the grid layouts name them
const char *const kFields[PrintListModel::ColumnCount] = {
    "QNT",          "TRADE_NAME",  "FABR_NAME",    "PRICE_ROZN",   "EAN_EXTERNAL", "EAN_INTERNAL",
    "DISTRIB_NAME", "DISTRIB_DOC", "DISTRIB_DATA", "SERIES_TOVAR", "GDATE",
};

// display widths in characters, for the auto-fit of the columns
const int kDisplayWidths[PrintListModel::ColumnCount] = {8, 40, 25, 10, 13, 13, 20, 12, 10, 12, 10};

} // namespace

PrintListModel::PrintListModel(PrintList &list, QObject *parent)
    : QAbstractTableModel(parent), m_list(list)
{
    // The captions are copied into a list so setHeaderData can replace them.
    for (const char *caption : kCaptions)
        m_captions << QString::fromUtf8(caption);
}

void PrintListModel::reset()
{
    // Nothing is cached, so the reset only tells views to read the list again.
    beginResetModel();
    endResetModel();
}

void PrintListModel::copiesChanged()
{
    // An empty list sends nothing, since row -1 would make an invalid index; only the copies
    // column is signalled, so the selection stays.
    if (m_list.count() > 0)
        emit dataChanged(index(0, ColCopies), index(m_list.count() - 1, ColCopies));
}

QString PrintListModel::checkCopies(const QString &text)
{
    bool ok = false;
    // " 12 " passes as 12; "-1", "10000", "1.5" or an empty text are refused.
    const int copies = text.trimmed().toInt(&ok);
    if (!ok || copies < 0 || copies > MaxCopies)
        return QStringLiteral("Количество этикеток - целое число от 0 до %1.").arg(MaxCopies);
    return {};
}

int PrintListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_list.count();
}

int PrintListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PrintListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end of the list gives nothing.
    if (!index.isValid() || index.row() >= m_list.count())
        return {};
    if (role == Qt::TextAlignmentRole) {
        if (index.column() == ColCopies || index.column() == ColPrice)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const PrintListRow &row = m_list.rows()[size_t(index.row())];
    if (index.column() == ColCopies)
        return role == Qt::EditRole ? QVariant(QString::number(row.QNT)) : QVariant(row.QNT);
    // the other columns show what the templates print
    const int field = PrintList::fields().indexOf(QLatin1String(kFields[index.column()]));
    return PrintList::printed(row).value(field);
}

bool PrintListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the copies column of an existing row takes a value.
    if (role != Qt::EditRole || !index.isValid() || index.column() != ColCopies ||
        index.row() >= m_list.count())
        return false;
    const QString text = value.toString();
    const QString why = checkCopies(text);
    if (!why.isEmpty()) {
        // The refusal goes out as a signal with the reason, and the row keeps its old count.
        emit refused(why);
        return false;
    }
    // The text has passed checkCopies, so this conversion succeeds.
    m_list.setCopies(index.row(), text.trimmed().toInt());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags PrintListModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == ColCopies)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant PrintListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections outside the columns go to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_captions[section];
    // The field name lets a saved grid layout find its column by field rather than by position.
    if (role == GridAppearance::FieldNameRole)
        return QString::fromLatin1(kFields[section]);
    if (role == GridConfigMenu::DisplayWidthRole)
        return kDisplayWidths[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool PrintListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                   int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;
    // Only the caption changes; the field name and display width of the section stay fixed.
    m_captions[section] = value.toString();
    emit headerDataChanged(orientation, section, section);
    return true;
}
