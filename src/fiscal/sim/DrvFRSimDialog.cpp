/*
 * Builds the simulator's settings window. The constructor fills widgets from the given settings
 * and puts them in two groups, "Регистратор" and "Сбои", which SimDialog's layOut arranges.
 * settings() reads the widgets back over a copy of the settings the dialog was opened with, so
 * fields it has no widget for keep their values. editor() gives DrvFRSim the callback that opens
 * this window.
 */
#include "DrvFRSimDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

using PortFailure = DrvFRSimSettings::PortFailure;
using Lock = DrvFRSimSettings::Lock;

} // namespace

DrvFRSimDialog::DrvFRSimDialog(const DrvFRSimSettings &settings, QWidget *parent)
    : SimDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Симулятор ККМ Штрих-М: настройки"));

    edtSerial = edit(settings.serialNumber, "edtSerial");
    edtFnSerial = edit(settings.fnSerialNumber, "edtFnSerial");
    // The spin box starts at 1, so a stored COM number of 0 or less shows as 1 and comes back as 1
    // when accepted.
    seComNumber = spin(1, 255, qMax(1, settings.comNumber), "seComNumber");
    // Items are listed in index order, so baudRateIndex 2 shows 9600; a stored index of 9 is
    // clamped to 6 and shows 115200.
    cmbBaudRate = combo({QStringLiteral("2400"), QStringLiteral("4800"), QStringLiteral("9600"),
                         QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
                         QStringLiteral("115200")},
                        qBound(0, settings.baudRateIndex, 6), "cmbBaudRate");
    auto *device = new QGroupBox(QStringLiteral("Регистратор"));
    auto *deviceForm = new QFormLayout(device);
    deviceForm->addRow(QStringLiteral("Заводской номер"), edtSerial);
    deviceForm->addRow(QStringLiteral("Номер ФН"), edtFnSerial);
    deviceForm->addRow(QStringLiteral("Порт COM"), seComNumber);
    deviceForm->addRow(QStringLiteral("Скорость"), cmbBaudRate);

    cbNoPaper = check(QStringLiteral("Нет бумаги"), settings.noPaper, "cbNoPaper");
    cmbPortFailure = portFailureCombo(int(settings.portFailure));
    // The item order must match the Lock values, because int(settings.lock) is used as the index
    // here and settings() turns the index back into a Lock.
    cmbLock = combo({QStringLiteral("Работает"), QStringLiteral("Заблокирована (режим 5)"),
                     QStringLiteral("Ждет подтверждения даты (режим 6)")},
                    int(settings.lock), "cmbLock");
    seBusyMs = printTimeSpin(settings.busyMs);
    cbPrinterStuck =
        check(QStringLiteral("Печать не завершается"), settings.printerStuck, "cbPrinterStuck");
    cbOpenDocument = check(QStringLiteral("В ККМ остался открытый чек"),
                           settings.openDocumentAtStart, "cbOpenDocument");
    sePaperOut = spin(0, 99, settings.paperOutDocuments, "sePaperOut");
    seSlips = spin(0, 99, settings.slipDocuments, "seSlips");
    auto *failures = new QGroupBox(QStringLiteral("Сбои"));
    auto *failuresForm = new QFormLayout(failures);
    failuresForm->addRow(cbNoPaper);
    failuresForm->addRow(QStringLiteral("Порт"), cmbPortFailure);
    failuresForm->addRow(QStringLiteral("Состояние"), cmbLock);
    failuresForm->addRow(QStringLiteral("Печать документа длится"), seBusyMs);
    failuresForm->addRow(cbPrinterStuck);
    failuresForm->addRow(cbOpenDocument);
    failuresForm->addRow(QStringLiteral("Документов с обрывом бумаги"), sePaperOut);
    failuresForm->addRow(QStringLiteral("Документов с подкладным документом"), seSlips);

    layOut(device, failures);
}

DrvFRSimSettings DrvFRSimDialog::settings() const
{
    // Starting from the stored copy rather than a default object keeps any settings this window
    // does not show.
    DrvFRSimSettings s = m_settings;
    s.serialNumber = edtSerial->text().trimmed();
    s.fnSerialNumber = edtFnSerial->text().trimmed();
    s.comNumber = seComNumber->value();
    // Clamped again because currentIndex() is -1 when nothing is selected; that case maps to index
    // 0.
    s.baudRateIndex = qBound(0, cmbBaudRate->currentIndex(), 6);
    s.noPaper = cbNoPaper->isChecked();
    // Clamping keeps the cast inside the first three PortFailure values, whatever index the combo
    // reports.
    s.portFailure = PortFailure(qBound(0, cmbPortFailure->currentIndex(), 2));
    s.lock = Lock(qBound(0, cmbLock->currentIndex(), 2));
    s.busyMs = seBusyMs->value();
    s.printerStuck = cbPrinterStuck->isChecked();
    s.openDocumentAtStart = cbOpenDocument->isChecked();
    s.paperOutDocuments = sePaperOut->value();
    s.slipDocuments = seSlips->value();
    return s;
}

DrvFRSim::PropertiesEditor DrvFRSimDialog::editor()
{
    return editorOf<DrvFRSimDialog, DrvFRSimSettings>();
}
