/*
 * Builds a documents widget with four pages: incoming invoices with their lines, outgoing
 * documents with their lines, and incoming and outgoing orders, each shown as QStandardItemModel
 * grids under filters. Real work waits for FormShow. The first show fills the supplier, user and
 * payment boxes, restores saved choices, sets m_opened and loads every page; until then, filter
 * and page changes only update the filter buttons. Queries run inside guarded(), which shows a
 * busy cursor and turns database and decimal overflow errors into messages. Invoice lines are
 * edited in place and written back one cell at a time. Panel heights and the chosen supplier, user
 * and payment kind are kept per computer name in ParamsStore on hide and on destruction.
 */
#include "TfrmDocs.h"

#include "DocsGrid.h"
#include "InvoiceFile.h"
#include "InvoiceImport.h"
#include "TfrmPosToChangeToDelete.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/ParamsStore.h"
#include "data/fb/Fb.h"
#include "printing/PrintMenu.h"
#include "settings/TUsers.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The key under which the grid layout hooks save and restore this widget's grids.
const QString kWindowClass = QStringLiteral("TfrmDocs");
// Field names in ParamsStore, stored under the per-tab, per-computer item built by paramItem().
const QString kPanelHeight = QStringLiteral("Высота списка товаров");
const QString kSupplier = QStringLiteral("Выбранный поставщик");
// Used when no height is stored, or when a stored one is not in 1..2000.
constexpr int kDefaultHeight = 250;

using DocsGrid::Column;
using DocsGrid::Kind;

// Header titles use '|' between a group and a column name; lineEdited replaces it with a space in
// its messages.
std::vector<Column> invoiceColumns()
{
    return {{QStringLiteral("DATA_DOC"), QStringLiteral("Документ|Дата"), Kind::Date},
            {QStringLiteral("NUM_DOC"), QStringLiteral("Документ|Номер")},
            {QStringLiteral("DISTRIB_NAME"), QStringLiteral("Поставщик|Наименование")},
            {QStringLiteral("DISTRIB_DATA_DOC"), QStringLiteral("Поставщик|Дата"), Kind::Date},
            {QStringLiteral("DISTRIB_NUM_DOC"), QStringLiteral("Поставщик|Номер")},
            {QStringLiteral("SUM_ROZN"), QStringLiteral("Сумма накладной"), Kind::Money}};
}

// lineEdited indexes this list by the model's column number. The order must therefore stay the
// column order of the lines grid, or edits would be parsed and stored as another field.
std::vector<Column> invoiceLineColumns()
{
    return {{QStringLiteral("TRADE_NAME"), QStringLiteral("Товар|Наименование")},
            {QStringLiteral("FABR_NAME"), QStringLiteral("Товар|Производитель")},
            {QStringLiteral("QNT"), QStringLiteral("Количество"), Kind::Quantity, true},
            {QStringLiteral("SERIES_TOVAR"), QStringLiteral("Серия"), Kind::Text, true},
            {QStringLiteral("GDATE"), QStringLiteral("Срок годности"), Kind::Date},
            {QStringLiteral("PRICE_DISTR"), QStringLiteral("Цена|поставщика"), Kind::Money, true},
            {QStringLiteral("PRICE_ROZN"), QStringLiteral("Цена|розничная"), Kind::Money, true},
            {QStringLiteral("QNT_BALANCE"), QStringLiteral("Остаток"), Kind::Quantity},
            {QStringLiteral("QNT_RESERVED"), QStringLiteral("Резерв"), Kind::Quantity},
            {QStringLiteral("SUM_DISTR"), QStringLiteral("Сумма|по поставщику"), Kind::Money},
            {QStringLiteral("SUM_ROZN"), QStringLiteral("Сумма|розничная"), Kind::Money},
            {QStringLiteral("SUM_BALANCE"), QStringLiteral("Сумма|на остатке"), Kind::Money},
            {QStringLiteral("SUM_RESERVED"), QStringLiteral("Сумма|резерва"), Kind::Money},
            {QStringLiteral("SERTIF"), QStringLiteral("Сертификат|Номер"), Kind::Text, true},
            {QStringLiteral("SERTDATE"), QStringLiteral("Сертификат|Дата"), Kind::Date, true},
            {QStringLiteral("SERTORG"), QStringLiteral("Сертификат|Орган"), Kind::Text, true},
            {QStringLiteral("EAN13"), QStringLiteral("Штрих-код"), Kind::Text, true}};
}

// Sets the wait cursor for the object's lifetime and restores it on scope exit, including when an
// exception leaves the scope. It is non-copyable, so each override is pushed and popped exactly
// once.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// The invoice lines are edited in place, typing starts an edit.
constexpr QAbstractItemView::EditTriggers kLineEditTriggers = QAbstractItemView::DoubleClicked |
                                                              QAbstractItemView::EditKeyPressed |
                                                              QAbstractItemView::AnyKeyPressed;

} // namespace

// All six models are parented to this widget. The pages are built before the date boxes are set,
// because the build methods create those boxes.
TfrmDocs::TfrmDocs(fb::Attachment &att, Prompt &prompt, const Clock &clock, ParamsStore *params,
                   QString computerName, DocsLinks links, QWidget *parent)
    : QWidget(parent), m_att(att), m_prompt(prompt), m_clock(clock), m_params(params),
      m_computerName(std::move(computerName)), m_links(std::move(links)),
      m_invoices(new QStandardItemModel(this)), m_invoiceLines(new QStandardItemModel(this)),
      m_checks(new QStandardItemModel(this)), m_checkLines(new QStandardItemModel(this)),
      m_inOrders(new QStandardItemModel(this)), m_outOrders(new QStandardItemModel(this))
{
    setWindowTitle(QStringLiteral("Документы"));
    pcDocs = new QTabWidget(this);
    pcDocs->addTab(buildPrihodTab(), QStringLiteral("Приходные документы"));
    pcDocs->addTab(buildRashodTab(), QStringLiteral("Расходные документы"));
    pcDocs->addTab(buildOrdersTab(true), QStringLiteral("Приходные ордера"));
    pcDocs->addTab(buildOrdersTab(false), QStringLiteral("Расходные ордера"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcDocs);

    // all four date boxes start at today, the reloads held back
    const QDate today = m_clock.today();
    // The Tab values double as page indices of pcDocs, in the order the pages are added above.
    for (QDateEdit *box :
         {dtPrihodFrom, dtPrihodTo, dtRashodFrom, dtRashodTo, dtInFrom, dtInTo, dtOutFrom, dtOutTo})
        box->setDate(today);
    // A page switch reloads only that page, and only after the first show.
    connect(pcDocs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (m_opened)
            filterChanged(Tab(tab));
    });
    // Hides the close buttons of filters that do not restrict anything yet.
    updateFilterButtons();
}

// Nothing is saved if the widget was never shown. The outgoing grids' layouts are saved here;
// FormHide saves only the invoice grids.
TfrmDocs::~TfrmDocs()
{
    if (!m_opened)
        return;
    if (m_links.saveGridLayout)
        for (QTableView *grid : {gridRashod, gridRashodLines})
            m_links.saveGridLayout(kWindowClass, grid);
    saveState();
}

// Wraps the lines grid as the single, closable tab of a new tab widget in split and returns that
// tab widget. splitPrihod must already be assigned, because the prihod flag is found by comparing
// against it.
QWidget *TfrmDocs::buildLinesPanel(QTabWidget **tabs, QTableView **grid, QSplitter *split)
{
    *tabs = new QTabWidget(split);
    (*tabs)->setTabsClosable(true);
    (*tabs)->addTab(*grid, QStringLiteral("Товары"));
    const bool prihod = split == splitPrihod;
    // closing collapses the panel to its tab strip; a click opens it again
    connect(*tabs, &QTabWidget::tabCloseRequested, this, [this, split, prihod] {
        // Only a height above 40 pixels is remembered, so collapsing a panel that already shows
        // just its strip does not overwrite the height a later click restores.
        const int height = split->sizes().value(1);
        if (height > 40)
            (prihod ? m_prihodHeight : m_rashodHeight) = height;
        setPanelHeight(split, 0);
    });
    // A click on the strip reopens the panel only while it is collapsed (40 pixels or less), at
    // the remembered height.
    connect((*tabs)->tabBar(), &QTabBar::tabBarClicked, this, [this, split, prihod] {
        if (split->sizes().value(1) <= 40)
            setPanelHeight(split, prihod ? m_prihodHeight : m_rashodHeight);
    });
    return *tabs;
}

// Height 0 collapses the panel to its tab strip and hides the grid. Otherwise the panel is at
// least the strip's height and the upper grid keeps at least 50. Example: split height 300, height
// 250, strip 26 give total 400, h 250 and sizes {150, 250}.
void TfrmDocs::setPanelHeight(QSplitter *split, int height)
{
    // Any splitter other than splitPrihod is treated as the outgoing one.
    QTabWidget *tabs = split == splitPrihod ? tabPrihodLines : tabRashodLines;
    const int strip = tabs->tabBar()->sizeHint().height() + 2;
    const int total = std::max(split->height(), 400);
    const int h = std::max(height, strip);
    tabs->widget(0)->setVisible(height > 0);
    split->setSizes({std::max(total - h, 50), h});
}

QWidget *TfrmDocs::buildPrihodTab()
{
    auto *page = new QWidget(this);
    tabPrihodFilter = DocsGrid::filterTabs(page, dtPrihodFrom, dtPrihodTo);
    cbSupplier = DocsGrid::addListTab(tabPrihodFilter, QStringLiteral("Поставщик"), 260);
    connect(tabPrihodFilter, &QTabWidget::tabCloseRequested, this,
            [this](int tab) { closeFilter(tabPrihodFilter, tab); });
    // A changed date or supplier reloads the invoices once the widget is open and no reset is in
    // progress; filterChanged decides.
    for (QDateEdit *box : {dtPrihodFrom, dtPrihodTo})
        connect(box, &QDateEdit::dateChanged, this, [this] { filterChanged(tabPrihod); });
    connect(cbSupplier, &QComboBox::currentIndexChanged, this,
            [this] { filterChanged(tabPrihod); });

    btnPrihodRefresh = new QPushButton(QStringLiteral("Обновить"), page);
    btnLoad = new QPushButton(QStringLiteral("Загрузить"), page);
    btnPrihodPrint = DocsGrid::printButton(page);
    connect(btnPrihodRefresh, &QPushButton::clicked, this, &TfrmDocs::loadInvoices);
    connect(btnLoad, &QPushButton::clicked, this, &TfrmDocs::btnLoadClick);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnPrihodRefresh);
    buttons->addWidget(btnLoad);
    buttons->addWidget(btnPrihodPrint);
    buttons->addStretch();

    splitPrihod = new QSplitter(Qt::Vertical, page);
    gridPrihod = DocsGrid::makeGrid(splitPrihod, QStringLiteral("gridPrihod"), m_invoices);
    // The invoice list is read-only; the lines grid is editable until applyRights narrows it.
    gridPrihod->setEditTriggers(QAbstractItemView::NoEditTriggers);
    splitPrihod->addWidget(gridPrihod);
    gridPrihodLines =
        DocsGrid::makeGrid(splitPrihod, QStringLiteral("gridPrihodLines"), m_invoiceLines);
    gridPrihodLines->setEditTriggers(kLineEditTriggers);
    splitPrihod->addWidget(buildLinesPanel(&tabPrihodLines, &gridPrihodLines, splitPrihod));
    // Every cell change reaches lineEdited. That method ignores the changes made while
    // loadInvoiceLines refills the model.
    connect(m_invoiceLines, &QStandardItemModel::itemChanged, this, &TfrmDocs::lineEdited);

    actDeletePrihod = DocsGrid::deleteAction(gridPrihod);
    connect(actDeletePrihod, &QAction::triggered, this, &TfrmDocs::deleteInvoice);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(tabPrihodFilter);
    layout->addLayout(buttons);
    layout->addWidget(splitPrihod, 1);
    return page;
}

// Shows only the permitted document pages. If the current page was hidden, it moves to the first
// page still allowed, with incoming orders as the last choice, since they are not hidden here.
void TfrmDocs::applyRights(const UserRights &rights)
{
    pcDocs->setTabVisible(tabPrihod, rights.EN_PRIHOD_VIEW);
    pcDocs->setTabVisible(tabRashod, rights.EN_RASHOD_VIEW);
    if (!pcDocs->isTabVisible(pcDocs->currentIndex()))
        pcDocs->setCurrentIndex(rights.EN_PRIHOD_VIEW   ? tabPrihod
                                : rights.EN_RASHOD_VIEW ? tabRashod
                                                        : tabInOrders);
    // A read-only grid neither edits its rows nor deletes them (Ctrl+Del).
    gridPrihodLines->setEditTriggers(rights.EN_PRIHOD_EDIT ? kLineEditTriggers
                                                           : QAbstractItemView::NoEditTriggers);
    // deleteInvoice checks this flag too, so a disabled action blocks deletion on any path that
    // reaches that slot.
    actDeletePrihod->setEnabled(rights.EN_PRIHOD_EDIT);
    actDeleteCheck->setEnabled(rights.EN_RASHOD_EDIT);
}

// Replays a scanned code as key presses to whatever control has focus, then sends Return.
void TfrmDocs::codeScanned(const QString &code)
{
    // Each key goes to the control focused at that moment: the first
    // character of a cell opens its editor, which takes the rest.
    auto press = [this](int key, const QString &text) {
        // Keys go only to a focused widget inside this one. As soon as focus leaves it, for
        // example to a message box, the rest of the code is dropped.
        QWidget *focus = QApplication::focusWidget();
        if (!focus || !isAncestorOf(focus))
            return false;
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(focus, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(focus, &up);
        return true;
    };
    // Key code 0 with the character as text, so receivers act on the text alone.
    for (const QChar c : code)
        if (!press(0, QString(c)))
            return;
    press(Qt::Key_Return, QStringLiteral("\r"));
}

// On the first show, m_suppress keeps the box fills and restored choices from starting loads of
// their own. Then the three load calls run with the final filters.
void TfrmDocs::FormShow()
{
    fillPrintMenus();
    m_suppress = true;
    if (!m_opened) {
        guarded([&] {
            fillSupplierBox();
            fillUserAndPaymentBoxes();
        });
        restoreChoices();
    }
    m_opened = true;
    m_suppress = false;
    loadInvoices();
    loadChecks();
    loadOrders();
    // Column widths are set once: first fitted to the contents and clamped to 70..360 (a 500-pixel
    // fit becomes 360), then possibly replaced by a layout stored for this computer.
    if (!m_layoutRestored) {
        // widths from the first rows, unless this computer keeps its own
        for (QTableView *grid : {gridPrihod, gridPrihodLines, gridRashod, gridRashodLines,
                                 gridInOrders, gridOutOrders}) {
            grid->resizeColumnsToContents();
            for (int c = 0; c < grid->model()->columnCount(); ++c)
                grid->setColumnWidth(c, std::clamp(grid->columnWidth(c), 70, 360));
        }
        // Stored layouts exist only for the four document and line grids; the order grids keep
        // their fitted widths.
        if (m_links.restoreGridLayout)
            for (QTableView *grid : {gridPrihod, gridPrihodLines, gridRashod, gridRashodLines})
                m_links.restoreGridLayout(kWindowClass, grid);
        m_layoutRestored = true;
    }
}

// Saves only after a first show. Grid layouts are saved only once they have been restored, so
// fitted widths from an earlier state do not overwrite stored ones.
void TfrmDocs::FormHide()
{
    if (!m_opened)
        return;
    if (m_layoutRestored && m_links.saveGridLayout)
        for (QTableView *grid : {gridPrihod, gridPrihodLines})
            m_links.saveGridLayout(kWindowClass, grid);
    saveState();
}

void TfrmDocs::hideEvent(QHideEvent *event)
{
    FormHide();
    QWidget::hideEvent(event);
}

// Every tab other than incoming counts as outgoing. For example, tabPrihod on a computer named X
// gives "Prihod_X".
QString TfrmDocs::paramItem(Tab tab) const
{
    return (tab == tabPrihod ? QStringLiteral("Prihod_") : QStringLiteral("Rashod_")) +
           m_computerName;
}

// Reads the stored heights and choices inside guarded. If reading fails, the heights keep their
// earlier values and still pass the range check below.
void TfrmDocs::restoreChoices()
{
    if (!m_params)
        return;
    guarded([&] {
        m_prihodHeight =
            m_params->read(paramItem(tabPrihod), kPanelHeight, QString::number(kDefaultHeight))
                .toInt();
        m_rashodHeight =
            m_params->read(paramItem(tabRashod), kPanelHeight, QString::number(kDefaultHeight))
                .toInt();
        const QString supplier =
            m_params->read(paramItem(tabPrihod), kSupplier, DocsQueries::allSuppliers());
        // The supplier is matched by its text and falls back to item 0 (all suppliers) when it is
        // no longer in the list.
        const int s = cbSupplier->findText(supplier);
        cbSupplier->setCurrentIndex(s >= 0 ? s : 0);
        const int user = m_params
                             ->read(paramItem(tabRashod), QStringLiteral("Выбранный пользователь"),
                                    QStringLiteral("-1"))
                             .toInt();
        const int pay =
            m_params->read(paramItem(tabRashod), QStringLiteral("Вид оплаты"), QStringLiteral("-1"))
                .toInt();
        // User and payment kind are matched by item data. The default -1 or an unknown id gives
        // findData -1, which becomes index 0.
        cbUser->setCurrentIndex(std::max(cbUser->findData(user), 0));
        cbPayKind->setCurrentIndex(std::max(cbPayKind->findData(pay), 0));
    });
    // Values out of range become 250. A non-numeric stored text converts to 0, so it gets 250 as
    // well.
    for (int *h : {&m_prihodHeight, &m_rashodHeight})
        if (*h <= 0 || *h > 2000)
            *h = kDefaultHeight;
    setPanelHeight(splitPrihod, m_prihodHeight);
    setPanelHeight(splitRashod, m_rashodHeight);
}

void TfrmDocs::saveState()
{
    if (!m_params)
        return;
    // An open panel's current height replaces the remembered one; a collapsed panel keeps its last
    // open height.
    for (QSplitter *split : {splitPrihod, splitRashod}) {
        const int h = split->sizes().value(1);
        if (h > 40)
            (split == splitPrihod ? m_prihodHeight : m_rashodHeight) = h;
    }
    guarded([&] {
        // All five writes go through one Batch held for this scope.
        ParamsStore::Batch batch(*m_params);
        m_params->write(paramItem(tabPrihod), kPanelHeight, QString::number(m_prihodHeight));
        m_params->write(paramItem(tabRashod), kPanelHeight, QString::number(m_rashodHeight));
        // The supplier is saved as text, to match the findText lookup in restoreChoices. User and
        // payment kind are saved as their data, read back with toInt.
        m_params->write(paramItem(tabPrihod), kSupplier, cbSupplier->currentText());
        m_params->write(paramItem(tabRashod), QStringLiteral("Выбранный пользователь"),
                        cbUser->currentData().toString());
        m_params->write(paramItem(tabRashod), QStringLiteral("Вид оплаты"),
                        cbPayKind->currentData().toString());
    });
}

// Returns true when step finished. fb::Error and DecimalOverflow become messages and give false;
// any other exception passes through to the caller. Because busy lives inside the try block, the
// cursor is restored before any message appears.
bool TfrmDocs::guarded(const std::function<void()> &step)
{
    try {
        BusyCursor busy;
        step();
        return true;
    } catch (const fb::Error &e) {
        m_prompt.error(e.text());
    } catch (const DecimalOverflow &) {
        m_prompt.error(QStringLiteral("Число вне допустимого диапазона."));
    }
    return false;
}

int TfrmDocs::selectedKey(QTableView *grid) const
{
    // Assumes every grid passed in shows a QStandardItemModel. With no current row, the row is -1;
    // callers treat a key of 0 or less as no document.
    const auto *model = static_cast<const QStandardItemModel *>(grid->model());
    return DocsGrid::keyOf(*model, grid->currentIndex().row());
}

// The filter buttons are always updated. Loading waits until the widget is open and no batch of
// resets is running. Both order pages reload through loadOrders.
void TfrmDocs::filterChanged(Tab tab)
{
    updateFilterButtons();
    if (!m_opened || m_suppress)
        return;
    if (tab == tabPrihod)
        loadInvoices();
    else if (tab == tabRashod)
        loadChecks();
    else
        loadOrders();
}

// A filter's close button is shown only while that filter restricts the list. On the incoming
// page, tab 0 is the dates and tab 1 the supplier; on the outgoing page, tab 0 is the dates, tab 1
// the user and any other tab the payment kind.
bool TfrmDocs::filterClosable(QTabWidget *filters, int tab) const
{
    if (filters == tabPrihodFilter) {
        const DocsQueries::InvoiceFilter f = invoiceFilter();
        return tab == 0 ? (f.from || f.to) : f.supplier.has_value();
    }
    const DocsQueries::CheckFilter f = checkFilter();
    if (tab == 0)
        return f.from || f.to;
    if (tab == 1)
        return f.userId > 0;
    return f.payKind != DocsQueries::AllPayments;
}

void TfrmDocs::updateFilterButtons()
{
    for (QTabWidget *filters : {tabPrihodFilter, tabRashodFilter})
        for (int i = 0; i < filters->count(); ++i)
            if (QWidget *button = filters->tabBar()->tabButton(i, QTabBar::RightSide))
                button->setVisible(filterClosable(filters, i));
}

// Resets one filter with reloads held back, then reloads its page once.
void TfrmDocs::closeFilter(QTabWidget *filters, int tab)
{
    const bool prihod = filters == tabPrihodFilter;
    m_suppress = true;
    if (prihod && tab == 0) {
        // the invoice dates go back to today and stay on
        dtPrihodFrom->setDate(m_clock.today());
        dtPrihodTo->setDate(m_clock.today());
    } else if (prihod) {
        cbSupplier->setCurrentIndex(0);
    } else if (tab == 0) {
        // The outgoing dates are cleared, unlike the invoice dates, which go back to today.
        DocsGrid::clearDate(dtRashodFrom);
        DocsGrid::clearDate(dtRashodTo);
    } else if (tab == 1) {
        cbUser->setCurrentIndex(0);
    } else {
        cbPayKind->setCurrentIndex(0);
    }
    m_suppress = false;
    filterChanged(prihod ? tabPrihod : tabRashod);
}

// Item 0 means all suppliers. Item 1 can be the empty name, which gives a supplier that is set but
// empty.
DocsQueries::InvoiceFilter TfrmDocs::invoiceFilter() const
{
    DocsQueries::InvoiceFilter f;
    f.from = DocsGrid::dateOf(dtPrihodFrom);
    f.to = DocsGrid::dateOf(dtPrihodTo);
    if (cbSupplier->currentIndex() > 0)
        f.supplier = cbSupplier->currentText();
    return f;
}

// Rebuilds the supplier list while keeping the current choice by text. The caller's m_suppress
// state is saved and put back, so a call made during a reset does not end that reset early.
void TfrmDocs::fillSupplierBox()
{
    const QString current = cbSupplier->currentText();
    const bool wasSuppressed = m_suppress;
    m_suppress = true;
    cbSupplier->clear();
    cbSupplier->addItem(DocsQueries::allSuppliers());
    fb::Transaction tr = m_att.startTransaction();
    const DocsQueries::Table t = DocsQueries::fetch(m_att, tr, DocsQueries::supplierNames());
    // The transaction is committed right after the fetch, before the rows are read into the box.
    tr.commit();
    // the empty name is there as soon as any document exists
    if (!t.rows.empty())
        cbSupplier->addItem(QString());
    for (const auto &row : t.rows) {
        const QString name = DocsGrid::text(row[0], DocsGrid::Kind::Text);
        if (!name.isEmpty())
            cbSupplier->addItem(name);
    }
    // A null text picks item 0; a text no longer listed gives -1, which max turns into 0.
    const int i = current.isNull() ? 0 : cbSupplier->findText(current);
    cbSupplier->setCurrentIndex(std::max(i, 0));
    m_suppress = wasSuppressed;
}

void TfrmDocs::loadInvoices()
{
    // The selected invoice is remembered by key and selected again after the list is refilled.
    const int keep = selectedKey(gridPrihod);
    guarded([&] {
        fillSupplierBox();
        fb::Transaction tr = m_att.startTransaction();
        const DocsQueries::Table t =
            DocsQueries::fetch(m_att, tr, DocsQueries::invoiceList(invoiceFilter()));
        tr.commit();
        DocsGrid::fill(*m_invoices, t, invoiceColumns());
    });
    DocsGrid::selectKey(gridPrihod, *m_invoices, keep);
    // a move in the list reopens the lines
    connect(gridPrihod->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmDocs::loadInvoiceLines, Qt::UniqueConnection);
    // Called directly as well, because reselecting the same row may not emit currentRowChanged.
    loadInvoiceLines();
    updateFilterButtons();
}

void TfrmDocs::loadInvoiceLines()
{
    const int doc = selectedKey(gridPrihod);
    // Set while the model is refilled, so the itemChanged signals from the refill are not taken as
    // user edits.
    m_fillingLines = true;
    guarded([&] {
        fb::Transaction tr = m_att.startTransaction();
        const DocsQueries::Table t = DocsQueries::fetch(
            m_att, tr, doc > 0 ? DocsQueries::invoiceLines(doc) : DocsQueries::invoiceLines(-1));
        tr.commit();
        DocsGrid::fill(*m_invoiceLines, t, invoiceLineColumns());
        // Each row's first fetched value, when it is an integer, is kept as UserRole data on the
        // row's first cell.
        for (int r = 0; r < int(t.rows.size()); ++r)
            if (const auto *id = std::get_if<int64_t>(&t.rows[size_t(r)][0]))
                m_invoiceLines->item(r, 0)->setData(int(*id), Qt::UserRole);
    });
    m_fillingLines = false;
}

void TfrmDocs::lineEdited(QStandardItem *item)
{
    // Skips changes made by loadInvoiceLines and null items.
    if (m_fillingLines || !item)
        return;
    const Column column = invoiceLineColumns()[size_t(item->column())];
    const int lineId = DocsGrid::keyOf(*m_invoiceLines, item->row());
    const QString text = item->text().trimmed();
    fb::Value value = fb::Null{};
    bool ok = true;
    // Parses the cell by its column kind. Negative money or quantities are rejected. Empty money
    // and date cells are stored as NULL, while an empty quantity still goes through
    // Quantity::fromString. Text is stored trimmed, and any other kind stays NULL.
    if (column.kind == Kind::Money && !text.isEmpty()) {
        const Money m = Money::fromString(text, &ok);
        ok = ok && m >= Money();
        value = fb::ScaledInt{m.raw(), 2};
    } else if (column.kind == Kind::Quantity) {
        const Quantity q = Quantity::fromString(text, &ok);
        ok = ok && q >= Quantity();
        value = fb::ScaledInt{q.raw(), 4};
    } else if (column.kind == Kind::Date && !text.isEmpty()) {
        const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
        ok = d.isValid();
        value = d;
    } else if (column.kind == Kind::Text) {
        value = text;
    }
    // A rejected value is reported and the lines are reloaded, which drops the typed text from the
    // grid.
    if (!ok) {
        m_prompt.warning(
            QStringLiteral("Неверное значение \"%1\" в колонке \"%2\".")
                .arg(text, QString(column.title).replace(QLatin1Char('|'), QLatin1Char(' '))));
        loadInvoiceLines();
        return;
    }
    // The lines are reloaded below even when this write fails, so the grid shows what the database
    // holds.
    guarded([&] { DocsQueries::updateLine(m_att, lineId, column.field, value); });
    // the computed sums follow the edit; the cursor stays on the cell
    const QModelIndex at = gridPrihodLines->currentIndex();
    // Queued, so the reload runs after this itemChanged handler returns, instead of rebuilding the
    // model while its signal is still being delivered. The current row and column are selected
    // again afterwards.
    QMetaObject::invokeMethod(
        this,
        [this, at] {
            loadInvoiceLines();
            gridPrihodLines->setCurrentIndex(m_invoiceLines->index(at.row(), at.column()));
        },
        Qt::QueuedConnection);
}

void TfrmDocs::btnLoadClick()
{
    // Builds a length check for inputChecked. An empty string accepts the text; otherwise the
    // message names the limit.
    auto width = [](int max) {
        return [max](const QString &t) {
            return t.size() > max ? QStringLiteral("Не более %1 знаков.").arg(max) : QString();
        };
    };
    const std::optional<QString> number = m_prompt.inputChecked(
        QStringLiteral("Номер накладной"), QStringLiteral("Введите номер накладной"), QString(),
        width(InvoiceImport::NumberWidth));
    // A cancelled or blank answer at any of the three prompts ends the import silently.
    if (!number || number->trimmed().isEmpty())
        return;
    const std::optional<QString> supplier =
        m_prompt.inputChecked(QStringLiteral("Поставщик"), QStringLiteral("Введите поставщика"),
                              QString(), width(InvoiceImport::SupplierWidth));
    if (!supplier || supplier->trimmed().isEmpty())
        return;
    const QString path =
        m_prompt.chooseFile(QStringLiteral("Загрузить накладную"), QString(),
                            QStringLiteral("Накладные (*.csv);;Все файлы (*)"), false);
    if (path.isEmpty())
        return;
    InvoiceFile file;
    if (!file.load(path)) {
        m_prompt.warning(file.error());
        return;
    }
    InvoiceImport::Result result;
    {
        // The busy cursor covers only the import, so it is restored before any message is shown.
        BusyCursor busy;
        result = InvoiceImport(m_att, m_clock).run(file, *number, *supplier);
    }
    if (!result.ok) {
        m_prompt.error(result.error);
        return;
    }
    if (m_links.log)
        m_links.log(
            QStringLiteral("Загружена накладная №%1 из файла %2").arg(result.documentId).arg(path));
    loadInvoices();
    // The imported document is selected once the refreshed list contains it.
    for (int r = 0; r < m_invoices->rowCount(); ++r)
        if (DocsGrid::keyOf(*m_invoices, r) == result.documentId)
            gridPrihod->setCurrentIndex(m_invoices->index(r, 0));
    // Any line that could not be parsed, read or that was cut switches the summary from
    // information to warning.
    if (file.unparsedCount() > 0 || !file.unreadableLines().isEmpty() || !file.cutLines().isEmpty())
        m_prompt.warning(InvoiceImport::summary(file, result));
    else
        m_prompt.info(InvoiceImport::summary(file, result));
}

void TfrmDocs::deleteInvoice()
{
    // Deletion is possible only while the action is enabled, whatever path reaches this slot.
    if (!actDeletePrihod->isEnabled())
        return;
    const int doc = selectedKey(gridPrihod);
    if (doc <= 0)
        return;
    // Column 1 is the document number, per invoiceColumns.
    const QString num = m_invoices->item(gridPrihod->currentIndex().row(), 1)->text();
    if (!m_prompt.question(QStringLiteral("Удалить накладную №%1?").arg(num),
                           QStringLiteral("Вопрос"), Prompt::No))
        return;
    // Starts as Refused. If the query itself fails, guarded shows the error and the method returns
    // without reloading.
    DocsQueries::Deletion outcome = DocsQueries::Deletion::Refused;
    if (!guarded([&] { outcome = DocsQueries::deleteInvoice(m_att, doc); }))
        return;
    bool deleted = outcome == DocsQueries::Deletion::Deleted;
    // Busy leaves the invoice in place. Refused opens TfrmPosToChangeToDelete, and the invoice
    // counts as deleted only if that dialog ran without an error and reports it.
    if (outcome == DocsQueries::Deletion::Busy) {
        m_prompt.warning(QStringLiteral("Товар этой накладной сейчас продается на другом рабочем "
                                        "месте: накладная не удалена. Повторите позже."));
    } else if (outcome == DocsQueries::Deletion::Refused) {
        bool ok = guarded([&] {
            TfrmPosToChangeToDelete dialog(m_att, m_prompt, m_links.chooseBatch, doc, this);
            dialog.exec();
            deleted = dialog.deleted();
        });
        deleted = ok && deleted;
    }
    // Only a real deletion is logged and triggers the full recalculation hook.
    if (deleted) {
        if (m_links.log)
            m_links.log(QStringLiteral("Удалена приходная накладная №%1").arg(num));
        if (m_links.recalcAll)
            m_links.recalcAll();
    }
    loadInvoices();
}

// Each data set reads its model when the report asks for rows, so a report prints what the grid
// holds at that moment, not when the source was built. Every tab other than incoming gives the
// outgoing sets.
ReportSource TfrmDocs::listSource(Tab tab) const
{
    // the grids as they show now: a data set per grid, fields by column title
    ReportSource source;
    const auto add = [&source](const QString &name, const QStandardItemModel *model) {
        QStringList fields;
        for (int c = 0; c < model->columnCount(); ++c)
            fields << model->headerData(c, Qt::Horizontal)
                          .toString()
                          .replace(QLatin1Char('\n'), QLatin1Char(' '));
        source.addDataSet(name, fields, [model] {
            ReportSource::Rows rows;
            for (int r = 0; r < model->rowCount(); ++r) {
                ReportSource::Row row;
                for (int c = 0; c < model->columnCount(); ++c)
                    row << model->item(r, c)->text();
                rows.push_back(row);
            }
            return rows;
        });
    };
    if (tab == tabPrihod) {
        add(QStringLiteral("Приходные документы"), m_invoices);
        add(QStringLiteral("Товары накладной"), m_invoiceLines);
    } else {
        add(QStringLiteral("Расходные документы"), m_checks);
        add(QStringLiteral("Товары в чеке"), m_checkLines);
    }
    return source;
}

// Does nothing without a report engine. Both menus are created together on the first call, so one
// null check covers both, and both are refilled on every show.
void TfrmDocs::fillPrintMenus()
{
    if (!m_links.reportEngine)
        return;
    if (!m_prihodPrint) {
        PrintMenu::Window w;
        w.caption = windowTitle();
        w.suffix = QStringLiteral("_Приходные");
        w.folder = m_links.formsFolder;
        w.source = [this] { return listSource(tabPrihod); };
        m_prihodPrint = new PrintMenu(btnPrihodPrint->menu(), std::move(w), *m_links.reportEngine);
        PrintMenu::Window r;
        r.caption = windowTitle();
        r.suffix = QStringLiteral("_Расходные");
        r.folder = m_links.formsFolder;
        r.source = [this] { return listSource(tabRashod); };
        m_rashodPrint = new PrintMenu(btnRashodPrint->menu(), std::move(r), *m_links.reportEngine);
    }
    m_prihodPrint->fill();
    m_rashodPrint->fill();
}
