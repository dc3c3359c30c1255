/*
 * Runs a one-thread HTTP server on the loopback interface. The constructor binds a listening
 * socket and creates a wake pipe, then starts Run, which accepts one connection at a time and
 * hands it to Serve. Serve reads up to the blank line that ends the request head and records the
 * head under the mutex. It then asks the handler for a reply and writes it through Send, which
 * trickles it or holds the connection open as the atomic flags say. The destructor writes to the
 * wake pipe, which every poll here watches, so the thread leaves whatever wait it is in before the
 * join.
 */
#include "tests/common/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

int ListenLocal(quint16& port, bool listen)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || (listen && ::listen(fd, 16) != 0)
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot open a local test socket");
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

// Holds state shared by the test thread and the server thread. The flags are atomic and `requests`
// is guarded by `mutex`. The handler, the descriptors and the port are all set before the thread
// starts.
struct TTestHttpServer::Private {
    THandler handler;
    int listenFd = -1;
    int wakePipe[2] = {-1, -1};
    quint16 port = 0;
    mutable std::mutex mutex;
    QList<QByteArray> requests;
    std::vector<int> silent; // connections the handler chose not to answer
    std::atomic<bool> holdOpen{false};
    std::atomic<bool> clientClosed{false};
    std::atomic<int> trickleMs{0};
    std::thread thread;

    // Waits until `fd` is readable; false when the server is stopping.
    bool WaitReadable(int fd) const
    {
        // The second entry is the read end of the wake pipe; a byte written there by the
        // destructor makes the wait return false.
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0) {
        }
        return (fds[1].revents & POLLIN) == 0;
    }

    // Writes `reply`; while trickling, its body goes a byte at a time after
    // the head. Stops when the client has gone or the server stops.
    void Send(int client, const QByteArray& reply) const
    {
        // The interval is read once, so a TrickleReplies call made in the middle of a reply does
        // not change how that reply is paced.
        const int interval = trickleMs;
        const qsizetype head = reply.indexOf("\r\n\r\n");
        // The first chunk is the head plus its blank line (head + 4 bytes) when trickling and a
        // head is found; otherwise it is the whole reply. The loop then sets step to 1. E.g. a
        // 40-byte head and a 3-byte body at 50 ms: 44 bytes go at once, then three single bytes,
        // each 50 ms after the previous send.
        qsizetype step = interval > 0 && head >= 0 ? head + 4 : reply.size();
        for (qsizetype sent = 0; sent < reply.size(); step = 1) {
            const ssize_t put = ::send(client, reply.constData() + sent, size_t(std::min(step, reply.size() - sent)),
                                       MSG_NOSIGNAL);
            // A failed or zero-length send means the client has gone. MSG_NOSIGNAL turns a closed
            // peer into an error return instead of SIGPIPE.
            if (put <= 0)
                return;
            sent += put;
            if (interval > 0 && sent < reply.size()) {
                // Waits out the interval on the wake pipe alone; a byte there means the server is
                // stopping, and the rest of the reply is dropped.
                pollfd wake = {wakePipe[0], POLLIN, 0};
                if (::poll(&wake, 1, interval) > 0)
                    return;
            }
        }
    }

    // Runs on the server thread. Run does not accept the next connection until this returns.
    void Serve(int client)
    {
        QByteArray head;
        char buffer[4096];
        // A stop, a read error or the client closing ends the loop with whatever has arrived; that
        // partial head is still recorded and passed to the handler. Body bytes read in the same
        // chunk stay in the head.
        while (!head.contains("\r\n\r\n")) {
            if (!WaitReadable(client))
                break;
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0)
                break;
            head.append(buffer, got);
        }
        {
            std::lock_guard lock(mutex);
            requests.append(head);
        }
        const std::optional<QByteArray> reply = handler(head);
        if (!reply) {
            // The descriptor is parked rather than closed, so the client sees a connection that
            // never answers; Run closes these when the server stops.
            silent.push_back(client);
            return;
        }
        Send(client, *reply);
        // With holdOpen set, reads and discards whatever the client sends until it closes, which
        // sets clientClosed for WaitClientClosed. A stop leaves the loop without setting the flag.
        while (holdOpen && WaitReadable(client)) {
            if (::read(client, buffer, sizeof buffer) <= 0) {
                clientClosed = true;
                break;
            }
        }
        ::close(client);
    }

    void Run()
    {
        // A failed accept is ignored, and the loop waits again.
        while (WaitReadable(listenFd)) {
            const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                Serve(client);
        }
        for (int fd : silent)
            ::close(fd);
    }
};

// The thread starts last because Run polls both the socket and the pipe; if either setup step
// throws, no thread exists yet.
TTestHttpServer::TTestHttpServer(THandler handler) : d_(std::make_unique<Private>())
{
    d_->handler = std::move(handler);
    d_->listenFd = ListenLocal(d_->port, true);
    if (::pipe2(d_->wakePipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot open a pipe");
    d_->thread = std::thread([this] { d_->Run(); });
}

TTestHttpServer::~TTestHttpServer()
{
    // One byte on the wake pipe stops the thread wherever it waits. Nothing ever reads that byte,
    // so every later poll on the pipe also returns at once.
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(d_->wakePipe[1], &stop, 1);
    // Descriptors are closed only after the join, so the thread never polls a closed or reused
    // descriptor.
    d_->thread.join();
    ::close(d_->listenFd);
    ::close(d_->wakePipe[0]);
    ::close(d_->wakePipe[1]);
}

quint16 TTestHttpServer::Port() const
{
    return d_->port;
}

QString TTestHttpServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(d_->port).arg(path);
}

void TTestHttpServer::HoldConnectionsOpen()
{
    d_->holdOpen = true;
}

void TTestHttpServer::TrickleReplies(int intervalMs)
{
    d_->trickleMs = intervalMs;
}

bool TTestHttpServer::WaitClientClosed(int ms) const
{
    // Checks the flag every 10 ms, so the wait can run past `ms` by up to one step; an `ms` of
    // zero or less checks only once.
    for (int waited = 0; waited < ms && !d_->clientClosed; waited += 10)
        ::usleep(10000);
    return d_->clientClosed;
}

QList<QByteArray> TTestHttpServer::Requests() const
{
    std::lock_guard lock(d_->mutex);
    return d_->requests;
}

QByteArray TTestHttpServer::Reply(const QByteArray& statusLine, const QByteArray& body,
                                  const QByteArray& extraHeaders)
{
    // E.g. "HTTP/1.1 200 OK" with body "hi" gives the status line, Content-Length: 2, Connection:
    // close, the extra headers, a blank line and "hi". The extra headers must each end in CRLF, or
    // they run into the blank line.
    return statusLine + "\r\nContent-Length: " + QByteArray::number(body.size())
           + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

quint16 UnusedLocalPort()
{
    // Binds without listening to learn a free port, then closes the socket; a connect to that port
    // is refused until something else takes it.
    quint16 port = 0;
    ::close(ListenLocal(port, false));
    return port;
}

void ClearProxyEnvironment()
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}
