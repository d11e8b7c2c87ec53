#pragma once

#include "common/Decimal.h"
#include "fiscal/components/IDrvFR.h"
#include "fiscal/sim/DrvFRSimSettings.h"
#include "fiscal/sim/SimPort.h"
#include "fiscal/sim/SimRegister.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QVariantHash>

#include <functional>
#include <optional>

class Clock;
class ComponentFactory;

// A Shtrih-M register behind the component interface. It publishes the
// properties and methods the driver uses (names matched without regard to
// case), keeps the register's state (modes, shift, receipt, numbering,
// fiscal signs, cash registers), refuses what a register refuses, stays busy
// for a while after each printed document, can be told to fail in each way
// the driver handles (DrvFRSimSettings), and writes every document to its
// journal "shtrih-journal.jsonl". The journal, the state "shtrih-state.json"
// and the settings "shtrih-sim.json" live in the folder it is given.
class DrvFRSim : public IDrvFR
{
public:
    // The settings window: edits the settings, true when the person accepted.
    using PropertiesEditor = std::function<bool(DrvFRSimSettings &settings, quintptr parent)>;

    static constexpr const char *JournalFileName = "shtrih-journal.jsonl";
    static constexpr const char *StateFileName = "shtrih-state.json";

    // Result codes; the values are this layer's own.
    enum Result {
        Ok = 0,
        NoConnection = -1,
        PortUnavailable = -2,
        NotSupported = -12,
        CancelledByUser = -16,
        WrongPassword = 1,
        WrongMode = 2,
        InvalidValue = 3,
        NoPaper = 4,
        ShiftExpired = 5,
        ShiftClosed = 6,
        NotEnoughPayment = 7,
        CashlessOverpayment = 8,
        NotEnoughCash = 9,
        EmptyReceipt = 10,
        OtherDocumentOpened = 11,
        Blocked = 12,
        WaitingDate = 13,
    };

    // One method call as the component saw it: the method and every
    // property's value at that moment, by the property's published name.
    struct Call
    {
        QString method;
        QVariantHash properties;
    };
    // How many calls calls() keeps.
    static constexpr int CallsKept = 1000;

    DrvFRSim(const Clock &clock, const QString &folder, PropertiesEditor editor = {});

    // Registers the simulator as "Addin.DrvFR". The clock must outlive the factory.
    static void registerIn(ComponentFactory &factory, const Clock &clock, const QString &folder,
                           PropertiesEditor editor = {});

    static QString describe(int code);
    static QString modeDescription(int mode);

    // The settings in use; changes take effect at the next call.
    DrvFRSimSettings &settings() { return m_settings; }
    const SimRegister::State &state() const { return m_register.state(); }
    const SimJournal &journal() const { return m_register.journal(); }
    bool connected() const { return m_connected; }
    bool hasOpenReceipt() const { return m_receipt.has_value(); }
    int beeps() const { return m_beeps; }
    // The last calls, oldest first.
    const QList<Call> &calls() const { return m_calls; }
    // The calls of one method (by its published name).
    QList<Call> callsOf(const QString &method) const;
    QStringList methodsCalled() const;
    // The next call of the method (by its published name) fails with the
    // code without doing anything.
    void failNextCall(const QString &method, int code) { m_failNext.insert(method, code); }

    void setProperty(const QString &name, const QVariant &value) override;
    QVariant property(const QString &name) override;
    int call(const QString &method) override;

private:
    struct Method
    {
        QString name;
        bool needsConnection;
        std::function<int()> body;
    };

    void publish(const QString &name, const QVariant &initial, bool readOnly = false);
    void method(const QString &name, bool needsConnection, std::function<int()> body);
    // Sets a property from inside the component (read-only ones too).
    void put(const QString &name, const QVariant &value);
    QVariant value(const QString &name) const;
    int intValue(const QString &name) const;
    bool boolValue(const QString &name) const;
    QString stringValue(const QString &name) const;
    std::optional<Money> moneyValue(const QString &name) const;

    int ecrMode();
    int ecrAdvancedMode() const;
    bool busy() const;
    // The printer starts on a document; the paper and slip failures are
    // used up by it.
    void printed(bool countFailures = true);
    // A command that needs an operator's (or the administrator's) password
    // and the register in one of the modes.
    int check(bool administrator, std::initializer_list<int> modes);

    int connect();
    int status(bool full);
    int getCashReg();
    int report(const QString &kind);
    int printText(bool wide);
    int cash(bool income);
    int fnOperation();
    int sendItemBarcode();
    int closeReceipt(bool fiscalDrive);
    int returnSale();
    int cancelCheck();
    int continuePrint();
    int printSlipDocument();
    int showProperties();

    const Clock &m_clock;
    QString m_folder;
    PropertiesEditor m_editor;
    DrvFRSimSettings m_settings;
    SimRegister m_register;

    QHash<QString, QString> m_names; // lower case -> published name
    QHash<QString, QVariant> m_values;
    QHash<QString, bool> m_readOnly;
    QHash<QString, Method> m_methods;

    bool m_connected = false;
    SimPort m_port;
    std::optional<SimRegister::Receipt> m_receipt;
    enum class Slip { None, Ready, Printing };
    Slip m_slip = Slip::None;
    bool m_waitingContinue = false;
    int m_beeps = 0;
    QList<Call> m_calls;
    QHash<QString, int> m_failNext;
};
