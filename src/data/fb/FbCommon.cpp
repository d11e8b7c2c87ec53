/*
 * Shared ground of the Firebird wrapper: the master, dispatcher and util interfaces fetched once,
 * the Status that turns a failed call into fb::Error, and text conversion between QString and
 * connection character sets. Status walks the status vector for ISC codes and operating-system
 * error numbers and formats the message. Error then answers its classification questions by
 * searching those codes.
 */
#include "FbInternal.h"

#include "common/CodePage.h"

#include <ibase.h>

namespace fb::detail {

using namespace Firebird;

IMaster *master()
{
    // Function-local statics are initialised once, even across threads, so every later call
    // returns the same pointer.
    static IMaster *m = fb_get_master_interface();
    return m;
}

IProvider *provider()
{
    static IProvider *p = master()->getDispatcher();
    return p;
}

IUtil *util()
{
    static IUtil *u = master()->getUtilInterface();
    return u;
}

// Each Status owns one status object from the master and disposes of it in the destructor; the
// charset decodes the server's message text.
Status::Status(QString charset)
    : m_status(master()->getStatus()), m_wrapper(m_status), m_charset(std::move(charset))
{}

Status::~Status()
{
    m_status->dispose();
}

bool Status::failed() const
{
    return (m_status->getState() & IStatus::STATE_ERRORS) != 0;
}

void Status::check()
{
    if (failed())
        throw toError();
}

Error Status::toError()
{
    // Longer messages are cut to this buffer.
    char buf[2048];
    util()->formatStatus(buf, sizeof buf, m_status);
    const intptr_t *v = m_status->getErrors();
    std::vector<intptr_t> codes;
    std::vector<intptr_t> osErrors;
    // The vector is a run of kind and argument pairs up to isc_arg_end. isc_arg_cstring takes a
    // length and then a pointer, so one more word is skipped. Example: {isc_arg_gds, isc_no_dup,
    // isc_arg_string, ptr, isc_arg_end} yields codes {isc_no_dup}.
    for (const intptr_t *p = v; p && *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        const intptr_t arg = *p++;
        if (kind == isc_arg_gds)
            codes.push_back(arg);
        else if (kind == isc_arg_unix)
            osErrors.push_back(arg);
        else if (kind == isc_arg_cstring)
            ++p; // length, pointer
    }
    const int sqlCode = v ? int(isc_sqlcode(v)) : 0;
    const QByteArray bytes(buf);
    // An empty charset means the message is read as UTF-8.
    QString text = (m_charset.isEmpty() ? QString::fromUtf8(bytes) : decodeText(bytes, m_charset))
                       .trimmed();
    // Cleared so that the same Status can be used again after its error was taken.
    m_wrapper.clearException();
    Error e(text, std::move(codes), sqlCode);
    e.setOsErrors(std::move(osErrors));
    return e;
}

// Maps Firebird charset names to the encoder's names, case and spaces aside. NONE, empty and any
// unlisted name fall back to CP1251, so " win1251" and "ISO8859_1" both give CP1251.
const char *iconvName(const QString &charset)
{
    const QString c = charset.trimmed().toUpper();
    if (c == QLatin1String("UTF8") || c == QLatin1String("UNICODE_FSS"))
        return "UTF-8";
    if (c == QLatin1String("WIN1251") || c.isEmpty() || c == QLatin1String("NONE"))
        return "CP1251";
    if (c == QLatin1String("DOS866"))
        return "CP866";
    if (c == QLatin1String("WIN1252"))
        return "CP1252";
    if (c == QLatin1String("KOI8R"))
        return "KOI8-R";
    return "CP1251";
}

QByteArray encodeText(const QString &text, const QString &charset)
{
    const char *name = iconvName(charset);
    // UTF-8 goes through Qt directly; every other charset goes through CodePage.
    if (qstrcmp(name, "UTF-8") == 0)
        return text.toUtf8();
    QByteArray out;
    CodePage::encode(text, name, &out);
    return out;
}

QString decodeText(const QByteArray &bytes, const QString &charset)
{
    const char *name = iconvName(charset);
    if (qstrcmp(name, "UTF-8") == 0)
        return QString::fromUtf8(bytes);
    QString out;
    CodePage::decode(bytes, name, &out);
    return out;
}

} // namespace fb::detail

namespace fb {

Error::Error(const QString &text, std::vector<intptr_t> codes, int sqlCode)
    : std::runtime_error(text.toStdString()), m_text(text), m_codes(std::move(codes)),
      m_sqlCode(sqlCode)
{}

Error::Error(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}

intptr_t Error::gdsCode() const
{
    // The first code is the outermost error of the vector.
    return m_codes.empty() ? 0 : m_codes.front();
}

bool Error::hasCode(intptr_t code) const
{
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
}

bool Error::isForeignKeyViolation() const
{
    return hasCode(isc_foreign_key);
}

bool Error::isUniqueViolation() const
{
    // The engine reports a duplicate key under either of these two codes.
    return hasCode(isc_unique_key_violation) || hasCode(isc_no_dup);
}

bool Error::isLockConflict() const
{
    // An update conflict and a deadlock both count as a lock conflict.
    return hasCode(isc_lock_conflict) || hasCode(isc_update_conflict) || hasCode(isc_deadlock);
}

bool Error::isConnectionLost() const
{
    // A server that went away answers with a read or write error on the
    // socket, not always with isc_network_error.
    return hasCode(isc_network_error) || hasCode(isc_net_read_err) || hasCode(isc_net_write_err)
           || hasCode(isc_conn_lost) || hasCode(isc_lost_db_connection) || hasCode(isc_shutdown)
           || hasCode(isc_att_shutdown);
}

} // namespace fb
