/*
 * Builds the stock window's search box, grid, totals label and menus, and wires them to the
 * StockList (m_stock), which holds the rows and the current row, and to StockOperations (m_ops),
 * which changes the database. Typing restarts a 500 ms single-shot timer that runs
 * FindAssortiment, and posted database events restart a 150 ms timer that runs the incremental
 * refresh; both end in showList, which resets the grid model and puts the grid back on the table's
 * current row. Database steps mostly run through guarded, which shows errors in a box.
 * m_recalculating drops event refreshes while recalcAll runs, and m_syncing keeps grid resets from
 * writing a row back into the table.
 */
#include "TfrmAssortiment.h"

#include "ManualMarkedChoice.h"

#include "AssortimentGridModel.h"
#include "StockFormat.h"
#include "StockSearchText.h"
#include "TProcessRecalc.h"

#include "common/Clock.h"
#include "common/InputChecks.h"
#include "common/Prompt.h"
#include "common/TextFunctions.h"
#include "data/TmdData.h"
#include "settings/GridConfigMenu.h"
#include "data/fb/EventListener.h"
#include "data/fb/Fb.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// handleEvent accepts only these two names, and the event timer always passes kUpdate, so either
// posted event ends in the same incremental refresh.
const char kUpdate[] = "UPDATE_ASSORTIMENT";
const char kUpdateAll[] = "UPDATE_ALL_ASSORTIMENT";
// the key of the grid layouts of this window
const QString kWindowClass = QStringLiteral("TfrmAssortiment");
// a burst of events from other terminals makes one refresh
constexpr int kEventDelayMs = 150;

// The busy cursor, put back however the step ends.
class BusyCursor
{
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Qt keeps override cursors on a stack, so a guard nested in another (LoadAssortiment inside
    // recalcAll) takes off only its own cursor.
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
};

// Keys the grid hands to the search box.
bool isSearchCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if (u == u' ' || u == u'%' || u == u'*' || u == u',' || u == u'-' || u == u'.' || u == u'/' ||
        u == u';' || u == u'\\')
        return true;
    if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
        return true;
    // Ё and ё (U+0401, U+0451) lie outside this range and are not handed to the search box.
    return u >= u'\u0410' && u <= u'\u044F'; // А-я
}

int wholeOf(Quantity q)
{
    // The whole part of a quantity, as the unit count passed to addPosition.
    return int(q.integerPart());
}

} // namespace

TfrmAssortiment::TfrmAssortiment(fb::Attachment &att, Prompt &prompt, const Clock &clock,
                                 std::function<AssortimentSettings()> settings,
                                 AssortimentLinks links, QWidget *parent)
    : QWidget(parent), m_att(att), m_prompt(prompt), m_clock(clock),
      m_settings(std::move(settings)), m_links(std::move(links)), m_stock(att), m_ops(att)
{
    setObjectName(QStringLiteral("frmAssortiment"));
    setWindowTitle(QStringLiteral("Текущие остатки"));
    buildControls();

    // Each edit restarts the single-shot timer, so a search runs once, 500 ms after the last
    // keystroke, not once per character.
    TimerFind.setSingleShot(true);
    TimerFind.setInterval(500);
    connect(&TimerFind, &QTimer::timeout, this, &TfrmAssortiment::FindAssortiment);
    connect(edtFind, &QLineEdit::textEdited, this, [this] { TimerFind.start(); });
    m_eventTimer.setSingleShot(true);
    m_eventTimer.setInterval(kEventDelayMs);
    connect(&m_eventTimer, &QTimer::timeout, this,
            [this] { handleEvent(QString::fromLatin1(kUpdate)); });
    // listen() returns quietly without a connection; FormShow and the connected signal try again.
    listen();
}

TfrmAssortiment::~TfrmAssortiment()
{
    saveGridLayout();
    // The listener is cancelled before the unique_ptr destroys it.
    if (m_listener)
        m_listener->cancel();
}

void TfrmAssortiment::buildControls()
{
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(
        QStringLiteral("Наименование, производитель, МНН, серия, штрих-код"));
    // The filter on the box, the label and the grid routes their keys and the label's clicks
    // through eventFilter.
    edtFind->installEventFilter(this);
    btnRecalcAssortiment = new QPushButton(QStringLiteral("Пересчитать остатки"), this);
    btnRecalcAssortiment->setObjectName(QStringLiteral("btnRecalcAssortiment"));
    btnPrint = new QToolButton(this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setText(QStringLiteral("Печать"));
    btnPrint->setPopupMode(QToolButton::InstantPopup);
    PrintMenu = new QMenu(btnPrint);
    btnPrint->setMenu(PrintMenu);
    lblSum = new QLabel(this);
    lblSum->setObjectName(QStringLiteral("lblSum"));
    lblSum->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter turns a mouse release on it into lblSumClick.
    lblSum->installEventFilter(this);
    top->addWidget(edtFind, 1);
    top->addWidget(btnRecalcAssortiment);
    top->addWidget(btnPrint);
    top->addWidget(lblSum);
    layout->addLayout(top);

    DBGridEhAssort = new QTableView(this);
    DBGridEhAssort->setObjectName(QStringLiteral("DBGridEhAssort"));
    // The model reads m_stock.table() directly; showList resets it whenever the list changes.
    m_model = new AssortimentGridModel(m_stock.table(), this);
    DBGridEhAssort->setModel(m_model);
    DBGridEhAssort->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEhAssort->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridEhAssort->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEhAssort->setContextMenuPolicy(Qt::CustomContextMenu);
    // fixed row heights: a grid of a million rows never measures them
    DBGridEhAssort->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGridEhAssort->verticalHeader()->hide();
    DBGridEhAssort->horizontalHeader()->setStretchLastSection(true);
    DBGridEhAssort->setColumnWidth(AssortimentGridModel::ColTradeName, 320);
    DBGridEhAssort->setColumnWidth(AssortimentGridModel::ColFabrName, 180);
    DBGridEhAssort->installEventFilter(this);
    GridConfig = new GridConfigMenu(*DBGridEhAssort);
    layout->addWidget(DBGridEhAssort, 1);

    PopupMenu = new QMenu(this);
    mnuSendToCheck = PopupMenu->addAction(QStringLiteral("Отправить в чек"));
    mnuRecalcPosition = PopupMenu->addAction(QStringLiteral("Пересчитать остаток позиции"));
    mnuUnReserved = PopupMenu->addAction(QStringLiteral("Отменить резервирование"));
    MenuItemSendToPrint = PopupMenu->addAction(QStringLiteral("Добавить в список печати"));
    MenuItemSendToPrint->setShortcut(Qt::Key_F4);
    MenuItemMoveGoods = PopupMenu->addAction(QStringLiteral("Движение товара"));
    MenuItemMoveGoods->setShortcut(Qt::Key_F3);
    PopupMenu->addSeparator();
    Action1 = PopupMenu->addAction(QStringLiteral("Расфасовать товар"));
    ActionBarCodeEdit = PopupMenu->addAction(QStringLiteral("Изменение штрих кода"));
    Action2 = PopupMenu->addAction(QStringLiteral("Добавить в список для печати"));
    // by these names a grid layout's extra buttons run them
    Action1->setObjectName(QStringLiteral("Action1"));
    ActionBarCodeEdit->setObjectName(QStringLiteral("ActionBarCodeEdit"));
    Action2->setObjectName(QStringLiteral("Action2"));
    // Added to the widget, F3 and F4 fire while focus is anywhere inside this window, not only
    // when the context menu is open.
    for (QAction *a : {MenuItemSendToPrint, MenuItemMoveGoods}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }

    // The menu item and a double click both send with fromGrid true, so the row under the cursor
    // is added without the choice dialog.
    connect(mnuSendToCheck, &QAction::triggered, this, [this] { DBGridEhAssortDblClick(true); });
    connect(mnuRecalcPosition, &QAction::triggered, this, &TfrmAssortiment::mnuRecalcPositionClick);
    connect(mnuUnReserved, &QAction::triggered, this, &TfrmAssortiment::mnuUnReservedClick);
    connect(MenuItemSendToPrint, &QAction::triggered, this,
            &TfrmAssortiment::MenuItemSendToPrintClick);
    // Action2 shares the send-to-print handler, so a layout button named Action2 does the same as
    // F4.
    connect(Action2, &QAction::triggered, this, &TfrmAssortiment::MenuItemSendToPrintClick);
    connect(MenuItemMoveGoods, &QAction::triggered, this, &TfrmAssortiment::MenuItemMoveGoodsClick);
    connect(Action1, &QAction::triggered, this, &TfrmAssortiment::Action1Execute);
    connect(ActionBarCodeEdit, &QAction::triggered, this,
            &TfrmAssortiment::ActionBarCodeEditExecute);
    connect(btnRecalcAssortiment, &QPushButton::clicked, this,
            &TfrmAssortiment::btnRecalcAssortimentClick);
    connect(DBGridEhAssort, &QTableView::doubleClicked, this,
            [this] { DBGridEhAssortDblClick(true); });
    connect(DBGridEhAssort, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // the packaging cell's button
        if (index.column() == AssortimentGridModel::ColFasovka)
            Action1Execute();
    });
    connect(DBGridEhAssort, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        updateMenus();
        PopupMenu->popup(DBGridEhAssort->viewport()->mapToGlobal(at));
    });
    // A user's row change moves the table's current row via position(); while showList resets the
    // model, m_syncing stops the resulting signals from overwriting it.
    connect(DBGridEhAssort->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_syncing)
                    m_stock.table().setCurrent(m_model->position(current.row()));
            });
}

void TfrmAssortiment::listen()
{
    // Returns early when already listening, so FormShow can call it on every show.
    if (m_listener || !m_att.isConnected())
        return;
    try {
        m_listener = std::make_unique<fb::EventListener>(
            m_att, QStringList{QString::fromLatin1(kUpdate), QString::fromLatin1(kUpdateAll)});
        connect(m_listener.get(), &fb::EventListener::posted, this, [this] {
            // A running timer is not restarted: the first event of a burst schedules the refresh
            // 150 ms later and the rest fall into it; events during a recalculation are dropped,
            // and recalcAll reloads at its end anyway.
            if (!m_recalculating && !m_eventTimer.isActive())
                m_eventTimer.start();
        });
    } catch (const fb::Error &e) {
        // Leaving m_listener empty lets the next listen() try again.
        m_listener.reset();
        log(QStringLiteral("События остатков не подключены: %1").arg(e.text()));
    }
}

void TfrmAssortiment::stopListening()
{
    if (m_listener)
        m_listener->cancel();
    m_listener.reset();
}

void TfrmAssortiment::followConnection(TmdData &data)
{
    connect(&data, &TmdData::disconnecting, this, &TfrmAssortiment::stopListening);
    connect(&data, &TmdData::connected, this, &TfrmAssortiment::listen);
}

bool TfrmAssortiment::guarded(const std::function<void()> &step)
{
    // Returns true only when the step finished; fb::Error is caught first so its own text is
    // shown, and other exception types pass through.
    BusyCursor busy;
    try {
        step();
        return true;
    } catch (const fb::Error &e) {
        m_prompt.error(e.text());
    } catch (const std::exception &e) {
        m_prompt.error(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

void TfrmAssortiment::log(const QString &line) const
{
    if (m_links.log)
        m_links.log(line);
}

bool TfrmAssortiment::stockPageActive() const
{
    return m_links.stockPageActive && m_links.stockPageActive();
}

int TfrmAssortiment::currentRow() const
{
    return m_stock.table().current();
}

QString TfrmAssortiment::searchText() const
{
    return edtFind->text();
}

void TfrmAssortiment::setSearchText(const QString &text)
{
    edtFind->setText(text);
}

// The grid shows the list anew and stands on its current row.
void TfrmAssortiment::showList()
{
    // -1 when nothing is current, so column 0 is used.
    const int column = std::max(DBGridEhAssort->currentIndex().column(), 0);
    // m_syncing stays set across the reset and setCurrentIndex so currentRowChanged does not feed
    // back into the table.
    m_syncing = true;
    m_model->reset();
    const int row = currentRow();
    if (row >= 0) {
        // The table row is mapped to its grid row; the current row lives in the table and survives
        // model resets.
        const QModelIndex index = m_model->index(m_model->gridRow(row), column);
        DBGridEhAssort->setCurrentIndex(index);
        DBGridEhAssort->scrollTo(index);
    }
    m_syncing = false;
    updateMenus();
}

void TfrmAssortiment::updateMenus()
{
    const int row = currentRow();
    // Unreserving is offered only for a row with a reserved quantity above zero.
    mnuUnReserved->setEnabled(row >= 0 && m_stock.table().row(row).QNT_RESERVED > Quantity(0));
}

void TfrmAssortiment::showTotals(bool atShow)
{
    const StockTotals &t = m_stock.totals();
    lblSum->setText(StockFormat::money(t.byRozn()) + QStringLiteral(" руб."));
    const QString distr = StockFormat::money(t.byDistr());
    // Only the tooltip wording depends on atShow; lblSumClick puts the label text and this tooltip
    // together into its message.
    lblSum->setToolTip(atShow ? QStringLiteral("Закупочная сумма %1 руб.").arg(distr)
                              : QStringLiteral("В закупочных ценах - %1 руб.").arg(distr));
}

void TfrmAssortiment::saveGridLayout()
{
    if (m_layoutRestored && m_links.saveGridLayout)
        m_links.saveGridLayout(kWindowClass, DBGridEhAssort);
}

void TfrmAssortiment::hideEvent(QHideEvent *event)
{
    saveGridLayout();
    QWidget::hideEvent(event);
}

void TfrmAssortiment::FormShow()
{
    // once: a later show keeps the layout the user has now
    if (!m_layoutRestored && m_links.restoreGridLayout)
        m_links.restoreGridLayout(kWindowClass, DBGridEhAssort);
    m_layoutRestored = true;
    // The print menu is rebuilt on every show; the layout restore above runs only the first time.
    PrintMenu->clear();
    if (m_links.fillPrintMenu)
        m_links.fillPrintMenu(PrintMenu);
    listen();
    const AssortimentSettings s = m_settings ? m_settings() : AssortimentSettings();
    // Today's date and the expiry months feed the colouring, so a window kept open picks up a new
    // day at the next show.
    m_model->setColours({m_clock.today(), s.expiryMonths, s.expiryColor, s.markedColor});
    LoadAssortiment();
    // LoadAssortiment already showed the totals with atShow false; this replaces the tooltip with
    // the show-time wording.
    showTotals(true);
    // The pending search is stopped and clear() does not emit textEdited, so no search follows the
    // reload.
    TimerFind.stop();
    edtFind->clear();
}

void TfrmAssortiment::LoadAssortiment()
{
    guarded([this] {
        // Settings are read on each load, so a changed storage takes effect at the next load.
        const AssortimentSettings s = m_settings ? m_settings() : AssortimentSettings();
        m_stock.setStorage(s.storageId);
        m_stock.LoadAssortiment();
    });
    // Totals and list are shown even when the load failed, from whatever the list holds.
    showTotals(false);
    showList();
}

void TfrmAssortiment::FindAssortiment()
{
    // Stopping the timer keeps a pending debounce from searching again after an Enter or Escape.
    TimerFind.stop();
    guarded([this] {
        // The list is loaded first if it never was; LoadAssortiment has its own guard and shows
        // the list itself.
        if (!m_stock.isLoaded())
            LoadAssortiment();
        m_stock.FindAssortiment(edtFind->text());
    });
    showList();
}

void TfrmAssortiment::UpdateChangedPositions()
{
    guarded([this] { m_stock.UpdateChangedPositions(); });
    showList();
    // Emitted even when the refresh step failed and showed an error.
    emit refreshed();
}

void TfrmAssortiment::handleEvent(const QString &name)
{
    if (m_recalculating)
        return;
    if (name != QLatin1String(kUpdate) && name != QLatin1String(kUpdateAll))
        return;
    // Stopping the timer keeps a pending one from running a second refresh after this direct call.
    m_eventTimer.stop();
    UpdateChangedPositions();
}

void TfrmAssortiment::DBGridEhAssortDblClick(bool fromGrid)
{
    const TblAssortiment &table = m_stock.table();
    const QString text = edtFind->text();
    // An empty list is only logged: nothing is added.
    if (table.count() == 0) {
        log(QStringLiteral("Выбор из остатков: [%1]").arg(text));
        log(QStringLiteral("Не найдено."));
        return;
    }
    // Row 0 is used when nothing is current.
    const int row = std::max(currentRow(), 0);
    const StockRow current = table.row(row);
    // A row with no balance is skipped only when it is the sole row; with more rows the choice
    // dialog can still pick another batch.
    if (current.QNT_BALANCE <= Quantity(0) && table.count() <= 1)
        return;
    // A scanned DataMatrix text is passed on as the item's code and lets a marked item through; a
    // marked item picked by hand is refused.
    const bool scanned = StockSearchText::isDataMatrixText(text);
    auto refuseMarked = [this](const StockRow &r, bool byScan) {
        if (!r.isMarked() || byScan)
            return false;
        ManualMarkedChoice::refuse(m_prompt, m_links.log);
        return true;
    };
    auto add = [this](int id, int quantity, const QString &code, int hsId) {
        if (m_links.addPosition)
            m_links.addPosition(id, quantity, code, hsId);
    };
    const Quantity one = Quantity(1);
    if (m_links.canSell && m_links.canSell()) {
        // A single row or a grid choice adds at most one unit, the lesser of the balance and 1;
        // otherwise the choice dialog gets the whole list.
        if (table.count() == 1 || fromGrid) {
            log(QStringLiteral("Выбор из остатков: [%1]").arg(text));
            if (refuseMarked(current, scanned))
                return;
            add(current.ID, wholeOf(std::min(current.QNT_BALANCE, one)), scanned ? text : QString(),
                current.HS_ID);
            return;
        }
        if (!m_links.chooseGoods)
            return;
        const std::optional<StockChoice> choice = m_links.chooseGoods(text, table.rows());
        // Nothing happens when the dialog is cancelled or returns no quantity.
        if (!choice || choice->quantity <= Quantity(0))
            return;
        log(QStringLiteral("Выбор из подбора: %1").arg(choice->row.TRADE_NAME));
        add(choice->row.ID, wholeOf(choice->quantity), QString(), choice->row.HS_ID);
        return;
    }
    // Without the sale link the quantity is 1 for a balance above 1, else the whole part of the
    // balance, so a balance of exactly 1 takes the "(2)" branch; no scanned code is passed here.
    int quantity = 1;
    if (current.QNT_BALANCE > one) {
        log(QStringLiteral("Выбор из остатков(1): %1").arg(text));
    } else {
        log(QStringLiteral("Выбор из остатков(2): %1").arg(text));
        quantity = wholeOf(current.QNT_BALANCE);
    }
    if (refuseMarked(current, scanned))
        return;
    add(current.ID, quantity, QString(), current.HS_ID);
}

bool TfrmAssortiment::recalcAll()
{
    // Set before anything else so that events posted during the recalculation start no refresh.
    m_recalculating = true;
    BusyCursor busy;
    // The progress window is created once and reused on later recalculations.
    if (!m_process)
        m_process = new TProcessRecalc(this);
    m_process->setProgress(0, 1);
    m_process->show();
    QString failure;
    try {
        m_ops.recalcAll([this](int position, int count) {
            if (m_links.mainProgress)
                m_links.mainProgress(position, count);
            m_process->setProgress(position, count);
            // Lets the progress windows repaint while keyboard and mouse input stays queued until
            // the recalculation ends.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const fb::Error &e) {
        failure = e.text();
    }
    // the same clean-up either way, the error after it
    m_process->hide();
    if (m_links.mainProgress)
        m_links.mainProgress(0, 0);
    // Cleared before the reload, which runs even after a failure so the grid shows what the
    // database now holds.
    m_recalculating = false;
    LoadAssortiment();
    if (!failure.isEmpty())
        m_prompt.error(failure);
    return failure.isEmpty();
}

void TfrmAssortiment::confirm(const QString &text)
{
    log(text);
    m_prompt.info(text);
}

void TfrmAssortiment::btnRecalcAssortimentClick()
{
    if (recalcAll())
        confirm(QStringLiteral("Остатки пересчитаны."));
}

void TfrmAssortiment::mnuRecalcPositionClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    // Copied before LoadAssortiment replaces the rows, so the confirmation still has the name.
    const StockRow r = m_stock.table().row(row);
    if (!guarded([&] { m_ops.recalcPosition(r.ID); }))
        return;
    LoadAssortiment();
    confirm(QStringLiteral("Остаток позиции пересчитан: %1").arg(r.TRADE_NAME));
}

void TfrmAssortiment::mnuUnReservedClick()
{
    const int row = currentRow();
    if (row < 0 || m_stock.table().row(row).QNT_RESERVED <= Quantity(0))
        return;
    const int id = m_stock.table().row(row).ID;
    bool released = false;
    if (!guarded([&] { released = m_ops.releaseReservation(id); }))
        return;
    // releaseReservation returns false when reservation checks still hold the position.
    if (!released) {
        m_prompt.message(QStringLiteral("Сообщение"),
                         QStringLiteral("По данной позиции есть чеки резервирования. Отмените "
                                        "сначала их."),
                         Prompt::Icon::Information, Prompt::Ok, Prompt::Ok);
        return;
    }
    // Read before recalcAll, whose reload replaces the rows.
    const QString name = m_stock.table().row(row).TRADE_NAME;
    if (recalcAll())
        confirm(QStringLiteral("Резервирование отменено: %1").arg(name));
}

void TfrmAssortiment::Action1Execute()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const StockRow r = m_stock.table().row(row);
    const std::optional<QString> answer = m_prompt.inputChecked(
        QStringLiteral("Размерность"),
        QStringLiteral("На какое количество можно будет расфасовать товар"), QStringLiteral("1"),
        [](const QString &text) { return InputChecks::wholeNumber(text, 1); });
    if (!answer)
        return;
    bool ok = false;
    const int fasovka = answer->trimmed().toInt(&ok);
    // the dialog takes only such answers
    if (!ok || fasovka < 1)
        return;
    if (!guarded([&] { m_ops.setFasovka(r.ID, fasovka); }))
        return;
    // the open check takes the batch again with its new packaging
    if (m_links.removeFromOpenCheck && m_links.removeFromOpenCheck(r.ID) && m_links.addPosition)
        m_links.addPosition(r.ID, wholeOf(std::min(r.QNT_BALANCE, Quantity(1))), QString(),
                            r.HS_ID);
    // The table is put on the same batch by ID and HS_ID before the incremental refresh, so the
    // grid stays on it.
    m_stock.table().setCurrent(m_stock.table().find(r.ID, r.HS_ID));
    UpdateChangedPositions();
}

void TfrmAssortiment::ActionBarCodeEditExecute()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const StockRow r = m_stock.table().row(row);
    // An empty answer takes the barcode off the batch.
    const std::optional<QString> answer = m_prompt.inputChecked(
        QStringLiteral("Изменение штрих кода"), QStringLiteral("Новый штрих код"), r.EAN13,
        [](const QString &text) {
            if (text.isEmpty())
                return QString();
            const QString why = InputChecks::barcode(text);
            // A non-empty code needs InputChecks::barcode to pass and at most 13 characters; its
            // own reason is shown first.
            if (!why.isEmpty() || text.size() <= 13)
                return why;
            return QStringLiteral("Штрих код не может быть длиннее 13 символов.");
        });
    // An unchanged answer writes nothing.
    if (!answer || *answer == r.EAN13)
        return;
    if (guarded([&] { m_ops.setBarcode(r.ID, *answer); }))
        LoadAssortiment();
}

void TfrmAssortiment::MenuItemSendToPrintClick()
{
    const int row = currentRow();
    if (row < 0)
        return;
    const StockRow r = m_stock.table().row(row);
    try {
        // Scoped inside the try, so the cursor is back before the error box opens.
        BusyCursor busy;
        m_ops.addToPrintList(r.ID);
    } catch (const fb::Error &e) {
        log(QStringLiteral("Не добавлено в список печати: %1: %2").arg(r.TRADE_NAME, e.text()));
        m_prompt.error(QStringLiteral("Не удалось добавить в список печати: %1\n%2")
                           .arg(r.TRADE_NAME, e.text()));
        return;
    }
    const QString done = QStringLiteral("Добавлено в список печати: %1").arg(r.TRADE_NAME);
    log(done);
    // The status line gets the message only on success.
    if (m_links.status)
        m_links.status(done);
}

void TfrmAssortiment::MenuItemMoveGoodsClick()
{
    const int row = currentRow();
    if (row < 0 || !m_links.showGoodsMovement)
        return;
    const StockRow r = m_stock.table().row(row);
    // A row without a trade name opens no movement window.
    if (r.TRADE_NAME_ID)
        m_links.showGoodsMovement(*r.TRADE_NAME_ID);
}

void TfrmAssortiment::lblSumClick()
{
    // Reloading first makes the message show current figures; the reload sets the tooltip's "В
    // закупочных ценах" wording that is quoted here.
    LoadAssortiment();
    m_prompt.info(QStringLiteral("Остатки на текущий момент\r\nВ розничных  ценах - ") +
                  lblSum->text() + QStringLiteral("\r\n") + lblSum->toolTip());
}

void TfrmAssortiment::prepareSnapshot()
{
    const AssortimentSettings s = m_settings ? m_settings() : AssortimentSettings();
    // Errors go to the error box; the caller is not told whether the snapshot was filled.
    guarded([&] { m_ops.fillSnapshot(s.storageId); });
}

bool TfrmAssortiment::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblSum && event->type() == QEvent::MouseButtonRelease) {
        lblSumClick();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == DBGridEhAssort)
        return gridKey(key) || QWidget::eventFilter(watched, event);
    if (watched == edtFind)
        return findKey(key) || QWidget::eventFilter(watched, event);
    return QWidget::eventFilter(watched, event);
}

bool TfrmAssortiment::gridKey(QKeyEvent *key)
{
    const QString text = key->text();
    // A printable search character without Ctrl or Alt goes into the box and restarts the
    // debounce, so typing in the grid searches.
    if (text.size() == 1 && isSearchCharacter(text[0]) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        edtFind->insert(text); // at the caret, over the selection
        TimerFind.start();
        return true;
    }
    switch (key->key()) {
    case Qt::Key_Backspace: {
        QString s = edtFind->text();
        // Removes the box's last character whatever the caret position.
        s.chop(1);
        edtFind->setText(s);
        TimerFind.start();
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int row = currentRow();
        // Enter is consumed even when the row has no balance, so nothing else acts on it.
        if (row < 0 || m_stock.table().row(row).QNT_BALANCE <= Quantity(0))
            return true;
        // A barcode in the box is searched at once instead of waiting for the debounce, so the row
        // sent below matches it.
        if (IsEanCode(edtFind->text()))
            FindAssortiment();
        const int count = m_stock.table().count();
        // Several rows are sent only while the stock page is active; a single row always is.
        if (count == 1 || (count > 1 && stockPageActive()))
            DBGridEhAssortDblClick(true);
        return true;
    }
    case Qt::Key_Escape:
        edtFind->clear();
        // An empty search shows the whole list again.
        FindAssortiment();
        edtFind->setFocus();
        return true;
    default:
        return false;
    }
}

bool TfrmAssortiment::findKey(QKeyEvent *key)
{
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FindAssortiment();
        // Enter runs the search at once and, on the stock page, moves on to the grid.
        if (stockPageActive())
            DBGridEhAssort->setFocus();
        return true;
    case Qt::Key_Escape:
        edtFind->clear();
        FindAssortiment();
        return true;
    case Qt::Key_Backspace:
        // Backspace stays with the line edit, whose edit restarts the search timer.
        return false;
    default:
        // the grid takes every other key, typed characters back into this box
        DBGridEhAssort->setFocus();
        // The resent event passes through this filter as the grid's, so gridKey handles it: arrows
        // move the row, characters return to the box.
        QCoreApplication::sendEvent(DBGridEhAssort, key);
        return true;
    }
}
