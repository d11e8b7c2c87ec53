#pragma once

#include "RegParamsXml.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace fb {
class Attachment;
class Transaction;
} // namespace fb

// The program's parameters: text values by item and parameter name, kept in
// TBL_PROG_PARAMS and mirrored in "regparams.xml". Reading looks at the
// command line (for the connection items), then the database, then the XML
// copy, then the default. Writing never fails.
class ParamsStore
{
public:
    ParamsStore(QString xmlFileName, QStringList commandLine, QString computerName);

    // Loads "regparams.xml"; when it does not exist it is created with only
    // the root element. A file that cannot be read leaves the document empty
    // and the file untouched until the next write.
    void openXml();
    // The database to read and write, or none (before connecting, after a failure).
    void setConnection(fb::Attachment *att, fb::Transaction *tr);
    bool isConnected() const;

    // Throws fb::Error when the database read fails.
    QString read(const QString &item, const QString &param, const QString &defaultValue = {},
                 bool xmlOnly = false) const;
    void write(const QString &item, const QString &param, const QString &value);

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

    QString m_xmlFileName;
    QStringList m_commandLine;
    QString m_computerName;
    RegParamsXml m_xml;
    fb::Attachment *m_att = nullptr;
    fb::Transaction *m_tr = nullptr;
};
