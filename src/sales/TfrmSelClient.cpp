/*
 * Lets the user pick a client from a ClientList read through the given attachment. The filter line
 * and the kind combo each restart a 100 ms single-shot timer. When it fires, the list is reopened
 * and the grid cursor goes back to the client that was current. The grid reads the list through a
 * two-column model that only ever resets, so every reopen must call refresh before any row is
 * indexed. Showing the dialog reopens on ClientResult.id. "Выбрать" or a double-click copies the
 * current row into ClientResult and accepts, while adding and editing go through the owned client
 * card, post the row and reopen on its id.
 */
#include "TfrmSelClient.h"

#include "TfrmClientCard.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The grid's two columns over the chooser's list.
class ClientTableModel : public QAbstractTableModel
{
public:
    // Keeps a reference to the dialog's own list, so after each reopen the model reads whatever
    // the list now holds; the dialog owns both the list and the model.
    explicit ClientTableModel(const ClientList &list, QObject *parent)
        : QAbstractTableModel(parent), m_list(list)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat table: only the invisible root has rows, so a valid parent has none.
        return parent.isValid() ? 0 : int(m_list.rows().size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : 2;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // The row comes from the view and stays below the row count reported at the last reset, as
        // long as every open is followed by refresh.
        const ClientRow &r = m_list.rows()[size_t(index.row())];
        // Column 0 shows the name; any other column shows the card number.
        return index.column() == 0 ? r.name : r.numCard;
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (role != Qt::DisplayRole || o != Qt::Horizontal)
            return {};
        return section == 0 ? QStringLiteral("Наименование клиента")
                            : QStringLiteral("Номер карты");
    }
    // The list has already been reread by the time this runs, so nothing happens between begin and
    // end; the reset only makes the views drop their cached rows and ask again.
    void refresh()
    {
        beginResetModel();
        endResetModel();
    }

private:
    const ClientList &m_list;
};

} // namespace

TfrmSelClient::TfrmSelClient(fb::Attachment &att, QWidget *parent)
    : QDialog(parent), m_list(att), m_card(new TfrmClientCard(this))
{
    setWindowTitle(QStringLiteral("Выбор клиента"));
    edtFilter = new QLineEdit(this);
    cbKind = new QComboBox(this);
    // Index 0 means all clients: reopen passes the index minus one, so "<Все клиенты>" becomes -1
    // and "Сотрудники" becomes 0.
    cbKind->addItems({QStringLiteral("<Все клиенты>"), QStringLiteral("Сотрудники"),
                      QStringLiteral("Частные лица"), QStringLiteral("Организации")});
    auto *filterRow = new QHBoxLayout;
    auto *filterLabel = new QLabel(QStringLiteral("Фильтр"), this);
    filterLabel->setBuddy(edtFilter);
    auto *kindLabel = new QLabel(QStringLiteral("Вид клиента"), this);
    kindLabel->setBuddy(cbKind);
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(edtFilter, 1);
    filterRow->addWidget(kindLabel);
    filterRow->addWidget(cbKind);

    grdClients = new QTableView(this);
    auto *model = new ClientTableModel(m_list, this);
    m_model = model;
    grdClients->setModel(model);
    grdClients->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdClients->setSelectionMode(QAbstractItemView::SingleSelection);
    grdClients->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdClients->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    grdClients->horizontalHeader()->resizeSection(1, 160);
    grdClients->verticalHeader()->hide();
    grdClients->setContextMenuPolicy(Qt::CustomContextMenu);
    pmClients = new QMenu(this);
    pmClients->addAction(QStringLiteral("Свойства"), this, &TfrmSelClient::miPropertiesClick);
    connect(grdClients, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmClients->popup(grdClients->mapToGlobal(pos)); });
    // A double-click chooses the row exactly as the "Выбрать" button does.
    connect(grdClients, &QAbstractItemView::doubleClicked, this, &TfrmSelClient::btnSelectClick);

    btnAdd = new QPushButton(QStringLiteral("Добавить клиента"), this);
    btnSelect = new QPushButton(QStringLiteral("Выбрать"), this);
    btnCancel = new QPushButton(QStringLiteral("Не выбирать"), this);
    // With auto-default off on the other buttons, focusing one of them does not take over Enter,
    // so "Выбрать" stays the only default.
    btnAdd->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    btnSelect->setDefault(true);
    connect(btnAdd, &QPushButton::clicked, this, &TfrmSelClient::btnAddClick);
    connect(btnSelect, &QPushButton::clicked, this, &TfrmSelClient::btnSelectClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addStretch(1);
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filterRow);
    layout->addWidget(grdClients, 1);
    layout->addLayout(buttons);
    resize(640, 480);

    // Debounce: each change restarts the interval, so typing "ива" quickly reopens the list once,
    // 100 ms after the last key.
    m_timer.setSingleShot(true);
    m_timer.setInterval(100);
    connect(&m_timer, &QTimer::timeout, this, &TfrmSelClient::TimerFilterTimer);
    connect(edtFilter, &QLineEdit::textChanged, this, &TfrmSelClient::filterChanged);
    connect(cbKind, &QComboBox::currentIndexChanged, this, &TfrmSelClient::filterChanged);
    // The filter line's keys pass through eventFilter first, so Return and Escape can be handled
    // before the dialog's own default-button and reject handling sees them.
    edtFilter->installEventFilter(this);
}

TfrmSelClient::~TfrmSelClient() = default;

int TfrmSelClient::currentRow() const
{
    const QModelIndex i = grdClients->currentIndex();
    // No current index, as in an empty list, gives -1, which every caller checks before indexing
    // rows.
    return i.isValid() ? i.row() : -1;
}

void TfrmSelClient::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Starts on the client the caller put in ClientResult; if that client is not in the list,
    // reopen falls back to the first row.
    reopen(ClientResult.id);
    edtFilter->setFocus();
}

bool TfrmSelClient::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edtFilter && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter moves to the grid and is consumed, so it does not press the default "Выбрать"
        // while the user is still typing.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            grdClients->setFocus();
            return true;
        }
        if (key == Qt::Key_Escape) {
            // empties the filter and shows the whole list at once
            const QSignalBlocker block(edtFilter);
            // The blocker keeps clear() from emitting textChanged, which would restart the timer;
            // stopping the timer also drops a reopen still pending from earlier typing.
            edtFilter->clear();
            m_timer.stop();
            // The current id is read from the old rows before reopen replaces them; with no
            // current row, id 0 is passed and reopen lands on row 0.
            const int row = currentRow();
            reopen(row >= 0 ? m_list.rows()[size_t(row)].id : 0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSelClient::filterChanged()
{
    m_timer.start();
}

void TfrmSelClient::TimerFilterTimer()
{
    m_timer.stop();
    // Same order as the Escape path: take the id first, because reopen rebuilds the rows that
    // currentRow indexes.
    const int row = currentRow();
    reopen(row >= 0 ? m_list.rows()[size_t(row)].id : 0);
}

void TfrmSelClient::reopen(qint64 id)
{
    // The kind argument is the combo index minus one, e.g. "Организации" at index 3 passes 2.
    m_list.open(edtFilter->text(), cbKind->currentIndex() - 1);
    // The refresh must come right after open: until the reset, the view still holds the old row
    // count.
    static_cast<ClientTableModel *>(m_model)->refresh();
    // With no rows there is no index to set, and the grid is left without a current row.
    if (m_list.rows().empty())
        return;
    // Any negative indexOf result, such as for a client the filter hides, is clamped to row 0.
    const int at = std::max(m_list.indexOf(id), 0);
    grdClients->setCurrentIndex(m_model->index(at, 0));
}

void TfrmSelClient::btnSelectClick()
{
    const int row = currentRow();
    if (row < 0)
        return; // an empty list chooses nothing
    const ClientRow &r = m_list.rows()[size_t(row)];
    // Overwrites the value the caller filled in before showing the dialog.
    ClientResult = ClientRef{r.id, r.name};
    accept();
}

void TfrmSelClient::btnAddClick()
{
    ClientRow row;
    // A blank row opened with the kind last chosen on the card; cancelling the card leaves the
    // list untouched.
    if (m_card->edit(row, m_card->chosenKind()) != QDialog::Accepted)
        return;
    m_list.post(row);
    // The cursor goes to row.id as it stands after post, or to row 0 if indexOf does not find it.
    reopen(row.id);
}

void TfrmSelClient::miPropertiesClick()
{
    const int at = currentRow();
    if (at < 0)
        return;
    // A copy, so cancelling the card leaves the listed row as it was.
    ClientRow row = m_list.rows()[size_t(at)];
    // the card shows the row's own kind: the last one chosen would change the client
    if (m_card->edit(row, row.typeClient.value_or(-1)) != QDialog::Accepted)
        return;
    m_list.post(row);
    reopen(row.id);
}

std::optional<ClientRef> TfrmSelClient::addCardClient(const QString &cardNumber)
{
    ClientRow row;
    row.name = QStringLiteral("Новый клиент");
    row.numCard = cardNumber;
    row.discountProc = 3;
    // The card starts with kind 1. Unlike the dialog's own add, nothing is reopened here and
    // ClientResult is not touched; the caller gets the posted row's id and name.
    if (m_card->edit(row, 1) != QDialog::Accepted)
        return std::nullopt;
    m_list.post(row);
    return ClientRef{row.id, row.name};
}
