/*
 * Runs a local HTTP server that imitates the exchange endpoints for tests. Each route handler
 * first records the request into a shared list, then `answer` takes the stored body for the
 * endpoint and applies the failure mode currently set. All mutable state (recorded requests,
 * answer bodies, failure, delay and the stopping flag) lives in Impl behind one mutex, so a test
 * can change answers or read requests while pool threads serve. The constructor registers the
 * routes, binds a free loopback port and waits until the listener thread runs. The destructor
 * raises `stopping` and wakes the condition variable before stopping the server, which releases
 * handlers held in NoAnswer, Slow or Trickle.
 */
#include "TestExchangeServer.h"

#include "common/CodePage.h"

#include <httplib.h>
#include <zip.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

using Endpoint = TestExchangeServer::Endpoint;
using Failure = TestExchangeServer::Failure;

namespace {

// Used both for WrongFirstLine, where the status stays at httplib's default 200, and for
// ServerError with status 500.
const char kErrorPage[] = "<html><head><title>500 Internal Server Error</title></head>"
                          "<body><h1>Internal Server Error</h1></body></html>\r\n";

// Copies with the explicit length, so embedded NUL bytes survive the conversion.
QByteArray bytes(const std::string &s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

// Takes everything after the first '?', splits it on '&' and skips empty pieces; a piece without
// '=' becomes a key with an empty value. For example "x?a=1&&b" gives (a, 1) and (b, ""). Keys and
// values are percent-decoded, and '+' is left as it is.
QList<QPair<QByteArray, QByteArray>> parseQuery(const std::string &target)
{
    QList<QPair<QByteArray, QByteArray>> out;
    const auto q = target.find('?');
    if (q == std::string::npos)
        return out;
    const QByteArray query = bytes(target.substr(q + 1));
    for (const QByteArray &pair : query.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        const QByteArray key = eq < 0 ? pair : pair.left(eq);
        // QByteArray("") is empty but not null, so queryValue can tell a key given without a value
        // from an absent key, which yields a null array.
        const QByteArray value = eq < 0 ? QByteArray("") : pair.mid(eq + 1);
        out.append({QByteArray::fromPercentEncoding(key), QByteArray::fromPercentEncoding(value)});
    }
    return out;
}

} // namespace

struct TestExchangeServer::Impl
{
    httplib::Server server;
    std::thread thread;
    int port = 0;

    // Guards every field below. Handlers, the test thread and the destructor all reach these
    // fields concurrently.
    mutable std::mutex mutex;
    // Notified only by the destructor; pause and the NoAnswer case wait on it.
    std::condition_variable wake;
    bool stopping = false;
    std::vector<Request> requests;
    std::map<Endpoint, QByteArray> answers;
    Failure failure = Failure::None;
    int delayMs = 0;

    // Sleeps unless the server is going away; false when it is.
    bool pause(int ms)
    {
        // wait_for with a predicate returns the predicate's value, so the result is true only when
        // the full delay passed with `stopping` still false.
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
    }

    // Copies the request and appends it under the lock, then returns the copy so the caller can
    // read its query without holding the mutex.
    Request record(const httplib::Request &req, QByteArray body, std::vector<Part> parts)
    {
        Request r;
        r.method = bytes(req.method);
        r.path = bytes(req.path);
        r.target = bytes(req.target);
        r.query = parseQuery(req.target);
        for (const auto &[name, value] : req.headers)
            r.headers.append({bytes(name), bytes(value)});
        r.body = std::move(body);
        r.parts = std::move(parts);
        std::lock_guard lock(mutex);
        requests.push_back(r);
        return r;
    }

    // Takes a snapshot of the failure mode, delay and body under the lock and answers outside it,
    // so a slow answer never blocks setAnswer, setFailure or the request getters.
    // `answers[*endpoint]` inserts an empty body for an endpoint that has none, which is why
    // UpdateSignature answers empty until it is set.
    void answer(std::optional<Endpoint> endpoint, httplib::Response &res)
    {
        Failure f;
        int delay;
        QByteArray body;
        {
            std::lock_guard lock(mutex);
            f = failure;
            delay = delayMs;
            if (endpoint)
                body = answers[*endpoint];
        }
        // Unknown routes and unknown update operations get 404 whatever failure mode is set.
        if (!endpoint) {
            res.status = 404;
            res.set_content("<html><body>Not Found</body></html>", "text/html");
            return;
        }
        // The content type is chosen per endpoint and is kept even for the streamed Trickle and
        // Truncated answers.
        const std::string type = endpoint == Endpoint::Update ? "application/zip"
                                 : endpoint == Endpoint::UpdateSignature
                                     ? "application/octet-stream"
                                     : "text/plain; charset=windows-1251";
        switch (f) {
        case Failure::None:
            break;
        // Keeps the pool thread busy until the server is destroyed, and only then ends with 503.
        // The 16-thread pool lets several such requests wait at once.
        case Failure::NoAnswer: {
            std::unique_lock lock(mutex);
            wake.wait(lock, [&] { return stopping; });
            res.status = 503;
            return;
        }
        case Failure::WrongFirstLine:
            res.set_content(kErrorPage, "text/html");
            return;
        case Failure::ServerError:
            res.status = 500;
            res.set_content(kErrorPage, "text/html");
            return;
        // After the delay it breaks out of the switch to the normal full answer at the end; if the
        // server is shutting down it gives 503 instead.
        case Failure::Slow:
            if (!pause(delay)) {
                res.status = 503;
                return;
            }
            break;
        // The provider announces the full length and is called again with a growing offset,
        // writing one byte per call after each delay. A 3-byte body "1\r\n" with delayMs 100
        // therefore takes about 300 ms. The body is captured by value, so a later setAnswer does
        // not change a stream already under way.
        case Failure::Trickle:
            res.set_content_provider(
                size_t(body.size()), type,
                [this, body, delay](size_t offset, size_t, httplib::DataSink &sink) {
                    if (!pause(delay))
                        return false;
                    return sink.write(body.constData() + offset, 1);
                });
            return;
        // With "1\r\n" (3 bytes) it announces 19 bytes and writes 3/2 = 1 byte on the first call.
        // The second call, at a nonzero offset, returns false and ends the connection short.
        case Failure::Truncated:
            // Announces the whole length and closes after half of it.
            res.set_content_provider(
                size_t(body.size()) + 16, type,
                [body](size_t offset, size_t, httplib::DataSink &sink) {
                    if (offset > 0)
                        return false;
                    return sink.write(body.constData(), size_t(body.size() / 2));
                });
            return;
        }
        res.set_content(body.constData(), size_t(body.size()), type);
    }

    // The VersionList route serves all of update_exe.php and chooses the endpoint by its
    // `operation` query value; any other operation falls to nullopt and so to 404.
    void get(Endpoint endpoint, const std::string &pattern)
    {
        server.Get(pattern, [this, endpoint](const httplib::Request &req, httplib::Response &res) {
            const Request r = record(req, {}, {});
            std::optional<Endpoint> e = endpoint;
            if (endpoint == Endpoint::VersionList) {
                const QByteArray op = r.queryValue("operation");
                e = op == "VersionList"   ? std::optional(Endpoint::VersionList)
                    : op == "getUpdate"   ? std::optional(Endpoint::Update)
                    : op == "getUpdateSign" ? std::optional(Endpoint::UpdateSignature)
                                            : std::nullopt;
            }
            answer(e, res);
        });
    }

    // Registered with a content reader, so the body is streamed in. Multipart data starts a new
    // Part for each header callback, and each content callback appends to the newest part. Any
    // other body is gathered into one array.
    void post(Endpoint endpoint, const std::string &pattern)
    {
        server.Post(pattern, [this, endpoint](const httplib::Request &req, httplib::Response &res,
                                              const httplib::ContentReader &reader) {
            QByteArray body;
            std::vector<Part> parts;
            if (req.is_multipart_form_data()) {
                reader(
                    [&](const httplib::MultipartFormData &file) {
                        parts.push_back({bytes(file.name), bytes(file.filename),
                                         bytes(file.content_type), {}});
                        return true;
                    },
                    [&](const char *data, size_t n) {
                        parts.back().content.append(data, qsizetype(n));
                        return true;
                    });
            } else {
                reader([&](const char *data, size_t n) {
                    body.append(data, qsizetype(n));
                    return true;
                });
            }
            // Recorded only after the whole body is read, so the Request holds the complete body
            // or parts.
            record(req, body, std::move(parts));
            answer(endpoint, res);
        });
    }
};

// The default answers make every endpoint succeed until a test replaces one with setAnswer.
TestExchangeServer::TestExchangeServer() : m_impl(std::make_unique<Impl>())
{
    Impl &d = *m_impl;
    d.answers[Endpoint::RegisterDb] = QByteArray(DefaultGuid) + "\r\n";
    d.answers[Endpoint::UploadDocuments] = "1\r\n";
    d.answers[Endpoint::UploadBalances] = "1\r\n";
    d.answers[Endpoint::SendECheck] = "1\r\n";
    d.answers[Endpoint::VersionList] = "VersionList\r\nCash57=845\r\nCash55=812\r\n";
    d.answers[Endpoint::Update] = defaultUpdateArchive();
    d.answers[Endpoint::NeedHelp] = "17\r\n";
    d.answers[Endpoint::CodesCheck] = R"({"code":0,"description":"ok","codes":[]})";

    // Enough workers for requests that are kept waiting.
    d.server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // Idle keep-alive connections are dropped after one second, so they tie up pool workers only
    // briefly.
    d.server.set_keep_alive_timeout(1);
    // The patterns are regular expressions, which is why the dots are escaped.
    d.get(Endpoint::RegisterDb, R"(/client_scripts/version11/register_db\.php)");
    d.post(Endpoint::UploadDocuments, R"(/client_scripts/version11/upload_save_v8\.php)");
    d.post(Endpoint::UploadBalances, R"(/client_scripts/version11/upload_save_balance_v4\.php)");
    d.post(Endpoint::SendECheck, R"(/client_scripts/version11/send_echeck_v2\.php)");
    d.get(Endpoint::VersionList, R"(/client_scripts/version12/update_exe\.php)");
    d.get(Endpoint::NeedHelp, R"(/client_scripts/version12/need_help\.php)");
    d.post(Endpoint::CodesCheck, R"(/api/v4/true-api/codes/check)");
    // Anything else is recorded and answered 404.
    d.server.Get(".*", [&d](const httplib::Request &req, httplib::Response &res) {
        d.record(req, {}, {});
        d.answer(std::nullopt, res);
    });
    d.server.Post(".*", [&d](const httplib::Request &req, httplib::Response &res) {
        // A plain Post handler gets the body already read into req.body, unlike the content-reader
        // routes.
        d.record(req, bytes(req.body), {});
        d.answer(std::nullopt, res);
    });

    // bind_to_any_port returns the chosen port, or a negative value on failure; the wait loop
    // below is skipped in that case.
    d.port = d.server.bind_to_any_port("127.0.0.1");
    d.thread = std::thread([&d] { d.server.listen_after_bind(); });
    // Spins until the listener runs, so a request sent right after construction is not refused.
    while (d.port > 0 && !d.server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// `stopping` is set under the lock before notify_all, so no waiter can miss the wake-up. Waiting
// handlers then return and server.stop can finish before the join.
TestExchangeServer::~TestExchangeServer()
{
    Impl &d = *m_impl;
    {
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    d.wake.notify_all();
    d.server.stop();
    if (d.thread.joinable())
        d.thread.join();
}

int TestExchangeServer::port() const
{
    return m_impl->port;
}

QString TestExchangeServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_impl->port);
}

void TestExchangeServer::setAnswer(Endpoint endpoint, const QByteArray &body)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->answers[endpoint] = body;
}

// One mode applies to every endpoint until it is changed; delayMs matters only for Slow and
// Trickle.
void TestExchangeServer::setFailure(Failure failure, int delayMs)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->failure = failure;
    m_impl->delayMs = delayMs;
}

// Returns a copy taken under the lock, so handlers may keep recording while the caller iterates.
std::vector<TestExchangeServer::Request> TestExchangeServer::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

size_t TestExchangeServer::requestCount() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests.size();
}

TestExchangeServer::Request TestExchangeServer::lastRequest() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests.empty() ? Request() : m_impl->requests.back();
}

void TestExchangeServer::clearRequests()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->requests.clear();
}

// Linear search in request order; the first match wins when a key repeats.
QByteArray TestExchangeServer::Request::queryValue(const QByteArray &key) const
{
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return QByteArray();
}

// Decodes the raw percent-decoded bytes as Windows-1251 text.
QString TestExchangeServer::Request::queryText(const QByteArray &key) const
{
    return CodePage::fromCp1251(queryValue(key));
}

QList<QByteArray> TestExchangeServer::Request::queryKeys() const
{
    QList<QByteArray> keys;
    for (const auto &kv : query)
        keys << kv.first;
    return keys;
}

// Compared case-insensitively because HTTP header names are case-insensitive.
QByteArray TestExchangeServer::Request::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers) {
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QByteArray();
}

// Builds the archive in memory: an empty buffer source is opened as a zip with ZIP_TRUNCATE, and
// zip_source_keep keeps the buffer alive after zip_close drops the archive's reference. The buffer
// is then reopened and read whole. Any failure returns an empty array.
QByteArray TestExchangeServer::makeZip(const QList<QPair<QString, QByteArray>> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!buffer)
        return {};
    zip_t *archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(buffer);
        return {};
    }
    zip_source_keep(buffer);
    for (const auto &[name, content] : entries) {
        // The buffer does not own the content. It reads it at zip_close, which happens while
        // `entries` is still alive.
        zip_source_t *data = zip_source_buffer(archive, content.constData(),
                                               zip_uint64_t(content.size()), 0);
        const zip_int64_t index =
            zip_file_add(archive, name.toUtf8().constData(), data, ZIP_FL_ENC_UTF_8);
        // zip_file_add does not take the source on failure, so it is freed here; the failed entry
        // is left out of the archive.
        if (index < 0)
            zip_source_free(data);
        else
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    QByteArray out;
    if (zip_close(archive) != 0) {
        // zip_discard frees the archive when closing fails; `out` stays empty.
        zip_discard(archive);
    } else if (zip_source_open(buffer) == 0) {
        zip_stat_t st;
        if (zip_source_stat(buffer, &st) == 0) {
            out.resize(qsizetype(st.size));
            const zip_int64_t n = zip_source_read(buffer, out.data(), st.size);
            // Shrinks to the bytes actually read, or to zero on a read error.
            out.resize(n < 0 ? 0 : qsizetype(n));
        }
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return out;
}

QByteArray TestExchangeServer::defaultUpdateExe()
{
    // Incompressible and always the same.
    std::mt19937 random(845);
    QByteArray exe(40000, '\0');
    for (char &c : exe)
        c = char(random() & 0xFF);
    // Only the first two bytes are replaced with "MZ"; the size stays 40000.
    exe.replace(0, 2, "MZ");
    return exe;
}

QByteArray TestExchangeServer::defaultUpdateArchive()
{
    return makeZip({{QStringLiteral("cash.exe"), defaultUpdateExe()}});
}
