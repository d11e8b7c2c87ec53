/*
 * Runs one exchange pass over its own Firebird attachment. run wraps runOnce and emits obmenDone
 * with its result, and every log line leaves through logLine. runOnce reads the database
 * description: a missing one, or "REGISTER", means the database has no identity yet, so it fetches
 * a GUID and stores it as the database comment. A 36-character description serves as the GUID for
 * the document and balance uploads, which share one transaction. An fb::Error thrown anywhere ends
 * the pass with false.
 */
#include "TThreadObmen.h"

#include "ObmenUploads.h"
#include "ServerRequests.h"

#include <utility>

TThreadObmen::TThreadObmen(ObmenParams params, QObject *parent)
    : QThread(parent), m_params(std::move(params))
{}

void TThreadObmen::run()
{
    emit obmenDone(runOnce());
}

void TThreadObmen::log(const QString &line)
{
    emit logLine(line);
}

bool TThreadObmen::runOnce()
{
    try {
        fb::Attachment att = fb::Attachment::attach(m_params.connection);
        fb::Transaction tr = att.startTransaction();
        QString description;
        {
            // coalesce turns a null description into "REGISTER", so a fresh database takes the
            // identity branch. The inner block ends the statement before the transaction is
            // committed or used again.
            fb::Statement st(att, tr,
                             QStringLiteral("select coalesce(rdb.rdb$description, 'REGISTER'), "
                                            "current_connection from rdb$database rdb"));
            if (st.next())
                description = st.row().toString(0);
        }
        if (description == QLatin1String("REGISTER") || description.isEmpty()) {
            // The read transaction is closed before the HTTP request. A pass that obtains the
            // identity uploads nothing; the next pass reads the new GUID back as the description.
            tr.commit();
            return requestIdentity(att);
        }
        // Any other description that is not 36 characters long stops the pass with nothing
        // uploaded.
        if (description.size() != 36) {
            log(QStringLiteral("Обмен: описание БД не является идентификатором обмена"));
            return false;
        }
        bool ok = true;
        if (m_params.uploadDocuments)
            ok = uploadDocuments(att, tr, description) && ok;
        if (m_params.uploadBalances)
            ok = uploadBalances(att, tr, description) && ok;
        // The commit runs even when an upload failed.
        tr.commit();
        return ok;
    } catch (const fb::Error &e) {
        log(QStringLiteral("Обмен: ошибка БД - %1").arg(e.text()));
        return false;
    }
}

bool TThreadObmen::requestIdentity(fb::Attachment &att)
{
    const QString answer = RequestDatabaseGuid(m_params.http, m_params.clientCode,
                                               m_params.pointCode);
    if (answer.isEmpty()) {
        log(QStringLiteral("Обмен: сервер не выдал идентификатор БД"));
        return false;
    }
    // The description cannot take a parameter; only a checked GUID gets into
    // the statement.
    if (!ObmenUploads::isGuid(answer)) {
        log(QStringLiteral("Обмен: ответ сервера не является идентификатором БД"));
        return false;
    }
    // The next runOnce reads this comment back as the description and uses it as the GUID.
    att.executeImmediate(QStringLiteral("COMMENT ON DATABASE IS '%1'").arg(answer));
    log(QStringLiteral("Обмен: получен идентификатор БД %1").arg(answer));
    return true;
}

bool TThreadObmen::uploadDocuments(fb::Attachment &att, fb::Transaction &tr, const QString &guid)
{
    QByteArray payload;
    const qint64 lines = ObmenUploads::writeDocuments(att, tr, m_params.day, payload);
    const QString day = m_params.day.toString(QStringLiteral("dd.MM.yyyy"));
    // A day with no lines sends nothing and counts as success, without a log line.
    if (lines == 0)
        return true;
    if (!::UploadDocuments(m_params.http, m_params.clientCode, guid, m_params.compId,
                           m_params.day, payload)) {
        log(QStringLiteral("Обмен: документы за %1 не приняты сервером").arg(day));
        return false;
    }
    log(QStringLiteral("Обмен: документы за %1 выгружены (%2 строк)").arg(day).arg(lines));
    return true;
}

bool TThreadObmen::uploadBalances(fb::Attachment &att, fb::Transaction &tr, const QString &guid)
{
    bool ok = true;
    QList<ObmenUploads::BalanceFile> files = ObmenUploads::balanceFiles(att, tr);
    for (ObmenUploads::BalanceFile &file : files) {
        const int point = file.point.serverPointId;
        const QByteArray payload = std::exchange(file.payload, {}); // freed once sent
        // A storage with no lines is skipped and counts as success.
        if (file.lines == 0)
            continue;
        if (!::UploadBalances(m_params.http, m_params.clientCode, guid, m_params.compId, point,
                              payload)) {
            log(QStringLiteral("Обмен: остатки точки %1 не отправлены, сервер не ответил")
                    .arg(point));
            ok = false;
            // A failed point does not stop the remaining points; it only makes the result false.
            continue;
        }
        log(QStringLiteral("Обмен: остатки точки %1 отправлены (%2 строк)")
                .arg(point)
                .arg(file.lines));
    }
    return ok;
}
