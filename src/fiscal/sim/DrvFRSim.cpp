/*
 * Simulates the Shtrih-M driver component. Properties live in one table keyed by lowercased name,
 * and a second table holds the methods. call() records a snapshot of every property, refuses with
 * NoConnection when disconnected, returns any injected failure, and otherwise runs the method
 * body. Bodies check the password and the current mode through check(), read input properties, act
 * on a SimRegister kept in the folder, and write output properties with put(). The settings loaded
 * from the folder inject faults: port failures, a lock, no paper, a stuck printer, paper-out and
 * slip documents. A receipt stays in m_receipt, in memory, until closeReceipt fiscalises it or
 * cancelCheck drops it.
 */
#include "DrvFRSim.h"

#include "common/Clock.h"
#include "fiscal/components/ComponentError.h"
#include "fiscal/components/ComponentFactory.h"
#include "fiscal/sim/SimFiles.h"
#include "fiscal/sim/SimRegistration.h"

#include <QRegularExpression>

using State = SimRegister::State;

namespace {

// Valid passwords are 1 to 30; only 29 and 30 pass an administrator check (see check()).
constexpr int FirstPassword = 1;
constexpr int FirstAdministratorPassword = 29;
constexpr int LastPassword = 30;
// The count of payment properties Summ1 to Summ16; FNCloseCheckEx reads all of them.
constexpr int SummCount = 16;

QString summ(int n)
{
    // For example, summ(3) gives "Summ3". These are the property names published in the
    // constructor.
    return QStringLiteral("Summ%1").arg(n);
}

// Tax groups of the register: 1 VAT 20%, 2 VAT 10%, 3 VAT 0%, 4 and 0 none.
QString taxName(int group)
{
    // Any group other than 1 to 3, including 0, 4 and out-of-range values, gives "none". Callers
    // first reject Tax1 outside 0 to 4.
    switch (group) {
    case 1:
        return QStringLiteral("vat20");
    case 2:
        return QStringLiteral("vat10");
    case 3:
        return QStringLiteral("vat0");
    default:
        return QStringLiteral("none");
    }
}

// TaxType bits; 0 leaves the register's registered system.
std::optional<QString> taxationName(int taxType)
{
    // Only one bit at a time is accepted: 3 (two bits) or 64 gives nullopt, which closeReceipt
    // turns into InvalidValue. The empty string for 0 means no system is set on the receipt.
    switch (taxType) {
    case 0:
        return QString();
    case 1:
        return QStringLiteral("osn");
    case 2:
        return QStringLiteral("usnIncome");
    case 4:
        return QStringLiteral("usnIncomeOutcome");
    case 8:
        return QStringLiteral("envd");
    case 16:
        return QStringLiteral("esn");
    case 32:
        return QStringLiteral("patent");
    default:
        return std::nullopt;
    }
}

// Payment of SummN: 1 cash, 2 electronically, 3 prepaid, 4 credit, the rest other.
int paymentKind(int n)
{
    // SummN with N from 5 to 16 all count as Other. getCashReg passes only 1 to 4.
    switch (n) {
    case 1:
        return State::Cash;
    case 2:
        return State::Electronically;
    case 3:
        return State::Prepaid;
    case 4:
        return State::Credit;
    default:
        return State::Other;
    }
}

// Trims before parsing, so " 3 " gives 3. "0", "-2", "abc" and "" give nullopt.
std::optional<int> positiveInt(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

} // namespace

DrvFRSim::DrvFRSim(const Clock &clock, const QString &folder, PropertiesEditor editor)
    : m_clock(clock), m_folder(folder), m_editor(std::move(editor)),
      m_settings(SimFiles::loadSettings<DrvFRSimSettings>(folder)),
      m_register(clock, folder, JournalFileName, StateFileName)
{
    // The receipt starts empty, so the driver finds the register in ModeDocumentOpened at startup.
    if (m_settings.openDocumentAtStart)
        m_receipt = SimRegister::Receipt();

    // Published values are the initial property values. Those marked true are outputs: setProperty
    // refuses them, while put() overwrites them.
    publish(QStringLiteral("Password"), 0);
    publish(QStringLiteral("ComNumber"), 1);
    publish(QStringLiteral("BaudRate"), 6);
    publish(QStringLiteral("Timeout"), 100);
    publish(QStringLiteral("ResultCode"), 0, true);
    publish(QStringLiteral("ResultCodeDescription"), describe(Ok), true);
    publish(QStringLiteral("ECRMode"), 0, true);
    publish(QStringLiteral("ECRAdvancedMode"), 0, true);
    publish(QStringLiteral("ECRModeDescription"), QString(), true);
    publish(QStringLiteral("OpenDocumentNumber"), 0, true);
    publish(QStringLiteral("SerialNumber"), QString(), true);
    publish(QStringLiteral("RegisterNumber"), 0);
    publish(QStringLiteral("ContentsOfCashRegister"), 0.0, true);
    publish(QStringLiteral("StringQuantity"), 1);
    publish(QStringLiteral("UseReceiptRibbon"), true);
    publish(QStringLiteral("UseJournalRibbon"), false);
    publish(QStringLiteral("StringForPrinting"), QString());
    publish(QStringLiteral("CutType"), true);
    for (int n = 1; n <= SummCount; ++n)
        publish(summ(n), 0.0);
    publish(QStringLiteral("RoundingSumm"), 0.0);
    publish(QStringLiteral("CheckType"), 1);
    publish(QStringLiteral("Price"), 0.0);
    publish(QStringLiteral("Quantity"), 1.0);
    publish(QStringLiteral("Department"), 1);
    publish(QStringLiteral("TaxValueEnabled"), false);
    publish(QStringLiteral("Summ1Enabled"), false);
    publish(QStringLiteral("PaymentTypeSign"), 4);
    publish(QStringLiteral("PaymentItemSign"), 1);
    publish(QStringLiteral("MeasureUnit"), 0);
    publish(QStringLiteral("DivisionalQuantity"), false);
    publish(QStringLiteral("Numerator"), QString());
    publish(QStringLiteral("Denominator"), QString());
    for (int n = 1; n <= 4; ++n)
        publish(QStringLiteral("Tax%1").arg(n), 0);
    publish(QStringLiteral("BarcodeHex"), QString());
    for (int n = 1; n <= 6; ++n)
        publish(QStringLiteral("TaxValue%1").arg(n), 0.0);
    publish(QStringLiteral("TaxType"), 0);
    publish(QStringLiteral("DiscountOnCheck"), 0.0);
    publish(QStringLiteral("IsClearUnfiscalInfo"), false);
    publish(QStringLiteral("InfoType"), 0);

    // The second argument tells whether the method needs a prior Connect. Only Connect, Disconnect
    // and ShowProperties work without one.
    method(QStringLiteral("Connect"), false, [this] { return connect(); });
    method(QStringLiteral("Disconnect"), false, [this] {
        m_connected = false;
        // Releases the port, so another component can open the same COM port in connect().
        m_port.close();
        return int(Ok);
    });
    method(QStringLiteral("ShowProperties"), false, [this] { return showProperties(); });
    method(QStringLiteral("GetECRStatus"), true, [this] { return status(true); });
    method(QStringLiteral("GetShortECRStatus"), true, [this] { return status(false); });
    method(QStringLiteral("GetCashReg"), true, [this] { return getCashReg(); });
    method(QStringLiteral("PrintReportWithoutCleaning"), true,
           [this] { return report(QStringLiteral("xReport")); });
    method(QStringLiteral("PrintReportWithCleaning"), true,
           [this] { return report(QStringLiteral("closeShift")); });
    method(QStringLiteral("PrintDepartmentReport"), true,
           [this] { return report(QStringLiteral("departmentsReport")); });
    method(QStringLiteral("PrintCliche"), true,
           [this] { return report(QStringLiteral("cliche")); });
    method(QStringLiteral("PrintString"), true, [this] { return printText(false); });
    method(QStringLiteral("PrintWideString"), true, [this] { return printText(true); });
    method(QStringLiteral("FeedDocument"), true, [this] {
        // Feeding is refused inside an open receipt (ModeDocumentOpened is not in the list, so
        // check gives WrongMode).
        if (const int code = check(false, {ModeShiftOpened, ModeShiftExpired, ModeShiftClosed}))
            return code;
        const int lines = intValue(QStringLiteral("StringQuantity"));
        // StringQuantity must be 1 to 255; for example, 0 or 300 gives InvalidValue.
        if (lines < 1 || lines > 255)
            return int(InvalidValue);
        if (m_settings.noPaper)
            return int(NoPaper);
        QJsonObject doc = m_register.document(QStringLiteral("feed"), QString());
        doc.insert(QStringLiteral("lines"), lines);
        m_register.write(doc);
        // false starts only the busy time; the paper-out and slip counters are not used up by a
        // feed.
        printed(false);
        return int(Ok);
    });
    method(QStringLiteral("CutCheck"), true, [this] {
        // A cut checks neither paper nor busy time and does not call printed(), so the register
        // never turns busy from it.
        if (const int code = check(false, {ModeShiftOpened, ModeShiftExpired, ModeShiftClosed}))
            return code;
        QJsonObject doc = m_register.document(QStringLiteral("cut"), QString());
        doc.insert(QStringLiteral("type"), boolValue(QStringLiteral("CutType"))
                                               ? QStringLiteral("full")
                                               : QStringLiteral("partial"));
        m_register.write(doc);
        return int(Ok);
    });
    method(QStringLiteral("CancelCheck"), true, [this] { return cancelCheck(); });
    method(QStringLiteral("CashIncome"), true, [this] { return cash(true); });
    method(QStringLiteral("CashOutcome"), true, [this] { return cash(false); });
    method(QStringLiteral("Beep"), true, [this] {
        // Only counts the beeps; nothing goes to the journal.
        ++m_beeps;
        return int(Ok);
    });
    method(QStringLiteral("FNOperation"), true, [this] { return fnOperation(); });
    method(QStringLiteral("FNSendItemBarcode"), true, [this] { return sendItemBarcode(); });
    method(QStringLiteral("FNCloseCheckEx"), true, [this] { return closeReceipt(true); });
    method(QStringLiteral("ReturnSale"), true, [this] { return returnSale(); });
    method(QStringLiteral("CloseCheck"), true, [this] { return closeReceipt(false); });
    method(QStringLiteral("ContinuePrint"), true, [this] { return continuePrint(); });
    method(QStringLiteral("PrintSlipDocument"), true, [this] { return printSlipDocument(); });
}

void DrvFRSim::registerIn(ComponentFactory &factory, const Clock &clock, const QString &folder,
                          PropertiesEditor editor)
{
    registerSimulator<DrvFRSim>(factory, clock, folder, std::move(editor));
}

QString DrvFRSim::describe(int code)
{
    // The text stored in ResultCodeDescription after every call. Codes not listed fall back to a
    // generic description.
    switch (code) {
    case Ok:
        return QStringLiteral("Ошибок нет");
    case NoConnection:
        return QStringLiteral("Нет связи");
    case PortUnavailable:
        return QStringLiteral("Порт недоступен");
    case NotSupported:
        return QStringLiteral("Не поддерживается");
    case CancelledByUser:
        return QStringLiteral("Отменено пользователем");
    case WrongPassword:
        return QStringLiteral("Неверный пароль");
    case WrongMode:
        return QStringLiteral("Команда не поддерживается в данном режиме");
    case InvalidValue:
        return QStringLiteral("Неверное значение параметра");
    case NoPaper:
        return QStringLiteral("Нет бумаги");
    case ShiftExpired:
        return QStringLiteral("Смена превысила 24 часа");
    case ShiftClosed:
        return QStringLiteral("Смена закрыта - операция невозможна");
    case NotEnoughPayment:
        return QStringLiteral("Вносимая сумма меньше суммы чека");
    case CashlessOverpayment:
        return QStringLiteral("Сумма безналичной оплаты больше суммы чека");
    case NotEnoughCash:
        return QStringLiteral("Недостаточно наличности в кассе");
    case EmptyReceipt:
        return QStringLiteral("Чек не содержит позиций");
    case OtherDocumentOpened:
        return QStringLiteral("Открыт документ другого типа");
    case Blocked:
        return QStringLiteral("ККТ заблокирована");
    case WaitingDate:
        return QStringLiteral("Ожидание подтверждения даты");
    default:
        return QStringLiteral("Неизвестная ошибка");
    }
}

QString DrvFRSim::modeDescription(int mode)
{
    // Gives an empty description for a mode not listed, such as the initial ECRMode of 0.
    switch (mode) {
    case ModeDataOutput:
        return QStringLiteral("Выдача данных");
    case ModeShiftOpened:
        return QStringLiteral("Открытая смена, 24 часа не кончились");
    case ModeShiftExpired:
        return QStringLiteral("Открытая смена, 24 часа кончились");
    case ModeShiftClosed:
        return QStringLiteral("Закрытая смена");
    case ModeBlocked:
        return QStringLiteral("Блокировка по неправильному паролю налогового инспектора");
    case ModeWaitingDate:
        return QStringLiteral("Ожидание подтверждения ввода даты");
    case ModeDocumentOpened:
        return QStringLiteral("Открытый документ");
    case ModeSlipPrinting:
        return QStringLiteral("Печать подкладного документа");
    case ModeSlipReady:
        return QStringLiteral("Подкладной документ сформирован");
    default:
        return QString();
    }
}

// Names

void DrvFRSim::publish(const QString &name, const QVariant &initial, bool readOnly)
{
    // The key is lowercased for lookup. m_names keeps the spelling given here, and call() records
    // snapshots under that spelling. Publishing a name again replaces its value and read-only
    // flag.
    const QString key = name.toLower();
    m_names.insert(key, name);
    m_values.insert(key, initial);
    m_readOnly.insert(key, readOnly);
}

void DrvFRSim::method(const QString &name, bool needsConnection, std::function<int()> body)
{
    // The Method keeps the name as registered: call() looks up m_failNext and records calls under
    // that exact spelling.
    m_methods.insert(name.toLower(), Method{name, needsConnection, std::move(body)});
}

// The value is stored as given, without conversion; readers convert it later through QVariant. For
// example, Password set to the text "30" reads as 30 in check().
void DrvFRSim::setProperty(const QString &name, const QVariant &value)
{
    const QString key = name.toLower();
    if (!m_values.contains(key))
        throw ComponentError(QStringLiteral("Неизвестное имя: ") + name);
    if (m_readOnly.value(key))
        throw ComponentError(QStringLiteral("Свойство только для чтения: ") + name);
    m_values.insert(key, value);
}

QVariant DrvFRSim::property(const QString &name)
{
    const QString key = name.toLower();
    if (!m_values.contains(key))
        throw ComponentError(QStringLiteral("Неизвестное имя: ") + name);
    return m_values.value(key);
}

// Writes with no read-only check and no check that the name is published. This is how methods fill
// their outputs.
void DrvFRSim::put(const QString &name, const QVariant &value)
{
    m_values.insert(name.toLower(), value);
}

QVariant DrvFRSim::value(const QString &name) const
{
    // An unknown name gives an invalid QVariant, which intValue reads as 0, boolValue as false and
    // stringValue as empty.
    return m_values.value(name.toLower());
}

int DrvFRSim::intValue(const QString &name) const
{
    return value(name).toInt();
}

bool DrvFRSim::boolValue(const QString &name) const
{
    return value(name).toBool();
}

QString DrvFRSim::stringValue(const QString &name) const
{
    return value(name).toString();
}

// nullopt when the property does not convert to a double, for example the text "abc". Callers
// treat this as InvalidValue.
std::optional<Money> DrvFRSim::moneyValue(const QString &name) const
{
    bool ok = false;
    const double d = value(name).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return Money::fromDouble(d);
}

int DrvFRSim::call(const QString &method)
{
    // Method names match case-insensitively; an unknown one raises instead of returning a code.
    const auto it = m_methods.constFind(method.toLower());
    if (it == m_methods.constEnd())
        throw ComponentError(QStringLiteral("Неизвестное имя: ") + method);
    // The snapshot is taken before the method runs, so it shows the inputs the driver set. Only
    // the newest CallsKept calls are kept.
    Call c{it->name, {}};
    for (auto v = m_values.constBegin(); v != m_values.constEnd(); ++v)
        c.properties.insert(m_names.value(v.key()), v.value());
    m_calls << c;
    if (m_calls.size() > CallsKept)
        m_calls.removeFirst();

    // The serial number is copied before every call, so a change made through ShowProperties takes
    // effect on the next call.
    m_register.setFnSerialNumber(m_settings.fnSerialNumber);
    int code = Ok;
    // Connection is tested first, so an injected failure is not used up while disconnected.
    if (it->needsConnection && !m_connected)
        code = NoConnection;
    else if (m_failNext.contains(it->name))
        code = m_failNext.take(it->name);
    else
        code = it->body();
    // Written on every outcome that returns. If the body throws, as connect() can, the exception
    // passes through and ResultCode keeps its previous value.
    put(QStringLiteral("ResultCode"), code);
    put(QStringLiteral("ResultCodeDescription"), describe(code));
    return code;
}

QList<DrvFRSim::Call> DrvFRSim::callsOf(const QString &method) const
{
    QList<Call> out;
    for (const Call &c : m_calls) {
        // Matches case-insensitively, so callsOf("printstring") finds PrintString.
        if (c.method.compare(method, Qt::CaseInsensitive) == 0)
            out << c;
    }
    return out;
}

QStringList DrvFRSim::methodsCalled() const
{
    QStringList out;
    for (const Call &c : m_calls)
        out << c.method;
    return out;
}

// State

int DrvFRSim::ecrMode()
{
    // The simulated lock outranks every other state, so it shows even with a receipt open.
    if (m_settings.lock == DrvFRSimSettings::Lock::Blocked)
        return ModeBlocked;
    if (m_settings.lock == DrvFRSimSettings::Lock::WaitingDate)
        return ModeWaitingDate;
    // ecrMode changes state here: once the busy time after PrintSlipDocument ends, the slip is
    // finished and the register drops back to the receipt or shift mode.
    if (m_slip == Slip::Printing && !busy())
        m_slip = Slip::None;
    if (m_slip == Slip::Ready)
        return ModeSlipReady;
    if (m_slip == Slip::Printing)
        return ModeSlipPrinting;
    // An open receipt outranks the shift state. Methods that accept ModeDocumentOpened must test
    // an expired shift themselves, as fnOperation does.
    if (m_receipt)
        return ModeDocumentOpened;
    if (!m_register.shiftOpened())
        return ModeShiftClosed;
    return m_register.shiftExpired() ? ModeShiftExpired : ModeShiftOpened;
}

int DrvFRSim::ecrAdvancedMode() const
{
    // Waiting for ContinuePrint outranks the printing sub-mode, so the register reports 3 even
    // while busy.
    if (m_waitingContinue)
        return SubModeAfterPaperOut;
    return busy() ? SubModePrinting : SubModeIdle;
}

bool DrvFRSim::busy() const
{
    // A stuck printer keeps the register busy for good; otherwise SimRegister's printing time
    // decides.
    return m_settings.printerStuck || m_register.printing();
}

void DrvFRSim::printed(bool countFailures)
{
    // Each printed document makes the register busy for busyMs. With countFailures set, each
    // document also uses up one pending paper-out and one pending slip from the in-memory
    // settings.
    m_register.startPrinting(m_settings.busyMs);
    if (!countFailures)
        return;
    if (m_settings.paperOutDocuments > 0) {
        // The decrease is made only in memory; showProperties saves whatever m_settings holds at
        // that point.
        --m_settings.paperOutDocuments;
        m_waitingContinue = true;
    }
    if (m_settings.slipDocuments > 0) {
        --m_settings.slipDocuments;
        m_slip = Slip::Ready;
    }
}

int DrvFRSim::check(bool administrator, std::initializer_list<int> modes)
{
    // For example, Password 30 passes an administrator check, 28 gives WrongPassword when
    // administrator is set, and 0 or 31 always gives WrongPassword.
    const int password = intValue(QStringLiteral("Password"));
    if (password < FirstPassword || password > LastPassword ||
        (administrator && password < FirstAdministratorPassword))
        return WrongPassword;
    const int mode = ecrMode();
    // Blocked and waiting-date are reported before the allowed modes are looked at, so no list can
    // let a command through them.
    if (mode == ModeBlocked)
        return Blocked;
    if (mode == ModeWaitingDate)
        return WaitingDate;
    for (const int m : modes) {
        if (m == mode)
            return Ok;
    }
    // Expired and closed shifts get their own codes only when not allowed. Any other mode outside
    // the list, an open receipt for example, gives WrongMode.
    if (mode == ModeShiftExpired)
        return ShiftExpired;
    if (mode == ModeShiftClosed)
        return ShiftClosed;
    return WrongMode;
}

// Methods

int DrvFRSim::connect()
{
    // Port failures simulated by the settings come first. Refuse returns a code, while Raise
    // throws out of call() without setting ResultCode.
    switch (m_settings.portFailure) {
    case DrvFRSimSettings::PortFailure::Refuse:
        return PortUnavailable;
    case DrvFRSimSettings::PortFailure::Raise:
        throw ComponentError(QStringLiteral("COM%1: %2")
                                 .arg(intValue(QStringLiteral("ComNumber")))
                                 .arg(describe(PortUnavailable)));
    case DrvFRSimSettings::PortFailure::None:
        break;
    }
    // Nothing answers on another port or at another speed.
    if (intValue(QStringLiteral("ComNumber")) != m_settings.comNumber ||
        intValue(QStringLiteral("BaudRate")) != m_settings.baudRateIndex)
        return NoConnection;
    // Another component (or another program) has the port.
    if (!m_port.open(QStringLiteral("COM%1").arg(m_settings.comNumber)))
        return PortUnavailable;
    // Only this sets the flag that call() requires for methods registered with needsConnection
    // true.
    m_connected = true;
    return Ok;
}

int DrvFRSim::showProperties()
{
    if (!m_editor)
        return NotSupported;
    // The editor works on a copy: cancelling leaves the settings untouched, and accepting replaces
    // them and saves them to the folder.
    DrvFRSimSettings edited = m_settings;
    if (!m_editor(edited, 0))
        return CancelledByUser;
    m_settings = edited;
    SimFiles::saveSettings(m_folder, m_settings);
    return Ok;
}

int DrvFRSim::status(bool full)
{
    // Only a wrong password stops the status query. A blocked register or a closed shift still
    // reports its mode, since an empty list fails on everything else.
    if (const int code = check(false, {}); code == WrongPassword)
        return code;
    const int mode = ecrMode();
    put(QStringLiteral("ECRMode"), mode);
    put(QStringLiteral("ECRAdvancedMode"), ecrAdvancedMode());
    if (full) {
        put(QStringLiteral("ECRModeDescription"), modeDescription(mode));
        put(QStringLiteral("OpenDocumentNumber"), m_register.state().documentNumber);
        put(QStringLiteral("SerialNumber"), m_settings.serialNumber);
    }
    return Ok;
}

// Cash registers 193 to 208: for payment types 1 to 4 in turn, the shift's
// sales, purchases, sale returns and purchase returns; 241 is the cash in
// the drawer. The others read 0.
int DrvFRSim::getCashReg()
{
    if (const int code = check(false, {}); code == WrongPassword)
        return code;
    const int number = intValue(QStringLiteral("RegisterNumber"));
    if (number < 0 || number > 255)
        return InvalidValue;
    const State &s = m_register.state();
    Money contents;
    if (number == 241) {
        contents = s.drawer;
    } else if (number >= 193 && number <= 208) {
        // For example, 198: (198-193)/4+1 = 2 gives Electronically, and (198-193)%4 = 1 is
        // purchases, which read 0. 195: payment 1 (Cash), remainder 2, the cash sale returns.
        const int payment = paymentKind((number - 193) / 4 + 1);
        switch ((number - 193) % 4) {
        case 0:
            contents = s.shift.payments[State::Sell][payment];
            break;
        case 2:
            contents = s.shift.payments[State::SellReturn][payment];
            break;
        default:
            break; // purchases are not made here
        }
    }
    // Numbers 0 to 255 outside 193 to 208 and 241 read the default Money.
    put(QStringLiteral("ContentsOfCashRegister"), contents.toDouble());
    return Ok;
}

int DrvFRSim::report(const QString &kind)
{
    const bool z = kind == QLatin1String("closeShift");
    // A Z report needs an administrator password (29 or 30) and an open shift, expired or not. The
    // other reports also run with the shift closed.
    const int code = z ? check(true, {ModeShiftOpened, ModeShiftExpired})
                       : check(false, {ModeShiftOpened, ModeShiftExpired, ModeShiftClosed});
    if (code)
        return code;
    if (m_settings.noPaper)
        return NoPaper;
    if (z)
        m_register.zReport(QString());
    else if (kind == QLatin1String("xReport"))
        m_register.xReport(QString());
    else if (kind == QLatin1String("departmentsReport"))
        m_register.departmentsReport(QString());
    else
        m_register.write(m_register.document(kind, QString()));
    printed();
    return Ok;
}

int DrvFRSim::printText(bool wide)
{
    if (const int code =
            check(false, {ModeShiftOpened, ModeShiftExpired, ModeShiftClosed, ModeDocumentOpened}))
        return code;
    if (m_settings.noPaper)
        return NoPaper;
    // The control tape is not kept by this register.
    if (!boolValue(QStringLiteral("UseReceiptRibbon")))
        return Ok;
    const QString text = stringValue(QStringLiteral("StringForPrinting"));
    // Inside an open receipt the text joins the receipt's texts rather than the journal, and no
    // busy time starts.
    if (m_receipt) {
        m_receipt->texts << text;
        return Ok;
    }
    QJsonObject doc = m_register.document(QStringLiteral("text"), QString());
    doc.insert(QStringLiteral("text"), text);
    if (wide)
        doc.insert(QStringLiteral("wide"), true);
    m_register.write(doc);
    printed(false);
    return Ok;
}

int DrvFRSim::cash(bool income)
{
    // An expired shift is not allowed, so check gives ShiftExpired. Cash movements are also
    // refused inside an open receipt.
    if (const int code = check(false, {ModeShiftOpened, ModeShiftClosed}))
        return code;
    const std::optional<Money> sum = moneyValue(QStringLiteral("Summ1"));
    // Summ1 must convert to money and be above zero; for example, 0 or -5 gives InvalidValue.
    if (!sum || *sum <= Money())
        return InvalidValue;
    if (m_settings.noPaper)
        return NoPaper;
    if (!income && !m_register.canPayOut(*sum))
        return NotEnoughCash;
    // A cash movement in a closed shift opens the shift first.
    if (!m_register.shiftOpened())
        m_register.openShift(QString());
    if (income)
        m_register.cashIn(*sum, QString());
    else
        m_register.cashOut(*sum, QString());
    printed();
    return Ok;
}

int DrvFRSim::fnOperation()
{
    if (const int code = check(false, {ModeShiftOpened, ModeShiftClosed, ModeDocumentOpened}))
        return code;
    // CheckType 1 adds a sale line and 2 a return line. A line of the other kind while a receipt
    // is open gives OtherDocumentOpened.
    const int checkType = intValue(QStringLiteral("CheckType"));
    if (checkType != 1 && checkType != 2)
        return InvalidValue;
    const State::ReceiptKind kind = checkType == 1 ? State::Sell : State::SellReturn;
    if (m_receipt && m_receipt->kind != kind)
        return OtherDocumentOpened;
    // Needed because check passes in ModeDocumentOpened whatever the shift state. With no receipt
    // open, the expired mode is not allowed and check already gives ShiftExpired.
    if (m_receipt && m_register.shiftExpired())
        return ShiftExpired;

    SimRegister::Line l;
    const std::optional<Money> price = moneyValue(QStringLiteral("Price"));
    bool quantityOk = false;
    const double quantity = value(QStringLiteral("Quantity")).toDouble(&quantityOk);
    l.department = intValue(QStringLiteral("Department"));
    const int tax = intValue(QStringLiteral("Tax1"));
    // Department must be 1 to 16 and Tax1 0 to 4. Price may be zero but not negative, and quantity
    // must be above zero.
    if (!price || price->isNegative() || !quantityOk || quantity <= 0 || l.department < 1 ||
        l.department > 16 || tax < 0 || tax > 4)
        return InvalidValue;
    l.price = *price;
    l.quantity = Quantity::fromDouble(quantity);
    l.tax = taxName(tax);
    if (boolValue(QStringLiteral("DivisionalQuantity"))) {
        // A part of a pack: one item of numerator / denominator.
        const auto numerator = positiveInt(stringValue(QStringLiteral("Numerator")));
        const auto denominator = positiveInt(stringValue(QStringLiteral("Denominator")));
        // For example, Quantity 1 with Numerator 1 and Denominator 4 is accepted as "1/4".
        // Denominator 1, Numerator 3 over 2, or Quantity 2 gives InvalidValue.
        if (!numerator || !denominator || *denominator < 2 || *numerator >= *denominator ||
            l.quantity != Quantity(1))
            return InvalidValue;
        l.fractionalAmount = QStringLiteral("%1/%2").arg(*numerator).arg(*denominator);
    }
    // With Summ1Enabled the line total is Summ1 as given. Otherwise it is price times quantity,
    // for example 10.50 × 2 = 21.00.
    if (boolValue(QStringLiteral("Summ1Enabled"))) {
        const std::optional<Money> sum = moneyValue(QStringLiteral("Summ1"));
        if (!sum || sum->isNegative())
            return InvalidValue;
        l.amount = *sum;
    } else {
        l.amount = l.price.mul(l.quantity);
    }
    l.name = stringValue(QStringLiteral("StringForPrinting"));
    l.subject = intValue(QStringLiteral("PaymentItemSign"));
    l.method = intValue(QStringLiteral("PaymentTypeSign"));
    // Paper is checked after validation, so bad input reports InvalidValue even with no paper.
    if (m_settings.noPaper)
        return NoPaper;
    // The first line opens the receipt, and the shift with it if closed. Later lines only append.
    if (!m_receipt) {
        if (!m_register.shiftOpened())
            m_register.openShift(QString());
        SimRegister::Receipt r;
        r.kind = kind;
        m_receipt = r;
    }
    m_receipt->lines << l;
    return Ok;
}

int DrvFRSim::sendItemBarcode()
{
    // ModeDocumentOpened is reported only while m_receipt holds a receipt and no slip or lock
    // outranks it, so the dereferences below have a receipt.
    if (const int code = check(false, {ModeDocumentOpened}))
        return code;
    if (m_receipt->lines.isEmpty())
        return WrongMode;
    // Only trimmed; blanks between the pairs fail the pattern. Each pair becomes one Latin-1
    // character, so "4142" gives "AB", set on the last line added.
    const QString hex = stringValue(QStringLiteral("BarcodeHex")).trimmed();
    static const QRegularExpression re(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
    if (!re.match(hex).hasMatch())
        return InvalidValue;
    m_receipt->lines.last().barcode = QString::fromLatin1(QByteArray::fromHex(hex.toLatin1()));
    return Ok;
}

int DrvFRSim::closeReceipt(bool fiscalDrive)
{
    if (const int code = check(false, {ModeDocumentOpened}))
        return code;
    // A copy, so a refused payment or an invalid value leaves the open receipt as it was for
    // another attempt.
    SimRegister::Receipt r = *m_receipt;
    if (fiscalDrive) {
        const std::optional<QString> taxation = taxationName(intValue(QStringLiteral("TaxType")));
        if (!taxation)
            return InvalidValue;
        r.taxation = *taxation;
    }
    // The older closing command knows four payment types.
    const int payments = fiscalDrive ? SummCount : 4;
    for (int n = 1; n <= payments; ++n) {
        const std::optional<Money> sum = moneyValue(summ(n));
        if (!sum || sum->isNegative())
            return InvalidValue;
        // Zero sums add no payment; any negative or non-numeric sum refuses the whole close.
        if (!sum->isZero())
            r.payments << SimRegister::Payment{paymentKind(n), *sum};
    }
    if (m_settings.noPaper)
        return NoPaper;
    // A nonzero code from refusalCode, taken from checkPayments' result, refuses the close and
    // keeps the receipt open.
    if (const int code = SimRegister::refusalCode<DrvFRSim>(m_register.checkPayments(r)))
        return code;
    // The receipt is cleared before fiscalising, so afterwards ecrMode falls back to the shift
    // modes.
    m_receipt.reset();
    m_register.fiscalise(r);
    printed();
    return Ok;
}

int DrvFRSim::returnSale()
{
    // Unlike fnOperation, there is no DivisionalQuantity and no Summ1Enabled: the line total is
    // always price times quantity.
    if (const int code = check(false, {ModeShiftOpened, ModeShiftClosed, ModeDocumentOpened}))
        return code;
    if (m_receipt && m_receipt->kind != State::SellReturn)
        return OtherDocumentOpened;
    if (m_receipt && m_register.shiftExpired())
        return ShiftExpired;
    const std::optional<Money> price = moneyValue(QStringLiteral("Price"));
    bool quantityOk = false;
    const double quantity = value(QStringLiteral("Quantity")).toDouble(&quantityOk);
    SimRegister::Line l;
    l.department = intValue(QStringLiteral("Department"));
    const int tax = intValue(QStringLiteral("Tax1"));
    if (!price || price->isNegative() || !quantityOk || quantity <= 0 || l.department < 1 ||
        l.department > 16 || tax < 0 || tax > 4)
        return InvalidValue;
    if (m_settings.noPaper)
        return NoPaper;
    l.name = stringValue(QStringLiteral("StringForPrinting"));
    l.price = *price;
    l.quantity = Quantity::fromDouble(quantity);
    l.amount = l.price.mul(l.quantity);
    l.tax = taxName(tax);
    if (!m_receipt) {
        if (!m_register.shiftOpened())
            m_register.openShift(QString());
        SimRegister::Receipt r;
        r.kind = State::SellReturn;
        m_receipt = r;
    }
    m_receipt->lines << l;
    return Ok;
}

int DrvFRSim::cancelCheck()
{
    if (const int code =
            check(false, {ModeShiftOpened, ModeShiftExpired, ModeShiftClosed, ModeDocumentOpened}))
        return code;
    // With no open receipt, cancelling succeeds and writes nothing.
    if (!m_receipt)
        return Ok;
    m_register.cancel(*m_receipt);
    m_receipt.reset();
    printed(false);
    return Ok;
}

int DrvFRSim::continuePrint()
{
    // Only a wrong password stops it; with no paper-out pending it succeeds and does nothing.
    if (const int code = check(false, {}); code == WrongPassword)
        return code;
    if (!m_waitingContinue)
        return Ok;
    if (m_settings.noPaper)
        return NoPaper;
    m_waitingContinue = false;
    QJsonObject doc = m_register.document(QStringLiteral("continuePrint"), QString());
    doc.insert(QStringLiteral("documentNumber"), m_register.state().documentNumber);
    m_register.write(doc);
    // false, so continuing neither starts another paper-out nor takes a slip.
    printed(false);
    return Ok;
}

int DrvFRSim::printSlipDocument()
{
    // Allowed only while a slip formed by printed() waits. The slip then stays in ModeSlipPrinting
    // until the busy time ends, when ecrMode clears it.
    if (const int code = check(false, {ModeSlipReady}))
        return code;
    QJsonObject doc = m_register.document(QStringLiteral("slipDocument"), QString());
    doc.insert(QStringLiteral("infoType"), intValue(QStringLiteral("InfoType")));
    doc.insert(QStringLiteral("clearUnfiscalInfo"),
               boolValue(QStringLiteral("IsClearUnfiscalInfo")));
    m_register.write(doc);
    m_slip = Slip::Printing;
    printed(false);
    return Ok;
}
