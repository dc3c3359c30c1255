/*
 * A one-shot loopback HTTP server. It accepts a single client, reads the request head, and answers
 * 200 with a Content-Length of `announced` while sending only the bytes in `sent`. It then holds
 * the connection until the client closes it, which WaitClientClosed reports. The work runs on its
 * own thread, and a pipe wakes every wait so the destructor can stop and join the thread at any
 * point.
 */
#include "tests/common/StallingHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

struct TStallingHttpServer::Private {
    qint64 announced = 0;
    QByteArray sent;
    int listenFd = -1;
    // Writing to wakePipe[1] makes wakePipe[0] readable, which ends any poll in WaitReadable.
    int wakePipe[2] = {-1, -1};
    quint16 port = 0;
    // Atomic because the server thread sets it and the test thread reads it.
    std::atomic<bool> clientClosed{false};
    std::thread thread;

    // Waits for `fd` to become readable; false when the server is stopping.
    bool WaitReadable(int fd) const
    {
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        // A failing poll is retried.
        while (::poll(fds, 2, -1) < 0) {
        }
        // Stopping wins: when the pipe is readable the result is false, even if `fd` is ready too.
        return (fds[1].revents & POLLIN) == 0;
    }

    void Run()
    {
        // A stop may come before any client connects.
        if (!WaitReadable(listenFd))
            return;
        const int client = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        QByteArray head;
        char buffer[4096];
        // Reads only until the blank line that ends the head.
        while (!head.contains("\r\n\r\n") && WaitReadable(client)) {
            const ssize_t got = ::read(client, buffer, sizeof buffer);
            if (got <= 0)
                break;
            head.append(buffer, got);
        }
        const QByteArray reply =
            "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n" + sent;
        // write may send only part of the reply, so the loop goes on from `done`.
        for (qsizetype done = 0; done < reply.size();) {
            const ssize_t put = ::write(client, reply.constData() + done, size_t(reply.size() - done));
            if (put <= 0)
                break;
            done += put;
        }
        // Draining until read gives 0 or fails marks the client as closed; a stop wakes the loop
        // first and leaves clientClosed false.
        while (WaitReadable(client)) {
            if (::read(client, buffer, sizeof buffer) <= 0) {
                clientClosed = true;
                break;
            }
        }
        ::close(client);
    }
};

TStallingHttpServer::TStallingHttpServer(qint64 announced, QByteArray sent) : d_(std::make_unique<Private>())
{
    d_->announced = announced;
    d_->sent = std::move(sent);
    // sin_port stays 0, so bind picks a free port, which getsockname then reads back.
    d_->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (d_->listenFd < 0 || ::bind(d_->listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(d_->listenFd, 4) != 0
        || ::getsockname(d_->listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::pipe2(d_->wakePipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot open a local test socket");
    d_->port = ntohs(address.sin_port);
    // The thread starts last, once every descriptor is open.
    d_->thread = std::thread([this] { d_->Run(); });
}

TStallingHttpServer::~TStallingHttpServer()
{
    const char stop = 's';
    // One byte is enough: the pipe stays readable because nothing reads it, so every later poll
    // wakes too.
    [[maybe_unused]] const ssize_t written = ::write(d_->wakePipe[1], &stop, 1);
    d_->thread.join();
    ::close(d_->listenFd);
    ::close(d_->wakePipe[0]);
    ::close(d_->wakePipe[1]);
}

QString TStallingHttpServer::Url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(d_->port).arg(path);
}

bool TStallingHttpServer::WaitClientClosed(int ms) const
{
    // Checks every 10 ms, so a wait can last up to about 10 ms past `ms`.
    for (int waited = 0; waited < ms && !d_->clientClosed; waited += 10)
        ::usleep(10000);
    return d_->clientClosed;
}
