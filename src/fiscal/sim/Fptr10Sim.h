#pragma once

#include "common/Decimal.h"
#include "fiscal/components/IFptr10.h"
#include "fiscal/sim/Fptr10SimJournal.h"
#include "fiscal/sim/Fptr10SimSettings.h"
#include "fiscal/sim/Fptr10SimState.h"
#include "fiscal/sim/SimPort.h"
#include "fiscal/sim/SimPrinter.h"
#include "fiscal/sim/SimReceipt.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QStringList>

#include <functional>
#include <optional>

class Clock;
class ComponentFactory;

// An Atol register behind the version 10 component interface. It keeps a
// register's state (shift, receipt, numbering, fiscal signs, cash counters,
// marking-code validation), refuses what a register refuses, can be told to
// fail in each way the drivers handle (Fptr10SimSettings), and writes every
// document to its journal. The journal, the state and "atol.set" live in the
// folder it is given; the state and the settings are read back at start.
class Fptr10Sim : public IFptr10
{
public:
    // The settings window: edits the settings, true when the person accepted.
    using PropertiesEditor = std::function<bool(Fptr10SimSettings &settings, quintptr parent)>;

    // One marking-code validation as the register saw it.
    struct Validation
    {
        enum class Stage { Running, Ready, Accepted, Cancelled };
        QString code;
        QString fractionalQuantity;
        int polls = 0;
        int result = 0;
        Stage stage = Stage::Running;
    };

    // What the validation result reads for a valid code; an invalid code reads 0.
    static constexpr int ValidResult = 15;

    Fptr10Sim(const Clock &clock, const QString &folder, PropertiesEditor editor = {});

    // Registers the simulator as "AddIn.Fptr10". The clock must outlive the factory.
    static void registerIn(ComponentFactory &factory, const Clock &clock, const QString &folder,
                           PropertiesEditor editor = {});

    Fptr10SimSettings &settings() { return m_settings; }
    const Fptr10SimState &state() const { return m_state; }
    const Fptr10SimJournal &journal() const { return m_journal; }
    // Every validation begun, in order.
    const QList<Validation> &validations() const { return m_validations; }
    // The codes accepted for the next receipt.
    const QList<Validation> &acceptedCodes() const { return m_accepted; }
    bool hasOpenReceipt() const { return m_receipt.has_value(); }
    bool hasUnprintedDocument() const { return m_unprinted.has_value(); }
    int beeps() const { return m_beeps; }
    // The next call of the method (by its name) fails with the code
    // without doing anything.
    void failNextCall(const QString &method, int code) { m_failNext.insert(method, code); }

    void setParam(int id, const QVariant &value) override;
    void setNonPrintableParam(int id, const QVariant &value) override;
    void setParamStrHex(int id, const QString &hex) override;
    void setNonPrintableParamStrHex(int id, const QString &hex) override;
    void setSingleSetting(int id, const QString &value) override;
    int applySingleSettings() override;

    int getParamInt(int id) override;
    double getParamDouble(int id) override;
    bool getParamBool(int id) override;
    QString getParamString(int id) override;
    QString getParamStringHex(int id) override;
    QDateTime getParamDateTime(int id) override;

    int errorCode() override { return m_errorCode; }
    QString errorDescription() override { return m_errorDescription; }

    int open() override;
    bool isOpened() override { return m_opened; }
    int close() override;

    int GetStatus() override;
    int Mode() override { return m_mode; }
    int AdvancedMode() override { return m_advancedMode; }

    int queryData() override;
    int fnQueryData() override;

    int operatorLogin() override;
    int openShift() override;
    int report() override;
    int cashIncome() override;
    int cashOutcome() override;
    int printText() override;
    int printCliche() override;
    int cut() override;
    int openDrawer() override;
    int beep() override;

    int openReceipt() override;
    int registration() override;
    int payment() override;
    int closeReceipt() override;
    int cancelReceipt() override;
    int checkDocumentClosed() override;
    int continuePrint() override;
    int processJson() override;

    int utilFormTlv() override;
    int utilFormNomenclature() override;

    int beginMarkingCodeValidation() override;
    int getMarkingCodeValidationStatus() override;
    int cancelMarkingCodeValidation() override;
    int acceptMarkingCode() override;
    int clearMarkingCodeValidationResult() override;

    int showProperties(int parentType, quintptr parent) override;
    QString getSettings() override { return m_settings.toText(); }

    // The description of a result code.
    static QString describe(int code);

private:
    struct Input
    {
        int id;
        QVariant value;
        bool printable;
    };

    struct Line
    {
        QString name;
        Money price;
        Quantity quantity;
        Money amount;
        int department = 1;
        QString tax;
        std::optional<Money> taxSum;
        QByteArray nomenclature; // tag 1162
        QString attribute;       // tag 1191 or the task's "propertiesItem"
        QString mark;
        QString fractionalAmount;
        int subject = 0; // tag 1212
        int method = 0;  // tag 1214
    };

    using Payment = SimPayment;

    struct Receipt : SimReceipt<Line>
    {
        Fptr10SimState::ReceiptKind kind = Fptr10SimState::Sell;
        bool electronically = false;
        QString email;
        QString taxation;
        QJsonObject industry; // tag 1084
        QString operatorName;
        QStringList texts;
        bool fromJson = false;
    };

    struct Unprinted
    {
        int documentNumber;
        int failuresLeft;
    };

    // Frames an action method: outputs of the last call go, the inputs are
    // used up when it ends. A lost link raises.
    int run(const QString &method, bool needsConnection, const std::function<int()> &body);
    int ok();
    int fail(int code, const QString &detail = QString());

    const Input *input(int id) const;
    bool has(int id) const { return input(id) != nullptr; }
    std::optional<int> intIn(int id) const;
    std::optional<Money> moneyIn(int id) const;
    std::optional<Quantity> quantityIn(int id) const;
    QString stringIn(int id) const;
    QByteArray bytesIn(int id) const;
    void put(int id, const QVariant &value) { m_output.insert(id, value); }

    int shiftState() const;
    // Opens a shift for a document that needs one; writes its document.
    void openShiftDocument();
    int checkCanPrintInShift() const;
    int checkPayments(const Receipt &r) const;
    int doReport();
    int doCash(bool income);
    int doOpenReceipt();
    int doRegistration();
    int doCloseReceipt();
    int doProcessJson();
    int receiptFromJson(const QJsonObject &task, Receipt *r, QString *detail) const;
    int checkMarks(const Receipt &r, QString *detail) const;
    // Registers the receipt in the fiscal drive and prints it.
    void fiscalise(Receipt r);
    int doQueryData();
    int doFnQueryData();
    int doBeginMarkingValidation();

    QJsonObject document(const QString &kind) const;
    QJsonObject receiptJson(const Receipt &r) const;
    QString fiscalSign(int documentNumber, Money sum) const;
    QString markResultOf(const QString &code) const;
    void write(const QJsonObject &document);
    void saveState() const;

    const Clock &m_clock;
    QString m_folder;
    PropertiesEditor m_editor;
    Fptr10SimSettings m_settings;
    Fptr10SimState m_state;
    Fptr10SimJournal m_journal;
    SimPrinter m_printer;
    SimPort m_port;

    QList<Input> m_input;
    QHash<int, QVariant> m_output;
    QHash<int, QString> m_pendingSettings;
    int m_errorCode = 0;
    QString m_errorDescription;
    bool m_opened = false;
    int m_mode = 0;
    int m_advancedMode = 0;
    QString m_operator;
    std::optional<Receipt> m_receipt;
    std::optional<Unprinted> m_unprinted;
    QList<Validation> m_validations;
    std::optional<qsizetype> m_current; // index of the running validation
    QList<Validation> m_accepted;
    int m_beeps = 0;
    QHash<QString, int> m_failNext;
};
