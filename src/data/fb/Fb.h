#pragma once

// Thin RAII wrapper over Firebird's C++ object API (firebird/Interface.h).
//
//   fb::Attachment att = fb::Attachment::attach(params);
//   fb::Transaction tr = att.startTransaction();
//   fb::Statement st(att, tr, "SELECT ID, NAME FROM T WHERE PRICE > :PRICE");
//   st.bind("PRICE", Money::fromString("10.50"));
//   while (st.next()) { int id = st.row().toInt("ID"); ... }
//   tr.commit();
//
// Values never enter SQL text; text is converted between UTF-8 (QString) and
// the connection character set (lc_ctype).

#include "common/Decimal.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

namespace CodePage {
class SingleByteDecoder;
} // namespace CodePage

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IService;
} // namespace Firebird

namespace fb {

namespace detail {
class Status;
} // namespace detail

struct ConnectParams
{
    // A local file (embedded engine) or "host:path", "host/port:path".
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString charset = QStringLiteral("WIN1251");
    QString role;
    // The client library's file name as configured; on this platform the
    // program links libfbclient, so the name is kept for display and logging.
    QString clientLibrary;
};

// A failed Firebird call: the status text and the status vector's codes.
class Error : public std::runtime_error
{
public:
    Error(const QString &text, std::vector<intptr_t> codes, int sqlCode);
    explicit Error(const QString &text);

    QString text() const { return m_text; }
    const std::vector<intptr_t> &codes() const { return m_codes; }
    // Operating-system error numbers of the status (errno of an I/O error).
    const std::vector<intptr_t> &osErrors() const { return m_osErrors; }
    void setOsErrors(std::vector<intptr_t> errors) { m_osErrors = std::move(errors); }
    // The first ISC error code (isc_xxx), 0 when none.
    intptr_t gdsCode() const;
    int sqlCode() const { return m_sqlCode; }
    bool hasCode(intptr_t code) const;

    bool isForeignKeyViolation() const;
    bool isUniqueViolation() const;
    bool isLockConflict() const;
    bool isConnectionLost() const;

private:
    QString m_text;
    std::vector<intptr_t> m_codes;
    std::vector<intptr_t> m_osErrors;
    int m_sqlCode = 0;
};

class Transaction;
class Statement;

// One attachment (connection). Move-only; detaches in the destructor.
class Attachment
{
public:
    Attachment() = default;
    ~Attachment();
    Attachment(Attachment &&other) noexcept;
    Attachment &operator=(Attachment &&other) noexcept;
    Attachment(const Attachment &) = delete;
    Attachment &operator=(const Attachment &) = delete;

    static Attachment attach(const ConnectParams &params);
    // Creates a new database (dialect 3) with the given default character set.
    static Attachment create(const ConnectParams &params,
                             const QString &defaultCharset = QStringLiteral("WIN1251"),
                             int pageSize = 8192);

    bool isConnected() const { return m_att != nullptr; }
    void detach();
    // The connection character set (lc_ctype) texts are converted from and to.
    QString charset() const { return m_charset; }
    const ConnectParams &params() const { return m_params; }

    enum class Isolation { ReadCommitted, Snapshot };
    Transaction startTransaction(Isolation isolation = Isolation::ReadCommitted,
                                 bool wait = true);
    // Read committed and read only, for a unit of work that only reads: the
    // engine starts it committed, so its end writes no page (with forced
    // writes every page written is a wait for the disk).
    Transaction startReadTransaction();

    // Runs one statement in a transaction of its own and commits it.
    void executeImmediate(const QString &sql);

    Firebird::IAttachment *raw() const { return m_att; }

private:
    friend class Statement;
    Transaction start(Isolation isolation, bool wait, bool readOnly);

    Firebird::IAttachment *m_att = nullptr;
    QString m_charset;
    ConnectParams m_params;
};

// A transaction: commit, commit retaining, rollback. Rolls back in its
// destructor unless committed. Move-only.
class Transaction
{
public:
    Transaction() = default;
    ~Transaction();
    Transaction(Transaction &&other) noexcept;
    Transaction &operator=(Transaction &&other) noexcept;
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_tr != nullptr; }
    void commit();
    void commitRetaining();
    void rollback();
    void rollbackRetaining();

    Firebird::ITransaction *raw() const { return m_tr; }

private:
    friend class Attachment;
    explicit Transaction(Firebird::ITransaction *tr) : m_tr(tr) {}
    Firebird::ITransaction *m_tr = nullptr;
};

// A value bound to a parameter or read from a column.
struct Null
{};
struct ScaledInt
{
    int64_t raw;
    int scale; // decimals
};
struct Blob
{
    QByteArray bytes; // binary blob contents
};
using Value = std::variant<Null, int64_t, ScaledInt, double, QString, QDate, QTime, QDateTime,
                           Blob, bool>;

class Statement;

// The current row of a statement; typed getters by column name (as the
// statement names it, case-insensitive) or 0-based index. A getter of a null
// column returns the type's zero value.
class Row
{
public:
    explicit Row(const Statement *st) : m_st(st) {}

    int columnCount() const;
    int indexOf(const QString &column) const; // -1 when absent
    QString columnName(int index) const;

    bool isNull(int index) const;
    bool isNull(const QString &column) const { return isNull(checkedIndex(column)); }

    int toInt(int index) const { return int(toInt64(index)); }
    int toInt(const QString &column) const { return toInt(checkedIndex(column)); }
    int64_t toInt64(int index) const;
    int64_t toInt64(const QString &column) const { return toInt64(checkedIndex(column)); }
    double toDouble(int index) const;
    double toDouble(const QString &column) const { return toDouble(checkedIndex(column)); }
    // Exact: NUMERIC columns travel as the scaled integer; rounds half away
    // from zero when the column has more decimals than N.
    template <int N>
    Decimal<N> toDecimal(int index) const
    {
        const ScaledInt s = toScaled(index);
        if (s.scale <= N)
            return Decimal<N>::fromRaw(decimal_detail::checked(__int128(s.raw)
                                                               * decimal_detail::pow10(N - s.scale)));
        return Decimal<N>::fromRaw(decimal_detail::divRound(s.raw, decimal_detail::pow10(s.scale - N)));
    }
    template <int N>
    Decimal<N> toDecimal(const QString &column) const
    {
        return toDecimal<N>(checkedIndex(column));
    }
    Money toMoney(const QString &column) const { return toDecimal<2>(column); }
    Quantity toQuantity(const QString &column) const { return toDecimal<4>(column); }
    // Any column as text (numbers in their plain form, text blobs read whole).
    QString toString(int index) const;
    QString toString(const QString &column) const { return toString(checkedIndex(column)); }
    QDate toDate(int index) const;
    QDate toDate(const QString &column) const { return toDate(checkedIndex(column)); }
    QTime toTime(int index) const;
    QTime toTime(const QString &column) const { return toTime(checkedIndex(column)); }
    QDateTime toDateTime(int index) const;
    QDateTime toDateTime(const QString &column) const { return toDateTime(checkedIndex(column)); }
    QByteArray toBytes(int index) const;
    QByteArray toBytes(const QString &column) const { return toBytes(checkedIndex(column)); }
    Value value(int index) const;
    // A CHAR or VARCHAR column appended to `utf8` as UTF-8 straight from the
    // connection's bytes (no QString in between; a null appends nothing).
    // False, appending nothing, for a column of another type.
    bool appendText(int index, QByteArray &utf8) const;
    // An integer column without decimals (SMALLINT, INTEGER, BIGINT) appended
    // as its decimal digits, for large amounts of rows written out as text (a
    // null appends nothing). False, appending nothing, for a column of
    // another type.
    bool appendInteger(int index, QByteArray &out) const;

private:
    int checkedIndex(const QString &column) const;
    ScaledInt toScaled(int index) const;
    const Statement *m_st;
};

// A prepared statement with named parameters (":NAME"). Parameters are
// matched by name, case-insensitively; one name may appear several times.
class Statement
{
public:
    Statement(Attachment &att, Transaction &tr, const QString &sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    QStringList parameterNames() const { return m_paramNames; }

    Statement &bind(const QString &name, const Value &value);
    Statement &bind(const QString &name, std::nullptr_t) { return bind(name, Value(Null{})); }
    Statement &bind(const QString &name, int v) { return bind(name, Value(int64_t(v))); }
    Statement &bind(const QString &name, int64_t v) { return bind(name, Value(v)); }
    Statement &bind(const QString &name, double v) { return bind(name, Value(v)); }
    Statement &bind(const QString &name, const QString &v) { return bind(name, Value(v)); }
    Statement &bind(const QString &name, const char *v)
    {
        return bind(name, Value(QString::fromUtf8(v)));
    }
    Statement &bind(const QString &name, const QDate &v) { return bind(name, Value(v)); }
    Statement &bind(const QString &name, const QTime &v) { return bind(name, Value(v)); }
    Statement &bind(const QString &name, const QDateTime &v) { return bind(name, Value(v)); }
    Statement &bind(const QString &name, const Blob &v) { return bind(name, Value(v)); }
    template <int N>
    Statement &bind(const QString &name, Decimal<N> v)
    {
        return bind(name, Value(ScaledInt{v.raw(), N}));
    }
    void clearBindings();

    // Runs the statement. A select opens its cursor; read rows with next().
    void execute();
    // Moves to the next row (executing first when needed); false at the end.
    bool next();
    Row row() const { return Row(this); }
    // Rows changed by the last insert/update/delete.
    int affectedRows() const { return m_affected; }
    void close();

    // One-shot helpers: the first column of the first row (or nullopt).
    std::optional<Value> scalar();

private:
    friend class Row;
    struct Column;
    void buildInput();
    void fetchColumns();
    QString decodeText(const QByteArray &bytes, unsigned charsetId) const;
    QString decodeText(const char *bytes, qsizetype size, unsigned charsetId) const;
    QByteArray readBlob(const unsigned char *blobId) const;
    const CodePage::SingleByteDecoder *textDecoder() const;

    Attachment &m_att;
    Transaction &m_tr;
    Firebird::IStatement *m_stmt = nullptr;
    Firebird::IResultSet *m_cursor = nullptr;
    // The status of fetches, made once: a million rows are a million fetches.
    std::unique_ptr<detail::Status> m_fetchStatus;
    Firebird::IMessageMetadata *m_outMeta = nullptr;
    std::vector<unsigned char> m_outBuf;
    std::vector<Column> m_columns;
    QStringList m_paramNames;           // by position
    std::vector<Value> m_values;        // by position
    std::vector<unsigned char> m_inBuf;
    Firebird::IMessageMetadata *m_inMeta = nullptr;
    mutable const CodePage::SingleByteDecoder *m_textDecoder = nullptr;
    mutable bool m_textDecoderLooked = false;
    bool m_isSelect = false;
    bool m_executed = false;
    bool m_hasRow = false;
    int m_affected = 0;
};

// Translates ":NAME" parameters into "?" outside literals, comments and PSQL
// bodies; returns the names by position.
QString translateNamedParameters(const QString &sql, QStringList *names);

// Backup through the service manager.
struct BackupOptions
{
    QString server;        // "Localhost" with local protocol, or a host name
    bool tcp = false;      // TCP to `server`, else the local protocol
    QString database;      // the file as the server sees it
    QString backupFile;    // the target file as the server sees it
    QString user;
    QString password;
};
// Runs a verbose backup (ignore limbo, non-transportable); every line of the
// server's output goes to `onLine`. Throws Error on failure.
void backup(const BackupOptions &options, const std::function<void(const QString &)> &onLine);

} // namespace fb
