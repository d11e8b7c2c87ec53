/*
 * Drives the payment-side dialogs and the check window with real widget events, then checks what
 * they show, accept and send. Modal dialogs are worked by onModal, which queues a step on the
 * event loop, so each test arms it before the call that opens and blocks on the dialog.
 * CodesCheckTest points the code query window at a local TestExchangeServer and reads the memo the
 * window fills. CheckWindowPayTest builds a test database with one storage, two lots and three
 * stored codes, plus a recording register, a settable clock and a report engine, and opens a
 * TfrmCheck over them. The register records every code, quantity and pack it is asked to check, so
 * tests can assert their order and content.
 */
#include "../fiscal/FiscalFakes.h"
#include "../stock/StockTestDb.h"
#include "common/Clock.h"
#include "common/TextFunctions.h"
#include "fiscal/TNoneKKM.h"
#include "printing/DefaultForms.h"
#include "printing/ReportDocument.h"
#include "printing/ReportEngine.h"
#include "printing/TfrmReportDesigner.h"
#include "sales/CheckLinesModel.h"
#include "sales/ECheckOfCheck.h"
#include "sales/TfrmAuthCreditEnter.h"
#include "sales/TfrmCheck.h"
#include "sales/TfrmCheckControlMarks.h"
#include "sales/TfrmCodesCheck.h"
#include "sales/TfrmContactToSend.h"
#include "sales/TfrmSelectTypeTovar.h"
#include "sales/TorgCheckReport.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "support/TestExchangeServer.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Works the modal dialog that the next call opens; `seen` tells whether one opened.
template <class Dialog> void onModal(std::function<void(Dialog *)> step, bool *seen = nullptr)
{
    // A zero-delay single shot runs on a later pass of the event loop, which happens inside the
    // modal exec() of the dialog the next call opens. Arming it after that call would be too late,
    // because the call does not return until the dialog closes.
    QTimer::singleShot(0, [step, seen] {
        // qobject_cast gives null both when no modal is open and when the active modal is of
        // another type, so both count as failure.
        auto *d = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        // seen is written even on failure, so a caller can tell afterwards that no matching dialog
        // appeared.
        if (seen)
            *seen = d != nullptr;
        if (!d) {
            // A modal of the wrong type is closed so that its exec() returns and the test goes on
            // instead of hanging.
            if (QWidget *w = QApplication::activeModalWidget())
                w->close();
            ADD_FAILURE() << "no dialog of the expected kind";
            return;
        }
        // keys go to the focus widget, which an inactive window does not have
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(d));
        // The step runs inside the dialog's own event loop. When it accepts or rejects the dialog,
        // the caller's blocking call returns with that result.
        step(d);
    });
}

// QTest sends a real press and release at the widget's centre, so a disabled button ignores the
// click just as it would for a user.
void clickOn(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton);
}

// ---- authorization code ----

TEST(TfrmAuthCreditEnter, OkOpensOnlyAtTheExactLengthTypedOnTheKeyboard)
{
    // Each case holds the text typed into the code field and whether OK must be enabled after it,
    // for a required length of six.
    struct Case
    {
        const char *typed;
        bool enabled;
    };
    // Surrounding spaces do not count towards the length but an inner space does, and only the
    // exact length enables OK. Five or seven characters keep it disabled, and six spaces count as
    // nothing typed.
    const Case cases[] = {{"", false},        {"12345", false},   {"123456", true},
                          {"1234567", false}, {"  123456 ", true}, {"12 456", true},
                          {"      ", false}};
    TfrmAuthCreditEnter d;
    // prepareCode(6) sets the dialog up for a six-character code without showing it, so the
    // widgets can be checked directly.
    d.prepareCode(6);
    EXPECT_EQ(d.btnOk->text(), QStringLiteral("Код введен"));
    EXPECT_EQ(d.lblPrompt->text(), QStringLiteral("Введите код авторизации\n с чека терминала"));
    for (const Case &c : cases) {
        // Clearing before each case keeps the typed strings from running together.
        d.edtCode->clear();
        // keyClicks sends real key events, so any input filtering in the field applies as it would
        // for a user.
        QTest::keyClicks(d.edtCode, QString::fromLatin1(c.typed));
        EXPECT_EQ(d.btnOk->isEnabled(), c.enabled) << c.typed;
    }
}

TEST(TfrmAuthCreditEnter, AskByKeyboardMouseAndLengthZero)
{
    // Enter does nothing before the sixth character, then accepts.
    onModal<TfrmAuthCreditEnter>([](TfrmAuthCreditEnter *d) {
        // Letters are accepted along with digits, as the returned code shows.
        QTest::keyClicks(d->edtCode, QStringLiteral("A1B2C"));
        QTest::keyClick(d->edtCode, Qt::Key_Return);
        EXPECT_TRUE(d->isVisible());
        QTest::keyClicks(d->edtCode, QStringLiteral("3"));
        QTest::keyClick(d->edtCode, Qt::Key_Return);
    });
    // ask wraps the entered code in an optional, and the value is exactly what was typed across
    // both keyClicks calls.
    EXPECT_EQ(TfrmAuthCreditEnter::ask(nullptr, 6), std::optional<QString>("A1B2C3"));

    onModal<TfrmAuthCreditEnter>(
        [](TfrmAuthCreditEnter *d) { QTest::keyClick(d->edtCode, Qt::Key_Escape); });
    // Escape rejects the dialog, and ask reports that as nullopt, not as an empty string.
    EXPECT_EQ(TfrmAuthCreditEnter::ask(nullptr, 6), std::nullopt);

    // The mouse: a click on the disabled OK does nothing; "Отмена" cancels.
    onModal<TfrmAuthCreditEnter>([](TfrmAuthCreditEnter *d) {
        clickOn(d->btnOk);
        EXPECT_TRUE(d->isVisible());
        clickOn(d->btnCancel);
    });
    // Here the length only sets what OK waits for; cancelling gives nullopt whatever the length.
    EXPECT_EQ(TfrmAuthCreditEnter::ask(nullptr, 4), std::nullopt);

    // Length 0: nothing is asked (a dialog here would block the test).
    EXPECT_EQ(TfrmAuthCreditEnter::ask(nullptr, 0), std::optional<QString>(QString()));
}

TEST(TfrmAuthCreditEnter, SecondCopyHidesTheCode)
{
    // askSecondCopy reuses the same dialog with the code field hidden and OK enabled from the
    // start, so one click confirms.
    onModal<TfrmAuthCreditEnter>([](TfrmAuthCreditEnter *d) {
        EXPECT_FALSE(d->edtCode->isVisible());
        EXPECT_EQ(d->btnOk->text(), QStringLiteral("Напечатать вторую копию"));
        EXPECT_EQ(d->lblPrompt->text(), QStringLiteral("Вторая копия чека"));
        EXPECT_TRUE(d->btnOk->isEnabled());
        clickOn(d->btnOk);
    });
    EXPECT_TRUE(TfrmAuthCreditEnter::askSecondCopy(nullptr));
}

// ---- e-check contact ----

TEST(TfrmContactToSend, OkNeedsAContactAndCancelEmptiesTheFields)
{
    // Only the e-mail field is usable in this dialog; the phone field starts disabled.
    onModal<TfrmContactToSend>([](TfrmContactToSend *d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Контакты для электронного чека"));
        EXPECT_FALSE(d->edtPhone->isEnabled());
        EXPECT_FALSE(d->btnOk->isEnabled());
        // Spaces alone leave OK disabled, so the emptiness check ignores them.
        QTest::keyClicks(d->edtEMail, QStringLiteral("   "));
        EXPECT_FALSE(d->btnOk->isEnabled());
        QTest::keyClick(d->edtEMail, Qt::Key_Return); // nothing to send yet
        EXPECT_TRUE(d->isVisible());
        QTest::keyClicks(d->edtEMail, QStringLiteral("buyer@mail.ru "));
        EXPECT_TRUE(d->btnOk->isEnabled());
        QTest::keyClick(d->edtEMail, Qt::Key_Return);
    });
    // The returned contact is the typed address with its trailing space removed.
    EXPECT_EQ(TfrmContactToSend::ask(nullptr), std::optional<QString>("buyer@mail.ru"));

    // The dialog is built directly rather than through ask, to see what cancel does to a field
    // that is already filled.
    TfrmContactToSend d;
    QTest::keyClicks(d.edtEMail, QStringLiteral("x@y.ru"));
    d.show();
    clickOn(d.btnCancel);
    // Cancel both rejects the dialog and empties the e-mail field, so a later show starts blank.
    EXPECT_EQ(d.result(), QDialog::Rejected);
    EXPECT_TRUE(d.edtEMail->text().isEmpty());
}

// ---- goods kind ----

TEST(TfrmSelectTypeTovar, DigitsAndClicksChooseEnterOnTheHolderDoesNot)
{
    using Kind = TfrmSelectTypeTovar::Kind;
    // The digit keys 1, 2 and 3 choose the three kinds in this order.
    const std::pair<Qt::Key, Kind> keys[] = {
        {Qt::Key_1, Kind::Medicine}, {Qt::Key_2, Kind::Supplement}, {Qt::Key_3, Kind::Other}};
    for (const auto &[key, kind] : keys) {
        // The init-capture copies the binding by value into the queued step.
        onModal<TfrmSelectTypeTovar>([key = key](TfrmSelectTypeTovar *d) {
            // The select button holds the focus when the dialog opens. Return on it must not
            // choose anything, and the digit then goes to whatever widget has the focus.
            EXPECT_EQ(QApplication::focusWidget(), d->btnSelect);
            QTest::keyClick(d->btnSelect, Qt::Key_Return);
            EXPECT_TRUE(d->isVisible());
            QTest::keyClick(QApplication::focusWidget(), key);
        });
        EXPECT_EQ(TfrmSelectTypeTovar::ask(nullptr), kind) << int(key);
    }
    // The buttons choose directly: btnBAD gives Supplement and btnLS gives Medicine.
    onModal<TfrmSelectTypeTovar>([](TfrmSelectTypeTovar *d) { clickOn(d->btnBAD); });
    EXPECT_EQ(TfrmSelectTypeTovar::ask(nullptr), Kind::Supplement);
    onModal<TfrmSelectTypeTovar>([](TfrmSelectTypeTovar *d) { clickOn(d->btnLS); });
    EXPECT_EQ(TfrmSelectTypeTovar::ask(nullptr), Kind::Medicine);
}

// ---- code query against the local server ----

const QString kGs = QString(QChar(0x1d));
// A DataMatrix with the group separator, a quote and a backslash in its serial.
const QString kOddCode =
    QStringLiteral("0104600000000011215\"ab\\c") + kGs + QStringLiteral("93dGVz");

// Fixture that runs the code query window against its own local exchange server; run also stores
// the elapsed time in m_elapsed for the time-out test.
class CodesCheckTest : public ::testing::Test
{
protected:
    CodesQuery query() const
    {
        CodesQuery q;
        // The address ends in a slash while the expected request path starts with one, and the
        // memo's URL line shows a single slash, so the window must join the two without doubling
        // it.
        q.address = m_server.baseUrl() + "/";
        // The token is expected back as the X-API-KEY header of the request.
        q.token = QStringLiteral("tok-123");
        return q;
    }
    // Shows the window and waits for the memo's last line.
    QStringList run(const QString &code, int waitMs = 3000)
    {
        // The window lives only for this call, so run copies the result text out before the window
        // is destroyed.
        TfrmCodesCheck w(query());
        w.setCode(code, QStringLiteral("Витамин D3"), QStringLiteral("Эвалар"));
        w.show();
        QElapsedTimer t;
        t.start();
        // Once the query finishes, the memo ends with one of two final words, one for success and
        // one for error. The wait allows three seconds beyond waitMs, so a time-out path can still
        // finish.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QString text = w.memResult->toPlainText();
                return text.endsWith(QStringLiteral("Ok")) || text.endsWith(QStringLiteral("Ошибка"));
            },
            waitMs + 3000));
        // Timed from show, so the figure covers the whole query.
        m_elapsed = t.elapsed();
        EXPECT_EQ(w.lblTradeName->text(), QStringLiteral("Витамин D3"));
        // Split on newlines, so tests can check memo lines by index.
        return w.memResult->toPlainText().split(QLatin1Char('\n'));
    }

    TestExchangeServer m_server;
    qint64 m_elapsed = 0;
};

TEST_F(CodesCheckTest, PostsTheEscapedCodeWithTheTokenAndShowsTheRawAnswer)
{
    // The canned answer holds a non-ASCII key, which checks that the memo shows the answer text
    // exactly as received.
    m_server.setAnswer(TestExchangeServer::Endpoint::CodesCheck,
                       QStringLiteral(R"({"codes":[{"cis":"x","valid":true,"Тест":"да"}]})")
                           .toUtf8());
    const QStringList memo = run(kOddCode);
    // ASSERT stops the test here if no request arrived, since lastRequest would have nothing to
    // read.
    ASSERT_EQ(m_server.requestCount(), 1u);
    const TestExchangeServer::Request r = m_server.lastRequest();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/api/v4/true-api/codes/check");
    EXPECT_EQ(r.header("X-API-KEY"), "tok-123");
    EXPECT_EQ(r.header("Accept"), "application/json");
    EXPECT_EQ(r.header("Content-Type"), "application/json;charset=UTF-8");
    // The body is valid JSON that gives back the very code.
    QJsonParseError error;
    // A clean parse proves the quote and backslash were escaped, and the decoded value must equal
    // the full code, group separator included.
    const QJsonDocument json = QJsonDocument::fromJson(r.body, &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.body.toStdString();
    EXPECT_EQ(json.object().value("codes").toArray().at(0).toString(), kOddCode);
    // This checks the exact text of the body as sent, including the spaces after the brace and the
    // colon, not just what it parses to.
    EXPECT_TRUE(r.body.startsWith("{ \"codes\": [\"")) << r.body.toStdString();
    // The group separator must never appear raw in the body; it may only appear in escaped form.
    EXPECT_FALSE(r.body.contains('\x1d'));

    // The memo starts with a fixed header. Indices 0, 2, 4 and 5 hold the step name, the body
    // sent, the URL and a separator line; the lines in between are not checked.
    ASSERT_GE(memo.size(), 10);
    EXPECT_EQ(memo.at(0), QStringLiteral("Preparing"));
    EXPECT_EQ(memo.at(2), QStringLiteral("Text to send - ") + QString::fromUtf8(r.body));
    EXPECT_EQ(memo.at(4), QStringLiteral("Send codes on ") + m_server.baseUrl()
                              + "/api/v4/true-api/codes/check");
    EXPECT_EQ(memo.at(5), QStringLiteral("======================="));
    // The raw answer appears as one whole memo line.
    EXPECT_TRUE(memo.contains(QStringLiteral(R"({"codes":[{"cis":"x","valid":true,"Тест":"да"}]})")));
    EXPECT_EQ(memo.last(), QStringLiteral("Ok"));
}

TEST_F(CodesCheckTest, AServerErrorAndASilentServerAreShown)
{
    // With ServerError the memo is expected to show both the HTTP 500 status and the HTML body of
    // the reply.
    m_server.setFailure(TestExchangeServer::Failure::ServerError);
    QStringList memo = run(QStringLiteral("010460000000001121abc"));
    EXPECT_TRUE(memo.contains(QStringLiteral("Сервис ответил ошибкой: HTTP 500")))
        << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.join('\n').contains(QStringLiteral("<html>")));
    EXPECT_EQ(memo.last(), QStringLiteral("Ошибка"));

    m_server.setFailure(TestExchangeServer::Failure::NoAnswer);
    // The wait is the query's own time-out, and run adds three seconds on top of it for the error
    // line to appear.
    memo = run(QStringLiteral("010460000000001121abc"), TfrmCodesCheck::kTimeoutMs);
    EXPECT_TRUE(memo.join('\n').contains(QStringLiteral("Сервис не ответил")))
        << memo.join('\n').toStdString();
    EXPECT_EQ(memo.last(), QStringLiteral("Ошибка"));
    // Bounded by the query's own time-out, not the exchange server's.
    EXPECT_LT(m_elapsed, TfrmCodesCheck::kTimeoutMs + 3000);
}

// ---- a check window with marked goods, the receipt and the drawer ----

// A register that records what it is asked and rejects the codes it is told.
class RecordingKKM : public TNoneKKM
{
public:
    // Builds on TNoneKKM with the fake fiscal environment, so only the overridden calls behave
    // differently.
    explicit RecordingKKM(FiscalTestEnv &env) : TNoneKKM(30, env.env(), nullptr) {}
    // Sets the base class's connection flag; the tests below expect the window to refuse the
    // drawer and the mark check while it is off.
    void setConnected(bool on) { m_connected = on; }
    // Counts the drawer openings instead of driving any hardware.
    void OpenDrawer() override { ++drawerOpened; }
    // Stores how many codes had been checked when the table was cleared, plus one, so zero still
    // means never cleared. A clear before the first code gives 1.
    void ClearMarkTable() override { cleared = codes.size() + 1; }

    QStringList codes;
    QStringList rejected;
    QList<int> quantities;
    QList<int> packs;
    int drawerOpened = 0;
    qsizetype cleared = 0; // 1 + the codes checked before the clearing

protected:
    // Called once per code check. It appends the quantities, packs and codes it was given and
    // reports failure only when the first code is on the rejected list.
    bool DoCheckDataMatrix(const QList<int> &q, const QList<int> &p, const QStringList &c,
                           bool accept) override
    {
        // Every check made by these tests is expected to come with accept set.
        EXPECT_TRUE(accept);
        codes << c;
        quantities << q;
        packs << p;
        return !rejected.contains(c.value(0));
    }
};

// Fixture that holds a test database and every collaborator the check window takes. m_window is
// declared after the attachment and the engine, so it is destroyed before them.
class CheckWindowPayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test when the database cannot be made.
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        // Storage 1 matches the storageId that the window's options pass below.
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addName(102, QStringLiteral("Витамин D3 \"Эвалар\""));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        // One Lot value is reused: the first lot is added with its defaults, then the trade, price
        // and GTIN are changed for the second.
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        analgin = s.addLot(l);
        l.trade = 102;
        l.price = Money::fromString(QStringLiteral("55.50"));
        l.gtin = QStringLiteral("04600000000011");
        vitamin = s.addLot(l);
        // Three stored codes for the vitamin lot share its GTIN and differ only in the serial.
        // Each full code text ends with the group separator and a fixed tail.
        for (int i = 0; i < 3; ++i)
            hs[i] = s.addCode(vitamin, l.gtin, QStringLiteral("SER%1").arg(i),
                              QStringLiteral("0104600000000011215SER%1").arg(i) + kGs + "93ab");
        // A fixed clock makes anything the window stamps with the time repeatable.
        m_clock.set(QDateTime(QDate(2025, 6, 1), QTime(10, 0)));
        m_kkm = std::make_unique<RecordingKKM>(m_env);
        m_kkm->setConnected(true);
        // Forms are read from the temporary folder, which starts empty.
        m_engine = std::make_unique<ReportEngine>(m_prompt, QString());
        m_engine->setFormsFolder(m_dir.path());
    }

    // The window gets a codes query link, pointed at the local server, only when withCodesQuery is
    // set.
    void makeWindow(bool withCodesQuery = false)
    {
        TfrmCheck::Links links;
        links.log = [this](const QString &line) { m_log << line; };
        // The register link is read on each call, so a test can take the register out of use
        // through m_useKkm after the window is built.
        links.kkm = [this] { return m_useKkm ? m_kkm.get() : nullptr; };
        links.reportEngine = m_engine.get();
        // Returns the current m_receipt on each call, so changes made after makeWindow still reach
        // the window.
        links.receipt = [this] { return m_receipt; };
        if (withCodesQuery) {
            links.codesQuery = [this] {
                CodesQuery q;
                q.address = m_server.baseUrl();
                return q;
            };
        }
        auto options = [] {
            TfrmCheck::Options o;
            o.userId = 1;
            o.userName = QStringLiteral("Иванова");
            o.storageId = 1;
            o.discountOnGnvls = false;
            return o;
        };
        m_window = std::make_unique<TfrmCheck>(m_att, m_prompt, m_clock, options, links);
        // A fixed size keeps the window's layout the same from run to run.
        m_window->resize(1366, 700);
        m_window->show();
        m_window->FormShow();
    }
    // The second pass also runs events that were posted while the first pass was being handled.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    TestDatabase m_db;
    fb::Attachment m_att;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
    FiscalTestEnv m_env;
    TestExchangeServer m_server;
    QTemporaryDir m_dir;
    std::unique_ptr<RecordingKKM> m_kkm;
    std::unique_ptr<ReportEngine> m_engine;
    std::unique_ptr<TfrmCheck> m_window;
    TfrmCheck::Receipt m_receipt;
    bool m_useKkm = true;
    QStringList m_log;
    int analgin = 0, vitamin = 0;
    int hs[3] = {};
};

TEST_F(CheckWindowPayTest, MarksCheckShowsEachStatusAndOpensOkOnlyWhenAllPassed)
{
    makeWindow();
    // The second unit was scanned with the Russian layout on.
    const QString latin = QStringLiteral("0104600000000011215SER1") + kGs + "93ab";
    QString russian;
    for (const QChar ch : latin)
        russian += ch == QLatin1Char('S') ? QChar(0x42B)   // Ы
                   : ch == QLatin1Char('E') ? QChar(0x423) // У
                   : ch == QLatin1Char('R') ? QChar(0x41A) // К
                   : ch == QLatin1Char('a') ? QChar(0x444) // ф
                   : ch == QLatin1Char('b') ? QChar(0x438) // и
                                            : ch;
    // Guards the premise: the layout conversion must turn the Russian-layout text back into the
    // latin code.
    ASSERT_EQ(ConvertKeyboardLayout(russian), latin);
    m_window->addPosition(analgin, 1, QString(), 0);
    m_window->addPosition(vitamin, 1, QString(), hs[0]);
    // The third argument is the text as scanned; the other lines pass none. The register later
    // receives this unit's code in its latin form.
    m_window->addPosition(vitamin, 1, russian, hs[1]);
    m_window->addPosition(vitamin, 1, QString(), hs[2]);
    settle();
    // Four lines: the unmarked analgin plus three marked vitamin units.
    ASSERT_EQ(m_window->check().lines().size(), 4u);
    // Rejecting the second unit's code makes its row fail.
    m_kkm->rejected << latin;

    // seen and done are shared with the queued lambdas. Those all run inside the trigger call
    // below, so these locals outlive them.
    TfrmCheckControlMarks *seen = nullptr;
    bool done = false;
    // Runs once the marks window is modal, before its walk starts, and drops the start delay.
    QTimer::singleShot(0, [&] {
        seen = qobject_cast<TfrmCheckControlMarks *>(QApplication::activeModalWidget());
        // A failed ASSERT here returns only from the lambda, not from the test.
        ASSERT_NE(seen, nullptr);
        seen->setStartDelay(0);
    });
    // The window starts its walk from its timer; wait for the statuses, then close.
    std::function<void()> poll = [&] {
        // The last row's status is filled last, so once it is non-empty the walk is over.
        if (seen && !seen->marks().empty() && !seen->marks().back().status.isEmpty()) {
            // Rows follow the marked lines in order, and column 3 holds each row's status.
            const auto grid = seen->gridMarks;
            EXPECT_EQ(grid->rowCount(), 3);
            EXPECT_EQ(grid->item(0, 3)->text(), QStringLiteral("Успешно"));
            EXPECT_EQ(grid->item(1, 3)->text(), QStringLiteral("Ошибка"));
            EXPECT_EQ(grid->item(2, 3)->text(), QStringLiteral("Успешно"));
            EXPECT_FALSE(seen->btnOk->isEnabled());
            clickOn(seen->btnOk); // disabled: nothing
            EXPECT_TRUE(seen->isVisible());
            done = true;
            // Cancel closes the marks window; done shows afterwards that the status checks ran.
            clickOn(seen->btnCancel);
            return;
        }
        // Re-arms itself every 20 ms until the statuses are in.
        QTimer::singleShot(20, poll);
    };
    QTimer::singleShot(10, poll);
    // The Part's window waits 3 s before it starts; the test shortens that above.
    m_window->mnuCheckMarks->trigger();
    EXPECT_TRUE(done);
    // A cancelled marks check leaves the menu item unchecked.
    EXPECT_FALSE(m_window->mnuCheckMarks->isChecked());
    EXPECT_EQ(m_kkm->cleared, 1); // cleared before the first code
    ASSERT_EQ(m_kkm->codes.size(), 3);
    // The register receives the codes in line order, the scanned one in latin form, with one unit
    // and one pack for each.
    EXPECT_EQ(m_kkm->codes.at(0), QStringLiteral("0104600000000011215SER0") + kGs + "93ab");
    EXPECT_EQ(m_kkm->codes.at(1), latin);
    EXPECT_EQ(m_kkm->quantities, (QList<int>{1, 1, 1}));
    EXPECT_EQ(m_kkm->packs, (QList<int>{1, 1, 1}));

    // All accepted: OK opens and is remembered on the menu item.
    m_kkm->rejected.clear();
    m_kkm->codes.clear();
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<TfrmCheckControlMarks *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        w->setStartDelay(0);
        // Waits inside the modal for OK to be enabled once all three codes have passed.
        ASSERT_TRUE(QTest::qWaitFor([w] { return w->btnOk->isEnabled(); }, 3000));
        clickOn(w->btnOk);
    });
    m_window->mnuCheckMarks->trigger();
    // The menu item's checked state records that every mark passed.
    EXPECT_TRUE(m_window->mnuCheckMarks->isChecked());
    // The second run checks all three codes again instead of reusing the earlier results.
    EXPECT_EQ(m_kkm->codes.size(), 3);
}

TEST_F(CheckWindowPayTest, MarksCheckWithoutMarkedLinesOrRegister)
{
    makeWindow();
    m_window->addPosition(analgin, 1, QString(), 0);
    settle();
    m_window->mnuCheckMarks->trigger(); // no window: a dialog would block here
    // With no marked line the register table is never cleared and no prompt is shown.
    EXPECT_EQ(m_kkm->cleared, 0);
    EXPECT_TRUE(m_prompt.texts().isEmpty());

    m_window->addPosition(vitamin, 1, QString(), hs[0]);
    settle();
    // With a marked line but no connection, the user gets exactly one prompt and the table is not
    // cleared.
    m_kkm->setConnected(false);
    m_window->mnuCheckMarks->trigger();
    EXPECT_EQ(m_kkm->cleared, 0);
    EXPECT_EQ(m_prompt.texts(), QStringList{QStringLiteral("Нет подключения к ККМ")});
}

TEST_F(CheckWindowPayTest, DrawerOpensOnlyWithARegisterInUseAndConnected)
{
    makeWindow();
    struct Case
    {
        bool inUse;
        bool connected;
        int opened;
    };
    // Only a register that is both in use and connected opens the drawer; every other case shows
    // one prompt instead.
    const Case cases[] = {{true, true, 1}, {true, false, 0}, {false, true, 0}};
    for (const Case &c : cases) {
        m_useKkm = c.inUse;
        m_kkm->setConnected(c.connected);
        m_kkm->drawerOpened = 0;
        // Cleared on each pass, so the prompt count belongs to this case alone.
        m_prompt.clear();
        clickOn(m_window->btnOpenDrawer);
        EXPECT_EQ(m_kkm->drawerOpened, c.opened) << c.inUse << c.connected;
        EXPECT_EQ(m_prompt.texts().size(), c.opened ? 0 : 1);
    }
}

TEST_F(CheckWindowPayTest, MarkedSupplementAsksTheKindAndQueriesItsCode)
{
    makeWindow(true);
    // A medicine: asked, then simply added.
    onModal<TfrmSelectTypeTovar>(
        [](TfrmSelectTypeTovar *d) { QTest::keyClick(d->btnSelect, Qt::Key_1); });
    // Adding a marked line asks for its kind, and the medicine answer queued above adds the line
    // with no query.
    m_window->addPosition(vitamin, 1, QString(), hs[0]);
    settle();
    EXPECT_EQ(m_window->check().lines().size(), 1u);
    // No request reached the server, so no code query was made for a medicine.
    EXPECT_EQ(m_server.requestCount(), 0u);

    // A supplement: the code query window shows the stored code's request.
    QString memo;
    QString name;
    // The code window opens while the kind dialog's answer is handled, so its step is armed here,
    // before the key that chooses a supplement.
    onModal<TfrmSelectTypeTovar>([&](TfrmSelectTypeTovar *d) {
        onModal<TfrmCodesCheck>([&](TfrmCodesCheck *w) {
            // Waits for the query's answer inside the code window's own modal loop.
            ASSERT_TRUE(QTest::qWaitFor(
                [w] { return w->memResult->toPlainText().endsWith(QStringLiteral("Ok")); },
                8000));
            memo = w->memResult->toPlainText();
            name = w->lblTradeName->text();
            // Space activates the close button that keyClick sends it to.
            QTest::keyClick(w->btnClose, Qt::Key_Space);
        });
        QTest::keyClick(d->btnSelect, Qt::Key_2);
    });
    m_window->addPosition(vitamin, 1, QString(), hs[1]);
    settle();
    EXPECT_EQ(m_window->check().lines().size(), 2u);
    // The trade name shown is the lot's stored name, quote marks included.
    EXPECT_EQ(name, QStringLiteral("Витамин D3 \"Эвалар\""));
    ASSERT_EQ(m_server.requestCount(), 1u);
    // The request carries the code of the unit just added, not the first one.
    const QJsonDocument json = QJsonDocument::fromJson(m_server.lastRequest().body);
    EXPECT_EQ(json.object().value("codes").toArray().at(0).toString(),
              QStringLiteral("0104600000000011215SER1") + kGs + "93ab");
    // With no answer set, the server's reply is expected to appear in the memo as it is.
    EXPECT_TRUE(memo.contains(QStringLiteral(R"({"code":0,"description":"ok","codes":[]})")));
}

TEST_F(CheckWindowPayTest, ReceiptRendersTheLinesAndVariables)
{
    makeWindow();
    // Two units of analgin, so its line sum differs from its price.
    m_window->addPosition(analgin, 2, QString(), 0);
    m_window->addPosition(vitamin, 1, QString(), hs[0]);
    settle();
    ASSERT_EQ(m_window->check().lines().size(), 2u);
    TfrmCheck::Receipt r;
    // These receipt values feed the report variables that are checked at the end.
    r.values.orgName = QStringLiteral("ООО \"Аптека\"");
    r.values.inn = QStringLiteral("6950012345");
    r.values.pointAddress = QStringLiteral("г. Тверь, ул. Советская, 12");
    r.values.phoneOrg = QStringLiteral("35-12-40");
    r.values.userName = QStringLiteral("Иванова");
    r.values.userPosition = QStringLiteral("Фармацевт");
    r.values.cash = QStringLiteral("500");
    r.values.change = QStringLiteral("244.50");
    m_receipt = r;
    QString error;
    // The grid's model is cast to CheckLinesModel, and the report source reads the lines from it.
    const ReportSource source = TorgCheckReport::source(
        m_window->check(), *static_cast<const CheckLinesModel *>(m_window->DBGridEhCheck->model()),
        r.values);
    // Builds from the built-in goods receipt form text, not from a file in the forms folder.
    auto doc = ReportDocument::build(
        DefaultForms::text(QStringLiteral("ЛорвантаУчет_Товарный чек.html")), source, &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const QString text = doc->toPlainText();
    const int id = m_window->check().checkId();
    // The analgin line totals 200.00 for two units, and the vitamin costs 55.50, so the total is
    // 200.00 + 55.50 = 255.50.
    for (const QString &part :
         {QStringLiteral("ООО \"Аптека\""), QStringLiteral("ИНН: 6950012345"),
          QStringLiteral("ТОВАРНЫЙ ЧЕК № %1").arg(id), QStringLiteral("Анальгин табл."),
          QStringLiteral("Витамин D3 \"Эвалар\""), QStringLiteral("200.00"),
          QStringLiteral("55.50"), QStringLiteral("255.50 руб."), QStringLiteral("Фармацевт"),
          QStringLiteral("Иванова")})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // One data row for each check line.
    EXPECT_EQ(source.rows(TorgCheckReport::dataSetName()).size(), 2u);
    EXPECT_EQ(source.variable(QStringLiteral("Сумма наличности")), QStringLiteral("500"));
    EXPECT_EQ(source.variable(QStringLiteral("Сумма сдачи")), QStringLiteral("244.50"));
    // No discount shows as a zero percentage with two decimals.
    EXPECT_EQ(source.variable(QStringLiteral("Процент скидки")), QStringLiteral("0.00"));
    EXPECT_EQ(source.variable(QStringLiteral("Номер товарного чека")), QString::number(id));
}

TEST_F(CheckWindowPayTest, EachClickPrintsTheFourthQuickOneOpensTheDesigner)
{
    makeWindow();
    m_window->addPosition(analgin, 1, QString(), 0);
    settle();
    // A minimal template that prints only the check number.
    QFile form(m_dir.filePath(QStringLiteral("Товарный.html")));
    ASSERT_TRUE(form.open(QIODevice::WriteOnly));
    form.write("<p>{{Номер товарного чека}}</p>");
    form.close();
    m_receipt.templatePath = form.fileName();
    // The designer's save target is set apart from the template it opens.
    m_receipt.designSavePath = m_dir.filePath(QStringLiteral("Forms/ЛорвантаУчет_Товарный чек.html"));
    // With no default printer, each print attempt shows this prompt, so counting prompts counts
    // the prints.
    const QString noPrinter = QStringLiteral("Принтер не найден: в системе нет принтера по "
                                             "умолчанию");

    // Three quick clicks, a pause, one more: four prints, no designer.
    for (int i = 0; i < 3; ++i)
        clickOn(m_window->btnPrintCheck);
    // Waiting past the click window ends the run of quick clicks.
    QTest::qWait(TfrmCheck::kDesignClickMs + 200);
    clickOn(m_window->btnPrintCheck);
    // Four prints, one prompt each.
    EXPECT_EQ(m_prompt.texts(), QStringList(4, noPrinter));

    // Four quick clicks: the fourth opens the designer on the template.
    m_prompt.clear();
    // Waits again so the clicks above do not count towards the next run.
    QTest::qWait(TfrmCheck::kDesignClickMs + 200);
    QString savesTo;
    QString text;
    for (int i = 0; i < 3; ++i)
        clickOn(m_window->btnPrintCheck);
    // Armed before the fourth click, which opens the designer as a modal.
    onModal<TfrmReportDesigner>([&](TfrmReportDesigner *d) {
        savesTo = d->targetPath();
        text = d->text();
        d->reject();
    });
    clickOn(m_window->btnPrintCheck);
    EXPECT_EQ(savesTo, m_receipt.designSavePath);
    EXPECT_EQ(text, QStringLiteral("<p>{{Номер товарного чека}}</p>"));
    // The fourth click prints as well, so there are four prompts.
    EXPECT_EQ(m_prompt.texts().size(), 4);

    // F7's path prints the same, with the preview when the setting asks.
    m_receipt.preview = true;
    onModal<QDialog>([](QDialog *d) { d->reject(); });
    m_window->printGoodsReceipt();
    // A rejected preview prints nothing, so the prompt count stays at four.
    EXPECT_EQ(m_prompt.texts().size(), 4);
}

// ---- e-check of a sold check ----

TEST_F(CheckWindowPayTest, ECheckRequestCarriesTheSoldCheck)
{
    StockTestDb s(m_att);
    const int check = s.addCheck(3);
    s.addLine(check, analgin, Quantity(2));
    s.addLine(check, vitamin, Quantity(1), hs[0]); // sold at 100
    // Fills in the fiscal fields that the request must carry.
    s.exec(QStringLiteral("UPDATE TBL_CHECK SET DOC_NUM = 77, NUM_KKM = '00012345', "
                          "FPD = '998877', NUM_FN = '9999078900001', SUM_CHECK = 255.5, "
                          "DT_CHECK = '2025-06-01 10:15:00' WHERE ID = :ID"),
           {{"ID", int64_t(check)}});
    HttpOptions http;
    http.baseUrl = m_server.baseUrl();
    ECheckRequest base;
    base.contact = QStringLiteral("buyer@mail.ru");
    base.pointCode = QStringLiteral("P1");
    base.decimalPoint = QStringLiteral(".");
    // send returns true once the request has gone out.
    EXPECT_TRUE(ECheckOfCheck::send(m_att, http, check, base, m_prompt));
    ASSERT_EQ(m_server.requestCount(), 1u);
    const auto r = m_server.lastRequest();
    // The document number and the register number travel as query values, and the rest of the
    // check goes in the first multipart part.
    EXPECT_EQ(r.queryValue("doc_num"), "77");
    EXPECT_EQ(r.queryValue("num_kkm"), "00012345");
    ASSERT_FALSE(r.parts.empty());
    const QString upload = QString::fromUtf8(r.parts.front().content);
    // Each line is name, quantity with three decimals, price and sum, separated by tabs; the
    // analgin line's sum is 2 × 100.00 = 200.00.
    for (const QString &part :
         {QStringLiteral("buyer@mail.ru"), QStringLiteral("9999078900001"),
          QStringLiteral("20250601T1015"), QStringLiteral("255.50"), QStringLiteral("998877"),
          QStringLiteral("Анальгин табл.\t2.000\t100.00\t200.00"),
          QStringLiteral("Витамин D3 \"Эвалар\"\t1.000\t100.00\t100.00")})
        EXPECT_TRUE(upload.contains(part)) << part.toStdString() << "\n" << upload.toStdString();

    // A check that is not there sends nothing.
    EXPECT_FALSE(ECheckOfCheck::send(m_att, http, check + 100, base, m_prompt));
    // A missing check makes send return false before any request, so the count stays at one.
    EXPECT_EQ(m_server.requestCount(), 1u);
}

} // namespace
