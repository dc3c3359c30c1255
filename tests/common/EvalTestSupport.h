// Readable QString values in test failure messages.
#pragma once

#include "evaluator/core/EvalHost.h"
#include "evaluator/core/Parser.h"

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// The display text of a script's value, or "error N: message".
inline QString Outcome(TEvaluator& evaluator, const QString& script)
{
    TEvalValue value;
    evaluator.Evaluate(script, 0, value);
    if (evaluator.ErrorCode() != 0) {
        EXPECT_EQ(value.ValueType, TNada) << "a failed run gives nothing";
        return QStringLiteral("error %1: %2").arg(evaluator.ErrorCode()).arg(evaluator.ErrorText());
    }
    return ValueToText(value);
}

struct TScriptCase {
    const char* name;
    const char* script;
    const char* outcome;
};

// Each case in a fresh evaluator, or all in `shared` one after another.
inline void RunCases(std::initializer_list<TScriptCase> cases, TEvaluator* shared = nullptr)
{
    for (const TScriptCase& c : cases) {
        std::unique_ptr<TEvaluator> own(shared ? nullptr : new TEvaluator);
        TEvaluator& evaluator = shared ? *shared : *own;
        EXPECT_EQ(Outcome(evaluator, QString::fromUtf8(c.script)), QString::fromUtf8(c.outcome)) << c.name << ": " << c.script;
    }
}

// What a run ends with, including what leaves Evaluate: "abort" for the
// silent abort, "exception: message" for any other exception.
inline QString RunOutcome(TEvaluator& evaluator, const QString& script)
{
    try {
        return Outcome(evaluator, script);
    } catch (const EAbort&) {
        return QStringLiteral("abort");
    } catch (const EEvalException& error) {
        return QStringLiteral("evaluation error escaped: ") + error.Message();
    } catch (const Exception& error) {
        return QStringLiteral("exception: ") + error.Message();
    }
}

// Installs a user interface for one test and takes it away after.
class TInstalledUserInterface {
public:
    explicit TInstalledUserInterface(TEvalUserInterface& ui) { SetEvalUserInterface(&ui); }
    ~TInstalledUserInterface() { SetEvalUserInterface(nullptr); }
    TInstalledUserInterface(const TInstalledUserInterface&) = delete;
    TInstalledUserInterface& operator=(const TInstalledUserInterface&) = delete;
};
