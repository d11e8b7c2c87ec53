#pragma once

#include "common/Decimal.h"
#include "fiscal/ReturnCheckData.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class BankTerminal;
class Prompt;
class TKPObject;

namespace fb {
class Attachment;
} // namespace fb

// The settings a return reads, filled from the settings object at each one.
struct CheckReturnSettings
{
    bool useKKM = true;      // cbUseKKM
    bool termAmount = false; // CBTermAmount
    int taxation = 0;        // cmbTypeNalog (SaleReceiptSettings::Taxation)
    QString kkmPassword;     // edtKKMPassword
};

// One line of a sold check as the return receipt needs it.
struct CheckReturnLine
{
    QString tradeName;
    int pickingId = 0;
    int pickingQnt = 0;
    Money pickingPriceWithDiscount;
    int fasovka = 1;
    Money priceWithDiscount;
    Quantity qntSale;
    int nds = 0;
};

// The return of a sold check (state 3): the card refund through the bank
// terminal with its receipt, the return receipt on the register and state 4.
// A refund is recorded (TBL_CHECK_REFUND) and committed before the register
// is asked for anything, so that a return whose receipt the register refused
// is retried without refunding the card again. The return receipt is fenced
// by a committed mark (TBL_CHECK_RETURNING), so that a crash between the
// receipt and state 4 is settled with the register at the next login.
class CheckReturn
{
public:
    // What the return calls outside its folder; an empty one does nothing.
    struct Links
    {
        std::function<void(const QString &line)> log;
        // The caller's list of checks is read again.
        std::function<void()> reloadList;
        // After a return: the stock search reload, the check page, one exchange run.
        std::function<void()> findAssortiment;
        std::function<void()> showCheckPage;
        std::function<void()> runExchange;
    };
    struct Check
    {
        int id = 0;
        int state = 0;
        Money sumWithDiscount;
        int typePay = 1;
        std::vector<CheckReturnLine> lines;
    };

    CheckReturn(fb::Attachment &att, Prompt &prompt, std::function<TKPObject *()> kkm,
                std::function<BankTerminal *()> terminal, Links links);

    // The check with its lines; nullopt when it has no row.
    std::optional<Check> read(int checkId);
    // The return receipt's lists: a picking line takes its own name, price
    // and quantity; section 1 everywhere; the batch's VAT under the general
    // taxation, else -1.
    static ReturnCheckData receiptOf(const Check &check, const CheckReturnSettings &settings);

    // The whole return; true when the check was returned.
    bool run(int checkId, const CheckReturnSettings &settings);

    // Returns whose receipt was asked of this register and whose state a
    // crash cut off: state 4 when the register holds a document after the
    // mark, else the mark is released. One message tells the outcome.
    void reconcileReturning();

private:
    enum class Refund { Done, NotNeeded, Failed };
    Refund refundCard(TKPObject &kkm, const Check &check, const CheckReturnSettings &s);
    bool refundRecorded(int checkId);
    void recordRefund(int checkId, Money sum);
    bool markReturned(int checkId);
    void writeReturning(int checkId, const QString &numKkm, int docBefore);
    void releaseReturning(int checkId);
    void log(const QString &line);
    static void call(const std::function<void()> &f);

    fb::Attachment &m_att;
    Prompt &m_prompt;
    std::function<TKPObject *()> m_kkm;
    std::function<BankTerminal *()> m_terminal;
    Links m_links;
};
