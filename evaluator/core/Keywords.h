// The process-wide keyword table: the nine keywords of the language and every
// built-in function name, keyed by NormalizeName and sorted; an entry's index
// is the function identifier of a call.
#pragma once

#include "evaluator/core/EvalValue.h"

#include <QString>
#include <QStringList>

#include <span>
#include <vector>

class TBuiltinCall;

// A built-in routine (BuiltinSupport.h): the arguments, already evaluated,
// first at index 0, and the result, which arrives as nothing.
using TEvalBuiltin = void (*)(TBuiltinCall& call, TEvalValueList& args, TEvalValue& result);

// Where a call of a built-in may run besides the reader. Compiled blocks
// (DirectBlock.h) call the built-ins that run no script code and change
// neither the mode nor the variable table, and whose stack use does not
// grow with the values they are given. A pure one changes nothing at all,
// so a statement that stops short after calling it may be read again.
enum TBuiltinRun : quint8 { brReaderOnly, brChanges, brPure };

struct TBuiltinEntry {
    const char* name; // as written in the keyword table
    TEvalBuiltin fn;
    TBuiltinRun run = brReaderOnly;
};

struct TKeyWordObject {
    QString Name; // as written, with accents
    QString Key;  // NormalizeName(Name)
    quint8 Token;
    TEvalBuiltin Fn; // none for the keywords and for built-ins not yet provided
    TBuiltinRun Run = brReaderOnly;
};

const std::vector<TKeyWordObject>& KeywordTable();
// Gives built-in names of the table their routines; the core's own are
// attached when the table is built, a library above the core attaches its
// own once at start-up. A name the table does not know as a built-in, or
// one that has its routine already, is a programming error ("Error
// interno"). Until then calling the name is error 13.
void AttachBuiltins(std::span<const TBuiltinEntry> entries);
// Index of a normalized name, or -1.
int FindKeyword(const QString& key);
quint8 KeywordToken(int index);

// Lists for the script editor.
QStringList KeywordKeys();
QStringList BuiltinNames(bool asWritten);
QStringList OperatorSymbols();
