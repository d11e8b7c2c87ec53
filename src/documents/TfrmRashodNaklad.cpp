/*
 * Edits one outgoing invoice, a deferred check identified by its id, as a page widget.
 * setDocument() or FormShow() loads its header and lines through OutInvoice queries into labels
 * and a QStandardItemModel. An edited quantity or discount cell is written back to the database
 * line by line, and then the grid is reloaded, because sums and balances come from the database.
 * Typing a printable key on any other cell opens an overlay search box, whose text goes to the
 * check through a link. Saving needs a chosen expense reason, and saving or deferring resets the
 * page to no document; database steps run through guarded(), which turns database and
 * decimal-range errors into messages.
 */
#include "TfrmRashodNaklad.h"

#include "DocsGrid.h"
#include "common/Decimal.h"
#include "common/Prompt.h"
#include "printing/PrintMenu.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using DocsGrid::Column;
using DocsGrid::Kind;

// Also the key under which the grid layout is saved.
const QString kWindowClass = QStringLiteral("TfrmRashodNaklad");
// Caption of the reason button while no reason is chosen; setDocument sets it back.
const QString kNoReason = QStringLiteral("Выберите тип списания");

// Built once. A column's index in this list is its column in the grid, which lineChanged and
// eventFilter rely on.
const std::vector<Column> &lineColumns()
{
    static const std::vector<Column> columns = {
        {QStringLiteral("TRADE_NAME"), QStringLiteral("Наименование"), Kind::Text},
        {QStringLiteral("FABR_NAME"), QStringLiteral("Производитель"), Kind::Text},
        {QStringLiteral("QNT_SALE"), QStringLiteral("Кол-во"), Kind::Quantity, true},
        {QStringLiteral("PRICE_SALE"), QStringLiteral("Цена"), Kind::Money},
        {QStringLiteral("DISCOUNT_PROC"), QStringLiteral("Скидка, %"), Kind::Money, true},
        {QStringLiteral("DISCOUNT_SUM"), QStringLiteral("Сумма скидки"), Kind::Money},
        {QStringLiteral("PRICE_WITH_DISCOUNT"), QStringLiteral("Цена со скидкой"), Kind::Money},
        {QStringLiteral("SUM_LINE"), QStringLiteral("Сумма"), Kind::Money},
        {QStringLiteral("SUM_WITH_DISCOUNT"), QStringLiteral("Сумма со скидкой"), Kind::Money},
        {QStringLiteral("GNVLS"), QStringLiteral("ЖНВЛС"), Kind::Int},
        {QStringLiteral("QNT_BALANCE"), QStringLiteral("Остаток"), Kind::Quantity},
        {QStringLiteral("QNT_RESERVED"), QStringLiteral("Резерв"), Kind::Quantity},
    };
    return columns;
}

// Index of the column showing the given field, or -1 when no column shows it.
int columnOf(const QString &field)
{
    const auto &cols = lineColumns();
    for (size_t c = 0; c < cols.size(); ++c)
        if (cols[c].field == field)
            return int(c);
    return -1;
}

} // namespace

TfrmRashodNaklad::TfrmRashodNaklad(fb::Attachment &att, Prompt &prompt, Links links,
                                   QWidget *parent)
    : QWidget(parent), m_att(att), m_prompt(prompt), m_links(std::move(links))
{
    setObjectName(QStringLiteral("frmRashodNaklad"));
    setWindowTitle(QStringLiteral("Расходная накладная"));
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lblNumber = new QLabel(this);
    lblNumber->setObjectName(QStringLiteral("lblNumber"));
    lblDate = new QLabel(this);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    btnRecipient = new QPushButton(QStringLiteral("Получатель не выбран"), this);
    btnRecipient->setObjectName(QStringLiteral("btnRecipient"));
    btnRecipient->setToolTip(QStringLiteral("Получатель"));
    btnReason = new QToolButton(this);
    btnReason->setObjectName(QStringLiteral("btnReason"));
    btnReason->setText(kNoReason);
    btnReason->setPopupMode(QToolButton::InstantPopup);
    // fillReasonMenu refills this menu with expense reasons each time the page is shown.
    m_reasonMenu = new QMenu(btnReason);
    btnReason->setMenu(m_reasonMenu);
    btnSave = new QPushButton(QStringLiteral("Сохранить накладную"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnDefer = new QPushButton(QStringLiteral("Отложить товар"), this);
    btnDefer->setObjectName(QStringLiteral("btnDefer"));
    btnPrint = new QToolButton(this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPrint->setText(QStringLiteral("Печать"));
    btnPrint->setPopupMode(QToolButton::InstantPopup);
    btnPrint->setMenu(new QMenu(btnPrint));
    top->addWidget(lblNumber);
    top->addWidget(lblDate);
    top->addWidget(btnRecipient, 1);
    top->addWidget(btnReason);
    top->addWidget(btnSave);
    top->addWidget(btnDefer);
    top->addWidget(btnPrint);
    layout->addLayout(top);

    m_lines = new QStandardItemModel(this);
    gridLines = new QTableView(this);
    gridLines->setObjectName(QStringLiteral("gridLines"));
    gridLines->setModel(m_lines);
    gridLines->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridLines->setSelectionMode(QAbstractItemView::SingleSelection);
    gridLines->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    // The filter handles Escape, Enter and typed characters before the view sees them.
    gridLines->installEventFilter(this);
    layout->addWidget(gridLines, 1);

    // Parented to the viewport so it can be placed over the current cell; it stays hidden until a
    // key opens it.
    edtSearch = new QLineEdit(gridLines->viewport());
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    edtSearch->hide();
    edtSearch->installEventFilter(this);

    // Save switches to the check page only when saveDocument succeeded, which includes the case of
    // no open document.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (saveDocument() && m_links.showCheckPage)
            m_links.showCheckPage();
    });
    connect(btnDefer, &QPushButton::clicked, this, [this] { deferDocument(); });
    connect(btnRecipient, &QPushButton::clicked, this, [this] { chooseRecipient(); });
    // lineChanged ignores the changes raised while loadLines fills the model.
    connect(m_lines, &QStandardItemModel::itemChanged, this,
            [this](QStandardItem *item) { lineChanged(item); });
    connect(edtSearch, &QLineEdit::returnPressed, this, [this] { searchBoxEntered(); });
    connect(edtSearch, &QLineEdit::editingFinished, this, [this] {
        // leaving the box closes it; Enter is handled before this
        if (!edtSearch->hasFocus())
            closeSearchBox();
    });
}

// A new document starts with no reason chosen, and its recipient is read from the header; an id of
// 0 or less leaves the page empty.
void TfrmRashodNaklad::setDocument(int checkId)
{
    m_documentId = checkId;
    m_reasonId = 0;
    btnReason->setText(kNoReason);
    loadHeader();
    loadLines();
}

void TfrmRashodNaklad::FormShow()
{
    // If reading the pay kinds fails, a message is shown and the rest of the page still loads.
    guarded([this] { fillReasonMenu(); });
    loadHeader();
    loadLines();
    fillPrintMenu();
    if (m_links.restoreGridLayout)
        m_links.restoreGridLayout(kWindowClass, gridLines);
}

void TfrmRashodNaklad::FormHide()
{
    closeSearchBox();
    if (m_links.saveGridLayout)
        m_links.saveGridLayout(kWindowClass, gridLines);
}

void TfrmRashodNaklad::fillReasonMenu()
{
    // Without the link, the reasons are built from the pay kinds alone, with no fiscal names.
    const QStringList fiscal = m_links.fiscalPayNames ? m_links.fiscalPayNames() : QStringList();
    m_reasons = OutInvoice::expenseReasons(OutInvoice::payKinds(m_att), fiscal);
    m_reasonMenu->clear();
    for (const OutInvoice::Reason &r : m_reasons) {
        QAction *a = m_reasonMenu->addAction(r.name);
        a->setData(r.id);
        // The lambda holds a copy of the reason, so each action keeps working after m_reasons is
        // replaced.
        connect(a, &QAction::triggered, this, [this, r] { chooseReason(r.id, r.name); });
    }
}

void TfrmRashodNaklad::chooseReason(int id, const QString &name)
{
    m_reasonId = id;
    btnReason->setText(name);
}

void TfrmRashodNaklad::loadHeader()
{
    // The header is cleared first, so no document, a failed query or a missing header row all
    // leave it blank with no recipient.
    lblNumber->clear();
    lblDate->clear();
    m_recipient = {};
    btnRecipient->setText(QStringLiteral("Получатель не выбран"));
    if (m_documentId <= 0)
        return;
    guarded([this] {
        fb::Transaction tr = m_att.startTransaction();
        const DocsQueries::Table t =
            DocsQueries::fetch(m_att, tr, OutInvoice::header(m_documentId));
        tr.commit();
        if (t.rows.empty())
            return;
        const auto &row = t.rows.front();
        lblNumber->setText(QStringLiteral("Накладная № %1").arg(m_documentId));
        lblDate->setText(QStringLiteral("от %1").arg(
            DocsGrid::text(row[size_t(t.indexOf(QStringLiteral("DT_OPENED")))], Kind::Date)));
        const fb::Value &client = row[size_t(t.indexOf(QStringLiteral("CLIENT_ID")))];
        // A null client keeps the default caption; a client with an empty name keeps its id, but
        // the button caption does not change.
        if (!std::holds_alternative<fb::Null>(client)) {
            m_recipient.id = DocsGrid::text(client, Kind::Int).toLongLong();
            m_recipient.name =
                DocsGrid::text(row[size_t(t.indexOf(QStringLiteral("NAME_CLIENT")))], Kind::Text);
            if (!m_recipient.name.isEmpty())
                btnRecipient->setText(m_recipient.name);
        }
    });
}

void TfrmRashodNaklad::loadLines()
{
    // Suppresses lineChanged while the model is rebuilt, because filling raises itemChanged for
    // every item.
    m_filling = true;
    const int row = gridLines->currentIndex().row();
    if (m_documentId > 0) {
        guarded([this] {
            fb::Transaction tr = m_att.startTransaction();
            const DocsQueries::Table t =
                DocsQueries::fetch(m_att, tr, OutInvoice::lines(m_documentId));
            tr.commit();
            DocsGrid::fill(*m_lines, t, lineColumns());
        });
    } else {
        // With no document the grid is refilled with no rows but keeps its columns.
        DocsGrid::fill(*m_lines, {}, lineColumns());
    }
    if (m_lines->rowCount() > 0)
        gridLines->setCurrentIndex(m_lines->index(qBound(0, row, m_lines->rowCount() - 1), 0));
    m_filling = false;
}

void TfrmRashodNaklad::lineChanged(QStandardItem *item)
{
    if (m_filling || !item)
        return;
    // The column decides how the text is parsed, and the row's key in the model identifies the
    // database line.
    const Column &column = lineColumns()[size_t(item->column())];
    const int lineId = DocsGrid::keyOf(*m_lines, item->row());
    const QString text = item->text().trimmed();
    bool ok = false;
    fb::Value value;
    if (column.kind == Kind::Quantity) {
        const Quantity q = Quantity::fromString(text, &ok);
        // A quantity must not be negative and is sent as a scaled integer with 4 decimals.
        ok = ok && q >= Quantity();
        value = fb::ScaledInt{q.raw(), 4};
    } else {
        const Money m = Money::fromString(text, &ok);
        // Any other column is read as a percentage, from 0 to 100 inclusive, and sent with 2
        // decimals; for example, 150 or -1 is refused with a warning.
        ok = ok && m >= Money() && m <= Money::fromInt(100);
        value = fb::ScaledInt{m.raw(), 2};
    }
    // A refused value is not written, but the reload below still runs and puts the stored value
    // back in the cell.
    if (!ok) {
        m_prompt.warning(
            QStringLiteral("Неверное значение \"%1\" в колонке \"%2\".").arg(text, column.title));
    } else {
        guarded([&] { OutInvoice::updateLine(m_att, lineId, column.field, value); });
    }
    // the sums and balances come from the database; reloading after the
    // editor has closed, the cursor back on the trade name
    const int row = item->row();
    // The reload is posted to the event loop so the model is not rebuilt inside its own
    // itemChanged signal; the cursor returns to column 0 of the edited row if that row still
    // exists.
    QTimer::singleShot(0, this, [this, row] {
        loadLines();
        if (row < m_lines->rowCount())
            gridLines->setCurrentIndex(m_lines->index(row, 0));
    });
}

bool TfrmRashodNaklad::saveDocument()
{
    // No open document counts as success, so the Save button still switches to the check page.
    if (m_documentId <= 0)
        return true;
    if (m_reasonId <= 0) {
        // a write-off without a reason names no payment kind: it would fall
        // out of every list of checks
        m_prompt.warning(QStringLiteral("Выберите тип списания: без основания накладная не "
                                        "сохраняется."));
        return false;
    }
    if (!guarded([this] { OutInvoice::close(m_att, m_documentId, m_reasonId); }))
        return false;
    log(QStringLiteral("Расходная накладная %1 сохранена, основание %2")
            .arg(m_documentId)
            .arg(m_reasonId));
    // The id is cleared before the recalculation, so the page no longer counts as open while
    // balances are recomputed.
    m_documentId = 0;
    if (m_links.recalcAll)
        m_links.recalcAll();
    setDocument(0);
    return true;
}

void TfrmRashodNaklad::deferDocument()
{
    if (m_documentId <= 0)
        return;
    // On failure the document stays open and nothing is recalculated.
    if (!guarded([this] { OutInvoice::defer(m_att, m_documentId); }))
        return;
    log(QStringLiteral("Расходная накладная %1 отложена").arg(m_documentId));
    if (m_links.recalcAll)
        m_links.recalcAll();
    setDocument(0);
}

void TfrmRashodNaklad::chooseRecipient()
{
    if (!m_links.chooseClient)
        return;
    const std::optional<ClientRef> chosen = m_links.chooseClient(m_recipient);
    // Cancelling, or choosing the client already set, changes nothing.
    if (!chosen || chosen->id == m_recipient.id)
        return;
    // Without an open document the recipient is only kept in the window; with one, the window
    // changes only after the database has accepted the new recipient.
    if (m_documentId > 0 &&
        !guarded([&] { OutInvoice::setRecipient(m_att, m_documentId, chosen->id); }))
        return;
    m_recipient = *chosen;
    btnRecipient->setText(chosen->name);
}

bool TfrmRashodNaklad::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape in the search box closes it without sending its text.
        if (watched == edtSearch && key->key() == Qt::Key_Escape) {
            closeSearchBox();
            return true;
        }
        if (watched == gridLines) {
            switch (key->key()) {
            case Qt::Key_Escape:
                // Escape on the grid rereads the lines from the database; the cursor row is kept
                // by loadLines' clamping.
                loadLines();
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter: {
                const int row = gridLines->currentIndex().row();
                // Enter rereads the lines and puts the cursor on column 0 of the same row.
                loadLines();
                if (row >= 0 && row < m_lines->rowCount())
                    gridLines->setCurrentIndex(m_lines->index(row, 0));
                return true;
            }
            default:
                break;
            }
            const QString text = key->text();
            const int column = gridLines->currentIndex().column();
            // Keys typed in the quantity or discount column go to the cell editor; printable text
            // in any other column starts a search with that first character.
            const bool editable = column == columnOf(QStringLiteral("QNT_SALE")) ||
                                  column == columnOf(QStringLiteral("DISCOUNT_PROC"));
            if (!editable && !text.isEmpty() && text.at(0).isPrint()) {
                openSearchBox(text);
                return true;
            }
        }
    }
    if (watched == edtSearch && event->type() == QEvent::FocusOut)
        QTimer::singleShot(0, this, [this] { closeSearchBox(); });
    return QWidget::eventFilter(watched, event);
}

void TfrmRashodNaklad::openSearchBox(const QString &first)
{
    QRect cell = gridLines->visualRect(gridLines->currentIndex());
    // With no current cell, the box goes to the top-left corner, half the viewport wide and one
    // text line plus 6 pixels high.
    if (!cell.isValid())
        cell =
            QRect(0, 0, gridLines->viewport()->width() / 2, gridLines->fontMetrics().height() + 6);
    // The box is widened 120 pixels to the right, past the cell.
    edtSearch->setGeometry(cell.adjusted(0, 0, 120, 0));
    edtSearch->setText(first);
    edtSearch->show();
    edtSearch->setFocus();
}

void TfrmRashodNaklad::closeSearchBox()
{
    if (!edtSearch->isVisible())
        return;
    edtSearch->hide();
    edtSearch->clear();
    gridLines->setFocus();
}

void TfrmRashodNaklad::searchBoxEntered()
{
    const QString text = edtSearch->text().trimmed();
    // The box is closed before sending, so focus is back on the grid; the lines are reread
    // afterwards because sending may have added goods.
    closeSearchBox();
    if (!text.isEmpty() && m_links.sendToCheck)
        m_links.sendToCheck(text);
    loadLines();
}

void TfrmRashodNaklad::fillPrintMenu()
{
    if (!m_links.reportEngine)
        return;
    // The PrintMenu is created once, on the first show with a report engine, and refilled on every
    // show.
    if (!m_print) {
        PrintMenu::Window w;
        w.caption = windowTitle();
        w.folder = m_links.formsFolder;
        // The source reads the grid's current cell texts at print time, and uses the column titles
        // as its field names.
        w.source = [this] {
            ReportSource source;
            QStringList fields;
            for (const Column &c : lineColumns())
                fields << c.title;
            source.addDataSet(QStringLiteral("Товары в накладной"), fields, [this] {
                ReportSource::Rows rows;
                for (int r = 0; r < m_lines->rowCount(); ++r) {
                    ReportSource::Row row;
                    for (int c = 0; c < m_lines->columnCount(); ++c)
                        row << m_lines->item(r, c)->text();
                    rows.push_back(row);
                }
                return rows;
            });
            return source;
        };
        m_print = new PrintMenu(btnPrint->menu(), std::move(w), *m_links.reportEngine);
    }
    m_print->fill();
}

// Returns whether the step finished. Only database errors and decimal overflow are caught and
// shown; any other exception passes to the caller.
bool TfrmRashodNaklad::guarded(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const fb::Error &e) {
        m_prompt.error(e.text());
    } catch (const DecimalOverflow &) {
        m_prompt.error(QStringLiteral("Число вне допустимого диапазона."));
    }
    return false;
}

// Log lines go nowhere when the log link is not set.
void TfrmRashodNaklad::log(const QString &line)
{
    if (m_links.log)
        m_links.log(line);
}
