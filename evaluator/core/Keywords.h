// The process-wide keyword table: the nine keywords of the language and every
// built-in function name, keyed by NormalizeName and sorted; an entry's index
// is the function identifier of a call.
#pragma once

#include "evaluator/core/EvalValue.h"

#include <QString>
#include <QStringList>

#include <vector>

class TEvaluator;

using TEvalBuiltin = void (*)(TEvaluator& evaluator, TEvalValueList& args, TEvalValue& result);

struct TKeyWordObject {
    QString Name; // as written, with accents
    QString Key;  // NormalizeName(Name)
    quint8 Token;
    TEvalBuiltin Fn; // none for the keywords and for built-ins not yet provided
};

const std::vector<TKeyWordObject>& KeywordTable();
// Index of a normalized name, or -1.
int FindKeyword(const QString& key);
quint8 KeywordToken(int index);

// Lists for the script editor.
QStringList KeywordKeys();
QStringList BuiltinNames(bool asWritten);
QStringList OperatorSymbols();
