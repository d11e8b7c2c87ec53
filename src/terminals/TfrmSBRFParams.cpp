/*
 * Adds a file-name edit and a DOS code-page check box to the base form and copies them to and from
 * SberbankSettings. The controls are filled at construction and again on each show.
 */
#include "TfrmSBRFParams.h"

#include "SberbankTerminal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>

TfrmSBRFParams::TfrmSBRFParams(SberbankTerminal &terminal, Prompt &prompt, KKMSource kkm,
                               QWidget *parent)
    : TfrmTerminalParams(terminal, prompt, std::move(kkm), parent), m_terminal(terminal)
{
    setWindowTitle(QStringLiteral("Сбербанк настройка"));
    m_edtSverkaFileName = new QLineEdit(this);
    m_edtSverkaFileName->setObjectName(QStringLiteral("edtSverkaFileName"));
    m_cbSverkaDOS = new QCheckBox(QStringLiteral("DOS-кодировка"), this);
    m_cbSverkaDOS->setObjectName(QStringLiteral("cbSverkaDOS"));
    form()->addRow(QStringLiteral("Файл сверки"), m_edtSverkaFileName);
    form()->addRow(QString(), m_cbSverkaDOS);
    settingsToControls();
}

void TfrmSBRFParams::settingsToControls()
{
    m_edtSverkaFileName->setText(m_terminal.settings().sverkaFileName);
    m_cbSverkaDOS->setChecked(m_terminal.settings().sverkaDOS);
}

void TfrmSBRFParams::controlsToSettings()
{
    // Only updates the terminal's settings in memory. Writing to the store happens in the base
    // dialog's accept.
    SberbankSettings s = m_terminal.settings();
    s.sverkaFileName = m_edtSverkaFileName->text();
    s.sverkaDOS = m_cbSverkaDOS->isChecked();
    m_terminal.setSettings(s);
}
