#pragma once

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A tiny HTTP proxy on 127.0.0.1 for tests: asks for Basic credentials (when
// given), forwards plain requests and CONNECT tunnels to 127.0.0.1 only, and
// records what it saw.
class TestProxy
{
public:
    struct Seen
    {
        QByteArray method;
        QByteArray target;
        QByteArray user;      // from Proxy-Authorization, empty when none
        QByteArray password;
        bool forwarded = false;
    };

    // An empty user lets every request through.
    TestProxy(const QByteArray &user, const QByteArray &password);
    ~TestProxy();
    TestProxy(const TestProxy &) = delete;
    TestProxy &operator=(const TestProxy &) = delete;

    int port() const { return m_port; }
    std::vector<Seen> seen() const;

private:
    void acceptLoop();
    void serve(int fd);
    void record(const Seen &seen);

    QByteArray m_user;
    QByteArray m_password;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<Seen> m_seen;
};
