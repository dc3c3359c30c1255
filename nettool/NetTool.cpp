// Operation states of the tool: none (noNone) until BeginOperation(kind)
// makes `kind` the running one; EndOperation and FailOperation return to
// none. A dial waits in a loop that processes events while `dialling_` is
// set; the progress window's state notifications clear it.
#include "nettool/NetTool.h"

#include "framework/DesignFont.h"
#include "framework/Exceptions.h"
#include "framework/ExtButt.h"
#include "framework/ExtOtros.h"
#include "framework/LoadPending.h"
#include "framework/MessageDialogs.h"
#include "framework/WindowMessage.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <array>

namespace {

const QString kCancelled = QStringLiteral("Cancelado por el usuario");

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

TFInternet::TFInternet(TNetTool* tool, QWidget* parent) : TExtForm(parent), tool_(tool)
{
    Layout();
}

void TFInternet::Layout()
{
    TFormLoading loading(this);
    setFont(DesignFont());
    resize(253, 97);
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
    if (event->type() == TWindowMessage::TypeOf(kRasDialEventMessage) && tool_) {
        const auto* message = static_cast<TWindowMessage*>(event);
        tool_->DialEvent(int(message->WParam()), int(message->LParam()));
        return true;
    }
    return TExtForm::event(event);
}

TNetTool::TNetTool(QObject* owner) : QObject(owner), window_(std::make_unique<TFInternet>(this)) {}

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
    if (showWindow_ == value)
        return;
    showWindow_ = value;
    window_->setVisible(value);
}

void TNetTool::BeginOperation(TNetOperation kind)
{
    if (kind == noDialUp)
        LoadDialUp();
    failed_ = false;
    errorText_.clear();
    cancelRequested_ = false;
    operation_ = kind;
    window_->StatusLabel()->SetCaption(QString());
    window_->StatusLabel()->repaint();
    ReportProgress(0, 100);
}

void TNetTool::EndOperation()
{
    failed_ = false;
    errorText_.clear();
    cancelRequested_ = false;
    operation_ = noNone;
    window_->StatusLabel()->SetCaption(QString());
    window_->StatusLabel()->repaint();
    ReportProgress(100, 100);
}

void TNetTool::FailOperation(const QString& text)
{
    failed_ = true;
    errorText_ = text.isEmpty() ? QStringLiteral("Error desconocido") : text;
    cancelRequested_ = false;
    operation_ = noNone;
    const QString shown = errorText_;
    if (showError_)
        MessageDialog(shown, mtCustom, mbOK, 0);
    if (onError_)
        onError_(this, shown);
}

void TNetTool::ReportProgress(qint64 current, qint64 total)
{
    if (cancelRequested_)
        RaiseVlException(kCancelled);
    if (onProgress_)
        onProgress_(this, current, total);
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
    case noDialUp:
        cancelRequested_ = true;
        break;
    case noFtp:
    case noHttp:
    case noNone:
        break;
    }
}

void TNetTool::RaiseErrorText(int code)
{
    RaiseVlException(LoadDialUp().ErrorString(code));
}

THRasConn TNetTool::FindConnection(const QString& entryName)
{
    QList<TRasConnection> connections;
    if (const int error = LoadDialUp().EnumConnections(connections))
        RaiseErrorText(error);
    for (const TRasConnection& connection : connections) {
        if (connection.entryName.compare(entryName, Qt::CaseInsensitive) == 0)
            return connection.handle;
    }
    return 0;
}

void TNetTool::Dial(const QString& entryName, const QString& userName, const QString& password, int attempts)
{
    try {
        BeginOperation(noDialUp);
        if (IsConnected())
            RaiseVlException(QStringLiteral("Ya está conectado"));
        connection_ = FindConnection(entryName);
        if (connection_ != 0) {
            ShowNetMessage(QStringLiteral("La conexión ya está activa"));
        } else {
            for (int attempt = 1; attempt <= attempts; ++attempt) {
                ShowNetMessage(QStringLiteral("Iniciando marcado (%1 de %2)...").arg(attempt).arg(attempts));
                // Empty number, "*" callback and domain: the phonebook's own are used.
                const TRasDialParams params{entryName, QString(), QStringLiteral("*"), userName, password,
                                            QStringLiteral("*")};
                if (const int error = LoadDialUp().Dial(params, window_.get(), connection_))
                    RaiseErrorText(error);
                WaitForDial();
                if (!failed_)
                    break;
                if (cancelRequested_)
                    RaiseVlException(kCancelled);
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
    dialling_ = true;
    while (dialling_ && !cancelRequested_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // A cancel ends the wait at once rather than at the service's next
    // state, which may be a long modem time-out away.
    if (dialling_) {
        LoadDialUp().HangUp(connection_);
        connection_ = 0;
        dialling_ = false;
        failed_ = true;
    }
}

void TNetTool::DialEvent(int state, int error)
{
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
