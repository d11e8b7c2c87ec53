/*
 * Returns a sold check: it reads the check and its lines, refunds a card payment through the bank
 * terminal when needed, prints the return receipt on the register and marks the check returned.
 * The check states used are 3 (sold) and 4 (returned). Before printing, a row in
 * TBL_CHECK_RETURNING stores the register number and its last document number; the row goes when
 * printing fails or the check is marked, so a row left behind means a return stopped midway, and
 * reconcileReturning settles such rows by comparing the register's last document with the stored
 * one. Card refunds are recorded in TBL_CHECK_REFUND so that a return retried after a print
 * failure does not refund the card twice. The Links callbacks for logging, reloading and the
 * exchange are optional and skipped when empty.
 */
#include "CheckReturn.h"

#include "SaleReceipt.h"

#include "common/Prompt.h"
#include "data/ConflictRetry.h"
#include "data/fb/Fb.h"
#include "fiscal/TKPObject.h"
#include "terminals/BankTerminal.h"
#include "terminals/TerminalError.h"
#include "terminals/TerminalReceipt.h"

#include <exception>

namespace {

// A null TYPE_PAY is read as 1, so a check without a pay type never reaches the card refund, which
// needs type 2.
const char *const kCheckSql =
    "SELECT ID, STATE_CHECK, SUM_CHECK AS SUM_WITH_DISCOUNT, COALESCE(TYPE_PAY, 1) AS TYPE_PAY "
    "FROM TBL_CHECK WHERE ID=:ID";

// The inner join leaves out check lines without their batch line, while a missing trade name only
// gives a null name; null PICKING_ID and FASOVKA become 0 and 1, which receiptOf reads as an
// ordinary line.
const char *const kLinesSql =
    "SELECT TN.TRADE_NAME, COALESCE(TCL.PICKING_ID, 0) AS PICKING_ID, "
    "COALESCE(TCL.PICKING_QNT, 0) AS PICKING_QNT, TCL.PICKING_PRICE_WITH_DISCOUNT, "
    "COALESCE(TCL.FASOVKA, 1) AS FASOVKA, TCL.PRICE_WITH_DISCOUNT, TCL.QNT_SALE, "
    "COALESCE(PDL.NDS, 0) AS NDS "
    "FROM TBL_CHECK_LINES TCL "
    "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = TCL.PRIHOD_DOC_TOVAR "
    "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
    "WHERE TCL.CHECK_ID = :ID ORDER BY TCL.ID";

// Takes the most specific text available: the terminal's message, then the database error text,
// then what() read as UTF-8.
QString errorText(const std::exception &e)
{
    if (const auto *t = dynamic_cast<const TerminalError *>(&e))
        return t->message();
    if (const auto *f = dynamic_cast<const fb::Error *>(&e))
        return f->text();
    return QString::fromUtf8(e.what());
}

} // namespace

CheckReturn::CheckReturn(fb::Attachment &att, Prompt &prompt, std::function<TKPObject *()> kkm,
                         std::function<BankTerminal *()> terminal, Links links)
    : m_att(att), m_prompt(prompt), m_kkm(std::move(kkm)), m_terminal(std::move(terminal)),
      m_links(std::move(links))
{
}

// Returns nullopt when no TBL_CHECK row matches; a check without lines comes back with an empty
// list. Header and lines are read in one transaction.
std::optional<CheckReturn::Check> CheckReturn::read(int checkId)
{
    fb::Transaction tr = m_att.startTransaction();
    Check check;
    {
        fb::Statement st(m_att, tr, QString::fromLatin1(kCheckSql));
        st.bind("ID", checkId);
        if (!st.next())
            return std::nullopt;
        const fb::Row r = st.row();
        check.id = r.toInt("ID");
        check.state = r.toInt("STATE_CHECK");
        check.sumWithDiscount = r.toMoney("SUM_WITH_DISCOUNT");
        check.typePay = r.toInt("TYPE_PAY");
    }
    fb::Statement st(m_att, tr, QString::fromLatin1(kLinesSql));
    st.bind("ID", checkId);
    while (st.next()) {
        const fb::Row r = st.row();
        CheckReturnLine l;
        l.tradeName = r.toString("TRADE_NAME");
        l.pickingId = r.toInt("PICKING_ID");
        l.pickingQnt = r.toInt("PICKING_QNT");
        l.pickingPriceWithDiscount = r.toMoney("PICKING_PRICE_WITH_DISCOUNT");
        l.fasovka = r.toInt("FASOVKA");
        l.priceWithDiscount = r.toMoney("PRICE_WITH_DISCOUNT");
        l.qntSale = r.toQuantity("QNT_SALE");
        l.nds = r.toInt("NDS");
        check.lines.push_back(std::move(l));
    }
    return check;
}

// A line with PICKING_ID 1 or more is part of a package: its name gets "(parts/package size)", and
// its price and quantity are those of the parts, so 3 parts of a pack of 10 print as "Name (3/10)"
// with quantity 3. Other lines use the discounted price and the sold quantity. The department is
// always 1; the tax is the line's NDS under general taxation and -1 otherwise.
ReturnCheckData CheckReturn::receiptOf(const Check &check, const CheckReturnSettings &s)
{
    ReturnCheckData d;
    d.KKMPassword = s.kkmPassword;
    for (const CheckReturnLine &l : check.lines) {
        if (l.pickingId >= 1) {
            d.Names
                << QStringLiteral("%1 (%2/%3)").arg(l.tradeName).arg(l.pickingQnt).arg(l.fasovka);
            d.Prices << l.pickingPriceWithDiscount.toDouble();
            d.Quantities << double(l.pickingQnt);
        } else {
            d.Names << l.tradeName;
            d.Prices << l.priceWithDiscount.toDouble();
            d.Quantities << l.qntSale.toDouble();
        }
        d.Departments << 1;
        d.Taxes << (s.taxation == SaleReceiptSettings::General ? l.nds : -1);
    }
    d.Sum = check.sumWithDiscount.toDouble();
    d.PayType = check.typePay;
    return d;
}

bool CheckReturn::run(int checkId, const CheckReturnSettings &s)
{
    log(QStringLiteral("Возврат чека %1").arg(checkId));
    // Without a register in use nothing is done beyond reloading the list.
    if (!s.useKKM) {
        m_prompt.message(QStringLiteral("Сообщение"),
                         QStringLiteral("Для операции возврата требуется включенная ККМ"),
                         Prompt::Icon::Information, Prompt::Ok, Prompt::Ok);
        log(QStringLiteral("\terr: ККМ не используется, возврат не выполнен"));
        call(m_links.reloadList);
        return false;
    }
    // The register is asked for on each return and may be null.
    TKPObject *kkm = m_kkm();
    if (!kkm || !kkm->Connected()) {
        log(QStringLiteral("\terr: нет подключения к ККМ, возврат не выполнен"));
        m_prompt.warning(
            QStringLiteral("Нет подключения к ККМ. Чек %1 не возвращён.").arg(checkId));
        return false;
    }
    // A read error stops the return before any money moves or anything is printed.
    std::optional<Check> check;
    try {
        check = read(checkId);
    } catch (const fb::Error &e) {
        log(QStringLiteral("\terr: чек не прочитан - %1").arg(e.text()));
        m_prompt.error(QStringLiteral("Не удалось прочитать чек %1: %2. Чек не возвращён.")
                           .arg(checkId)
                           .arg(e.text()));
        return false;
    }
    QString refusal;
    // The refusal texts keep %1 until they are logged and shown with the check id; checks already
    // returned are told apart from checks in any state other than 3.
    if (!check)
        refusal = QStringLiteral("Чек %1 не найден: возможно, его удалили.");
    else if (check->state == 4)
        refusal = QStringLiteral("Чек %1 уже возвращён.");
    else if (check->state != 3)
        refusal = QStringLiteral("Чек %1 не продан: вернуть его нельзя.");
    if (!refusal.isEmpty()) {
        log(QStringLiteral("\terr: ") + refusal.arg(checkId));
        m_prompt.warning(refusal.arg(checkId));
        call(m_links.reloadList);
        return false;
    }
    const ReturnCheckData receipt = receiptOf(*check, s);

    // refundCard has already told the user about a failure, so run just stops; NotNeeded and Done
    // both go on to printing.
    const Refund refund = refundCard(*kkm, *check, s);
    if (refund == Refund::Failed)
        return false;

    log(QStringLiteral("\tпечать чека возврата на сумму %1")
            .arg(check->sumWithDiscount.toString()));
    int rc = -1;
    QString why;
    // The mark is written after StartWork and before printing, with the register's last document;
    // if the program stops while printing, reconcileReturning can tell from a higher document
    // number whether the receipt came out. An exception from any of the three calls leaves rc at
    // -1.
    try {
        kkm->StartWork();
        writeReturning(checkId, kkm->GetKKMNumber(), kkm->GetLastDoc());
        rc = kkm->PrintReturnCheck(receipt);
    } catch (const std::exception &e) {
        why = errorText(e);
    }
    // A nonzero code or an exception counts as not printed: the mark is removed so the check stays
    // sold and can be returned again, and a failure to remove it is only logged, leaving the row
    // to reconcileReturning.
    if (rc != 0) {
        try {
            releaseReturning(checkId);
        } catch (const fb::Error &e) {
            log(QStringLiteral("\terr: отметка возврата не снята - %1").arg(e.text()));
        }
        // An exception supplies the reason; otherwise the register's return code is shown.
        if (why.isEmpty())
            why = QStringLiteral("код %1").arg(rc);
        log(QStringLiteral("\terr: чек возврата не напечатан - %1").arg(why));
        try {
            kkm->EndWork();
        } catch (const std::exception &) {
            // the register is already failing; its state is read at the next call
        }
        QString text = QStringLiteral("Чек возврата не напечатан (%1). Чек %2 остаётся проданным.")
                           .arg(why)
                           .arg(checkId);
        // A retry after a completed refund prints only the receipt, because refundCard finds the
        // TBL_CHECK_REFUND row and skips the terminal.
        if (refund == Refund::Done)
            text += QStringLiteral("\n\nДеньги на карту покупателя уже возвращены. Устраните "
                                   "ошибку ККМ и повторите возврат: будет напечатан только чек "
                                   "возврата, повторно деньги на карту не вернутся.");
        m_prompt.warning(text);
        return false;
    }
    log(QStringLiteral("\tчек возврата напечатан"));
    // The follow-up callbacks and EndWork run whether or not marking succeeded, and the result
    // returned is that of marking.
    const bool marked = markReturned(checkId);
    call(m_links.findAssortiment);
    call(m_links.showCheckPage);
    call(m_links.runExchange);
    try {
        kkm->EndWork();
    } catch (const std::exception &e) {
        log(QStringLiteral("\terr: завершение работы с ККМ - %1").arg(errorText(e)));
    }
    if (marked)
        log(QStringLiteral("Возврат чека %1 - OK").arg(checkId));
    return marked;
}

CheckReturn::Refund CheckReturn::refundCard(TKPObject &kkm, const Check &check,
                                            const CheckReturnSettings &s)
{
    // Only card payments (type 2) with termAmount set go through the terminal; every other check
    // needs no refund.
    if (check.typePay != 2 || !s.termAmount)
        return Refund::NotNeeded;
    try {
        // A recorded refund short-circuits to Done; when the record cannot be read, the return
        // stops because a second refund cannot be ruled out.
        if (refundRecorded(check.id)) {
            log(QStringLiteral("\tденьги на карту уже возвращены ранее, повторно не возвращаются"));
            return Refund::Done;
        }
    } catch (const fb::Error &e) {
        log(QStringLiteral("\terr: не прочитан возврат по карте - %1").arg(e.text()));
        m_prompt.error(QStringLiteral("Не удалось узнать, возвращались ли деньги на карту по "
                                      "чеку %1: %2. Чек не возвращён.")
                           .arg(check.id)
                           .arg(e.text()));
        return Refund::Failed;
    }
    BankTerminal *terminal = m_terminal();
    if (!terminal) {
        log(QStringLiteral("\terr: терминал оплаты картой не настроен"));
        m_prompt.warning(QStringLiteral("Терминал оплаты картой не настроен: деньги на карту "
                                        "не возвращены. Чек %1 не возвращён.")
                             .arg(check.id));
        return Refund::Failed;
    }
    // The terminal takes whole kopecks, e.g. 123.45 becomes 12345.
    const qint64 amount = check.sumWithDiscount.kopecks();
    log(QStringLiteral("\tвозврат на карту %1 коп.").arg(amount));
    int rc = -1;
    QStringList lines;
    // An exception keeps rc at -1 and its text replaces the slip lines, so it is what the cashier
    // sees.
    try {
        rc = terminal->TerminalRefund(amount);
        lines = terminal->ReceiptLines();
    } catch (const std::exception &e) {
        lines = QStringList{errorText(e)};
    }
    if (rc != 0) {
        QString text = lines.join(QLatin1Char('\n'));
        // A blank slip is replaced by the terminal's return code.
        if (text.trimmed().isEmpty())
            text = QStringLiteral("Терминал вернул код ошибки %1.").arg(rc);
        log(QStringLiteral("\terr: возврат на карту не прошёл - %1").arg(lines.join(u' ')));
        m_prompt.warning(text);
        return Refund::Failed;
    }
    try {
        // The refund is committed right after the terminal approves it and before anything is
        // printed, so a later failure cannot lead to a second refund on retry. If the insert
        // fails, the return stops and the user is told not to repeat it, because refundRecorded
        // would not find the refund.
        recordRefund(check.id, check.sumWithDiscount);
    } catch (const fb::Error &e) {
        log(QStringLiteral("\terr: возврат на карту проведён, но не записан - %1").arg(e.text()));
        m_prompt.error(QStringLiteral("Деньги на карту возвращены (%1 руб.), но это не записано в "
                                      "базу: %2. Чек %3 остаётся проданным. Не повторяйте "
                                      "возврат, сообщите администратору.")
                           .arg(check.sumWithDiscount.toString(), e.text())
                           .arg(check.id));
        return Refund::Failed;
    }
    log(QStringLiteral("\tвозврат на карту проведён и записан"));
    // the money is back on the card whatever becomes of the slip
    try {
        // A failed slip print is only logged; the refund still counts as Done.
        TerminalReceipt(&kkm, m_prompt).printReport(lines);
    } catch (const std::exception &e) {
        log(QStringLiteral("\terr: слип терминала не напечатан - %1").arg(errorText(e)));
    }
    return Refund::Done;
}

// True when any refund row exists for the check; the amount is not compared.
bool CheckReturn::refundRecorded(int checkId)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT 1 FROM TBL_CHECK_REFUND WHERE CHECK_ID=:ID"));
    st.bind("ID", checkId);
    return st.next();
}

void CheckReturn::recordRefund(int checkId, Money sum)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("INSERT INTO TBL_CHECK_REFUND (CHECK_ID, SUM_REFUND) "
                                    "VALUES (:ID, :SUM_REFUND)"));
    st.bind("ID", checkId);
    st.bind("SUM_REFUND", sum);
    st.execute();
    tr.commit();
}

// The update moves only state 3 to 4, and one affected row shows that it happened; zero rows means
// the state was already changed elsewhere. The mark is deleted in the same commit either way.
// changed is assigned inside the work, so it holds the outcome of the last run.
bool CheckReturn::markReturned(int checkId)
{
    QString why;
    try {
        bool changed = false;
        // the goods go back to their batches, which the other till may be selling from;
        // the return mark goes with the state, in one commit
        ConflictRetry::run(
            [&] {
                fb::Transaction tr = m_att.startTransaction();
                fb::Statement st(
                    m_att, tr,
                    QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK=4 WHERE ID=:ID AND "
                                   "STATE_CHECK=3"));
                st.bind("ID", checkId);
                st.execute();
                changed = st.affectedRows() == 1;
                fb::Statement mark(
                    m_att, tr,
                    QStringLiteral("DELETE FROM TBL_CHECK_RETURNING WHERE CHECK_ID=:ID"));
                mark.bind("ID", checkId);
                mark.execute();
                tr.commit();
            },
            [this](const QString &line) { log(line); });
        if (changed)
            return true;
        why = QStringLiteral("чек уже не в состоянии «продан»");
    } catch (const fb::Error &e) {
        why = e.text();
    }
    log(QStringLiteral("\terr: чек возврата напечатан, состояние чека не записано - %1").arg(why));
    m_prompt.error(QStringLiteral("Чек возврата напечатан, но отметить чек %1 возвращённым не "
                                  "удалось: %2. Не повторяйте возврат, сообщите администратору.")
                       .arg(checkId)
                       .arg(why));
    return false;
}

// UPDATE OR INSERT matching CHECK_ID keeps one mark per check: a retried return replaces the
// earlier mark with the current register number, last document and connection, and
// reconcileReturning uses that connection to tell its own marks from those of another terminal.
void CheckReturn::writeReturning(int checkId, const QString &numKkm, int docBefore)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("UPDATE OR INSERT INTO TBL_CHECK_RETURNING (CHECK_ID, NUM_KKM, "
                                    "DOC_BEFORE, CONNECTION_ID, DT_STARTED) VALUES (:ID, :NUM_KKM, "
                                    ":DOC_BEFORE, CURRENT_CONNECTION, CURRENT_TIMESTAMP) "
                                    "MATCHING (CHECK_ID)"));
    st.bind("ID", checkId);
    st.bind("NUM_KKM", numKkm);
    st.bind("DOC_BEFORE", docBefore);
    st.execute();
    tr.commit();
}

void CheckReturn::releaseReturning(int checkId)
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("DELETE FROM TBL_CHECK_RETURNING WHERE CHECK_ID=:ID"));
    st.bind("ID", checkId);
    st.execute();
    tr.commit();
}

// Reads the marks of this connection and of connections no longer listed in MON$ATTACHMENTS, then
// settles each one against the register.
void CheckReturn::reconcileReturning()
{
    struct Mark
    {
        int checkId = 0;
        QString numKkm;
        int docBefore = 0;
    };
    std::vector<Mark> marks;
    {
        // this connection's returns and those of connections that are gone;
        // another terminal's return in progress is left alone
        fb::Transaction tr = m_att.startReadTransaction();
        fb::Statement st(m_att, tr,
                         QStringLiteral("SELECT R.CHECK_ID, R.NUM_KKM, R.DOC_BEFORE FROM "
                                        "TBL_CHECK_RETURNING R WHERE R.CONNECTION_ID = "
                                        "CURRENT_CONNECTION OR NOT EXISTS (SELECT 1 FROM "
                                        "MON$ATTACHMENTS A WHERE A.MON$ATTACHMENT_ID = "
                                        "R.CONNECTION_ID) ORDER BY R.CHECK_ID"));
        while (st.next()) {
            const fb::Row r = st.row();
            // A null NUM_KKM becomes empty, which the check below accepts for any register; a null
            // DOC_BEFORE becomes 0.
            marks.push_back({r.toInt(0), r.isNull(1) ? QString() : r.toString(1),
                             r.isNull(2) ? 0 : r.toInt(2)});
        }
    }
    if (marks.empty())
        return;
    TKPObject *kkm = m_kkm();
    int returned = 0;
    int notPrinted = 0;
    int unknown = 0;
    for (const Mark &mark : marks) {
        // The register is asked again for each mark; no connection or an error leaves lastDoc at
        // -1.
        int lastDoc = -1;
        QString numKkm;
        try {
            if (kkm && kkm->Connected()) {
                lastDoc = kkm->GetLastDoc();
                numKkm = kkm->GetKKMNumber();
            }
        } catch (const std::exception &e) {
            log(QStringLiteral("\terr: ККМ не отвечает - %1").arg(errorText(e)));
            lastDoc = -1;
        }
        // Marks with no answer, or written on a register with another number, stay in the table
        // and are counted as unknown.
        if (lastDoc < 0 || (!mark.numKkm.isEmpty() && numKkm != mark.numKkm)) {
            // another register, or no answer: the next login asks again
            ++unknown;
            log(QStringLiteral("Сверка возврата чека %1 с ККМ отложена: ККМ не ответила")
                    .arg(mark.checkId));
            continue;
        }
        // Any document after the stored one counts as the printed return: stored 120 and the
        // register now at 121 moves the check from 3 to 4, while 120 only removes the mark. Update
        // and deletion share one commit.
        const bool printed = lastDoc > mark.docBefore;
        fb::Transaction tr = m_att.startTransaction();
        if (printed) {
            fb::Statement st(m_att, tr,
                             QStringLiteral("UPDATE TBL_CHECK SET STATE_CHECK=4 WHERE ID=:ID AND "
                                            "STATE_CHECK=3"));
            st.bind("ID", mark.checkId);
            st.execute();
        }
        fb::Statement del(m_att, tr,
                          QStringLiteral("DELETE FROM TBL_CHECK_RETURNING WHERE CHECK_ID=:ID"));
        del.bind("ID", mark.checkId);
        del.execute();
        tr.commit();
        // The bool adds 1 to exactly one of the two counters.
        returned += printed;
        notPrinted += !printed;
        log(printed ? QStringLiteral("Сверка возврата чека %1 с ККМ: чек возврата напечатан, чек "
                                     "отмечен возвращённым")
                          .arg(mark.checkId)
                    : QStringLiteral("Сверка возврата чека %1 с ККМ: чек возврата не был напечатан")
                          .arg(mark.checkId));
    }
    // The assortment is refreshed only when goods came back to stock.
    if (returned > 0)
        call(m_links.findAssortiment);
    // The summary is shown whenever any mark was read, even when all of them stayed unknown.
    QString text = QStringLiteral("Прерванный возврат сверен с ККМ. Отмечено возвращёнными "
                                  "чеков: %1, чек возврата не был напечатан: %2.")
                       .arg(returned)
                       .arg(notPrinted);
    if (unknown > 0)
        text += QStringLiteral(" Не удалось сверить чеков: %1, сверка повторится при следующем "
                               "входе.")
                    .arg(unknown);
    m_prompt.message(Prompt::applicationTitle(), text, Prompt::Icon::Information, Prompt::Ok,
                     Prompt::Ok);
}

// Logging is optional; an empty callback drops the line.
void CheckReturn::log(const QString &line)
{
    if (m_links.log)
        m_links.log(line);
}

// Skips callbacks that were not set in Links.
void CheckReturn::call(const std::function<void()> &f)
{
    if (f)
        f();
}
