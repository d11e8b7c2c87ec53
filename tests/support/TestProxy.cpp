/*
 * A thread-per-connection HTTP proxy on loopback for tests. The accept thread polls the listening
 * socket and starts one thread per client, which runs serve. serve reads a request head and checks
 * Basic credentials, answering 407 and reading the next request on the same connection when they
 * are wrong. Otherwise it opens a CONNECT tunnel or rewrites a plain request to its path, forwards
 * it and relays bytes both ways until one side closes. Every wait polls in 50 ms steps and checks
 * m_stop, so the destructor can set it and join all threads; m_mutex guards the thread list and
 * the record of what was seen.
 */
#include "TestProxy.h"

#include <QList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace {

// Port 0 lets the kernel pick a free port, which getsockname reads back into *port. Returns -1 and
// closes the socket when any step fails.
int listenOnLoopback(int *port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

// Returns the connected socket, or -1 when nothing listens on the port.
int connectLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// send may write only part of the data, so it loops until all of it is sent. MSG_NOSIGNAL turns a
// closed peer into an error return instead of SIGPIPE.
bool sendAll(int fd, const QByteArray &data)
{
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done),
                                 MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Waits for data on fd, giving up when the proxy stops; false on stop or error.
bool waitReadable(int fd, const std::atomic<bool> &stop)
{
    // The 50 ms poll timeout lets the loop notice m_stop even when no data ever comes.
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, 50);
        if (rc > 0)
            return true;
        if (rc < 0)
            return false;
    }
    return false;
}

// Reads more bytes into buf; false at the end of the stream.
bool readMore(int fd, QByteArray &buf, const std::atomic<bool> &stop)
{
    if (!waitReadable(fd, stop))
        return false;
    char chunk[16384];
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    // recv returns 0 when the peer closed, which ends the stream just as an error does.
    if (n <= 0)
        return false;
    buf.append(chunk, n);
    return true;
}

// Copies both ways until one side closes.
void relay(int a, int b, const std::atomic<bool> &stop)
{
    char chunk[16384];
    while (!stop) {
        // Index 0 is `a`, whose bytes go to `b`, and index 1 goes the other way.
        pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        const int rc = ::poll(p, 2, 50);
        if (rc < 0)
            return;
        for (int i = 0; i < 2; ++i) {
            // POLLHUP and POLLERR also lead to recv, which then returns 0 or an error and ends the
            // relay.
            if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::recv(p[i].fd, chunk, sizeof chunk, 0);
            if (n <= 0 || !sendAll(i == 0 ? b : a, QByteArray(chunk, n)))
                return;
        }
    }
}

// "host:port" or "http://host:port/path?query" to port and path; only
// loopback hosts are accepted.
bool parseTarget(const QByteArray &target, bool connect, int *port, QByteArray *path)
{
    QByteArray hostPort = target;
    if (!connect) {
        if (!target.startsWith("http://"))
            return false;
        const QByteArray rest = target.mid(7);
        const qsizetype slash = rest.indexOf('/');
        hostPort = slash < 0 ? rest : rest.left(slash);
        *path = slash < 0 ? QByteArray("/") : rest.mid(slash);
    }
    const qsizetype colon = hostPort.lastIndexOf(':');
    const QByteArray host = colon < 0 ? hostPort : hostPort.left(colon);
    bool ok = true;
    *port = colon < 0 ? 80 : hostPort.mid(colon + 1).toInt(&ok);
    return ok && (host == "127.0.0.1" || host == "localhost");
}

} // namespace

// When listening fails, m_listenFd stays -1, no accept thread starts and port() returns 0.
TestProxy::TestProxy(const QByteArray &user, const QByteArray &password)
    : m_user(user), m_password(password)
{
    m_listenFd = listenOnLoopback(&m_port);
    if (m_listenFd >= 0)
        m_acceptThread = std::thread([this] { acceptLoop(); });
}

// The accept thread is joined first, so no new connection thread can be added after the swap. The
// swapped threads are joined outside the lock, because record() in those threads takes the same
// mutex.
TestProxy::~TestProxy()
{
    m_stop = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    for (auto &t : connections)
        t.join();
    if (m_listenFd >= 0)
        ::close(m_listenFd);
}

std::vector<TestProxy::Seen> TestProxy::seen() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

void TestProxy::record(const Seen &seen)
{
    std::lock_guard lock(m_mutex);
    m_seen.push_back(seen);
}

void TestProxy::acceptLoop()
{
    while (waitReadable(m_listenFd, m_stop)) {
        const int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0)
            continue;
        // The new thread owns fd and closes it when serve returns.
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void TestProxy::serve(int fd)
{
    QByteArray buf;
    // Only the 407 path loops to another request on the same connection; every forwarding path
    // returns after one request.
    while (!m_stop) {
        qsizetype headEnd;
        // Reads until the blank line that ends the head; bytes after it stay in buf as the start
        // of the body.
        while ((headEnd = buf.indexOf("\r\n\r\n")) < 0) {
            if (!readMore(fd, buf, m_stop))
                return;
        }
        // Split on '\n' alone; the trailing '\r' of each line is removed later by trimmed().
        const QList<QByteArray> lines = buf.left(headEnd).split('\n');
        buf.remove(0, headEnd + 4);
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        // A request line without exactly method, target and version ends the connection without an
        // answer.
        if (requestLine.size() != 3)
            return;

        Seen seen;
        seen.method = requestLine[0];
        seen.target = requestLine[1];
        QList<QByteArray> forwardHeaders;
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "proxy-authorization" && value.startsWith("Basic ")) {
                // "user:pw" gives user "user" and password "pw". Without a colon, left(-1) returns
                // the whole text as the user, and the password is null.
                const QByteArray pair = QByteArray::fromBase64(value.mid(6));
                const qsizetype c = pair.indexOf(':');
                seen.user = pair.left(c);
                seen.password = c < 0 ? QByteArray() : pair.mid(c + 1);
            }
            if (name == "content-length")
                contentLength = value.toLongLong();
            // Proxy and connection-control headers are dropped; all others, including
            // Content-Length, are forwarded unchanged.
            if (name.startsWith("proxy-") || name == "connection" || name == "keep-alive")
                continue;
            forwardHeaders << line;
        }
        // Waits for exactly Content-Length body bytes. Anything after them stays in buf for the
        // next request.
        while (buf.size() < contentLength) {
            if (!readMore(fd, buf, m_stop))
                return;
        }
        const QByteArray body = buf.left(contentLength);
        buf.remove(0, contentLength);

        // Wrong or missing credentials are recorded with forwarded false. The 407 keeps the
        // connection open so the client can retry with credentials.
        if (!m_user.isEmpty() && (seen.user != m_user || seen.password != m_password)) {
            record(seen);
            if (!sendAll(fd, "HTTP/1.1 407 Proxy Authentication Required\r\n"
                             "Proxy-Authenticate: Basic realm=\"test\"\r\n"
                             "Content-Length: 0\r\n\r\n"))
                return;
            continue;
        }

        const bool tunnel = seen.method == "CONNECT";
        int port = 0;
        QByteArray path;
        // A target that is not on loopback, or a port with no listener, gives -1 and a 502.
        const int upstream = parseTarget(seen.target, tunnel, &port, &path)
                                 ? connectLoopback(port)
                                 : -1;
        seen.forwarded = upstream >= 0;
        record(seen);
        if (upstream < 0) {
            sendAll(fd, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
            return;
        }
        bool ok;
        if (tunnel) {
            ok = sendAll(fd, "HTTP/1.1 200 Connection established\r\n\r\n");
        } else {
            // The request line is rebuilt with the path alone and the client's HTTP version.
            // "Connection: close" makes upstream close after its answer, which ends the relay.
            QByteArray request = seen.method + ' ' + path + ' ' + requestLine[2] + "\r\n";
            for (const QByteArray &h : forwardHeaders)
                request += h + "\r\n";
            request += "Connection: close\r\n\r\n" + body;
            ok = sendAll(upstream, request);
        }
        if (ok)
            relay(fd, upstream, m_stop);
        ::close(upstream);
        return;
    }
}
