/*
 * Runs the exchange with the pharmacy database against a local TestExchangeServer and checks what
 * reaches the server byte for byte: per-storage balance files, the day's documents and checks, the
 * identity request, and how runs behave on server faults and lost connections. fillPharmacy seeds
 * the database. Each Obmen test either runs TThreadObmen::runOnce on the test thread through
 * runOnce(), starts the thread in the background, or goes through ObmenScheduler. The database's
 * identity is its description: setGuid stores it before runs that must upload, and description()
 * reads it back. SetUp sets the server's answers for registration and both upload paths, and
 * requestsTo picks out the recorded requests of one path.
 */
#include "exchange/ObmenScheduler.h"
#include "exchange/ObmenUploads.h"
#include "exchange/ServerRequests.h"
#include "exchange/TThreadObmen.h"

#include "support/TestDatabase.h"
#include "support/TestExchangeServer.h"

#include "PrintQt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using Endpoint = TestExchangeServer::Endpoint;
using Failure = TestExchangeServer::Failure;

namespace {

// The day that the runs upload; the fixture's dated documents and checks fall on it or on the day
// before.
const QDate kDay(2024, 3, 15);
const char kGuid[] = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

// A small pharmacy: two local storages with server points, one storage of
// another pharmacy, posted and unposted documents, Cyrillic texts, empty
// columns, prices and quantities that show the rounding of the scaled integers.
void fillPharmacy(fb::Attachment &att)
{
    const char *statements[] = {
        "INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE, SERVER_POINT_ID) "
        "VALUES (1, 'Торговый зал', 1, 1041)",
        "INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE, SERVER_POINT_ID) "
        "VALUES (2, 'Склад', 1, 1042)",
        "INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE, SERVER_POINT_ID) "
        "VALUES (3, 'Аптека №2', 0, 1043)",
        "INSERT INTO TBL_DISTRIBS (ID, SERVER_ID, NAME_DISTRIB) VALUES (1, 501, 'Протек')",
        "INSERT INTO TBL_USERS (ID, USERNAME) VALUES (1, 'Иванова')",
        "INSERT INTO TBL_USERS (ID, USERNAME) VALUES (2, '')",
        // posted on the day, from a supplier
        "INSERT INTO TBL_PRIHOD_DOC (ID, NUM_DOC, DATA_DOC, DISTRIB_ID, DISTRIB_NUM_DOC, "
        "DISTRIB_DATA_DOC, SUM_ROZN, SUM_BY_DISTRIB, SUM_NDS_DISTRIB, STATUS_NAKLAD, STORAGE_ID, "
        "INVOICE_TYPE_ID) VALUES (10, 'П-1', '2024-03-15', 1, 'Н-77', '2024-03-14', 13.31, "
        "13.25, 1.2, 3, 1, 2)",
        "INSERT INTO TBL_PRIHOD_DOC_LINES (ID, PRIHOD_DOC_ID, TRADE_NAME_ID, FABR_NAME_ID, QNT, "
        "FASOVKA, FASOVKA_PACK, PRICE_DISTR, PRICE_DISTR_NO_NDS, PRICE_ROZN, PRICE_IZG, "
        "PRICE_REESTR, PRICE_POST, NDS, SERIES_TOVAR, GDATE, SERTIF, SERTDATE, SERTORG, EAN13, "
        "GTIN, CODE_TOVAR, GNVLS, SECTION_ID) VALUES (100, 10, 7001, 8001, 1.05, 1, 1, 12.30, "
        "11.18, 12.35, 10.00, 11.00, 12.00, 10, 'АБ123', '2026-01-31', 'РОСС RU.1', "
        "'2023-05-01', 'Центр сертификации', '4601234567893', '04601234567893', 'К-1', 1, 2)",
        "INSERT INTO TBL_PRIHOD_DOC_LINES (ID, PRIHOD_DOC_ID, QNT, FASOVKA, FASOVKA_PACK, "
        "PRICE_DISTR, PRICE_ROZN, NDS_INNER, CODE_TOVAR, SECTION_ID, GNVLS) "
        "VALUES (101, 10, 0.3333, 10, 10, 0.99, 1.01, 0, '', NULL, NULL)",
        // posted on the day, a transfer from the other pharmacy, no lines
        "INSERT INTO TBL_PRIHOD_DOC (ID, DATA_DOC, DISTRIB_ID, STATUS_NAKLAD, STORAGE_ID) "
        "VALUES (11, '2024-03-15', -3, 3, 1)",
        // posted on the day into the store room
        "INSERT INTO TBL_PRIHOD_DOC (ID, NUM_DOC, DATA_DOC, DISTRIB_ID, STATUS_NAKLAD, "
        "STORAGE_ID) VALUES (12, '12', '2024-03-15', 1, 3, 2)",
        "INSERT INTO TBL_PRIHOD_DOC_LINES (ID, PRIHOD_DOC_ID, QNT, PRICE_DISTR, PRICE_ROZN, "
        "NDS, SERIES_TOVAR) VALUES (120, 12, 3, 2.50, 3.00, 20, 'S-1')",
        // not posted: on balance, not among the day's documents
        "INSERT INTO TBL_PRIHOD_DOC (ID, NUM_DOC, DATA_DOC, STATUS_NAKLAD, STORAGE_ID) "
        "VALUES (13, 'Ч-5', '2024-03-15', 0, 1)",
        "INSERT INTO TBL_PRIHOD_DOC_LINES (ID, PRIHOD_DOC_ID, QNT, PRICE_DISTR, PRICE_ROZN) "
        "VALUES (130, 13, 2, 5.00, 6.00)",
        // the other pharmacy's storage: never uploaded
        "INSERT INTO TBL_PRIHOD_DOC (ID, NUM_DOC, DATA_DOC, STATUS_NAKLAD, STORAGE_ID) "
        "VALUES (14, 'X', '2024-03-15', 3, 3)",
        "INSERT INTO TBL_PRIHOD_DOC_LINES (ID, PRIHOD_DOC_ID, QNT, PRICE_DISTR, PRICE_ROZN) "
        "VALUES (140, 14, 4, 1.00, 1.00)",
        "INSERT INTO TBL_HONEST_SIGN (ID, PRIHOD_DOC_ID, GTIN, SN_DM) "
        "VALUES (1, 100, '04601234567893', 'ABCDEFGHIJKLM')",
        // sold on the day: a marked half package, and a transfer by a user without a name
        "INSERT INTO TBL_CHECK (ID, STATE_CHECK, USER_ID, STORAGE_ID, AGENT_ID, TYPE_PAY, "
        "SUM_CHECK, DT_CHECK, NUM_KKM, DOC_NUM) VALUES (500, 3, 1, 1, 0, 1, 6.18, "
        "'2024-03-15 10:05:30', '00012345', 77)",
        "INSERT INTO TBL_CHECK_LINES (ID, CHECK_ID, PRIHOD_DOC_TOVAR, PRICE_SALE, QNT_SALE, HS_ID) "
        "VALUES (1, 500, 100, 12.35, 0.5, 1)",
        "INSERT INTO TBL_CHECK (ID, STATE_CHECK, USER_ID, STORAGE_ID, AGENT_ID, TYPE_PAY, "
        "SUM_CHECK, DT_CHECK, DOC_NUM) VALUES (501, 3, 2, 1, -3, 2, 6, '2024-03-15 23:59:00', 78)",
        "INSERT INTO TBL_CHECK_LINES (ID, CHECK_ID, PRIHOD_DOC_TOVAR, PRICE_SALE, QNT_SALE) "
        "VALUES (2, 501, 130, 6.00, 1)",
        // a closed check of zero, and one of the day before: not uploaded
        "INSERT INTO TBL_CHECK (ID, STATE_CHECK, STORAGE_ID, SUM_CHECK, DT_CHECK) "
        "VALUES (502, 3, 1, 0, '2024-03-15 11:00:00')",
        "INSERT INTO TBL_CHECK (ID, STATE_CHECK, STORAGE_ID, SUM_CHECK, DT_CHECK) "
        "VALUES (503, 3, 1, 5, '2024-03-14 11:00:00')",
    };
    // All statements go into one transaction, committed once at the end.
    fb::Transaction tr = att.startTransaction();
    for (const char *sql : statements)
        fb::Statement(att, tr, QString::fromUtf8(sql)).execute();
    tr.commit();
}

// Lets the expected files be written with plain line ends while the uploads use CR LF.
QByteArray crlf(const char *text)
{
    return QByteArray(text).replace("\n", "\r\n");
}

// Point 1041: batch 100 (1.05 - 0.5 sold), 101 (0.3333, part batch), 130
// (2 - 1 sold, unposted document). Dates day first.
const QByteArray kBalance1041 = crlf(
    "7001\t8001\t1230\t1235\t550\tАБ123\t100\t4601234567893\t31.01.2026\t15.03.2024\t501\t10\t10"
    "\tП-1\tК-1\t1\t04601234567893\t2\n"
    "0\t0\t99\t101\t334\t-\t101\t\t31.12.1899\t15.03.2024\t501\t0\t20\tП-1\t-\t10\t\t2\n"
    "0\t0\t500\t600\t1000\t-\t130\t\t31.12.1899\t15.03.2024\t0\t\t20\tЧ-5\t-\t1\t\t\n");
// The store room's batch 120: QNT 3 shows as 3000 and PRICE_DISTR 2.50 as 250.
const QByteArray kBalance1042 =
    crlf("0\t0\t250\t300\t3000\tS-1\t120\t\t31.12.1899\t15.03.2024\t501\t20\t20\t12\t-\t1\t\t\n");

class Obmen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        fb::Attachment att = m_db.attach();
        fillPharmacy(att);
        // The run opens its own attachment from these connection parameters rather than sharing
        // the fixture's.
        m_params.connection = m_db.params();
        // compId, pointCode and clientCode come back as the comp_id, point_id and user_code query
        // values.
        m_params.compId = 17;
        m_params.pointCode = QStringLiteral("1041");
        m_params.clientCode = QStringLiteral("0123456789");
        m_params.http.baseUrl = m_server.baseUrl();
        m_params.http.connectTimeoutMs = 2000;
        m_params.http.requestTimeoutMs = 4000;
        m_params.day = kDay;
        m_server.setAnswer(Endpoint::RegisterDb, kGuid);
        m_server.setAnswer(Endpoint::UploadDocuments, "1\r\n");
        m_server.setAnswer(Endpoint::UploadBalances, "1\r\n");
    }

    // Stores kGuid as the database's comment, which is where the run looks for its identity.
    void setGuid()
    {
        fb::Attachment att = m_db.attach();
        att.executeImmediate(QStringLiteral("COMMENT ON DATABASE IS '%1'").arg(kGuid));
    }

    QString description()
    {
        fb::Attachment att = m_db.attach();
        fb::Transaction tr = att.startTransaction();
        fb::Statement st(att, tr, QStringLiteral("select rdb$description from rdb$database"));
        return st.next() ? st.row().toString(0) : QString();
    }

    // One run on this thread; the log lines it wrote.
    QStringList runOnce(bool documents, bool balances, bool *ok = nullptr)
    {
        // A copy per run, so a test's choice of parts does not change m_params for later runs.
        ObmenParams p = m_params;
        p.uploadDocuments = documents;
        p.uploadBalances = balances;
        TThreadObmen thread(p);
        QStringList lines;
        // A functor connected without a context object is called directly, so lines emitted during
        // runOnce are collected in order before it returns.
        QObject::connect(&thread, &TThreadObmen::logLine,
                         [&lines](const QString &line) { lines << line; });
        const bool result = thread.runOnce();
        if (ok)
            *ok = result;
        return lines;
    }

    std::vector<TestExchangeServer::Request> requestsTo(const char *path) const
    {
        std::vector<TestExchangeServer::Request> out;
        for (const auto &r : m_server.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    TestDatabase m_db;
    TestExchangeServer m_server;
    ObmenParams m_params;
};

TEST_F(Obmen, BalancesOfEveryLocalStoragePostedByteForByte)
{
    // Dates do not follow the machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    setGuid();
    bool ok = false;
    runOnce(false, true, &ok);
    // The locale is restored before any assertion, so a failing check cannot leave the English
    // locale set for later tests.
    QLocale::setDefault(QLocale::system());
    EXPECT_TRUE(ok);

    const auto posts = requestsTo(ServerPaths::UploadBalances);
    // Storage 3 is not local, so only the two local storages with server points send files, in the
    // order 1041 then 1042.
    ASSERT_EQ(posts.size(), 2u) << "one file per local storage with a server point";
    EXPECT_EQ(posts[0].queryValue("point_id"), "1041");
    EXPECT_EQ(posts[1].queryValue("point_id"), "1042");
    for (const auto &post : posts) {
        EXPECT_EQ(post.queryValue("user_code"), "0123456789");
        EXPECT_EQ(post.queryValue("guid"), kGuid);
        EXPECT_EQ(post.queryValue("comp_id"), "17");
        ASSERT_EQ(post.parts.size(), 1u);
        EXPECT_EQ(post.parts[0].name, "UploadData");
        EXPECT_EQ(post.parts[0].fileName, "UploadData");
    }
    EXPECT_EQ(posts[0].parts[0].content, kBalance1041);
    EXPECT_EQ(posts[1].parts[0].content, kBalance1042);
    EXPECT_TRUE(requestsTo(ServerPaths::UploadDocuments).empty());
}

// The balance file's stand-ins for empty values: an empty series stays empty
// (only a missing one is "-"), a missing inner VAT rate is the VAT rate, a
// missing price is an empty column, a missing package count is 1; a storage
// without a server point sends nothing.
TEST(ObmenBalance, EmptyValuesOfABatchLine)
{
    // A separate database, without the fixture's pharmacy, holds only these two storages.
    TestDatabase db;
    ASSERT_TRUE(db.isValid());
    fb::Attachment att = db.attach();
    {
        const char *statements[] = {
            "INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE, SERVER_POINT_ID) "
            "VALUES (1, 'Зал', 1, 2001)",
            "INSERT INTO TBL_TORG_POINTS (ID, NAME_POINT, LOCALE_STORAGE, SERVER_POINT_ID) "
            "VALUES (2, 'Подсобка', 1, NULL)",
            "INSERT INTO TBL_PRIHOD_DOC (ID, NUM_DOC, DATA_DOC, STATUS_NAKLAD, STORAGE_ID) "
            "VALUES (20, 'Д-1', '2024-03-15', 3, 1)",
            "INSERT INTO TBL_PRIHOD_DOC_LINES (ID, PRIHOD_DOC_ID, TRADE_NAME_ID, QNT, "
            "PRICE_DISTR, PRICE_ROZN, SERIES_TOVAR, NDS, NDS_INNER, CODE_TOVAR, FASOVKA_PACK, "
            "GTIN, EAN13, GDATE) VALUES (200, 20, 5, 2, NULL, 1.00, '', 10, NULL, 'Ш-7', NULL, "
            "'', '', '2025-12-01')",
            "INSERT INTO TBL_PRIHOD_DOC (ID, NUM_DOC, DATA_DOC, STATUS_NAKLAD, STORAGE_ID) "
            "VALUES (21, 'Д-2', '2024-03-15', 3, 2)",
            "INSERT INTO TBL_PRIHOD_DOC_LINES (ID, PRIHOD_DOC_ID, QNT, PRICE_DISTR, PRICE_ROZN) "
            "VALUES (210, 21, 1, 1.00, 1.00)",
        };
        fb::Transaction tr = att.startTransaction();
        for (const char *sql : statements)
            fb::Statement(att, tr, QString::fromUtf8(sql)).execute();
        tr.commit();
    }
    fb::Transaction tr = att.startTransaction();
    const auto files = ObmenUploads::balanceFiles(att, tr);
    // Storage 2 has no server point, so only storage 1 gives a file, with its single line.
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(files[0].point.serverPointId, 2001);
    EXPECT_EQ(files[0].lines, 1);
    // Trace: trade 5 with no maker gives 0, the NULL distributor price gives an empty column, 1.00
    // gives 100, QNT 2 gives 2000, and GDATE 2025-12-01 shows as 01.12.2025.
    EXPECT_EQ(files[0].payload,
              crlf("5\t0\t\t100\t2000\t\t200\t\t01.12.2025\t15.03.2024\t0\t10\t10\tД-1\tШ-7\t1"
                   "\t\t\n"));
}

TEST_F(Obmen, DayDocumentsAndChecksPostedByteForByte)
{
    setGuid();
    bool ok = false;
    runOnce(true, false, &ok);
    EXPECT_TRUE(ok);
    const auto posts = requestsTo(ServerPaths::UploadDocuments);
    ASSERT_EQ(posts.size(), 1u);
    // The day is sent as an ISO date in data_docs.
    EXPECT_EQ(posts[0].queryValue("data_docs"), "2024-03-15");
    EXPECT_EQ(posts[0].queryValue("guid"), kGuid);
    ASSERT_EQ(posts[0].parts.size(), 1u);
    // History ids are those the triggers hand out in the fixture's order of writes.
    const QByteArray expected = crlf(
        "#PRIHOD_DOC_LINES\n"
        // supplier's document: line 100 full, line 101 with its empty columns
        "1041\t1\t2024-03-14\tН-77\t501\t1325\t120\t1331\tП-1\t2024-03-15\t3\t100\t7001\t8001\t1050"
        "\tАБ123\t2026-01-31\t10\t1000\t1100\t1200\t1118\t1230\t1235\t \tРОСС RU.1\t2023-05-01"
        "\tЦентр сертификации\t4601234567893\t \t1\t1\t2\t15\tК-1\t1\t04601234567893\t2\t\n"
        "1041\t1\t2024-03-14\tН-77\t501\t1325\t120\t1331\tП-1\t2024-03-15\t3\t101\t0\t0\t334"
        "\t \t\t0\t\t\t\t\t99\t101\t \t \t1899-12-31\t \t \t \t0\t10\t1\t3\t-\t10\t\t2\t\n"
        // transfer without lines: the day, "-" and the other storage's point negated
        "1041\t1\t2024-03-15\t-\t-1043\t\t\t\t-\t2024-03-15\t3\t\t0\t0\t\t \t\t0\t\t\t\t\t\t\t "
        "\t \t1899-12-31\t \t \t \t0\t1\t1\t4\t-\t\t\t\t\n"
        "1042\t2\t2024-03-15\t-\t501\t\t\t\t12\t2024-03-15\t3\t120\t0\t0\t3000\tS-1\t\t20\t\t\t\t"
        "\t250\t300\t \t \t1899-12-31\t \t \t \t0\t1\t1\t6\t-\t1\t\t\t\n"
        "#CHECK_LINES\n"
        "1041\t1\t500\t2024-03-15\t10:05\t00012345\t77\t7001\t8001\t500\t1230\t1235\t1235"
        "\t2026-01-31\tАБ123\t4601234567893\t100\t2024-03-15\t501\tИванова\t13\t0\t618\t1\t0"
        "\tК-1\t10\t1\t04601234567893ABCDEFGHIJKLM\t\n"
        "1041\t1\t501\t2024-03-15\t23:59\t \t78\t0\t0\t1000\t500\t600\t600\t2000-01-01\t \t \t130"
        "\t2024-03-15\t0\t-\t17\t0\t600\t2\t-1043\t-\t20\t1\t-\t\n");
    EXPECT_EQ(posts[0].parts[0].content, expected);
}

TEST_F(Obmen, WithoutIdentityOnlyAGuidIsRequestedAndStored)
{
    // Answers that are not a GUID leave the description alone; the quote one
    // would have changed the statement that stores it.
    const QByteArray refused[] = {
        "",
        "6F9619FF-8B86-D011-B42D-00C04FC964F",   // 35 characters
        "6F9619FF-8B86-D011-B42D-00C04FC964FFF", // 37
        "6F9619FF-8B86-D011-B42D-00C04FC964FZ",  // not hexadecimal
        "6F9619FF'8B86-D011-B42D-00C04FC964FF",  // a quote
        "<html><body>Ошибка</body></html>",
        QByteArray(30 * 1024 * 1024, 'x'),
    };
    for (const QByteArray &answer : refused) {
        SCOPED_TRACE(answer.left(40).toStdString());
        // Requests are cleared for each answer, so every case counts only its own run.
        m_server.clearRequests();
        m_server.setAnswer(Endpoint::RegisterDb, answer);
        bool ok = true;
        const QStringList log = runOnce(true, true, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(log.size(), 1);
        EXPECT_EQ(description(), QString());
        // A run without an identity sends only the registration request, with guid=REGISTER and
        // the point and client codes.
        ASSERT_EQ(m_server.requestCount(), 1u) << "the run asks and uploads nothing";
        const auto ask = m_server.lastRequest();
        EXPECT_EQ(ask.path, ServerPaths::RegisterDb);
        EXPECT_EQ(ask.queryValue("guid"), "REGISTER");
        EXPECT_EQ(ask.queryValue("point_id"), "1041");
        EXPECT_EQ(ask.queryValue("user_code"), "0123456789");
    }

    m_server.clearRequests();
    // An answer with a trailing CR LF is accepted, so the GUID line is taken without its line end.
    m_server.setAnswer(Endpoint::RegisterDb, QByteArray(kGuid) + "\r\n");
    runOnce(true, true);
    EXPECT_EQ(description(), QString::fromLatin1(kGuid));
    EXPECT_EQ(m_server.requestCount(), 1u) << "the run that gets the identity uploads nothing";

    // The identity is stored now, so the run does not register again and uploads one documents
    // file and two balance files.
    m_server.clearRequests();
    runOnce(true, true);
    EXPECT_EQ(requestsTo(ServerPaths::RegisterDb).size(), 0u);
    EXPECT_EQ(requestsTo(ServerPaths::UploadDocuments).size(), 1u);
    EXPECT_EQ(requestsTo(ServerPaths::UploadBalances).size(), 2u);
}

TEST_F(Obmen, ServerFaultsEndTheRunWithALogLineAndTheNextRunSendsAgain)
{
    setGuid();
    struct Case
    {
        const char *name;
        Failure failure;
        bool wrongPath;
        QByteArray answer;
        bool documentsAccepted;
    };
    const Case cases[] = {
        {"404", Failure::None, true, "1", false},
        {"500", Failure::ServerError, false, "1", false},
        {"html", Failure::WrongFirstLine, false, "1", false},
        {"truncated", Failure::Truncated, false, "1\r\n" + QByteArray(200, 'x'), false},
        {"30 MB", Failure::None, false, QByteArray(30 * 1024 * 1024, '7'), false},
        {"nothing", Failure::NoAnswer, false, "1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own server, so m_server records nothing during the loop and the
        // counts after it cover only the recovery run.
        TestExchangeServer server;
        server.setAnswer(Endpoint::UploadDocuments, c.answer);
        server.setAnswer(Endpoint::UploadBalances, c.answer);
        server.setFailure(c.failure);
        // "/moved" puts every path where the server does not serve it, which is the 404 case.
        m_params.http.baseUrl = server.baseUrl() + (c.wrongPath ? "/moved" : "");
        // The 1.5 s request time-out keeps the case where the server never answers short.
        m_params.http.requestTimeoutMs = 1500;
        bool ok = true;
        const QStringList log = runOnce(true, true, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(log.contains(QStringLiteral("Обмен: документы за 15.03.2024 не приняты "
                                                "сервером")))
            << log.join('\n').toStdString();
        // The balance log line is checked only for the 500, truncated and no-answer cases; the
        // 404, html and 30 MB cases are left out of this check.
        if (c.failure != Failure::WrongFirstLine && c.failure != Failure::None) {
            EXPECT_TRUE(log.contains(QStringLiteral("Обмен: остатки точки 1041 не отправлены, "
                                                    "сервер не ответил")))
                << log.join('\n').toStdString();
        }
    }

    // The server is back: the whole day and the balances go again.
    m_params.http.baseUrl = m_server.baseUrl();
    bool ok = false;
    const QStringList log = runOnce(true, true, &ok);
    EXPECT_TRUE(ok) << log.join('\n').toStdString();
    EXPECT_EQ(requestsTo(ServerPaths::UploadDocuments).size(), 1u);
    const auto balances = requestsTo(ServerPaths::UploadBalances);
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances[0].parts[0].content, kBalance1041);
}

TEST_F(Obmen, ConnectionLostMidUploadEndsTheRunAndTheNextRunSendsAgain)
{
    setGuid();
    // While the first storage's file is on its way, the run's attachment is
    // cut; the end of the run's transaction then meets the lost connection.
    // The cut waits for the upload to reach the server: cutting an attachment
    // while its thread is inside the embedded engine can bring the engine down.
    m_server.setFailure(Failure::Slow, 1500);
    ObmenParams p = m_params;
    // Balances only, so the first upload is the balance file of point 1041.
    p.uploadDocuments = false;
    TThreadObmen thread(p);
    QStringList log;
    QObject::connect(&thread, &TThreadObmen::logLine, [&log](const QString &l) { log << l; });
    QSignalSpy done(&thread, &TThreadObmen::obmenDone);
    // The run goes on its own thread, and the test thread acts as an administrator meanwhile.
    thread.start();

    fb::Attachment admin = m_db.attach();
    QElapsedTimer waited;
    waited.start();
    // Polls for up to 10 s until the upload has reached the server.
    while (m_server.requestCount() == 0 && waited.elapsed() < 10000)
        QThread::msleep(10);
    ASSERT_GT(m_server.requestCount(), 0u);
    int cut = 0;
    // Deletes every user attachment except the administrator's own, retrying every 20 ms for up to
    // 15 s until one is cut.
    while (cut == 0 && waited.elapsed() < 15000) {
        fb::Transaction tr = admin.startTransaction();
        fb::Statement st(admin, tr,
                         QStringLiteral("delete from mon$attachments where "
                                        "mon$attachment_id <> current_connection and "
                                        "mon$system_flag = 0"));
        st.execute();
        cut = st.affectedRows();
        tr.commit();
        if (cut == 0)
            QThread::msleep(20);
    }
    // Exactly one attachment was cut: the run's.
    ASSERT_EQ(cut, 1);
    ASSERT_TRUE(thread.wait(10000));
    // obmenDone reaches the spy only after this thread processes its events.
    QCoreApplication::processEvents();
    ASSERT_EQ(done.count(), 1);
    // The first argument of obmenDone is false: the run failed.
    EXPECT_FALSE(done.at(0).at(0).toBool());
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("Обмен: ошибка БД - ")))
        << log.join('\n').toStdString();

    // With the server answering normally again, a fresh run sends both balance files.
    m_server.setFailure(Failure::None);
    m_server.clearRequests();
    bool ok = false;
    runOnce(false, true, &ok);
    EXPECT_TRUE(ok);
    const auto balances = requestsTo(ServerPaths::UploadBalances);
    ASSERT_EQ(balances.size(), 2u);
    EXPECT_EQ(balances[1].parts[0].content, kBalance1042);
}

TEST(ObmenTrigger, StartsOnlyWithTheRightCodesAndNothingRunning)
{
    struct Case
    {
        bool connected;
        int running;
        const char *clientCode;
        const char *pointCode;
        bool starts;
    };
    // The client code must be 10 characters after trimming, and the point code must be a positive
    // whole number, so "0", "-3", "12a" and an empty code are refused. A run already going, or no
    // connection, also stops the start.
    const Case cases[] = {
        {true, 0, "0123456789", "12", true},
        {true, 0, " 0123456789 ", " 12 ", true}, // trimmed
        {true, 0, "012345678", "12", false},     // 9 characters
        {true, 0, "01234567890", "12", false},   // 11
        {true, 0, "", "12", false},
        {true, 0, "0123456789", "0", false},
        {true, 0, "0123456789", "-3", false},
        {true, 0, "0123456789", "12a", false},
        {true, 0, "0123456789", "", false},
        {true, 1, "0123456789", "12", false},
        {false, 0, "0123456789", "12", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.clientCode) + "/" + c.pointCode);
        EXPECT_EQ(ObmenScheduler::canStart(c.connected, c.running,
                                           QString::fromLatin1(c.clientCode),
                                           QString::fromLatin1(c.pointCode)),
                  c.starts);
    }
}

TEST_F(Obmen, TimerRunsOneAtATimeAndReportsItsEndOnTheInterfaceThread)
{
    setGuid();
    m_server.setFailure(Failure::Slow, 300);
    bool connected = true;
    // The provider returns no parameters while disconnected, which keeps tick from starting.
    ObmenScheduler scheduler([&]() -> std::optional<ObmenParams> {
        if (!connected)
            return std::nullopt;
        return m_params;
    });
    QThread *endedOn = nullptr;
    int ends = 0;
    // Records the thread the end is reported on, and how many ends arrive.
    QObject::connect(&scheduler, &ObmenScheduler::obmenFinished, [&](bool) {
        endedOn = QThread::currentThread();
        ++ends;
    });
    // The first tick starts a run; the 300 ms delay keeps it going during the second tick.
    EXPECT_TRUE(scheduler.tick());
    EXPECT_EQ(scheduler.running(), 1);
    EXPECT_FALSE(scheduler.tick()) << "a second tick while the run goes starts nothing";
    QElapsedTimer waited;
    waited.start();
    // Events are processed until the end report arrives or 10 s pass.
    while (ends == 0 && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_EQ(ends, 1);
    // The end is reported on the application's main thread.
    EXPECT_EQ(endedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(scheduler.running(), 0);
    EXPECT_EQ(requestsTo(ServerPaths::UploadDocuments).size(), 0u) << "the timer sends balances";
    EXPECT_EQ(requestsTo(ServerPaths::UploadBalances).size(), 2u);

    // No connection stops the tick, and so does a 9-character client code with the connection
    // back.
    connected = false;
    EXPECT_FALSE(scheduler.tick());
    connected = true;
    m_params.clientCode = QStringLiteral("012345678");
    EXPECT_FALSE(scheduler.tick());
}

TEST_F(Obmen, PassWaitsForARunningOneThenUploadsBothParts)
{
    setGuid();
    m_server.setFailure(Failure::Slow, 300);
    ObmenScheduler scheduler([&]() -> std::optional<ObmenParams> { return m_params; });
    // The tick starts a balances-only run that is still going when the pass is asked for.
    ASSERT_TRUE(scheduler.tick());
    // The pass waits for that run, then uploads both parts: one documents file, and four balance
    // files, two from the tick and two from the pass.
    EXPECT_TRUE(scheduler.runPassAndWait(20000));
    EXPECT_EQ(scheduler.running(), 0);
    EXPECT_EQ(requestsTo(ServerPaths::UploadDocuments).size(), 1u);
    EXPECT_EQ(requestsTo(ServerPaths::UploadBalances).size(), 4u);

    // A server that never answers: the pass gives up at its time-out.
    m_server.setFailure(Failure::NoAnswer);
    QElapsedTimer waited;
    waited.start();
    // With no answer coming, the pass returns false soon after its 500 ms wait instead of waiting
    // for the run.
    EXPECT_FALSE(scheduler.runPassAndWait(500));
    EXPECT_LT(waited.elapsed(), 3000);
    EXPECT_EQ(scheduler.running(), 1) << "the run goes on and is still counted";
}

} // namespace
