/*
 * Runs the launcher's one job from a main window that is never shown. On creation the window posts
 * itself a start message; the handler reads the [Rutas] settings, calls StartRemoteAccess and then
 * closes the window, which quits the application. StartRemoteAccess prepares the service, fetches
 * and parses the connection document, builds the start and connect commands and runs them in that
 * order, updating a status note at each step. An error raised at any step skips every step after
 * it.
 */
#include "launcher/FTel.h"

#include "framework/widgets/Application.h"
#include "framework/widgets/DesignFont.h"
#include "framework/core/Exceptions.h"
#include "framework/widgets/MessageDialogs.h"
#include "framework/widgets/ModalResult.h"
#include "framework/core/Settings.h"
#include "framework/core/TextCodec.h"
#include "framework/core/WindowMessage.h"
#include "launcher/ConnectionParameters.h"
#include "launcher/LauncherSettings.h"
#include "launcher/SelectTecnico.h"
#include "launcher/ServerCommand.h"
#include "launcher/ServicePreparation.h"
#include "nettool/NetTool.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QThread>

namespace {

constexpr int kStartMessage = WM_USER + 1;

void PrepareService(const QString& serverPath, TNetTool& netTool)
{
    DialUpStage(netTool);
    const QString installerFailure = InstallationStage(serverPath);
    // After the installer stage, only the server file's presence decides. An existing file ends
    // the check even if the installer reported a failure. A missing one raises the installer's
    // message, when there is one, above the not-installed line.
    if (QFile::exists(serverPath))
        return;
    const QString notInstalled = QStringLiteral("El Servicio de Dizovararizozo no está instalado en este sistema.");
    RaiseVlException(installerFailure.isEmpty() ? notInstalled
                                                : installerFailure + QStringLiteral("\r\r") + notInstalled);
}

// A cancelled dialog gives nullopt, which ParseConnectionParameters turns into its cancellation
// error; the number is returned only after an OK.
std::optional<int> ChooseTecnicoInDialog(const TTechnicianList& technicians)
{
    int number = 0;
    if (SelectTecnico(technicians, number) != mrOk)
        return std::nullopt;
    return number;
}

} // namespace

TFZuvoderiz::TFZuvoderiz(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Dizovararizozo"));
    resize(218, 85);
    setFont(DesignFont());
    BotIniciar = new QPushButton(QStringLiteral("Iniciar"), this);
    BotIniciar->setGeometry(40, 16, 137, 27);
    connect(BotIniciar, &QPushButton::clicked, this, [this] { BotIniciarClick(); });
    FormCreate();
}

void TFZuvoderiz::FormCreate()
{
    // Posted, not called: creation finishes and the loop starts first.
    PostWindowMessage(this, kStartMessage);
}

bool TFZuvoderiz::event(QEvent* event)
{
    if (event->type() == TWindowMessage::TypeOf(kStartMessage))
        BotIniciarClick();
    return QWidget::event(event);
}

void TFZuvoderiz::closeEvent(QCloseEvent* event)
{
    // Closing the main window ends the program, shown or not.
    QWidget::closeEvent(event);
    QCoreApplication::quit();
}

void TFZuvoderiz::BotIniciarClick()
{
    Guarded([] {
        const QString rutas = QStringLiteral("Rutas");
        const QString url = ReadIniString(true, rutas, QStringLiteral("WebVelkaro"),
                                          WebBaseURL + QStringLiteral("/dizovararizozo/ip4.dat"));
        const QString startArgs = ReadIniString(true, rutas, QStringLiteral("PARAMSTART"), QString());
        const QString connectArgs = ReadIniString(true, rutas, QStringLiteral("PARAMCONNECT"), QString());
        StartRemoteAccess(QString(), url, startArgs, connectArgs);
    });
    // Runs after Guarded returns, and closeEvent then quits the program, whatever the sequence's
    // outcome.
    close();
}

void StartRemoteAccess(const QString& serverFolder, const QString& url, const QString& startArgs,
                       const QString& connectArgs)
{
    const QString serverPath = ServerPath(serverFolder);
    {
        // The note and the network tool live in this inner block, so both are destroyed before the
        // success box appears.
        std::unique_ptr<QWidget> note;
        TNetTool netTool;
        PrepareService(serverPath, netTool);
        const QString receiving = QStringLiteral("Recibiendo parámetros de conexión de Velkaro...");
        // This first call only creates the note, hidden; the second sets the text and shows it.
        ShowStatusNote(note, receiving);
        // Shown during the fetch too: a slow server must not leave the user
        // with nothing on screen.
        ShowStatusNote(note, receiving);
        // A cancelled technician choice raises from here, before the server is started.
        const QString address = ParseConnectionParameters(FetchConnectionDocument(url), &ChooseTecnicoInDialog);
        // Both commands are built, and the address checked, before anything starts.
        const TServerCommand start = StartServerCommand(serverPath, startArgs);
        const TServerCommand connect = ConnectServerCommand(serverPath, address, connectArgs);
        ShowStatusNote(note, QStringLiteral("Activando módulo de acceso remoto..."));
        RunServerCommand(start);
        // The server needs a moment before it takes the connect request.
        QThread::msleep(1000);
        ShowStatusNote(note, QStringLiteral("Conectando con Velkaro..."));
        RunServerCommand(connect);
    }
    // The plain box: the launcher keeps no message log.
    MessageDlg(QStringLiteral("El Servicio de Dizovararizozo se ha iniciado correctamente."), mtInformation, mbOK, 0);
}

QString FetchConnectionDocument(const QString& url, std::chrono::seconds idleTimeout, std::chrono::seconds deadline)
{
    QByteArray body;
    try {
        TCurlTransfer transfer(idleTimeout);
        transfer.AddHeader("Cache-Control: no-cache");
        transfer.SetSizeLimit(kDocumentSizeLimit);
        transfer.SetDeadline(deadline);
        // Paint, but take no input: nothing may start another sequence.
        transfer.SetOnIdle([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
        transfer.Get(url, [&body](QByteArrayView block) { body.append(block); });
    } catch (const Exception& error) {
        RaiseVlException(QStringLiteral("Ha ocurrido un error intentando acceder a \"%1\".\r\r%2").arg(url, error.Message()));
    }
    // Decoded only once the whole body has arrived.
    return DecodeText(body);
}

void ShowStatusNote(std::unique_ptr<QWidget>& note, const QString& text)
{
    // The first call creates the label without text or size. Later calls size it to the note less
    // a 20-pixel margin on each side: 260 × 80 in the 300 × 120 note.
    if (!note) {
        note = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
        note->setWindowTitle(text);
        note->setFixedSize(300, 120);
        note->setFont(DesignFont());
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            note->move(screen->availableGeometry().center() - note->rect().center());
        auto* label = new QLabel(note.get());
        label->move(20, 20);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return;
    }
    auto* label = note->findChildren<QLabel*>().last();
    label->resize(note->width() - 2 * label->x(), note->height() - 2 * label->y());
    label->setText(text);
    note->show();
    note->raise();
    note->activateWindow();
    // X11 maps and exposes a window asynchronously: let the note's own
    // show and paint events through, or it would stay blank while the
    // sequence blocks.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Paints at once, since the sequence blocks right after without returning to the event loop.
    note->repaint();
}
