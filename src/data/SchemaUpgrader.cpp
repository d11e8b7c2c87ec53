/*
 * Finds the numbered SQL scripts in the program's resources, tells from the system tables what
 * kind of database is attached, and brings it up to the newest script. The path is inspect, which
 * reads the catalogue and the scripts table, then ensureUsable, which refuses the database, then
 * upgrade. upgrade splits each pending script into statements, skips CREATE statements whose
 * object is already in the catalogue, runs the rest in one transaction that a script's COMMIT
 * restarts, and records each finished script by number. A database made before the scripts table
 * is adopted: the scripts whose tables it already has are recorded but never run.
 */
#include "SchemaUpgrader.h"

#include "fb/Fb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

std::vector<SchemaUpgrader::Script> SchemaUpgrader::scripts()
{
    // Only resource files named with three digits, an underscore and ".sql" count; other files,
    // and files that cannot be opened, are skipped without an error.
    std::vector<Script> out;
    const QDir dir(QStringLiteral(":/schema"));
    static const QRegularExpression numbered(QStringLiteral("^(\\d{3})_.*\\.sql$"));
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = numbered.match(name);
        if (!m.hasMatch())
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        out.push_back({m.captured(1).toInt(), name, QString::fromUtf8(f.readAll())});
    }
    // The list is sorted by the number taken from the name, so "010_x.sql" runs after "009_y.sql".
    // Upgrades rely on this order, and latestVersion takes the last entry.
    std::sort(out.begin(), out.end(), [](const Script &a, const Script &b) {
        return a.number < b.number;
    });
    return out;
}

QStringList SchemaUpgrader::tablesOf(const Script &script)
{
    QStringList out;
    // Multiline mode anchors each match at the start of a line, so only a CREATE TABLE that opens
    // a line of the script counts. The names are upper-cased to compare with the catalogue names
    // that userTables reads.
    static const QRegularExpression table(QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption
                                              | QRegularExpression::MultilineOption);
    auto it = table.globalMatch(script.text);
    while (it.hasNext())
        out << it.next().captured(1).toUpper();
    return out;
}

int SchemaUpgrader::latestVersion()
{
    // The scripts are read again from the resources on every call. With no scripts at all the
    // version is 0.
    const auto all = scripts();
    return all.empty() ? 0 : all.back().number;
}

QStringList SchemaUpgrader::splitStatements(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString current;
    static const QRegularExpression setTerm(
        QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"), QRegularExpression::CaseInsensitiveOption);
    // Each piece of text that ends at the terminator passes through here. A SET TERM piece only
    // changes the terminator and is not returned. Any form of COMMIT or COMMIT WORK comes back as
    // the bare text "COMMIT", which upgrade looks for. Blank pieces are dropped.
    auto finish = [&](QString stmt) {
        stmt = stmt.trimmed();
        if (stmt.isEmpty())
            return;
        const auto m = setTerm.match(stmt);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (commit.match(stmt).hasMatch()) {
            out << QStringLiteral("COMMIT");
            return;
        }
        out << stmt;
    };
    int i = 0;
    while (i < script.size()) {
        const QChar c = script[i];
        // A literal or a quoted name is copied whole, so a terminator or comment marker inside it
        // is not seen. A doubled quote such as 'it''s' is part of the text. When a quote is never
        // closed, everything to the end of the script is copied.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            while (j < script.size()) {
                if (script[j] == c) {
                    if (j + 1 < script.size() && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            current += script.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        // The scan stops at the line break and does not consume it, so the break stays in the
        // statement and separates the tokens around the comment.
        if (script.mid(i, 2) == QLatin1String("--")) {
            int j = script.indexOf(QLatin1Char('\n'), i);
            if (j < 0)
                j = script.size();
            i = j; // comments do not reach the server
            continue;
        }
        if (script.mid(i, 2) == QLatin1String("/*")) {
            int j = script.indexOf(QLatin1String("*/"), i + 2);
            i = j < 0 ? script.size() : j + 2;
            current += QLatin1Char(' ');
            continue;
        }
        // Quotes and comments are checked before the terminator, so a terminator inside them never
        // ends a statement. After "SET TERM ^ ;" the next statements end at "^".
        if (script.mid(i, term.size()) == term) {
            finish(current);
            current.clear();
            i += term.size();
            continue;
        }
        current += c;
        ++i;
    }
    // Text after the last terminator is still returned as a statement.
    finish(current);
    return out;
}

namespace {

const char kScriptsTable[] = "TBL_SCHEMA_SCRIPTS";

// Rows with a null system flag count as user tables. The trimmed names fill a sorted set, which
// inspect searches and takes the foreign hint from.
std::set<QString> userTables(fb::Attachment &att, fb::Transaction &tr)
{
    std::set<QString> out;
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                                    "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"));
    while (st.next())
        out.insert(st.row().toString(0));
    return out;
}

bool hasGenerator(fb::Attachment &att, fb::Transaction &tr, const QString &name)
{
    fb::Statement st(att, tr,
                     QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS "
                                    "WHERE RDB$GENERATOR_NAME = :NAME"));
    st.bind(QStringLiteral("NAME"), name);
    return st.next() && st.row().toInt(0) > 0;
}

// The catalogue query that tells whether the object a CREATE statement makes
// is there already; empty for statements that are not such a CREATE.
struct ExistingObject
{
    QString sql;
    QString name;
};

// The statement comes trimmed from splitStatements, so the anchor is at its first word. "CREATE OR
// ALTER ..." and quoted names do not match, so those statements always run. Index forms such as
// "CREATE UNIQUE DESC INDEX IX_A" also match.
ExistingObject existingObject(const QString &stmt)
{
    static const QRegularExpression create(
        QStringLiteral("^CREATE\\s+(TABLE|VIEW|SEQUENCE|GENERATOR|DOMAIN|EXCEPTION|ROLE|"
                       "(?:UNIQUE\\s+)?(?:(?:ASC|ASCENDING|DESC|DESCENDING)\\s+)?INDEX)\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = create.match(stmt);
    if (!m.hasMatch())
        return {};
    const QString kind = m.captured(1).toUpper();
    const QString name = m.captured(2).toUpper();
    if (kind == QLatin1String("TABLE") || kind == QLatin1String("VIEW"))
        return {QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :N"),
                name};
    if (kind == QLatin1String("SEQUENCE") || kind == QLatin1String("GENERATOR"))
        return {QStringLiteral("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = :N"),
                name};
    if (kind == QLatin1String("DOMAIN"))
        return {QStringLiteral("SELECT COUNT(*) FROM RDB$FIELDS WHERE RDB$FIELD_NAME = :N"), name};
    if (kind == QLatin1String("EXCEPTION"))
        return {QStringLiteral("SELECT COUNT(*) FROM RDB$EXCEPTIONS WHERE RDB$EXCEPTION_NAME = :N"),
                name};
    if (kind == QLatin1String("ROLE"))
        return {QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = :N"), name};
    // Every kind not handled above is one of the index forms, so the index catalogue is the one
    // left.
    return {QStringLiteral("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = :N"), name};
}

bool exists(fb::Attachment &att, fb::Transaction &tr, const ExistingObject &o)
{
    fb::Statement st(att, tr, o.sql);
    st.bind(QStringLiteral("N"), o.name);
    return st.next() && st.row().toInt(0) > 0;
}

void execute(fb::Attachment &att, fb::Transaction &tr, const QString &sql)
{
    fb::Statement st(att, tr, sql);
    st.execute();
    st.close();
}

// UPDATE OR INSERT ... MATCHING (NUMBER) makes recording a number twice harmless: the second call
// only updates the name and the time.
void record(fb::Attachment &att, fb::Transaction &tr, const SchemaUpgrader::Script &s)
{
    fb::Statement st(att, tr,
                     QStringLiteral("UPDATE OR INSERT INTO TBL_SCHEMA_SCRIPTS (NUMBER, NAME, "
                                    "APPLIED_AT) VALUES (:NUMBER, :NAME, CURRENT_TIMESTAMP) "
                                    "MATCHING (NUMBER)"));
    st.bind(QStringLiteral("NUMBER"), s.number);
    st.bind(QStringLiteral("NAME"), s.name);
    st.execute();
    st.close();
}

} // namespace

// The transaction is only read in and is committed at the end. No tables at all leaves the default
// kind, Empty, with no scripts applied.
SchemaUpgrader::State SchemaUpgrader::inspect(fb::Attachment &att)
{
    State state;
    fb::Transaction tr = att.startTransaction();
    const std::set<QString> tables = userTables(att, tr);
    if (tables.count(QLatin1String(kScriptsTable))) {
        state.kind = Kind::Terminal;
        fb::Statement st(att, tr, QStringLiteral("SELECT NUMBER FROM TBL_SCHEMA_SCRIPTS"));
        while (st.next())
            state.applied.insert(st.row().toInt(0));
        st.close();
        const int latest = latestVersion();
        // Only the highest recorded number is compared. For example, if 7 is recorded and the
        // newest compiled script is 5, the kind is Newer.
        if (!state.applied.empty() && *state.applied.rbegin() > latest)
            state.kind = Kind::Newer;
    } else if (!tables.empty()) {
        // A database of the days before the scripts table: BASE_VERSION and
        // the tables of the first scripts. A script of those days counts as
        // applied when every table it creates is there.
        const auto all = scripts();
        auto hasTablesOf = [&](const Script &s) {
            const QStringList names = tablesOf(s);
            return std::all_of(names.begin(), names.end(),
                               [&](const QString &t) { return tables.count(t) > 0; });
        };
        // Both the first and the second script must have all their tables present, and the
        // generator must exist, before any adoption. Fewer than two compiled scripts means no
        // database is ever taken as legacy.
        const bool legacy = all.size() >= 2 && hasTablesOf(all[0]) && hasTablesOf(all[1])
                            && hasGenerator(att, tr, QStringLiteral("BASE_VERSION"));
        if (legacy) {
            state.kind = Kind::LegacyTerminal;
            for (const Script &s : all) {
                // Only scripts up to kLegacyScripts are adopted. A later script with the same
                // tables still counts as pending.
                if (s.number <= kLegacyScripts && hasTablesOf(s))
                    state.applied.insert(s.number);
            }
        } else {
            state.kind = Kind::Foreign;
            // The set is sorted, so the hint holds the first three table names in alphabetical
            // order.
            for (const QString &t : tables) {
                if (state.foreignHint.size() == 3)
                    break;
                state.foreignHint << t;
            }
        }
    }
    tr.commit();
    return state;
}

void SchemaUpgrader::ensureUsable(const State &state, const QString &database)
{
    if (state.kind == Kind::Foreign)
        throw fb::Error(QStringLiteral("База данных %1 не является базой данных кассового "
                                       "терминала (в ней есть таблицы другой программы: %2). "
                                       "Укажите базу данных кассового терминала. Эта база "
                                       "данных не изменена.")
                            .arg(database, state.foreignHint.join(QStringLiteral(", "))));
    // The version reported is the highest number recorded, which inspect found to be above
    // latestVersion().
    if (state.kind == Kind::Newer)
        throw fb::Error(QStringLiteral("База данных %1 обновлена более новой версией программы "
                                       "(версия схемы %2, эта программа знает до %3): "
                                       "обновите программу. База данных не изменена.")
                            .arg(database)
                            .arg(*state.applied.rbegin())
                            .arg(latestVersion()));
}

int SchemaUpgrader::currentVersion(fb::Attachment &att)
{
    const State s = inspect(att);
    return s.applied.empty() ? 0 : *s.applied.rbegin();
}

int SchemaUpgrader::upgrade(fb::Attachment &att, const std::function<void(const QString &)> &progress)
{
    const State state = inspect(att);
    // A refused database throws here, before any transaction is started, so nothing in it has been
    // changed.
    ensureUsable(state, att.params().database);
    std::vector<Script> all = scripts();
    std::vector<Script> pending;
    for (auto &s : all) {
        if (!state.applied.count(s.number))
            pending.push_back(s);
    }
    // An up-to-date terminal database is left without a transaction. Empty and legacy databases
    // always go on, because the scripts table has to be created.
    if (state.kind == Kind::Terminal && pending.empty())
        return 0;
    fb::Transaction tr = att.startTransaction();
    if (state.kind != Kind::Terminal) {
        execute(att, tr,
                QStringLiteral("CREATE TABLE TBL_SCHEMA_SCRIPTS (NUMBER INTEGER NOT NULL, "
                               "NAME VARCHAR(100), APPLIED_AT TIMESTAMP, "
                               "CONSTRAINT PK_TBL_SCHEMA_SCRIPTS PRIMARY KEY (NUMBER))"));
        // The new table is committed before anything is recorded in it, because Firebird applies
        // DDL only at commit.
        tr.commit();
        tr = att.startTransaction();
        // A legacy database keeps what it has: its scripts are recorded, not run.
        for (const Script &s : all) {
            if (state.applied.count(s.number))
                record(att, tr, s);
        }
    }
    for (const Script &s : pending) {
        if (progress)
            progress(s.name);
        for (const QString &stmt : splitStatements(s.text)) {
            // The transaction is swapped in the middle of a script. Work done before the COMMIT
            // stays committed even when a later statement of the same script fails.
            if (stmt == QLatin1String("COMMIT")) {
                tr.commit();
                tr = att.startTransaction();
                continue;
            }
            try {
                const ExistingObject o = existingObject(stmt);
                if (!o.sql.isEmpty() && exists(att, tr, o))
                    continue;
                execute(att, tr, stmt);
            } catch (const fb::Error &e) {
                // The error is thrown again with the script name and the first 200 characters of
                // the failing statement, and keeps the server's codes. The open transaction is not
                // committed, so the script is not recorded.
                throw fb::Error(QStringLiteral("%1: %2\n%3").arg(s.name, e.text(), stmt.left(200)),
                                e.codes(), e.sqlCode());
            }
        }
        // Recorded in the transaction that finishes the script.
        record(att, tr, s);
    }
    tr.commit();
    // Scripts adopted from a legacy database are not counted; only the scripts actually run are.
    return int(pending.size());
}
