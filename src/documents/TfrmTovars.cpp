/*
 * Shows the goods page, with two tabs that load data. One is a sales journal filtered by a date
 * range, a name and a finished-goods flag; the other is a catalog filtered by name and an
 * on-balance flag. Each tab is read through GoodsQueries into its own GoodsRowsModel. Date and
 * checkbox changes reload their tab at once, while typing in a search box restarts a single-shot
 * timer that reloads whichever tab is shown when it fires. Each catalog row carries three hidden
 * keys after its shown columns; they let a reload keep the cursor on the same row and let the
 * movement window open for the current item.
 */
#include "TfrmTovars.h"

#include "GoodsRowsModel.h"

#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/fb/Fb.h"
#include "settings/GridAppearance.h"
#include "settings/GridConfigMenu.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <optional>
#include <tuple>

namespace {

// Object name, and the layout key that both grids share.
const char kWindowClass[] = "TfrmTovars";

using F = GoodsRowsModel::Format;
using N = GoodsRowsModel;

// This order must match the order of the values built in LoadSales.
std::vector<GoodsRowsModel::Column> salesColumns()
{
    return {{QStringLiteral("TRADE_NAME"), QStringLiteral("Наименование"), F::Text},
            {QStringLiteral("FABR_NAME"), QStringLiteral("Производитель"), F::Text},
            {QStringLiteral("QNT_SALE"), QStringLiteral("Продано"), F::Quantity},
            {QStringLiteral("QNT_BALANCE"), QStringLiteral("Остаток"), F::Quantity},
            {QStringLiteral("QNT_RESERVED"), QStringLiteral("Резерв"), F::Quantity},
            {QStringLiteral("PRICE_SALE"), QStringLiteral("Цена"), F::Money},
            {QStringLiteral("SUM_SALE"), QStringLiteral("Сумма"), F::Money},
            {QStringLiteral("DT_CHECK"), QStringLiteral("Дата чека"), F::DateTime},
            {QStringLiteral("CHECK_ID"), QStringLiteral("№ чека"), F::Integer}};
}

// This order must match the first twelve values built per row in LoadKartoteka; the three keys
// after them have no column.
std::vector<GoodsRowsModel::Column> kartotekaColumns()
{
    return {{QStringLiteral("TRADE_NAME"), QStringLiteral("Наименование"), F::Text},
            {QStringLiteral("FABR_NAME"), QStringLiteral("Производитель"), F::Text},
            {QStringLiteral("QNT"), QStringLiteral("Количество|Приход"), F::Quantity},
            {QStringLiteral("QNT_BALANCE"), QStringLiteral("Количество|Остаток"), F::Quantity},
            {QStringLiteral("QNT_RESERVED"), QStringLiteral("Количество|Резерв"), F::Quantity},
            {QStringLiteral("MIN_PRICE_DISTR"), QStringLiteral("Цена закупки|Мин."), F::Money},
            {QStringLiteral("MAX_PRICE_DISTR"), QStringLiteral("Цена закупки|Макс."), F::Money},
            {QStringLiteral("MIN_PRICE_ROZN"), QStringLiteral("Цена розничная|Мин."), F::Money},
            {QStringLiteral("MAX_PRICE_ROZN"), QStringLiteral("Цена розничная|Макс."), F::Money},
            {QStringLiteral("FIRST_DATE"), QStringLiteral("Первый приход"), F::Date},
            {QStringLiteral("LAST_DATE"), QStringLiteral("Последний приход"), F::Date},
            {QStringLiteral("CNT"), QStringLiteral("Кол-во приходов"), F::Integer}};
}

} // namespace

TfrmTovars::TfrmTovars(fb::Attachment &att, Prompt &prompt, const Clock &clock, Links links,
                       QWidget *parent)
    : QWidget(parent), m_att(att), m_prompt(prompt), m_clock(clock), m_links(std::move(links))
{
    setObjectName(QString::fromLatin1(kWindowClass));
    setWindowTitle(QStringLiteral("Товары"));
    auto *layout = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    layout->addWidget(PageControl);

    // sales journal
    tsSales = new QWidget;
    auto *salesLayout = new QVBoxLayout(tsSales);
    auto *salesTop = new QHBoxLayout;
    dtpDateFrom = new QDateEdit(tsSales);
    dtpDateTill = new QDateEdit(tsSales);
    for (QDateEdit *d : {dtpDateFrom, dtpDateTill}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        // Both dates start at the clock's today, so the first sales load covers a single day.
        d->setDate(m_clock.today());
    }
    dtpDateFrom->setObjectName(QStringLiteral("dtpDateFrom"));
    dtpDateTill->setObjectName(QStringLiteral("dtpDateTill"));
    edtFindSales = new QLineEdit(tsSales);
    edtFindSales->setObjectName(QStringLiteral("edtFindSales"));
    edtFindSales->setPlaceholderText(QStringLiteral("Поиск по наименованию"));
    cbFinished = new QCheckBox(QStringLiteral("Окончившиеся товары"), tsSales);
    salesTop->addWidget(new QLabel(QStringLiteral("Период с"), tsSales));
    salesTop->addWidget(dtpDateFrom);
    salesTop->addWidget(new QLabel(QStringLiteral("по"), tsSales));
    salesTop->addWidget(dtpDateTill);
    salesTop->addWidget(edtFindSales, 1);
    salesTop->addWidget(cbFinished);
    salesLayout->addLayout(salesTop);
    m_sales = new GoodsRowsModel(salesColumns(), this);
    DBGridEhSales = N::createGrid(tsSales, QStringLiteral("DBGridEhSales"), m_sales);
    DBGridEhSales->setColumnWidth(0, 300);
    salesLayout->addWidget(DBGridEhSales, 1);
    PageControl->addTab(tsSales, QStringLiteral("Продажи"));

    // catalog
    tsKartoteka = new QWidget;
    auto *kartLayout = new QVBoxLayout(tsKartoteka);
    auto *kartTop = new QHBoxLayout;
    edtFindKartoteka = new QLineEdit(tsKartoteka);
    edtFindKartoteka->setObjectName(QStringLiteral("edtFindKartoteka"));
    edtFindKartoteka->setPlaceholderText(QStringLiteral("Поиск по наименованию"));
    // The filter gives Enter and Escape in the catalog search box their own handling.
    edtFindKartoteka->installEventFilter(this);
    cbOnBalance = new QCheckBox(QStringLiteral("В наличии"), tsKartoteka);
    // Checked by default; Escape in the catalog search box checks it again.
    cbOnBalance->setChecked(true);
    kartTop->addWidget(edtFindKartoteka, 1);
    kartTop->addWidget(cbOnBalance);
    kartLayout->addLayout(kartTop);
    m_kartoteka = new GoodsRowsModel(kartotekaColumns(), this);
    DBGridEhKartoteka =
        N::createGrid(tsKartoteka, QStringLiteral("DBGridEhKartoteka"), m_kartoteka);
    DBGridEhKartoteka->setColumnWidth(0, 300);
    DBGridEhKartoteka->setContextMenuPolicy(Qt::CustomContextMenu);
    kartLayout->addWidget(DBGridEhKartoteka, 1);
    PageControl->addTab(tsKartoteka, QStringLiteral("Картотека"));

    // This tab gets no content here, and TimerFindTimer loads nothing for it.
    tsDefectura = new QWidget;
    PageControl->addTab(tsDefectura, QStringLiteral("Ручная дефектура"));

    m_salesConfig = new GridConfigMenu(*DBGridEhSales);
    m_kartotekaConfig = new GridConfigMenu(*DBGridEhKartoteka);

    PopupMenuKartoteka = new QMenu(this);
    MenuItemMoveGoods = PopupMenuKartoteka->addAction(QStringLiteral("Движение товара"));
    MenuItemMoveGoods->setObjectName(QStringLiteral("MenuItemMoveGoods"));

    // The timer is single-shot, so a reload happens only after a pause of FindDelayMs following
    // the last edit.
    TimerFind.setSingleShot(true);
    TimerFind.setInterval(FindDelayMs);
    connect(&TimerFind, &QTimer::timeout, this, &TfrmTovars::TimerFindTimer);
    // typing restarts the timer: the reload waits for the last change
    for (QLineEdit *e : {edtFindSales, edtFindKartoteka})
        connect(e, &QLineEdit::textEdited, this, [this] { TimerFind.start(); });
    // Each date or flag change reloads the sales at once, without waiting for the timer.
    connect(dtpDateFrom, &QDateEdit::dateChanged, this, &TfrmTovars::LoadSales);
    connect(dtpDateTill, &QDateEdit::dateChanged, this, &TfrmTovars::LoadSales);
    connect(cbFinished, &QCheckBox::toggled, this, &TfrmTovars::LoadSales);
    connect(cbOnBalance, &QCheckBox::toggled, this, &TfrmTovars::LoadKartoteka);
    // A double-click and the context-menu item both open the movement of the current row.
    connect(DBGridEhKartoteka, &QTableView::doubleClicked, this,
            &TfrmTovars::MenuItemMoveGoodsClick);
    connect(MenuItemMoveGoods, &QAction::triggered, this, &TfrmTovars::MenuItemMoveGoodsClick);
    connect(DBGridEhKartoteka, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) {
                PopupMenuKartoteka->popup(DBGridEhKartoteka->viewport()->mapToGlobal(at));
            });
}

TfrmTovars::~TfrmTovars() = default;

void TfrmTovars::FormShow()
{
    if (m_links.restoreGridLayout) {
        // Both grids are stored under the same window class.
        m_links.restoreGridLayout(QString::fromLatin1(kWindowClass), DBGridEhSales);
        m_links.restoreGridLayout(QString::fromLatin1(kWindowClass), DBGridEhKartoteka);
    }
    LoadSales();
    LoadKartoteka();
}

void TfrmTovars::FormHide()
{
    // Stopping the timer means no pending search reload runs on the hidden page.
    TimerFind.stop();
    if (m_links.saveGridLayout) {
        m_links.saveGridLayout(QString::fromLatin1(kWindowClass), DBGridEhSales);
        m_links.saveGridLayout(QString::fromLatin1(kWindowClass), DBGridEhKartoteka);
    }
}

// Joins a caption and the query's error text into one error message.
void TfrmTovars::showFailure(const QString &what, const std::exception &e)
{
    m_prompt.error(what + QStringLiteral(":\n") + GoodsQueries::errorText(e));
}

void TfrmTovars::LoadSales()
{
    GoodsQueries::SalesFilter f;
    f.from = dtpDateFrom->date();
    f.till = dtpDateTill->date();
    f.name = edtFindSales->text();
    f.finishedOnly = cbFinished->isChecked();
    std::vector<GoodsQueries::SaleRow> rows;
    try {
        rows = GoodsQueries::loadSales(m_att, f);
    } catch (const std::exception &e) {
        showFailure(QStringLiteral("Не удалось загрузить продажи"), e);
        return;
    }
    std::vector<GoodsRowsModel::Row> out;
    std::vector<QColor> colours;
    out.reserve(rows.size());
    colours.reserve(rows.size());
    for (const auto &r : rows) {
        out.push_back({r.tradeName, r.fabrName, N::number(r.qnt), N::number(r.balance),
                       N::number(r.reserved), N::number(r.price), N::number(r.sum), r.dateCheck,
                       r.checkId});
        // A row whose balance is exactly zero gets the finished colour; other rows get an invalid
        // colour, which is left to the model.
        colours.push_back(r.balance.raw() == 0 ? finishedColour() : QColor());
    }
    m_sales->setRows(std::move(out), std::move(colours));
}

void TfrmTovars::LoadKartoteka()
{
    // A part batch row shares the ids of its item: the packaging tells them apart.
    const QModelIndex before = DBGridEhKartoteka->currentIndex();
    // The hidden keys sit right after the shown columns: tradeNameId at index columnCount, then
    // fabrNameId, then the packaging.
    const int keys = m_kartoteka->columnCount();
    std::optional<std::tuple<int, int, int>> keep;
    if (before.isValid()) {
        const GoodsRowsModel::Row &r = m_kartoteka->row(before.row());
        keep.emplace(r.value(keys).toInt(), r.value(keys + 1).toInt(), r.value(keys + 2).toInt());
    }
    GoodsQueries::CatalogFilter f;
    f.name = edtFindKartoteka->text();
    f.onBalance = cbOnBalance->isChecked();
    std::vector<GoodsQueries::CatalogRow> rows;
    try {
        rows = GoodsQueries::loadCatalog(m_att, f);
    } catch (const std::exception &e) {
        showFailure(QStringLiteral("Не удалось загрузить картотеку"), e);
        return;
    }
    std::vector<GoodsRowsModel::Row> out;
    out.reserve(rows.size());
    int current = -1;
    int sameItem = -1;
    for (const auto &r : rows) {
        // the keys ride behind the shown columns, so a sorted grid keeps them
        out.push_back({r.tradeName, r.fabrName, N::number(r.qnt), N::number(r.balance),
                       N::number(r.reserved), N::number(r.minPriceDistr),
                       N::number(r.maxPriceDistr), N::number(r.minPriceRozn),
                       N::number(r.maxPriceRozn), r.firstDate, r.lastDate, r.count, r.tradeNameId,
                       r.fabrNameId, r.pack});
        // A match on all three keys wins: with (12, 5, 1) kept and rows (12, 5, 10) then (12, 5,
        // 1), the cursor goes to the second row.
        if (keep && current < 0 && std::tuple(r.tradeNameId, r.fabrNameId, r.pack) == *keep)
            current = int(out.size()) - 1;
        // The first row with the same item and maker is remembered for the case where the kept
        // packaging is gone.
        if (keep && sameItem < 0 && r.tradeNameId == std::get<0>(*keep)
            && r.fabrNameId == std::get<1>(*keep))
            sameItem = int(out.size()) - 1;
    }
    // Fallbacks in order: the same item, then the first row, then no selection when the list is
    // empty; with no previous selection, the first row is chosen.
    if (current < 0)
        current = sameItem >= 0 ? sameItem : (out.empty() ? -1 : 0);
    m_kartoteka->setRows(std::move(out));
    if (current >= 0)
        DBGridEhKartoteka->setCurrentIndex(m_kartoteka->index(current, 0));
}

std::pair<int, int> TfrmTovars::currentKartotekaKey() const
{
    const QModelIndex i = DBGridEhKartoteka->currentIndex();
    // Returns {0, 0} when no row is current, and MenuItemMoveGoodsClick then does nothing.
    if (!i.isValid())
        return {0, 0};
    const GoodsRowsModel::Row &r = m_kartoteka->row(i.row());
    const int n = m_kartoteka->columnCount();
    // The packaging is not returned, so the part-batch rows of one item give the same key.
    return {r.value(n).toInt(), r.value(n + 1).toInt()};
}

void TfrmTovars::MenuItemMoveGoodsClick()
{
    const auto [trade, fabr] = currentKartotekaKey();
    // Only the trade name id is passed on.
    if (trade && m_links.showMovement)
        m_links.showMovement(trade);
}

void TfrmTovars::TimerFindTimer()
{
    // Only the tab shown when the timer fires is reloaded; the other tab keeps its rows until its
    // next load.
    if (PageControl->currentWidget() == tsKartoteka)
        LoadKartoteka();
    else if (PageControl->currentWidget() == tsSales)
        LoadSales();
}

bool TfrmTovars::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtFindKartoteka && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter loads at once and cancels the pending timed reload, so the load does not run
            // twice.
            TimerFind.stop();
            LoadKartoteka();
            return true;
        }
        if (key == Qt::Key_Escape) {
            TimerFind.stop();
            edtFindKartoteka->clear();
            // Signals are blocked so that checking the box does not load the catalog once more
            // before the explicit load below.
            const QSignalBlocker block(cbOnBalance);
            cbOnBalance->setChecked(true);
            LoadKartoteka();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
