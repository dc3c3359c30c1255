// A small NetworkManager for tests, run as a child process on a private
// session bus: four profiles ("Modem" connects, "Fallo" is refused with a
// login failure, "Lento" stays activating, "Oficina" is already active).
// An outcome follows once the client has read the activating state, not
// after some time: what the client sees does not depend on the machine's
// speed.
#include "tests/common/TestMain.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace {

using TProfileSettings = QMap<QString, QVariantMap>;

// The interface named in every StateChanged signal that SetState sends.
const QString kActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");

// Only the state and reason numbers the tests need; 0 serves as the state before activation begins
// and as the reason for changes that have none.
enum : uint { nmActivating = 1, nmActivated = 2, nmDeactivated = 4 };
enum : uint { reasonUserDisconnected = 2, reasonLoginFailed = 10 };

class TFakeActive : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Connection.Active")
    Q_PROPERTY(QString Id READ Id)
    Q_PROPERTY(uint State READ State)
public:
    TFakeActive(QString id, uint state) : id_(std::move(id)), state_(state) {}
    QString Id() const { return id_; }
    // State stays const for the property system yet arms the handler; std::exchange empties it, so
    // a second read does nothing, and singleShot(0) holds the handler until the event loop runs
    // again.
    uint State() const
    {
        // After the reply that carries the state read now.
        if (onStateRead_)
            QTimer::singleShot(0, this, std::exchange(onStateRead_, nullptr));
        return state_;
    }
    void SetState(uint state) { state_ = state; }
    // Runs once, after the state has first been read.
    void SetOnStateRead(std::function<void()> handler) { onStateRead_ = std::move(handler); }

private:
    QString id_;
    uint state_;
    // mutable because the const getter State clears it.
    mutable std::function<void()> onStateRead_;
};

class TFakeProfile : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Settings.Connection")
public:
    explicit TFakeProfile(QString id) : id_(std::move(id)) {}
    QString Id() const { return id_; }

public slots:
    TProfileSettings GetSettings()
    {
        // Only the connection section is returned, with the profile's id and type gsm.
        return {{QStringLiteral("connection"), {{QStringLiteral("id"), id_}, {QStringLiteral("type"), "gsm"}}}};
    }

private:
    QString id_;
};

class TFakeSettings : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager.Settings")
public:
    QList<QDBusObjectPath> profiles;

public slots:
    // The paths in the order AddProfile added them.
    QList<QDBusObjectPath> ListConnections() { return profiles; }
};

// QDBusContext gives the slots sendErrorReply. Profiles sit in profiles_ keyed by their object
// path and active connections in active_; both maps own the objects exported at those paths.
class TFakeManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.NetworkManager")
    Q_PROPERTY(QList<QDBusObjectPath> ActiveConnections READ ActiveConnections)
public:
    explicit TFakeManager(QDBusConnection bus) : bus_(bus) {}

    void AddProfile(const QString& id)
    {
        // Profiles are numbered 1, 2, ... in the order they are added, so "Modem" is Settings/1
        // and "Oficina" is Settings/4.
        const QString path = QStringLiteral("/org/freedesktop/NetworkManager/Settings/%1").arg(profiles_.size() + 1);
        auto profile = std::make_unique<TFakeProfile>(id);
        bus_.registerObject(path, profile.get(), QDBusConnection::ExportAllSlots);
        settings.profiles.append(QDBusObjectPath(path));
        profiles_[path] = std::move(profile);
    }

    QString Activate(const QString& id, uint state)
    {
        // lastActive_ only grows, so the path of a deactivated connection is never handed out
        // again; "Oficina" takes 1 at start-up.
        const QString path = QStringLiteral("/org/freedesktop/NetworkManager/ActiveConnection/%1").arg(++lastActive_);
        auto active = std::make_unique<TFakeActive>(id, state);
        bus_.registerObject(path, active.get(), QDBusConnection::ExportAllProperties);
        active_[path] = std::move(active);
        return path;
    }

    QList<QDBusObjectPath> ActiveConnections() const
    {
        // The map orders its paths as strings, and the list follows that order, so "Oficina" at 1
        // comes before later activations.
        QList<QDBusObjectPath> paths;
        for (const auto& entry : active_)
            paths.append(QDBusObjectPath(entry.first));
        return paths;
    }

    TFakeSettings settings;

public slots:
    QDBusObjectPath ActivateConnection(const QDBusObjectPath& connection, const QDBusObjectPath&,
                                       const QDBusObjectPath&)
    {
        const auto profile = profiles_.find(connection.path());
        if (profile == profiles_.end()) {
            // The error replaces the normal reply, so the empty path returned below is not sent.
            sendErrorReply(QStringLiteral("org.freedesktop.NetworkManager.UnknownConnection"),
                           QStringLiteral("Connection not found"));
            return {};
        }
        const QString id = profile->second->Id();
        const QString path = Activate(id, 0);
        // The first change goes out before the reply, as the real service's
        // may; the outcome follows once the client has seen it.
        SetState(path, nmActivating, 0);
        TFakeActive& active = *active_.at(path);
        // "Modem" and "Fallo" get their outcome after the client first reads State; any other
        // profile, "Lento" among them, stays activating until it is deactivated.
        if (id == QStringLiteral("Modem"))
            active.SetOnStateRead([this, path] { SetState(path, nmActivated, 0); });
        else if (id == QStringLiteral("Fallo"))
            active.SetOnStateRead([this, path] { SetState(path, nmDeactivated, reasonLoginFailed); });
        return QDBusObjectPath(path);
    }

    void DeactivateConnection(const QDBusObjectPath& active)
    {
        if (active_.count(active.path()) == 0) {
            sendErrorReply(QStringLiteral("org.freedesktop.NetworkManager.ConnectionNotActive"),
                           QStringLiteral("Not active"));
            return;
        }
        // Deactivation goes through SetState, which also drops the connection from active_ and
        // from the bus.
        SetState(active.path(), nmDeactivated, reasonUserDisconnected);
    }

private:
    void SetState(const QString& path, uint state, uint reason)
    {
        // A path no longer present is ignored, so an outcome that fires after its connection was
        // deactivated does nothing.
        const auto active = active_.find(path);
        if (active == active_.end())
            return;
        active->second->SetState(state);
        QDBusMessage signal = QDBusMessage::createSignal(path, kActiveInterface, QStringLiteral("StateChanged"));
        signal << state << reason;
        bus_.send(signal);
        // Deactivated is the final state: the object is unexported and destroyed after its signal
        // has gone out.
        if (state == nmDeactivated) {
            bus_.unregisterObject(path);
            active_.erase(active);
        }
    }

    QDBusConnection bus_;
    std::map<QString, std::unique_ptr<TFakeProfile>> profiles_;
    std::map<QString, std::unique_ptr<TFakeActive>> active_;
    int lastActive_ = 0;
};

// args: the bus address.
int FakeNetworkManagerMain(const QStringList& args)
{
    // The a{sa{sv}} map that GetSettings returns must be registered before it can be marshalled.
    qDBusRegisterMetaType<TProfileSettings>();
    QDBusConnection bus = QDBusConnection::connectToBus(args.value(0), QStringLiteral("fake-nm"));
    // Exit code 3 means the bus could not be reached; 4, below, means the name could not be
    // claimed.
    if (!bus.isConnected())
        return 3;
    TFakeManager manager(bus);
    for (const char* id : {"Modem", "Fallo", "Lento", "Oficina"})
        manager.AddProfile(QString::fromLatin1(id));
    manager.Activate(QStringLiteral("Oficina"), nmActivated);
    bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), &manager,
                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    bus.registerObject(QStringLiteral("/org/freedesktop/NetworkManager/Settings"), &manager.settings,
                       QDBusConnection::ExportAllSlots);
    // The name is claimed last, after every object is exported, so a client that sees it can call
    // them at once.
    if (!bus.registerService(QStringLiteral("org.freedesktop.NetworkManager")))
        return 4;
    return QCoreApplication::exec();
}

// Registered during static initialisation under the name that the test's StartChild uses to run
// this main in a child process.
const bool registered = RegisterChildMain("fake-network-manager", FakeNetworkManagerMain);

} // namespace

#include "FakeNetworkManager.moc"
