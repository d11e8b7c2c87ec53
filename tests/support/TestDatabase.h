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

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_valid = false;
};
