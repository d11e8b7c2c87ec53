#pragma once

#include "fiscal/components/Component.h"

#include <QString>
#include <QVariant>

// The Shtrih-M driver component ("Addin.DrvFR") as the Shtrih-M driver uses
// it: the driver sets input properties, calls a method, and reads the result
// code (ResultCode, ResultCodeDescription) and the output properties.
// Properties keep their values until set again. The component is reached by
// name, as a late-bound automation object is: names of properties and
// methods are matched without regard to letter case ("Password" and
// "PAssword" are one property); an unknown name, or setting a property that
// only reports, raises ComponentError. Any call may raise ComponentError, as
// an automation object raises its exceptions.
class IDrvFR : public Component
{
public:
    static QString progId() { return QStringLiteral("Addin.DrvFR"); }

    // Register modes (ECRMode) the driver reacts to.
    enum Mode {
        ModeDataOutput = 1,
        ModeShiftOpened = 2,
        ModeShiftExpired = 3, // open for more than 24 hours
        ModeShiftClosed = 4,
        ModeBlocked = 5,     // locked after a wrong tax inspector password
        ModeWaitingDate = 6, // waits for the date to be confirmed
        ModeDocumentOpened = 8,
        ModeSlipPrinting = 14,
        ModeSlipReady = 15, // a slip document is formed and waits for the form
    };
    // Sub-modes (ECRAdvancedMode).
    enum SubMode {
        SubModeIdle = 0,
        SubModeAfterPaperOut = 3, // paper was replaced; ContinuePrint finishes the document
        SubModePrinting = 5,
    };

    virtual void setProperty(const QString &name, const QVariant &value) = 0;
    virtual QVariant property(const QString &name) = 0;
    // Runs a method; its result code (also in ResultCode), 0 on success.
    virtual int call(const QString &method) = 0;
};
