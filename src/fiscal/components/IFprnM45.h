#pragma once

#include "fiscal/components/Component.h"

#include <QString>

// The Atol version 8 driver component ("AddIn.FprnM45") as the Atol v8
// driver uses it. The component is mode-based: a command first puts the
// register into a mode (Password, then the Mode property, then SetMode),
// values are read by choosing a register (RegisterNumber, sometimes
// CheckType) and calling GetRegister, and every method returns a result
// code: 0 on success, negative on error (ResultCode and ResultDescription
// tell the last one). Properties are kept by the component until they are
// set again. Property setters are named set + the property
// (setMode sets the Mode property; SetMode is the method). A component may
// also raise ComponentError out of any call, as an automation object raises
// its exceptions.
class IFprnM45 : public Component
{
public:
    static QString progId() { return QStringLiteral("AddIn.FprnM45"); }

    // Result codes. The values are this layer's own, except the expired
    // shift, which the driver tests for.
    enum Result {
        Ok = 0,
        NoConnection = -1,
        PortUnavailable = -3,
        InvalidValue = -6,
        NotSupported = -12,
        CancelledByUser = -16,
        WrongMode = -3801,
        WrongPassword = -3802,
        ReceiptOpened = -3803,
        ReceiptClosed = -3804,
        NotEnoughPayment = -3805,
        CashlessOverpayment = -3806,
        NotEnoughCash = -3807,
        NoPaper = -3808,
        ShiftClosed = -3809,
        ShiftOpened = -3810,
        EmptyReceipt = -3811,
        ShiftExpired = -3822,
    };

    // Register modes.
    enum {
        ModeSelect = 0,
        ModeRegistration = 1,
        ModeXReport = 2,
        ModeZReport = 3,
        ModeProgramming = 4
    };
    // What CheckState reads.
    enum { CheckClosed = 0, CheckSale = 1, CheckReturn = 2 };

    virtual int ResultCode() = 0;
    virtual QString ResultDescription() = 0;

    // The program's main window, the owner of the component's windows.
    virtual void setApplicationHandle(quintptr handle) = 0;
    // The component's settings window.
    virtual int ShowProperties() = 0;

    // The logical devices as lines name=value: "Count" and, for every
    // device N from 0, "PortNumber" + N (the serial port's number).
    virtual QString DevicesSettings() = 0;
    virtual void setCurrentDeviceIndex(int index) = 0;
    virtual int CurrentDeviceIndex() = 0;
    // Enabling opens the current device; ResultCode tells whether it did.
    virtual void setDeviceEnabled(bool enabled) = 0;
    virtual bool DeviceEnabled() = 0;

    virtual void setPassword(const QString &password) = 0;
    virtual void setMode(int mode) = 0;
    virtual int Mode() = 0;
    virtual int SetMode() = 0;
    // Back to the selection mode.
    virtual int ResetMode() = 0;

    // Reads the register's state into AdvancedMode (0 when idle), CheckState,
    // SessionOpened, INN and the paper sensors.
    virtual int GetStatus() = 0;
    virtual int AdvancedMode() = 0;
    virtual int CheckState() = 0;
    virtual bool SessionOpened() = 0;
    virtual QString INN() = 0;
    virtual bool CheckPaperPresent() = 0;
    virtual bool ControlPaperIsPresent() = 0;

    // Reads the register chosen by RegisterNumber (and CheckType where it
    // matters) into the properties below.
    virtual void setRegisterNumber(int number) = 0;
    virtual void setCheckType(int type) = 0;
    virtual int GetRegister() = 0;
    // The cash in the drawer into Summ.
    virtual int GetSumm() = 0;
    virtual double Summ() = 0;
    virtual void setSumm(double summ) = 0;
    virtual int DocNumber() = 0;
    virtual int CheckNumber() = 0;
    virtual QString SerialNumber() = 0;
    virtual QString FiscalSign() = 0;
    virtual int Day() = 0;
    virtual int Month() = 0;
    virtual int Year() = 0;
    virtual int Hour() = 0;
    virtual int Minute() = 0;
    virtual int Second() = 0;
    virtual int RcpCharLineLength() = 0;

    // Table captions (programming mode): CaptionPurpose chooses the row,
    // GetCaption reads it into Caption.
    virtual void setCaptionPurpose(int row) = 0;
    virtual int GetCaption() = 0;
    virtual QString Caption() = 0;
    // Caption is also the text PrintString prints.
    virtual void setCaption(const QString &caption) = 0;
    virtual void setTextWrap(int wrap) = 0;
    virtual int PrintString() = 0;
    virtual int PrintHeader() = 0;
    virtual int FullCut() = 0;
    virtual int PartialCut() = 0;
    virtual int OpenDrawer() = 0;
    virtual void setFrequency(int hertz) = 0;
    virtual void setDuration(int milliseconds) = 0;
    virtual int Sound() = 0;

    // A fiscal attribute (tag AttrNumber, text AttrValue) for the documents
    // that follow.
    virtual void setAttrNumber(int tag) = 0;
    virtual void setAttrValue(const QString &value) = 0;
    virtual int WriteAttribute() = 0;
    virtual int OpenSession() = 0;
    virtual void setReportType(int type) = 0;
    virtual int Report() = 0;
    virtual int CashIncome() = 0;
    virtual int CashOutcome() = 0;

    // Receipts: Registration (sale) and Return add a line, opening the
    // receipt with the first; CloseCheck pays the total, Delivery pays Summ
    // and gives the change; TypeClose is the payment type (0 cash).
    virtual void setBufferingMode(bool on) = 0;
    virtual void setAdvancedRegistration(bool on) = 0;
    virtual void setName(const QString &name) = 0;
    virtual void setQuantity(double quantity) = 0;
    virtual void setPrice(double price) = 0;
    virtual void setDepartment(int department) = 0;
    virtual void setTaxTypeNumber(int number) = 0;
    virtual int Registration() = 0;
    virtual int Return() = 0;
    virtual void setTypeClose(int type) = 0;
    virtual int CloseCheck() = 0;
    virtual int Delivery() = 0;
    virtual int CancelCheck() = 0;
};
