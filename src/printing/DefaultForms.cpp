/*
 * Lists and reads the templates stored under the ":/forms" resources and copies them into a forms
 * folder on first use. install checks that the folder exists and can be listed, does nothing when
 * it already holds any template file, and otherwise copies each resource without overwriting,
 * stopping at the first file it cannot write. Failures come back as a message in Installed::error,
 * not as exceptions.
 */
#include "DefaultForms.h"

#include "FormsFolder.h"

#include <QDir>
#include <QFile>

#include <dirent.h>

namespace {

const QString kResources = QStringLiteral(":/forms");

// Whether the folder's list of files can be read; QDir would show an
// unreadable folder as an empty one.
bool canList(const QString &folder)
{
    // opendir fails on a folder the process cannot read, which QDir would list as empty and so
    // take for one that needs the templates.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

QString cannotUse(const QString &folder, const QString &reason)
{
    return QStringLiteral("Каталог печатных форм \"%1\" недоступен (%2). "
                          "Печатные формы по умолчанию не скопированы.")
        .arg(QDir::toNativeSeparators(folder), reason);
}

} // namespace

QStringList DefaultForms::names()
{
    // Only the extension filters, and the list is sorted by name, so install copies in name order.
    return QDir(kResources)
        .entryList({QLatin1Char('*') + FormsFolder::extension()}, QDir::Files, QDir::Name);
}

QString DefaultForms::text(const QString &name)
{
    QFile file(kResources + QLatin1Char('/') + name);
    // A name holding a slash is refused; it and a missing resource both give an empty text.
    if (name.contains(QLatin1Char('/')) || !file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

DefaultForms::Installed DefaultForms::install(const QString &folder)
{
    Installed result;
    QDir dir(folder);
    // mkpath also succeeds for a folder that already exists; an empty path is refused before it is
    // tried.
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        result.error = cannotUse(folder, QStringLiteral("не удалось создать каталог"));
        return result;
    }
    if (!canList(folder)) {
        result.error = cannotUse(folder, QStringLiteral("нет прав на чтение"));
        return result;
    }
    // Any one template file, shipped or not, counts as installed, so nothing is copied while one
    // remains.
    if (!dir.entryList({QLatin1Char('*') + FormsFolder::extension()}, QDir::Files).isEmpty())
        return result;

    for (const QString &name : names()) {
        QFile source(kResources + QLatin1Char('/') + name);
        // A resource that cannot be opened is skipped without an error.
        if (!source.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = source.readAll();
        QFile target(dir.filePath(name));
        // NewOnly: a file that appeared meanwhile is kept as it is.
        if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // An existing file is skipped and left out of copied; any other open failure is
            // reported as missing write rights.
            if (target.exists())
                continue;
            result.error = cannotUse(folder, QStringLiteral("нет прав на запись"));
            return result;
        }
        if (target.write(bytes) != bytes.size() || !target.flush()) {
            // Half a template would count as one at the next start.
            target.close();
            target.remove();
            result.error = cannotUse(folder, QStringLiteral("ошибка записи файла"));
            return result;
        }
        target.close();
        // On a later error, the names copied before it stay in copied next to the message.
        result.copied << name;
    }
    return result;
}
