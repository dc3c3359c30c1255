// libFuzzer target: any text handed to Evaluate must end in a value or an
// error, never a crash, a hang or a sanitizer report. Loops are cut by the
// interruption check so a script cannot run forever; scripts reach no file
// and no window. Built with EVAL_FUZZ_COMPARE, each script runs twice, with
// every block in the reader and with simple blocks run directly, and any
// difference in what the run leaves aborts.
#include "evaluator/core/Parser.h"
#include "evaluator/core/ScriptedUserInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

int gIterations = 0;

class TNoFiles : public TEvalFiles {
public:
    bool ReadText(const QString&, QString&) override { return false; }
    bool WriteText(const QString&, const QString&) override { return false; }
};

// One run; what it leaves, as text.
QString RunScript(const QString& script)
{
    gIterations = 0;
    TScriptedEvalUserInterface ui({});
    SetEvalUserInterface(&ui);
    TEvaluator evaluator;
    TEvalValue value;
    QString outcome;
    try {
        evaluator.Evaluate(script, 0, value);
        outcome = ValueToText(value) + QStringLiteral(" type %1").arg(value.ValueType);
    } catch (const Exception& error) {
        // Failures that are not evaluation errors leave Evaluate by design.
        outcome = QStringLiteral("exception ") + error.Message();
    }
    SetEvalUserInterface(nullptr);
    outcome += QStringLiteral("\nerror %1 '%2' %3-%4 %5:%6\npool %7 turns %8\n")
                   .arg(evaluator.ErrorCode())
                   .arg(evaluator.ErrorText())
                   .arg(evaluator.ErrorStart())
                   .arg(evaluator.ErrorEnd())
                   .arg(evaluator.ErrorLine())
                   .arg(evaluator.ErrorColumn())
                   .arg(evaluator.ValuePool().Count())
                   .arg(gIterations);
    for (int i = 0; i < evaluator.Variables().Count(); ++i) {
        const TEvalVariable* variable = evaluator.Variables().Variable(i);
        outcome += variable->Name + QLatin1Char('=') + ValueToText(variable->Value) + QLatin1Char('\n');
    }
    outcome += ui.Messages().join(QLatin1Char('|')) + ui.Questions().join(QLatin1Char('|'));
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TNoFiles noFiles;
    static const bool installed = [] {
        SetInterruptionCheck([] { return ++gIterations > 2000; });
        SetEvalFiles(&noFiles);
        // Both runs of a script see the same time.
        SetEvalClock([] { return TDateTime(45000.5); });
        return true;
    }();
    (void)installed;
    if (size > 4096)
        return 0;
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
#ifdef EVAL_FUZZ_COMPARE
    SetDirectBlockRuns(false);
    const QString read = RunScript(script);
    SetDirectBlockRuns(true);
    const QString direct = RunScript(script);
    // How deep recursion goes before it fails depends on the frames' sizes,
    // which direct runs make smaller: two runs that both end too deep are
    // not compared further.
    static const QString tooDeep = QStringLiteral("Demasiados niveles de anidamiento");
    if (read != direct && !(read.contains(tooDeep) && direct.contains(tooDeep))) {
        std::fprintf(stderr, "direct block runs differ from the reader\n--- reader\n%s\n--- direct\n%s\n", qPrintable(read), qPrintable(direct));
        std::abort();
    }
#else
    (void)RunScript(script);
#endif
    return 0;
}
