#pragma once

// Shared between the wrapper's source files; not for the rest of the program.

#include "Fb.h"

#include <firebird/Interface.h>

namespace fb::detail {

Firebird::IMaster *master();
Firebird::IProvider *provider();
Firebird::IUtil *util();

// A status object that turns an error into fb::Error. The engine's texts
// (the messages of the schema's exceptions among them) come in the
// connection character set; without one they are taken as UTF-8.
class Status
{
public:
    explicit Status(QString charset = QString());
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::CheckStatusWrapper *operator&() { return &m_wrapper; }
    Firebird::CheckStatusWrapper *get() { return &m_wrapper; }
    bool failed() const;
    // Throws fb::Error when the last call failed; `context` prefixes nothing,
    // it only helps a debugger.
    void check();
    Error toError();

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
    QString m_charset;
};

// Maps a connection character set name to the iconv name used for texts.
const char *iconvName(const QString &charset);
QByteArray encodeText(const QString &text, const QString &charset);
QString decodeText(const QByteArray &bytes, const QString &charset);

} // namespace fb::detail
