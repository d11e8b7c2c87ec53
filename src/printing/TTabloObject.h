#pragma once

#include "common/Decimal.h"

#include <QByteArray>
#include <QSerialPort>
#include <QString>

class Prompt;
struct DisplaySettings;

// A customer display on a serial port. The port is opened for one update and
// closed right after it, so it is free between updates. When the port does
// not open, or fails while writing, the writes go nowhere and nothing is
// reported: a display must never hold up a sale.
//
// Besides the plain operations it carries the few things the program shows
// on it: the greeting, the settings' test, the thanks after a payment and the
// check window's current line and total.
class TTabloObject
{
public:
    enum Alignment { AlignLeft = 0, AlignRight = 1, AlignCenter = 2 };
    // How long one write may take before the display counts as gone.
    static constexpr int WriteTimeoutMs = 1000;

    TTabloObject(int charsPerLine, int lineCount);
    virtual ~TTabloObject();

    TTabloObject(const TTabloObject &) = delete;
    TTabloObject &operator=(const TTabloObject &) = delete;

    // Opens the port at the baud rate, sends the extra text and the
    // initialisation and clears the display; false when the port did not open.
    bool open(const QString &portName, int baudRate, const QString &extraText = QString());
    void close();
    bool connected() const;

    virtual void clear() = 0;
    virtual void newLine() = 0;
    // One line of text, aligned left (0), right (1) or centred (2).
    void write(const QString &text, int alignment);

    // The start-up greeting, when the display is in use.
    void greet(const DisplaySettings &settings);
    // The settings window's "Проверить табло".
    void testDisplay(const DisplaySettings &settings, Prompt &prompt);
    // After a payment, when the display is in use: thanks the buyer, reminds
    // the cashier to settle up, then greets the next buyer.
    void thankCustomer(const DisplaySettings &settings, Prompt &prompt);
    // The check window's update: the current line's name and sum, then the
    // check total as the window shows it. Nothing happens when the display is
    // not in use or the total is 0.
    void showCheckLine(const DisplaySettings &settings, const QString &tradeName, Money lineSum,
                       const QString &totalText);

    // A line as it goes to the display: at most width - 1 characters of the
    // text, padded with blanks to the width. Centring adds a blank on both
    // sides at a time, so an odd shortfall gives one character more.
    static QString lineText(const QString &text, int alignment, int width);
    // The first line of a check update: as much of the name as leaves room
    // for the sum " %.2f" within width - 1 characters.
    static QString goodsLine(const QString &tradeName, Money lineSum, int width);

    int charsPerLine() const { return m_charsPerLine; }
    int lineCount() const { return m_lineCount; }
    const QString &portName() const { return m_portName; }
    int baudRate() const { return m_baudRate; }

protected:
    virtual void initialise() = 0;
    // Sends bytes as they are; nothing when the port is not open.
    void send(const QByteArray &bytes);

private:
    QSerialPort m_port;
    QString m_portName;
    int m_baudRate = 0;
    int m_charsPerLine;
    int m_lineCount;
};
