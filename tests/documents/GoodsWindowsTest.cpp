/*
 * Drives the goods catalog, sales journal, history and movement windows against a small test
 * database and checks what their models show. The fixture seeds two storages, three names from one
 * maker and one document with batches of 5, 2 and 1. It then sells 1 Аспирин and both Бинт today,
 * so Бинт has nothing left. A settable clock at noon of kToday makes the date defaults
 * predictable, and the scripted prompt collects messages so tests can assert that none were shown.
 * The window-place checks cover how a stored geometry is clamped to the screen and written back to
 * the params store.
 */
#include "GoodsTestDb.h"
#include "common/Clock.h"
#include "data/ParamsStore.h"
#include "documents/GoodsRowsModel.h"
#include "documents/TFormGoodsHistoryCash.h"
#include "documents/TfrmProductMovement.h"
#include "documents/TfrmTovars.h"
#include "documents/WindowPlace.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every default-date check compares against this day, which is also the day the fixture clock
// reports.
const QDate kToday(2024, 5, 10);

// Types Cyrillic text as key presses (QTest's key clicks are ASCII only).
void typeText(QWidget *widget, const QString &text)
{
    // Each character is sent as a press and a release carrying it as the event text, so a line
    // edit inserts it whatever the key code.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(widget, &release);
    }
}

class GoodsWindowsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        g.addStorage(1, true);
        g.addStorage(2, true);
        // Point 2 gets a name and storage 1 as its default; the history window shows this as
        // "Аптека (Основной)".
        g.exec(QStringLiteral("UPDATE TBL_TORG_POINTS SET NAME_POINT = 'Аптека', "
                              "DEFAULT_STORAGE = 1 WHERE ID = 2"));
        g.addName(101, QStringLiteral("Аспирин"));
        g.addName(102, QStringLiteral("Бинт"));
        g.addName(103, QStringLiteral("Вата"));
        g.addMaker(201, QStringLiteral("Байер"));
        // One document dated 2024-03-01 holds every batch, and the history window later uses that
        // date as its earliest from-date.
        const int doc = g.document(QDate(2024, 3, 1));
        m_aspirin = g.lot(doc, 101, Quantity(5));
        m_bint = g.lot(doc, 102, Quantity(2));
        g.lot(doc, 103, Quantity(1));
        // Both sales are closed (state 3) on kToday, so the sales journal, which starts at today,
        // lists them.
        g.sell(m_aspirin, Quantity(1), 3, QDateTime(kToday, QTime(9, 0)));
        g.sell(m_bint, Quantity(2), 3, QDateTime(kToday, QTime(10, 0)));
    }

    // Reads column 0 of each row, which in the models checked here holds the item name.
    QStringList names(const GoodsRowsModel &m)
    {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r)
            out << m.index(r, 0).data().toString();
        return out;
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    // Members are built in declaration order, so m_att exists, not yet attached, when g is
    // constructed from it; SetUp attaches it before g is used.
    GoodsTestDb g{m_att};
    ScriptedPrompt prompt;
    // Noon of kToday is later than the 9:00 and 10:00 sales.
    SettableClock clock{QDateTime(kToday, QTime(12, 0))};
    int m_aspirin = 0;
    int m_bint = 0;
};

// Typing waits 800 ms after the last change; Enter reloads the catalog at
// once; Escape clears its filter, turns "В наличии" on and reloads.
TEST_F(GoodsWindowsTest, CatalogFilterKeysAndTimer)
{
    TfrmTovars frm(m_att, prompt, clock, {});
    frm.PageControl->setCurrentWidget(frm.tsKartoteka);
    frm.show();
    frm.FormShow();
    const GoodsRowsModel &m = *frm.kartotekaModel();
    // With "В наличии" on by default, only stock left shows: Аспирин has 5-1=4 and Вата 1, while
    // Бинт sold 2 of its 2.
    EXPECT_EQ(names(m), (QStringList{"Аспирин", "Вата"})); // "Бинт" sold out
    EXPECT_EQ(frm.TimerFind.interval(), 800);

    frm.edtFindKartoteka->setFocus();
    // Three keys start the 800 ms timer, and the model still holds the two unfiltered rows.
    typeText(frm.edtFindKartoteka, QStringLiteral("ват"));
    EXPECT_TRUE(frm.TimerFind.isActive());
    EXPECT_EQ(m.rowCount(), 2); // not yet
    QTest::qWait(400);
    // The fourth key at about 400 ms restarts the timer. At 900 ms after the first key it has not
    // fired; it fires 800 ms after the last key, before the wait that ends near 1000 ms.
    typeText(frm.edtFindKartoteka, QStringLiteral("а"));
    QTest::qWait(500); // 900 ms since the first key, 500 since the last
    EXPECT_EQ(m.rowCount(), 2);
    QTest::qWait(500);
    EXPECT_EQ(names(m), (QStringList{"Вата"}));

    // Turning the balance filter off reloads, but the text "вата" still limits the list to one
    // row.
    frm.cbOnBalance->setChecked(false);
    EXPECT_EQ(names(m), (QStringList{"Вата"}));
    // setText does not go through typing. Return then reloads at once and stops any pending timer,
    // and with the balance filter off the sold-out Бинт appears.
    frm.edtFindKartoteka->setText(QStringLiteral("бин"));
    QTest::keyClick(frm.edtFindKartoteka, Qt::Key_Return);
    EXPECT_FALSE(frm.TimerFind.isActive());
    EXPECT_EQ(names(m), (QStringList{"Бинт"}));

    QTest::keyClick(frm.edtFindKartoteka, Qt::Key_Escape);
    EXPECT_TRUE(frm.edtFindKartoteka->text().isEmpty());
    EXPECT_TRUE(frm.cbOnBalance->isChecked());
    EXPECT_EQ(names(m), (QStringList{"Аспирин", "Вата"}));
    // None of the steps above raised a message.
    EXPECT_TRUE(prompt.messages().empty());
}

// The current catalog row survives a reload, even when rows come before it.
TEST_F(GoodsWindowsTest, CatalogKeepsTheCurrentRow)
{
    TfrmTovars frm(m_att, prompt, clock, {});
    frm.FormShow(); // at the login, hidden
    frm.show();
    frm.FormShow(); // the page shown
    EXPECT_EQ(frm.DBGridEhKartoteka->currentIndex().row(), 0);
    frm.DBGridEhKartoteka->setCurrentIndex(frm.kartotekaModel()->index(1, 0));
    // The current key is the (name id, maker id) pair, here Вата 103 from maker 201, not a row
    // number.
    EXPECT_EQ(frm.currentKartotekaKey(), std::pair(103, 201));
    frm.cbOnBalance->setChecked(false); // "Бинт" comes back before "Вата"
    EXPECT_EQ(frm.currentKartotekaKey(), std::pair(103, 201));
    // Turning the filter off puts Бинт at row 1, so the same key moves to row 2.
    EXPECT_EQ(frm.DBGridEhKartoteka->currentIndex().row(), 2);

    // a part batch of "Вата" shares its ids and comes first ("(1/10) Вата")
    g.lot(g.document(QDate(2024, 3, 2)), 103, Quantity(4), {}, 201, 10);
    // The new part batch of Вата has the same ids and sorts above it, yet after the reload the
    // grid stays on the plain Вата row.
    frm.LoadKartoteka();
    EXPECT_EQ(frm.kartotekaModel()->index(0, 0).data().toString(), QStringLiteral("(1/10) Вата"));
    EXPECT_EQ(frm.DBGridEhKartoteka->currentIndex().data().toString(), QStringLiteral("Вата"));
    // When the part batch row itself is current, a reload keeps row 0, so two rows with equal keys
    // are not confused.
    frm.DBGridEhKartoteka->setCurrentIndex(frm.kartotekaModel()->index(0, 0));
    frm.LoadKartoteka();
    EXPECT_EQ(frm.DBGridEhKartoteka->currentIndex().row(), 0);

    int opened = 0;
    TfrmTovars::Links links;
    links.showMovement = [&opened](int id) { opened = id; };
    // This second form also sees the part batch, so with the balance filter on row 1 is Аспирин,
    // and the link receives its name id 101.
    TfrmTovars withLinks(m_att, prompt, clock, links);
    withLinks.FormShow();
    withLinks.DBGridEhKartoteka->setCurrentIndex(withLinks.kartotekaModel()->index(1, 0));
    withLinks.MenuItemMoveGoods->trigger();
    EXPECT_EQ(opened, 101);
}

// The journal starts at today; a sold item with nothing left is pink; the
// date boxes and "Окончившиеся товары" reload at once.
TEST_F(GoodsWindowsTest, SalesJournal)
{
    TfrmTovars frm(m_att, prompt, clock, {});
    // Both dates default to the clock's day, not the system date.
    EXPECT_EQ(frm.dtpDateFrom->date(), kToday);
    EXPECT_EQ(frm.dtpDateTill->date(), kToday);
    EXPECT_EQ(frm.PageControl->count(), 3);
    EXPECT_EQ(frm.PageControl->tabText(2), QStringLiteral("Ручная дефектура"));
    frm.FormShow();
    const GoodsRowsModel &m = *frm.salesModel();
    ASSERT_EQ(names(m), (QStringList{"Аспирин", "Бинт"}));
    EXPECT_FALSE(m.index(0, 0).data(Qt::BackgroundRole).isValid());
    // Бинт sold 2 of 2 and gets the pink background; Аспирин, with 4 left, has none.
    EXPECT_EQ(m.index(1, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(246, 178, 184));
    frm.cbFinished->setChecked(true);
    // Checking "Окончившиеся товары" keeps only sold items with nothing left, and the model
    // reloads without any other call.
    EXPECT_EQ(names(m), (QStringList{"Бинт"}));
    frm.cbFinished->setChecked(false);
    frm.dtpDateFrom->setDate(kToday.addDays(1));
    // A from-date one day after the till-date yields no rows.
    EXPECT_EQ(m.rowCount(), 0);
}

// Position limits of a kept place: at least 40 wide and 20 high, never above
// or left of the screen.
TEST(WindowPlaceTest, Fit)
{
    // A 1366x768 screen at the origin.
    const QRect screen(0, 0, 1366, 768);
    struct Case
    {
        QRect stored;
        QRect expected;
    };
    // In order: a place inside the screen is kept as is; a negative x and y move to 0; a 5x3 size
    // grows to 40x20; a negative x with zero size moves to 0 and grows, and its y of 700 is kept.
    const Case cases[] = {
        {{100, 50, 800, 600}, {100, 50, 800, 600}},
        {{-30, -10, 800, 600}, {0, 0, 800, 600}},
        {{10, 10, 5, 3}, {10, 10, 40, 20}},
        {{-5, 700, 0, 0}, {0, 700, 40, 20}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowPlace::fit(c.stored, screen), c.expected) << c.stored.x();
    // With the screen at (100,200), the lower bound is the screen's corner rather than 0, and
    // 30x10 grows to 40x20.
    EXPECT_EQ(WindowPlace::fit({10, 10, 30, 10}, {100, 200, 800, 500}), QRect(100, 200, 40, 20));
}

// The history window: storages default first, the arrival colour, the
// reserve, the empty text; Escape closes it and its place is kept.
TEST_F(GoodsWindowsTest, HistoryWindow)
{
    TempDir dir;
    // Window places are kept per form class in an XML params file in a temp dir. The stored Top of
    // -200 and Width of 7 are out of bounds, so the form has to correct them.
    ParamsStore params{dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("KASSA1")};
    params.write(QStringLiteral("TFormGoodsHistoryCash"), QStringLiteral("Top"),
                 QStringLiteral("-200"));
    params.write(QStringLiteral("TFormGoodsHistoryCash"), QStringLiteral("Width"),
                 QStringLiteral("7"));
    // A deferred (state 2) sale of 2 Аспирин at 11:00 is what produces the reserve row.
    g.sell(m_aspirin, Quantity(2), 2, QDateTime(kToday, QTime(11, 0)));
    MovementLinks links;
    links.params = &params;
    TFormGoodsHistoryCash frm(m_att, prompt, clock, links);
    ASSERT_TRUE(frm.prepare(101));
    EXPECT_EQ(frm.lblTradeName->text(), QStringLiteral("Аспирин"));
    QStringList storages;
    for (int i = 0; i < frm.cbStorage->count(); ++i)
        storages << frm.cbStorage->itemText(i);
    // The default storage comes first, under the point name set in SetUp, after the all-storages
    // entry.
    EXPECT_EQ(storages, (QStringList{"<Все склады>", "Аптека (Основной)", "Склад"}));
    EXPECT_EQ(frm.cbSeries->itemText(0), QStringLiteral("<Все серии>"));
    EXPECT_EQ(frm.cbClient->itemText(0), QStringLiteral("<Все клиенты>"));
    // The from-date and its minimum are the item's first arrival date, and the till-date cannot
    // pass the clock's day.
    EXPECT_EQ(frm.dtpFrom->date(), QDate(2024, 3, 1));
    EXPECT_EQ(frm.dtpFrom->minimumDate(), QDate(2024, 3, 1));
    EXPECT_EQ(frm.dtpTill->maximumDate(), kToday);

    const GoodsRowsModel &m = *frm.model();
    // The three rows are the arrival of 5, the closed sale of 1, and the reserve of 2, whose
    // quantity is in column 11.
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.index(0, 0).data().toString(), QStringLiteral("Поступление"));
    EXPECT_EQ(m.index(1, 0).data().toString(), QStringLiteral("Расход"));
    EXPECT_EQ(m.index(2, 0).data().toString(), QStringLiteral("Резерв"));
    EXPECT_EQ(m.index(2, 11).data().toString(), QStringLiteral("2"));
    // Only the arrival row has a background, and it is checked on column 3.
    EXPECT_EQ(m.index(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(247, 246, 245));
    EXPECT_FALSE(m.index(1, 3).data(Qt::BackgroundRole).isValid());
    EXPECT_FALSE(m.index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(frm.lblEmpty->isHidden());

    frm.cbStorage->setCurrentIndex(1); // the documents are of storage 1
    EXPECT_EQ(m.rowCount(), 0);
    // When no rows are left, the empty label becomes visible with its text.
    EXPECT_FALSE(frm.lblEmpty->isHidden());
    EXPECT_EQ(frm.lblEmpty->text(), QStringLiteral("Нет данных для отображения..."));

    QRect shown;
    // exec blocks, so a zero-delay timer records the shown geometry, moves the window and sends
    // Escape once the dialog's event loop runs.
    QTimer::singleShot(0, &frm, [&] {
        shown = frm.geometry();
        frm.move(frm.x() + 10, frm.y() + 5);
        QTest::keyClick(&frm, Qt::Key_Escape);
    });
    EXPECT_EQ(frm.exec(), QDialog::Rejected);
    // The stored Top of -200 and Width of 7 were clamped before the window was shown.
    EXPECT_GE(shown.top(), 0);
    EXPECT_GE(shown.width(), 40);
    // After closing, the moved position and the size are written back under the same section.
    EXPECT_EQ(params.read(QStringLiteral("TFormGoodsHistoryCash"), QStringLiteral("Left")),
              QString::number(frm.geometry().x()));
    EXPECT_EQ(params.read(QStringLiteral("TFormGoodsHistoryCash"), QStringLiteral("Height")),
              QString::number(frm.geometry().height()));
    EXPECT_TRUE(prompt.messages().empty());
}

// The movement window: the series box, arrivals in their colour, empty
// zero quantities; its place is kept under both names.
TEST_F(GoodsWindowsTest, MovementWindow)
{
    TempDir dir;
    ParamsStore params{dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("KASSA1")};
    MovementLinks links;
    links.params = &params;
    // computerName forms part of the second section name checked at the end.
    links.computerName = QStringLiteral("KASSA1");
    // The window takes its storage from this callback; storage 1 holds every batch.
    links.storage = [] { return 1; };
    // Gives the Аспирин batch a series, so the series box lists X1 after its all-series item.
    g.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET SERIES_TOVAR = 'X1' WHERE ID = :ID"),
           {{"ID", int64_t(m_aspirin)}});
    TfrmProductMovement frm(m_att, prompt, links);
    ASSERT_TRUE(frm.prepare(101));
    EXPECT_EQ(frm.cbSeries->itemText(0), QStringLiteral("Все серии"));
    EXPECT_EQ(frm.cbSeries->itemText(1), QStringLiteral("X1"));
    const GoodsRowsModel &m = *frm.model();
    // The two rows are the arrival of 5 and the closed sale of 1; this test makes no deferred
    // sale.
    ASSERT_EQ(m.rowCount(), 2);
    EXPECT_EQ(m.index(0, 0).data().toString(), QStringLiteral("П"));
    EXPECT_EQ(m.index(0, 4).data().toString(), QStringLiteral("5.000"));
    EXPECT_EQ(m.index(0, 5).data().toString(), QString()); // no expense
    // 4.000 is the remainder after the sale, 5 minus 1.
    EXPECT_EQ(m.index(1, 6).data().toString(), QStringLiteral("4.000"));
    EXPECT_EQ(m.index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(217, 224, 231));
    EXPECT_FALSE(m.index(1, 1).data(Qt::BackgroundRole).isValid());
    EXPECT_EQ(m.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Oстаток"));

    QTimer::singleShot(0, &frm, [&] { QTest::keyClick(&frm, Qt::Key_Escape); });
    EXPECT_EQ(frm.exec(), QDialog::Rejected);
    const QString w = QString::number(frm.geometry().width());
    // The place is written both under the class name and under a section joined with computerName
    // that uses its own key names.
    EXPECT_EQ(params.read(QStringLiteral("TfrmProductMovement"), QStringLiteral("Width")), w);
    EXPECT_EQ(params.read(QStringLiteral("Окно_подбора_товараKASSA1"), QStringLiteral("Ширина")),
              w);
}

} // namespace
