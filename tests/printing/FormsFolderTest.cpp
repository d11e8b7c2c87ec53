/*
 * Tests for how template files in a forms folder are found and how the shipped templates are
 * installed. FormsFolder is built on a temporary folder and asked three things: which item names a
 * window's print menu lists for a caption and group suffix, which file an item resolves to when
 * several groups hold it, and how a template name from the settings becomes a path. DefaultForms
 * is tested on its built-in template list and on install(). install() fills a missing or
 * template-free folder and otherwise leaves the folder untouched. When the folder cannot be used,
 * it reports one message and copies nothing.
 */
#include "printing/DefaultForms.h"
#include "printing/FormsFolder.h"
#include "support/FilePrivileges.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE in a helper only returns from the helper, so a failed open skips the write but the
// calling test goes on and fails later on its own checks.
void writeFile(const QString &path, const QByteArray &text = "<p>шаблон</p>")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(text);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, so it compares equal to an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString joined(const QStringList &list)
{
    // Joins with " | " so that a whole menu can be compared as one string with a readable failure
    // message.
    return list.join(QStringLiteral(" | "));
}

class FormsFolderTest : public ::testing::Test
{
protected:
    void put(const QString &name) { writeFile(m_dir.file(name)); }
    QString file(const QString &name) const { return m_dir.file(name); }

    TempDir m_dir;
    // Declared after m_dir, so the temporary folder already exists when FormsFolder is constructed
    // on its path.
    FormsFolder m_forms{m_dir.path()};
};

TEST_F(FormsFolderTest, MenuListsTheTemplateNamesOfItsWindowAndGroupOnly)
{
    // Beside the real entries for the incoming group, the list holds files that must stay out of
    // that menu. These are the .fr3 file, the name with an empty item part, the lowercase prefix,
    // the other group and the name without a group. It also holds the Чеки window, which is not
    // the Чек window.
    for (const char *name : {
             "ЛорвантаУчет_Документы_Приходные_Акт приемки.html",
             "ЛорвантаУчет_Документы_Приходные_реестр.html",
             "ЛорвантаУчет_Документы_Приходные_Ёмкости.html",
             "ЛорвантаУчет_Документы_Приходные_Журнал.html",
             "ЛорвантаУчет_Документы_Приходные_Ель.html",
             "ЛорвантаУчет_Документы_Приходные_Опись 10.html",
             "ЛорвантаУчет_Документы_Приходные_Опись 2.html",
             "ЛорвантаУчет_Документы_Приходные_Старый.fr3",
             "ЛорвантаУчет_Документы_Приходные_.html",
             "лорвантаучет_документы_приходные_Чужой регистр.html",
             "ЛорвантаУчет_Документы_Расходные_Акт приемки.html",
             "ЛорвантаУчет_Документы_Реестр без группы.html",
             "ЛорвантаУчет_Товары_Картотека_Карточка.html",
             "ЛорвантаУчет_Товары_Продажи_Продажи за период.html",
             "ЛорвантаУчет_Чек_Копия чека.html",
             "ЛорвантаУчет_Чеки_Не для чека.html",
             "ЛорвантаУчет_Товарный чек.html",
             "ЛорвантаУчет_Текущие остатки_Список остатков.html",
             "KM-6.html",
         })
        put(QString::fromUtf8(name));
    // A folder that looks like a template is not one.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("ЛорвантаУчет_Чек_Папка.html")));

    // One menu query: window caption, group suffix (empty for a window without groups), and the
    // expected names joined by " | ".
    struct Case
    {
        const char *caption;
        const char *suffix;
        const char *expected;
    };
    // In the first row Ё follows Е, the lowercase "реестр" sorts among capitals, and "Опись 2"
    // precedes "Опись 10". The last row names a window with no files and so expects an empty menu.
    const Case cases[] = {
        // Russian dictionary order, case ignored, numbers by value.
        {"Документы", "_Приходные",
         "Акт приемки | Ель | Ёмкости | Журнал | Опись 2 | Опись 10 | реестр"},
        {"Документы", "_Расходные", "Акт приемки"},
        {"Товары", "_Картотека", "Карточка"},
        {"Товары", "_Продажи", "Продажи за период"},
        {"Чек", "", "Копия чека"},
        {"Текущие остатки", "", "Список остатков"},
        {"Расходная накладная", "", ""},
    };
    for (const Case &c : cases) {
        const QStringList names =
            m_forms.menuNames(QString::fromUtf8(c.caption), QString::fromUtf8(c.suffix));
        EXPECT_EQ(joined(names), QString::fromUtf8(c.expected)) << c.caption << c.suffix;
    }
}

TEST_F(FormsFolderTest, FileNameFollowsTheScheme)
{
    // A file name is the prefix, then "_" and the caption, then the group suffix, then "_" and the
    // item, then ".html".
    EXPECT_EQ(FormsFolder::fileName(QStringLiteral("Документы"), FormsFolder::incomingGroup(),
                                    QStringLiteral("Акт приемки")),
              QStringLiteral("ЛорвантаУчет_Документы_Приходные_Акт приемки.html"));
    // An empty group leaves no segment and no extra underscore between caption and item.
    EXPECT_EQ(FormsFolder::fileName(QStringLiteral("Текущие остатки"), QString(),
                                    QStringLiteral("Список остатков")),
              QStringLiteral("ЛорвантаУчет_Текущие остатки_Список остатков.html"));
}

TEST_F(FormsFolderTest, ChosenItemPrintsTheMenusOwnGroupFirstThenTheFallbacks)
{
    // Some item names sit in several groups and some in only one group or in no group, so each
    // fallback step below has a file to find.
    for (const char *name : {
             "ЛорвантаУчет_Документы_Приходные_Акт.html",
             "ЛорвантаУчет_Документы_Расходные_Акт.html",
             "ЛорвантаУчет_Документы_Реестр.html",
             "ЛорвантаУчет_Документы_Приходные_Реестр.html",
             "ЛорвантаУчет_Документы_Расходные_Только расход.html",
             "ЛорвантаУчет_Товары_Продажи_Отчет.html",
             "ЛорвантаУчет_Товары_Картотека_Отчет.html",
             "ЛорвантаУчет_Товары_Картотека_Ценник.html",
             "ЛорвантаУчет_Товары_Приходные_Ценник.html",
         })
        put(QString::fromUtf8(name));
    ASSERT_TRUE(
        QDir(m_dir.path()).mkdir(QStringLiteral("ЛорвантаУчет_Документы_Приходные_Папка.html")));
    // Beside the folder named Папка.html in the incoming group, a real file of that name in the
    // outgoing group.
    put(QStringLiteral("ЛорвантаУчет_Документы_Расходные_Папка.html"));

    struct Case
    {
        const char *caption;
        const char *suffix;
        const char *item;
        const char *expected; // "" when nothing is printed
    };
    // Fallback order as traced here: the menu's own group, then the file without a group, then the
    // other groups. For Товары the other groups are tried as sales, catalog, incoming.
    const Case cases[] = {
        {"Документы", "_Приходные", "Акт", "ЛорвантаУчет_Документы_Приходные_Акт.html"},
        // Both groups hold "Акт": the outgoing menu prints its own.
        {"Документы", "_Расходные", "Акт", "ЛорвантаУчет_Документы_Расходные_Акт.html"},
        // Not in the own group: no group comes before the other groups.
        {"Документы", "_Расходные", "Реестр", "ЛорвантаУчет_Документы_Реестр.html"},
        {"Документы", "_Приходные", "Реестр", "ЛорвантаУчет_Документы_Приходные_Реестр.html"},
        {"Документы", "_Приходные", "Только расход",
         "ЛорвантаУчет_Документы_Расходные_Только расход.html"},
        // Sales before catalog, catalog before incoming.
        {"Товары", "", "Отчет", "ЛорвантаУчет_Товары_Продажи_Отчет.html"},
        {"Товары", "_Картотека", "Отчет", "ЛорвантаУчет_Товары_Картотека_Отчет.html"},
        {"Товары", "_Продажи", "Ценник", "ЛорвантаУчет_Товары_Картотека_Ценник.html"},
        // A folder of that name is skipped for the next file.
        {"Документы", "_Приходные", "Папка", "ЛорвантаУчет_Документы_Расходные_Папка.html"},
        {"Документы", "_Приходные", "Нет такого", ""},
        {"Чек", "", "Акт", ""},
    };
    for (const Case &c : cases) {
        const QString found = m_forms.resolve(
            QString::fromUtf8(c.caption), QString::fromUtf8(c.suffix), QString::fromUtf8(c.item));
        // Expected hits are full paths inside the test folder; an empty expectation is a null
        // QString, meaning nothing to print.
        const QString expected = *c.expected ? file(QString::fromUtf8(c.expected)) : QString();
        EXPECT_EQ(found, expected) << c.caption << c.suffix << " " << c.item;
    }
}

TEST_F(FormsFolderTest, SettingsTemplateNameWithAFolderIsUsedUnchanged)
{
    struct Case
    {
        const char *name;
        QString expected;
    };
    // A bare file name is looked up in the forms folder. A name with any folder part, absolute or
    // relative, is returned unchanged. An empty name gives a null QString.
    const Case cases[] = {
        {"ЛорвантаУчет_Ценник.html", file(QStringLiteral("ЛорвантаУчет_Ценник.html"))},
        {"/srv/forms/Ценник.html", QStringLiteral("/srv/forms/Ценник.html")},
        {"свои/Ценник.html", QStringLiteral("свои/Ценник.html")},
        {"", QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(m_forms.templatePath(QString::fromUtf8(c.name)), c.expected) << c.name;
}

class DefaultFormsTest : public ::testing::Test
{
protected:
    TempDir m_dir;
};

TEST_F(DefaultFormsTest, ShipsTheTemplatesTheSettingsAndWindowsName)
{
    const QStringList names = DefaultForms::names();
    // Every template named by the settings and the windows must be among names() and have HTML
    // text.
    for (const char *name : {
             "ЛорвантаУчет_Ценник.html",
             "ЛорвантаУчет_Этикетка.html",
             "ЛорвантаУчет_Стеллажная карточка.html",
             "ЛорвантаУчет_Товарный чек.html",
             "ЛорвантаУчет_Текущие остатки_Список остатков.html",
             "ЛорвантаУчет_Документы_Приходные_Акт приемки.html",
             "ЛорвантаУчет_Отчет по выручке.html",
             "KM-6.html",
         }) {
        EXPECT_TRUE(names.contains(QString::fromUtf8(name))) << name;
        EXPECT_TRUE(DefaultForms::text(QString::fromUtf8(name)).contains(QStringLiteral("<html>")))
            << name;
    }
    // An unknown name gives an empty text rather than an error.
    EXPECT_EQ(DefaultForms::text(QStringLiteral("Нет такого.html")), QString());
}

TEST_F(DefaultFormsTest, FirstStartFillsAMissingFolderAndTheNextStartCopiesNothing)
{
    const QString folder = m_dir.file(QStringLiteral("Forms"));
    // The folder does not exist yet; install() creates it.
    const DefaultForms::Installed first = DefaultForms::install(folder);
    EXPECT_EQ(first.error, QString());
    // copied lists the names in the same order as names(), so every shipped template was written.
    EXPECT_EQ(first.copied, DefaultForms::names());
    // Each written file holds exactly the built-in text, compared as UTF-8.
    for (const QString &name : DefaultForms::names())
        EXPECT_EQ(QString::fromUtf8(readFile(QDir(folder).filePath(name))),
                  DefaultForms::text(name))
            << name.toStdString();

    // The user edits a template; the next start leaves it alone.
    const QString tag = QDir(folder).filePath(QStringLiteral("ЛорвантаУчет_Ценник.html"));
    writeFile(tag, "<p>свой ценник</p>");
    const DefaultForms::Installed second = DefaultForms::install(folder);
    EXPECT_EQ(second.error, QString());
    // Nothing is copied the second time, not even templates missing from the folder, because the
    // folder already holds templates.
    EXPECT_TRUE(second.copied.isEmpty());
    EXPECT_EQ(readFile(tag), QByteArray("<p>свой ценник</p>"));
}

TEST_F(DefaultFormsTest, FolderWithTemplatesOfItsOwnIsLeftAlone)
{
    // A single template of the pharmacy, even of a shipped name, means the
    // folder is set up: nothing is added and nothing overwritten.
    writeFile(m_dir.file(QStringLiteral("ЛорвантаУчет_Ценник.html")), "<p>наш</p>");
    const DefaultForms::Installed result = DefaultForms::install(m_dir.path());
    EXPECT_EQ(result.error, QString());
    EXPECT_TRUE(result.copied.isEmpty());
    // The entry list proves that no shipped template was added beside the existing one.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("ЛорвантаУчет_Ценник.html")});
    EXPECT_EQ(readFile(m_dir.file(QStringLiteral("ЛорвантаУчет_Ценник.html"))),
              QByteArray("<p>наш</p>"));
}

TEST_F(DefaultFormsTest, OldReportFilesDoNotCountAsTemplates)
{
    // Only .html files count as templates, so a folder with just an .fr3 file still gets every
    // shipped template.
    writeFile(m_dir.file(QStringLiteral("ЛорвантаУчет_Ценник.fr3")), "old");
    const DefaultForms::Installed result = DefaultForms::install(m_dir.path());
    EXPECT_EQ(result.error, QString());
    EXPECT_EQ(result.copied, DefaultForms::names());
    EXPECT_EQ(readFile(m_dir.file(QStringLiteral("ЛорвантаУчет_Ценник.fr3"))), QByteArray("old"));
}

TEST_F(DefaultFormsTest, FolderThatCannotBeUsedGivesOneMessageAndNoFiles)
{
    // A file where the folder should be.
    writeFile(m_dir.file(QStringLiteral("Файл")));
    // A path below a plain file, which can never be created as a folder.
    const QString underFile = m_dir.file(QStringLiteral("Файл/Forms"));
    // Folders the program may not write into or read.
    const QString readOnly = m_dir.file(QStringLiteral("ТолькоЧтение"));
    const QString writeOnly = m_dir.file(QStringLiteral("БезЧтения"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QDir().mkpath(writeOnly));
    // Readable and enterable but not writable.
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    // Writable and enterable but not listable.
    ASSERT_TRUE(QFile::setPermissions(writeOnly, QFile::WriteOwner | QFile::ExeOwner));

    // The empty path is the fourth unusable folder; its message must also start with the quoted
    // path, which is then empty.
    for (const QString &folder : {underFile, readOnly, writeOnly, QString()}) {
        DefaultForms::Installed result;
        withoutFilePrivileges([&] { result = DefaultForms::install(folder); });
        // The message starts with the folder in native separators, whatever the cause.
        EXPECT_TRUE(result.error.startsWith(
            QStringLiteral("Каталог печатных форм \"%1\"").arg(QDir::toNativeSeparators(folder))))
            << result.error.toStdString();
        EXPECT_TRUE(result.copied.isEmpty()) << folder.toStdString();
    }
    // Read permission is restored so that the write-only folder can be listed below.
    QFile::setPermissions(writeOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QDir(readOnly).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(writeOnly).entryList(QDir::Files).isEmpty());
}

} // namespace
