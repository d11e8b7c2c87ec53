#include "Fprn45SimDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using PortFailure = Fprn45SimSettings::PortFailure;

QLineEdit *edit(const QString &text, const char *name)
{
    auto *e = new QLineEdit(text);
    e->setObjectName(QLatin1String(name));
    return e;
}

QCheckBox *check(const QString &caption, bool checked, const char *name)
{
    auto *c = new QCheckBox(caption);
    c->setObjectName(QLatin1String(name));
    c->setChecked(checked);
    return c;
}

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
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QList<int> ports;
    for (const QString &item : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int p = item.toInt(&ok);
        if (ok && p > 0)
            ports << p;
    }
    return ports;
}

} // namespace

Fprn45SimDialog::Fprn45SimDialog(const Fprn45SimSettings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Симулятор ККМ Атол (драйвер 8): настройки"));

    edtSerial = edit(settings.serialNumber, "edtSerial");
    edtFnSerial = edit(settings.fnSerialNumber, "edtFnSerial");
    edtEklz = edit(settings.eklzNumber, "edtEklz");
    edtInn = edit(settings.inn, "edtInn");
    seLineLength = new QSpinBox;
    seLineLength->setObjectName(QStringLiteral("seLineLength"));
    seLineLength->setRange(16, 80);
    seLineLength->setValue(settings.lineLength);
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
    cmbPortFailure = new QComboBox;
    cmbPortFailure->setObjectName(QStringLiteral("cmbPortFailure"));
    cmbPortFailure->addItems({QStringLiteral("Открывается"),
                              QStringLiteral("Не открывается (код ошибки)"),
                              QStringLiteral("Не открывается (исключение)")});
    cmbPortFailure->setCurrentIndex(int(settings.portFailure));
    seBusyMs = new QSpinBox;
    seBusyMs->setObjectName(QStringLiteral("seBusyMs"));
    seBusyMs->setRange(0, 600000);
    seBusyMs->setSuffix(QStringLiteral(" мс"));
    seBusyMs->setValue(settings.busyMs);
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

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(device);
    top->addWidget(failures);
    layout->addLayout(top);
    layout->addWidget(buttons);
}

Fprn45SimSettings Fprn45SimDialog::settings() const
{
    Fprn45SimSettings s = m_settings;
    s.serialNumber = edtSerial->text().trimmed();
    s.fnSerialNumber = edtFnSerial->text().trimmed();
    s.eklzNumber = edtEklz->text().trimmed();
    s.inn = edtInn->text().trimmed();
    s.lineLength = seLineLength->value();
    s.devicePorts = portsFromText(edtDevicePorts->text());
    s.noPaper = cbNoPaper->isChecked();
    s.portFailure = PortFailure(qBound(0, cmbPortFailure->currentIndex(), 2));
    s.busyMs = seBusyMs->value();
    s.printerStuck = cbPrinterStuck->isChecked();
    s.openReceiptAtStart = cbOpenReceipt->isChecked();
    return s;
}

Fprn45Sim::PropertiesEditor Fprn45SimDialog::editor()
{
    return [](Fprn45SimSettings &settings, quintptr parent) {
        QWidget *owner = parent ? QWidget::find(WId(parent)) : QApplication::activeWindow();
        Fprn45SimDialog dialog(settings, owner);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        settings = dialog.settings();
        return true;
    };
}
