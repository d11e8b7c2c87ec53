/*
 * Tests the parameters storage. RegParamsXml holds item/parameter/value entries as Windows-1251
 * XML with its own escaping. ParamsStore reads values from the command line, the database and the
 * XML file, and saves the file with a .bak copy, owner-only permissions and batched writes; an
 * unreadable file is moved aside and recovered from the .bak. TmdData is the module that connects
 * to or creates the database on start; the fixture builds it over a temporary directory with a
 * scripted prompt and a settable clock. One test starts the helper named by PARAMS_SAVER again and
 * again and kills it at random moments to check each save replaces the file whole. The last test
 * checks that grid layouts are stored per computer name.
 */
#include "common/Clock.h"
#include "common/CodePage.h"
#include "data/ParamsStore.h"
#include "data/RegParamsXml.h"
#include "data/SchemaUpgrader.h"
#include "data/TmdData.h"
#include "support/ScriptedPrompt.h"
#include "support/FilePrivileges.h"
#include "support/ParamsFiles.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>

#include <sys/stat.h>

namespace {

// Returns empty bytes for a missing or unreadable file, which the tests also use to mean "no
// file".
QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Keeps only the permission bits, for example 0600; returns -1 if stat fails.
int fileMode(const QString &name)
{
    struct stat st {};
    return ::stat(QFile::encodeName(name).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// ASSERT_TRUE inside a void helper only leaves the helper; the calling test goes on.
void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(RegParamsXml, EveryEscapedCharacterRoundTrips)
{
    struct Case
    {
        QString value;
        QString escaped;
    };
    // Besides the XML specials, spaces, tabs and parentheses are also written as numeric
    // references. A line break becomes &#10; followed by &#13;.
    const Case cases[] = {
        {QStringLiteral("a&b"), QStringLiteral("a&amp;b")},
        {QStringLiteral("a b"), QStringLiteral("a&#32;b")},
        {QStringLiteral("<x>"), QStringLiteral("&lt;x&gt;")},
        {QStringLiteral("\"q\""), QStringLiteral("&quot;q&quot;")},
        {QStringLiteral("a\tb"), QStringLiteral("a&#9;b")},
        {QStringLiteral("(1)"), QStringLiteral("&#40;1&#41;")},
        {QStringLiteral("l1\nl2"), QStringLiteral("l1&#10;&#13;l2")},
        {QStringLiteral("ООО \"Аптека\" (г. Москва)\nул. Ленина, 1"),
         QStringLiteral("ООО&#32;&quot;Аптека&quot;&#32;&#40;г.&#32;Москва&#41;&#10;&#13;ул.&#32;"
                        "Ленина,&#32;1")},
    };
    RegParamsXml doc;
    int n = 0;
    for (const auto &c : cases) {
        EXPECT_EQ(RegParamsXml::escapeText(c.value), c.escaped);
        doc.set(QStringLiteral("Params"), QStringLiteral("P%1").arg(n++), c.value);
    }
    // CR LF is one line break and comes back as a line break.
    EXPECT_EQ(RegParamsXml::escapeText(QStringLiteral("a\r\nb")), QStringLiteral("a&#10;&#13;b"));

    // The declaration names Windows-1251, and the root element's Cyrillic name must appear as
    // Windows-1251 bytes.
    const QByteArray bytes = doc.toBytes();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"));
    EXPECT_TRUE(bytes.contains(CodePage::toCp1251(QStringLiteral("<Регистратор>"))));
    RegParamsXml back;
    // find() returns whether the entry exists and fills the value through its pointer.
    ASSERT_TRUE(back.loadFromBytes(bytes));
    n = 0;
    for (const auto &c : cases) {
        QString v;
        ASSERT_TRUE(back.find(QStringLiteral("Params"), QStringLiteral("P%1").arg(n++), &v));
        EXPECT_EQ(v, c.value);
    }
}

TEST(RegParamsXml, TypedValuesRoundTripOrLoseOnlyWhatXmlCannotHold)
{
    struct Case
    {
        QString typed;
        QString readBack;
    };
    // Characters XML 1.0 cannot hold are dropped: C0 controls other than tab and line feed, a lone
    // surrogate, and U+FFFF. Characters missing from Windows-1251 are written as references and
    // come back whole.
    const Case cases[] = {
        // A control character typed into a field: XML 1.0 cannot hold it at all.
        {QStringLiteral("77") + QChar(0x01) + QStringLiteral("07"), QStringLiteral("7707")},
        // A scanner's group separator inside a marking code.
        {QStringLiteral("0104600") + QChar(0x1D) + QStringLiteral("21abc"),
         QStringLiteral("010460021abc")},
        {QStringLiteral("a") + QChar(0x0B) + QChar(0x0C) + QChar(0x1B) + QStringLiteral("b"),
         QStringLiteral("ab")},
        {QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y") + QChar(0xFFFF),
         QStringLiteral("xy")},
        // Tabs, line breaks and DEL are XML characters and come back.
        {QStringLiteral("a\tb\nc\x7F"), QStringLiteral("a\tb\nc\x7F")},
        // Outside Windows-1251: written as references, read back whole.
        {QStringLiteral("✓ 😀 Ω ½"), QStringLiteral("✓ 😀 Ω ½")},
        {QStringLiteral("€ № «ООО»"), QStringLiteral("€ № «ООО»")},
    };
    TempDir dir;
    const QString file = dir.file(QStringLiteral("regparams.xml"));
    {
        ParamsStore p(file, {}, QStringLiteral("KASSA1"));
        p.openXml();
        int n = 0;
        for (const Case &c : cases)
            p.write(QStringLiteral("Params"), QStringLiteral("V%1").arg(n++), c.typed);
    }
    // The next start reads the file.
    RegParamsXml back;
    QString error;
    ASSERT_TRUE(back.load(file, &error)) << error.toStdString();
    int n = 0;
    for (const Case &c : cases) {
        QString v;
        ASSERT_TRUE(back.find(QStringLiteral("Params"), QStringLiteral("V%1").arg(n++), &v));
        EXPECT_EQ(v, c.readBack) << c.typed.toStdString();
    }
    // Nothing became a '?' of the code page.
    const QByteArray bytes = readFile(file);
    // The first line is skipped because the XML declaration contains '?'. Any other '?' would mean
    // a character was replaced by the code page.
    EXPECT_FALSE(bytes.mid(bytes.indexOf('\n')).contains('?'));
}

TEST(RegParamsXml, WritesIndentedElementsAndEmptyForms)
{
    RegParamsXml doc;
    // An empty document writes a self-closing root. Lines end with CRLF, and each level is
    // indented by two spaces.
    EXPECT_EQ(doc.toBytes(), CodePage::toCp1251(QStringLiteral(
                                 "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
                                 "<Регистратор/>\r\n")));
    doc.set(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("1"));
    // A null value is written as an empty element, <B/>.
    doc.set(QStringLiteral("Params"), QStringLiteral("B"), QString());
    EXPECT_EQ(doc.toBytes(), CodePage::toCp1251(QStringLiteral(
                                 "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
                                 "<Регистратор>\r\n"
                                 "  <Params>\r\n"
                                 "    <A>1</A>\r\n"
                                 "    <B/>\r\n"
                                 "  </Params>\r\n"
                                 "</Регистратор>\r\n")));
}

TEST(RegParamsXml, BadFilesLoadAsEmpty)
{
    // The cases are empty, not XML, truncated and binary. Each must fail to load and leave the
    // document empty.
    const QByteArray bad[] = {
        QByteArray(),
        QByteArray("not xml at all"),
        QByteArray("<?xml version=\"1.0\"?><R><Params><A>1</A></Params>"), // cut off
        QByteArray("\x00\x01\x02\xFF", 4),
    };
    for (const auto &bytes : bad) {
        RegParamsXml doc;
        EXPECT_FALSE(doc.loadFromBytes(bytes));
        EXPECT_TRUE(doc.isEmpty());
    }
    // A UTF-8 file written by another tool is read too.
    RegParamsXml doc;
    // The encoding named in the declaration is honoured, so UTF-8 content loads too.
    ASSERT_TRUE(doc.loadFromBytes(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                                 "<Регистратор><Params><Имя>Значение</Имя>"
                                                 "</Params></Регистратор>")
                                      .toUtf8()));
    QString v;
    ASSERT_TRUE(doc.find(QStringLiteral("Params"), QStringLiteral("Имя"), &v));
    EXPECT_EQ(v, QStringLiteral("Значение"));
}

class ParamsStoreTest : public ::testing::Test
{
protected:
    // Net effect: the directory starts with no regparams.xml, so TmdData takes the first-start
    // path.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A database made by the program itself.
        writeFile(m_dir.file(QStringLiteral("regparams.xml")), QByteArray());
        QFile::remove(m_dir.file(QStringLiteral("regparams.xml")));
    }

    // TmdData gets the prompt, the clock, the directory, the command line and the computer name
    // KASSA1. DataModuleCreate() is where it connects, so tests check isConnected() after it.
    std::unique_ptr<TmdData> openData(const QStringList &commandLine = {})
    {
        auto data = std::make_unique<TmdData>(m_prompt, m_clock, m_dir.path(), commandLine,
                                              QStringLiteral("KASSA1"));
        data->DataModuleCreate();
        return data;
    }

    QString xmlFile() const { return m_dir.file(QStringLiteral("regparams.xml")); }

    TempDir m_dir;
    // Records the messages shown to the user so tests can count and read them.
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
};

TEST_F(ParamsStoreTest, FirstStartCreatesXmlWithRootOnlyAndTheDatabase)
{
    auto data = openData();
    ASSERT_TRUE(data->isConnected()) << data->lastConnectError().toStdString();
    // After a first start the file holds only the root element.
    EXPECT_EQ(readFile(xmlFile()), CodePage::toCp1251(QStringLiteral(
                                       "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
                                       "<Регистратор/>\r\n")));
    // The user was told the database would be created; nothing else went wrong.
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_TRUE(m_prompt.texts()[0].startsWith(
        QStringLiteral("Не удалось подключиться к базе данных по указанному пути (")));
    EXPECT_TRUE(m_prompt.texts()[0].endsWith(QStringLiteral("). База данных будет создана.")));
    // The database file appears in the directory, and its schema is at the latest version.
    EXPECT_TRUE(QFile::exists(m_dir.file(QStringLiteral("LORVANTA.FDB"))));
    EXPECT_EQ(SchemaUpgrader::currentVersion(data->DB()), SchemaUpgrader::latestVersion());
    // The file must have no group or other read bits.
    EXPECT_EQ(QFile::permissions(xmlFile()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(ParamsStoreTest, ReadOrderCommandLineDatabaseXmlDefault)
{
    // "NoEqualsSign" and "Empty=" check that an argument without '=' and one with an empty value
    // are both ignored.
    auto data = openData({QStringLiteral("dbuser=FROM_CMD"), QStringLiteral("NoEqualsSign"),
                          QStringLiteral("Empty=")});
    ASSERT_TRUE(data->isConnected());
    ParamsStore &p = data->params();
    // A blank in a parameter name is stored as '_' in the element name, and reading with either
    // form finds it.
    p.write(QStringLiteral("Params"), QStringLiteral("Контактное лицо"), QStringLiteral("Иванова"));
    // Blank and "_" name the same parameter.
    EXPECT_EQ(p.read(QStringLiteral("Params"), QStringLiteral("Контактное_лицо")),
              QStringLiteral("Иванова"));
    EXPECT_EQ(p.read(QStringLiteral("Params"), QStringLiteral("Контактное лицо")),
              QStringLiteral("Иванова"));
    EXPECT_TRUE(readFile(xmlFile()).contains(CodePage::toCp1251(
        QStringLiteral("<Контактное_лицо>Иванова</Контактное_лицо>"))));

    // The command line wins for the connection items, whatever is stored.
    p.write(data->paramsItem(), QStringLiteral("DBUser"), QStringLiteral("STORED"));
    // The connection item's value comes from the command line even after a different value was
    // stored.
    EXPECT_EQ(p.read(data->paramsItem(), QStringLiteral("DBUser")), QStringLiteral("FROM_CMD"));
    EXPECT_EQ(data->connectionParams().user, QStringLiteral("FROM_CMD"));
    // ...but only for those items, and an empty value does not count.
    p.write(QStringLiteral("Other"), QStringLiteral("DBName"), QStringLiteral("kept"));
    EXPECT_EQ(p.read(QStringLiteral("Other"), QStringLiteral("DBName")), QStringLiteral("kept"));
    p.write(QStringLiteral("Params"), QStringLiteral("Empty"), QStringLiteral("db"));
    EXPECT_EQ(p.read(QStringLiteral("Params"), QStringLiteral("Empty")), QStringLiteral("db"));
    // An argument without '=' defines nothing, so the default "d" is returned.
    EXPECT_EQ(p.read(QStringLiteral("Params"), QStringLiteral("NoEqualsSign"), QStringLiteral("d")),
              QStringLiteral("d"));

    // An empty database value hides a non-empty XML value.
    RegParamsXml xml;
    ASSERT_TRUE(xml.load(xmlFile()));
    xml.set(QStringLiteral("Params"), QStringLiteral("Hidden"), QStringLiteral("from xml"));
    ASSERT_TRUE(xml.save(xmlFile()));
    data.reset();
    data = openData({QStringLiteral("dbuser=FROM_CMD")});
    ASSERT_TRUE(data->isConnected());
    ParamsStore &q = data->params();
    EXPECT_EQ(q.read(QStringLiteral("Params"), QStringLiteral("Hidden")), QStringLiteral("from xml"));
    // The fourth argument true reads from the XML file only.
    EXPECT_EQ(q.read(QStringLiteral("Params"), QStringLiteral("Hidden"), {}, true),
              QStringLiteral("from xml"));
    QString logged;
    data->setLogger([&](const QString &l) { logged += l; });
    // An empty database value is inserted directly, and commitRetaining() makes it visible to the
    // store's reads.
    ASSERT_TRUE(data->execSQL(QStringLiteral(
        "INSERT INTO TBL_PROG_PARAMS (ITEM_NAME, PARAM_NAME, VALUE_PARAM) "
        "VALUES ('Params', 'Hidden', '')")))
        << logged.toStdString();
    data->Tr().commitRetaining();
    // Once the database row exists, its empty value wins over both the XML value and the default
    // "def".
    EXPECT_EQ(q.read(QStringLiteral("Params"), QStringLiteral("Hidden"), QStringLiteral("def")),
              QString());
    // XML-only reading ignores the database; a blank XML value gives the default.
    EXPECT_EQ(q.read(QStringLiteral("Params"), QStringLiteral("Hidden"), {}, true),
              QStringLiteral("from xml"));
    // A value of only blanks counts as blank, so the XML-only read gives the default "d".
    q.write(QStringLiteral("Params"), QStringLiteral("Blank"), QStringLiteral("   "));
    EXPECT_EQ(q.read(QStringLiteral("Params"), QStringLiteral("Blank"), QStringLiteral("d"), true),
              QStringLiteral("d"));
}

TEST_F(ParamsStoreTest, BakKeepsTheFileAsTheRunFoundItAndFilesAreOwnerOnly)
{
    // A file left by an earlier run, open to everybody.
    RegParamsXml earlier;
    earlier.set(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("0"));
    writeFile(xmlFile(), earlier.toBytes());
    // The file starts readable by group and others; after the run's writes both it and the .bak
    // must be 0600.
    QFile::setPermissions(xmlFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                         | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const QByteArray atStart = readFile(xmlFile());
    const QString bak = m_dir.file(QStringLiteral("regparams.bak"));
    QByteArray atEndOfFirstRun;
    {
        ParamsStore p(xmlFile(), {}, QStringLiteral("KASSA1"));
        p.openXml();
        p.write(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("1"));
        p.write(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("2"));
        // After two writes the .bak still equals the file as the run found it, so the copy is made
        // once per run, not once per write.
        EXPECT_EQ(readFile(bak), atStart);
        EXPECT_TRUE(readFile(xmlFile()).contains("<A>2</A>"));
        for (const QString &f : {xmlFile(), bak})
            EXPECT_EQ(fileMode(f), 0600) << f.toStdString();

        // One batch, one write of the file, however many values.
        const int before = p.fileWrites();
        {
            const ParamsStore::Batch batch(p);
            for (int i = 0; i < 50; ++i)
                p.write(QStringLiteral("Params"), QStringLiteral("B%1").arg(i),
                        QString::number(i));
            // Batches nest; only the end of the outermost one writes the file.
            const ParamsStore::Batch inner(p);
            p.write(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("3"));
            EXPECT_EQ(p.fileWrites(), before);
        }
        // 51 writes across two nested batches cost exactly one file write.
        EXPECT_EQ(p.fileWrites(), before + 1);
        EXPECT_TRUE(readFile(xmlFile()).contains("<B49>49</B49>"));
        atEndOfFirstRun = readFile(xmlFile());
    }
    // The next run moves on by one version.
    ParamsStore p(xmlFile(), {}, QStringLiteral("KASSA1"));
    p.openXml();
    p.write(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("4"));
    // The next run's first write moves the .bak on to the file as the first run left it.
    EXPECT_EQ(readFile(bak), atEndOfFirstRun);
}

TEST_F(ParamsStoreTest, ColumnRecordWritesEveryColumnAndTheFont)
{
    ParamsStore p(xmlFile(), {}, QStringLiteral("KASSA1"));
    p.openXml();
    ParamsStore::GridRecord r;
    // Each column is given as name, index, visible and width.
    r.columns = {{QStringLiteral("TRADE_NAME"), 0, true, 250}, {QStringLiteral("QNT"), 1, false, 60}};
    r.fontName = QStringLiteral("Tahoma");
    r.fontSize = 10;
    r.fontBold = true;
    r.rowHeight = 4;
    p.writeColumnRecord(QStringLiteral("TfrmRashodNaklad"), QStringLiteral("DBGridEh1"), r);
    // The item name joins the form and the grid with '_'.
    const QString item = QStringLiteral("TfrmRashodNaklad_DBGridEh1");
    // Booleans are written as "1" or "0". Italic, never set, is "0". A row height of 4 gives
    // DoubleHeight "0".
    const std::pair<const char *, const char *> expected[] = {
        {"TRADE_NAME_Index", "0"}, {"TRADE_NAME_Visible", "1"}, {"TRADE_NAME_Width", "250"},
        {"QNT_Index", "1"},        {"QNT_Visible", "0"},        {"QNT_Width", "60"},
        {"FontName", "Tahoma"},    {"FontSize", "10"},          {"FontBold", "1"},
        {"FontItalic", "0"},       {"DoubleHeight", "0"},
    };
    for (const auto &[param, value] : expected)
        EXPECT_EQ(p.read(item, QString::fromLatin1(param)), QString::fromLatin1(value)) << param;
    r.rowHeight = 5;
    p.writeColumnRecord(QStringLiteral("TfrmRashodNaklad"), QStringLiteral("DBGridEh1"), r);
    // A row height of 5 gives DoubleHeight "1".
    EXPECT_EQ(p.read(item, QStringLiteral("DoubleHeight")), QStringLiteral("1"));
}

TEST(ParamsStoreFile, UnreadableFilesArePutAsideAndNeverWrittenOver)
{
    const QString item = QStringLiteral("DBParams_KASSA1");
    // The two documents differ only in DBName, so the value read shows which file it came from.
    auto docBytes = [&item](const QString &dbName) {
        RegParamsXml doc;
        doc.set(item, QStringLiteral("DBName"), dbName);
        doc.set(QStringLiteral("Params"), QStringLiteral("Наименование_организации"),
                QStringLiteral("ООО «Ромашка»"));
        return doc.toBytes();
    };
    const QByteArray good = docBytes(QStringLiteral("/data/PHARM.FDB"));
    const QByteArray bakBytes = docBytes(QStringLiteral("/data/FROM_BAK.FDB"));
    // paramsFileKinds() supplies variants of the good file, readable or not, some without read
    // permission; each is tried with and without a .bak.
    for (const ParamsFileKind &c : paramsFileKinds(good)) {
        for (const bool withBak : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withBak ? ", with .bak" : ", no .bak"));
            TempDir dir;
            const QString xml = dir.file(QStringLiteral("regparams.xml"));
            const QString bak = dir.file(QStringLiteral("regparams.bak"));
            writeFile(xml, c.bytes);
            if (withBak)
                writeFile(bak, bakBytes);
            if (c.noReadPermission)
                QFile::setPermissions(xml, QFileDevice::Permissions());
            // A fixed clock makes the time suffix of the set-aside file's name predictable.
            SettableClock clock(QDateTime(QDate(2026, 3, 9), QTime(14, 37, 5)));
            ParamsStore p(xml, {}, QStringLiteral("KASSA1"));
            p.setClock(&clock);
            QStringList notices;
            p.setNoticeHandler([&notices](const QString &t) { notices << t; });
            withoutFilePrivileges([&p] { p.openXml(); });
            const QString dbName =
                p.read(item, QStringLiteral("DBName"), QStringLiteral("default"), true);
            const QStringList aside = QDir(dir.path()).entryList(
                {QStringLiteral("regparams.xml.unreadable-*")}, QDir::Files);

            // A readable file gives no notice, nothing set aside and permission to create a
            // database. After the first write the .bak holds the original bytes.
            if (c.readable) {
                EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
                EXPECT_EQ(dbName, QStringLiteral("/data/PHARM.FDB"));
                EXPECT_EQ(p.read(QStringLiteral("Params"),
                                 QStringLiteral("Наименование организации")),
                          QStringLiteral("ООО «Ромашка»"));
                EXPECT_TRUE(aside.isEmpty());
                EXPECT_TRUE(p.mayCreateDatabase());
                p.write(QStringLiteral("Params"), QStringLiteral("X"), QStringLiteral("1"));
                EXPECT_EQ(readFile(bak), c.bytes); // the original, one version back
                continue;
            }
            // An unreadable file gives exactly one notice, naming the file with native separators.
            ASSERT_EQ(notices.size(), 1);
            const QString &text = notices[0];
            EXPECT_TRUE(text.startsWith(QStringLiteral("Файл параметров «%1» не прочитан: ")
                                            .arg(QDir::toNativeSeparators(xml))))
                << text.toStdString();
            ASSERT_EQ(aside.size(), 1);
            // The suffix is the clock's time written as date and time joined by '_', with '-'
            // between fields.
            EXPECT_EQ(aside[0], QStringLiteral("regparams.xml.unreadable-2026-03-09_14-37-05"));
            EXPECT_TRUE(text.contains(QStringLiteral("Он сохранен как «%1».")
                                          .arg(QDir::toNativeSeparators(dir.file(aside[0])))));
            if (c.noReadPermission)
                EXPECT_TRUE(text.contains(QStringLiteral("нет прав на чтение файла")));
            // With a .bak the values come from it and the notice ends by naming it. Without one,
            // defaults are used and the notice says no new database is created.
            if (withBak) {
                EXPECT_EQ(dbName, QStringLiteral("/data/FROM_BAK.FDB"));
                EXPECT_TRUE(text.endsWith(QStringLiteral("Параметры взяты из копии «%1».")
                                              .arg(QDir::toNativeSeparators(bak))));
            } else {
                EXPECT_EQ(dbName, QStringLiteral("default"));
                EXPECT_TRUE(text.endsWith(QStringLiteral(
                    "Программа запущена с параметрами из базы данных и значениями по "
                    "умолчанию; новая база данных не создается.")));
            }
            // A file that could not be read never allows creating a database.
            EXPECT_FALSE(p.mayCreateDatabase());
            // Writes go to a new file; the one put aside and ".bak" stay as they were.
            p.write(QStringLiteral("Params"), QStringLiteral("X"), QStringLiteral("1"));
            // Read permission is restored first, because the no-permission case kept the original
            // bits on the moved file.
            QFile::setPermissions(dir.file(aside[0]), QFileDevice::ReadOwner);
            EXPECT_EQ(readFile(dir.file(aside[0])), c.bytes);
            // The .bak is left as it was; where there was none, there still is none.
            EXPECT_EQ(readFile(bak), withBak ? bakBytes : QByteArray());
            EXPECT_EQ(p.read(QStringLiteral("Params"), QStringLiteral("X")), QStringLiteral("1"));
            EXPECT_TRUE(readFile(xml).contains("<X>1</X>"));
        }
    }
}

TEST(ParamsStoreFile, MissingFileWithABakIsTakenFromIt)
{
    // What a kill between "rename to .bak" and "write" of an older version left.
    TempDir dir;
    RegParamsXml doc;
    doc.set(QStringLiteral("DBParams_KASSA1"), QStringLiteral("DBName"),
            QStringLiteral("/d/A.FDB"));
    writeFile(dir.file(QStringLiteral("regparams.bak")), doc.toBytes());
    ParamsStore p(dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("KASSA1"));
    QStringList notices;
    p.setNoticeHandler([&notices](const QString &t) { notices << t; });
    // openXml() recovers the missing file from the .bak and reports it with one notice.
    p.openXml();
    EXPECT_EQ(p.read(QStringLiteral("DBParams_KASSA1"), QStringLiteral("DBName"), {}, true),
              QStringLiteral("/d/A.FDB"));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].endsWith(QStringLiteral("Параметры взяты из копии «%1».")
                                        .arg(dir.file(QStringLiteral("regparams.bak")))));
    // The restored file is the .bak's content byte for byte.
    EXPECT_EQ(readFile(dir.file(QStringLiteral("regparams.xml"))), doc.toBytes());
}

TEST(ParamsStoreFile, KillDuringSavesLeavesTheOldFileOrTheNew)
{
    TempDir dir;
    const QString xml = dir.file(QStringLiteral("regparams.xml"));
    // A fixed seed makes the sleep times repeat from one test run to the next.
    std::mt19937 random(20260309);
    int lastGeneration = 0;
    for (int run = 0; run < 25; ++run) {
        SCOPED_TRACE(run);
        QProcess saver;
        // The helper continues from the generation stored in the file, so generations grow across
        // runs.
        saver.start(QStringLiteral(PARAMS_SAVER), {xml});
        ASSERT_TRUE(saver.waitForStarted());
        QThread::msleep(std::uniform_int_distribution<int>(20, 400)(random));
        // An exit code of 3 would mean the helper found the file left by the previous kill
        // unreadable.
        ASSERT_EQ(saver.state(), QProcess::Running) << "exit code " << saver.exitCode();
        ::kill(pid_t(saver.processId()), SIGKILL);
        ASSERT_TRUE(saver.waitForFinished());

        // Whole and of one generation: the file before a save or after it.
        RegParamsXml doc;
        QString error;
        // The file must always load whole, whatever moment the kill hit.
        ASSERT_TRUE(doc.load(xml, &error)) << error.toStdString();
        QString gen;
        ASSERT_TRUE(doc.find(QStringLiteral("Params"), QStringLiteral("Gen"), &gen));
        // The generation never goes back.
        EXPECT_GE(gen.toInt(), lastGeneration);
        lastGeneration = gen.toInt();
        if (lastGeneration > 0) {
            // Samples every 299th value (i = 0, 299, ..., 2990, eleven in all). A file mixing two
            // saves would show a value from another generation.
            for (int i = 0; i < 3000; i += 299) {
                QString v;
                ASSERT_TRUE(doc.find(QStringLiteral("Item%1").arg(i % 30),
                                     QStringLiteral("Значение_%1").arg(i), &v));
                EXPECT_EQ(v, gen);
            }
        }
        // Replacing the file keeps the 0600 mode.
        EXPECT_EQ(fileMode(xml), 0600);
        // No kill may leave a file unreadable enough to be set aside.
        EXPECT_TRUE(QDir(dir.path())
                        .entryList({QStringLiteral("regparams.xml.unreadable-*")})
                        .isEmpty());
    }
    // A generation above 1 shows more than one save completed across the runs.
    EXPECT_GT(lastGeneration, 1); // the kills did land during saves
}

TEST_F(ParamsStoreTest, GridLayoutsArePerComputer)
{
    auto data = openData();
    ASSERT_TRUE(data->isConnected());
    // A grid that was never saved loads as an empty string.
    EXPECT_EQ(data->grids().load(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck")),
              QString());
    const QString layout = QStringLiteral("<Columns>\n<Column Name=\"ЦЕНА\" Width=\"80\"/>\n");
    data->grids().save(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck"), layout);
    // The second save replaces the first, so the count below is one row.
    data->grids().save(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck"), layout + "x");
    EXPECT_EQ(data->grids().load(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck")),
              layout + "x");
    auto q = data->openQuery(QStringLiteral("SELECT COUNT(*) FROM TBL_GRID_PARAMS "
                                            "WHERE GRID_NAME = 'TfrmCheck_DBGridEhCheck' "
                                            "AND COMP_NAME = 'KASSA1'"));
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->row().toInt(0), 1);
    // Another computer name on the same connection sees no layout for the same form and grid.
    GridLayoutStore other(QStringLiteral("KASSA2"));
    other.setConnection(&data->DB(), &data->Tr());
    EXPECT_EQ(other.load(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck")), QString());
}

} // namespace
