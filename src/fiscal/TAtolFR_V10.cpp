/*
 * Drives an Atol register through the version 10 component. Parameters are named by constant
 * names, which the component resolves to numbers through k; set or setTag fills them, and a
 * command or query then runs on what was set. A query sets a data type, runs, and leaves result
 * parameters, so each read must follow its own query with no other command between. Receipts go
 * login, open, register, pay, close, then waitDocumentClosed and a print check. The constructor
 * throws ECashError when the component cannot be created, and the destructor closes the port.
 */
#include "TAtolFR_V10.h"

#include "common/Clock.h"
#include "common/ProgramFolder.h"
#include "common/Prompt.h"
#include "fiscal/Delay.h"
#include "fiscal/ECashError.h"
#include "fiscal/components/ComponentFactory.h"
#include "fiscal/components/IFptr10.h"

#include <QDir>
#include <QSaveFile>

TAtolFR_V10::TAtolFR_V10(int password, const KKMEnvironment &env, const QString &programFolder)
    : TKPObject(password), m_env(env),
      m_folder(programFolder.isEmpty() ? ProgramFolder::path() : programFolder),
      m_fptr(env.components.createAs<IFptr10>(IFptr10::progId()))
{
    if (!m_fptr)
        throw ECashError(ECashError::driverNotCreated());
}

TAtolFR_V10::~TAtolFR_V10()
{
    try {
        // Exceptions are swallowed here so that destroying the driver never throws.
        DriverDisconnect();
    } catch (const std::exception &) {
        // A link lost already: the component lets the port go with itself.
    }
}

bool TAtolFR_V10::DriverDisconnect()
{
    if (m_fptr && m_fptr->isOpened())
        m_fptr->close();
    // Reset even when nothing was open, so the object reads as disconnected afterwards.
    m_connected = false;
    return true;
}

int TAtolFR_V10::k(const char *name) const
{
    // Each call asks the component for the number behind a name; nothing is cached here.
    return m_fptr->constant(QString::fromLatin1(name));
}

void TAtolFR_V10::set(const char *name, const QVariant &value)
{
    m_fptr->setParam(k(name), value);
}

void TAtolFR_V10::setTag(int tag, const QVariant &value)
{
    m_fptr->setParam(tag, value);
}

int TAtolFR_V10::query(const char *dataType)
{
    set("LIBFPTR_PARAM_DATA_TYPE", k(dataType));
    return m_fptr->queryData();
}

int TAtolFR_V10::fnQuery(const char *dataType)
{
    set("LIBFPTR_PARAM_FN_DATA_TYPE", k(dataType));
    return m_fptr->fnQueryData();
}

int TAtolFR_V10::paymentType(int payType) const
{
    // Pay types 1 to 4 map to cash, electronic, prepaid and credit; any other id maps to the
    // "other" type.
    switch (payType) {
    case 1:
        return k("LIBFPTR_PT_CASH");
    case 2:
        return k("LIBFPTR_PT_ELECTRONICALLY");
    case 3:
        return k("LIBFPTR_PT_PREPAID");
    case 4:
        return k("LIBFPTR_PT_CREDIT");
    default:
        return k("LIBFPTR_PT_OTHER");
    }
}

QString TAtolFR_V10::modelPrefix(int model)
{
    // Unknown model numbers get a generic prefix; GetNameKKM appends the model name and firmware
    // version to it.
    switch (model) {
    case 57:
        return QStringLiteral("ATOL 25Ф. Модель - ");
    case 61:
        return QStringLiteral("ATOL 30Ф. Модель - ");
    case 62:
        return QStringLiteral("ATOL 55Ф. Модель - ");
    case 63:
        return QStringLiteral("ATOL 22Ф. Модель - ");
    case 64:
        return QStringLiteral("ATOL 52Ф. Модель - ");
    case 67:
        return QStringLiteral("ATOL 11Ф. Модель - ");
    case 69:
        return QStringLiteral("ATOL 77Ф. Модель - ");
    case 72:
        return QStringLiteral("ATOL 90Ф. Модель - ");
    case 75:
        return QStringLiteral("ATOL 60Ф. Модель - ");
    case 76:
        return QStringLiteral("ATOL Казначей ФА. Модель - ");
    case 77:
        return QStringLiteral("ATOL 42ФС. Модель - ");
    case 78:
        return QStringLiteral("ATOL 15Ф. Модель - ");
    case 80:
        return QStringLiteral("ATOL 50Ф. Модель - ");
    case 81:
        return QStringLiteral("ATOL 20Ф. Модель - ");
    case 82:
        return QStringLiteral("ATOL 91Ф. Модель - ");
    case 84:
        return QStringLiteral("ATOL 92Ф. Модель - ");
    case 86:
        return QStringLiteral("ATOL Сигма 10. Модель - ");
    case 87:
        return QStringLiteral("ATOL 27Ф. Модель - ");
    case 90:
        return QStringLiteral("ATOL Сигма 7Ф. Модель - ");
    case 91:
        return QStringLiteral("ATOL Сигма 8Ф. Модель - ");
    case 93:
        return QStringLiteral("ATOL 1Ф. Модель - ");
    case 500:
        return QStringLiteral("ATOL Auto. Модель - ");
    default:
        return QStringLiteral("Неизвестная ККМ. Модель - ");
    }
}

QString TAtolFR_V10::eanNomenclature(const QString &ean)
{
    // Anything that is not exactly 13 decimal digits yields an empty string, which callers treat
    // as "no nomenclature".
    if (ean.size() != 13)
        return QString();
    for (const QChar c : ean) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    }
    // An EAN-13 value is below 16^12, so 12 upper-case hex digits always hold it; they are
    // zero-padded and put after the fixed prefix.
    const QString digits = QStringLiteral("450D") +
                           QString::number(ean.toULongLong(), 16).toUpper().rightJustified(12, '0');
    QString pairs;
    // Splits the 16 characters into 8 space-separated byte pairs with a trailing space. For
    // example, "0000000000255" gives "45 0D 00 00 00 00 00 FF ".
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2)
        pairs += digits.mid(i, 2) + QLatin1Char(' ');
    return pairs;
}

bool TAtolFR_V10::DriverConnect(const QString &port, int baudRate, const QString &operatorText,
                                int timeout)
{
    m_operator = operatorText;
    m_timeout = timeout;
    m_connected = false;
    // The settings take effect only through applySingleSettings, so they must all be set before
    // open.
    m_fptr->setSingleSetting(k("LIBFPTR_SETTING_MODEL"),
                             QString::number(k("LIBFPTR_MODEL_ATOL_AUTO")));
    m_fptr->setSingleSetting(k("LIBFPTR_SETTING_PORT"), QString::number(k("LIBFPTR_PORT_COM")));
    m_fptr->setSingleSetting(k("LIBFPTR_SETTING_COM_FILE"), port);
    m_fptr->setSingleSetting(k("LIBFPTR_SETTING_BAUDRATE"), QString::number(baudRate));
    m_fptr->applySingleSettings();
    try {
        m_fptr->open();
        m_connected = m_fptr->isOpened();
    } catch (const std::exception &) {
        throw ECashError(ECashError::driverNotCreated());
    }
    return m_connected;
}

int TAtolFR_V10::GetStatus()
{
    m_fptr->GetStatus();
    // Packs both modes into one number. For example, mode 2 with advanced mode 3 gives 203.
    return m_fptr->Mode() * 100 + m_fptr->AdvancedMode();
}

int TAtolFR_V10::ErrorCode()
{
    return m_fptr->errorCode();
}

QString TAtolFR_V10::ErrorCodeStr()
{
    return m_fptr->errorDescription();
}

int TAtolFR_V10::GetLastDoc()
{
    // GetLastDoc and GetLastCheck each run their own query, because the parameter read reflects
    // only the most recent query.
    query("LIBFPTR_DT_RECEIPT_STATE");
    return m_fptr->getParamInt(k("LIBFPTR_PARAM_DOCUMENT_NUMBER"));
}

int TAtolFR_V10::GetLastCheck()
{
    query("LIBFPTR_DT_RECEIPT_STATE");
    return m_fptr->getParamInt(k("LIBFPTR_PARAM_RECEIPT_NUMBER"));
}

QTime TAtolFR_V10::GetTimeKKM()
{
    query("LIBFPTR_DT_DATE_TIME");
    const QTime t = m_fptr->getParamDateTime(k("LIBFPTR_PARAM_DATE_TIME")).time();
    // Rebuilds the time without milliseconds.
    return QTime(t.hour(), t.minute(), t.second());
}

QDate TAtolFR_V10::GetDateKKM()
{
    query("LIBFPTR_DT_DATE_TIME");
    return m_fptr->getParamDateTime(k("LIBFPTR_PARAM_DATE_TIME")).date();
}

QString TAtolFR_V10::GetKKMNumber()
{
    query("LIBFPTR_DT_STATUS");
    return m_fptr->getParamString(k("LIBFPTR_PARAM_SERIAL_NUMBER"));
}

QString TAtolFR_V10::GetNumFN()
{
    fnQuery("LIBFPTR_FNDT_FN_INFO");
    return m_fptr->getParamString(k("LIBFPTR_PARAM_SERIAL_NUMBER"));
}

QString TAtolFR_V10::GetFPD()
{
    fnQuery("LIBFPTR_FNDT_LAST_RECEIPT");
    return m_fptr->getParamString(k("LIBFPTR_PARAM_FISCAL_SIGN"));
}

QString TAtolFR_V10::GetNameKKM()
{
    query("LIBFPTR_DT_MODEL_INFO");
    const int model = m_fptr->getParamInt(k("LIBFPTR_PARAM_MODEL"));
    const QString name = m_fptr->getParamString(k("LIBFPTR_PARAM_MODEL_NAME"));
    const QString version = m_fptr->getParamString(k("LIBFPTR_PARAM_UNIT_VERSION"));
    return modelPrefix(model) + name + QStringLiteral(". ПО ") + version;
}

bool TAtolFR_V10::SessionIsOpened()
{
    query("LIBFPTR_DT_SHIFT_STATE");
    // The shift counts as open only in the opened state. An expired shift reads false here and
    // true in Check24.
    return m_fptr->getParamInt(k("LIBFPTR_PARAM_SHIFT_STATE")) == k("LIBFPTR_SS_OPENED");
}

bool TAtolFR_V10::Check24()
{
    query("LIBFPTR_DT_SHIFT_STATE");
    return m_fptr->getParamInt(k("LIBFPTR_PARAM_SHIFT_STATE")) == k("LIBFPTR_SS_EXPIRED");
}

// A receipt is open when the register answers that its document is not closed.
bool TAtolFR_V10::CheckIsOpen()
{
    // If the check command itself fails, the receipt is reported as not open.
    return m_fptr->checkDocumentClosed() == 0 &&
           !m_fptr->getParamBool(k("LIBFPTR_PARAM_DOCUMENT_CLOSED"));
}

// Paper is missing only when the last command failed for the lack of it.
bool TAtolFR_V10::CheckPaperIsPresent()
{
    return m_fptr->errorCode() != k("LIBFPTR_ERROR_NO_PAPER");
}

// Each call sets the data, payment and receipt types afresh before its query, so calls can be
// chained in any order.
Money TAtolFR_V10::paymentSum(const char *paymentType, const char *receiptType)
{
    set("LIBFPTR_PARAM_DATA_TYPE", k("LIBFPTR_DT_PAYMENT_SUM"));
    set("LIBFPTR_PARAM_PAYMENT_TYPE", k(paymentType));
    set("LIBFPTR_PARAM_RECEIPT_TYPE", k(receiptType));
    m_fptr->queryData();
    return Money::fromDouble(m_fptr->getParamDouble(k("LIBFPTR_PARAM_SUM")));
}

double TAtolFR_V10::GetSmenaSumm()
{
    const Money sells = paymentSum("LIBFPTR_PT_CASH", "LIBFPTR_RT_SELL");
    const Money returns = paymentSum("LIBFPTR_PT_CASH", "LIBFPTR_RT_SELL_RETURN");
    // Cash sells minus cash returns. For example, 1500.00 sold and 200.00 returned gives 1300.00.
    return (sells - returns).toDouble();
}

double TAtolFR_V10::GetSumRegistration()
{
    // Net cash plus net electronic payments, each sells minus returns, summed in Money before
    // converting to double.
    const Money cash = paymentSum("LIBFPTR_PT_CASH", "LIBFPTR_RT_SELL") -
                       paymentSum("LIBFPTR_PT_CASH", "LIBFPTR_RT_SELL_RETURN");
    const Money card = paymentSum("LIBFPTR_PT_ELECTRONICALLY", "LIBFPTR_RT_SELL") -
                       paymentSum("LIBFPTR_PT_ELECTRONICALLY", "LIBFPTR_RT_SELL_RETURN");
    return (cash + card).toDouble();
}

double TAtolFR_V10::GetNalInKKM()
{
    // Only cash sells; returns are not subtracted here.
    return paymentSum("LIBFPTR_PT_CASH", "LIBFPTR_RT_SELL").toDouble();
}

// The returns of the shift as the fiscal drive counts them.
double TAtolFR_V10::GetSumVozvrat()
{
    set("LIBFPTR_PARAM_FN_DATA_TYPE", k("LIBFPTR_FNDT_TOTALS"));
    set("LIBFPTR_PARAM_RECEIPT_TYPE", k("LIBFPTR_RT_SELL_RETURN"));
    set("LIBFPTR_PARAM_FN_COUNTERS_TYPE", k("LIBFPTR_FNCT_SHIFT"));
    m_fptr->fnQueryData();
    const Money cash =
        Money::fromDouble(m_fptr->getParamDouble(k("LIBFPTR_PARAM_PAYMENTS_SUM_CASH")));
    const Money card =
        Money::fromDouble(m_fptr->getParamDouble(k("LIBFPTR_PARAM_PAYMENTS_SUM_ELECTRONICALLY")));
    return (cash + card).toDouble();
}

double TAtolFR_V10::GetCachIncomeSum()
{
    query("LIBFPTR_DT_CASHIN_SUM");
    return m_fptr->getParamDouble(k("LIBFPTR_PARAM_SUM"));
}

double TAtolFR_V10::GetCachOutcomeSum()
{
    query("LIBFPTR_DT_CASHOUT_SUM");
    return m_fptr->getParamDouble(k("LIBFPTR_PARAM_SUM"));
}

QString TAtolFR_V10::GetKKMParams()
{
    // One registration query fills every tag read below. The lambdas only read parameters, so
    // their order does not matter.
    fnQuery("LIBFPTR_FNDT_REG_INFO");
    const auto number = [this](const char *caption, int tag) {
        return QString::fromUtf8(caption) + QString::number(m_fptr->getParamInt(tag));
    };
    const auto flag = [this](const char *caption, int tag) {
        return QString::fromUtf8(caption) +
               (m_fptr->getParamBool(tag) ? QStringLiteral("Да") : QStringLiteral("Нет"));
    };
    const auto text = [this](const char *caption, int tag) {
        return QString::fromUtf8(caption) + m_fptr->getParamString(tag);
    };
    const QStringList lines = {
        number("Система налогообложения - ", 1062),
        number("Признак агента - ", 1057),
        number("Версия ФФД - ", 1209),
        flag("Признак автоматического режима - ", 1001),
        flag("Признак автономного режима - ", 1002),
        flag("Признак шифрования - ", 1056),
        flag("Признак ККТ для расчетов в сети Интернет - ", 1108),
        flag("Признак расчетов за услуги - ", 1109),
        flag("Признак АС БСО - ", 1110),
        flag("Признак проведения лотерей - ", 1126),
        flag("Признак проведения азартных игр - ", 1193),
        flag("Признак подакцизного товара - ", 1207),
        flag("Признак установки принтера в автомате - ", 1221),
        text("Адрес сайта ФНС - ", 1060),
        text("ИНН организации - ", 1018),
        text("Название организации - ", 1048),
        text("E-mail организации - ", 1117),
        text("Адрес места расчетов - ", 1187),
        text("Регистрационный номер устройства - ", 1037),
        text("Номер автомата - ", 1036),
        text("ИНН ОФД - ", 1017),
        text("Название ОФД - ", 1046),
    };
    // One caption and value per line, with no trailing newline.
    return lines.join(QLatin1Char('\n'));
}

bool TAtolFR_V10::CachIncome(double amount)
{
    set("LIBFPTR_PARAM_SUM", amount);
    // True only when the component reports code 0; the Curr variants below ignore the result.
    return m_fptr->cashIncome() == 0;
}

bool TAtolFR_V10::CachOutcome(double amount)
{
    set("LIBFPTR_PARAM_SUM", amount);
    return m_fptr->cashOutcome() == 0;
}

void TAtolFR_V10::CachIncomeCurr(Decimal<4> amount)
{
    set("LIBFPTR_PARAM_SUM", QVariant::fromValue(amount));
    m_fptr->cashIncome();
}

void TAtolFR_V10::CachOutcomeCurr(Decimal<4> amount)
{
    set("LIBFPTR_PARAM_SUM", QVariant::fromValue(amount));
    m_fptr->cashOutcome();
}

void TAtolFR_V10::OpenSmena()
{
    setTag(1021, m_operator);
    m_fptr->operatorLogin();
    m_fptr->openShift();
    m_fptr->checkDocumentClosed();
}

void TAtolFR_V10::XOtchet()
{
    set("LIBFPTR_PARAM_REPORT_TYPE", k("LIBFPTR_RT_X"));
    m_fptr->report();
    WaitKKM();
}

void TAtolFR_V10::ZOtchet()
{
    // The operator name is sent with a leading space for the closing report only.
    setTag(1021, QLatin1Char(' ') + m_operator);
    m_fptr->operatorLogin();
    set("LIBFPTR_PARAM_REPORT_TYPE", k("LIBFPTR_RT_CLOSE_SHIFT"));
    m_fptr->report();
    // Waits on nothing: the result of the closed-document check is not read.
    m_fptr->checkDocumentClosed();
}

void TAtolFR_V10::SectionOtchet()
{
    set("LIBFPTR_PARAM_REPORT_TYPE", k("LIBFPTR_RT_DEPARTMENTS"));
    m_fptr->report();
    WaitKKM();
}

int TAtolFR_V10::PrintString(const QString &text, quint8 alignment, bool wide)
{
    // Alignments 0, 1 and 2 are left, right and centre; any other value sets no alignment before
    // the text is printed.
    switch (alignment) {
    case 0:
        set("LIBFPTR_PARAM_ALIGNMENT", k("LIBFPTR_ALIGNMENT_LEFT"));
        break;
    case 1:
        set("LIBFPTR_PARAM_ALIGNMENT", k("LIBFPTR_ALIGNMENT_RIGHT"));
        break;
    case 2:
        set("LIBFPTR_PARAM_ALIGNMENT", k("LIBFPTR_ALIGNMENT_CENTER"));
        break;
    default:
        break;
    }
    set("LIBFPTR_PARAM_TEXT", text);
    return m_fptr->printText();
}

void TAtolFR_V10::FeedDoc(int lines)
{
    // Feeds by printing empty lines; zero or a negative count prints nothing.
    for (int i = 0; i < lines; ++i)
        PrintString(QString(), 0, false);
}

void TAtolFR_V10::PrintHeader()
{
    m_fptr->printCliche();
}

void TAtolFR_V10::CutCheck(int cutType)
{
    // Cuts without using cutType.
    m_fptr->cut();
}

bool TAtolFR_V10::CancelCheck()
{
    m_fptr->cancelReceipt();
    return false;
}

void TAtolFR_V10::OpenDrawer()
{
    m_fptr->openDrawer();
}

void TAtolFR_V10::Beep()
{
    // Plays three rising tones of 200 each, one command per tone.
    for (int frequency : {500, 1500, 2500}) {
        set("LIBFPTR_PARAM_FREQUENCY", frequency);
        set("LIBFPTR_PARAM_DURATION", 200);
        m_fptr->beep();
    }
}

void TAtolFR_V10::EndWork()
{
    Beep();
}

void TAtolFR_V10::WaitKKM()
{
    // Passes a fixed 100 to the environment's delay rather than polling the register.
    m_env.delay.wait(100);
}

void TAtolFR_V10::ShowProperties()
{
    // Settings are saved only when the dialog returns 0. QSaveFile replaces the file in one step
    // on commit, and a failed open, write or commit shows a warning with the path.
    if (m_fptr->showProperties(k("LIBFPTR_GUI_PARENT_NATIVE"), 0) != 0)
        return;
    const QString path = QDir(m_folder).filePath(QString::fromLatin1(SettingsFileName));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_fptr->getSettings().toUtf8()) < 0 ||
        !file.commit())
        m_env.prompt.warning(QStringLiteral("Не удалось сохранить настройки ККМ в файл ") + path);
}

void TAtolFR_V10::waitDocumentClosed()
{
    // Repeats until the check succeeds, warning with the component's description after each
    // failure. It does not return while the register keeps failing.
    while (m_fptr->checkDocumentClosed() != 0)
        m_env.prompt.warning(m_fptr->errorDescription());
}

// Returns 0 on success, the failing step's code after cancelling, or -1 when the register does not
// confirm the document as closed.
int TAtolFR_V10::DoPrintReturnCheck(const ReturnCheckData &check)
{
    setTag(1021, m_operator);
    m_fptr->operatorLogin();

    set("LIBFPTR_PARAM_RECEIPT_TYPE", k("LIBFPTR_RT_SELL_RETURN"));
    // Lines must not land in a receipt left open by someone else.
    if (const int opened = m_fptr->openReceipt()) {
        CancelCheck();
        return opened;
    }

    Money sum;
    for (int i = 0; i < check.lineCount(); ++i) {
        set("LIBFPTR_PARAM_COMMODITY_NAME", check.Names.at(i));
        set("LIBFPTR_PARAM_PRICE", check.Prices.at(i));
        set("LIBFPTR_PARAM_QUANTITY", check.Quantities.at(i));
        set("LIBFPTR_PARAM_DEPARTMENT", check.Departments.at(i));
        set("LIBFPTR_PARAM_TAX_TYPE", k("LIBFPTR_TAX_NO"));
        // A line's EAN adds tag 1162 only when it is 13 digits, as eanNomenclature requires.
        const QString nomenclature = eanNomenclature(check.ean(i));
        if (!nomenclature.isEmpty())
            m_fptr->setParamStrHex(1162, nomenclature);
        if (const int result = m_fptr->registration()) {
            CancelCheck();
            return result;
        }
        // The payment sum accumulates in Money and Quantity rather than doubles, so it matches the
        // registered lines.
        sum +=
            Money::fromDouble(check.Prices.at(i)).mul(Quantity::fromDouble(check.Quantities.at(i)));
    }

    set("LIBFPTR_PARAM_PAYMENT_TYPE", paymentType(check.PayType));
    set("LIBFPTR_PARAM_PAYMENT_SUM", sum.toDouble());
    if (const int result = m_fptr->payment()) {
        CancelCheck();
        return result;
    }
    if (const int result = m_fptr->closeReceipt()) {
        CancelCheck();
        return result;
    }

    // Once the register confirms the document, its state decides: a failed
    // first confirmation does not make a closed return a failure.
    waitDocumentClosed();
    if (!m_fptr->getParamBool(k("LIBFPTR_PARAM_DOCUMENT_CLOSED"))) {
        m_fptr->cancelReceipt();
        return -1;
    }
    if (!m_fptr->getParamBool(k("LIBFPTR_PARAM_DOCUMENT_PRINTED"))) {
        // Unlike the sale receipt, printing is retried until it succeeds; each failure shows a
        // warning with no way to cancel.
        while (m_fptr->continuePrint() != 0)
            m_env.prompt.warning(QStringLiteral("Не удалось напечатать документ (Ошибка \"") +
                                 m_fptr->errorDescription() +
                                 QStringLiteral("\"). Устраните неполадку и повторите."));
    }
    WaitKKM();
    return 0;
}
