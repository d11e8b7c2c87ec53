/*
 * A modal three-button question. Each button stores its answer in m_answer and closes the dialog,
 * and ask() runs the dialog and returns what was stored.
 */
#include "TfrmNakladQuestion.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmNakladQuestion::TfrmNakladQuestion(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmNakladQuestion"));
    setWindowTitle(QStringLiteral("Вопрос"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("Накладная не сохранена."), this);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Сохранить / Провести накладную"), this);
    btnReserve = new QPushButton(QStringLiteral("Зарезервировать товар"), this);
    btnContinue = new QPushButton(QStringLiteral("Продолжить работу с накладной"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnReserve->setObjectName(QStringLiteral("btnReserve"));
    btnContinue->setObjectName(QStringLiteral("btnContinue"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnReserve);
    buttons->addWidget(btnContinue);
    layout->addLayout(buttons);
    // Save and Reserve close the dialog as accepted and Continue closes it as rejected, so
    // exec()'s result can't tell Save from Reserve; ask() returns the exact answer.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        m_answer = Save;
        accept();
    });
    connect(btnReserve, &QPushButton::clicked, this, [this] {
        m_answer = Reserve;
        accept();
    });
    connect(btnContinue, &QPushButton::clicked, this, [this] {
        m_answer = Continue;
        reject();
    });
    // Pressing Enter in the dialog chooses to keep working, the one choice that changes nothing.
    btnContinue->setDefault(true);
}

TfrmNakladQuestion::Answer TfrmNakladQuestion::ask()
{
    // Reset before each run: closing by Esc or the title bar rejects without any button setting
    // the answer, so ask() then returns this value.
    m_answer = Continue;
    exec();
    return m_answer;
}
