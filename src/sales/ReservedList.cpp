/*
 * Reads the deferred checks (state 2) and their lines, and moves one deferred check back to state
 * 1. Each call starts its own transaction on the attachment given at construction. checks fills
 * the list to pick from, lines shows the picked check, count feeds the tab's counter, and takeBack
 * claims a check with a conditional update so that only one terminal wins it.
 */
#include "ReservedList.h"

#include "data/ConflictRetry.h"
#include "data/fb/Fb.h"

namespace {

// A TYPE_CLIENT of -1 lets every check through. With any other value, a check without a client
// never matches, because its C.TYPE_CLIENT is null after the left join. SUM_WITH_DISCOUNT is
// SUM_CHECK itself.
const char *const kChecksSql =
    "SELECT CL.ID, CL.DT_CHECK, CL.SUM_CHECK, CL.POSITIONS_IN_CHECK, CL.PROC_DISCOUNT_CHECK, "
    "CL.SUM_DISCOUNT_CHECK, CL.USER_ID, CL.STATE_CHECK, CL.DT_OPENED, CL.DT_RESERVATION, "
    "CL.DT_CLOSED, CL.TYPE_PAY, CL.CONNECTION_ID, CL.NUM_KKM, CL.DT_DELETED, "
    "CL.SUM_CHECK AS SUM_WITH_DISCOUNT, TU.USERNAME, "
    "C.NAME_CLIENT, "
    "COALESCE(C.TYPE_CLIENT, -1) AS TYPE_CLIENT, TTP.USE_KKM "
    "FROM TBL_CHECK CL "
    "LEFT JOIN TBL_USERS TU ON CL.USER_ID = TU.ID "
    "LEFT JOIN TBL_CLIENTS C ON C.ID = CL.CLIENT_ID "
    "LEFT JOIN TBL_TYPES_PAY TTP ON TTP.ID = CL.TYPE_PAY "
    "WHERE (CL.STATE_CHECK = 2) AND (CL.ID <> :CUR_CHECK) AND (CL.POSITIONS_IN_CHECK > 0) "
    "AND (C.TYPE_CLIENT = :TYPE_CLIENT OR :TYPE_CLIENT = -1) "
    "ORDER BY CL.ID DESC";

// The inner join drops lines whose batch row is missing. A pack sold in parts gets a "(1/n) "
// prefix. Prices are truncated to two decimals and quantities to three before the sums are
// rounded: quantity 1.5 and price 10.999 give 1.5 × 10.99 = 16.485, rounded to 16.49.
const char *const kLinesSql =
    "SELECT IIF(COALESCE(PDL.FASOVKA_PACK, 1) > 1, "
    "'(1/' || PDL.FASOVKA_PACK || ') ' || TN.TRADE_NAME, TN.TRADE_NAME) AS TRADE_NAME, "
    "FN.FABR_NAME, TRUNC(TCL.PRICE_SALE, 2) AS PRICE_SALE, TRUNC(TCL.QNT_SALE, 3) AS QNT_SALE, "
    "ROUND(TRUNC(TCL.QNT_SALE, 3) * TRUNC(TCL.PRICE_SALE, 2), 2) AS SUM_LINE, "
    "ROUND(TRUNC(TCL.QNT_SALE, 3) * TRUNC(TCL.PRICE_WITH_DISCOUNT, 2), 2) AS SUM_WITH_DISCOUNT, "
    "TCL.DISCOUNT_PROC, TCL.DISCOUNT_SUM, "
    "TRUNC(TCL.PRICE_WITH_DISCOUNT, 2) AS PRICE_WITH_DISCOUNT "
    "FROM TBL_CHECK_LINES TCL "
    "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = TCL.PRIHOD_DOC_TOVAR "
    "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
    "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
    "WHERE TCL.CHECK_ID = :CHECK_ID ORDER BY TCL.ID";

} // namespace

std::vector<ReservedCheck> ReservedList::checks(int currentCheck, int typeClient)
{
    std::vector<ReservedCheck> out;
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, QString::fromLatin1(kChecksSql));
    st.bind("CUR_CHECK", currentCheck);
    st.bind("TYPE_CLIENT", typeClient);
    while (st.next()) {
        const fb::Row r = st.row();
        ReservedCheck c;
        c.id = r.toInt("ID");
        c.userName = r.toString("USERNAME");
        c.dtReservation = r.toDateTime("DT_RESERVATION");
        c.sumWithDiscount = r.toMoney("SUM_WITH_DISCOUNT");
        // a text literal would come back in the column's character set, not ours
        c.nameClient =
            r.isNull("NAME_CLIENT") ? QStringLiteral("<не указано>") : r.toString("NAME_CLIENT");
        // The query turns a missing client into -1, the same value as the struct's default for no
        // client.
        c.typeClient = r.toInt("TYPE_CLIENT");
        c.typePay = r.toInt("TYPE_PAY");
        c.useKkm = r.toInt("USE_KKM");
        out.push_back(std::move(c));
    }
    return out;
}

std::vector<ReservedLine> ReservedList::lines(int checkId)
{
    std::vector<ReservedLine> out;
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, QString::fromLatin1(kLinesSql));
    st.bind("CHECK_ID", checkId);
    while (st.next()) {
        const fb::Row r = st.row();
        ReservedLine l;
        l.tradeName = r.toString("TRADE_NAME");
        l.fabrName = r.toString("FABR_NAME");
        l.qntSale = r.toQuantity("QNT_SALE");
        l.priceSale = r.toMoney("PRICE_SALE");
        l.sumLine = r.toMoney("SUM_LINE");
        l.discountProc = r.toDecimal<2>("DISCOUNT_PROC");
        l.discountSum = r.toMoney("DISCOUNT_SUM");
        l.priceWithDiscount = r.toMoney("PRICE_WITH_DISCOUNT");
        l.sumWithDiscount = r.toMoney("SUM_WITH_DISCOUNT");
        out.push_back(std::move(l));
    }
    return out;
}

int ReservedList::count()
{
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT COUNT(ID) FROM TBL_CHECK WHERE STATE_CHECK = 2 AND "
                                    "POSITIONS_IN_CHECK > 0"));
    // Returns 0 when the count returns no row.
    return st.next() ? st.row().toInt(0) : 0;
}

bool ReservedList::takeBack(int checkId)
{
    // Set inside the retried body, so each new attempt overwrites it and the last attempt decides
    // the result.
    bool taken = false;
    try {
        // only while still deferred: of two terminals taking it at once, the
        // second one finds it taken. A conflict may also come from a batch of
        // its lines that the other terminal is selling from: tried again.
        ConflictRetry::run([&] {
            fb::Transaction tr = m_att.startTransaction();
            fb::Statement st(m_att, tr,
                             QStringLiteral("update tbl_check set state_check=1 where id=:ID and "
                                            "state_check=2"));
            st.bind("ID", checkId);
            st.execute();
            // The update matches only while the state is still 2, so a check already taken, paid
            // or invoiced changes zero rows and yields false.
            taken = st.affectedRows() == 1;
            tr.commit();
        });
    } catch (const fb::Error &e) {
        // A lock conflict that still arrives here is treated as another terminal holding the
        // check; every other database error goes to the caller.
        if (e.isLockConflict())
            return false;
        throw;
    }
    return taken;
}
