#include "ParamsStore.h"

#include "fb/Fb.h"

#include <QFile>

ParamsStore::ParamsStore(QString xmlFileName, QStringList commandLine, QString computerName)
    : m_xmlFileName(std::move(xmlFileName)), m_commandLine(std::move(commandLine)),
      m_computerName(std::move(computerName))
{}

QString ParamsStore::normalizeName(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char(' '), QLatin1Char('_'));
    return n;
}

void ParamsStore::openXml()
{
    if (QFile::exists(m_xmlFileName)) {
        m_xml.load(m_xmlFileName);
        return;
    }
    m_xml = RegParamsXml();
    m_xml.save(m_xmlFileName);
}

void ParamsStore::setConnection(fb::Attachment *att, fb::Transaction *tr)
{
    m_att = att;
    m_tr = tr;
}

bool ParamsStore::isConnected() const
{
    return m_att && m_att->isConnected() && m_tr && m_tr->isActive();
}

bool ParamsStore::commandLineValue(const QString &item, const QString &param,
                                   QString *value) const
{
    if (item != QLatin1String("Params") && item != QLatin1String("DBParams")
        && item != QStringLiteral("DBParams_") + m_computerName)
        return false;
    for (const QString &line : m_commandLine) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue; // not a name=value line
        if (line.left(eq).compare(param, Qt::CaseInsensitive) != 0)
            continue;
        const QString v = line.mid(eq + 1);
        if (!v.isEmpty()) {
            *value = v;
            return true;
        }
    }
    return false;
}

QString ParamsStore::read(const QString &item, const QString &param, const QString &defaultValue,
                          bool xmlOnly) const
{
    const QString i = normalizeName(item);
    const QString p = normalizeName(param);
    QString value;
    if (commandLineValue(i, p, &value))
        return value;
    if (!xmlOnly && isConnected()) {
        fb::Statement st(*m_att, *m_tr,
                         QStringLiteral("SELECT VALUE_PARAM FROM TBL_PROG_PARAMS "
                                        "WHERE ITEM_NAME = :ITEM_NAME AND PARAM_NAME = :PARAM_NAME"));
        st.bind("ITEM_NAME", i).bind("PARAM_NAME", p);
        // A stored row wins even when its value is empty.
        if (st.next())
            return st.row().toString(0);
    }
    if (m_xml.find(i, p, &value) && !value.trimmed().isEmpty())
        return value;
    return defaultValue;
}

void ParamsStore::write(const QString &item, const QString &param, const QString &value)
{
    const QString i = normalizeName(item);
    const QString p = normalizeName(param);
    if (isConnected()) {
        try {
            fb::Statement st(*m_att, *m_tr,
                             QStringLiteral("UPDATE OR INSERT INTO TBL_PROG_PARAMS "
                                            "(ITEM_NAME, PARAM_NAME, VALUE_PARAM) "
                                            "VALUES (:ITEM_NAME, :PARAM_NAME, :VALUE_PARAM) "
                                            "MATCHING (ITEM_NAME, PARAM_NAME)"));
            st.bind("ITEM_NAME", i).bind("PARAM_NAME", p).bind("VALUE_PARAM", value);
            st.execute();
            m_tr->commitRetaining();
        } catch (const fb::Error &) {
            // The XML copy is still written; a store write never fails the caller.
        }
    }
    m_xml.set(i, p, value);
    m_xml.save(m_xmlFileName);
}

void ParamsStore::writeColumnRecord(const QString &windowClass, const QString &grid,
                                   const GridRecord &record)
{
    const QString item = windowClass + QLatin1Char('_') + grid;
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    for (const GridColumn &c : record.columns) {
        write(item, c.fieldName + QStringLiteral("_Index"), QString::number(c.index));
        write(item, c.fieldName + QStringLiteral("_Visible"), flag(c.visible));
        write(item, c.fieldName + QStringLiteral("_Width"), QString::number(c.width));
    }
    write(item, QStringLiteral("FontName"), record.fontName);
    write(item, QStringLiteral("FontSize"), QString::number(record.fontSize));
    write(item, QStringLiteral("FontBold"), flag(record.fontBold));
    write(item, QStringLiteral("FontItalic"), flag(record.fontItalic));
    write(item, QStringLiteral("DoubleHeight"), flag(record.rowHeight >= 5));
}
