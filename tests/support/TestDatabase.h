#pragma once

#include "data/fb/Fb.h"

#include <QString>
#include <QTemporaryDir>

// A fresh embedded database with the program's schema in a temporary folder.
// The schema is built once per test program into a template file, which each
// TestDatabase copies (building it takes seconds, copying milliseconds).
class TestDatabase
{
public:
    TestDatabase();

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    QString folder() const { return m_dir.path(); }
    fb::ConnectParams params(const QString &charset = QStringLiteral("WIN1251")) const;
    fb::Attachment attach(const QString &charset = QStringLiteral("WIN1251")) const;

    // The shared server of `make test`, when it runs: "127.0.0.1/3050" and its
    // SYSDBA password from the environment; empty otherwise.
    static QString serverAddress();
    static QString serverPassword();
    static QString serverFolder();
    // Set by scripts/test.sh: the run includes the server tests, so a missing
    // server is a failure, not a reason to skip.
    static bool serverRequired();
    // The connection to a new database file (not created yet) on that server.
    static fb::ConnectParams newServerDatabase();

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_valid = false;
};

// At the start of a server test (or its SetUp): skips it when no server runs
// in this run (a developer's plain ctest), fails it when the run needs one.
#define CASH_REQUIRE_SERVER()                                                                      \
    do {                                                                                           \
        if (TestDatabase::serverAddress().isEmpty()) {                                             \
            if (TestDatabase::serverRequired())                                                    \
                FAIL() << "the run needs the Firebird server (CASH_FB_SERVER) but has none";       \
            GTEST_SKIP() << "no Firebird server (CASH_FB_SERVER) in this run";                     \
        }                                                                                          \
    } while (false)
