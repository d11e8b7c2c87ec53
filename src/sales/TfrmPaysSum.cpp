/*
 * Shows the takings per day, register, user and pay type in a grid filtered by period, user, pay
 * type, discounts and register, and prints the takings report or the КМ-6 form from the same rows.
 * The first show sets both dates to today, loads the user and pay-type lists and then calls
 * refresh, which re-reads the register list for the period and the rows for the current filters in
 * one transaction and refills the grid. refresh does nothing while m_suppressRefresh is set, and
 * showEvent clears it. m_selectedRegister carries the chosen register across refreshes, since
 * fillRegisters rebuilds the combo box each time, while m_currentRegister is fixed at
 * construction.
 */
#include "TfrmPaysSum.h"

#include "common/Clock.h"
#include "common/Prompt.h"
#include "data/fb/Fb.h"
#include "printing/DefaultForms.h"
#include "printing/ReportEngine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Eleven captions in the order of the texts built in fillGrid; the alignment test there relies on
// their positions.
const char *const kColumns[] = {"Дата",
                                "ККМ",
                                "Пользователь",
                                "Тип платежа",
                                "Сумма\nоплаченная",
                                "Сумма\nскидки",
                                "Процент скидки",
                                "Кол-во чеков",
                                "Кол-во возвратов",
                                "В среднем в чеке позиций",
                                "Средний чек"};

QDateEdit *dateEdit(QWidget *parent)
{
    auto *e = new QDateEdit(parent);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    return e;
}

} // namespace

TfrmPaysSum::TfrmPaysSum(fb::Attachment &att, Prompt &prompt, const Clock &clock, Links links,
                         QWidget *parent)
    : QDialog(parent), m_att(att), m_prompt(prompt), m_clock(clock), m_links(std::move(links))
{
    setWindowTitle(QStringLiteral("Выручка"));
    resize(1100, 600);

    edtFrom = dateEdit(this);
    edtTo = dateEdit(this);
    edtSelUser = new QComboBox(this);
    edtSelTypePay = new QComboBox(this);
    edtSelNumKKM = new QComboBox(this);
    for (QComboBox *c : {edtSelUser, edtSelTypePay, edtSelNumKKM})
        c->setMinimumWidth(180);
    cbByDiscounts = new QCheckBox(QStringLiteral("По скидкам"), this);
    CBCurrCash = new QCheckBox(QStringLiteral("По текущей кассе"), this);
    btnReport = new QPushButton(QStringLiteral("Отчет по выручке"), this);
    btnReport->setToolTip(QStringLiteral("Печать"));
    btnKM6 = new QPushButton(QStringLiteral("КМ-6"), this);
    btnKM6->setToolTip(QStringLiteral("Печать"));
    lblPeriod = new QLabel(this);
    lblPeriod->setStyleSheet(QStringLiteral("color: #b00000;"));

    // The column count comes from the caption array, so adding a caption adds a column.
    m_model = new QStandardItemModel(0, int(std::size(kColumns)), this);
    for (int c = 0; c < int(std::size(kColumns)); ++c)
        m_model->setHeaderData(c, Qt::Horizontal, QString::fromUtf8(kColumns[c]));
    grid = new QTableView(this);
    grid->setModel(m_model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);

    auto *filters = new QGridLayout;
    auto label = [this](const char *text) { return new QLabel(QString::fromUtf8(text), this); };
    filters->addWidget(label("Документы с"), 0, 0);
    filters->addWidget(edtFrom, 0, 1);
    filters->addWidget(label("по"), 0, 2);
    filters->addWidget(edtTo, 0, 3);
    filters->addWidget(label("Пользователь"), 0, 4);
    filters->addWidget(edtSelUser, 0, 5);
    filters->addWidget(cbByDiscounts, 0, 6);
    filters->addWidget(label("Вид оплаты"), 1, 4);
    filters->addWidget(edtSelTypePay, 1, 5);
    filters->addWidget(label("Касса"), 2, 4);
    filters->addWidget(edtSelNumKKM, 2, 5);
    filters->addWidget(CBCurrCash, 2, 6);
    filters->addWidget(lblPeriod, 1, 0, 1, 4);
    filters->setColumnStretch(7, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnReport);
    buttons->addWidget(btnKM6);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);

    // The register known now; the selected one starts as it.
    m_currentRegister = PaysSumReport::currentRegister(m_links.kkm ? m_links.kkm() : nullptr);
    m_selectedRegister = m_currentRegister;
    const bool known = m_currentRegister != PaysSumQuery::allRegisters();
    // When the current register is not known (it equals allRegisters()), "По текущей кассе" stays
    // unchecked and hidden.
    CBCurrCash->setChecked(known);
    CBCurrCash->setVisible(known);

    connect(edtFrom, &QDateEdit::dateChanged, this, [this] { refresh(); });
    // A typed "to" date counts once the field is clicked or another filter changes.
    edtTo->installEventFilter(this);
    // The date edit's inner widgets get the filter too, since a click on them reaches the child
    // and not edtTo.
    const auto lineEdits = edtTo->findChildren<QWidget *>();
    for (QWidget *w : lineEdits)
        w->installEventFilter(this);
    connect(edtSelUser, &QComboBox::activated, this, [this] { refresh(); });
    connect(edtSelTypePay, &QComboBox::activated, this, [this] { refresh(); });
    // Follows any change of the visible item, including keyboard scrolling that emits no
    // activated; the rebuilds in fillRegisters are blocked and do not reach it.
    connect(edtSelNumKKM, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            m_selectedRegister = edtSelNumKKM->itemText(index);
    });
    connect(edtSelNumKKM, &QComboBox::activated, this, &TfrmPaysSum::numKkmChosen);
    connect(cbByDiscounts, &QCheckBox::clicked, this, [this] { refresh(); });
    connect(CBCurrCash, &QCheckBox::clicked, this, &TfrmPaysSum::currCashClicked);
    connect(btnReport, &QPushButton::clicked, this, &TfrmPaysSum::printTakings);
    connect(btnKM6, &QPushButton::clicked, this, [this] { printKm6(false); });
    // The filter catches right clicks on КМ-6, which open the designer instead of printing.
    btnKM6->installEventFilter(this);
}

void TfrmPaysSum::showReport()
{
    // Modal; returns once the window is closed.
    exec();
}

void TfrmPaysSum::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show initialises, so a later show keeps the dates and filters the user left.
    if (m_shown)
        return;
    m_shown = true;
    {
        // Blocked so that setting the dates does not reach refresh through dateChanged before the
        // lists are loaded.
        const QSignalBlocker blockFrom(edtFrom);
        const QSignalBlocker blockTo(edtTo);
        edtFrom->setDate(m_clock.today());
        edtTo->setDate(m_clock.today());
    }
    openLists();
    // From here on every filter change reaches the database.
    m_suppressRefresh = false;
    refresh();
}

bool TfrmPaysSum::eventFilter(QObject *watched, QEvent *event)
{
    // Presses on btnKM6 are left out; any other press on a watched widget refreshes first and
    // still goes on to the widget.
    if (event->type() == QEvent::MouseButtonPress && watched != btnKM6)
        refresh();
    // A right-button release on КМ-6 opens the designer and is consumed there; left clicks print
    // through clicked.
    if (watched == btnKM6 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        printKm6(true);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPaysSum::log(const QString &line) const
{
    if (m_links.log)
        m_links.log(line);
}

void TfrmPaysSum::openLists()
{
    // Both lists are read in one transaction; on a database error the combo boxes keep what they
    // held, and the error is logged and shown.
    try {
        fb::Transaction tr = m_att.startTransaction();
        const auto users = PaysSumQuery::users(m_att, tr);
        const auto pays = PaysSumQuery::typesPay(m_att, tr);
        tr.commit();
        const QSignalBlocker blockUsers(edtSelUser);
        const QSignalBlocker blockPays(edtSelTypePay);
        edtSelUser->clear();
        for (const auto &u : users)
            edtSelUser->addItem(u.name, u.id);
        edtSelTypePay->clear();
        for (const auto &p : pays)
            edtSelTypePay->addItem(p.name, p.id);
        // Selects the first listed item; on an empty list the index stays -1 and params() falls
        // back to kAll.
        edtSelUser->setCurrentIndex(0);
        edtSelTypePay->setCurrentIndex(0);
    } catch (const fb::Error &e) {
        log(QStringLiteral("Выручка: списки не прочитаны: %1").arg(e.text()));
        m_prompt.error(
            QStringLiteral("Не удалось прочитать списки пользователей и видов оплат:\n%1")
                .arg(e.text()));
    }
}

PaysSumQuery::Params TfrmPaysSum::params() const
{
    PaysSumQuery::Params p;
    p.from = edtFrom->date();
    p.to = edtTo->date();
    // An empty selection (index -1) means no filter: kAll for user and pay type, allRegisters()
    // for the register.
    p.userId =
        edtSelUser->currentIndex() >= 0 ? edtSelUser->currentData().toInt() : PaysSumQuery::kAll;
    p.typePay = edtSelTypePay->currentIndex() >= 0 ? edtSelTypePay->currentData().toInt()
                                                   : PaysSumQuery::kAll;
    p.byDiscounts = cbByDiscounts->isChecked();
    p.numKkm = edtSelNumKKM->currentIndex() >= 0 ? edtSelNumKKM->currentText()
                                                 : PaysSumQuery::allRegisters();
    return p;
}

void TfrmPaysSum::fillRegisters(const QStringList &numbers)
{
    // Blocked so that the rebuild does not fire currentIndexChanged, which would overwrite
    // m_selectedRegister with the first item.
    const QSignalBlocker block(edtSelNumKKM);
    edtSelNumKKM->clear();
    edtSelNumKKM->addItems(numbers);
    // The chosen register stays chosen in a period without its checks.
    if (!numbers.contains(m_selectedRegister))
        edtSelNumKKM->addItem(m_selectedRegister);
    // findText always finds the selected register, because it was added if missing: with "001" and
    // "002" in the period and "003" selected, the list becomes "001", "002", "003" and index 2 is
    // chosen.
    edtSelNumKKM->setCurrentIndex(edtSelNumKKM->findText(m_selectedRegister));
}

void TfrmPaysSum::refresh()
{
    if (m_suppressRefresh)
        return;
    // A reversed period is only flagged in lblPeriod; the query still runs with the dates as they
    // are.
    const bool reversed = edtFrom->date() > edtTo->date();
    lblPeriod->setText(reversed ? QStringLiteral("Начало периода позже его конца") : QString());
    try {
        fb::Transaction tr = m_att.startTransaction();
        // The register list is rebuilt before params() reads edtSelNumKKM, so the rows use the
        // register still selected.
        fillRegisters(PaysSumQuery::registers(m_att, tr, edtFrom->date(), edtTo->date()));
        m_rows = PaysSumQuery::rows(m_att, tr, params());
        tr.commit();
    } catch (const fb::Error &e) {
        // On error the grid empties instead of keeping rows of earlier filters, and printing then
        // has no rows.
        m_rows.clear();
        log(QStringLiteral("Выручка: отчет не построен: %1").arg(e.text()));
        m_prompt.error(QStringLiteral("Не удалось построить отчет по выручке:\n%1").arg(e.text()));
    }
    fillGrid();
}

void TfrmPaysSum::fillGrid()
{
    // The whole grid is rebuilt from m_rows on every refresh.
    m_model->removeRows(0, m_model->rowCount());
    for (const PaysSumQuery::Row &r : m_rows) {
        const QStringList texts{r.day.toString(QStringLiteral("dd.MM.yyyy")),
                                r.numKkm,
                                r.userName,
                                r.namePay,
                                PaysSumReport::money(r.sumPays),
                                PaysSumReport::money(r.sumDiscount),
                                r.nameProcDiscount,
                                QString::number(r.countChecks),
                                QString::number(r.countVozvrats),
                                QStringLiteral("0"),
                                PaysSumReport::money(r.avgCheck())};
        QList<QStandardItem *> items;
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QStandardItem(texts.at(c));
            // Right-aligned: the two sums at columns 4 and 5 and the counts and averages at
            // columns 7 to 10.
            if (c == 4 || c == 5 || c >= 7)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        m_model->appendRow(items);
    }
    // Filled before the window is shown, the grid measured only its
    // captions: measure the rows once it is on screen.
    QTimer::singleShot(0, grid, [this] {
        grid->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents);
    });
}

void TfrmPaysSum::numKkmChosen(int index)
{
    // -1 comes from an empty combo box and changes nothing.
    if (index < 0)
        return;
    m_selectedRegister = edtSelNumKKM->itemText(index);
    // Picking the current register by hand ticks "По текущей кассе", and any other register
    // unticks it.
    CBCurrCash->setChecked(m_selectedRegister == m_currentRegister);
    refresh();
}

void TfrmPaysSum::currCashClicked(bool checked)
{
    // Unticking keeps the selected register and runs no refresh; ticking switches back to the
    // current register.
    if (!checked)
        return;
    m_selectedRegister = m_currentRegister;
    refresh();
}

ReportSource TfrmPaysSum::reportSource() const
{
    PaysSumReport::Values v;
    // The organisation's values come first, and the period and filter captions then overwrite
    // their own fields.
    if (m_links.organisation)
        v = m_links.organisation();
    v.from = edtFrom->date();
    v.to = edtTo->date();
    // The captions are the combo texts as shown, empty when nothing is selected.
    v.user = edtSelUser->currentText();
    v.typePay = edtSelTypePay->currentText();
    v.register_ = edtSelNumKKM->currentText();
    return PaysSumReport::source(m_rows, v, m_links.kkm);
}

QString TfrmPaysSum::km6TemplatePath() const
{
    const QString folder = m_links.formsFolder ? m_links.formsFolder() : QString();
    // With no forms folder the path is empty, which printKm6 treats as having no template of its
    // own.
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(PaysSumReport::km6Template());
}

void TfrmPaysSum::printTakings()
{
    // Without a report engine both print actions do nothing.
    if (!m_links.reportEngine)
        return;
    log(QStringLiteral("Выручка: отчет по выручке"));
    m_links.reportEngine->previewText(this, DefaultForms::text(PaysSumReport::takingsTemplate()),
                                      reportSource());
}

void TfrmPaysSum::printKm6(bool design)
{
    if (!m_links.reportEngine)
        return;
    const QString path = km6TemplatePath();
    // A template of its own counts only when the path names an existing file; otherwise the
    // built-in text for PaysSumReport::km6Template() is used.
    const bool own = !path.isEmpty() && QFileInfo(path).isFile();
    if (design) {
        log(QStringLiteral("Выручка: шаблон КМ-6 в редакторе"));
        // The designer opens the file when it exists, or else starts without a template, and
        // always gets the path to save to.
        m_links.reportEngine->design(this, own ? path : QString(), reportSource(), path);
        return;
    }
    log(QStringLiteral("Выручка: КМ-6"));
    if (own)
        m_links.reportEngine->preview(this, path, reportSource());
    else
        m_links.reportEngine->previewText(this, DefaultForms::text(PaysSumReport::km6Template()),
                                          reportSource());
}
