/*
 * Simulates a cash register behind the Fptr10 driver interface: the caller sets input parameters,
 * calls a method and reads the output parameters, as with the real driver. Every public method
 * goes through run(). run() clears the outputs, refuses when the connection is closed, throws when
 * the link-lost setting is on, and lets a one-shot failure queued in m_failNext replace the body.
 * After the call it clears the inputs, so parameters last for one call only. A receipt is built in
 * m_receipt call by call (openReceipt, registration, payment, closeReceipt) or from one JSON task
 * in processJson. Both paths end in fiscalise(), which books the receipt into m_state, writes a
 * journal document and saves the state file. Marking-code checks keep their own list, and the
 * accepted codes are used up by the next fiscalised receipt.
 */
#include "Fptr10Sim.h"

#include "common/Clock.h"
#include "common/CodePage.h"
#include "fiscal/components/ComponentError.h"
#include "fiscal/components/ComponentFactory.h"
#include "fiscal/components/Fptr10Constants.h"
#include "fiscal/sim/SimFiles.h"
#include "fiscal/sim/SimRegistration.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

using namespace Fptr10;
using State = Fptr10SimState;

namespace {

// Parameter ids in 1000..2999 count as fiscal tags, and utilFormTlv packs only these.
constexpr int FirstTag = 1000;
constexpr int LastTag = 2999;
// Type code of a medicine in a nomenclature code (tag 1162).
constexpr quint16 MedicineNomenclature = 0x0003;

bool isTag(int id)
{
    return id >= FirstTag && id <= LastTag;
}

// Accepts a payment type as a JSON number, a numeric string or one of five names; a name's
// position in the list is its number, so "cash" is 0 and "other" is 4.
std::optional<int> paymentFromJson(const QJsonValue &v)
{
    static const QStringList names = {QStringLiteral("cash"), QStringLiteral("electronically"),
                                      QStringLiteral("prepaid"), QStringLiteral("credit"),
                                      QStringLiteral("other")};
    int n = -1;
    if (v.isDouble()) {
        // toInt(-1) gives -1 for a number that is not an integer, so 3.5 is rejected below.
        n = v.toInt(-1);
    } else if (v.isString()) {
        bool isNumber = false;
        n = v.toString().toInt(&isNumber);
        if (!isNumber)
            n = int(names.indexOf(v.toString()));
    }
    // Only 0..9 pass, and an unknown name (index -1) gives no value; a type at or above
    // State::PaymentKinds is folded into LIBFPTR_PT_OTHER.
    if (n < 0 || n > 9)
        return std::nullopt;
    // Types 5..9 are the register's other payment kinds.
    return n < State::PaymentKinds ? n : int(LIBFPTR_PT_OTHER);
}

// Maps the driver's tax constants to the names used in the journal and in JSON tasks; any other
// type gives an empty text, which doRegistration rejects as an invalid parameter.
QString taxName(int type)
{
    switch (type) {
    case LIBFPTR_TAX_NO:
        return QStringLiteral("none");
    case LIBFPTR_TAX_VAT0:
        return QStringLiteral("vat0");
    case LIBFPTR_TAX_VAT10:
        return QStringLiteral("vat10");
    case LIBFPTR_TAX_VAT20:
        return QStringLiteral("vat20");
    default:
        return QString();
    }
}

// Used to check parameter 1055 in doOpenReceipt: a type not listed here gives an empty text and
// the receipt is refused.
QString taxationName(int type)
{
    switch (type) {
    case LIBFPTR_TT_OSN:
        return QStringLiteral("osn");
    case LIBFPTR_TT_USN_INCOME:
        return QStringLiteral("usnIncome");
    case LIBFPTR_TT_USN_INCOME_OUTCOME:
        return QStringLiteral("usnIncomeOutcome");
    case LIBFPTR_TT_ENVD:
        return QStringLiteral("envd");
    default:
        return QString();
    }
}

// Converts a parameter value of any accepted type to Money; an invalid QVariant or unparseable
// text gives no value, which callers report as a missing parameter.
std::optional<Money> moneyOf(const QVariant &v)
{
    if (!v.isValid())
        return std::nullopt;
    // The custom types are matched by exact type first, because the switch below only knows the
    // built-in type ids.
    if (v.metaType() == QMetaType::fromType<Decimal<4>>())
        return Money::from(v.value<Decimal<4>>());
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Money::fromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Money::fromInt(v.toLongLong());
    // Any other type, strings included, is parsed as text, such as "12.50".
    default: {
        bool ok = false;
        const Money m = Money::fromString(v.toString(), &ok);
        return ok ? std::optional<Money>(m) : std::nullopt;
    }
    }
}

std::optional<Quantity> quantityOf(const QVariant &v)
{
    if (!v.isValid())
        return std::nullopt;
    if (v.metaType() == QMetaType::fromType<Decimal<4>>())
        return v.value<Decimal<4>>();
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return Quantity::fromDouble(v.toDouble());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return Quantity::fromInt(v.toLongLong());
    default: {
        bool ok = false;
        const Quantity q = Quantity::fromString(v.toString(), &ok);
        return ok ? std::optional<Quantity>(q) : std::nullopt;
    }
    }
}

// The tag and the length are each two bytes, low byte first, followed by the value; tag 1008 with
// 3 value bytes starts F0 03 03 00.
QByteArray tlv(int tag, const QByteArray &value)
{
    QByteArray out;
    out.append(char(tag & 0xFF)).append(char((tag >> 8) & 0xFF));
    out.append(char(value.size() & 0xFF)).append(char((value.size() >> 8) & 0xFF));
    return out + value;
}

// Byte arrays pass through, a bool becomes one byte, an int becomes four bytes low first (5 gives
// 05 00 00 00), and any other value becomes its text in code page 866.
QByteArray tagBytes(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.metaType().id() == QMetaType::Bool)
        return QByteArray(1, v.toBool() ? 1 : 0);
    if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::UInt) {
        const quint32 n = v.toUInt();
        QByteArray out;
        for (int i = 0; i < 4; ++i)
            out.append(char((n >> (8 * i)) & 0xFF));
        return out;
    }
    return CodePage::toCp866(v.toString());
}

// The tags of a TLV as texts; false when the bytes are not a TLV.
bool parseTlv(const QByteArray &bytes, QJsonObject *out)
{
    qsizetype p = 0;
    while (p < bytes.size()) {
        // A cut-off header or a length running past the end makes the whole value invalid; an
        // empty byte array is a valid TLV with no tags.
        if (p + 4 > bytes.size())
            return false;
        const int tag = quint8(bytes[p]) | (quint8(bytes[p + 1]) << 8);
        const int len = quint8(bytes[p + 2]) | (quint8(bytes[p + 3]) << 8);
        p += 4;
        if (p + len > bytes.size())
            return false;
        // Each value is read as CP866 text under its tag number as the key, so a repeated tag
        // keeps its last value.
        out->insert(QString::number(tag), CodePage::fromCp866(bytes.mid(p, len)));
        p += len;
    }
    return true;
}

// Accepts only a proper fraction "n/d" with 0 < n < d: "1/2" passes, while "2/2", "0/3", "3/2" and
// "1/1" fail.
bool isFractionText(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]+)/([0-9]+)$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return false;
    const qlonglong n = m.captured(1).toLongLong();
    const qlonglong d = m.captured(2).toLongLong();
    return n > 0 && d > 1 && n < d;
}

} // namespace

// Construction

Fptr10Sim::Fptr10Sim(const Clock &clock, const QString &folder, PropertiesEditor editor)
    : m_clock(clock), m_folder(folder), m_editor(std::move(editor)),
      m_settings(SimFiles::loadSettings<Fptr10SimSettings>(folder)), m_journal(folder),
      m_printer(clock)
{
    // A missing state file, or one that is not a JSON object, leaves the default state.
    if (const auto data = SimFiles::read(folder, Fptr10SimState::FileName)) {
        const QJsonDocument doc = QJsonDocument::fromJson(*data);
        if (doc.isObject())
            m_state = Fptr10SimState::fromJson(doc.object());
    }
    // The error text holds the "no error" description before the first call.
    m_errorDescription = describe(LIBFPTR_OK);
}

void Fptr10Sim::registerIn(ComponentFactory &factory, const Clock &clock, const QString &folder,
                           PropertiesEditor editor)
{
    registerSimulator<Fptr10Sim>(factory, clock, folder, std::move(editor));
}

// Codes not listed here all share the "unknown error" text.
QString Fptr10Sim::describe(int code)
{
    switch (code) {
    case LIBFPTR_OK:
        return QStringLiteral("Ошибок нет");
    case LIBFPTR_ERROR_CONNECTION_DISABLED:
        return QStringLiteral("Соединение с ККТ не установлено");
    case LIBFPTR_ERROR_NO_CONNECTION:
        return QStringLiteral("Нет связи с ККТ");
    case LIBFPTR_ERROR_PORT_NOT_AVAILABLE:
        return QStringLiteral("Порт недоступен");
    case LIBFPTR_ERROR_NO_PAPER:
        return QStringLiteral("Нет бумаги");
    case LIBFPTR_ERROR_PRINTER_FAULT:
        return QStringLiteral("Ошибка печатающего устройства");
    case LIBFPTR_ERROR_INVALID_PARAM:
        return QStringLiteral("Неверное значение параметра");
    case LIBFPTR_ERROR_NO_REQUIRED_PARAM:
        return QStringLiteral("Не указан обязательный параметр");
    case LIBFPTR_ERROR_NOT_SUPPORTED:
        return QStringLiteral("Не поддерживается");
    case LIBFPTR_ERROR_DENIED_IN_CLOSED_SHIFT:
        return QStringLiteral("Смена закрыта - операция невозможна");
    case LIBFPTR_ERROR_DENIED_IN_OPENED_SHIFT:
        return QStringLiteral("Смена открыта - операция невозможна");
    case LIBFPTR_ERROR_SHIFT_EXPIRED:
        return QStringLiteral("Смена превысила 24 часа");
    case LIBFPTR_ERROR_DENIED_IN_CLOSED_RECEIPT:
        return QStringLiteral("Чек закрыт - операция невозможна");
    case LIBFPTR_ERROR_DENIED_IN_OPENED_RECEIPT:
        return QStringLiteral("Чек открыт - операция невозможна");
    case LIBFPTR_ERROR_EMPTY_RECEIPT:
        return QStringLiteral("Чек не содержит позиций");
    case LIBFPTR_ERROR_NOT_ENOUGH_PAYMENT:
        return QStringLiteral("Сумма оплаты меньше суммы чека");
    case LIBFPTR_ERROR_CASHLESS_OVERPAYMENT:
        return QStringLiteral("Сумма безналичной оплаты больше суммы чека");
    case LIBFPTR_ERROR_NOT_ENOUGH_CASH:
        return QStringLiteral("Недостаточно наличных в денежном ящике");
    case LIBFPTR_ERROR_INVALID_JSON:
        return QStringLiteral("Ошибка разбора JSON-задания");
    case LIBFPTR_ERROR_JSON_TOTALS_MISMATCH:
        return QStringLiteral("Суммы в задании не сходятся");
    case LIBFPTR_ERROR_MARKING_CODE_NOT_CHECKED:
        return QStringLiteral("Код маркировки не проверен");
    case LIBFPTR_ERROR_MARKING_VALIDATION_IN_PROGRESS:
        return QStringLiteral("Проверка кода маркировки уже выполняется");
    case LIBFPTR_ERROR_MARKING_VALIDATION_NOT_STARTED:
        return QStringLiteral("Проверка кода маркировки не начата");
    case LIBFPTR_ERROR_MARKING_VALIDATION_NOT_READY:
        return QStringLiteral("Проверка кода маркировки не завершена");
    case LIBFPTR_ERROR_NO_DATA:
        return QStringLiteral("Запрошенные данные отсутствуют");
    case LIBFPTR_ERROR_CANCELLED_BY_USER:
        return QStringLiteral("Отменено пользователем");
    default:
        return QStringLiteral("Неизвестная ошибка");
    }
}

// Parameters

void Fptr10Sim::setParam(int id, const QVariant &value)
{
    // Inputs are appended, never replaced: input() reads the latest value for an id, and run()
    // clears the whole list after each call.
    m_input.append({id, value, true});
}

void Fptr10Sim::setNonPrintableParam(int id, const QVariant &value)
{
    m_input.append({id, value, false});
}

void Fptr10Sim::setParamStrHex(int id, const QString &hex)
{
    // QByteArray::fromHex skips characters that are not hex digits.
    m_input.append({id, QByteArray::fromHex(hex.toLatin1()), true});
}

void Fptr10Sim::setNonPrintableParamStrHex(int id, const QString &hex)
{
    m_input.append({id, QByteArray::fromHex(hex.toLatin1()), false});
}

// Settings wait here until applySingleSettings; until then the connection settings do not change.
void Fptr10Sim::setSingleSetting(int id, const QString &value)
{
    m_pendingSettings.insert(id, value);
}

int Fptr10Sim::applySingleSettings()
{
    return run(QStringLiteral("applySingleSettings"), false, [this] {
        static const QHash<int, QString> keys = {
            {LIBFPTR_SETTING_MODEL, QStringLiteral("Model")},
            {LIBFPTR_SETTING_PORT, QStringLiteral("Port")},
            {LIBFPTR_SETTING_COM_FILE, QStringLiteral("ComFile")},
            {LIBFPTR_SETTING_BAUDRATE, QStringLiteral("BaudRate")},
        };
        // The pending batch is taken and emptied first, so a rejected batch is dropped as a whole
        // and is not retried by the next call.
        const QHash<int, QString> pending = std::exchange(m_pendingSettings, {});
        for (auto it = pending.constBegin(); it != pending.constEnd(); ++it) {
            // One unknown setting id rejects the batch before anything is applied, so no part of a
            // mixed batch takes effect.
            if (!keys.contains(it.key()))
                return fail(LIBFPTR_ERROR_INVALID_PARAM, QString::number(it.key()));
        }
        for (auto it = pending.constBegin(); it != pending.constEnd(); ++it)
            m_settings.connection.insert(keys.value(it.key()), it.value());
        return ok();
    });
}

// Searches from the end so that the value set last for an id wins.
const Fptr10Sim::Input *Fptr10Sim::input(int id) const
{
    for (qsizetype i = m_input.size() - 1; i >= 0; --i) {
        if (m_input.at(i).id == id)
            return &m_input.at(i);
    }
    return nullptr;
}

// A value that does not convert to int, such as the text "abc", counts as absent.
std::optional<int> Fptr10Sim::intIn(int id) const
{
    const Input *in = input(id);
    if (!in)
        return std::nullopt;
    bool isNumber = false;
    const int n = in->value.toInt(&isNumber);
    return isNumber ? std::optional<int>(n) : std::nullopt;
}

std::optional<Money> Fptr10Sim::moneyIn(int id) const
{
    const Input *in = input(id);
    return in ? moneyOf(in->value) : std::nullopt;
}

std::optional<Quantity> Fptr10Sim::quantityIn(int id) const
{
    const Input *in = input(id);
    return in ? quantityOf(in->value) : std::nullopt;
}

QString Fptr10Sim::stringIn(int id) const
{
    const Input *in = input(id);
    return in ? in->value.toString() : QString();
}

QByteArray Fptr10Sim::bytesIn(int id) const
{
    const Input *in = input(id);
    return in ? tagBytes(in->value) : QByteArray();
}

// An output the last call did not set reads as 0, false or empty, because run() clears all outputs
// at the start of every call.
int Fptr10Sim::getParamInt(int id)
{
    return m_output.value(id).toInt();
}

// Money outputs are stored as Money and converted only when read.
double Fptr10Sim::getParamDouble(int id)
{
    const QVariant v = m_output.value(id);
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toDouble();
    return v.toDouble();
}

bool Fptr10Sim::getParamBool(int id)
{
    return m_output.value(id).toBool();
}

QString Fptr10Sim::getParamString(int id)
{
    const QVariant v = m_output.value(id);
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString();
    return v.toString();
}

// Gives the bytes as upper-case hex separated by spaces, such as "F0 03 03 00".
QString Fptr10Sim::getParamStringHex(int id)
{
    return QString::fromLatin1(tagBytes(m_output.value(id)).toHex(' ').toUpper());
}

QDateTime Fptr10Sim::getParamDateTime(int id)
{
    return m_output.value(id).toDateTime();
}

// Framing

int Fptr10Sim::run(const QString &method, bool needsConnection, const std::function<int()> &body)
{
    // The previous call's outputs are dropped before anything else, even when this call fails.
    m_output.clear();
    int code = 0;
    // With the link lost on an open connection, the error is recorded first so the exception
    // carries its text. The inputs are cleared here because the throw skips the clearing below.
    if (needsConnection && m_opened && m_settings.linkLost) {
        m_input.clear();
        fail(LIBFPTR_ERROR_NO_CONNECTION);
        throw ComponentError(m_errorDescription);
    }
    // A closed connection takes precedence over a queued failure, which stays queued until a call
    // gets this far.
    if (needsConnection && !m_opened)
        code = fail(LIBFPTR_ERROR_CONNECTION_DISABLED);
    else if (m_failNext.contains(method))
        code = fail(m_failNext.take(method));
    else
        code = body();
    // Inputs are cleared after every call, so the caller must set the parameters again for the
    // next method.
    m_input.clear();
    return code;
}

int Fptr10Sim::ok()
{
    m_errorCode = LIBFPTR_OK;
    m_errorDescription = describe(LIBFPTR_OK);
    return LIBFPTR_OK;
}

// Records the code and its description, plus ": detail" when a detail is given, e.g. "Неверное
// значение параметра: 1055". It returns the code so a body can return fail(...) directly.
int Fptr10Sim::fail(int code, const QString &detail)
{
    m_errorCode = code;
    m_errorDescription = describe(code);
    if (!detail.isEmpty())
        m_errorDescription += QStringLiteral(": ") + detail;
    return code;
}

// Connection

int Fptr10Sim::open()
{
    return run(QStringLiteral("open"), false, [this] {
        // A second open on an open connection succeeds without looking at the port settings or the
        // failure settings again.
        if (m_opened)
            return ok();
        const QString port = m_settings.connection.value(QStringLiteral("ComFile"));
        // PortFailure::Raise throws with the port in the text, while Refuse returns the error code
        // below.
        if (m_settings.portFailure == Fptr10SimSettings::PortFailure::Raise) {
            fail(LIBFPTR_ERROR_PORT_NOT_AVAILABLE, port);
            throw ComponentError(m_errorDescription);
        }
        // Only the COM port type is simulated: any other Port setting, or an empty ComFile, is
        // refused.
        const bool comPort = m_settings.connection.value(QStringLiteral("Port")) ==
                             QString::number(LIBFPTR_PORT_COM);
        if (m_settings.portFailure == Fptr10SimSettings::PortFailure::Refuse || !comPort ||
            port.isEmpty())
            return fail(LIBFPTR_ERROR_PORT_NOT_AVAILABLE, port);
        // Another component (or another program) has the port.
        if (!m_port.open(port))
            return fail(LIBFPTR_ERROR_PORT_NOT_AVAILABLE, port);
        m_opened = true;
        return ok();
    });
}

int Fptr10Sim::close()
{
    return run(QStringLiteral("close"), false, [this] {
        m_opened = false;
        m_port.close();
        return ok();
    });
}

int Fptr10Sim::GetStatus()
{
    return run(QStringLiteral("GetStatus"), true, [this] {
        // m_mode is 1 while a receipt is open and 0 otherwise; m_advancedMode is 2 while a
        // document is unprinted, the paper is out or the printer is busy.
        m_mode = m_receipt ? 1 : 0;
        m_advancedMode = (m_unprinted || m_settings.noPaper || m_printer.busy()) ? 2 : 0;
        return ok();
    });
}

// Queries

int Fptr10Sim::shiftState() const
{
    if (!m_state.shiftOpened)
        return LIBFPTR_SS_CLOSED;
    // A shift open more than 24 hours counts as expired: one opened at 09:00 expires after 09:00
    // on the next day.
    if (m_state.shiftOpenedAt.secsTo(m_clock.now()) > 24 * 3600)
        return LIBFPTR_SS_EXPIRED;
    return LIBFPTR_SS_OPENED;
}

int Fptr10Sim::queryData()
{
    return run(QStringLiteral("queryData"), true, [this] { return doQueryData(); });
}

int Fptr10Sim::doQueryData()
{
    const std::optional<int> type = intIn(LIBFPTR_PARAM_DATA_TYPE);
    if (!type)
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM, QStringLiteral("LIBFPTR_PARAM_DATA_TYPE"));
    switch (*type) {
    case LIBFPTR_DT_STATUS:
        put(LIBFPTR_PARAM_SERIAL_NUMBER, m_settings.serialNumber);
        put(LIBFPTR_PARAM_MODEL, m_settings.model);
        put(LIBFPTR_PARAM_SHIFT_STATE, shiftState());
        put(LIBFPTR_PARAM_SHIFT_NUMBER, m_state.shiftNumber);
        put(LIBFPTR_PARAM_DOCUMENT_NUMBER, m_state.documentNumber);
        put(LIBFPTR_PARAM_RECEIPT_NUMBER, m_state.receiptNumber);
        put(LIBFPTR_PARAM_RECEIPT_PAPER_PRESENT, !m_settings.noPaper);
        put(LIBFPTR_PARAM_DATE_TIME, m_clock.now());
        return ok();
    case LIBFPTR_DT_RECEIPT_STATE:
        put(LIBFPTR_PARAM_RECEIPT_TYPE,
            m_receipt
                ? (m_receipt->kind == State::SellReturn ? LIBFPTR_RT_SELL_RETURN : LIBFPTR_RT_SELL)
                : LIBFPTR_RT_CLOSED);
        put(LIBFPTR_PARAM_RECEIPT_NUMBER, m_state.receiptNumber);
        put(LIBFPTR_PARAM_DOCUMENT_NUMBER, m_state.documentNumber);
        // The receipt sum is 0 when no receipt is open.
        put(LIBFPTR_PARAM_RECEIPT_SUM, (m_receipt ? m_receipt->total() : Money()).toDouble());
        return ok();
    case LIBFPTR_DT_DATE_TIME:
        put(LIBFPTR_PARAM_DATE_TIME, m_clock.now());
        return ok();
    case LIBFPTR_DT_MODEL_INFO:
        put(LIBFPTR_PARAM_MODEL, m_settings.model);
        put(LIBFPTR_PARAM_MODEL_NAME, m_settings.modelName);
        put(LIBFPTR_PARAM_UNIT_VERSION, m_settings.firmware);
        return ok();
    case LIBFPTR_DT_SHIFT_STATE:
        put(LIBFPTR_PARAM_SHIFT_STATE, shiftState());
        put(LIBFPTR_PARAM_SHIFT_NUMBER, m_state.shiftNumber);
        // For an open shift the date-time output is the moment the shift expires, 24 hours after
        // it opened.
        if (m_state.shiftOpened)
            put(LIBFPTR_PARAM_DATE_TIME, m_state.shiftOpenedAt.addSecs(24 * 3600));
        return ok();
    case LIBFPTR_DT_PAYMENT_SUM: {
        const std::optional<int> pay = intIn(LIBFPTR_PARAM_PAYMENT_TYPE);
        const std::optional<int> rt = intIn(LIBFPTR_PARAM_RECEIPT_TYPE);
        if (!pay || !rt)
            return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM);
        // The payment type must index the state's payment table, and only sell and sell-return
        // receipts have totals.
        if (*pay < 0 || *pay >= State::PaymentKinds ||
            (*rt != LIBFPTR_RT_SELL && *rt != LIBFPTR_RT_SELL_RETURN))
            return fail(LIBFPTR_ERROR_INVALID_PARAM);
        const int kind = *rt == LIBFPTR_RT_SELL ? State::Sell : State::SellReturn;
        put(LIBFPTR_PARAM_SUM, m_state.shift.payments[kind][*pay].toDouble());
        return ok();
    }
    case LIBFPTR_DT_CASHIN_SUM:
        put(LIBFPTR_PARAM_SUM, m_state.cashIn.toDouble());
        return ok();
    case LIBFPTR_DT_CASHOUT_SUM:
        put(LIBFPTR_PARAM_SUM, m_state.cashOut.toDouble());
        return ok();
    case LIBFPTR_DT_CASH_SUM:
        put(LIBFPTR_PARAM_SUM, m_state.drawer.toDouble());
        return ok();
    default:
        return fail(LIBFPTR_ERROR_NOT_SUPPORTED, QString::number(*type));
    }
}

int Fptr10Sim::fnQueryData()
{
    return run(QStringLiteral("fnQueryData"), true, [this] { return doFnQueryData(); });
}

int Fptr10Sim::doFnQueryData()
{
    const std::optional<int> type = intIn(LIBFPTR_PARAM_FN_DATA_TYPE);
    if (!type)
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM, QStringLiteral("LIBFPTR_PARAM_FN_DATA_TYPE"));
    switch (*type) {
    case LIBFPTR_FNDT_FN_INFO:
        put(LIBFPTR_PARAM_SERIAL_NUMBER, m_settings.fnSerialNumber);
        return ok();
    case LIBFPTR_FNDT_LAST_RECEIPT: {
        // Stays NO_DATA until the first receipt has been booked.
        if (!m_state.hasLastReceipt)
            return fail(LIBFPTR_ERROR_NO_DATA);
        const State::LastReceipt &l = m_state.lastReceipt;
        put(LIBFPTR_PARAM_DOCUMENT_NUMBER, l.documentNumber);
        put(LIBFPTR_PARAM_RECEIPT_NUMBER, l.receiptNumber);
        put(LIBFPTR_PARAM_FISCAL_SIGN, l.fiscalSign);
        put(LIBFPTR_PARAM_RECEIPT_SUM, l.sum.toDouble());
        put(LIBFPTR_PARAM_RECEIPT_TYPE,
            l.kind == State::SellReturn ? LIBFPTR_RT_SELL_RETURN : LIBFPTR_RT_SELL);
        put(LIBFPTR_PARAM_DATE_TIME, l.time);
        return ok();
    }
    case LIBFPTR_FNDT_TOTALS: {
        const std::optional<int> rt = intIn(LIBFPTR_PARAM_RECEIPT_TYPE);
        const std::optional<int> counters = intIn(LIBFPTR_PARAM_FN_COUNTERS_TYPE);
        if (!rt || !counters)
            return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM);
        if ((*rt != LIBFPTR_RT_SELL && *rt != LIBFPTR_RT_SELL_RETURN) ||
            (*counters != LIBFPTR_FNCT_SHIFT && *counters != LIBFPTR_FNCT_NON_NULLABLE))
            return fail(LIBFPTR_ERROR_INVALID_PARAM);
        // Shift counters hold the current shift only, while the non-nullable counters cover every
        // shift.
        const State::Totals &t =
            *counters == LIBFPTR_FNCT_SHIFT ? m_state.shift : m_state.nonNullable;
        const int kind = *rt == LIBFPTR_RT_SELL ? State::Sell : State::SellReturn;
        put(LIBFPTR_PARAM_PAYMENTS_SUM_CASH, t.payments[kind][State::Cash].toDouble());
        put(LIBFPTR_PARAM_PAYMENTS_SUM_ELECTRONICALLY,
            t.payments[kind][State::Electronically].toDouble());
        put(LIBFPTR_PARAM_RECEIPTS_COUNT, t.receipts[kind]);
        put(LIBFPTR_PARAM_SUM, t.receiptsSum(State::ReceiptKind(kind)).toDouble());
        return ok();
    }
    // The registration answer puts tag numbers as output ids; the organisation and OFD fields come
    // from the settings, and the rest are fixed values.
    case LIBFPTR_FNDT_REG_INFO:
        put(1062, 1); // taxation systems: the general one
        put(1057, 0);
        put(1209, 4); // format 1.2
        // These ten tags are all reported as false.
        for (int tag : {1001, 1002, 1056, 1108, 1109, 1110, 1126, 1193, 1207, 1221})
            put(tag, false);
        put(1060, QStringLiteral("www.nalog.gov.ru"));
        put(1018, m_settings.organizationInn);
        put(1048, m_settings.organizationName);
        put(1117, m_settings.organizationEmail);
        put(1187, m_settings.address);
        put(1037, m_settings.registrationNumber);
        put(1036, QString());
        put(1017, m_settings.ofdInn);
        put(1046, m_settings.ofdName);
        return ok();
    default:
        return fail(LIBFPTR_ERROR_NOT_SUPPORTED, QString::number(*type));
    }
}

// Shift, reports, cash

QJsonObject Fptr10Sim::document(const QString &kind) const
{
    // Common header of every journal document (kind, current time, shift number, operator);
    // callers add their own fields.
    return QJsonObject{
        {QStringLiteral("kind"), kind},
        {QStringLiteral("time"), m_clock.now().toString(Qt::ISODate)},
        {QStringLiteral("shiftNumber"), m_state.shiftNumber},
        {QStringLiteral("operator"), m_operator},
    };
}

// Every journal document is also passed to the simulated printer with the print time from the
// settings.
void Fptr10Sim::write(const QJsonObject &document)
{
    m_journal.append(document);
    m_printer.print(m_settings.printMs);
}

void Fptr10Sim::saveState() const
{
    SimFiles::save(m_folder, Fptr10SimState::FileName,
                   QJsonDocument(m_state.toJson()).toJson(QJsonDocument::Indented));
}

// The shift and document numbers each advance by one and receipt numbering restarts: after shift 4
// and document 120, the new shift is 5 and its opening document is 121.
void Fptr10Sim::openShiftDocument()
{
    m_state.closeShift();
    ++m_state.shiftNumber;
    ++m_state.documentNumber;
    m_state.receiptNumber = 0;
    m_state.shiftOpened = true;
    m_state.shiftOpenedAt = m_clock.now();
    QJsonObject doc = document(QStringLiteral("openShift"));
    doc.insert(QStringLiteral("documentNumber"), m_state.documentNumber);
    // The shift-opening document is signed with a zero sum.
    doc.insert(QStringLiteral("fiscalSign"), fiscalSign(m_state.documentNumber, Money()));
    write(doc);
    // The state is saved at once, so a restarted simulator sees the open shift.
    saveState();
}

// The shift a document is printed in: an expired one refuses, a closed one
// opens by itself as on the real register.
int Fptr10Sim::checkCanPrintInShift() const
{
    // The checks run in this order and the first match wins: an open receipt, then an expired
    // shift, then no paper. Callers test the result as a condition, so the success value must be
    // zero.
    if (m_receipt)
        return LIBFPTR_ERROR_DENIED_IN_OPENED_RECEIPT;
    if (shiftState() == LIBFPTR_SS_EXPIRED)
        return LIBFPTR_ERROR_SHIFT_EXPIRED;
    if (m_settings.noPaper)
        return LIBFPTR_ERROR_NO_PAPER;
    return LIBFPTR_OK;
}

int Fptr10Sim::operatorLogin()
{
    return run(QStringLiteral("operatorLogin"), true, [this] {
        // Parameter 1021 must hold a non-blank name, which is kept for every later document.
        const QString name = stringIn(1021);
        if (name.trimmed().isEmpty())
            return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM, QStringLiteral("1021"));
        m_operator = name;
        return ok();
    });
}

int Fptr10Sim::openShift()
{
    return run(QStringLiteral("openShift"), true, [this] {
        // The operator from 1021 is taken even when the call then fails.
        if (has(1021))
            m_operator = stringIn(1021);
        if (m_receipt)
            return fail(LIBFPTR_ERROR_DENIED_IN_OPENED_RECEIPT);
        const int state = shiftState();
        if (state == LIBFPTR_SS_OPENED)
            return fail(LIBFPTR_ERROR_DENIED_IN_OPENED_SHIFT);
        if (state == LIBFPTR_SS_EXPIRED)
            return fail(LIBFPTR_ERROR_SHIFT_EXPIRED);
        if (m_settings.noPaper)
            return fail(LIBFPTR_ERROR_NO_PAPER);
        openShiftDocument();
        return ok();
    });
}

int Fptr10Sim::report()
{
    return run(QStringLiteral("report"), true, [this] { return doReport(); });
}

int Fptr10Sim::doReport()
{
    const std::optional<int> type = intIn(LIBFPTR_PARAM_REPORT_TYPE);
    if (!type)
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM, QStringLiteral("LIBFPTR_PARAM_REPORT_TYPE"));
    // Only the X report, the Z report and the department report exist here; any other type is
    // refused before the operator is changed.
    if (*type != LIBFPTR_RT_X && *type != LIBFPTR_RT_CLOSE_SHIFT && *type != LIBFPTR_RT_DEPARTMENTS)
        return fail(LIBFPTR_ERROR_NOT_SUPPORTED, QString::number(*type));
    if (has(1021))
        m_operator = stringIn(1021);
    if (m_receipt)
        return fail(LIBFPTR_ERROR_DENIED_IN_OPENED_RECEIPT);
    // Only a Z report needs an open shift, and an expired shift can still be closed; X and
    // department reports also print in a closed shift.
    if (*type == LIBFPTR_RT_CLOSE_SHIFT && shiftState() == LIBFPTR_SS_CLOSED)
        return fail(LIBFPTR_ERROR_DENIED_IN_CLOSED_SHIFT);
    if (m_settings.noPaper)
        return fail(LIBFPTR_ERROR_NO_PAPER);

    if (*type == LIBFPTR_RT_DEPARTMENTS) {
        QJsonObject departments;
        // Departments with sales or returns are merged, sorted and deduplicated: sales in 1 and 3
        // and returns in 3 give 1 and 3. A side with nothing in a department shows a default
        // Money.
        QList<int> numbers = m_state.departmentSells.keys() + m_state.departmentReturns.keys();
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        for (int n : numbers) {
            departments.insert(
                QString::number(n),
                QJsonObject{
                    {QStringLiteral("sell"), m_state.departmentSells.value(n).toString()},
                    {QStringLiteral("sellReturn"), m_state.departmentReturns.value(n).toString()},
                });
        }
        QJsonObject doc = document(QStringLiteral("departmentsReport"));
        doc.insert(QStringLiteral("departments"), departments);
        write(doc);
        // A department report takes no document number and does not save the state.
        return ok();
    }

    const bool z = *type == LIBFPTR_RT_CLOSE_SHIFT;
    QJsonObject doc = document(z ? QStringLiteral("closeShift") : QStringLiteral("xReport"));
    doc.insert(QStringLiteral("totals"), m_state.shift.journalJson());
    doc.insert(QStringLiteral("cashIn"), m_state.cashIn.toString());
    doc.insert(QStringLiteral("cashOut"), m_state.cashOut.toString());
    doc.insert(QStringLiteral("drawer"), m_state.drawer.toString());
    // Only a Z report takes a document number and fiscal sign. Its totals are written above before
    // closeShift(), so the document shows the shift being closed.
    if (z) {
        ++m_state.documentNumber;
        doc.insert(QStringLiteral("documentNumber"), m_state.documentNumber);
        doc.insert(QStringLiteral("fiscalSign"), fiscalSign(m_state.documentNumber, Money()));
        m_state.closeShift();
    }
    write(doc);
    if (z)
        saveState();
    return ok();
}

int Fptr10Sim::cashIncome()
{
    return run(QStringLiteral("cashIncome"), true, [this] { return doCash(true); });
}

int Fptr10Sim::cashOutcome()
{
    return run(QStringLiteral("cashOutcome"), true, [this] { return doCash(false); });
}

int Fptr10Sim::doCash(bool income)
{
    const std::optional<Money> sum = moneyIn(LIBFPTR_PARAM_SUM);
    if (!sum)
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM, QStringLiteral("LIBFPTR_PARAM_SUM"));
    // A zero or negative sum is rejected.
    if (*sum <= Money())
        return fail(LIBFPTR_ERROR_INVALID_PARAM, QStringLiteral("LIBFPTR_PARAM_SUM"));
    if (const int code = checkCanPrintInShift())
        return fail(code);
    // A cash-out larger than the drawer is refused: with 100 in the drawer, taking out 150 fails.
    if (!income && *sum > m_state.drawer)
        return fail(LIBFPTR_ERROR_NOT_ENOUGH_CASH);
    // A closed shift is opened first and writes its own document before the cash document.
    if (shiftState() == LIBFPTR_SS_CLOSED)
        openShiftDocument();
    if (income) {
        m_state.cashIn += *sum;
        m_state.drawer += *sum;
    } else {
        m_state.cashOut += *sum;
        m_state.drawer -= *sum;
    }
    QJsonObject doc = document(income ? QStringLiteral("cashIn") : QStringLiteral("cashOut"));
    doc.insert(QStringLiteral("sum"), sum->toString());
    write(doc);
    saveState();
    return ok();
}

int Fptr10Sim::printText()
{
    return run(QStringLiteral("printText"), true, [this] {
        if (m_settings.noPaper)
            return fail(LIBFPTR_ERROR_NO_PAPER);
        const QString text = stringIn(LIBFPTR_PARAM_TEXT);
        // Inside an open receipt the text is stored with the receipt and is not printed as a
        // document of its own; the alignment is then ignored.
        if (m_receipt) {
            m_receipt->texts << text;
            return ok();
        }
        // A missing or unknown alignment prints on the left.
        const int align = intIn(LIBFPTR_PARAM_ALIGNMENT).value_or(LIBFPTR_ALIGNMENT_LEFT);
        QJsonObject doc = document(QStringLiteral("text"));
        doc.insert(QStringLiteral("text"), text);
        doc.insert(QStringLiteral("alignment"),
                   align == LIBFPTR_ALIGNMENT_RIGHT    ? QStringLiteral("right")
                   : align == LIBFPTR_ALIGNMENT_CENTER ? QStringLiteral("center")
                                                       : QStringLiteral("left"));
        write(doc);
        return ok();
    });
}

int Fptr10Sim::printCliche()
{
    return run(QStringLiteral("printCliche"), true, [this] {
        if (m_settings.noPaper)
            return fail(LIBFPTR_ERROR_NO_PAPER);
        write(document(QStringLiteral("cliche")));
        return ok();
    });
}

int Fptr10Sim::cut()
{
    return run(QStringLiteral("cut"), true, [this] { return ok(); });
}

int Fptr10Sim::openDrawer()
{
    return run(QStringLiteral("openDrawer"), true, [this] { return ok(); });
}

int Fptr10Sim::beep()
{
    return run(QStringLiteral("beep"), true, [this] {
        // Beeps are only counted.
        ++m_beeps;
        return ok();
    });
}

// Receipts by calls

int Fptr10Sim::openReceipt()
{
    return run(QStringLiteral("openReceipt"), true, [this] { return doOpenReceipt(); });
}

int Fptr10Sim::doOpenReceipt()
{
    const std::optional<int> type = intIn(LIBFPTR_PARAM_RECEIPT_TYPE);
    if (!type)
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM, QStringLiteral("LIBFPTR_PARAM_RECEIPT_TYPE"));
    // Only sell and sell-return receipts can be opened.
    if (*type != LIBFPTR_RT_SELL && *type != LIBFPTR_RT_SELL_RETURN)
        return fail(LIBFPTR_ERROR_NOT_SUPPORTED, QString::number(*type));
    Receipt r;
    r.kind = *type == LIBFPTR_RT_SELL ? State::Sell : State::SellReturn;
    // An electronic receipt needs an address in parameter 1008, and a blank one is rejected.
    if (const Input *in = input(LIBFPTR_PARAM_RECEIPT_ELECTRONICALLY))
        r.electronically = in->value.toBool();
    r.email = stringIn(1008).trimmed();
    if (r.electronically && r.email.isEmpty())
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM, QStringLiteral("1008"));
    // Parameter 1055 is optional, but when present it must be one of the four types taxationName
    // knows.
    if (has(1055)) {
        r.taxation = taxationName(intIn(1055).value_or(-1));
        if (r.taxation.isEmpty())
            return fail(LIBFPTR_ERROR_INVALID_PARAM, QStringLiteral("1055"));
    }
    // Parameter 1084 must parse as a TLV, and its tags are kept as texts for the journal.
    if (has(1084) && !parseTlv(bytesIn(1084), &r.industry))
        return fail(LIBFPTR_ERROR_INVALID_PARAM, QStringLiteral("1084"));
    // All parameter errors are reported before the shift and paper checks.
    if (const int code = checkCanPrintInShift())
        return fail(code);
    if (shiftState() == LIBFPTR_SS_CLOSED)
        openShiftDocument();
    // The operator is copied when the receipt opens, so a later login does not change this
    // receipt.
    r.operatorName = m_operator;
    m_receipt = r;
    return ok();
}

int Fptr10Sim::registration()
{
    return run(QStringLiteral("registration"), true, [this] { return doRegistration(); });
}

int Fptr10Sim::doRegistration()
{
    if (!m_receipt)
        return fail(LIBFPTR_ERROR_DENIED_IN_CLOSED_RECEIPT);
    Line l;
    l.name = stringIn(LIBFPTR_PARAM_COMMODITY_NAME);
    if (l.name.trimmed().isEmpty())
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM,
                    QStringLiteral("LIBFPTR_PARAM_COMMODITY_NAME"));
    const std::optional<Money> price = moneyIn(LIBFPTR_PARAM_PRICE);
    const std::optional<Quantity> quantity = quantityIn(LIBFPTR_PARAM_QUANTITY);
    const std::optional<int> tax = intIn(LIBFPTR_PARAM_TAX_TYPE);
    // Price, quantity and tax type are all required, and the name must not be blank.
    if (!price || !quantity || !tax)
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM);
    l.tax = taxName(*tax);
    // A zero price is allowed but a zero quantity is not.
    if (price->isNegative() || *quantity <= Quantity() || l.tax.isEmpty())
        return fail(LIBFPTR_ERROR_INVALID_PARAM);
    l.price = *price;
    l.quantity = *quantity;
    // The amount is always computed here, e.g. 12.50 × 2 = 25.00; unlike the JSON path, no amount
    // is taken from the caller.
    l.amount = price->mul(*quantity);
    // The department defaults to 1; 0 is accepted and negatives are refused.
    l.department = intIn(LIBFPTR_PARAM_DEPARTMENT).value_or(1);
    if (l.department < 0)
        return fail(LIBFPTR_ERROR_INVALID_PARAM, QStringLiteral("LIBFPTR_PARAM_DEPARTMENT"));
    l.taxSum = moneyIn(LIBFPTR_PARAM_TAX_SUM);
    l.nomenclature = bytesIn(1162);
    l.attribute = stringIn(1191);
    l.subject = intIn(1212).value_or(0);
    l.method = intIn(1214).value_or(0);
    m_receipt->lines << l;
    return ok();
}

int Fptr10Sim::payment()
{
    return run(QStringLiteral("payment"), true, [this] {
        if (!m_receipt)
            return fail(LIBFPTR_ERROR_DENIED_IN_CLOSED_RECEIPT);
        const std::optional<int> type = intIn(LIBFPTR_PARAM_PAYMENT_TYPE);
        const std::optional<Money> sum = moneyIn(LIBFPTR_PARAM_PAYMENT_SUM);
        if (!type || !sum)
            return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM);
        // Here the type must lie within State::PaymentKinds, whereas the JSON path folds higher
        // types into LIBFPTR_PT_OTHER. A zero sum is accepted.
        if (*type < 0 || *type >= State::PaymentKinds || sum->isNegative())
            return fail(LIBFPTR_ERROR_INVALID_PARAM);
        // Payments add up, so two cash payments become two entries.
        m_receipt->payments << Payment{*type, *sum};
        return ok();
    });
}

int Fptr10Sim::checkPayments(const Receipt &r) const
{
    // An empty receipt is reported before any payment check.
    if (r.lines.isEmpty())
        return LIBFPTR_ERROR_EMPTY_RECEIPT;
    const Money total = r.total();
    if (r.paid() < total)
        return LIBFPTR_ERROR_NOT_ENOUGH_PAYMENT;
    // The part paid other than in cash may not exceed the total: on a total of 100, card 60 plus
    // cash 50 passes, but card 120 fails.
    if (r.paid() - r.paidBy(LIBFPTR_PT_CASH) > total)
        return LIBFPTR_ERROR_CASHLESS_OVERPAYMENT;
    if (r.kind == State::SellReturn) {
        // On a return, the change comes out of the cash: with a total of 100, cash 50 and card 60
        // give 50 - 10 = 40 paid back from the drawer.
        const Money cashBack = r.paidBy(LIBFPTR_PT_CASH) - (r.paid() - total);
        if (cashBack > m_state.drawer)
            return LIBFPTR_ERROR_NOT_ENOUGH_CASH;
    }
    return LIBFPTR_OK;
}

int Fptr10Sim::closeReceipt()
{
    return run(QStringLiteral("closeReceipt"), true, [this] { return doCloseReceipt(); });
}

int Fptr10Sim::doCloseReceipt()
{
    if (!m_receipt)
        return fail(LIBFPTR_ERROR_DENIED_IN_CLOSED_RECEIPT);
    if (const int code = checkPayments(*m_receipt))
        return fail(code);
    if (m_settings.noPaper)
        return fail(LIBFPTR_ERROR_NO_PAPER);
    if (m_settings.notClosedCount > 0) {
        // The answer is lost: the register says nothing went wrong and keeps
        // the receipt open.
        --m_settings.notClosedCount;
        return ok();
    }
    // The receipt is copied out and m_receipt cleared before booking, so no receipt counts as open
    // once fiscalise() runs.
    Receipt r = *m_receipt;
    m_receipt.reset();
    fiscalise(std::move(r));
    return ok();
}

int Fptr10Sim::cancelReceipt()
{
    return run(QStringLiteral("cancelReceipt"), true, [this] {
        // Cancelling with no receipt open succeeds.
        if (!m_receipt)
            return ok();
        // A cancelled receipt goes to the journal with no number or fiscal sign and without saving
        // the state; its kind becomes "cancelledReceipt" and the real type moves to "receiptType".
        QJsonObject doc = receiptJson(*m_receipt);
        doc.insert(QStringLiteral("kind"), QStringLiteral("cancelledReceipt"));
        doc.insert(QStringLiteral("receiptType"), State::kindName(m_receipt->kind));
        m_receipt.reset();
        write(doc);
        return ok();
    });
}

int Fptr10Sim::checkDocumentClosed()
{
    return run(QStringLiteral("checkDocumentClosed"), true, [this] {
        // Each call uses up one of checkClosedFailures and answers "no connection" until they run
        // out.
        if (m_settings.checkClosedFailures > 0) {
            --m_settings.checkClosedFailures;
            return fail(LIBFPTR_ERROR_NO_CONNECTION);
        }
        put(LIBFPTR_PARAM_DOCUMENT_CLOSED, !m_receipt.has_value());
        put(LIBFPTR_PARAM_DOCUMENT_PRINTED, !m_unprinted.has_value());
        return ok();
    });
}

int Fptr10Sim::continuePrint()
{
    return run(QStringLiteral("continuePrint"), true, [this] {
        // With nothing left unprinted the call succeeds without writing anything.
        if (!m_unprinted)
            return ok();
        if (m_settings.noPaper)
            return fail(LIBFPTR_ERROR_NO_PAPER);
        // With notPrintedAttempts 3, fiscalise leaves 2 failures: the first two calls fail with a
        // printer fault and the third prints.
        if (m_unprinted->failuresLeft > 0) {
            --m_unprinted->failuresLeft;
            return fail(LIBFPTR_ERROR_PRINTER_FAULT);
        }
        QJsonObject doc = document(QStringLiteral("continuePrint"));
        doc.insert(QStringLiteral("documentNumber"), m_unprinted->documentNumber);
        m_unprinted.reset();
        write(doc);
        return ok();
    });
}

QString Fptr10Sim::fiscalSign(int documentNumber, Money sum) const
{
    // Hashes the FN serial, document number, sum and current time joined by '|'. Because the time
    // is part of the hashed text, the sign depends on the moment it is computed.
    const QByteArray data = m_settings.fnSerialNumber.toLatin1() + '|' +
                            QByteArray::number(documentNumber) + '|' + sum.toString().toLatin1() +
                            '|' + m_clock.now().toString(Qt::ISODate).toLatin1();
    return QString::number(simFiscalHash(data));
}

QString Fptr10Sim::markResultOf(const QString &code) const
{
    // Codes are compared by markIdentity, not as raw text. The first accepted match decides, and a
    // result above zero counts as valid.
    const QString id = Fptr10SimSettings::markIdentity(code);
    for (const Validation &v : m_accepted) {
        if (Fptr10SimSettings::markIdentity(v.code) == id)
            return v.result > 0 ? QStringLiteral("valid") : QStringLiteral("invalid");
    }
    return QStringLiteral("notChecked");
}

QJsonObject Fptr10Sim::receiptJson(const Receipt &r) const
{
    QJsonArray lines;
    for (const Line &l : r.lines) {
        QJsonObject o{
            {QStringLiteral("name"), l.name},
            {QStringLiteral("price"), l.price.toString()},
            {QStringLiteral("quantity"), SimJournal::quantityText(l.quantity)},
            {QStringLiteral("amount"), l.amount.toString()},
            {QStringLiteral("department"), l.department},
            {QStringLiteral("tax"), l.tax},
        };
        if (l.taxSum)
            o.insert(QStringLiteral("taxSum"), l.taxSum->toString());
        if (!l.nomenclature.isEmpty())
            o.insert(QStringLiteral("nomenclature"),
                     QString::fromLatin1(l.nomenclature.toHex(' ').toUpper()));
        if (!l.attribute.isEmpty())
            o.insert(QStringLiteral("attribute"), l.attribute);
        if (!l.mark.isEmpty()) {
            o.insert(QStringLiteral("mark"), l.mark);
            o.insert(QStringLiteral("markResult"), markResultOf(l.mark));
        }
        if (!l.fractionalAmount.isEmpty())
            o.insert(QStringLiteral("fractionalAmount"), l.fractionalAmount);
        // Zero values of 1212 and 1214 are left out of the journal line.
        if (l.subject)
            o.insert(QStringLiteral("1212"), l.subject);
        if (l.method)
            o.insert(QStringLiteral("1214"), l.method);
        lines.append(o);
    }
    QJsonArray payments;
    for (const Payment &p : r.payments)
        payments.append(QJsonObject{{QStringLiteral("type"), State::paymentName(p.type)},
                                    {QStringLiteral("sum"), p.sum.toString()}});
    QJsonObject doc = document(State::kindName(r.kind));
    doc.insert(QStringLiteral("operator"), r.operatorName);
    doc.insert(QStringLiteral("electronically"), r.electronically);
    if (!r.email.isEmpty())
        doc.insert(QStringLiteral("email"), r.email);
    if (!r.taxation.isEmpty())
        doc.insert(QStringLiteral("taxation"), r.taxation);
    if (!r.industry.isEmpty())
        doc.insert(QStringLiteral("industryAttribute"), r.industry);
    doc.insert(QStringLiteral("lines"), lines);
    doc.insert(QStringLiteral("payments"), payments);
    doc.insert(QStringLiteral("total"), r.total().toString());
    if (!r.texts.isEmpty())
        doc.insert(QStringLiteral("texts"), QJsonArray::fromStringList(r.texts));
    // Records whether the receipt came from a JSON task or from separate calls.
    doc.insert(QStringLiteral("source"),
               r.fromJson ? QStringLiteral("json") : QStringLiteral("calls"));
    return doc;
}

void Fptr10Sim::fiscalise(Receipt r)
{
    // m_state.book() is given the receipt, the time and a way to compute signs, and returns the
    // change. The number and sign written below are read from lastReceipt after booking.
    const Money change = m_state.book(
        r, m_clock.now(), [this](int number, Money sum) { return fiscalSign(number, sum); });
    const State::LastReceipt &last = m_state.lastReceipt;

    bool printed = true;
    // notPrintedAttempts applies once: it marks this receipt unprinted with one failure fewer left
    // for continuePrint, and is zeroed so the next receipt prints.
    if (m_settings.notPrintedAttempts > 0) {
        m_unprinted = Unprinted{m_state.documentNumber, m_settings.notPrintedAttempts - 1};
        m_settings.notPrintedAttempts = 0;
        printed = false;
    } else {
        // A new receipt that prints clears any earlier unprinted one.
        m_unprinted.reset();
    }

    QJsonObject doc = receiptJson(r);
    doc.insert(QStringLiteral("documentNumber"), last.documentNumber);
    doc.insert(QStringLiteral("receiptNumber"), last.receiptNumber);
    doc.insert(QStringLiteral("fiscalSign"), last.fiscalSign);
    doc.insert(QStringLiteral("change"), change.toString());
    doc.insert(QStringLiteral("printed"), printed);
    write(doc);
    saveState();
    // The codes checked for this receipt are used up with it.
    m_accepted.clear();
}

// Receipts by JSON task

int Fptr10Sim::processJson()
{
    return run(QStringLiteral("processJson"), true, [this] { return doProcessJson(); });
}

int Fptr10Sim::doProcessJson()
{
    const QString text = stringIn(LIBFPTR_PARAM_JSON_DATA);
    if (text.isEmpty())
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM, QStringLiteral("LIBFPTR_PARAM_JSON_DATA"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A parse error is reported with its message and the offset where parsing stopped.
    if (error.error != QJsonParseError::NoError)
        return fail(LIBFPTR_ERROR_INVALID_JSON,
                    error.errorString() + QStringLiteral(" (позиция %1)").arg(error.offset));
    if (!doc.isObject())
        return fail(LIBFPTR_ERROR_INVALID_JSON);
    Receipt r;
    QString detail;
    // The checks run in order: structure, payments, marking codes, then shift and paper; no state
    // changes until all of them pass.
    if (const int code = receiptFromJson(doc.object(), &r, &detail))
        return fail(code, detail);
    if (const int code = checkPayments(r))
        return fail(code);
    // Only an explicit false skips the marking-code check; a missing or non-boolean value keeps it
    // on.
    if (doc.object().value(QStringLiteral("validateMarkingCodes")).toBool(true)) {
        if (const int code = checkMarks(r, &detail))
            return fail(code, detail);
    }
    if (const int code = checkCanPrintInShift())
        return fail(code);
    if (shiftState() == LIBFPTR_SS_CLOSED)
        openShiftDocument();
    fiscalise(r);

    const State::LastReceipt &last = m_state.lastReceipt;
    const QJsonObject answer{
        {QStringLiteral("fiscalParams"),
         QJsonObject{
             {QStringLiteral("fiscalDocumentDateTime"), last.time.toString(Qt::ISODate)},
             {QStringLiteral("fiscalDocumentNumber"), last.documentNumber},
             {QStringLiteral("fiscalDocumentSign"), last.fiscalSign},
             {QStringLiteral("fiscalReceiptNumber"), last.receiptNumber},
             {QStringLiteral("fnNumber"), m_settings.fnSerialNumber},
             {QStringLiteral("fnsUrl"), QStringLiteral("www.nalog.gov.ru")},
             {QStringLiteral("registrationNumber"), m_settings.registrationNumber},
             {QStringLiteral("shiftNumber"), m_state.shiftNumber},
             {QStringLiteral("total"), last.sum.toDouble()},
         }},
        {QStringLiteral("warnings"),
         m_unprinted ? QJsonValue(QJsonObject{{QStringLiteral("notPrinted"), true}})
                     : QJsonValue()},
    };
    // The answer goes back in the same JSON_DATA parameter the task came in; "warnings" is null
    // unless the receipt was left unprinted.
    put(LIBFPTR_PARAM_JSON_DATA,
        QString::fromUtf8(QJsonDocument(answer).toJson(QJsonDocument::Indented)));
    return ok();
}

int Fptr10Sim::receiptFromJson(const QJsonObject &task, Receipt *r, QString *detail) const
{
    const QString type = task.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("sell"))
        r->kind = State::Sell;
    else if (type == QLatin1String("sellReturn"))
        r->kind = State::SellReturn;
    else {
        *detail = QStringLiteral("type \"%1\"").arg(type);
        return LIBFPTR_ERROR_NOT_SUPPORTED;
    }
    r->fromJson = true;
    r->electronically = task.value(QStringLiteral("electronically")).toBool(false);
    r->email = task.value(QStringLiteral("clientInfo"))
                   .toObject()
                   .value(QStringLiteral("emailOrPhone"))
                   .toString()
                   .trimmed();
    // An electronic receipt needs clientInfo.emailOrPhone, and a blank one is rejected.
    if (r->electronically && r->email.isEmpty()) {
        *detail = QStringLiteral("clientInfo.emailOrPhone");
        return LIBFPTR_ERROR_NO_REQUIRED_PARAM;
    }
    if (task.contains(QStringLiteral("taxationType"))) {
        // The JSON path accepts six taxation names, while the call path in doOpenReceipt accepts
        // only four.
        static const QStringList known = {
            QStringLiteral("osn"),  QStringLiteral("usnIncome"), QStringLiteral("usnIncomeOutcome"),
            QStringLiteral("envd"), QStringLiteral("esn"),       QStringLiteral("patent")};
        r->taxation = task.value(QStringLiteral("taxationType")).toString();
        if (!known.contains(r->taxation)) {
            *detail = QStringLiteral("taxationType");
            return LIBFPTR_ERROR_INVALID_PARAM;
        }
    }
    const QJsonValue industry = task.value(QStringLiteral("1084"));
    if (!industry.isUndefined()) {
        const QJsonArray a = industry.toArray();
        // 1084 must be a non-empty array whose first element is an object; only that first element
        // is kept.
        if (!industry.isArray() || a.isEmpty() || !a.first().isObject()) {
            *detail = QStringLiteral("1084");
            return LIBFPTR_ERROR_INVALID_PARAM;
        }
        r->industry = a.first().toObject();
    }
    // Without an operator name the task uses the operator currently logged in.
    r->operatorName = task.value(QStringLiteral("operator"))
                          .toObject()
                          .value(QStringLiteral("name"))
                          .toString(m_operator);

    const QJsonValue items = task.value(QStringLiteral("items"));
    // A task whose items are all text passes this check but ends with no lines, which
    // checkPayments then rejects as an empty receipt.
    if (!items.isArray() || items.toArray().isEmpty()) {
        *detail = QStringLiteral("items");
        return LIBFPTR_ERROR_EMPTY_RECEIPT;
    }
    int n = 0;
    for (const QJsonValue &v : items.toArray()) {
        ++n;
        const QJsonObject item = v.toObject();
        const QString itemType = item.value(QStringLiteral("type")).toString();
        if (itemType == QLatin1String("text")) {
            r->texts << item.value(QStringLiteral("text")).toString();
            continue;
        }
        *detail = QStringLiteral("позиция %1").arg(n);
        if (itemType != QLatin1String("position"))
            return LIBFPTR_ERROR_NOT_SUPPORTED;
        Line l;
        l.name = item.value(QStringLiteral("name")).toString();
        const QJsonValue price = item.value(QStringLiteral("price"));
        const QJsonValue quantity = item.value(QStringLiteral("quantity"));
        const QJsonValue amount = item.value(QStringLiteral("amount"));
        // Price, quantity and amount must be JSON numbers; numeric strings are rejected.
        if (l.name.trimmed().isEmpty() || !price.isDouble() || !quantity.isDouble() ||
            !amount.isDouble())
            return LIBFPTR_ERROR_NO_REQUIRED_PARAM;
        l.price = Money::fromDouble(price.toDouble());
        l.quantity = Quantity::fromDouble(quantity.toDouble());
        l.amount = Money::fromDouble(amount.toDouble());
        if (l.price.isNegative() || l.quantity <= Quantity())
            return LIBFPTR_ERROR_INVALID_PARAM;
        // The amount must equal price times quantity exactly: price 10.00 and quantity 3 pass with
        // 30.00 and fail with 29.99.
        if (l.price.mul(l.quantity) != l.amount)
            return LIBFPTR_ERROR_JSON_TOTALS_MISMATCH;
        l.department = item.value(QStringLiteral("department")).toInt(1);
        l.tax =
            item.value(QStringLiteral("tax")).toObject().value(QStringLiteral("type")).toString();
        static const QStringList taxes = {QStringLiteral("none"), QStringLiteral("vat0"),
                                          QStringLiteral("vat10"), QStringLiteral("vat20")};
        if (!taxes.contains(l.tax))
            return LIBFPTR_ERROR_INVALID_PARAM;
        l.attribute = item.value(QStringLiteral("propertiesItem")).toString();
        const QJsonValue imc = item.value(QStringLiteral("imcParams"));
        if (imc.isObject()) {
            QByteArray base64 = imc.toObject().value(QStringLiteral("imc")).toString().toLatin1();
            // Line breaks are removed before the strict base64 decoding; a decoding error or an
            // empty result is rejected.
            base64.replace("\r\n", "");
            const auto decoded =
                QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.isEmpty())
                return LIBFPTR_ERROR_INVALID_PARAM;
            l.mark = QString::fromUtf8(decoded.decoded);
            l.fractionalAmount =
                imc.toObject().value(QStringLiteral("itemFractionalAmount")).toString();
            // The fractional amount is optional, but when given it must be a proper fraction such
            // as "1/2".
            if (!l.fractionalAmount.isEmpty() && !isFractionText(l.fractionalAmount))
                return LIBFPTR_ERROR_INVALID_PARAM;
        }
        r->lines << l;
    }
    // The detail is cleared so that payment errors do not name a position.
    detail->clear();

    // A missing payments array gives no payments, which checkPayments then rejects unless the
    // total is zero.
    for (const QJsonValue &v : task.value(QStringLiteral("payments")).toArray()) {
        const QJsonObject p = v.toObject();
        const std::optional<int> type = paymentFromJson(p.value(QStringLiteral("type")));
        const QJsonValue sum = p.value(QStringLiteral("sum"));
        if (!type || !sum.isDouble() || sum.toDouble() < 0) {
            *detail = QStringLiteral("payments");
            return LIBFPTR_ERROR_INVALID_PARAM;
        }
        r->payments << Payment{*type, Money::fromDouble(sum.toDouble())};
    }
    return LIBFPTR_OK;
}

int Fptr10Sim::checkMarks(const Receipt &r, QString *detail) const
{
    // Only lines with a mark are checked. An "invalid" result does not stop the receipt; only an
    // unchecked mark does, and its line name goes into the detail.
    for (const Line &l : r.lines) {
        if (l.mark.isEmpty())
            continue;
        if (markResultOf(l.mark) == QLatin1String("notChecked")) {
            *detail = l.name;
            return LIBFPTR_ERROR_MARKING_CODE_NOT_CHECKED;
        }
    }
    return LIBFPTR_OK;
}

// Utilities

int Fptr10Sim::utilFormTlv()
{
    // Needs no open connection.
    return run(QStringLiteral("utilFormTlv"), false, [this] {
        QByteArray out;
        // Walks the inputs in the order they were set, so a tag set twice appears twice in the
        // output.
        for (const Input &in : m_input) {
            if (isTag(in.id))
                out += tlv(in.id, tagBytes(in.value));
        }
        if (out.isEmpty())
            return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM);
        put(LIBFPTR_PARAM_TAG_VALUE, out);
        return ok();
    });
}

int Fptr10Sim::utilFormNomenclature()
{
    return run(QStringLiteral("utilFormNomenclature"), false, [this] {
        const std::optional<int> type = intIn(LIBFPTR_PARAM_NOMENCLATURE_TYPE);
        if (!type)
            return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM,
                        QStringLiteral("LIBFPTR_PARAM_NOMENCLATURE_TYPE"));
        if (*type != LIBFPTR_NT_MEDICINES)
            return fail(LIBFPTR_ERROR_NOT_SUPPORTED, QString::number(*type));
        // The GTIN must be exactly 14 digits, and the serial 1..20 printable ASCII characters
        // without spaces.
        static const QRegularExpression gtinRe(QStringLiteral("^[0-9]{14}$"));
        static const QRegularExpression serialRe(QStringLiteral("^[\\x21-\\x7E]{1,20}$"));
        const QString gtin = stringIn(LIBFPTR_PARAM_GTIN);
        const QString serial = stringIn(LIBFPTR_PARAM_SERIAL_NUMBER);
        if (!gtinRe.match(gtin).hasMatch())
            return fail(LIBFPTR_ERROR_INVALID_PARAM, QStringLiteral("LIBFPTR_PARAM_GTIN"));
        if (!serialRe.match(serial).hasMatch())
            return fail(LIBFPTR_ERROR_INVALID_PARAM, QStringLiteral("LIBFPTR_PARAM_SERIAL_NUMBER"));
        QByteArray out;
        // The type code comes first as two bytes, high byte first.
        out.append(char(MedicineNomenclature >> 8)).append(char(MedicineNomenclature & 0xFF));
        const quint64 g = gtin.toULongLong();
        // The GTIN follows as a six-byte number, high byte first: GTIN 00000000000001 gives 00 00
        // 00 00 00 01.
        for (int shift = 40; shift >= 0; shift -= 8)
            out.append(char((g >> shift) & 0xFF));
        out += serial.toLatin1();
        put(LIBFPTR_PARAM_TAG_VALUE, out);
        return ok();
    });
}

// Marking-code validation

int Fptr10Sim::beginMarkingCodeValidation()
{
    return run(QStringLiteral("beginMarkingCodeValidation"), true,
               [this] { return doBeginMarkingValidation(); });
}

int Fptr10Sim::doBeginMarkingValidation()
{
    // Only one check may run at a time.
    if (m_current)
        return fail(LIBFPTR_ERROR_MARKING_VALIDATION_IN_PROGRESS);
    Validation v;
    v.code = stringIn(LIBFPTR_PARAM_MARKING_CODE);
    if (v.code.isEmpty())
        return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM, QStringLiteral("LIBFPTR_PARAM_MARKING_CODE"));
    // All four parameters must be present; this loop only tests that they exist.
    for (int id : {int(LIBFPTR_PARAM_MARKING_CODE_TYPE), int(LIBFPTR_PARAM_MARKING_CODE_STATUS),
                   int(LIBFPTR_PARAM_QUANTITY), int(LIBFPTR_PARAM_MEASUREMENT_UNIT)}) {
        if (!has(id))
            return fail(LIBFPTR_ERROR_NO_REQUIRED_PARAM);
    }
    // Only the automatic code type is supported, and a missing value also fails here.
    if (intIn(LIBFPTR_PARAM_MARKING_CODE_TYPE) != LIBFPTR_MCT12_AUTO)
        return fail(LIBFPTR_ERROR_NOT_SUPPORTED, QStringLiteral("LIBFPTR_PARAM_MARKING_CODE_TYPE"));
    const std::optional<Quantity> quantity = quantityIn(LIBFPTR_PARAM_QUANTITY);
    if (!quantity || *quantity <= Quantity())
        return fail(LIBFPTR_ERROR_INVALID_PARAM, QStringLiteral("LIBFPTR_PARAM_QUANTITY"));
    v.fractionalQuantity = stringIn(LIBFPTR_PARAM_MARKING_FRACTIONAL_QUANTITY);
    // A fractional quantity, when set, must be a proper fraction; an empty value set explicitly
    // fails as well.
    if (has(LIBFPTR_PARAM_MARKING_FRACTIONAL_QUANTITY) && !isFractionText(v.fractionalQuantity))
        return fail(LIBFPTR_ERROR_INVALID_PARAM,
                    QStringLiteral("LIBFPTR_PARAM_MARKING_FRACTIONAL_QUANTITY"));
    // Every started check stays in the list, and m_current indexes the one in progress.
    m_validations << v;
    m_current = m_validations.size() - 1;
    return ok();
}

int Fptr10Sim::getMarkingCodeValidationStatus()
{
    return run(QStringLiteral("getMarkingCodeValidationStatus"), true, [this] {
        if (!m_current)
            return fail(LIBFPTR_ERROR_MARKING_VALIDATION_NOT_STARTED);
        Validation &v = m_validations[*m_current];
        // Polls are counted per check: with markReadyAfterPolls 3, the first two polls answer not
        // ready and the third answers ready, unless the code's result is NeverReady.
        ++v.polls;
        const Fptr10SimSettings::MarkResult result = m_settings.markResultFor(v.code);
        const bool ready = result != Fptr10SimSettings::MarkResult::NeverReady &&
                           v.polls >= m_settings.markReadyAfterPolls;
        put(LIBFPTR_PARAM_MARKING_CODE_VALIDATION_READY, ready);
        if (ready) {
            v.stage = Validation::Stage::Ready;
            // The result comes from the settings for this code and is recomputed on each poll
            // after the check is ready.
            v.result = result == Fptr10SimSettings::MarkResult::Valid ? ValidResult : 0;
            put(LIBFPTR_PARAM_MARKING_CODE_ONLINE_VALIDATION_RESULT, v.result);
        }
        return ok();
    });
}

int Fptr10Sim::cancelMarkingCodeValidation()
{
    return run(QStringLiteral("cancelMarkingCodeValidation"), true, [this] {
        // Cancelling keeps the codes already accepted; clearMarkingCodeValidationResult also drops
        // those.
        if (m_current) {
            m_validations[*m_current].stage = Validation::Stage::Cancelled;
            m_current.reset();
        }
        return ok();
    });
}

int Fptr10Sim::acceptMarkingCode()
{
    return run(QStringLiteral("acceptMarkingCode"), true, [this] {
        if (!m_current)
            return fail(LIBFPTR_ERROR_MARKING_VALIDATION_NOT_STARTED);
        Validation &v = m_validations[*m_current];
        // A code can be accepted only after a poll has reported it ready.
        if (v.stage != Validation::Stage::Ready)
            return fail(LIBFPTR_ERROR_MARKING_VALIDATION_NOT_READY);
        v.stage = Validation::Stage::Accepted;
        // The accepted copy is what markResultOf consults, until fiscalise() or
        // clearMarkingCodeValidationResult empties the list.
        m_accepted << v;
        m_current.reset();
        return ok();
    });
}

int Fptr10Sim::clearMarkingCodeValidationResult()
{
    return run(QStringLiteral("clearMarkingCodeValidationResult"), true, [this] {
        if (m_current) {
            m_validations[*m_current].stage = Validation::Stage::Cancelled;
            m_current.reset();
        }
        m_accepted.clear();
        return ok();
    });
}

// Settings window

int Fptr10Sim::showProperties(int parentType, quintptr parent)
{
    return run(QStringLiteral("showProperties"), false, [this, parent] {
        // Without an editor, the settings window is not supported.
        if (!m_editor)
            return fail(LIBFPTR_ERROR_NOT_SUPPORTED);
        // The editor works on a copy, so a cancelled window leaves the settings unchanged.
        Fptr10SimSettings edited = m_settings;
        if (!m_editor(edited, parent))
            return fail(LIBFPTR_ERROR_CANCELLED_BY_USER);
        m_settings = edited;
        return ok();
    });
}
