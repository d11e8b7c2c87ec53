#pragma once

#include "DocsQueries.h"

#include <QString>
#include <QStringList>

#include <vector>

// The outgoing invoice: a deferred check closed with an expense reason
// instead of a register payment. Every value is a bound parameter.
namespace OutInvoice {

constexpr int StateDeferred = 2;
constexpr int StateClosed = 3;

struct Reason
{
    int id = 0;
    QString name;
};

// All payment kinds of TBL_TYPES_PAY by ID.
std::vector<Reason> payKinds(fb::Attachment &att);
// The kinds an invoice may be closed with: all but those whose names the
// settings give to the register's pay-type boxes.
std::vector<Reason> expenseReasons(const std::vector<Reason> &kinds,
                                   const QStringList &fiscalNames);

DocsQueries::Query header(int documentId);
DocsQueries::Query lines(int documentId);

// Columns of a line the grid edits in place.
QStringList editableLineColumns();
// Writes one column of one line of the invoice; false for other columns.
// Throws fb::Error (a negative quantity, for one).
bool updateLine(fb::Attachment &att, int lineId, const QString &column, const fb::Value &value);

// State 3 with the reason as the payment kind.
void close(fb::Attachment &att, int documentId, int reasonId);
// State 2: the goods stay reserved.
void defer(fb::Attachment &att, int documentId);
void setRecipient(fb::Attachment &att, int documentId, qint64 clientId);

// The expense reasons window's writes.
int insertReason(fb::Attachment &att, const QString &name);
void renameReason(fb::Attachment &att, int id, const QString &name);
void deleteReason(fb::Attachment &att, int id);

} // namespace OutInvoice
