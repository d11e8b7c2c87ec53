/*
 * Lays out the terminal settings dialog: a form the derived dialogs fill, a row with the reconcile
 * and close-shift buttons, and OK and Cancel. OK moves the controls into the settings, stores
 * them, reads them back and refreshes the controls. Cancel reloads from the store. Each operation
 * button builds a TerminalService with the register driver asked for at click time.
 */
#include "TfrmTerminalParams.h"

#include "BankTerminal.h"
#include "TerminalService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TfrmTerminalParams::TfrmTerminalParams(BankTerminal &terminal, Prompt &prompt, KKMSource kkm,
                                       QWidget *parent)
    : QDialog(parent), m_terminal(terminal), m_prompt(prompt), m_kkm(std::move(kkm))
{
    auto *layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form);

    auto *operations = new QHBoxLayout;
    m_btnSverka = new QPushButton(QStringLiteral("Выполнить сверку"), this);
    m_btnSverka->setObjectName(QStringLiteral("btnSverka"));
    // Decided once, at construction, from the terminal's canReconcile.
    m_btnSverka->setEnabled(m_terminal.canReconcile());
    m_btnZOtch = new QPushButton(QStringLiteral("Закрыть смену"), this);
    m_btnZOtch->setObjectName(QStringLiteral("btnZOtch"));
    operations->addWidget(m_btnSverka);
    operations->addWidget(m_btnZOtch);
    operations->addStretch();
    layout->addLayout(operations);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnOK"));
    QPushButton *cancel =
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &TfrmTerminalParams::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TfrmTerminalParams::reject);
    connect(m_btnSverka, &QPushButton::clicked, this, &TfrmTerminalParams::btnSverkaClick);
    connect(m_btnZOtch, &QPushButton::clicked, this, &TfrmTerminalParams::btnZOtchClick);
}

void TfrmTerminalParams::showEvent(QShowEvent *event)
{
    // Refreshes on every show, so settings reloaded or changed since the last showing appear.
    settingsToControls();
    QDialog::showEvent(event);
}

void TfrmTerminalParams::accept()
{
    controlsToSettings();
    m_terminal.SaveSettings();
    // Reading back after the save makes the controls show what the store now holds, for example
    // the DOS flag as it is parsed from "1" or "0".
    m_terminal.LoadSettings();
    settingsToControls();
    QDialog::accept();
}

void TfrmTerminalParams::reject()
{
    // Reloading resets the terminal's settings in memory to the last stored values. Edits made in
    // the controls never reached them, because controlsToSettings runs only on OK.
    m_terminal.LoadSettings();
    settingsToControls();
    QDialog::reject();
}

void TfrmTerminalParams::btnSverkaClick()
{
    // The source is asked on each click, so a driver opened or closed since the dialog was built
    // is used. An empty source gives null, and the report is then shown instead of printed.
    TerminalService(m_terminal, m_kkm ? m_kkm() : nullptr, m_prompt)
        .run(TerminalService::Reconcile);
}

void TfrmTerminalParams::btnZOtchClick()
{
    TerminalService(m_terminal, m_kkm ? m_kkm() : nullptr, m_prompt)
        .run(TerminalService::CloseShift);
}
