#include "OpenChecks.h"

#include "fb/Fb.h"

namespace OpenChecks {

int deleteAbandoned(fb::Attachment &att, fb::Transaction &tr)
{
    // MON$ATTACHMENTS lists every attachment only to SYSDBA, the database
    // owner and the RDB$ADMIN role; anyone else sees only attachments of the
    // same user, so another till's connection would look ended and its check
    // in progress would go. Ended connections' checks go only for those who
    // see them all. A null connection id matches no attachment: such a check
    // is abandoned too.
    fb::Statement st(att, tr,
                     QStringLiteral("DELETE FROM TBL_CHECK TC WHERE TC.STATE_CHECK = 1 AND "
                                    "(TC.CONNECTION_ID = CURRENT_CONNECTION OR "
                                    "((CURRENT_USER = :SYSDBA OR CURRENT_ROLE = :ADMIN_ROLE OR "
                                    "CURRENT_USER = (SELECT D.MON$OWNER FROM MON$DATABASE D)) "
                                    "AND NOT EXISTS (SELECT 1 FROM MON$ATTACHMENTS A WHERE "
                                    "A.MON$ATTACHMENT_ID = TC.CONNECTION_ID))) AND NOT EXISTS "
                                    "(SELECT 1 FROM TBL_CHECK_PRINTING P WHERE "
                                    "P.CHECK_ID = TC.ID)"));
    st.bind("SYSDBA", QStringLiteral("SYSDBA"));
    st.bind("ADMIN_ROLE", QStringLiteral("RDB$ADMIN"));
    st.execute();
    return st.affectedRows();
}

} // namespace OpenChecks
