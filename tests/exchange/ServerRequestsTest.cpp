/*
 * Tests the exchange-server request functions against a local TestExchangeServer, which records
 * every request and serves a canned answer per endpoint. The fixture points HttpOptions at that
 * server. Each test calls a request function and then reads back the recorded method, path,
 * ordered query pairs and multipart parts, along with any prompt messages. setAnswer replaces an
 * endpoint's body and setFailure makes the server misbehave, so the tests cover how each function
 * reads good, malformed and missing answers. ECheckLines is checked on its own, without the
 * server.
 */
#include "exchange/ECheckRequest.h"
#include "exchange/HttpFunctions.h"
#include "exchange/ServerRequests.h"

#include "common/CodePage.h"
#include "support/ScriptedPrompt.h"
#include "support/TestExchangeServer.h"

#include "PrintQt.h"

#include <gtest/gtest.h>

using Endpoint = TestExchangeServer::Endpoint;
using Failure = TestExchangeServer::Failure;
using Keys = QList<QByteArray>;

namespace {

// Each test builds a new server, options and prompt, so answers and failures set in one test do
// not leak into the next.
class ServerRequests : public ::testing::Test
{
protected:
    ServerRequests()
    {
        // The expected paths in PathsAndQueries start with a single slash, so this also checks
        // that the base URL and the script path are joined without doubling it.
        m_options.baseUrl = m_server.baseUrl() + "/"; // a trailing slash is allowed
        // Timeouts are in milliseconds and kept short so a stalled request fails the test within
        // seconds; ECheckIsPostedAndReported lowers the connect timeout further for its no-answer
        // case.
        m_options.connectTimeoutMs = 2000;
        m_options.requestTimeoutMs = 5000;
        m_options.downloadTimeoutMs = 5000;
    }

    TestExchangeServer m_server;
    HttpOptions m_options;
    // Stands in for the message boxes of SendHelpRequest and SendECheckRequest; tests read
    // messages() and must clear() it between cases, because messages accumulate.
    ScriptedPrompt m_prompt;
};

// Builds one receipt used by both the ECheckLines test and the posting test, so the posted part
// can be compared against ECheckLines of the same data.
ECheckRequest sampleECheck()
{
    ECheckRequest r;
    r.contact = QStringLiteral("buyer@mail.ru");
    // The blanks around the code are there to show that the e-check query sends it trimmed.
    r.userCode = QStringLiteral(" 0123456789 ");
    r.pointCode = QStringLiteral("12");
    r.orgName = QStringLiteral("ООО \"Аптека\"");
    r.pointAddress = QStringLiteral("г. Тула, ул. Мира, 1");
    r.inn = QStringLiteral("7701234567");
    // A comma here makes every amount in the lines print with a comma, e.g. the total 257.50
    // becomes "257,50".
    r.decimalPoint = QStringLiteral(",");
    // Only hours and minutes reach the lines, in the yyyyMMddTHHmm form; the seconds are dropped.
    r.dtCheck = QDateTime(QDate(2026, 3, 5), QTime(9, 7, 41));
    r.sumKkm = Money::fromString("257.50");
    r.numFn = QStringLiteral("9960440300112233");
    r.numKkm = QStringLiteral("00106107654321");
    r.fpd = QStringLiteral("3520147188");
    r.docNum = QStringLiteral("145");
    // Quantity 1.0005 prints rounded to three places as "1,001", and the amount is 1.0005 × 12.35
    // = 12.356175, printed as "12,36".
    r.lines.push_back({QStringLiteral("Аспирин 500мг №10"), Quantity::fromString("1.0005"),
                       Money::fromString("12.35"), 0, 0, 1, Money()});
    // With the divided fields set, the printed line swaps quantity 1 and price 240.00 for the
    // count 2 and the part price 10.01, appends "(2/24)" to the name and gives 2 × 10.01 = 20.02.
    r.lines.push_back({QStringLiteral("Но-шпа 40мг №24"), Quantity::fromString("1"),
                       Money::fromString("240.00"), 7, 2, 24, Money::fromString("10.01")});
    return r;
}

} // namespace

// Each request goes to its path with its keys in order; codes and numbers as
// they are, the client code trimmed except for the exchange thread's requests.
TEST_F(ServerRequests, PathsAndQueries)
{
    // One payload is shared by both uploads, so each recorded part can be compared byte for byte
    // with it.
    const QByteArray payload = MakeUploadPayload({QStringLiteral("строка")});
    EXPECT_EQ(RequestDatabaseGuid(m_options, "0123456789", "12"),
              TestExchangeServer::DefaultGuid);
    // The trailing blank in this code reaches the server untouched, while GetVersionList below
    // drops the blanks on both sides.
    EXPECT_TRUE(UploadDocuments(m_options, "0123456789 ", TestExchangeServer::DefaultGuid, 5,
                                QDate(2026, 3, 5), payload));
    EXPECT_TRUE(UploadBalances(m_options, "0123456789", TestExchangeServer::DefaultGuid, 5, 31,
                               payload));
    EXPECT_FALSE(GetVersionList(m_options, " 0123456789 ", 5, 812).isEmpty());
    // A negative company id goes out as "-1"; the call also adds the fixed exeName and operation
    // keys.
    EXPECT_FALSE(DownloadUpdate(m_options, "0123456789", -1, "845").isEmpty());

    struct Expected
    {
        const char *method;
        const char *path;
        QList<QPair<QByteArray, QByteArray>> query;
    };
    const QByteArray guid = TestExchangeServer::DefaultGuid;
    // Listed in call order; the query is compared as an ordered list of pairs, so a key sent in
    // another position fails as surely as a wrong value.
    const Expected expected[] = {
        {"GET",
         "/client_scripts/version11/register_db.php",
         {{"user_code", "0123456789"}, {"point_id", "12"}, {"guid", "REGISTER"}}},
        {"POST",
         "/client_scripts/version11/upload_save_v8.php",
         {{"user_code", "0123456789 "}, {"guid", guid}, {"comp_id", "5"},
          {"data_docs", "2026-03-05"}}},
        {"POST",
         "/client_scripts/version11/upload_save_balance_v4.php",
         {{"user_code", "0123456789"}, {"guid", guid}, {"comp_id", "5"}, {"point_id", "31"}}},
        {"GET",
         "/client_scripts/version12/update_exe.php",
         {{"user_code", "0123456789"}, {"comp_id", "5"}, {"cur_ver", "812"},
          {"operation", "VersionList"}}},
        {"GET",
         "/client_scripts/version12/update_exe.php",
         {{"user_code", "0123456789"}, {"comp_id", "-1"}, {"exeName", "Cash"},
          {"newVer", "845"}, {"operation", "getUpdate"}}},
    };
    const auto requests = m_server.requests();
    // Asserted rather than expected so the indexed loop cannot read past either array; it also
    // catches any extra request such as a retry.
    ASSERT_EQ(requests.size(), std::size(expected));
    for (size_t i = 0; i < requests.size(); ++i) {
        // Two entries share the update_exe.php path, so the trace names the path but the failing
        // index is still needed to tell them apart.
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(requests[i].method, expected[i].method);
        EXPECT_EQ(requests[i].path, expected[i].path);
        EXPECT_EQ(requests[i].query, expected[i].query);
    }
    // Entries 1 and 2 are the two uploads, the only POSTs here; each must carry exactly one part
    // whose name and file name are both UploadData.
    for (int i : {1, 2}) {
        ASSERT_EQ(requests[i].parts.size(), 1u);
        EXPECT_EQ(requests[i].parts[0].name, "UploadData");
        EXPECT_EQ(requests[i].parts[0].fileName, "UploadData");
        EXPECT_EQ(requests[i].parts[0].content, payload);
    }
}

// Values holding '&', '=', a blank and '#' must be percent-encoded; otherwise the server would see
// an extra guid key or lose the tail after '#'.
TEST_F(ServerRequests, ValuesThatWouldBreakTheQueryAreEscaped)
{
    RequestDatabaseGuid(m_options, "01&guid=X", "1 2#");
    const auto req = m_server.lastRequest();
    EXPECT_EQ(req.queryKeys(), (Keys{"user_code", "point_id", "guid"}));
    EXPECT_EQ(req.queryValue("user_code"), "01&guid=X");
    EXPECT_EQ(req.queryValue("point_id"), "1 2#");
    EXPECT_EQ(req.queryValue("guid"), "REGISTER");
}

// Only a first line of exactly 36 characters is a GUID; everything else, and
// no answer at all, reads as none.
TEST_F(ServerRequests, DatabaseGuidAnswers)
{
    const QByteArray guid = TestExchangeServer::DefaultGuid;
    struct Case
    {
        const char *what;
        QByteArray answer;
        QString expected;
    };
    // Blanks around the first line are trimmed and later lines ignored; a first line of 20 or 37
    // characters, an HTML wrapper, or junk bytes before the first CR all give an empty result.
    const Case cases[] = {
        {"GUID", guid + "\r\n", guid},
        {"GUID with blanks and more lines", "  " + guid + " \r\nmore\r\n", guid},
        {"empty", "", ""},
        {"cut off mid-line", guid.left(20), ""},
        {"HTML page", "<html><body>" + guid + "</body></html>", ""},
        {"37 characters", guid + "0", ""},
        {"binary junk", QByteArray("\x00\xFF\x13\x80\r\x9A", 6) + guid, ""},
    };
    for (const auto &c : cases) {
        m_server.setAnswer(Endpoint::RegisterDb, c.answer);
        EXPECT_EQ(RequestDatabaseGuid(m_options, "0123456789", "1"), c.expected) << c.what;
    }
    m_server.setAnswer(Endpoint::RegisterDb, guid);
    // The body is a valid GUID, so the empty result shows that a server error status is checked
    // and not only the body.
    m_server.setFailure(Failure::ServerError);
    EXPECT_EQ(RequestDatabaseGuid(m_options, "0123456789", "1"), QString());
}

TEST_F(ServerRequests, UploadIsAcceptedOnlyByTheIntegerOne)
{
    struct Case
    {
        QByteArray answer;
        bool accepted;
    };
    // The first line, trimmed, must be exactly "1": later lines may follow it, but "11", an HTML
    // body or an empty first line are refused.
    const Case cases[] = {{"1\r\n", true}, {" 1 ", true},        {"1\r\nwarning", true},
                          {"0", false},    {"", false},          {"11", false},
                          {"<html>1</html>", false}, {"\r\n1", false}};
    for (const auto &c : cases) {
        m_server.setAnswer(Endpoint::UploadDocuments, c.answer);
        EXPECT_EQ(UploadDocuments(m_options, "0123456789", "g", 1, QDate(2026, 1, 1), "x"),
                  c.accepted)
            << c.answer.constData();
    }
    m_server.setAnswer(Endpoint::UploadDocuments, "1");
    // Even with a body of "1", this server failure must make the upload report false.
    m_server.setFailure(Failure::WrongFirstLine);
    EXPECT_FALSE(UploadDocuments(m_options, "0123456789", "g", 1, QDate(2026, 1, 1), "x"));
}

TEST_F(ServerRequests, VersionListAndTheBuildForADatabase)
{
    const QStringList list = GetVersionList(m_options, "0123456789", 1, 700);
    // The list keeps the "VersionList" marker line as its first entry, followed by the name=build
    // pairs in the server's order.
    ASSERT_EQ(list, (QStringList{"VersionList", "Cash57=845", "Cash55=812"}));
    struct Case
    {
        int databaseVersion;
        QString build;
    };
    // SelectBuild picks the build of the highest listed version not above the one asked for: 56
    // falls back to Cash55 ("812") and 58 to Cash57 ("845"), while anything below 55 gives an
    // empty build.
    const Case cases[] = {{56, "812"}, {57, "845"}, {58, "845"}, {55, "812"}, {54, ""}, {0, ""}};
    for (const auto &c : cases)
        EXPECT_EQ(SelectBuild(list, c.databaseVersion), c.build) << c.databaseVersion;
    // Names match without letter case; "cash3=" has no build, so version 3 falls back to 2, and of
    // the two Cash2 entries the first wins with "90".
    EXPECT_EQ(SelectBuild({"VersionList", "cash3=", "CASH2=90", "Cash2=91"}, 3), "90");

    // An answer whose first line is not the marker is rejected whole: an empty body, HTML, or the
    // marker on a later line.
    for (const QByteArray &answer : {QByteArray(""), QByteArray("<html>VersionList</html>"),
                                     QByteArray("Cash57=845\r\nVersionList\r\n")}) {
        m_server.setAnswer(Endpoint::VersionList, answer);
        EXPECT_TRUE(GetVersionList(m_options, "0123456789", 1, 700).isEmpty())
            << answer.constData();
    }
}

TEST_F(ServerRequests, UpdateDownload)
{
    // On success the raw archive bytes come back unchanged; on a server error the result is empty.
    EXPECT_EQ(DownloadUpdate(m_options, "0123456789", 1, "845"),
              TestExchangeServer::defaultUpdateArchive());
    m_server.setFailure(Failure::ServerError);
    EXPECT_TRUE(DownloadUpdate(m_options, "0123456789", 1, "845").isEmpty());
}

TEST_F(ServerRequests, HelpRequestEncodesWhatPeopleTyped)
{
    HelpRequest h;
    h.userCode = QStringLiteral(" 0123456789 ");
    h.regCode = 42;
    h.nameOrg = QStringLiteral("ООО \"Аптека\"");
    h.contact = QStringLiteral("Иванова Анна");
    h.phone = QStringLiteral("+7 (900) 123-45-67");
    h.pointAddress = QStringLiteral("ул. Мира, 1");
    // CR LF and '&' in the free text must survive encoding and come back intact through queryText.
    h.text = QStringLiteral("Не печатает\r\nчек & отчёт");
    h.typeZapros = 1;
    EXPECT_TRUE(SendHelpRequest(m_options, h, m_prompt));

    const auto req = m_server.lastRequest();
    EXPECT_EQ(req.path, "/client_scripts/version12/need_help.php");
    // The order of the query keys is part of what the server expects; EMail is not taken from the
    // HelpRequest and goes out as the fixed "No".
    EXPECT_EQ(req.queryKeys(), (Keys{"operation", "user_code", "reg_code", "NameOrg", "Contact",
                                     "Phone", "EMail", "PointAddress", "DopText", "TypeZapros"}));
    EXPECT_EQ(req.queryValue("operation"), "HelpNeed");
    EXPECT_EQ(req.queryValue("user_code"), "0123456789");
    EXPECT_EQ(req.queryValue("reg_code"), "42");
    EXPECT_EQ(req.queryText("NameOrg"), h.nameOrg);
    EXPECT_EQ(req.queryText("Contact"), h.contact);
    EXPECT_EQ(req.queryText("Phone"), h.phone);
    EXPECT_EQ(req.queryValue("EMail"), "No");
    EXPECT_EQ(req.queryText("PointAddress"), h.pointAddress);
    EXPECT_EQ(req.queryText("DopText"), h.text);
    EXPECT_EQ(req.queryValue("TypeZapros"), "1");
    // Typed values arrive fully percent-encoded in Windows-1251.
    EXPECT_TRUE(req.target.contains("&Contact=%C8%E2%E0%ED%EE%E2%E0%20%C0%ED%ED%E0&"))
        << req.target.constData();

    // A successful send shows exactly one information message under the application title.
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].text, QStringLiteral("Ваш запрос отправлен успешно."));
    EXPECT_EQ(m_prompt.messages()[0].caption, Prompt::applicationTitle());
    EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Information);

    const QString failed = QStringLiteral(
        "Не могу отправить запрос. Проверьте - есть ли у Вас подключение к Интернету. ");
    // A "0", an empty body and an HTML page all count as failure, each with a single warning whose
    // caption differs from the success message.
    for (const QByteArray &answer : {QByteArray("0\r\n"), QByteArray(""), QByteArray("<html>")}) {
        m_prompt.clear();
        m_server.setAnswer(Endpoint::NeedHelp, answer);
        EXPECT_FALSE(SendHelpRequest(m_options, h, m_prompt));
        ASSERT_EQ(m_prompt.messages().size(), 1u);
        EXPECT_EQ(m_prompt.messages()[0].text, failed);
        EXPECT_EQ(m_prompt.messages()[0].caption, QStringLiteral("Сообщение"));
        EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Warning);
    }
}

// The order is contact, storage number, register number, document number, date and time, total,
// fiscal sign, organisation, address and INN, then one tab-separated line per item with a trailing
// tab.
TEST(ECheck, LinesOfTheRequest)
{
    ECheckRequest r = sampleECheck();
    const QStringList expected = {
        "buyer@mail.ru",
        "9960440300112233",
        "00106107654321",
        "145",
        "20260305T0907",
        "257,50",
        "3520147188",
        QStringLiteral("ООО \"Аптека\""),
        QStringLiteral("г. Тула, ул. Мира, 1"),
        "7701234567",
        QStringLiteral("Аспирин 500мг №10\t1,001\t12,35\t12,36\t"),
        QStringLiteral("Но-шпа 40мг №24(2/24)\t2,000\t10,01\t20,02\t"),
    };
    EXPECT_EQ(ECheckLines(r), expected);
    // Only the total at index 5 is affected by the decimal point in this sample.
    r.decimalPoint = QStringLiteral(".");
    EXPECT_EQ(ECheckLines(r).at(5), "257.50");
}

TEST_F(ServerRequests, ECheckIsPostedAndReported)
{
    const ECheckRequest r = sampleECheck();
    EXPECT_TRUE(SendECheckRequest(m_options, r, m_prompt));

    const auto req = m_server.lastRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.path, "/client_scripts/version11/send_echeck_v2.php");
    // The query carries the user code trimmed, plus the point, document number and register number
    // taken from the receipt.
    EXPECT_EQ(req.query, (QList<QPair<QByteArray, QByteArray>>{{"user_code", "0123456789"},
                                                               {"point_id", "12"},
                                                               {"doc_num", "145"},
                                                               {"num_kkm", "00106107654321"}}));
    ASSERT_EQ(req.parts.size(), 1u); // no line has the form name=value
    EXPECT_EQ(req.parts[0].name, "UploadData");
    // The part must equal MakeUploadPayload over ECheckLines of the same receipt, so this ties the
    // posting to the line builder tested above.
    EXPECT_EQ(req.parts[0].content, MakeUploadPayload(ECheckLines(r)));
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].text,
              QStringLiteral("Запрос на отправку чека успешно подготовлен. \r\n"
                             "В ближайшее время чек будет отправлен покупателю"));

    // A contact that looks like name=value also goes as a field.
    ECheckRequest odd = sampleECheck();
    odd.contact = QStringLiteral("phone=+79001234567");
    m_prompt.clear();
    // A first line with blanks around "1" is still accepted.
    m_server.setAnswer(Endpoint::SendECheck, " 1 \r\n");
    EXPECT_TRUE(SendECheckRequest(m_options, odd, m_prompt));
    const auto oddReq = m_server.lastRequest();
    // The name=value contact is split at '=' and sent as a second part after UploadData.
    ASSERT_EQ(oddReq.parts.size(), 2u);
    EXPECT_EQ(oddReq.parts[1].name, "phone");
    EXPECT_EQ(oddReq.parts[1].content, "+79001234567");

    const QString failed = QStringLiteral("Ошибка формирования запроса на электронный чек. \r\n"
                                          "Повторите запрос чуть попозже вручную пожалуйста.");
    // "<html>1" is refused like "0" and an empty body, so the "1" must stand alone on the first
    // line.
    for (const QByteArray &answer : {QByteArray("0"), QByteArray(""), QByteArray("<html>1")}) {
        m_prompt.clear();
        m_server.setAnswer(Endpoint::SendECheck, answer);
        EXPECT_FALSE(SendECheckRequest(m_options, r, m_prompt));
        ASSERT_EQ(m_prompt.messages().size(), 1u);
        EXPECT_EQ(m_prompt.messages()[0].text, failed);
    }
    m_prompt.clear();
    m_server.setAnswer(Endpoint::SendECheck, "1");
    m_server.setFailure(Failure::NoAnswer);
    // The connect timeout is cut to 300 ms for this case only; with no answer the call must return
    // false and show the same failure message as a bad answer.
    m_options.connectTimeoutMs = 300;
    EXPECT_FALSE(SendECheckRequest(m_options, r, m_prompt));
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].text, failed);
}
