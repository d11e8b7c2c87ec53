#pragma once

#include "fiscal/components/Component.h"

#include <QString>
#include <QVariant>

// The Sberbank terminal software's automation server, programmatic id
// "SBRFSRV.Server". Input parameters are set by name, a function is run by its
// code and output parameters are read by name. Any call may throw
// TerminalError for an error of the server itself.
class SberbankServer : public Component
{
public:
    static QString progId() { return QStringLiteral("SBRFSRV.Server"); }

    // Function codes the program uses.
    enum Function {
        Payment = 4000,
        Refund = 4002,
        CloseDay = 6000,
        // After a successful payment: before the receipt is read, to confirm
        // the payment, and to roll it back when confirming failed.
        BeforeReceipt = 6003,
        Confirm = 6001,
        RollBack = 6004,
    };

    // Forgets every parameter.
    virtual void Clear() = 0;
    virtual void SParam(const QString &name, const QVariant &value) = 0;
    // Runs a function; 0 is success.
    virtual int NFun(int function) = 0;
    virtual QString GParamString(const QString &name) = 0;
};
