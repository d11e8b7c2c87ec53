/*
 * Prepares and runs SQL statements with named parameters, then reads the rows through Row
 * accessors. Named ":NAME" markers are rewritten to "?" and remembered in order; bind() stores a
 * Value per marker, and execute() builds an input message whose types follow those values, writing
 * blobs and texts as needed. Select statements open a cursor and next() fetches into one output
 * buffer that is reused for every row; other statements with output fill that buffer once. Row
 * reads typed values straight from that buffer by the offsets saved per column, so a Row only
 * reflects the most recently fetched row. Texts are decoded in the connection character set,
 * through a cached single-byte table when one exists.
 */
#include "FbInternal.h"

#include "common/CodePage.h"

#include <QLocale>
#include <QRegularExpression>

#include <ibase.h>

#include <charconv>
#include <cstring>

namespace fb {

using namespace Firebird;
using detail::Status;

// Describes one output column: where its value and null flag sit in the output buffer and how to
// decode it.
struct Statement::Column
{
    QString name;
    unsigned type = 0;
    int subType = 0;
    // Number of decimal digits as a positive count: a NUMERIC(18,2) column has scale 2, so a raw
    // 12345 stands for 123.45.
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charSet = 0;
};

namespace {

// Engine character set ids: 0 is NONE and 1 is OCTETS, the binary set decoded as Latin-1 below.
constexpr unsigned kCharsetNone = 0;
constexpr unsigned kCharsetOctets = 1;
constexpr int kJulianDayOfIscEpoch = 2400001; // 17.11.1858

QDate decodeDate(ISC_DATE d)
{
    // Engine dates count days from the epoch, so ISC_DATE 0 becomes Julian day 2400001.
    return QDate::fromJulianDay(qint64(d) + kJulianDayOfIscEpoch);
}

ISC_DATE encodeDate(const QDate &d)
{
    return ISC_DATE(d.toJulianDay() - kJulianDayOfIscEpoch);
}

QTime decodeTime(ISC_TIME t)
{
    // Engine times are in tenths of a millisecond: 360000000 / 10 = 36000000 ms, i.e. 10:00:00.
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

ISC_TIME encodeTime(const QTime &t)
{
    // Multiplying by 10 yields whole milliseconds, so the encoded time has no sub-millisecond
    // part.
    return ISC_TIME(t.msecsSinceStartOfDay()) * 10;
}

// The value of an integer column of the current row without going through
// Value (the getters of large reads); false for another type. Templated so
// that it can take the statement's private column description.
template <class Column> bool readInteger(const Column &c, const unsigned char *p, int64_t *out)
{
    switch (c.type) {
    case SQL_SHORT: {
        int16_t v;
        std::memcpy(&v, p, sizeof v);
        *out = v;
        return true;
    }
    case SQL_LONG: {
        int32_t v;
        std::memcpy(&v, p, sizeof v);
        *out = v;
        return true;
    }
    case SQL_INT64:
        std::memcpy(out, p, sizeof *out);
        return true;
    default:
        return false;
    }
}

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

bool startsWithWord(const QString &sql, const char *word)
{
    static const QRegularExpression leading(QStringLiteral("^\\s*(?:(?:--[^\\n]*\\n)|(?:/\\*.*?\\*/)|\\s)*"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const auto m = leading.match(sql);
    const QString rest = sql.mid(m.capturedLength());
    const QString w = QString::fromLatin1(word);
    // The word must end at a non-word character: "CREATED_AT = 1" does not start with CREATE,
    // because '_' counts as a word character.
    return rest.startsWith(w, Qt::CaseInsensitive)
           && (rest.size() == w.size() || !isWordChar(rest[w.size()]));
}

} // namespace

QString translateNamedParameters(const QString &sql, QStringList *names)
{
    names->clear();
    // DDL takes no parameters; ":NEW.X" and ":VAR" in PSQL bodies stay as they are.
    for (const char *ddl : {"CREATE", "ALTER", "RECREATE", "DROP", "SET", "COMMENT", "GRANT",
                            "REVOKE", "DECLARE"}) {
        // For these statements names stays empty and the text is returned unchanged.
        if (startsWithWord(sql, ddl))
            return sql;
    }
    // EXECUTE BLOCK is recognised by its second word after whitespace is collapsed; only then is
    // the AS check below applied.
    const bool block = startsWithWord(sql, "EXECUTE")
                       && sql.simplified().section(QLatin1Char(' '), 1, 1)
                              .startsWith(QLatin1String("BLOCK"), Qt::CaseInsensitive);
    QString out;
    out.reserve(sql.size());
    int depth = 0;
    for (int i = 0; i < sql.size();) {
        const QChar c = sql[i];
        // Quoted strings and quoted identifiers are copied unchanged; a doubled quote continues
        // the string, so in 'it''s :x' the ":x" is not a parameter. An unterminated quote copies
        // the rest of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < sql.size()) {
                if (sql[j] == c) {
                    if (j + 1 < sql.size() && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')) {
            int j = sql.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = sql.size();
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('*')) {
            int j = sql.indexOf(QLatin1String("*/"), i + 2);
            j = j < 0 ? sql.size() : j + 2;
            out += sql.mid(i, j - i);
            i = j;
            continue;
        }
        // Depth tracks parentheses, so an AS inside the block's parameter list, such as in a CAST,
        // does not stop the scan.
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        // A standalone AS at depth 0 of an execute block ends the scan. In "EXECUTE BLOCK (X INT =
        // :x) AS BEGIN ... :X ... END" only the first :x becomes "?".
        if (block && depth == 0 && (c == QLatin1Char('A') || c == QLatin1Char('a'))
            && (i == 0 || !isWordChar(sql[i - 1])) && i + 1 < sql.size()
            && (sql[i + 1] == QLatin1Char('S') || sql[i + 1] == QLatin1Char('s'))
            && (i + 2 >= sql.size() || !isWordChar(sql[i + 2]))) {
            // The body of an execute block: its ":VAR" references are PSQL.
            out += sql.mid(i);
            break;
        }
        // A marker needs a letter or '_' after the colon. For "WHERE ID = :id AND :id > 0" the
        // text becomes "WHERE ID = ? AND ? > 0" and names holds ID twice, upper-cased.
        if (c == QLatin1Char(':') && i + 1 < sql.size()
            && (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < sql.size() && isWordChar(sql[j]))
                ++j;
            names->append(sql.mid(i + 1, j - i - 1).toUpper());
            out += QLatin1Char('?');
            i = j;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}

Statement::Statement(Attachment &att, Transaction &tr, const QString &sql) : m_att(att), m_tr(tr)
{
    if (!att.raw())
        throw Error(QStringLiteral("Нет подключения к базе данных"));
    if (!tr.raw())
        throw Error(QStringLiteral("Транзакция не активна"));
    // Translation happens before encoding, so the marker positions match the engine's input
    // metadata.
    const QString translated = translateNamedParameters(sql, &m_paramNames);
    const QByteArray text = detail::encodeText(translated, att.charset());
    Status st(m_att.charset());
    // Statements are prepared in dialect 3, with the output metadata fetched during prepare.
    m_stmt = att.raw()->prepare(&st, tr.raw(), text.size(), text.constData(), SQL_DIALECT_V6,
                                IStatement::PREPARE_PREFETCH_METADATA);
    st.check();
    const unsigned type = m_stmt->getType(&st);
    st.check();
    m_isSelect = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;

    IMessageMetadata *in = m_stmt->getInputMetadata(&st);
    st.check();
    const unsigned inCount = in->getCount(&st);
    in->release();
    // Each "?" must correspond to a parameter the engine reports; the check fails when a marker
    // was not rewritten or an unnamed "?" is present.
    if (int(inCount) != m_paramNames.size()) {
        // Positional "?" markers are not used by this program; all values are named.
        throw Error(QStringLiteral("Число параметров запроса не совпадает: %1 из %2")
                        .arg(m_paramNames.size())
                        .arg(inCount));
    }
    // Every parameter starts as NULL until bound.
    m_values.assign(inCount, Value(Null{}));
    fetchColumns();
}

Statement::~Statement()
{
    // The cursor is closed before the statement is freed; a successful free() releases the
    // interface, a failed one is followed by release().
    close();
    if (m_inMeta)
        m_inMeta->release();
    if (m_outMeta)
        m_outMeta->release();
    if (m_stmt) {
        Status st(m_att.charset());
        m_stmt->free(&st);
        if (st.failed())
            m_stmt->release();
    }
}

void Statement::fetchColumns()
{
    Status st(m_att.charset());
    m_outMeta = m_stmt->getOutputMetadata(&st);
    st.check();
    const unsigned n = m_outMeta->getCount(&st);
    m_columns.resize(n);
    for (unsigned i = 0; i < n; ++i) {
        Column &c = m_columns[i];
        const char *alias = m_outMeta->getAlias(&st, i);
        // The alias is preferred over the field name; both are read as UTF-8.
        c.name = QString::fromUtf8(alias && *alias ? alias : m_outMeta->getField(&st, i));
        // The low bit of an engine type marks a nullable column and is cleared so the switch
        // statements compare plain types.
        c.type = m_outMeta->getType(&st, i) & ~1u;
        c.subType = m_outMeta->getSubType(&st, i);
        // The engine reports scale as a negative exponent; it is negated to the digit count used
        // by ScaledInt.
        c.scale = -m_outMeta->getScale(&st, i);
        c.length = m_outMeta->getLength(&st, i);
        c.offset = m_outMeta->getOffset(&st, i);
        c.nullOffset = m_outMeta->getNullOffset(&st, i);
        c.charSet = m_outMeta->getCharSet(&st, i);
    }
    st.check();
    // The buffer is sized once from the message length and reused for every fetched row.
    m_outBuf.assign(m_outMeta->getMessageLength(&st), 0);
    st.check();
}

Statement &Statement::bind(const QString &name, const Value &value)
{
    // Names are compared upper-cased, and every occurrence of the name receives the value; an
    // unknown name throws.
    const QString key = name.toUpper();
    bool found = false;
    for (int i = 0; i < m_paramNames.size(); ++i) {
        if (m_paramNames[i] == key) {
            m_values[size_t(i)] = value;
            found = true;
        }
    }
    if (!found)
        throw Error(QStringLiteral("Параметр %1 не найден в запросе").arg(name));
    return *this;
}

void Statement::clearBindings()
{
    // Parameter count is unchanged; every value is reset to NULL.
    std::fill(m_values.begin(), m_values.end(), Value(Null{}));
}

// Works in two passes: the first retypes each parameter from the engine's metadata to match the
// bound Value, so the engine converts rather than the wrapper; the second writes values into a
// buffer laid out by the rebuilt metadata. Encoded texts are kept in texts between the passes. Any
// previous input metadata is released first, because bindings may change between executions.
void Statement::buildInput()
{
    Status st(m_att.charset());
    if (m_inMeta) {
        m_inMeta->release();
        m_inMeta = nullptr;
    }
    IMessageMetadata *orig = m_stmt->getInputMetadata(&st);
    st.check();
    IMetadataBuilder *b = orig->getBuilder(&st);
    st.check();
    const unsigned n = unsigned(m_values.size());
    std::vector<QByteArray> texts(n);
    for (unsigned i = 0; i < n; ++i) {
        const unsigned origType = orig->getType(&st, i) & ~1u;
        const unsigned origCharset = orig->getCharSet(&st, i);
        const Value &v = m_values[i];
        if (std::holds_alternative<int64_t>(v)) {
            // Adding 1 to a type marks the parameter nullable, so the message has a null flag for
            // it.
            b->setType(&st, i, SQL_INT64 + 1);
            b->setScale(&st, i, 0);
            b->setLength(&st, i, sizeof(ISC_INT64));
        } else if (auto *s = std::get_if<ScaledInt>(&v)) {
            b->setType(&st, i, SQL_INT64 + 1);
            // ScaledInt keeps a positive digit count, so it is negated back to the engine's
            // exponent: {12345, 2} is sent as INT64 12345 with scale -2.
            b->setScale(&st, i, -s->scale);
            b->setLength(&st, i, sizeof(ISC_INT64));
        } else if (std::holds_alternative<double>(v)) {
            b->setType(&st, i, SQL_DOUBLE + 1);
            b->setScale(&st, i, 0);
            b->setLength(&st, i, sizeof(double));
        } else if (std::holds_alternative<bool>(v)) {
            b->setType(&st, i, SQL_BOOLEAN + 1);
            b->setLength(&st, i, 1);
        } else if (std::holds_alternative<QDate>(v)) {
            b->setType(&st, i, SQL_TYPE_DATE + 1);
            b->setLength(&st, i, sizeof(ISC_DATE));
        } else if (std::holds_alternative<QTime>(v)) {
            b->setType(&st, i, SQL_TYPE_TIME + 1);
            b->setLength(&st, i, sizeof(ISC_TIME));
        } else if (std::holds_alternative<QDateTime>(v)) {
            b->setType(&st, i, SQL_TIMESTAMP + 1);
            b->setLength(&st, i, sizeof(ISC_TIMESTAMP));
        } else if (auto *q = std::get_if<QString>(&v)) {
            texts[i] = detail::encodeText(*q, m_att.charset());
            // A string or blob for a BLOB parameter keeps the BLOB type and is written as a new
            // blob in the second pass.
            if (origType != SQL_BLOB) {
                const bool textParam = origType == SQL_TEXT || origType == SQL_VARYING;
                b->setType(&st, i, SQL_VARYING + 1);
                // Text parameters keep their declared character set; for other types the string is
                // sent with NONE and the engine converts it.
                b->setCharSet(&st, i, textParam ? origCharset : kCharsetNone);
                // The declared length is the encoded size but at least 1, so an empty string
                // declares one byte and is written with length 0.
                b->setLength(&st, i, unsigned(std::max<qsizetype>(texts[i].size(), 1)));
            }
        } else if (auto *bl = std::get_if<Blob>(&v)) {
            texts[i] = bl->bytes;
            if (origType != SQL_BLOB) {
                b->setType(&st, i, SQL_VARYING + 1);
                b->setCharSet(&st, i, kCharsetOctets);
                b->setLength(&st, i, unsigned(std::max<qsizetype>(texts[i].size(), 1)));
            }
        } else {
            // A NULL value keeps the parameter's original type, only made nullable.
            b->setType(&st, i, orig->getType(&st, i) | 1u);
        }
        st.check();
    }
    orig->release();
    m_inMeta = b->getMetadata(&st);
    b->release();
    st.check();
    m_inBuf.assign(m_inMeta->getMessageLength(&st), 0);
    for (unsigned i = 0; i < n; ++i) {
        unsigned char *p = m_inBuf.data() + m_inMeta->getOffset(&st, i);
        // Offsets come from the rebuilt metadata, not the prepared one, because lengths and types
        // changed above.
        auto *nullFlag = reinterpret_cast<short *>(m_inBuf.data() + m_inMeta->getNullOffset(&st, i));
        const unsigned type = m_inMeta->getType(&st, i) & ~1u;
        const Value &v = m_values[i];
        *nullFlag = 0;
        if (std::holds_alternative<Null>(v)) {
            *nullFlag = -1;
        } else if (auto *iv = std::get_if<int64_t>(&v)) {
            std::memcpy(p, iv, sizeof(ISC_INT64));
        } else if (auto *s = std::get_if<ScaledInt>(&v)) {
            std::memcpy(p, &s->raw, sizeof(ISC_INT64));
        } else if (auto *d = std::get_if<double>(&v)) {
            std::memcpy(p, d, sizeof(double));
        } else if (auto *bo = std::get_if<bool>(&v)) {
            *p = *bo ? 1 : 0;
        } else if (auto *date = std::get_if<QDate>(&v)) {
            // Invalid dates, times and timestamps are sent as NULL.
            if (!date->isValid()) {
                *nullFlag = -1;
            } else {
                const ISC_DATE x = encodeDate(*date);
                std::memcpy(p, &x, sizeof x);
            }
        } else if (auto *time = std::get_if<QTime>(&v)) {
            if (!time->isValid()) {
                *nullFlag = -1;
            } else {
                const ISC_TIME x = encodeTime(*time);
                std::memcpy(p, &x, sizeof x);
            }
        } else if (auto *ts = std::get_if<QDateTime>(&v)) {
            if (!ts->isValid()) {
                *nullFlag = -1;
            } else {
                ISC_TIMESTAMP x;
                x.timestamp_date = encodeDate(ts->date());
                x.timestamp_time = encodeTime(ts->time());
                std::memcpy(p, &x, sizeof x);
            }
        } else if (type == SQL_BLOB) {
            ISC_QUAD id;
            // The blob is created in the statement's transaction and filled in 32768-byte
            // segments: 70000 bytes go as 32768, 32768 and 4464.
            IBlob *blob = m_att.raw()->createBlob(&st, m_tr.raw(), &id, 0, nullptr);
            st.check();
            const QByteArray &bytes = texts[i];
            for (qsizetype pos = 0; pos < bytes.size(); pos += 32768) {
                const unsigned len = unsigned(std::min<qsizetype>(32768, bytes.size() - pos));
                blob->putSegment(&st, len, bytes.constData() + pos);
                if (st.failed()) {
                    // The write's error is the one to report; cancel() with the
                    // same status would clear it, and the loop would go on
                    // writing into the cancelled (freed) blob.
                    Error e = st.toError();
                    Status cancel;
                    blob->cancel(&cancel);
                    if (cancel.failed())
                        blob->release();
                    throw e;
                }
            }
            // After a failed close the interface is released before the error is thrown.
            blob->close(&st);
            if (st.failed()) {
                Error e = st.toError();
                blob->release();
                throw e;
            }
            std::memcpy(p, &id, sizeof id);
        } else {
            const QByteArray &bytes = texts[i];
            // VARYING values start with a two-byte length followed by the bytes.
            const unsigned short len = static_cast<unsigned short>(bytes.size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + sizeof len, bytes.constData(), size_t(bytes.size()));
        }
    }
    st.check();
}

void Statement::execute()
{
    // A still-open cursor from the previous run is closed, and the input is rebuilt from the
    // current bindings.
    close();
    buildInput();
    Status st(m_att.charset());
    m_hasRow = false;
    m_affected = 0;
    if (m_isSelect) {
        m_cursor = m_stmt->openCursor(&st, m_tr.raw(), m_inMeta, m_inBuf.data(), m_outMeta, 0);
        st.check();
    } else {
        // A non-select statement with output columns, such as one with a RETURNING clause, fills
        // the output buffer once; next() then yields that single row.
        const bool hasOutput = !m_columns.empty();
        m_stmt->execute(&st, m_tr.raw(), m_inMeta, m_inBuf.data(),
                        hasOutput ? m_outMeta : nullptr, hasOutput ? m_outBuf.data() : nullptr);
        st.check();
        m_hasRow = hasOutput;
        m_affected = int(m_stmt->getAffectedRecords(&st));
        st.check();
    }
    m_executed = true;
}

bool Statement::next()
{
    // A statement not yet executed is run on the first next().
    if (!m_executed)
        execute();
    if (m_cursor) {
        // One status object is created lazily and reset with init() for each fetch, so a long
        // result does not construct a status per row.
        if (!m_fetchStatus)
            m_fetchStatus = std::make_unique<Status>(m_att.charset());
        Status &st = *m_fetchStatus;
        st.get()->init();
        const int rc = m_cursor->fetchNext(&st, m_outBuf.data());
        st.check();
        if (rc == IStatus::RESULT_OK)
            return true;
        // At end of data the cursor is closed, which also clears m_executed, so a further next()
        // runs the statement again.
        close();
        return false;
    }
    // The single output row of a non-select is returned once; later calls return false.
    if (m_hasRow) {
        m_hasRow = false;
        return true;
    }
    return false;
}

void Statement::close()
{
    if (m_cursor) {
        Status st(m_att.charset());
        m_cursor->close(&st);
        if (st.failed())
            m_cursor->release();
        m_cursor = nullptr;
    }
    m_executed = false;
}

std::optional<Value> Statement::scalar()
{
    // Yields the first column of the first row: no rows or no columns give an empty optional, a
    // NULL value gives Null.
    execute();
    std::optional<Value> v;
    if (next() && !m_columns.empty())
        v = row().value(0);
    close();
    return v;
}

QByteArray Statement::readBlob(const unsigned char *blobId) const
{
    Status st(m_att.charset());
    ISC_QUAD id;
    std::memcpy(&id, blobId, sizeof id);
    // The blob id is copied out of the row buffer into an ISC_QUAD before opening.
    IBlob *blob = m_att.raw()->openBlob(&st, m_tr.raw(), &id, 0, nullptr);
    st.check();
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned len = 0;
        const int rc = blob->getSegment(&st, sizeof buf, buf, &len);
        // RESULT_SEGMENT means the segment did not fit the buffer and more of it follows, so
        // reading continues; any other result ends the loop.
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
            out.append(buf, int(len));
            continue;
        }
        break;
    }
    if (st.failed()) {
        Error e = st.toError();
        blob->release();
        throw e;
    }
    blob->close(&st);
    st.check();
    return out;
}

QString Statement::decodeText(const char *bytes, qsizetype size, unsigned charsetId) const
{
    // A single-byte connection decodes through its table: opening iconv for
    // every text of a large result costs more than the engine's fetch.
    if (charsetId != kCharsetOctets) {
        if (const CodePage::SingleByteDecoder *decoder = textDecoder())
            return decoder->toString(bytes, size);
    }
    return decodeText(QByteArray(bytes, size), charsetId);
}

QString Statement::decodeText(const QByteArray &bytes, unsigned charsetId) const
{
    if (charsetId == kCharsetOctets)
        return QString::fromLatin1(bytes);
    return detail::decodeText(bytes, m_att.charset());
}

const CodePage::SingleByteDecoder *Statement::textDecoder() const
{
    // The lookup result, including no decoder, is cached with a flag, so the charset is looked up
    // once per statement.
    if (!m_textDecoderLooked) {
        m_textDecoder =
            CodePage::SingleByteDecoder::forEncoding(detail::iconvName(m_att.charset()));
        m_textDecoderLooked = true;
    }
    return m_textDecoder;
}

// ---- Row ----

int Row::columnCount() const
{
    // Row reads the statement's columns and output buffer directly, so its values change with each
    // fetch.
    return int(m_st->m_columns.size());
}

int Row::indexOf(const QString &column) const
{
    for (size_t i = 0; i < m_st->m_columns.size(); ++i) {
        // Column names are matched case-insensitively; the first match wins when names repeat.
        if (m_st->m_columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int Row::checkedIndex(const QString &column) const
{
    const int i = indexOf(column);
    if (i < 0)
        throw Error(QStringLiteral("Поле %1 не найдено").arg(column));
    return i;
}

QString Row::columnName(int index) const
{
    return m_st->m_columns.at(size_t(index)).name;
}

bool Row::isNull(int index) const
{
    const auto &c = m_st->m_columns.at(size_t(index));
    short flag;
    // A nonzero null flag means NULL; the engine sets -1.
    std::memcpy(&flag, m_st->m_outBuf.data() + c.nullOffset, sizeof flag);
    return flag != 0;
}

Value Row::value(int index) const
{
    if (isNull(index))
        return Null{};
    const auto &c = m_st->m_columns.at(size_t(index));
    const unsigned char *p = m_st->m_outBuf.data() + c.offset;
    switch (c.type) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64: {
        int64_t v = 0;
        readInteger(c, p, &v);
        // Scaled integers keep their raw value and digit count; unscaled ones become a plain
        // int64_t.
        return c.scale ? Value(ScaledInt{v, c.scale}) : Value(v);
    }
    case SQL_FLOAT: {
        float v;
        std::memcpy(&v, p, sizeof v);
        return double(v);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    case SQL_BOOLEAN:
        return *p != 0;
    case SQL_TYPE_DATE: {
        ISC_DATE d;
        std::memcpy(&d, p, sizeof d);
        return decodeDate(d);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, p, sizeof t);
        return decodeTime(t);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, p, sizeof ts);
        return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case SQL_TEXT:
        // CHAR values are decoded over the full declared length, padding included.
        return m_st->decodeText(reinterpret_cast<const char *>(p), c.length, c.charSet);
    case SQL_VARYING: {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        return m_st->decodeText(reinterpret_cast<const char *>(p + sizeof len), len, c.charSet);
    }
    case SQL_BLOB: {
        const QByteArray bytes = m_st->readBlob(p);
        // Blob subtype 1 is text and is decoded like other strings; other subtypes are returned as
        // raw bytes.
        if (c.subType == 1)
            return m_st->decodeText(bytes.constData(), bytes.size(), c.charSet);
        return Blob{bytes};
    }
    default:
        throw Error(QStringLiteral("Неподдерживаемый тип поля %1").arg(c.name));
    }
}

// Appends a text column as UTF-8 without building a QString when a table decoder exists. Returns
// false for non-text columns so the caller can use another path; a NULL appends nothing but
// returns true.
bool Row::appendText(int index, QByteArray &utf8) const
{
    const auto &c = m_st->m_columns.at(size_t(index));
    if (c.type != SQL_TEXT && c.type != SQL_VARYING)
        return false;
    if (isNull(index))
        return true;
    const char *p = reinterpret_cast<const char *>(m_st->m_outBuf.data() + c.offset);
    qsizetype size = c.length;
    if (c.type == SQL_VARYING) {
        unsigned short len;
        std::memcpy(&len, p, sizeof len);
        p += sizeof len;
        size = len;
    }
    const CodePage::SingleByteDecoder *decoder = m_st->textDecoder();
    if (decoder && c.charSet != kCharsetOctets)
        decoder->appendUtf8(p, size, utf8);
    else
        utf8 += m_st->decodeText(QByteArray(p, size), c.charSet).toUtf8();
    return true;
}

bool Row::appendInteger(int index, QByteArray &out) const
{
    const auto &c = m_st->m_columns.at(size_t(index));
    int64_t v = 0;
    // Only unscaled integer columns take this path; scaled and other types return false.
    if (c.scale != 0 || !readInteger(c, m_st->m_outBuf.data() + c.offset, &v))
        return false;
    if (isNull(index))
        return true;
    // 24 characters hold any int64_t in decimal, including the sign of the minimum value.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    out.append(digits, end - digits);
    return true;
}

ScaledInt Row::toScaled(int index) const
{
    const auto &c = m_st->m_columns.at(size_t(index));
    int64_t raw = 0;
    if (readInteger(c, m_st->m_outBuf.data() + c.offset, &raw))
        return isNull(index) ? ScaledInt{0, 0} : ScaledInt{raw, c.scale};
    const Value v = value(index);
    if (auto *s = std::get_if<ScaledInt>(&v))
        return *s;
    if (auto *i = std::get_if<int64_t>(&v))
        return {*i, 0};
    // Doubles and numeric strings are converted with 4 decimal digits.
    if (auto *d = std::get_if<double>(&v))
        return {decimal_detail::scaledFromDouble(*d, 4), 4};
    if (auto *q = std::get_if<QString>(&v)) {
        int64_t raw = 0;
        if (decimal_detail::parseScaled(*q, 4, &raw))
            return {raw, 4};
    }
    return {0, 0};
}

int64_t Row::toInt64(int index) const
{
    const auto &c = m_st->m_columns.at(size_t(index));
    int64_t raw = 0;
    // Unscaled integer columns are read from the buffer directly; NULL gives 0.
    if (c.scale == 0 && readInteger(c, m_st->m_outBuf.data() + c.offset, &raw))
        return isNull(index) ? 0 : raw;
    const Value v = value(index);
    if (auto *i = std::get_if<int64_t>(&v))
        return *i;
    if (auto *s = std::get_if<ScaledInt>(&v))
        return s->raw / decimal_detail::pow10(s->scale);
    if (auto *d = std::get_if<double>(&v))
        return int64_t(*d);
    if (auto *b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    // Strings are trimmed first; text that does not parse gives 0.
    if (auto *q = std::get_if<QString>(&v))
        return q->trimmed().toLongLong();
    return 0;
}

double Row::toDouble(int index) const
{
    const Value v = value(index);
    if (auto *d = std::get_if<double>(&v))
        return *d;
    if (auto *s = std::get_if<ScaledInt>(&v))
        return double(s->raw) / double(decimal_detail::pow10(s->scale));
    if (auto *i = std::get_if<int64_t>(&v))
        return double(*i);
    if (auto *q = std::get_if<QString>(&v))
        return q->trimmed().toDouble();
    return 0.0;
}

QString Row::toString(int index) const
{
    const Value v = value(index);
    if (auto *q = std::get_if<QString>(&v))
        return *q;
    if (auto *i = std::get_if<int64_t>(&v))
        return QString::number(*i);
    if (auto *s = std::get_if<ScaledInt>(&v))
        return decimal_detail::formatScaled(s->raw, s->scale, QLatin1Char('.'));
    // Doubles use the shortest text that reads back to the same value.
    if (auto *d = std::get_if<double>(&v))
        return QString::number(*d, 'g', QLocale::FloatingPointShortest);
    if (auto *b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("1") : QStringLiteral("0");
    // Dates and timestamps use day.month.year order, e.g. 05.03.2024, with a 24-hour time.
    if (auto *date = std::get_if<QDate>(&v))
        return date->toString(QStringLiteral("dd.MM.yyyy"));
    if (auto *time = std::get_if<QTime>(&v))
        return time->toString(QStringLiteral("HH:mm:ss"));
    if (auto *ts = std::get_if<QDateTime>(&v))
        return ts->toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    if (auto *bl = std::get_if<Blob>(&v))
        return QString::fromLatin1(bl->bytes);
    return QString();
}

QDate Row::toDate(int index) const
{
    const auto &c = m_st->m_columns.at(size_t(index));
    // Date columns are decoded straight from the buffer; other types go through value().
    if (c.type == SQL_TYPE_DATE) {
        if (isNull(index))
            return QDate();
        ISC_DATE d;
        std::memcpy(&d, m_st->m_outBuf.data() + c.offset, sizeof d);
        return decodeDate(d);
    }
    const Value v = value(index);
    if (auto *d = std::get_if<QDate>(&v))
        return *d;
    if (auto *ts = std::get_if<QDateTime>(&v))
        return ts->date();
    return QDate();
}

QTime Row::toTime(int index) const
{
    const Value v = value(index);
    if (auto *t = std::get_if<QTime>(&v))
        return *t;
    if (auto *ts = std::get_if<QDateTime>(&v))
        return ts->time();
    return QTime();
}

QDateTime Row::toDateTime(int index) const
{
    const Value v = value(index);
    if (auto *ts = std::get_if<QDateTime>(&v))
        return *ts;
    // A date becomes a timestamp at midnight.
    if (auto *d = std::get_if<QDate>(&v))
        return QDateTime(*d, QTime(0, 0));
    return QDateTime();
}

QByteArray Row::toBytes(int index) const
{
    const Value v = value(index);
    if (auto *bl = std::get_if<Blob>(&v))
        return bl->bytes;
    // Strings are returned as UTF-8 bytes.
    if (auto *q = std::get_if<QString>(&v))
        return q->toUtf8();
    return QByteArray();
}

} // namespace fb
