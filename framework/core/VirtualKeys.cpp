/*
 * Translates Qt key codes to PC virtual-key codes, using direct ranges for letters, digits and
 * function keys and a lookup table for the named keys.
 */
#include "framework/core/VirtualKeys.h"

#include <array>
#include <utility>

namespace {

// Backtab and Enter share codes with Tab and Return, so Shift+Tab and the keypad Enter map like
// their main keys.
constexpr std::array<std::pair<int, int>, 21> kNamedKeys = {{
    {Qt::Key_Cancel, VK_CANCEL},
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Print, VK_SNAPSHOT},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
}};

} // namespace

int VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Qt codes for A-Z, 0-9 and space equal the ASCII values the virtual keys use, so they pass
    // through unchanged.
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        || qtKey == Qt::Key_Space)
        return qtKey;
    // Function keys are consecutive in both sets: F3 gives 0x70 + 2 = 0x72.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return VK_F1 + (qtKey - Qt::Key_F1);
    if (qtKey == Qt::Key_Pause)
        return modifiers.testFlag(Qt::ControlModifier) ? VK_CANCEL : VK_PAUSE;
    for (const auto& [key, virtualKey] : kNamedKeys) {
        if (key == qtKey)
            return virtualKey;
    }
    return 0;
}
