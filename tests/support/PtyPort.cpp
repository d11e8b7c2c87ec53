#include "PtyPort.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

PtyPort::PtyPort()
{
    char name[256] = {};
    if (openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    // The slave stays open here so the pair lives while the program opens and
    // closes its side.
    m_path = QString::fromLocal8Bit(name);
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPort::~PtyPort()
{
    unplug();
}

QByteArray PtyPort::take()
{
    QByteArray out;
    if (m_master < 0)
        return out;
    // The writes are flushed before the display call returns; a short wait
    // covers the pty's own hand-over.
    pollfd p{m_master, POLLIN, 0};
    while (poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
        char buf[4096];
        const ssize_t n = read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

bool PtyPort::send(const QByteArray &bytes)
{
    if (m_master < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(m_master, bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void PtyPort::unplug()
{
    if (m_master >= 0)
        close(m_master);
    if (m_slave >= 0)
        close(m_slave);
    m_master = m_slave = -1;
}
