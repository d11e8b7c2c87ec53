#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// The upload files of the exchange, read straight from the database into the
// UTF-8 bytes that are posted (no list of line strings in between, so a
// million batches stay a single buffer). Money and quantities are scaled by
// the database itself: trunc(value * 100.00 + 0.9) and trunc(value * 1000.00
// + 0.9) are what the server expects, rounding included.
class ObmenUploads
{
public:
    struct BalancePoint
    {
        int storageId = 0;
        int serverPointId = 0;
    };

    // Local storages that have a server point.
    static QList<BalancePoint> balancePoints(fb::Attachment &att, fb::Transaction &tr);

    struct BalanceFile
    {
        BalancePoint point;
        QByteArray payload;
        qint64 lines = 0;
    };

    // The balance file of every local storage with a server point, in the
    // order of balancePoints(), from one pass over the batches: 18 columns
    // joined by TAB, CR LF after each line, lines in the order of the batch
    // ids, dates as dd.MM.yyyy.
    static QList<BalanceFile> balanceFiles(fb::Attachment &att, fb::Transaction &tr);

    // The day's posted incoming documents and closed checks: the
    // "#PRIHOD_DOC_LINES" and "#CHECK_LINES" sections, every column followed
    // by a TAB, dates as yyyy-MM-dd and TIME_CHECK as HH:mm. Replaces `out`;
    // returns the number of data lines (markers not counted).
    static qint64 writeDocuments(fb::Attachment &att, fb::Transaction &tr, const QDate &day,
                                 QByteArray &out);

    // 36 characters: five groups of 8-4-4-4-12 hexadecimal digits joined by hyphens.
    static bool isGuid(const QString &text);
};
