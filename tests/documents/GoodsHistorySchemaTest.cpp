#include "GoodsTestDb.h"
#include "data/SchemaUpgrader.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace {

QString clientOfTheSale(fb::Attachment &att)
{
    QString name;
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT NAME_CLIENT FROM GET_GOODS_HISTORY(101, 1) "
                                    "WHERE TYPE <> 'П'"));
    if (st.next())
        name = st.row().toString(0);
    st.close();
    tr.commit();
    return name;
}

// A database made before the goods history joined clients by their local
// key names the wrong person; the upgrade makes the procedure again.
TEST(GoodsHistorySchemaTest, UpgradeNamesTheCheckClientByItsKey)
{
    TestDatabase db;
    ASSERT_TRUE(db.isValid());
    fb::Attachment att = db.attach();

    SchemaUpgrader::Script script;
    for (const auto &s : SchemaUpgrader::scripts())
        if (s.name.contains(QLatin1String("goods_history_clients")))
            script = s;
    ASSERT_GT(script.number, SchemaUpgrader::kLegacyScripts);
    const QString fixed = QStringLiteral("CLI.ID = C.CLIENT_ID");
    ASSERT_TRUE(script.text.contains(fixed));
    // the procedure as those databases have it, and their list of scripts
    QString old = script.text;
    old.replace(fixed, QStringLiteral("CLI.SERVER_ID = C.CLIENT_ID"));
    for (const QString &statement : SchemaUpgrader::splitStatements(old))
        if (statement != QLatin1String("COMMIT"))
            att.executeImmediate(statement);
    att.executeImmediate(
        QStringLiteral("DELETE FROM TBL_SCHEMA_SCRIPTS WHERE NUMBER >= %1").arg(script.number));

    GoodsTestDb g(att);
    g.addStorage(1, true);
    g.addName(101, QStringLiteral("Аспирин"));
    // the client of the check (key 5) and another whose server id is 5
    g.exec(QStringLiteral("INSERT INTO TBL_CLIENTS (ID, SERVER_ID, NAME_CLIENT) VALUES "
                          "(5, 900, 'Белова')"));
    g.exec(QStringLiteral("INSERT INTO TBL_CLIENTS (ID, SERVER_ID, NAME_CLIENT) VALUES "
                          "(900, 5, 'Чужой')"));
    const int lot = g.lot(g.document(QDate(2024, 3, 1)), 101, Quantity(5));
    g.sell(lot, Quantity(1), 3, QDateTime(QDate(2024, 3, 2), QTime(10, 0)), 5);
    ASSERT_EQ(clientOfTheSale(att), QStringLiteral("Чужой"));

    EXPECT_GE(SchemaUpgrader::upgrade(att), 1);
    EXPECT_EQ(clientOfTheSale(att), QStringLiteral("Белова"));
    EXPECT_EQ(SchemaUpgrader::currentVersion(att), SchemaUpgrader::latestVersion());
}

} // namespace
