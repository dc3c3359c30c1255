// Dialling through the network tool with the scripted stand-in for the
// dial-up service: no modem or remote-access service exists here.
#include "nettool/DialUpScripted.h"
#include "nettool/NetTool.h"

#include "framework/widgets/ExtButt.h"
#include "framework/widgets/ExtOtros.h"
#include "tests/common/TestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Fixture that installs one scripted dial-up service as the one the tool loads. It records the
// tool's messages, errors and progress reports in arrival order, so each test can compare whole
// sequences.
class DialWithScriptedStandIn : public testing::Test {
protected:
    DialWithScriptedStandIn()
    {
        SetDialUpLoader([service = service] { return service; });
        // Every message must come from this fixture's tool; the sender check catches a callback
        // fired with some other object.
        tool.SetOnMessage([this](QObject* sender, const QString& text) {
            EXPECT_EQ(sender, &tool);
            messages.append(text);
        });
        tool.SetOnError([this](QObject*, const QString& text) { errors.append(text); });
        tool.SetOnProgress([this](QObject*, qint64 current, qint64 total) { progress.append({current, total}); });
    }
    // The loader is set through a free function rather than on the tool, so it is reset here to
    // keep later tests from reaching this fixture's service.
    ~DialWithScriptedStandIn() override { SetDialUpLoader(nullptr); }

    // An attempt that opens the port, dials and ends in `state` with `error`.
    static TScriptedAttempt Attempt(int state, int error = 0)
    {
        return {0, {{kRasStateOpenPort, 0}, {kRasStateConnectDevice, 0}, {state, error}}};
    }

    // Shared with the loader, so a test can script attempts first and afterwards inspect what the
    // tool did through Dialled, HungUp and Active.
    std::shared_ptr<TDialUpScripted> service = std::make_shared<TDialUpScripted>();
    TNetTool tool;
    QStringList messages;
    QStringList errors;
    QList<std::pair<qint64, qint64>> progress;
};

// Entry names match without regard to case: "OFICINA" finds the active "Oficina", so the tool
// adopts that handle instead of dialling. Progress still runs 0 of 100 then 100 of 100, and no
// operation is left running.
TEST_F(DialWithScriptedStandIn, AlreadyActiveEntryIsNotDialledAgain)
{
    const THRasConn active = service->AddActiveConnection(QStringLiteral("Oficina"));
    tool.Dial(QStringLiteral("OFICINA"), QStringLiteral("u"), QStringLiteral("p"), 3);
    EXPECT_EQ(messages, QStringList{QStringLiteral("La conexión ya está activa")});
    EXPECT_FALSE(tool.Failed());
    EXPECT_EQ(tool.Connection(), active);
    EXPECT_TRUE(tool.IsConnected());
    EXPECT_TRUE(service->Dialled().isEmpty());
    EXPECT_EQ(tool.Operation(), noNone);
    const QList<std::pair<qint64, qint64>> expected{{0, 100}, {100, 100}};
    EXPECT_EQ(progress, expected);
}

// Each attempt ends disconnected with its own code. The first two codes' texts appear only as
// messages, between the per-attempt status lines; only the last, 680, reaches the error callback
// and ErrorText. Every failed attempt is hung up, so 3 dials give 3 hang-ups.
TEST_F(DialWithScriptedStandIn, ThreeFailingAttemptsReportEachErrorAndFailWithTheLast)
{
    for (int code : {678, 679, 680}) {
        service->AddAttempt(Attempt(kRasStateDisconnected, code));
        service->SetErrorText(code, QStringLiteral("Error %1 del módem").arg(code));
    }
    tool.Dial(QStringLiteral("Casa"), QStringLiteral("ana"), QStringLiteral("secreto"), 3);
    const QStringList attempt = {QStringLiteral("Abriendo el puerto..."), QStringLiteral("Marcando..."),
                                 QStringLiteral("Desconectado")};
    const QStringList expected = QStringList{QStringLiteral("Iniciando marcado (1 de 3)...")} + attempt
                                 + QStringList{QStringLiteral("Error 678 del módem"),
                                               QStringLiteral("Iniciando marcado (2 de 3)...")}
                                 + attempt
                                 + QStringList{QStringLiteral("Error 679 del módem"),
                                               QStringLiteral("Iniciando marcado (3 de 3)...")}
                                 + attempt;
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(errors, QStringList{QStringLiteral("Error 680 del módem")});
    EXPECT_TRUE(tool.Failed());
    EXPECT_EQ(tool.ErrorText(), QStringLiteral("Error 680 del módem"));
    EXPECT_FALSE(tool.IsConnected());
    EXPECT_EQ(tool.Operation(), noNone);
    ASSERT_EQ(service->Dialled().size(), 3);
    EXPECT_EQ(service->HungUp().size(), 3);
    // Dial passes no phone number and puts "*" in the callback number and domain fields.
    const TRasDialParams& params = service->Dialled().first();
    EXPECT_EQ(params.entryName, QStringLiteral("Casa"));
    EXPECT_EQ(params.userName, QStringLiteral("ana"));
    EXPECT_EQ(params.password, QStringLiteral("secreto"));
    EXPECT_EQ(params.phoneNumber, QString());
    EXPECT_EQ(params.callbackNumber, QStringLiteral("*"));
    EXPECT_EQ(params.domain, QStringLiteral("*"));
}

// Three tries are allowed, but the loop stops at the first connection. The second attempt
// connects, so the third scripted attempt is never dialled and only one connection stays active.
TEST_F(DialWithScriptedStandIn, AttemptThatConnectsEndsTheRetries)
{
    service->AddAttempt({0, {{kRasStateOpenPort, 0}, {5, 691}}});
    service->SetErrorText(691, QStringLiteral("Acceso denegado"));
    service->AddAttempt(Attempt(kRasStateConnected));
    service->AddAttempt(Attempt(kRasStateConnected));
    tool.Dial(QStringLiteral("Casa"), QString(), QString(), 3);
    const QStringList expected = {
        QStringLiteral("Iniciando marcado (1 de 3)..."), QStringLiteral("Abriendo el puerto..."),
        QStringLiteral("Iniciando autentificación..."),  QStringLiteral("Acceso denegado"),
        QStringLiteral("Iniciando marcado (2 de 3)..."), QStringLiteral("Abriendo el puerto..."),
        QStringLiteral("Marcando..."),                   QStringLiteral("Conectado"),
    };
    EXPECT_EQ(messages, expected);
    EXPECT_FALSE(tool.Failed());
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(service->Dialled().size(), 2);
    EXPECT_TRUE(tool.IsConnected());
    EXPECT_EQ(service->Active().size(), 1);

    // The tool holds a connection now: a second dial is refused.
    tool.Dial(QStringLiteral("Casa"), QString(), QString(), 3);
    // The refusal goes to the error callback and the service sees no new dial, so the count stays
    // at 2.
    EXPECT_EQ(errors, QStringList{QStringLiteral("Ya está conectado")});
    EXPECT_EQ(service->Dialled().size(), 2);
}

// A count of 0 skips the attempt loop entirely: no status text, no dial, and the tool does not
// count as failed even though the scripted attempt would have connected.
TEST_F(DialWithScriptedStandIn, ZeroAttemptsEndWithoutDialling)
{
    service->AddAttempt(Attempt(kRasStateConnected));
    tool.Dial(QStringLiteral("Casa"), QString(), QString(), 0);
    EXPECT_FALSE(tool.Failed());
    EXPECT_FALSE(tool.IsConnected());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(service->Dialled().isEmpty());
}

// Cancel is clicked from inside the message callback as soon as "Marcando..." is shown. The tool
// must report the cancel as the error, hang up its single dial, leave nothing active, and never
// start the second scripted attempt that would connect.
TEST_F(DialWithScriptedStandIn, CancelDuringAnAttemptStopsTheRetries)
{
    struct Case {
        const char* name;
        QList<TScriptedStep> steps;
    };
    // With states still to come, and with a service that stays silent after
    // dialling (a modem waiting for its time-out).
    const Case cases[] = {
        {"more states follow", {{kRasStateOpenPort, 0}, {kRasStateConnectDevice, 0}, {3, 0}, {kRasStateConnected, 0}}},
        {"service stays silent", {{kRasStateOpenPort, 0}, {kRasStateConnectDevice, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh service per case; the fixture's loader still returns the first service, so each
        // case installs its own loader as well.
        service = std::make_shared<TDialUpScripted>();
        SetDialUpLoader([s = service] { return s; });
        service->AddAttempt({0, c.steps});
        service->AddAttempt(Attempt(kRasStateConnected));
        // A local tool per case, so the first case's cancel and connection state cannot carry into
        // the second.
        TNetTool local;
        QStringList shown;
        QStringList failures;
        TExtButton* cancel = local.ProgressWindow()->CancelButton();
        local.SetOnMessage([&](QObject*, const QString& text) {
            shown.append(text);
            if (text == QStringLiteral("Marcando..."))
                cancel->click();
        });
        local.SetOnError([&](QObject*, const QString& text) { failures.append(text); });
        local.Dial(QStringLiteral("Casa"), QString(), QString(), 3);
        EXPECT_EQ(failures, QStringList{QStringLiteral("Cancelado por el usuario")});
        EXPECT_EQ(local.ErrorText(), QStringLiteral("Cancelado por el usuario"));
        EXPECT_EQ(service->Dialled().size(), 1);
        EXPECT_EQ(service->HungUp().size(), 1);
        EXPECT_FALSE(local.IsConnected());
        EXPECT_TRUE(service->Active().isEmpty());
        // The status that triggered the cancel must be the last one shown; on failure the whole
        // sequence is printed, joined by "|".
        EXPECT_EQ(shown.last(), QStringLiteral("Marcando...")) << shown.join('|').toStdString();
    }
}

// Each case allows one try. `dials` counts the dials that reached the service: 0 when listing
// connections fails, because that check comes before any dial.
TEST_F(DialWithScriptedStandIn, ServiceErrorsEndTheOperation)
{
    struct Case {
        const char* name;
        std::function<void(TDialUpScripted&)> script;
        QString failure;
        int dials;
    };
    // The third case sets no text for its code, so the tool falls back to "Error desconocido".
    const Case cases[] = {
        {"the dial does not start",
         [](TDialUpScripted& s) {
             s.AddAttempt({633, {}});
             s.SetErrorText(633, QStringLiteral("El puerto ya está en uso"));
         },
         QStringLiteral("El puerto ya está en uso"), 1},
        {"listing the connections fails",
         [](TDialUpScripted& s) {
             s.SetEnumError(603);
             s.SetErrorText(603, QStringLiteral("Memoria insuficiente"));
         },
         QStringLiteral("Memoria insuficiente"), 0},
        {"an error without text", [](TDialUpScripted& s) { s.AddAttempt(Attempt(kRasStateDisconnected, 999)); },
         QStringLiteral("Error desconocido"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service = std::make_shared<TDialUpScripted>();
        SetDialUpLoader([s = service] { return s; });
        c.script(*service);
        // The fixture's tool is reused across cases, so earlier errors are cleared before each
        // dial.
        errors.clear();
        tool.Dial(QStringLiteral("Casa"), QString(), QString(), 1);
        EXPECT_EQ(errors, QStringList{c.failure});
        EXPECT_TRUE(tool.Failed());
        EXPECT_EQ(service->Dialled().size(), c.dials);
    }
}

TEST_F(DialWithScriptedStandIn, ServiceThatCannotBeLoadedFailsTheDial)
{
    // The loader raises instead of returning a service. The load failure goes to the error
    // callback, and no status message is ever sent.
    SetDialUpLoader([]() -> std::shared_ptr<TDialUp> { RaiseCannotLoad(QStringLiteral("marcador")); });
    tool.Dial(QStringLiteral("Casa"), QString(), QString(), 3);
    EXPECT_EQ(errors, QStringList{QStringLiteral("No es posible cargar la librería 'marcador'")});
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(DialWithScriptedStandIn, FailureIsShownInABoxOnlyWithShowError)
{
    for (const bool showError : {false, true}) {
        SCOPED_TRACE(showError);
        // With no error callback, only ShowError decides whether the failure text appears in a
        // message box; answerer.Texts() lists the boxes shown during the dial.
        tool.SetOnError(nullptr);
        tool.SetShowError(showError);
        // The fixture's service serves both rounds, so each round adds the one attempt its single
        // try uses.
        service->AddAttempt(Attempt(kRasStateDisconnected, 678));
        service->SetErrorText(678, QStringLiteral("No hay respuesta"));
        TMessageBoxAnswerer answerer;
        tool.Dial(QStringLiteral("Casa"), QString(), QString(), 1);
        EXPECT_TRUE(tool.Failed());
        EXPECT_EQ(answerer.Texts(), showError ? QStringList{QStringLiteral("No hay respuesta")} : QStringList{});
    }
}

// The label is read as each message arrives, so it still shows the previous status. Visible, the
// four messages see "", "Iniciando marcado (1 de 1)...", "Abriendo el puerto..." and "Marcando..."
// (the last arriving one is "Conectado"). Hidden, the label stays empty throughout.
TEST_F(DialWithScriptedStandIn, StatusShowsInTheProgressWindowOnlyWhileVisible)
{
    for (const bool visible : {true, false}) {
        SCOPED_TRACE(visible);
        service = std::make_shared<TDialUpScripted>();
        SetDialUpLoader([s = service] { return s; });
        TNetTool local;
        local.SetCaption(QStringLiteral("Conexión"));
        EXPECT_EQ(local.ProgressWindow()->windowTitle(), QStringLiteral("Conexión"));
        EXPECT_EQ(local.ProgressWindow()->CancelButton()->text(), QStringLiteral("&Cancelar"));
        service->AddAttempt(Attempt(kRasStateConnected));
        local.SetShowWindow(visible);
        EXPECT_EQ(local.ProgressWindow()->isVisible(), visible);
        // What the label shows when each next status arrives.
        QStringList labels;
        local.SetOnMessage([&](QObject*, const QString&) { labels.append(local.ProgressWindow()->StatusLabel()->text()); });
        local.Dial(QStringLiteral("Casa"), QString(), QString(), 1);
        const QStringList expected = visible ? QStringList{QString(), QStringLiteral("Iniciando marcado (1 de 1)..."),
                                                           QStringLiteral("Abriendo el puerto..."),
                                                           QStringLiteral("Marcando...")}
                                             : QStringList{QString(), QString(), QString(), QString()};
        EXPECT_EQ(labels, expected);
        // The end of the operation empties it.
        EXPECT_EQ(local.ProgressWindow()->StatusLabel()->text(), QString());
        EXPECT_FALSE(local.Failed());
        EXPECT_TRUE(local.IsConnected());
    }
}

// States without a name, such as 24, 300 and -1, fall back to a numbered text, while 22 and 23 map
// to empty strings. These are the same texts the dial tests receive as messages.
TEST(RasStateText, NamesEveryState)
{
    const std::pair<int, const char*> cases[] = {
        {0, "Abriendo el puerto..."},
        {2, "Marcando..."},
        {5, "Iniciando autentificación..."},
        {11, "Cálculo de velocidad de enlace"},
        {16, "Esperando inicialización del modem..."},
        {19, "Iniciando autentificación..."},
        {21, "Conectando a la red"},
        {22, ""},
        {23, ""},
        {24, "Estado de conexión nº 24"},
        {300, "Estado de conexión nº 300"},
        {-1, "Estado de conexión nº -1"},
        {4096, "Interactivo"},
        {4099, "La clave ha expirado"},
        {8192, "Conectado"},
        {8193, "Desconectado"},
    };
    for (const auto& [state, text] : cases)
        EXPECT_EQ(RasStateText(state), QString::fromUtf8(text)) << state;
}

} // namespace
