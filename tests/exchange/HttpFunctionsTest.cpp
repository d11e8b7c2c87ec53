/*
 * Exercises the exchange's HTTP helpers against a local TestExchangeServer and TestProxy:
 * multipart bodies and boundaries, splitting answers into lines, file posts with form fields,
 * plain and streamed GETs, size limits, failures, time-outs, proxy use and calls from several
 * threads. Each test starts its own server on a local port and builds URLs from its base address
 * plus ServerPaths constants. fastOptions shortens the time-outs so failing cases end quickly, and
 * tests that probe time-outs override single fields. Results are checked both from the caller's
 * side (return value, answer, lines, body) and from what the server or proxy recorded.
 */
#include "exchange/HttpFunctions.h"
#include "exchange/ServerRequests.h"

#include "common/CodePage.h"
#include "support/TestExchangeServer.h"
#include "support/TestProxy.h"

#include "PrintQt.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

using Failure = TestExchangeServer::Failure;
using Endpoint = TestExchangeServer::Endpoint;

namespace {

// Sets a 2 s connect time-out and 5 s request and download time-outs; any option not set here
// keeps its default.
HttpOptions fastOptions()
{
    HttpOptions o;
    o.connectTimeoutMs = 2000;
    o.requestTimeoutMs = 5000;
    o.downloadTimeoutMs = 5000;
    return o;
}

QString url(const TestExchangeServer &server, const char *path)
{
    return server.baseUrl() + QLatin1String(path);
}

} // namespace

TEST(Multipart, BodyIsWrittenByteForByte)
{
    // The arguments are the boundary, the file part's field and file name, the form fields as
    // name=value texts, and the file bytes.
    const QByteArray body = BuildMultipartBody(
        "0A1B2C3D_cash_form_boundary", QStringLiteral("UploadData"), QStringLiteral("UploadData"),
        {QStringLiteral("user=кассир"), QStringLiteral("no equals sign"), QStringLiteral("=x"),
         QStringLiteral("sum=1=2"), QString()},
        QByteArray("\xD0\x90\x01\r\n", 5));
    // The file part comes first. "no equals sign", "=x" and the empty string give no part.
    // "sum=1=2" splits at the first '=' into name sum and value 1=2. The last boundary ends with
    // "--".
    const QByteArray expected =
        "--0A1B2C3D_cash_form_boundary\r\n"
        "content-disposition: form-data; name=\"UploadData\"; filename=\"UploadData\"\r\n"
        "Content-Type: Application/octet-string\r\n"
        "\r\n"
        "\xD0\x90\x01\r\n"
        "\r\n--0A1B2C3D_cash_form_boundary\r\n"
        "Content-Disposition: form-data; name=\"user\"\r\n"
        "\r\n"
        "\xEA\xE0\xF1\xF1\xE8\xF0"
        "\r\n--0A1B2C3D_cash_form_boundary\r\n"
        "Content-Disposition: form-data; name=\"sum\"\r\n"
        "\r\n"
        "1=2"
        "\r\n--0A1B2C3D_cash_form_boundary--\r\n";
    EXPECT_EQ(body, expected);
    // The content type joins the media type and the boundary with a comma.
    EXPECT_EQ(MultipartContentType("0A1B2C3D_cash_form_boundary"),
              "multipart/form-data, boundary=0A1B2C3D_cash_form_boundary");
}

TEST(Multipart, BoundaryIsEightHexDigitsAndASuffix)
{
    // Eight uppercase hexadecimal digits, then one or more letters or underscores.
    const QRegularExpression form(QStringLiteral("^([0-9A-F]{8})[A-Za-z_]+$"));
    const QByteArray first = MakeBoundary();
    const auto m = form.match(QString::fromLatin1(first));
    ASSERT_TRUE(m.hasMatch()) << first.constData();
    // Read as a number, the hex prefix stays below 2147483647.
    EXPECT_LT(m.captured(1).toUInt(nullptr, 16), 2147483647u);
    // Two calls give different boundaries.
    EXPECT_NE(MakeBoundary(), first);
}

TEST(Answer, LinesOfAnyBody)
{
    struct Case
    {
        const char *what;
        QByteArray body;
        QStringList lines;
    };
    const Case cases[] = {
        {"empty", "", {}},
        {"no line end", "1", {"1"}},
        {"CR LF", "VersionList\r\nCash57=845\r\n", {"VersionList", "Cash57=845"}},
        {"LF and CR", "a\nb\rc", {"a", "b", "c"}},
        {"empty lines kept", "\r\n\r\nx", {"", "", "x"}},
        {"Windows-1251", "\xCE\xEA\r\n", {QStringLiteral("Ок")}},
        {"UTF-8", "\xD0\x9E\xD0\xBA", {QStringLiteral("Ок")}},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" "1\r\n", {"1"}},
        {"cut off mid-line", "6F9619FF-8B86", {"6F9619FF-8B86"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnswerLines(c.body), c.lines) << c.what;

    // i*37 with the low 8 bits over 1024 steps covers every byte value, since 37 is odd. The lines
    // need not mean anything; the call must still return some.
    QByteArray junk;
    for (int i = 0; i < 1024; ++i)
        junk += char((i * 37) & 0xFF);
    EXPECT_FALSE(AnswerLines(junk).isEmpty());
    // An empty list gives an empty string, and the first line comes back with spaces and tabs
    // trimmed.
    EXPECT_EQ(FirstAnswerLine({}), QString());
    EXPECT_EQ(FirstAnswerLine({" 1 \t", "x"}), QStringLiteral("1"));
}

TEST(Upload, PayloadIsUtf8WithCrLfAfterEveryLine)
{
    EXPECT_EQ(MakeUploadPayload({QStringLiteral("Аптека\t12"), QStringLiteral("x")}),
              QStringLiteral("Аптека\t12\r\nx\r\n").toUtf8());
    // An empty list gives no bytes at all, not a lone CR LF.
    EXPECT_EQ(MakeUploadPayload({}), QByteArray());
}

TEST(HttpPostFile, ServerDecodesTheSameBytesAndFieldsInOrder)
{
    TestExchangeServer server;
    // A Windows-1251 list as the exchange reads it from the database.
    const QStringList list = {CodePage::fromCp1251("\xC0\xF1\xEF\xE8\xF0\xE8\xED\t1\t25"),
                              QStringLiteral("Но-шпа №24\t2")};
    const QByteArray payload = MakeUploadPayload(list);
    // The answer starts as "old" so the test sees it replaced by the server's answer rather than
    // appended to.
    QByteArray answer = "old";
    ASSERT_TRUE(HttpPostFile(fastOptions(), url(server, ServerPaths::SendECheck),
                             QStringLiteral("UploadData"), QStringLiteral("UploadData"), answer,
                             {QStringLiteral("b=2"), QStringLiteral("skipped"),
                              QStringLiteral("a=Один"), QStringLiteral("c=")},
                             payload));
    EXPECT_EQ(answer, "1\r\n");

    const auto req = server.lastRequest();
    EXPECT_EQ(req.method, "POST");
    EXPECT_TRUE(req.header("Content-Type").startsWith("multipart/form-data, boundary="))
        << req.header("Content-Type").constData();
    // One file part plus the three named fields, in the order they were given.
    ASSERT_EQ(req.parts.size(), 4u);
    EXPECT_EQ(req.parts[0].name, "UploadData");
    EXPECT_EQ(req.parts[0].fileName, "UploadData");
    EXPECT_EQ(req.parts[0].contentType, "Application/octet-string");
    EXPECT_EQ(req.parts[0].content, payload);
    // Decoding the file part as UTF-8 gives the joined list back, so the text read through
    // CodePage goes out as UTF-8.
    EXPECT_EQ(QString::fromUtf8(req.parts[0].content), list.join("\r\n") + "\r\n");
    const QList<QByteArray> names = {req.parts[1].name, req.parts[2].name, req.parts[3].name};
    EXPECT_EQ(names, (QList<QByteArray>{"b", "a", "c"}));
    EXPECT_EQ(req.parts[1].content, "2");
    // The field's bytes give "Один" only when decoded from Windows-1251, so form fields are not
    // sent as UTF-8.
    EXPECT_EQ(CodePage::fromCp1251(req.parts[2].content), QStringLiteral("Один"));
    EXPECT_EQ(req.parts[3].content, "");
}

TEST(HttpPostFile, FieldsWithoutNameSendOnlyTheFile)
{
    TestExchangeServer server;
    QByteArray answer;
    ASSERT_TRUE(HttpPostFile(fastOptions(), url(server, ServerPaths::UploadBalances),
                             "UploadData", "UploadData", answer,
                             {QStringLiteral("contact@mail"), QStringLiteral("=1"), QString()},
                             "x\r\n"));
    const auto req = server.lastRequest();
    ASSERT_EQ(req.parts.size(), 1u);
    EXPECT_EQ(req.parts[0].content, "x\r\n");
}

TEST(HttpGet, LinesAndStream)
{
    TestExchangeServer server;
    QStringList lines;
    ASSERT_TRUE(HttpGetLines(fastOptions(),
                             url(server, ServerPaths::UpdateExe) + "?operation=VersionList",
                             lines));
    EXPECT_EQ(lines, (QStringList{"VersionList", "Cash57=845", "Cash55=812"}));

    // The body starts out longer than nothing so the test sees it replaced rather than appended
    // to.
    QByteArray body = "previous content that is longer than nothing";
    ASSERT_TRUE(HttpGetStream(fastOptions(),
                              url(server, ServerPaths::UpdateExe) + "?operation=getUpdate", body));
    EXPECT_EQ(body, TestExchangeServer::defaultUpdateArchive());
    EXPECT_GT(body.size(), 30000);
}

// A download past the mark fails and leaves the body as it was; one of exactly
// the mark's size comes whole.
TEST(HttpGet, StreamLargerThanTheMarkFails)
{
    struct Case
    {
        const char *what;
        qint64 size;
        qint64 mark;
        bool ok;
    };
    // Each case sets its own answer size and mark. The last case requires the default
    // maxDownloadBytes to be at least 30 MB.
    const qint64 mb = 1024 * 1024;
    const Case cases[] = {
        {"exactly the mark", mb, mb, true},
        {"one byte over", mb + 1, mb, false},
        {"30 MB against 1 MB", 30 * mb, mb, false},
        {"30 MB within the default mark", 30 * mb, HttpOptions().maxDownloadBytes, true},
    };
    TestExchangeServer server;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray answer(c.size, 'z');
        answer[0] = 'P';
        server.setAnswer(Endpoint::Update, answer);
        HttpOptions o = fastOptions();
        o.maxDownloadBytes = c.mark;
        // The body starts as "kept" and must keep that value whenever the call fails.
        QByteArray body = "kept";
        EXPECT_EQ(HttpGetStream(o, url(server, ServerPaths::UpdateExe) + "?operation=getUpdate",
                                body),
                  c.ok);
        EXPECT_EQ(body, c.ok ? answer : QByteArray("kept"));
    }
}

// Every way a request can fail leaves the list and the stream as they were,
// gives an empty POST answer and returns within its time-out.
TEST(HttpFailures, LeaveResultsAloneAndEndInTime)
{
    struct Case
    {
        const char *what;
        Failure failure;
        int delayMs;
        int connectTimeoutMs;
        int requestTimeoutMs;
        int maxMs;
    };
    // maxMs bounds each call: a server that never answers must fail within 2 s with a 300 ms
    // connect time-out, and a trickle at 100 ms steps past a 700 ms total must end within 2.5 s.
    const Case cases[] = {
        {"error page with status 500", Failure::ServerError, 0, 2000, 5000, 2000},
        {"server never answers", Failure::NoAnswer, 0, 300, 5000, 2000},
        {"answer later than the connect time-out", Failure::Slow, 3000, 300, 5000, 2000},
        {"answer trickling past the total time-out", Failure::Trickle, 100, 300, 700, 2500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TestExchangeServer server;
        server.setFailure(c.failure, c.delayMs);
        server.setAnswer(Endpoint::VersionList, "VersionList\r\n" + QByteArray(200, 'x'));
        server.setAnswer(Endpoint::UploadBalances, "1\r\n" + QByteArray(200, ' '));
        HttpOptions o;
        o.connectTimeoutMs = c.connectTimeoutMs;
        o.requestTimeoutMs = c.requestTimeoutMs;
        // The download time-out follows the request time-out, so the streamed GET meets the same
        // bound.
        o.downloadTimeoutMs = c.requestTimeoutMs;

        // The three calls each check that their own result is untouched: the lines and the stream
        // keep "kept", and the POST answer is emptied rather than left "stale".
        const std::function<bool()> calls[] = {
            [&] {
                QStringList lines = {"kept"};
                const bool ok = HttpGetLines(
                    o, url(server, ServerPaths::UpdateExe) + "?operation=VersionList", lines);
                EXPECT_EQ(lines, QStringList{"kept"});
                return ok;
            },
            [&] {
                QByteArray body = "kept";
                const bool ok = HttpGetStream(
                    o, url(server, ServerPaths::UpdateExe) + "?operation=VersionList", body);
                EXPECT_EQ(body, "kept");
                return ok;
            },
            [&] {
                QByteArray answer = "stale";
                const bool ok = HttpPostFile(o, url(server, ServerPaths::UploadBalances),
                                             "UploadData", "UploadData", answer, {}, "x");
                EXPECT_TRUE(answer.isEmpty());
                return ok;
            },
        };
        for (const auto &call : calls) {
            QElapsedTimer timer;
            timer.start();
            EXPECT_FALSE(call());
            EXPECT_LT(timer.elapsed(), c.maxMs);
        }
        // Each case's server saw exactly three requests, one per call, so a failed call is not
        // retried.
        EXPECT_EQ(server.requestCount(), 3u);
    }
}

// An answer that keeps flowing for longer than the connect time-out is not cut.
TEST(HttpFailures, SlowAnswerWithinTotalTimeOutArrives)
{
    TestExchangeServer server;
    // The answer trickles in 20 ms steps for longer than the 300 ms connect time-out but well
    // within the 5 s request time-out, which lets the run pass 600 ms and still succeed.
    server.setFailure(Failure::Trickle, 20);
    HttpOptions o = fastOptions();
    o.connectTimeoutMs = 300;
    QElapsedTimer timer;
    timer.start();
    QStringList lines;
    ASSERT_TRUE(HttpGetLines(o, url(server, ServerPaths::RegisterDb), lines));
    EXPECT_EQ(lines, QStringList{TestExchangeServer::DefaultGuid});
    EXPECT_GT(timer.elapsed(), 600);
}

TEST(HttpFailures, NoServerOrBadAddressFailsAtOnce)
{
    // The port comes from a server destroyed at the end of the inner scope, so nothing listens on
    // it.
    int closedPort = 0;
    {
        TestExchangeServer gone;
        closedPort = gone.port();
    }
    // A closed port, text that is not a URL, a scheme other than HTTP, and an empty address.
    const QString addresses[] = {
        QStringLiteral("http://127.0.0.1:%1/x").arg(closedPort),
        QStringLiteral("not a url"),
        QStringLiteral("ftp://127.0.0.1/x"),
        QString(),
    };
    for (const QString &address : addresses) {
        QElapsedTimer timer;
        timer.start();
        QStringList lines = {"kept"};
        EXPECT_FALSE(HttpGetLines(fastOptions(), address, lines)) << address.toStdString();
        EXPECT_EQ(lines, QStringList{"kept"});
        QByteArray answer = "stale";
        EXPECT_FALSE(HttpPostFile(fastOptions(), address, "UploadData", "UploadData", answer, {},
                                  "x"));
        EXPECT_TRUE(answer.isEmpty());
        // 1.5 s is below the 2 s connect time-out, so these failures cannot come from waiting for
        // that time-out.
        EXPECT_LT(timer.elapsed(), 1500) << address.toStdString();
    }
}

TEST(Proxy, GetAndPostGoThroughTheProxyWithItsCredentials)
{
    TestExchangeServer server;
    // The password contains '@' and ':', so the credentials must reach the proxy without breaking
    // up at those characters.
    TestProxy proxy("kassa", "p@ss:w0rd");
    HttpOptions o = fastOptions();
    o.useProxy = true;
    o.proxyHost = QStringLiteral("127.0.0.1");
    o.proxyPort = proxy.port();
    o.proxyUser = QStringLiteral("kassa");
    o.proxyPassword = QStringLiteral("p@ss:w0rd");

    QStringList lines;
    ASSERT_TRUE(HttpGetLines(o, url(server, ServerPaths::RegisterDb) + "?guid=REGISTER", lines));
    EXPECT_EQ(lines, QStringList{TestExchangeServer::DefaultGuid});
    QByteArray answer;
    ASSERT_TRUE(HttpPostFile(o, url(server, ServerPaths::UploadDocuments), "UploadData",
                             "UploadData", answer, {"k=v"}, "payload"));
    EXPECT_EQ(answer, "1\r\n");

    // Only forwarded requests count; the proxy may also record other requests.
    std::vector<TestProxy::Seen> forwarded;
    for (const auto &s : proxy.seen()) {
        if (s.forwarded)
            forwarded.push_back(s);
    }
    ASSERT_EQ(forwarded.size(), 2u);
    for (const auto &s : forwarded) {
        EXPECT_EQ(s.user, "kassa");
        EXPECT_EQ(s.password, "p@ss:w0rd");
    }
    EXPECT_EQ(forwarded[0].method, "GET");
    // The proxy sees the full target with its query.
    EXPECT_TRUE(forwarded[0].target.endsWith("/register_db.php?guid=REGISTER"));
    EXPECT_EQ(forwarded[1].method, "POST");

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].queryValue("guid"), "REGISTER");
    // Two parts: the file and the field k=v.
    ASSERT_EQ(requests[1].parts.size(), 2u);
    EXPECT_EQ(requests[1].parts[0].content, "payload");
    // The proxy's authorization header is not passed on to the server.
    EXPECT_TRUE(requests[1].header("Proxy-Authorization").isNull());
}

TEST(Proxy, WrongPasswordOrRefusingProxyFailsWithoutHanging)
{
    TestExchangeServer server;
    TestProxy proxy("kassa", "right");
    int refusingPort = 0;
    {
        // As with the closed server port, the destroyed proxy leaves a port on which connections
        // are refused.
        TestProxy gone("", "");
        refusingPort = gone.port();
    }
    struct Case
    {
        const char *what;
        int port;
        const char *password;
    };
    const Case cases[] = {{"wrong password", proxy.port(), "wrong"},
                          {"proxy refuses connections", refusingPort, "right"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        HttpOptions o = fastOptions();
        o.useProxy = true;
        o.proxyHost = QStringLiteral("127.0.0.1");
        o.proxyPort = c.port;
        o.proxyUser = QStringLiteral("kassa");
        o.proxyPassword = QString::fromLatin1(c.password);
        QElapsedTimer timer;
        timer.start();
        QStringList lines;
        EXPECT_FALSE(HttpGetLines(o, url(server, ServerPaths::RegisterDb), lines));
        QByteArray answer;
        EXPECT_FALSE(HttpPostFile(o, url(server, ServerPaths::UploadDocuments), "UploadData",
                                  "UploadData", answer, {}, "x"));
        EXPECT_LT(timer.elapsed(), 1500);
    }
    // Neither case reaches the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST(Proxy, SwitchedOffMeansNoProxy)
{
    TestExchangeServer server;
    TestProxy proxy("", "");
    HttpOptions o = fastOptions();
    o.useProxy = false;
    o.proxyHost = QStringLiteral("127.0.0.1");
    // Proxy host and port are set, but with useProxy off the request goes straight to the server
    // and the proxy records nothing.
    o.proxyPort = proxy.port();
    QStringList lines;
    ASSERT_TRUE(HttpGetLines(o, url(server, ServerPaths::RegisterDb), lines));
    EXPECT_TRUE(proxy.seen().empty());
    EXPECT_EQ(server.requestCount(), 1u);
}

// The exchange and update threads call the functions while the interface
// thread does too.
TEST(HttpThreads, ConcurrentCallsFromSeveralThreads)
{
    TestExchangeServer server;
    // Each answer is delayed by 30 ms, so calls from different threads overlap.
    server.setFailure(Failure::Slow, 30);
    const HttpOptions o = fastOptions();
    std::atomic<int> succeeded{0};
    // Each worker runs five rounds of one GET and one POST, counting each call that succeeds with
    // the expected answer.
    const auto work = [&](int n) {
        for (int i = 0; i < 5; ++i) {
            QStringList lines;
            QByteArray answer;
            if (HttpGetLines(o, url(server, ServerPaths::RegisterDb) + "?n=" + QString::number(n),
                             lines)
                && lines == QStringList{TestExchangeServer::DefaultGuid})
                ++succeeded;
            if (HttpPostFile(o, url(server, ServerPaths::UploadDocuments), "UploadData",
                             "UploadData", answer, {}, QByteArray::number(n))
                && answer == "1\r\n")
                ++succeeded;
        }
    };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int n = 0; n < 4; ++n) {
        threads.emplace_back(QThread::create(work, n));
        threads.back()->start();
    }
    // The test thread works as a fifth worker: 5 workers × 5 rounds × 2 calls gives the 50
    // successes and 50 requests expected.
    work(4);
    for (auto &t : threads)
        EXPECT_TRUE(t->wait(20000));
    EXPECT_EQ(succeeded.load(), 50);
    EXPECT_EQ(server.requestCount(), 50u);
}
