/*
 * Gives each settings test its own temporary program folder and fresh test database, opened
 * through TmdData on the computer "KASSA1" with a work log started, so tests drive the program's
 * own data module. SetUp checks both resources and calls openData, and a test may call openData
 * again with extra command-line words to reopen everything. The helpers read a parameter back from
 * TBL_PROG_PARAMS or from the "regparams.xml" copy on disk, and write one through the program's
 * own parameter writer.
 */
#pragma once

#include "PrintQt.h"
#include "common/Clock.h"
#include "data/RegParamsXml.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "support/ParamsFiles.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// A program folder and a fresh database, opened through the data module as
// the program opens them, on the computer "KASSA1".
class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        ASSERT_TRUE(m_dir.isValid());
        openData();
    }

    void openData(const QStringList &extra = {})
    {
        // The work log is built on the current data module, so it is released before that module
        // is replaced.
        m_log.reset();
        m_data.reset();
        m_data = std::make_unique<TmdData>(m_prompt, m_clock, m_dir.path(), commandLine(extra),
                                           QStringLiteral("KASSA1"));
        m_data->DataModuleCreate();
        // If the connection fails, the texts of the prompts shown while connecting are printed
        // with the failure.
        ASSERT_TRUE(m_data->isConnected()) << m_prompt.texts().join('\n').toStdString();
        m_log = std::make_unique<WorkLog>(*m_data, m_clock, m_dir.file(QStringLiteral("Tmp")));
        m_log->start(QStringLiteral("KASSA1"));
        // Prompts seen while connecting are dropped, so a test sees only the messages of its own
        // steps.
        m_prompt.clear();
    }

    QStringList commandLine(const QStringList &extra) const
    {
        return QStringList{QStringLiteral("DBName=") + m_db.path()} + extra;
    }

    TmdData &data() { return *m_data; }

    // The row of TBL_PROG_PARAMS (names as the store keeps them, "_" for blanks).
    std::optional<QString> stored(const QString &item, const QString &param)
    {
        return storedParam(*m_data, item, param);
    }

    // The value in "regparams.xml" as it is on disk now.
    std::optional<QString> inXml(const QString &item, const QString &param) const
    {
        RegParamsXml xml;
        xml.load(m_dir.file(QStringLiteral("regparams.xml")));
        QString value;
        if (!xml.find(item, param, &value))
            return std::nullopt;
        return value;
    }

    void exec(const QString &sql, const TmdData::Bindings &values = {})
    {
        ASSERT_TRUE(m_data->execSQL(sql, values)) << sql.toStdString();
    }

    void store(const QString &item, const QString &param, const QString &value)
    {
        m_data->params().write(item, param, value);
    }

    // Declared before the data module and the log, so those are destroyed first, while the
    // database and the folder still exist.
    TestDatabase m_db;
    TempDir m_dir;
    ScriptedPrompt m_prompt;
    // A fixed clock makes any time the program records the same in every run.
    SettableClock m_clock{QDateTime(QDate(2026, 3, 9), QTime(14, 37, 5))};
    std::unique_ptr<TmdData> m_data;
    std::unique_ptr<WorkLog> m_log;
};
