// The NetworkManager backend against a fake NetworkManager (a child process
// of this binary) on a private D-Bus session bus of its own.
#include "nettool/DialUpNetworkManager.h"
#include "nettool/NetTool.h"

#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtButt.h"
#include "tests/common/TestSupport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QThread>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// A dbus-daemon of the test's own; the address is empty when it did not start.
class TPrivateBus {
public:
    // --nofork keeps the daemon itself as this QProcess, so kill stops it; --print-address writes
    // the bus address as the first line, which is read here with a 20-second wait.
    TPrivateBus()
    {
        daemon_.start(QStringLiteral("dbus-daemon"),
                      {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (daemon_.waitForReadyRead(20000))
            address_ = QString::fromUtf8(daemon_.readLine().trimmed());
    }
    ~TPrivateBus()
    {
        daemon_.kill();
        daemon_.waitForFinished();
    }
    const QString& Address() const { return address_; }

private:
    QProcess daemon_;
    QString address_;
};

// Polls every 20 ms for the NetworkManager name on the bus and gives up with false after 20
// seconds. The fake claims the name only after exporting its objects, so a true result means they
// can be called.
bool WaitForService(const QDBusConnection& bus)
{
    QElapsedTimer waited;
    waited.start();
    while (!bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager")).value()) {
        if (waited.elapsed() > 20000)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class NetworkManagerOnPrivateBus : public testing::Test {
protected:
    // The order matters. The bus must exist before the fake child connects to it, and the service
    // must be up before TDialUpNetworkManager is built on the named "nm-test" connection.
    // SetDialUpLoader then hands that one shared service to each dial. The tool's messages and
    // errors are collected for the tests to compare.
    void SetUp() override
    {
        ASSERT_FALSE(bus_.Address().isEmpty()) << "dbus-daemon did not start";
        StartChild(fake_, QStringLiteral("fake-network-manager"), {bus_.Address()});
        const QDBusConnection bus = QDBusConnection::connectToBus(bus_.Address(), QStringLiteral("nm-test"));
        ASSERT_TRUE(WaitForService(bus)) << "the fake NetworkManager did not come up";
        service = std::make_shared<TDialUpNetworkManager>(bus);
        SetDialUpLoader([s = service] { return s; });
        tool.SetOnMessage([this](QObject*, const QString& text) { messages.append(text); });
        tool.SetOnError([this](QObject*, const QString& text) { errors.append(text); });
    }
    // Undoes SetUp in reverse: the loader is cleared before the service is released, and the
    // connection is closed by its name before the fake is killed.
    void TearDown() override
    {
        SetDialUpLoader(nullptr);
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("nm-test"));
        fake_.kill();
        fake_.waitForFinished();
    }

    // Lists the entry name of each active connection, expecting 0 from EnumConnections.
    QStringList ActiveEntries()
    {
        QList<TRasConnection> connections;
        EXPECT_EQ(service->EnumConnections(connections), 0);
        QStringList entries;
        for (const TRasConnection& c : connections)
            entries.append(c.entryName);
        return entries;
    }

    // bus_ is declared first, so it is destroyed last, after the fake child and the connection are
    // gone.
    TPrivateBus bus_;
    QProcess fake_;
    std::shared_ptr<TDialUpNetworkManager> service;
    TNetTool tool;
    QStringList messages;
    QStringList errors;
};

TEST_F(NetworkManagerOnPrivateBus, ProfileIsActivatedAndItsStatesReported)
{
    // The entry is given as "modem" while the profile is "Modem", and the active list then names
    // "Modem", so the lower-case name still found the profile; 3 is the attempt count seen in "1
    // de 3".
    tool.Dial(QStringLiteral("modem"), QStringLiteral("ana"), QStringLiteral("x"), 3);
    const QStringList expected = {QStringLiteral("Iniciando marcado (1 de 3)..."),
                                  QStringLiteral("Abriendo el puerto..."), QStringLiteral("Marcando..."),
                                  QStringLiteral("Conectado")};
    EXPECT_EQ(messages, expected);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(tool.IsConnected());
    // "Oficina" is active from the fake's start and is listed first.
    EXPECT_EQ(ActiveEntries(), (QStringList{QStringLiteral("Oficina"), QStringLiteral("Modem")}));

    EXPECT_EQ(service->HangUp(tool.Connection()), 0);
    EXPECT_EQ(ActiveEntries(), QStringList{QStringLiteral("Oficina")});
}

TEST_F(NetworkManagerOnPrivateBus, RefusedActivationFailsEveryAttemptWithItsReason)
{
    tool.Dial(QStringLiteral("Fallo"), QString(), QString(), 2);
    // Both attempts fail; the reason shows once among the messages, between the two attempts, and
    // once as the only error.
    const QString reason = QStringLiteral("El usuario o la clave no son válidos.");
    const QStringList expected = {QStringLiteral("Iniciando marcado (1 de 2)..."),
                                  QStringLiteral("Abriendo el puerto..."),
                                  QStringLiteral("Marcando..."),
                                  QStringLiteral("Desconectado"),
                                  reason,
                                  QStringLiteral("Iniciando marcado (2 de 2)..."),
                                  QStringLiteral("Abriendo el puerto..."),
                                  QStringLiteral("Marcando..."),
                                  QStringLiteral("Desconectado")};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(errors, QStringList{reason});
    EXPECT_FALSE(tool.IsConnected());
    EXPECT_EQ(ActiveEntries(), QStringList{QStringLiteral("Oficina")});
}

TEST_F(NetworkManagerOnPrivateBus, ActiveProfileIsNotActivatedAgain)
{
    // Dialing the profile that is already active reports it and counts as connected, without the
    // dialing messages.
    tool.Dial(QStringLiteral("Oficina"), QString(), QString(), 3);
    EXPECT_EQ(messages, QStringList{QStringLiteral("La conexión ya está activa")});
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(tool.IsConnected());
}

TEST_F(NetworkManagerOnPrivateBus, UnknownEntryIsReported)
{
    tool.Dial(QStringLiteral("Nadie"), QString(), QString(), 3);
    EXPECT_EQ(errors, QStringList{QStringLiteral("La entrada no existe en la agenda telefónica.")});
}

TEST_F(NetworkManagerOnPrivateBus, CancelDeactivatesTheActivatingProfile)
{
    TExtButton* cancel = tool.ProgressWindow()->CancelButton();
    // The handler clicks Cancel as soon as "Marcando..." arrives; "Lento" never leaves the
    // activating state in the fake, so only the cancel can end this dial.
    tool.SetOnMessage([&](QObject*, const QString& text) {
        messages.append(text);
        if (text == QStringLiteral("Marcando..."))
            cancel->click();
    });
    tool.Dial(QStringLiteral("Lento"), QString(), QString(), 3);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Cancelado por el usuario")});
    EXPECT_FALSE(tool.IsConnected());
    EXPECT_EQ(ActiveEntries(), QStringList{QStringLiteral("Oficina")});
}

TEST_F(NetworkManagerOnPrivateBus, UnreachableServiceCannotBeLoaded)
{
    struct Case {
        const char* name;
        QDBusConnection bus;
        QString message;
    };
    // A second private bus on which nothing claims the NetworkManager name.
    TPrivateBus empty;
    ASSERT_FALSE(empty.Address().isEmpty());
    const Case cases[] = {
        {"bus without NetworkManager", QDBusConnection::connectToBus(empty.Address(), QStringLiteral("empty-bus")),
         QStringLiteral("No es posible cargar la librería 'org.freedesktop.NetworkManager'")},
        {"no bus", QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus")),
         QStringLiteral("No es posible cargar la librería 'D-Bus'")},
    };
    for (const Case& c : cases) {
        // Each case swaps the loader for one built on that case's connection; the message names
        // what could not be reached: the service or D-Bus itself.
        SetDialUpLoader([bus = c.bus] { return std::make_shared<TDialUpNetworkManager>(bus); });
        errors.clear();
        tool.Dial(QStringLiteral("Modem"), QString(), QString(), 3);
        EXPECT_EQ(errors, QStringList{c.message}) << c.name;
    }
    // The connections were opened under these names, so they are closed the same way.
    QDBusConnection::disconnectFromBus(QStringLiteral("empty-bus"));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
