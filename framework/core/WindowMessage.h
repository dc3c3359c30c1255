// Window messages a window posts to itself (1025 starts a window's work):
// each message number is a Qt event type of its own, delivered by the loop.
#pragma once

#include <QEvent>
#include <QtGlobal>

class QObject;

inline constexpr int WM_USER = 1024;

class TWindowMessage : public QEvent {
public:
    TWindowMessage(int msg, qintptr wParam, qintptr lParam);

    int Msg() const { return msg_; }
    qintptr WParam() const { return wParam_; }
    qintptr LParam() const { return lParam_; }

    // The event type that carries message number `msg`.
    static QEvent::Type TypeOf(int msg);

private:
    int msg_;
    qintptr wParam_;
    qintptr lParam_;
};

// Queues message `msg` for `target`; it arrives once the loop runs again.
void PostWindowMessage(QObject* target, int msg, qintptr wParam = 0, qintptr lParam = 0);
