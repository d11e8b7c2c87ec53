#pragma once

#include "common/Decimal.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <vector>

namespace fb {
class Attachment;
} // namespace fb

// The marking-system sales report: for every check of this register not yet
// reported, a retail-sale document (scheme 511) is queued in
// TBL_DOC_TO_SEND_TO_HS when the check has marked lines, and the check is
// flagged as reported (SENDED_TO_HS). Delivering the queue is not this
// program's work.
class HonestSignReport
{
public:
    static constexpr int SchemeId = 511;

    struct Line
    {
        QString gtin;
        QString serial;
        Decimal<2> price; // a whole pack
        Decimal<4> vat;
        Decimal<4> qntSale;
        int pack = 1;
    };
    struct Document
    {
        QString subjectId; // the selling point's code in the marking system
        QDateTime dtCheck; // as stored: the pharmacy's local time
        int docNum = 0;
        std::vector<Line> lines;
    };
    struct Result
    {
        int documents = 0;
        int flagged = 0;
    };

    // `zone` is the pharmacy's: the offset written is that of the check's time there.
    explicit HonestSignReport(fb::Attachment &att, QTimeZone zone = QTimeZone::systemTimeZone());

    // One pass over the register's unreported checks in one transaction.
    // Throws fb::Error; nothing is kept of a pass that failed.
    Result run(const QString &kkmNumber);

    // The document text, lines joined by CR LF.
    static QString documentText(const Document &doc, const QTimeZone &zone);
    // "+04:00" for the offset of that local time in that zone.
    static QString utcOffset(const QDateTime &local, const QTimeZone &zone);

private:
    fb::Attachment &m_att;
    QTimeZone m_zone;
};
