#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>
#include <vector>

// The vendor's exchange server for tests: an HTTP server on 127.0.0.1 and a
// free port that answers every endpoint the terminal uses, records every
// request it gets and can be told to misbehave.
class TestExchangeServer
{
public:
    enum class Endpoint {
        RegisterDb,      // GET  register_db.php: the database GUID
        UploadDocuments, // POST upload_save_v8.php: "1"
        UploadBalances,  // POST upload_save_balance_v4.php: "1"
        SendECheck,      // POST send_echeck_v2.php: "1"
        VersionList,     // GET  update_exe.php?operation=VersionList
        Update,          // GET  update_exe.php?operation=getUpdate: a zip with "cash.exe"
        NeedHelp,        // GET  need_help.php: a request number
        CodesCheck,      // POST /api/v4/true-api/codes/check of the marking system: JSON
        UpdateSignature, // GET  update_exe.php?operation=getUpdateSign: empty until set
    };

    enum class Failure {
        None,
        NoAnswer,       // takes the request and never answers while the server lives
        WrongFirstLine, // an HTML page with status 200 instead of the answer
        ServerError,    // status 500 with an HTML page
        Slow,           // the right answer after delayMs
        Trickle,        // the right answer, one byte every delayMs
        Truncated,      // half of the right answer, then the connection closes
    };

    struct Part
    {
        QByteArray name;
        QByteArray fileName;
        QByteArray contentType;
        QByteArray content;
    };

    struct Request
    {
        QByteArray method;
        QByteArray path;
        QByteArray target; // path and query as they came
        QList<QPair<QByteArray, QByteArray>> query;   // in order, percent-decoded
        QList<QPair<QByteArray, QByteArray>> headers; // in order
        QByteArray body;          // a body that is not multipart
        std::vector<Part> parts;  // multipart parts in order

        // The first value of a query key (percent-decoded bytes); isNull when absent.
        QByteArray queryValue(const QByteArray &key) const;
        // The same, read as Windows-1251 text.
        QString queryText(const QByteArray &key) const;
        QList<QByteArray> queryKeys() const;
        // A header by name, whatever its case; isNull when absent.
        QByteArray header(const QByteArray &name) const;
    };

    static constexpr const char *DefaultGuid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

    TestExchangeServer();
    ~TestExchangeServer();
    TestExchangeServer(const TestExchangeServer &) = delete;
    TestExchangeServer &operator=(const TestExchangeServer &) = delete;

    int port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // Replaces the answer body of an endpoint (junk, a cut-off line, ...).
    void setAnswer(Endpoint endpoint, const QByteArray &body);
    void setFailure(Failure failure, int delayMs = 0);

    std::vector<Request> requests() const;
    size_t requestCount() const;
    // The last request; a default Request when there was none.
    Request lastRequest() const;
    void clearRequests();

    // A zip archive of the given entries, stored uncompressed.
    static QByteArray makeZip(const QList<QPair<QString, QByteArray>> &entries);
    // The default update: a zip holding "cash.exe" of 40000 bytes.
    static QByteArray defaultUpdateArchive();
    static QByteArray defaultUpdateExe();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
