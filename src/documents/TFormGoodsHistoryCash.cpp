/*
 * Shows a modal dialog with the movement history of one goods item, filtered by storage, series,
 * client and period. prepare() loads the item's name and the filter choices through GoodsQueries,
 * refills the boxes while m_filling holds back reloads, and then calls LoadRows once. After that,
 * every change to a filter box reloads the rows, as long as a trade name id is set. LoadRows turns
 * each HistoryRow into a GoodsRowsModel row with a kind text, a background colour and one of three
 * shared icons. It shows the empty label when nothing matches. showEvent and hideEvent restore and
 * save the window place and grid layout through the optional MovementLinks hooks.
 */
#include "TFormGoodsHistoryCash.h"

#include "GoodsRowsModel.h"
#include "WindowPlace.h"

#include "common/Clock.h"
#include "common/Prompt.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Serves as the dialog's object name and as the key for the saved window place and grid layout.
// showEvent and hideEvent must pass the same key, or a saved layout would not be found again.
const char kWindowClass[] = "TFormGoodsHistoryCash";

// One spec per grid column, in the same order as the twelve values LoadRows pushes for each row.
// Reordering one list without the other puts values under the wrong headers. Column 0 holds the
// kind text and is also the icon column set in the constructor.
std::vector<GoodsRowsModel::Column> columns()
{
    using F = GoodsRowsModel::Format;
    return {{QStringLiteral("KIND"), QStringLiteral("Вид документа"), F::Text},
            {QStringLiteral("DATE_DOC"), QStringLiteral("Дата"), F::DateTime},
            {QStringLiteral("NUM_DOC"), QStringLiteral("Номер"), F::Text},
            {QStringLiteral("QNT"), QStringLiteral("Количество"), F::Quantity},
            {QStringLiteral("TYPE_NAME"), QStringLiteral("Документ / оплата"), F::Text},
            {QStringLiteral("PRICE_DISTR"), QStringLiteral("Цена закупки"), F::Money},
            {QStringLiteral("PRICE"), QStringLiteral("Цена"), F::Money},
            {QStringLiteral("SERIES_TOVAR"), QStringLiteral("Серия"), F::Text},
            {QStringLiteral("GDATE"), QStringLiteral("Срок годности"), F::Date},
            {QStringLiteral("NAME_CLIENT"), QStringLiteral("Контрагент"), F::Text},
            {QStringLiteral("FASOVKA"), QStringLiteral("Фасовка"), F::Integer},
            {QStringLiteral("CUR_OSTATOK"), QStringLiteral("Остаток"), F::Quantity}};
}

// A round mark with a sign: green arrivals, red sales, amber reserves.
QIcon drawKindIcon(QChar kind)
{
    // The arrival look is the default, so any kind other than '-' or '/' is drawn green with a
    // plus.
    QColor colour(46, 139, 87);
    QString sign = QStringLiteral("+");
    if (kind == QLatin1Char('-')) {
        colour = QColor(192, 57, 43);
        sign = QStringLiteral("−");
    } else if (kind == QLatin1Char('/')) {
        colour = QColor(211, 145, 0);
        sign = QStringLiteral("Р");
    }
    // The 14-pixel circle at (1,1) leaves a one-pixel margin on every side of this 16x16
    // transparent pixmap.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 14, 14);
    painter.setPen(Qt::white);
    QFont f = painter.font();
    f.setPixelSize(11);
    f.setBold(true);
    painter.setFont(f);
    // The sign is centred in the full 16x16 rect; the circle spans 1..15, so both share the centre
    // (8,8).
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, sign);
    return QIcon(p);
}

// Returns one of three cached icons, chosen the same way as kindText: '+' is an arrival, '/' a
// reserve, and any other character a sale.
QIcon kindIcon(QChar kind)
{
    // drawn once: a history of thousands of rows shares three pictures
    static const QIcon arrival = drawKindIcon(QLatin1Char('+'));
    static const QIcon sale = drawKindIcon(QLatin1Char('-'));
    static const QIcon reserve = drawKindIcon(QLatin1Char('/'));
    if (kind == QLatin1Char('+'))
        return arrival;
    // Every kind other than '+' and '/' falls back to the sale icon, which matches kindText
    // falling back to the expense text.
    return kind == QLatin1Char('/') ? reserve : sale;
}

} // namespace

// '+' and '/' get their own texts; '-' and any unexpected character read as expense.
QString TFormGoodsHistoryCash::kindText(QChar kind)
{
    if (kind == QLatin1Char('+'))
        return QStringLiteral("Поступление");
    if (kind == QLatin1Char('/'))
        return QStringLiteral("Резерв");
    return QStringLiteral("Расход");
}

// Only builds widgets. No query runs until prepare() sets a trade name id, because the shared
// reload lambda checks m_tradeNameId.
TFormGoodsHistoryCash::TFormGoodsHistoryCash(fb::Attachment &att, Prompt &prompt,
                                             const Clock &clock, MovementLinks links,
                                             QWidget *parent)
    : QDialog(parent), m_att(att), m_prompt(prompt), m_clock(clock), m_links(std::move(links))
{
    setObjectName(QString::fromLatin1(kWindowClass));
    setWindowTitle(QStringLiteral("История движения товара"));
    setModal(true);
    resize(1100, 560);
    auto *layout = new QVBoxLayout(this);
    lblTradeName = new QLabel(this);
    QFont bold = lblTradeName->font();
    bold.setBold(true);
    lblTradeName->setFont(bold);
    layout->addWidget(lblTradeName);

    auto *filters = new QGridLayout;
    cbStorage = new QComboBox(this);
    cbSeries = new QComboBox(this);
    cbClient = new QComboBox(this);
    dtpFrom = new QDateEdit(this);
    dtpTill = new QDateEdit(this);
    cbStorage->setObjectName(QStringLiteral("cbStorage"));
    cbSeries->setObjectName(QStringLiteral("cbSeries"));
    cbClient->setObjectName(QStringLiteral("cbClient"));
    // Both date edits use the same calendar popup and day.month.year format.
    for (QDateEdit *d : {dtpFrom, dtpTill}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    filters->addWidget(new QLabel(QStringLiteral("Склад"), this), 0, 0);
    filters->addWidget(cbStorage, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("Серия"), this), 0, 2);
    filters->addWidget(cbSeries, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("Клиент"), this), 0, 4);
    filters->addWidget(cbClient, 0, 5);
    filters->addWidget(new QLabel(QStringLiteral("Период с"), this), 1, 0);
    filters->addWidget(dtpFrom, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("по"), this), 1, 2);
    filters->addWidget(dtpTill, 1, 3);
    // Only the box columns 1, 3 and 5 stretch, so the labels keep their natural width.
    filters->setColumnStretch(1, 1);
    filters->setColumnStretch(3, 1);
    filters->setColumnStretch(5, 1);
    layout->addLayout(filters);

    // The model is parented to the dialog. Column 0 shows the per-row icons passed to setRows.
    m_model = new GoodsRowsModel(columns(), this);
    m_model->setIconColumn(0);
    DBGridEh1 = GoodsRowsModel::createGrid(this, QStringLiteral("DBGridEh1"), m_model);
    DBGridEh1->setColumnWidth(0, 130);
    layout->addWidget(DBGridEh1, 1);
    // Stays hidden until LoadRows finds no rows for the current filter.
    lblEmpty = new QLabel(emptyText(), this);
    lblEmpty->setAlignment(Qt::AlignCenter);
    lblEmpty->hide();
    layout->addWidget(lblEmpty);

    // One reload is shared by all five filter widgets. It is skipped while prepare() clears and
    // refills the boxes, so those changes do not fire one query each. It is also skipped before
    // any trade name is set (id 0).
    auto reload = [this] {
        if (!m_filling && m_tradeNameId)
            LoadRows();
    };
    for (QComboBox *c : {cbStorage, cbSeries, cbClient})
        connect(c, &QComboBox::currentIndexChanged, this, reload);
    connect(dtpFrom, &QDateEdit::dateChanged, this, reload);
    connect(dtpTill, &QDateEdit::dateChanged, this, reload);
}

bool TFormGoodsHistoryCash::prepare(int tradeNameId)
{
    QString name;
    QStringList series;
    std::vector<GoodsQueries::Choice> storages, suppliers;
    std::optional<QDate> first;
    // All queries run before any widget changes. A failure therefore leaves the dialog as it was,
    // shows the error and returns false.
    try {
        name = GoodsQueries::tradeName(m_att, tradeNameId);
        series = GoodsQueries::seriesOf(m_att, tradeNameId);
        storages = GoodsQueries::storages(m_att);
        suppliers = GoodsQueries::suppliersOf(m_att, tradeNameId);
        first = GoodsQueries::firstDocumentDate(m_att);
    } catch (const std::exception &e) {
        m_prompt.error(QStringLiteral("Не удалось загрузить историю движения товара:\n") +
                       GoodsQueries::errorText(e));
        return false;
    }
    // While m_filling is true, the index and date signals caused by the refill do not reload. A
    // single explicit LoadRows follows at the end.
    m_filling = true;
    m_tradeNameId = tradeNameId;
    lblTradeName->setText(name);
    cbStorage->clear();
    // Item 0 carries 0, which filter() passes on as "all storages". The client box uses the same
    // convention.
    cbStorage->addItem(QStringLiteral("<Все склады>"), 0);
    for (const auto &s : storages)
        cbStorage->addItem(s.isDefault ? QStringLiteral("%1 (Основной)").arg(s.name) : s.name,
                           s.id);
    cbSeries->clear();
    // The "all series" item is added without data, so filter() sees an invalid QVariant and sends
    // an empty series.
    cbSeries->addItem(QStringLiteral("<Все серии>"));
    for (const QString &s : series)
        cbSeries->addItem(s, s);
    cbClient->clear();
    cbClient->addItem(QStringLiteral("<Все клиенты>"), 0);
    for (const auto &s : suppliers)
        cbClient->addItem(s.name, s.id);
    const QDate today = m_clock.today();
    // The period starts at the first document date when there is one not later than today. With no
    // documents, or a first date in the future, both ends are today.
    const QDate start = first && *first <= today ? *first : today;
    // The same range goes to both edits, so neither can go before the first document or past
    // today.
    for (QDateEdit *d : {dtpFrom, dtpTill})
        d->setDateRange(start, today);
    dtpFrom->setDate(start);
    dtpTill->setDate(today);
    m_filling = false;
    LoadRows();
    return true;
}

// Runs the modal loop only when prepare() succeeded; on failure, prepare() has already shown the
// error.
void TFormGoodsHistoryCash::showHistory(int tradeNameId)
{
    if (prepare(tradeNameId))
        exec();
}

// Builds the query filter from the current widget values. Storage or client 0 and an empty series
// mean no restriction, because those are the first items that prepare() adds.
GoodsQueries::HistoryFilter TFormGoodsHistoryCash::filter() const
{
    GoodsQueries::HistoryFilter f;
    f.tradeNameId = m_tradeNameId;
    f.storageId = cbStorage->currentData().toInt();
    const QVariant series = cbSeries->currentData();
    // Only real series items carry their text as data; the first item gives a null QString here.
    f.series = series.isValid() ? series.toString() : QString();
    f.distribId = cbClient->currentData().toInt();
    f.from = dtpFrom->date();
    f.till = dtpTill->date();
    return f;
}

// If the query fails, the error is shown and the grid keeps its previous rows.
void TFormGoodsHistoryCash::LoadRows()
{
    std::vector<GoodsQueries::HistoryRow> rows;
    try {
        rows = GoodsQueries::loadHistory(m_att, filter());
    } catch (const std::exception &e) {
        m_prompt.error(QStringLiteral("Не удалось загрузить историю движения товара:\n") +
                       GoodsQueries::errorText(e));
        return;
    }
    using N = GoodsRowsModel;
    std::vector<GoodsRowsModel::Row> out;
    std::vector<QColor> colours;
    std::vector<QIcon> icons;
    // out, colours and icons grow in step, one entry per history row, so index i describes the
    // same row in all three.
    out.reserve(rows.size());
    for (const auto &r : rows) {
        out.push_back({kindText(r.kind), r.date, r.number, N::number(r.qnt), r.typeName,
                       N::number(r.priceDistr), N::number(r.price), r.series, r.gdate,
                       r.counterparty, r.fasovka, N::number(r.balance)});
        // Arrival rows get arrivalColour as background; other rows get a default-constructed,
        // invalid QColor.
        colours.push_back(r.kind == QLatin1Char('+') ? arrivalColour() : QColor());
        icons.push_back(kindIcon(r.kind));
    }
    // Read before out is moved into the model, since out is left moved-from afterwards.
    const bool empty = out.empty();
    m_model->setRows(std::move(out), std::move(colours), std::move(icons));
    lblEmpty->setVisible(empty);
}

// The window place is restored only when a params store is linked, and the grid layout only when
// the restore hook is set. Both use kWindowClass as the key.
void TFormGoodsHistoryCash::showEvent(QShowEvent *event)
{
    if (m_links.params)
        WindowPlace::restore(*this, *m_links.params, QString::fromLatin1(kWindowClass));
    if (m_links.restoreGridLayout)
        m_links.restoreGridLayout(QString::fromLatin1(kWindowClass), DBGridEh1);
    QDialog::showEvent(event);
}

// Mirrors showEvent on every hide, including when exec() ends, so the next show restores what was
// left.
void TFormGoodsHistoryCash::hideEvent(QHideEvent *event)
{
    if (m_links.params)
        WindowPlace::save(*this, *m_links.params, QString::fromLatin1(kWindowClass));
    if (m_links.saveGridLayout)
        m_links.saveGridLayout(QString::fromLatin1(kWindowClass), DBGridEh1);
    QDialog::hideEvent(event);
}
