/*
 * Builds the settings window for the Atol driver 8 simulator from a Fprn45SimSettings and reads
 * the edited values back. The constructor fills each widget from the settings it is given and
 * keeps a copy of them. settings() starts from that copy and overwrites only the fields the window
 * shows, so captions pass through unchanged. Device ports travel as text, written by portsText and
 * parsed back by portsFromText.
 */
#include "Fprn45SimDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>

namespace {

using PortFailure = Fprn45SimSettings::PortFailure;

// Joins the ports as "1, 3", a form portsFromText reads back unchanged; an empty list gives an
// empty text.
QString portsText(const QList<int> &ports)
{
    QStringList out;
    for (int p : ports)
        out << QString::number(p);
    return out.join(QStringLiteral(", "));
}

// Port numbers separated by commas or blanks; what is not a port number is left out.
QList<int> portsFromText(const QString &text)
{
    // Commas, semicolons and any whitespace all separate items, and a run of them counts as one,
    // so "1, 3;;4" gives 1, 3 and 4.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QList<int> ports;
    for (const QString &item : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int p = item.toInt(&ok);
        // Non-numbers and numbers of zero or below are dropped: "2 x -1 0" gives only 2, and a
        // blank field gives an empty list.
        if (ok && p > 0)
            ports << p;
    }
    return ports;
}

} // namespace

Fprn45SimDialog::Fprn45SimDialog(const Fprn45SimSettings &settings, QWidget *parent)
    : SimDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Симулятор ККМ Атол (драйвер 8): настройки"));

    edtSerial = edit(settings.serialNumber, "edtSerial");
    edtFnSerial = edit(settings.fnSerialNumber, "edtFnSerial");
    edtEklz = edit(settings.eklzNumber, "edtEklz");
    edtInn = edit(settings.inn, "edtInn");
    // The 16..80 range matches the bounds fromText clamps the stored line length to.
    seLineLength = spin(16, 80, settings.lineLength, "seLineLength");
    edtDevicePorts = edit(portsText(settings.devicePorts), "edtDevicePorts");
    auto *device = new QGroupBox(QStringLiteral("Регистратор"));
    auto *deviceForm = new QFormLayout(device);
    deviceForm->addRow(QStringLiteral("Заводской номер"), edtSerial);
    deviceForm->addRow(QStringLiteral("Номер ФН"), edtFnSerial);
    deviceForm->addRow(QStringLiteral("Номер ЭКЛЗ"), edtEklz);
    deviceForm->addRow(QStringLiteral("ИНН"), edtInn);
    deviceForm->addRow(QStringLiteral("Символов в строке"), seLineLength);
    deviceForm->addRow(QStringLiteral("Порты устройств (через запятую)"), edtDevicePorts);

    cbNoPaper = check(QStringLiteral("Нет бумаги"), settings.noPaper, "cbNoPaper");
    // The combo index is the PortFailure value as an int, and settings() converts the index back.
    cmbPortFailure = portFailureCombo(int(settings.portFailure));
    seBusyMs = printTimeSpin(settings.busyMs);
    cbPrinterStuck =
        check(QStringLiteral("Печать не завершается"), settings.printerStuck, "cbPrinterStuck");
    cbOpenReceipt = check(QStringLiteral("В ККМ остался открытый чек"), settings.openReceiptAtStart,
                          "cbOpenReceipt");
    auto *failures = new QGroupBox(QStringLiteral("Сбои"));
    auto *failuresForm = new QFormLayout(failures);
    failuresForm->addRow(cbNoPaper);
    failuresForm->addRow(QStringLiteral("Порт"), cmbPortFailure);
    failuresForm->addRow(QStringLiteral("Печать документа длится"), seBusyMs);
    failuresForm->addRow(cbPrinterStuck);
    failuresForm->addRow(cbOpenReceipt);

    layOut(device, failures);
}

Fprn45SimSettings Fprn45SimDialog::settings() const
{
    // Starting from the copy keeps the fields the window has no widget for, such as the caption
    // overrides.
    Fprn45SimSettings s = m_settings;
    s.serialNumber = edtSerial->text().trimmed();
    s.fnSerialNumber = edtFnSerial->text().trimmed();
    s.eklzNumber = edtEklz->text().trimmed();
    s.inn = edtInn->text().trimmed();
    s.lineLength = seLineLength->value();
    s.devicePorts = portsFromText(edtDevicePorts->text());
    s.noPaper = cbNoPaper->isChecked();
    // The index is clamped to 0..2, so a combo with no selection (index -1) reads as value 0
    // instead of an undefined enum value.
    s.portFailure = PortFailure(qBound(0, cmbPortFailure->currentIndex(), 2));
    s.busyMs = seBusyMs->value();
    s.printerStuck = cbPrinterStuck->isChecked();
    s.openReceiptAtStart = cbOpenReceipt->isChecked();
    return s;
}

Fprn45Sim::PropertiesEditor Fprn45SimDialog::editor()
{
    return editorOf<Fprn45SimDialog, Fprn45SimSettings>();
}
