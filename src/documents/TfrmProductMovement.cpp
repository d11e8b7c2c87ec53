/*
 * Shows the stock movement of one goods item in a modal table. prepare() loads the item's name and
 * its series list, fills the series box, then calls LoadRows(). LoadRows() asks GoodsQueries for
 * the rows of the current storage and the chosen series and hands them to a GoodsRowsModel.
 * Changing the series box reloads the rows, but only once a trade name id is set. The window's
 * place and the grid layout are restored on show and saved on hide, each only when its
 * MovementLinks member is set.
 */
#include "TfrmProductMovement.h"

#include "GoodsQueries.h"
#include "GoodsRowsModel.h"
#include "WindowPlace.h"

#include "common/Prompt.h"
#include "data/ParamsStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The object name, and the key under which the window place and the grid layout are stored.
const char kWindowClass[] = "TfrmProductMovement";

std::vector<GoodsRowsModel::Column> columns()
{
    using F = GoodsRowsModel::Format;
    // Each entry pairs a result field with its caption and display format; this order is the
    // grid's column order and must match the order of the values built in LoadRows.
    return {{QStringLiteral("TYPE"), QStringLiteral("П/Р"), F::Text},
            {QStringLiteral("DATE_DOC"), QStringLiteral("Дата"), F::DateTime},
            {QStringLiteral("NUM_DOC"), QStringLiteral("Номер"), F::Text},
            {QStringLiteral("TYPE_DOC"), QStringLiteral("Вид документа"), F::Text},
            {QStringLiteral("QNT_PRIHOD"), QStringLiteral("Приход"), F::QuantityBlank},
            {QStringLiteral("QNT_RASHOD"), QStringLiteral("Расход"), F::QuantityBlank},
            {QStringLiteral("CUR_OSTATOK"), QStringLiteral("Oстаток"), F::Quantity3},
            {QStringLiteral("SERIES_TOVAR"), QStringLiteral("Серия"), F::Text},
            {QStringLiteral("NAME_CLIENT"), QStringLiteral("Контрагент"), F::Text},
            {QStringLiteral("PRICE_DISTR"), QStringLiteral("Цена закупки"), F::Money},
            {QStringLiteral("PRICE_ROZN"), QStringLiteral("Цена розничная"), F::Money},
            {QStringLiteral("GDATE"), QStringLiteral("Срок годности"), F::Date}};
}

} // namespace

TfrmProductMovement::TfrmProductMovement(fb::Attachment &att, Prompt &prompt, MovementLinks links,
                                         QWidget *parent)
    : QDialog(parent), m_att(att), m_prompt(prompt), m_links(std::move(links))
{
    setObjectName(QString::fromLatin1(kWindowClass));
    setWindowTitle(QStringLiteral("Движение товара"));
    setModal(true);
    resize(1000, 520);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lblTradeName = new QLabel(this);
    QFont bold = lblTradeName->font();
    bold.setBold(true);
    lblTradeName->setFont(bold);
    cbSeries = new QComboBox(this);
    cbSeries->setObjectName(QStringLiteral("cbSeries"));
    cbSeries->setMinimumWidth(160);
    top->addWidget(lblTradeName, 1);
    top->addWidget(new QLabel(QStringLiteral("Серия"), this));
    top->addWidget(cbSeries);
    layout->addLayout(top);
    m_model = new GoodsRowsModel(columns(), this);
    DBGridEh1 = GoodsRowsModel::createGrid(this, QStringLiteral("DBGridEh1"), m_model);
    layout->addWidget(DBGridEh1, 1);
    // The signal also fires while prepare() clears and refills the box; the id check keeps those
    // changes from loading rows.
    connect(cbSeries, &QComboBox::currentIndexChanged, this, [this] {
        if (m_tradeNameId)
            LoadRows();
    });
}

// If the name or series query fails, the id stays 0 and the old label and box contents remain, so
// series changes load nothing until a later prepare() succeeds.
bool TfrmProductMovement::prepare(int tradeNameId)
{
    m_tradeNameId = 0; // no reloads while the series box is filled
    QStringList series;
    QString name;
    try {
        name = GoodsQueries::tradeName(m_att, tradeNameId);
        series = GoodsQueries::seriesOf(m_att, tradeNameId);
    } catch (const std::exception &e) {
        m_prompt.error(QStringLiteral("Не удалось загрузить движение товара:\n") +
                       GoodsQueries::errorText(e));
        return false;
    }
    lblTradeName->setText(name);
    cbSeries->clear();
    // The first item carries no data, which LoadRows reads as every series; each series item
    // carries its own text as data.
    cbSeries->addItem(allSeries());
    for (const QString &s : series)
        cbSeries->addItem(s, s);
    m_tradeNameId = tradeNameId;
    // The id is set before this call, which lets LoadRows and later series changes run.
    LoadRows();
    return true;
}

// Returns without opening the window when loading failed, since prepare() has already shown the
// error.
void TfrmProductMovement::showMovement(int tradeNameId)
{
    if (prepare(tradeNameId))
        exec();
}

void TfrmProductMovement::LoadRows()
{
    // "Все серии" carries no data: every series
    const QVariant chosen = cbSeries->currentData();
    // For example, with "Все серии" chosen an empty string is passed and all series load; with
    // series "A12" chosen, only that series' rows load.
    const QString series = chosen.isValid() ? chosen.toString() : QString();
    std::vector<GoodsQueries::MovementRow> rows;
    try {
        // Storage 0 is passed when no storage link is set.
        rows = GoodsQueries::loadMovement(m_att, m_tradeNameId,
                                          m_links.storage ? m_links.storage() : 0, series);
    } catch (const std::exception &e) {
        m_prompt.error(QStringLiteral("Не удалось загрузить движение товара:\n") +
                       GoodsQueries::errorText(e));
        return;
    }
    using N = GoodsRowsModel;
    std::vector<GoodsRowsModel::Row> out;
    std::vector<QColor> colours;
    out.reserve(rows.size());
    for (const auto &r : rows) {
        out.push_back({r.type, r.dateDoc, r.numDoc, r.typeDoc, N::number(r.qntPrihod),
                       N::number(r.qntRashod), N::number(r.balance), r.series, r.client,
                       N::number(r.priceDistr), N::number(r.priceRozn), r.gdate});
        // Arrival rows, typed "П", get the arrival colour; every other row gets an invalid colour,
        // which is left to the model.
        colours.push_back(r.type == QStringLiteral("П") ? arrivalColour() : QColor());
    }
    m_model->setRows(std::move(out), std::move(colours));
}

// The place and layout are restored each time the window opens, before the base show runs.
void TfrmProductMovement::showEvent(QShowEvent *event)
{
    if (m_links.params)
        WindowPlace::restore(*this, *m_links.params, QString::fromLatin1(kWindowClass));
    if (m_links.restoreGridLayout)
        m_links.restoreGridLayout(QString::fromLatin1(kWindowClass), DBGridEh1);
    QDialog::showEvent(event);
}

void TfrmProductMovement::hideEvent(QHideEvent *event)
{
    if (m_links.params) {
        // one write of the parameters file for both places
        ParamsStore::Batch batch(*m_links.params);
        WindowPlace::save(*this, *m_links.params, QString::fromLatin1(kWindowClass));
        // The same geometry is also stored under the chooser key joined with the computer name.
        WindowPlace::saveAsChooser(*this, *m_links.params,
                                   QStringLiteral("Окно_подбора_товара") + m_links.computerName);
    }
    if (m_links.saveGridLayout)
        m_links.saveGridLayout(QString::fromLatin1(kWindowClass), DBGridEh1);
    QDialog::hideEvent(event);
}
