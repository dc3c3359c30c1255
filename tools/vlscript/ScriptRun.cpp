/*
 * Shared command-line and run logic for the script tools. ReadScriptOptions parses the arguments,
 * LoadScript gets the text from -e or a file, and ReadScriptCommand chains the two and turns
 * either failure into an error string. OpenScriptDatabase opens the optional --sql connection,
 * which the caller owns. SetScriptDatabase stores that connection in a file-level pointer, which
 * each later RunScript hands to its fresh evaluator. RunScript reduces success, evaluation errors,
 * EAbort and other exceptions to one TScriptOutcome, and OutcomeText formats it.
 */
#include "tools/vlscript/ScriptRun.h"

#include "data/cs/VlConnectionCS.h"
#include "evaluator/core/Parser.h"
#include "evaluator/data/DataBuiltins.h"
#include "framework/core/TextCodec.h"

#include <QFileInfo>

std::optional<TScriptOptions> ReadScriptOptions(const QStringList& args, bool scriptRequired)
{
    TScriptOptions options;
    // Any unrecognised or repeated option makes the whole line invalid. Example: ["-r","s","x.vl"]
    // gives answers ["s"] and file "x.vl". A trailing "-e" has no value, so it falls through to
    // the final else and is rejected. A second file name or a second -e is also rejected.
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("-r") && hasValue) {
            options.answers.append(args[++i]);
        } else if (arg == QLatin1String("--sql") && hasValue && !options.sqlDatabase) {
            options.sqlDatabase = args[++i];
        } else if (arg == QLatin1String("--sql-user") && hasValue && !options.sqlUser) {
            options.sqlUser = args[++i];
        } else if (arg == QLatin1String("--sql-password") && hasValue && !options.sqlPassword) {
            options.sqlPassword = args[++i];
        } else if (arg == QLatin1String("-e") && hasValue && !options.text && !options.file) {
            options.text = args[++i];
        } else if (!arg.startsWith(QLatin1Char('-')) && !options.text && !options.file) {
            options.file = arg;
        } else {
            return std::nullopt;
        }
    }
    // Checked only after every argument is read, because the script may come last.
    if (scriptRequired && !options.text && !options.file)
        return std::nullopt;
    // A user or password is meaningless without --sql, so it is refused.
    if ((options.sqlUser || options.sqlPassword) && !options.sqlDatabase)
        return std::nullopt;
    return options;
}

QString ScriptOptionsUsage(const QString& program, bool scriptRequired)
{
    const QString database = QStringLiteral(" [--sql BASE [--sql-user USUARIO] [--sql-password CLAVE]]");
    if (scriptRequired)
        return QStringLiteral("Uso: %1 [-r RESPUESTA]... FICHERO | %1 [-r RESPUESTA]... -e TEXTO").arg(program) + database;
    return QStringLiteral("Uso: %1 [-r RESPUESTA]... [FICHERO | -e TEXTO]").arg(program) + database;
}

bool LoadScript(const TScriptOptions& options, QString& script, QString& error)
{
    script.clear();
    if (options.text) {
        script = *options.text;
        return true;
    }
    if (!options.file)
        return true;
    const QFileInfo file(*options.file);
    // The size check applies only to regular files. A missing path fails in ReadTextFile below and
    // gets its own message.
    if (file.isFile() && file.size() > kMaxScriptFileBytes) {
        error = QStringLiteral("El fichero '%1' es demasiado grande").arg(*options.file);
        return false;
    }
    if (!ReadTextFile(*options.file, script)) {
        error = QStringLiteral("No se puede leer el fichero '%1'").arg(*options.file);
        return false;
    }
    return true;
}

std::optional<TScriptCommand> ReadScriptCommand(const QStringList& args, bool scriptRequired, const QString& usage,
                                                QString& error)
{
    std::optional<TScriptOptions> options = ReadScriptOptions(args, scriptRequired);
    if (!options) {
        error = usage;
        return std::nullopt;
    }
    // The script starts empty, so a command line with no script gives an empty text.
    TScriptCommand command{std::move(*options), QString()};
    if (!LoadScript(command.options, command.script, error))
        return std::nullopt;
    return command;
}

namespace {

TVlConnectionCS* gScriptDatabase = nullptr;

} // namespace

std::unique_ptr<TVlConnectionCS> OpenScriptDatabase(const TScriptOptions& options)
{
    // Without --sql this returns null and opens nothing.
    if (!options.sqlDatabase)
        return nullptr;
    auto connection = std::make_unique<TVlConnectionCS>();
    VlConfigureInterBase(connection.get());
    VlSetConnectionParam(connection.get(), QStringLiteral("Database"), *options.sqlDatabase);
    if (options.sqlUser)
        VlSetConnectionParam(connection.get(), QStringLiteral("User_Name"), *options.sqlUser);
    if (options.sqlPassword)
        VlSetConnectionParam(connection.get(), QStringLiteral("Password"), *options.sqlPassword);
    // Open may throw; the unique_ptr then frees the connection before the error reaches the
    // caller.
    connection->Open();
    return connection;
}

void SetScriptDatabase(TVlConnectionCS* connection)
{
    gScriptDatabase = connection;
}

TScriptOutcome RunScript(const QString& script)
{
    // Called on each run before the evaluator is built.
    AttachDataBuiltins();
    TScriptOutcome outcome;
    try {
        TEvaluator evaluator;
        // Reads the pointer stored by SetScriptDatabase, so the caller must keep that connection
        // alive during the run.
        if (gScriptDatabase) {
            evaluator.SetDatabaseType(evDBExpress);
            evaluator.SetSQLConnection(gScriptDatabase);
        }
        TEvalValue value;
        evaluator.Evaluate(script, 0, value);
        // An ErrorCode of 0 means success; the outcome's end is already seValue by default.
        if (evaluator.ErrorCode() == 0) {
            outcome.text = ValueToText(value);
            return outcome;
        }
        outcome.end = seError;
        outcome.text = evaluator.ErrorText();
        outcome.errorCode = evaluator.ErrorCode();
        outcome.errorLine = evaluator.ErrorLine();
        outcome.errorColumn = evaluator.ErrorColumn();
        outcome.errorStart = evaluator.ErrorStart();
        outcome.errorEnd = evaluator.ErrorEnd();
    } catch (const EAbort&) {
        outcome.end = seCancelled;
        outcome.text = QStringLiteral("Cancelado");
    } catch (const Exception& error) {
        outcome.end = seFailure;
        outcome.text = error.Message();
    }
    return outcome;
}

QString OutcomeText(const TScriptOutcome& outcome)
{
    if (outcome.end != seError)
        return outcome.text;
    return QStringLiteral("Error %1 en línea %2, columna %3: %4")
        .arg(outcome.errorCode)
        .arg(outcome.errorLine)
        .arg(outcome.errorColumn)
        .arg(outcome.text);
}
