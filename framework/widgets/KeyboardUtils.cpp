/*
 * Turns a key and its modifiers into a 16-bit shortcut value, recognises the Ctrl+Shift record
 * shortcuts, moves focus only to controls that can take it, and reports which keys are down.
 * Shift, Ctrl and Alt are read live from the window system. Any other key is answered from a
 * tracker object, which the first query creates and installs as an application-wide event filter.
 * The tracker keeps a set of virtual keys from press and release events, so a key pressed before
 * that first query reads as up.
 */
#include "framework/widgets/KeyboardUtils.h"

#include "framework/core/VirtualKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

#include <array>
#include <set>

namespace {

constexpr TShortCut kShiftBit = 0x2000;
constexpr TShortCut kCtrlBit = 0x4000;
constexpr TShortCut kAltBit = 0x8000;

constexpr std::array<int, 10> kDatasetKeys = {VK_BACK, VK_RETURN, VK_PRIOR, VK_NEXT, VK_END,
                                              VK_HOME, VK_SNAPSHOT, VK_INSERT, VK_DELETE, VK_F3};

// Remembers which keys are down from the key events the application
// delivers. An application filter sees an event once per widget it passes
// through, so presses and releases are kept as a set.
class TKeyStateTracker : public QObject {
public:
    using QObject::QObject;

    bool IsDown(int virtualKey) const { return down_.count(virtualKey) != 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* key = static_cast<const QKeyEvent*>(event);
            // A repeated press adds nothing, and an auto-repeat release must not drop a key that
            // is still held.
            if (key->isAutoRepeat())
                break;
            const int virtualKey = VirtualKeyOf(key->key(), key->modifiers());
            if (event->type() == QEvent::KeyPress) {
                // A result of 0 means the key has no virtual-key code, and it is not stored.
                if (virtualKey != 0)
                    down_.insert(virtualKey);
            } else if (key->key() == Qt::Key_Pause) {
                // Ctrl may have gone up before Pause did.
                down_.erase(VK_PAUSE);
                down_.erase(VK_CANCEL);
            } else {
                down_.erase(virtualKey);
            }
            break;
        }
        case QEvent::ApplicationDeactivate:
            // Releases now go to another program.
            down_.clear();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::set<int> down_;
};

const TKeyStateTracker* KeyStateTracker()
{
    static QPointer<TKeyStateTracker> tracker;
    // The tracker is created once, as a child of the application object. If it is destroyed, the
    // QPointer empties and the next call builds a new one. With no application object the result
    // is null, and IsDown then reports false.
    if (!tracker && QCoreApplication::instance()) {
        tracker = new TKeyStateTracker(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(tracker);
    }
    return tracker;
}

bool IsDown(int virtualKey)
{
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    switch (virtualKey) {
    case VK_SHIFT: return modifiers.testFlag(Qt::ShiftModifier);
    case VK_CONTROL: return modifiers.testFlag(Qt::ControlModifier);
    case VK_MENU: return modifiers.testFlag(Qt::AltModifier);
    default: break;
    }
    const TKeyStateTracker* tracker = KeyStateTracker();
    return tracker && tracker->IsDown(virtualKey);
}

} // namespace

TShortCut ShortCutOf(int key, Qt::KeyboardModifiers shift)
{
    int value = key;
    if (shift.testFlag(Qt::ShiftModifier))
        value += kShiftBit;
    if (shift.testFlag(Qt::ControlModifier))
        value += kCtrlBit;
    if (shift.testFlag(Qt::AltModifier))
        value += kAltBit;
    // Example: key 0x41 with Ctrl+Shift gives 0x41 + 0x2000 + 0x4000 = 0x6041. The mask keeps the
    // result within 16 bits.
    return static_cast<TShortCut>(value & 0xFFFF);
}

bool IsDatasetShortCut(TShortCut value)
{
    for (const int key : kDatasetKeys) {
        // Only exactly Ctrl+Shift matches; the same key with Alt added, or with just one of the
        // two, does not.
        if (value == ShortCutOf(key, Qt::ShiftModifier | Qt::ControlModifier))
            return true;
    }
    return false;
}

void SafeFocus(QWidget* control)
{
    // Visible and enabled in Qt's sense already require the same of every
    // parent up to the window.
    if (control && control->isVisible() && control->isEnabled() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus();
}

bool IsKeyDown(int key1, int key2, bool flush, bool keyboardOnly)
{
    // Both flags are ignored. With key2 = 0 only key1 is tested.
    Q_UNUSED(flush)
    Q_UNUSED(keyboardOnly)
    return IsDown(key1) && (key2 == 0 || IsDown(key2));
}
