#pragma once

#include "fiscal/components/Component.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// The Atol version 10 driver component ("AddIn.Fptr10") as the drivers use
// it. One pattern throughout: input parameters are set by id (a constant or a
// fiscal tag number), an action method runs and returns its result code (0 on
// success; errorCode and errorDescription tell the last one), and the
// method's output parameters are read by id. Input parameters are used up by
// the next action method. A component may also raise ComponentError out of
// any call, as an automation object raises its exceptions.
class IFptr10 : public Component
{
public:
    static QString progId() { return QStringLiteral("AddIn.Fptr10"); }

    // A published constant by name; raises ComponentError for an unknown one.
    virtual int constant(const QString &name) const;

    virtual void setParam(int id, const QVariant &value) = 0;
    // A tag that goes to the fiscal drive without being printed.
    virtual void setNonPrintableParam(int id, const QVariant &value) = 0;
    // Byte values given as hexadecimal text ("45 0D 00 ..."; blanks ignored).
    virtual void setParamStrHex(int id, const QString &hex) = 0;
    virtual void setNonPrintableParamStrHex(int id, const QString &hex) = 0;
    // Connection settings, applied together by applySingleSettings.
    virtual void setSingleSetting(int id, const QString &value) = 0;
    virtual int applySingleSettings() = 0;

    virtual int getParamInt(int id) = 0;
    virtual double getParamDouble(int id) = 0;
    virtual bool getParamBool(int id) = 0;
    virtual QString getParamString(int id) = 0;
    // A byte value as hexadecimal pairs separated by blanks.
    virtual QString getParamStringHex(int id) = 0;
    virtual QDateTime getParamDateTime(int id) = 0;

    virtual int errorCode() = 0;
    virtual QString errorDescription() = 0;

    virtual int open() = 0;
    virtual bool isOpened() = 0;
    virtual int close() = 0;

    // The register's mode and sub-mode.
    virtual int GetStatus() = 0;
    virtual int Mode() = 0;
    virtual int AdvancedMode() = 0;

    virtual int queryData() = 0;
    virtual int fnQueryData() = 0;

    virtual int operatorLogin() = 0;
    virtual int openShift() = 0;
    virtual int report() = 0;
    virtual int cashIncome() = 0;
    virtual int cashOutcome() = 0;
    virtual int printText() = 0;
    virtual int printCliche() = 0;
    virtual int cut() = 0;
    virtual int openDrawer() = 0;
    virtual int beep() = 0;

    virtual int openReceipt() = 0;
    virtual int registration() = 0;
    virtual int payment() = 0;
    virtual int closeReceipt() = 0;
    virtual int cancelReceipt() = 0;
    virtual int checkDocumentClosed() = 0;
    virtual int continuePrint() = 0;
    // A whole document given as a JSON task (LIBFPTR_PARAM_JSON_DATA in and out).
    virtual int processJson() = 0;

    // Forms the TLV of the tags set as parameters (LIBFPTR_PARAM_TAG_VALUE out).
    virtual int utilFormTlv() = 0;
    // Forms a nomenclature code (tag 1162) from its type, GTIN and serial.
    virtual int utilFormNomenclature() = 0;

    virtual int beginMarkingCodeValidation() = 0;
    virtual int getMarkingCodeValidationStatus() = 0;
    virtual int cancelMarkingCodeValidation() = 0;
    virtual int acceptMarkingCode() = 0;
    virtual int clearMarkingCodeValidationResult() = 0;

    // The component's own settings window over the given parent window.
    virtual int showProperties(int parentType, quintptr parent) = 0;
    // The component's settings as text.
    virtual QString getSettings() = 0;
};
