#pragma once

#include "common/Decimal.h"
#include "fiscal/components/IFprnM45.h"
#include "fiscal/sim/Fprn45SimSettings.h"
#include "fiscal/sim/SimPort.h"
#include "fiscal/sim/SimRegister.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <optional>

class Clock;
class ComponentFactory;

// An Atol register behind the version 8 component interface. It keeps the
// register's state (mode, shift, receipt, numbering, fiscal signs, cash
// counters), refuses what a register refuses, stays busy for a while after
// each printed document, can be told to fail in each way the driver handles
// (Fprn45SimSettings), and writes every document to its journal
// "atol8-journal.jsonl". The journal, the state "atol8-state.json" and the
// settings "atol8-sim.json" live in the folder it is given.
class Fprn45Sim : public IFprnM45
{
public:
    // The settings window: edits the settings, true when the person accepted.
    using PropertiesEditor = std::function<bool(Fprn45SimSettings &settings, quintptr parent)>;

    static constexpr const char *JournalFileName = "atol8-journal.jsonl";
    static constexpr const char *StateFileName = "atol8-state.json";

    Fprn45Sim(const Clock &clock, const QString &folder, PropertiesEditor editor = {});

    // Registers the simulator as "AddIn.FprnM45". The clock must outlive the factory.
    static void registerIn(ComponentFactory &factory, const Clock &clock, const QString &folder,
                           PropertiesEditor editor = {});

    // The settings in use; changes take effect at the next call.
    Fprn45SimSettings &settings() { return m_settings; }
    const SimRegister::State &state() const { return m_register.state(); }
    const SimJournal &journal() const { return m_register.journal(); }
    bool hasOpenReceipt() const { return m_receipt.has_value(); }
    int registerMode() const { return m_registerMode; }
    // The tones sounded: frequency and duration.
    const QList<QPair<int, int>> &tones() const { return m_tones; }
    int drawerOpenings() const { return m_drawerOpenings; }
    quintptr applicationHandle() const { return m_applicationHandle; }
    // The methods called, oldest first (the last CallsKept of them).
    const QStringList &methodsCalled() const { return m_calls; }
    static constexpr int CallsKept = 1000;
    // The next call of the method (by its name) fails with the code
    // without doing anything.
    void failNextCall(const QString &method, int code) { m_failNext.insert(method, code); }

    static QString describe(int code);

    int ResultCode() override { return m_resultCode; }
    QString ResultDescription() override { return describe(m_resultCode); }

    void setApplicationHandle(quintptr handle) override { m_applicationHandle = handle; }
    int ShowProperties() override;

    QString DevicesSettings() override;
    void setCurrentDeviceIndex(int index) override { m_currentDevice = index; }
    int CurrentDeviceIndex() override { return m_currentDevice; }
    void setDeviceEnabled(bool enabled) override;
    bool DeviceEnabled() override { return m_enabled; }

    void setPassword(const QString &password) override { m_password = password; }
    void setMode(int mode) override { m_mode = mode; }
    int Mode() override { return m_mode; }
    int SetMode() override;
    int ResetMode() override;

    int GetStatus() override;
    int AdvancedMode() override { return m_advancedMode; }
    int CheckState() override { return m_checkState; }
    bool SessionOpened() override { return m_sessionOpened; }
    QString INN() override { return m_inn; }
    bool CheckPaperPresent() override { return m_checkPaper; }
    bool ControlPaperIsPresent() override { return m_controlPaper; }

    void setRegisterNumber(int number) override { m_registerNumber = number; }
    void setCheckType(int type) override { m_checkType = type; }
    int GetRegister() override;
    int GetSumm() override;
    double Summ() override { return m_summ; }
    void setSumm(double summ) override { m_summ = summ; }
    int DocNumber() override { return m_docNumber; }
    int CheckNumber() override { return m_checkNumber; }
    QString SerialNumber() override { return m_serialNumber; }
    QString FiscalSign() override { return m_fiscalSign; }
    int Day() override { return m_date.date().day(); }
    int Month() override { return m_date.date().month(); }
    int Year() override { return m_date.date().year(); }
    int Hour() override { return m_date.time().hour(); }
    int Minute() override { return m_date.time().minute(); }
    int Second() override { return m_date.time().second(); }
    int RcpCharLineLength() override { return m_lineLength; }

    void setCaptionPurpose(int row) override { m_captionPurpose = row; }
    int GetCaption() override;
    QString Caption() override { return m_caption; }
    void setCaption(const QString &caption) override { m_caption = caption; }
    void setTextWrap(int wrap) override { m_textWrap = wrap; }
    int PrintString() override;
    int PrintHeader() override;
    int FullCut() override;
    int PartialCut() override;
    int OpenDrawer() override;
    void setFrequency(int hertz) override { m_frequency = hertz; }
    void setDuration(int milliseconds) override { m_duration = milliseconds; }
    int Sound() override;

    void setAttrNumber(int tag) override { m_attrNumber = tag; }
    void setAttrValue(const QString &value) override { m_attrValue = value; }
    int WriteAttribute() override;
    int OpenSession() override;
    void setReportType(int type) override { m_reportType = type; }
    int Report() override;
    int CashIncome() override;
    int CashOutcome() override;

    void setBufferingMode(bool on) override { m_bufferingMode = on; }
    void setAdvancedRegistration(bool on) override { m_advancedRegistration = on; }
    void setName(const QString &name) override { m_name = name; }
    void setQuantity(double quantity) override { m_quantity = quantity; }
    void setPrice(double price) override { m_price = price; }
    void setDepartment(int department) override { m_department = department; }
    void setTaxTypeNumber(int number) override { m_taxTypeNumber = number; }
    int Registration() override;
    int Return() override;
    void setTypeClose(int type) override { m_typeClose = type; }
    int CloseCheck() override;
    int Delivery() override;
    int CancelCheck() override;

private:
    // Frames a method: the device must be enabled when asked, a failure
    // asked for by failNextCall comes first, the result becomes ResultCode.
    int run(const QString &method, bool needsDevice, const std::function<int()> &body);
    int result(int code);
    // The caption row holding the password, 0 when none does.
    int passwordRow() const;
    bool busy() const;
    void printed();
    int addLine(SimRegister::State::ReceiptKind kind);
    int close(bool delivery);
    int cash(bool income);

    const Clock &m_clock;
    QString m_folder;
    PropertiesEditor m_editor;
    Fprn45SimSettings m_settings;
    SimRegister m_register;

    int m_resultCode = 0;
    quintptr m_applicationHandle = 0;
    int m_currentDevice = 0;
    bool m_enabled = false;
    SimPort m_port;
    QString m_password;
    int m_mode = 0;
    int m_registerMode = ModeSelect;
    // What GetStatus read last: like the component's, these properties keep
    // their values until the next GetStatus.
    int m_advancedMode = 0;
    int m_checkState = CheckClosed;
    bool m_sessionOpened = false;
    QString m_inn;
    bool m_checkPaper = true;
    bool m_controlPaper = true;

    int m_registerNumber = 0;
    int m_checkType = 0;
    double m_summ = 0;
    int m_docNumber = 0;
    int m_checkNumber = 0;
    QString m_serialNumber;
    QString m_fiscalSign;
    QDateTime m_date;
    int m_lineLength = 0;

    int m_captionPurpose = 0;
    QString m_caption;
    int m_textWrap = 0;
    int m_frequency = 0;
    int m_duration = 0;

    int m_attrNumber = 0;
    QString m_attrValue;
    QString m_operator;
    int m_reportType = 0;

    bool m_bufferingMode = false;
    bool m_advancedRegistration = false;
    QString m_name;
    double m_quantity = 0;
    double m_price = 0;
    int m_department = 0;
    int m_taxTypeNumber = 0;
    int m_typeClose = 0;

    std::optional<SimRegister::Receipt> m_receipt;
    QList<QPair<int, int>> m_tones;
    int m_drawerOpenings = 0;
    QStringList m_calls;
    QHash<QString, int> m_failNext;
};
