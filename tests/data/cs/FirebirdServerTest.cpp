// Proves "host:path" against a real Firebird server that the test starts on
// its own port as the firebird user and stops again.
#include "data/sql/FirebirdDriver.h"
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlDBError.h"
#include "data/cs/VlQueryCS.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const QString kServer = QStringLiteral("/usr/sbin/firebird");

// Binds port 0 on loopback to learn a free port, then closes the socket, so the port stays free
// only until another process takes it.
int FreePort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Returns whether a TCP connect to the loopback port succeeds right now; the server setup polls
// with it to see when the server listens.
bool Accepts(int port)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(quint16(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(s);
    return ok;
}

// Runs the Firebird server binary on one port as the firebird user for the object's lifetime.
// Without root, without that user or without the binary, it starts nothing and Available is false,
// which the tests turn into a skip.
class TFirebirdServer {
public:
    explicit TFirebirdServer(int port = FreePort())
        : port_(port)
    {
        const passwd* user = getpwnam("firebird");
        available_ = user && geteuid() == 0 && QFile::exists(kServer);
        if (!available_)
            return;
        const uid_t uid = user->pw_uid;
        const gid_t gid = user->pw_gid;
        // Runs in the child before the server executes. Supplementary groups are dropped and the
        // group is set before the user, because after setuid the process could no longer change
        // its groups. Any failure exits with 127.
        process_.setChildProcessModifier([uid, gid] {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(127);
        });
        // The embedded tests' private lock folder is not the server's.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("FIREBIRD_LOCK"));
        process_.setProcessEnvironment(environment);
        process_.start(kServer, { QStringLiteral("-p"), QString::number(port_) });
        // Waits up to about ten seconds (100 tries, 100 ms apart) for the port to accept; a final
        // check records whether it did.
        for (int i = 0; i < 100 && !Accepts(port_); ++i)
            QThread::msleep(100);
        running_ = Accepts(port_);
    }
    ~TFirebirdServer() { Stop(); }
    void Stop()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        // Killed, not asked: the server takes seconds to shut down politely,
        // and a vanished server is what the lost-connection check wants.
        process_.kill();
        process_.waitForFinished(5000);
    }
    // Root and the server package are there.
    bool Available() const { return available_; }
    bool Running() const { return running_; }
    int Port() const { return port_; }
    // Gives the host part of a database path: the address, a slash, then the port, which the test
    // expects the connection to parse as TCP.
    QString Host() const { return QStringLiteral("127.0.0.1/%1").arg(port_); }

private:
    QProcess process_;
    int port_;
    bool available_ = false;
    bool running_ = false;
};

TEST(FirebirdServer, HostAndPathReachARealServer)
{
    TFirebirdServer server;
    if (!server.Available())
        GTEST_SKIP() << "needs root and the firebird3.0-server package";
    ASSERT_TRUE(server.Running());
    QTemporaryDir dir;
    // Opens the folder to other users, because the server runs as firebird rather than root and
    // must create the database file inside it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
    const QString database = server.Host() + QLatin1Char(':') + QDir(dir.path()).filePath(QStringLiteral("server.fdb"));
    FbCreateDatabase(database, QStringLiteral("SYSDBA"), QStringLiteral("quillfern"));

    TVlConnectionCS connection;
    VlConfigureInterBase(&connection);
    VlSetConnectionParam(&connection, QStringLiteral("Database"), database);
    connection.Open();
    // The monitoring tables report how this attachment reached the server; TCPv4 proves the host
    // part was used rather than an embedded attachment.
    EXPECT_EQ(QStringLiteral("TCPv4"),
        VlQueryValue({ QStringLiteral("select mon$remote_protocol from mon$attachments where mon$attachment_id = current_connection") },
            {}, &connection)
            .trimmed());
    const TVlDatabasePath split = VlSplitDatabasePath(database);
    EXPECT_EQ(vlpTCP, split.Protocol);
    EXPECT_TRUE(VlServerVersion(database).contains(QStringLiteral("3.0"))) << VlServerVersion(database).toStdString();

    // The server going away mid-session: the next statement fails with the
    // client library's network error, which no rule translates, and the
    // connection knows it is closed.
    const QStringList one = { QStringLiteral("select 1 from rdb$database") };
    // Killing the server here makes the next statement run over a dead connection.
    server.Stop();
    try {
        VlQueryValue(one, {}, &connection);
        ADD_FAILURE() << "query after the server stopped";
    } catch (const EDatabaseError& e) {
        RecordProperty("message", e.Message().toStdString());
        EXPECT_EQ(ekOther, VlErrorKind(e.Message()));
        // The raw message must come out of VlInterpretError unchanged apart from trimming, which
        // shows no rule rewrites it.
        EXPECT_EQ(e.Message().trimmed(), VlInterpretError(e.Message(), &connection, voSelect).Message);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("connection"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(connection.Connected());
    // Losing the connection must also empty the query cache, since its statements were prepared on
    // the attachment that is gone.
    EXPECT_EQ(0, connection.QueryCache().Count());

    // Back on the same port: the next use connects again by itself.
    TFirebirdServer again(server.Port());
    ASSERT_TRUE(again.Running());
    // There is no Open call here: VlQueryValue must reconnect the closed connection by itself.
    EXPECT_EQ(QStringLiteral("1"), VlQueryValue(one, {}, &connection));
    EXPECT_TRUE(connection.Connected());
    connection.Close();
}

TEST(FirebirdServer, WrongPasswordIsRefusedByTheServer)
{
    TFirebirdServer server;
    if (!server.Available())
        GTEST_SKIP() << "needs root and the firebird3.0-server package";
    ASSERT_TRUE(server.Running());
    TVlConnectionCS connection;
    VlConfigureInterBase(&connection);
    VlSetConnectionParam(&connection, QStringLiteral("Password"), QStringLiteral("otra"));
    // The file does not exist; the test expects the credential check to fail before the path is
    // looked at.
    VlSetConnectionParam(&connection, QStringLiteral("Database"), server.Host() + QStringLiteral(":/nonexistent.fdb"));
    try {
        connection.Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Your user name and password are not defined"))) << e.Message().toStdString();
    }
}

} // namespace
