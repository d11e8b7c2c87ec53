/*
 * Reads a template file whole and decodes it as UTF-8, returning either the text or a Russian
 * message for the user that names the native path. The checks run in this order: existence, being
 * a regular file, the size on disk, the read itself, the size actually read, and the encoding.
 */
#include "ReportTemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

ReportTemplate::Loaded ReportTemplate::load(const QString &path)
{
    const QFileInfo info(path);
    const QString name = QDir::toNativeSeparators(path);
    if (path.isEmpty() || !info.exists())
        return {{}, QStringLiteral("Файл шаблона не найден: %1").arg(name)};
    if (!info.isFile())
        return {{}, QStringLiteral("Шаблон %1 не является файлом").arg(name)};
    // For a 3 MiB file the message gives 3072 КБ against a limit of 2048 КБ.
    if (info.size() > kMaxSize) {
        return {{}, QStringLiteral("Файл шаблона %1 слишком большой (%2 КБ): допускается не "
                                   "более %3 КБ")
                        .arg(name)
                        .arg(info.size() / 1024)
                        .arg(kMaxSize / 1024)};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {{}, QStringLiteral("Не удалось прочитать файл шаблона %1: %2")
                        .arg(name, file.errorString())};
    }
    // The file may have grown since it was measured.
    const QByteArray bytes = file.read(kMaxSize + 1);
    if (file.error() != QFileDevice::NoError) {
        return {{}, QStringLiteral("Не удалось прочитать файл шаблона %1: %2")
                        .arg(name, file.errorString())};
    }
    // Reading one byte past the limit is what shows growth: 2097153 bytes read means the file is
    // over 2 MiB now.
    if (bytes.size() > kMaxSize) {
        return {{}, QStringLiteral("Файл шаблона %1 слишком большой: допускается не более %2 КБ")
                        .arg(name)
                        .arg(kMaxSize / 1024)};
    }
    // Stateless: a file cut inside a character is refused, not shortened.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return {{}, QStringLiteral("Файл шаблона %1 не в кодировке UTF-8").arg(name)};
    }
    return {text, {}};
}
