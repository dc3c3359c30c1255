/*
 * Checks PhysicalKeyTarget, which takes the current keyboard mode and a physical key press and
 * decides what the on-screen keyboard does with it. It can type a text through the key showing it,
 * click a key by role (with a number for function keys), ignore the press, or pass it on to the
 * control. Each row of kCases gives a mode, a press and the expected result, and a single test
 * walks the whole table. Combinations with Ctrl, Alt or Meta, navigation and editing keys, and
 * keys with no on-screen counterpart all pass. Repeating held modifiers and keypad operators
 * outside the calculator are ignored.
 */
#include "keyboard/control/PhysicalKeyMap.h"

#include <gtest/gtest.h>

namespace {

using T = TPhysicalKeyTarget;

// One row of the table. Role and function are compared only for tkKey results and text only for
// tkText results, so the defaults fill the fields that a row's kind does not use.
struct TMapCase {
    const char* name;
    TKbMode mode;
    TPhysicalKey key;
    T::TKind kind;
    TKeyRole role = krCharacter;
    int function = 0;
    const char* text = "";
};

// Builds a press from a key code, a text and modifiers. The auto-repeat flag and keysym keep their
// defaults, and the rows written with five fields set them instead.
TPhysicalKey Press(int key, const char* text = "", Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {key, modifiers, QString::fromUtf8(text)};
}

// Some rows carry rules that are easy to miss. Dead keys arrive with no text, and the map supplies
// the accent. Alt alone counts as Alt Gr. Right Shift is told apart only by its keysym. The keypad
// comma goes to the "." key. F1 and F12 become function keys 1 and 12, while F13 passes. Shift
// held with Ctrl passes.
const TMapCase kCases[] = {
    {"a letter by its text", kbmAlphaNumeric, Press(Qt::Key_A, "a"), T::tkText, krCharacter, 0, "a"},
    {"a letter typed with Shift held", kbmAlphaNumeric, Press(Qt::Key_A, "A", Qt::ShiftModifier), T::tkText,
     krCharacter, 0, "A"},
    {"ñ by its text", kbmAlphaNumeric, Press(Qt::Key_Ntilde, "ñ"), T::tkText, krCharacter, 0, "ñ"},
    {"a digit", kbmAlphaNumeric, Press(Qt::Key_3, "3"), T::tkText, krCharacter, 0, "3"},
    {"the euro typed with Alt Gr", kbmAlphaNumeric, Press(0x20AC, "€"), T::tkText, krCharacter, 0, "€"},
    {"dead acute as its accent", kbmAlphaNumeric, Press(Qt::Key_Dead_Acute), T::tkText, krCharacter, 0, "´"},
    {"dead grave", kbmAlphaNumeric, Press(Qt::Key_Dead_Grave), T::tkText, krCharacter, 0, "`"},
    {"dead circumflex", kbmAlphaNumeric, Press(Qt::Key_Dead_Circumflex), T::tkText, krCharacter, 0, "^"},
    {"dead diaeresis", kbmAlphaNumeric, Press(Qt::Key_Dead_Diaeresis), T::tkText, krCharacter, 0, "¨"},
    {"Backspace", kbmNumeric, Press(Qt::Key_Backspace, "\b"), T::tkKey, krBackspace},
    {"Tab", kbmAlphaNumeric, Press(Qt::Key_Tab, "\t"), T::tkKey, krTab},
    {"Shift+Tab", kbmAlphaNumeric, Press(Qt::Key_Backtab, "", Qt::ShiftModifier), T::tkKey, krTab},
    {"Enter", kbmAlphaNumeric, Press(Qt::Key_Return, "\r"), T::tkKey, krEnter},
    {"the numeric pad's Enter", kbmCalculator, Press(Qt::Key_Enter, "\r", Qt::KeypadModifier), T::tkKey, krEnter},
    {"Esc", kbmAlphaNumeric, Press(Qt::Key_Escape, "\x1b"), T::tkKey, krEscape},
    {"Space", kbmAlphaNumeric, Press(Qt::Key_Space, " "), T::tkKey, krSpace},
    {"Shift", kbmAlphaNumeric, Press(Qt::Key_Shift), T::tkKey, krLeftShift},
    {"right Shift by its keysym", kbmAlphaNumeric, {Qt::Key_Shift, Qt::ShiftModifier, QString(), false, 0xffe2},
     T::tkKey, krRightShift},
    {"Alt", kbmAlphaNumeric, Press(Qt::Key_Alt, "", Qt::AltModifier), T::tkKey, krAltGr},
    {"Alt Gr", kbmAlphaNumeric, Press(Qt::Key_AltGr), T::tkKey, krAltGr},
    {"Caps Lock", kbmAlphaNumeric, Press(Qt::Key_CapsLock), T::tkKey, krCaps},
    {"a held Shift repeating is ignored", kbmAlphaNumeric, {Qt::Key_Shift, Qt::ShiftModifier, QString(), true, 0},
     T::tkNothing},
    {"a held Alt Gr repeating is ignored", kbmAlphaNumeric, {Qt::Key_AltGr, {}, QString(), true, 0}, T::tkNothing},
    {"Shift within a Ctrl combination passes", kbmAlphaNumeric, Press(Qt::Key_Shift, "", Qt::ControlModifier),
     T::tkPass},
    {"F1", kbmAlphaNumericFunction, Press(Qt::Key_F1), T::tkKey, krFunction, 1},
    {"F12", kbmAlphaNumericFunction, Press(Qt::Key_F12), T::tkKey, krFunction, 12},
    {"numeric pad 7 is the digit", kbmCalculator, Press(Qt::Key_7, "7", Qt::KeypadModifier), T::tkText, krCharacter,
     0, "7"},
    {"numeric pad * in the calculator", kbmCalculator, Press(Qt::Key_Asterisk, "*", Qt::KeypadModifier), T::tkText,
     krCharacter, 0, "*"},
    {"numeric pad + in the calculator", kbmCalculator, Press(Qt::Key_Plus, "+", Qt::KeypadModifier), T::tkText,
     krCharacter, 0, "+"},
    {"numeric pad - outside the calculator does nothing", kbmAlphaNumeric,
     Press(Qt::Key_Minus, "-", Qt::KeypadModifier), T::tkNothing},
    {"numeric pad / outside the calculator does nothing", kbmNumeric, Press(Qt::Key_Slash, "/", Qt::KeypadModifier),
     T::tkNothing},
    {"numeric pad decimal point", kbmNumeric, Press(Qt::Key_Period, ".", Qt::KeypadModifier), T::tkText, krCharacter,
     0, "."},
    {"numeric pad decimal comma is the point key", kbmNumeric, Press(Qt::Key_Comma, ",", Qt::KeypadModifier),
     T::tkText, krCharacter, 0, "."},
    // What must reach the control untouched.
    {"Left", kbmAlphaNumeric, Press(Qt::Key_Left), T::tkPass},
    {"Right", kbmAlphaNumeric, Press(Qt::Key_Right), T::tkPass},
    {"Up", kbmCalculator, Press(Qt::Key_Up), T::tkPass},
    {"Down", kbmNumeric, Press(Qt::Key_Down), T::tkPass},
    {"Home", kbmAlphaNumeric, Press(Qt::Key_Home), T::tkPass},
    {"End", kbmAlphaNumeric, Press(Qt::Key_End), T::tkPass},
    {"Page Up", kbmAlphaNumeric, Press(Qt::Key_PageUp), T::tkPass},
    {"Page Down", kbmAlphaNumeric, Press(Qt::Key_PageDown), T::tkPass},
    {"Insert", kbmAlphaNumeric, Press(Qt::Key_Insert), T::tkPass},
    {"Delete", kbmAlphaNumeric, Press(Qt::Key_Delete, "\x7f"), T::tkPass},
    {"numeric pad Home without Num Lock", kbmCalculator, Press(Qt::Key_Home, "", Qt::KeypadModifier), T::tkPass},
    {"Ctrl+C", kbmAlphaNumeric, Press(Qt::Key_C, "\x03", Qt::ControlModifier), T::tkPass},
    {"Ctrl+A with a printable text", kbmAlphaNumeric, Press(Qt::Key_A, "a", Qt::ControlModifier), T::tkPass},
    {"Ctrl+Backspace", kbmAlphaNumeric, Press(Qt::Key_Backspace, "", Qt::ControlModifier), T::tkPass},
    {"Alt+F", kbmAlphaNumeric, Press(Qt::Key_F, "f", Qt::AltModifier), T::tkPass},
    {"Alt+F4", kbmAlphaNumericFunction, Press(Qt::Key_F4, "", Qt::AltModifier), T::tkPass},
    {"Meta+E", kbmAlphaNumeric, Press(Qt::Key_E, "e", Qt::MetaModifier), T::tkPass},
    {"Ctrl alone", kbmAlphaNumeric, Press(Qt::Key_Control), T::tkPass},
    {"F13", kbmAlphaNumericFunction, Press(Qt::Key_F13), T::tkPass},
    {"Print", kbmAlphaNumeric, Press(Qt::Key_Print), T::tkPass},
    {"the menu key", kbmAlphaNumeric, Press(Qt::Key_Menu), T::tkPass},
};

TEST(PhysicalKeyMap, ListedKeysAndTextGoToKeysEverythingElsePasses)
{
    for (const TMapCase& c : kCases) {
        // The row's name is added to each failure, because one test covers every row.
        const T target = PhysicalKeyTarget(c.mode, c.key);
        EXPECT_EQ(target.kind, c.kind) << c.name;
        if (target.kind == T::tkKey) {
            EXPECT_EQ(target.role, c.role) << c.name;
            EXPECT_EQ(target.function, c.function) << c.name;
        }
        if (target.kind == T::tkText) {
            EXPECT_EQ(target.text, QString::fromUtf8(c.text)) << c.name;
        }
    }
}

} // namespace
