/*
 * Maps one physical key event to what the on-screen keyboard does with it. PhysicalKeyTarget
 * decides in a fixed order: modifier keys first, then Ctrl, Alt and Meta combinations, which pass,
 * then editing keys and F1 ... F12 by role, keypad keys by layout, dead keys by their accent and
 * last any printable text. The first step that decides wins, and whatever is left passes to the
 * focused control.
 */
#include "keyboard/control/PhysicalKeyMap.h"

#include <array>
#include <utility>

namespace {

constexpr quint32 kKeysymShiftR = 0xffe2;

TPhysicalKeyTarget Key(TKeyRole role, int function = 0)
{
    return {TPhysicalKeyTarget::tkKey, role, function, QString()};
}

TPhysicalKeyTarget Text(const QString& text)
{
    return {TPhysicalKeyTarget::tkText, krCharacter, 0, text};
}

TPhysicalKeyTarget Pass()
{
    return {};
}

TPhysicalKeyTarget Nothing()
{
    return {TPhysicalKeyTarget::tkNothing, krCharacter, 0, QString()};
}

bool IsModifierKey(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_AltGr || key == Qt::Key_CapsLock;
}

// Dead keys give no text until the next key; the keyboard shows them as
// the accent itself.
QString DeadKeySymbol(int key)
{
    static const std::array<std::pair<int, const char*>, 4> symbols = {{
        {Qt::Key_Dead_Acute, "´"},
        {Qt::Key_Dead_Grave, "`"},
        {Qt::Key_Dead_Circumflex, "^"},
        {Qt::Key_Dead_Diaeresis, "¨"},
    }};
    for (const auto& [dead, symbol] : symbols) {
        if (dead == key)
            return QString::fromUtf8(symbol);
    }
    return QString();
}

bool IsPrintable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isPrint())
            return false;
    }
    return true;
}

TPhysicalKeyTarget ModifierTarget(const TPhysicalKey& key)
{
    // Part of a Ctrl or Meta combination, which the control gets whole.
    if (key.modifiers & (Qt::ControlModifier | Qt::MetaModifier))
        return Pass();
    // A held modifier repeats; only its first press toggles the state.
    if (key.autoRepeat)
        return Nothing();
    switch (key.key) {
    case Qt::Key_Shift:
        // A Shift whose keysym equals kKeysymShiftR is the right one; any other, the default 0
        // included, is the left.
        return Key(key.nativeVirtualKey == kKeysymShiftR ? krRightShift : krLeftShift);
    case Qt::Key_CapsLock:
        return Key(krCaps);
    // Only Key_Alt and Key_AltGr get here, so plain Alt also toggles Alt Gr.
    default:
        return Key(krAltGr);
    }
}

TPhysicalKeyTarget KeypadTarget(TKbMode mode, int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return Text(QString(QChar(key)));
    switch (key) {
    case Qt::Key_Asterisk:
    case Qt::Key_Minus:
    case Qt::Key_Slash:
    case Qt::Key_Plus:
        // Operators exist only on the calculator pad; on other layouts the key is taken and does
        // nothing.
        return mode == kbmCalculator ? Text(QString(QChar(key))) : Nothing();
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return Text(QStringLiteral("."));
    default:
        return Pass();
    }
}

} // namespace

TPhysicalKeyTarget PhysicalKeyTarget(TKbMode mode, const TPhysicalKey& key)
{
    // ModifierTarget lets only Ctrl and Meta combinations pass, so a Shift pressed while Alt is
    // held still toggles.
    if (IsModifierKey(key.key))
        return ModifierTarget(key);
    if (key.modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return Pass();
    switch (key.key) {
    case Qt::Key_Backspace:
        return Key(krBackspace);
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return Key(krTab);
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Key(krEnter);
    case Qt::Key_Escape:
        return Key(krEscape);
    case Qt::Key_Space:
        return Key(krSpace);
    default:
        break;
    }
    // F1 ... F12 are consecutive Qt codes, so Key_F5 gives function 5.
    if (key.key >= Qt::Key_F1 && key.key <= Qt::Key_F12)
        return Key(krFunction, key.key - Qt::Key_F1 + 1);
    if (key.modifiers & Qt::KeypadModifier) {
        const TPhysicalKeyTarget pad = KeypadTarget(mode, key.key);
        // Keypad keys that KeypadTarget leaves as pass fall through to the checks below.
        if (pad.kind != TPhysicalKeyTarget::tkPass)
            return pad;
    }
    if (const QString dead = DeadKeySymbol(key.key); !dead.isEmpty())
        return Text(dead);
    // Empty text, or text with any non-printable character, passes.
    if (IsPrintable(key.text))
        return Text(key.text);
    return Pass();
}
