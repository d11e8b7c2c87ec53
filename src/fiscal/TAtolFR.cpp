/*
 * Drives an Atol register through the IFprnM45 component made by the environment's component
 * factory. Each TKPObject operation sets the component's properties, calls one of its methods and
 * reads the answer from its properties. Operations that need a register mode enter it first
 * through enterMode, which also sends the cashier password. Register reads go through
 * readRegister, whose number and check type select what the property getters return next.
 * DriverConnect picks the component device on the given port and keeps it for later connects with
 * no port. Reports and receipts end with WaitKKM, which polls until the register leaves its
 * sub-mode and throws ECashError when it does not within the timeout.
 */
#include "TAtolFR.h"

#include "fiscal/Delay.h"
#include "fiscal/ECashError.h"
#include "fiscal/components/ComponentFactory.h"
#include "fiscal/components/IFprnM45.h"

#include <QCoreApplication>
#include <QHash>

#include <algorithm>
#include <cstdlib>

namespace {

// Caption rows of the register's tables.
constexpr int FirstPasswordRow = 6;
// Password captions are searched in rows 6 to 35, and an operator's name sits 83 rows after its
// password row. Departments 1 to 30 are named in rows 36 to 65, and departments 31 to 99 in rows
// 122 to 190.
constexpr int LastPasswordRow = 35;
constexpr int OperatorNameOffset = 83;
constexpr int FirstDepartmentRow = 36;
constexpr int FirstMoreDepartmentsRow = 122;
constexpr int LastMoreDepartmentsRow = 190;

} // namespace

// The component is made from its ProgId. A factory exception and a null result both end in
// ECashError, so the object never exists without a component.
TAtolFR::TAtolFR(int password, const KKMEnvironment &env) : TKPObject(password), m_env(env)
{
    try {
        m_fprn = env.components.createAs<IFprnM45>(IFprnM45::progId());
        if (m_fprn)
            m_fprn->setApplicationHandle(0); // the component's windows open over the active one
    } catch (const std::exception &) {
        m_fprn.reset();
    }
    if (!m_fprn)
        throw ECashError(ECashError::driverNotCreated());
}

TAtolFR::~TAtolFR() = default;

// Payment types 2, 3 and 4 become close types 1, 2 and 3; cash (1) and any other id become 0.
int TAtolFR::typeClose(int payType)
{
    return payType >= 2 && payType <= 4 ? payType - 1 : 0;
}

// Reads the device list as "key=value" lines with lowercased keys; a later duplicate key wins, and
// a line without a key is skipped. Returns the first index from 0 to count-1 whose "portnumberN"
// names the port, or -1 when none does or "count" is missing. A "COMn" port also matches device
// number 100n: "COM3" matches portnumber 3 and portnumber 1003.
int TAtolFR::deviceForPort(const QString &devicesSettings, const QString &port)
{
    QHash<QString, QString> values;
    for (const QString &line : devicesSettings.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            values.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }
    const QString name = port.trimmed();
    QString wide = name;
    if (wide.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        wide = QStringLiteral("COM100") + wide.mid(3);
    const int count = values.value(QStringLiteral("count")).toInt();
    for (int n = 0; n < count; ++n) {
        const QString number = values.value(QStringLiteral("portnumber%1").arg(n));
        if (number.isEmpty())
            continue;
        const QString device = QStringLiteral("COM") + number;
        if (device.compare(name, Qt::CaseInsensitive) == 0 ||
            device.compare(wide, Qt::CaseInsensitive) == 0)
            return n;
    }
    return -1;
}

void TAtolFR::setPassword()
{
    m_fprn->setPassword(QString::number(m_password));
}

// Every mode change sends the password first. The result is SetMode's code, which callers treat as
// success only when it is 0.
int TAtolFR::enterMode(int mode)
{
    setPassword();
    m_fprn->setMode(mode);
    return m_fprn->SetMode();
}

// A negative checkType keeps the check type the previous read set.
int TAtolFR::readRegister(int number, int checkType)
{
    m_fprn->setRegisterNumber(number);
    if (checkType >= 0)
        m_fprn->setCheckType(checkType);
    return m_fprn->GetRegister();
}

bool TAtolFR::DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                            int timeout)
{
    Q_UNUSED(baudRate) // the component's device settings hold the speed
    m_operator = operatorText;
    m_timeout = timeout;
    m_connected = false;
    try {
        // With an empty port, the device of the last successful connection is used again.
        int device = m_deviceIndex;
        if (!port.isEmpty()) {
            // A port no device is on is not connected to: another device
            // would print on another register.
            device = deviceForPort(m_fprn->DevicesSettings(), port);
            if (device < 0)
                return false;
        }
        m_fprn->setCurrentDeviceIndex(device);
        m_fprn->setDeviceEnabled(true);
        // Registration mode is entered, any open check cancelled, and the mode entered again. Only
        // the result code after the final read decides the connection, and the device index is
        // kept only then.
        enterMode(IFprnM45::ModeRegistration);
        CancelCheck();
        enterMode(IFprnM45::ModeRegistration);
        readRegister(24);
        m_lineLength = m_fprn->RcpCharLineLength();
        m_connected = m_fprn->ResultCode() == 0;
        if (m_connected)
            m_deviceIndex = device;
        return m_connected;
    } catch (const std::exception &e) {
        try {
            m_fprn->setDeviceEnabled(false);
        } catch (const std::exception &) {
            // The first error is the one to report.
        }
        throw ECashError(QString::fromUtf8(e.what()));
    }
}

bool TAtolFR::DriverDisconnect()
{
    m_fprn->setDeviceEnabled(false);
    return true;
}

// Mode times 100 plus the sub-mode: mode 1 with sub-mode 2 gives 102.
int TAtolFR::GetStatus()
{
    m_fprn->GetStatus();
    return m_fprn->Mode() * 100 + m_fprn->AdvancedMode();
}

int TAtolFR::ErrorCode()
{
    return m_fprn->ResultCode();
}

QString TAtolFR::ErrorCodeStr()
{
    return m_fprn->ResultDescription();
}

int TAtolFR::GetLastDoc()
{
    readRegister(51);
    const int number = m_fprn->DocNumber();
    if (number != 0)
        return number;
    // No receipt in the fiscal drive yet: the document before the next one.
    readRegister(19, 1);
    return m_fprn->DocNumber() - 1;
}

int TAtolFR::GetLastCheck()
{
    readRegister(19, 1);
    return m_fprn->CheckNumber();
}

// Date and time come from read 17 with check type 1, but GetDateKKM and GetTimeKKM each make their
// own read, so the two values can come from different moments.
QDate TAtolFR::GetDateKKM()
{
    readRegister(17, 1);
    return QDate(m_fprn->Year(), m_fprn->Month(), m_fprn->Day());
}

QTime TAtolFR::GetTimeKKM()
{
    readRegister(17, 1);
    return QTime(m_fprn->Hour(), m_fprn->Minute(), m_fprn->Second());
}

double TAtolFR::GetSmenaSumm()
{
    m_fprn->GetSumm();
    return m_fprn->Summ();
}

// Unlike GetSmenaSumm, this sends the password and answers -1 when GetSumm fails.
double TAtolFR::GetNalInKKM()
{
    setPassword();
    if (m_fprn->GetSumm() != 0)
        return -1;
    return m_fprn->Summ();
}

double TAtolFR::GetSumRegistration()
{
    readRegister(1, 1);
    return m_fprn->Summ();
}

double TAtolFR::GetSumVozvrat()
{
    readRegister(1, 2);
    return m_fprn->Summ();
}

double TAtolFR::GetCachIncomeSum()
{
    readRegister(4);
    return m_fprn->Summ();
}

double TAtolFR::GetCachOutcomeSum()
{
    readRegister(5);
    return m_fprn->Summ();
}

// The serial number is read only after a 700 ms wait on the environment's delay; GetEKLZNumber
// waits 500 ms the same way.
QString TAtolFR::GetKKMNumber()
{
    readRegister(22);
    m_env.delay.wait(700);
    return m_fprn->SerialNumber();
}

QString TAtolFR::GetEKLZNumber()
{
    readRegister(28);
    m_env.delay.wait(500);
    return m_fprn->SerialNumber();
}

QString TAtolFR::GetNumFN()
{
    readRegister(47);
    return m_fprn->SerialNumber();
}

QString TAtolFR::GetFPD()
{
    readRegister(51);
    return m_fprn->FiscalSign();
}

QString TAtolFR::GetINNKKM()
{
    setPassword();
    m_fprn->GetStatus();
    m_env.delay.wait(100);
    return m_fprn->INN();
}

// Empty when GetCaption answers anything but 0, so a failed read and an empty caption look alike
// to callers.
QString TAtolFR::caption(int row)
{
    m_fprn->setCaptionPurpose(row);
    return m_fprn->GetCaption() == 0 ? m_fprn->Caption() : QString();
}

// Rows are scanned from the last down, so when several rows hold the password, the highest one
// wins: a match in row 6 reads the name from row 89. Empty when programming mode is refused or no
// row matches.
QString TAtolFR::GetNameOp()
{
    if (enterMode(IFprnM45::ModeProgramming) != 0)
        return QString();
    const QString password = QString::number(m_password);
    for (int row = LastPasswordRow; row >= FirstPasswordRow; --row) {
        if (caption(row) == password)
            return caption(row + OperatorNameOffset);
    }
    return QString();
}

// Lines "1=name" to "30=name" come from rows 36 to 65, joined by "\n". Rows 122 to 190 add
// departments 31 to 99 only when rows 122 and 123 differ, with row 122 giving "31=". Empty when
// programming mode is refused.
QString TAtolFR::GetListDepartments()
{
    if (enterMode(IFprnM45::ModeProgramming) != 0)
        return QString();
    QStringList lines;
    for (int d = 1; d <= 30; ++d)
        lines << QStringLiteral("%1=%2").arg(d).arg(caption(FirstDepartmentRow + d - 1));
    // Registers with more departments name them from row 122 on.
    if (caption(FirstMoreDepartmentsRow) != caption(FirstMoreDepartmentsRow + 1)) {
        for (int row = FirstMoreDepartmentsRow; row <= LastMoreDepartmentsRow; ++row)
            lines << QStringLiteral("%1=%2")
                         .arg(row - FirstMoreDepartmentsRow + 31)
                         .arg(caption(row));
    }
    return lines.join(QLatin1Char('\n'));
}

bool TAtolFR::SessionIsOpened()
{
    readRegister(18);
    return m_fprn->SessionOpened();
}

// Only a ShiftExpired answer to entering registration counts, and the mode is reset afterwards
// whatever the result.
bool TAtolFR::Check24()
{
    const int result = enterMode(IFprnM45::ModeRegistration);
    m_fprn->ResetMode();
    return result == IFprnM45::ShiftExpired;
}

bool TAtolFR::CheckIsOpen()
{
    m_fprn->GetStatus();
    return m_fprn->CheckState() != 0;
}

// Like GetINNKKM and ControlPaperIsPresent, this sends the password, reads the status and waits
// 100 ms before reading the flag.
bool TAtolFR::CheckPaperIsPresent()
{
    setPassword();
    m_fprn->GetStatus();
    m_env.delay.wait(100);
    return m_fprn->CheckPaperPresent();
}

bool TAtolFR::ControlPaperIsPresent()
{
    setPassword();
    m_fprn->GetStatus();
    m_env.delay.wait(100);
    return m_fprn->ControlPaperIsPresent();
}

bool TAtolFR::CancelCheck()
{
    // CheckState holds what the last GetStatus read.
    m_fprn->GetStatus();
    if (m_fprn->CheckState() != 0)
        m_fprn->CancelCheck();
    // Always true, whether or not a check was open or its cancel succeeded.
    return true;
}

void TAtolFR::XOtchet()
{
    // An X report is type 2 and SectionOtchet uses type 7 in the same mode. A refused mode or
    // report ends quietly, without waiting.
    if (enterMode(IFprnM45::ModeXReport) != 0)
        return;
    m_fprn->setReportType(2);
    if (m_fprn->Report() == 0)
        WaitKKM();
}

void TAtolFR::ZOtchet()
{
    // The Z report silently does nothing when an open check cannot be cancelled, no shift is open,
    // or Z mode is refused; it waits only once the report is accepted.
    m_fprn->GetStatus();
    if (m_fprn->CheckState() != 0 && m_fprn->CancelCheck() != 0)
        return;
    // With no open shift there is nothing to close.
    if (!m_fprn->SessionOpened())
        return;
    if (enterMode(IFprnM45::ModeZReport) != 0)
        return;
    m_fprn->setReportType(1);
    if (m_fprn->Report() == 0)
        WaitKKM();
}

void TAtolFR::SectionOtchet()
{
    if (enterMode(IFprnM45::ModeXReport) != 0)
        return;
    m_fprn->setReportType(7);
    if (m_fprn->Report() == 0)
        WaitKKM();
}

void TAtolFR::OpenSmena()
{
    // The operator text is written as attribute 1021 before the shift is opened.
    m_fprn->setAttrValue(m_operator);
    m_fprn->setAttrNumber(1021);
    m_fprn->WriteAttribute();
    m_fprn->OpenSession();
}

void TAtolFR::PrintHeader()
{
    m_fprn->PrintHeader();
}

// The register has no paper feed of its own: the header (cliché) is printed
// instead, whatever the count.
void TAtolFR::FeedDoc(int lines)
{
    Q_UNUSED(lines)
    setPassword();
    m_fprn->PrintHeader();
}

int TAtolFR::PrintString(const QString &text, quint8 alignment, bool wide)
{
    Q_UNUSED(wide)
    m_fprn->setTextWrap(1);
    // Alignment 1 pads the text on the left with spaces to RightAlignWidth, and a longer text is
    // not cut; any other alignment prints the text as given.
    m_fprn->setCaption(alignment == 1 ? text.rightJustified(RightAlignWidth, QLatin1Char(' '))
                                      : text);
    return m_fprn->PrintString();
}

void TAtolFR::CutCheck(int cutType)
{
    // Type 1 cuts fully and type 2 partly; any other type cuts nothing.
    if (cutType == 1)
        m_fprn->FullCut();
    else if (cutType == 2)
        m_fprn->PartialCut();
}

void TAtolFR::OpenDrawer()
{
    m_fprn->OpenDrawer();
}

// Returns false without touching the cash when registration mode is refused, and true only when
// the component answers 0.
bool TAtolFR::CachIncome(double amount)
{
    if (enterMode(IFprnM45::ModeRegistration) != 0)
        return false;
    m_fprn->setSumm(amount);
    return m_fprn->CashIncome() == 0;
}

bool TAtolFR::CachOutcome(double amount)
{
    if (enterMode(IFprnM45::ModeRegistration) != 0)
        return false;
    m_fprn->setSumm(amount);
    return m_fprn->CashOutcome() == 0;
}

// The register takes cash in and out only in the registration mode, and a
// report or a table read may have left it in another one.
void TAtolFR::cashCurr(Decimal<4> amount, bool income)
{
    // Unlike CachIncome, the mode and cash results are not checked here, and nothing is returned.
    enterMode(IFprnM45::ModeRegistration);
    m_fprn->setSumm(Money::from(amount).toDouble());
    if (income)
        m_fprn->CashIncome();
    else
        m_fprn->CashOutcome();
}

void TAtolFR::CachIncomeCurr(Decimal<4> amount)
{
    cashCurr(amount, true);
}

void TAtolFR::CachOutcomeCurr(Decimal<4> amount)
{
    cashCurr(amount, false);
}

void TAtolFR::Beep()
{
    // Three 200 ms tones, rising from 500 to 2500.
    for (const int frequency : {500, 1500, 2500}) {
        m_fprn->setFrequency(frequency);
        m_fprn->setDuration(200);
        m_fprn->Sound();
    }
}

void TAtolFR::WaitKKM()
{
    m_fprn->GetStatus();
    int waited = 0;
    // Polls every WaitPollMs until the sub-mode is 0. The limit is the larger of the connect
    // timeout and MinWaitMs, so a short timeout such as the default 50 ms cannot end the wait
    // before MinWaitMs; the error comes only while the register is still busy past that limit.
    while (m_fprn->AdvancedMode() != 0) {
        m_env.delay.wait(WaitPollMs);
        // Keep the window alive while the register prints.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
        waited += WaitPollMs;
        m_fprn->GetStatus();
        if (m_fprn->AdvancedMode() != 0 && waited > std::max(m_timeout, MinWaitMs))
            throw ECashError(ECashError::noAnswer());
    }
}

void TAtolFR::ShowProperties()
{
    m_fprn->ShowProperties();
}

qint64 TAtolFR::DoPrintCheck(const SaleCheckData &check)
{
    // A failure comes back as the component's code made negative whatever its sign, so an error 3
    // returns -3; success returns the kopeck total.
    if (const int result = enterMode(IFprnM45::ModeRegistration))
        return -std::abs(qint64(result));
    // The operator goes in as attribute 1021 with ": " before it, and buffering is on for the
    // whole check.
    m_fprn->setAttrValue(QStringLiteral(": ") + m_operator);
    m_fprn->setAttrNumber(1021);
    m_fprn->WriteAttribute();
    m_fprn->setBufferingMode(true);

    qint64 total = 0;
    for (int i = 0; i < check.lineCount(); ++i) {
        m_fprn->setTextWrap(2);
        m_fprn->setAdvancedRegistration(false);
        m_fprn->setName(check.Names.at(i));
        m_fprn->setQuantity(check.Quantities.at(i));
        // The check holds kopecks and the component takes rubles: 15050 is sent as 150.5.
        m_fprn->setPrice(check.Prices.at(i) / 100.0);
        m_fprn->setDepartment(check.Departments.at(i));
        m_fprn->setBufferingMode(true);
        m_fprn->setTaxTypeNumber(0);
        // A refused line cancels the whole check, so no partial receipt stays open.
        if (const int result = m_fprn->Registration()) {
            CancelCheck();
            return -std::abs(qint64(result));
        }
        // Summed in 64 bits as price times quantity in kopecks: a price of 15050 with a quantity
        // of 2 adds 30100.
        total += qint64(check.Prices.at(i)) * check.Quantities.at(i);
    }
    // Every Extras entry, "email=" ones included, is printed as a plain text line after the items.
    for (const QString &extra : check.Extras)
        PrintString(extra, 0, false);

    m_fprn->setTypeClose(typeClose(check.PayType));
    int result = 0;
    // Money compared to the kopeck: the real numbers are not exact.
    if (Money::fromDouble(check.Tendered) != Money::fromDouble(check.TotalSum)) {
        // Tendering 200 for a total of 150.50 closes through Delivery with 200; an exact payment
        // closes through CloseCheck.
        m_fprn->setSumm(check.Tendered);
        result = m_fprn->Delivery();
    } else {
        result = m_fprn->CloseCheck();
    }
    if (result) {
        CancelCheck();
        return -std::abs(qint64(result));
    }
    // Waits for printing only after a successful close, and WaitKKM can still throw.
    WaitKKM();
    return total;
}

int TAtolFR::DoPrintReturnCheck(const ReturnCheckData &check)
{
    // Unlike the sale, a failure returns the component's code itself, and success returns 0.
    if (const int result = enterMode(IFprnM45::ModeRegistration))
        return result;
    Money total;
    for (int i = 0; i < check.lineCount(); ++i) {
        m_fprn->setName(check.Names.at(i));
        // Return prices are already in rubles and quantities may be fractional, so both go to the
        // component as given.
        m_fprn->setPrice(check.Prices.at(i));
        m_fprn->setQuantity(check.Quantities.at(i));
        m_fprn->setTaxTypeNumber(0);
        m_fprn->setDepartment(check.Departments.at(i));
        if (const int result = m_fprn->Return()) {
            CancelCheck();
            return result;
        }
        // The lines' total is summed in Money, price times quantity to the kopeck.
        total +=
            Money::fromDouble(check.Prices.at(i)).mul(Quantity::fromDouble(check.Quantities.at(i)));
    }
    m_fprn->setTypeClose(typeClose(check.PayType));
    int result = 0;
    // When the summed lines differ from Sum, the check closes through Delivery with Sum; when they
    // match, it closes through CloseCheck.
    if (total != Money::fromDouble(check.Sum)) {
        m_fprn->setSumm(check.Sum);
        result = m_fprn->Delivery();
    } else {
        result = m_fprn->CloseCheck();
    }
    if (result) {
        CancelCheck();
        return result;
    }
    WaitKKM();
    return 0;
}
