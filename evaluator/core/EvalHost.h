// What the built-ins take from the world outside the evaluator, behind
// hooks a host or a test can replace, so the core needs no window and no
// real clock to be tested.
#pragma once

#include "framework/core/DateNumbers.h"

#include <QStringList>

#include <functional>
#include <optional>

// The clock of the date and time built-ins; the system clock by default,
// and again after an empty function is installed.
TDateTime EvalNow();
void SetEvalClock(std::function<TDateTime()> clock);

// What the dialog built-ins ask of the user interface. The core only knows
// this interface; the windows live in their own unit, and tests and the
// command-line runner answer from a script.
enum TEvalConfirmation { ecYes, ecNo, ecCancel };

class TEvalUserInterface {
public:
    virtual ~TEvalUserInterface() = default;
    virtual void ShowMessage(const QString& text) = 0;
    // `answer` arrives holding the initial text; false when cancelled.
    virtual bool AskText(const QString& caption, const QString& prompt, QString& answer) = 0;
    virtual TEvalConfirmation Confirm(const QString& text) = 0;
    // A box with its own buttons, in order; the index of the one pressed,
    // or -1 when it is closed without one. Nobody to ask: -1.
    virtual int Choose(const QString& text, const QStringList& buttons);
};

// Process-wide and not owned. Without one installed (or after nullptr) a
// run has nobody to ask: messages go to the message log and to stderr so
// none is lost, and every question is cancelled, which ends the run the
// way a user's cancel does instead of waiting for an answer that cannot
// come or acting on one nobody gave.
TEvalUserInterface& EvalUserInterface();
void SetEvalUserInterface(TEvalUserInterface* ui);

// The text files of LCarga and LGraba. By default the real files: read
// as UTF-8 with the Windows-1252 fallback, written as UTF-8 whole or not
// at all. A host that must keep scripts off the disk installs its own.
class TEvalFiles {
public:
    virtual ~TEvalFiles() = default;
    // False when the file cannot be read.
    virtual bool ReadText(const QString& path, QString& text) = 0;
    // False when the file cannot be written.
    virtual bool WriteText(const QString& path, const QString& text) = 0;
};

// Process-wide and not owned; nullptr puts the real files back.
TEvalFiles& EvalFiles();
void SetEvalFiles(TEvalFiles* files);

// The user name of the active access manager; none without a hook or
// when the hook has no active manager.
std::optional<QString> EvalCurrentUser();
void SetEvalCurrentUser(std::function<std::optional<QString>()> hook);

// A host's printed output: the lines a script prints and its request to
// stop printing.
struct TEvalPrintTarget {
    QStringList Lines;
    bool StopRequested = false;
};

// How a date, time or date with time is written as a literal of the
// default database connection; the data layer installs it. With none
// installed, EvalSqlLiteral raises EVlException "Conexión no configurada.".
// `type` is the value's type code (TFecha, THora or TFechaHora).
void SetEvalSqlLiteral(std::function<QString(TDateTime value, quint8 type)> literal);
QString EvalSqlLiteral(TDateTime value, quint8 type);
