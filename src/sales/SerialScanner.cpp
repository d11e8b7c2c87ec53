/*
 * Owns a barcode scanner's serial port and turns its bytes into codeScanned signals through a
 * ScanFramer. Both open and the retry timer go through openPort. A port error queues portLost,
 * which closes the port and starts the timer; the timer's retry stops it once the port opens
 * again. close stops the timer and drops any half-read code.
 */
#include "SerialScanner.h"

#include "common/Prompt.h"
#include "printing/SerialPortName.h"

SerialScanner::SerialScanner(Prompt &prompt, QObject *parent) : QObject(parent), m_prompt(prompt)
{
    m_retry.setInterval(DefaultRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &SerialScanner::retry);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialScanner::readPort);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialScanner::portError);
}

SerialScanner::~SerialScanner()
{
    close();
}

QString SerialScanner::portOfSetting(int cbScaner)
{
    // Setting 3 gives "COM3"; 0 or below gives an empty name.
    return cbScaner >= 1 ? QStringLiteral("COM%1").arg(cbScaner) : QString();
}

bool SerialScanner::open(const QString &portName)
{
    // Closing first drops the old port, timer and partial code. An empty name therefore leaves the
    // scanner closed and returns false, with no message and no retry.
    close();
    m_portName = portName.trimmed();
    if (m_portName.isEmpty())
        return false;
    if (openPort())
        return true;
    m_prompt.error(QStringLiteral("Не удалось подключиться к порту %1").arg(m_portName));
    m_retry.start();
    return false;
}

void SerialScanner::close()
{
    m_retry.stop();
    if (m_port.isOpen())
        m_port.close();
    m_framer.clear();
}

bool SerialScanner::openPort()
{
    const QString device = SerialPortName::devicePath(m_portName);
    if (device.isEmpty())
        return false;
    m_port.setPortName(device);
    m_port.setBaudRate(QSerialPort::Baud9600);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        // Clearing the error lets the next retry start from a clean port state.
        m_port.clearError();
        return false;
    }
    // What lay in the buffers before belongs to no code of ours.
    m_port.clear();
    m_framer.clear();
    return true;
}

void SerialScanner::readPort()
{
    const QByteArray bytes = m_port.readAll();
    for (const char c : bytes) {
        if (const auto code = m_framer.take(c))
            emit codeScanned(*code);
        // The scanner may be closed by a slot of codeScanned.
        if (!m_port.isOpen())
            return;
    }
}

void SerialScanner::portError(QSerialPort::SerialPortError error)
{
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError)
        return;
    // Only an open port that is not already being retried is reported, so one loss gives one
    // warning.
    if (!m_port.isOpen() || m_retry.isActive())
        return;
    // Closing the port from inside its own signal is not safe: after it.
    QMetaObject::invokeMethod(this, &SerialScanner::portLost, Qt::QueuedConnection);
}

void SerialScanner::portLost()
{
    // Checked again because the port may have closed, or a retry may have started, between the
    // error and this queued call.
    if (!m_port.isOpen() || m_retry.isActive())
        return;
    m_port.close();
    m_port.clearError();
    // Half a code from before the loss must not join the next one.
    m_framer.clear();
    log(QStringLiteral("Сканер на порту %1 отключен").arg(m_portName));
    m_retry.start();
    m_prompt.warning(QStringLiteral("Сканер на порту %1 отключен. Программа подключится к "
                                    "нему снова, как только порт появится; до тех пор "
                                    "вводите коды с клавиатуры.")
                         .arg(m_portName));
}

void SerialScanner::retry()
{
    // Runs on each timer tick until the port opens.
    if (!openPort())
        return;
    m_retry.stop();
    log(QStringLiteral("Сканер на порту %1 подключен").arg(m_portName));
}

void SerialScanner::log(const QString &line) const
{
    if (m_log)
        m_log(line);
}
