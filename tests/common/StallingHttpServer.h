// An HTTP server on 127.0.0.1 that announces a body, sends only its first
// part and then stays silent until the client closes the connection: a
// transfer that is under way for as long as the test needs.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TStallingHttpServer {
public:
    TStallingHttpServer(qint64 announced, QByteArray sent);
    ~TStallingHttpServer();

    TStallingHttpServer(const TStallingHttpServer&) = delete;
    TStallingHttpServer& operator=(const TStallingHttpServer&) = delete;

    QString Url(const QString& path) const;
    // Waits until the client has closed the connection; false when it has
    // not within `ms` milliseconds.
    bool WaitClientClosed(int ms) const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};
