/*
 * Tests for PrintMenu, which rebuilds a window's QMenu each time it is about to show. Each build
 * lists the window's fixed first items, then its templates from the forms folder, a separator and
 * the design item. Triggering a template prints it through a print preview, and Ctrl+right-click
 * opens the template in the designer. Both of these are modal dialogs that block the test until
 * closed. whileModal therefore polls for the active modal widget from the event loop, records what
 * it was and rejects it. The prompt is scripted so that the tests can check that no message was
 * shown.
 */
#include "printing/PrintMenu.h"
#include "printing/ReportEngine.h"
#include "printing/TfrmReportDesigner.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QPrintPreviewDialog>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// What a modal window opened by an action showed; the window is closed.
struct Modal
{
    // Empty also when the action only showed a prompt or did nothing.
    QString kind; // "preview", "designer", or empty when none opened
    QString text; // the designer's template text
    // The path the designer would save to; empty for a new template.
    QString target;
};

class PrintMenuTest : public ::testing::Test
{
protected:
    void put(const QString &name, const QByteArray &text)
    {
        QFile file(m_dir.file(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    PrintMenu *makeMenu(const QString &caption, const QString &suffix,
                        QList<PrintMenu::Item> firstItems = {})
    {
        PrintMenu::Window window;
        window.caption = caption;
        window.suffix = suffix;
        // The folder is asked for at each build, so files written between shows are picked up.
        window.folder = [this] { return m_dir.path(); };
        // Each print gets a fresh source holding only the AptName variable.
        window.source = [] {
            ReportSource source;
            source.addVariable(QStringLiteral("AptName"), QStringLiteral("Аптека №1"));
            return source;
        };
        window.firstItems = std::move(firstItems);
        // The QMenu is parented to the test window, so it is deleted with the fixture.
        return new PrintMenu(new QMenu(&m_window), std::move(window), m_engine);
    }

    // Emits the signal directly, so the menu is rebuilt without being shown on screen.
    static void show(PrintMenu *menu) { emit menu->menu()->aboutToShow(); }

    static QStringList captions(const QMenu *menu)
    {
        QStringList result;
        // Separators are shown as "-" so the whole layout compares as one list.
        for (const QAction *action : menu->actions())
            result << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return result;
    }

    static QAction *item(const QMenu *menu, const QString &caption)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == caption)
                return action;
        }
        return nullptr;
    }

    // Runs `act` and closes whatever modal window it opens.
    static Modal whileModal(const std::function<void()> &act)
    {
        // Shared with polls still queued after the action is over.
        auto seen = std::make_shared<Modal>();
        // Set once act() returns, so polls still queued afterwards stop instead of closing some
        // later dialog.
        auto done = std::make_shared<bool>(false);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [seen, done, weak = std::weak_ptr(poll)] {
            if (*done)
                return;
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *designer = qobject_cast<TfrmReportDesigner *>(modal)) {
                *seen = {QStringLiteral("designer"), designer->text(), designer->targetPath()};
                designer->reject();
            } else if (auto *preview = qobject_cast<QPrintPreviewDialog *>(modal)) {
                seen->kind = QStringLiteral("preview");
                preview->reject();
            } else if (auto again = weak.lock()) {
                // No modal dialog is up yet, so the poll tries again in 20 ms.
                QTimer::singleShot(20, [again] { (*again)(); });
            }
        };
        // The first poll runs when the event loop next turns, which is inside the modal dialog
        // that act() opens.
        QTimer::singleShot(0, [poll] { (*poll)(); });
        act();
        *done = true;
        return *seen;
    }

    TempDir m_dir;
    ScriptedPrompt m_prompt;
    // Declared after m_prompt, which it is built on, so the prompt exists first.
    ReportEngine m_engine{m_prompt, QString()};
    QWidget m_window;
};

TEST_F(PrintMenuTest, BuiltAtEveryShowFromTheFilesOfTheWindow)
{
    put(QStringLiteral("ЛорвантаУчет_Текущие остатки_Список остатков.html"), "<p>1</p>");
    put(QStringLiteral("ЛорвантаУчет_Текущие остатки_ассортимент.html"), "<p>2</p>");
    put(QStringLiteral("ЛорвантаУчет_Документы_Приходные_Акт.html"), "<p>3</p>");
    int listOpened = 0;
    PrintMenu *menu = makeMenu(
        QStringLiteral("Текущие остатки"), QString(),
        {{QStringLiteral("Напечатать ценники/этикетки"), [&listOpened] { ++listOpened; }}});

    show(menu);
    // The fixed item comes first. The templates follow sorted with case ignored, so "ассортимент"
    // comes before "Список остатков". The incoming-documents template belongs to another window
    // and is absent.
    EXPECT_EQ(captions(menu->menu()), (QStringList{"Напечатать ценники/этикетки", "ассортимент",
                                                   "Список остатков", "-", "Оформить отчет"}));
    item(menu->menu(), QStringLiteral("Напечатать ценники/этикетки"))->trigger();
    EXPECT_EQ(listOpened, 1);
    // A fixed item has no template behind it.
    EXPECT_EQ(menu->templateFile(item(menu->menu(), QStringLiteral("Напечатать ценники/этикетки"))),
              QString());

    // A template added meanwhile appears at the next show, nothing twice.
    put(QStringLiteral("ЛорвантаУчет_Текущие остатки_Инвентаризация.html"), "<p>4</p>");
    show(menu);
    // The new template takes its sorted place, and the earlier items are not added a second time.
    EXPECT_EQ(captions(menu->menu()),
              (QStringList{"Напечатать ценники/этикетки", "ассортимент", "Инвентаризация",
                           "Список остатков", "-", "Оформить отчет"}));
}

TEST_F(PrintMenuTest, ChosenTemplateOfTheOutgoingMenuIsItsOwnNotTheIncomingOne)
{
    put(QStringLiteral("ЛорвантаУчет_Документы_Приходные_Акт.html"), "<p>приход</p>");
    put(QStringLiteral("ЛорвантаУчет_Документы_Расходные_Акт.html"), "<p>расход</p>");
    PrintMenu *incoming = makeMenu(QStringLiteral("Документы"), QStringLiteral("_Приходные"));
    PrintMenu *outgoing = makeMenu(QStringLiteral("Документы"), QStringLiteral("_Расходные"));
    show(incoming);
    show(outgoing);

    QAction *act = item(outgoing->menu(), QStringLiteral("Акт"));
    ASSERT_NE(act, nullptr);
    EXPECT_EQ(outgoing->templateFile(act),
              m_dir.file(QStringLiteral("ЛорвантаУчет_Документы_Расходные_Акт.html")));
    EXPECT_EQ(incoming->templateFile(item(incoming->menu(), QStringLiteral("Акт"))),
              m_dir.file(QStringLiteral("ЛорвантаУчет_Документы_Приходные_Акт.html")));

    EXPECT_EQ(whileModal([act] { act->trigger(); }).kind, QStringLiteral("preview"));
    // No prompt message may appear, so the outgoing template was found and printed without
    // complaint.
    EXPECT_TRUE(m_prompt.texts().isEmpty()) << m_prompt.texts().join('\n').toStdString();
}

TEST_F(PrintMenuTest, TemplateGoneSinceTheMenuWasBuiltPrintsNothing)
{
    put(QStringLiteral("ЛорвантаУчет_Чек_Копия.html"), "<p>копия</p>");
    PrintMenu *menu = makeMenu(QStringLiteral("Чек"), QString());
    show(menu);
    QAction *copy = item(menu->menu(), QStringLiteral("Копия"));
    ASSERT_NE(copy, nullptr);
    // The file is deleted after the menu was built, so the action still exists but its file is
    // gone.
    ASSERT_TRUE(QFile::remove(m_dir.file(QStringLiteral("ЛорвантаУчет_Чек_Копия.html"))));

    const Modal seen = whileModal([copy] { copy->trigger(); });
    // Nothing opens, neither the preview nor the designer, and no prompt is shown.
    EXPECT_EQ(seen.kind, QString());
    EXPECT_TRUE(m_prompt.texts().isEmpty());
}

TEST_F(PrintMenuTest, CtrlRightClickOpensTheTemplateInTheDesigner)
{
    put(QStringLiteral("ЛорвантаУчет_Документы_Приходные_Акт.html"), "<p>приход</p>");
    put(QStringLiteral("ЛорвантаУчет_Документы_Расходные_Акт.html"), "<p>расход</p>");
    PrintMenu *menu = makeMenu(QStringLiteral("Документы"), QStringLiteral("_Расходные"));
    // The menu is really popped up here because the click needs an on-screen action geometry.
    menu->menu()->popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu->menu()));
    const QPoint at =
        menu->menu()->actionGeometry(item(menu->menu(), QStringLiteral("Акт"))).center();

    const Modal seen = whileModal([&] {
        QTest::mousePress(menu->menu(), Qt::RightButton, Qt::ControlModifier, at);
        QTest::mouseRelease(menu->menu(), Qt::RightButton, Qt::ControlModifier, at);
    });
    EXPECT_EQ(seen.kind, QStringLiteral("designer"));
    EXPECT_EQ(seen.text, QStringLiteral("<p>расход</p>"));
    EXPECT_EQ(seen.target, m_dir.file(QStringLiteral("ЛорвантаУчет_Документы_Расходные_Акт.html")));
    // Opening the designer also closes the menu.
    EXPECT_FALSE(menu->menu()->isVisible());
}

TEST_F(PrintMenuTest, DesignItemOpensTheDesignerOnAnEmptyTemplate)
{
    put(QStringLiteral("ЛорвантаУчет_Чек_Копия.html"), "<p>копия</p>");
    PrintMenu *menu = makeMenu(QStringLiteral("Чек"), QString());
    show(menu);
    QAction *design = item(menu->menu(), PrintMenu::designItemCaption());
    ASSERT_NE(design, nullptr);
    const Modal seen = whileModal([design] { design->trigger(); });
    EXPECT_EQ(seen.kind, QStringLiteral("designer"));
    // The design item starts from an empty text with no file to save to.
    EXPECT_EQ(seen.text, QString());
    EXPECT_EQ(seen.target, QString());
}

} // namespace
