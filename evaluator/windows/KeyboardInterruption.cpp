/*
 * Hooks Ctrl+Break into the evaluator's interruption check. The check pumps the event queue on a
 * timer, so the key state can change while a script runs.
 */
#include "evaluator/windows/KeyboardInterruption.h"

#include "evaluator/core/Parser.h"
#include "framework/widgets/KeyboardUtils.h"
#include "framework/core/VirtualKeys.h"

#include <QCoreApplication>
#include <QElapsedTimer>

void InstallKeyboardInterruption()
{
    // The key state is known from delivered events once watching starts.
    IsKeyDown(VK_CANCEL, 0, false, true);
    SetInterruptionCheck([sinceEvents = QElapsedTimer()]() mutable {
        // The timer starts invalid, so the first check pumps events at once.
        if (!sinceEvents.isValid() || sinceEvents.elapsed() >= 100) {
            QCoreApplication::processEvents();
            sinceEvents.start();
        }
        return IsKeyDown(VK_CANCEL, 0, false, true);
    });
}
