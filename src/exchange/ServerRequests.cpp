/*
 * Builds the terminal's HTTP requests to the exchange server and reads their answers. Each public
 * function joins the options' base address and a ServerPaths script with ServerUrl, appends query
 * values (codes and numbers through plain, typed texts through EncodeUrlText), hands the URL to
 * HttpGetLines, HttpPostFile or HttpGetStream, and then reads the first answer line or the body. A
 * transport failure is not reported on its own: an empty or malformed answer simply becomes false,
 * 0 or an empty result. The update path chains GetVersionList, SelectBuild, and then
 * DownloadUpdate and DownloadUpdateSignature for the chosen build.
 */
#include "ServerRequests.h"

#include "HttpFunctions.h"

#include "common/Prompt.h"
#include "common/TextFunctions.h"

#include <QUrl>

namespace {

// Both overloads let every query builder append a value through one name, whether it is text or an
// integer.
QString plain(const QString &value)
{
    return PlainUrlValue(value);
}

QString plain(int value)
{
    return QString::number(value);
}

// The first answer line as an integer; 0 when it is not one.
long long firstLineNumber(const QStringList &lines)
{
    bool ok = false;
    // For example, "1" gives 1, while "OK" or an empty answer gives 0, so a literal "0" and junk
    // look the same to callers.
    const long long n = FirstAnswerLine(lines).toLongLong(&ok);
    return ok ? n : 0;
}

} // namespace

QString PlainUrlValue(const QString &value)
{
    // QUrl::toPercentEncoding encodes the text as UTF-8 and escapes every byte other than letters,
    // digits and "-._~"; for example, "A 1&b" becomes "A%201%26b".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString ServerUrl(const HttpOptions &options, const QString &pathAndQuery)
{
    QString base = options.baseUrl.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return pathAndQuery.startsWith(QLatin1Char('/')) ? base + pathAndQuery
                                                     : base + QLatin1Char('/') + pathAndQuery;
}

QString RequestDatabaseGuid(const HttpOptions &options, const QString &userCode,
                            const QString &pointCode)
{
    const QString url = ServerUrl(options, QLatin1String(ServerPaths::RegisterDb))
                        + "?user_code=" + plain(userCode) + "&point_id=" + plain(pointCode)
                        + "&guid=REGISTER";
    QStringList lines;
    // The call's result is not checked: whatever lines arrive go through the length test, and only
    // a first line of exactly 36 characters is returned; its format is checked by the caller.
    HttpGetLines(options, url, lines);
    const QString guid = FirstAnswerLine(lines);
    return guid.size() == 36 ? guid : QString();
}

bool UploadDocuments(const HttpOptions &options, const QString &userCode, const QString &guid,
                     int compId, const QDate &day, const QByteArray &payload)
{
    const QString url = ServerUrl(options, QLatin1String(ServerPaths::UploadDocuments))
                        + "?user_code=" + plain(userCode) + "&guid=" + plain(guid)
                        + "&comp_id=" + plain(compId)
                        + "&data_docs=" + day.toString(QStringLiteral("yyyy-MM-dd"));
    QByteArray answer;
    // The server's acceptance is the first answer line parsing as the integer 1; a failed post or
    // any other answer gives false.
    if (!HttpPostFile(options, url, UploadPartName, UploadPartName, answer, {}, payload))
        return false;
    return firstLineNumber(AnswerLines(answer)) == 1;
}

bool UploadBalances(const HttpOptions &options, const QString &userCode, const QString &guid,
                    int compId, int serverPointId, const QByteArray &payload)
{
    const QString url = ServerUrl(options, QLatin1String(ServerPaths::UploadBalances))
                        + "?user_code=" + plain(userCode) + "&guid=" + plain(guid)
                        + "&comp_id=" + plain(compId) + "&point_id=" + plain(serverPointId);
    QByteArray answer;
    // The answer's content is ignored, so true only means that the post itself succeeded.
    return HttpPostFile(options, url, UploadPartName, UploadPartName, answer, {}, payload);
}

QStringList GetVersionList(const HttpOptions &options, const QString &userCode, int compId,
                           int currentBuild)
{
    const QString url = ServerUrl(options, QLatin1String(ServerPaths::UpdateExe))
                        + "?user_code=" + plain(userCode.trimmed()) + "&comp_id=" + plain(compId)
                        + "&cur_ver=" + plain(currentBuild) + "&operation=VersionList";
    QStringList lines;
    HttpGetLines(options, url, lines);
    // The returned list still holds the "VersionList" marker line, which SelectBuild skips by
    // starting at index 1.
    if (FirstAnswerLine(lines) != QLatin1String("VersionList"))
        return {};
    return lines;
}

QString SelectBuild(const QStringList &versionList, int databaseVersion)
{
    // Lines after the first are "name=value" pairs; the first match of a name
    // counts, names compare without regard to case.
    const auto valueOf = [&](const QString &name) {
        for (qsizetype i = 1; i < versionList.size(); ++i) {
            const QString &line = versionList.at(i);
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // eq > 0 ignores lines without "=" and lines starting with it; the whole name is
            // compared, so "Cash1" does not match "Cash10=...".
            if (eq > 0 && line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
                return line.mid(eq + 1);
        }
        return QString();
    };
    // For example, with databaseVersion 5, a list of "CASH3=845" and "Cash4=" gives: 5 has no
    // line, 4 has an empty value and is skipped, and 3 gives "845". A negative version returns
    // empty without looking.
    for (int version = databaseVersion; version >= 0; --version) {
        const QString build = valueOf(QStringLiteral("Cash%1").arg(version));
        if (!build.isEmpty())
            return build;
    }
    return {};
}

namespace {

QByteArray getUpdateFile(const HttpOptions &options, const QString &userCode, int compId,
                         const QString &build, const char *operation)
{
    // The two downloads differ only in the operation value; the program name in the query is
    // always "Cash".
    const QString url = ServerUrl(options, QLatin1String(ServerPaths::UpdateExe))
                        + "?user_code=" + plain(userCode.trimmed()) + "&comp_id=" + plain(compId)
                        + "&exeName=Cash&newVer=" + plain(build) + "&operation="
                        + QLatin1String(operation);
    QByteArray body;
    // The stream call's result is not checked; the caller judges whatever body came back, by its
    // size or its signature.
    HttpGetStream(options, url, body);
    return body;
}

} // namespace

QByteArray DownloadUpdate(const HttpOptions &options, const QString &userCode, int compId,
                          const QString &build)
{
    return getUpdateFile(options, userCode, compId, build, "getUpdate");
}

QByteArray DownloadUpdateSignature(const HttpOptions &options, const QString &userCode, int compId,
                                   const QString &build)
{
    return getUpdateFile(options, userCode, compId, build, "getUpdateSign");
}

bool SendHelpRequest(const HttpOptions &options, const HelpRequest &request, Prompt &prompt)
{
    // The e-mail field is sent as a fixed "No", and the typed fields go through EncodeUrlText,
    // while codes go through plain.
    const QString url = ServerUrl(options, QLatin1String(ServerPaths::NeedHelp))
                        + "?operation=HelpNeed"
                        + "&user_code=" + plain(request.userCode.trimmed())
                        + "&reg_code=" + plain(request.regCode)
                        + "&NameOrg=" + EncodeUrlText(request.nameOrg)
                        + "&Contact=" + EncodeUrlText(request.contact)
                        + "&Phone=" + EncodeUrlText(request.phone)
                        + "&EMail=No"
                        + "&PointAddress=" + EncodeUrlText(request.pointAddress)
                        + "&DopText=" + EncodeUrlText(request.text)
                        + "&TypeZapros=" + plain(request.typeZapros);
    QStringList lines;
    HttpGetLines(options, url, lines);
    // Any non-zero integer, such as "17", counts as sent; "0", text or no answer shows the
    // warning.
    if (firstLineNumber(lines) != 0) {
        prompt.info(QStringLiteral("Ваш запрос отправлен успешно."));
        return true;
    }
    prompt.warning(QStringLiteral("Не могу отправить запрос. Проверьте - есть ли у Вас "
                                  "подключение к Интернету. "),
                   QStringLiteral("Сообщение"));
    return false;
}
