// The dial-up service the network tool drives: dial an entry of the
// phonebook with its progress posted to a window as state notifications,
// hang up, list the active connections and turn an error code into text.
// One instance serves the whole process; it is created on first use.
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

// A connection of the service; 0 is none.
using THRasConn = quintptr;

// The connection states the notifications carry (wParam of the message);
// the error code (lParam) is 0 unless the attempt failed.
inline constexpr int kRasStateOpenPort = 0;
inline constexpr int kRasStateConnectDevice = 2;
inline constexpr int kRasStateConnected = 8192;
inline constexpr int kRasStateDisconnected = 8193;

// The window message that carries the notifications.
inline constexpr int kRasDialEventMessage = 52429;

struct TRasDialParams {
    QString entryName;
    QString phoneNumber;
    QString callbackNumber;
    QString userName;
    QString password;
    QString domain;
};

struct TRasConnection {
    THRasConn handle = 0;
    QString entryName;
};

class TDialUp {
public:
    virtual ~TDialUp() = default;

    // Starts dialling and returns at once with `handle` set; the states
    // follow as window messages kRasDialEventMessage posted to `notify`.
    // Returns 0 or an error code.
    virtual int Dial(const TRasDialParams& params, QObject* notify, THRasConn& handle) = 0;
    virtual int HangUp(THRasConn handle) = 0;
    // Returns 0 or an error code.
    virtual int EnumConnections(QList<TRasConnection>& connections) = 0;
    // The text of an error code; empty when the code has none.
    virtual QString ErrorString(int code) = 0;
};

using TDialUpLoader = std::function<std::shared_ptr<TDialUp>()>;

// The process's dial-up service, loaded on the first call and kept until the
// application ends. Raises "No es posible cargar la librería '...'" naming
// what could not be reached.
TDialUp& LoadDialUp();
// Replaces how the service is loaded and drops the one loaded so far.
void SetDialUpLoader(TDialUpLoader loader);

// Posts one state notification to `notify` while it exists.
void PostRasDialEvent(const QPointer<QObject>& notify, int state, int error);
// Drops the notifications still queued for `notify`: none arrives after a
// hang-up.
void DropRasDialEvents(const QPointer<QObject>& notify);

// The failure the loader raises when `what` cannot be reached.
[[noreturn]] void RaiseCannotLoad(const QString& what);
