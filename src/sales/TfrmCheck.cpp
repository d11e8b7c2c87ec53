/*
 * The cashier's check window: it builds the search line, the client panel, the editable lines
 * grid, the pay panel and the buttons, and passes each action on to a CheckModel that holds the
 * open check. Typed or scanned codes go through a CodeDispatcher whose targets are lambdas back
 * into this window and into the Links callbacks. Database steps run inside guarded, which logs and
 * shows an fb::Error instead of letting it escape. Model changes arrive queued in linesChanged,
 * which resets the grid, keeps the cursor, enables the buttons, shows the sums and restarts the
 * customer-display timer. FormShow copies the current Options into the check settings each time
 * the window is shown.
 */
#include "TfrmCheck.h"

#include "CheckClientPanel.h"
#include "CheckLinesModel.h"
#include "PackagingAction.h"
#include "TFormCalculator.h"
#include "TfrmRecipient.h"
#include "TfrmSelClient.h"
#include "TfrmCheckControlMarks.h"
#include "TfrmSelectTypeTovar.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/fb/Fb.h"
#include "fiscal/TKPObject.h"
#include "printing/PrintMenu.h"
#include "printing/ReportEngine.h"
#include "settings/GridAppearance.h"
#include "stock/TfrmAssortiment.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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

// The key under which the grid layout is restored in FormShow and saved in hideEvent.
const QString kWindowClass = QStringLiteral("TfrmCheck");

// Every button made here gets a 40-pixel minimum height; the print tool button sets the same
// height itself so the bottom row lines up.
QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(40);
    return b;
}

} // namespace

TfrmCheck::TfrmCheck(fb::Attachment &att, Prompt &prompt, const Clock &clock,
                     std::function<Options()> options, Links links, QWidget *parent)
    : QWidget(parent), m_att(att), m_prompt(prompt), m_clock(clock), m_options(std::move(options)),
      m_links(std::move(links))
{
    setObjectName(QStringLiteral("frmCheck"));
    setWindowTitle(QStringLiteral("Чек"));
    // The model is made before buildControls because the client panel, the lines model and the pay
    // panel all take a reference to it.
    m_check = std::make_unique<CheckModel>(att, static_cast<CheckHost &>(*this));

    CodeDispatcher::Targets t;
    // Both the link and its result must be true; an empty link counts as the stock page not being
    // active.
    t.stockPageActive = [this] { return m_links.stockPageActive && m_links.stockPageActive(); };
    t.filterStock = [this](const QString &code) {
        if (m_links.filterStock)
            m_links.filterStock(code);
    };
    // A discount card code is applied by the client panel and also announced by signal.
    t.discountCard = [this](const QString &code) {
        m_clientPanel->processCode(code);
        emit discountCardScanned(code);
    };
    t.clientCard = [this](const ClientRef &client) {
        m_clientPanel->attachFound(client);
        emit clientCardFound(client);
    };
    t.findAndSend = [this](const QString &code) {
        if (m_links.findAndSend)
            m_links.findAndSend(code);
    };
    // After the dispatcher changes the check, the grid is read again and gets the focus back.
    t.reopenLines = [this] {
        reopenLines();
        focusGrid();
    };
    // These targets capture this, and m_clientPanel is only built later in buildControls, so the
    // dispatcher must not run a card target before buildControls has finished.
    m_codes = std::make_unique<CodeDispatcher>(att, std::move(t));

    buildControls();
    // Every linesChanged restarts this timer, so TimerTabloTimer runs only once no change has come
    // for 500 ms, and a quick run of edits sends one display update.
    TimerTablo.setSingleShot(true);
    TimerTablo.setInterval(500);
    connect(&TimerTablo, &QTimer::timeout, this, &TfrmCheck::TimerTabloTimer);
    // The timer ends a quick series of print clicks: when no click comes within kDesignClickMs,
    // the countdown returns to kDesignClicks - 1.
    m_printClickTimer.setSingleShot(true);
    m_printClickTimer.setInterval(kDesignClickMs);
    connect(&m_printClickTimer, &QTimer::timeout, this,
            [this] { m_printClicksLeft = kDesignClicks - 1; });
    // Queued: a grid edit must be finished before the grid is read anew.
    connect(m_check.get(), &CheckModel::linesChanged, this, &TfrmCheck::linesChanged,
            Qt::QueuedConnection);
    connect(m_check.get(), &CheckModel::barcodeTyped, this, [this](const QString &code) {
        edtFindNew->setText(code);
        edtFindNew->setCursorPosition(code.size());
    });
    // Every new check starts on the first pay type.
    connect(m_check.get(), &CheckModel::checkOpened, this,
            [this] { pnlPay->setUp(m_options ? m_options().pay : CheckPayPanel::Setup{}); });
    connect(m_lines, &CheckLinesModel::editRefused, this, [this](const QString &message) {
        m_prompt.message(QStringLiteral("Ошибка"), message, Prompt::Icon::Warning, Prompt::Ok,
                         Prompt::Ok);
    });
    // Called once so the buttons, labels and tab icon match the empty model before the first show.
    linesChanged();
}

TfrmCheck::~TfrmCheck() = default;

void TfrmCheck::buildControls()
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    lblFind = new QLabel(QStringLiteral("Искать"), this);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    edtFindNew = new QLineEdit(this);
    edtFindNew->setObjectName(QStringLiteral("edtFindNew"));
    // The filter turns Return in the search line into a search and selects the text on focus out.
    edtFindNew->installEventFilter(this);
    lblFind->setBuddy(edtFindNew);
    CBStorage = new QComboBox(this);
    CBStorage->setObjectName(QStringLiteral("CBStorage"));
    CBStorage->setMinimumWidth(200);
    top->addWidget(lblFind);
    top->addWidget(edtFindNew, 1);
    top->addWidget(CBStorage);
    root->addLayout(top);

    // The discount buttons, the client and the prescription.
    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    auto *clientLayout = new QHBoxLayout(pnlClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    m_selClient = new TfrmSelClient(m_att, this);
    m_recipient = new TfrmRecipient(m_clock, m_prompt, this);
    // The prefix is read through a lambda, so each lookup sees the current Options and not a value
    // taken at construction.
    m_clientPanel = new CheckClientPanel(
        m_att, *m_check, m_clock, *m_selClient, *m_recipient,
        [this] { return m_options ? m_options().discountPrefix : QString(); }, pnlClient);
    clientLayout->addWidget(m_clientPanel);
    root->addWidget(pnlClient);

    DBGridEhCheck = new QTableView(this);
    DBGridEhCheck->setObjectName(QStringLiteral("DBGridEhCheck"));
    m_lines = new CheckLinesModel(*m_check, this);
    DBGridEhCheck->setModel(m_lines);
    DBGridEhCheck->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGridEhCheck->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed only takes effect for keys gridKey lets through; since the filter sees keys
    // first, typing starts a cell edit only in the quantity and discount-percent columns.
    DBGridEhCheck->setEditTriggers(QAbstractItemView::DoubleClicked |
                                   QAbstractItemView::EditKeyPressed |
                                   QAbstractItemView::AnyKeyPressed);
    DBGridEhCheck->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGridEhCheck->installEventFilter(this);
    root->addWidget(DBGridEhCheck, 1);

    mnuCheck = new QMenu(this);
    mnuCheck->setObjectName(QStringLiteral("mnuCheck"));
    mnuDeleteLine = mnuCheck->addAction(QStringLiteral("Удалить строку"));
    mnuDeleteLine->setObjectName(QStringLiteral("mnuDeleteLine"));
    mnuDeleteLine->setShortcut(QKeySequence(Qt::Key_Delete));
    // WidgetShortcut makes Delete act only while the grid itself has the focus, so Delete inside
    // the search line or a cell editor still edits text.
    mnuDeleteLine->setShortcutContext(Qt::WidgetShortcut);
    // The action must belong to the grid for its widget-context shortcut to fire there.
    DBGridEhCheck->addAction(mnuDeleteLine);
    connect(mnuDeleteLine, &QAction::triggered, this, &TfrmCheck::deleteCurrentLine);
    mnuCheckMarks = mnuCheck->addAction(QStringLiteral("Проверить марки чека"));
    mnuCheckMarks->setObjectName(QStringLiteral("mnuCheckMarks"));
    mnuCheckMarks->setCheckable(true); // ticked after an OK check
    connect(mnuCheckMarks, &QAction::triggered, this, &TfrmCheck::mnuCheckMarksClick);
    connect(DBGridEhCheck, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { mnuCheck->popup(DBGridEhCheck->mapToGlobal(p)); });

    // The grid's ellipsis button in the packaging column runs this action.
    actFasovka = new QAction(QStringLiteral("Расфасовать товар"), this);
    actFasovka->setObjectName(QStringLiteral("actFasovka"));
    addAction(actFasovka);
    // This action and btnFasovka both act on the line under the grid's current index.
    connect(actFasovka, &QAction::triggered, this, [this] { packagingRequested(currentLineId()); });

    auto *bottom = new QHBoxLayout;
    lblSummCheck = new QLabel(this);
    lblSummCheck->setObjectName(QStringLiteral("lblSummCheck"));
    QFont big = lblSummCheck->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    lblSummCheck->setFont(big);
    // The zero sum shows until a check is opened.
    lblSummCheck->setText(Money().toString());
    lblSumDiscountCaption = new QLabel(QStringLiteral("Скидка"), this);
    lblSumDiscountCaption->setObjectName(QStringLiteral("lblSumDiscountCaption"));
    lblSumDiscount = new QLabel(this);
    lblSumDiscount->setObjectName(QStringLiteral("lblSumDiscount"));
    lblSumDiscount->setMinimumWidth(70);
    // the caption is there only with a discount, beside the check sum
    QSizePolicy keep = lblSumDiscountCaption->sizePolicy();
    // The hidden caption keeps its space, so the sum label does not move when a discount appears
    // or goes.
    keep.setRetainSizeWhenHidden(true);
    lblSumDiscountCaption->setSizePolicy(keep);
    btnFasovka = button(this, "btnFasovka", QStringLiteral("Фасовка"));
    btnDeleteAll = button(this, "btnDeleteAll", QStringLiteral("Очистить чек"));
    lblClearKey = new QLabel(this);
    lblClearKey->setObjectName(QStringLiteral("lblClearKey"));
    btnDefer = button(this, "btnDefer", QStringLiteral("Отложить товар F4"));
    btnPay = button(this, "btnPay", QStringLiteral("Оплата F12"));
    btnOpenDrawer = button(this, "btnOpenDrawer", QStringLiteral("Открыть денежный ящик"));
    btnCheckList = button(this, "btnCheckList", QStringLiteral("Список чеков"));
    btnPrintCheck = new QToolButton(this);
    btnPrintCheck->setObjectName(QStringLiteral("btnPrintCheck"));
    btnPrintCheck->setText(QStringLiteral("Товарный чек F7"));
    btnPrintCheck->setMinimumHeight(40);
    btnPrintCheck->setPopupMode(QToolButton::MenuButtonPopup);
    // The menu hangs off the arrow part of the tool button; the main part runs btnPrintCheckClick.
    mnuPrintCheck = new QMenu(btnPrintCheck);
    mnuPrintCheck->setObjectName(QStringLiteral("mnuPrintCheck"));
    btnPrintCheck->setMenu(mnuPrintCheck);
    // The packaging dialog's controls go here.
    pnlFasovka = new QWidget(this);
    pnlFasovka->setObjectName(QStringLiteral("pnlFasovka"));
    auto *fasovkaLayout = new QHBoxLayout(pnlFasovka);
    fasovkaLayout->setContentsMargins(0, 0, 0, 0);
    fasovkaLayout->addWidget(btnFasovka);
    bottom->addWidget(pnlFasovka);
    bottom->addWidget(btnDeleteAll);
    bottom->addWidget(lblClearKey);
    bottom->addWidget(btnOpenDrawer);
    bottom->addWidget(btnPrintCheck);
    bottom->addWidget(btnCheckList);
    bottom->addStretch(1);
    bottom->addWidget(lblSumDiscountCaption);
    bottom->addWidget(lblSumDiscount);
    bottom->addWidget(lblSummCheck);
    bottom->addWidget(btnDefer);
    bottom->addWidget(btnPay);

    // The pay types, the cash and the electronic receipt; the register's
    // reports at the right.
    auto *payRow = new QHBoxLayout;
    pnlPay = new CheckPayPanel(*m_check, *lblSummCheck, this);
    // These pointers alias widgets of the pay panel, which owns them.
    btnType1 = pnlPay->btnType1;
    btnType2 = pnlPay->btnType2;
    btnType3 = pnlPay->btnType3;
    btnType4 = pnlPay->btnType4;
    edtNal = pnlPay->edtNal;
    lblSdacha = pnlPay->lblSdacha;
    cbSendCheckByEMail = pnlPay->cbSendCheckByEMail;
    btnSendCheck = pnlPay->btnSendCheck;
    btnKKMOtch = button(this, "btnKKMOtch", QStringLiteral("Кассовые отчеты"));
    lblKKMOtchKey = new QLabel(this);
    lblKKMOtchKey->setObjectName(QStringLiteral("lblKKMOtchKey"));
    btnPaysReport = button(this, "btnPaysReport", QStringLiteral("Отчет об оплатах"));
    lblPaysReportKey = new QLabel(this);
    lblPaysReportKey->setObjectName(QStringLiteral("lblPaysReportKey"));
    payRow->addWidget(pnlPay, 1);
    payRow->addWidget(btnKKMOtch);
    payRow->addWidget(lblKKMOtchKey);
    payRow->addWidget(btnPaysReport);
    payRow->addWidget(lblPaysReportKey);
    root->addLayout(payRow);
    root->addLayout(bottom);

    // Once cash is entered, the focus returns to the grid.
    connect(pnlPay, &CheckPayPanel::cashEntered, this, &TfrmCheck::focusGrid);
    connect(btnKKMOtch, &QPushButton::clicked, this, &TfrmCheck::cashReportsRequested);
    connect(btnPaysReport, &QPushButton::clicked, this, &TfrmCheck::paysReportRequested);
    connect(btnFasovka, &QPushButton::clicked, this,
            [this] { packagingRequested(currentLineId()); });
    connect(btnDeleteAll, &QPushButton::clicked, this, &TfrmCheck::deleteAllLines);
    connect(btnDefer, &QPushButton::clicked, this, &TfrmCheck::deferCheck);
    connect(btnPay, &QPushButton::clicked, this, &TfrmCheck::payRequested);
    connect(btnOpenDrawer, &QPushButton::clicked, this, &TfrmCheck::btnOpenDrawerClick);
    connect(btnCheckList, &QPushButton::clicked, this, &TfrmCheck::checkListRequested);
    connect(btnPrintCheck, &QToolButton::clicked, this, &TfrmCheck::btnPrintCheckClick);
    // Without a report engine no print menu is built, and printGoodsReceipt also returns at once,
    // so the print button does nothing.
    if (m_links.reportEngine) {
        PrintMenu::Window w;
        w.caption = QStringLiteral("Чек");
        w.folder = [this] { return m_links.reportEngine->formsFolder(); };
        w.source = [this] {
            // The menu's reports use the receipt the link returns at the moment of printing, or an
            // empty Receipt when there is no link.
            return receiptSource(m_links.receipt ? m_links.receipt() : Receipt{});
        };
        w.firstItems = {{QStringLiteral("Товарный чек"), [this] { printGoodsReceipt(); }}};
        printMenu = new PrintMenu(mnuPrintCheck, std::move(w), *m_links.reportEngine);
    }
    // activated fires only on a user's pick, not on setCurrentIndex, so the resets in
    // fillStorages, CBStorageCloseUp and deleteAllLines do not call CBStorageCloseUp again.
    connect(CBStorage, &QComboBox::activated, this, &TfrmCheck::CBStorageCloseUp);

    // Runs after the model is set, so the grid already has its columns.
    applyDesignLayout();
}

void TfrmCheck::applyDesignLayout()
{
    GridLayout layout = GridAppearance::take(*DBGridEhCheck);
    // Every column is forced to plain text with no sum row; only quantity and sale price stay
    // editable, the vital-drug column gets check boxes, the packaging column gets the actFasovka
    // button and the trade name is 300 wide.
    for (GridColumnLayout &c : layout.columns) {
        const int col = CheckLinesModel::columnOf(c.fieldName);
        // A field that maps to neither ColQntSale nor ColPriceSale becomes read-only, including
        // one columnOf does not know.
        c.readOnly = col != CheckLinesModel::ColQntSale && col != CheckLinesModel::ColPriceSale;
        c.checkBoxes = col == CheckLinesModel::ColGnvls;
        c.sum = false;
        c.bold = false;
        c.italic = false;
        if (col == CheckLinesModel::ColTextFasovka)
            c.buttons = QStringList{actFasovka->objectName()};
        if (col == CheckLinesModel::ColTradeName)
            c.width = 300;
    }
    GridAppearance::apply(*DBGridEhCheck, layout);
}

void TfrmCheck::log(const QString &message)
{
    if (m_links.log)
        m_links.log(message);
}

std::optional<Money> TfrmCheck::askAmount()
{
    return TFormCalculator::askAmount(this);
}

// Only fb::Error is caught: the text is logged with a tab before it and shown, and the false
// result lets callers skip their follow-up steps.
bool TfrmCheck::guarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const fb::Error &e) {
        log(QStringLiteral("\terr: %1").arg(e.text()));
        m_prompt.error(e.text());
        return false;
    }
}

void TfrmCheck::FormShow()
{
    // Options is read once per show; with no provider every setting takes Options' defaults.
    const Options o = m_options ? m_options() : Options{};
    CheckSettings &s = m_check->settings();
    s.userId = o.userId;
    s.userName = o.userName;
    s.storageId = o.storageId;
    s.discountOnGnvls = o.discountOnGnvls;
    s.splitMarked = o.splitMarked;
    s.saleSumBatch = o.saleSumBatch;
    m_codes->setDiscountPrefix(o.discountPrefix);
    m_lines->setExpiry({m_clock.today(), o.expiryMonths, o.expiryColour});
    // A database failure in either lookup is shown but the show goes on; if fillStorages throws,
    // setKeyCaptions is skipped.
    guarded([this] {
        fillStorages();
        setKeyCaptions();
    });
    pnlPay->setUp(o.pay);
    reopenLines();
    // The saved layout is restored once per window, and saving on hide waits for that, so a hide
    // before the first show cannot overwrite the stored layout with the default one.
    if (!m_layoutRestored && m_links.restoreGridLayout) {
        m_links.restoreGridLayout(kWindowClass, DBGridEhCheck);
        m_layoutRestored = true;
    }
}

void TfrmCheck::hideEvent(QHideEvent *event)
{
    if (m_layoutRestored && m_links.saveGridLayout)
        m_links.saveGridLayout(kWindowClass, DBGridEhCheck);
    QWidget::hideEvent(event);
}

void TfrmCheck::fillStorages()
{
    CBStorage->clear();
    // Only local storages are listed, sorted by name, and each item carries its ID so findData can
    // select by storageId.
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("SELECT ID, NAME_POINT FROM tbl_torg_points "
                                    "WHERE locale_storage=1 ORDER  BY 2"));
    while (st.next())
        CBStorage->addItem(st.row().toString(1), st.row().toInt(0));
    st.close();
    tr.commit();
    // When the configured storage is not listed, findData gives -1, the combo shows nothing and
    // m_storageIndex is -1 too.
    CBStorage->setCurrentIndex(CBStorage->findData(m_check->settings().storageId));
    m_storageIndex = CBStorage->currentIndex();
}

void TfrmCheck::CBStorageCloseUp(int index)
{
    // The lines of a check are sold from one storage.
    if (!m_check->lines().empty()) {
        // Going back to m_storageIndex undoes the user's pick while the check has lines.
        CBStorage->setCurrentIndex(m_storageIndex);
        return;
    }
    // Picking the current storage again changes nothing.
    if (index == m_storageIndex || index < 0)
        return;
    m_storageIndex = index;
    const int id = CBStorage->itemData(index).toInt();
    m_check->settings().storageId = id;
    // The check gets the new storage ID and the owner is told through the link.
    if (m_links.storageChosen)
        m_links.storageChosen(id);
}

void TfrmCheck::setKeyCaptions()
{
    // Rows with no key name are skipped by the query; action names are matched literally and the
    // last row for an action wins, with the search and cash keys kept untrimmed and the rest
    // trimmed.
    fb::Transaction tr = m_att.startTransaction();
    fb::Statement st(m_att, tr,
                     QStringLiteral("select sk.name_action, sk.name_key from tbl_short_keys sk "
                                    "where not (sk.name_key is null)"));
    QString search;
    QString clear;
    QString cash;
    QString paysReport;
    QString kkmReports;
    while (st.next()) {
        const QString action = st.row().toString(0);
        if (action == QStringLiteral("Искать"))
            search = st.row().toString(1);
        else if (action == QStringLiteral("Очистить чек"))
            clear = st.row().toString(1).trimmed();
        else if (action == QStringLiteral("Ввести наличность"))
            cash = st.row().toString(1);
        else if (action == QStringLiteral("Отчет об оплатах"))
            paysReport = st.row().toString(1).trimmed();
        else if (action == QStringLiteral("Кассовые отчеты"))
            kkmReports = st.row().toString(1).trimmed();
    }
    st.close();
    tr.commit();
    pnlPay->setCashKeyCaption(cash);
    lblPaysReportKey->setText(paysReport);
    lblKKMOtchKey->setText(kkmReports);
    // With a search key of F2 the label reads "Искать (F2)"; with none it stays "Искать".
    lblFind->setText(search.isEmpty() ? QStringLiteral("Искать")
                                      : QStringLiteral("Искать (%1)").arg(search));
    lblClearKey->setText(clear);
}

void TfrmCheck::edtFindNewEnter()
{
    const QString text = edtFindNew->text();
    log(QStringLiteral("Find {%1}").arg(text));
    // Cleared before dispatch, so text the model puts back while processing, as barcodeTyped does,
    // is kept.
    edtFindNew->clear();
    // Text the dispatcher refuses is dropped and the focus moves to the grid.
    if (CodeDispatcher::searchLineAccepts(text))
        ProcessEnteredCode(text);
    else
        focusGrid();
}

void TfrmCheck::ProcessEnteredCode(const QString &code)
{
    // The step runs inside this call, so capturing code by reference is enough.
    guarded([&] { m_codes->ProcessEnteredCode(code); });
}

void TfrmCheck::useStockView(TfrmAssortiment *stock)
{
    // The dispatcher reaches these through m_links at call time, so from here on its stock
    // searches go to this view; the pointer is stored and must stay valid while this window uses
    // it.
    m_links.filterStock = [stock](const QString &code) {
        stock->setSearchText(code);
        stock->FindAssortiment();
    };
    m_links.findAndSend = [stock](const QString &code) {
        stock->setSearchText(code);
        stock->FindAssortiment();
        // findAndSend also runs the grid's double-click handler with false on the found row.
        stock->DBGridEhAssortDblClick(false);
    };
}

void TfrmCheck::addPosition(int batchId, int quantity, const QString &code, int hsId)
{
    // The goods kind of a marked unit; a dietary supplement's code is
    // queried. Neither holds the sale up.
    if (hsId > 0 && m_links.codesQuery &&
        TfrmSelectTypeTovar::ask(this) == TfrmSelectTypeTovar::Kind::Supplement)
        guarded([&] { TfrmCodesCheck::runForUnit(this, m_att, hsId, m_links.codesQuery()); });
    QString error;
    // A database error stops here; a non-empty returned text is the model refusing the position,
    // shown as a warning.
    if (!guarded([&] { error = m_check->AddPosition(batchId, quantity, code, hsId); }))
        return;
    if (!error.isEmpty())
        m_prompt.warning(error);
}

void TfrmCheck::takeCheck(int checkId)
{
    // The discount buttons are rebuilt only when the taken check opened without error; the grid is
    // read again either way.
    if (guarded([this, checkId] { m_check->openTakenCheck(checkId); }))
        m_clientPanel->BuildDiscountButtons();
    reopenLines();
}

void TfrmCheck::codeScanned(const QString &code)
{
    ProcessEnteredCode(code);
}

void TfrmCheck::packagingRequested(int lineId)
{
    // An id with no line, such as that of an empty grid, does nothing.
    if (!m_check->line(lineId))
        return;
    guarded([&] { PackagingAction::run(this, *m_check, lineId, m_prompt); });
    // The focus returns to the grid after the packaging dialog, even after an error.
    DBGridEhCheck->setFocus();
}

int TfrmCheck::currentLineId() const
{
    // With no current cell, lineIdAt is given -1.
    return m_lines->lineIdAt(DBGridEhCheck->currentIndex().row());
}

void TfrmCheck::deleteCurrentLine()
{
    const int id = currentLineId();
    // 0 means there is no line under the cursor.
    if (id == 0)
        return;
    if (guarded([&] { m_check->deleteLine(id); })) {
        reopenLines();
        // After a delete the cursor goes to the name column of the first row.
        DBGridEhCheck->setCurrentIndex(m_lines->index(0, CheckLinesModel::ColTradeName));
    }
}

void TfrmCheck::deleteAllLines()
{
    if (!m_check->hasOpenCheck())
        return;
    guarded([this] { m_check->deleteAllLines(); });
    // Clearing the check also returns the storage pick to the one in Options, because an empty
    // check may change storage again; with no provider it looks for ID 0.
    CBStorage->setCurrentIndex(CBStorage->findData(m_options ? m_options().storageId : 0));
    m_storageIndex = CBStorage->currentIndex();
    reopenLines();
}

void TfrmCheck::deferCheck()
{
    // A check with no lines is not deferred.
    if (m_check->lines().empty())
        return;
    guarded([this] { m_check->deferCheck(); });
    reopenLines();
}

void TfrmCheck::focusSearch()
{
    edtFindNew->setFocus();
    edtFindNew->selectAll();
}

void TfrmCheck::focusGrid()
{
    DBGridEhCheck->setFocus();
}

void TfrmCheck::focusCash()
{
    // The cash field and the pay type are only reachable while a check is open.
    if (m_check->hasOpenCheck())
        pnlPay->focusCash();
}

void TfrmCheck::NextPayType()
{
    if (m_check->hasOpenCheck())
        pnlPay->NextPayType();
}

PaymentInput TfrmCheck::paymentInput() const
{
    // The pay panel's input is completed with the prescription series, number and issue date from
    // the recipient panel.
    PaymentInput in = pnlPay->input();
    const TfrmRecipient::Values recipe = m_recipient->values();
    in.recipeSeries = recipe.series;
    in.recipeNumber = recipe.number;
    in.recipeDate = m_recipient->issueDate();
    return in;
}

void TfrmCheck::paymentFinished(bool sold)
{
    // The panel is told whether the sale went through before the grid gets the focus.
    pnlPay->paymentDone(sold);
    focusGrid();
}

ReportSource TfrmCheck::receiptSource(const Receipt &receipt) const
{
    TorgCheckReport::Values v = receipt.values;
    // A missing date becomes today as dd.MM.yyyy, and a missing discount text is worked out from
    // the check.
    if (v.date.isEmpty())
        v.date = m_clock.today().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.discount.isEmpty())
        v.discount = TorgCheckReport::discountText(*m_check);
    return TorgCheckReport::source(*m_check, *m_lines, v);
}

void TfrmCheck::printGoodsReceipt()
{
    // Printing needs an open check, a report engine and a receipt link; without any of them
    // nothing happens.
    if (!m_check->hasOpenCheck() || !m_links.reportEngine || !m_links.receipt)
        return;
    const Receipt r = m_links.receipt();
    const ReportSource source = receiptSource(r);
    if (r.preview)
        m_links.reportEngine->preview(this, r.templatePath, source);
    else
        m_links.reportEngine->print(r.templatePath, source);
}

void TfrmCheck::btnPrintCheckClick()
{
    // Every click prints; the last of a quick series also opens the designer.
    const bool design = m_printClicksLeft == 0;
    // With kDesignClicks at 3 the count goes 2, 1, 0; the third quick click sees 0, prints, opens
    // the designer and sets the count back to 2, and each click restarts the timer that does the
    // same reset after a pause.
    m_printClicksLeft = design ? kDesignClicks - 1 : m_printClicksLeft - 1;
    m_printClickTimer.start();
    printGoodsReceipt();
    // The designer asks the link for its own receipt instead of reusing the one printGoodsReceipt
    // took.
    if (design && m_links.reportEngine && m_links.receipt) {
        const Receipt r = m_links.receipt();
        const ReportSource source = receiptSource(r);
        m_links.reportEngine->design(this, r.templatePath, source, r.designSavePath);
    }
}

TKPObject *TfrmCheck::connectedKkm()
{
    // A missing link, a null register and a disconnected register all show the same warning and
    // give the caller null.
    TKPObject *kkm = m_links.kkm ? m_links.kkm() : nullptr;
    if (kkm && kkm->Connected())
        return kkm;
    m_prompt.message(QStringLiteral("Ошибка"), QStringLiteral("Нет подключения к ККМ"),
                     Prompt::Icon::Warning, Prompt::Ok, Prompt::Ok);
    return nullptr;
}

void TfrmCheck::btnOpenDrawerClick()
{
    if (TKPObject *kkm = connectedKkm()) {
        log(QStringLiteral("Открыть денежный ящик"));
        kkm->OpenDrawer();
    }
}

void TfrmCheck::mnuCheckMarksClick()
{
    // With no marks in the check the item does nothing and its tick stays as it was.
    if (TfrmCheckControlMarks::marksOf(*m_check).empty())
        return;
    if (TKPObject *kkm = connectedKkm())
        mnuCheckMarks->setChecked(TfrmCheckControlMarks::run(this, *kkm, *m_check));
}

void TfrmCheck::reopenLines()
{
    // The check is reloaded only while one is open, but linesChanged runs anyway so the grid
    // empties once the check is closed.
    if (m_check->hasOpenCheck())
        guarded([this] { m_check->reload(); });
    linesChanged();
}

void TfrmCheck::linesChanged()
{
    // The cursor survives the reset, clamped at 0 and then at the last row: on row 4 of 5, after a
    // delete leaves 4 rows, it lands on min(4, 3) = 3.
    const int row = std::max(DBGridEhCheck->currentIndex().row(), 0);
    const int column = std::max(DBGridEhCheck->currentIndex().column(), 0);
    m_lines->reset();
    const int count = m_lines->rowCount();
    if (count > 0)
        DBGridEhCheck->setCurrentIndex(m_lines->index(std::min(row, count - 1), column));
    const bool any = count > 0;
    btnPay->setEnabled(any);
    btnDefer->setEnabled(any);
    btnPrintCheck->setEnabled(any);
    // Without a check the label keeps the sum of the check just paid.
    if (m_check->hasOpenCheck()) {
        // The sum is shown with two decimals; the discount appears only when it is above zero.
        lblSummCheck->setText(Decimal<2>::from(m_check->totals().discounted).toString());
        const Money discount = Money::from(m_check->totals().discount());
        lblSumDiscount->setText(discount > Money() ? discount.toString() : QString());
    } else {
        lblSumDiscount->clear();
    }
    // The caption is shown only while the discount label has text.
    lblSumDiscountCaption->setVisible(!lblSumDiscount->text().isEmpty());
    pnlPay->updateChange();
    if (m_links.setTabIcon)
        m_links.setTabIcon(any ? std::min(count - 1, 9) : -1);
    TimerTablo.start();
}

void TfrmCheck::TimerTabloTimer()
{
    // Nothing is sent while the discounted total is zero or there is no display link.
    if (m_check->totals().discounted == Quantity(0) || !m_links.showOnDisplay)
        return;
    const int row = DBGridEhCheck->currentIndex().row();
    const CheckLine *l = m_check->line(m_lines->lineIdAt(row));
    if (!l)
        return;
    // The display gets the current line's trade name, its sum with discount and the check total as
    // the label shows it.
    m_links.showOnDisplay(l->tradeName, l->sumWithDiscount, lblSummCheck->text());
}

bool TfrmCheck::gridKey(QKeyEvent *key)
{
    // The column is -1 with no current cell; the row is clamped to 0.
    const int column = DBGridEhCheck->currentIndex().column();
    const int row = std::max(DBGridEhCheck->currentIndex().row(), 0);
    // go moves to column c on the current row, clamped to the last one, and reports the key as
    // handled even when the grid is empty.
    auto go = [this, row](int c) {
        if (m_lines->rowCount() > 0)
            DBGridEhCheck->setCurrentIndex(
                m_lines->index(std::min(row, m_lines->rowCount() - 1), c));
        return true;
    };
    if (QApplication::focusWidget() != DBGridEhCheck) {
        // A key the cell editor let through: the editor posts its value
        // after this, and the lines are read again once it is stored.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            QMetaObject::invokeMethod(
                this, [go] { go(CheckLinesModel::ColTradeName); }, Qt::QueuedConnection);
        // Every other key goes on to the editor untouched.
        return false;
    }
    switch (key->key()) {
    case Qt::Key_F3:
        // F3 switches between quantity and packaging; from any other column it goes to quantity.
        return go(column == CheckLinesModel::ColQntSale ? CheckLinesModel::ColTextFasovka
                                                        : CheckLinesModel::ColQntSale);
    case Qt::Key_F6:
        // F6 jumps to the discount percent column.
        return go(CheckLinesModel::ColDiscountProc);
    case Qt::Key_Escape:
        // Escape reads the lines again from the model.
        reopenLines();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        reopenLines();
        // Return reads the lines again and puts the cursor back on the name column.
        if (column != CheckLinesModel::ColTradeName)
            go(CheckLinesModel::ColTradeName);
        return true;
    default:
        break;
    }
    const QString text = key->text();
    // Only a single printable character without Ctrl or Alt counts as typing; other keys go on to
    // the grid.
    if (text.size() != 1 || !text.at(0).isPrint() ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // In the quantity and discount-percent columns typing is left to the grid, which opens its own
    // cell editor.
    if (column == CheckLinesModel::ColQntSale || column == CheckLinesModel::ColDiscountProc)
        return false;
    // A name typed while the grid has the focus starts a new search.
    edtFindNew->setText(text);
    // The cursor goes after the typed character so the next keys add to it.
    edtFindNew->setCursorPosition(1);
    edtFindNew->setFocus();
    return true;
}

bool TfrmCheck::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Return in the search line is used up here, so it runs the search and never reaches the
        // line edit.
        if (watched == edtFindNew &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            edtFindNewEnter();
            return true;
        }
        // Grid keys are handled only while the window is visible.
        if (watched == DBGridEhCheck && isVisible() && gridKey(key))
            return true;
    }
    // On leaving the search line its text is selected, so the next typing replaces it.
    if (watched == edtFindNew && event->type() == QEvent::FocusOut)
        edtFindNew->selectAll();
    return QWidget::eventFilter(watched, event);
}
