// The download dialog and the installation stage. The installer's address
// is fixed, so the tests reach it as a user behind a proxy would: a local
// server is the proxy libcurl is told about.
#include "launcher/FDescargar.h"
#include "launcher/FTel.h"
#include "launcher/LauncherSettings.h"
#include "launcher/ServicePreparation.h"
#include "nettool/DialUpScripted.h"
#include "nettool/NetTool.h"

#include "framework/core/AppPaths.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtOtros.h"
#include "framework/widgets/ExtPanel.h"
#include "framework/core/WindowMessage.h"
#include "tests/common/TestHttpServer.h"
#include "tests/common/TestSupport.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A server that announces `announced` bytes, sends `sent` and then holds the
// connection open.
std::unique_ptr<TTestHttpServer> StallingServer(qint64 announced, const QByteArray& sent)
{
    // The reply ignores the request; Content-Length promises announced bytes while only sent
    // follows, so the client keeps waiting for the rest.
    auto server = std::make_unique<TTestHttpServer>([announced, sent](const QByteArray&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(announced) + "\r\n\r\n" + sent;
    });
    // Holding the connection keeps the transfer stalled rather than ended, so the dialog is still
    // open when a test acts on it.
    server->HoldConnectionsOpen();
    return server;
}

// The settings file of the test program, beside it.
bool WriteSettings(const QByteArray& settings)
{
    // ExecutableSiblingPath(".INI") names the settings file the launcher reads; tests that write
    // it also remove it.
    QFile ini(ExecutableSiblingPath(".INI"));
    // True only when the file opened and every byte was written, so a partial write fails the
    // caller's ASSERT.
    return ini.open(QIODevice::WriteOnly) && ini.write(settings) == settings.size();
}

TEST(DownloadTexts, SpeedAndTimeLeft)
{
    struct Case {
        const char* name;
        qint64 current, total, elapsedMs;
        QString speed;
    };
    // 1000000 bytes in 10000 ms is 100000 B/s, shown as 97,7 KB/s with a decimal comma, and the
    // remaining 1500000 bytes take 15 s. In the second row 1024000 B/s leaves 3725 s, which is 1 h
    // 2 min 5 s. Zero elapsed time gives an empty text, and nothing received or no total leaves
    // the time blank.
    const Case cases[] = {
        {"a million of 2.5 after 10 s", 1000000, 2500000, 10000,
         QStringLiteral("Velocidad : 97,7 KB/s  Tiempo estimado : 15 seg.")},
        {"an hour, two minutes and five seconds left", 1024000, 1024000 + 3725LL * 1024000, 1000,
         QStringLiteral("Velocidad : 1000,0 KB/s  Tiempo estimado :   1 h.  2 min.  5 seg.")},
        {"nothing arrived yet", 0, 5000, 2000, QStringLiteral("Velocidad : 0,0 KB/s  Tiempo estimado : ")},
        {"no time passed", 100, 5000, 0, QString()},
        {"no total announced: no time left", 4096, 0, 2000, QStringLiteral("Velocidad : 2,0 KB/s  Tiempo estimado : ")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadSpeedText(c.current, c.total, c.elapsedMs), c.speed) << c.name;
}

TEST(DownloadTexts, FiguresOfWhatIsKnownNeverZeroOfZero)
{
    const struct {
        const char* name;
        qint64 current, total;
        QString text;
    } cases[] = {
        {"a million of 2.5", 1000000, 2500000, QStringLiteral("Descargando :   976 KB de  2441 KB\r\rv")},
        {"the opening report", 0, 100, QStringLiteral("Descargando :     0 KB\r\rv")},
        {"no length announced", 5000, 0, QStringLiteral("Descargando :     4 KB\r\rv")},
        {"a total under one KB", 0, 1023, QStringLiteral("Descargando :     0 KB\r\rv")},
        {"a total of one KB", 0, 1024, QStringLiteral("Descargando :     0 KB de     1 KB\r\rv")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadingText(c.current, c.total, QStringLiteral("v")), c.text) << c.name;
}

TEST(DownloadTexts, PercentRoundsHalvesToEven)
{
    // Rounding is half to even: 1/200 is 0.5% and gives 0, 3/200 is 1.5 and gives 2, 5/200 is 2.5
    // and gives 2, 7/200 is 3.5 and gives 4. A zero or negative total gives 0.
    const std::tuple<qint64, qint64, int> cases[] = {
        {1, 2, 50}, {1, 200, 0}, {3, 200, 2}, {5, 200, 2}, {7, 200, 4}, {2, 3, 67}, {5, 0, 0}, {5, -1, 0},
    };
    for (const auto& [current, total, percent] : cases)
        EXPECT_EQ(DownloadPercent(current, total), percent) << current << "/" << total;
}

TEST(DownloadUrl, FixedAddressWithBlanksEncoded)
{
    // The base setting is swapped to show that the download address does not follow it; EXPECT
    // does not return early, so the restore below runs even on a failure.
    const QString saved = WebBaseURL;
    WebBaseURL = QStringLiteral("http://otro.example");
    EXPECT_EQ(DownloadUrl(QStringLiteral("actdizovararizozo.exe")),
              QStringLiteral("http://www.velkaro.es/726154/actdizovararizozo.exe"));
    // The trailing blank is dropped and the inner blank is percent-encoded.
    EXPECT_EQ(DownloadUrl(QStringLiteral("mi fichero.exe ")), QStringLiteral("http://www.velkaro.es/726154/mi%20fichero.exe"));
    WebBaseURL = saved;
}

TEST(InstallerArguments, AutoAndTheSharedFolderVnc)
{
    // The second argument is the shared folder with \Vnc appended, a backslash path even when the
    // folder is empty.
    EXPECT_EQ(InstallerArguments(QString()), (QStringList{QStringLiteral("-auto"), QStringLiteral("\\Vnc")}));
    EXPECT_EQ(InstallerArguments(QStringLiteral("C:\\Datos compartidos")),
              (QStringList{QStringLiteral("-auto"), QStringLiteral("C:\\Datos compartidos\\Vnc")}));
}

// The local server stands as the proxy for every address outside this
// machine; the file lands in the executable's folder and is removed after.
class DownloadDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // After the outer proxy variables are cleared, an empty no_proxy leaves no host exempt
        // from the proxy that UseProxy sets.
        ClearProxyEnvironment();
        qputenv("no_proxy", "");
    }
    void TearDown() override
    {
        qunsetenv("http_proxy");
        qunsetenv("no_proxy");
        // The downloaded file lands beside the executable, outside any temporary folder, so it is
        // removed after each test.
        QFile::remove(DownloadPath(fileName));
    }
    // libcurl reads http_proxy, so the request for the fixed address reaches the local server.
    void UseProxy(const QString& url) { qputenv("http_proxy", url.toUtf8()); }

    QString fileName = QStringLiteral("prueba descarga.bin");
};

TEST_F(DownloadDialog, FetchesTheFileThroughTheProxyIntoTheExecutablesFolder)
{
    const QByteArray body(200000, 'i');
    // The proxy answers every request with the same body, so the request line is checked
    // afterwards to see which address was asked for.
    TTestHttpServer proxy([&](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", body); });
    UseProxy(proxy.Url(QString()));
    const TDownloadOutcome outcome = RunDownloadDialog(fileName);
    EXPECT_TRUE(outcome.present);
    EXPECT_EQ(outcome.failure, QString());
    QFile file(DownloadPath(fileName));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), body);
    ASSERT_EQ(proxy.Requests().size(), 1);
    // Through a proxy, the request line carries the full address, and the blank in the file name
    // is sent as %20.
    EXPECT_TRUE(proxy.Requests().first().startsWith("GET http://www.velkaro.es/726154/prueba%20descarga.bin HTTP/1.1\r\n"));

    // Present now: not fetched again.
    EXPECT_TRUE(RunDownloadDialog(fileName).present);
    // The count staying at one shows the second run found the file and made no request.
    EXPECT_EQ(proxy.Requests().size(), 1);
}

TEST_F(DownloadDialog, FailedOrRefusedTransferLeavesNoFileAndSaysWhy)
{
    struct Case {
        const char* name;
        QByteArray reply;
        QString failure;
    };
    const QString failed = QStringLiteral("No se ha podido descargar \"prueba descarga.bin\". ");
    const Case cases[] = {
        {"dropped halfway",
         "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n" + QByteArray(30000, 'p'),
         failed + QStringLiteral("La conexión se ha cerrado antes de recibir todos los datos.")},
        {"not found", TTestHttpServer::Reply("HTTP/1.1 404 Not Found", "no"),
         failed + QStringLiteral("El servidor ha respondido con el código 404.")},
        {"larger than any installer", "HTTP/1.1 200 OK\r\nContent-Length: 600000000\r\n\r\n" + QByteArray(30000, 'p'),
         failed + QStringLiteral("La respuesta del servidor supera el tamaño máximo de 512 MB.")},
    };
    for (const Case& c : cases) {
        // A new server for each row, so its Requests and URL belong to this case only.
        TTestHttpServer proxy([&](const QByteArray&) { return c.reply; });
        UseProxy(proxy.Url(QString()));
        const TDownloadOutcome outcome = RunDownloadDialog(fileName);
        EXPECT_FALSE(outcome.present) << c.name;
        EXPECT_EQ(outcome.failure, c.failure) << c.name;
        EXPECT_FALSE(QFile::exists(DownloadPath(fileName))) << c.name;
        // Nor under any other name beside it.
        EXPECT_EQ(QDir(ExecutableDir()).entryList({fileName + u'*'}, QDir::Files | QDir::Hidden), QStringList())
            << c.name;
    }
}

TEST_F(DownloadDialog, FileWithAnotherHashIsNeverKept)
{
    const QByteArray body = "#!/bin/sh\necho instalado\n";
    // RunDownloadDialog's second argument is the raw SHA-256 digest, not its hex form.
    const QByteArray right = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    const QByteArray wrong = QCryptographicHash::hash("otro", QCryptographicHash::Sha256);
    TTestHttpServer proxy([&](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", body); });
    UseProxy(proxy.Url(QString()));

    // With a wrong digest the transfer completes, but the file is discarded and the outcome
    // reports the mismatch.
    TDownloadOutcome outcome = RunDownloadDialog(fileName, wrong);
    EXPECT_FALSE(outcome.present);
    EXPECT_EQ(outcome.failure, QStringLiteral("El fichero \"prueba descarga.bin\" descargado no es el esperado (su "
                                              "SHA-256 no coincide) y se ha descartado."));
    EXPECT_FALSE(QFile::exists(DownloadPath(fileName)));

    outcome = RunDownloadDialog(fileName, right);
    EXPECT_TRUE(outcome.present);
    // Two requests: the discarded attempt and the one whose hash matched.
    EXPECT_EQ(proxy.Requests().size(), 2);

    // A file already there is checked too: the right one stays, another
    // one is replaced by a fresh download.
    EXPECT_TRUE(RunDownloadDialog(fileName, right).present);
    EXPECT_EQ(proxy.Requests().size(), 2);
    QFile present(DownloadPath(fileName));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.write("#!/bin/sh\necho troyano\n");
    present.close();
    // The overwritten file no longer matches, so a third request fetches it again and the file
    // holds the server's body once more.
    EXPECT_TRUE(RunDownloadDialog(fileName, right).present);
    EXPECT_EQ(proxy.Requests().size(), 3);
    ASSERT_TRUE(present.open(QIODevice::ReadOnly));
    EXPECT_EQ(present.readAll(), body);
}

// Acts on the download dialog once it shows the figures of the announced
// length (a state, not a time: the opening report comes first).
class TDownloadUser {
public:
    // The timer fires inside the modal dialog's event loop, so the object must be built before
    // RunDownloadDialog is called and must live until it returns.
    explicit TDownloadUser(std::function<void(TFDownload*)> act) : act_(std::move(act))
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<TFDownload*>(QApplication::activeModalWidget());
            // The " KB de " form appears only once a total is known, so the opening report is
            // skipped.
            if (!dialog || !dialog->ActionLabel()->text().contains(QStringLiteral(" KB de ")))
                return;
            // The triggering text is kept so tests can check what the dialog showed at that
            // moment.
            seen_.append(dialog->ActionLabel()->text());
            // Stopping before acting makes act run once, even if it lets the event loop spin.
            timer_.stop();
            act_(dialog);
        });
        timer_.start(5);
    }
    const QStringList& Seen() const { return seen_; }

private:
    std::function<void(TFDownload*)> act_;
    QTimer timer_;
    QStringList seen_;
};

TEST_F(DownloadDialog, CancelOrCloseRequestStopsTheTransferAndLeavesNoFile)
{
    const struct {
        const char* name;
        std::function<void(TFDownload*)> act;
    } actions[] = {
        {"Cancelar clicked", [](TFDownload* dialog) { dialog->CancelButton()->click(); }},
        // The dialog has no close box, but a window manager can still ask it to close.
        {"close requested", [](TFDownload* dialog) { dialog->close(); }},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.name);
        // A new stalling server for each action: 1000000 bytes announced and 5000 sent, so the
        // dialog stays open with figures until the action ends it.
        const auto proxy = StallingServer(1000000, QByteArray(5000, 'k'));
        UseProxy(proxy->Url(QString()));
        const TDownloadUser user(action.act);
        const TDownloadOutcome outcome = RunDownloadDialog(fileName);
        EXPECT_FALSE(outcome.present);
        EXPECT_EQ(outcome.failure,
                  QStringLiteral("No se ha podido descargar \"prueba descarga.bin\". Cancelado por el usuario."));
        EXPECT_FALSE(QFile::exists(DownloadPath(fileName)));
        // The connection is closed at once, not at the transfer's own
        // 30-second limit; the bound here only keeps a failure from hanging.
        EXPECT_TRUE(proxy->WaitClientClosed(25000));
        // One entry shows the action ran exactly once.
        ASSERT_EQ(user.Seen().size(), 1);
        // The data may come in more than one block: what arrived of 976 KB.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Descargando :     [0-4] KB de   976 KB\n\n"))
                        .match(user.Seen().first())
                        .hasMatch())
            << user.Seen().first().toStdString();
    }
}

TEST_F(DownloadDialog, TextsKeepChangingWhileNoDataArrives)
{
    const auto proxy = StallingServer(1000000, QByteArray(5000, 'k'));
    UseProxy(proxy->Url(QString()));
    // Once the figures show, the user waits for the speed and time left to
    // change with no more data coming, then cancels. Without the refresh
    // they never would, and the transfer's idle limit would end it.
    QString first;
    bool changed = false;
    QTimer user;
    // first holds the label at the first figures; any later, different text, with no more data
    // sent, shows the refresh.
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<TFDownload*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->ActionLabel()->text().contains(QStringLiteral(" KB de ")))
            return;
        if (first.isEmpty())
            first = dialog->ActionLabel()->text();
        if (dialog->ActionLabel()->text() == first)
            return;
        changed = true;
        user.stop();
        // Cancelling ends the dialog, so RunDownloadDialog below returns.
        dialog->CancelButton()->click();
    });
    user.start(20);
    RunDownloadDialog(fileName);
    // The first text is printed on failure to show what never changed.
    EXPECT_TRUE(changed) << first.toStdString();
}

TEST(DownloadDialogLayout, StartFitsTheDialogAndProgressShowsFigures)
{
    const QString name = QStringLiteral("ya-presente.bin");
    // An empty file already present lets the start path finish without a download, so ShowModal
    // returns by itself.
    QFile present(DownloadPath(name));
    ASSERT_TRUE(present.open(QIODevice::WriteOnly));
    present.close();
    TFDownload dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Descargar fichero"));
    EXPECT_EQ(dialog.ActionLabel()->text(), QStringLiteral("Iniciando proceso..."));
    EXPECT_EQ(dialog.CancelButton()->text(), QStringLiteral("Cancelar"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    dialog.SetFileName(name);
    // Posted before ShowModal, the message is handled inside the modal loop and starts the process
    // there.
    PostWindowMessage(&dialog, WM_USER + 1);
    dialog.ShowModal();
    QFile::remove(DownloadPath(name));
    EXPECT_TRUE(dialog.Result());
    // Equal minimum and maximum pin the dialog at 349 by 144.
    EXPECT_EQ(dialog.MinSize(), QPoint(349, 144));
    EXPECT_EQ(dialog.MaxSize(), QPoint(349, 144));

    // Progress can still be fed after the modal loop: 1000000 of 2500000 is 40%, and the label
    // shows the same figures as DownloadingText, with line feeds after them.
    dialog.NetToolProgress(1000000, 2500000);
    EXPECT_EQ(dialog.ProgressBar()->Position(), 40);
    EXPECT_TRUE(dialog.ActionLabel()->text().startsWith(QStringLiteral("Descargando :   976 KB de  2441 KB\n\n")));
    // Under the text, the progress bar, then the button row at the bottom.
    const auto* paProgreso = dialog.findChild<TExtPanel*>(QStringLiteral("paProgreso"));
    const auto* paBotones = dialog.findChild<TExtPanel*>(QStringLiteral("paBotones"));
    ASSERT_TRUE(paProgreso && paBotones);
    // The button row takes the bottom 35 pixels (109 to 144) and the progress panel the 28 above
    // it (81 to 109).
    EXPECT_EQ(paBotones->geometry(), QRect(0, 109, 349, 35));
    EXPECT_EQ(paProgreso->geometry(), QRect(0, 81, 349, 28));
    const auto* paTexto = dialog.findChild<TExtPanel*>(QStringLiteral("paTexto"));
    ASSERT_NE(paTexto, nullptr);
    // The label is inset 6 pixels on each side and 12 from the top; the text panel is 24 taller
    // than the label, leaving 12 above and below.
    EXPECT_EQ(dialog.ActionLabel()->geometry(), QRect(6, 12, paTexto->width() - 12, dialog.ActionLabel()->height()))
        << dialog.width() << " " << paTexto->width();
    EXPECT_EQ(paTexto->height(), dialog.ActionLabel()->height() + 24);
}

// The installation stage within the start sequence: no server program, the
// installer comes through the proxy, runs, and puts the server in place.
class InstallationStageThroughProxy : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = QDir::currentPath();
        // The working folder becomes the temporary folder, so files the scripts write by relative
        // name land there and are removed with it; saved_ restores the old one.
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
        ClearProxyEnvironment();
        qputenv("no_proxy", "");
    }
    void TearDown() override
    {
        qunsetenv("http_proxy");
        qunsetenv("no_proxy");
        QDir::setCurrent(saved_);
        // The installer lands beside the executable, not in the working folder, so it is removed
        // separately, as is the settings file.
        QFile::remove(DownloadPath(QString::fromLatin1(kInstallerFileName)));
        QFile::remove(ExecutableSiblingPath(".INI"));
    }

    // What `name` in the test's folder holds once it appears (the bound
    // only keeps a failure from hanging).
    QString WaitForFile(const QString& name)
    {
        QFile file(dir_.filePath(name));
        // Polls every 20 ms and gives up after 60 s, returning an empty string.
        for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(20)) {
            if (file.open(QIODevice::ReadOnly)) {
                const QString text = QString::fromUtf8(file.readAll());
                file.close();
                // A file counts only once its text ends in a line feed, since the scripts write
                // the content first and the line feed after it.
                if (text.endsWith(u'\n'))
                    return text;
            }
        }
        return QString();
    }

    QTemporaryDir dir_;
    QString saved_;
};

TEST_F(InstallationStageThroughProxy, DownloadedInstallerRunsAndTheSequenceGoesOn)
{
    // Compart under [Rutas] sets the shared folder that forms the installer's second argument.
    ASSERT_TRUE(WriteSettings("[Rutas]\r\nCompart=/srv/compartido\r\n"));
    // The installer records its arguments and puts a server in place that
    // records its own.
    const QByteArray installer = "#!/bin/sh\n"
                                 "printf '[%s]' \"$@\" > installer.log; echo >> installer.log\n"
                                 "printf '#!/bin/sh\\nprintf \"[%%s]\" \"$@\" >> calls.log; echo >> calls.log\\n'"
                                 " > WinVnc4.exe\n"
                                 "chmod +x WinVnc4.exe\n";
    // Only the installer's address gets the script; any other request, such as the connection
    // document, gets a host and port line.
    TTestHttpServer proxy([&](const QByteArray& request) {
        if (request.startsWith("GET http://www.velkaro.es/726154/actdizovararizozo.exe "))
            return TTestHttpServer::Reply("HTTP/1.1 200 OK", installer);
        return TTestHttpServer::Reply("HTTP/1.1 200 OK", "soporte.example:5500\r\n");
    });
    qputenv("http_proxy", proxy.Url(QString()).toUtf8());
    // Collects the texts of message boxes shown during the sequence, checked at the end.
    TMessageBoxAnswerer answerer;
    StartRemoteAccess(QString(), QStringLiteral("http://www.velkaro.es/dizovararizozo/ip4.dat"), QString(), QString());
    // The installer gets -auto and the shared folder with \Vnc; the server started afterwards gets
    // -noconsole first.
    EXPECT_EQ(WaitForFile(QStringLiteral("installer.log")), QStringLiteral("[-auto][/srv/compartido\\Vnc]\n"));
    EXPECT_TRUE(WaitForFile(QStringLiteral("calls.log")).startsWith(QStringLiteral("[-noconsole]")));
    // Exactly one message, the success one.
    EXPECT_EQ(answerer.Texts(), QStringList{QStringLiteral("El Servicio de Dizovararizozo se ha iniciado correctamente.")});
}

TEST_F(InstallationStageThroughProxy, InstallerAlreadyPresentRunsWithoutDownload)
{
    const QString installer = DownloadPath(QString::fromLatin1(kInstallerFileName));
    QFile script(installer);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Written without its execute bit: the stage sets it.
    script.write("#!/bin/sh\nprintf '[%s]' \"$@\" > WinVnc4.exe; echo >> WinVnc4.exe\n");
    script.close();
    TTestHttpServer proxy([](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", "no"); });
    qputenv("http_proxy", proxy.Url(QString()).toUtf8());
    InstallationStage(QStringLiteral("WinVnc4.exe"));
    // No settings file is written here, so the shared folder is empty and the second argument is
    // just \Vnc.
    EXPECT_EQ(WaitForFile(QStringLiteral("WinVnc4.exe")), QStringLiteral("[-auto][\\Vnc]\n"));
    // No request at all: the file already present is run as it is.
    EXPECT_TRUE(proxy.Requests().isEmpty());
}

TEST_F(InstallationStageThroughProxy, InstallerThatCannotBeHadEndsNotInstalledSayingWhy)
{
    // An installer that would leave a mark if it ever ran.
    const QByteArray installer = "#!/bin/sh\ntouch ran.mark\n";
    // The installer's hex digest; cut to 63 digits it makes a setting that is not a SHA-256.
    const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex());
    const QString notInstalled = QStringLiteral("\r\rEl Servicio de Dizovararizozo no está instalado en este sistema.");
    struct Case {
        const char* name;
        QByteArray reply;
        QByteArray settings;
        bool cancel;
        QString message;
        int requests;
    };
    // requests counts what the proxy saw: one download attempt in each row except the malformed
    // hash, which stops before any download and whose message has no not-installed suffix.
    const Case cases[] = {
        {"cancelled by the user", "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + installer, "", true,
         "No se ha podido descargar \"actdizovararizozo.exe\". Cancelado por el usuario." + notInstalled, 1},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\nConnection: close\r\n\r\n" + installer, "", false,
         "No se ha podido descargar \"actdizovararizozo.exe\". La conexión se ha cerrado antes de recibir todos los "
         "datos." + notInstalled,
         1},
        {"another installer than the one configured", TTestHttpServer::Reply("HTTP/1.1 200 OK", installer),
         "[Rutas]\r\nHashInstalador=" + QByteArray(64, 'a') + "\r\n", false,
         "El fichero \"actdizovararizozo.exe\" descargado no es el esperado (su SHA-256 no coincide) y se ha "
         "descartado." + notInstalled,
         1},
        {"a hash setting that is no SHA-256", TTestHttpServer::Reply("HTTP/1.1 200 OK", installer),
         "[Rutas]\r\nHashInstalador=" + sha256.left(63).toLatin1() + "\r\n", false,
         "El valor de HashInstalador en [Rutas] no es un SHA-256 (64 cifras hexadecimales): el instalador no se "
         "ejecuta.",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSettings(c.settings));
        TTestHttpServer proxy([&](const QByteArray&) { return c.reply; });
        // Holding the connection keeps the short body from completing, so the dialog is still open
        // when the user cancels.
        if (c.cancel)
            proxy.HoldConnectionsOpen();
        qputenv("http_proxy", proxy.Url(QString()).toUtf8());
        // In rows that do not cancel, the user does nothing and the dialog runs to its own end.
        const TDownloadUser user([&c](TFDownload* dialog) {
            if (c.cancel)
                dialog->CancelButton()->click();
        });
        QString message;
        try {
            StartRemoteAccess(QString(), QStringLiteral("http://www.velkaro.es/dizovararizozo/ip4.dat"), QString(),
                              QString());
        } catch (const Exception& error) {
            message = error.Message();
        }
        // message stays empty if nothing is raised, which fails this comparison.
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(proxy.Requests().size(), c.requests);
        EXPECT_FALSE(QFile::exists(DownloadPath(QString::fromLatin1(kInstallerFileName))));
        EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("ran.mark"))));
        // The installer file, the mark and the server file must be absent in every row.
        EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("WinVnc4.exe"))));
    }
}

TEST_F(InstallationStageThroughProxy, InstallerWithTheConfiguredHashRuns)
{
    // The installer makes an executable WinVnc4.exe and a mark holding one line feed.
    const QByteArray installer = "#!/bin/sh\nprintf '#!/bin/sh\\n' > WinVnc4.exe; chmod +x WinVnc4.exe; echo > ran.mark\n";
    // Upper-case digits read as well.
    ASSERT_TRUE(WriteSettings("[Rutas]\r\nHashInstalador="
                              + QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex().toUpper()
                              + "\r\n"));
    TTestHttpServer proxy([&](const QByteArray&) { return TTestHttpServer::Reply("HTTP/1.1 200 OK", installer); });
    qputenv("http_proxy", proxy.Url(QString()).toUtf8());
    // An empty result is expected when the configured hash matches the download.
    EXPECT_EQ(InstallationStage(QStringLiteral("WinVnc4.exe")), QString());
    EXPECT_EQ(WaitForFile(QStringLiteral("ran.mark")), QStringLiteral("\n"));
}

TEST(DialUpStageWithScriptedStandIn, DialsTheConfiguredEntryUnlessBlankAndSwallowsFailures)
{
    struct Case {
        const char* name;
        QByteArray settings;
        int dials;
    };
    // A blank entry written in quotes counts as no entry; a real entry is tried three times, once
    // for each scripted attempt.
    const Case cases[] = {
        {"no entry", "[CONEXION]\r\nUSUARIORAS=ana\r\n", 0},
        {"blank entry", "[CONEXION]\r\nNOMBRERAS=\"   \"\r\n", 0},
        {"entry that never connects", "[CONEXION]\r\nNOMBRERAS=Casa\r\nUSUARIORAS=ana\r\nCLAVERAS=secreto\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteSettings(c.settings));
        auto service = std::make_shared<TDialUpScripted>();
        for (int i = 0; i < 3; ++i)
            service->AddAttempt({0, {{kRasStateOpenPort, 0}, {kRasStateDisconnected, 678}}});
        // DialUpStage reaches the scripted service through this loader; it is reset after each row
        // so later code does not get it.
        SetDialUpLoader([service] { return service; });
        TNetTool tool;
        // The stage returns normally despite the failures, which show only through tool.Failed().
        DialUpStage(tool);
        ASSERT_EQ(service->Dialled().size(), c.dials);
        if (c.dials > 0) {
            EXPECT_EQ(service->Dialled().first().entryName, QStringLiteral("Casa"));
            EXPECT_EQ(service->Dialled().first().userName, QStringLiteral("ana"));
            EXPECT_EQ(service->Dialled().first().password, QStringLiteral("secreto"));
            EXPECT_TRUE(tool.Failed());
        }
        SetDialUpLoader(nullptr);
        QFile::remove(ExecutableSiblingPath(".INI"));
    }
}

} // namespace
