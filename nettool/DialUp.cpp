/*
 * Keeps one process-wide TDialUp in a function-local holder. It is created on the first LoadDialUp
 * by the installed loader, or over NetworkManager on the system bus when there is none. A Qt post
 * routine releases it when the application ends.
 */
#include "nettool/DialUp.h"

#include "framework/core/Exceptions.h"
#include "framework/core/WindowMessage.h"
#include "nettool/DialUpNetworkManager.h"

#include <QCoreApplication>
#include <QDBusConnection>

namespace {

struct TDialUpHolder {
    TDialUpLoader loader;
    std::shared_ptr<TDialUp> service;
};

TDialUpHolder& Holder()
{
    static TDialUpHolder holder;
    return holder;
}

// The service holds bus connections: it goes with the application, before
// Qt's own globals.
void UnloadDialUp()
{
    Holder().service.reset();
}

std::shared_ptr<TDialUp> LoadNetworkManager()
{
    return std::make_shared<TDialUpNetworkManager>(QDBusConnection::systemBus());
}

} // namespace

TDialUp& LoadDialUp()
{
    TDialUpHolder& holder = Holder();
    if (!holder.service) {
        holder.service = holder.loader ? holder.loader() : LoadNetworkManager();
        // The static initializer registers the post routine only once, even when SetDialUpLoader
        // forces a reload.
        static const bool routineAdded = (qAddPostRoutine(&UnloadDialUp), true);
        Q_UNUSED(routineAdded);
    }
    return *holder.service;
}

void SetDialUpLoader(TDialUpLoader loader)
{
    Holder().loader = std::move(loader);
    // Dropped so that the next LoadDialUp builds the service with the new loader.
    Holder().service.reset();
}

void PostRasDialEvent(const QPointer<QObject>& notify, int state, int error)
{
    if (notify)
        PostWindowMessage(notify.data(), kRasDialEventMessage, state, error);
}

void DropRasDialEvents(const QPointer<QObject>& notify)
{
    if (notify)
        QCoreApplication::removePostedEvents(notify.data(), TWindowMessage::TypeOf(kRasDialEventMessage));
}

void RaiseCannotLoad(const QString& what)
{
    RaiseVlException(QStringLiteral("No es posible cargar la librería '%1'").arg(what));
}
