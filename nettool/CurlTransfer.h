// The one place that drives libcurl: it owns the easy handle, sets the
// options every transfer shares (HTTP/1.1, no redirects, certificate
// checking, the proxy of the environment, a bound on a silent peer) and
// turns a libcurl failure or an HTTP error reply into one Spanish message.
#pragma once

#include "framework/Exceptions.h"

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

class TCurlTransfer {
public:
    explicit TCurlTransfer(std::chrono::seconds idleTimeout = kDefaultIdleTimeout);
    ~TCurlTransfer();

    TCurlTransfer(const TCurlTransfer&) = delete;
    TCurlTransfer& operator=(const TCurlTransfer&) = delete;

    // One "Name: value" line sent with every request of this transfer.
    void AddHeader(const QByteArray& header);

    // GETs `url`, handing each block of a successful reply's body to `sink`
    // as it arrives. Raises ENetError when the transfer fails or the server
    // answers with anything but a 2xx status (its status line is the message).
    void Get(const QString& url, const std::function<void(QByteArrayView)>& sink);

private:
    struct Private;
    std::unique_ptr<Private> d_;
};
