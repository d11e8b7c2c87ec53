#pragma once

#include <QByteArray>
#include <QString>

// The single-byte code pages the terminal meets: Windows-1251 (database,
// "regparams.xml", supplier files, URL encoding) and DOS 866 (bank terminal
// files). Characters a code page lacks become '?'.
namespace CodePage {

QByteArray toCp1251(const QString &text);
QString fromCp1251(const QByteArray &bytes);
QByteArray toCp866(const QString &text);
QString fromCp866(const QByteArray &bytes);

// Any encoding iconv knows, by its name ("WIN1251", "CP866", "UTF-8", ...).
// Returns false when iconv does not know the name.
bool encode(const QString &text, const char *encoding, QByteArray *out);
bool decode(const QByteArray &bytes, const char *encoding, QString *out);

} // namespace CodePage
