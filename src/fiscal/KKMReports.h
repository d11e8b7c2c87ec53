#pragma once

#include "common/Decimal.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class Prompt;
class TKPObject;

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// What the report buttons read when pressed.
struct KKMReportOptions
{
    int userId = 0;
    bool extendedZ = false;   // cbExtendedZOtch: the sales summary after a Z report
    bool backupWithZ = false; // cbBackupWithZOtch
};

// The program around the reports; every member may be empty.
struct KKMReportLinks
{
    std::function<void(const QString &)> log;
    // The bank terminal's end-of-day settlement with its printout (it tells
    // its own failures); empty when no terminal is in use.
    std::function<void()> terminalSettlement;
    // Status panel 0 of the main window.
    std::function<void(const QString &)> status;
    // One exchange pass with the central server, waited for.
    std::function<bool()> exchangePass;
    // The database backup made after a Z report when switched on.
    std::function<void()> backup;
};

// The register operations behind the register window's buttons: X, Z and
// departments reports, cash in and out, the marking-system report. Every
// register call goes through the driver; every value reaches SQL as a
// parameter.
//
// A Z report ends the shift in the register, in TBL_DOCS (the open shift
// record closed) and in CHANGE_HISTORY (the boundary of the next shift's
// summaries). The two database records are written together right after the
// register's Z, in one transaction. When the register or the database fails
// part way, the Z is remembered where it stopped and the next press of
// "Z-отчет" carries it on from there instead of closing the register's shift
// again: no shift record is closed twice and no boundary is inserted twice.
// A committed mark (TBL_Z_REPORTING) fences the register's Z, so that a Z
// whose process died before its record is settled at the next login.
class KKMReports
{
public:
    enum Tag { XReport = 1, ZReport = 2, SectionReport = 3 };
    enum CashTag { CashIn = 2, CashOut = 3 };

    // One row of the sales summary (SQLInfoKKM).
    struct SummaryRow
    {
        QString userName;
        QString payName;
        QString state; // "Продажи" or "Возвраты"
        Decimal<2> fullSum;
        Decimal<2> discountSum;
        int count = 0;
    };

    KKMReports(fb::Attachment &att, Prompt &prompt, KKMReportLinks links);

    // A report button (tag 1, 2 or 3) on a connected driver. True when every
    // step is done and the window may close; false when a failure was told
    // to the cashier and logged.
    bool runReport(TKPObject &kkm, int tag, const KKMReportOptions &options);
    // Whether a Z report stopped part way and waits for the next press.
    bool zInterrupted() const { return m_z.has_value(); }

    // Z reports of processes that are gone, cut off between the register's
    // Z and its record: recorded with the register's values when it holds a
    // document after the mark or its shift, open before the Z, is closed now
    // (Atol v8 counts only receipts), else the mark is released; a register that
    // does not answer, or another one, keeps the mark for the next login.
    // The steps after the record are not redone. One message tells the outcome.
    void reconcileZ(TKPObject *kkm);

    // Cash in (tag 2) or out (tag 3) of an amount the dialog accepted; the
    // movement is recorded in TBL_DOCS. True when done; failures are told.
    bool moveCash(TKPObject &kkm, int tag, Decimal<2> amount, const QString &subject, int userId);

    // The marking-system report of this register; failures are told.
    bool sendHonestSign(TKPObject &kkm);

    // The summary rows since the register's last boundary.
    static std::vector<SummaryRow> readSummary(fb::Attachment &att, fb::Transaction &tr,
                                               const QString &kkmNumber);
    static void printSummary(TKPObject &kkm, const std::vector<SummaryRow> &rows);

    static QString notConnectedText() { return QStringLiteral("Не могу подключитья к ККМ"); }

private:
    enum class ZStep { Values, Record, Settlement, Summary, HonestSign, Finish };
    struct ZState
    {
        ZStep next = ZStep::Record;
        int lastDoc = 0;
        Decimal<2> sumRegistration;
        QString kkmNumber;
        QString markNumber; // the register number the mark was written under
        int userId = 0;
        bool extended = false;
        std::vector<SummaryRow> summary;
    };

    bool runZ(TKPObject &kkm, const KKMReportOptions &options);
    bool recordZ(ZState &z);
    void writeMark(const QString &kkmNumber, int docBefore, bool shiftOpen,
                   const KKMReportOptions &options);
    void releaseMark(const QString &kkmNumber);
    void afterReport(int tag, const KKMReportOptions &options);
    void log(const QString &line) const;
    void tell(const QString &text, const QString &logLine) const;

    fb::Attachment &m_att;
    Prompt &m_prompt;
    KKMReportLinks m_links;
    std::optional<ZState> m_z;
};
