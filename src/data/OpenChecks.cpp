#include "OpenChecks.h"

#include "fb/Fb.h"

namespace OpenChecks {

int deleteAbandoned(fb::Attachment &att, fb::Transaction &tr)
{
    // A null connection id matches no attachment: such a check is abandoned too.
    fb::Statement st(att, tr,
                     QStringLiteral("DELETE FROM TBL_CHECK TC WHERE TC.STATE_CHECK = 1 AND "
                                    "(TC.CONNECTION_ID = CURRENT_CONNECTION OR NOT EXISTS "
                                    "(SELECT 1 FROM MON$ATTACHMENTS A WHERE "
                                    "A.MON$ATTACHMENT_ID = TC.CONNECTION_ID)) AND NOT EXISTS "
                                    "(SELECT 1 FROM TBL_CHECK_PRINTING P WHERE "
                                    "P.CHECK_ID = TC.ID)"));
    st.execute();
    return st.affectedRows();
}

} // namespace OpenChecks
