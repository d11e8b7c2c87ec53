#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace fb {
class Attachment;
}

// Builds and upgrades the database from the numbered scripts compiled into
// the program ("001_base.sql", "002_...", ...). The generator BASE_VERSION
// holds the number of the last script applied.
class SchemaUpgrader
{
public:
    struct Script
    {
        int number = 0;
        QString name;
        QString text;
    };

    // The scripts compiled into the program, in order.
    static std::vector<Script> scripts();
    static int latestVersion();
    // Splits a script in isql syntax into statements: ";" ends a statement,
    // "SET TERM x ;" changes the terminator, comments and literals are kept
    // whole. A "COMMIT" statement comes back as the text "COMMIT".
    static QStringList splitStatements(const QString &script);

    // 0 when the database has no BASE_VERSION yet.
    static int currentVersion(fb::Attachment &att);
    // Runs every script above the database's version; returns the number of
    // scripts applied. Pending scripts run in one transaction, which a COMMIT
    // line of a script commits and restarts (Firebird applies DDL at commit).
    static int upgrade(fb::Attachment &att,
                       const std::function<void(const QString &)> &progress = nullptr);
};
