/*
 * Carries an open check from the pay button to a stored sale. btnPayClick validates the cash text,
 * the sum and the line balances, then takes a card-terminal, authorization-code or plain route to
 * FiscaliseCheck, or without a register records the check directly. FiscaliseCheck opens the shift
 * on consent, splits marked positions into a second check and prints each through
 * printCurrentCheck. Before each print a row is committed in TBL_CHECK_PRINTING, and RecordCheck
 * removes or flags it in the same commit as the TBL_CHECK update. A row left by an interrupted
 * attempt is settled by reconcile, before a reprint or from reconcilePrinting, by comparing the
 * register's last document number with the one saved before the print.
 */
#include "Payment.h"

#include "CheckModel.h"

#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/fb/Fb.h"
#include "fiscal/TKPObject.h"
#include "terminals/BankTerminal.h"

#include <exception>

namespace {

// Shared text for every print failure: a failed shift check, a failed preparation, an unknown
// reconciliation, a refused print and the operator's "no".
const QString kPrintError =
    QStringLiteral("Произошла ошибка при печати чека. Просьба повторить попытку или свяжитесь с "
                   "администратором системы.");

// Decodes the exception text as UTF-8, so non-ASCII messages from the register or terminal reach
// the log and the user readable.
QString errorText(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

// The rubles of a kopeck amount as the general number format writes them:
// no trailing zeros.
QString generalRubles(qint64 kopecks)
{
    // If toString gives "1500.50" the result is "1500.5", and "1500.00" becomes "1500". The dot
    // test keeps zeros of a whole number such as "1500" from being chopped.
    QString text = Money::fromRaw(kopecks).toString();
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// The discounted total: the amount cash is compared against, the zero test for a register, and the
// sum a mark starts with.
Money checkSum(const CheckModel &check)
{
    return Money::from(check.totals().discounted);
}

} // namespace

Payment::Payment(fb::Attachment &att, CheckModel &check, PaymentHost &host, Prompt &prompt,
                 const Clock &clock, std::function<TKPObject *()> kkm,
                 std::function<BankTerminal *()> terminal)
    : m_att(att), m_check(check), m_host(host), m_prompt(prompt), m_clock(clock),
      m_kkm(std::move(kkm)), m_terminal(std::move(terminal))
{
}

std::optional<Money> Payment::parseCash(const QString &text, bool *ok)
{
    // ok is set true first, so an empty field returns nullopt with ok true, which callers read as
    // "no cash given".
    const QString t = text.trimmed();
    *ok = true;
    if (t.isEmpty())
        return std::nullopt;
    const Money cash = Money::fromString(t, ok);
    // Rejects text Money cannot read, negative amounts and amounts that do not fit a precision of
    // 15.
    if (!*ok || cash.isNegative() || !cash.fitsPrecision(15)) {
        *ok = false;
        return std::nullopt;
    }
    return cash;
}

QString Payment::changeText(Money sum, const QString &cashText)
{
    // With sum 450.00 and cash "500" the label is "50.00". Cash equal to the sum, a sum not above
    // zero or invalid text give an empty label.
    bool ok = false;
    const std::optional<Money> cash = parseCash(cashText, &ok);
    if (!ok || !cash || sum <= Money() || *cash <= sum)
        return QString();
    return (*cash - sum).toString();
}

bool Payment::CheckCashAmount(const PaymentSettings &s, const PaymentInput &in)
{
    bool ok = false;
    const std::optional<Money> cash = parseCash(in.cashText, &ok);
    // Checks run in this order and stop at the first failure: unreadable text, missing cash for
    // pay type 1 when printCheckAfterPay is on, then a positive cash below the sum. With sum 450,
    // "400" is refused, while an empty field under another pay type passes.
    if (!ok) {
        // letters or a negative amount are never taken for "no cash given"
        m_prompt.message(Prompt::applicationTitle(),
                         QStringLiteral("Сумма наличных введена неверно: \"%1\". Введите сумму "
                                        "цифрами, например 500 или 500,50.")
                             .arg(in.cashText.trimmed()),
                         Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
        return false;
    }
    if (in.payType == 1 && s.printCheckAfterPay && (!cash || cash->isZero())) {
        m_prompt.message(Prompt::applicationTitle(),
                         QStringLiteral("Для пробития чека, требуется ввести сумму наличных!"),
                         Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
        return false;
    }
    // Zero or empty cash skips this test, so only a positive amount that falls short is refused.
    if (cash && *cash > Money() && *cash < checkSum(m_check)) {
        m_prompt.message(Prompt::applicationTitle(),
                         QStringLiteral("Сумма наличных меньше суммы чека!"), Prompt::Icon::Warning,
                         Prompt::Ok, Prompt::Ok);
        return false;
    }
    return true;
}

bool Payment::btnPayClick(const PaymentSettings &s, const PaymentInput &in)
{
    if (!m_check.hasOpenCheck())
        return false;
    // Stored before any check, because RecordCheck writes m_payType as TYPE_PAY whichever route
    // reaches it.
    m_payType = in.payType;
    if (!CheckCashAmount(s, in))
        return false;
    if (s.useKKM && checkSum(m_check) <= Money()) {
        // a register prints a receipt of 0 and answers 0, which reads as "not
        // printed": the check would stay open beside a fiscal document
        m_prompt.message(Prompt::applicationTitle(),
                         QStringLiteral("Сумма чека равна 0, такой чек не пробивается на кассе. "
                                        "Проверьте цены и количество в чеке."),
                         Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
        return false;
    }
    const int checkId = m_check.checkId();
    m_host.log(QStringLiteral("Пробитие чека %1").arg(checkId));
    // A refusal here returns before the outcome line, so the log shows the attempt with no OK or
    // err after it.
    if (!m_check.CheckLineBalances()) {
        m_prompt.message(QStringLiteral("Ошибка"), CheckModel::negativeBalanceMessage(),
                         Prompt::Icon::Error, Prompt::Ok, Prompt::Ok);
        return false;
    }
    const Money sum = checkSum(m_check);
    const qint64 amount = sum.kopecks();
    bool result = false;
    // With a register, the card button uses the terminal when termAmount is set, else asks for an
    // authorization code when authCreditLength is positive. A failure of either stops before the
    // fiscal print.
    if (s.useKKM) {
        if (in.cardButton && s.termAmount) {
            result = PayByCardTerminal(amount) && FiscaliseCheck(s, in);
        } else if (in.cardButton && s.authCreditLength > 0) {
            result = m_host.askAuthCode(s.authCreditLength).has_value() && FiscaliseCheck(s, in);
        } else {
            result = FiscaliseCheck(s, in);
        }
    } else if (!(in.cardButton && s.termAmount && !PayByCardTerminal(amount))) {
        const CheckTotals &t = m_check.totals();
        result = RecordCheck(checkId, t.lines, sum, m_check.discountPercent().toDouble(),
                             Money::from(t.discount()), {}, {}, {});
    }
    m_host.log(result ? QStringLiteral("Пробитие чека %1 - OK").arg(checkId)
                      : QStringLiteral("Пробитие чека %1 - err чек не записан").arg(checkId));
    if (result) {
        // Only on success: the client key is reset to 0, the display thanks the buyer, the e-check
        // goes to the captured contact if asked, and the stock views refresh.
        m_check.settings().clientKey = 0;
        m_host.showThanksOnDisplay();
        if (in.sendECheck)
            m_host.sendECheck(checkId, in.eCheckContact);
        m_host.stockChanged();
    }
    return result;
}

bool Payment::PayByCardTerminal(qint64 amountKopecks)
{
    TKPObject *kkm = m_kkm();
    // The register must be connected before the terminal is charged, because the bank slip is
    // printed on it.
    if (!kkm || !kkm->Connected()) {
        m_prompt.message(QStringLiteral("Ошибка"), QStringLiteral("ККМ не подключена."),
                         Prompt::Icon::Error, Prompt::Yes | Prompt::No, Prompt::Yes);
        return false;
    }
    BankTerminal *terminal = m_terminal();
    if (!terminal)
        return false;
    // rc starts at -1, so an exception from TerminalPay counts as a decline, with the exception
    // text shown as the message.
    int rc = -1;
    QStringList lines;
    try {
        rc = terminal->TerminalPay(amountKopecks);
        lines = terminal->ReceiptLines();
    } catch (const std::exception &e) {
        lines = QStringList{errorText(e)};
    }
    if (rc != 0) {
        m_host.log(QStringLiteral("\terr: оплата картой не прошла - %1").arg(lines.join(u' ')));
        m_prompt.message(Prompt::applicationTitle(), lines.join(QLatin1Char('\n')),
                         Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
        return false;
    }
    // The bank's slip goes on the register's paper; the payment is made
    // whatever becomes of the slip.
    try {
        // "#CUT#" lines print a header and cut, blank lines are skipped, and CR and LF are
        // stripped inside each line. lastWasCut adds a final cut unless the slip already ended on
        // one. For ["A", "#CUT#", "B"] the result is A, cut, B, cut.
        bool lastWasCut = false;
        for (QString line : lines) {
            line.remove(QLatin1Char('\r'));
            line.remove(QLatin1Char('\n'));
            if (line == QLatin1String("#CUT#")) {
                kkm->PrintHeader();
                kkm->CutCheck(2);
                lastWasCut = true;
            } else if (!line.trimmed().isEmpty()) {
                kkm->PrintString(line, 0, false);
                lastWasCut = false;
            }
        }
        if (!lastWasCut) {
            kkm->PrintHeader();
            kkm->CutCheck(2);
        }
    } catch (const std::exception &e) {
        m_host.log(QStringLiteral("\terr: слип терминала не напечатан - %1").arg(errorText(e)));
    }
    return true;
}

int Payment::defaultSection(int storageId)
{
    fb::Transaction tr = m_att.startReadTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("select tp.default_section_id from tbl_torg_points tp "
                                    "where tp.id=:ID"));
    st.bind("ID", storageId);
    // A point with no row or a null section gives section 1.
    if (st.next() && !st.row().isNull(0))
        return st.row().toInt(0);
    return 1;
}

QString Payment::storageSid(int storageId)
{
    fb::Transaction tr = m_att.startReadTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT CODE_IN_HS FROM tbl_torg_points WHERE ID=:ID"));
    st.bind("ID", storageId);
    // An empty SID when the point has no row or a null code; it is passed to SetSid before every
    // print.
    if (st.next() && !st.row().isNull(0))
        return st.row().toString(0);
    return QString();
}

// Runs right after OpenSmena, storing the register's last document and number in TBL_DOCS with
// type 1 in a transaction of its own.
void Payment::openShiftRecord(TKPObject &kkm, int userId)
{
    const int lastDoc = kkm.GetLastDoc();
    const QString number = kkm.GetKKMNumber();
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("INSERT INTO TBL_DOCS (DOC_NUM, USER_ID, DOC_TYPE_ID, KKM_NUM) "
                                    "VALUES (:DOC_NUM, :USER_ID, 1, :KKM_NUM)"));
    st.bind("DOC_NUM", lastDoc);
    st.bind("USER_ID", userId);
    st.bind("KKM_NUM", number);
    st.execute();
    tr.commit();
}

bool Payment::FiscaliseCheck(const PaymentSettings &s, const PaymentInput &in)
{
    // A copy, so the section read for this storage goes into the receipt settings without touching
    // the caller's settings.
    PaymentSettings settings = s;
    settings.receipt.defaultSection = defaultSection(s.storageId);
    m_host.log(QStringLiteral("\tподключение к кассе %1").arg(s.kkmName));
    TKPObject *kkm = m_kkm();
    if (!kkm || !kkm->Connected()) {
        m_prompt.message(QStringLiteral("Ошибка"), QStringLiteral("Нет подключения к ККМ"),
                         Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
        return false;
    }
    try {
        if (!kkm->SessionIsOpened()) {
            const int answer = m_prompt.message(
                Prompt::applicationTitle(),
                QStringLiteral("Смена не открыта, для продолжение нужно открыть смену,  открыть?"),
                Prompt::Icon::Warning, Prompt::Yes | Prompt::No, Prompt::Yes);
            if (answer != Prompt::Yes)
                return false;
            kkm->OpenSmena();
            openShiftRecord(*kkm, s.userId);
        }
    } catch (const std::exception &e) {
        m_host.log(QStringLiteral("\terr: ККМ не отвечает - %1").arg(errorText(e)));
        m_prompt.message(QStringLiteral("Ошибка"), kPrintError, Prompt::Icon::Warning, Prompt::Ok,
                         Prompt::Ok);
        return false;
    }
    // current holds the unmarked part, and split is the id of the new check that takes the marked
    // lines; 0 or less means nothing was split.
    const int current = m_check.checkId();
    const int split = m_check.SplitMarkedPositions();
    bool result = printCurrentCheck(*kkm, settings, in);
    if (split > 0) {
        // Only when the first print failed and the model still holds the original check are the
        // marked lines moved back and the split check deleted, in one transaction. In every other
        // case the split check is reopened and printed in turn, and its result is returned.
        if (!result && m_check.checkId() == current) {
            // the unmarked part is still to pay: the marked goods come back
            // to it, and the check is as it was before the attempt
            fb::Transaction tr = m_att.startTransaction();
            fb::Statement move(m_att, tr,
                               QStringLiteral("UPDATE TBL_CHECK_LINES SET CHECK_ID=:CUR "
                                              "WHERE CHECK_ID=:SPLIT"));
            move.bind("CUR", current);
            move.bind("SPLIT", split);
            move.execute();
            fb::Statement drop(m_att, tr, QStringLiteral("DELETE FROM TBL_CHECK WHERE ID=:ID"));
            drop.bind("ID", split);
            drop.execute();
            tr.commit();
            m_check.reload();
            return false;
        }
        m_check.reopenCheck(split);
        result = printCurrentCheck(*kkm, settings, in);
        if (!result && m_check.checkId() == split)
            m_check.deferCheck(); // the marked goods wait among the deferred checks
    }
    return result;
}

bool Payment::printCurrentCheck(TKPObject &kkm, const PaymentSettings &s, const PaymentInput &in)
{
    const int checkId = m_check.checkId();
    // An existing mark means an earlier attempt was never settled. Reconciling first keeps a
    // receipt already on the register from being printed twice. Sold ends the check without
    // printing, Unknown refuses, and NotPrinted has deleted the mark and goes on to a fresh print.
    if (const std::optional<Mark> earlier = markOf(checkId)) {
        // an attempt that got no answer: the register tells whether it printed
        switch (reconcile(kkm, *earlier)) {
        case Reconciled::Sold:
            m_check.forgetCurrentCheck();
            return true;
        case Reconciled::Unknown:
            m_prompt.message(QStringLiteral("Ошибка"), kPrintError, Prompt::Icon::Warning,
                             Prompt::Ok, Prompt::Ok);
            return false;
        case Reconciled::NotPrinted:
            break;
        }
    }
    // Read once, so the receipt, the mark and the record below all use the same lines and totals.
    const std::vector<CheckLine> lines = m_check.lines();
    const CheckTotals totals = m_check.totals();
    const double discountPercent = m_check.discountPercent().toDouble();
    Mark mark;
    mark.checkId = checkId;
    mark.sum = checkSum(m_check);
    mark.payType = in.payType;
    SaleCheckData sale;
    // Every preparation call sits in one try, so a failure ends the attempt before any mark is
    // written and there is nothing to release.
    try {
        kkm.CancelCheck();
        kkm.SetSid(storageSid(s.storageId));
        SaleReceiptInput ri;
        ri.checkSum = mark.sum;
        ri.cashText = in.cashText;
        ri.payType = in.payType;
        ri.sendByEMail = in.sendByEMail;
        ri.emailForChecks = s.emailForChecks;
        // Saved as mark.docBefore. Reconcile treats a later last document as proof of printing:
        // with docBefore 120, a last document of 121 or 122 counts as printed, and 120 does not.
        ri.lastDoc = kkm.GetLastDoc();
        ri.today = m_clock.today();
        ri.recipeSeries = in.recipeSeries;
        ri.recipeNumber = in.recipeNumber;
        ri.recipeDate = in.recipeDate;
        ri.dmCodes = m_check.dmCodes();
        sale = SaleReceipt::build(lines, totals, s.receipt, ri);
        mark.docBefore = ri.lastDoc;
        kkm.SetTaxSystem(SaleReceipt::taxationOf(lines, s.receipt));
        kkm.StartWork();
        mark.numKkm = kkm.GetKKMNumber();
    } catch (const std::exception &e) {
        m_host.log(QStringLiteral("\terr: ККМ не отвечает - %1").arg(errorText(e)));
        m_prompt.message(Prompt::applicationTitle(), kPrintError, Prompt::Icon::Warning, Prompt::Ok,
                         Prompt::Ok);
        return false;
    }
    m_host.log(QStringLiteral("\tпечатаем чек"));
    // Committed before PrintCheck, so a crash during or after the print leaves the mark for
    // reconciliation. UPDATE OR INSERT on CHECK_ID lets a repeat attempt replace an old mark.
    writeMark(mark);
    stepDone(Step::MarkWritten);

    qint64 printed = 0;
    bool noAnswer = false;
    QString why;
    try {
        // A return of zero or less is a refusal. An exception means the register's answer is
        // unknown.
        printed = kkm.PrintCheck(sale);
    } catch (const std::exception &e) {
        noAnswer = true;
        why = errorText(e);
    }
    stepDone(Step::Printed);

    if (noAnswer) {
        const bool yes =
            m_prompt.message(Prompt::applicationTitle(),
                             QStringLiteral("Ответ от кассы не получен. Печать кассового чека "
                                            "произошла?"),
                             Prompt::Icon::Question, Prompt::Yes | Prompt::No,
                             Prompt::No) == Prompt::Yes;
        m_host.log(QStringLiteral("\terr: ответ от кассы не получен (Yes\\No =%1) - %2")
                       .arg(yes ? QStringLiteral("-1") : QStringLiteral("0"), why));
        // On "no" the mark stays, so the next attempt first asks the register whether this receipt
        // exists.
        if (!yes) {
            // the mark stays: the next attempt asks the register first
            m_prompt.message(Prompt::applicationTitle(), kPrintError, Prompt::Icon::Warning,
                             Prompt::Ok, Prompt::Ok);
            m_host.log(QStringLiteral("\terr: Произошла ошибка при печати чека."));
            return false;
        }
        // the operator saw the receipt: the sale is recorded, not left open
        recordPrinted(kkm, mark, totals.lines, discountPercent,
                      Money::from(totals.undiscounted) - mark.sum);
        return true;
    }
    if (printed <= 0) {
        QString code;
        try {
            code = kkm.ErrorCodeStr();
        } catch (const std::exception &e) {
            code = errorText(e);
        }
        m_host.log(QStringLiteral("\tпечать чека - NO"));
        m_host.log(QStringLiteral("\tошибка печати ") + code);
        // The register answered that nothing printed, so the mark is removed and a retry prints
        // afresh.
        releaseMark(checkId);
        m_prompt.message(Prompt::applicationTitle(), kPrintError, Prompt::Icon::Warning, Prompt::Ok,
                         Prompt::Ok);
        m_host.log(QStringLiteral("\terr: Произошла ошибка при печати чека."));
        return false;
    }
    m_host.log(QStringLiteral("\tпечать чека - OK"));
    m_host.log(QStringLiteral("\tпроведенная сумма оплаты - ") + generalRubles(printed));
    m_host.log(QStringLiteral("\tзаписываем в базу пробитие чека"));
    // The register's own total replaces the planned sum. With an undiscounted total of 1000.00 and
    // printed 95000 kopecks, the sum is 950.00 and the discount 50.00.
    const Money paid = Money::fromRaw(printed);
    mark.sum = paid;
    const bool recorded = recordPrinted(kkm, mark, totals.lines, discountPercent,
                                        Money::from(totals.undiscounted) - paid);
    stepDone(Step::Recorded);
    try {
        // A failing EndWork is only logged, and the record's result still stands.
        kkm.EndWork();
    } catch (const std::exception &e) {
        m_host.log(QStringLiteral("\terr: ККМ не отвечает - %1").arg(errorText(e)));
    }
    return recorded;
}

bool Payment::recordPrinted(TKPObject &kkm, const Mark &mark, int positions, double discountPercent,
                            Money discountSum)
{
    int docNum = 0;
    QString numKkm = mark.numKkm;
    QString fpd;
    QString numFn;
    bool told = false;
    // All four register reads share one try, so one failure drops them all and the fallback below
    // is used.
    try {
        docNum = kkm.GetLastDoc();
        numKkm = kkm.GetKKMNumber();
        fpd = kkm.GetFPD();
        numFn = kkm.GetNumFN();
        told = true;
    } catch (const std::exception &e) {
        m_host.log(QStringLiteral("\terr: ККМ не отвечает - %1").arg(errorText(e)));
    }
    if (!told) {
        // the receipt is the document right after the one before the print;
        // the fiscal fields come from the next reconciliation
        docNum = mark.docBefore + 1;
        numKkm = mark.numKkm;
        fpd.clear();
        numFn.clear();
        m_host.log(QStringLiteral("\tчек %1 записан без фискальных данных ККМ, они будут сверены "
                                  "при следующем входе")
                       .arg(mark.checkId));
    }
    // Set only for this one RecordCheck call and cleared after it. A direct RecordCheck, as on the
    // route without a register, deletes the mark.
    m_keepMarkRecorded = !told;
    const bool ok =
        RecordCheck(docNum, positions, mark.sum, discountPercent, discountSum, numKkm, fpd, numFn);
    m_keepMarkRecorded = false;
    return ok;
}

bool Payment::RecordCheck(int docNum, int positions, Money sum, double discountPercent,
                          Money discountSum, const QString &numKkm, const QString &fpd,
                          const QString &numFn)
{
    const int checkId = m_check.checkId();
    bool result = false;
    // Each fb::Error asks the user. Yes reruns the whole transaction, No shows an error and leaves
    // result false.
    for (;;) {
        try {
            fb::Transaction tr = m_att.startTransaction();
            fb::Statement st(
                m_att, tr,
                QStringLiteral(
                    "UPDATE TBL_CHECK SET DT_CHECK=CURRENT_TIMESTAMP, DOC_NUM=:DOC_NUM, "
                    "SUM_CHECK=:SUM_CHECK, POSITIONS_IN_CHECK=:POSITIONS_IN_CHECK, "
                    "PROC_DISCOUNT_CHECK=:PROC_DISCOUNT_CHECK, "
                    "SUM_DISCOUNT_CHECK=:SUM_DISCOUNT_CHECK, USER_ID=:USER_ID, "
                    "STATE_CHECK=:STATE_CHECK, TYPE_PAY=:TYPE_PAY, NUM_KKM=:NUM_KKM, FPD=:FPD, "
                    "SUM_KKM=:SUM_KKM, NUM_FN=:NUM_FN WHERE ID=:ID"));
            st.bind("DOC_NUM", docNum);
            st.bind("SUM_CHECK", sum);
            st.bind("POSITIONS_IN_CHECK", positions);
            st.bind("PROC_DISCOUNT_CHECK", discountPercent);
            st.bind("SUM_DISCOUNT_CHECK", discountSum);
            st.bind("USER_ID", m_check.settings().userId);
            st.bind("STATE_CHECK", 3);
            st.bind("TYPE_PAY", m_payType);
            st.bind("NUM_KKM", numKkm);
            st.bind("FPD", fpd);
            st.bind("SUM_KKM", sum);
            st.bind("NUM_FN", numFn);
            st.bind("ID", checkId);
            st.execute();
            // the mark goes with the record, in one commit
            fb::Statement mark(
                m_att, tr,
                m_keepMarkRecorded
                    ? QStringLiteral("UPDATE TBL_CHECK_PRINTING SET RECORDED=1 WHERE CHECK_ID=:ID")
                    : QStringLiteral("DELETE FROM TBL_CHECK_PRINTING WHERE CHECK_ID=:ID"));
            mark.bind("ID", checkId);
            mark.execute();
            tr.commit();
            result = true;
            break;
        } catch (const fb::Error &e) {
            m_host.log(QStringLiteral("\terr: ошибка записи - ") + e.text());
            const int answer = m_prompt.message(
                Prompt::applicationTitle(),
                QStringLiteral("Произошла ошибка при записи чека(%1), повторите попытку и "
                               "сообщите в отдел технической поддержки. Повторить попытку?")
                    .arg(checkId),
                Prompt::Icon::Warning, Prompt::Yes | Prompt::No, Prompt::Yes);
            if (answer == Prompt::Yes)
                continue;
            m_prompt.message(Prompt::applicationTitle(),
                             QStringLiteral("Чек(%1) не был сохранен в базу данных, настоятельно "
                                            "просим Вас сообщить об этом в технический отдел!")
                                 .arg(checkId),
                             Prompt::Icon::Error, Prompt::Ok, Prompt::Ok);
            break;
        }
    }
    // Runs after success and after a refusal alike, so the window moves on from this check and its
    // discount in both cases.
    m_check.forgetCurrentCheck();
    m_check.applyDiscount(0);
    return result;
}

void Payment::writeMark(const Mark &mark)
{
    // Committed in its own transaction, so the mark outlives a crash that happens later in the
    // payment.
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("UPDATE OR INSERT INTO TBL_CHECK_PRINTING (CHECK_ID, NUM_KKM, "
                                    "DOC_BEFORE, SUM_KKM, PAY_TYPE, DT_STARTED, RECORDED) VALUES "
                                    "(:CHECK_ID, :NUM_KKM, :DOC_BEFORE, :SUM_KKM, :PAY_TYPE, "
                                    "CURRENT_TIMESTAMP, 0) MATCHING (CHECK_ID)"));
    st.bind("CHECK_ID", mark.checkId);
    st.bind("NUM_KKM", mark.numKkm);
    st.bind("DOC_BEFORE", mark.docBefore);
    st.bind("SUM_KKM", mark.sum);
    st.bind("PAY_TYPE", mark.payType);
    st.execute();
    tr.commit();
}

void Payment::releaseMark(int checkId)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("DELETE FROM TBL_CHECK_PRINTING WHERE CHECK_ID=:ID"));
    st.bind("ID", checkId);
    st.execute();
    tr.commit();
}

std::optional<Payment::Mark> Payment::markOf(int checkId)
{
    fb::Transaction tr = m_att.startReadTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT CHECK_ID, NUM_KKM, DOC_BEFORE, SUM_KKM, PAY_TYPE, "
                                    "RECORDED FROM TBL_CHECK_PRINTING WHERE CHECK_ID=:ID"));
    st.bind("ID", checkId);
    // nullopt when the check has no mark.
    if (!st.next())
        return std::nullopt;
    return markFromRow(st.row());
}

Payment::Reconciled Payment::reconcile(TKPObject &kkm, const Mark &mark)
{
    int lastDoc = 0;
    QString numKkm;
    QString fpd;
    QString numFn;
    try {
        lastDoc = kkm.GetLastDoc();
        numKkm = kkm.GetKKMNumber();
        // FPD is read only when a document followed the mark; otherwise the FPD stays empty.
        if (lastDoc > mark.docBefore)
            fpd = kkm.GetFPD();
        numFn = kkm.GetNumFN();
    } catch (const std::exception &e) {
        m_host.log(QStringLiteral("\terr: ККМ не отвечает - %1").arg(errorText(e)));
        return Reconciled::Unknown;
    }
    // The mark is left in place: a negative document number, or a register number that differs
    // from the one stored, makes the outcome unknowable. An empty stored number skips the
    // comparison.
    if (lastDoc < 0 || (!mark.numKkm.isEmpty() && numKkm != mark.numKkm))
        return Reconciled::Unknown; // another register, or no answer
    const bool printed = lastDoc > mark.docBefore;
    fb::Transaction tr = m_att.startTransaction();
    // An already recorded check only gets the fiscal fields. A printed but unrecorded one gets the
    // whole sale from the mark: state 3, pay type, sum, a discount computed from SUM_CHECK and the
    // mark's sum, and positions counted from its lines.
    if (printed || mark.recorded) {
        // The receipt is the register's last document, not always the one
        // right after the mark's: Shtrih-M opens its shift by itself at the
        // first receipt and numbers that document before it.
        fb::Statement st(
            m_att, tr,
            mark.recorded
                ? QStringLiteral("UPDATE TBL_CHECK SET DOC_NUM=:DOC_NUM, NUM_KKM=:NUM_KKM, "
                                 "FPD=:FPD, NUM_FN=:NUM_FN WHERE ID=:ID")
                : QStringLiteral(
                      "UPDATE TBL_CHECK SET DT_CHECK=CURRENT_TIMESTAMP, DOC_NUM=:DOC_NUM, "
                      "SUM_DISCOUNT_CHECK=SUM_CHECK-:SUM_DISCOUNTED, SUM_CHECK=:SUM_CHECK, "
                      "SUM_KKM=:SUM_KKM, STATE_CHECK=3, TYPE_PAY=:TYPE_PAY, NUM_KKM=:NUM_KKM, "
                      "FPD=:FPD, NUM_FN=:NUM_FN, POSITIONS_IN_CHECK=(SELECT COUNT(*) FROM "
                      "TBL_CHECK_LINES L WHERE L.CHECK_ID=:LINES_OF) WHERE ID=:ID"));
        st.bind("DOC_NUM", printed ? lastDoc : 0);
        st.bind("NUM_KKM", numKkm);
        st.bind("FPD", fpd);
        st.bind("NUM_FN", printed ? numFn : QString());
        st.bind("ID", mark.checkId);
        if (!mark.recorded) {
            st.bind("SUM_DISCOUNTED", mark.sum);
            st.bind("SUM_CHECK", mark.sum);
            st.bind("SUM_KKM", mark.sum);
            st.bind("TYPE_PAY", mark.payType);
            st.bind("LINES_OF", mark.checkId);
        }
        st.execute();
    }
    // Past the Unknown returns the mark is always deleted, in the same transaction as any update.
    fb::Statement del(m_att, tr,
                      QStringLiteral("DELETE FROM TBL_CHECK_PRINTING WHERE CHECK_ID=:ID"));
    del.bind("ID", mark.checkId);
    del.execute();
    tr.commit();
    m_host.log(printed
                   ? QStringLiteral("Сверка чека %1 с ККМ: чек пробит, документ %2 - записан")
                         .arg(mark.checkId)
                         .arg(lastDoc)
                   : QStringLiteral("Сверка чека %1 с ККМ: чек не был пробит").arg(mark.checkId));
    // A recorded mark counts as Sold even with no new document.
    return printed || mark.recorded ? Reconciled::Sold : Reconciled::NotPrinted;
}

void Payment::reconcilePrinting()
{
    // Read in its own scope, so the read transaction ends before reconcile starts its write
    // transactions.
    std::vector<Mark> marks;
    {
        // checks of this connection and of connections that are gone; another
        // terminal's payment in progress is left alone
        fb::Transaction tr = m_att.startReadTransaction();
        fb::Statement st(
            m_att, tr,
            QStringLiteral("SELECT P.CHECK_ID, P.NUM_KKM, P.DOC_BEFORE, P.SUM_KKM, P.PAY_TYPE, "
                           "P.RECORDED FROM TBL_CHECK_PRINTING P JOIN TBL_CHECK C ON C.ID = "
                           "P.CHECK_ID WHERE C.CONNECTION_ID = CURRENT_CONNECTION OR NOT EXISTS "
                           "(SELECT 1 FROM MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID = "
                           "C.CONNECTION_ID) ORDER BY P.CHECK_ID"));
        while (st.next())
            marks.push_back(markFromRow(st.row()));
    }
    if (marks.empty())
        return;
    TKPObject *kkm = m_kkm();
    int sold = 0;
    int notPrinted = 0;
    int unknown = 0;
    for (const Mark &mark : marks) {
        // Without a connected register every mark is Unknown and stays for the next run.
        const Reconciled r = kkm && kkm->Connected() ? reconcile(*kkm, mark) : Reconciled::Unknown;
        sold += r == Reconciled::Sold;
        notPrinted += r == Reconciled::NotPrinted;
        unknown += r == Reconciled::Unknown;
        if (r == Reconciled::Unknown)
            m_host.log(
                QStringLiteral("Сверка чека %1 с ККМ отложена: ККМ не ответила").arg(mark.checkId));
    }
    m_host.stockChanged();
    // With three marks, two sold and one unknown, the message gives 2 and 0, then adds 1 as not
    // reconciled.
    QString text = QStringLiteral("Прерванная оплата сверена с ККМ. Записано проданными чеков: %1, "
                                  "не было пробито: %2.")
                       .arg(sold)
                       .arg(notPrinted);
    if (unknown > 0)
        text += QStringLiteral(" Не удалось сверить чеков: %1, сверка повторится при следующем "
                               "входе.")
                    .arg(unknown);
    m_prompt.message(Prompt::applicationTitle(), text, Prompt::Icon::Information, Prompt::Ok,
                     Prompt::Ok);
}

Payment::Mark Payment::markFromRow(const fb::Row &r)
{
    // Column order must match both SELECTs that feed this function. Nulls give an empty register
    // number, document 0, zero sum and pay type 1, and recorded is true only for 1.
    Mark m;
    m.checkId = r.toInt(0);
    m.numKkm = r.isNull(1) ? QString() : r.toString(1);
    m.docBefore = r.isNull(2) ? 0 : r.toInt(2);
    m.sum = r.isNull(3) ? Money() : r.toDecimal<2>(3);
    m.payType = r.isNull(4) ? 1 : r.toInt(4);
    m.recorded = r.toInt(5) == 1;
    return m;
}

void Payment::stopAfter(Step step)
{
    // Replaces any hook set with onStep.
    m_onStep = [step](Step done) {
        if (done == step)
            throw Stopped{done};
    };
}

void Payment::stepDone(Step step)
{
    // Without a hook the steps pass silently.
    if (m_onStep)
        m_onStep(step);
}
