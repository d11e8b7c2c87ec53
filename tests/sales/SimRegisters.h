#pragma once

#include "fiscal/KKMEnvironment.h"
#include "fiscal/TKPObject.h"
#include "fiscal/TShellKKM.h"
#include "fiscal/Workplace.h"
#include "fiscal/components/ComponentFactory.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>

class Clock;
class Delay;
class Fptr10Sim;
class Prompt;

// The registers of every kind of the settings' list "Вид ККМ" (0 the test
// register, 1 Shtrih-M, 2 Atol, 3 Atol v10, 4 Atol format 1.2) as the program
// makes them: the driver factory over the simulators registered in a folder,
// each simulator printing at once. The simulators keep their state and
// journal in the folder, so a register made again (or by another process)
// on the same folder is the same device.
class SimRegisters
{
public:
    SimRegisters(Prompt &prompt, const Clock &clock, Delay &delay, const QString &folder);

    // A driver of the kind connected on COM1 as the login connects it; null
    // when it did not connect.
    std::unique_ptr<TKPObject> connect(int kind) const;

    // The sale receipts the simulator of a kind 1..4 printed, oldest first.
    QList<QJsonObject> sales(int kind) const;
    // The journal file of a kind 1..4.
    QString journalPath(int kind) const;

    const QString &folder() const { return m_folder; }
    // The Atol v10 simulator the last driver of kind 3 or 4 made (its
    // failure switches); null before.
    Fptr10Sim *atol() const { return m_atol; }

private:
    class FixedWorkplace : public Workplace
    {
    public:
        QString computerName() const override { return QStringLiteral("APTEKA-1"); }
        int workplaceKey() const override { return 17; }
    };

    QString m_folder;
    ComponentFactory m_components;
    FixedWorkplace m_workplace;
    std::unique_ptr<TShellKKM> m_shell;
    Fptr10Sim *m_atol = nullptr;
};
