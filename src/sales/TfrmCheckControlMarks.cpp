/*
 * Checks every marked line of a check against the register and shows each result in a four-column
 * table. run collects the marked lines with marksOf, clears the register's mark table and opens
 * the dialog modally. The constructor fills the grid and arms a single-shot timer; showEvent
 * disables OK and starts the timer, and Timer1Timer then sends each row's quantity, package size
 * and code to the register in turn, writing the status into both m_marks and the grid. Scanned
 * codes keyed by hsId take priority over stored codes through codeFor, and OK is enabled only when
 * every row passed.
 */
#include "TfrmCheckControlMarks.h"

#include "CheckModel.h"
#include "common/TextFunctions.h"
#include "fiscal/TKPObject.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// ColumnCount comes after the last real column, so it sizes both the table and the per-row text
// array in fillGrid; a new column must go before it.
enum Column { ColName, ColFabr, ColCode, ColStatus, ColumnCount };

} // namespace

TfrmCheckControlMarks::TfrmCheckControlMarks(TKPObject &kkm, std::vector<Mark> marks,
                                             QMap<int, QString> scannedCodes, QWidget *parent)
    : QDialog(parent), m_kkm(kkm), m_marks(std::move(marks)), m_scanned(std::move(scannedCodes))
{
    setObjectName(QStringLiteral("frmCheckControlMarks"));
    setWindowTitle(QStringLiteral("Проверка марок"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto *root = new QVBoxLayout(this);
    gridMarks = new QTableWidget(0, ColumnCount, this);
    gridMarks->setObjectName(QStringLiteral("gridMarks"));
    gridMarks->setHorizontalHeaderLabels({QStringLiteral("Наименование"),
                                          QStringLiteral("Производитель"), QStringLiteral("Код"),
                                          QStringLiteral("Статус")});
    gridMarks->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridMarks->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridMarks->horizontalHeader()->setSectionResizeMode(ColCode, QHeaderView::Stretch);
    gridMarks->setColumnWidth(ColName, 260);
    gridMarks->setColumnWidth(ColFabr, 160);
    root->addWidget(gridMarks, 1);
    btnOk = new QPushButton(QStringLiteral("Проверено"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("Отмена"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    root->addLayout(buttons);
    resize(900, 400);

    // The register calls start only after the delay (kStartDelayMs unless setStartDelay changed
    // it), which lets the window appear before the loop in Timer1Timer holds the event loop.
    Timer1.setSingleShot(true);
    Timer1.setInterval(kStartDelayMs);
    connect(&Timer1, &QTimer::timeout, this, &TfrmCheckControlMarks::Timer1Timer);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Every cell exists from here on, so Timer1Timer can take each status item with item() without
    // a null check.
    fillGrid();
}

std::vector<TfrmCheckControlMarks::Mark> TfrmCheckControlMarks::marksOf(const CheckModel &check)
{
    std::vector<Mark> marks;
    for (const CheckLine &l : check.lines()) {
        // Lines with hsId zero or below carry no marked unit and are left out, so an unmarked
        // check gives an empty vector, which run treats as nothing to do.
        if (l.hsId <= 0)
            continue;
        marks.push_back({l.id, l.tradeName, l.fabrName, l.qntSale, l.hsId, l.dataMatrixCode,
                         l.fasovkaPack, QString()});
    }
    return marks;
}

QString TfrmCheckControlMarks::codeFor(const Mark &mark, const QMap<int, QString> &scannedCodes)
{
    // A scanned entry that is present but empty falls back to the stored code, just like a missing
    // one: with scanned codes {7: ""} and hsId 7 the result is mark.dataMatrixCode.
    const auto it = scannedCodes.constFind(mark.hsId);
    if (it != scannedCodes.constEnd() && !it->isEmpty())
        return ConvertKeyboardLayout(*it);
    return mark.dataMatrixCode;
}

void TfrmCheckControlMarks::fillGrid()
{
    // setRowCount keeps the items already in range, so new items are created only where item()
    // returns null and a second fillGrid reuses them.
    gridMarks->setRowCount(int(m_marks.size()));
    for (int row = 0; row < int(m_marks.size()); ++row) {
        const Mark &m = m_marks[size_t(row)];
        // The order must match the Column enum; the code column shows the stored code, and the
        // status stays empty until the register has answered.
        const QString texts[ColumnCount] = {m.tradeName, m.fabrName, m.dataMatrixCode, m.status};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = gridMarks->item(row, c);
            if (!item) {
                item = new QTableWidgetItem;
                gridMarks->setItem(row, c, item);
            }
            item->setText(texts[c]);
        }
    }
}

void TfrmCheckControlMarks::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // OK is disabled on every show before the timer runs, so the dialog cannot be accepted until
    // the register has answered for all rows.
    btnOk->setEnabled(false);
    btnCancel->setFocus();
    Timer1.start();
}

void TfrmCheckControlMarks::Timer1Timer()
{
    Timer1.stop();
    size_t passed = 0;
    for (size_t i = 0; i < m_marks.size(); ++i) {
        Mark &m = m_marks[i];
        // A fraction of a package counts as the whole number of packages in it.
        const int qnt = int(m.qntSale.truncated(0).raw() / Quantity(1).raw());
        // The register gets one call per row, with one-element lists, in the order of the check's
        // lines.
        const bool ok = m_kkm.CheckDataMatrix({qnt}, {m.fasovkaPack}, {codeFor(m, m_scanned)},
                                               true);
        m.status = ok ? QStringLiteral("Успешно") : QStringLiteral("Ошибка");
        if (ok)
            ++passed;
        gridMarks->item(int(i), ColStatus)->setText(m.status);
        // Moving the current cell to the row just checked keeps the progress visible.
        gridMarks->setCurrentCell(int(i), ColStatus);
        // Progress shows between rows while the register works.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // OK opens only when the count of passed rows equals the row count; a single "Ошибка" keeps it
    // disabled.
    btnOk->setEnabled(passed == m_marks.size());
}

bool TfrmCheckControlMarks::run(QWidget *parent, TKPObject &kkm, const CheckModel &check,
                                int startDelayMs)
{
    std::vector<Mark> marks = marksOf(check);
    // Without marked lines the register is not touched and no window opens.
    if (marks.empty())
        return false;
    // Cleared before any CheckDataMatrix call of this run.
    kkm.ClearMarkTable();
    TfrmCheckControlMarks window(kkm, std::move(marks), check.dmCodes(), parent);
    window.setStartDelay(startDelayMs);
    // True only through "Проверено"; Cancel or closing the window gives false.
    return window.exec() == QDialog::Accepted;
}
