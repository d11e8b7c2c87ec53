/*
 * Exercises the cash-admin tool in two ways: as the built executable through QProcess (runTool)
 * and in process through CashAdmin with string streams and a fixed date (runInProcess). The
 * DemoDatabase suite builds one Firebird database per suite with create-db and demo-data, then
 * checks its schema through isql-fb and its content through count queries on an fb::Attachment.
 * The other tests each make their own databases in a TempDir. They cover recalc, refused command
 * lines, help output, foreign and newer databases, seed repeatability and post-invoice. Exit codes
 * follow the tool's help text: 0 done, 1 error, 2 bad command line.
 */
#include "CashAdmin.h"
#include "DemoData.h"
#include "common/Clock.h"
#include "data/fb/Fb.h"
#include "documents/InvoiceFile.h"
#include "documents/InvoiceImport.h"
#include "stock/StockList.h"
#include "settings/PasswordHasher.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

struct ToolRun
{
    // Stays -1 when the executable does not finish within runTool's wait.
    int code = -1;
    QString out;
    QString err;
};

// The built cash-admin, as `make run` calls it.
ToolRun runTool(const QStringList &args, const QString &workDir = QString())
{
    // An empty workDir leaves QProcess in the test's own working directory. CASH_ADMIN_EXE is a
    // macro expanded to the built tool's path.
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(CASH_ADMIN_EXE), args);
    ToolRun r;
    // Waits up to 600000 ms (ten minutes). On timeout the result keeps code -1 and empty output.
    if (!p.waitForFinished(600000))
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

ToolRun runInProcess(const QStringList &args)
{
    ToolRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    // The fixed date is passed in so date-dependent demo data and output do not vary between runs.
    CashAdmin admin(out, err, QDate(2026, 12, 13));
    r.code = admin.run(args);
    return r;
}

// Runs SQL text through isql-fb on a database file; returns its output.
QString isql(const QString &database, const QString &sql, int *exitCode)
{
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    // Without isql-fb on the PATH the exit code is -1, so a caller checking for 0 fails with this
    // text as the reason.
    if (exe.isEmpty()) {
        *exitCode = -1;
        return QStringLiteral("isql-fb not found");
    }
    QProcess p;
    // Merged channels put isql's error lines into the returned text, where the caller looks for
    // "Statement failed".
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(exe, {QStringLiteral("-q"), QStringLiteral("-ch"), QStringLiteral("UTF8"),
                  QStringLiteral("-user"), QStringLiteral("SYSDBA"), database});
    p.write(sql.toUtf8());
    // Closing stdin ends the script, so isql reaches end of input and exits.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAll());
}

// Every table with every column the program's statements name.
const char *const kTables[][2] = {
    {"TBL_PROG_PARAMS", "ITEM_NAME, PARAM_NAME, VALUE_PARAM"},
    {"TBL_GRID_PARAMS", "COMP_NAME, GRID_NAME, GRID_XML"},
    {"TBL_LOG_FILES", "LOG_FILE_NAME, LOG_FILE_DATA"},
    {"TBL_USERS",
     "ID, USERNAME, PASSWD, USER_FUNCTION, EN_CHECK_VIEW, EN_CHECK_EDIT, EN_PRIHOD_VIEW, "
     "EN_PRIHOD_EDIT, EN_CONFIG_VIEW, EN_CONFIG_EDIT, EN_RASHOD_VIEW, EN_RASHOD_EDIT, "
     "EN_INVENTAR_VIEW, EN_INVENTAR_EDIT, EN_NAKLAD_VIEW, EN_NAKLAD_EDIT, EN_ASSORTIMENT_VIEW, "
     "WITH_KKM_PAY, WITHOUT_KKM_PAY, ENABLED, DESCRIPTION, CHANGE_PASS_FIRST_START, ACCESS_FLAG, "
     "CONNECTED_ID"},
    {"TBL_SHORT_KEYS", "NAME_ACTION, CODE_KEY, NAME_KEY"},
    {"WORKPLACES", "ID, TYPE_ID, KEY_ID, DESCRIPTION, ADDRESS"},
    {"TBL_TRADE_NAME", "ID, SERVER_ID, TRADE_NAME, MNN_NAME"},
    {"TBL_FABR_NAME", "SERVER_ID, FABR_NAME, COUNTRY"},
    {"TBL_ETALON_NAMES",
     "CODE, MNN, ASS_GROUP, GNVLS, TRADE_NAME, TRADE_NAME_ID, FABR_NAME, FABR_NAME_ID, EAN13"},
    {"TBL_REESTR_NAMES", "TRADE_NAME_ID, FABR_NAME_ID, MNN"},
    {"TBL_DRUG_ATTRIBUTES", "TRADE_NAME_ID"},
    {"TBL_DISTRIBS", "ID, SERVER_ID, NAME_DISTRIB"},
    {"TBL_TORG_POINTS",
     "ID, NAME_POINT, LOCALE_STORAGE, DEFAULT_STORAGE, SERVER_POINT_ID, CODE_IN_HS, "
     "DEFAULT_SECTION_ID"},
    {"TBL_TYPES_PAY", "ID, NAME_PAY, USE_KKM, NUM_PAY_ON_KKM"},
    {"TBL_PRIHOD_DOC_TYPES", "ID, NAME_TYPE"},
    {"TBL_NAKLAD_TYPES", "ID, NAME_TYPE"},
    {"TBL_DISCOUNT_LIST",
     "ID, IS_ACTIVE_DISOUNT, VALUE_DISCOUNT, PROC_DISCOUNT, SUM_DISCOUNT, TIME_DISCOUNT, "
     "TIME_DISCOUNT_START, TIME_DISCOUNT_END, DAY_1_DISCOUNT, DAY_2_DISCOUNT, DAY_3_DISCOUNT, "
     "DAY_4_DISCOUNT, DAY_5_DISCOUNT, DAY_6_DISCOUNT, DAY_7_DISCOUNT"},
    {"TBL_BONUSES_GROUPS", "ID, SHOW_COLOR"},
    {"TBL_BONUSES_TOVARS", "BONUS_GROUP_ID, TRADE_NAME_ID, FABR_NAME_ID"},
    {"TBL_CLIENTS",
     "ID, SERVER_ID, NUM_CARD, NAME_CLIENT, PHONE_CLIENT, SUM_CLIENT, DISCOUNT_PROC, "
     "FULL_NAME_CLIENT, TYPE_CLIENT, ADDRESS_CLIENT, BANK_CLIENT, BASE_ID, CHANGED"},
    {"TBL_PRIHOD_DOC",
     "ID, NUM_DOC, DATA_DOC, DISTRIB_ID, DISTRIB_NAME, DISTRIB_NUM_DOC, DISTRIB_DATA_DOC, "
     "DISTRIB_INN, SUM_ROZN, SUM_DISTRIB, SUM_NDS, SUM_BY_DISTRIB, SUM_NDS_DISTRIB, DT_CREATED, "
     "DT_SAVED, STATUS_NAKLAD, STORAGE_ID, TYPE_DOC, INVOICE_TYPE_ID, HISTORY_ID"},
    {"TBL_PRIHOD_DOC_LINES",
     "ID, PRIHOD_DOC_ID, TRADE_NAME_ID, FABR_NAME_ID, QNT, QNT_BALANCE, QNT_RESERVED, FASOVKA, "
     "FASOVKA_PACK, PRICE_DISTR, PRICE_DISTR_NO_NDS, PRICE_ROZN, PRICE_IZG, PRICE_REESTR, "
     "PRICE_POST, NDS, NDS_INNER, SERIES_TOVAR, GDATE, SERTIF, SERTDATE, SERTORG, NUMGTD, EAN13, "
     "EAN13_INTERNAL, EAN13_RESERVED, GTIN, QR_CODE, CODE_TOVAR, GNVLS, DISCOUNT_PROC, SHELF_NAME, "
     "SECTION_ID, HS_COUNT, MOTIVATION_VALUE, HISTORY_PRIHOD_ID, HISTORY_ID"},
    {"TBL_PRIHOD_DOC_LINES_DELETED", "PID, STORAGE_ID, HISTORY_ID"},
    {"TBL_ASSORTIMENT",
     "ID, TRADE_NAME_ID, TRADE_NAME, FABR_NAME_ID, FABR_NAME, PRICE_DISTR, PRICE_ROZN, "
     "QNT_BALANCE, EAN13, EAN13_RESERVED, SERIES, GDATE, MNN_NAME, IS_GNVLS, HISTORY_ID"},
    {"TBL_HONEST_SIGN",
     "ID, PRIHOD_DOC_ID, GTIN, SN_DM, DATA_MATRIX_CODE, ACCEPTED, DISCARDED, RESERVED, "
     "ORIGINAL_PDID"},
    {"TBL_PICKING", "ID, NEW_PRICE, PICKING_QNT"},
    {"TBL_NAMES_TO_PRINT", "ID, PRIHOD_TOVAR_ID"},
    {"TBL_CHECK",
     "ID, STATE_CHECK, USER_ID, CLIENT_ID, STORAGE_ID, AGENT_ID, TYPE_PAY, SUM_CHECK, "
     "POSITIONS_IN_CHECK, PROC_DISCOUNT_CHECK, SUM_DISCOUNT_CHECK, DT_OPENED, DT_RESERVATION, "
     "DT_CLOSED, DT_DELETED, DT_CHECK, CONNECTION_ID, NUM_KKM, DOC_NUM, FPD, NUM_FN, SUM_KKM, "
     "SENDED_TO_HS, HISTORY_ID"},
    {"TBL_CHECK_LINES",
     "ID, CHECK_ID, PRIHOD_DOC_TOVAR, PRICE_SALE, QNT_SALE, QNT_FASOVKA, FASOVKA, DISCOUNT_PROC, "
     "DISCOUNT_SUM, PRICE_WITH_DISCOUNT, PICKING_ID, PICKING_QNT, PICKING_PRICE_WITH_DISCOUNT, "
     "HS_ID, HISTORY_ID"},
    {"TBL_DOCS",
     "DOC_NUM, USER_ID, DOC_TYPE_ID, KKM_NUM, DOC_STATE_ID, DOC_SUM, SUBJECT, DATE_MODIFY, "
     "END_DOC_NUM"},
    {"CHANGE_HISTORY", "LAST_CHECK, NUM_KKM, USER_ID"},
    {"TBL_IN_KKM_ORDER", "ID, DATA_ORDER, NUM_ORDER, FROM_NAME, OSNOVANIE, SUM_ORDER"},
    {"TBL_OUT_KKM_ORDER", "ID, DATA_ORDER, NUM_ORDER, TO_NAME, OSNOVANIE, SUM_ORDER"},
    {"TBL_DOC_TO_SEND_TO_HS", "BODY_DOC, STATUS_DOC, DOCUMENT_ID, SHEMA_ID"},
};

// Read with GEN_ID(name, 0), which returns a generator's value without stepping it.
const char *const kGenerators[] = {
    "BASE_VERSION",
    "GEN_TBL_CHECK_ID",
    "GEN_TBL_PRIHOD_DOC_ID",
    "GEN_TBL_TRADE_NAME_ID",
    "DOC_HISTORY_ID",
    "GEN_TBL_CHECK_LINES_ID",
    "GEN_TBL_USERS_ID",
    "GEN_TBL_CLIENTS_ID",
    "GEN_TBL_TYPES_PAY_ID",
    "GEN_TBL_IN_KKM_ORDER_ID",
    "GEN_TBL_OUT_KKM_ORDER_ID",
};

// One demo database for the suite: create-db, then demo-data, by the tool.
class DemoDatabase : public ::testing::Test
{
protected:
    // Runs once for the whole suite: one create-db, then demo-data with 300 lots, both through the
    // built tool. Their results are kept, not asserted, and SetUp checks them for each test.
    static void SetUpTestSuite()
    {
        s_dir = new TempDir;
        s_path = s_dir->file(QStringLiteral("DEMO.FDB"));
        s_create = runTool({QStringLiteral("create-db"), s_path});
        s_demo = runTool(
            {QStringLiteral("demo-data"), s_path, QStringLiteral("--lots"), QStringLiteral("300")});
    }
    // Deleting the TempDir removes the demo database with it.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }

    void SetUp() override
    {
        // Stops each test at once when building the shared database failed, showing the tool's
        // error output.
        ASSERT_EQ(s_create.code, 0) << s_create.err.toStdString();
        ASSERT_EQ(s_demo.code, 0) << s_demo.err.toStdString();
    }

    // Each call opens a new attachment to the suite's database.
    static fb::Attachment attach()
    {
        fb::ConnectParams p;
        p.database = s_path;
        return fb::Attachment::attach(p);
    }

    // Returns the first column of the first row as an int, or -1 when the query gives no row.
    static int count(fb::Attachment &att, const QString &sql)
    {
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr, sql);
        return st.next() ? st.row().toInt(0) : -1;
    }

    static TempDir *s_dir;
    static QString s_path;
    static ToolRun s_create;
    static ToolRun s_demo;
};

TempDir *DemoDatabase::s_dir = nullptr;
QString DemoDatabase::s_path;
ToolRun DemoDatabase::s_create;
ToolRun DemoDatabase::s_demo;

TEST_F(DemoDatabase, IsqlQueriesEveryTableColumnGeneratorAndProcedure)
{
    // One script selects every listed column of every table, so a missing table or column makes a
    // statement fail.
    QString sql;
    for (const auto &t : kTables)
        sql += QStringLiteral("SELECT FIRST 1 %1 FROM %2;\n")
                   .arg(QLatin1String(t[1]), QLatin1String(t[0]));
    for (const char *g : kGenerators)
        sql += QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE;\n").arg(QLatin1String(g));
    // Also calls each stored procedure and counts three domains. ROLLBACK at the end drops
    // anything the procedures changed.
    sql += QStringLiteral(
        "SELECT 'EAN=' || RESULT FROM CHECK_EAN13(200000000015);\n"
        "SELECT COUNT(*) FROM RECALC_BALANCE;\n"
        "SELECT FIRST 1 CUR_POSITION, COUNT_POSITION FROM RECALC_POSITION_BALANCE(1);\n"
        "SELECT FIRST 1 TYPE, DATE_DOC, NUM_DOC, QNT_PRIHOD, QNT_PRIHOD_UNIT, QNT_RASHOD, "
        "QNT_RASHOD_UNIT, TYPE_DOC, CUR_OSTATOK, PRICE_DISTR, PRICE_ROZN, SERIES_TOVAR, GDATE, "
        "NAME_CLIENT FROM GET_GOODS_HISTORY(100001, 1);\n"
        "SELECT FIRST 1 NEW_ID FROM PACKING_POSITION(0, 1, 0, 0, 0);\n"
        "SELECT 'DOMAINS=' || COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME IN "
        "('TQNT', 'TPRICE', 'TBOOLEAN_INT');\n"
        "ROLLBACK;\n");
    int code = 0;
    const QString out = isql(s_path, sql, &code);
    EXPECT_EQ(code, 0) << out.toStdString();
    EXPECT_FALSE(out.contains(QLatin1String("Statement failed"))) << out.toStdString();
    // CHECK_EAN13 appends the check digit. For 200000000015, the weights 1 and 3 give 2 + 1 + 15 =
    // 18, so the digit is 10 - 8 = 2, giving 2000000000152.
    EXPECT_TRUE(out.contains(QLatin1String("EAN=2000000000152"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QLatin1String("DOMAINS=3"))) << out.toStdString();
}

TEST_F(DemoDatabase, HoldsABelievablePharmacy)
{
    fb::Attachment att = attach();
    // One expectation: a SQL count that must fall within [min, max].
    struct Expect
    {
        const char *what;
        const char *sql; // gives a count
        int min;
        int max;
    };
    // Equal bounds pin exact counts: one default storage, four sellers, one administrator, two
    // register payment types, and 300 batches matching --lots. The 0..0 rows are invariants that
    // must hold for every row. These cover barcodes and internal codes (200000000000 + ID) with
    // valid check digits, marking-code counts and their GS1 layout, check sums and line counts,
    // and no negative balances.
    const Expect expects[] = {
        {"one default storage among the local ones",
         "SELECT COUNT(*) FROM TBL_TORG_POINTS WHERE LOCALE_STORAGE = 1 AND DEFAULT_STORAGE = 1", 1,
         1},
        {"sellers with hashed passwords",
         "SELECT COUNT(*) FROM TBL_USERS WHERE PASSWD STARTING WITH '{argon2id}' "
         "AND EN_CHECK_VIEW = 1 AND EN_ASSORTIMENT_VIEW = 1 AND WITH_KKM_PAY = 1",
         4, 4},
        {"an administrator", "SELECT COUNT(*) FROM TBL_USERS WHERE EN_CONFIG_EDIT = 1", 1, 1},
        {"register payment types", "SELECT COUNT(*) FROM TBL_TYPES_PAY WHERE USE_KKM = 1", 2, 2},
        {"expense bases", "SELECT COUNT(*) FROM TBL_TYPES_PAY WHERE USE_KKM = 0", 1, 10},
        {"hot keys", "SELECT COUNT(*) FROM TBL_SHORT_KEYS WHERE NAME_KEY > ''", 5, 100},
        {"active percent discounts",
         "SELECT COUNT(*) FROM TBL_DISCOUNT_LIST WHERE PROC_DISCOUNT = 1 AND IS_ACTIVE_DISOUNT = 1",
         2, 100},
        {"clients with cards",
         "SELECT COUNT(*) FROM TBL_CLIENTS WHERE CHAR_LENGTH(NUM_CARD) = 13 AND TYPE_CLIENT > 0", 5,
         1000},
        {"staff clients", "SELECT COUNT(*) FROM TBL_CLIENTS WHERE TYPE_CLIENT = 0", 1, 100},
        {"suppliers", "SELECT COUNT(*) FROM TBL_DISTRIBS", 3, 100},
        {"Cyrillic trade names",
         "SELECT COUNT(*) FROM TBL_TRADE_NAME WHERE TRADE_NAME SIMILAR TO '[А-Я]%'", 50, 100000},
        {"Cyrillic makers",
         "SELECT COUNT(*) FROM TBL_FABR_NAME WHERE FABR_NAME SIMILAR TO '[А-Я]%'", 10, 1000},
        {"batches of the invoices", "SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE QNT > 0", 300,
         300},
        {"posted invoices of the default storage",
         "SELECT COUNT(*) FROM TBL_PRIHOD_DOC D JOIN TBL_TORG_POINTS P ON P.ID = D.STORAGE_ID "
         "WHERE D.STATUS_NAKLAD = 3 AND P.DEFAULT_STORAGE = 1",
         3, 1000},
        {"batches expiring within half a year",
         "SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE GDATE BETWEEN CURRENT_DATE AND "
         "DATEADD(182 DAY TO CURRENT_DATE)",
         5, 300},
        {"batches without a barcode or with a wrong check digit",
         "SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES L WHERE L.EAN13 IS NULL OR "
         "L.EAN13 <> (SELECT RESULT FROM CHECK_EAN13(CAST(LEFT(L.EAN13, 12) AS BIGINT))) OR "
         "L.EAN13_INTERNAL <> (SELECT RESULT FROM CHECK_EAN13(200000000000 + L.ID))",
         0, 0},
        {"part batches made by opening packages",
         "SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES L JOIN TBL_PICKING P ON P.PART_ID = L.ID "
         "WHERE L.FASOVKA_PACK > 1 AND L.FASOVKA_PACK = P.PICKING_QNT",
         1, 300},
        {"marked batches", "SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE HS_COUNT > 0", 5, 300},
        {"marked batches whose code count is off",
         "SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES L WHERE L.HS_COUNT <> "
         "(SELECT COUNT(*) FROM TBL_HONEST_SIGN H WHERE H.PRIHOD_DOC_ID = L.ID) OR "
         "(L.HS_COUNT > 0 AND CHAR_LENGTH(L.GTIN) <> 14)",
         0, 0},
        {"codes not in GS1 form",
         "SELECT COUNT(*) FROM TBL_HONEST_SIGN H WHERE H.DATA_MATRIX_CODE NOT STARTING WITH "
         "'01' || H.GTIN || '21' || H.SN_DM || ASCII_CHAR(29) || '91' OR "
         "CHAR_LENGTH(H.SN_DM) <> 13 OR H.ACCEPTED <> 1",
         0, 0},
        {"sold checks",
         "SELECT COUNT(*) FROM TBL_CHECK WHERE STATE_CHECK = 3 AND "
         "POSITIONS_IN_CHECK > 0",
         20, 1000},
        {"deferred checks", "SELECT COUNT(*) FROM TBL_CHECK WHERE STATE_CHECK = 2", 1, 1000},
        {"returned checks", "SELECT COUNT(*) FROM TBL_CHECK WHERE STATE_CHECK = 4", 1, 1000},
        {"fiscal checks whose sum differs from their lines",
         "SELECT COUNT(*) FROM TBL_CHECK C WHERE C.STATE_CHECK IN (3, 4) AND C.SUM_CHECK <> "
         "(SELECT SUM(L.QNT_SALE * L.PRICE_WITH_DISCOUNT) FROM TBL_CHECK_LINES L "
         "WHERE L.CHECK_ID = C.ID)",
         0, 0},
        {"lines whose count differs from the check",
         "SELECT COUNT(*) FROM TBL_CHECK C WHERE C.POSITIONS_IN_CHECK <> "
         "(SELECT COUNT(*) FROM TBL_CHECK_LINES L WHERE L.CHECK_ID = C.ID)",
         0, 0},
        {"batches below zero",
         "SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE QNT_BALANCE < 0 OR QNT_RESERVED < 0", 0,
         0},
        {"closed shifts with their boundary",
         "SELECT COUNT(*) FROM TBL_DOCS D JOIN CHANGE_HISTORY H ON H.NUM_KKM = D.KKM_NUM "
         "WHERE D.DOC_TYPE_ID = 1 AND D.DOC_STATE_ID = 1",
         1, 100000},
    };
    for (const Expect &e : expects) {
        const int n = count(att, QString::fromUtf8(e.sql));
        EXPECT_GE(n, e.min) << e.what;
        EXPECT_LE(n, e.max) << e.what;
    }
    // Each documented password is the hash of exactly one user.
    const PasswordHasher hasher;
    // Hashes are computed through the attachment, and each listed password must match the stored
    // hash of exactly one user.
    for (const char *password : {"admin", "1111", "2222", "3333"}) {
        fb::Transaction tr = att.startTransaction();
        fb::Statement users(att, tr,
                            QStringLiteral("SELECT COUNT(*) FROM TBL_USERS WHERE PASSWD = :P"));
        users.bind("P", hasher.hash(att, QString::fromLatin1(password)));
        ASSERT_TRUE(users.next());
        EXPECT_EQ(users.row().toInt(0), 1) << password;
    }
}

// The demo's balances are what the recalculation gives: it changes no batch.
TEST_F(DemoDatabase, BalancesAgreeWithTheRecalculation)
{
    fb::Attachment att = attach();
    const QString last = QStringLiteral("SELECT MAX(HISTORY_PRIHOD_ID) FROM TBL_PRIHOD_DOC_LINES");
    // The highest batch history id before recalculating. If it is unchanged afterwards, the
    // recalculation wrote no new batch rows.
    const int before = count(att, last);
    fb::Transaction tr = att.startTransaction();
    fb::Statement recalc(att, tr, QStringLiteral("SELECT COUNT(*) FROM RECALC_BALANCE"));
    ASSERT_TRUE(recalc.next());
    // The procedure returns a row per position, and more than the 300 lots because part batches
    // are counted too.
    EXPECT_GT(recalc.row().toInt(0), 300); // the part batches too
    // Closed before the next statement runs in the same transaction.
    recalc.close();
    fb::Statement after(att, tr, last);
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.row().toInt(0), before);
}

TEST(CashAdmin, RecalcRestoresCorruptedBalances)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("R.FDB"));
    ASSERT_EQ(runInProcess({QStringLiteral("create-db"), path}).code, 0);
    ASSERT_EQ(runInProcess({QStringLiteral("demo-data"), path, QStringLiteral("--lots"),
                            QStringLiteral("40")})
                  .code,
              0);
    fb::ConnectParams p;
    p.database = path;
    // Reduces the batches to "balance sum/reserved sum/row count", so any change to any batch's
    // balance or reservation, or to the number of batches, alters the string.
    auto sums = [&] {
        fb::Attachment att = fb::Attachment::attach(p);
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr,
                         QStringLiteral("SELECT SUM(QNT_BALANCE), SUM(QNT_RESERVED), COUNT(*) "
                                        "FROM TBL_PRIHOD_DOC_LINES"));
        st.next();
        return st.row().toString(0) + QLatin1Char('/') + st.row().toString(1) + QLatin1Char('/') +
               st.row().toString(2);
    };
    const QString good = sums();
    {
        fb::Attachment att = fb::Attachment::attach(p);
        // Sets every batch to balance 0 and reserved 1. The block ends this attachment before
        // recalc opens the file.
        att.executeImmediate(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = 0, "
                                            "QNT_RESERVED = 1"));
    }
    // Confirms the damage really changed the sums, so a recalc that did nothing could not pass.
    ASSERT_NE(sums(), good);
    const ToolRun r = runInProcess({QStringLiteral("recalc"), path});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Остатки пересчитаны: позиций ")))
        << r.out.toStdString();
    // recalc must bring back exactly the sums the demo data had.
    EXPECT_EQ(sums(), good);
}

TEST(CashAdmin, RefusesBadCommandLinesAndNeverOverwrites)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("X.FDB"));
    ASSERT_EQ(runInProcess({QStringLiteral("create-db"), path}).code, 0);
    ASSERT_EQ(runInProcess({QStringLiteral("demo-data"), path, QStringLiteral("--lots"),
                            QStringLiteral("20")})
                  .code,
              0);
    // The file size after filling. None of the refused commands below may make the file smaller.
    const qint64 size = QFileInfo(path).size();
    struct Case
    {
        QStringList args;
        int code;
        const char *message;
    };
    // Lies in a folder that does not exist, so the tool must refuse rather than create it.
    const QString missing = dir.file(QStringLiteral("none/NO.FDB"));
    // Exit code 2 marks usage errors (no command, unknown command, missing or bad arguments, a
    // --lots without a positive number). Exit code 1 marks refusals on valid command lines: an
    // existing file, a database already filled, a missing folder.
    const Case cases[] = {
        {{}, 2, "Использование:"},
        {{QStringLiteral("drop-db"), path}, 2, "Использование:"},
        {{QStringLiteral("create-db")}, 2, "Использование:"},
        {{QStringLiteral("create-db"), path}, 1, "Файл базы данных уже существует"},
        {{QStringLiteral("demo-data"), path}, 1, "уже содержит данные"},
        {{QStringLiteral("demo-data"), path, QStringLiteral("--lots"), QStringLiteral("x")},
         2,
         "Неверное количество партий"},
        {{QStringLiteral("demo-data"), path, QStringLiteral("--lots"), QStringLiteral("0")},
         2,
         "Неверное количество партий"},
        {{QStringLiteral("demo-data"), path, QStringLiteral("--lots")}, 2, "Использование:"},
        {{QStringLiteral("demo-data"), missing}, 1, "для базы данных не существует"},
        {{QStringLiteral("recalc"), missing}, 1, "для базы данных не существует"},
        {{QStringLiteral("create-db"), missing}, 1, "для базы данных не существует"},
    };
    for (const Case &c : cases) {
        const ToolRun r = runInProcess(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message)))
            << c.args.join(' ').toStdString() << ": " << r.err.toStdString();
    }
    fb::ConnectParams p;
    p.database = path;
    fb::Attachment att = fb::Attachment::attach(p);
    fb::Transaction tr = att.startTransaction();
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES "
                                    "WHERE QNT > 0"));
    ASSERT_TRUE(st.next());
    // Still the 20 batches from the first fill, so the second demo-data added nothing.
    EXPECT_EQ(st.row().toInt(0), 20);
    EXPECT_GE(QFileInfo(path).size(), size);
}

// Help is printed wherever "--help" stands and nothing is done; an unknown
// option is refused instead of becoming a file name.
TEST(CashAdmin, HelpNeverActsAndUnknownOptionsAreNoFileNames)
{
    TempDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.file(QStringLiteral("H.FDB"));
    struct Case
    {
        QStringList args;
        int code;
        const char *out; // on standard output (help) or standard error (refusal)
    };
    // Help wherever it stands (alone, after a command, after arguments) exits 0 and prints to
    // standard output. An unknown option, including a lone "-", exits 2 on standard error.
    const Case cases[] = {
        {{"--help"}, 0, "cash-admin КОМАНДА --help"},
        {{"-h"}, 0, "cash-admin sign-update sign ФАЙЛ_КЛЮЧА АРХИВ"},
        {{"help", "recalc"}, 0, "cash-admin recalc ПУТЬ\n"},
        {{"create-db", "--help"}, 0, "Создает новую базу данных"},
        {{"create-db", path, "--help"}, 0, "Создает новую базу данных"},
        {{"demo-data", path, "--lots", "5", "-h"}, 0, "N партий товара"},
        {{"sign-update", "keygen", "--help"}, 0, "sign-update keygen ФАЙЛ_КЛЮЧА"},
        {{"drop-db", "--help"}, 0, "Использование: cash-admin КОМАНДА"},
        {{"create-db", "--force"}, 2, "Неизвестный параметр: --force"},
        {{"create-db", "-"}, 2, "Неизвестный параметр: -"},
        {{"demo-data", path, "--lot", "5"}, 2, "Неизвестный параметр: --lot"},
    };
    for (const Case &c : cases) {
        const std::string name = c.args.join(' ').toStdString();
        // Runs the built tool inside the empty temp folder, so any file a command created would
        // show up there.
        const ToolRun r = runTool(c.args, dir.path());
        EXPECT_EQ(r.code, c.code) << name;
        const QString &text = c.code == 0 ? r.out : r.err;
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.out))) << name << ": " << text.toStdString();
        // Successful help leaves standard error empty and always ends with the exit-code line.
        if (c.code == 0) {
            EXPECT_TRUE(r.err.isEmpty()) << name << ": " << r.err.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("Коды завершения: 0 - выполнено, 1 - "
                                                      "ошибка, 2 - неверная командная строка.")))
                << name;
        }
    }
    // The folder is still empty, so no help run and no refused command created a database, even
    // with a path given.
    EXPECT_TRUE(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());
}

QByteArray bytesOf(const QString &file)
{
    QFile f(file);
    // An unreadable or missing file gives an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// demo-data and recalc on a database of another program, or of a newer one:
// refused, and the file keeps every byte.
TEST(CashAdmin, ForeignAndNewerDatabasesAreRefusedUntouched)
{
    TempDir dir;
    fb::ConnectParams foreign;
    foreign.database = dir.file(QStringLiteral("foreign.fdb"));
    {
        // A database with a BASE_VERSION sequence set to 12 but none of the program's tables,
        // which the tool must still reject as foreign.
        fb::Attachment att = fb::Attachment::create(foreign);
        att.executeImmediate(QStringLiteral("CREATE TABLE ORDERS (ID INTEGER)"));
        att.executeImmediate(QStringLiteral("CREATE SEQUENCE BASE_VERSION"));
        att.executeImmediate(QStringLiteral("ALTER SEQUENCE BASE_VERSION RESTART WITH 12"));
    }
    fb::ConnectParams newer;
    newer.database = dir.file(QStringLiteral("newer.fdb"));
    // A proper database, then made newer by recording a schema script numbered 999 that this build
    // does not have.
    ASSERT_EQ(runInProcess({QStringLiteral("create-db"), newer.database}).code, 0);
    {
        fb::Attachment att = fb::Attachment::attach(newer);
        att.executeImmediate(QStringLiteral("INSERT INTO TBL_SCHEMA_SCRIPTS (NUMBER, NAME) "
                                            "VALUES (999, '999_future.sql')"));
    }
    struct Case
    {
        QString file;
        const char *message;
    };
    const Case cases[] = {
        {foreign.database, "не является базой данных кассового терминала"},
        {newer.database, "обновите программу"},
    };
    for (const Case &c : cases) {
        for (const char *command : {"demo-data", "recalc"}) {
            SCOPED_TRACE(c.file.toStdString() + " " + command);
            // The whole file is compared byte for byte, before and after the refused command.
            const QByteArray before = bytesOf(c.file);
            const ToolRun r = runInProcess({QString::fromLatin1(command), c.file});
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
            EXPECT_TRUE(bytesOf(c.file) == before) << "the database file changed";
        }
    }
}

TEST(DemoData, SameSeedGivesTheSameData)
{
    TempDir dir;
    QStringList dumps;
    for (int i = 0; i < 2; ++i) {
        fb::ConnectParams p;
        // Two separate databases with the same date, seed 7 and 30 lots. The batch dumps, ordered
        // by ID, must match exactly.
        p.database = dir.file(QStringLiteral("S%1.FDB").arg(i));
        ASSERT_EQ(runInProcess({QStringLiteral("create-db"), p.database}).code, 0);
        fb::Attachment att = fb::Attachment::attach(p);
        DemoData(att, QDate(2026, 12, 13), 7).generate(30);
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(
            att, tr,
            QStringLiteral("SELECT LIST(ID || ':' || TRADE_NAME_ID || ':' || QNT || ':' "
                           "|| QNT_BALANCE || ':' || PRICE_ROZN || ':' || GDATE, ';') "
                           "FROM (SELECT * FROM TBL_PRIHOD_DOC_LINES ORDER BY ID)"));
        ASSERT_TRUE(st.next());
        dumps << st.row().toString(0);
    }
    // Guards against two empty dumps comparing equal.
    EXPECT_FALSE(dumps[0].isEmpty());
    EXPECT_EQ(dumps[0], dumps[1]);
}

} // namespace

// A loaded invoice reaches the stock list only once post-invoice puts it on
// a storage.
TEST(CashAdmin, PostInvoiceBringsALoadedInvoiceOntoTheStock)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("P.FDB"));
    ASSERT_EQ(runInProcess({QStringLiteral("create-db"), path}).code, 0);
    fb::ConnectParams p;
    p.database = path;
    fb::Attachment att = fb::Attachment::attach(p);
    // Storage 3 is made local so post-invoice has somewhere to put the goods.
    att.executeImmediate(QStringLiteral("INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, "
                                        "LOCALE_STORAGE) VALUES (3, 'Аптека', 1)"));
    InvoiceFile file;
    // A pipe-separated invoice whose prices use either a comma or a dot as the decimal separator.
    ASSERT_TRUE(file.parse(QStringLiteral("Наименование|Кол-во|Цена\n"
                                          "Анальгин таб. 500мг №10|12|20,00\n"
                                          "Бинт стерильный 7x14|5|33.33\n")
                               .toUtf8()));
    SettableClock clock;
    const InvoiceImport::Result imported = InvoiceImport(att, clock).run(file, "77", "Протек");
    ASSERT_TRUE(imported.ok) << imported.error.toStdString();

    StockList stock(att);
    stock.setStorage(3);
    stock.LoadAssortiment();
    // An imported invoice alone puts nothing on the storage's stock list.
    EXPECT_EQ(stock.table().count(), 0);

    const QString id = QString::number(imported.documentId);
    // The markup "12,5" takes a comma. 20.00 × 1.125 = 22.50, and 33.33 × 1.125 = 37.49625, which
    // shows as 37.50.
    const ToolRun r = runInProcess({QStringLiteral("post-invoice"), path, id,
                                    QStringLiteral("--storage"), QStringLiteral("3"),
                                    QStringLiteral("--markup"), QStringLiteral("12,5")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("строк 2"))) << r.out.toStdString();

    stock.LoadAssortiment();
    ASSERT_EQ(stock.table().count(), 2);
    QStringList rows;
    for (int i = 0; i < stock.table().count(); ++i) {
        const StockRow row = stock.table().row(i);
        rows << row.TRADE_NAME + QLatin1Char('|') + row.PRICE_ROZN.value_or(Money()).toString()
                    + QLatin1Char('|') + row.QNT_BALANCE.toString();
    }
    // Sorted so the comparison does not depend on the order StockList returns rows in.
    rows.sort();
    EXPECT_EQ(rows, QStringList({QStringLiteral("Анальгин таб. 500мг №10|22.50|12.0000"),
                                 QStringLiteral("Бинт стерильный 7x14|37.50|5.0000")}));

    // a second posting and bad arguments are refused
    EXPECT_EQ(runInProcess({QStringLiteral("post-invoice"), path, id, QStringLiteral("--storage"),
                            QStringLiteral("3"), QStringLiteral("--markup"), QStringLiteral("10")})
                  .code,
              1);
    // A second posting of the same invoice fails with code 1. A non-numeric id, storage 0 or a
    // markup that is not a number are command-line errors with code 2.
    for (const QStringList &bad :
         {QStringList{QStringLiteral("x"), QStringLiteral("3"), QStringLiteral("10")},
          QStringList{id, QStringLiteral("0"), QStringLiteral("10")},
          QStringList{id, QStringLiteral("3"), QStringLiteral("много")}}) {
        EXPECT_EQ(runInProcess({QStringLiteral("post-invoice"), path, bad[0],
                                QStringLiteral("--storage"), bad[1], QStringLiteral("--markup"),
                                bad[2]})
                      .code,
                  2)
            << bad.join(' ').toStdString();
    }
}
