// vlgui: the script runner with the framework's windows. It reads vlscript's
// options; a script given runs at once (with CR LF line ends, as the editor
// gives its text), its value shown in a box, and a script that fails opens
// in the editor window with the caret at the error.
// Without a script the editor window opens empty; F9 runs its text.
// Questions take the -r answers first, then ask in dialogs.
//   --estado: instead of waiting for the user, prints the editor window's
//   caret, selection and result (or a successful run's value) and ends.
#include "data/cs/VlConnectionCS.h"
#include "evaluator/data/DataBuiltins.h"
#include "evaluator/windows/EvalDialogs.h"
#include "evaluator/windows/KeyboardInterruption.h"
#include "evaluator/core/ScriptedUserInterface.h"
#include "evaluator/windows/VlSynEdit.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/MessageDialogs.h"
#include "tools/vlgui/FormScript.h"
#include "tools/vlscript/ScriptRun.h"

#include <QGuiApplication>
#include <QTimer>

#include <cstdio>

namespace {

void Print(FILE* out, const QString& text)
{
    std::fputs(text.toUtf8().constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}

// The answers of the command line, then the dialogs.
class TAnsweredDialogs : public TEvalDialogs {
public:
    explicit TAnsweredDialogs(QStringList answers) : answers_(std::move(answers)) {}

    bool AskText(const QString& caption, const QString& prompt, QString& answer) override
    {
        if (answers_.AnswersLeft() > 0)
            return answers_.AskText(caption, prompt, answer);
        return TEvalDialogs::AskText(caption, prompt, answer);
    }
    TEvalConfirmation Confirm(const QString& text) override
    {
        return answers_.AnswersLeft() > 0 ? answers_.Confirm(text) : TEvalDialogs::Confirm(text);
    }
    int Choose(const QString& text, const QStringList& buttons) override
    {
        return answers_.AnswersLeft() > 0 ? answers_.Choose(text, buttons) : TEvalDialogs::Choose(text, buttons);
    }

private:
    TScriptedEvalUserInterface answers_;
};

QString EditorState(const TFormScript& form)
{
    const TTextPoint caret = form.Editor().CaretXY();
    return QStringLiteral("Cursor: línea %1, columna %2\nSelección: %3\nResultado: %4")
        .arg(caret.line + 1)
        .arg(caret.column + 1)
        .arg(form.Editor().SelText(), form.ResultText());
}

} // namespace

int main(int argc, char** argv)
{
    // Read before the application exists, so a wrong command line needs no
    // display.
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const bool report = args.removeAll(QStringLiteral("--estado")) > 0;
    QString error;
    const std::optional<TScriptCommand> command = ReadScriptCommand(
        args, false, ScriptOptionsUsage(QStringLiteral("vlgui"), false) + QStringLiteral(" [--estado]"), error);
    if (!command) {
        Print(stderr, error);
        return 2;
    }
    const TScriptOptions& options = command->options;
    std::unique_ptr<TVlConnectionCS> database;
    try {
        database = OpenScriptDatabase(options);
    } catch (const Exception& failure) {
        Print(stderr, failure.Message());
        return 2;
    }
    SetScriptDatabase(database.get());
    TApplication app(argc, argv);
    SetDataBusyHook([](bool busy) {
        if (busy)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QGuiApplication::restoreOverrideCursor();
    });
    TAnsweredDialogs ui(options.answers);
    SetEvalUserInterface(&ui);
    InstallKeyboardInterruption();

    TFormScript form;
    if (options.text || options.file) {
        form.SetScript(command->script, options.file.value_or(QString()));
        const TScriptOutcome outcome = form.Run();
        if (outcome.end == seValue) {
            if (report)
                Print(stdout, outcome.text);
            else
                ShowInfo(outcome.text);
            return 0;
        }
    }
    form.show();
    if (report) {
        QTimer::singleShot(0, &form, [&form] {
            Print(stdout, EditorState(form));
            form.close();
        });
    }
    const int result = app.exec();
    SetEvalUserInterface(nullptr);
    SetScriptDatabase(nullptr);
    return result;
}
