/*
 * Exercises TCurlTransfer against a local TTestHttpServer that records each raw request and
 * answers with a canned reply. Get hands the body to a callback block by block, and every failure
 * comes back as an ENetError whose Message is a fixed Spanish sentence. The cases cover the
 * request line and headers sent, status codes, the size limit, the idle timeout and the overall
 * deadline, refused connections, the allowed schemes, a proxy taken from the environment, and an
 * untrusted TLS certificate. GetBody and GetError wrap a single Get for the simple cases.
 */
#include "nettool/CurlTransfer.h"

#include "tests/common/TestHttpServer.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class CurlTransfer : public testing::Test {
protected:
    // Every test starts after ClearProxyEnvironment; the proxy test sets http_proxy itself and
    // removes it before asserting.
    void SetUp() override { ClearProxyEnvironment(); }
};

QByteArray GetBody(TCurlTransfer& transfer, const QString& url)
{
    QByteArray body;
    // Blocks are appended in arrival order, so the result is the whole body as the callback saw
    // it.
    transfer.Get(url, [&body](QByteArrayView block) { body.append(block); });
    return body;
}

// The message Get raises for `url`, or "<no error>".
QString GetError(const QString& url, std::chrono::seconds idle = kDefaultIdleTimeout)
{
    try {
        TCurlTransfer transfer(idle);
        GetBody(transfer, url);
    } catch (const ENetError& error) {
        return error.Message();
    }
    return QStringLiteral("<no error>");
}

TEST_F(CurlTransfer, GetsWholeBodyWithHttp11AndTheAddedHeader)
{
    QByteArray body(100000, 'x');
    // A body of 100000 bytes behind a short text prefix must arrive byte for byte.
    body.prepend("10.0.0.1:5500\r\n[Tecnicos]\r\n");
    TTestHttpServer server([&](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", body); });
    TCurlTransfer transfer;
    transfer.AddHeader("Cache-Control: no-cache");
    EXPECT_EQ(GetBody(transfer, server.Url("/dizovararizozo/ip4.dat")), body);
    ASSERT_EQ(server.Requests().size(), 1);
    const QByteArray request = server.Requests().first();
    // The request line shows that the path is sent unchanged over HTTP/1.1, and the line given to
    // AddHeader appears verbatim among the headers.
    EXPECT_TRUE(request.startsWith("GET /dizovararizozo/ip4.dat HTTP/1.1\r\n")) << request.constData();
    EXPECT_TRUE(request.contains("\r\nCache-Control: no-cache\r\n")) << request.constData();
}

TEST_F(CurlTransfer, ErrorRepliesGiveTheirCodeNeverTheServersWording)
{
    struct Case {
        const char* name;
        QByteArray reply;
        QString message;
    };
    // Only the numeric status reaches the message. The server's reason phrase never does, even
    // with markup and a link in it, and a 302 is reported rather than followed.
    const Case cases[] = {
        {"not found", TTestHttpServer::Reply("HTTP/1.1 404 Not Found", "<html>no</html>"),
         "El servidor ha respondido con el código 404."},
        {"server error", TTestHttpServer::Reply("HTTP/1.1 500 Internal Server Error", ""),
         "El servidor ha respondido con el código 500."},
        {"redirect is not followed", TTestHttpServer::Reply("HTTP/1.1 302 Found", "", "Location: /other\r\n"),
         "El servidor ha respondido con el código 302."},
        {"HTTP/1.0 reply", TTestHttpServer::Reply("HTTP/1.0 403 Forbidden", "x"),
         "El servidor ha respondido con el código 403."},
        {"markup and a link in the status line",
         TTestHttpServer::Reply("HTTP/1.1 403 <h1 style='color:red'>SU EQUIPO ESTÁ BLOQUEADO</h1>"
                                "<a href='http://estafa.example/'>Llame al 900 000 000</a>",
                                ""),
         "El servidor ha respondido con el código 403."},
    };
    for (const Case& c : cases) {
        TTestHttpServer server([&](const QByteArray&) { return c.reply; });
        EXPECT_EQ(GetError(server.Url("/doc")), c.message) << c.name;
        // Exactly one request is made per case: there is no retry and no redirect follow-up.
        EXPECT_EQ(server.Requests().size(), 1) << c.name;
    }
}

TEST_F(CurlTransfer, BodiesOverTheSizeLimitAreRefused)
{
    constexpr qint64 kLimit = 64 * 1024;
    struct Case {
        const char* name;
        QByteArray reply;
        QString message;
        qint64 keptAtMost;
    };
    const QString tooLarge = "La respuesta del servidor supera el tamaño máximo de 64 KB.";
    // A body of exactly the limit passes. An announced Content-Length over the limit is refused
    // before any byte reaches the callback. With no length, or with a chunk header of 10001 (hex
    // for 65537, one past the limit), the refusal comes once the extra byte arrives, with at most
    // the limit kept.
    const Case cases[] = {
        {"exactly the limit", TTestHttpServer::Reply("HTTP/1.1 200 OK", QByteArray(kLimit, 'a')), "<no error>",
         kLimit},
        {"announced beyond it: refused before a byte is kept",
         "HTTP/1.1 200 OK\r\nContent-Length: 104857600\r\n\r\n" + QByteArray(kLimit + 1, 'a'), tooLarge, 0},
        {"no length announced, one byte too many",
         "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + QByteArray(kLimit + 1, 'a'), tooLarge, kLimit},
        {"chunked beyond it", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10001\r\n"
                                  + QByteArray(kLimit + 1, 'a') + "\r\n0\r\n\r\n",
         tooLarge, kLimit},
    };
    for (const Case& c : cases) {
        TTestHttpServer server([&](const QByteArray&) { return c.reply; });
        TCurlTransfer transfer;
        transfer.SetSizeLimit(kLimit);
        QByteArray kept;
        QString message = "<no error>";
        try {
            transfer.Get(server.Url("/doc"), [&kept](QByteArrayView block) { kept.append(block); });
        } catch (const ENetError& error) {
            message = error.Message();
        }
        EXPECT_EQ(message, c.message) << c.name;
        // keptAtMost is a bound, not an exact count, on the bytes the callback saw before the
        // error.
        EXPECT_LE(kept.size(), c.keptAtMost) << c.name;
    }
}

TEST_F(CurlTransfer, TricklingServerIsGivenUpAtTheDeadline)
{
    // One byte every 50 ms never trips the one-second idle bound: without
    // the deadline the body would take 30 s and arrive whole.
    const QByteArray body(600, 't');
    TTestHttpServer server([&](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", body); });
    server.TrickleReplies(50);
    TCurlTransfer transfer(std::chrono::seconds(1));
    // The 2-second deadline bounds the whole Get, while the 1-second idle bound given to the
    // constructor is never reached at this pace.
    transfer.SetDeadline(std::chrono::seconds(2));
    QByteArray kept;
    try {
        transfer.Get(server.Url("/doc"), [&kept](QByteArrayView block) { kept.append(block); });
        ADD_FAILURE() << "no error raised";
    } catch (const ENetError& error) {
        EXPECT_EQ(error.Message(), "Tiempo de espera agotado: el servidor no responde.");
    }
    EXPECT_LT(kept.size(), body.size());
}

TEST_F(CurlTransfer, RefusedConnectionIsSaidInSpanish)
{
    // UnusedLocalPort gives a local port with nothing listening, so the connection is refused.
    EXPECT_EQ(GetError(QStringLiteral("http://127.0.0.1:%1/doc").arg(UnusedLocalPort())),
              "Conexión rechazada por el servidor.");
}

TEST_F(CurlTransfer, SilentServerIsGivenUpAfterTheIdleTimeout)
{
    // Returning std::nullopt sends no reply, so only the 1-second idle timeout ends the Get; the
    // single recorded request shows that it was not retried.
    TTestHttpServer server([](const QByteArray&) { return std::nullopt; });
    EXPECT_EQ(GetError(server.Url("/doc"), std::chrono::seconds(1)),
              "Tiempo de espera agotado: el servidor no responde.");
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(CurlTransfer, OnlyHttpAndHttpsAreFetched)
{
    // Schemes other than http and https give the invalid-address message.
    EXPECT_EQ(GetError(QStringLiteral("file:///etc/hostname")), "La dirección no es válida.");
    EXPECT_EQ(GetError(QStringLiteral("ftp://127.0.0.1/x")), "La dirección no es válida.");
}

TEST_F(CurlTransfer, ProxyOfTheEnvironmentIsUsed)
{
    TTestHttpServer proxy([](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", "via proxy"); });
    // The proxy server's own URL is set as http_proxy; the host support.example is never
    // contacted, because the proxy answers in its place.
    qputenv("http_proxy", proxy.Url(QString()).toUtf8());
    TCurlTransfer transfer;
    const QByteArray body = GetBody(transfer, QStringLiteral("http://support.example/ip4.dat"));
    qunsetenv("http_proxy");
    EXPECT_EQ(body, "via proxy");
    ASSERT_EQ(proxy.Requests().size(), 1);
    // Through a proxy, the request line carries the absolute URL instead of the path alone.
    EXPECT_TRUE(proxy.Requests().first().startsWith("GET http://support.example/ip4.dat HTTP/1.1\r\n"));
}

// A real TLS server (python3's ssl over a fresh self-signed certificate):
// the certificate is not trusted, so the fetch must refuse it.
TEST_F(CurlTransfer, UntrustedCertificateIsRefused)
{
    QTemporaryDir dir;
    const QString cert = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    QProcess openssl;
    openssl.setStandardErrorFile(QProcess::nullDevice());
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj", "/CN=127.0.0.1",
                              "-keyout", key, "-out", cert});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0);
    QProcess server;
    // The server binds port 0 so the system picks a free port, and it prints that port, flushed,
    // as its first line; the test reads it before connecting.
    server.start("python3", {"-c",
                             "import http.server, ssl, sys\n"
                             "ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                             "ctx.load_cert_chain(sys.argv[1], sys.argv[2])\n"
                             "httpd = http.server.HTTPServer(('127.0.0.1', 0), http.server.SimpleHTTPRequestHandler)\n"
                             "httpd.socket = ctx.wrap_socket(httpd.socket, server_side=True)\n"
                             "print(httpd.server_port, flush=True)\n"
                             "httpd.serve_forever()\n",
                             cert, key});
    ASSERT_TRUE(server.waitForReadyRead(20000));
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    EXPECT_EQ(GetError(QStringLiteral("https://127.0.0.1:%1/").arg(port)), "El certificado del servidor no es válido.");
    // The Python server runs until it is killed, so it is stopped and waited for here.
    server.kill();
    server.waitForFinished();
}

} // namespace
