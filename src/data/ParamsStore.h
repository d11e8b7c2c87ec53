#pragma once

#include "RegParamsXml.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class Clock;

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// The program's parameters: text values by item and parameter name, kept in
// TBL_PROG_PARAMS and mirrored in "regparams.xml". Reading looks at the
// command line (for the connection items), then the database, then the XML
// copy, then the default. Writing never fails.
//
// The file belongs to the administrator: one the program cannot read is
// never written over. It is put aside as "regparams.xml.unreadable-<time>",
// the user is told, and the run goes on with "regparams.bak" when that one
// is readable, else with the database's values and the defaults.
// Command-line values are for the run only and never stored.
class ParamsStore
{
public:
    ParamsStore(QString xmlFileName, QStringList commandLine, QString computerName);

    // Loads "regparams.xml"; when it does not exist it is created with only
    // the root element (or taken from "regparams.bak" when only that one is
    // there). What went wrong goes to the notice handler.
    void openXml();
    // Told (in Russian) what happened to a parameters file that could not be read.
    void setNoticeHandler(std::function<void(const QString &)> notice)
    {
        m_notice = std::move(notice);
    }
    // The time in the name of a file put aside; the system clock without one.
    void setClock(const Clock *clock) { m_clock = clock; }
    // False when the parameters file was lost this run or an unreadable one
    // still lies beside it: a database named by default may not be the
    // pharmacy's, so none is created then.
    bool mayCreateDatabase() const;

    // Writes made while a batch lives go to the file once, when the last
    // batch ends (and are committed to the database once).
    class Batch
    {
    public:
        explicit Batch(ParamsStore &store);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        ParamsStore &m_store;
    };
    // How many times the file was written this run.
    int fileWrites() const { return m_fileWrites; }
    // The database to read and write, or none (before connecting, after a failure).
    void setConnection(fb::Attachment *att, fb::Transaction *tr);
    bool isConnected() const;

    // Throws fb::Error when the database read fails.
    QString read(const QString &item, const QString &param, const QString &defaultValue = {},
                 bool xmlOnly = false) const;
    void write(const QString &item, const QString &param, const QString &value);
    // The program's own bookkeeping for this computer: a value of the file
    // only, written with the next save rather than with a write of its own.
    void keepInFile(const QString &item, const QString &param, const QString &value);

    // The older per-column record of a grid (kept for the outgoing invoice
    // window): "<field>_Index", "_Visible", "_Width" per column, then the font
    // and row height, under the item "<window class>_<grid>".
    struct GridColumn
    {
        QString fieldName;
        int index = 0;
        bool visible = true;
        int width = 0;
    };
    struct GridRecord
    {
        std::vector<GridColumn> columns;
        QString fontName;
        int fontSize = 0;
        bool fontBold = false;
        bool fontItalic = false;
        int rowHeight = 0; // "DoubleHeight" is "1" from 5 up
    };
    void writeColumnRecord(const QString &windowClass, const QString &grid,
                           const GridRecord &record);

    QString xmlFileName() const { return m_xmlFileName; }
    const QString &computerName() const { return m_computerName; }
    // Blanks in item and parameter names become "_".
    static QString normalizeName(const QString &name);

private:
    bool commandLineValue(const QString &item, const QString &param, QString *value) const;
    void endBatch();
    void saveXml();
    QString bakFileName() const;
    QString unreadableFileName() const;
    void notice(const QString &text) const;

    QString m_xmlFileName;
    QStringList m_commandLine;
    QString m_computerName;
    RegParamsXml m_xml;
    fb::Attachment *m_att = nullptr;
    fb::Transaction *m_tr = nullptr;
    std::function<void(const QString &)> m_notice;
    const Clock *m_clock = nullptr;
    int m_batchDepth = 0;
    bool m_xmlDirty = false;
    bool m_dbDirty = false;
    bool m_bakRotated = false;  // the file of the run's start is in ".bak"
    bool m_fileWritable = true; // false when an unreadable file could not be put aside
    bool m_lost = false;        // neither the file nor ".bak" could be read
    int m_fileWrites = 0;
};
