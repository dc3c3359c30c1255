// What a built-in function sees of the evaluator that calls it, and the
// argument readings the built-ins share. A library of built-ins, inside the
// core or above it (the data functions), needs nothing else: it attaches
// its routines to their names with AttachBuiltins (Keywords.h) at start-up,
// and each routine works through the TBuiltinCall it receives.
//
// A routine checks its arguments first (CheckArgCount, then CheckArgTypes
// for each allowed count that has types, then CheckType or RejectType),
// then does its work. Its evaluation errors go through RaiseError, so they
// carry the position of the call; any other exception (a file error, a
// database error, EAbort for a cancelled dialog) leaves the run unchanged.
#pragma once

#include "evaluator/core/EvalDataHooks.h"
#include "evaluator/core/EvalError.h"
#include "evaluator/core/EvalHost.h"
#include "evaluator/core/EvalValue.h"
#include "evaluator/core/Keywords.h"
#include "evaluator/core/ObjectRegistry.h"
#include "framework/core/DateNumbers.h"

#include <QString>

#include <functional>
#include <initializer_list>

class TEvaluator;

// The evaluator as one call of a built-in sees it; made by the evaluator
// for the call and valid during it.
class TBuiltinCall {
public:
    explicit TBuiltinCall(TEvaluator& evaluator) : e_(evaluator) {}
    TBuiltinCall(const TBuiltinCall&) = delete;
    TBuiltinCall& operator=(const TBuiltinCall&) = delete;

    // Arguments: error 14 for a count not allowed; CheckArgTypes applies
    // only when the count equals the number of types, and TNada there
    // means any type; error 10 for a type that does not fit.
    // The passing checks, made on every call, are inline; a failing one
    // is made again out of line, where it raises.
    void CheckArgCount(const TEvalValueList& args, std::initializer_list<int> allowed)
    {
        for (int count : allowed) {
            if (count == args.Count())
                return;
        }
        RejectArgCount(args, allowed);
    }
    void CheckArgTypes(const TEvalValueList& args, std::initializer_list<quint8> expected)
    {
        if (args.Count() != static_cast<int>(expected.size()))
            return;
        int i = 0;
        for (quint8 type : expected) {
            if (type != TNada && args.Holder(i)->Value.ValueType != type) {
                RejectArgTypes(args, expected);
                return;
            }
            ++i;
        }
    }
    void CheckType(quint8 found, quint8 expected)
    {
        if (found != expected)
            RejectType(found, expected);
    }
    void CheckTypeIn(quint8 found, std::initializer_list<quint8> allowed);
    [[noreturn]] void RejectType(quint8 type);

    // Evaluation errors: the code's message, and ": " and the detail when
    // one is given; RaiseErrorText for a message of the built-in's own.
    [[noreturn]] void RaiseError(TEvalError code);
    [[noreturn]] void RaiseError(TEvalError code, const QString& detail);
    [[noreturn]] void RaiseErrorText(TEvalError code, const QString& text);

    // Values. Lists and records are made in the evaluator's pool and live
    // as long as the evaluator that owns it.
    TEvalValue NewCollection(quint8 type);
    bool ValuesEqual(const TEvalValue& a, const TEvalValue& b);
    // Negative, zero or positive.
    int CompareValues(const TEvalValue& a, const TEvalValue& b);
    TEvalValue DeepCopy(const TEvalValue& value);

    // Script code run from a built-in, sharing the caller's variables.
    void ExecuteBlock(const TEvalValue& block, TEvalValue& result);
    void EvaluateText(const QString& text, TEvalValue& result);
    // Work that may take long (a loop over a list, a copy) asks between its
    // turns; error 1 when the user interrupts the run.
    void CheckInterruption();
    // For this run and the later ones of the evaluator.
    void SetExtendedMode(bool on);

    // Variables, as the script names them (the prefix applies).
    TEvalNamedValueList& Variables();
    TEvalVariable* FindVariable(const QString& name);
    TEvalValue GetVariableValue(const QString& name);
    TEvalVariable* SetVariable(const QString& name, const TEvalValue& value);
    void DeleteVariable(const QString& name);
    // Patterns separated by ";", a trailing "*" selecting by the start of
    // the name; error 11 for one that selects nothing.
    void SelectVariables(TEvalNamedValueList& target, const QString& patterns);
    const QString& VariablePrefix();
    void SetVariablePrefix(const QString& prefix);

    // The host's services: where Imprimir writes (none by default), and
    // OnMoverControl raised with the evaluator as its sender when assigned.
    TEvalPrintTarget* PrintTarget();
    void MoverControl(int number, bool next);

    // The host's data, for the data functions.
    TEvDatabaseType DatabaseType();
    const QString& DatabaseName();
    TVlConnectionCS* SQLConnection();
    const TObjectEvalList& DataSetList();
    // The list the record events take, this evaluator's own copy.
    TObjectEvalList& EditDataSetList();
    const TGetActualEvent& OnGetActual();
    const TWriteActualEvent& OnWriteActual();
    const TObjectEvent& OnObject();

    // Objects scripts open by name (connections, tables, records), kept
    // under kind + "$" + name and shared with nested evaluators. A taken
    // key is error 2 (an object offered as owned is then destroyed); a
    // missing one is EVlException "No existe el objeto '<key>'".
    // `dependsOn`: the registered object this one uses (ObjectRegistry.h).
    template <class T>
    void RegisterObject(const QString& kind, const QString& name, TEvalObjectMode mode, T* object,
        const void* dependsOn = nullptr)
    {
        if (!ObjectRegistry().Add(TEvalObjectRegistry::Key(kind, name), mode, object, dependsOn))
            RaiseObjectTaken(kind, name);
    }
    // With a disposer of its own, which also runs when the key is taken.
    template <class T>
    void RegisterObject(const QString& kind, const QString& name, T* object, std::function<void(T*)> dispose,
        const void* dependsOn = nullptr)
    {
        if (!ObjectRegistry().AddDisposed(TEvalObjectRegistry::Key(kind, name), object, std::move(dispose), dependsOn))
            RaiseObjectTaken(kind, name);
    }
    template <class T>
    T* GetRegisteredObject(const QString& kind, const QString& name)
    {
        return ObjectRegistry().Object<T>(ExistingObjectIndex(kind, name));
    }
    // -1 when missing.
    int FindObjectIndex(const QString& kind, const QString& name);
    void RemoveObject(const QString& kind, const QString& name);
    // EVlException "No existe el objeto #<index>" out of range.
    void RemoveObjectAt(int index);
    TEvalObjectRegistry& ObjectRegistry();

private:
    void RejectArgCount(const TEvalValueList& args, std::initializer_list<int> allowed);
    void RejectArgTypes(const TEvalValueList& args, std::initializer_list<quint8> expected);
    void RejectType(quint8 found, quint8 expected);
    int ExistingObjectIndex(const QString& kind, const QString& name);
    [[noreturn]] void RaiseObjectTaken(const QString& kind, const QString& name);

    TEvaluator& e_;
};

// A number used as a count, position, number of decimals or character
// code: rounded to the nearest integer, ties to the even one, and held
// within int's range.
int IntArg(const TEvalValue& value);

// A date text in the short date format; EConvertError when it is none.
TDateTime DateArg(const TEvalValue& value);
// A date text with an optional time.
TDateTime DateTimeArg(const TEvalValue& value);

// The text without the locale's thousands separators.
QString WithoutThousands(const QString& text);
// Without thousands separators and blanks at the ends, not empty and only
// digits and decimal separators; signs do not count as numeric.
bool IsNumericText(const QString& text);
// The number of a text that passes IsNumericText and reads as a number;
// false for anything else, "1,2,3" included.
bool NumericTextValue(const QString& text, double& value);

// The character of a code (rounded): 0-255 as Windows-1252, in which the
// program's older texts were written, and above that the Unicode code
// point. Error 2 for a code that names no character.
QString CharacterOfCode(TBuiltinCall& call, const TEvalValue& code);
