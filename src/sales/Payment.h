#pragma once

#include "PaymentHost.h"
#include "SaleReceipt.h"

#include "common/Decimal.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

class BankTerminal;
class CheckModel;
class Clock;
class Prompt;
class TKPObject;

namespace fb {
class Attachment;
class Row;
} // namespace fb

// The settings a payment reads, filled from the settings object at each one.
struct PaymentSettings
{
    bool useKKM = true;              // cbUseKKM
    QString kkmName;                 // the cbTypeKKM item text, for the log
    bool printCheckAfterPay = false; // CBPrintCheckAfterPay
    bool termAmount = false;         // CBTermAmount
    int authCreditLength = 0;        // edtAuthCreditLength
    QString emailForChecks;          // edtEMailForChecks
    int userId = 0;
    int storageId = 0;
    SaleReceiptSettings receipt;
};

// What the window holds at the moment of payment.
struct PaymentInput
{
    int payType = 1;          // the tag of the pressed pay-type button
    bool cardButton = false;  // btnType2 is down
    QString cashText;         // edtNal
    bool sendByEMail = false; // cbSendCheckByEMail
    bool sendECheck = false;  // btnSendCheck is down
    QString eCheckContact;    // what TfrmContactToSend took
    QString recipeSeries;
    QString recipeNumber;
    QDate recipeDate;
};

// Turns the open check of the check model into a sale: the cash checks, the
// balance rule, the card payment, the fiscal receipt on the register and the
// record in TBL_CHECK. The register's printing is fenced by a committed mark
// (TBL_CHECK_PRINTING), so that a crash between the print and the record is
// reconciled with the register at the next login instead of losing the sale.
class Payment
{
public:
    // A step after which a test stops the payment as a crash would.
    enum class Step { None, MarkWritten, Printed, Recorded };
    struct Stopped
    {
        Step step;
    };

    Payment(fb::Attachment &att, CheckModel &check, PaymentHost &host, Prompt &prompt,
            const Clock &clock, std::function<TKPObject *()> kkm,
            std::function<BankTerminal *()> terminal);

    // The cash field as money: nullopt for an empty field, *ok false for a
    // text that is not an amount of money not below zero.
    static std::optional<Money> parseCash(const QString &text, bool *ok);
    // The change label: cash - sum as "%.2f" when the cash exceeds the sum.
    static QString changeText(Money checkSum, const QString &cashText);

    // "Провести чек": the whole payment; true when the sale went through.
    bool btnPayClick(const PaymentSettings &settings, const PaymentInput &input);
    bool CheckCashAmount(const PaymentSettings &settings, const PaymentInput &input);
    bool PayByCardTerminal(qint64 amountKopecks);
    bool FiscaliseCheck(const PaymentSettings &settings, const PaymentInput &input);
    bool RecordCheck(int docNum, int positions, Money sum, double discountPercent,
                     Money discountSum, const QString &numKkm, const QString &fpd,
                     const QString &numFn);

    // Open checks whose printing started on this register and whose payment
    // was cut off: recorded as sold when the register holds a document after
    // the mark, else the mark is released. One message tells the outcome.
    void reconcilePrinting();

    // Tests: stop the payment after a step, as a crash there would.
    void stopAfter(Step step);
    // Tests: called after each step; a crash test ends its process there.
    void onStep(std::function<void(Step)> hook) { m_onStep = std::move(hook); }

private:
    struct Mark
    {
        int checkId = 0;
        QString numKkm;
        int docBefore = 0;
        Money sum;
        int payType = 1;
        bool recorded = false;
    };
    enum class Reconciled { Sold, NotPrinted, Unknown };

    bool printCurrentCheck(TKPObject &kkm, const PaymentSettings &s, const PaymentInput &in);
    // Records a printed receipt with what the register tells after it.
    bool recordPrinted(TKPObject &kkm, const Mark &mark, int positions, double discountPercent,
                       Money discountSum);
    static Mark markFromRow(const fb::Row &row);
    int defaultSection(int storageId);
    QString storageSid(int storageId);
    void openShiftRecord(TKPObject &kkm, int userId);
    void writeMark(const Mark &mark);
    void releaseMark(int checkId);
    std::optional<Mark> markOf(int checkId);
    Reconciled reconcile(TKPObject &kkm, const Mark &mark);
    void stepDone(Step step);

    fb::Attachment &m_att;
    CheckModel &m_check;
    PaymentHost &m_host;
    Prompt &m_prompt;
    const Clock &m_clock;
    std::function<TKPObject *()> m_kkm;
    std::function<BankTerminal *()> m_terminal;
    int m_payType = 1;
    // The record to come lacks the register's fiscal fields: its mark stays.
    bool m_keepMarkRecorded = false;
    std::function<void(Step)> m_onStep;
};
