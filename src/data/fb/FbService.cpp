/*
 * Runs a database backup through the Firebird service manager and streams the verbose output to a
 * callback. It attaches to the service manager with user and password, starts the backup action,
 * then queries the service repeatedly for output lines until the service reports that none remain.
 * Every error path detaches from the service before throwing, so the service handle is not left
 * open. Lines containing "ERROR:" are collected, and after the service ends they are thrown
 * together as one Error.
 */
#include "FbInternal.h"

#include <ibase.h>

namespace fb {

using namespace Firebird;
using detail::Status;

void backup(const BackupOptions &options, const std::function<void(const QString &)> &onLine)
{
    Status st;
    IXpbBuilder *spb = detail::util()->getXpbBuilder(&st, IXpbBuilder::SPB_ATTACH, nullptr, 0);
    st.check();
    spb->insertString(&st, isc_spb_user_name, options.user.toUtf8().constData());
    if (!options.password.isEmpty())
        spb->insertString(&st, isc_spb_password, options.password.toUtf8().constData());
    st.check();
    // Over TCP the service name is prefixed with the server, e.g. "host:service_mgr"; otherwise
    // the local service manager is used.
    const QByteArray service = options.tcp
                                   ? (options.server + QStringLiteral(":service_mgr")).toLocal8Bit()
                                   : QByteArray("service_mgr");
    IService *svc = detail::provider()->attachServiceManager(&st, service.constData(),
                                                             spb->getBufferLength(&st),
                                                             spb->getBuffer(&st));
    spb->dispose();
    st.check();

    // Detach releases the interface on success; on failure it is released explicitly, so the
    // reference is dropped either way.
    auto detachService = [svc] {
        Status s;
        svc->detach(&s);
        if (s.failed())
            svc->release();
    };

    IXpbBuilder *start = detail::util()->getXpbBuilder(&st, IXpbBuilder::SPB_START, nullptr, 0);
    if (st.failed()) {
        detachService();
        st.check();
    }
    start->insertTag(&st, isc_action_svc_backup);
    start->insertString(&st, isc_spb_dbname, options.database.toLocal8Bit().constData());
    start->insertString(&st, isc_spb_bkp_file, options.backupFile.toLocal8Bit().constData());
    // The backup ignores limbo transactions and writes a non-transportable file; isc_spb_verbose
    // makes the service produce the text lines read below.
    start->insertInt(&st, isc_spb_options,
                     isc_spb_bkp_ignore_limbo | isc_spb_bkp_non_transportable);
    start->insertTag(&st, isc_spb_verbose);
    if (!st.failed())
        svc->start(&st, start->getBufferLength(&st), start->getBuffer(&st));
    start->dispose();
    if (st.failed()) {
        // The error is taken out of the status before detaching, then thrown after the service is
        // closed.
        Error e = st.toError();
        detachService();
        throw e;
    }

    // Read the verbose output line by line until the service says it is done.
    const unsigned char items[] = {isc_info_svc_line};
    std::vector<unsigned char> buf(16384);
    QString failure;
    for (;;) {
        // Each reply is a sequence of clusters: an item byte, a two-byte little-endian length and
        // the data. For example, bytes 0x2A 0x00 give a line of 42 bytes.
        svc->query(&st, 0, nullptr, sizeof items, items, unsigned(buf.size()), buf.data());
        if (st.failed()) {
            Error e = st.toError();
            detachService();
            throw e;
        }
        const unsigned char *p = buf.data();
        bool done = false;
        while (p < buf.data() + buf.size() && *p != isc_info_end) {
            const unsigned char item = *p++;
            if (item == isc_info_svc_line) {
                const unsigned len = unsigned(p[0]) | unsigned(p[1]) << 8;
                p += 2;
                // A zero-length line means the service has no more output and the backup has
                // ended.
                if (len == 0) {
                    done = true;
                    break;
                }
                const QString line = QString::fromLocal8Bit(reinterpret_cast<const char *>(p),
                                                            int(len));
                p += len;
                if (line.contains(QLatin1String("ERROR:")))
                    failure += line + QLatin1Char('\n');
                if (onLine)
                    onLine(line);
            } else if (item == isc_info_truncated || item == isc_info_data_not_ready) {
                break;
            } else {
                // Any other item also ends the read. A reply that only holds isc_info_end leaves
                // done false, so the service is queried again.
                done = true;
                break;
            }
        }
        if (done)
            break;
    }
    detachService();
    if (!failure.isEmpty())
        throw Error(failure.trimmed());
}

} // namespace fb
