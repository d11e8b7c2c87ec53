/*
 * Reads the sold checks (state 3) of one storage, the lines of one check, and the user list for
 * the filter, each in its own short transaction. checks() takes its statement from statement(),
 * which appends fixed condition texts to kChecksSql, then binds only the parameters of the texts
 * it appended. The two must stay in step: a text without its bind, or a bind without its text,
 * breaks the statement. The dates are bound as midnights, so a whole-day period becomes a
 * half-open range on DT_CLOSED.
 */
#include "ChekList.h"

#include "data/fb/Fb.h"

namespace {

// The base statement: statement() appends each condition after its WHERE with AND and puts the
// ordering last. SUM_WITH_DISCOUNT is SUM_CHECK read under another name.
const char *const kChecksSql =
    "SELECT CL.ID, CL.DOC_NUM, CL.DT_CHECK, CL.SUM_CHECK, CL.POSITIONS_IN_CHECK, "
    "CL.PROC_DISCOUNT_CHECK, CL.SUM_DISCOUNT_CHECK, CL.USER_ID, CL.STATE_CHECK, CL.DT_OPENED, "
    "CL.DT_CLOSED, CL.TYPE_PAY, CL.SUM_CHECK AS SUM_WITH_DISCOUNT, TU.USERNAME, TP.NAME_PAY, "
    "CL.NUM_KKM, CL.NUM_FN, CL.FPD "
    "FROM TBL_CHECK CL "
    // a user deleted since keeps his checks in the list
    "LEFT JOIN TBL_USERS TU ON CL.USER_ID = TU.ID "
    "LEFT JOIN TBL_TYPES_PAY TP ON TP.ID = CL.TYPE_PAY "
    "WHERE CL.STATE_CHECK = 3 AND CL.STORAGE_ID = :STORAGE_ID";

// The same days as "cast(CL.DT_CLOSED as date)" between the dates, written so
// that the index on DT_CLOSED serves them: from the first day's midnight up to
// the midnight after the last day.
const char *const kFromData = " AND CL.DT_CLOSED>=:FROM_DATA";
// The upper bound is strict, so a check closed exactly at the midnight bound for the end falls
// outside the period.
const char *const kToData = " AND CL.DT_CLOSED<:TO_DATA";
// Appended only for a user id above 0, so AllUsers (-1) and 0 leave the list unfiltered by user.
const char *const kByUser = " AND CL.USER_ID=:USER_ID";
// A pay type whose USE_KKM is null counts as not using the register, here and in the opposite
// condition below.
const char *const kByTypePayOnKKM = " AND CL.TYPE_PAY in (select id from TBL_TYPES_PAY where "
                                    "coalesce(use_kkm, 0)=1)";
const char *const kByTypePayNoKKM = " AND CL.TYPE_PAY in (select id from TBL_TYPES_PAY where "
                                    "coalesce(use_kkm, 0)=0)";
// The only pay-type condition with a bound value; the two above are fixed texts with nothing to
// bind.
const char *const kByTypePay = " AND CL.TYPE_PAY=:TYPE_PAY";

// The line sum cuts the quantity to three decimals and the price to two before multiplying, e.g.
// 1.2345 x 10.999 becomes 1.234 x 10.99 = 13.56166, read as Decimal<5>. The inner join leaves out
// a line with no receipt row; the left joins keep a line whose name rows are missing.
const char *const kLinesSql = "SELECT TN.TRADE_NAME, FN.FABR_NAME, TCL.QNT_SALE, TCL.PRICE_SALE, "
                              "trunc(TCL.QNT_SALE,3)*trunc(TCL.PRICE_SALE,2) AS SUM_LINE "
                              "FROM TBL_CHECK_LINES TCL "
                              "JOIN TBL_PRIHOD_DOC_LINES PDL ON PDL.ID = TCL.PRIHOD_DOC_TOVAR "
                              "LEFT JOIN TBL_TRADE_NAME TN ON TN.SERVER_ID = PDL.TRADE_NAME_ID "
                              "LEFT JOIN TBL_FABR_NAME FN ON FN.SERVER_ID = PDL.FABR_NAME_ID "
                              "WHERE TCL.CHECK_ID = :CHECK_ID ORDER BY TN.TRADE_NAME, FN.FABR_NAME";

} // namespace

std::vector<std::pair<int, QString>> ChekList::users()
{
    // the "all users" item is added here: a text literal in the statement
    // would come back in the database's character set
    std::vector<std::pair<int, QString>> out{{AllUsers, QStringLiteral("<Все пользователи>")}};
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, QStringLiteral("SELECT ID, USERNAME FROM TBL_USERS ORDER BY 1"));
    // The users follow the added item in ascending id order.
    while (st.next())
        out.emplace_back(st.row().toInt(0), st.row().toString(1));
    return out;
}

// Pure text building with no database access. With the default conditions only the on-register
// pay-type text is added, so a list opened without changes shows only checks paid through the
// register.
QString ChekList::statement(const ChekListConditions &c)
{
    QString sql = QString::fromLatin1(kChecksSql);
    if (c.fromData)
        sql += QLatin1String(kFromData);
    if (c.toData)
        sql += QLatin1String(kToData);
    if (c.userId > 0)
        sql += QLatin1String(kByUser);
    if (c.byTypePayOnKKM)
        sql += QLatin1String(kByTypePayOnKKM);
    if (c.byTypePayNoKKM)
        sql += QLatin1String(kByTypePayNoKKM);
    if (c.typePay)
        sql += QLatin1String(kByTypePay);
    return sql + QStringLiteral(" order by CL.ID desc");
}

QString ChekList::deletedUserName(int userId)
{
    return QStringLiteral("<пользователь удалён, код %1>").arg(userId);
}

std::vector<SoldCheck> ChekList::checks(const ChekListConditions &c)
{
    std::vector<SoldCheck> out;
    // A reversed period returns empty before any transaction opens; a period with only one end
    // stays open on the other side.
    if (c.fromData && c.toData && *c.fromData > *c.toData)
        return out;
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, statement(c));
    st.bind("STORAGE_ID", c.storageId);
    if (c.fromData)
        st.bind("FROM_DATA", QDateTime(*c.fromData, QTime(0, 0)));
    if (c.toData)
        st.bind("TO_DATA", QDateTime(c.toData->addDays(1), QTime(0, 0)));
    if (c.userId > 0)
        st.bind("USER_ID", c.userId);
    if (c.typePay)
        st.bind("TYPE_PAY", *c.typePay);
    while (st.next()) {
        const fb::Row r = st.row();
        SoldCheck s;
        s.id = r.toInt("ID");
        s.docNum = r.toInt("DOC_NUM");
        s.userId = r.toInt("USER_ID");
        // USERNAME is null only when the left join found no user, so the stored USER_ID goes into
        // the shown name.
        s.userName = r.isNull("USERNAME") ? deletedUserName(s.userId) : r.toString("USERNAME");
        s.dtClosed = r.toDateTime("DT_CLOSED");
        s.sumWithDiscount = r.toMoney("SUM_WITH_DISCOUNT");
        s.sumDiscount = r.toMoney("SUM_DISCOUNT_CHECK");
        s.typePay = r.toInt("TYPE_PAY");
        s.namePay = r.toString("NAME_PAY");
        s.numKkm = r.toString("NUM_KKM");
        s.numFn = r.toString("NUM_FN");
        s.fpd = r.toString("FPD");
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<SoldLine> ChekList::lines(int checkId)
{
    std::vector<SoldLine> out;
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr, QString::fromLatin1(kLinesSql));
    st.bind("CHECK_ID", checkId);
    while (st.next()) {
        const fb::Row r = st.row();
        SoldLine l;
        l.tradeName = r.toString("TRADE_NAME");
        l.fabrName = r.toString("FABR_NAME");
        l.qntSale = r.toQuantity("QNT_SALE");
        l.priceSale = r.toMoney("PRICE_SALE");
        l.sumLine = r.toDecimal<5>("SUM_LINE");
        out.push_back(std::move(l));
    }
    return out;
}
