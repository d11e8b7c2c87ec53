#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <set>
#include <vector>

namespace fb {
class Attachment;
}

// Builds and upgrades the terminal's database from the numbered scripts
// compiled into the program ("001_base.sql", "002_...", ...). The scripts
// applied are recorded by number in TBL_SCHEMA_SCRIPTS; the generator
// BASE_VERSION belongs to the vendor's versioning and is never moved here.
//
// Only an empty database or a terminal database is touched: a database with
// tables of its own is refused, and so is one that a newer program upgraded.
// Each statement meets existing objects safely: a table, sequence, domain,
// index or exception that exists is left as it is, procedures and triggers
// are CREATE OR ALTER.
class SchemaUpgrader
{
public:
    struct Script
    {
        int number = 0;
        QString name;
        QString text;
    };

    enum class Kind {
        Empty,          // no tables of its own: built from the scripts
        Terminal,       // the scripts table is there
        LegacyTerminal, // made before the scripts table: adopted
        Foreign,        // tables of another program
        Newer           // scripts this program does not know were applied
    };
    struct State
    {
        Kind kind = Kind::Empty;
        std::set<int> applied;   // script numbers recorded or adopted
        QStringList foreignHint; // a few table names of a foreign database
    };

    // The scripts that were there before the scripts table: a database of
    // those days is recognised by their tables.
    static constexpr int kLegacyScripts = 4;

    // The scripts compiled into the program, in order.
    static std::vector<Script> scripts();
    static int latestVersion();
    // The tables a script creates (upper case).
    static QStringList tablesOf(const Script &script);
    // Splits a script in isql syntax into statements: ";" ends a statement,
    // "SET TERM x ;" changes the terminator, comments and literals are kept
    // whole. A "COMMIT" statement comes back as the text "COMMIT".
    static QStringList splitStatements(const QString &script);

    // What the database is; reads only.
    static State inspect(fb::Attachment &att);
    // Throws fb::Error with the Russian reason when the database must not be
    // used by this program (foreign or newer); `database` names it.
    static void ensureUsable(const State &state, const QString &database);

    // The highest script applied (0 when none).
    static int currentVersion(fb::Attachment &att);
    // Refuses a foreign or newer database, adopts a legacy one, then runs
    // every script not applied yet; returns the number of scripts run.
    // Pending scripts run in one transaction, which a COMMIT line of a
    // script commits and restarts (Firebird applies DDL at commit).
    static int upgrade(fb::Attachment &att,
                       const std::function<void(const QString &)> &progress = nullptr);
};
