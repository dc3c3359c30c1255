// The one place that drives libcurl: it owns the easy handle, sets the
// options every transfer shares (HTTP/1.1, no redirects, certificate
// checking, the proxy of the environment, a bound on a silent peer and on
// the size of a reply) and turns a libcurl failure or an HTTP error reply
// into one Spanish message.
// A transfer can keep the caller's events running while it waits and be
// aborted from them.
#pragma once

#include "framework/core/Exceptions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

// A failed transfer; the message says why in the user's words.
class ENetError : public Exception {
public:
    using Exception::Exception;
};

// How long a peer may stay silent (while connecting or while a reply is
// awaited or arrives) before the transfer gives up.
inline constexpr std::chrono::seconds kDefaultIdleTimeout{30};
// The largest reply body a transfer takes unless told otherwise.
inline constexpr qint64 kDefaultSizeLimit = 512LL * 1024 * 1024;

class TCurlTransfer {
public:
    explicit TCurlTransfer(std::chrono::seconds idleTimeout = kDefaultIdleTimeout);
    ~TCurlTransfer();

    TCurlTransfer(const TCurlTransfer&) = delete;
    TCurlTransfer& operator=(const TCurlTransfer&) = delete;

    // One "Name: value" line sent with every request of this transfer.
    void AddHeader(const QByteArray& header);
    void SetUserAgent(const QByteArray& userAgent);
    void SetFollowRedirects(bool follow);
    // Also fetch ftp:// and ftps:// addresses.
    void AllowFtp();
    // Credentials for the server; with `basic` they go with the first
    // request, otherwise only when the server asks for them.
    void SetCredentials(const QString& userName, const QString& password, bool basic);
    // A reply body longer than `bytes` (announced or received) ends the
    // transfer with "La respuesta del servidor supera el tamaño máximo de ...".
    void SetSizeLimit(qint64 bytes);
    // The whole of a Get, from connecting to the last byte, may take at most
    // `limit` (zero: no limit beyond the idle time-out); a peer that keeps
    // trickling is given up with the time-out message.
    void SetDeadline(std::chrono::seconds limit);
    // Called once per Get, before the first block of a successful reply's
    // body (or at its end when it has none), with the length the server
    // announced, -1 when it announced none.
    void SetOnBodyStart(std::function<void(qint64 announced)> handler);
    // Called between network waits while Get runs (at least every 50 ms);
    // it may call Abort.
    void SetOnIdle(std::function<void()> handler);

    // GETs `url`, handing each block of a successful reply's body to `sink`
    // as it arrives. Raises ENetError when the transfer fails or the server
    // answers with anything but a 2xx status (the message gives the numeric
    // status; the server's own wording is never shown).
    // An exception raised by `sink` or a handler ends the transfer and
    // passes on.
    void Get(const QString& url, const std::function<void(QByteArrayView)>& sink);

    // Ends the running Get with "Cancelado por el usuario"; its connection
    // is closed.
    void Abort();

    // The HTTP status of the last reply; 0 before any.
    long StatusCode() const;

private:
    struct Private;
    std::unique_ptr<Private> d_;
};
