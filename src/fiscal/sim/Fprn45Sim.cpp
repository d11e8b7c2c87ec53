/*
 * Simulates an Atol register behind the IFprnM45 component interface. Callers set property fields
 * through the setters, then call a command. The command goes through run, which records the call,
 * enforces the enabled device and any queued failure, and stores the code that ResultCode reports.
 * The shift, numbering, cash counters and journal live in SimRegister. The open receipt is held
 * here in m_receipt until CloseCheck or Delivery fiscalises it or CancelCheck cancels it. Every
 * printed document calls printed, which starts the printer's busy period that GetStatus reports.
 */
#include "Fprn45Sim.h"

#include "common/Clock.h"
#include "fiscal/components/ComponentError.h"
#include "fiscal/components/ComponentFactory.h"
#include "fiscal/sim/SimFiles.h"
#include "fiscal/sim/SimRegistration.h"

using State = SimRegister::State;

namespace {

// Maps TaxTypeNumber to the tax name stored on a receipt line: 1 to 3 get a VAT name, and 0 or any
// other number gives "none". addLine already limits the number to 0..3.
QString taxName(int number)
{
    switch (number) {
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

} // namespace

Fprn45Sim::Fprn45Sim(const Clock &clock, const QString &folder, PropertiesEditor editor)
    : m_clock(clock), m_folder(folder), m_editor(std::move(editor)),
      m_settings(SimFiles::loadSettings<Fprn45SimSettings>(folder)),
      m_register(clock, folder, JournalFileName, StateFileName)
{
    // With openReceiptAtStart an empty receipt is open from the start and the mode is already
    // registration, so the first commands see an open receipt.
    if (m_settings.openReceiptAtStart) {
        m_receipt = SimRegister::Receipt();
        m_registerMode = ModeRegistration;
    }
}

void Fprn45Sim::registerIn(ComponentFactory &factory, const Clock &clock, const QString &folder,
                           PropertiesEditor editor)
{
    registerSimulator<Fprn45Sim>(factory, clock, folder, std::move(editor));
}

// Gives a Russian text for each known code; any code not listed gets the generic unknown-error
// text, which ResultDescription returns as well.
QString Fprn45Sim::describe(int code)
{
    switch (code) {
    case Ok:
        return QStringLiteral("Ошибок нет");
    case NoConnection:
        return QStringLiteral("Нет связи");
    case PortUnavailable:
        return QStringLiteral("Порт недоступен");
    case InvalidValue:
        return QStringLiteral("Недопустимое значение");
    case NotSupported:
        return QStringLiteral("Не поддерживается");
    case CancelledByUser:
        return QStringLiteral("Отменено пользователем");
    case WrongMode:
        return QStringLiteral("Команда не реализуется в данном режиме ККМ");
    case WrongPassword:
        return QStringLiteral("Неверный пароль");
    case ReceiptOpened:
        return QStringLiteral("Чек открыт - операция невозможна");
    case ReceiptClosed:
        return QStringLiteral("Чек закрыт - операция невозможна");
    case NotEnoughPayment:
        return QStringLiteral("Вносимая сумма меньше суммы чека");
    case CashlessOverpayment:
        return QStringLiteral("Сумма безналичной оплаты больше суммы чека");
    case NotEnoughCash:
        return QStringLiteral("В ККМ нет денег для выплаты");
    case NoPaper:
        return QStringLiteral("Нет бумаги");
    case ShiftClosed:
        return QStringLiteral("Смена закрыта - операция невозможна");
    case ShiftOpened:
        return QStringLiteral("Смена открыта - операция невозможна");
    case EmptyReceipt:
        return QStringLiteral("Чек не содержит позиций");
    case ShiftExpired:
        return QStringLiteral("Смена превысила 24 часа");
    default:
        return QStringLiteral("Неизвестная ошибка");
    }
}

// Framing

int Fprn45Sim::run(const QString &method, bool needsDevice, const std::function<int()> &body)
{
    // Only the last CallsKept (1000) names are kept; each call beyond that drops the oldest one.
    m_calls << method;
    if (m_calls.size() > CallsKept)
        m_calls.removeFirst();
    // The FN serial is pushed into the register on every call, so an edit made through settings()
    // takes effect at the next call.
    m_register.setFnSerialNumber(m_settings.fnSerialNumber);
    // The device check comes before the queued failure, so a failNextCall entry stays queued while
    // the device is disabled.
    if (needsDevice && !m_enabled)
        return result(NoConnection);
    // take removes the entry, so the queued code fails the call only once, and the body does not
    // run.
    if (m_failNext.contains(method))
        return result(m_failNext.take(method));
    // Every path through run stores its code, which is what ResultCode returns afterwards.
    return result(body());
}

int Fprn45Sim::result(int code)
{
    m_resultCode = code;
    return code;
}

int Fprn45Sim::passwordRow() const
{
    // An empty or blank password matches no row, even if a caption is blank too. Otherwise the
    // first row whose trimmed caption equals the trimmed password wins: " 30 " matches a caption
    // "30".
    const QString password = m_password.trimmed();
    if (password.isEmpty())
        return 0;
    for (int row = Fprn45SimSettings::FirstPasswordRow; row <= Fprn45SimSettings::AdministratorRow;
         ++row) {
        if (m_settings.caption(row).trimmed() == password)
            return row;
    }
    return 0;
}

bool Fprn45Sim::busy() const
{
    // The printer is busy either permanently (printerStuck) or during the period started by the
    // last printed document.
    return m_settings.printerStuck || m_register.printing();
}

void Fprn45Sim::printed()
{
    // Only documents that print call this; cuts, the drawer and tones start no busy period.
    m_register.startPrinting(m_settings.busyMs);
}

// Device

int Fprn45Sim::ShowProperties()
{
    // needsDevice is false, so the settings window opens even while the device is disabled.
    return run(QStringLiteral("ShowProperties"), false, [this] {
        if (!m_editor)
            return int(NotSupported);
        // The editor works on a copy, so a cancelled window leaves the settings untouched;
        // accepted settings are also saved to the folder.
        Fprn45SimSettings edited = m_settings;
        if (!m_editor(edited, m_applicationHandle))
            return int(CancelledByUser);
        m_settings = edited;
        SimFiles::saveSettings(m_folder, m_settings);
        return int(Ok);
    });
}

QString Fprn45Sim::DevicesSettings()
{
    // Not framed by run, so it is neither recorded nor does it change ResultCode. With ports {3,
    // 5} it gives Count=2, then Name, PortNumber and BaudRate entries indexed 0 and 1, with names
    // numbered from 1, joined by CRLF.
    QStringList lines{QStringLiteral("Count=%1").arg(m_settings.devicePorts.size())};
    for (int i = 0; i < m_settings.devicePorts.size(); ++i) {
        lines << QStringLiteral("Name%1=АТОЛ %2").arg(i).arg(i + 1);
        lines << QStringLiteral("PortNumber%1=%2").arg(i).arg(m_settings.devicePorts.at(i));
        lines << QStringLiteral("BaudRate%1=115200").arg(i);
    }
    return lines.join(QStringLiteral("\r\n"));
}

void Fprn45Sim::setDeviceEnabled(bool enabled)
{
    // Outside run, this setter sets the result itself. Disabling always succeeds and closes the
    // port, and enabling an enabled device is Ok without reopening it.
    if (!enabled) {
        m_enabled = false;
        m_port.close();
        result(Ok);
        return;
    }
    if (m_enabled) {
        result(Ok);
        return;
    }
    // The current index must point into devicePorts, or enabling fails with InvalidValue.
    if (m_currentDevice < 0 || m_currentDevice >= m_settings.devicePorts.size()) {
        result(InvalidValue);
        return;
    }
    // Configured port failures are applied before any real port is touched. Raise stores
    // PortUnavailable first, so ResultCode is set even though the call throws.
    switch (m_settings.portFailure) {
    case Fprn45SimSettings::PortFailure::Refuse:
        result(PortUnavailable);
        return;
    case Fprn45SimSettings::PortFailure::Raise:
        result(PortUnavailable);
        throw ComponentError(QStringLiteral("COM%1: %2")
                                 .arg(m_settings.devicePorts.at(m_currentDevice))
                                 .arg(describe(PortUnavailable)));
    case Fprn45SimSettings::PortFailure::None:
        break;
    }
    // Another component (or another program) has the port.
    if (!m_port.open(QStringLiteral("COM%1").arg(m_settings.devicePorts.at(m_currentDevice)))) {
        result(PortUnavailable);
        return;
    }
    m_enabled = true;
    result(Ok);
}

// Modes and state

int Fprn45Sim::SetMode()
{
    return run(QStringLiteral("SetMode"), true, [this] {
        // The target mode comes from the Mode property set beforehand.
        const int target = m_mode;
        if (target < ModeSelect || target > ModeProgramming)
            return int(InvalidValue);
        // With a receipt open only registration mode is allowed, so a receipt cannot be abandoned
        // by switching modes.
        if (m_receipt && target != ModeRegistration)
            return int(ReceiptOpened);
        // Going to the select mode needs no password. The other modes need a caption row matching
        // the password, and the Z-report and programming modes need the administrator row.
        if (target != ModeSelect) {
            const int row = passwordRow();
            const bool administrator = row == Fprn45SimSettings::AdministratorRow;
            if (row == 0 ||
                ((target == ModeZReport || target == ModeProgramming) && !administrator))
                return int(WrongPassword);
        }
        // An expired shift blocks only registration mode; the other modes stay reachable.
        if (target == ModeRegistration && m_register.shiftExpired())
            return int(ShiftExpired);
        m_registerMode = target;
        return int(Ok);
    });
}

int Fprn45Sim::ResetMode()
{
    return run(QStringLiteral("ResetMode"), true, [this] {
        // The mode cannot be left while a receipt is open.
        if (m_receipt)
            return int(ReceiptOpened);
        m_registerMode = ModeSelect;
        return int(Ok);
    });
}

int Fprn45Sim::GetStatus()
{
    return run(QStringLiteral("GetStatus"), true, [this] {
        m_mode = m_registerMode;
        // AdvancedMode reads 5 while the printer is busy and 0 otherwise.
        m_advancedMode = busy() ? 5 : 0;
        // CheckState follows the open receipt: closed when there is none, return for a SellReturn
        // receipt, sale for any other kind.
        m_checkState = !m_receipt                             ? int(CheckClosed)
                       : m_receipt->kind == State::SellReturn ? int(CheckReturn)
                                                              : int(CheckSale);
        m_sessionOpened = m_register.shiftOpened();
        m_inn = m_settings.inn;
        // Both paper flags follow the single noPaper setting.
        m_checkPaper = !m_settings.noPaper;
        m_controlPaper = !m_settings.noPaper;
        return int(Ok);
    });
}

int Fprn45Sim::GetRegister()
{
    return run(QStringLiteral("GetRegister"), true, [this] {
        const State &s = m_register.state();
        // CheckType 1 means sale and 2 means return; registers 1 and 19 refuse any other type.
        const bool saleOrReturn = m_checkType == 1 || m_checkType == 2;
        switch (m_registerNumber) {
        case 1: // takings of the shift by receipt type
            if (!saleOrReturn)
                return int(InvalidValue);
            m_summ =
                s.shift.receiptsSum(m_checkType == 1 ? State::Sell : State::SellReturn).toDouble();
            return int(Ok);
        case 4:
            m_summ = s.cashIn.toDouble();
            return int(Ok);
        case 5:
            m_summ = s.cashOut.toDouble();
            return int(Ok);
        case 17:
            m_date = m_clock.now();
            return int(Ok);
        case 18:
            m_sessionOpened = m_register.shiftOpened();
            return int(Ok);
        case 19: // receipt numbering: the last receipt, the next document
            if (!saleOrReturn)
                return int(InvalidValue);
            m_checkNumber = s.receiptNumber;
            // DocNumber is the next document's number, one past the last: a last document of 41
            // reads 42.
            m_docNumber = s.documentNumber + 1;
            return int(Ok);
        case 22:
            // Registers 22, 28 and 47 all answer through SerialNumber, with the register, EKLZ and
            // FN serials respectively, so the value read depends on which was asked last.
            m_serialNumber = m_settings.serialNumber;
            return int(Ok);
        case 24:
            m_lineLength = m_settings.lineLength;
            return int(Ok);
        case 28:
            m_serialNumber = m_settings.eklzNumber;
            return int(Ok);
        case 47:
            m_serialNumber = m_settings.fnSerialNumber;
            return int(Ok);
        case 51: // the last receipt in the fiscal drive
            // Without a last receipt DocNumber is 0 and FiscalSign is empty.
            m_docNumber = s.hasLastReceipt ? s.lastReceipt.documentNumber : 0;
            m_fiscalSign = s.hasLastReceipt ? s.lastReceipt.fiscalSign : QString();
            return int(Ok);
        default:
            return int(InvalidValue);
        }
    });
}

int Fprn45Sim::GetSumm()
{
    return run(QStringLiteral("GetSumm"), true, [this] {
        // Reads the cash in the drawer as a double.
        m_summ = m_register.state().drawer.toDouble();
        return int(Ok);
    });
}

int Fprn45Sim::GetCaption()
{
    return run(QStringLiteral("GetCaption"), true, [this] {
        // Captions can be read only in programming mode, and only rows 1 to LastCaptionRow.
        if (m_registerMode != ModeProgramming)
            return int(WrongMode);
        if (m_captionPurpose < 1 || m_captionPurpose > Fprn45SimSettings::LastCaptionRow)
            return int(InvalidValue);
        m_caption = m_settings.caption(m_captionPurpose);
        return int(Ok);
    });
}

// Printing

int Fprn45Sim::PrintString()
{
    return run(QStringLiteral("PrintString"), true, [this] {
        // No paper refuses before the text is stored anywhere.
        if (m_settings.noPaper)
            return int(NoPaper);
        // Without wrapping the register prints what fits on the line.
        const QString text = m_textWrap == 0 ? m_caption.left(m_settings.lineLength) : m_caption;
        // Inside an open receipt the text is only attached to the receipt; no document is written
        // and no busy period starts until the receipt closes.
        if (m_receipt) {
            m_receipt->texts << text;
            return int(Ok);
        }
        QJsonObject doc = m_register.document(QStringLiteral("text"), m_operator);
        doc.insert(QStringLiteral("text"), text);
        m_register.write(doc);
        printed();
        return int(Ok);
    });
}

int Fprn45Sim::PrintHeader()
{
    return run(QStringLiteral("PrintHeader"), true, [this] {
        if (m_receipt)
            return int(ReceiptOpened);
        if (m_settings.noPaper)
            return int(NoPaper);
        m_register.write(m_register.document(QStringLiteral("cliche"), m_operator));
        printed();
        return int(Ok);
    });
}

int Fprn45Sim::FullCut()
{
    return run(QStringLiteral("FullCut"), true, [this] {
        // Cuts write a journal entry but ignore noPaper and start no busy period.
        QJsonObject doc = m_register.document(QStringLiteral("cut"), m_operator);
        doc.insert(QStringLiteral("type"), QStringLiteral("full"));
        m_register.write(doc);
        return int(Ok);
    });
}

int Fprn45Sim::PartialCut()
{
    return run(QStringLiteral("PartialCut"), true, [this] {
        QJsonObject doc = m_register.document(QStringLiteral("cut"), m_operator);
        doc.insert(QStringLiteral("type"), QStringLiteral("partial"));
        m_register.write(doc);
        return int(Ok);
    });
}

int Fprn45Sim::OpenDrawer()
{
    return run(QStringLiteral("OpenDrawer"), true, [this] {
        // The drawer is only counted; drawerOpenings exposes the count.
        ++m_drawerOpenings;
        return int(Ok);
    });
}

int Fprn45Sim::Sound()
{
    return run(QStringLiteral("Sound"), true, [this] {
        // Both frequency and duration must be positive; accepted tones are recorded for tones().
        if (m_frequency <= 0 || m_duration <= 0)
            return int(InvalidValue);
        m_tones << qMakePair(m_frequency, m_duration);
        return int(Ok);
    });
}

// Shift, reports, cash

int Fprn45Sim::WriteAttribute()
{
    return run(QStringLiteral("WriteAttribute"), true, [this] {
        // Tags 1000 to 2999 are accepted, but only 1021 has an effect. It becomes the operator
        // name for later documents and for the open receipt.
        if (m_attrNumber < 1000 || m_attrNumber > 2999)
            return int(InvalidValue);
        if (m_attrNumber == 1021) {
            m_operator = m_attrValue;
            if (m_receipt)
                m_receipt->operatorName = m_attrValue;
        }
        return int(Ok);
    });
}

int Fprn45Sim::OpenSession()
{
    return run(QStringLiteral("OpenSession"), true, [this] {
        // The order of the checks decides the code when several apply: an open shift that has
        // expired reports ShiftExpired, not ShiftOpened.
        if (m_registerMode != ModeSelect && m_registerMode != ModeRegistration)
            return int(WrongMode);
        if (m_receipt)
            return int(ReceiptOpened);
        if (m_register.shiftExpired())
            return int(ShiftExpired);
        if (m_register.shiftOpened())
            return int(ShiftOpened);
        if (m_settings.noPaper)
            return int(NoPaper);
        m_register.openShift(m_operator);
        printed();
        return int(Ok);
    });
}

int Fprn45Sim::Report()
{
    return run(QStringLiteral("Report"), true, [this] {
        // ReportType 1 needs Z-report mode, 2 and 7 need X-report mode, and any other type is
        // InvalidValue.
        const int neededMode = m_reportType == 1                          ? ModeZReport
                               : (m_reportType == 2 || m_reportType == 7) ? ModeXReport
                                                                          : -1;
        if (neededMode < 0)
            return int(InvalidValue);
        if (m_registerMode != neededMode)
            return int(WrongMode);
        if (m_settings.noPaper)
            return int(NoPaper);
        // Type 7 reaches the default branch and prints the departments report.
        switch (m_reportType) {
        case 1:
            if (!m_register.shiftOpened())
                return int(ShiftClosed);
            m_register.zReport(m_operator);
            // The register leaves the report mode once the shift is closed.
            m_registerMode = ModeSelect;
            break;
        case 2:
            m_register.xReport(m_operator);
            break;
        default:
            m_register.departmentsReport(m_operator);
            break;
        }
        printed();
        return int(Ok);
    });
}

int Fprn45Sim::cash(bool income)
{
    if (m_registerMode != ModeRegistration)
        return WrongMode;
    if (m_receipt)
        return ReceiptOpened;
    // The sum comes from the Summ property; zero or negative sums are refused.
    const Money sum = Money::fromDouble(m_summ);
    if (sum <= Money())
        return InvalidValue;
    if (m_register.shiftExpired())
        return ShiftExpired;
    if (m_settings.noPaper)
        return NoPaper;
    // A payout the register cannot cover is refused before anything is written.
    if (!income && !m_register.canPayOut(sum))
        return NotEnoughCash;
    // A cash operation opens the shift itself when none is open.
    if (!m_register.shiftOpened())
        m_register.openShift(m_operator);
    if (income)
        m_register.cashIn(sum, m_operator);
    else
        m_register.cashOut(sum, m_operator);
    printed();
    return Ok;
}

int Fprn45Sim::CashIncome()
{
    return run(QStringLiteral("CashIncome"), true, [this] { return cash(true); });
}

int Fprn45Sim::CashOutcome()
{
    return run(QStringLiteral("CashOutcome"), true, [this] { return cash(false); });
}

// Receipts

int Fprn45Sim::addLine(State::ReceiptKind kind)
{
    if (m_registerMode != ModeRegistration)
        return WrongMode;
    // A receipt of the other kind is still open: a return line cannot join a sale receipt, while
    // lines of the same kind are added.
    if (m_receipt && m_receipt->kind != kind)
        return ReceiptOpened;
    const Money price = Money::fromDouble(m_price);
    const Quantity quantity = Quantity::fromDouble(m_quantity);
    // The price may be zero but not negative; the quantity must be positive, the department 1..99
    // and the tax number 0..3.
    if (price.isNegative() || quantity <= Quantity() || m_department < 1 || m_department > 99 ||
        m_taxTypeNumber < 0 || m_taxTypeNumber > 3)
        return InvalidValue;
    if (m_register.shiftExpired())
        return ShiftExpired;
    if (m_settings.noPaper)
        return NoPaper;
    // The first line opens the shift if needed and starts the receipt under the current operator.
    if (!m_receipt) {
        if (!m_register.shiftOpened())
            m_register.openShift(m_operator);
        SimRegister::Receipt r;
        r.kind = kind;
        r.operatorName = m_operator;
        m_receipt = r;
    }
    SimRegister::Line l;
    l.name = m_name;
    l.price = price;
    l.quantity = quantity;
    // The line amount is the price multiplied by the quantity through Money::mul.
    l.amount = price.mul(quantity);
    l.department = m_department;
    l.tax = taxName(m_taxTypeNumber);
    m_receipt->lines << l;
    return Ok;
}

int Fprn45Sim::Registration()
{
    return run(QStringLiteral("Registration"), true, [this] { return addLine(State::Sell); });
}

int Fprn45Sim::Return()
{
    return run(QStringLiteral("Return"), true, [this] { return addLine(State::SellReturn); });
}

int Fprn45Sim::close(bool delivery)
{
    if (m_registerMode != ModeRegistration)
        return WrongMode;
    if (!m_receipt)
        return ReceiptClosed;
    // TypeClose 0 is cash; 1 to 3 the other payment types.
    if (m_typeClose < 0 || m_typeClose > 3)
        return InvalidValue;
    if (m_settings.noPaper)
        return NoPaper;
    // The receipt is checked on a copy and cleared only after checkPayments accepts it, so a
    // refused close leaves it open for another try.
    SimRegister::Receipt r = *m_receipt;
    // Delivery pays the Summ property and CloseCheck pays exactly the receipt total, so only
    // Delivery can pay too little or too much.
    const Money paid = delivery ? Money::fromDouble(m_summ) : r.total();
    // The whole payment goes to the single type given by TypeClose.
    r.payments = {SimRegister::Payment{m_typeClose, paid}};
    // refusalCode turns the register's verdict into this component's code; any nonzero code stops
    // the close.
    if (const int code = SimRegister::refusalCode<Fprn45Sim>(m_register.checkPayments(r)))
        return code;
    m_receipt.reset();
    m_register.fiscalise(r);
    printed();
    return Ok;
}

int Fprn45Sim::CloseCheck()
{
    return run(QStringLiteral("CloseCheck"), true, [this] { return close(false); });
}

int Fprn45Sim::Delivery()
{
    return run(QStringLiteral("Delivery"), true, [this] { return close(true); });
}

int Fprn45Sim::CancelCheck()
{
    return run(QStringLiteral("CancelCheck"), true, [this] {
        // Cancelling needs an open receipt but no particular mode; the cancellation is written
        // through the register and counts as a printed document.
        if (!m_receipt)
            return int(ReceiptClosed);
        m_register.cancel(*m_receipt);
        m_receipt.reset();
        printed();
        return int(Ok);
    });
}
