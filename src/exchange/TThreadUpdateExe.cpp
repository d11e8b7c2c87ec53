/*
 * Runs the self-update chain on a worker thread: version list, build choice, download, signature
 * check, extraction and replacement of the program file. The first steps stop silently when there
 * is nothing to do, while later failures log a line and stop. m_build keeps the chosen build for
 * messages and for build(), and m_updated is set only after the replacement succeeds.
 */
#include "TThreadUpdateExe.h"

#include "ServerRequests.h"
#include "UpdateArchive.h"
#include "UpdateSignature.h"

#include <QStringList>

TThreadUpdateExe::TThreadUpdateExe(Params params, QObject *parent)
    : QThread(parent), m_params(std::move(params))
{
}

int TThreadUpdateExe::buildOfVersion(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    bool ok = false;
    const int build = parts.size() >= 4 ? parts[3].trimmed().toInt(&ok) : 0;
    return ok ? build : 700;
}

void TThreadUpdateExe::run()
{
    if (!m_params.enabled)
        return;
    const QStringList list = GetVersionList(m_params.http, m_params.userCode, m_params.workplaceKey,
                                            m_params.runningBuild);
    // No list, no build for the database version, or the running build leaves without a log line.
    if (list.isEmpty())
        return;
    const QString build = SelectBuild(list, m_params.databaseVersion);
    if (build.isEmpty())
        return;
    // A build that is not a number is a broken list, not a build to install.
    bool numeric = false;
    build.toInt(&numeric);
    if (!numeric) {
        emit logLine(QStringLiteral("Обновление: в списке версий неверный номер сборки \"%1\"")
                         .arg(build.left(40)));
        return;
    }
    // The comparison is done as text against the running build's decimal form: "845" with
    // runningBuild 845 means there is nothing to install.
    if (build == QString::number(m_params.runningBuild))
        return;
    m_build = build;
    emit statusText(QStringLiteral("Есть новая версия - ") + build +
                    QStringLiteral(". Обновляюсь."));
    downloadAndReplace();
}

void TThreadUpdateExe::downloadAndReplace()
{
    const QByteArray archive =
        DownloadUpdate(m_params.http, m_params.userCode, m_params.workplaceKey, m_build);
    // An empty answer or a small error page, such as one of 200 bytes, stops here, before the
    // signature is even requested.
    if (archive.size() <= SmallestArchive) {
        emit logLine(QStringLiteral("Обновление %1 не загружено: ответ сервера %2 байт")
                         .arg(m_build)
                         .arg(archive.size()));
        return;
    }
    const QByteArray signature =
        DownloadUpdateSignature(m_params.http, m_params.userCode, m_params.workplaceKey, m_build);
    // The whole downloaded archive is checked before extraction, so an archive that fails the
    // check is never opened by libzip.
    const QString refused = UpdateSignature::verify(archive, signature, m_params.publicKey);
    if (!refused.isEmpty()) {
        emit logLine(refused + QStringLiteral(" (версия %1)").arg(m_build));
        return;
    }
    const UpdateArchive::Extracted extracted = UpdateArchive::extractProgram(
        archive, QLatin1String(UpdateArchive::ProgramEntry),
        m_params.sizeLimit > 0 ? m_params.sizeLimit : UpdateArchive::DefaultSizeLimit);
    if (!extracted.error.isEmpty()) {
        emit logLine(extracted.error + QStringLiteral(" (версия %1)").arg(m_build));
        return;
    }
    ProgramReplacement replacement(m_params.programPath);
    // The hook is passed on only when one was set, so ordinary runs leave every step unhooked.
    if (m_replacementHook)
        replacement.setStepHook(m_replacementHook);
    // On failure, replace leaves the program file that was already there.
    const QString error = replacement.replace(extracted.program);
    if (!error.isEmpty()) {
        emit logLine(QStringLiteral("Обновление %1 не установлено: %2").arg(m_build, error));
        return;
    }
    m_updated = true;
    emit logLine(QStringLiteral("Программа обновлена до версии %1").arg(m_build));
    emit statusText(QStringLiteral("Обновлено до версии ") + m_build +
                    QStringLiteral(". Перезапустите программу"));
}
