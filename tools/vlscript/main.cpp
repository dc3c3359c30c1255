// vlscript: runs one script and prints the display text of its value.
//   vlscript [-r RESPUESTA]... FICHERO | vlscript [-r RESPUESTA]... -e TEXTO
// The texts of Mensaje are printed as they are shown. Each -r answers the
// next question in order (for Confirma "s"/"sí" is Yes, "n"/"no" is No,
// anything else cancels); a question left without an answer is cancelled,
// which prints "Cancelado" and exits with 3. On an evaluation error it
// prints the code, line, column and message and exits with 1; any other
// failure exits with 2. Ctrl+C ends a running script at its next loop turn
// with error 1, as Ctrl+Break does in a program with windows; a second
// Ctrl+C ends the process at once.
#include "evaluator/core/Parser.h"
#include "evaluator/core/ScriptedUserInterface.h"
#include "framework/core/TextCodec.h"

#include <QCoreApplication>
#include <QStringList>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <optional>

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

struct TCommandLine {
    QStringList answers;
    std::optional<QString> text; // -e
    std::optional<QString> file;
};

std::optional<TCommandLine> ParseCommandLine(const QStringList& args)
{
    TCommandLine line;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("-r") && hasValue) {
            line.answers.append(args[++i]);
        } else if (arg == QLatin1String("-e") && hasValue && !line.text && !line.file) {
            line.text = args[++i];
        } else if (!arg.startsWith(QLatin1Char('-')) && !line.text && !line.file) {
            line.file = arg;
        } else {
            return std::nullopt;
        }
    }
    if (!line.text && !line.file)
        return std::nullopt;
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<TCommandLine> line = ParseCommandLine(app.arguments().mid(1));
    if (!line) {
        Print(stderr, QStringLiteral("Uso: vlscript [-r RESPUESTA]... FICHERO | vlscript [-r RESPUESTA]... -e TEXTO"));
        return 2;
    }
    QString script;
    if (line->text) {
        script = *line->text;
    } else if (!ReadTextFile(*line->file, script)) {
        Print(stderr, QStringLiteral("No se puede leer el fichero '%1'").arg(*line->file));
        return 2;
    }
    // Installed for the rest of the process, which ends with this run.
    static TConsoleUserInterface ui(line->answers);
    SetEvalUserInterface(&ui);
    InstallInterruption();
    try {
        TEvaluator evaluator;
        TEvalValue value;
        evaluator.Evaluate(script, 0, value);
        if (evaluator.ErrorCode() != 0) {
            Print(stderr, QStringLiteral("Error %1 en línea %2, columna %3: %4")
                              .arg(evaluator.ErrorCode())
                              .arg(evaluator.ErrorLine())
                              .arg(evaluator.ErrorColumn())
                              .arg(evaluator.ErrorText()));
            return 1;
        }
        Print(stdout, ValueToText(value));
        return 0;
    } catch (const EAbort&) {
        Print(stderr, QStringLiteral("Cancelado"));
        return 3;
    } catch (const Exception& error) {
        Print(stderr, error.Message());
        return 2;
    }
}
