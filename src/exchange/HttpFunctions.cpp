/*
 * Blocking HTTP calls built on Qt's network classes, together with the multipart and line helpers
 * around them. exchange does one request with its own client and a local event loop, bounded by
 * two timers and an optional limit on the answer's size. perform reduces it to the body or
 * nothing; the public GET and POST calls pick the time-out and the limit. The helpers build the
 * multipart body and split an answer into lines.
 */
#include "HttpFunctions.h"

#include "common/CodePage.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace {

// Goes after the eight hex digits of the random part of a boundary.
const char kBoundarySuffix[] = "_cash_form_boundary";

QNetworkProxy proxyOf(const HttpOptions &options)
{
    // With the switch off no proxy is used at all, whatever the environment says.
    if (!options.useProxy || options.proxyHost.trimmed().isEmpty())
        return QNetworkProxy(QNetworkProxy::NoProxy);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, options.proxyHost.trimmed(),
                        quint16(options.proxyPort));
    // The password is set only together with a user name.
    if (!options.proxyUser.isEmpty()) {
        proxy.setUser(options.proxyUser);
        proxy.setPassword(options.proxyPassword);
    }
    return proxy;
}

// One request with its own client.
// maxBytes: the largest answer body taken, 0 for no mark.
HttpAnswer exchange(const HttpOptions &options, const QString &url, const QByteArray *postBody,
                    const QByteArray &contentType, const HttpHeaders &headers,
                    int totalTimeoutMs, qint64 maxBytes = 0)
{
    HttpAnswer answer;
    const QUrl qurl(url);
    const QString scheme = qurl.scheme().toLower();
    // A bad address, a missing host or any scheme but http or https is refused before any network
    // call, with status 0.
    if (!qurl.isValid() || qurl.host().isEmpty() || (scheme != "http" && scheme != "https")) {
        answer.error = QStringLiteral("Неверный адрес: %1").arg(url);
        return answer;
    }

    QNetworkAccessManager manager;
    manager.setProxy(proxyOf(options));
    QNetworkRequest request(qurl);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply *reply = nullptr;
    if (postBody) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        reply = manager.post(request, *postBody);
    } else {
        reply = manager.get(request);
    }

    QEventLoop loop;
    QTimer total;
    total.setSingleShot(true);
    // Bounds connecting, sending and waiting for the answer to begin; restarted
    // while the body goes out, stopped once the answer's headers are in (Qt
    // reports a chunked answer's progress only at its end, so from then on the
    // total time-out alone applies).
    QTimer connecting;
    connecting.setSingleShot(true);
    connecting.setInterval(options.connectTimeoutMs);
    bool timedOut = false;
    // Both timers abort through this lambda, so `timedOut` tells an abort for time apart from an
    // abort for size.
    auto abort = [reply, &timedOut] {
        timedOut = true;
        reply->abort();
    };
    QObject::connect(&total, &QTimer::timeout, reply, abort);
    QObject::connect(&connecting, &QTimer::timeout, reply, abort);
    // The restart happens only while the timer still runs, so progress after the answer's headers
    // have stopped it never restarts it.
    QObject::connect(reply, &QNetworkReply::uploadProgress, &connecting, [&connecting] {
        if (connecting.isActive())
            connecting.start();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &connecting, &QTimer::stop);
    // The body is taken as it comes, so that one that is too large is never
    // held whole.
    QByteArray received;
    bool tooLarge = false;
    // When the limit is passed, the kept bytes are dropped and the request aborted; the abort ends
    // the reply, and its finished signal quits the loop.
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        received += reply->readAll();
        if (maxBytes > 0 && received.size() > maxBytes && !tooLarge) {
            tooLarge = true;
            received.clear();
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    total.start(totalTimeoutMs);
    connecting.start();
    // A reply that has already finished will not signal it again, so the loop is entered only for
    // one still running.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    total.stop();
    connecting.stop();

    // The status stays 0 when no HTTP answer came.
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Collects whatever is left unread after the last readyRead.
    if (reply->isOpen() && !tooLarge)
        received += reply->readAll();
    if (maxBytes > 0 && received.size() > maxBytes)
        tooLarge = true;
    if (!tooLarge)
        answer.body = std::move(received);
    // A body is kept even with an error status; only a body that is too large is dropped.
    answer.ok = !tooLarge && reply->error() == QNetworkReply::NoError && answer.status >= 200
                && answer.status < 300;
    // The size message comes first because an abort for size is not a time-out. A plain error
    // status, with a nonzero code, leaves `error` empty.
    if (tooLarge)
        answer.error = QStringLiteral("Ответ сервера больше %1 байт").arg(maxBytes);
    else if (timedOut)
        answer.error = QStringLiteral("Нет ответа за %1 мс").arg(totalTimeoutMs);
    else if (!answer.ok && answer.status == 0)
        answer.error = reply->errorString();
    // The reply is deleted here, before the local manager that made it goes out of scope.
    delete reply;
    return answer;
}

// nullopt when the exchange failed.
std::optional<QByteArray> perform(const HttpOptions &options, const QString &url,
                                  const QByteArray *postBody, const QByteArray &contentType,
                                  int totalTimeoutMs, qint64 maxBytes = 0)
{
    HttpAnswer answer = exchange(options, url, postBody, contentType, {}, totalTimeoutMs,
                                 maxBytes);
    // The body of a failed answer is dropped, so callers of perform cannot see it.
    if (!answer.ok)
        return std::nullopt;
    return std::move(answer.body);
}

} // namespace

bool HttpGetLines(const HttpOptions &options, const QString &url, QStringList &lines)
{
    // A GET of lines has the request time-out and no size limit.
    const auto body = perform(options, url, nullptr, {}, options.requestTimeoutMs);
    if (!body)
        return false;
    lines = AnswerLines(*body);
    return true;
}

bool HttpGetStream(const HttpOptions &options, const QString &url, QByteArray &body)
{
    // Downloads alone get the longer time-out and the size limit.
    const auto answer = perform(options, url, nullptr, {}, options.downloadTimeoutMs,
                                options.maxDownloadBytes);
    if (!answer)
        return false;
    body = *answer;
    return true;
}

HttpAnswer HttpPostRaw(const HttpOptions &options, const QString &url,
                       const QByteArray &contentType, const HttpHeaders &headers,
                       const QByteArray &body)
{
    // Called without a size limit, so the whole answer is kept.
    return exchange(options, url, &body, contentType, headers, options.requestTimeoutMs);
}

bool HttpPostFile(const HttpOptions &options, const QString &url, const QString &partName,
                  const QString &fileName, QByteArray &answer, const QStringList &fields,
                  const QByteArray &source)
{
    // A new boundary is made for each call.
    const QByteArray boundary = MakeBoundary();
    const QByteArray body = BuildMultipartBody(boundary, partName, fileName, fields, source);
    const auto result = perform(options, url, &body, MultipartContentType(boundary),
                                options.requestTimeoutMs);
    // On failure `answer` is emptied, not left as it was.
    answer = result.value_or(QByteArray());
    return result.has_value();
}

QByteArray MakeBoundary()
{
    // The bound keeps the value below 0x7FFFFFFF, at most eight hex digits; padding makes it
    // exactly eight. Example: 0x1A2B gives "00001A2B_cash_form_boundary".
    const quint32 n = QRandomGenerator::global()->bounded(2147483647u);
    return QByteArray::number(n, 16).toUpper().rightJustified(8, '0') + kBoundarySuffix;
}

QByteArray MultipartContentType(const QByteArray &boundary)
{
    // The server expects a comma here, not the usual semicolon.
    return "multipart/form-data, boundary=" + boundary;
}

QByteArray BuildMultipartBody(const QByteArray &boundary, const QString &partName,
                              const QString &fileName, const QStringList &fields,
                              const QByteArray &source)
{
    // Names and values are written in Windows-1251, as every text of the
    // exchange apart from the UTF-8 upload file itself.
    QByteArray body;
    // The extra 256 bytes leave room for the headers around the source.
    body.reserve(source.size() + 256);
    body += "--" + boundary + "\r\n";
    body += "content-disposition: form-data; name=\"" + CodePage::toCp1251(partName)
            + "\"; filename=\"" + CodePage::toCp1251(fileName) + "\"\r\n";
    body += "Content-Type: Application/octet-string\r\n\r\n";
    // The file part's bytes are written unchanged.
    body += source;
    for (const QString &line : fields) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without '=', or one starting with it, adds no field. The value is everything
        // after the first '=': "a=b=c" gives the name "a" and the value "b=c".
        if (eq <= 0)
            continue;
        body += "\r\n--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + CodePage::toCp1251(line.left(eq))
                + "\"\r\n\r\n";
        body += CodePage::toCp1251(line.mid(eq + 1));
    }
    // The final boundary ends with "--" to close the body.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

QByteArray MakeUploadPayload(const QStringList &lines)
{
    // Each line, the last included, is followed by CR LF; an empty list gives an empty payload.
    QString text;
    for (const QString &line : lines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text.toUtf8();
}

QStringList AnswerLines(const QByteArray &body)
{
    QByteArray bytes = body;
    // A UTF-8 byte-order mark is removed before decoding.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // One invalid sequence is enough to decode the whole body again as Windows-1251.
    if (utf8.hasError())
        text = CodePage::fromCp1251(bytes);

    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // Example: "a\r\nb\n\nc" gives "a", "b", "" and "c"; the LF of a CR LF pair is skipped, so the
    // pair ends one line only.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    // Text after the last break is a line of its own; a break at the very end adds none.
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QString FirstAnswerLine(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.first().trimmed();
}
