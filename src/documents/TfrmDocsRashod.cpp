// The sold checks and the cash orders of the documents window.
#include "TfrmDocs.h"

#include "DocsGrid.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/fb/Fb.h"
#include "printing/ReportEngine.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using DocsGrid::Column;
using DocsGrid::Kind;

// Columns of the check list. Each entry pairs a query field with its header caption and, where one
// is given, the kind DocsGrid formats it by. TYPE_PAY is read by loadChecks for the return button
// but is not among these columns, so the check query must return it beside them.
std::vector<Column> checkColumns()
{
    return {{QStringLiteral("ID"), QStringLiteral("Чек|Номер"), Kind::Int},
            {QStringLiteral("DT_CLOSED"), QStringLiteral("Чек|Дата"), Kind::DateTime},
            {QStringLiteral("STATE_CHECK"), QStringLiteral("Статус")},
            {QStringLiteral("SUM_CHECK"), QStringLiteral("Сумма"), Kind::Money},
            {QStringLiteral("POSITIONS_IN_CHECK"), QStringLiteral("Позиций"), Kind::Int},
            {QStringLiteral("SUM_DISCOUNT_CHECK"), QStringLiteral("Скидка|Сумма"), Kind::Money},
            {QStringLiteral("NAME_PAY"), QStringLiteral("Вид оплаты")},
            {QStringLiteral("USERNAME"), QStringLiteral("Пользователь")},
            {QStringLiteral("NUM_KKM"), QStringLiteral("ККМ")},
            {QStringLiteral("DOC_NUM"), QStringLiteral("Документ ККМ"), Kind::Int}};
}

// Columns of the lines of the current check. printSalesReceipt takes its dataset field names from
// this list by position, so the order here also decides which grid column feeds which report
// field.
std::vector<Column> checkLineColumns()
{
    return {{QStringLiteral("TRADE_NAME"), QStringLiteral("Наименование")},
            {QStringLiteral("FABR_NAME"), QStringLiteral("Производитель")},
            {QStringLiteral("QNT_SALE"), QStringLiteral("Кол-во"), Kind::Quantity},
            {QStringLiteral("PRICE_SALE"), QStringLiteral("Цена"), Kind::Money},
            {QStringLiteral("SUM_SALE"), QStringLiteral("Сумма"), Kind::Money},
            {QStringLiteral("DISCOUNT_PROC"), QStringLiteral("Скидка|%"), Kind::Money},
            {QStringLiteral("DISCOUNT_SUM"), QStringLiteral("Скидка|Сумма"), Kind::Money},
            {QStringLiteral("PRICE_WITH_DISCOUNT"), QStringLiteral("Со скидкой|Цена"), Kind::Money},
            {QStringLiteral("SUM_WITH_DISCOUNT"), QStringLiteral("Со скидкой|Сумма"), Kind::Money}};
}

// Columns of the cash order lists. Only the fourth differs: it is the sender field FROM_NAME for
// the cash-in list and the receiver field TO_NAME for the cash-out list.
std::vector<Column> orderColumns(bool in)
{
    return {{QStringLiteral("NUM_ORDER"), QStringLiteral("Номер")},
            {QStringLiteral("DATA_ORDER"), QStringLiteral("Дата"), Kind::Date},
            {QStringLiteral("SUM_ORDER"), QStringLiteral("Сумма"), Kind::Money},
            {in ? QStringLiteral("FROM_NAME") : QStringLiteral("TO_NAME"),
             in ? QStringLiteral("От кого") : QStringLiteral("Кому")},
            {QStringLiteral("OSNOVANIE"), QStringLiteral("Основание")}};
}

// The lists of this tab are read only.
QTableView *readOnlyGrid(QWidget *parent, const QString &name, QStandardItemModel *model)
{
    QTableView *grid = DocsGrid::makeGrid(parent, name, model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return grid;
}

} // namespace

// Builds the sold checks tab: filter tabs for dates, user and payment kind, a row of buttons, and
// a vertical splitter with the check list above its lines. Every filter control, the returns check
// box included, goes through filterChanged(tabRashod), so whether a change reloads at once is
// decided there and not here.
QWidget *TfrmDocs::buildRashodTab()
{
    auto *page = new QWidget(this);
    tabRashodFilter = DocsGrid::filterTabs(page, dtRashodFrom, dtRashodTo);
    cbUser = DocsGrid::addListTab(tabRashodFilter, QStringLiteral("Пользователь"), 220);
    cbPayKind = DocsGrid::addListTab(tabRashodFilter, QStringLiteral("Вид оплаты"), 220);
    // Each box holds a single "all" entry until fillUserAndPaymentBoxes refills it from the
    // database. checkFilter reads the item data, so an untouched box passes on AllUsers or
    // AllPayments.
    cbUser->addItem(QStringLiteral("<Все пользователи>"), DocsQueries::AllUsers);
    cbPayKind->addItem(QStringLiteral("<Все виды оплат>"), DocsQueries::AllPayments);
    // A filter tab's close button resets that filter through closeFilter. The filter widget is
    // passed in, so the same handler serves either filter row.
    connect(tabRashodFilter, &QTabWidget::tabCloseRequested, this,
            [this](int tab) { closeFilter(tabRashodFilter, tab); });
    for (QDateEdit *box : {dtRashodFrom, dtRashodTo})
        connect(box, &QDateEdit::dateChanged, this, [this] { filterChanged(tabRashod); });
    for (QComboBox *box : {cbUser, cbPayKind})
        connect(box, &QComboBox::currentIndexChanged, this, [this] { filterChanged(tabRashod); });

    chkShowReturns = new QCheckBox(QStringLiteral("Показывать возвраты"), page);
    connect(chkShowReturns, &QCheckBox::toggled, this, [this] { filterChanged(tabRashod); });
    btnRashodRefresh = new QPushButton(QStringLiteral("Обновить"), page);
    btnSalesReceipt = new QPushButton(QStringLiteral("Печать товарного чека"), page);
    btnReturn = new QPushButton(QStringLiteral("Возврат чека"), page);
    btnRashodPrint = DocsGrid::printButton(page);
    connect(btnRashodRefresh, &QPushButton::clicked, this, &TfrmDocs::loadChecks);
    connect(btnSalesReceipt, &QPushButton::clicked, this, &TfrmDocs::printSalesReceipt);
    connect(btnReturn, &QPushButton::clicked, this, &TfrmDocs::btnReturnClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnRashodRefresh);
    buttons->addWidget(btnRashodPrint);
    buttons->addWidget(btnSalesReceipt);
    buttons->addWidget(btnReturn);
    buttons->addWidget(chkShowReturns);
    buttons->addStretch();

    splitRashod = new QSplitter(Qt::Vertical, page);
    gridRashod = readOnlyGrid(splitRashod, QStringLiteral("gridRashod"), m_checks);
    splitRashod->addWidget(gridRashod);
    // gridRashodLines is created here with the splitter as its parent. It is then handed by
    // address, together with tabRashodLines, to buildLinesPanel, which builds the lower pane of
    // splitRashod.
    gridRashodLines = readOnlyGrid(splitRashod, QStringLiteral("gridRashodLines"), m_checkLines);
    splitRashod->addWidget(buildLinesPanel(&tabRashodLines, &gridRashodLines, splitRashod));

    // The delete action hangs on the check list. deleteCheck returns early while the action is
    // disabled, so turning the action off is enough to block deletion.
    actDeleteCheck = DocsGrid::deleteAction(gridRashod);
    connect(actDeleteCheck, &QAction::triggered, this, &TfrmDocs::deleteCheck);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(tabRashodFilter);
    layout->addLayout(buttons);
    layout->addWidget(splitRashod, 1);
    return page;
}

// Builds a cash-in order tab (in true) or a cash-out order tab and stores its date boxes and grid
// in the matching members. The ternary on the left of each assignment picks the member, so one
// function fills both tabs. The refresh button reloads both order lists through loadOrders.
QWidget *TfrmDocs::buildOrdersTab(bool in)
{
    auto *page = new QWidget(this);
    // the date boxes are there as they always were; the lists show every order
    QDateEdit *from = DocsGrid::dateBox(page);
    QDateEdit *to = DocsGrid::dateBox(page);
    (in ? dtInFrom : dtOutFrom) = from;
    (in ? dtInTo : dtOutTo) = to;
    QTableView *grid =
        readOnlyGrid(page, in ? QStringLiteral("gridInOrders") : QStringLiteral("gridOutOrders"),
                     in ? m_inOrders : m_outOrders);
    (in ? gridInOrders : gridOutOrders) = grid;
    auto *refresh = new QPushButton(QStringLiteral("Обновить"), page);
    connect(refresh, &QPushButton::clicked, this, &TfrmDocs::loadOrders);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("с"), page));
    top->addWidget(from);
    top->addWidget(new QLabel(QStringLiteral("по"), page));
    top->addWidget(to);
    top->addWidget(refresh);
    top->addStretch();
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    return page;
}

// Collects the check list filter from the controls. The storage comes from the storage link and is
// 0 when no link is set. A box whose current item carries no data counts as the "all" choice, so
// an empty box still yields a usable filter.
DocsQueries::CheckFilter TfrmDocs::checkFilter() const
{
    DocsQueries::CheckFilter f;
    f.storage = m_links.storage ? m_links.storage() : 0;
    f.from = DocsGrid::dateOf(dtRashodFrom);
    f.to = DocsGrid::dateOf(dtRashodTo);
    f.userId =
        cbUser->currentData().isValid() ? cbUser->currentData().toInt() : DocsQueries::AllUsers;
    f.payKind = cbPayKind->currentData().isValid() ? cbPayKind->currentData().toInt()
                                                   : DocsQueries::AllPayments;
    f.showReturns = chkShowReturns->isChecked();
    return f;
}

void TfrmDocs::fillUserAndPaymentBoxes()
{
    // Both lists are read in one transaction, which is committed before the boxes are touched. A
    // failing query therefore leaves the boxes as they were.
    fb::Transaction tr = m_att.startTransaction();
    const DocsQueries::Table users = DocsQueries::fetch(
        m_att, tr, {QStringLiteral("SELECT ID, USERNAME FROM TBL_USERS ORDER BY USERNAME"), {}});
    const DocsQueries::Table pays = DocsQueries::fetch(
        m_att, tr, {QStringLiteral("SELECT ID, NAME_PAY FROM TBL_TYPES_PAY ORDER BY ID"), {}});
    tr.commit();
    cbUser->clear();
    cbUser->addItem(QStringLiteral("<Все пользователи>"), DocsQueries::AllUsers);
    for (const auto &row : users.rows)
        cbUser->addItem(DocsGrid::text(row[1], Kind::Text), int(std::get<int64_t>(row[0])));
    cbPayKind->clear();
    cbPayKind->addItem(QStringLiteral("<Все виды оплат>"), DocsQueries::AllPayments);
    // Two pseudo entries follow the "all" item, one for documents with the register and one for
    // documents without it. Their values, WithRegister and WithoutRegister, go into payKind just
    // like a real payment ID.
    cbPayKind->addItem(QStringLiteral("[Документы по кассе]"), DocsQueries::WithRegister);
    cbPayKind->addItem(QStringLiteral("[Документы без кассы]"), DocsQueries::WithoutRegister);
    for (const auto &row : pays.rows)
        cbPayKind->addItem(DocsGrid::text(row[1], Kind::Text), int(std::get<int64_t>(row[0])));
}

// Reloads the check list for the current filter and keeps the selected check. The check's key is
// taken before the reload and selected again afterwards by DocsGrid::selectKey. The lines are then
// reloaded for whatever row is current, and the filter buttons are updated.
void TfrmDocs::loadChecks()
{
    const int keep = selectedKey(gridRashod);
    guarded([&] {
        fb::Transaction tr = m_att.startTransaction();
        DocsQueries::Table t = DocsQueries::fetch(m_att, tr, DocsQueries::checkList(checkFilter()));
        tr.commit();
        // STATE_CHECK arrives as a number and is replaced by its text from checkStateText before
        // the fill. The status column, and the test in updateReturnButton, therefore work with
        // text, not codes.
        const int state = t.indexOf(QStringLiteral("STATE_CHECK"));
        for (auto &row : t.rows)
            if (const auto *s = std::get_if<int64_t>(&row[size_t(state)]))
                row[size_t(state)] = DocsQueries::checkStateText(int(*s));
        DocsGrid::fill(*m_checks, t, checkColumns());
        // the payment kind decides whether the check can go back
        const int pay = t.indexOf(QStringLiteral("TYPE_PAY"));
        // Three values ride on each row's first cell. UserRole+1 holds the payment kind, or 0 when
        // it is not an integer; UserRole+2 holds the formatted sum; UserRole+3 holds the user
        // name. updateReturnButton, btnReturnClick and printSalesReceipt read them back by row.
        for (int r = 0; r < int(t.rows.size()); ++r) {
            const auto *kind = std::get_if<int64_t>(&t.rows[size_t(r)][size_t(pay)]);
            m_checks->item(r, 0)->setData(kind ? int(*kind) : 0, Qt::UserRole + 1);
            m_checks->item(r, 0)->setData(
                DocsGrid::text(t.rows[size_t(r)][size_t(t.indexOf(QStringLiteral("SUM_CHECK")))],
                               Kind::Money),
                Qt::UserRole + 2);
            m_checks->item(r, 0)->setData(
                DocsGrid::text(t.rows[size_t(r)][size_t(t.indexOf(QStringLiteral("USERNAME")))],
                               Kind::Text),
                Qt::UserRole + 3);
        }
    });
    DocsGrid::selectKey(gridRashod, *m_checks, keep);
    // UniqueConnection stops each reload from adding another copy of this connection, so a row
    // change loads the lines only once.
    connect(gridRashod->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmDocs::loadCheckLines, Qt::UniqueConnection);
    // loadCheckLines is also called directly, because restoring the selection need not change the
    // current row and the lines must match the list just loaded.
    loadCheckLines();
    updateFilterButtons();
}

void TfrmDocs::loadCheckLines()
{
    // The key of the current check is looked up afresh, so the lines and the return button follow
    // the row that is current now.
    const int check = selectedKey(gridRashod);
    guarded([&] {
        fb::Transaction tr = m_att.startTransaction();
        const DocsQueries::Table t = DocsQueries::fetch(m_att, tr, DocsQueries::checkLines(check));
        tr.commit();
        DocsGrid::fill(*m_checkLines, t, checkLineColumns());
    });
    updateReturnButton();
}

void TfrmDocs::updateReturnButton()
{
    // A row counts only if it lies inside the model, which rules out the invalid row -1 once the
    // list is empty. A return needs a current check whose status text is not the one from
    // checkStateText(4) and whose payment kind canReturn accepts. The sales receipt needs only a
    // current check.
    const int row = gridRashod->currentIndex().row();
    const bool has = row >= 0 && row < m_checks->rowCount();
    const int typePay = has ? m_checks->item(row, 0)->data(Qt::UserRole + 1).toInt() : 0;
    const bool returned = has && m_checks->item(row, 2)->text() == DocsQueries::checkStateText(4);
    btnReturn->setEnabled(has && !returned && DocsQueries::canReturn(typePay));
    btnSalesReceipt->setEnabled(has);
}

void TfrmDocs::btnReturnClick()
{
    // The button state is worked out again first, because the list may have changed since it was
    // last set. A click that arrives while the check no longer qualifies does nothing.
    updateReturnButton();
    if (!btnReturn->isEnabled())
        return;
    const int row = gridRashod->currentIndex().row();
    const int check = DocsGrid::keyOf(*m_checks, row);
    const QString sum = m_checks->item(row, 0)->data(Qt::UserRole + 2).toString();
    // Two confirmations come in turn. The first defaults to No and must be answered Yes. The
    // second asks whether the document should be kept, defaults to Yes, and only No goes on. Any
    // other answer stops without changes.
    if (m_prompt.message(
            QStringLiteral("Вопрос"),
            QStringLiteral("Выполнить возврат чека №%1 на сумму %2?").arg(check).arg(sum),
            Prompt::Icon::Question, Prompt::Yes | Prompt::No, Prompt::No) != Prompt::Yes)
        return;
    if (m_prompt.message(
            QStringLiteral("Вопрос"), QStringLiteral("Возможно документ требуется оставить?"),
            Prompt::Icon::Question, Prompt::Yes | Prompt::No, Prompt::Yes) != Prompt::No)
        return;
    // The register is checked after the questions. A missing registerOn link counts as a register
    // that is off.
    if (!m_links.registerOn || !m_links.registerOn()) {
        m_prompt.message(QStringLiteral("Сообщение"),
                         QStringLiteral("Для операции возврата требуется включенная ККМ"),
                         Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
        return;
    }
    // After the return, the search lists are reloaded through the link. The check list is reloaded
    // here too, which also refreshes the return button for the reselected check.
    if (m_links.returnCheck)
        m_links.returnCheck(check);
    if (m_links.searchReload)
        m_links.searchReload();
    loadChecks();
}

// Builds a report source for the sales receipt of the current check, then previews it or prints it
// as the receipt settings say. The organisation details come from the receipt link and the
// pharmacist from the user name kept on the check row. The dataset comes from the lines grid as
// shown, so it holds the lines currently loaded.
void TfrmDocs::printSalesReceipt()
{
    const int row = gridRashod->currentIndex().row();
    const int check = DocsGrid::keyOf(*m_checks, row);
    // Nothing happens without a positive check key, the report engine link and the receipt link.
    if (check <= 0 || !m_links.reportEngine || !m_links.receipt)
        return;
    const TfrmCheck::Receipt r = m_links.receipt();
    ReportSource source;
    source.addVariable(QStringLiteral("Наименование организации"), r.values.orgName);
    source.addVariable(QStringLiteral("Адрес аптеки"), r.values.pointAddress);
    source.addVariable(QStringLiteral("Телефоны организации"), r.values.phoneOrg);
    source.addVariable(QStringLiteral("ИНН организации"), r.values.inn);
    source.addVariable(QStringLiteral("Фармацевт"),
                       m_checks->item(row, 0)->data(Qt::UserRole + 3).toString());
    source.addVariable(QStringLiteral("Номер товарного чека"), QString::number(check));
    QStringList fields;
    for (const Column &c : checkLineColumns())
        fields << c.field;
    ReportSource::Rows rows;
    // Each line is copied cell by cell as text, in grid column order, to match the field names
    // taken from checkLineColumns. The rows are captured by value, so the dataset stays valid
    // after this method returns.
    for (int r2 = 0; r2 < m_checkLines->rowCount(); ++r2) {
        ReportSource::Row line;
        for (int c = 0; c < m_checkLines->columnCount(); ++c)
            line << m_checkLines->item(r2, c)->text();
        rows.push_back(line);
    }
    source.addDataSet(QStringLiteral("Товары в чеке"), fields, [rows] { return rows; });
    if (r.preview)
        m_links.reportEngine->preview(this, r.templatePath, source);
    else
        m_links.reportEngine->print(r.templatePath, source);
}

void TfrmDocs::deleteCheck()
{
    // The action's enabled state gates the deletion, so a disabled action blocks it even when this
    // slot is called directly.
    if (!actDeleteCheck->isEnabled())
        return;
    const int check = selectedKey(gridRashod);
    if (check <= 0)
        return;
    if (!m_prompt.question(QStringLiteral("Удалить чек №%1?").arg(check), QStringLiteral("Вопрос"),
                           Prompt::No))
        return;
    // Only a deletion that went through is logged and followed by the recalculation and the
    // refresh through the links. The check list is reloaded in both cases.
    if (guarded([&] { DocsQueries::deleteCheck(m_att, check); })) {
        if (m_links.log)
            m_links.log(QStringLiteral("Удален чек №%1").arg(check));
        if (m_links.recalcAll)
            m_links.recalcAll();
        if (m_links.refreshAll)
            m_links.refreshAll();
    }
    loadChecks();
}

void TfrmDocs::loadOrders()
{
    // Both lists are filled only after the shared transaction commits, so an error in either query
    // leaves both models as they were.
    guarded([&] {
        fb::Transaction tr = m_att.startTransaction();
        const DocsQueries::Table in = DocsQueries::fetch(m_att, tr, DocsQueries::orders(true));
        const DocsQueries::Table out = DocsQueries::fetch(m_att, tr, DocsQueries::orders(false));
        tr.commit();
        DocsGrid::fill(*m_inOrders, in, orderColumns(true));
        DocsGrid::fill(*m_outOrders, out, orderColumns(false));
    });
}
