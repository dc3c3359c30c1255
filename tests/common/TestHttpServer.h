// A small HTTP server on 127.0.0.1 for tests: it runs on a thread of its own
// (the code under test blocks the main thread while it fetches), records
// each request head and answers with what the test's handler returns.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TTestHttpServer {
public:
    // The raw reply to a request head; nullopt keeps the connection open
    // and silent until the server stops (a server that never answers).
    using THandler = std::function<std::optional<QByteArray>(const QByteArray& request)>;

    explicit TTestHttpServer(THandler handler);
    ~TTestHttpServer();

    TTestHttpServer(const TTestHttpServer&) = delete;
    TTestHttpServer& operator=(const TTestHttpServer&) = delete;

    quint16 Port() const;
    QString Url(const QString& path) const;
    // Request heads received so far, in order.
    QList<QByteArray> Requests() const;

    // From now on each connection stays open after its reply until the
    // client closes it: a reply shorter than the length it announces is a
    // transfer under way for as long as the test needs.
    void HoldConnectionsOpen();
    // From now on each reply's body goes out one byte every `intervalMs`
    // after its head, as a server that never quite stops sending.
    void TrickleReplies(int intervalMs);
    // Waits until a client has closed a held connection; false when none
    // has within `ms` milliseconds.
    bool WaitClientClosed(int ms) const;

    // A complete reply with Content-Length and "Connection: close".
    static QByteArray Reply(const QByteArray& statusLine, const QByteArray& body,
                            const QByteArray& extraHeaders = QByteArray());

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

// A port on 127.0.0.1 on which nothing listens: connecting is refused.
quint16 UnusedLocalPort();

// Drops the proxy variables of the environment, which libcurl would
// otherwise apply to the tests' requests to 127.0.0.1 as well.
void ClearProxyEnvironment();
