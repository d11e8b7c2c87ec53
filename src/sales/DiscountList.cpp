/*
 * Reads the percent discounts in force at a given moment and the stored discount percent of one
 * check, each in a short transaction committed after its read.
 */
#include "DiscountList.h"

#include "data/fb/Fb.h"

QString ListDiscount::caption() const
{
    // "%.0f" rounds rather than cuts, so 5.25 shows as "5%".
    return QString::asprintf("%.0f%%", value.toDouble());
}

std::vector<ListDiscount> DiscountList::active(fb::Attachment &att, const QDateTime &now)
{
    // The database numbers weekdays from Sunday = 0; DAY_7 is Sunday.
    const int weekday = now.date().dayOfWeek() % 7;
    // Not minutes since midnight: hour x 100 + minute, e.g. 14:05 gives 1405, compared with window
    // ends built the same way. A null start counts as 00:00 and a null end as 23:59.
    const int minute = now.time().hour() * 100 + now.time().minute();
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(
        att, tr,
        QStringLiteral(
            "SELECT VALUE_DISCOUNT FROM TBL_DISCOUNT_LIST WHERE (PROC_DISCOUNT=1) AND "
            "(COALESCE(IS_ACTIVE_DISOUNT, 0)=1) AND ((COALESCE(TIME_DISCOUNT, 0)=0) OR "
            "((TIME_DISCOUNT=1) AND (DECODE(CAST(:WEEKDAY AS INTEGER), 0, DAY_7_DISCOUNT, "
            "1, DAY_1_DISCOUNT, 2, DAY_2_DISCOUNT, 3, DAY_3_DISCOUNT, 4, DAY_4_DISCOUNT, "
            "5, DAY_5_DISCOUNT, 6, DAY_6_DISCOUNT)=1) "
            "AND (EXTRACT(HOUR FROM COALESCE(TIME_DISCOUNT_START, TIME '00:00'))*100 + "
            "EXTRACT(MINUTE FROM COALESCE(TIME_DISCOUNT_START, TIME '00:00')) <= :MINUTE) "
            "AND (EXTRACT(HOUR FROM COALESCE(TIME_DISCOUNT_END, TIME '23:59'))*100 + "
            "EXTRACT(MINUTE FROM COALESCE(TIME_DISCOUNT_END, TIME '23:59')) >= :MINUTE)))"));
    st.bind("WEEKDAY", weekday);
    // MINUTE appears twice in the statement; one bind by name serves both.
    st.bind("MINUTE", minute);
    std::vector<ListDiscount> list;
    while (st.next())
        list.push_back({st.row().toDecimal<2>(0)});
    st.close();
    tr.commit();
    return list;
}

std::optional<Decimal<2>> DiscountList::checkPercent(fb::Attachment &att, int checkId)
{
    fb::Transaction tr = att.startTransaction();
    // stored as a real number: rounded to whole hundredths, never cut below
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT CAST(COALESCE(PROC_DISCOUNT_CHECK, 0) AS "
                                    "NUMERIC(15, 2)) FROM TBL_CHECK WHERE ID=:ID"));
    st.bind("ID", checkId);
    std::optional<Decimal<2>> percent;
    // A missing row leaves nullopt; a null percent reads as 0 through the COALESCE.
    if (st.next())
        percent = st.row().toDecimal<2>(0);
    st.close();
    tr.commit();
    return percent;
}
