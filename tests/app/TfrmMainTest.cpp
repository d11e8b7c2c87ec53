/*
 * Tests TfrmMain and WorkLog. Each makeWindow call builds a new AppContext from the given command
 * line and runs FormCreate. The fixture clock is fixed, so the log header and log name are
 * predictable. The invoice tests go through setActivePage: leaving pgNaklad raises the modal
 * TfrmNakladQuestion, which answerNakladQuestion answers with a queued click. The WorkLog tests
 * drive the log directly over a TmdData in a temporary folder: flushing old files into the
 * database, the enable switch, timestamps, and a Tmp folder that cannot be written.
 */
#include "app/AppContext.h"
#include "app/NakladSetup.h"
#include "app/ReserveImages.h"
#include "app/TfrmMain.h"
#include "app/TfrmNakladQuestion.h"
#include "common/Clock.h"
#include "data/TmdData.h"
#include "data/WorkLog.h"
#include "documents/TfrmRashodNaklad.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class TfrmMainTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    // Replaces m_ctx on every call, so the context belongs to the most recently made window.
    std::unique_ptr<TfrmMain> makeWindow(const QStringList &commandLine = {})
    {
        m_ctx = std::make_unique<AppContext>(m_prompt, m_clock, m_dir.path(), commandLine,
                                             QStringLiteral("KASSA1"));
        auto w = std::make_unique<TfrmMain>(*m_ctx);
        w->FormCreate();
        return w;
    }

    // Presses a button of the modal question as soon as it is shown.
    void answerNakladQuestion(const char *button)
    {
        // singleShot 0 fires inside the dialog's modal loop, after it shows. The ASSERT only
        // returns from the lambda, so a missing dialog leaves the page change to fail on its own.
        QTimer::singleShot(0, [button] {
            auto *dlg = qobject_cast<TfrmNakladQuestion *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            dlg->findChild<QPushButton *>(QString::fromLatin1(button))->click();
        });
    }

    // Clears TBL_CHECK, then inserts count deferred checks (state 2) with one position each. It
    // adds check 999 with zero positions, which must never be counted.
    void writeDeferred(int count)
    {
        TmdData &data = m_ctx->data();
        ASSERT_TRUE(data.execSQL(QStringLiteral("DELETE FROM TBL_CHECK")));
        for (int i = 0; i < count; ++i) {
            ASSERT_TRUE(data.execSQL(
                QStringLiteral("INSERT INTO TBL_CHECK (ID, STATE_CHECK, POSITIONS_IN_CHECK) "
                               "VALUES (:ID, 2, 1)"),
                {{QStringLiteral("ID"), int64_t(i + 1)}}));
        }
        // An empty deferred check is not counted.
        ASSERT_TRUE(data.execSQL(QStringLiteral(
            "INSERT INTO TBL_CHECK (ID, STATE_CHECK, POSITIONS_IN_CHECK) VALUES (999, 2, 0)")));
    }

    TempDir m_dir;
    ScriptedPrompt m_prompt;
    // The clock is fixed, so the seconds 07 and milliseconds 009 appear in the log name, while the
    // log header shows only hours and minutes.
    SettableClock m_clock{QDateTime(QDate(2026, 12, 13), QTime(8, 5, 7, 9))};
    std::unique_ptr<AppContext> m_ctx;
};

TEST_F(TfrmMainTest, StartsLoggedOutWithOnlyTheLoginPage)
{
    auto w = makeWindow();
    EXPECT_EQ(w->activePage(), TfrmMain::pgEnter);
    // Only pgEnter is visible on start; every other page waits for a login.
    for (int p = 0; p < TfrmMain::PageCount; ++p)
        EXPECT_EQ(w->isPageVisible(TfrmMain::Page(p)), p == TfrmMain::pgEnter) << p;
    EXPECT_EQ(w->sPageControl1->tabText(TfrmMain::pgCheck), QStringLiteral("Чек кассы"));
    EXPECT_EQ(w->sPageControl1->tabText(TfrmMain::pgConfig), QStringLiteral("Настройки"));
    EXPECT_EQ(w->lblCaption->text(), QStringLiteral("Введите пароль"));
    EXPECT_EQ(w->statusText(3), QStringLiteral("Версия программы - ") + TfrmMain::programVersion());
    EXPECT_TRUE(TfrmMain::programVersion().contains(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))));
    // Status slot 4 ends with the database file name and its version.
    EXPECT_TRUE(w->statusText(4).endsWith(QStringLiteral("LORVANTA.FDB (v%1)")
                                              .arg(m_ctx->data().databaseVersion())));
    EXPECT_TRUE(w->ButtonExit->isEnabled());
    // The exchange timer is 15 minutes and the update timer 1 minute.
    EXPECT_EQ(w->TimerObmen.interval(), 900000);
    EXPECT_EQ(w->TimerUpdate.interval(), 60000);
    // The log of this run holds both versions, in the file and in the database.
    const QString text = m_ctx->log().text();
    EXPECT_TRUE(text.startsWith(QStringLiteral("13.12.2026 08:05\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("]:Версия БД - ")));
    EXPECT_TRUE(text.contains(QStringLiteral("]:Версия программы - ")));
    EXPECT_EQ(m_ctx->log().logName(), QStringLiteral("2026_12_13_08_05_07_009_KASSA1"));
}

TEST_F(TfrmMainTest, ReserveImageFollowsTheDeferredChecks)
{
    auto w = makeWindow();
    // Each pair maps a deferred-check count to an icon index. Zero gives -1, meaning no icon.
    // Counts 1 to 10 give count-1, and larger counts stay at 9, so 25 gives 9.
    const std::pair<int, int> cases[] = {{0, -1}, {1, 0}, {9, 8}, {10, 9}, {25, 9}};
    for (const auto &[count, index] : cases) {
        EXPECT_EQ(ReserveImages::indexFor(count), index);
        writeDeferred(count);
        w->updateReservedCount();
        EXPECT_EQ(w->reserveImageIndex(), index) << count;
        EXPECT_EQ(w->sPageControl1->tabIcon(TfrmMain::pgReservation).isNull(), index < 0) << count;
    }
}

TEST_F(TfrmMainTest, KioskModeCannotBeClosed)
{
    // OnlySelf=1 disables Exit, drops the frame, and makes close() refuse, while a normal window
    // closes.
    auto w = makeWindow({QStringLiteral("OnlySelf=1")});
    EXPECT_FALSE(w->ButtonExit->isEnabled());
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    w->show();
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());

    auto normal = makeWindow();
    normal->show();
    EXPECT_TRUE(normal->close());
}

TEST_F(TfrmMainTest, LeavingTheInvoicePageAsksFirst)
{
    auto w = makeWindow();
    int saved = 0;
    int reserved = 0;
    // The save action returns true, meaning the invoice was saved; the reserve action only counts
    // its calls.
    w->setNakladActions([&] {
        ++saved;
        return true;
    }, [&] { ++reserved; });
    ASSERT_TRUE(w->setActivePage(TfrmMain::pgNaklad));
    EXPECT_TRUE(w->isPageVisible(TfrmMain::pgNaklad));

    // Keep working: the page stays.
    answerNakladQuestion("btnContinue");
    // "Continue" makes setActivePage return false and calls neither action.
    EXPECT_FALSE(w->setActivePage(TfrmMain::pgHelp));
    EXPECT_EQ(w->activePage(), TfrmMain::pgNaklad);
    EXPECT_EQ(saved + reserved, 0);

    // Save: the page changes and the invoice is saved; the invoice tab goes away.
    answerNakladQuestion("btnSave");
    EXPECT_TRUE(w->setActivePage(TfrmMain::pgHelp));
    EXPECT_EQ(w->activePage(), TfrmMain::pgHelp);
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(w->isPageVisible(TfrmMain::pgNaklad));

    // Reserve.
    ASSERT_TRUE(w->setActivePage(TfrmMain::pgNaklad));
    answerNakladQuestion("btnReserve");
    // "Reserve" lets the change through and calls only the reserve action.
    EXPECT_TRUE(w->setActivePage(TfrmMain::pgEnter));
    EXPECT_EQ(reserved, 1);
    EXPECT_EQ(saved, 1);
}

// The invoice page with its window: "Продолжить работу с накладной" and a
// save that refuses keep the page; a saved invoice leaves without a question.
TEST_F(TfrmMainTest, InvoicePageKeepsAnOpenInvoice)
{
    auto w = makeWindow();
    TmdData &data = m_ctx->data();
    ASSERT_TRUE(data.execSQL(QStringLiteral(
        "INSERT INTO TBL_CHECK (ID, STATE_CHECK, POSITIONS_IN_CHECK) VALUES (5, 2, 1)")));
    ASSERT_TRUE(data.execSQL(QStringLiteral(
        "INSERT INTO TBL_CHECK (ID, STATE_CHECK, POSITIONS_IN_CHECK) VALUES (6, 2, 1)")));
    ASSERT_TRUE(data.execSQL(QStringLiteral("INSERT INTO TBL_TYPES_PAY (ID, NAME_PAY, USE_KKM) "
                                            "VALUES (50, 'Списание', 0)")));
    // Returns (STATE_CHECK, TYPE_PAY) for the check, or (-1, -1) when no row has that id.
    const auto state = [&data](int id) {
        auto q = data.openQuery(
            QStringLiteral("SELECT STATE_CHECK, TYPE_PAY FROM TBL_CHECK WHERE ID = :ID"),
            {{QStringLiteral("ID"), int64_t(id)}});
        return q->next() ? std::make_pair(q->row().toInt(0), q->row().toInt(1))
                         : std::make_pair(-1, -1);
    };
    TfrmRashodNaklad::Links links;
    TfrmMain *main = w.get();
    // The invoice's own save passes false here, and later no question is asked on that move to the
    // check page.
    links.showCheckPage = [main] { main->setActivePage(TfrmMain::pgCheck, false); };
    auto *invoice = new TfrmRashodNaklad(data.DB(), m_prompt, links);
    // Docks the invoice window on pgNaklad. NakladSetup::open then shows that page with check 5
    // loaded.
    NakladSetup::attach(*w, invoice);
    w->setPageVisible(TfrmMain::pgCheck, true);
    ASSERT_TRUE(w->setActivePage(TfrmMain::pgCheck));

    NakladSetup::open(*w, *invoice, 5);
    EXPECT_EQ(w->activePage(), TfrmMain::pgNaklad);
    EXPECT_TRUE(w->isPageVisible(TfrmMain::pgNaklad));
    EXPECT_EQ(invoice->documentId(), 5);

    answerNakladQuestion("btnContinue");
    EXPECT_FALSE(w->setActivePage(TfrmMain::pgCheck));
    EXPECT_EQ(w->activePage(), TfrmMain::pgNaklad);
    EXPECT_TRUE(w->isPageVisible(TfrmMain::pgNaklad));

    // no reason chosen: the save refuses and the page stays
    m_prompt.clear();
    answerNakladQuestion("btnSave");
    EXPECT_FALSE(w->setActivePage(TfrmMain::pgCheck));
    EXPECT_EQ(w->activePage(), TfrmMain::pgNaklad);
    EXPECT_EQ(m_prompt.texts(),
              QStringList{QStringLiteral(
                  "Выберите тип списания: без основания накладная не сохраняется.")});
    // The refused save leaves check 5 unchanged: still state 2 with type 1.
    EXPECT_EQ(state(5), std::make_pair(2, 1));

    // "Сохранить накладную" closes it and goes to the check page unasked
    for (QAction *a : invoice->btnReason->menu()->actions())
        if (a->text() == QStringLiteral("Списание"))
            a->trigger();
    int asked = 0;
    // Counts any question that appears; the save must leave without one.
    QTimer::singleShot(0, [&asked] {
        if (auto *dlg = qobject_cast<TfrmNakladQuestion *>(QApplication::activeModalWidget())) {
            ++asked;
            dlg->btnContinue->click();
        }
    });
    invoice->btnSave->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(w->activePage(), TfrmMain::pgCheck);
    EXPECT_FALSE(w->isPageVisible(TfrmMain::pgNaklad));
    // The saved invoice moves check 5 to state 3 with type 50.
    EXPECT_EQ(state(5), std::make_pair(3, 50));

    // the question's "Зарезервировать товар" defers the next one and leaves
    NakladSetup::open(*w, *invoice, 6);
    ASSERT_EQ(w->activePage(), TfrmMain::pgNaklad);
    answerNakladQuestion("btnReserve");
    EXPECT_TRUE(w->setActivePage(TfrmMain::pgCheck));
    // Reserving leaves check 6 deferred at state 2 and closes the invoice.
    EXPECT_EQ(state(6).first, 2);
    EXPECT_FALSE(invoice->isOpen());
}

TEST_F(TfrmMainTest, LogoutHidesPagesAndRunsHideHandlers)
{
    auto w = makeWindow();
    int shown = 0;
    int hidden = 0;
    auto *docs = new QLabel(QStringLiteral("Документы"));
    // Docks a label on pgDocs with show and hide handlers, which the test counts.
    w->dock(TfrmMain::pgDocs, {docs, [&] { ++shown; }, [&] { ++hidden; }, nullptr});
    w->setPageVisible(TfrmMain::pgCheck, true);
    ASSERT_TRUE(w->setActivePage(TfrmMain::pgDocs));
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(docs->isVisibleTo(w.get()));
    w->setStatusText(2, QStringLiteral("Провизор: Иванова"));

    ASSERT_TRUE(w->setActivePage(TfrmMain::pgEnter));
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(docs->isVisibleTo(w.get()));
    // Logout hides every page from index 1 up and clears status slot 2.
    for (int p = 1; p < TfrmMain::PageCount; ++p)
        EXPECT_FALSE(w->isPageVisible(TfrmMain::Page(p))) << p;
    EXPECT_EQ(w->statusText(2), QString());
}

TEST_F(TfrmMainTest, NoDatabaseStartsLoggedOutAndSaysSo)
{
    // Points at a database server that cannot be reached, so the start fails to connect instead of
    // creating a database.
    auto w = makeWindow({QStringLiteral("DBName=127.0.0.1/1:/nowhere/x.fdb")});
    EXPECT_FALSE(m_ctx->data().isConnected());
    EXPECT_EQ(w->activePage(), TfrmMain::pgEnter);
    EXPECT_FALSE(m_prompt.messages().empty());
    // A server that does not answer is not "created": the user reads why.
    EXPECT_TRUE(m_prompt.texts().first().contains(QStringLiteral("Нет связи с сервером базы данных")))
        << m_prompt.texts().join('\n').toStdString();
    EXPECT_FALSE(m_prompt.texts().join('\n').contains(QStringLiteral("будет создана")));
    // With no connection, counting finds nothing and gives -1 rather than failing.
    w->updateReservedCount(); // nothing to count, nothing breaks
    EXPECT_EQ(w->reserveImageIndex(), -1);
}

TEST(WorkLogTest, FlushesOldLogsAndKeepsTheCopyCurrent)
{
    TempDir dir;
    ScriptedPrompt prompt;
    SettableClock clock(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));
    TmdData data(prompt, clock, dir.path(), {}, QStringLiteral("PC"));
    data.DataModuleCreate();
    ASSERT_TRUE(data.isConnected());
    QDir().mkpath(dir.file(QStringLiteral("Tmp")));
    {
        // A log left by an earlier run in Tmp, which start() must move into the database.
        QFile old(dir.file(QStringLiteral("Tmp/2026_02_28_10_00_00_000_PC.log")));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("28.02.2026 10:00\r\n[10:00:00]:вчера\r\n");
    }
    WorkLog log(data, clock, dir.file(QStringLiteral("Tmp")));
    // Interval 0 writes each append through to the file at once, so the file can be read right
    // after.
    log.setFlushInterval(0);
    // start() copies earlier log files into TBL_LOG_FILES and deletes them from Tmp.
    log.start(QStringLiteral("PC"));
    EXPECT_FALSE(QFile::exists(dir.file(QStringLiteral("Tmp/2026_02_28_10_00_00_000_PC.log"))));
    // Appends made before setEnabled(true) are dropped.
    log.append(QStringLiteral("ignored while the switch is off"));
    EXPECT_TRUE(log.text().isEmpty());
    log.setEnabled(true);
    log.append(QStringLiteral("Чек 1 пробит"));
    // 61 seconds later, the second line is stamped 09:01:01 while the header keeps the start
    // minute.
    clock.advanceSecs(61);
    log.append(QStringLiteral("Чек 2 пробит"));

    QFile file(log.fileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()),
              QStringLiteral("01.03.2026 09:00\r\n[09:00:00]:Чек 1 пробит\r\n"
                             "[09:01:01]:Чек 2 пробит\r\n"));
    auto q = data.openQuery(QStringLiteral("SELECT LOG_FILE_NAME, LOG_FILE_DATA FROM TBL_LOG_FILES "
                                           "ORDER BY LOG_FILE_NAME"));
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->row().toString(0), QStringLiteral("2026_02_28_10_00_00_000_PC"));
    EXPECT_TRUE(q->row().toString(1).contains(QStringLiteral("вчера")));
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->row().toString(0), QStringLiteral("2026_03_01_09_00_00_000_PC"));
    // The current run's log is also copied to the database under its own name, and its text
    // matches the in-memory text.
    EXPECT_EQ(q->row().toString(1), log.text());
}

TEST(WorkLogTest, UnwritableFolderLogsNothingToDiskAndGoesOn)
{
    TempDir dir;
    ScriptedPrompt prompt;
    SettableClock clock;
    TmdData data(prompt, clock, dir.path(), {}, QStringLiteral("PC"));
    // A file where the folder should be.
    QFile blocker(dir.file(QStringLiteral("Tmp")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WorkLog log(data, clock, dir.file(QStringLiteral("Tmp")));
    log.start(QStringLiteral("PC"));
    log.setEnabled(true);
    EXPECT_FALSE(log.isWritable());
    log.append(QStringLiteral("строка"));
    // Lines are still kept in memory even though nothing reaches the disk.
    EXPECT_TRUE(log.text().contains(QStringLiteral("строка")));
}

} // namespace
