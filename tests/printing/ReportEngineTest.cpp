/*
 * Tests ReportEngine and TfrmReportDesigner through a ScriptedPrompt, which records every message
 * and answers from queued file names and buttons, so no real dialog blocks a test. The engine
 * tests check that preview and print report broken or missing templates, that the preview dialog's
 * PDF action saves through a file prompt, and that followSettings makes later prints read the
 * printer and forms folder from getters. The designer tests edit edtTemplate, wait past
 * kRenderDelayMs for the delayed render, and then check the error label, the line marks, tag
 * insertion from treeNames and the save, save-as and close flow. Modal dialogs are reached through
 * whenShown, which polls the top-level widgets from the event loop.
 */
#include "printing/ReportEngine.h"
#include "printing/TfrmReportDesigner.h"
#include "support/PriceTagFixture.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Returns the path it was given, so a call can stand directly as a file argument; a failed open
// only records a test failure and the path is still returned.
QString writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    // EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
    return path;
}

QString readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty string, so it compares unequal to any
    // non-empty expected text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Replaces the editor's text as typing does (setPlainText would clear the
// modified flag).
void typeOver(TfrmReportDesigner &designer, const QString &text)
{
    designer.edtTemplate->selectAll();
    designer.edtTemplate->insertPlainText(text);
}

// Runs `act` on the first modal dialog of type T once it is shown.
template <typename T>
void whenShown(std::function<void(T *)> act)
{
    // The zero-delay timer fires once the event loop runs, which happens inside the dialog's own
    // modal loop; if no visible T exists yet, the lambda schedules itself again and keeps polling.
    QTimer::singleShot(0, [act] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<T *>(w); dialog && dialog->isVisible()) {
                // The search returns after the first visible match, so `act` runs once for each
                // whenShown call.
                act(dialog);
                return;
            }
        }
        whenShown<T>(act);
    });
}

TEST(ReportEngine, PreviewWarnsAboutBrokenTemplatesWithTheLine)
{
    TempDir dir;
    ScriptedPrompt prompt;
    ReportEngine engine(prompt, QString());
    const ReportSource source = PriceTagFixture::source(3);
    const QString broken = writeFile(dir.file("broken.html"),
                                     "<p>\n{{#Товары для печати}}\n{{TRADE_NAME}}\n");
    EXPECT_FALSE(engine.preview(nullptr, broken, source));
    EXPECT_FALSE(engine.preview(nullptr, dir.file("none.html"), source));
    EXPECT_FALSE(engine.print(broken, source));
    // The count is asserted before indexing so a missing message stops the test instead of reading
    // past the end.
    ASSERT_EQ(prompt.messages().size(), 3u);
    EXPECT_EQ(prompt.messages()[0].icon, Prompt::Icon::Warning);
    EXPECT_TRUE(prompt.messages()[0].text.startsWith("Ошибка в шаблоне, строка 2:"))
        << prompt.messages()[0].text.toStdString();
    EXPECT_TRUE(prompt.messages()[1].text.contains("не найден"));
    EXPECT_TRUE(prompt.messages()[2].text.startsWith("Ошибка в шаблоне, строка 2:"));
}

TEST(ReportEngine, PreviewSavesPdf)
{
    TempDir dir;
    ScriptedPrompt prompt;
    ReportEngine engine(prompt, QString());
    const QString form = writeFile(dir.file("tags.html"), PriceTagFixture::templateText());
    prompt.queueFile(dir.file("ценники")); // the extension is added
    bool triggered = false;
    // The callback runs while preview's dialog is modal: it triggers the action labelled
    // "Сохранить в PDF" and then rejects the dialog so preview can return. The test still expects
    // preview to return true after the reject.
    whenShown<QPrintPreviewDialog>([&triggered](QPrintPreviewDialog *dialog) {
        for (QAction *action : dialog->findChildren<QAction *>()) {
            if (action->text() == "Сохранить в PDF") {
                action->trigger();
                triggered = true;
            }
        }
        dialog->reject();
    });
    EXPECT_TRUE(engine.preview(nullptr, form, PriceTagFixture::source(30)));
    EXPECT_TRUE(triggered);
    // More than 1000 bytes is required, not only that the file exists.
    EXPECT_GT(QFile(dir.file("ценники.pdf")).size(), 1000);
    ASSERT_EQ(prompt.messages().size(), 2u); // the file choice, then the result
    EXPECT_EQ(prompt.messages()[0].caption, "Сохранить в PDF");
    EXPECT_TRUE(prompt.messages()[1].text.startsWith("Отчет сохранен в файл"));
}

TEST(ReportEngine, PrintToAMissingPrinterSaysSo)
{
    TempDir dir;
    ScriptedPrompt prompt;
    // The constructor's second argument is the printer name; the error message must quote it
    // exactly.
    ReportEngine engine(prompt, "Нет такого принтера");
    const QString form = writeFile(dir.file("tags.html"), PriceTagFixture::templateText());
    EXPECT_FALSE(engine.print(form, PriceTagFixture::source(2)));
    ASSERT_EQ(prompt.messages().size(), 1u);
    EXPECT_EQ(prompt.messages()[0].text, "Принтер \"Нет такого принтера\" не найден");

    // Following the settings, the printer chosen there counts at the next print.
    QString chosen = QStringLiteral("Другой принтер");
    // The getters are captured by reference and read at print time: the next print reports the
    // getter's printer instead of the constructor's, and formsFolder returns the folder getter's
    // value.
    engine.followSettings([&chosen] { return chosen; }, [&dir] { return dir.path(); });
    EXPECT_FALSE(engine.print(form, PriceTagFixture::source(2)));
    ASSERT_EQ(prompt.messages().size(), 2u);
    EXPECT_EQ(prompt.messages()[1].text, "Принтер \"Другой принтер\" не найден");
    EXPECT_EQ(engine.formsFolder(), dir.path());
}

TEST(TfrmReportDesigner, LivePreviewMarksTheErrorLine)
{
    ScriptedPrompt prompt;
    ReportEngine engine(prompt, QString());
    const ReportSource source = PriceTagFixture::source(2);
    TfrmReportDesigner designer(engine, source);
    designer.open("<p>{{AptName}}</p>", QString(), QString());
    designer.show();
    // The first render after open and show is checked without any wait.
    EXPECT_TRUE(designer.previewView->toPlainText().contains("Аптека №1"));

    designer.edtTemplate->selectAll();
    designer.edtTemplate->insertPlainText("<p>\n{{#Товары для печати}}{{TRADE_NAME}}\n");
    // The render is delayed by kRenderDelayMs, so right after the edit the label is still empty;
    // the waits add 200 ms of margin.
    EXPECT_TRUE(designer.lblError->text().isEmpty()); // not before the pause
    QTest::qWait(TfrmReportDesigner::kRenderDelayMs + 200);
    EXPECT_TRUE(designer.lblError->text().startsWith("Ошибка в шаблоне, строка 2:"))
        << designer.lblError->text().toStdString();
    const auto marks = designer.edtTemplate->extraSelections();
    ASSERT_EQ(marks.size(), 1);
    EXPECT_EQ(marks[0].cursor.blockNumber(), 1);

    // The cursor is left at the end of the previous insertion, so the closing tag is appended and
    // the section becomes closed, which clears both the label and the mark.
    designer.edtTemplate->insertPlainText("{{/Товары для печати}}");
    QTest::qWait(TfrmReportDesigner::kRenderDelayMs + 200);
    EXPECT_TRUE(designer.lblError->text().isEmpty());
    EXPECT_TRUE(designer.edtTemplate->extraSelections().isEmpty());
    EXPECT_TRUE(designer.previewView->toPlainText().contains(PriceTagFixture::tradeName(1)));
}

TEST(TfrmReportDesigner, InsertsTagsOfTheSource)
{
    ScriptedPrompt prompt;
    ReportEngine engine(prompt, QString());
    const ReportSource source = PriceTagFixture::source(1);
    TfrmReportDesigner designer(engine, source);
    designer.open(QString(), QString(), QString());
    // Fields are children of their data set, hence the recursive search, while the set name is
    // matched among the top-level items.
    const auto items = designer.treeNames->findItems("PRICE_ROZN",
                                                     Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    emit designer.treeNames->itemActivated(items[0], 0);
    const auto sets = designer.treeNames->findItems("Товары для печати", Qt::MatchExactly);
    ASSERT_EQ(sets.size(), 1);
    emit designer.treeNames->itemActivated(sets[0], 0);
    const auto vars = designer.treeNames->findItems("AptName", Qt::MatchRecursive);
    ASSERT_EQ(vars.size(), 1);
    emit designer.treeNames->itemActivated(vars[0], 0);
    // The variable lands inside the section just inserted, on its empty line.
    EXPECT_EQ(designer.text(),
              "{{PRICE_ROZN}}{{#Товары для печати}}\n{{AptName}}\n{{/Товары для печати}}");
}

// open takes the text, the path it was loaded from and the path to save to; the test expects save
// to write only the second path and to clear the modified flag.
TEST(TfrmReportDesigner, SavingGoesToTheRightFileAndLosesNothing)
{
    TempDir dir;
    ScriptedPrompt prompt;
    ReportEngine engine(prompt, QString());
    const ReportSource source = PriceTagFixture::source(1);
    const QString shipped = writeFile(dir.file("shipped.html"), "<p>старый</p>");
    const QString own = dir.file("own.html");

    TfrmReportDesigner designer(engine, source);
    designer.open("<p>старый</p>", shipped, own);
    typeOver(designer, "<p>новый</p>");
    EXPECT_TRUE(designer.save());
    EXPECT_EQ(readFile(own), "<p>новый</p>");
    EXPECT_EQ(readFile(shipped), "<p>старый</p>");
    EXPECT_FALSE(designer.isModified());

    // A file that cannot be written: a message, the text and the change kept.
    typeOver(designer, "<p>третий</p>");
    // A file inside a folder that does not exist, so the write fails after the prompt has
    // answered.
    prompt.queueFile(dir.file("нет папки/form.html"));
    EXPECT_FALSE(designer.saveAs());
    ASSERT_EQ(prompt.messages().size(), 2u); // the file choice, then the error
    // The file prompt's first message carries the starting folder, which is the folder of the save
    // target.
    EXPECT_EQ(prompt.messages()[0].text, dir.path()); // starts in the file's folder
    EXPECT_EQ(prompt.messages()[1].icon, Prompt::Icon::Error);
    EXPECT_TRUE(prompt.messages()[1].text.startsWith("Не удалось сохранить шаблон"));
    EXPECT_TRUE(designer.isModified());
    EXPECT_EQ(designer.text(), "<p>третий</p>");

    // Closing with changes: Cancel stays, Yes saves and closes.
    designer.show();
    // Each click consumes one queued answer: Cancel keeps the window open, and Yes saves to the
    // target and then closes it.
    prompt.queueButton(Prompt::Cancel);
    designer.btnClose->click();
    EXPECT_TRUE(designer.isVisible());
    prompt.queueButton(Prompt::Yes);
    designer.btnClose->click();
    EXPECT_FALSE(designer.isVisible());
    EXPECT_EQ(readFile(own), "<p>третий</p>");
    EXPECT_EQ(prompt.messages().back().text, "Сохранить изменения в шаблоне?");
}

// With an empty source and no paths, save has no target and must ask for one, starting in the
// engine's forms folder; ".html" is appended and the result becomes targetPath.
TEST(TfrmReportDesigner, NewTemplateAsksForAFileInTheFormsFolder)
{
    TempDir dir;
    ScriptedPrompt prompt;
    ReportEngine engine(prompt, QString());
    engine.setFormsFolder(dir.path());
    const ReportSource source;
    TfrmReportDesigner designer(engine, source);
    designer.open(QString(), QString(), QString());
    typeOver(designer, "<p>Акт</p>");
    prompt.queueFile(dir.file("Акт"));
    EXPECT_TRUE(designer.save());
    EXPECT_EQ(prompt.messages().at(0).text, dir.path());
    EXPECT_EQ(readFile(dir.file("Акт.html")), "<p>Акт</p>");
    EXPECT_EQ(designer.targetPath(), dir.file("Акт.html"));
}

} // namespace
