// The on-screen keyboard for the screenshot tool: each layout, the latched
// states, the two key looks and a touch-screen size.
#pragma once

#include <QWidget>

#include <memory>

std::unique_ptr<QWidget> CreateKeyboardAlphaNumericSample();
std::unique_ptr<QWidget> CreateKeyboardFunctionSample();
std::unique_ptr<QWidget> CreateKeyboardCalculatorSample();
std::unique_ptr<QWidget> CreateKeyboardNumericSample();
// Shift latched, in the black highlight the keyboard window uses.
std::unique_ptr<QWidget> CreateKeyboardShiftSample();
// Caps latched, highlighted in colour and bold (BoldShiftIndicator).
std::unique_ptr<QWidget> CreateKeyboardCapsSample();
// Alt Gr latched: keys without an Alt Gr character are disabled.
std::unique_ptr<QWidget> CreateKeyboardAltGrSample();
// FlatKeys off, with Tab hidden and Enter disabled by the options.
std::unique_ptr<QWidget> CreateKeyboardFlatSample();
// The function layout filling a 1280-pixel-wide touch screen's lower part.
std::unique_ptr<QWidget> CreateKeyboardTouchSample();
