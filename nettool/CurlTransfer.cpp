#include "nettool/CurlTransfer.h"

#include <QUrl>

#include <curl/curl.h>

#include <cerrno>

struct TCurlTransfer::Private {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Of the last reply head received; a 1xx head is followed by another.
    QByteArray statusLine;
    long statusCode = 0;
    const std::function<void(QByteArrayView)>* sink = nullptr;

    bool ReplyIsSuccess() const { return statusCode >= 200 && statusCode < 300; }
    QString ErrorText(CURLcode code, const QString& url) const;

    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
};

namespace {

ENetError OutOfMemory()
{
    return ENetError(QStringLiteral("No hay memoria suficiente para la conexión."));
}

} // namespace

size_t TCurlTransfer::Private::OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* d = static_cast<Private*>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        d->statusLine = line;
        const QList<QByteArray> parts = line.split(' ');
        d->statusCode = parts.size() > 1 ? parts[1].toLong() : 0;
    }
    return size * count;
}

size_t TCurlTransfer::Private::OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* d = static_cast<Private*>(user);
    // The body of an error reply is the server's page, not the document.
    if (d->ReplyIsSuccess())
        (*d->sink)(QByteArrayView(data, qsizetype(size * count)));
    return size * count;
}

QString TCurlTransfer::Private::ErrorText(CURLcode code, const QString& url) const
{
    switch (code) {
    case CURLE_COULDNT_CONNECT: {
        long osError = 0;
        curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
        if (osError == ECONNREFUSED)
            return QStringLiteral("Conexión rechazada por el servidor.");
        return QStringLiteral("No se ha podido conectar con el servidor.");
    }
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("No se encuentra el servidor \"%1\".").arg(QUrl(url).host());
    case CURLE_COULDNT_RESOLVE_PROXY:
        return QStringLiteral("No se encuentra el servidor proxy.");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("Tiempo de espera agotado: el servidor no responde.");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return QStringLiteral("El certificado del servidor no es válido.");
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("No se ha podido establecer una conexión segura con el servidor.");
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return QStringLiteral("La dirección no es válida.");
    case CURLE_GOT_NOTHING:
        return QStringLiteral("El servidor ha cerrado la conexión sin responder.");
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return QStringLiteral("Se ha interrumpido la comunicación con el servidor.");
    default:
        break;
    }
    // Rare failures keep libcurl's own wording, most precise first.
    return QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
}

TCurlTransfer::TCurlTransfer(std::chrono::seconds idleTimeout) : d_(std::make_unique<Private>())
{
    d_->easy = curl_easy_init();
    if (!d_->easy)
        throw OutOfMemory();
    CURL* easy = d_->easy;
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, d_->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // No signals: libcurl's own resolver timeout must not raise SIGALRM in a
    // program that owns its signal handling.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A peer that accepts and stays silent is given up after idleTimeout:
    // fewer than one byte per second for that long ends the transfer.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(idleTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(idleTimeout.count()));
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Private::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, d_.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Private::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, d_.get());
}

TCurlTransfer::~TCurlTransfer()
{
    curl_easy_cleanup(d_->easy);
    curl_slist_free_all(d_->headers);
}

void TCurlTransfer::AddHeader(const QByteArray& header)
{
    curl_slist* grown = curl_slist_append(d_->headers, header.constData());
    if (!grown)
        throw OutOfMemory();
    d_->headers = grown;
    curl_easy_setopt(d_->easy, CURLOPT_HTTPHEADER, d_->headers);
}

void TCurlTransfer::Get(const QString& url, const std::function<void(QByteArrayView)>& sink)
{
    d_->statusLine.clear();
    d_->statusCode = 0;
    d_->errorBuffer[0] = '\0';
    d_->sink = &sink;
    const QByteArray encoded = url.toUtf8();
    curl_easy_setopt(d_->easy, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(d_->easy, CURLOPT_HTTPGET, 1L);
    const CURLcode code = curl_easy_perform(d_->easy);
    d_->sink = nullptr;
    if (code != CURLE_OK)
        throw ENetError(d_->ErrorText(code, url));
    if (!d_->ReplyIsSuccess())
        throw ENetError(QString::fromLatin1(d_->statusLine));
}
