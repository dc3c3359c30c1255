// What the two script runners share, so that vlscript and vlgui read the
// same options and run scripts alike: the command line, the script it
// names, the database scripts reach, and one run with its outcome.
//   [-r RESPUESTA]... FICHERO | [-r RESPUESTA]... -e TEXTO
//   [--sql BASE [--sql-user USUARIO] [--sql-password CLAVE]]
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TVlConnectionCS;

struct TScriptOptions {
    QStringList answers; // -r, in order
    std::optional<QString> text; // -e
    std::optional<QString> file;
    std::optional<QString> sqlDatabase; // --sql: an embedded path or host:path
    std::optional<QString> sqlUser; // --sql-user
    std::optional<QString> sqlPassword; // --sql-password
};

// Nothing when the command line is wrong; a command line without a script
// is wrong only when `scriptRequired`.
std::optional<TScriptOptions> ReadScriptOptions(const QStringList& args, bool scriptRequired);
// "Uso: PROGRAM ..." over the options.
QString ScriptOptionsUsage(const QString& program, bool scriptRequired);

// Files larger than this are no scripts.
inline constexpr qint64 kMaxScriptFileBytes = 10'000'000;

// The text of -e or of the file; false with `error` set when the file
// cannot be read or is too large. Empty without a script.
bool LoadScript(const TScriptOptions& options, QString& script, QString& error);

struct TScriptCommand {
    TScriptOptions options;
    QString script;
};

// ReadScriptOptions, then LoadScript; nothing when either fails, with
// `error` set to `usage` or to the reading failure.
std::optional<TScriptCommand> ReadScriptCommand(const QStringList& args, bool scriptRequired, const QString& usage,
                                                QString& error);

enum TScriptEnd { seValue, seError, seCancelled, seFailure };

struct TScriptOutcome {
    TScriptEnd end = seValue;
    QString text; // the value's display text, or the message
    int errorCode = 0;
    int errorLine = 0;
    int errorColumn = 0;
    int errorStart = 0; // offsets in the script of the offending token
    int errorEnd = 0;
};

// The client/server connection of --sql with the InterBase defaults (and
// the user and password when given), opened; null without --sql. Raises
// the data layer's error when it cannot connect.
std::unique_ptr<TVlConnectionCS> OpenScriptDatabase(const TScriptOptions& options);
// Process-wide: the connection every later run gives its evaluator as the
// SQLConnection, with the client/server database type; null for none.
void SetScriptDatabase(TVlConnectionCS* connection);

// Runs `script` on a fresh evaluator with the user interface installed and
// the data functions attached.
TScriptOutcome RunScript(const QString& script);

// The value's text; "Error N en línea L, columna C: message"; "Cancelado";
// or the failure's message.
QString OutcomeText(const TScriptOutcome& outcome);
