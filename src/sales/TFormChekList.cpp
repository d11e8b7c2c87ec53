/*
 * A modal list of closed checks for one storage, filtered by a date range and a user, with the
 * selected check's lines below. reopenList reads the conditions from the filter widgets, queries
 * m_list, stores the result in m_checks and fills the upper grid. selectionChanged maps the
 * current grid row back into m_checks and loads that check's lines. Every database call goes
 * through guarded, which turns an fb::Error into a log line and an error prompt. Sending an
 * electronic receipt and logging go through the Links callbacks.
 */
#include "TFormChekList.h"

#include "RowsTableModel.h"
#include "TfrmContactToSend.h"

#include "common/Prompt.h"
#include "data/fb/Fb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// A date field with a drop-down calendar and a day.month.year display.
QDateEdit *makeDate(const QString &name, QDate date, QWidget *parent)
{
    auto *edit = new QDateEdit(date, parent);
    edit->setObjectName(name);
    edit->setCalendarPopup(true);
    edit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return edit;
}

} // namespace

TFormChekList::TFormChekList(fb::Attachment &att, Prompt &prompt, Links links, QWidget *parent)
    : QDialog(parent), m_att(att), m_prompt(prompt), m_links(std::move(links)), m_list(att)
{
    setObjectName(QStringLiteral("FormChekList"));
    setWindowTitle(QStringLiteral("Список чеков"));
    setModal(true);
    // The column order here must match the order of the values reopenList puts in each row.
    m_docsModel = new RowsTableModel(
        {{QStringLiteral("DOC_NUM"), QStringLiteral("Номер чека"), true},
         {QStringLiteral("USERNAME"), QStringLiteral("Пользователь")},
         {QStringLiteral("DT_CLOSED"), QStringLiteral("Когда закрыт")},
         {QStringLiteral("SUM_WITH_DISCOUNT"), QStringLiteral("Сумма чека"), true},
         {QStringLiteral("SUM_DISCOUNT_CHECK"), QStringLiteral("Сумма скидки"), true}},
        this);
    // Matched by position to the rows that selectionChanged builds.
    m_linesModel =
        new RowsTableModel({{QStringLiteral("TRADE_NAME"), QStringLiteral("Наименование")},
                            {QStringLiteral("FABR_NAME"), QStringLiteral("Производитель")},
                            {QStringLiteral("QNT_SALE"), QStringLiteral("Кол-во"), true},
                            {QStringLiteral("PRICE_SALE"), QStringLiteral("Цена"), true},
                            {QStringLiteral("SUM_LINE"), QStringLiteral("Сумма"), true}},
                           this);

    // An invalid today in the links falls back to the current date, and both date filters start on
    // that one day.
    const QDate today = m_links.today.isValid() ? m_links.today : QDate::currentDate();
    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("С"), this));
    dtFrom = makeDate(QStringLiteral("dtFrom"), today, this);
    filter->addWidget(dtFrom);
    filter->addWidget(new QLabel(QStringLiteral("по"), this));
    dtTo = makeDate(QStringLiteral("dtTo"), today, this);
    filter->addWidget(dtTo);
    filter->addWidget(new QLabel(QStringLiteral("Пользователь"), this));
    cmbUsers = new QComboBox(this);
    cmbUsers->setObjectName(QStringLiteral("cmbUsers"));
    filter->addWidget(cmbUsers, 1);
    lblPeriod = new QLabel(this);
    lblPeriod->setObjectName(QStringLiteral("lblPeriod"));
    lblPeriod->setStyleSheet(QStringLiteral("color: red"));

    gridDocs = m_docsModel->makeGrid(QStringLiteral("gridDocs"), this);
    gridTovars = m_linesModel->makeGrid(QStringLiteral("gridTovars"), this);
    lblSumDiscount = new QLabel(this);
    lblSumDiscount->setObjectName(QStringLiteral("lblSumDiscount"));
    lblSumDiscount->setAlignment(Qt::AlignRight);
    auto *docsPanel = new QWidget(this);
    auto *docsLayout = new QVBoxLayout(docsPanel);
    docsLayout->setContentsMargins(0, 0, 0, 0);
    docsLayout->addWidget(gridDocs, 1);
    docsLayout->addWidget(lblSumDiscount);
    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(docsPanel);
    split->addWidget(gridTovars);

    btnSendECheck = new QPushButton(QStringLiteral("Отправить электронный чек"), this);
    btnSendECheck->setObjectName(QStringLiteral("btnSendECheck"));
    btnReturn = new QPushButton(QStringLiteral("Возврат чека"), this);
    btnReturn->setObjectName(QStringLiteral("btnReturn"));
    btnOk = new QPushButton(QStringLiteral("ОК"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSendECheck);
    buttons->addStretch();
    buttons->addWidget(btnReturn);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(lblPeriod);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);
    resize(900, 600);

    // returns are made in the documents window: the button only closes the list
    connect(btnReturn, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSendECheck, &QPushButton::clicked, this, &TFormChekList::btnSendECheckClick);
    // Moving the current row in the checks grid reloads the lines grid.
    connect(gridDocs->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { selectionChanged(); });
    connect(dtFrom, &QDateEdit::dateChanged, this, [this] { reopenList(); });
    connect(dtTo, &QDateEdit::dateChanged, this, [this] { reopenList(); });
    connect(cmbUsers, &QComboBox::currentIndexChanged, this, [this] { reopenList(); });

    // A failed user query leaves the combo empty, and conditions then asks for all users.
    std::vector<std::pair<int, QString>> users;
    guarded([&] { users = m_list.users(); });
    for (const auto &[id, name] : users)
        cmbUsers->addItem(name, id);
    // reopenList does nothing while m_creating is set, so the date and user signals fired while
    // the widgets were filled run no query. From here on, the single call below loads the list.
    m_creating = false;
    reopenList();
}

ChekListConditions TFormChekList::conditions() const
{
    ChekListConditions c;
    c.storageId = m_links.storageId;
    c.fromData = dtFrom->date();
    c.toData = dtTo->date();
    // No current item, as with an empty combo, means ChekList::AllUsers.
    c.userId = cmbUsers->currentIndex() >= 0 ? cmbUsers->currentData().toInt() : ChekList::AllUsers;
    return c;
}

void TFormChekList::reopenList()
{
    if (m_creating)
        return;
    const ChekListConditions c = conditions();
    // A reversed period only shows the red warning; the query still runs with those dates.
    lblPeriod->setText(
        *c.fromData > *c.toData
            ? QStringLiteral("Начало периода позже его конца: чеков за такой период нет. "
                             "Исправьте даты.")
            : QString());
    lblPeriod->setVisible(!lblPeriod->text().isEmpty());
    std::vector<SoldCheck> checks;
    // guarded reports a failed query, and the list is then left empty.
    if (!guarded([&] { checks = m_list.checks(c); }))
        checks.clear();
    // m_checks is replaced before the grid rows, so grid row i and m_checks[i] stay the same
    // check.
    m_checks = std::move(checks);
    std::vector<QList<QVariant>> rows;
    Money discount;
    for (const SoldCheck &s : m_checks) {
        rows.push_back({s.docNum, s.userName, s.dtClosed, s.sumWithDiscount.toString(),
                        s.sumDiscount.toString()});
        // The discount label totals every listed check, not just the selected one.
        discount += s.sumDiscount;
    }
    m_docsModel->setRows(std::move(rows));
    lblSumDiscount->setText(QStringLiteral("Сумма скидки: %1").arg(discount.toString()));
    // Selecting row 0 may already trigger selectionChanged. The explicit call below still covers
    // an empty list, and a row 0 that was already current, when the grid sends no change.
    if (!m_checks.empty())
        gridDocs->setCurrentIndex(m_docsModel->index(0, 0));
    btnReturn->setEnabled(!m_checks.empty());
    selectionChanged();
}

const SoldCheck *TFormChekList::selected() const
{
    const int row = gridDocs->currentIndex().row();
    // Row -1 means no current row. The returned pointer stays valid only until reopenList replaces
    // m_checks.
    if (row < 0 || row >= int(m_checks.size()))
        return nullptr;
    return &m_checks[size_t(row)];
}

int TFormChekList::selectedCheckId() const
{
    const SoldCheck *s = selected();
    // 0 when no check is selected.
    return s ? s->id : 0;
}

void TFormChekList::selectionChanged()
{
    const SoldCheck *s = selected();
    // The lines are cleared first, so no selection or a failed query leaves the lower grid empty.
    m_lines.clear();
    if (s) {
        const int id = s->id;
        guarded([&] { m_lines = m_list.lines(id); });
    }
    std::vector<QList<QVariant>> rows;
    for (const SoldLine &l : m_lines)
        rows.push_back({l.tradeName, l.fabrName, Decimal<3>::from(l.qntSale).toString(),
                        l.priceSale.toString(), Money::from(l.sumLine).toString()});
    m_linesModel->setRows(std::move(rows));
    // only a fiscalised check has an electronic receipt
    btnSendECheck->setEnabled(s && !s->fpd.trimmed().isEmpty());
}

void TFormChekList::btnSendECheckClick()
{
    const SoldCheck *s = selected();
    if (!s || !btnSendECheck->isEnabled())
        return;
    // The id is copied before the contact dialog runs, so the send does not use the pointer after
    // it.
    const int id = s->id;
    const std::optional<QString> contact =
        m_links.askContact ? m_links.askContact(this) : TfrmContactToSend::ask(this);
    if (!contact)
        return;
    if (m_links.log)
        m_links.log(QStringLiteral("Отправка электронного чека %1").arg(id));
    // Without a sendECheck link, the click only logs.
    if (m_links.sendECheck)
        m_links.sendECheck(id, *contact);
}

bool TFormChekList::guarded(const std::function<void()> &step)
{
    // Only fb::Error is caught: it is logged with an err: prefix and shown, and false is returned.
    // Any other exception passes on.
    try {
        step();
        return true;
    } catch (const fb::Error &e) {
        if (m_links.log)
            m_links.log(QStringLiteral("\terr: %1").arg(e.text()));
        m_prompt.error(e.text());
        return false;
    }
}
