/*
 * Keeps an editable table of discount rules in step with TBL_DISCOUNT_LIST. readRows loads every
 * row into m_rows. flags and data show each column either as a check box or as editable text.
 * setData checks an edit before store writes the whole row back by ID. Booleans travel as 0/1
 * integers both ways, and the two times may be NULL. Each database change runs inside write(), and
 * m_rows and the view's row signals change only after it succeeds, so a failed write leaves the
 * table as it was. addDiscount and removeDiscount follow the same order: database first, then the
 * row signals.
 */
#include "DiscountsModel.h"

#include "data/fb/Fb.h"

#include <QRegularExpression>

namespace {

// Shared by the SELECT in readRows and the INSERT in addDiscount; the INSERT pairs these columns
// with kValues by position, so both lists must keep the same order.
const QString kColumns = QStringLiteral(
    "IS_ACTIVE_DISOUNT, VALUE_DISCOUNT, PROC_DISCOUNT, SUM_DISCOUNT, TIME_DISCOUNT, "
    "TIME_DISCOUNT_START, TIME_DISCOUNT_END, DAY_1_DISCOUNT, DAY_2_DISCOUNT, DAY_3_DISCOUNT, "
    "DAY_4_DISCOUNT, DAY_5_DISCOUNT, DAY_6_DISCOUNT, DAY_7_DISCOUNT");

// Every column except the value and the two times is a boolean shown as a check box; flags, data
// and setData all branch on this test.
bool isFlag(int column)
{
    return column != DiscountsModel::colValue && column != DiscountsModel::colTimeStart &&
           column != DiscountsModel::colTimeEnd;
}

// Callers pass only columns for which isFlag holds; the day columns fall to the default branch, so
// colDay1 + 3 gives days[3].
bool *flagOf(DiscountsModel::Discount &d, int column)
{
    switch (column) {
    case DiscountsModel::colActive:
        return &d.active;
    case DiscountsModel::colPercent:
        return &d.percent;
    case DiscountsModel::colSum:
        return &d.sum;
    case DiscountsModel::colTime:
        return &d.time;
    default:
        return &d.days[size_t(column - DiscountsModel::colDay1)];
    }
}

// Binds every named parameter except ID, for both the UPDATE in store and the INSERT in
// addDiscount; bools become 1 or 0 to match how readRows reads them back, and an empty optional
// time binds NULL.
void bindDiscount(fb::Statement &st, const DiscountsModel::Discount &d)
{
    st.bind("ACTIVE", d.active ? 1 : 0).bind("VALUE", d.value);
    st.bind("PROC", d.percent ? 1 : 0).bind("SUM", d.sum ? 1 : 0).bind("TIME", d.time ? 1 : 0);
    if (d.start)
        st.bind("START", *d.start);
    else
        st.bind("START", nullptr);
    if (d.end)
        st.bind("END", *d.end);
    else
        st.bind("END", nullptr);
    // days[0] binds :DAY1 and days[6] binds :DAY7.
    for (int i = 0; i < 7; ++i)
        st.bind(QStringLiteral("DAY%1").arg(i + 1), d.days[size_t(i)] ? 1 : 0);
}

// Placeholders in kColumns order, filled by bindDiscount.
const QString kValues = QStringLiteral(":ACTIVE, :VALUE, :PROC, :SUM, :TIME, :START, :END, "
                                       ":DAY1, :DAY2, :DAY3, :DAY4, :DAY5, :DAY6, :DAY7");

} // namespace

// One title per Column value, in enum order, 14 in all.
QStringList DiscountsModel::titles() const
{
    return {QStringLiteral("Активная"),
            QStringLiteral("Значение скидки"),
            QStringLiteral("Признак процентной скидки"),
            QStringLiteral("Признак суммовой скидки"),
            QStringLiteral("Временная скидка/Признак"),
            QStringLiteral("Временная скидка/Начало"),
            QStringLiteral("Временная скидка/Окончание"),
            QStringLiteral("Дни/Пнд."),
            QStringLiteral("Дни/Втр."),
            QStringLiteral("Дни/Срд."),
            QStringLiteral("Дни/Чтв."),
            QStringLiteral("Дни/Птн."),
            QStringLiteral("Дни/Сбт."),
            QStringLiteral("Дни/Вск.")};
}

void DiscountsModel::readRows()
{
    m_rows.clear();
    // The row index in m_rows, fixed by this ORDER BY, is what setData, store and removeDiscount
    // address.
    fb::Statement st(att(), transaction(),
                     QStringLiteral("SELECT ID, ") + kColumns +
                         QStringLiteral(" FROM TBL_DISCOUNT_LIST ORDER BY TIME_DISCOUNT DESC, "
                                        "PROC_DISCOUNT DESC, VALUE_DISCOUNT"));
    while (st.next()) {
        const fb::Row r = st.row();
        Discount d;
        d.id = r.toInt(QStringLiteral("ID"));
        // Only a stored 1 reads as true; any other number reads as false.
        d.active = r.toInt(QStringLiteral("IS_ACTIVE_DISOUNT")) == 1;
        d.value = r.toMoney(QStringLiteral("VALUE_DISCOUNT"));
        d.percent = r.toInt(QStringLiteral("PROC_DISCOUNT")) == 1;
        d.sum = r.toInt(QStringLiteral("SUM_DISCOUNT")) == 1;
        d.time = r.toInt(QStringLiteral("TIME_DISCOUNT")) == 1;
        // A NULL time stays an empty optional, which data shows as an empty cell.
        if (!r.isNull(QStringLiteral("TIME_DISCOUNT_START")))
            d.start = r.toTime(QStringLiteral("TIME_DISCOUNT_START"));
        if (!r.isNull(QStringLiteral("TIME_DISCOUNT_END")))
            d.end = r.toTime(QStringLiteral("TIME_DISCOUNT_END"));
        // DAY_1_DISCOUNT to DAY_7_DISCOUNT fill days[0] to days[6].
        for (int i = 0; i < 7; ++i)
            d.days[size_t(i)] = r.toInt(QStringLiteral("DAY_%1_DISCOUNT").arg(i + 1)) == 1;
        m_rows.push_back(d);
    }
}

int DiscountsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

Qt::ItemFlags DiscountsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Flag columns change through their check box; only the value and the two time columns open a
    // text editor.
    return f | (isFlag(index.column()) ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant DiscountsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    // A copy, because flagOf needs a non-const Discount.
    Discount d = m_rows[size_t(index.row())];
    const int c = index.column();
    // A flag column answers only CheckStateRole and has no text.
    if (isFlag(c))
        return role == Qt::CheckStateRole ? QVariant(*flagOf(d, c) ? Qt::Checked : Qt::Unchecked)
                                          : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    if (c == colValue)
        return d.value.toString();
    // Only colTimeStart or colTimeEnd get here; an unset time shows as an empty string.
    const std::optional<QTime> &t = c == colTimeStart ? d.start : d.end;
    return t ? t->toString(QStringLiteral("HH:mm")) : QString();
}

std::optional<QTime> DiscountsModel::parseTime(const QString &text)
{
    // Accepts one or two hour digits and exactly two minute digits, with spaces around them, so "
    // 9:05 " parses to 09:05.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks only the shape; QTime rejects values out of range, so "25:00" or "12:60"
    // give nullopt.
    const QTime t(m.captured(1).toInt(), m.captured(2).toInt());
    if (!t.isValid())
        return std::nullopt;
    return t;
}

bool DiscountsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return false;
    // Edits a copy, so m_rows changes only once store has written the row.
    Discount d = m_rows[size_t(index.row())];
    const int c = index.column();
    // A check box edit counts as true only for Qt::Checked; a partially checked state stores
    // false.
    if (isFlag(c)) {
        if (role != Qt::CheckStateRole)
            return false;
        *flagOf(d, c) = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    } else if (c == colValue) {
        bool ok = false;
        // The text is trimmed before parsing; on failure the failed signal quotes the untrimmed
        // input and nothing is stored.
        d.value = Money::fromString(value.toString().trimmed(), &ok);
        if (!ok) {
            emit failed(QStringLiteral("\"%1\" не является числом.").arg(value.toString()));
            return false;
        }
    } else {
        const QString text = value.toString().trimmed();
        std::optional<QTime> t;
        // A blank text clears the time, which bindDiscount then writes as NULL.
        if (!text.isEmpty()) {
            t = parseTime(text);
            if (!t) {
                emit failed(QStringLiteral("Время указывается в виде ЧЧ:ММ."));
                return false;
            }
        }
        (c == colTimeStart ? d.start : d.end) = t;
    }
    // A failed write returns before dataChanged, leaving the row and the view unchanged.
    if (!store(index.row(), d))
        return false;
    emit dataChanged(index, index, {role});
    return true;
}

bool DiscountsModel::store(int row, const Discount &d)
{
    // write runs the lambda and reports whether it succeeded; every column of the row is written,
    // not just the edited one.
    const bool ok = write([&] {
        fb::Statement st(att(), transaction(),
                         QStringLiteral("UPDATE TBL_DISCOUNT_LIST SET IS_ACTIVE_DISOUNT = :ACTIVE, "
                                        "VALUE_DISCOUNT = :VALUE, PROC_DISCOUNT = :PROC, "
                                        "SUM_DISCOUNT = :SUM, TIME_DISCOUNT = :TIME, "
                                        "TIME_DISCOUNT_START = :START, TIME_DISCOUNT_END = :END, "
                                        "DAY_1_DISCOUNT = :DAY1, DAY_2_DISCOUNT = :DAY2, "
                                        "DAY_3_DISCOUNT = :DAY3, DAY_4_DISCOUNT = :DAY4, "
                                        "DAY_5_DISCOUNT = :DAY5, DAY_6_DISCOUNT = :DAY6, "
                                        "DAY_7_DISCOUNT = :DAY7 WHERE ID = :ID"));
        bindDiscount(st, d);
        st.bind("ID", d.id).execute();
    });
    // m_rows mirrors the database only after a successful write.
    if (ok)
        m_rows[size_t(row)] = d;
    return ok;
}

int DiscountsModel::addDiscount()
{
    // Default values: every flag false, no times, the value as Money constructs it.
    Discount d;
    const bool ok = write([&] {
        // The ID comes from the table's trigger.
        fb::Statement st(att(), transaction(),
                         QStringLiteral("INSERT INTO TBL_DISCOUNT_LIST (") + kColumns +
                             QStringLiteral(") VALUES (") + kValues +
                             QStringLiteral(") RETURNING ID"));
        bindDiscount(st, d);
        // RETURNING ID yields one row; its first column becomes the id that store later uses in
        // its WHERE.
        if (st.next())
            d.id = st.row().toInt(0);
    });
    if (!ok)
        return -1;
    // The new row goes at the end, not at its sorted place; the ORDER BY applies again only on the
    // next readRows.
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.push_back(d);
    endInsertRows();
    return row;
}

bool DiscountsModel::removeDiscount(int row)
{
    // A row out of range is rejected before the database is touched.
    if (row < 0 || row >= int(m_rows.size()))
        return false;
    const int id = m_rows[size_t(row)].id;
    const bool ok = write([&] {
        fb::Statement st(att(), transaction(),
                         QStringLiteral("DELETE FROM TBL_DISCOUNT_LIST WHERE ID = :ID"));
        st.bind("ID", id).execute();
    });
    if (!ok)
        return false;
    // Rows after the removed one move up by one, matching the erase below.
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
    return true;
}
