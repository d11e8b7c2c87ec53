/*
 * Turns query rows into display text and grid rows, and builds the documents window's widgets:
 * grids, filter tabs, the print button, the delete action and date boxes that may hold no date.
 * text() formats one value by its column kind, fill() calls it for every cell and stores each
 * row's key, and keyOf() and selectKey() read that key back to find a row again after the model is
 * refilled. A date box treats its minimum date as "no date", so boxes made by dateBox() are meant
 * to be read with dateOf() and emptied with clearDate().
 */
#include "DocsGrid.h"

#include "common/Decimal.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace DocsGrid {

namespace {

// Brings a numeric value to two-decimal raw money; any other alternative, null included, gives a
// default Money.
Money toMoney(const fb::Value &value)
{
    if (const auto *s = std::get_if<fb::ScaledInt>(&value)) {
        // Scale up to two multiplies: raw 5 at scale 0 becomes 500, that is 5.00. A larger scale
        // divides with rounding: raw 12346 at scale 3 (12.346) becomes 1235, that is 12.35.
        if (s->scale <= 2)
            return Money::fromRaw(s->raw * decimal_detail::pow10(2 - s->scale));
        return Money::fromRaw(
            decimal_detail::divRound(s->raw, decimal_detail::pow10(s->scale - 2)));
    }
    if (const auto *i = std::get_if<int64_t>(&value))
        return Money::fromInt(*i);
    if (const auto *d = std::get_if<double>(&value))
        return Money::fromDouble(*d);
    return Money();
}

} // namespace

// Null always gives an empty string, whatever the kind; a value whose alternative does not fit the
// kind falls through to the plain formatting below.
QString text(const fb::Value &value, Kind kind)
{
    if (std::holds_alternative<fb::Null>(value))
        return {};
    switch (kind) {
    case Kind::Money:
        return toMoney(value).toString();
    case Kind::Quantity:
        // whole packs as "3", parts as "0.5"
        if (const auto *s = std::get_if<fb::ScaledInt>(&value)) {
            QString t = decimal_detail::formatScaled(s->raw, s->scale, QLatin1Char('.'));
            // Trailing zeros are trimmed only when there is a decimal point, so "100" stays "100"
            // while "2.500" becomes "2.5" and "3.000" becomes "3".
            if (t.contains(QLatin1Char('.'))) {
                while (t.endsWith(QLatin1Char('0')))
                    t.chop(1);
                if (t.endsWith(QLatin1Char('.')))
                    t.chop(1);
            }
            return t;
        }
        break;
    // A date-time in a Date column shows its date part only.
    case Kind::Date:
        if (const auto *d = std::get_if<QDate>(&value))
            return d->toString(QStringLiteral("dd.MM.yyyy"));
        if (const auto *t = std::get_if<QDateTime>(&value))
            return t->date().toString(QStringLiteral("dd.MM.yyyy"));
        break;
    case Kind::DateTime:
        if (const auto *t = std::get_if<QDateTime>(&value))
            return t->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        break;
    default:
        break;
    }
    // Fallback for Text, Int and mismatched kinds: each alternative keeps its own full precision,
    // and a ScaledInt shows all its decimals.
    if (const auto *s = std::get_if<QString>(&value))
        return *s;
    if (const auto *i = std::get_if<int64_t>(&value))
        return QString::number(*i);
    if (const auto *s = std::get_if<fb::ScaledInt>(&value))
        return decimal_detail::formatScaled(s->raw, s->scale, QLatin1Char('.'));
    if (const auto *d = std::get_if<double>(&value))
        return QString::number(*d);
    if (const auto *d = std::get_if<QDate>(&value))
        return d->toString(QStringLiteral("dd.MM.yyyy"));
    if (const auto *t = std::get_if<QDateTime>(&value))
        return t->toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    return {};
}

// Clears the model, headers included, and rebuilds it; a column whose field is missing from the
// table shows empty cells instead of failing.
void fill(QStandardItemModel &model, const DocsQueries::Table &table,
          const std::vector<Column> &columns)
{
    model.clear();
    model.setColumnCount(int(columns.size()));
    for (int c = 0; c < int(columns.size()); ++c) {
        QString title = columns[size_t(c)].title;
        // A '|' in a title becomes a line break in the header.
        model.setHeaderData(c, Qt::Horizontal, title.replace(QLatin1Char('|'), QLatin1Char('\n')));
    }
    // Each column's field position is looked up once rather than per row; -1 marks a missing
    // field.
    std::vector<int> index;
    for (const Column &col : columns)
        index.push_back(table.indexOf(col.field));
    for (const std::vector<fb::Value> &row : table.rows) {
        QList<QStandardItem *> items;
        for (size_t c = 0; c < columns.size(); ++c) {
            const fb::Value v = index[c] >= 0 ? row[size_t(index[c])] : fb::Value(fb::Null{});
            auto *item = new QStandardItem(text(v, columns[c].kind));
            item->setEditable(columns[c].editable);
            // Every kind except Text is right-aligned so numbers and dates line up.
            if (columns[c].kind != Kind::Text)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        // The key is the table's first field, which need not be a displayed column; it is stored
        // only when that value is an integer, and the int cast limits it to the int range.
        if (!row.empty() && !items.isEmpty()) {
            if (const auto *key = std::get_if<int64_t>(&row[0]))
                items[0]->setData(int(*key), Qt::UserRole);
        }
        model.appendRow(items);
    }
}

// Gives 0 for an out-of-range row or a row without a stored key, so 0 cannot be told apart from a
// real key of 0.
int keyOf(const QStandardItemModel &model, int row)
{
    if (row < 0 || row >= model.rowCount())
        return 0;
    return model.item(row, 0)->data(Qt::UserRole).toInt();
}

// When several rows carry the key the last one wins; when none does, the first row becomes
// current.
void selectKey(QTableView *grid, const QStandardItemModel &model, int key)
{
    if (model.rowCount() == 0)
        return;
    int row = 0;
    for (int r = 0; r < model.rowCount(); ++r)
        if (keyOf(model, r) == key)
            row = r;
    grid->setCurrentIndex(model.index(row, 0));
}

QTableView *makeGrid(QWidget *parent, const QString &name, QStandardItemModel *model)
{
    auto *grid = new QTableView(parent);
    grid->setObjectName(name);
    grid->setModel(model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Fixed 22-pixel rows with the row-number header hidden.
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    return grid;
}

// The two date boxes come back through the reference parameters; both are children of the "Период"
// page.
QTabWidget *filterTabs(QWidget *parent, QDateEdit *&from, QDateEdit *&to)
{
    auto *tabs = new QTabWidget(parent);
    tabs->setTabsClosable(true);
    tabs->setMaximumHeight(80);
    auto *dates = new QWidget(tabs);
    from = dateBox(dates);
    to = dateBox(dates);
    auto *layout = new QHBoxLayout(dates);
    layout->addWidget(new QLabel(QStringLiteral("с"), dates));
    layout->addWidget(from);
    layout->addWidget(new QLabel(QStringLiteral("по"), dates));
    layout->addWidget(to);
    layout->addStretch();
    tabs->addTab(dates, QStringLiteral("Период"));
    return tabs;
}

QComboBox *addListTab(QTabWidget *tabs, const QString &caption, int minWidth)
{
    auto *page = new QWidget(tabs);
    auto *list = new QComboBox(page);
    list->setMinimumWidth(minWidth);
    auto *layout = new QHBoxLayout(page);
    layout->addWidget(list);
    layout->addStretch();
    tabs->addTab(page, caption);
    return list;
}

// InstantPopup opens the menu on any click; the menu starts empty and is owned by the button.
QToolButton *printButton(QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(QStringLiteral("Печать"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setMenu(new QMenu(button));
    return button;
}

QAction *deleteAction(QTableView *grid)
{
    // The action is owned by the grid and listed in its context menu.
    auto *action = new QAction(QStringLiteral("Удалить документ"), grid);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
    // With WidgetShortcut, Ctrl+Del fires only while this grid has focus, so several grids in one
    // window do not clash.
    action->setShortcutContext(Qt::WidgetShortcut);
    grid->addAction(action);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    return action;
}

QDateEdit *dateBox(QWidget *parent)
{
    auto *box = new QDateEdit(parent);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // the lowest date stands for "no date" and shows as an empty box
    box->setMinimumDate(QDate(1900, 1, 1));
    // A single space rather than an empty string, since an empty special-value text switches the
    // special value off in Qt.
    box->setSpecialValueText(QStringLiteral(" "));
    return box;
}

// The minimum date means "no date"; any other date is returned as it is.
std::optional<QDate> dateOf(const QDateEdit *box)
{
    if (box->date() == box->minimumDate())
        return std::nullopt;
    return box->date();
}

void clearDate(QDateEdit *box)
{
    box->setDate(box->minimumDate());
}

} // namespace DocsGrid
