/*
 * Maps the dial-up interface onto NetworkManager over D-Bus. Dial finds the connection profile
 * whose id matches the entry name, activates it and keeps a watch per active-connection path.
 * StateChanged signals from any active connection reach Notify, which posts only new dial-up
 * states to the watch's window. Handles are small numbers handed out by HandleOf and mapped back
 * to paths in paths_. Every D-Bus call goes through Call, which keeps the error text in lastError_
 * for ErrorString and for Dial's choice between kNoSuchEntry and kServiceError.
 */
#include "nettool/DialUpNetworkManager.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <array>

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kSettingsPath = QStringLiteral("/org/freedesktop/NetworkManager/Settings");
const QString kSettingsInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings");
const QString kProfileInterface = QStringLiteral("org.freedesktop.NetworkManager.Settings.Connection");
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");

// NetworkManager's active-connection states.
enum : uint { nmActivating = 1, nmActivated = 2, nmDeactivated = 4 };

using TProfileSettings = QMap<QString, QVariantMap>;

// The dial-up state for an active-connection state; -1 when there is none
// to report (unknown, deactivating).
int DialStateOf(uint state)
{
    switch (state) {
    // Activating maps to kRasStateConnectDevice; Dial posts kRasStateOpenPort itself.
    case nmActivating: return kRasStateConnectDevice;
    case nmActivated: return kRasStateConnected;
    case nmDeactivated: return kRasStateDisconnected;
    default: return -1;
    }
}

// Texts of NetworkManager's active-connection state reasons, by number.
constexpr std::array<const char*, 15> kReasonTexts = {
    "La conexión ha fallado por un motivo desconocido.",
    "La conexión se ha cerrado.",
    "La conexión ha sido cerrada por el usuario.",
    "El dispositivo se ha desconectado.",
    "El servicio de la conexión se ha detenido.",
    "La configuración IP no es válida.",
    "Tiempo de espera agotado al conectar.",
    "Tiempo de espera agotado al iniciar el servicio de la conexión.",
    "No se ha podido iniciar el servicio de la conexión.",
    "Faltan el usuario o la clave de la conexión.",
    "El usuario o la clave no son válidos.",
    "La entrada de la conexión se ha eliminado.",
    "Ha fallado una conexión de la que depende.",
    "No se ha podido preparar el dispositivo.",
    "El dispositivo se ha retirado.",
};

} // namespace

TDialUpNetworkManager::TDialUpNetworkManager(const QDBusConnection& bus) : bus_(bus)
{
    if (!bus_.isConnected())
        RaiseCannotLoad(QStringLiteral("D-Bus"));
    // Checked here, so a missing NetworkManager fails when the service loads rather than at the
    // first dial.
    const QDBusReply<bool> registered = bus_.interface()->isServiceRegistered(kService);
    if (!registered.isValid() || !registered.value())
        RaiseCannotLoad(kService);
    // Lets qdbus_cast read the nested maps of GetSettings replies into TProfileSettings.
    qDBusRegisterMetaType<TProfileSettings>();
    // Subscribed before any dial, so no state change can slip past.
    bus_.connect(kService, QString(), kActiveInterface, QStringLiteral("StateChanged"), this,
                 SLOT(ActiveStateChanged(uint, uint, QDBusMessage)));
}

TDialUpNetworkManager::~TDialUpNetworkManager()
{
    // Uses the same match as the constructor, so no signal reaches a destroyed object.
    bus_.disconnect(kService, QString(), kActiveInterface, QStringLiteral("StateChanged"), this,
                    SLOT(ActiveStateChanged(uint, uint, QDBusMessage)));
}

std::optional<QDBusMessage> TDialUpNetworkManager::Call(const QString& path, const QString& interface,
                                                        const QString& method, const QVariantList& arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus_.call(call);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // Keeps the human-readable text of the error reply, falling back to the error name when
        // the text is empty.
        lastError_ = reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage();
        return std::nullopt;
    }
    return reply;
}

std::optional<QVariant> TDialUpNetworkManager::Property(const QString& path, const QString& interface,
                                                        const QString& name)
{
    const auto reply = Call(path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                            {interface, name});
    if (!reply || reply->arguments().isEmpty())
        return std::nullopt;
    // Properties.Get wraps the value in a D-Bus variant, which is unwrapped here.
    return qvariant_cast<QDBusVariant>(reply->arguments().first()).variant();
}

std::optional<QString> TDialUpNetworkManager::FindProfile(const QString& entryName)
{
    const auto list = Call(kSettingsPath, kSettingsInterface, QStringLiteral("ListConnections"));
    if (!list || list->arguments().isEmpty())
        return std::nullopt;
    for (const QDBusObjectPath& profile : qdbus_cast<QList<QDBusObjectPath>>(list->arguments().first())) {
        const auto settings = Call(profile.path(), kProfileInterface, QStringLiteral("GetSettings"));
        if (!settings || settings->arguments().isEmpty())
            continue;
        const TProfileSettings values = qdbus_cast<TProfileSettings>(settings->arguments().first());
        // The id is in the "connection" group of the settings; a missing group or key gives an
        // empty id.
        const QString id = values.value(QStringLiteral("connection")).value(QStringLiteral("id")).toString();
        // The first case-insensitive match wins when ids repeat.
        if (id.compare(entryName, Qt::CaseInsensitive) == 0)
            return profile.path();
    }
    // Cleared so Dial can tell no match (kNoSuchEntry) from a failed listing; errors from skipped
    // GetSettings calls are forgotten here.
    lastError_.clear();
    return std::nullopt;
}

THRasConn TDialUpNetworkManager::HandleOf(const QString& activePath)
{
    for (auto it = paths_.cbegin(); it != paths_.cend(); ++it) {
        if (it.value() == activePath)
            return it.key();
    }
    // Handles count up from 1, so 0 stays "none"; a path keeps the same handle while it is in
    // paths_.
    paths_.insert(++lastHandle_, activePath);
    return lastHandle_;
}

int TDialUpNetworkManager::Dial(const TRasDialParams& params, QObject* notify, THRasConn& handle)
{
    const std::optional<QString> profile = FindProfile(params.entryName);
    if (!profile)
        return lastError_.isEmpty() ? kNoSuchEntry : kServiceError;
    // "/" for the device and for the specific object lets NetworkManager choose them from the
    // profile.
    const QDBusObjectPath none(QStringLiteral("/"));
    const auto reply = Call(kManagerPath, kService, QStringLiteral("ActivateConnection"),
                            {QVariant::fromValue(QDBusObjectPath(*profile)), QVariant::fromValue(none),
                             QVariant::fromValue(none)});
    if (!reply || reply->arguments().isEmpty())
        return kServiceError;
    const QString activePath = qdbus_cast<QDBusObjectPath>(reply->arguments().first()).path();
    handle = HandleOf(activePath);
    // A lastState of -1 matches no dial state, so the first real state is posted; dialling the
    // same path again replaces the watch.
    watches_.insert(activePath, {notify, -1});
    PostRasDialEvent(notify, kRasStateOpenPort, 0);
    // Changes before this point came as signals still queued; the current
    // state catches up with them and repeats are not posted.
    if (const auto state = Property(activePath, kActiveInterface, QStringLiteral("State")))
        Notify(activePath, state->toUInt(), 0);
    return 0;
}

void TDialUpNetworkManager::ActiveStateChanged(uint state, uint reason, const QDBusMessage& message)
{
    // The signal's object path names the active connection; Notify ignores paths that have no
    // watch.
    Notify(message.path(), state, reason);
}

void TDialUpNetworkManager::Notify(const QString& activePath, uint state, uint reason)
{
    const auto watch = watches_.find(activePath);
    const int dialState = DialStateOf(state);
    if (watch == watches_.end() || dialState < 0 || dialState == watch->lastState)
        return;
    watch->lastState = dialState;
    // For example, a disconnect with reason 10 gives 1010, which ErrorString turns into
    // kReasonTexts[10].
    const int error = dialState == kRasStateDisconnected ? kReasonErrorBase + int(reason) : 0;
    PostRasDialEvent(watch->notify, dialState, error);
    // Connected and disconnected end the watch, so later changes of that connection are not
    // posted.
    if (dialState == kRasStateConnected || dialState == kRasStateDisconnected)
        watches_.erase(watch);
}

int TDialUpNetworkManager::HangUp(THRasConn handle)
{
    // take also forgets the handle, so a second HangUp with it returns 0 without a D-Bus call.
    const QString activePath = paths_.take(handle);
    if (activePath.isEmpty())
        return 0;
    if (const auto watch = watches_.find(activePath); watch != watches_.end()) {
        // Notifications still queued are dropped first, so the window receives none after the
        // hang-up.
        DropRasDialEvents(watch->notify);
        watches_.erase(watch);
    }
    const auto reply = Call(kManagerPath, kService, QStringLiteral("DeactivateConnection"),
                            {QVariant::fromValue(QDBusObjectPath(activePath))});
    return reply ? 0 : kServiceError;
}

int TDialUpNetworkManager::EnumConnections(QList<TRasConnection>& connections)
{
    // ActiveConnections is read from the manager object, whose interface name equals the service
    // name.
    const auto active = Property(kManagerPath, kService, QStringLiteral("ActiveConnections"));
    if (!active)
        return kServiceError;
    // Cleared only after the list has been read, so a failed read leaves the caller's list as it
    // was.
    connections.clear();
    for (const QDBusObjectPath& path : qdbus_cast<QList<QDBusObjectPath>>(*active)) {
        const auto id = Property(path.path(), kActiveInterface, QStringLiteral("Id"));
        if (!id)
            return kServiceError;
        // Each entry gets its handle through HandleOf, so it can be passed to HangUp.
        connections.append({HandleOf(path.path()), id->toString()});
    }
    return 0;
}

QString TDialUpNetworkManager::ErrorString(int code)
{
    if (code == kNoSuchEntry)
        return QStringLiteral("La entrada no existe en la agenda telefónica.");
    if (code == kServiceError)
        return QStringLiteral("Error de NetworkManager: %1").arg(lastError_);
    // Codes from 1000 to 1014 map to kReasonTexts; any other code gives an empty string.
    const int reason = code - kReasonErrorBase;
    if (reason >= 0 && reason < int(kReasonTexts.size()))
        return QString::fromUtf8(kReasonTexts[size_t(reason)]);
    return QString();
}
