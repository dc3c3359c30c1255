/*
 * Checks that, once InstallKeyboardInterruption is in place, Ctrl+Pause stops an endless script
 * loop with error 1, and that loops still end normally when the key never comes. Each test sets an
 * empty interruption check on exit, so the installed check does not outlive the test.
 */
#include "evaluator/windows/KeyboardInterruption.h"
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(KeyboardInterruption, CtrlBreakStopsAnEndlessLoop)
{
    QLineEdit target;
    const TRestoreOnExit restore([] { SetInterruptionCheck({}); });
    InstallKeyboardInterruption();
    // The press is queued 50 ms ahead on a line edit, so it arrives while the endless loop is
    // already running.
    QTimer::singleShot(50, &target, [&] { QTest::keyPress(&target, Qt::Key_Pause, Qt::ControlModifier); });
    TEvaluator evaluator;
    const QString outcome = Outcome(evaluator, QStringLiteral("n = 0; mientras {cierto} haz {n = n + 1}"));
    QTest::keyRelease(&target, Qt::Key_Pause, Qt::NoModifier);
    EXPECT_EQ(outcome, QStringLiteral("error 1: Proceso interrumpido por el usuario"));
    // A count above zero shows the loop ran several times before the key stopped it.
    EXPECT_GT(evaluator.GetVariableValue(QStringLiteral("n")).Number, 0);
}

TEST(KeyboardInterruption, LoopsRunToTheEndWithoutTheKey)
{
    const TRestoreOnExit restore([] { SetInterruptionCheck({}); });
    InstallKeyboardInterruption();
    TEvaluator evaluator;
    const QString outcome = Outcome(evaluator, QStringLiteral("n = 0; mientras {n < 1000} haz {n = n + 1}; n"));
    // The evaluator prints 1000 with a thousands separator, as "1.000".
    EXPECT_EQ(outcome, QStringLiteral("1.000"));
}

} // namespace
