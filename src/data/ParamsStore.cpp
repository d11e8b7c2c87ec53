/*
 * Keeps parameters in two places, the database table and an XML document mirrored to a file, and
 * decides at each read which source wins. openXml must run first: it loads the file or its ".bak"
 * copy and sets m_lost, m_fileWritable and m_bakRotated, which later govern saveXml and
 * mayCreateDatabase. A write goes to the database when connected and always to the XML document.
 * Outside a Batch it is committed and saved at once; inside one, both wait for the outermost
 * batch's end.
 */
#include "ParamsStore.h"

#include "common/Clock.h"
#include "fb/Fb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

ParamsStore::ParamsStore(QString xmlFileName, QStringList commandLine, QString computerName)
    : m_xmlFileName(std::move(xmlFileName)), m_commandLine(std::move(commandLine)),
      m_computerName(std::move(computerName))
{
}

QString ParamsStore::normalizeName(const QString &name)
{
    QString n = name;
    // Only blanks are replaced: "Font Name" becomes "Font_Name", while case and every other
    // character stay.
    n.replace(QLatin1Char(' '), QLatin1Char('_'));
    return n;
}

QString ParamsStore::bakFileName() const
{
    const QFileInfo info(m_xmlFileName);
    // The extension is swapped rather than appended: "/d/regparams.xml" gives "/d/regparams.bak".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".bak"));
}

QString ParamsStore::unreadableFileName() const
{
    // An injected clock supplies the time in the name; the stamp has second resolution.
    const QDateTime now = m_clock ? m_clock->now() : QDateTime::currentDateTime();
    return m_xmlFileName + QStringLiteral(".unreadable-") +
           now.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

void ParamsStore::notice(const QString &text) const
{
    if (m_notice)
        m_notice(text);
}

void ParamsStore::openXml()
{
    m_xml = RegParamsXml();
    m_lost = false;
    m_fileWritable = true;
    m_bakRotated = false;
    const QString bak = bakFileName();
    const QString xmlName = QDir::toNativeSeparators(m_xmlFileName);
    const QString bakName = QDir::toNativeSeparators(bak);
    QString error;
    if (!QFileInfo::exists(m_xmlFileName)) {
        if (!QFileInfo::exists(bak)) {
            // There is no file to copy yet, so saveXml leaves m_bakRotated false, and the next
            // save puts this root-only file into ".bak".
            saveXml(); // the first start: the root element only
            return;
        }
        // A run ended while the file was being replaced by an older version
        // of the program: the copy is what is left.
        m_bakRotated = true; // ".bak" stays the earlier version this run
        if (m_xml.load(bak, &error)) {
            notice(QStringLiteral("Файл параметров «%1» не найден. Параметры взяты из копии «%2».")
                       .arg(xmlName, bakName));
            // This recreates the missing file from the copy; because m_bakRotated is already set,
            // the copy is not overwritten this run.
            saveXml();
        } else {
            m_lost = true;
            notice(QStringLiteral("Файл параметров «%1» не найден, а копия «%2» не прочитана: %3. "
                                  "Программа запущена с параметрами из базы данных и значениями "
                                  "по умолчанию; новая база данных не создается.")
                       .arg(xmlName, bakName, error));
        }
        return;
    }
    if (m_xml.load(m_xmlFileName, &error))
        return;

    // Never written over: put aside for the administrator.
    const QString aside = unreadableFileName();
    // When the rename fails, m_fileWritable is false for the whole run and every saveXml returns
    // at once, so the unreadable file is never touched.
    m_fileWritable = QFile::rename(m_xmlFileName, aside);
    m_bakRotated = true; // ".bak" is the last good version: this run keeps it
    QString text = QStringLiteral("Файл параметров «%1» не прочитан: %2.").arg(xmlName, error);
    if (m_fileWritable)
        text += QStringLiteral(" Он сохранен как «%1».").arg(QDir::toNativeSeparators(aside));
    else
        text += QStringLiteral(" Он оставлен без изменений; до следующего запуска параметры "
                               "в файл не записываются.");
    QString bakError;
    // Loading the copy replaces m_xml; saveXml then writes it under the original name, which the
    // rename has freed.
    if (QFileInfo::exists(bak) && m_xml.load(bak, &bakError)) {
        text += QStringLiteral(" Параметры взяты из копии «%1».").arg(bakName);
        saveXml();
    } else {
        m_xml = RegParamsXml();
        m_lost = true;
        text += QStringLiteral(" Программа запущена с параметрами из базы данных и значениями по "
                               "умолчанию; новая база данных не создается.");
    }
    notice(text);
}

bool ParamsStore::mayCreateDatabase() const
{
    if (m_lost || !m_fileWritable)
        return false;
    const QFileInfo info(m_xmlFileName);
    // A file put aside by any run, an earlier one included, blocks creation until it is removed
    // from the folder.
    return info.dir()
        .entryList({info.fileName() + QStringLiteral(".unreadable-*")}, QDir::Files)
        .isEmpty();
}

void ParamsStore::saveXml()
{
    if (!m_fileWritable)
        return;
    // The first save of a run copies the file as it then is into ".bak". m_bakRotated is set only
    // when that file could be opened, so a missing file leaves the copy to a later save.
    if (!m_bakRotated) {
        // Once a run: ".bak" keeps the file as this run found it.
        QFile current(m_xmlFileName);
        if (current.open(QIODevice::ReadOnly)) {
            m_bakRotated = true;
            RegParamsXml::writeFile(bakFileName(), current.readAll());
        }
    }
    // writeFile replaces the file whole or not at all; only successful writes are counted.
    if (RegParamsXml::writeFile(m_xmlFileName, m_xml.toBytes()))
        ++m_fileWrites;
}

ParamsStore::Batch::Batch(ParamsStore &store) : m_store(store)
{
    ++m_store.m_batchDepth;
}

ParamsStore::Batch::~Batch()
{
    m_store.endBatch();
}

void ParamsStore::endBatch()
{
    // Inner batches return here; the outermost one commits and saves once for all the writes made
    // inside.
    if (--m_batchDepth > 0)
        return;
    if (m_dbDirty && isConnected()) {
        try {
            m_tr->commitRetaining();
        } catch (const fb::Error &) {
            // As for a single write: a store write never fails the caller.
        }
    }
    m_dbDirty = false;
    if (m_xmlDirty) {
        m_xmlDirty = false;
        saveXml();
    }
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

bool ParamsStore::commandLineValue(const QString &item, const QString &param, QString *value) const
{
    // Only the connection items can be overridden. Item and param arrive already normalized, while
    // the command-line name is compared as written, ignoring case.
    if (item != QLatin1String("Params") && item != QLatin1String("DBParams") &&
        item != QStringLiteral("DBParams_") + m_computerName)
        return false;
    for (const QString &line : m_commandLine) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue; // not a name=value line
        if (line.left(eq).compare(param, Qt::CaseInsensitive) != 0)
            continue;
        const QString v = line.mid(eq + 1);
        // An empty value such as "Database=" does not count: the search goes on, and the first
        // non-empty match wins.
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
    // xmlOnly skips the database. When connected, a database failure throws out of read rather
    // than falling back to the file.
    if (!xmlOnly && isConnected()) {
        fb::Statement st(
            *m_att, *m_tr,
            QStringLiteral("SELECT VALUE_PARAM FROM TBL_PROG_PARAMS "
                           "WHERE ITEM_NAME = :ITEM_NAME AND PARAM_NAME = :PARAM_NAME"));
        st.bind("ITEM_NAME", i).bind("PARAM_NAME", p);
        // A stored row wins even when its value is empty.
        if (st.next())
            return st.row().toString(0);
    }
    // Unlike a database row, a file value that is empty or only blanks falls through to the
    // default.
    if (m_xml.find(i, p, &value) && !value.trimmed().isEmpty())
        return value;
    return defaultValue;
}

void ParamsStore::write(const QString &item, const QString &param, const QString &value)
{
    const QString i = normalizeName(item);
    const QString p = normalizeName(param);
    // A command-line value is for this run: what is stored stays.
    QString override;
    // Writing back the very value the command line gave stores nothing; a different value is
    // stored as usual.
    if (commandLineValue(i, p, &override) && override == value)
        return;
    // Characters XML cannot hold are dropped from both copies, so the database and the file keep
    // the same text.
    const QString v = RegParamsXml::storableText(value);
    if (isConnected()) {
        try {
            fb::Statement st(*m_att, *m_tr,
                             QStringLiteral("UPDATE OR INSERT INTO TBL_PROG_PARAMS "
                                            "(ITEM_NAME, PARAM_NAME, VALUE_PARAM) "
                                            "VALUES (:ITEM_NAME, :PARAM_NAME, :VALUE_PARAM) "
                                            "MATCHING (ITEM_NAME, PARAM_NAME)"));
            st.bind("ITEM_NAME", i).bind("PARAM_NAME", p).bind("VALUE_PARAM", v);
            st.execute();
            if (m_batchDepth > 0)
                m_dbDirty = true;
            else
                m_tr->commitRetaining();
        } catch (const fb::Error &) {
            // The XML copy is still written; a store write never fails the caller.
        }
    }
    m_xml.set(i, p, v);
    if (m_batchDepth > 0)
        m_xmlDirty = true;
    else
        saveXml();
}

void ParamsStore::keepInFile(const QString &item, const QString &param, const QString &value)
{
    m_xml.set(normalizeName(item), normalizeName(param), RegParamsXml::storableText(value));
    // No save is made here: the value reaches the file with the next write outside a batch or at
    // the next outermost batch end.
    m_xmlDirty = true;
}

void ParamsStore::writeColumnRecord(const QString &windowClass, const QString &grid,
                                    const GridRecord &record)
{
    const QString item = windowClass + QLatin1Char('_') + grid;
    // One batch covers the whole record, three writes per column plus five, so it is committed and
    // saved once when the batch goes out of scope at the end.
    const Batch batch(*this);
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
