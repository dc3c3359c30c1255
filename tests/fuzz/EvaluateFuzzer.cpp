// libFuzzer target: any text handed to Evaluate must end in a value or an
// error, never a crash, a hang or a sanitizer report. Loops are cut by the
// interruption check so a script cannot run forever; scripts reach no file
// and no window.
#include "evaluator/core/Parser.h"
#include "evaluator/core/ScriptedUserInterface.h"

#include <cstddef>
#include <cstdint>

namespace {

int gIterations = 0;

class TNoFiles : public TEvalFiles {
public:
    bool ReadText(const QString&, QString&) override { return false; }
    bool WriteText(const QString&, const QString&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TNoFiles noFiles;
    static const bool installed = [] {
        SetInterruptionCheck([] { return ++gIterations > 2000; });
        SetEvalFiles(&noFiles);
        return true;
    }();
    (void)installed;
    if (size > 4096)
        return 0;
    gIterations = 0;
    const QString script = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TScriptedEvalUserInterface ui({});
    SetEvalUserInterface(&ui);
    TEvaluator evaluator;
    TEvalValue value;
    try {
        evaluator.Evaluate(script, 0, value);
        (void)ValueToText(value);
    } catch (const Exception&) {
        // Failures that are not evaluation errors leave Evaluate by design.
    }
    SetEvalUserInterface(nullptr);
    return 0;
}
