/*
 * Keeps the journal as one compact JSON object per line. append opens the file in append mode for
 * each document and writes one line, and readAll reads the lines back in file order.
 */
#include "SimJournal.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

SimJournal::SimJournal(const QString &folder, const QString &fileName)
    : m_path(QDir(folder).filePath(fileName))
{
}

bool SimJournal::append(const QJsonObject &document) const
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // The compact form has no newlines inside, so one document always takes exactly one line.
    QByteArray line = QJsonDocument(document).toJson(QJsonDocument::Compact);
    line.append('\n');
    // True only when every byte of the line was written.
    return file.write(line) == line.size();
}

QList<QJsonObject> SimJournal::readAll() const
{
    QList<QJsonObject> out;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // A line that does not parse, or parses to an array, is dropped and the read goes on.
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        if (doc.isObject())
            out << doc.object();
    }
    return out;
}

QString SimJournal::quantityText(Quantity q)
{
    QString s = q.toString();
    // Example: "1.500" loses its zeros to "1.5"; "2.000" becomes "2." here and "2" after the dot
    // is chopped.
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}
