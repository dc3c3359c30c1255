// Downloads through the network tool from real servers on 127.0.0.1.
#include "nettool/NetTool.h"

#include "framework/widgets/ExtButt.h"
#include "tests/common/TestHttpServer.h"
#include "tests/common/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using TProgress = std::pair<qint64, qint64>;

class DownloadFromLocalServer : public testing::Test {
protected:
    DownloadFromLocalServer()
    {
        ClearProxyEnvironment();
        destination.open(QIODevice::WriteOnly);
        tool.SetOnMessage([this](QObject*, const QString& text) { messages.append(text); });
        tool.SetOnError([this](QObject*, const QString& text) { errors.append(text); });
        tool.SetOnProgress([this](QObject*, qint64 current, qint64 total) { progress.append({current, total}); });
    }

    TNetTool tool;
    QBuffer destination;
    QStringList messages;
    QStringList errors;
    QList<TProgress> progress;
};

// A 300000-byte body arrives in several blocks. Progress opens at 0 of 100 before the size is
// known, then gives one growing count per block against the full size, and closes with 0 of size
// followed by size of size.
TEST_F(DownloadFromLocalServer, ReportsOpeningWorkAndTheEndOfTheBody)
{
    QByteArray body;
    for (int i = 0; i < 300000; ++i)
        body.append(char('a' + i % 26));
    TTestHttpServer server([&](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", body); });
    tool.Download(server.Url("/actdizovararizozo.exe?v=2&os=linux"), QString(), &destination, QString());

    EXPECT_FALSE(tool.Failed()) << tool.ErrorText().toStdString();
    EXPECT_EQ(destination.data(), body);
    // The opening message shows the address without its query string.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Abriendo '%1'...").arg(server.Url("/actdizovararizozo.exe"))});
    const qint64 size = body.size();
    ASSERT_GE(progress.size(), 4);
    EXPECT_EQ(progress.first(), TProgress(0, 100));
    EXPECT_EQ(progress[progress.size() - 2], TProgress(0, size));
    EXPECT_EQ(progress.last(), TProgress(size, size));
    // Between them, one report per block: growing counts up to the whole.
    qint64 previous = 0;
    for (qsizetype i = 1; i < progress.size() - 2; ++i) {
        EXPECT_EQ(progress[i].second, size);
        EXPECT_GT(progress[i].first, previous);
        previous = progress[i].first;
    }
    EXPECT_EQ(previous, size);

    ASSERT_EQ(server.Requests().size(), 1);
    const QByteArray request = server.Requests().first();
    // The query string is still sent on the request line. The fixed User-Agent and Accept headers
    // go out, and with an empty user no Authorization header is sent.
    EXPECT_TRUE(request.startsWith("GET /actdizovararizozo.exe?v=2&os=linux HTTP/1.1\r\n")) << request.constData();
    EXPECT_TRUE(request.contains("\r\nUser-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)\r\n"));
    EXPECT_TRUE(request.contains("\r\nAccept: text/html, */*\r\n"));
    EXPECT_FALSE(request.contains("Authorization:"));
}

// With no destination, lines are still delivered. The empty line between the two LFs counts as a
// line, but the trailing "c" has no break, so it is never delivered, not even when the body ends.
TEST_F(DownloadFromLocalServer, DeliversCompleteLinesButNotTheUnterminatedLast)
{
    TTestHttpServer server([](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", "a\r\nb\n\nc"); });
    QStringList lines;
    tool.SetOnGetHttpLine([&](QObject*, const QString& line) { lines.append(line); });
    tool.Download(server.Url("/lines.txt"), QString(), nullptr, QString());
    EXPECT_FALSE(tool.Failed());
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
}

// Each input is fed in two blocks, at every cut point, and then once more with the final flag set.
// A break split across blocks, such as CR at the end of one block and LF at the start of the next,
// must still count once. The final call must leave the unterminated rest in `pending`: "abc" stays
// "abc".
TEST(TakeHttpLines, SplitsAtEachBreakWhateverTheBlocks)
{
    struct Case {
        const char* name;
        QByteArray data;
        QList<QByteArray> lines;
        QByteArray rest;
    };
    const Case cases[] = {
        {"CR LF, LF, LF LF", "a\r\nb\n\nc", {"a", "b", ""}, "c"},
        {"LF CR counts once", "a\n\rb\n", {"a", "b"}, ""},
        {"CR CR is two breaks", "a\r\rb\r", {"a", "", "b"}, ""},
        {"a break alone", "\n", {""}, ""},
        {"no break", "abc", {}, "abc"},
        {"CR LF CR LF", "x\r\n\r\n", {"x", ""}, ""},
    };
    for (const Case& c : cases) {
        // Every split into two blocks gives the same lines as one block.
        for (qsizetype cut = 0; cut <= c.data.size(); ++cut) {
            QByteArray pending = c.data.left(cut);
            QList<QByteArray> lines = TakeHttpLines(pending, false);
            pending.append(c.data.mid(cut));
            lines += TakeHttpLines(pending, false);
            lines += TakeHttpLines(pending, true);
            EXPECT_EQ(lines, c.lines) << c.name << " cut at " << cut;
            EXPECT_EQ(pending, c.rest) << c.name << " cut at " << cut;
        }
    }
}

// The server promises 100000 bytes, sends 40000 and closes. The 40000 bytes stay in the
// destination, progress never reaches the full size, and the error goes only to the callback, with
// no message box.
TEST_F(DownloadFromLocalServer, ConnectionDroppedHalfwayLeavesWhatArrivedAndFails)
{
    const QByteArray part(40000, 'p');
    TTestHttpServer server([&](const QByteArray&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + part;
    });
    TMessageBoxAnswerer answerer;
    tool.Download(server.Url("/installer"), QString(), &destination, QString());
    EXPECT_TRUE(tool.Failed());
    EXPECT_EQ(errors, QStringList{QStringLiteral("La conexión se ha cerrado antes de recibir todos los datos.")});
    EXPECT_EQ(destination.data(), part);
    EXPECT_NE(progress.last(), TProgress(100000, 100000));
    EXPECT_TRUE(answerer.Texts().isEmpty());
}

// A 404 reply fails with its status code, and its body is not written.
TEST_F(DownloadFromLocalServer, ErrorReplyFailsWithItsStatusAndWritesNothing)
{
    TTestHttpServer server([](const QByteArray&) {
        return TTestHttpServer::Reply("HTTP/1.1 404 Not Found", "<html>no está</html>");
    });
    tool.Download(server.Url("/missing"), QString(), &destination, QString());
    EXPECT_EQ(errors, QStringList{QStringLiteral("El servidor ha respondido con el código 404.")});
    EXPECT_TRUE(destination.data().isEmpty());
}

// The default limit is 512 MB. Lowered to 1024 bytes, a 1025-byte body is over by one, and the
// message gives the limit in KB: 1024 bytes as 1 KB.
TEST_F(DownloadFromLocalServer, DownloadOverTheSizeLimitFails)
{
    EXPECT_EQ(tool.SizeLimit(), 512LL * 1024 * 1024);
    tool.SetSizeLimit(1024);
    TTestHttpServer server(
        [](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", QByteArray(1025, 'g')); });
    tool.Download(server.Url("/grande"), QString(), &destination, QString());
    EXPECT_EQ(errors, QStringList{QStringLiteral("La respuesta del servidor supera el tamaño máximo de 1 KB.")});
    EXPECT_TRUE(destination.data().isEmpty());
}

// The server announces 1000000 bytes, sends 5000 and keeps the socket open, so only a cancel can
// end the download. Clicking cancel when 5000 bytes are counted must close the connection, which
// the server must see within 20 s, and leave the tool with no operation.
TEST_F(DownloadFromLocalServer, CancelClosesTheConnectionAndKeepsWhatArrived)
{
    const QByteArray part(5000, 'k');
    // Announces more than it sends, then holds the connection open.
    TTestHttpServer server([&](const QByteArray&) { return "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + part; });
    server.HoldConnectionsOpen();
    TExtButton* cancel = tool.ProgressWindow()->CancelButton();
    tool.SetOnProgress([&](QObject*, qint64 current, qint64) {
        if (current == part.size())
            cancel->click();
    });
    tool.Download(server.Url("/big"), QString(), &destination, QString());
    EXPECT_EQ(errors, QStringList{QStringLiteral("Cancelado por el usuario")});
    EXPECT_EQ(destination.data(), part);
    EXPECT_TRUE(server.WaitClientClosed(20000));
    EXPECT_EQ(tool.Operation(), noNone);
}

// The 302 for /old points to /new, so two requests are made and the body of /new lands in the
// destination. With basic authentication on, even the first request carries the Authorization
// header built from the user and password.
TEST_F(DownloadFromLocalServer, RedirectsAreFollowedAndCredentialsSentWithBasicAuthentication)
{
    TTestHttpServer server([](const QByteArray& request) -> std::optional<QByteArray> {
        if (request.startsWith("GET /old "))
            return TTestHttpServer::Reply("HTTP/1.1 302 Found", "", "Location: /new\r\n");
        return TTestHttpServer::Reply("HTTP/1.1 200 OK", "nuevo");
    });
    tool.SetBasicAuthentication(true);
    tool.Download(server.Url("/old"), QStringLiteral("ana"), &destination, QStringLiteral("x"));
    EXPECT_FALSE(tool.Failed()) << tool.ErrorText().toStdString();
    EXPECT_EQ(destination.data(), "nuevo");
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_TRUE(server.Requests().first().contains("\r\nAuthorization: Basic YW5hOng=\r\n"));
}

// The server accepts a single Authorization value and answers any other request with 401. The
// callback is asked once, with the user passed to Download. Returning true retries with the
// credentials it set and succeeds; returning false leaves the 401 as the error and writes nothing.
TEST_F(DownloadFromLocalServer, RefusedCredentialsAreAskedOfTheAuthorizationEvent)
{
    TTestHttpServer server([](const QByteArray& request) {
        if (request.contains("\r\nAuthorization: Basic YW5hOng=\r\n"))
            return TTestHttpServer::Reply("HTTP/1.1 200 OK", "dentro");
        return TTestHttpServer::Reply("HTTP/1.1 401 Unauthorized", "fuera", "WWW-Authenticate: Basic realm=\"x\"\r\n");
    });
    for (const bool answered : {false, true}) {
        SCOPED_TRACE(answered);
        errors.clear();
        // The buffer is emptied and rewound so each round's body is compared on its own.
        destination.buffer().clear();
        destination.seek(0);
        QStringList asked;
        tool.SetOnHttpAuthorization([&](QObject*, QString& user, QString& password) {
            asked.append(user);
            user = QStringLiteral("ana");
            password = QStringLiteral("x");
            return answered;
        });
        tool.Download(server.Url("/privado"), QStringLiteral("nadie"), &destination, QStringLiteral("mal"));
        EXPECT_EQ(asked, QStringList{QStringLiteral("nadie")});
        const QString refused = QStringLiteral("El servidor ha respondido con el código 401.");
        EXPECT_EQ(errors, answered ? QStringList{} : QStringList{refused});
        EXPECT_EQ(destination.data(), answered ? QByteArray("dentro") : QByteArray());
    }
}

TEST_F(DownloadFromLocalServer, FtpAddressDownloadsThroughTheSamePath)
{
    // Runs only where pyftpdlib can be imported. The script serves the temporary folder to one
    // user on a port chosen by the system, and prints that port as its first line.
    if (QProcess::execute(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import pyftpdlib")})
        != 0)
        GTEST_SKIP() << "python3-pyftpdlib is not installed (scripts/install-deps.sh installs it)";
    QTemporaryDir root;
    QFile file(root.filePath(QStringLiteral("datos.txt")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray body = "uno\r\ndos\r\n";
    file.write(body);
    file.close();
    QProcess ftp;
    ftp.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral("-c"),
               QStringLiteral("import sys\n"
                              "from pyftpdlib.authorizers import DummyAuthorizer\n"
                              "from pyftpdlib.handlers import FTPHandler\n"
                              "from pyftpdlib.servers import FTPServer\n"
                              "a = DummyAuthorizer(); a.add_user('ana', 'x', sys.argv[1])\n"
                              "FTPHandler.authorizer = a\n"
                              "s = FTPServer(('127.0.0.1', 0), FTPHandler)\n"
                              "print(s.address[1], flush=True)\n"
                              "s.serve_forever()\n"),
               root.path()});
    ASSERT_TRUE(ftp.waitForReadyRead(20000));
    // A line that does not parse gives 0, which the next check rejects.
    const int port = ftp.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    QStringList lines;
    tool.SetOnGetHttpLine([&](QObject*, const QString& line) { lines.append(line); });
    tool.Download(QStringLiteral("ftp://127.0.0.1:%1/datos.txt").arg(port), QStringLiteral("ana"), &destination,
                  QStringLiteral("x"));
    EXPECT_FALSE(tool.Failed()) << tool.ErrorText().toStdString();
    EXPECT_EQ(destination.data(), body);
    // The FTP body goes through the same line splitting, so its two CR LF pairs give two lines and
    // nothing is left over.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("uno"), QStringLiteral("dos")}));
    EXPECT_EQ(progress.last(), TProgress(body.size(), body.size()));

    tool.Download(QStringLiteral("ftp://127.0.0.1:%1/datos.txt").arg(port), QStringLiteral("ana"), &destination,
                  QStringLiteral("mal"));
    // A wrong password is reported through the error callback as a refused user or password.
    EXPECT_EQ(errors, QStringList{QStringLiteral("El servidor ha rechazado el usuario o la clave.")});
    // The server runs forever, so it is killed and waited for before the test ends.
    ftp.kill();
    ftp.waitForFinished();
}

} // namespace
