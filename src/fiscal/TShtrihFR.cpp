/*
 * Drives a Shtrih-M fiscal register through the IDrvFR component. Each operation writes named
 * properties, invokes a named method and reads result properties back, all through the set, get
 * and call helpers, which go via drv(). A receipt is printed in three steps: any open receipt is
 * cancelled, each line is registered, and the receipt is closed with its payment. After a printing
 * command, WaitKKM polls the register until it is idle. When a receipt step fails, the receipt is
 * cancelled and the step's code is handed back to the caller.
 */
#include "TShtrihFR.h"

#include "common/Prompt.h"
#include "fiscal/Delay.h"
#include "fiscal/ECashError.h"
#include "fiscal/components/ComponentFactory.h"
#include "fiscal/components/IDrvFR.h"

#include <QCoreApplication>

#include <cstdlib>
#include <iterator>

namespace {

// Characters per printed line in printLines; WideWidth is used instead when the text goes out
// through PrintWideString.
constexpr int ReceiptWidth = 32;
constexpr int WideWidth = 16;
// The inclusive range of 16 registers summed by GetSumRegistration; PaymentRegisterSigns is
// indexed by reg - FirstPaymentRegister, so its length must stay LastPaymentRegister -
// FirstPaymentRegister + 1.
constexpr int FirstPaymentRegister = 193;
constexpr int LastPaymentRegister = 208;
// Read both for the shift sum and for the cash in the drawer.
constexpr int CashRegister = 241;

// Signs of registers 193 to 208 in the takings of the shift.
constexpr int PaymentRegisterSigns[] = {+1, -1, -1, +1, +1, -1, -1, +1,
                                        +1, -1, -1, +1, +1, -1, -1, +1};

// True for the modes in which WaitKKM keeps polling: data output, an open document, or any mode
// from 10 to 15 inclusive.
bool waitsInMode(int mode)
{
    return mode == IDrvFR::ModeDataOutput || mode == IDrvFR::ModeDocumentOpened ||
           (mode >= 10 && mode <= 15);
}

} // namespace

// Only a std::exception from creating the component is caught; it leaves m_drv null just as a
// factory returning null does, and both paths show the same error once.
TShtrihFR::TShtrihFR(int password, const KKMEnvironment &env) : TKPObject(password), m_env(env)
{
    try {
        m_drv = env.components.createAs<IDrvFR>(IDrvFR::progId());
    } catch (const std::exception &) {
        m_drv.reset();
    }
    if (!m_drv)
        env.prompt.error(ECashError::driverNotCreated(), Prompt::applicationTitle());
}

TShtrihFR::~TShtrihFR() = default;

// Linear search over the speeds the component indexes; e.g. 19200 gives 3, while 14400 is not
// listed and gives -1, which makes DriverConnect fail before connecting.
int TShtrihFR::baudRateIndex(int baudRate)
{
    static const int rates[] = {2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int i = 0; i < int(std::size(rates)); ++i) {
        if (rates[i] == baudRate)
            return i;
    }
    return -1;
}

// The text is trimmed, then cut every width characters with the remainder trimmed again, so spaces
// at a cut never start the next line; e.g. a 40-character text at width 32 gives one full line and
// one line of the at most 8 characters left. An empty or all-blank text yields no lines.
QStringList TShtrihFR::printLines(const QString &text, quint8 alignment, bool wide)
{
    const int width = wide ? WideWidth : ReceiptWidth;
    QStringList lines;
    QString rest = text.trimmed();
    while (!rest.isEmpty()) {
        QString piece = rest.left(width);
        rest = rest.mid(width).trimmed();
        switch (alignment) {
        case 0:
            piece = piece.leftJustified(width, QLatin1Char(' '));
            break;
        case 1:
            piece = piece.rightJustified(width, QLatin1Char(' '));
            break;
        case 2:
            // Adds one space on each side per pass until the piece is at least width long.
            while (piece.size() < width)
                piece = QLatin1Char(' ') + piece + QLatin1Char(' ');
            break;
        // Any other alignment prints the piece as cut, without padding.
        default:
            break;
        }
        lines << piece;
    }
    return lines;
}

int TShtrihFR::taxGroup(int percent)
{
    switch (percent) {
    case 0:
        return 3;
    case 10:
        return 2;
    case 18:
    case 20:
        return 1;
    default:
        return 0;
    }
}

int TShtrihFR::taxType(int taxSystem)
{
    switch (taxSystem) {
    case 0:
        return 8;
    case 1:
        return 2;
    case 2:
        return 4;
    case 3:
        return 1;
    default:
        return 0;
    }
}

QString TShtrihFR::paymentProperty(int payType)
{
    return QStringLiteral("Summ%1").arg(payType >= 2 && payType <= 4 ? payType : 1);
}

// Every set, get and call goes through here, so with no component each of them raises ECashError;
// DriverConnect and DriverDisconnect test m_drv themselves to avoid that.
IDrvFR &TShtrihFR::drv()
{
    if (!m_drv)
        throw ECashError(ECashError::driverNotCreated());
    return *m_drv;
}

void TShtrihFR::set(const QString &name, const QVariant &value)
{
    drv().setProperty(name, value);
}

QVariant TShtrihFR::get(const QString &name)
{
    return drv().property(name);
}

int TShtrihFR::call(const QString &method)
{
    return drv().call(method);
}

void TShtrihFR::setPassword(const QString &spelling)
{
    set(spelling, m_password);
}

// An empty port, or a baud rate or timeout that is not positive, keeps the value from the last
// connect, so a reconnect may pass them empty; the operator text is always replaced, and
// m_connected is cleared before any step can fail.
bool TShtrihFR::DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                              int timeout)
{
    if (!port.isEmpty())
        m_port = port;
    if (baudRate > 0)
        m_baudRate = baudRate;
    if (timeout > 0)
        m_timeout = timeout;
    m_operator = operatorText;
    m_connected = false;
    if (!m_drv)
        return false;

    setPassword();
    bool isNumber = false;
    // Takes what follows the first three characters, e.g. "COM3" gives 3; a port whose tail is not
    // a number sends ComNumber 0.
    const int com = m_port.mid(3).toInt(&isNumber);
    set(QStringLiteral("ComNumber"), isNumber ? com : 0);
    const int rate = baudRateIndex(m_baudRate);
    if (rate < 0)
        return false;
    set(QStringLiteral("BaudRate"), rate);
    set(QStringLiteral("Timeout"), m_timeout);
    // Success of the connect is judged by the ResultCode property, not by call's return value.
    call(QStringLiteral("Connect"));
    if (get(QStringLiteral("ResultCode")).toInt() != 0)
        return false;

    // An expired shift still counts as connected after the warning, so the Z-report the message
    // asks for can be taken. A blocked register, or one waiting for the date, stays disconnected.
    // An open document is cancelled so that a new receipt can start.
    switch (GetStatus()) {
    case IDrvFR::ModeShiftExpired:
        m_env.prompt.error(
            QStringLiteral("Ошибка ККМ - 24-часа кончились. Снимите отчет с гашением."),
            QStringLiteral("Ошибка"));
        m_connected = true;
        break;
    case IDrvFR::ModeBlocked:
    case IDrvFR::ModeWaitingDate:
        m_connected = false;
        break;
    case IDrvFR::ModeDocumentOpened:
        call(QStringLiteral("CancelCheck"));
        m_connected = true;
        break;
    default:
        m_connected = true;
        break;
    }
    return m_connected;
}

// Returns true even with no component, in which case nothing is called.
bool TShtrihFR::DriverDisconnect()
{
    if (m_drv)
        call(QStringLiteral("Disconnect"));
    return true;
}

// GetStatus, GetStatusStr, GetLastDoc and GetKKMNumber each run GetECRStatus afresh and read one
// property of its answer.
int TShtrihFR::GetStatus()
{
    setPassword();
    call(QStringLiteral("GetECRStatus"));
    return get(QStringLiteral("ECRMode")).toInt();
}

QString TShtrihFR::GetStatusStr()
{
    setPassword();
    call(QStringLiteral("GetECRStatus"));
    return get(QStringLiteral("ECRModeDescription")).toString();
}

int TShtrihFR::ErrorCode()
{
    return get(QStringLiteral("ResultCode")).toInt();
}

QString TShtrihFR::ErrorCodeStr()
{
    return get(QStringLiteral("ResultCodeDescription")).toString();
}

int TShtrihFR::GetLastDoc()
{
    setPassword();
    call(QStringLiteral("GetECRStatus"));
    return get(QStringLiteral("OPenDocumentNumber")).toInt();
}

QString TShtrihFR::GetKKMNumber()
{
    setPassword(QStringLiteral("PAssword"));
    call(QStringLiteral("GetECRStatus"));
    return get(QStringLiteral("SerialNumber")).toString();
}

double TShtrihFR::GetSmenaSumm()
{
    setPassword();
    set(QStringLiteral("RegisterNumber"), CashRegister);
    call(QStringLiteral("GetCashReg"));
    return get(QStringLiteral("ContentsOfCashRegister")).toDouble();
}

// Unlike GetSmenaSumm, returns -1 when GetCashReg gives a nonzero result, so a caller can tell a
// failed read from an empty drawer.
double TShtrihFR::GetNalInKKM()
{
    setPassword(QStringLiteral("PAssword"));
    set(QStringLiteral("RegisterNumber"), CashRegister);
    if (call(QStringLiteral("GetCashReg")) != 0)
        return -1;
    return get(QStringLiteral("ContentsOfCashRegister")).toDouble();
}

// Adds or subtracts each register by its sign, accumulating in Money and converting to double only
// at the end; each register is read separately, with the password written first.
double TShtrihFR::GetSumRegistration()
{
    Money sum;
    for (int reg = FirstPaymentRegister; reg <= LastPaymentRegister; ++reg) {
        setPassword(QStringLiteral("PAssword"));
        set(QStringLiteral("RegisterNumber"), reg);
        call(QStringLiteral("GetCashReg"));
        const Money contents =
            Money::fromDouble(get(QStringLiteral("ContentsOfCashRegister")).toDouble());
        if (PaymentRegisterSigns[reg - FirstPaymentRegister] > 0)
            sum += contents;
        else
            sum -= contents;
    }
    return sum.toDouble();
}

// True only when the short status reports an expired shift.
bool TShtrihFR::CheckEKLZ()
{
    setPassword();
    call(QStringLiteral("GetShortECRStatus"));
    return get(QStringLiteral("ECRMode")).toInt() == IDrvFR::ModeShiftExpired;
}

// The cut is sent only after WaitKKM returns, so it follows the finished printout; the departments
// report waits but does not cut.
void TShtrihFR::XOtchet()
{
    setPassword(QStringLiteral("PAssword"));
    call(QStringLiteral("PrintReportWithoutCleaning"));
    WaitKKM();
    CutCheck(1);
}

void TShtrihFR::ZOtchet()
{
    setPassword(QStringLiteral("PAssword"));
    call(QStringLiteral("PrintReportWithCleaning"));
    WaitKKM();
    CutCheck(1);
}

void TShtrihFR::SectionOtchet()
{
    setPassword(QStringLiteral("PAssword"));
    call(QStringLiteral("PrintDepartmentReport"));
    WaitKKM();
}

void TShtrihFR::PrintHeader()
{
    setPassword();
    call(QStringLiteral("PrintCliche"));
    WaitKKM();
}

// Each line goes to the receipt ribbon only; the value returned is the last line's call result, or
// 0 when the text gives no lines.
int TShtrihFR::PrintString(const QString &text, quint8 alignment, bool wide)
{
    int result = 0;
    for (const QString &line : printLines(text, alignment, wide)) {
        setPassword();
        set(QStringLiteral("UseReceiptRibbon"), true);
        set(QStringLiteral("UseJournalRibbon"), false);
        set(QStringLiteral("StringForPrinting"), line);
        result = call(wide ? QStringLiteral("PrintWideString") : QStringLiteral("PrintString"));
    }
    return result;
}

void TShtrihFR::FeedDoc(int lines)
{
    set(QStringLiteral("StringQuantity"), lines);
    setPassword();
    call(QStringLiteral("FeedDocument"));
}

// Only cut types 1 and 2 reach the register: 1 sends CutType true, 2 sends false, and any other
// value does nothing.
void TShtrihFR::CutCheck(int cutType)
{
    if (cutType != 1 && cutType != 2)
        return;
    setPassword();
    set(QStringLiteral("CutType"), cutType == 1);
    call(QStringLiteral("CutCheck"));
}

// Returns false whatever the call's result; the callers in this file ignore the value.
bool TShtrihFR::CancelCheck()
{
    call(QStringLiteral("CancelCheck"));
    return false;
}

// Shared by the four cash in and out methods: the amount goes into Summ1, the register is waited
// on, and success means a zero result from the cash call itself, not from the wait.
bool TShtrihFR::cash(double amount, bool income)
{
    setPassword();
    set(QStringLiteral("Summ1"), amount);
    const int result = call(income ? QStringLiteral("CashIncome") : QStringLiteral("CashOutcome"));
    WaitKKM();
    return result == 0;
}

bool TShtrihFR::CachIncome(double amount)
{
    return cash(amount, true);
}

bool TShtrihFR::CachOutcome(double amount)
{
    return cash(amount, false);
}

// The bool returned by cash is discarded here.
void TShtrihFR::CachIncomeCurr(Decimal<4> amount)
{
    cash(Money::from(amount).toDouble(), true);
}

void TShtrihFR::CachOutcomeCurr(Decimal<4> amount)
{
    cash(Money::from(amount).toDouble(), false);
}

void TShtrihFR::Beep()
{
    call(QStringLiteral("Beep"));
}

void TShtrihFR::ShowProperties()
{
    call(QStringLiteral("ShowProperties"));
}

// Polls the short status until the mode no longer waits and the sub-mode is idle, resuming after
// paper-out and printing a slip when one is ready. waited counts only the pauses and is shared by
// both loops, so the whole wait fails with ECashError after WaitLimitMs / WaitPollMs = 2000
// pauses. Once the register is idle, a further fixed wait of m_timeout follows.
void TShtrihFR::WaitKKM()
{
    int mode = 0;
    int subMode = 0;
    const auto read = [&] {
        call(QStringLiteral("GetShortECRStatus"));
        mode = get(QStringLiteral("ECRMode")).toInt();
        subMode = get(QStringLiteral("ECRAdvancedMode")).toInt();
    };
    int waited = 0;
    const auto pause = [&] {
        if (waited >= WaitLimitMs)
            throw ECashError(ECashError::noAnswer());
        m_env.delay.wait(WaitPollMs);
        waited += WaitPollMs;
        // Keep the window alive while the register prints.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };

    read();
    while (waitsInMode(mode) || subMode != IDrvFR::SubModeIdle) {
        pause();
        read();
        // A slip being printed is waited out here before the paper and slip checks below run.
        while (mode == IDrvFR::ModeSlipPrinting) {
            pause();
            read();
        }
        // If the sub-mode has not changed by the next pass, ContinuePrint is sent again.
        if (subMode == IDrvFR::SubModeAfterPaperOut) {
            setPassword();
            call(QStringLiteral("ContinuePrint"));
        }
        // The time the prompt stays open is not counted in waited, since only pause adds to it.
        if (mode == IDrvFR::ModeSlipReady) {
            m_env.prompt.info(QStringLiteral("Вставьте подкладной документ в кассу!"),
                              QStringLiteral("Указание"));
            setPassword();
            set(QStringLiteral("IsClearUnfiscalInfo"), false);
            set(QStringLiteral("InfoType"), 2);
            call(QStringLiteral("PrintSlipDocument"));
        }
    }
    m_env.delay.wait(m_timeout);
}

// Cancels the receipt and returns the step's code as a negative number; e.g. both 5 and -5 give
// -5, so it cannot be mistaken for a positive total.
qint64 TShtrihFR::abandon(int result)
{
    CancelCheck();
    return -std::abs(qint64(result));
}

// Amounts are in hundredths: for price 12345 and quantity 2, the line sends Price 123.45 and Summ1
// 246.90 and adds 24690 to total, which is returned on success. Any open receipt is cancelled
// first, so this one starts fresh.
qint64 TShtrihFR::DoPrintCheck(const SaleCheckData &check)
{
    qint64 total = 0;
    setPassword();
    CancelCheck();
    set(QStringLiteral("CheckType"), 1);

    for (int i = 0; i < check.lineCount(); ++i) {
        setPassword();
        const int quantity = check.Quantities.at(i);
        const int pack = check.Packs.at(i);
        const qint64 price = check.Prices.at(i);
        const QString code = check.Codes.at(i);
        // A marked pack (its GTIN) is registered one at a time.
        const int units = code.size() == 14 ? 1 : quantity;
        set(QStringLiteral("CheckType"), 1);
        set(QStringLiteral("Price"), price / 100.0);
        set(QStringLiteral("Department"), check.Departments.at(i));
        set(QStringLiteral("TaxValueEnabled"), false);
        set(QStringLiteral("Summ1Enabled"), true);
        set(QStringLiteral("Summ1"), double(price * quantity) / 100.0);
        set(QStringLiteral("PaymentTypeSign"), 4);
        set(QStringLiteral("PaymentItemSign"), 1);
        set(QStringLiteral("MeasureUnit"), 0);
        set(QStringLiteral("DivisionalQuantity"), pack > 1);
        // A pack above 1 registers a fraction of a pack: quantity 1 of pack 4 sends Quantity 1,
        // Numerator "1" and Denominator "4" with DivisionalQuantity set; otherwise Quantity is the
        // units count worked out above.
        if (pack < 2) {
            set(QStringLiteral("Quantity"), units);
        } else {
            set(QStringLiteral("Quantity"), 1);
            set(QStringLiteral("Numerator"), QString::number(quantity));
            set(QStringLiteral("Denominator"), QString::number(pack));
        }
        set(QStringLiteral("Tax1"), taxGroup(check.Taxes.at(i)));
        set(QStringLiteral("Tax2"), 0);
        set(QStringLiteral("Tax3"), 0);
        set(QStringLiteral("Tax4"), 0);
        set(QStringLiteral("StringForPrinting"), check.Names.at(i).left(100));
        // The barcode is sent after FNOperation even when that failed, and only then is the result
        // checked. A code of 7 characters or fewer after trimming is not sent; a longer one goes
        // as upper-case hex of its Latin-1 bytes.
        const int result = call(QStringLiteral("FNOperation"));
        const QString barcode = code.trimmed();
        if (barcode.size() > 7) {
            set(QStringLiteral("BarcodeHex"),
                QString::fromLatin1(barcode.toLatin1().toHex().toUpper()));
            call(QStringLiteral("FNSendItemBarcode"));
        }
        if (result)
            return abandon(result);
        total += price * quantity;
    }

    // Extras print inside the open receipt, and a nonzero result from any of them cancels it.
    for (const QString &extra : check.Extras) {
        if (const int result = PrintString(extra, 0, false))
            return abandon(result);
    }

    // All 16 payment sums and the rounding are zeroed, so no sum left in the component from an
    // earlier receipt is paid; then the whole total goes into the one property for the pay type.
    for (int n = 1; n <= 16; ++n)
        set(QStringLiteral("Summ%1").arg(n), 0);
    set(QStringLiteral("RoundingSumm"), 0);
    set(paymentProperty(check.PayType), double(total) / 100.0);
    for (int n = 1; n <= 6; ++n)
        set(QStringLiteral("TaxValue%1").arg(n), 0);
    set(QStringLiteral("TaxType"), taxType(m_taxSystem));
    // On success it waits m_timeout, then polls with WaitKKM before returning the total.
    if (const int result = call(QStringLiteral("FNCloseCheckEx")))
        return abandon(result);
    m_env.delay.wait(m_timeout);
    WaitKKM();
    return total;
}

// Sends Quantity and Price as given, does not cancel an open receipt first, and returns 0 on
// success or the component's ResultCode on failure.
int TShtrihFR::DoPrintReturnCheck(const ReturnCheckData &check)
{
    // ResultCode is read before CancelCheck, so the code returned is the failed step's and not the
    // cancel's.
    const auto fail = [this] {
        const int code = get(QStringLiteral("ResultCode")).toInt();
        call(QStringLiteral("CancelCheck"));
        return code;
    };
    for (int i = 0; i < check.lineCount(); ++i) {
        setPassword();
        set(QStringLiteral("Quantity"), check.Quantities.at(i));
        set(QStringLiteral("Price"), check.Prices.at(i));
        set(QStringLiteral("Department"), check.Departments.at(i));
        for (int n = 1; n <= 4; ++n)
            set(QStringLiteral("Tax%1").arg(n), 0);
        set(QStringLiteral("StringForPrinting"), check.Names.at(i));
        if (call(QStringLiteral("ReturnSale")) != 0)
            return fail();
    }
    setPassword();
    // The component keeps the payments of the last receipt: only this
    // return's payment may be left in them.
    for (int n = 1; n <= 4; ++n)
        set(QStringLiteral("Summ%1").arg(n), 0);
    set(paymentProperty(check.PayType), check.Sum);
    set(QStringLiteral("DiscountOnCheck"), 0);
    for (int n = 1; n <= 4; ++n)
        set(QStringLiteral("Tax%1").arg(n), 0);
    set(QStringLiteral("StringForPrinting"), QString());
    if (call(QStringLiteral("CloseCheck")) != 0)
        return fail();
    // WaitKKM runs only after a successful close.
    WaitKKM();
    return 0;
}
