/*
 * Builds the Arcus form from labelled line edits, plus a spin box for the answer timeout, all
 * added in order to the base dialog's form. The dialog copies values between these controls and
 * the terminal's ArcusSettings. The controls are filled here at construction and again by the base
 * dialog's showEvent. The base accept and reject handle storing and reloading.
 */
#include "TfrmArcusParams.h"

#include "ArcusTerminal.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

TfrmArcusParams::TfrmArcusParams(ArcusTerminal &terminal, Prompt &prompt, KKMSource kkm,
                                 QWidget *parent)
    : TfrmTerminalParams(terminal, prompt, std::move(kkm), parent), m_terminal(terminal)
{
    setWindowTitle(QStringLiteral("ARCUS2 настройка"));
    m_edtCommandLineExe = addEdit("edtCommandLineExe", QStringLiteral("Командный файл"));
    m_edtDirResult = addEdit("edtDirResult", QStringLiteral("Каталог с результатами"));
    m_edtCodePayment = addEdit("edtCodePayment", QStringLiteral("Код операции оплаты"));
    m_edtCodeVozvrat = addEdit("edtCodeVozvrat", QStringLiteral("Код операции возврата"));
    m_edtCodeSverka = addEdit("edtCodeSverka", QStringLiteral("Код операции сверки"));
    m_edtCodeZOtch = addEdit("edtCodeZOtch", QStringLiteral("Код закрытия смены"));
    // Only the payment code is limited to two characters; the other codes take any length.
    m_edtCodePayment->setMaxLength(2);

    m_edtWaitSeconds = new QSpinBox(this);
    m_edtWaitSeconds->setObjectName(QStringLiteral("edtWaitSeconds"));
    // QSpinBox clamps the values it is given, so a stored 0 shows as 1 and is saved as 1 on OK.
    m_edtWaitSeconds->setRange(1, 3600);
    form()->addRow(QStringLiteral("Ожидание ответа терминала, с"), m_edtWaitSeconds);
    settingsToControls();
}

QLineEdit *TfrmArcusParams::addEdit(const char *name, const QString &label)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    form()->addRow(label, edit);
    return edit;
}

void TfrmArcusParams::settingsToControls()
{
    const ArcusSettings &s = m_terminal.settings();
    m_edtCommandLineExe->setText(s.commandLineExe);
    m_edtDirResult->setText(s.pathResults);
    m_edtCodePayment->setText(s.codePayment);
    m_edtCodeVozvrat->setText(s.codeVozvrat);
    m_edtCodeSverka->setText(s.codeSverka);
    m_edtCodeZOtch->setText(s.codeZOtch);
    m_edtWaitSeconds->setValue(s.waitSeconds);
}

void TfrmArcusParams::controlsToSettings()
{
    // Starts from the current settings, so any field this form does not edit keeps its value.
    ArcusSettings s = m_terminal.settings();
    // Paths are trimmed; the operation codes are taken exactly as typed.
    s.commandLineExe = m_edtCommandLineExe->text().trimmed();
    s.pathResults = m_edtDirResult->text().trimmed();
    s.codePayment = m_edtCodePayment->text();
    s.codeVozvrat = m_edtCodeVozvrat->text();
    s.codeSverka = m_edtCodeSverka->text();
    s.codeZOtch = m_edtCodeZOtch->text();
    s.waitSeconds = m_edtWaitSeconds->value();
    m_terminal.setSettings(s);
}
