/*
 * Exercises the deferred-check list and its window against the fixture's database: the fixture's
 * check model fills a check and deferCheck leaves it in state 2, ReservedList reads such checks
 * and takeBack turns one into state 1, and TfrmReserved turns a selection into calls on its Links
 * callbacks. ReservedTest adds helpers that make clients and deferred checks. TfrmReservedTest
 * records every Links call in m_calls and m_counts, so tests compare exact call sequences. Prompts
 * are scripted, so an answer must be queued before the click that asks. Window settings go to an
 * XML file in a temporary folder, kept under the computer name "APTEKA-1".
 */
#include "CheckFixture.h"

#include "data/ParamsStore.h"
#include "sales/ReservedList.h"
#include "sales/TfrmReserved.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QComboBox>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>

namespace {

class ReservedTest : public CheckFixture
{
protected:
    void SetUp() override
    {
        CheckFixture::SetUp();
        // One default lot that deferred() sells from; a test needing another price replaces it
        // before adding lines.
        m_lot = lot();
    }

    qint64 addClient(const QString &name, int kind)
    {
        // The id comes from the clients generator, and SERVER_ID is offset by 5000, so for id 1
        // the two keys are 1 and 5001 and never coincide.
        const qint64 id =
            scalar(QStringLiteral("SELECT GEN_ID(GEN_TBL_CLIENTS_ID, 1) FROM RDB$DATABASE"));
        StockTestDb(m_att).exec(QStringLiteral("INSERT INTO TBL_CLIENTS (ID, SERVER_ID, "
                                               "NAME_CLIENT, TYPE_CLIENT) VALUES (:ID, :SID, "
                                               ":NAME, :K)"),
                                {{"ID", int64_t(id)},
                                 {"SID", int64_t(id + 5000)}, // the server's key differs
                                 {"NAME", name},
                                 {"K", int64_t(kind)}});
        return id;
    }
    // A deferred check of `units` units for the client (0: none), as "Отложить
    // товар" leaves it.
    int deferred(qint64 client, int units = 1)
    {
        // With units 0 only an empty check is opened, which lets a test see that deferred checks
        // without lines are left out; AddPosition returns an empty string on success.
        if (units > 0)
            EXPECT_EQ(m_model->AddPosition(m_lot, units), QString());
        else
            m_model->OpenNewCheck();
        const int id = m_model->checkId();
        // The client is written straight into the table before deferring; client 0 is what the
        // list shows as "<не указано>" with kind -1.
        StockTestDb(m_att).exec(QStringLiteral("UPDATE TBL_CHECK SET CLIENT_ID=:C WHERE ID=:ID"),
                                {{"C", int64_t(client)}, {"ID", int64_t(id)}});
        m_model->deferCheck();
        return id;
    }
    int stateOf(int checkId)
    {
        return int(scalar(QStringLiteral("SELECT STATE_CHECK FROM TBL_CHECK WHERE ID=:ID"),
                          {{"ID", int64_t(checkId)}}));
    }
    // Keeps the list's order, so comparisons also check the order of the rows.
    static QList<int> ids(const std::vector<ReservedCheck> &checks)
    {
        QList<int> out;
        for (const ReservedCheck &c : checks)
            out << c.id;
        return out;
    }

    int m_lot = 0;
};

// The open check is never listed, nor a deferred check without lines; the
// client-kind filter keeps its kind only ("<Все клиенты>" keeps all).
TEST_F(ReservedTest, ListLeavesOutTheOpenCheckAndEmptyChecksAndFiltersByKind)
{
    const qint64 staff = addClient(QStringLiteral("Петрова"), 0);
    const qint64 person = addClient(QStringLiteral("Сидоров"), 1);
    const qint64 firm = addClient(QStringLiteral("ООО Ромашка"), 2);
    const int staffCheck = deferred(staff);
    const int personCheck = deferred(person);
    const int firmCheck = deferred(firm);
    const int anonymous = deferred(0);
    const int empty = deferred(person, 0);
    ASSERT_EQ(stateOf(empty), 2);

    ReservedList list(m_att);
    struct Case
    {
        int current;
        int typeClient;
        QList<int> listed;
    };
    // current excludes that check id, typeClient keeps one kind; expected ids run newest check
    // first, the reverse of creation order.
    const Case cases[] = {
        {0, ReservedList::AllClients, {anonymous, firmCheck, personCheck, staffCheck}},
        {personCheck, ReservedList::AllClients, {anonymous, firmCheck, staffCheck}},
        {0, 0, {staffCheck}},
        {0, 1, {personCheck}},
        {staffCheck, 0, {}},
        {0, 2, {firmCheck}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " " << c.typeClient);
        EXPECT_EQ(ids(list.checks(c.current, c.typeClient)), c.listed);
    }
    // The newest check is the anonymous one and the oldest the staff one; one unit of the default
    // lot sums to 100.
    const std::vector<ReservedCheck> all = list.checks(0);
    EXPECT_EQ(all.front().nameClient, QStringLiteral("<не указано>"));
    EXPECT_EQ(all.front().typeClient, -1);
    EXPECT_EQ(all.back().nameClient, QStringLiteral("Петрова"));
    EXPECT_EQ(all.back().userName, QString()); // the fixture's user has no row
    EXPECT_EQ(all.back().sumWithDiscount, Money(100));
    // Four, because the empty check is not counted.
    EXPECT_EQ(list.count(), 4);
}

TEST_F(ReservedTest, LinesShowRoundedSums)
{
    LotSpec spec;
    spec.price = Money::fromString(QStringLiteral("33.33"));
    m_lot = lot(spec);
    ASSERT_EQ(m_model->AddPosition(m_lot, 3), QString());
    // Discount is given in hundredths of a percent.
    m_model->applyDiscount(1000); // 10 %
    const int id = m_model->checkId();
    m_model->deferCheck();

    const std::vector<ReservedLine> lines = ReservedList(m_att).lines(id);
    ASSERT_EQ(lines.size(), 1u);
    const ReservedLine &l = lines.front();
    EXPECT_EQ(l.tradeName, QStringLiteral("Анальгин табл."));
    EXPECT_EQ(l.fabrName, QStringLiteral("Фармстандарт"));
    EXPECT_EQ(l.qntSale, Quantity(3));
    EXPECT_EQ(l.sumLine, Money::fromString(QStringLiteral("99.99")));
    // 33.33 less 10 % is 29.997, rounded to 30.00; the discounted sum is 30.00 × 3 = 90.00, not
    // 99.99 less 10 % (89.991).
    EXPECT_EQ(l.priceWithDiscount, Money::fromString(QStringLiteral("30.00")));
    EXPECT_EQ(l.sumWithDiscount, Money::fromString(QStringLiteral("90.00")));
    EXPECT_EQ(l.discountProc, Decimal<2>(10));
}

// Taking a deferred check back while another check is open: the deferred
// one becomes the open check with its discount, the other one is no longer
// shown and stays open (state 1) for the clean-up; a second take finds the
// check gone.
TEST_F(ReservedTest, TakingACheckBackWhileAnotherIsOpen)
{
    ASSERT_EQ(m_model->AddPosition(m_lot, 2), QString());
    // 500 hundredths is the 5 % checked after the take.
    m_model->applyDiscount(500);
    const int waiting = m_model->checkId();
    m_model->deferCheck();
    // With no open check, adding a position opens a new one.
    ASSERT_EQ(m_model->AddPosition(m_lot, 1), QString());
    const int open = m_model->checkId();

    ReservedList list(m_att);
    // Taking back only changes the state; the model must still be told to open the taken check.
    ASSERT_TRUE(list.takeBack(waiting));
    m_model->openTakenCheck(waiting);
    EXPECT_EQ(m_model->checkId(), waiting);
    ASSERT_EQ(m_model->lines().size(), 1u);
    EXPECT_EQ(m_model->lines().front().qntSale, Quantity(2));
    EXPECT_EQ(m_model->discountPercent(), Decimal<2>(5));
    EXPECT_EQ(stateOf(waiting), 1);
    EXPECT_EQ(stateOf(open), 1);
    // Empty: the taken check is state 1 again and the other open check was never deferred.
    EXPECT_TRUE(list.checks(0).empty());

    EXPECT_FALSE(list.takeBack(waiting));
    EXPECT_FALSE(list.takeBack(open)); // an open check is not deferred
}

class TfrmReservedTest : public ReservedTest
{
protected:
    void SetUp() override
    {
        ReservedTest::SetUp();
        // Each callback either answers from the test's state or records its call, so tests can
        // compare the exact sequence the window makes.
        m_links.currentCheckId = [this] { return m_model->checkId(); };
        m_links.showInCheck = [this](int id) {
            m_calls << QStringLiteral("showInCheck %1").arg(id);
            m_model->openTakenCheck(id);
        };
        m_links.payCheck = [this] { m_calls << QStringLiteral("payCheck"); };
        m_links.invoiceAllowed = [this] { return m_invoiceAllowed; };
        m_links.runExchange = [this] { m_calls << QStringLiteral("runExchange"); };
        m_links.reserveCount = [this](int rows) { m_counts << rows; };
        // The XML store must be open before a window reads or writes its settings.
        m_params.openXml();
    }
    std::unique_ptr<TfrmReserved> window()
    {
        // FormShow is called by hand after show; it loads the list and reports the row count
        // through reserveCount.
        auto w = std::make_unique<TfrmReserved>(m_att, m_prompt, &m_params,
                                                QStringLiteral("APTEKA-1"), m_links);
        w->resize(800, 600);
        w->show();
        w->FormShow();
        return w;
    }
    void select(TfrmReserved &w, int checkId)
    {
        // Picks the row by check id; the assertion fails the test if the check is not listed.
        for (size_t i = 0; i < w.checks().size(); ++i)
            if (w.checks()[i].id == checkId)
                w.gridDocs->setCurrentIndex(w.gridDocs->model()->index(int(i), 0));
        ASSERT_EQ(w.selectedCheckId(), checkId);
    }

    TempDir m_dir;
    // Declared after m_dir, so the temporary folder exists when the file path is built.
    ParamsStore m_params{
        m_dir.file(QStringLiteral("regparams.xml")), {}, QStringLiteral("APTEKA-1")};
    ScriptedPrompt m_prompt;
    TfrmReserved::Links m_links;
    bool m_invoiceAllowed = true;
    QStringList m_calls;
    QList<int> m_counts;
};

// A staff member's check can only be paid or double-clicked into an
// invoice; any other check goes back into the check window.
TEST_F(TfrmReservedTest, ButtonsAndDoubleClickByClientKind)
{
    const int staffCheck = deferred(addClient(QStringLiteral("Петрова"), 0));
    const int personCheck = deferred(addClient(QStringLiteral("Сидоров"), 1));
    const int anonymous = deferred(0);
    auto w = window();
    EXPECT_EQ(m_counts, QList<int>{3});

    struct Case
    {
        int check;
        bool toCheck;
        bool invoiceAllowed;
        QString doubleClick; // what the double-click did
    };
    // A staff check never goes to the check window; its double-click invoices only while invoices
    // are allowed, otherwise it does nothing.
    const Case cases[] = {
        {staffCheck, false, true, QStringLiteral("invoice")},
        {staffCheck, false, false, QString()},
        {personCheck, true, true, QStringLiteral("showInCheck %1").arg(personCheck)},
        {anonymous, true, false, QStringLiteral("showInCheck %1").arg(anonymous)},
    };
    QList<int> invoiced;
    QObject::connect(w.get(), &TfrmReserved::invoiceRequested, [&](int id) { invoiced << id; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.check);
        m_invoiceAllowed = c.invoiceAllowed;
        m_calls.clear();
        invoiced.clear();
        select(*w, c.check);
        EXPECT_EQ(w->btnToCheck->isEnabled(), c.toCheck);
        EXPECT_EQ(w->btnPay->isEnabled(), !c.toCheck);
        EXPECT_FALSE(w->lines().empty());
        w->gridDblClick();
        if (c.doubleClick == QLatin1String("invoice")) {
            EXPECT_EQ(invoiced, QList<int>{c.check});
            EXPECT_TRUE(m_calls.isEmpty());
            EXPECT_EQ(stateOf(c.check), 2);
        } else if (c.doubleClick.isEmpty()) {
            EXPECT_TRUE(invoiced.isEmpty());
            EXPECT_TRUE(m_calls.isEmpty());
        } else {
            // The check is shown first, then the exchange runs.
            EXPECT_EQ(m_calls, (QStringList{c.doubleClick, QStringLiteral("runExchange")}));
            EXPECT_EQ(stateOf(c.check), 1);
            // the taken check is the open one now and leaves the list
            EXPECT_EQ(w->selectedCheckId() == c.check, false);
        }
    }
    // None of these cases shows a message.
    EXPECT_TRUE(m_prompt.messages().empty());
}

TEST_F(TfrmReservedTest, InvoiceWithoutTheInvoiceWindowSaysSo)
{
    // No slot is connected to invoiceRequested here, so the window reports that the invoice is not
    // available and the check stays deferred.
    const int staffCheck = deferred(addClient(QStringLiteral("Петрова"), 0));
    auto w = window();
    select(*w, staffCheck);
    w->gridDblClick();
    EXPECT_EQ(m_prompt.texts(), QStringList{QStringLiteral("Выписка расходной накладной из "
                                                           "отложенного чека пока недоступна.")});
    EXPECT_EQ(stateOf(staffCheck), 2);
}

TEST_F(TfrmReservedTest, PayingAStaffCheckAsksFirst)
{
    // Two units at 100 give the 200.00 quoted in the question.
    const int staffCheck = deferred(addClient(QStringLiteral("Петрова"), 0), 2);
    auto w = window();
    select(*w, staffCheck);

    // The answer must be queued before the click that asks.
    m_prompt.queueButton(Prompt::No);
    w->btnPay->click();
    ASSERT_EQ(m_prompt.messages().size(), 1u);
    const ScriptedPrompt::Message &m = m_prompt.messages().front();
    EXPECT_EQ(m.text, QStringLiteral("Вы уверены, что хотите оплатить товар на сумму 200.00 "
                                     "руб., на сотрудника Петрова?\n\nНажатие на кнопку «Да» "
                                     "приведет к  распечатке чека. Если вы не хотите оплачивать, "
                                     "нажмите «Нет»."));
    EXPECT_EQ(m.icon, Prompt::Icon::Question);
    EXPECT_EQ(m.caption, Prompt::applicationTitle());
    EXPECT_TRUE(m_calls.isEmpty());
    EXPECT_EQ(stateOf(staffCheck), 2);

    // After "Да" the check is shown, the exchange runs and only then payCheck is called.
    m_prompt.queueButton(Prompt::Yes);
    w->btnPay->click();
    EXPECT_EQ(m_calls, (QStringList{QStringLiteral("showInCheck %1").arg(staffCheck),
                                    QStringLiteral("runExchange"), QStringLiteral("payCheck")}));
    EXPECT_EQ(stateOf(staffCheck), 1);
}

// Another terminal took the check between the list's reading and the click.
TEST_F(TfrmReservedTest, ACheckTakenElsewhereIsReportedAndLeavesTheList)
{
    const int check = deferred(0);
    auto w = window();
    select(*w, check);
    // A second list on the same database stands for the other terminal taking the check.
    ASSERT_TRUE(ReservedList(m_att).takeBack(check));

    // The failed take shows a message, reloads the list and, with no row left, disables both
    // buttons.
    w->btnToCheck->click();
    EXPECT_TRUE(m_calls.isEmpty());
    ASSERT_EQ(m_prompt.texts().size(), 1);
    EXPECT_TRUE(m_prompt.texts().first().contains(QStringLiteral("уже взяли на другой кассе")));
    EXPECT_TRUE(w->checks().empty());
    EXPECT_FALSE(w->btnToCheck->isEnabled());
    EXPECT_FALSE(w->btnPay->isEnabled());
}

TEST_F(TfrmReservedTest, LinesPanelHeightIsKeptPerComputer)
{
    // Settings are keyed by the form name plus the computer name given to the window.
    const QString item = QStringLiteral("Reserved_APTEKA-1");
    const QString param = QStringLiteral("Высота списка товаров");
    {
        auto w = window();
        EXPECT_EQ(w->linesPanelHeight(), TfrmReserved::DefaultLinesHeight);
        // The second pane is the lines panel; its 180 is saved when the window is destroyed at the
        // end of this block.
        w->splitter->setSizes({300, 180});
    }
    EXPECT_EQ(m_params.read(item, param), QStringLiteral("180"));
    auto w = window();
    EXPECT_EQ(w->linesPanelHeight(), 180);
}

} // namespace
