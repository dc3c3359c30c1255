/*
 * Carries numbered window messages as Qt events and posts them to a target object.
 */
#include "framework/core/WindowMessage.h"

#include <QCoreApplication>

TWindowMessage::TWindowMessage(int msg, qintptr wParam, qintptr lParam)
    : QEvent(TypeOf(msg)), msg_(msg), wParam_(wParam), lParam_(lParam)
{
}

QEvent::Type TWindowMessage::TypeOf(int msg)
{
    // Message numbers are offset from QEvent::User, so 1025 becomes User + 1025, and the sum must
    // stay within MaxUser.
    Q_ASSERT(msg >= 0 && QEvent::User + msg <= QEvent::MaxUser);
    return static_cast<QEvent::Type>(QEvent::User + msg);
}

void PostWindowMessage(QObject* target, int msg, qintptr wParam, qintptr lParam)
{
    // postEvent takes ownership of the event and deletes it after delivery.
    QCoreApplication::postEvent(target, new TWindowMessage(msg, wParam, lParam));
}
