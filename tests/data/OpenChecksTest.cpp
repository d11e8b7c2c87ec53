#include "StockDb.h"
#include "data/OpenChecks.h"
#include "data/SchemaUpgrader.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

// Tills of a shared database may connect as a user who is neither SYSDBA nor
// the owner; such a user sees only some attachments in the monitoring tables.
class OpenChecksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_admin = m_db.attach();
        // The embedded engine takes a user name without a password; the till's
        // user needs the rights the deletion and its triggers use.
        m_admin.executeImmediate(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE N VARCHAR(63); BEGIN "
            "FOR SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE "
            "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO N DO "
            "EXECUTE STATEMENT 'GRANT ALL ON \"' || N || '\" TO CASHIER'; "
            "FOR SELECT TRIM(RDB$PROCEDURE_NAME) FROM RDB$PROCEDURES WHERE "
            "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO N DO "
            "EXECUTE STATEMENT 'GRANT EXECUTE ON PROCEDURE \"' || N || '\" TO CASHIER'; "
            "FOR SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE "
            "COALESCE(RDB$SYSTEM_FLAG, 0) = 0 INTO N DO "
            "EXECUTE STATEMENT 'GRANT USAGE ON SEQUENCE \"' || N || '\" TO CASHIER'; END"));
        m_admin.executeImmediate(QStringLiteral("GRANT RDB$ADMIN TO CASHIER"));
    }

    fb::Attachment attachAs(const QString &user, const QString &role = QString())
    {
        fb::ConnectParams p = m_db.params();
        p.user = user;
        p.role = role;
        return fb::Attachment::attach(p);
    }

    int deleteAbandoned(fb::Attachment &att)
    {
        fb::Transaction tr = att.startTransaction();
        const int n = OpenChecks::deleteAbandoned(att, tr);
        tr.commit();
        return n;
    }

    bool exists(int check)
    {
        return StockDb(m_admin).scalarInt(
                   QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = :ID"),
                   {{"ID", int64_t(check)}}) == 1;
    }

    TestDatabase m_db;
    fb::Attachment m_admin;
};

TEST_F(OpenChecksTest, AnotherTillsOpenCheckSurvivesWhateverTheUserSees)
{
    const int building = StockDb(m_admin).openCheck();
    fb::Attachment till = attachAs(QStringLiteral("CASHIER"));
    const int own = StockDb(till).openCheck();
    // the check of a deferred sale is no open check
    const int deferred = StockDb(till).openCheck();
    StockDb(till).setState(deferred, 2);

    EXPECT_EQ(deleteAbandoned(till), 1);
    EXPECT_FALSE(exists(own));
    EXPECT_TRUE(exists(building));
    EXPECT_TRUE(exists(deferred));
}

// The checks of a connection that has ended go only when this connection can
// tell that it has ended: it sees every attachment.
TEST_F(OpenChecksTest, EndedConnectionsCheckGoesOnlyForWhoSeesEveryAttachment)
{
    struct Case
    {
        const char *user;
        const char *role;
        bool deletes;
    };
    const Case cases[] = {
        {"SYSDBA", "", true},
        {"CASHIER", "RDB$ADMIN", true},
        {"CASHIER", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.role);
        int ended = 0;
        {
            fb::Attachment gone = m_db.attach();
            ended = StockDb(gone).openCheck();
        }
        fb::Attachment till = attachAs(QString::fromLatin1(c.user), QString::fromLatin1(c.role));
        EXPECT_EQ(deleteAbandoned(till), c.deletes ? 1 : 0);
        EXPECT_EQ(exists(ended), !c.deletes);
        StockDb(m_admin).exec(QStringLiteral("DELETE FROM TBL_CHECK WHERE ID = :ID"),
                              {{"ID", int64_t(ended)}});
    }
}

// The database's owner sees every attachment too, whatever the name.
TEST_F(OpenChecksTest, OwnerDeletesEndedConnectionsCheck)
{
    fb::ConnectParams p = m_db.params();
    p.database = m_db.folder() + QStringLiteral("/owned.fdb");
    p.user = QStringLiteral("PHARMACY");
    fb::Attachment owner = fb::Attachment::create(p);
    SchemaUpgrader::upgrade(owner);
    int ended = 0;
    {
        p.user = QStringLiteral("SYSDBA");
        fb::Attachment gone = fb::Attachment::attach(p);
        ended = StockDb(gone).openCheck();
    }
    EXPECT_EQ(deleteAbandoned(owner), 1);
    EXPECT_EQ(StockDb(owner).scalarInt(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK WHERE ID = "
                                                      ":ID"),
                                       {{"ID", int64_t(ended)}}),
              0);
}

} // namespace
