#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal standing in for a serial port: the program opens the
// slave side by its path, the test reads what reaches the master side and
// writes what the device would send.
class PtyPort
{
public:
    PtyPort();
    ~PtyPort();

    PtyPort(const PtyPort &) = delete;
    PtyPort &operator=(const PtyPort &) = delete;

    bool isValid() const { return m_master >= 0; }
    const QString &path() const { return m_path; }
    // Everything written to the port since the last call.
    QByteArray take();
    // Sends bytes to the program, as the device would; false when they did
    // not all go.
    bool send(const QByteArray &bytes);
    // Pulls the port away, as an unplugged device would be.
    void unplug();

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_path;
};
