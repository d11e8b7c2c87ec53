/*
 * Opens a Firebird select through the OO API and reads its rows straight from one message buffer.
 * open prepares the statement and rebuilds its output metadata so that texts come back as nullable
 * VARYING in WIN1251 and dates as nullable DATE. It binds every named parameter as a nullable
 * INT64 and opens the cursor. next fetches each row into the buffer, the accessors read fields by
 * the offsets kept per column, and Status turns any failed call into fb::Error.
 */
#include "StockCursor.h"

#include "data/fb/Fb.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cstring>

using namespace Firebird;

namespace {

// The Firebird character set id asked for on text columns, so the server hands texts over as
// Windows-1251 bytes.
constexpr unsigned kCharsetWin1251 = 52;
// Added to an ISC_DATE day count to give a Julian day.
constexpr int kJulianDayOfIscEpoch = 2400001; // 17.11.1858

IMaster *master()
{
    return fb_get_master_interface();
}

} // namespace

// A status that turns a failed call into fb::Error.
class StockCursor::Status
{
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    CheckStatusWrapper *operator&() { return &m_wrapper; }
    bool failed() const { return (m_status->getState() & IStatus::STATE_ERRORS) != 0; }
    void check()
    {
        if (!failed())
            return;
        char buf[2048];
        master()->getUtilInterface()->formatStatus(buf, sizeof buf, m_status);
        std::vector<intptr_t> codes;
        const intptr_t *v = m_status->getErrors();
        // The status vector holds kind/argument pairs ending in isc_arg_end. isc_arg_cstring
        // carries a length and a pointer, so one more slot is skipped. Only the isc_arg_gds codes
        // are kept.
        for (const intptr_t *p = v; p && *p != isc_arg_end;) {
            const intptr_t kind = *p++;
            const intptr_t arg = *p++;
            if (kind == isc_arg_gds)
                codes.push_back(arg);
            else if (kind == isc_arg_cstring)
                ++p;
        }
        const int sqlCode = v ? int(isc_sqlcode(v)) : 0;
        // Clears the error state so that the same Status, which next() reuses, starts clean on the
        // following call.
        m_wrapper.clearException();
        throw fb::Error(QString::fromUtf8(buf).trimmed(), std::move(codes), sqlCode);
    }

private:
    IStatus *m_status;
    CheckStatusWrapper m_wrapper;
};

StockCursor::StockCursor(fb::Attachment &att, fb::Transaction &tr, const QString &sql,
                         const Parameters &parameters)
    : m_status(std::make_unique<Status>())
{
    try {
        open(att, tr, sql, parameters);
    } catch (...) {
        release();
        throw;
    }
}

void StockCursor::open(fb::Attachment &att, fb::Transaction &tr, const QString &sql,
                       const Parameters &parameters)
{
    Status st;
    QStringList names;
    const QByteArray text = fb::translateNamedParameters(sql, &names).toUtf8();
    m_stmt = att.raw()->prepare(&st, tr.raw(), unsigned(text.size()), text.constData(),
                                SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    IMessageMetadata *given = m_stmt->getOutputMetadata(&st);
    st.check();
    IMetadataBuilder *builder = given->getBuilder(&st);
    st.check();
    const unsigned count = given->getCount(&st);
    st.check();
    for (unsigned i = 0; i < count; ++i) {
        // The low bit of a type is its nullable flag; it is cleared so the switch sees the base
        // type.
        const unsigned type = given->getType(&st, i) & ~1u;
        st.check();
        switch (type) {
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64:
            break;
        case SQL_TEXT:
        case SQL_VARYING:
            // Fixed and varying texts both become nullable VARYING, so text() can always read a
            // 2-byte length followed by the bytes.
            builder->setType(&st, i, SQL_VARYING | 1);
            builder->setCharSet(&st, i, kCharsetWin1251);
            break;
        case SQL_TYPE_DATE:
            builder->setType(&st, i, SQL_TYPE_DATE | 1);
            break;
        default:
            builder->release();
            given->release();
            // Any other type is refused before the cursor opens; the message counts columns from
            // 1.
            throw fb::Error(QStringLiteral("Неподдерживаемый тип поля %1").arg(i + 1));
        }
        st.check();
    }
    m_meta = builder->getMetadata(&st);
    st.check();
    builder->release();
    given->release();

    m_buffer.resize(m_meta->getMessageLength(&st));
    st.check();
    for (unsigned i = 0; i < count; ++i) {
        Column c;
        c.type = m_meta->getType(&st, i) & ~1u;
        // Firebird keeps the scale negative, e.g. -2 for NUMERIC(15,2), which is stored here as 2.
        c.scale = -m_meta->getScale(&st, i);
        c.offset = m_meta->getOffset(&st, i);
        c.nullOffset = m_meta->getNullOffset(&st, i);
        st.check();
        m_columns.push_back(c);
    }
    // every parameter travels as a 64-bit integer
    IMessageMetadata *inMeta = nullptr;
    std::vector<unsigned char> in;
    if (!names.isEmpty()) {
        IMessageMetadata *inGiven = m_stmt->getInputMetadata(&st);
        st.check();
        IMetadataBuilder *inBuilder = inGiven->getBuilder(&st);
        st.check();
        for (int i = 0; i < names.size(); ++i) {
            inBuilder->setType(&st, unsigned(i), SQL_INT64 | 1);
            inBuilder->setLength(&st, unsigned(i), sizeof(int64_t));
            inBuilder->setScale(&st, unsigned(i), 0);
            st.check();
        }
        inMeta = inBuilder->getMetadata(&st);
        st.check();
        inBuilder->release();
        inGiven->release();
        in.resize(inMeta->getMessageLength(&st));
        for (int i = 0; i < names.size(); ++i) {
            const auto value =
                std::find_if(parameters.begin(), parameters.end(), [&](const auto &p) {
                    // Parameter names match without regard to case.
                    return p.first.compare(names[i], Qt::CaseInsensitive) == 0;
                });
            if (value == parameters.end()) {
                inMeta->release();
                throw fb::Error(QStringLiteral("Не задан параметр %1").arg(names[i]));
            }
            const unsigned offset = inMeta->getOffset(&st, unsigned(i));
            const unsigned nullOffset = inMeta->getNullOffset(&st, unsigned(i));
            st.check();
            std::memcpy(in.data() + offset, &value->second, sizeof(int64_t));
            // A zero null flag marks each bound value as given.
            const short notNull = 0;
            std::memcpy(in.data() + nullOffset, &notNull, sizeof notNull);
        }
    }
    m_cursor = m_stmt->openCursor(&st, tr.raw(), inMeta, inMeta ? in.data() : nullptr, m_meta, 0);
    if (inMeta)
        inMeta->release();
    st.check();
}

StockCursor::~StockCursor()
{
    release();
}

void StockCursor::release()
{
    Status st;
    if (m_cursor) {
        m_cursor->close(&st);
        // On success close also releases the result set, so release is called only when close
        // failed.
        if (st.failed())
            m_cursor->release();
        m_cursor = nullptr;
    }
    if (m_meta)
        m_meta->release();
    m_meta = nullptr;
    if (m_stmt)
        m_stmt->release();
    m_stmt = nullptr;
}

bool StockCursor::next()
{
    if (!m_cursor)
        return false;
    Status &st = *m_status;
    // The row lands in m_buffer in the layout of m_meta; RESULT_OK means a row arrived.
    const int rc = m_cursor->fetchNext(&st, m_buffer.data());
    st.check();
    if (rc == IStatus::RESULT_OK)
        return true;
    // At the end of the data the cursor is closed at once and cleared, so later calls return false
    // and release() skips it.
    m_cursor->close(&st);
    m_cursor = nullptr;
    st.check();
    return false;
}

bool StockCursor::isNull(int column) const
{
    short flag;
    std::memcpy(&flag, m_buffer.data() + m_columns[size_t(column)].nullOffset, sizeof flag);
    return flag != 0;
}

int64_t StockCursor::integer(int column) const
{
    // NULL reads as 0; isNull tells it apart.
    if (isNull(column))
        return 0;
    const Column &c = m_columns[size_t(column)];
    const unsigned char *p = m_buffer.data() + c.offset;
    switch (c.type) {
    case SQL_SHORT: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SQL_LONG: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    default: {
        int64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    }
}

std::string_view StockCursor::text(int column) const
{
    if (isNull(column))
        return {};
    const unsigned char *p = m_buffer.data() + m_columns[size_t(column)].offset;
    // A VARYING field is a 2-byte length followed by the bytes; a length of 3 gives a view of the
    // 3 bytes after it.
    unsigned short length;
    std::memcpy(&length, p, sizeof length);
    // an empty text must not read as NULL: point at the buffer even then
    return std::string_view(reinterpret_cast<const char *>(p + sizeof length), length);
}

int32_t StockCursor::julianDay(int column) const
{
    ISC_DATE d;
    std::memcpy(&d, m_buffer.data() + m_columns[size_t(column)].offset, sizeof d);
    // A NULL date is not detected here; isNull tells it apart.
    return int32_t(d) + kJulianDayOfIscEpoch;
}
