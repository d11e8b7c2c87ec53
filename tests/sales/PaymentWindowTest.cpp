/*
 * Drives one cash sale end to end through the real check window, once for each register kind in
 * kKinds, then compares what the register received with what TBL_CHECK holds. SetUp fills a test
 * stock database with two lots and builds the assortment view and the check window. It also builds
 * a Payment on the window's check, and a hot-key dispatcher whose pay action clicks the window's
 * pay button. The window's payRequested signal is what calls Payment::btnPayClick. printedSales
 * reads the sale back from the simulators' journal, or for kind 0 from the JSON tasks the scripted
 * prompt recorded, and the test compares register, database and window state after F12.
 */
#include "../fiscal/RegisterSimRigs.h"
#include "../stock/StockTestDb.h"
#include "SimRegisters.h"

#include "app/HotKeyDispatcher.h"
#include "common/Clock.h"
#include "sales/Payment.h"
#include "sales/TfrmCheck.h"
#include "stock/TfrmAssortiment.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The barcodes SetUp gives its two lots; scanning them is the only way the test puts goods into
// the check.
const QString kAnalginEan = QStringLiteral("4600000000011");
const QString kIodEan = QStringLiteral("4600000000028");

// Stub host for Payment: it keeps log lines so a failed payment can print them, never supplies an
// authorisation code, and counts thanks screens so the test can require exactly one per sale.
class WindowPaymentHost : public PaymentHost
{
public:
    void log(const QString &message) override { logLines << message; }
    std::optional<QString> askAuthCode(int) override { return std::nullopt; }
    void showThanksOnDisplay() override { ++thanks; }
    void sendECheck(int, const QString &) override {}
    void stockChanged() override {}

    QStringList logLines;
    int thanks = 0;
};

// One receipt line as the register got it.
struct PrintedLine
{
    QString name;
    QString price;
    QString quantity;
    bool operator==(const PrintedLine &) const = default;
};

// One sale read back from a register; documentNumber stays 0 and fiscalSign empty when the source
// carries neither, as with the test register's tasks.
struct Printed
{
    QList<PrintedLine> lines;
    QString total;
    int documentNumber = 0;
    QString fiscalSign;
};

// What the register of the kind holds for each sale: the simulators' journal,
// or for the test register the receipt tasks it showed the cashier.
QList<Printed> printedSales(int kind, const SimRegisters &regs, const ScriptedPrompt &prompt)
{
    QList<Printed> out;
    // Simulated kinds keep a journal of JSON documents whose line, total, number and sign fields
    // are copied over as they stand.
    if (kind != 0) {
        for (const QJsonObject &doc : regs.sales(kind)) {
            Printed p;
            for (const QJsonValue &v : doc.value(QStringLiteral("lines")).toArray()) {
                const QJsonObject l = v.toObject();
                p.lines << PrintedLine{l.value(QStringLiteral("name")).toString(),
                                       l.value(QStringLiteral("price")).toString(),
                                       l.value(QStringLiteral("quantity")).toString()};
            }
            p.total = doc.value(QStringLiteral("total")).toString();
            p.documentNumber = doc.value(QStringLiteral("documentNumber")).toInt();
            p.fiscalSign = doc.value(QStringLiteral("fiscalSign")).toString();
            out << p;
        }
        return out;
    }
    // Kind 0 has no journal, so its sale is the "sell" task the prompt showed; other prompt texts
    // are skipped, and the test clears the prompt just before F12 so only this payment's tasks
    // remain.
    for (const QString &text : prompt.texts()) {
        const QJsonObject task = QJsonDocument::fromJson(text.toUtf8()).object();
        if (task.value(QStringLiteral("type")).toString() != QLatin1String("sell"))
            continue;
        Printed p;
        qint64 kopecks = 0;
        for (const QJsonValue &v : task.value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = v.toObject();
            // Only "position" items become receipt lines; other item types in the task are ignored
            // and add nothing to the total.
            if (item.value(QStringLiteral("type")).toString() != QLatin1String("position"))
                continue;
            // Price is forced to two decimals and quantity printed in shortest form, so 100
            // becomes "100.00" and 2.0 becomes "2", the same strings the test expects from the
            // journals.
            p.lines << PrintedLine{
                item.value(QStringLiteral("name")).toString(),
                QString::number(item.value(QStringLiteral("price")).toDouble(), 'f', 2),
                QString::number(item.value(QStringLiteral("quantity")).toDouble())};
            // The total is built from each item's amount rounded to whole kopecks and added as
            // integers: amounts 200.00 and 55.50 give 20000 + 5550 = 25550, shown as 255.50.
            kopecks += qRound64(item.value(QStringLiteral("amount")).toDouble() * 100);
        }
        p.total = Money::fromRaw(kopecks).toString();
        out << p;
    }
    return out;
}

// The register's own numbers, as its settings make it. The test register
// answers with the workplace key and fixed samples and numbers no documents;
// the Shtrih-M driver answers the fiscal sign and drive with fixed samples.
struct KindCase
{
    int kind;
    const char *numKkm;
    const char *numFn;
    const char *fpd; // nullptr: the fiscal sign of the journal's receipt
};

// Kinds 0 and 1 expect fixed fiscal signs, while kinds 2 to 4 must store whatever sign their
// simulator journal recorded for the receipt.
const KindCase kKinds[] = {
    {0, "17", "000", "0000"},
    {1, "0012345678901234", "000", "0000"},
    {2, "00106100000001", "9960440300000002", nullptr},
    {3, "00106107000001", "9960440300000001", nullptr},
    {4, "00106107000001", "9960440300000001", nullptr},
};

// A sale through the real check window on a register of each kind: two goods
// scanned (one twice), F12, and the register and TBL_CHECK agree.
class PaymentWindowTest : public ::testing::TestWithParam<KindCase>
{
protected:
    // The register is connected before the windows because links.kkm and Payment read m_kkm. The
    // stock view's addPosition lambda reaches the window through m_window, so it may only fire
    // once the check window below exists.
    void SetUp() override
    {
        ASSERT_TRUE(m_db.isValid());
        m_att = m_db.attach();
        StockTestDb s(m_att);
        s.addStorage(1, true);
        s.addName(101, QStringLiteral("Анальгин табл."));
        s.addName(102, QStringLiteral("Йод 5% р-р"));
        s.addMaker(201, QStringLiteral("Фармстандарт"));
        // The same Lot is reused, so the second lot keeps the first one's document and every field
        // not reassigned, differing only in trade, barcode and price; the first lot keeps Lot's
        // default price, which the test expects to print as 100.00.
        StockTestDb::Lot l;
        l.document = s.addDocument(1, 3);
        l.ean13 = kAnalginEan;
        s.addLot(l);
        l.trade = 102;
        l.ean13 = kIodEan;
        l.price = Money::fromString(QStringLiteral("55.50"));
        s.addLot(l);

        // SimRegisters shares the prompt, clock and delay with the rest of the setup and keeps its
        // files in the test's temporary directory; a null register stops SetUp, and with it the
        // test.
        m_regs = std::make_unique<SimRegisters>(m_prompt, m_clock, m_delay, m_dir.path());
        m_kkm = m_regs->connect(GetParam().kind);
        ASSERT_NE(m_kkm, nullptr);

        AssortimentLinks stock;
        stock.canSell = [] { return true; };
        stock.stockPageActive = [] { return false; };
        stock.addPosition = [this](int id, int q, const QString &code, int hs) {
            m_window->addPosition(id, q, code, hs);
        };
        m_stock = std::make_unique<TfrmAssortiment>(
            m_att, m_prompt, m_clock, [] { return AssortimentSettings{1}; }, stock);
        m_stock->FormShow();
        TfrmCheck::Links links;
        links.kkm = [this] { return m_kkm.get(); };
        auto options = [] {
            TfrmCheck::Options o;
            o.userId = 1;
            o.userName = QStringLiteral("Иванова");
            o.storageId = 1;
            o.discountOnGnvls = false;
            return o;
        };
        m_window = std::make_unique<TfrmCheck>(m_att, m_prompt, m_clock, options, links);
        m_window->useStockView(m_stock.get());
        m_window->resize(1366, 700);
        m_window->show();
        m_window->FormShow();

        m_payment = std::make_unique<Payment>(
            m_att, m_window->check(), m_host, m_prompt, m_clock, [this] { return m_kkm.get(); },
            [] { return nullptr; });
        // The window only emits payRequested; this slot performs the payment with 300 in cash and
        // the kind's settings, and m_paid is set nowhere else, so the test's check on it shows F12
        // reached this point.
        QObject::connect(m_window.get(), &TfrmCheck::payRequested, m_window.get(), [this] {
            PaymentSettings s;
            s.kkmName = QStringLiteral("kind %1").arg(GetParam().kind);
            s.userId = 1;
            s.storageId = 1;
            s.receipt.kkmPassword = QStringLiteral("30");
            s.receipt.kkmKind = GetParam().kind;
            PaymentInput in;
            in.cashText = QStringLiteral("300");
            m_paid = m_payment->btnPayClick(s, in);
        });
        // F12 goes through the program's key dispatcher to the pay button.
        HotKeyDispatcher::Pages pages;
        pages.isVisible = [](int) { return true; };
        pages.active = [] { return 0; };
        pages.activate = [](int) {};
        m_keys = std::make_unique<HotKeyDispatcher>(pages);
        m_keys->setLookup([](int) { return QString(); });
        HotKeyDispatcher::CheckWindow check;
        check.hasCheck = [this] { return m_window->hasOpenCheck(); };
        check.pay = [this] { m_window->btnPay->click(); };
        m_keys->setCheckWindow(check);
    }

    // Types the code into the search field and presses Return as a cashier would, then drains the
    // event queue so the grid and the total are current before the caller reads them.
    void scan(const QString &code)
    {
        m_window->edtFindNew->setFocus();
        m_window->edtFindNew->setText(code);
        QTest::keyClick(m_window->edtFindNew, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // Builds a real F12 key event and passes its code to the dispatcher instead of sending it to a
    // widget, so the program's hot-key mapping is on the tested path; returns whether the
    // dispatcher took the key.
    bool pressF12()
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
        const bool taken = m_keys->dispatch(HotKeyDispatcher::keyCode(key));
        QCoreApplication::processEvents();
        return taken;
    }
    // Reads one TBL_CHECK column of a check as text in a fresh transaction; a missing row and a
    // NULL value both come back as an empty string, which then fails the comparison it is used in.
    QString column(const char *name, int checkId)
    {
        fb::Transaction tr = m_att.startTransaction();
        fb::Statement st(
            m_att, tr,
            QStringLiteral("SELECT %1 FROM TBL_CHECK WHERE ID=:ID").arg(QLatin1String(name)));
        st.bind("ID", checkId);
        if (!st.next() || st.row().isNull(0))
            return QString();
        return st.row().toString(0);
    }

    // Declaration order carries dependencies: m_delay is initialised from m_clock, so m_clock must
    // come first, and objects built from others, such as Payment and the dispatcher, are declared
    // after them and so are destroyed before them.
    TestDatabase m_db;
    fb::Attachment m_att;
    TempDir m_dir;
    ScriptedPrompt m_prompt;
    SettableClock m_clock;
    ClockDelay m_delay{m_clock};
    std::unique_ptr<SimRegisters> m_regs;
    std::unique_ptr<TKPObject> m_kkm;
    std::unique_ptr<TfrmAssortiment> m_stock;
    std::unique_ptr<TfrmCheck> m_window;
    WindowPaymentHost m_host;
    std::unique_ptr<Payment> m_payment;
    std::unique_ptr<HotKeyDispatcher> m_keys;
    bool m_paid = false;
};

// Analgin scanned twice and Iod once must leave two grid rows: 2 × 100.00 + 55.50 = 255.50, the
// total the window, the register and TBL_CHECK must all show.
TEST_P(PaymentWindowTest, ScannedCheckPaidWithF12IsPrintedAndRecorded)
{
    const KindCase &c = GetParam();
    scan(kAnalginEan);
    scan(kIodEan);
    scan(kAnalginEan);
    ASSERT_EQ(m_window->DBGridEhCheck->model()->rowCount(), 2);
    EXPECT_EQ(m_window->lblSummCheck->text(), QStringLiteral("255.50"));
    const int checkId = m_window->check().checkId();
    // Only what the payment itself prompts from here on is seen by printedSales and by the failure
    // message.
    m_prompt.clear();

    ASSERT_TRUE(pressF12());
    // On failure, prints the host log and the prompt texts, which hold the payment's own account
    // of what went wrong.
    EXPECT_TRUE(m_paid) << m_host.logLines.join(u'\n').toStdString() << "\n"
                        << m_prompt.texts().join(u'\n').toStdString();

    const QList<Printed> sales = printedSales(c.kind, *m_regs, m_prompt);
    ASSERT_EQ(sales.size(), 1);
    const Printed &r = sales.first();
    // The second Analgin scan must merge into the first line as quantity 2 rather than add a third
    // line.
    EXPECT_EQ(r.lines, (QList<PrintedLine>{{"Анальгин табл.", "100.00", "2"},
                                           {"Йод 5% р-р", "55.50", "1"}}));
    EXPECT_EQ(r.total, QStringLiteral("255.50"));

    EXPECT_EQ(column("STATE_CHECK", checkId), QStringLiteral("3"));
    EXPECT_EQ(column("SUM_CHECK", checkId), QStringLiteral("255.50"));
    EXPECT_EQ(column("NUM_KKM", checkId), QLatin1String(c.numKkm));
    EXPECT_EQ(column("NUM_FN", checkId), QLatin1String(c.numFn));
    // Kind 0 numbers no documents, so DOC_NUM must read 0; simulated kinds must store the
    // journal's positive document number.
    if (c.kind == 0) {
        EXPECT_EQ(column("DOC_NUM", checkId), QStringLiteral("0"));
    } else {
        EXPECT_GT(r.documentNumber, 0);
        EXPECT_EQ(column("DOC_NUM", checkId), QString::number(r.documentNumber));
    }
    if (c.fpd) {
        EXPECT_EQ(column("FPD", checkId), QLatin1String(c.fpd));
    } else {
        EXPECT_FALSE(r.fiscalSign.isEmpty());
        EXPECT_EQ(column("FPD", checkId), r.fiscalSign);
    }
    // A completed sale leaves no rows in TBL_CHECK_PRINTING.
    EXPECT_EQ(StockTestDb(m_att).scalar(QStringLiteral("SELECT COUNT(*) FROM TBL_CHECK_PRINTING")),
              0);
    // the window is ready for the next customer
    EXPECT_FALSE(m_window->hasOpenCheck());
    EXPECT_EQ(m_window->DBGridEhCheck->model()->rowCount(), 0);
    // A second F12 with no open check must go untaken, and thanks stays at 1 for the single sale.
    EXPECT_FALSE(pressF12()) << "F12 without a check does nothing";
    EXPECT_EQ(m_host.thanks, 1);
}

// Names the instances kind0 to kind4 from the kind field, so a failure shows which register kind
// broke.
INSTANTIATE_TEST_SUITE_P(EveryRegisterKind, PaymentWindowTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<KindCase> &i) {
                             return "kind" + std::to_string(i.param.kind);
                         });

} // namespace
