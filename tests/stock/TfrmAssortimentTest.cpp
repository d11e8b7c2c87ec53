#include "StockTestDb.h"
#include "common/Clock.h"
#include "stock/AssortimentGridModel.h"
#include "stock/TProcessRecalc.h"
#include "stock/TfrmAssortiment.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "data/GridLayoutStore.h"
#include "settings/GridAppearance.h"
#include "settings/GridConfigMenu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

const QChar GS(0x1D);

// Keys as a keyboard with the Russian layout types them.
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : widget,
                                &press);
    }
}

struct Added
{
    int id;
    int quantity;
    QString scanned;
    int hsId;
    bool operator==(const Added &) const = default;
};

class TfrmAssortimentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addName(102, QStringLiteral("Бисопролол"));
        s.addName(104, QStringLiteral("Нурофен Экспресс"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        const int doc = s.addDocument(1, 3);
        StockTestDb::Lot l;
        l.document = doc;
        l.trade = 101;
        l.gdate = QDate(2026, 5, 1); // within six months of the clock's today
        analgin = s.addLot(l);
        l.gdate = QDate(2025, 10, 1); // expired, but within six months too
        l.trade = 102;
        l.qnt = Quantity::fromString(QStringLiteral("0.5"));
        l.fasovka = 2;
        half = s.addLot(l);
        l.trade = 104;
        l.qnt = Quantity(2);
        l.fasovka = 1;
        l.gdate = QDate(2027, 1, 15); // a year away
        l.gtin = QStringLiteral("04600000000035");
        marked = s.addLot(l);
        dm = QStringLiteral("010460000000003521ABCDEFGHIJKLM") + GS + QStringLiteral("91EE10");
        unit1 = s.addCode(marked, l.gtin, QStringLiteral("ABCDEFGHIJKLM"), dm);
        unit2 = s.addCode(marked, l.gtin, QStringLiteral("NOPQRSTUVWXYZ"),
                          QStringLiteral("010460000000003521NOPQRSTUVWXYZ"));

        AssortimentLinks links;
        links.canSell = [this] { return m_canSell; };
        links.stockPageActive = [] { return true; };
        links.addPosition = [this](int id, int q, const QString &code, int hs) {
            m_added.push_back({id, q, code, hs});
        };
        links.chooseGoods =
            [this](const QString &text,
                   const std::vector<StockRow> &rows) -> std::optional<StockChoice> {
            m_chooserRows = int(rows.size());
            m_chooserText = text;
            if (rows.empty())
                return std::nullopt;
            return StockChoice{rows.back(), Quantity(2)};
        };
        links.removeFromOpenCheck = [this](int id) { return id == m_inOpenCheck; };
        links.mainProgress = [this](int p, int c) { m_progress.push_back({p, c}); };
        links.log = [this](const QString &line) { m_log << line; };
        links.status = [this](const QString &text) { m_status << text; };
        m_window = std::make_unique<TfrmAssortiment>(
            m_att, m_prompt, m_clock, [] { return AssortimentSettings{1}; }, links);
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        m_window->FormShow();
    }

    // Selects the row of a batch (and unit) in the grid, as a click would.
    void select(int id, int hsId = -1)
    {
        const int row = m_window->stock().table().find(id, hsId);
        ASSERT_GE(row, 0);
        m_window->DBGridEhAssort->setCurrentIndex(m_window->DBGridEhAssort->model()->index(row, 0));
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
    std::unique_ptr<TfrmAssortiment> m_window;
    bool m_canSell = true;
    int m_inOpenCheck = 0;
    std::vector<Added> m_added;
    std::vector<std::pair<int, int>> m_progress;
    int m_chooserRows = -1;
    QString m_chooserText;
    QStringList m_log;
    QStringList m_status;
    int analgin = 0, half = 0, marked = 0, unit1 = 0, unit2 = 0;
    QString dm;
};

// F4 queues the current batch for price tags (once) and says so in the
// status bar and the work log; a batch gone meanwhile gets a message.
TEST_F(TfrmAssortimentTest, F4AddsToThePrintListAndSaysSo)
{
    StockTestDb s(m_att);
    auto queued = [&](int id) {
        return s.scalar(
            QStringLiteral("SELECT COUNT(*) FROM TBL_NAMES_TO_PRINT WHERE PRIHOD_TOVAR_ID = :ID"),
            {{"ID", int64_t(id)}});
    };
    select(analgin);
    m_window->DBGridEhAssort->setFocus();
    QTest::keyClick(m_window->DBGridEhAssort, Qt::Key_F4);
    QTest::keyClick(m_window->DBGridEhAssort, Qt::Key_F4);
    EXPECT_EQ(queued(analgin), 1);
    const QString done = QStringLiteral("Добавлено в список печати: Анальгин табл.");
    EXPECT_EQ(m_status, (QStringList{done, done}));
    EXPECT_EQ(m_log.count(done), 2);
    EXPECT_TRUE(m_prompt.messages().empty());

    select(half);
    s.exec(QStringLiteral("DELETE FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"),
           {{"ID", int64_t(half)}});
    m_status.clear();
    QTest::keyClick(m_window->DBGridEhAssort, Qt::Key_F4);
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].icon, Prompt::Icon::Error);
    EXPECT_TRUE(m_prompt.messages()[0].text.startsWith(
        QStringLiteral("Не удалось добавить в список печати: Бисопролол")))
        << m_prompt.messages()[0].text.toStdString();
    EXPECT_TRUE(m_status.isEmpty());
    EXPECT_EQ(queued(half), 0);
}

// Typing goes into the search box through the grid; the search runs half a
// second after the last key; Enter sends the only row to the check.
TEST_F(TfrmAssortimentTest, TypingSearchesAndEnterSendsToTheCheck)
{
    ASSERT_EQ(m_window->stock().table().count(), 4);
    EXPECT_EQ(m_window->lblSum->text(), QStringLiteral("750,00 руб."));
    EXPECT_TRUE(m_window->lblSum->toolTip().startsWith(QStringLiteral("Закупочная сумма")));

    m_window->edtFind->setFocus();
    typeText(m_window->edtFind, QStringLiteral("анал"));
    EXPECT_EQ(m_window->edtFind->text(), QStringLiteral("анал"));
    EXPECT_TRUE(m_window->DBGridEhAssort->hasFocus());
    EXPECT_EQ(m_window->stock().table().count(), 4); // not yet
    QTest::qWait(650);
    ASSERT_EQ(m_window->stock().table().count(), 1);

    QTest::keyClick(m_window->DBGridEhAssort, Qt::Key_Return);
    EXPECT_EQ(m_added, (std::vector<Added>{{analgin, 1, QString(), 0}}));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Выбор из остатков: [анал]")));

    QTest::keyClick(m_window->DBGridEhAssort, Qt::Key_Backspace);
    EXPECT_EQ(m_window->edtFind->text(), QStringLiteral("ана"));
    QTest::keyClick(m_window->DBGridEhAssort, Qt::Key_Escape);
    EXPECT_TRUE(m_window->edtFind->text().isEmpty());
    EXPECT_EQ(m_window->stock().table().count(), 4);
}

// Expiring rows in the expiry colour (either side of today), marked units
// on the marked colour, rows without stock grey whatever else they are; the
// totals label reloads and tells both sums.
TEST_F(TfrmAssortimentTest, RowColoursAndTotals)
{
    const QAbstractItemModel *model = m_window->DBGridEhAssort->model();
    auto colour = [&](int id, int hsId, int role) {
        const int row = m_window->stock().table().find(id, hsId);
        return model->data(model->index(row, 0), role);
    };
    const AssortimentSettings s;
    EXPECT_EQ(colour(analgin, 0, Qt::ForegroundRole).value<QColor>(), s.expiryColor);
    EXPECT_EQ(colour(half, 0, Qt::ForegroundRole).value<QColor>(), s.expiryColor);
    EXPECT_FALSE(colour(marked, unit1, Qt::ForegroundRole).isValid());
    EXPECT_EQ(colour(marked, unit1, Qt::BackgroundRole).value<QColor>(), s.markedColor);
    EXPECT_FALSE(colour(analgin, 0, Qt::BackgroundRole).isValid());
    // six months are 182.6 days
    EXPECT_TRUE(AssortimentGridModel::isExpiring(QDate(2026, 7, 16), QDate(2026, 1, 15), 6));
    EXPECT_FALSE(AssortimentGridModel::isExpiring(QDate(2026, 7, 17), QDate(2026, 1, 15), 6));
    EXPECT_TRUE(AssortimentGridModel::isExpiring(QDate(2025, 7, 17), QDate(2026, 1, 15), 6));
    EXPECT_FALSE(AssortimentGridModel::isExpiring(QDate(), QDate(2026, 1, 15), 6));

    // the unit taken into an open check: no stock, grey over the marked colour
    StockTestDb s2(m_att);
    s2.addLine(s2.addCheck(1), marked, Quantity(1), unit1);
    m_window->UpdateChangedPositions();
    EXPECT_EQ(colour(marked, unit1, Qt::BackgroundRole).value<QColor>(),
              AssortimentGridModel::grey());

    m_window->lblSumClick();
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].text,
              QStringLiteral("Остатки на текущий момент\r\nВ розничных  ценах - 650,00 руб.\r\n"
                             "В закупочных ценах - 650,00 руб."));
}

// A marked unit is taken only when its code was scanned.
TEST_F(TfrmAssortimentTest, MarkedUnitOnlyByItsScannedCode)
{
    m_window->setSearchText(QStringLiteral("нурофен"));
    m_window->FindAssortiment();
    ASSERT_EQ(m_window->stock().table().count(), 2);
    m_window->DBGridEhAssortDblClick(true);
    EXPECT_TRUE(m_added.empty());
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(m_prompt.messages()[0].text,
              QStringLiteral("Вы пытаетесь выбрать вручную маркированный товар. Воспользуйтесь "
                             "сканером."));
    EXPECT_TRUE(m_log.contains(QStringLiteral("Попытка выбора маркированного товара вручную.")));

    // the check window's scanner line: the code, the search, send to check
    m_window->setSearchText(dm);
    m_window->FindAssortiment();
    ASSERT_EQ(m_window->stock().table().count(), 1);
    m_window->DBGridEhAssortDblClick(false);
    EXPECT_EQ(m_added, (std::vector<Added>{{marked, 1, dm, unit1}}));
}

TEST_F(TfrmAssortimentTest, SendToCheckChoosesQuantities)
{
    // several rows from the check window's line: the chooser decides
    m_window->setSearchText(QStringLiteral("а"));
    m_window->FindAssortiment();
    ASSERT_GT(m_window->stock().table().count(), 1);
    m_window->DBGridEhAssortDblClick(false);
    EXPECT_EQ(m_chooserRows, m_window->stock().table().count());
    EXPECT_EQ(m_chooserText, QStringLiteral("а"));
    ASSERT_EQ(m_added.size(), 1u);
    EXPECT_EQ(m_added[0].quantity, 2);

    // half a package is listed and goes with whole quantity 0
    m_added.clear();
    m_window->setSearchText(QStringLiteral("бисопролол"));
    m_window->FindAssortiment();
    ASSERT_EQ(m_window->stock().table().count(), 1);
    m_window->DBGridEhAssortDblClick(true);
    EXPECT_EQ(m_added, (std::vector<Added>{{half, 0, QString(), 0}}));

    // without the check page: one package, or the whole part of the balance
    m_canSell = false;
    m_added.clear();
    m_window->setSearchText(QStringLiteral("анальгин"));
    m_window->FindAssortiment();
    m_window->DBGridEhAssortDblClick(true);
    EXPECT_TRUE(m_log.contains(QStringLiteral("Выбор из остатков(1): анальгин")));
    EXPECT_EQ(m_added, (std::vector<Added>{{analgin, 1, QString(), 0}}));

    // nothing found
    m_added.clear();
    m_window->setSearchText(QStringLiteral("ничего"));
    m_window->FindAssortiment();
    m_window->DBGridEhAssortDblClick(true);
    EXPECT_TRUE(m_added.empty());
    EXPECT_EQ(m_log.mid(m_log.size() - 2),
              (QStringList{QStringLiteral("Выбор из остатков: [ничего]"),
                           QStringLiteral("Не найдено.")}));
}

// A reservation held by a deferred check is not cancelled; a stale one is
// given back and every balance recalculated.
TEST_F(TfrmAssortimentTest, CancellingAReservation)
{
    StockTestDb s(m_att);
    const int deferred = s.addCheck(1);
    s.addLine(deferred, analgin, Quantity(1));
    s.setCheckState(deferred, 2);
    m_window->LoadAssortiment();
    select(analgin);
    m_window->mnuUnReservedClick();
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_EQ(m_prompt.messages()[0].caption, QStringLiteral("Сообщение"));
    EXPECT_EQ(m_prompt.messages()[0].text,
              QStringLiteral("По данной позиции есть чеки резервирования. Отмените сначала их."));
    EXPECT_EQ(s.balance(analgin), Quantity(4));
    EXPECT_EQ(s.reserved(analgin), Quantity(1));

    s.setCheckState(deferred, 4);
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = 1, QNT_RESERVED = 3 "
                          "WHERE ID = :ID"),
           {{"ID", int64_t(analgin)}});
    m_window->LoadAssortiment();
    select(analgin);
    m_prompt.clear();
    m_log.clear();
    m_window->mnuUnReservedClick();
    // done, and said so
    ASSERT_EQ(m_prompt.texts(),
              QStringList{QStringLiteral("Резервирование отменено: Анальгин табл.")});
    EXPECT_TRUE(m_log.contains(QStringLiteral("Резервирование отменено: Анальгин табл.")));
    EXPECT_EQ(s.balance(analgin), Quantity(5));
    EXPECT_EQ(s.reserved(analgin), Quantity(0));
    const int row = m_window->stock().table().find(analgin);
    EXPECT_EQ(m_window->stock().table().row(row).QNT_RESERVED, Quantity(0));
    EXPECT_FALSE(m_window->isRecalculating());
    EXPECT_EQ(m_progress.back(), std::make_pair(0, 0));
}

// A failing recalculation still hides its window, clears the flag, reloads
// and puts the cursor back before the error is shown.
TEST_F(TfrmAssortimentTest, FailedRecalculationCleansUp)
{
    StockTestDb s(m_att);
    m_att.executeImmediate(QStringLiteral("CREATE EXCEPTION E_STOCK_TEST 'Сбой пересчета'"));
    m_att.executeImmediate(QStringLiteral(
        "CREATE TRIGGER T_STOCK_TEST FOR TBL_PRIHOD_DOC_LINES BEFORE UPDATE AS BEGIN "
        "IF (NEW.QNT_BALANCE <> OLD.QNT_BALANCE) THEN EXCEPTION E_STOCK_TEST; END"));
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT = 5 WHERE ID = :ID"),
           {{"ID", int64_t(analgin)}});
    m_att.executeImmediate(QStringLiteral("ALTER TRIGGER T_STOCK_TEST INACTIVE"));
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = 9 WHERE ID = :ID"),
           {{"ID", int64_t(analgin)}});
    m_att.executeImmediate(QStringLiteral("ALTER TRIGGER T_STOCK_TEST ACTIVE"));

    m_window->btnRecalcAssortimentClick();
    // the error alone, no confirmation
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    EXPECT_TRUE(m_prompt.messages()[0].text.contains(QStringLiteral("E_STOCK_TEST")))
        << m_prompt.messages()[0].text.toStdString();
    EXPECT_FALSE(m_window->isRecalculating());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const auto *process = m_window->findChild<TProcessRecalc *>();
    ASSERT_NE(process, nullptr);
    EXPECT_FALSE(process->isVisible());
    EXPECT_EQ(s.balance(analgin), Quantity(9)); // rolled back
}

// Both recalculations say that they are done, on screen and in the work log.
TEST_F(TfrmAssortimentTest, RecalculationsConfirmTheirEnd)
{
    StockTestDb s(m_att);
    s.exec(QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET QNT_BALANCE = 9 WHERE ID = :ID"),
           {{"ID", int64_t(analgin)}});
    m_window->btnRecalcAssortimentClick();
    EXPECT_EQ(s.balance(analgin), Quantity(5));
    EXPECT_EQ(m_prompt.texts(), QStringList{QStringLiteral("Остатки пересчитаны.")});
    EXPECT_TRUE(m_log.contains(QStringLiteral("Остатки пересчитаны.")));

    m_prompt.clear();
    select(analgin);
    m_window->mnuRecalcPositionClick();
    const QString done = QStringLiteral("Остаток позиции пересчитан: Анальгин табл.");
    EXPECT_EQ(m_prompt.texts(), QStringList{done});
    EXPECT_TRUE(m_log.contains(done));
}

// Packaging, barcode and print list through the window's prompts; an answer
// that cannot be right is refused with its reason and changes nothing.
TEST_F(TfrmAssortimentTest, PackagingAndBarcodeChanges)
{
    StockTestDb s(m_att);
    select(analgin);
    m_inOpenCheck = analgin;
    for (const char *refused : {"0", "abc", "-2", "1.5", "2,5", ""}) {
        m_prompt.clear();
        m_prompt.queueInput(QString::fromLatin1(refused));
        m_window->Action1Execute();
        ASSERT_EQ(m_prompt.messages().size(), 2u) << refused;
        EXPECT_EQ(m_prompt.messages()[1].text, QStringLiteral("Введите целое число не меньше 1."))
            << refused;
    }
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT FASOVKA FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"),
                       {{"ID", int64_t(analgin)}}),
              1);
    EXPECT_TRUE(m_added.empty());
    m_prompt.queueInput(QStringLiteral("10"));
    m_window->Action1Execute();
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT FASOVKA FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID"),
                       {{"ID", int64_t(analgin)}}),
              10);
    // the open check took the batch again
    EXPECT_EQ(m_added, (std::vector<Added>{{analgin, 1, QString(), 0}}));
    EXPECT_EQ(m_window->stock().table().row(m_window->stock().table().current()).FASOVKA, 10);

    struct Refused
    {
        const char *text;
        const char *why;
    };
    const Refused refused[] = {
        {"46000000000111", "Штрих код не может быть длиннее 13 символов."},
        {"46000ABC00011", "Штрих код состоит только из цифр."},
        {"4600 0000 0001", "Штрих код состоит только из цифр."},
        {"4600000", "В штрих коде должно быть 8, 12, 13 или 14 цифр."},
    };
    for (const Refused &r : refused) {
        m_prompt.clear();
        m_prompt.queueInput(QString::fromLatin1(r.text));
        m_window->ActionBarCodeEditExecute();
        ASSERT_EQ(m_prompt.messages().size(), 2u) << r.text; // the question and the refusal
        EXPECT_EQ(m_prompt.messages()[1].text, QString::fromUtf8(r.why)) << r.text;
        EXPECT_EQ(
            s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_PRIHOD_DOC_LINES WHERE ID = :ID "
                                    "AND COALESCE(EAN13, '') <> ''"),
                     {{"ID", int64_t(analgin)}}),
            0)
            << r.text;
    }
    // 12 digits (UPC-A) are a barcode too
    m_prompt.queueInput(QStringLiteral("460000000001"));
    m_window->ActionBarCodeEditExecute();
    EXPECT_EQ(m_window->stock().table().row(m_window->stock().table().find(analgin)).EAN13,
              QStringLiteral("460000000001"));
    m_prompt.queueInput(QStringLiteral("4600000000011"));
    m_window->ActionBarCodeEditExecute();
    const int row = m_window->stock().table().find(analgin);
    EXPECT_EQ(m_window->stock().table().row(row).EAN13, QStringLiteral("4600000000011"));
}

// Events from another attachment reach the list; a burst makes few refreshes.
TEST_F(TfrmAssortimentTest, EventsFromAnotherTerminalRefreshTheList)
{
    QSignalSpy refreshes(m_window.get(), &TfrmAssortiment::refreshed);
    QTest::qWait(300); // the listener's first answer only carries the counts so far
    fb::Attachment other = m_db.attach();
    StockTestDb terminal(other);
    const int check = terminal.addCheck(1);
    terminal.addLine(check, analgin, Quantity(3));
    terminal.setCheckState(check, 3);
    ASSERT_TRUE(refreshes.wait(5000));
    const int row = m_window->stock().table().find(analgin);
    EXPECT_EQ(m_window->stock().table().row(row).QNT_BALANCE, Quantity(2));

    refreshes.clear();
    for (int i = 0; i < 200; ++i)
        terminal.exec(
            QStringLiteral("UPDATE TBL_PRIHOD_DOC_LINES SET PRICE_ROZN = :P WHERE ID = :ID"),
            {{"P", StockTestDb::value(Money(100 + i))}, {"ID", int64_t(half)}});
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 1500)
        QTest::qWait(50);
    EXPECT_GE(refreshes.count(), 1);
    EXPECT_LT(refreshes.count(), 30);
    const int halfRow = m_window->stock().table().find(half);
    EXPECT_EQ(m_window->stock().table().row(halfRow).PRICE_ROZN, Money(299));
}

// The stock view over a database of its own, as after a start, with its grid
// layout kept by a store on that connection.
struct StockViewRun
{
    StockViewRun(TestDatabase &db, ScriptedPrompt &prompt, const Clock &clock, QStringList &log)
        : att(db.attach()), tr(att.startTransaction()), store(QStringLiteral("KASSA1"))
    {
        store.setConnection(&att, &tr);
        AssortimentLinks links;
        links.log = [&log](const QString &line) { log << line; };
        links.restoreGridLayout = [this, &log](const QString &windowClass, QTableView *grid) {
            GridAppearance::restore(*grid, store, windowClass,
                                    [&log](const QString &line) { log << line; });
        };
        links.saveGridLayout = [this](const QString &windowClass, QTableView *grid) {
            GridAppearance::save(*grid, store, windowClass);
        };
        window = std::make_unique<TfrmAssortiment>(
            att, prompt, clock, [] { return AssortimentSettings{1}; }, links);
        window->resize(900, 500);
        window->show();
        window->FormShow();
    }
    QTableView &grid() { return *window->DBGridEhAssort; }
    QHeaderView &header() { return *window->DBGridEhAssort->horizontalHeader(); }

    fb::Attachment att;
    fb::Transaction tr;
    GridLayoutStore store;
    std::unique_ptr<TfrmAssortiment> window; // saves through the store at its end
};

// Column order, widths and visibility the user left come back after a restart.
TEST_F(TfrmAssortimentTest, GridColumnsSurviveARestart)
{
    GridLayout left;
    GridLayout design;
    {
        StockViewRun run(m_db, m_prompt, m_clock, m_log);
        design = GridAppearance::take(run.grid());
        run.header().moveSection(run.header().visualIndex(AssortimentGridModel::ColSeries), 0);
        run.header().resizeSection(AssortimentGridModel::ColFabrName, 77);
        // the stock view is designed with rows of two lines; the column menu
        // on the titles hides a column and makes the rows single
        emit run.window->GridConfig->aboutToShow();
        const QList<QAction *> items = run.window->GridConfig->actions();
        ASSERT_EQ(items[0]->text(), QStringLiteral("Серия"));
        const auto mnn = std::find_if(items.begin(), items.end(), [](QAction *a) {
            return a->text() == QStringLiteral("МНН");
        });
        ASSERT_NE(mnn, items.end());
        (*mnn)->trigger();
        EXPECT_TRUE(design.doubleHeight);
        run.window->GridConfig->mnuDoubleHeight->trigger();
        left = GridAppearance::take(run.grid());
        EXPECT_FALSE(left.doubleHeight);
        run.window->hide(); // saved here
    }
    ASSERT_NE(left, design);
    EXPECT_EQ(left.gridName, QStringLiteral("DBGridEhAssort"));
    EXPECT_EQ(left.columns[0].fieldName, QStringLiteral("SERIES"));
    StockTestDb s(m_att);
    EXPECT_EQ(s.scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_GRID_PARAMS WHERE COMP_NAME = "
                                      "'KASSA1' AND GRID_NAME = 'TfrmAssortiment_DBGridEhAssort'")),
              1);

    StockViewRun again(m_db, m_prompt, m_clock, m_log);
    EXPECT_EQ(GridAppearance::take(again.grid()), left);
    EXPECT_EQ(again.header().visualIndex(AssortimentGridModel::ColSeries), 0);
    EXPECT_EQ(again.header().sectionSize(AssortimentGridModel::ColFabrName), 77);
    EXPECT_TRUE(again.header().isSectionHidden(AssortimentGridModel::ColMnn));
    EXPECT_FALSE(again.header().isSectionHidden(AssortimentGridModel::ColTradeName));
    EXPECT_FALSE(GridAppearance::take(again.grid()).doubleHeight);
}

// A damaged stored layout is logged and the grid shows its design; the next
// save puts a sound layout in its place.
TEST_F(TfrmAssortimentTest, ADamagedGridLayoutLeavesTheDesign)
{
    m_window->resize(900, 500); // the fixture's window has no stored layouts
    const GridLayout design = GridAppearance::take(*m_window->DBGridEhAssort);
    {
        fb::Transaction tr = m_att.startTransaction();
        GridLayoutStore store(QStringLiteral("KASSA1"));
        store.setConnection(&m_att, &tr);
        store.save(QStringLiteral("TfrmAssortiment"), QStringLiteral("DBGridEhAssort"),
                   QStringLiteral("<DBGridEhAssort><Column_0><Ширина>90"));
    }
    m_log.clear();
    StockViewRun run(m_db, m_prompt, m_clock, m_log);
    EXPECT_EQ(GridAppearance::take(run.grid()), design);
    ASSERT_EQ(m_log.filter(QStringLiteral("Настройка таблицы")).size(), 1)
        << m_log.join('\n').toStdString();
    EXPECT_TRUE(m_log.filter(QStringLiteral("Настройка таблицы"))[0].startsWith(
        QStringLiteral("Настройка таблицы TfrmAssortiment_DBGridEhAssort не применена: "
                       "повреждённый XML")));
    run.window->hide();
    EXPECT_TRUE(GridLayout::fromXml(
        run.store.load(QStringLiteral("TfrmAssortiment"), QStringLiteral("DBGridEhAssort")),
        QStringLiteral("DBGridEhAssort")));
}

} // namespace

namespace {

QStringList gridColumn(const QTableView &grid, int column)
{
    QStringList texts;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        texts << grid.model()->index(row, column).data().toString();
    return texts;
}

// A title click orders the rows by its column; the grid's current row stays
// on its batch, a chosen row is the one sent to the check, and a reload
// brings back the list's own order by name.
TEST_F(TfrmAssortimentTest, ATitleClickSortsTheRows)
{
    QTableView *grid = m_window->DBGridEhAssort;
    select(half);
    const QStringList byName = gridColumn(*grid, AssortimentGridModel::ColGDate);
    ASSERT_EQ(byName, QStringList({"01.05.2026", "01.10.2025", "15.01.2027", "15.01.2027"}));
    QHeaderView *h = grid->horizontalHeader();
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(AssortimentGridModel::ColGDate) + 5,
                             h->height() / 2));
    EXPECT_EQ(gridColumn(*grid, AssortimentGridModel::ColGDate),
              QStringList({"01.10.2025", "01.05.2026", "15.01.2027", "15.01.2027"}));
    EXPECT_EQ(grid->currentIndex().row(), 0);
    EXPECT_EQ(m_window->stock().table().current(), m_window->stock().table().find(half));

    grid->setCurrentIndex(grid->model()->index(1, 0));
    EXPECT_EQ(m_window->stock().table().current(), m_window->stock().table().find(analgin));
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_FALSE(m_added.empty());
    EXPECT_EQ(m_added.back().id, analgin);

    m_window->FormShow();
    EXPECT_EQ(gridColumn(*grid, AssortimentGridModel::ColGDate), byName);
    EXPECT_EQ(grid->model()->index(grid->currentIndex().row(), 0).data().toString(),
              m_window->stock().table().row(m_window->stock().table().current()).TRADE_NAME);
}

} // namespace
