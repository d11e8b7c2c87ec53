/*
 * Builds the simulator's settings window from a settings value and reads the edited values back
 * into one. The constructor fills three groups (the register, the failures and marking-code
 * validation) from the given settings and keeps a copy. settings() starts from that copy and
 * overwrites only what the window shows, so fields without controls pass through unchanged. Every
 * marking-result combo has the same item order as the Results table, so a combo index and a
 * MarkResult convert by indexing Results. editor() hands the window out as the simulator's
 * PropertiesEditor.
 */
#include "Fptr10SimDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using MarkResult = Fptr10SimSettings::MarkResult;
using PortFailure = Fptr10SimSettings::PortFailure;

// Index i here matches item i of every result combo. resultCombo and settings() both depend on
// this order matching the three texts added in resultCombo.
const MarkResult Results[] = {MarkResult::Valid, MarkResult::Invalid, MarkResult::NeverReady};

// Returns a new combo with no parent, which the caller's layout or table cell takes over. When
// selected is not found, the first item (Valid) stays current.
QComboBox *resultCombo(MarkResult selected)
{
    auto *combo = new QComboBox;
    combo->addItems({QStringLiteral("Действителен"), QStringLiteral("Недействителен"),
                     QStringLiteral("Ответ не приходит")});
    for (int i = 0; i < 3; ++i) {
        if (Results[i] == selected)
            combo->setCurrentIndex(i);
    }
    return combo;
}

} // namespace

Fptr10SimDialog::Fptr10SimDialog(const Fptr10SimSettings &settings, QWidget *parent)
    : SimDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Симулятор ККМ Атол: настройки"));

    seModel = spin(1, 999, settings.model, "seModel");
    edtModelName = edit(settings.modelName, "edtModelName");
    edtFirmware = edit(settings.firmware, "edtFirmware");
    edtSerial = edit(settings.serialNumber, "edtSerial");
    edtFnSerial = edit(settings.fnSerialNumber, "edtFnSerial");
    auto *device = new QGroupBox(QStringLiteral("Регистратор"));
    auto *deviceForm = new QFormLayout(device);
    deviceForm->addRow(QStringLiteral("Модель (код)"), seModel);
    deviceForm->addRow(QStringLiteral("Название модели"), edtModelName);
    deviceForm->addRow(QStringLiteral("Версия ПО"), edtFirmware);
    deviceForm->addRow(QStringLiteral("Заводской номер"), edtSerial);
    deviceForm->addRow(QStringLiteral("Номер ФН"), edtFnSerial);

    cbNoPaper = check(QStringLiteral("Нет бумаги"), settings.noPaper, "cbNoPaper");
    cbLinkLost = check(QStringLiteral("Связь с ККТ потеряна"), settings.linkLost, "cbLinkLost");
    seCheckClosedFailures = spin(0, 99, settings.checkClosedFailures, "seCheckClosedFailures");
    seNotClosed = spin(0, 99, settings.notClosedCount, "seNotClosed");
    seNotPrinted = spin(0, 99, settings.notPrintedAttempts, "seNotPrinted");
    cmbPortFailure = portFailureCombo(int(settings.portFailure));
    auto *failures = new QGroupBox(QStringLiteral("Сбои"));
    auto *failuresForm = new QFormLayout(failures);
    failuresForm->addRow(cbNoPaper);
    failuresForm->addRow(cbLinkLost);
    failuresForm->addRow(QStringLiteral("Порт"), cmbPortFailure);
    failuresForm->addRow(QStringLiteral("Сбоев проверки закрытия документа"),
                         seCheckClosedFailures);
    failuresForm->addRow(QStringLiteral("Чеков, оставшихся открытыми"), seNotClosed);
    failuresForm->addRow(QStringLiteral("Неудачных попыток печати чека"), seNotPrinted);

    seReadyAfterPolls = spin(1, 1000, settings.markReadyAfterPolls, "seReadyAfterPolls");
    cmbDefaultResult = resultCombo(settings.defaultMarkResult);
    // resultCombo sets no object name, so the default-result combo is given one here.
    cmbDefaultResult->setObjectName(QStringLiteral("cmbDefaultResult"));
    gridCodes = new QTableWidget(0, 2);
    gridCodes->setObjectName(QStringLiteral("gridCodes"));
    gridCodes->setHorizontalHeaderLabels(
        {QStringLiteral("Код маркировки"), QStringLiteral("Результат")});
    gridCodes->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Adds one row per stored code, in the map's key order. Each row's result is a combo placed as
    // a cell widget, which is read back by settings().
    for (auto it = settings.markResults.constBegin(); it != settings.markResults.constEnd(); ++it)
        addCodeRow(it.key(), it.value());
    auto *btnAddCode = new QPushButton(QStringLiteral("Добавить"));
    btnAddCode->setObjectName(QStringLiteral("btnAddCode"));
    auto *btnDeleteCode = new QPushButton(QStringLiteral("Удалить"));
    btnDeleteCode->setObjectName(QStringLiteral("btnDeleteCode"));
    connect(btnAddCode, &QPushButton::clicked, this, &Fptr10SimDialog::btnAddCodeClick);
    connect(btnDeleteCode, &QPushButton::clicked, this, &Fptr10SimDialog::btnDeleteCodeClick);
    auto *marking = new QGroupBox(QStringLiteral("Проверка кодов маркировки"));
    auto *markingLayout = new QVBoxLayout(marking);
    auto *markingForm = new QFormLayout;
    markingForm->addRow(QStringLiteral("Ответ готов после опросов"), seReadyAfterPolls);
    markingForm->addRow(QStringLiteral("Результат по умолчанию"), cmbDefaultResult);
    markingLayout->addLayout(markingForm);
    markingLayout->addWidget(gridCodes);
    auto *codeButtons = new QHBoxLayout;
    codeButtons->addWidget(btnAddCode);
    codeButtons->addWidget(btnDeleteCode);
    codeButtons->addStretch();
    markingLayout->addLayout(codeButtons);

    layOut(device, failures, marking);
}

// Appends the row at the bottom. Column 0 is an editable item holding the code. Column 1 is a
// combo widget rather than an item, which is why settings() reads it with cellWidget.
void Fptr10SimDialog::addCodeRow(const QString &code, Fptr10SimSettings::MarkResult result)
{
    const int row = gridCodes->rowCount();
    gridCodes->insertRow(row);
    gridCodes->setItem(row, 0, new QTableWidgetItem(code));
    gridCodes->setCellWidget(row, 1, resultCombo(result));
}

// The new row starts with an empty code and Invalid, and gets the current cell so the code can be
// typed. If it is left empty, settings() drops it.
void Fptr10SimDialog::btnAddCodeClick()
{
    addCodeRow(QString(), MarkResult::Invalid);
    gridCodes->setCurrentCell(gridCodes->rowCount() - 1, 0);
}

void Fptr10SimDialog::btnDeleteCodeClick()
{
    // currentRow is -1 when no cell is current, so nothing is removed then.
    const int row = gridCodes->currentRow();
    if (row >= 0)
        gridCodes->removeRow(row);
}

Fptr10SimSettings Fptr10SimDialog::settings() const
{
    // Starting from the stored copy keeps the fields without controls as they were: organization,
    // registration and OFD details, printMs and connection.
    Fptr10SimSettings s = m_settings;
    s.model = seModel->value();
    s.modelName = edtModelName->text().trimmed();
    s.firmware = edtFirmware->text().trimmed();
    s.serialNumber = edtSerial->text().trimmed();
    s.fnSerialNumber = edtFnSerial->text().trimmed();
    s.noPaper = cbNoPaper->isChecked();
    s.linkLost = cbLinkLost->isChecked();
    s.checkClosedFailures = seCheckClosedFailures->value();
    s.notClosedCount = seNotClosed->value();
    s.notPrintedAttempts = seNotPrinted->value();
    // qBound turns an index of -1 (no current item) into 0, the first entry.
    s.portFailure = PortFailure(qBound(0, cmbPortFailure->currentIndex(), 2));
    s.markReadyAfterPolls = seReadyAfterPolls->value();
    s.defaultMarkResult = Results[qBound(0, cmbDefaultResult->currentIndex(), 2)];
    // The table replaces the stored codes wholly, so a deleted row is absent from the result.
    s.markResults.clear();
    for (int row = 0; row < gridCodes->rowCount(); ++row) {
        const QTableWidgetItem *item = gridCodes->item(row, 0);
        const auto *combo = qobject_cast<QComboBox *>(gridCodes->cellWidget(row, 1));
        const QString code = item ? item->text().trimmed() : QString();
        // Rows with a blank code or without a combo are skipped. Codes pass through setMarkResult,
        // so two rows naming the same code, once with and once without group separators, share one
        // key and the lower row wins.
        if (!code.isEmpty() && combo)
            s.setMarkResult(code, Results[qBound(0, combo->currentIndex(), 2)]);
    }
    return s;
}

Fptr10Sim::PropertiesEditor Fptr10SimDialog::editor()
{
    return editorOf<Fptr10SimDialog, Fptr10SimSettings>();
}
