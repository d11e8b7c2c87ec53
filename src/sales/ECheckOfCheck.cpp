/*
 * Builds an e-check request from a stored check and sends it. read() copies the check's header and
 * lines into a given base, reading both in one transaction. send() and sendAfterSale() both call
 * read() and hand the result to SendECheckRequest. sendAfterSale() logs the outcome and, for every
 * failure but a rejected request, also warns the user.
 */
#include "ECheckOfCheck.h"

#include "common/Prompt.h"
#include "data/fb/Fb.h"

namespace ECheckOfCheck {

std::optional<ECheckRequest> read(fb::Attachment &att, int checkId, ECheckRequest base)
{
    fb::Transaction tr = att.startTransaction();
    {
        fb::Statement st(att, tr,
                         QStringLiteral("SELECT DT_CHECK, SUM_CHECK, NUM_FN, NUM_KKM, FPD, DOC_NUM "
                                        "FROM TBL_CHECK WHERE ID = :ID"));
        st.bind("ID", checkId);
        // With no header row the lines are never read and nullopt comes back.
        if (!st.next())
            return std::nullopt;
        const fb::Row &r = st.row();
        base.dtCheck = r.toDateTime("DT_CHECK");
        base.sumKkm = r.toMoney("SUM_CHECK");
        base.numFn = r.toString("NUM_FN");
        base.numKkm = r.toString("NUM_KKM");
        base.fpd = r.toString("FPD");
        // A null DOC_NUM becomes an empty text, not "0".
        base.docNum = r.isNull("DOC_NUM") ? QString() : QString::number(r.toInt("DOC_NUM"));
    }
    // Lines come in check-line key order; the inner join drops a line with no receipt row.
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT TN.TRADE_NAME, CL.QNT_SALE, CL.PRICE_WITH_DISCOUNT, "
                                    "CL.PICKING_ID, CL.PICKING_QNT, CL.FASOVKA, "
                                    "CL.PICKING_PRICE_WITH_DISCOUNT "
                                    "FROM TBL_CHECK_LINES CL "
                                    "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = CL.PRIHOD_DOC_TOVAR "
                                    "LEFT JOIN TBL_TRADE_NAME TN "
                                    "ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
                                    "WHERE CL.CHECK_ID = :ID ORDER BY CL.ID"));
    st.bind("ID", checkId);
    // Cleared so that lines carried in the base never mix with the stored ones.
    base.lines.clear();
    while (st.next()) {
        const fb::Row &r = st.row();
        ECheckLine l;
        l.tradeName = r.toString("TRADE_NAME");
        l.qntSale = r.toQuantity("QNT_SALE");
        l.priceWithDiscount = r.toMoney("PRICE_WITH_DISCOUNT");
        l.pickingId = r.toInt("PICKING_ID");
        l.pickingQnt = r.toInt("PICKING_QNT");
        // A null FASOVKA counts as 1.
        l.fasovka = r.isNull("FASOVKA") ? 1 : r.toInt("FASOVKA");
        l.pickingPriceWithDiscount = r.toMoney("PICKING_PRICE_WITH_DISCOUNT");
        base.lines.push_back(l);
    }
    st.close();
    tr.commit();
    return base;
}

bool send(fb::Attachment &att, const HttpOptions &options, int checkId,
          const ECheckRequest &base, Prompt &prompt)
{
    const std::optional<ECheckRequest> request = read(att, checkId, base);
    if (!request)
        return false;
    return SendECheckRequest(options, *request, prompt);
}

bool sendAfterSale(fb::Attachment &att, const HttpOptions &options, int checkId,
                   const ECheckRequest &base, Prompt &prompt,
                   const std::function<void(const QString &)> &log)
{
    // The reason is replaced stage by stage, so the message names the last stage reached; a
    // contact of only spaces counts as missing, and then nothing is read.
    QString why = QStringLiteral("не указан адрес получателя");
    if (!base.contact.trimmed().isEmpty()) {
        try {
            const std::optional<ECheckRequest> request = read(att, checkId, base);
            // Set before the test so that a nullopt from read() reports the check as not found.
            why = QStringLiteral("чек не найден в базе данных");
            if (request) {
                if (SendECheckRequest(options, *request, prompt)) {
                    log(QStringLiteral("Электронный чек %1 - запрос отправлен").arg(checkId));
                    return true;
                }
                // the request's own message has told the user already
                log(QStringLiteral("\terr: электронный чек %1 - запрос не принят").arg(checkId));
                return false;
            }
        } catch (const fb::Error &e) {
            // A database error's text becomes the reason; other exceptions pass through to the
            // caller.
            why = e.text();
        }
    }
    // Reached for a blank contact, a missing check or a database error, never after a rejected
    // request.
    log(QStringLiteral("\terr: электронный чек %1 не отправлен - %2").arg(checkId).arg(why));
    prompt.warning(QStringLiteral("Электронный чек %1 не отправлен: %2. Продажа записана.")
                       .arg(checkId)
                       .arg(why));
    return false;
}

} // namespace ECheckOfCheck
