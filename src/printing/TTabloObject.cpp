/*
 * Drives a customer display over a serial port: each update opens the port, writes lines and
 * closes it again, with CloseAtEnd doing the close on every exit. All bytes go through send(),
 * which closes the port when a write fails or times out, so the rest of an update is dropped
 * silently; subclasses supply the control bytes for initialise, clear and newLine.
 */
#include "TTabloObject.h"

#include "DisplaySettings.h"
#include "SerialPortName.h"
#include "common/CodePage.h"
#include "common/Prompt.h"

namespace {

// Closes the display at the end of an update, also when an error cuts it short.
class CloseAtEnd
{
public:
    explicit CloseAtEnd(TTabloObject &tablo) : m_tablo(tablo) {}
    ~CloseAtEnd() { m_tablo.close(); }

private:
    TTabloObject &m_tablo;
};

// The check total as the check window shows it; false when it is not a number.
bool parseTotal(const QString &text, Money *total)
{
    // Group blanks and no-break spaces are dropped and a decimal comma becomes a point, so "1
    // 234,50" is read as 1234.50.
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *total = Money::fromString(t, &ok);
    return ok;
}

} // namespace

TTabloObject::TTabloObject(int charsPerLine, int lineCount)
    : m_charsPerLine(charsPerLine), m_lineCount(lineCount)
{
}

TTabloObject::~TTabloObject()
{
    close();
}

bool TTabloObject::open(const QString &portName, int baudRate, const QString &extraText)
{
    // Any port still open from before is closed first; the name and rate are kept even when the
    // name maps to no device.
    close();
    m_portName = portName;
    m_baudRate = baudRate;
    const QString device = SerialPortName::devicePath(portName);
    if (device.isEmpty())
        return false;
    m_port.setPortName(device);
    m_port.setBaudRate(baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    m_port.clearError();
    if (!m_port.open(QIODevice::WriteOnly))
        return false;
    if (!extraText.isEmpty())
        send(CodePage::toCp866(extraText));
    initialise();
    clear();
    // Returns connected() rather than true: a failed send in the extra text, initialise or clear
    // has already closed the port.
    return connected();
}

void TTabloObject::close()
{
    if (m_port.isOpen())
        m_port.close();
}

bool TTabloObject::connected() const
{
    return m_port.isOpen();
}

void TTabloObject::send(const QByteArray &bytes)
{
    if (!m_port.isOpen() || bytes.isEmpty())
        return;
    // A short write counts as failed; otherwise the loop waits, up to WriteTimeoutMs per wait,
    // until the port's buffer is empty.
    bool sent = m_port.write(bytes) == bytes.size();
    while (sent && m_port.bytesToWrite() > 0)
        sent = m_port.waitForBytesWritten(WriteTimeoutMs);
    // A display that stopped taking bytes (unplugged, gone) is let go; the
    // rest of the update goes nowhere.
    if (!sent || m_port.error() != QSerialPort::NoError)
        close();
}

void TTabloObject::write(const QString &text, int alignment)
{
    send(CodePage::toCp866(lineText(text, alignment, m_charsPerLine)));
}

QString TTabloObject::lineText(const QString &text, int alignment, int width)
{
    // The text is cut to width - 1 before padding; with width 20 and centring, "Строка 1" (8
    // characters) grows by two per pass to exactly 20, while a 17-character text goes to 19 and
    // then 21. A width of 0 or less gives an empty line.
    QString line = text.left(std::max(width - 1, 0));
    while (line.size() < width) {
        switch (alignment) {
        case AlignRight:
            line.prepend(QLatin1Char(' '));
            break;
        case AlignCenter:
            line = QLatin1Char(' ') + line + QLatin1Char(' ');
            break;
        default:
            line.append(QLatin1Char(' '));
            break;
        }
    }
    return line;
}

QString TTabloObject::goodsLine(const QString &tradeName, Money lineSum, int width)
{
    const QString sum = QLatin1Char(' ') + lineSum.toString();
    // With width 20 and a sum text of " 12.50" (6 characters) the room is 13, so the name is cut
    // to 13 characters; a sum that fills the line leaves room 0 and no name.
    const qsizetype room = std::max<qsizetype>(width - 1 - sum.size(), 0);
    return tradeName.left(room) + sum;
}

void TTabloObject::greet(const DisplaySettings &settings)
{
    if (!settings.useBoard)
        return;
    CloseAtEnd closer(*this);
    open(settings.port, settings.baudRateValue());
    write(QStringLiteral("Добро пожаловать!"), AlignCenter);
}

void TTabloObject::testDisplay(const DisplaySettings &settings, Prompt &prompt)
{
    CloseAtEnd closer(*this);
    // The test lines are still written after a failed open; they go nowhere, and the final message
    // is shown either way.
    if (!open(settings.port, settings.baudRateValue()))
        prompt.warning(QStringLiteral("Не удалось подключиться."));
    clear();
    write(QStringLiteral("Строка 1"), AlignCenter);
    prompt.info(QStringLiteral("Проверка закончена. Если вы не увидели на табло информации, "
                               "проверте правильность настройки порта."));
}

void TTabloObject::thankCustomer(const DisplaySettings &settings, Prompt &prompt)
{
    if (!settings.useBoard)
        return;
    CloseAtEnd closer(*this);
    // The port stays open from the thanks through the prompt to the greeting; CloseAtEnd closes it
    // on return.
    open(settings.port, settings.baudRateValue());
    clear();
    write(QStringLiteral("Спасибо за покупку!"), AlignCenter);
    prompt.info(QStringLiteral("Не забудьте рассчитаться с покупателем."));
    clear();
    write(QStringLiteral("Добро пожаловать!"), AlignCenter);
}

void TTabloObject::showCheckLine(const DisplaySettings &settings, const QString &tradeName,
                                 Money lineSum, const QString &totalText)
{
    // A display switched off in the settings is left alone: the port named
    // there may hold another device.
    if (!settings.useBoard)
        return;
    Money total;
    // The parsed total only decides whether to update; the total line shows the window's own text
    // unchanged.
    if (!parseTotal(totalText, &total) || total.isZero())
        return;
    CloseAtEnd closer(*this);
    open(settings.port, settings.baudRateValue());
    write(goodsLine(tradeName, lineSum, m_charsPerLine), AlignLeft);
    newLine();
    write(QStringLiteral("Итог: %1").arg(totalText), AlignLeft);
}
