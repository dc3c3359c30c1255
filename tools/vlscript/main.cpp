// vlscript: runs one script and prints the display text of its value.
//   vlscript [-r RESPUESTA]... FICHERO | vlscript [-r RESPUESTA]... -e TEXTO
//     [--sql BASE [--sql-user USUARIO] [--sql-password CLAVE]]
// With --sql the data functions reach that client/server database (an
// embedded path or host:path) as the host's connection; a database that
// cannot be opened prints the data layer's message and exits with 2.
// The texts of Mensaje are printed as they are shown. Each -r answers the
// next question in order (for Confirma "s"/"sí" is Yes, "n"/"no" is No,
// anything else cancels); a question left without an answer is cancelled,
// which prints "Cancelado" and exits with 3. On an evaluation error it
// prints the code, line, column and message and exits with 1; any other
// failure exits with 2. Ctrl+C ends a running script at its next loop turn
// with error 1, as Ctrl+Break does in a program with windows; a second
// Ctrl+C ends the process at once.
#include "data/cs/VlConnectionCS.h"
#include "evaluator/core/Parser.h"
#include "evaluator/core/ScriptedUserInterface.h"
#include "tools/vlscript/ScriptRun.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

// Set by the first Ctrl+C, read by the evaluator's interruption check.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler may only touch a lock-free flag");

extern "C" void OnInterrupt(int)
{
    gInterrupted.store(true, std::memory_order_relaxed);
}

// The handler only sets the flag; the kernel puts the default back as it
// runs it (SA_RESETHAND), so the second Ctrl+C ends the process.
void InstallInterruption()
{
    struct sigaction action = {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    SetInterruptionCheck([] { return gInterrupted.load(std::memory_order_relaxed); });
}

void Print(FILE* out, const QString& text)
{
    std::fputs(text.toUtf8().constData(), out);
    std::fputc('\n', out);
}

// The scripted answers, with each message printed when it is shown.
class TConsoleUserInterface : public TScriptedEvalUserInterface {
public:
    using TScriptedEvalUserInterface::TScriptedEvalUserInterface;

    void ShowMessage(const QString& text) override
    {
        TScriptedEvalUserInterface::ShowMessage(text);
        Print(stdout, text);
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error;
    const std::optional<TScriptCommand> command =
        ReadScriptCommand(app.arguments().mid(1), true, ScriptOptionsUsage(QStringLiteral("vlscript"), true), error);
    if (!command) {
        Print(stderr, error);
        return 2;
    }
    // Installed for the rest of the process, which ends with this run.
    static TConsoleUserInterface ui(command->options.answers);
    SetEvalUserInterface(&ui);
    InstallInterruption();
    std::unique_ptr<TVlConnectionCS> database;
    try {
        database = OpenScriptDatabase(command->options);
    } catch (const Exception& failure) {
        Print(stderr, failure.Message());
        return 2;
    }
    SetScriptDatabase(database.get());
    const TScriptOutcome outcome = RunScript(command->script);
    SetScriptDatabase(nullptr);
    Print(outcome.end == seValue ? stdout : stderr, OutcomeText(outcome));
    switch (outcome.end) {
    case seValue: return 0;
    case seError: return 1;
    case seCancelled: return 3;
    case seFailure: break;
    }
    return 2;
}
