/*
 * Lists deferred checks from ReservedList in gridDocs and the selected check's lines in
 * gridTovars, and reads both again when the client type or the current row changes. FormShow
 * restores the grid layouts and the stored lines-panel height on the first show only, then rereads
 * the list and reports its size. The stored height waits in m_pendingHeight until the splitter is
 * visible and taller than it. The database reads and take-backs run inside guarded, which logs and
 * shows an fb::Error instead of letting it escape. The destructor saves the height and the layouts
 * only if the window was ever shown.
 */
#include "TfrmReserved.h"

#include "RowsTableModel.h"

#include "common/Prompt.h"
#include "data/ParamsStore.h"
#include "data/fb/Fb.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaMethod>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Serves as the object name and as the key under which both grids' layouts are restored and saved.
const QString kWindowClass = QStringLiteral("TfrmReserved");
// Stored under the per-computer item from heightItem, so each computer keeps its own panel height.
const QString kHeightParam = QStringLiteral("Высота списка товаров");

} // namespace

TfrmReserved::TfrmReserved(fb::Attachment &att, Prompt &prompt, ParamsStore *params,
                           QString computerName, Links links, QWidget *parent)
    : QWidget(parent), m_att(att), m_prompt(prompt), m_params(params),
      m_computerName(std::move(computerName)), m_links(std::move(links)), m_list(att)
{
    setObjectName(kWindowClass);
    setWindowTitle(QStringLiteral("Отложенные чеки"));
    // Rows are positional, so the lists built in reopenList must keep this column order.
    m_docsModel = new RowsTableModel(
        {{QStringLiteral("ID"), QStringLiteral("Номер чека"), true},
         {QStringLiteral("USERNAME"), QStringLiteral("Пользователь")},
         {QStringLiteral("DT_RESERVATION"), QStringLiteral("Отложен")},
         {QStringLiteral("SUM_WITH_DISCOUNT"), QStringLiteral("Сумма чека"), true},
         {QStringLiteral("NAME_CLIENT"), QStringLiteral("Клиент")}},
        this);
    // selectionChanged builds each line's values in exactly this column order.
    m_linesModel = new RowsTableModel(
        {{QStringLiteral("TRADE_NAME"), QStringLiteral("Наименование")},
         {QStringLiteral("FABR_NAME"), QStringLiteral("Производитель")},
         {QStringLiteral("QNT_SALE"), QStringLiteral("Кол-во"), true},
         {QStringLiteral("PRICE_SALE"), QStringLiteral("Цена"), true},
         {QStringLiteral("SUM_LINE"), QStringLiteral("Сумма"), true},
         {QStringLiteral("DISCOUNT_PROC"), QStringLiteral("Скидка|Процент (%)"), true},
         {QStringLiteral("DISCOUNT_SUM"), QStringLiteral("Скидка|Сумма"), true},
         {QStringLiteral("PRICE_WITH_DISCOUNT"), QStringLiteral("Цена со скидкой"), true},
         {QStringLiteral("SUM_WITH_DISCOUNT"), QStringLiteral("Сумма со скидкой"), true}},
        this);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Клиенты:"), this));
    cmbTypeClient = new QComboBox(this);
    cmbTypeClient->setObjectName(QStringLiteral("cmbTypeClient"));
    // The item order matters: reopenList passes currentIndex() - 1, so "<Все клиенты>" sends -1
    // and the other three items send 0, 1 and 2.
    cmbTypeClient->addItems({QStringLiteral("<Все клиенты>"), QStringLiteral("Сотрудники"),
                             QStringLiteral("Частные лица"), QStringLiteral("Организации")});
    top->addWidget(cmbTypeClient);
    top->addStretch();
    btnToCheck = new QPushButton(QStringLiteral("В чек"), this);
    btnToCheck->setObjectName(QStringLiteral("btnToCheck"));
    btnPay = new QPushButton(QStringLiteral("Оплатить"), this);
    btnPay->setObjectName(QStringLiteral("btnPay"));
    top->addWidget(btnToCheck);
    top->addWidget(btnPay);

    gridDocs = m_docsModel->makeGrid(QStringLiteral("gridDocs"), this);
    gridTovars = m_linesModel->makeGrid(QStringLiteral("gridTovars"), this);
    splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(gridDocs);
    splitter->addWidget(gridTovars);
    // Extra height goes to the checks grid, while the lines panel keeps the size that
    // m_pendingHeight sets.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    // The splitter's Resize and Show events reach eventFilter, which is where a pending height
    // finally gets applied.
    splitter->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    btnToCheck->setEnabled(false);
    btnPay->setEnabled(false);
    connect(cmbTypeClient, &QComboBox::currentIndexChanged, this, [this] { reopenList(); });
    connect(btnToCheck, &QPushButton::clicked, this, &TfrmReserved::btnToCheckClick);
    connect(btnPay, &QPushButton::clicked, this, &TfrmReserved::btnPayClick);
    connect(gridDocs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { selectionChanged(); });
    connect(gridDocs, &QTableView::doubleClicked, this, [this] { gridDblClick(); });
}

TfrmReserved::~TfrmReserved()
{
    // Saving only after a show keeps a window that was never displayed from overwriting the stored
    // height.
    if (m_shown)
        saveState();
}

QString TfrmReserved::heightItem() const
{
    return QStringLiteral("Reserved_") + m_computerName;
}

void TfrmReserved::FormShow()
{
    // Layouts and height are read once; later shows only reread the list.
    if (!m_shown) {
        if (m_links.restoreGridLayout) {
            m_links.restoreGridLayout(kWindowClass, gridDocs);
            m_links.restoreGridLayout(kWindowClass, gridTovars);
        }
        int height = DefaultLinesHeight;
        if (m_params) {
            bool ok = false;
            const int stored =
                m_params->read(heightItem(), kHeightParam, QString::number(DefaultLinesHeight))
                    .toInt(&ok);
            // A missing, non-numeric or non-positive value keeps the default of 250; "0", for
            // example, parses but fails stored > 0.
            if (ok && stored > 0)
                height = stored;
        }
        m_pendingHeight = height;
        // This may do nothing yet if the splitter is not laid out; eventFilter tries again later.
        applyLinesHeight();
        m_shown = true;
    }
    // The count is sent after the reread, so it matches the rows listed.
    reopenList();
    if (m_links.reserveCount)
        m_links.reserveCount(int(m_checks.size()));
}

void TfrmReserved::applyLinesHeight()
{
    // For example, a 600-pixel splitter with 250 pending becomes 350 and 250. The pending value is
    // then cleared, so later resizes leave the user's split alone.
    if (m_pendingHeight <= 0 || !splitter->isVisible() || splitter->height() <= m_pendingHeight)
        return;
    splitter->setSizes({splitter->height() - m_pendingHeight, m_pendingHeight});
    m_pendingHeight = 0;
}

bool TfrmReserved::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == splitter && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        applyLinesHeight();
    return QWidget::eventFilter(watched, event);
}

int TfrmReserved::linesPanelHeight() const
{
    // While the height is still pending, that value is saved instead of the splitter's unsettled
    // sizes.
    if (m_pendingHeight > 0)
        return m_pendingHeight;

    const QList<int> sizes = splitter->sizes();
    // Falls back to the default unless the splitter reports exactly two sizes.
    return sizes.size() == 2 ? sizes.at(1) : DefaultLinesHeight;
}

void TfrmReserved::saveState()
{
    // at destruction: a failure here must not take the program down
    try {
        if (m_params)
            m_params->write(heightItem(), kHeightParam, QString::number(linesPanelHeight()));
        if (m_links.saveGridLayout) {
            m_links.saveGridLayout(kWindowClass, gridDocs);
            m_links.saveGridLayout(kWindowClass, gridTovars);
        }
    } catch (const std::exception &e) {
        log(QStringLiteral("\terr: настройки окна отложенных чеков не сохранены - %1")
                .arg(QString::fromUtf8(e.what())));
    }
}

void TfrmReserved::reopenList()
{
    // Remembers the check by id, not by row, so it can be selected again even if the order or
    // contents change.
    const int keep = selectedCheckId();
    const int current = m_links.currentCheckId ? m_links.currentCheckId() : 0;
    std::vector<ReservedCheck> checks;
    // A failed read leaves an empty list; guarded has already shown the error.
    if (!guarded([&] { checks = m_list.checks(current, cmbTypeClient->currentIndex() - 1); }))
        checks.clear();
    m_checks = std::move(checks);
    std::vector<QList<QVariant>> rows;
    int row = 0;
    // row starts at 0, so if the remembered check is gone, the first check becomes current.
    for (size_t i = 0; i < m_checks.size(); ++i) {
        const ReservedCheck &c = m_checks[i];
        rows.push_back(
            {c.id, c.userName, c.dtReservation, c.sumWithDiscount.toString(), c.nameClient});
        if (c.id == keep)
            row = int(i);
    }
    m_docsModel->setRows(std::move(rows));
    // With no checks, no row is current, and selectionChanged clears the lines and disables both
    // buttons.
    if (!m_checks.empty())
        gridDocs->setCurrentIndex(m_docsModel->index(row, 0));
    // Called directly so the lines are read again even when the current row did not change.
    selectionChanged();
}

const ReservedCheck *TfrmReserved::selected() const
{
    const int row = gridDocs->currentIndex().row();
    // Returns nullptr for an absent or stale current index, for example -1 on an empty grid.
    if (row < 0 || row >= int(m_checks.size()))
        return nullptr;
    return &m_checks[size_t(row)];
}

int TfrmReserved::selectedCheckId() const
{
    const ReservedCheck *c = selected();
    return c ? c->id : 0;
}

void TfrmReserved::selectionChanged()
{
    const ReservedCheck *c = selected();
    // Clearing first means a failed read shows no lines rather than the previous check's lines.
    m_lines.clear();
    if (c) {
        const int id = c->id;
        guarded([&] { m_lines = m_list.lines(id); });
    }
    std::vector<QList<QVariant>> rows;
    for (const ReservedLine &l : m_lines)
        rows.push_back({l.tradeName, l.fabrName, Decimal<3>::from(l.qntSale).toString(),
                        l.priceSale.toString(), l.sumLine.toString(), l.discountProc.toString(),
                        l.discountSum.toString(), l.priceWithDiscount.toString(),
                        l.sumWithDiscount.toString()});
    m_linesModel->setRows(std::move(rows));
    // a staff member's check is paid at once or invoiced, never edited
    btnToCheck->setEnabled(c && c->typeClient != ReservedList::Employee);
    // With a selection, exactly one button is on: "Оплатить" for a staff member's check and "В
    // чек" for any other. With no selection, both are off.
    btnPay->setEnabled(c && !btnToCheck->isEnabled());
}

bool TfrmReserved::invoiceEnabled() const
{
    // A missing invoiceAllowed link counts as not allowed.
    return selected() && m_links.invoiceAllowed && m_links.invoiceAllowed();
}

bool TfrmReserved::takeBack(int checkId)
{
    bool taken = false;
    // On a database error, the only message shown is guarded's.
    if (!guarded([&] { taken = m_list.takeBack(checkId); }))
        return false;
    // A false result is reported as the check being taken by another terminal, and the list is
    // reread so the stale row disappears.
    if (!taken) {
        log(QStringLiteral("Отложенный чек %1 уже взят другой кассой").arg(checkId));
        m_prompt.warning(QStringLiteral("Отложенный чек %1 уже взяли на другой кассе (в чек, в "
                                        "оплату или в накладную). Список обновлён.")
                             .arg(checkId));
        reopenList();
        return false;
    }
    log(QStringLiteral("Чек %1 взят из отложенных в чек").arg(checkId));
    // The check is shown in the check window first, then the exchange runs once, and the final
    // reread drops the taken check from the list.
    if (m_links.showInCheck)
        m_links.showInCheck(checkId);
    if (m_links.runExchange)
        m_links.runExchange();
    reopenList();
    return true;
}

void TfrmReserved::btnToCheckClick()
{
    const ReservedCheck *c = selected();
    // This repeats the button's rule for callers such as gridDblClick.
    if (!c || !btnToCheck->isEnabled())
        return;
    takeBack(c->id);
}

void TfrmReserved::btnPayClick()
{
    const ReservedCheck *c = selected();
    if (!c || !btnPay->isEnabled())
        return;
    // The id is copied because reopenList inside takeBack replaces m_checks, which would leave c
    // dangling.
    const int id = c->id;
    const QString text =
        QStringLiteral("Вы уверены, что хотите оплатить товар на сумму %1 руб., на сотрудника "
                       "%2?\n\nНажатие на кнопку «Да» приведет к  распечатке чека. Если вы не "
                       "хотите оплачивать, нажмите «Нет».")
            .arg(c->sumWithDiscount.toString(), c->nameClient);
    // Only an explicit Yes goes on to the take-back and payment.
    if (m_prompt.message(Prompt::applicationTitle(), text, Prompt::Icon::Question,
                         Prompt::Yes | Prompt::No, Prompt::Yes) != Prompt::Yes)
        return;
    // Payment runs only after the check is actually in the check window.
    if (takeBack(id) && m_links.payCheck)
        m_links.payCheck();
}

void TfrmReserved::toInvoice()
{
    const ReservedCheck *c = selected();
    if (!c || !invoiceEnabled())
        return;
    // When nothing is connected to invoiceRequested, the user is told invoicing is unavailable and
    // nothing is logged.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TfrmReserved::invoiceRequested))) {
        m_prompt.info(QStringLiteral("Выписка расходной накладной из отложенного чека пока "
                                     "недоступна."));
        return;
    }
    log(QStringLiteral("Чек %1 передан в расходную накладную").arg(c->id));
    emit invoiceRequested(c->id);
}

void TfrmReserved::gridDblClick()
{
    // "В чек" comes first. A staff member's check goes to the invoice if that is allowed;
    // otherwise a double-click does nothing.
    if (btnToCheck->isEnabled())
        btnToCheckClick();
    else if (invoiceEnabled())
        toInvoice();
}

bool TfrmReserved::guarded(const std::function<void()> &step)
{
    // Only fb::Error is caught; any other exception reaches the caller.
    try {
        step();
        return true;
    } catch (const fb::Error &e) {
        log(QStringLiteral("\terr: %1").arg(e.text()));
        m_prompt.error(e.text());
        return false;
    }
}

void TfrmReserved::log(const QString &line)
{
    if (m_links.log)
        m_links.log(line);
}
