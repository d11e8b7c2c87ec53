#pragma once

#include "data/fb/Fb.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// The queries of the documents window. Optional conditions are fixed
// fragments; every value is a bound parameter.
namespace DocsQueries {

using Bindings = std::vector<std::pair<QString, fb::Value>>;

struct Query
{
    QString sql;
    Bindings bindings;
};

// "<Все поставщики>" in the supplier box.
QString allSuppliers();

struct InvoiceFilter
{
    std::optional<QDate> from;
    std::optional<QDate> to;
    std::optional<QString> supplier; // none: all suppliers; "" the empty name
};
Query invoiceList(const InvoiceFilter &filter);
Query invoiceLines(int documentId);
// "<Все поставщики>" and the distinct supplier names of the documents.
Query supplierNames();

// Columns of a line that can be edited in place; the expiry date is not one.
QStringList editableLineColumns();
// Writes one column of one invoice line; false when the column is not
// editable. Throws fb::Error.
bool updateLine(fb::Attachment &att, int lineId, const QString &column, const fb::Value &value);

enum class Deletion { Deleted, Refused, Busy };
// Deletes the invoice; Refused when its sold lines hold it (foreign key),
// Busy when another workplace holds them in a transaction still open (the
// window does not wait for it). Other failures throw fb::Error.
Deletion deleteInvoice(fb::Attachment &att, int documentId);

// Payment kinds of the check filter besides the kinds of TBL_TYPES_PAY.
constexpr int AllPayments = -1;
constexpr int WithRegister = -2;
constexpr int WithoutRegister = -3;
constexpr int AllUsers = -1;

struct CheckFilter
{
    int storage = 0;
    std::optional<QDate> from;
    std::optional<QDate> to;
    int userId = AllUsers;
    int payKind = AllPayments;
    bool showReturns = false;
};
Query checkList(const CheckFilter &filter);
Query checkLines(int checkId);
QString checkStateText(int state);
// Only checks paid by kinds 1 and 2 (cash, card) go back from here.
bool canReturn(int typePay);
void deleteCheck(fb::Attachment &att, int checkId);

// The cash-in (true) or cash-out orders, newest first.
Query orders(bool in);

// Runs a query on a transaction of the caller; the rows as text by column.
struct Table
{
    QStringList columns;
    std::vector<std::vector<fb::Value>> rows;
    int indexOf(const QString &column) const { return columns.indexOf(column); }
};
Table fetch(fb::Attachment &att, fb::Transaction &tr, const Query &query);

} // namespace DocsQueries
