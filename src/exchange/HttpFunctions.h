#pragma once

#include "HttpOptions.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// Blocking HTTP calls to the exchange server. Each call makes its own client
// and waits in a local event loop, so the interface thread and the exchange
// and update threads may call them at the same time (from a thread that is not
// running an event loop of its own at that moment, or from the interface
// thread, whose user input is held back while waiting). A failed exchange
// (no connection, time-out, HTTP error status, cut-off answer) is not an
// error: the result says so and the answer stays empty.

// GET; on success replaces `lines` with the answer's lines, otherwise leaves
// them as they were.
bool HttpGetLines(const HttpOptions &options, const QString &url, QStringList &lines);

// GET of a download (the update archive, with the longer time-out); on success
// replaces `body` with the answer, otherwise leaves it as it was. A body larger
// than options.maxDownloadBytes is a failure.
bool HttpGetStream(const HttpOptions &options, const QString &url, QByteArray &body);

// What a service answered, whatever its status.
struct HttpAnswer
{
    bool ok = false; // status 2xx and the whole body came
    int status = 0;  // 0 when no answer came
    QByteArray body;
    QString error; // why no answer came (no connection, time-out), in Russian
};
using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// POST of a body as it stands with extra headers, for services that are not
// the exchange server; the answer is kept even for an error status, so that
// it can be shown. The whole exchange is bounded by requestTimeoutMs.
HttpAnswer HttpPostRaw(const HttpOptions &options, const QString &url,
                       const QByteArray &contentType, const HttpHeaders &headers,
                       const QByteArray &body);

// Multipart POST of `source` as the file part `partName` / `fileName`,
// followed by a field for every "name=value" line of `fields`. True when an
// exchange took place; the answer body is then in `answer`, otherwise `answer`
// is empty.
bool HttpPostFile(const HttpOptions &options, const QString &url, const QString &partName,
                  const QString &fileName, QByteArray &answer, const QStringList &fields,
                  const QByteArray &source);

// The pieces of the POST, open for tests.
QByteArray MakeBoundary();
QByteArray MultipartContentType(const QByteArray &boundary);
QByteArray BuildMultipartBody(const QByteArray &boundary, const QString &partName,
                              const QString &fileName, const QStringList &fields,
                              const QByteArray &source);

// An upload file: the lines joined with CR LF after each, as UTF-8.
QByteArray MakeUploadPayload(const QStringList &lines);

// An answer body as lines: UTF-8 when it is valid UTF-8, else Windows-1251;
// lines end at CR LF, LF or CR; a final line break adds no empty line.
QStringList AnswerLines(const QByteArray &body);

// The first answer line trimmed, empty when there is none.
QString FirstAnswerLine(const QStringList &lines);
