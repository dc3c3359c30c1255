// Starting outside programs the way the original's simple launcher did, but
// without a shell: a command's words are split by the Windows rules and the
// program is started directly, detached, with those words as its arguments.
#pragma once

#include <QString>
#include <QStringList>

// The words of an argument text, split as Windows programs split the part
// of their command line after the program name: blanks (space, tab) separate
// words outside quotes; a quote toggles quoting and is dropped; two quotes
// inside quotes give one literal quote and end the quoting; 2n backslashes
// before a quote give n backslashes, 2n+1 give n and a literal quote;
// backslashes elsewhere are literal; "" alone is an empty word.
QStringList SplitCommandLine(const QString& text);

// Results below this value are failures, as the original launcher's were.
inline constexpr int kExecFirstSuccess = 32;
inline constexpr int kExecFileNotFound = 2;
inline constexpr int kExecCannotStart = 11;

// Starts `program` with `arguments`, detached, in the current folder; a
// relative program path is taken from the current folder, never from PATH.
// Returns kExecFirstSuccess or more when the process started, otherwise
// kExecFileNotFound or kExecCannotStart.
int ExecProgram(const QString& program, const QStringList& arguments);

// ExecProgram, then waits until the program ends but no longer than
// `timeoutMs`; a program still running then goes on by itself. The program
// has no window of its own to hide and reads no input.
int ExecProgramAndWait(const QString& program, const QStringList& arguments, int timeoutMs);
