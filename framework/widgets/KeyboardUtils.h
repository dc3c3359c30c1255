// Shortcut values, the keyboard's state and a focus move that never fails:
// what the data windows and the evaluator need of the keyboard.
#pragma once

#include <Qt>
#include <QtGlobal>

class QWidget;

// A virtual-key code (VirtualKeys.h) plus 0x2000 for Shift, 0x4000 for Ctrl
// and 0x8000 for Alt.
using TShortCut = quint16;

TShortCut ShortCutOf(int key, Qt::KeyboardModifiers shift);
// Ctrl+Shift with Backspace, Enter, Page Up, Page Down, End, Home, Print
// Screen, Insert, Delete or F3: the record actions of the data windows.
bool IsDatasetShortCut(TShortCut value);

// Focuses `control` when it exists, is visible and enabled (so is its
// window) and accepts focus; otherwise does nothing.
void SafeFocus(QWidget* control);

// Whether virtual key `key1` is down now and, unless `key2` is 0, `key2`
// too. Shift, Ctrl and Alt are read live from the window system; other
// keys are known from the key events the application has delivered since
// the first call, so a caller in a long loop must let events be processed
// (as the evaluator's loop does). `flush` and `keyboardOnly` take nothing
// off the event queue: Qt cannot drop a single event unseen, and dropping
// one would lose a keystroke or a click the user made.
bool IsKeyDown(int key1, int key2, bool flush, bool keyboardOnly);
