/*
 * Keeps a grid's rows as lists of QVariant cells, plus optional per-row background colours and
 * per-row icons in vectors that run alongside the rows. setRows swaps all three in one model
 * reset. data turns each cell into display text through its column's Format. headerData gives
 * GridAppearance the field name and kind of each column. sort reorders the rows together with
 * their colours and icons, and moves persistent indexes so the current row and selection stay on
 * the same rows.
 */
#include "GoodsRowsModel.h"

#include "settings/GridAppearance.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <numeric>

GoodsRowsModel::GoodsRowsModel(std::vector<Column> columns, QObject *parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

void GoodsRowsModel::setRows(std::vector<Row> rows, std::vector<QColor> backgrounds,
                             std::vector<QIcon> icons)
{
    // The reset around the swap makes attached views drop every old index. The colour and icon
    // vectors may be shorter than the rows or empty, because every lookup checks its bounds.
    beginResetModel();
    m_rows = std::move(rows);
    m_backgrounds = std::move(backgrounds);
    m_icons = std::move(icons);
    endResetModel();
}

QColor GoodsRowsModel::background(int index) const
{
    // A row with no colour gets an invalid QColor, so data returns no BackgroundRole value and the
    // view paints its default.
    return size_t(index) < m_backgrounds.size() ? m_backgrounds[size_t(index)] : QColor();
}

int GoodsRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GoodsRowsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString GoodsRowsModel::format(const QVariant &value, Format format)
{
    // A null or invalid cell shows as empty text in every format, so a zero never appears where
    // the value is missing.
    if (!value.isValid() || value.isNull())
        return {};
    switch (format) {
    case Format::Text:
        return value.toString();
    case Format::Integer:
        return QString::number(value.toLongLong());
    case Format::Quantity: {
        // Prints four decimals and then trims them. 2.5 gives "2.5000" then "2.5", 3 gives
        // "3.0000" then "3." then "3", and -0.00001 gives "-0.0000" then "-0", which is shown as
        // "0".
        QString s = QString::number(value.toDouble(), 'f', 4);
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    }
    case Format::QuantityBlank: {
        const double v = value.toDouble();
        // Values under 0.0005 in size would print as "0.000" or "-0.000", so they are blanked
        // instead.
        return std::abs(v) < 0.0005 ? QString() : QString::number(v, 'f', 3);
    }
    case Format::Quantity3:
        return QString::number(value.toDouble(), 'f', 3);
    case Format::Money:
        return QString::number(value.toDouble(), 'f', 2);
    case Format::Date:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case Format::DateTime:
        return value.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    }
    return value.toString();
}

QVariant GoodsRowsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row &r = m_rows[size_t(index.row())];
    const Column &c = m_columns[size_t(index.column())];
    // A row shorter than the column list yields an invalid value for the missing cells, and those
    // show empty.
    const QVariant value = index.column() < r.size() ? r.at(index.column()) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return format(value, c.format);
    case Qt::EditRole:
        return value;
    case Qt::BackgroundRole: {
        const QColor colour = background(index.row());
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    case Qt::DecorationRole:
        // Icons appear only in the column set by setIconColumn. The default of -1 matches no
        // column, so no icons are shown.
        if (index.column() == m_iconColumn && size_t(index.row()) < m_icons.size())
            return m_icons[size_t(index.row())];
        return {};
    case Qt::TextAlignmentRole:
        // Text columns align left and every numeric or date column aligns right.
        return c.format == Format::Text ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                        : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant GoodsRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || size_t(section) >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column &c = m_columns[size_t(section)];
    if (role == Qt::DisplayRole)
        return c.caption;
    if (role == GridAppearance::FieldNameRole)
        return c.field;
    // Maps the eight formats onto the four field kinds. Every quantity and money format counts as
    // Decimal, and both date formats count as Date.
    if (role == GridAppearance::FieldKindRole) {
        using K = GridAppearance::FieldKind;
        switch (c.format) {
        case Format::Integer:
            return int(K::Integer);
        case Format::Quantity:
        case Format::QuantityBlank:
        case Format::Quantity3:
        case Format::Money:
            return int(K::Decimal);
        case Format::Date:
        case Format::DateTime:
            return int(K::Date);
        case Format::Text:
            return int(K::Text);
        }
    }
    return {};
}

void GoodsRowsModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || size_t(column) >= m_columns.size())
        return;
    // Sorts row indexes rather than rows, so the same permutation can be applied to the background
    // and icon vectors.
    std::vector<size_t> order_(m_rows.size());
    std::iota(order_.begin(), order_.end(), 0);
    auto key = [&](size_t i) {
        const Row &r = m_rows[i];
        return column < r.size() ? r.at(column) : QVariant();
    };
    std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) {
        // QVariant::compare gives Unordered for values it cannot compare, such as cells of
        // different types. Those pairs count as equal, so stable_sort keeps their current order.
        const QPartialOrdering c = QVariant::compare(key(a), key(b));
        return order == Qt::AscendingOrder ? c == QPartialOrdering::Less
                                           : c == QPartialOrdering::Greater;
    });
    // The persistent indexes must be remapped between this signal and layoutChanged, or views keep
    // pointing at the old positions.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<Row> rows;
    std::vector<QColor> backgrounds;
    std::vector<QIcon> icons;
    rows.reserve(m_rows.size());
    for (size_t i : order_) {
        rows.push_back(std::move(m_rows[i]));
        if (i < m_backgrounds.size())
            backgrounds.push_back(m_backgrounds[i]);
        if (i < m_icons.size())
            icons.push_back(m_icons[i]);
    }
    m_rows = std::move(rows);
    if (backgrounds.size() == m_rows.size())
        m_backgrounds = std::move(backgrounds);
    if (icons.size() == m_rows.size())
        m_icons = std::move(icons);
    // the current row and the selection follow their rows
    std::vector<int> newRow(order_.size());
    // order_[n] is the old index of the row now at n, so this builds the inverse map. For order_ =
    // {2,0,1} it gives newRow = {1,2,0}.
    for (size_t n = 0; n < order_.size(); ++n)
        newRow[order_[n]] = int(n);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    for (const QModelIndex &i : before)
        after << index(newRow[size_t(i.row())], i.column());
    // Each persistent index keeps its column and moves to its row's new position.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QTableView *GoodsRowsModel::createGrid(QWidget *parent, const QString &name, GoodsRowsModel *model)
{
    // The view is parented to `parent`, and the model is only set on it. Editing is off because
    // the model has no setData.
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // fixed row heights: a long list is never measured
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}
