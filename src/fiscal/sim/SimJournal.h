#pragma once

#include "common/Decimal.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The journal of a simulated register: every document it "prints", one JSON
// object a line, appended to a file in the program folder, so a person or a
// test can see exactly what reached the register.
class SimJournal
{
public:
    SimJournal(const QString &folder, const QString &fileName);

    const QString &path() const { return m_path; }
    // Appends one document; false when the file cannot be written.
    bool append(const QJsonObject &document) const;
    // Every document written so far; lines that are not JSON objects are skipped.
    QList<QJsonObject> readAll() const;

    // A quantity as documents show it, without trailing zeros: "1", "0.5".
    static QString quantityText(Quantity q);

private:
    QString m_path;
};
