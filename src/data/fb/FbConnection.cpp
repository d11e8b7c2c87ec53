/*
 * Opens and closes database connections and transactions through the Firebird OO API and wraps
 * them in move-only owners. Each call builds a parameter block with an IXpbBuilder, passes its
 * buffer to the engine, disposes the builder and only then checks the status, so the builder is
 * freed before any error is thrown. An Attachment remembers its connection parameters and the
 * character set later used by statements to encode SQL and decode texts. A Transaction is started
 * from an Attachment and owns its ITransaction until commit or rollback clears it; destructors
 * detach or roll back whatever is still open and swallow errors.
 */
#include "FbInternal.h"

#include <ibase.h>

namespace fb {

using namespace Firebird;
using detail::Status;

namespace {

// Database parameter block for attach and create.
IXpbBuilder *makeDpb(Status &st, const ConnectParams &p)
{
    // The user name is always written; password, character set and role are left out of the block
    // when empty, so the engine applies its own defaults for them.
    IXpbBuilder *dpb = detail::util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.check();
    dpb->insertString(&st, isc_dpb_user_name, p.user.toUtf8().constData());
    if (!p.password.isEmpty())
        dpb->insertString(&st, isc_dpb_password, p.password.toUtf8().constData());
    if (!p.charset.isEmpty())
        dpb->insertString(&st, isc_dpb_lc_ctype, p.charset.toUtf8().constData());
    if (!p.role.isEmpty())
        dpb->insertString(&st, isc_dpb_sql_role_name, p.role.toUtf8().constData());
    st.check();
    return dpb;
}

} // namespace

// Destructors must not throw, so a failed detach is ignored here.
Attachment::~Attachment()
{
    try {
        detach();
    } catch (...) {
    }
}

// The source is left without an interface, so its destructor does nothing.
Attachment::Attachment(Attachment &&other) noexcept
    : m_att(other.m_att), m_charset(std::move(other.m_charset)), m_params(std::move(other.m_params))
{
    other.m_att = nullptr;
}

Attachment &Attachment::operator=(Attachment &&other) noexcept
{
    if (this != &other) {
        try {
            // The current connection is dropped before taking over the other one; an error is
            // swallowed because the operator is noexcept.
            detach();
        } catch (...) {
        }
        m_att = other.m_att;
        m_charset = std::move(other.m_charset);
        m_params = std::move(other.m_params);
        other.m_att = nullptr;
    }
    return *this;
}

Attachment Attachment::attach(const ConnectParams &params)
{
    Status st;
    IXpbBuilder *dpb = makeDpb(st, params);
    const QByteArray name = params.database.toLocal8Bit();
    IAttachment *att = detail::provider()->attachDatabase(&st, name.constData(),
                                                          dpb->getBufferLength(&st),
                                                          dpb->getBuffer(&st));
    dpb->dispose();
    st.check();
    Attachment a;
    a.m_att = att;
    a.m_params = params;
    // With no character set given, the connection is recorded as NONE; Status and the text
    // encoders of statements use this name.
    a.m_charset = params.charset.isEmpty() ? QStringLiteral("NONE") : params.charset;
    return a;
}

Attachment Attachment::create(const ConnectParams &params, const QString &defaultCharset,
                              int pageSize)
{
    Status st;
    IXpbBuilder *dpb = makeDpb(st, params);
    // A new database always gets SQL dialect 3, the requested page size and the given default
    // character set, on top of the attach parameters.
    dpb->insertInt(&st, isc_dpb_sql_dialect, 3);
    dpb->insertInt(&st, isc_dpb_page_size, pageSize);
    dpb->insertString(&st, isc_dpb_set_db_charset, defaultCharset.toUtf8().constData());
    st.check();
    const QByteArray name = params.database.toLocal8Bit();
    IAttachment *att = detail::provider()->createDatabase(&st, name.constData(),
                                                          dpb->getBufferLength(&st),
                                                          dpb->getBuffer(&st));
    dpb->dispose();
    st.check();
    Attachment a;
    a.m_att = att;
    a.m_params = params;
    a.m_charset = params.charset.isEmpty() ? QStringLiteral("NONE") : params.charset;
    return a;
}

void Attachment::detach()
{
    // Detaching twice, or after a move, is a no-op.
    if (!m_att)
        return;
    Status st;
    m_att->detach(&st);
    // On success the engine's detach() has already released the interface; on failure it is
    // released here and the error rethrown, so the pointer is cleared either way.
    if (st.failed()) {
        // The connection is gone anyway; drop our reference.
        m_att->release();
        m_att = nullptr;
        st.check();
    }
    m_att = nullptr; // detach() released the interface
}

Transaction Attachment::startTransaction(Isolation isolation, bool wait)
{
    return start(isolation, wait, false);
}

Transaction Attachment::startReadTransaction()
{
    // Read-only, read committed and waiting on lock conflicts.
    return start(Isolation::ReadCommitted, true, true);
}

Transaction Attachment::start(Isolation isolation, bool wait, bool readOnly)
{
    if (!m_att)
        throw Error(QStringLiteral("Нет подключения к базе данных"));
    Status st;
    IXpbBuilder *tpb = detail::util()->getXpbBuilder(&st, IXpbBuilder::TPB, nullptr, 0);
    st.check();
    // The block carries the access mode, then the isolation (read committed with record versions,
    // or concurrency, i.e. snapshot), then the lock conflict behaviour.
    tpb->insertTag(&st, readOnly ? isc_tpb_read : isc_tpb_write);
    if (isolation == Isolation::ReadCommitted) {
        tpb->insertTag(&st, isc_tpb_read_committed);
        tpb->insertTag(&st, isc_tpb_rec_version);
    } else {
        tpb->insertTag(&st, isc_tpb_concurrency);
    }
    tpb->insertTag(&st, wait ? isc_tpb_wait : isc_tpb_nowait);
    st.check();
    ITransaction *tr = m_att->startTransaction(&st, tpb->getBufferLength(&st), tpb->getBuffer(&st));
    tpb->dispose();
    st.check();
    return Transaction(tr);
}

void Attachment::executeImmediate(const QString &sql)
{
    // The statement is declared after the transaction, so it is freed first; if execute() throws,
    // the transaction's destructor rolls back.
    Transaction tr = startTransaction();
    Statement s(*this, tr, sql);
    s.execute();
    s.close();
    tr.commit();
}

Transaction::~Transaction()
{
    // A transaction not committed by the time it is destroyed is rolled back.
    try {
        rollback();
    } catch (...) {
    }
}

Transaction::Transaction(Transaction &&other) noexcept : m_tr(other.m_tr)
{
    other.m_tr = nullptr;
}

Transaction &Transaction::operator=(Transaction &&other) noexcept
{
    if (this != &other) {
        try {
            rollback();
        } catch (...) {
        }
        m_tr = other.m_tr;
        other.m_tr = nullptr;
    }
    return *this;
}

void Transaction::commit()
{
    if (!m_tr)
        throw Error(QStringLiteral("Транзакция не активна"));
    Status st;
    m_tr->commit(&st);
    st.check();
    // If commit fails, the pointer is kept, so the transaction stays active and the destructor can
    // still roll it back.
    m_tr = nullptr; // commit() released the interface
}

void Transaction::commitRetaining()
{
    if (!m_tr)
        throw Error(QStringLiteral("Транзакция не активна"));
    Status st;
    // Unlike commit(), the transaction stays active and the interface is kept.
    m_tr->commitRetaining(&st);
    st.check();
}

void Transaction::rollback()
{
    if (!m_tr)
        return;
    Status st;
    m_tr->rollback(&st);
    // As in Attachment::detach(), a failed rollback releases the interface itself before the error
    // is rethrown.
    if (st.failed()) {
        m_tr->release();
        m_tr = nullptr;
        st.check();
    }
    m_tr = nullptr;
}

void Transaction::rollbackRetaining()
{
    if (!m_tr)
        throw Error(QStringLiteral("Транзакция не активна"));
    Status st;
    m_tr->rollbackRetaining(&st);
    st.check();
}

} // namespace fb
