#include "common/Clock.h"
#include "common/CodePage.h"
#include "data/ParamsStore.h"
#include "data/RegParamsXml.h"
#include "data/SchemaUpgrader.h"
#include "data/TmdData.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QByteArray readFile(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

    const QByteArray bytes = doc.toBytes();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>"));
    EXPECT_TRUE(bytes.contains(CodePage::toCp1251(QStringLiteral("<Регистратор>"))));
    RegParamsXml back;
    ASSERT_TRUE(back.loadFromBytes(bytes));
    n = 0;
    for (const auto &c : cases) {
        QString v;
        ASSERT_TRUE(back.find(QStringLiteral("Params"), QStringLiteral("P%1").arg(n++), &v));
        EXPECT_EQ(v, c.value);
    }
}

TEST(RegParamsXml, WritesIndentedElementsAndEmptyForms)
{
    RegParamsXml doc;
    EXPECT_EQ(doc.toBytes(), CodePage::toCp1251(QStringLiteral(
                                 "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
                                 "<Регистратор/>\r\n")));
    doc.set(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("1"));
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
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // A database made by the program itself.
        writeFile(m_dir.file(QStringLiteral("regparams.xml")), QByteArray());
        QFile::remove(m_dir.file(QStringLiteral("regparams.xml")));
    }

    std::unique_ptr<TmdData> openData(const QStringList &commandLine = {})
    {
        auto data = std::make_unique<TmdData>(m_prompt, m_clock, m_dir.path(), commandLine,
                                              QStringLiteral("KASSA1"));
        data->DataModuleCreate();
        return data;
    }

    QString xmlFile() const { return m_dir.file(QStringLiteral("regparams.xml")); }

    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
};

TEST_F(ParamsStoreTest, FirstStartCreatesXmlWithRootOnlyAndTheDatabase)
{
    auto data = openData();
    ASSERT_TRUE(data->isConnected()) << data->lastConnectError().toStdString();
    EXPECT_EQ(readFile(xmlFile()), CodePage::toCp1251(QStringLiteral(
                                       "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\r\n"
                                       "<Регистратор/>\r\n")));
    // The user was told the database would be created; nothing else went wrong.
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_TRUE(m_prompt.texts()[0].startsWith(
        QStringLiteral("Не удалось подключиться к базе данных по указанному пути (")));
    EXPECT_TRUE(m_prompt.texts()[0].endsWith(QStringLiteral("). База данных будет создана.")));
    EXPECT_TRUE(QFile::exists(m_dir.file(QStringLiteral("LORVANTA.FDB"))));
    EXPECT_EQ(SchemaUpgrader::currentVersion(data->DB()), SchemaUpgrader::latestVersion());
    EXPECT_EQ(QFile::permissions(xmlFile()) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

TEST_F(ParamsStoreTest, ReadOrderCommandLineDatabaseXmlDefault)
{
    auto data = openData({QStringLiteral("dbuser=FROM_CMD"), QStringLiteral("NoEqualsSign"),
                          QStringLiteral("Empty=")});
    ASSERT_TRUE(data->isConnected());
    ParamsStore &p = data->params();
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
    EXPECT_EQ(p.read(data->paramsItem(), QStringLiteral("DBUser")), QStringLiteral("FROM_CMD"));
    EXPECT_EQ(data->connectionParams().user, QStringLiteral("FROM_CMD"));
    // ...but only for those items, and an empty value does not count.
    p.write(QStringLiteral("Other"), QStringLiteral("DBName"), QStringLiteral("kept"));
    EXPECT_EQ(p.read(QStringLiteral("Other"), QStringLiteral("DBName")), QStringLiteral("kept"));
    p.write(QStringLiteral("Params"), QStringLiteral("Empty"), QStringLiteral("db"));
    EXPECT_EQ(p.read(QStringLiteral("Params"), QStringLiteral("Empty")), QStringLiteral("db"));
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
    EXPECT_EQ(q.read(QStringLiteral("Params"), QStringLiteral("Hidden"), {}, true),
              QStringLiteral("from xml"));
    QString logged;
    data->setLogger([&](const QString &l) { logged += l; });
    ASSERT_TRUE(data->execSQL(QStringLiteral(
        "INSERT INTO TBL_PROG_PARAMS (ITEM_NAME, PARAM_NAME, VALUE_PARAM) "
        "VALUES ('Params', 'Hidden', '')")))
        << logged.toStdString();
    data->Tr().commitRetaining();
    EXPECT_EQ(q.read(QStringLiteral("Params"), QStringLiteral("Hidden"), QStringLiteral("def")),
              QString());
    // XML-only reading ignores the database; a blank XML value gives the default.
    EXPECT_EQ(q.read(QStringLiteral("Params"), QStringLiteral("Hidden"), {}, true),
              QStringLiteral("from xml"));
    q.write(QStringLiteral("Params"), QStringLiteral("Blank"), QStringLiteral("   "));
    EXPECT_EQ(q.read(QStringLiteral("Params"), QStringLiteral("Blank"), QStringLiteral("d"), true),
              QStringLiteral("d"));
}

TEST_F(ParamsStoreTest, BakHoldsThePreviousFileAfterTwoWrites)
{
    ParamsStore p(xmlFile(), {}, QStringLiteral("KASSA1"));
    p.openXml();
    p.write(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("1"));
    const QByteArray afterFirst = readFile(xmlFile());
    p.write(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("2"));
    EXPECT_EQ(readFile(m_dir.file(QStringLiteral("regparams.bak"))), afterFirst);
    EXPECT_TRUE(readFile(xmlFile()).contains("<A>2</A>"));
}

TEST_F(ParamsStoreTest, ColumnRecordWritesEveryColumnAndTheFont)
{
    ParamsStore p(xmlFile(), {}, QStringLiteral("KASSA1"));
    p.openXml();
    ParamsStore::GridRecord r;
    r.columns = {{QStringLiteral("TRADE_NAME"), 0, true, 250}, {QStringLiteral("QNT"), 1, false, 60}};
    r.fontName = QStringLiteral("Tahoma");
    r.fontSize = 10;
    r.fontBold = true;
    r.rowHeight = 4;
    p.writeColumnRecord(QStringLiteral("TfrmRashodNaklad"), QStringLiteral("DBGridEh1"), r);
    const QString item = QStringLiteral("TfrmRashodNaklad_DBGridEh1");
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
    EXPECT_EQ(p.read(item, QStringLiteral("DoubleHeight")), QStringLiteral("1"));
}

TEST_F(ParamsStoreTest, BrokenXmlGivesDefaultsAndSurvivesAsBak)
{
    const QByteArray broken("<?xml version=\"1.0\"?><not closed");
    writeFile(xmlFile(), broken);
    ParamsStore p(xmlFile(), {}, QStringLiteral("KASSA1"));
    p.openXml();
    EXPECT_EQ(p.read(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_EQ(readFile(xmlFile()), broken); // untouched until the next write
    p.write(QStringLiteral("Params"), QStringLiteral("A"), QStringLiteral("1"));
    EXPECT_EQ(readFile(m_dir.file(QStringLiteral("regparams.bak"))), broken);
    EXPECT_EQ(p.read(QStringLiteral("Params"), QStringLiteral("A")), QStringLiteral("1"));
}

TEST_F(ParamsStoreTest, GridLayoutsArePerComputer)
{
    auto data = openData();
    ASSERT_TRUE(data->isConnected());
    EXPECT_EQ(data->grids().load(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck")),
              QString());
    const QString layout = QStringLiteral("<Columns>\n<Column Name=\"ЦЕНА\" Width=\"80\"/>\n");
    data->grids().save(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck"), layout);
    data->grids().save(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck"), layout + "x");
    EXPECT_EQ(data->grids().load(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck")),
              layout + "x");
    auto q = data->openQuery(QStringLiteral("SELECT COUNT(*) FROM TBL_GRID_PARAMS "
                                            "WHERE GRID_NAME = 'TfrmCheck_DBGridEhCheck' "
                                            "AND COMP_NAME = 'KASSA1'"));
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->row().toInt(0), 1);
    GridLayoutStore other(QStringLiteral("KASSA2"));
    other.setConnection(&data->DB(), &data->Tr());
    EXPECT_EQ(other.load(QStringLiteral("TfrmCheck"), QStringLiteral("DBGridEhCheck")), QString());
}

} // namespace
