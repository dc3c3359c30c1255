// Operation states of the tool: none (noNone) until BeginOperation(kind)
// makes `kind` the running one; EndOperation and FailOperation return to
// none. A download does not end its operation when it succeeds: its last
// report is the end of the body, and the next BeginOperation replaces it.
// A dial waits in a loop that processes events while `dialling_` is set;
// the progress window's state notifications clear it. A download runs
// `transfer_`, which CancelOperation aborts.
#include "nettool/NetTool.h"

#include "framework/widgets/DesignFont.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtOtros.h"
#include "framework/widgets/LoadPending.h"
#include "framework/widgets/MessageDialogs.h"
#include "framework/core/TextCodec.h"
#include "framework/core/WindowMessage.h"
#include "nettool/CurlTransfer.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QScopeGuard>
#include <QGuiApplication>
#include <QScreen>

#include <array>

namespace {

// Both ReportProgress and Dial raise this text, so a cancel reaches FailOperation with the same
// message either way.
const QString kCancelled = QStringLiteral("Cancelado por el usuario");

bool IsLineBreak(char c)
{
    return c == '\r' || c == '\n';
}

} // namespace

QString RasStateText(int state)
{
    static const std::array<const char*, 24> kDialStates = {
        "Abriendo el puerto...",
        "Puerto abierto",
        "Marcando...",
        "Dispositivo conectado",
        "Todos los dispositivos conectados",
        "Iniciando autentificación...",
        "Notificando autentificación...",
        "Reintentando autentificación...",
        "Rellamada solicitada",
        "Cambio de clave solicitado",
        "Iniciada fase de proyección",
        "Cálculo de velocidad de enlace",
        "Autentificación recibida",
        "Iniciando reautentificación...",
        "Autentificado",
        "Preparando rellamada...",
        "Esperando inicialización del modem...",
        "Esperando rellamada...",
        "Proyectado",
        "Iniciando autentificación...",
        "Rellamada completada",
        "Conectando a la red",
        "",
        "",
    };
    // States 0 to 23 index the table, and states 22 and 23 give an empty text. Other states go to
    // the switch, and an unknown state shows its own number.
    if (state >= 0 && state < int(kDialStates.size()))
        return QString::fromUtf8(kDialStates[size_t(state)]);
    switch (state) {
    case 4096: return QStringLiteral("Interactivo");
    case 4097: return QStringLiteral("Reintentar autentificación");
    case 4098: return QStringLiteral("Rellamada fijada por el usuario");
    case 4099: return QStringLiteral("La clave ha expirado");
    case kRasStateConnected: return QStringLiteral("Conectado");
    case kRasStateDisconnected: return QStringLiteral("Desconectado");
    default: return QStringLiteral("Estado de conexión nº %1").arg(state);
    }
}

QList<QByteArray> TakeHttpLines(QByteArray& pending, bool atEnd)
{
    QList<QByteArray> lines;
    const qsizetype size = pending.size();
    qsizetype start = 0;
    // Example with atEnd false: for "a\r\nb\r", the CR at index 1 closes "a" and its LF partner is
    // skipped, so start becomes 3. The CR at index 4 is the last byte, so the loop stops there and
    // `pending` keeps "b\r".
    for (qsizetype i = 0; i < size; ++i) {
        const char c = pending[i];
        if (!IsLineBreak(c))
            continue;
        if (i + 1 == size && !atEnd)
            break;
        lines.append(pending.mid(start, i - start));
        // A partner is skipped only when it differs from the first break, so "\n\n" closes two
        // lines, the second of them empty.
        if (i + 1 < size && IsLineBreak(pending[i + 1]) && pending[i + 1] != c)
            ++i;
        start = i + 1;
    }
    // Only the delivered lines and their breaks are removed; everything from `start` onward waits
    // for the next call.
    pending.remove(0, start);
    return lines;
}

TFInternet::TFInternet(TNetTool* tool, QWidget* parent) : TExtForm(parent), tool_(tool)
{
    Layout();
}

void TFInternet::Layout()
{
    TFormLoading loading(this);
    setFont(DesignFont());
    resize(253, 97);
    // The window is centred only when a primary screen exists; otherwise it keeps its default
    // position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    LabelMens = new TExtLabel(this);
    LabelMens->setObjectName(QStringLiteral("LabelMens"));
    LabelMens->SetAutoSize(false);
    LabelMens->SetWordWrap(true);
    LabelMens->SetAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelMens->setGeometry(9, 12, 235, 40);
    BtnCancelar = new TExtButton(this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    BtnCancelar->setGeometry(89, 60, 75, 25);
    BtnCancelar->setText(QStringLiteral("&Cancelar"));
    BtnCancelar->SetOnClick([this](QObject*) { BtnCancelarClick(); });

    LabelMens->Loaded();
}

void TFInternet::BtnCancelarClick()
{
    if (tool_)
        tool_->CancelOperation();
}

bool TFInternet::event(QEvent* event)
{
    // The dial-up notifications arrive as window messages carrying the state in WParam and the
    // error in LParam. `tool_` is a QPointer, so once the tool is destroyed they fall through to
    // the base handler.
    if (event->type() == TWindowMessage::TypeOf(kRasDialEventMessage) && tool_) {
        const auto* message = static_cast<TWindowMessage*>(event);
        tool_->DialEvent(int(message->WParam()), int(message->LParam()));
        return true;
    }
    return TExtForm::event(event);
}

TNetTool::TNetTool(QObject* owner)
    : QObject(owner), window_(std::make_unique<TFInternet>(this)), sizeLimit_(kDefaultSizeLimit)
{
}

TNetTool::~TNetTool() = default;

QString TNetTool::Caption() const
{
    return window_->windowTitle();
}

void TNetTool::SetCaption(const QString& value)
{
    window_->setWindowTitle(value);
}

void TNetTool::SetShowWindow(bool value)
{
    // Returning early on an unchanged value avoids showing or hiding the window again.
    if (showWindow_ == value)
        return;
    showWindow_ = value;
    window_->setVisible(value);
}

void TNetTool::BeginOperation(TNetOperation kind)
{
    Q_ASSERT(kind != noNone);
    // The service is loaded before the state is cleared, so a load that raises leaves the previous
    // operation, failure and cancel request as they were.
    if (kind == noDialUp)
        LoadDialUp();
    ClearOperation(kind);
    // The cancel request was just cleared, so this report cannot raise; it passes 0% to OnProgress
    // and lets the window repaint.
    ReportProgress(0, 100);
}

void TNetTool::EndOperation()
{
    ClearOperation(noNone);
    ReportProgress(100, 100);
}

void TNetTool::ClearOperation(TNetOperation kind)
{
    failed_ = false;
    errorText_.clear();
    cancelRequested_ = false;
    operation_ = kind;
    window_->StatusLabel()->SetCaption(QString());
    window_->StatusLabel()->repaint();
}

void TNetTool::FailOperation(const QString& text)
{
    failed_ = true;
    errorText_ = text.isEmpty() ? QStringLiteral("Error desconocido") : text;
    cancelRequested_ = false;
    operation_ = noNone;
    // The text is copied first because the dialog or the OnError handler may start another
    // operation, and ClearOperation would then empty `errorText_`.
    const QString shown = errorText_;
    if (showError_)
        MessageDlg(shown, mtCustom, mbOK, 0);
    if (onError_)
        onError_(this, shown);
}

void TNetTool::ReportProgress(qint64 current, qint64 total)
{
    // Dial and Download both report progress while they work, so this is where a pending cancel
    // turns into an exception that their catch hands to FailOperation.
    if (cancelRequested_)
        RaiseVlException(kCancelled);
    if (onProgress_)
        onProgress_(this, current, total);
    // Processing events here lets a click on Cancel be handled, so the next report can see the
    // request.
    QCoreApplication::processEvents();
}

void TNetTool::ShowNetMessage(const QString& text)
{
    if (onMessage_)
        onMessage_(this, text);
    if (window_->isVisible()) {
        window_->StatusLabel()->SetCaption(text);
        window_->StatusLabel()->repaint();
    }
}

void TNetTool::CancelOperation()
{
    switch (operation_) {
    // A dial only sets the flag, which WaitForDial's loop checks after every batch of events.
    case noDialUp:
        cancelRequested_ = true;
        break;
    case noFtp:
    case noHttp:
        // The request also stands for a transfer not yet connected: the
        // next progress report ends it.
        cancelRequested_ = true;
        DisconnectHTTP();
        break;
    case noNone:
        break;
    }
}

void TNetTool::DisconnectHTTP()
{
    // `transfer_` is set only while Download's Get calls are running, so outside a download this
    // does nothing.
    if (transfer_)
        transfer_->Abort();
}

void TNetTool::Download(const QString& url, const QString& userName, QIODevice* stream, const QString& password)
{
    try {
        // Any URL that starts with "ftp" in any case counts as FTP; all others count as HTTP.
        BeginOperation(url.startsWith(QStringLiteral("ftp"), Qt::CaseInsensitive) ? noFtp : noHttp);
        ShowNetMessage(QStringLiteral("Abriendo '%1'...").arg(url.section(QLatin1Char('?'), 0, 0)));
        // Received adds to these counters, so each download starts them from zero.
        workMaximum_ = 0;
        workCount_ = 0;
        pendingLines_.clear();
        TCurlTransfer transfer;
        transfer.SetFollowRedirects(true);
        transfer.AllowFtp();
        transfer.SetUserAgent("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");
        transfer.AddHeader("Accept: text/html, */*");
        transfer.AddHeader("Content-Type: text/html");
        transfer.SetSizeLimit(sizeLimit_);
        // Credentials are set only when a user name or a password is given; BasicAuthentication
        // decides whether they go with the first request.
        if (!userName.isEmpty() || !password.isEmpty())
            transfer.SetCredentials(userName, password, basicAuthentication_);
        // A negative announced size is clamped to 0, so progress reports never carry a negative
        // total.
        transfer.SetOnBodyStart([this](qint64 announced) { WorkBegin(std::max<qint64>(announced, 0)); });
        // Keeps the windows alive while the network is quiet.
        transfer.SetOnIdle([] { QCoreApplication::processEvents(); });
        transfer_ = &transfer;
        // The guard clears the pointer on every exit, including on an exception, so
        // CancelOperation never aborts a transfer that has gone out of scope.
        const auto forget = qScopeGuard([this] { transfer_ = nullptr; });
        const auto sink = [this, stream](QByteArrayView block) { Received(block, stream); };
        try {
            transfer.Get(url, sink);
        } catch (const ENetError&) {
            constexpr long kUnauthorized = 401;
            QString retryUser = userName;
            QString retryPassword = password;
            // Only a 401 with a handler that returns true is retried, and only once. The retry
            // always sends its credentials with the request, and a second failure goes to the
            // outer catch.
            if (transfer.StatusCode() != kUnauthorized || !onHttpAuthorization_
                || !onHttpAuthorization_(this, retryUser, retryPassword))
                throw;
            transfer.SetCredentials(retryUser, retryPassword, true);
            transfer.Get(url, sink);
        }
        // The body is completed only after a successful Get.
        WorkEnd();
    } catch (const Exception& error) {
        FailOperation(error.Message());
    }
}

void TNetTool::WorkBegin(qint64 maximum)
{
    workMaximum_ = maximum;
}

void TNetTool::Received(QByteArrayView block, QIODevice* stream)
{
    // A short write raises, so a download never continues into a destination that lost data.
    if (stream && stream->write(block.data(), block.size()) != block.size())
        RaiseVlException(QStringLiteral("No se puede escribir en el destino de la descarga."));
    workCount_ += block.size();
    // Blocks are kept for line splitting only when a line handler is set.
    if (onGetHttpLine_)
        pendingLines_.append(block);
    // Progress is reported before the lines are delivered, so a pending cancel raises before the
    // handler sees this block's lines.
    ReportProgress(workCount_, workMaximum_);
    DeliverLines(false);
}

void TNetTool::WorkEnd()
{
    ReportProgress(0, workMaximum_);
    // With atEnd set, a CR or LF that ends the body also closes its line.
    DeliverLines(true);
    ReportProgress(workMaximum_, workMaximum_);
}

void TNetTool::DeliverLines(bool atEnd)
{
    if (!onGetHttpLine_)
        return;
    for (const QByteArray& line : TakeHttpLines(pendingLines_, atEnd))
        onGetHttpLine_(this, DecodeText(line));
}

void TNetTool::RaiseErrorText(int code)
{
    // The exception carries the service's own text for `code`.
    RaiseVlException(LoadDialUp().ErrorString(code));
}

THRasConn TNetTool::FindConnection(const QString& entryName)
{
    QList<TRasConnection> connections;
    // A non-zero code from listing the connections raises that code's text.
    if (const int error = LoadDialUp().EnumConnections(connections))
        RaiseErrorText(error);
    for (const TRasConnection& connection : connections) {
        // The first entry whose name matches, ignoring case, is the one returned.
        if (connection.entryName.compare(entryName, Qt::CaseInsensitive) == 0)
            return connection.handle;
    }
    return 0;
}

void TNetTool::Dial(const QString& entryName, const QString& userName, const QString& password, int attempts)
{
    try {
        BeginOperation(noDialUp);
        // A connection kept from an earlier dial in this tool is refused before the service is
        // even asked.
        if (IsConnected())
            RaiseVlException(QStringLiteral("Ya está conectado"));
        connection_ = FindConnection(entryName);
        // An entry that is already up is adopted without dialling, and the operation ends
        // successfully.
        if (connection_ != 0) {
            ShowNetMessage(QStringLiteral("La conexión ya está activa"));
        } else {
            // With `attempts` of 0 or less, the loop never runs and the operation ends without a
            // failure while `connection_` stays 0.
            for (int attempt = 1; attempt <= attempts; ++attempt) {
                ShowNetMessage(QStringLiteral("Iniciando marcado (%1 de %2)...").arg(attempt).arg(attempts));
                // Empty number, "*" callback and domain: the phonebook's own are used.
                const TRasDialParams params{entryName, QString(), QStringLiteral("*"), userName, password,
                                            QStringLiteral("*")};
                // A dial that cannot start raises at once without retrying. The notifications go
                // to the window, and the service fills `connection_`.
                if (const int error = LoadDialUp().Dial(params, window_.get(), connection_))
                    RaiseErrorText(error);
                WaitForDial();
                // Only a connected state clears `failed_`, so reaching this point means the
                // connection is up.
                if (!failed_)
                    break;
                if (cancelRequested_)
                    RaiseVlException(kCancelled);
                // Example with 3 attempts: failures 1 and 2 show their text and dial again, while
                // failure 3 raises the last error text.
                if (attempt == attempts)
                    RaiseVlException(errorText_);
                ShowNetMessage(errorText_);
            }
        }
        EndOperation();
    } catch (const Exception& error) {
        FailOperation(error.Message());
    }
}

void TNetTool::WaitForDial()
{
    Q_ASSERT(operation_ == noDialUp && !dialling_);
    dialling_ = true;
    // The loop sleeps until events arrive. DialEvent clears `dialling_`, and a Cancel click
    // handled inside the loop sets `cancelRequested_`.
    while (dialling_ && !cancelRequested_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A cancel ends the wait at once rather than at the service's next
    // state, which may be a long modem time-out away.
    if (dialling_) {
        LoadDialUp().HangUp(connection_);
        connection_ = 0;
        dialling_ = false;
        // The error text is left unchanged here; Dial sees the cancel request and raises the
        // cancel message instead.
        failed_ = true;
    }
}

void TNetTool::DialEvent(int state, int error)
{
    // Every state, including the final one, is shown as status text.
    ShowNetMessage(RasStateText(state));
    if (state == kRasStateConnected) {
        dialling_ = false;
        errorText_.clear();
        failed_ = false;
    } else if (state == kRasStateDisconnected || error != 0 || cancelRequested_) {
        TDialUp& service = LoadDialUp();
        const QString text = service.ErrorString(error);
        service.HangUp(connection_);
        connection_ = 0;
        dialling_ = false;
        errorText_ = text;
        failed_ = true;
    }
}
