/*
 * Drives the whole remote-access start from end to end. The launcher fetches a connection document
 * over HTTP, may ask the user to pick a technician, then runs the server program twice: once to
 * start it and once to connect it to the address. A shell script named WinVnc4.exe in a temporary
 * current folder records each command line it receives, and test HTTP servers supply the document
 * or the failure. Message boxes are answered and recorded by TMessageBoxAnswerer, and modal
 * dialogs are driven from timers because the calls under test block in their own event loops.
 */
#include "launcher/FTel.h"

#include "framework/core/AppPaths.h"
#include "framework/widgets/Application.h"
#include "framework/core/Exceptions.h"
#include "launcher/LauncherSettings.h"
#include "launcher/SelectTecnico.h"
#include "tests/common/TestHttpServer.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The fixture's proxy refuses: the installer's download fails first.
const QString kNotInstalled = "No se ha podido descargar \"actdizovararizozo.exe\". Conexión rechazada por el servidor."
                              "\r\rEl Servicio de Dizovararizozo no está instalado en este sistema.";
// The information box shown after both commands have been launched.
const QString kSuccess = "El Servicio de Dizovararizozo se ha iniciado correctamente.";

// The launcher runs in a folder of its own holding a stand-in WinVnc4.exe
// that records each command line it receives (one line per call, each
// argument in brackets); the real server is exercised end to end.
class StartSequenceWithStandInServer : public testing::Test {
protected:
    // The proxy environment is cleared first, and then the current folder is switched to the
    // temporary folder. Run passes an empty folder, so the server program is looked up in the
    // current folder.
    void SetUp() override
    {
        ClearProxyEnvironment();
        saved_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        // The installer's address is fixed: a proxy nobody listens on keeps
        // its download on this machine (and failing).
        qputenv("http_proxy", QStringLiteral("http://127.0.0.1:%1").arg(UnusedLocalPort()).toUtf8());
        qputenv("no_proxy", "127.0.0.1");
    }
    void TearDown() override
    {
        // The environment and the current folder are restored, and any settings file written next
        // to the executable is removed so it cannot leak into later tests.
        qunsetenv("http_proxy");
        qunsetenv("no_proxy");
        QDir::setCurrent(saved_);
        QFile::remove(ExecutableSiblingPath(".INI"));
    }

    // The script appends one line per call to calls.log in its working folder. Each argument is
    // wrapped in brackets, so an embedded blank such as "b c" stays visible as a single argument.
    void InstallRecordingServer()
    {
        QFile script(dir_.filePath("WinVnc4.exe"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\n{ for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; } >> calls.log\n");
        script.close();
        // The owner's execute bit is required for the launcher to be able to run the script.
        script.setPermissions(script.permissions() | QFile::ExeOwner);
    }

    // The recorded calls once `count` have arrived (or what came in 60 s,
    // a bound that only keeps a failure from hanging).
    QStringList Calls(int count)
    {
        // The log is reopened on every pass, because separate processes append to it and the
        // launcher does not wait for them.
        QFile log(dir_.filePath("calls.log"));
        QStringList calls;
        for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(20)) {
            if (log.open(QIODevice::ReadOnly)) {
                calls = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
                log.close();
            }
            if (calls.size() >= count)
                break;
        }
        return calls;
    }

    // A failed sequence starts nothing; a started command would have written
    // its line well within this pause.
    bool NothingStarted()
    {
        QThread::msleep(300);
        // The check is only that the log file does not exist, so any single call would make it
        // fail.
        return !QFile::exists(dir_.filePath("calls.log"));
    }

    // The message StartRemoteAccess raises, or "<no error>".
    QString Run(const QString& url, const QString& startArgs = QString(), const QString& connectArgs = QString())
    {
        try {
            // The empty first argument is the server folder, which resolves to the program in the
            // current temporary folder.
            StartRemoteAccess(QString(), url, startArgs, connectArgs);
        } catch (const Exception& error) {
            return error.Message();
        }
        return "<no error>";
    }

    // The temporary folder is deleted together with the fixture.
    QTemporaryDir dir_;
    QString saved_;
};

// Creates the main window and lets the loop run until `answerer` has seen
// `boxes` boxes in all; the window itself is never shown.
void RunMainWindow(const TMessageBoxAnswerer& answerer, int boxes)
{
    // Constructing the window queues its start message, and the processEvents loop below is what
    // delivers it.
    TFZuvoderiz form;
    // Nothing runs during creation: the start message waits for the loop.
    EXPECT_LT(answerer.Texts().size(), boxes);
    // Events are processed in 50 ms slices until the expected number of boxes has been answered or
    // 60 s have passed.
    for (QDeadlineTimer deadline(60000); answerer.Texts().size() < boxes && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_FALSE(form.isVisible());
}

// Once the technician dialog shows, `chooser` picks `row` and accepts.
void ChooseRowWhenAsked(QTimer& chooser, int row)
{
    // The chooser is captured by reference, so it must outlive the call under test. It stops
    // before accepting so it cannot act on a later dialog.
    QObject::connect(&chooser, &QTimer::timeout, [&chooser, row] {
        if (auto* dialog = qobject_cast<TFSelectTecnico*>(QApplication::activeModalWidget())) {
            chooser.stop();
            dialog->findChild<QListWidget*>("ListBox")->setCurrentRow(row);
            // The accept handler is called directly, so no click is needed.
            dialog->BotAceptarClick();
        }
    });
    chooser.start(10);
}

// Replies 200 with the same document whatever the request was.
TTestHttpServer::THandler Serving(const QByteArray& document)
{
    return [document](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", document); };
}

TEST_F(StartSequenceWithStandInServer, StartsTheServerAndSendsItToTheAddress)
{
    InstallRecordingServer();
    TTestHttpServer server(Serving("10.1.2.3:5500\r\n"));
    TMessageBoxAnswerer answerer;
    // The start arguments are split like a command line, giving [-a][b c], and the connect
    // arguments follow the address.
    EXPECT_EQ(Run(server.Url("/dizovararizozo/ip4.dat"), "-a \"b c\"", "-shared"), "<no error>");
    EXPECT_EQ(Calls(2), QStringList({"[-noconsole][-a][b c]", "[-connect][10.1.2.3:5500][-shared]"}));
    EXPECT_EQ(answerer.Texts(), QStringList({kSuccess}));
    EXPECT_EQ(answerer.Captions(), QStringList({"Información"}));
    ASSERT_EQ(server.Requests().size(), 1);
    // The single fetch must carry a no-cache header.
    EXPECT_TRUE(server.Requests().first().contains("\r\nCache-Control: no-cache\r\n"));
}

TEST_F(StartSequenceWithStandInServer, ChosenTechnicianGivesThePort)
{
    InstallRecordingServer();
    // Row 1 is Luis, so his number 5902 replaces the document's port 5500 in the connect call.
    TTestHttpServer server(Serving("127.0.0.1:5500\n[Tecnicos]\nAna=5901\nLuis=5902\nEva=5903\n"));
    TMessageBoxAnswerer answerer;
    QTimer chooser;
    ChooseRowWhenAsked(chooser, 1);
    EXPECT_EQ(Run(server.Url("/ip4.dat")), "<no error>");
    EXPECT_EQ(Calls(2), QStringList({"[-noconsole]", "[-connect][127.0.0.1:5902]"}));
}

TEST_F(StartSequenceWithStandInServer, CancelledChoiceStartsNothing)
{
    InstallRecordingServer();
    TTestHttpServer server(Serving("127.0.0.1:5500\n[Tecnicos]\nAna=5901\n"));
    QTimer chooser;
    QObject::connect(&chooser, &QTimer::timeout, [&chooser] {
        if (auto* dialog = qobject_cast<TFSelectTecnico*>(QApplication::activeModalWidget())) {
            chooser.stop();
            dialog->BotCancelarClick();
        }
    });
    chooser.start(10);
    // A cancelled choice ends the sequence before either command is launched.
    EXPECT_EQ(Run(server.Url("/ip4.dat")), "Cancelado por el usuario");
    EXPECT_TRUE(NothingStarted());
}

TEST_F(StartSequenceWithStandInServer, MissingServerProgramEndsBeforeTheFetch)
{
    TTestHttpServer server(Serving("127.0.0.1:5500"));
    // With no server program in the folder, the launcher tries to download the installer, fails
    // through the refusing proxy, and stops.
    EXPECT_EQ(Run(server.Url("/ip4.dat")), kNotInstalled);
    // The document is never requested, so the program check comes before the fetch.
    EXPECT_TRUE(server.Requests().isEmpty());
}

TEST_F(StartSequenceWithStandInServer, FetchFailuresNameTheUrlAndTheReason)
{
    InstallRecordingServer();
    TTestHttpServer notFound([](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 404 Not Found", "x"); });
    const QString url = notFound.Url("/dizovararizozo/ip4.dat");
    EXPECT_EQ(Run(url), "Ha ocurrido un error intentando acceder a \"" + url
                            + "\".\r\rEl servidor ha respondido con el código 404.");
    // A port that nothing listens on produces a refused connection.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/ip4.dat").arg(UnusedLocalPort());
    EXPECT_EQ(Run(refused),
              "Ha ocurrido un error intentando acceder a \"" + refused + "\".\r\rConexión rechazada por el servidor.");
    EXPECT_TRUE(NothingStarted());
}

TEST_F(StartSequenceWithStandInServer, SilentOrTricklingServerEndsWithTheTimeOut)
{
    // The handler returns no reply at all, so the request stays open.
    TTestHttpServer silent([](const QByteArray&) { return std::nullopt; });
    // One byte every 50 ms keeps the idle bound away: only the deadline ends it.
    TTestHttpServer trickling(Serving("127.0.0.1:5500\r\n" + QByteArray(1000, '\n')));
    trickling.TrickleReplies(50);
    for (const QString& url : {silent.Url("/ip4.dat"), trickling.Url("/ip4.dat")}) {
        try {
            // FetchConnectionDocument is called directly with one-second and two-second bounds.
            // The trickled reply is about 1,014 bytes at 50 ms each, roughly 50 s, far past either
            // bound, but its gaps stay well under both.
            FetchConnectionDocument(url, std::chrono::seconds(1), std::chrono::seconds(2));
            ADD_FAILURE() << "no error raised for " << url.toStdString();
        } catch (const EVlException& error) {
            EXPECT_EQ(error.Message(), "Ha ocurrido un error intentando acceder a \"" + url
                                           + "\".\r\rTiempo de espera agotado: el servidor no responde.");
        }
    }
}

TEST_F(StartSequenceWithStandInServer, DocumentOver64KBIsRefusedAndNothingStarts)
{
    InstallRecordingServer();
    // The document is 16 bytes of address plus 65,536 newlines, which is 65,552 bytes, just over
    // the 64 KB limit.
    TTestHttpServer server(Serving("127.0.0.1:5500\r\n" + QByteArray(64 * 1024, '\n')));
    const QString url = server.Url("/ip4.dat");
    EXPECT_EQ(Run(url), "Ha ocurrido un error intentando acceder a \"" + url
                            + "\".\r\rLa respuesta del servidor supera el tamaño máximo de 64 KB.");
    EXPECT_TRUE(NothingStarted());
}

TEST_F(StartSequenceWithStandInServer, StatusNoteShowsWhileTheDocumentIsFetched)
{
    InstallRecordingServer();
    // The server answers only once the user has seen the note (the bound
    // only keeps a failure from hanging past the fetch's idle limit).
    std::atomic<bool> noteSeen = false;
    TTestHttpServer server([&](const QByteArray&) {
        for (QDeadlineTimer deadline(40000); !noteSeen && !deadline.hasExpired();)
            QThread::msleep(10);
        return TTestHttpServer::Reply("HTTP/1.1 200 OK", "127.0.0.1:5500\r\n");
    });
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Any visible top-level window whose first label shows the fetch text counts as the note.
        // That label is the one checked by ShowStatusNote below.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            const auto* label = window->findChild<QLabel*>();
            if (window->isVisible() && label && label->text() == "Recibiendo parámetros de conexión de Velkaro...") {
                noteSeen = true;
                user.stop();
            }
        }
    });
    user.start(10);
    TMessageBoxAnswerer answerer;
    EXPECT_EQ(Run(server.Url("/ip4.dat")), "<no error>");
    EXPECT_TRUE(noteSeen);
}

TEST_F(StartSequenceWithStandInServer, AddressThatIsNotOneHostAndPortIsRefusedByNameBeforeAnythingStarts)
{
    InstallRecordingServer();
    const struct {
        const char* name;
        QByteArray document;
        QString shown;
    } cases[] = {
        {"an option", "-rfbauth /tmp/x", "-rfbauth /tmp/x"},
        {"a tab", "host\tx:1", "host\\tx:1"},
        {"a second colon", "host:5500:extra", "host:5500:extra"},
        {"a port out of range", "host:65536", "host:65536"},
        {"a port beyond any integer", "host:2147483647", "host:2147483647"},
        {"an invisible character", "ho\xe2\x80\x8bst:5500", "ho\\u{200B}st:5500"},
        {"not UTF-8: read as Windows-1252", "h\xf3st:5500", "h\u00f3st:5500"},
        {"IPv6 without brackets", "::1", "::1"},
        {"empty document", "", ""},
        {"a line of 10 000 characters", QByteArray(10000, 'a') + ":5500", QString(100, u'a') + QChar(0x2026)},
    };
    // A fresh server per case. The single NothingStarted check after the loop covers every case,
    // because any launch creates the log.
    for (const auto& c : cases) {
        TTestHttpServer server(Serving(c.document));
        EXPECT_EQ(Run(server.Url("/ip4.dat")), "Ha ocurrido un error al iniciar el Servicio de Dizovararizozo.\r\r"
                                               "La dirección del centro de soporte \"" + c.shown + "\" no es válida.")
            << c.name;
    }
    EXPECT_TRUE(NothingStarted());
}

TEST_F(StartSequenceWithStandInServer, TechnicianPortGoesAfterTheBracketsOfAnIpv6Host)
{
    InstallRecordingServer();
    TTestHttpServer server(Serving("[::1]:5500\r\n[Tecnicos]\r\nAna=5901\r\n"));
    TMessageBoxAnswerer answerer;
    QTimer chooser;
    ChooseRowWhenAsked(chooser, 0);
    EXPECT_EQ(Run(server.Url("/ip4.dat")), "<no error>");
    // The technician's port replaces the one after the closing bracket, and the brackets stay in
    // place.
    EXPECT_EQ(Calls(2), QStringList({"[-noconsole]", "[-connect][[::1]:5901]"}));
}

TEST_F(StartSequenceWithStandInServer, StartButtonReadsTheUrlFromTheSettings)
{
    InstallRecordingServer();
    TTestHttpServer server([](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 404 Not Found", ""); });
    // The global base URL is swapped for the test server's URL and restored before the assertions
    // below, so a failing ASSERT_EQ cannot leave it changed.
    const QString savedBase = WebBaseURL;
    WebBaseURL = server.Url(QString());
    TMessageBoxAnswerer answerer;
    // With no settings file, the URL is the base followed by /dizovararizozo/ip4.dat, as the first
    // request below shows.
    RunMainWindow(answerer, 1);
    // With the key present its value is the whole URL.
    QFile ini(ExecutableSiblingPath(".INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Rutas]\nWebVelkaro=" + server.Url("/otro.txt") + "\n").toUtf8());
    ini.close();
    // The second run picks up the settings file written just above, so the value is read anew on
    // each start.
    RunMainWindow(answerer, 2);
    WebBaseURL = savedBase;
    ASSERT_EQ(server.Requests().size(), 2);
    EXPECT_TRUE(server.Requests()[0].startsWith("GET /dizovararizozo/ip4.dat HTTP/1.1\r\n"));
    EXPECT_TRUE(server.Requests()[1].startsWith("GET /otro.txt HTTP/1.1\r\n"));
    const QString prefix = "Ha ocurrido un error intentando acceder a \"";
    EXPECT_EQ(answerer.Texts(),
              QStringList({prefix + server.Url("/dizovararizozo/ip4.dat")
                               + "\".\r\rEl servidor ha respondido con el código 404.",
                           prefix + server.Url("/otro.txt") + "\".\r\rEl servidor ha respondido con el código 404."}));
    EXPECT_EQ(answerer.Formats(), (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    EXPECT_EQ(answerer.Captions(), QStringList({ApplicationTitle(), ApplicationTitle()}));
    // Both runs fail at the fetch with a 404, so the script is never run.
    EXPECT_TRUE(NothingStarted());
}

TEST_F(StartSequenceWithStandInServer, MainWindowRunsOnceFromItsPostedStartMessage)
{
    TMessageBoxAnswerer answerer;
    // No server program is installed, so the first run ends with the not-installed box.
    RunMainWindow(answerer, 1);
    // A second run would have shown a second box by now.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
    EXPECT_EQ(answerer.Texts(), QStringList({kNotInstalled}));
}

TEST(ShowStatusNote, FirstTextIsTheCaptionLaterTextsShow)
{
    std::unique_ptr<QWidget> note;
    ShowStatusNote(note, "Recibiendo parámetros de conexión de Velkaro...");
    // The first call creates the note but leaves it hidden, uses its text as the window title, and
    // leaves the label empty.
    ASSERT_TRUE(note);
    EXPECT_FALSE(note->isVisible());
    EXPECT_EQ(note->windowTitle(), "Recibiendo parámetros de conexión de Velkaro...");
    EXPECT_TRUE(note->windowFlags() & Qt::WindowStaysOnTopHint);
    auto* label = note->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->text().isEmpty());

    QWidget* first = note.get();
    // Later calls reuse the same widget, show it, and put the text in its word-wrapped label,
    // inset 20 pixels on each side. The window title keeps the first text.
    ShowStatusNote(note, "Activando módulo de acceso remoto...");
    EXPECT_EQ(note.get(), first);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(label->text(), "Activando módulo de acceso remoto...");
    EXPECT_EQ(label->geometry(), QRect(20, 20, note->width() - 40, note->height() - 40));
    EXPECT_TRUE(label->wordWrap());
    ShowStatusNote(note, "Conectando con Velkaro...");
    EXPECT_EQ(label->text(), "Conectando con Velkaro...");
    EXPECT_EQ(note->windowTitle(), "Recibiendo parámetros de conexión de Velkaro...");
}

} // namespace
