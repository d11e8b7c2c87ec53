#pragma once

#include "ScanFramer.h"

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

#include <functional>

class Prompt;

// A barcode scanner on a serial port (9600 8N1). It collects the digits it
// receives; a carriage return completes a code, every other byte is dropped,
// so only numeric barcodes come this way. The port is read on the thread
// the scanner lives on (the window thread), so codes come out one at a time
// in the order they arrived.
//
// A port that does not open is reported once and keyboard entry goes on
// without the scanner; a port that goes away while open (an unplugged USB
// adapter) is reported once. In both cases the scanner tries the port again
// every few seconds and picks it up when it is back.
class SerialScanner : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultRetryMs = 3000;

    explicit SerialScanner(Prompt &prompt, QObject *parent = nullptr);
    ~SerialScanner() override;

    // The port of the scanner setting (CBScaner): "COM1" ... for entries 1
    // and up, empty for entry 0, the keyboard emulation.
    static QString portOfSetting(int cbScaner);

    // Opens the port ("COM3" or a device path); false, after the message,
    // when it does not open. An empty name closes the scanner.
    bool open(const QString &portName);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    const QString &portName() const { return m_portName; }

    void setRetryInterval(int ms) { m_retry.setInterval(ms); }
    // Where the work log lines go (none by default).
    void setLog(std::function<void(const QString &)> log) { m_log = std::move(log); }

signals:
    // A complete code: digits only, never empty.
    void codeScanned(const QString &code);

private:
    bool openPort();
    void readPort();
    void portError(QSerialPort::SerialPortError error);
    void portLost();
    void retry();
    void log(const QString &line) const;

    Prompt &m_prompt;
    QSerialPort m_port;
    QTimer m_retry;
    QString m_portName;
    ScanFramer m_framer;
    std::function<void(const QString &)> m_log;
};
