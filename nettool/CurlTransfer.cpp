/*
 * Wraps one reusable libcurl easy handle for GET downloads. The constructor fixes the shared
 * options and points the header, body and progress callbacks at the Private state. Get resets that
 * state, runs the transfer through a multi handle in Perform, then turns the outcome into an
 * ENetError. Callbacks never let an exception through libcurl: OnBody and the idle loop store it
 * in `failure` and stop the transfer, and Get rethrows it afterwards. Abort only sets a flag,
 * which both the progress callback and the idle loop check.
 */
#include "nettool/CurlTransfer.h"

#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <exception>
#include <utility>

// Heap state given to libcurl as the user pointer of every callback; its address stays fixed for
// the handle's life because it lives behind d_.
struct TCurlTransfer::Private {
    CURL* easy = nullptr;
    // The list CURLOPT_HTTPHEADER points at; the destructor frees it after the easy handle.
    curl_slist* headers = nullptr;
    // libcurl writes its detailed failure text here; Get empties it before each transfer, so
    // ErrorText never shows an earlier transfer's text.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // Of the last reply head received; a 1xx head is followed by another.
    long statusCode = 0;
    // FTP replies carry no HTTP status: the transfer's result decides.
    bool http = true;
    // Points at Get's sink only while Get runs, and is null otherwise.
    const std::function<void(QByteArrayView)>* sink = nullptr;
    std::function<void(qint64)> onBodyStart;
    std::function<void()> onIdle;
    // Makes StartBody run its checks and onBodyStart once per Get, whether it is called from the
    // first body block or from the end of Get.
    bool bodyStarted = false;
    qint64 sizeLimit = kDefaultSizeLimit;
    // Body bytes taken so far in this Get; it is checked against sizeLimit before each block
    // reaches the sink.
    qint64 received = 0;
    bool aborted = false;
    // What a callback raised; it cannot cross libcurl's C frames.
    std::exception_ptr failure;

    // FTP counts as success whatever statusCode holds; for HTTP only 200–299 pass, so both a 304
    // and a 404 fail.
    bool ReplyIsSuccess() const { return !http || (statusCode >= 200 && statusCode < 300); }
    QString ErrorText(CURLcode code, const QString& url) const;
    void StartBody();
    CURLcode Perform();

    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static int OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
};

namespace {

ENetError OutOfMemory()
{
    return ENetError(QStringLiteral("No hay memoria suficiente para la conexión."));
}

// "512 MB", "64 KB" or "100 bytes": the largest unit that divides it.
QString SizeText(qint64 bytes)
{
    constexpr qint64 kKilobyte = 1024;
    if (bytes > 0 && bytes % (kKilobyte * kKilobyte) == 0)
        return QStringLiteral("%1 MB").arg(bytes / (kKilobyte * kKilobyte));
    if (bytes > 0 && bytes % kKilobyte == 0)
        return QStringLiteral("%1 KB").arg(bytes / kKilobyte);
    return QStringLiteral("%1 bytes").arg(bytes);
}

ENetError TooLarge(qint64 limit)
{
    return ENetError(QStringLiteral("La respuesta del servidor supera el tamaño máximo de %1.").arg(SizeText(limit)));
}

// The longest the caller's events wait while the network is quiet.
constexpr int kIdleIntervalMs = 50;

} // namespace

size_t TCurlTransfer::Private::OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* d = static_cast<Private*>(user);
    // Each call gets one header line with its line ending. For example, "HTTP/1.1 404 Not
    // Found\r\n" splits so that the second word gives 404; other header lines leave statusCode as
    // it is.
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        // A status line with no second word gives 0, which ReplyIsSuccess rejects for HTTP.
        d->statusCode = parts.size() > 1 ? parts[1].toLong() : 0;
    }
    // Returning the full length tells libcurl the header was consumed; a smaller value would end
    // the transfer.
    return size * count;
}

size_t TCurlTransfer::Private::OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* d = static_cast<Private*>(user);
    // Returning 0 makes libcurl stop with a write error; Get then reports the abort or the stored
    // exception rather than that code.
    if (d->aborted || d->failure)
        return 0;
    // The body of an error reply is the server's page, not the document.
    if (!d->ReplyIsSuccess())
        return size * count;
    try {
        d->StartBody();
        // The count is checked before the block is passed on. With a 1000-byte limit, blocks of
        // 600 and then 500 reach 1100, so the second block is refused and the sink gets at most
        // the limit.
        d->received += qint64(size * count);
        if (d->received > d->sizeLimit)
            throw TooLarge(d->sizeLimit);
        (*d->sink)(QByteArrayView(data, qsizetype(size * count)));
    } catch (...) {
        // Kept for Get to rethrow once libcurl has returned.
        d->failure = std::current_exception();
        return 0;
    }
    return size * count;
}

int TCurlTransfer::Private::OnTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // libcurl calls this during the transfer because CURLOPT_NOPROGRESS is off; a nonzero return
    // ends the transfer with CURLE_ABORTED_BY_CALLBACK, so Abort works even while no body arrives.
    return static_cast<Private*>(user)->aborted ? 1 : 0;
}

void TCurlTransfer::Private::StartBody()
{
    if (bodyStarted)
        return;
    bodyStarted = true;
    // Stays -1 when the length is unknown, and -1 never exceeds a non-negative limit.
    curl_off_t announced = -1;
    if (curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK)
        announced = -1;
    // Refused before a byte is kept.
    if (qint64(announced) > sizeLimit)
        throw TooLarge(sizeLimit);
    if (onBodyStart)
        onBodyStart(qint64(announced));
}

// Runs the transfer on a multi handle so that the idle handler gets its
// turns while the network is quiet; removing the handle at the end closes
// an aborted connection.
CURLcode TCurlTransfer::Private::Perform()
{
    // Created for each Perform and cleaned up before it returns, so the easy handle is attached to
    // it only while Get runs.
    CURLM* multi = curl_multi_init();
    if (!multi || curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_multi_cleanup(multi);
        throw OutOfMemory();
    }
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            // A failure of the multi interface itself is reported as CURLE_OUT_OF_MEMORY.
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int left = 0;
            // Once nothing is running, the DONE message carries the easy handle's own result; if
            // no message arrives, result stays CURLE_OK.
            while (const CURLMsg* message = curl_multi_info_read(multi, &left)) {
                if (message->msg == CURLMSG_DONE)
                    result = message->data.result;
            }
            break;
        }
        // Skipped once a failure is stored, so the handler does not run again while the transfer
        // is ending.
        if (onIdle && !failure) {
            try {
                onIdle();
            } catch (...) {
                failure = std::current_exception();
            }
        }
        if (aborted || failure) {
            // Stopping here, without waiting for libcurl, also catches an Abort made from onIdle.
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Waits until a socket is ready or 50 ms pass, so onIdle runs at least that often while
        // the network is quiet.
        curl_multi_poll(multi, nullptr, 0, kIdleIntervalMs, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    return result;
}

QString TCurlTransfer::Private::ErrorText(CURLcode code, const QString& url) const
{
    switch (code) {
    // CURLINFO_OS_ERRNO tells a refused connection apart from other connect failures.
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
    case CURLE_PARTIAL_FILE:
        return QStringLiteral("La conexión se ha cerrado antes de recibir todos los datos.");
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return QStringLiteral("El fichero no existe en el servidor.");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("El servidor ha rechazado el usuario o la clave.");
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
    // The buffer lives in Private, which outlives the easy handle it is given to.
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, d_->errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Redirects stay off unless SetFollowRedirects turns them on; CURLOPT_REDIR_PROTOCOLS_STR
    // below limits where a followed redirect may lead.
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
    // Each callback receives d_.get(), which the static functions cast back to Private.
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Private::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, d_.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Private::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, d_.get());
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Private::OnTransferInfo);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, d_.get());
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Bigger blocks than the default keep large downloads cheap.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024);
}

TCurlTransfer::~TCurlTransfer()
{
    // The handle is cleaned up first because it still points at the header list.
    curl_easy_cleanup(d_->easy);
    curl_slist_free_all(d_->headers);
}

void TCurlTransfer::AddHeader(const QByteArray& header)
{
    // libcurl copies the text. On failure the old list stays in d_->headers, so the destructor
    // still frees it.
    curl_slist* grown = curl_slist_append(d_->headers, header.constData());
    if (!grown)
        throw OutOfMemory();
    d_->headers = grown;
    // Set again because the first append creates the list head that the handle must point at.
    curl_easy_setopt(d_->easy, CURLOPT_HTTPHEADER, d_->headers);
}

void TCurlTransfer::SetUserAgent(const QByteArray& userAgent)
{
    curl_easy_setopt(d_->easy, CURLOPT_USERAGENT, userAgent.constData());
}

void TCurlTransfer::SetFollowRedirects(bool follow)
{
    curl_easy_setopt(d_->easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
}

void TCurlTransfer::AllowFtp()
{
    curl_easy_setopt(d_->easy, CURLOPT_PROTOCOLS_STR, "http,https,ftp,ftps");
}

void TCurlTransfer::SetCredentials(const QString& userName, const QString& password, bool basic)
{
    // libcurl keeps its own copy of string options, so the temporaries from toUtf8 may end with
    // the statement.
    curl_easy_setopt(d_->easy, CURLOPT_USERNAME, userName.toUtf8().constData());
    curl_easy_setopt(d_->easy, CURLOPT_PASSWORD, password.toUtf8().constData());
    // CURLAUTH_ANY lets libcurl pick a method from those the server offers in its 401 reply.
    curl_easy_setopt(d_->easy, CURLOPT_HTTPAUTH, basic ? CURLAUTH_BASIC : CURLAUTH_ANY);
}

void TCurlTransfer::SetSizeLimit(qint64 bytes)
{
    d_->sizeLimit = bytes;
}

void TCurlTransfer::SetDeadline(std::chrono::seconds limit)
{
    // In libcurl, a CURLOPT_TIMEOUT of 0 means no total limit.
    curl_easy_setopt(d_->easy, CURLOPT_TIMEOUT, long(limit.count()));
}

void TCurlTransfer::SetOnBodyStart(std::function<void(qint64)> handler)
{
    d_->onBodyStart = std::move(handler);
}

void TCurlTransfer::SetOnIdle(std::function<void()> handler)
{
    d_->onIdle = std::move(handler);
}

void TCurlTransfer::Abort()
{
    // The running Get notices the flag in the progress callback or in the idle loop; Get clears it
    // at its start, so an Abort made before Get has no effect.
    d_->aborted = true;
}

long TCurlTransfer::StatusCode() const
{
    // When redirects are followed, this is the status of the last reply head, because OnHeader
    // overwrites it for each one.
    return d_->statusCode;
}

void TCurlTransfer::Get(const QString& url, const std::function<void(QByteArrayView)>& sink)
{
    d_->statusCode = 0;
    d_->errorBuffer[0] = '\0';
    d_->http = !url.startsWith(QStringLiteral("ftp"), Qt::CaseInsensitive);
    d_->bodyStarted = false;
    d_->received = 0;
    d_->aborted = false;
    d_->failure = nullptr;
    d_->sink = &sink;
    const QByteArray encoded = url.toUtf8();
    curl_easy_setopt(d_->easy, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(d_->easy, CURLOPT_HTTPGET, 1L);
    const CURLcode code = d_->Perform();
    d_->sink = nullptr;
    // Checked first: a throwing sink makes libcurl end with a write error, and the caller gets the
    // original exception instead of that code. std::exchange clears it for the next Get.
    if (d_->failure)
        std::rethrow_exception(std::exchange(d_->failure, nullptr));
    // Checked before the libcurl code, which for an abort is CURLE_ABORTED_BY_CALLBACK.
    if (d_->aborted)
        throw ENetError(QStringLiteral("Cancelado por el usuario"));
    if (code != CURLE_OK)
        throw ENetError(d_->ErrorText(code, url));
    if (!d_->ReplyIsSuccess())
        throw ENetError(QStringLiteral("El servidor ha respondido con el código %1.").arg(d_->statusCode));
    // Covers a successful reply that had no body, so its size check and onBodyStart still run
    // once.
    d_->StartBody();
}
