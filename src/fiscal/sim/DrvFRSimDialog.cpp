#include "DrvFRSimDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

using PortFailure = DrvFRSimSettings::PortFailure;
using Lock = DrvFRSimSettings::Lock;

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

QSpinBox *spin(int min, int max, int value, const char *name)
{
    auto *s = new QSpinBox;
    s->setObjectName(QLatin1String(name));
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QComboBox *combo(const QStringList &items, int current, const char *name)
{
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(name));
    c->addItems(items);
    c->setCurrentIndex(current);
    return c;
}

} // namespace

DrvFRSimDialog::DrvFRSimDialog(const DrvFRSimSettings &settings, QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setWindowTitle(QStringLiteral("Симулятор ККМ Штрих-М: настройки"));

    edtSerial = edit(settings.serialNumber, "edtSerial");
    edtFnSerial = edit(settings.fnSerialNumber, "edtFnSerial");
    seComNumber = spin(1, 255, qMax(1, settings.comNumber), "seComNumber");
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
    cmbPortFailure =
        combo({QStringLiteral("Открывается"), QStringLiteral("Не открывается (код ошибки)"),
               QStringLiteral("Не открывается (исключение)")},
              int(settings.portFailure), "cmbPortFailure");
    cmbLock = combo({QStringLiteral("Работает"), QStringLiteral("Заблокирована (режим 5)"),
                     QStringLiteral("Ждет подтверждения даты (режим 6)")},
                    int(settings.lock), "cmbLock");
    seBusyMs = spin(0, 600000, settings.busyMs, "seBusyMs");
    seBusyMs->setSuffix(QStringLiteral(" мс"));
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

DrvFRSimSettings DrvFRSimDialog::settings() const
{
    DrvFRSimSettings s = m_settings;
    s.serialNumber = edtSerial->text().trimmed();
    s.fnSerialNumber = edtFnSerial->text().trimmed();
    s.comNumber = seComNumber->value();
    s.baudRateIndex = qBound(0, cmbBaudRate->currentIndex(), 6);
    s.noPaper = cbNoPaper->isChecked();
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
    return [](DrvFRSimSettings &settings, quintptr parent) {
        QWidget *owner = parent ? QWidget::find(WId(parent)) : QApplication::activeWindow();
        DrvFRSimDialog dialog(settings, owner);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        settings = dialog.settings();
        return true;
    };
}
