/*
 * A modal chooser of stock rows. The user can search again, type a quantity into a row or take one
 * pack with Enter, a double click or the button. choose() clears the previous choice, fills the
 * grid through setRows() and runs exec(). Both ways of choosing end in complete(), which stores
 * m_choice and accepts, so exec() returns only after the choice is set or the dialog is rejected.
 * Marked rows are turned away by refuseMarked(). The window's place is read from ParamsStore on
 * show and written back on hide, under placeItem(); the grid layout goes through the Links
 * callbacks.
 */
#include "TfrmFindTovar.h"

#include "FindTovarModel.h"
#include "ManualMarkedChoice.h"
#include "StockFormat.h"
#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/ParamsStore.h"
#include "data/fb/Fb.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Used as the dialog's object name and as the key passed to the grid layout callbacks, so both
// refer to the same window.
const QString WindowClass = QStringLiteral("TfrmFindTovar");

} // namespace

TfrmFindTovar::TfrmFindTovar(Prompt &prompt, const Clock &clock,
                             std::function<AssortimentSettings()> settings, ParamsStore *params,
                             QString computerName, Links links, QWidget *parent)
    : QDialog(parent), m_prompt(prompt), m_clock(clock), m_settings(std::move(settings)),
      m_params(params), m_computerName(std::move(computerName)), m_links(std::move(links)),
      m_model(new FindTovarModel(this))
{
    setObjectName(WindowClass);
    setWindowTitle(QStringLiteral("Подбор товара"));
    resize(1000, 560);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Искать:"), this));
    edtFind = new QLineEdit(this);
    edtFind->setObjectName(QStringLiteral("edtFind"));
    edtFind->setPlaceholderText(
        QStringLiteral("Название, производитель, МНН, серия или штрих-код; Enter - искать"));
    top->addWidget(edtFind, 1);
    layout->addLayout(top);

    DBGridEh1 = new QTableView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setModel(m_model);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing a digit on the current cell open its editor at once, in the cells
    // the model allows to be edited.
    DBGridEh1->setEditTriggers(QAbstractItemView::DoubleClicked |
                               QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    DBGridEh1->verticalHeader()->hide();
    DBGridEh1->verticalHeader()->setDefaultSectionSize(22);
    DBGridEh1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGridEh1->setColumnWidth(FindTovarModel::ColSelected, 70);
    DBGridEh1->setColumnWidth(FindTovarModel::ColBalance, 70);
    DBGridEh1->setColumnWidth(FindTovarModel::ColTradeName, 300);
    DBGridEh1->setColumnWidth(FindTovarModel::ColFabrName, 160);
    // The filter lets eventFilter() see the grid's key presses before QTableView handles Enter
    // itself.
    DBGridEh1->installEventFilter(this);
    layout->addWidget(DBGridEh1, 1);

    lblHint = new QLabel(this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblHint->setWordWrap(true);
    layout->addWidget(lblHint);

    auto *bottom = new QHBoxLayout;
    auto *help = new QLabel(QStringLiteral("Количество - в колонке «Выбрать»; Enter или двойной "
                                           "щелчок - одна упаковка; Esc - отмена"),
                            this);
    help->setWordWrap(true);
    bottom->addWidget(help, 1);
    btnChoose = new QPushButton(QStringLiteral("Выбрать"), this);
    btnChoose->setObjectName(QStringLiteral("btnChoose"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Enter belongs to the grid and the search box, never to a button.
    for (QPushButton *b : {btnChoose, btnCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);

    connect(edtFind, &QLineEdit::returnPressed, this, &TfrmFindTovar::edtFindEnter);
    connect(btnChoose, &QPushButton::clicked, this, &TfrmFindTovar::chooseCurrent);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmFindTovar::reject);
    // After the cell editor has closed: the choice may close the window.
    connect(m_model, &FindTovarModel::quantityTyped, this, &TfrmFindTovar::quantityTyped,
            Qt::QueuedConnection);
    connect(DBGridEh1, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click on "Выбрать" edits the quantity instead.
        if (index.column() != FindTovarModel::ColSelected)
            chooseCurrent();
    });
    // Keeps the model told which row is current whenever the grid's current row moves.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { m_model->setCurrentRow(current.row()); });
}

TfrmFindTovar::~TfrmFindTovar() = default;

QString TfrmFindTovar::placeItem() const
{
    // The computer name is appended so each computer keeps its own window place.
    return QStringLiteral("Окно_подбора_товара") + m_computerName;
}

std::optional<StockChoice> TfrmFindTovar::choose(const QString &searchText,
                                                 const std::vector<StockRow> &rows)
{
    // Cleared first so a choice from an earlier call is never returned when this call ends without
    // one.
    m_choice.reset();
    edtFind->setText(searchText);
    setRows(rows);
    // Blocks until complete() accepts or reject() runs; m_choice holds the answer either way.
    exec();
    return m_choice;
}

void TfrmFindTovar::setRows(const std::vector<StockRow> &rows)
{
    // Without a settings callback the default AssortimentSettings supply the expiry and marking
    // colours.
    const AssortimentSettings s = m_settings ? m_settings() : AssortimentSettings{};
    m_model->setColours(
        {m_clock.today(), s.expiryMonths, s.expiryColor, s.markedColor, m_links.bonusColor});
    m_model->setRows(rows);
    // Any hint from the previous rows no longer applies to the new ones.
    lblHint->clear();
    if (m_model->rowCount() > 0) {
        // The first row's "Выбрать" cell becomes current, so Enter or a typed number acts on it
        // straight away.
        DBGridEh1->setCurrentIndex(m_model->index(0, FindTovarModel::ColSelected));
        m_model->setCurrentRow(0);
    }
    DBGridEh1->setFocus();
}

void TfrmFindTovar::reject()
{
    m_choice.reset();
    QDialog::reject();
}

void TfrmFindTovar::edtFindEnter()
{
    const QString text = edtFind->text().trimmed();
    // An empty text, or no search link, leaves the rows shown as they are.
    if (text.isEmpty() || !m_links.search)
        return;
    setRows(m_links.search(text));
}

int TfrmFindTovar::currentRow() const
{
    const QModelIndex i = DBGridEh1->currentIndex();
    // -1 when nothing is current, as in an empty grid.
    return i.isValid() ? i.row() : -1;
}

void TfrmFindTovar::chooseCurrent()
{
    const int row = currentRow();
    if (row < 0)
        return;
    if (refuseMarked(row))
        return;
    Quantity q = m_model->chosen(row);
    // Nothing typed means one pack, but never more than the balance. For example, a balance of 3
    // gives 1 and a balance of 0,5 gives 0,5. A balance of 0 gives 0, which complete() ignores.
    if (q == Quantity(0))
        q = std::min(m_model->row(row).QNT_BALANCE, Quantity(1));
    complete(row, q);
}

void TfrmFindTovar::quantityTyped(int row, const QString &text)
{
    // Every failed check resets the row's chosen quantity to 0, so a rejected value never stays
    // shown as chosen.
    const std::optional<Quantity> q = FindTovarModel::parseQuantity(text);
    const StockRow &r = m_model->row(row);
    if (!q) {
        m_model->setChosen(row, Quantity(0));
        lblHint->setText(QStringLiteral("«%1» - не количество. Введите число, например 1 или 0,5.")
                             .arg(text.left(30)));
        return;
    }
    if (*q <= Quantity(0)) {
        m_model->setChosen(row, Quantity(0));
        // Zero just clears the choice quietly; only a negative number earns a hint.
        if (*q < Quantity(0))
            lblHint->setText(QStringLiteral("Количество должно быть больше нуля."));
        return;
    }
    // For example, 5 typed against a balance of 3 clears the choice and reports both numbers.
    if (*q > r.QNT_BALANCE) {
        m_model->setChosen(row, Quantity(0));
        lblHint->setText(QStringLiteral("Выбрано %1, а на остатке только %2. Выбор сброшен.")
                             .arg(StockFormat::quantity(*q), StockFormat::quantity(r.QNT_BALANCE)));
        return;
    }
    // The marking check runs only after the quantity itself is valid, and it clears the typed
    // value too.
    if (refuseMarked(row)) {
        m_model->setChosen(row, Quantity(0));
        return;
    }
    m_model->setChosen(row, *q);
    complete(row, *q);
}

void TfrmFindTovar::complete(int row, Quantity quantity)
{
    // Repeats the bounds so neither caller can accept a quantity of 0 or one above the balance.
    if (quantity <= Quantity(0) || quantity > m_model->row(row).QNT_BALANCE)
        return;
    m_choice = StockChoice{m_model->row(row), quantity};
    accept();
}

bool TfrmFindTovar::refuseMarked(int row)
{
    if (!m_model->row(row).isMarked())
        return false;
    // The refusal is shown through the prompt and written through the log link.
    ManualMarkedChoice::refuse(m_prompt, m_links.log);
    return true;
}

bool TfrmFindTovar::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in an open cell editor commits the typed quantity and reaches
    // the grid after it; only the grid's own Enter chooses.
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress &&
        !DBGridEh1->indexWidget(DBGridEh1->currentIndex())) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            chooseCurrent();
            // Returning true consumes the key, so the grid does not also move to the next row.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFindTovar::showEvent(QShowEvent *event)
{
    // The place is applied before the base showEvent, while the window is being shown.
    restorePlace();
    if (m_links.restoreGridLayout)
        m_links.restoreGridLayout(WindowClass, DBGridEh1);
    QDialog::showEvent(event);
}

void TfrmFindTovar::hideEvent(QHideEvent *event)
{
    // Hiding follows both accept and reject, so the place is saved however the dialog closes.
    savePlace();
    if (m_links.saveGridLayout)
        m_links.saveGridLayout(WindowClass, DBGridEh1);
    QDialog::hideEvent(event);
}

void TfrmFindTovar::restorePlace()
{
    if (!m_params)
        return;
    const QString item = placeItem();
    auto read = [&](const QString &param, int current) {
        try {
            bool ok = false;
            const int v = m_params->read(item, param, QString::number(current)).toInt(&ok);
            // A stored value that is not a number falls back to the current coordinate.
            return ok ? v : current;
        } catch (const fb::Error &) {
            // a place is not worth interrupting the sale for
            return current;
        }
    };
    // The current geometry serves as the default for each of the four values.
    QRect r(read(QStringLiteral("Левая_позиция"), x()),
            read(QStringLiteral("Верхняя_позиция"), y()), read(QStringLiteral("Ширина"), width()),
            read(QStringLiteral("Высота"), height()));
    // A place kept from a larger screen must not push the window off this one.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // the frame of the window manager counts too
        const QRect frame = frameGeometry();
        const QRect inner = geometry();
        // The frame offsets shrink the available area to the client area. A 30 px title bar, for
        // example, gives inner.top - frame.top = 30, which moves avail's top down by 30.
        const QRect avail = screen->availableGeometry().adjusted(
            inner.left() - frame.left(), inner.top() - frame.top(), inner.right() - frame.right(),
            inner.bottom() - frame.bottom());
        // The size is limited to at least 400 by 250 and at most the available area.
        r.setWidth(std::clamp(r.width(), 400, avail.width()));
        r.setHeight(std::clamp(r.height(), 250, avail.height()));
        // For example, avail from 0 to 1279 and a width of 1000 allow a left edge of at most 1279
        // - 1000 + 1 = 280, so a stored 600 becomes 280.
        r.moveLeft(std::clamp(r.left(), avail.left(), avail.right() - r.width() + 1));
        r.moveTop(std::clamp(r.top(), avail.top(), avail.bottom() - r.height() + 1));
    }
    setGeometry(r);
}

void TfrmFindTovar::savePlace()
{
    if (!m_params)
        return;
    const QString item = placeItem();
    const QRect g = geometry();
    try {
        // All four writes are made inside one ParamsStore::Batch.
        ParamsStore::Batch batch(*m_params);
        m_params->write(item, QStringLiteral("Левая_позиция"), QString::number(g.x()));
        m_params->write(item, QStringLiteral("Верхняя_позиция"), QString::number(g.y()));
        m_params->write(item, QStringLiteral("Ширина"), QString::number(g.width()));
        m_params->write(item, QStringLiteral("Высота"), QString::number(g.height()));
    } catch (const fb::Error &) {
        // as above
    }
}
