// Ctrl+Break interrupts a running script in an application with a keyboard.
#pragma once

// Installs the evaluator's interruption check: between loop iterations it
// lets pending events through (at most every 100 ms, so key presses arrive
// and windows repaint) and answers whether Ctrl+Break is down.
void InstallKeyboardInterruption();
