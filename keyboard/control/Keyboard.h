// The on-screen keyboard: a panel of speed buttons that turns clicks into
// characters for a linked control, for touch screens and kiosks. Shift and
// Alt Gr last one key, Caps until clicked again. While the form it was
// loaded on is the active window it also takes over the physical keyboard,
// so typing goes through the same keys.
#pragma once

#include "framework/widgets/ExtPanel.h"
#include "framework/widgets/NotifyEvent.h"
#include "keyboard/control/KeyboardLayout.h"

#include <QChar>
#include <QColor>
#include <QFlags>

#include <functional>
#include <memory>
#include <vector>

class TExtSpeedButton;

enum TOptionItem : unsigned {
    DisableTab = 1u << 0,
    DisableCaps = 1u << 1,
    DisableAltGr = 1u << 2,
    DisableLeftShift = 1u << 3,
    DisableRightShift = 1u << 4,
    DisableSpace = 1u << 5,
    DisableEnter = 1u << 6,
    DisableBackspace = 1u << 7,
    DisableEscape = 1u << 8,
    HideTab = 1u << 9,
    HideCaps = 1u << 10,
    HideAltGr = 1u << 11,
    HideLeftShift = 1u << 12,
    HideRightShift = 1u << 13,
    HideSpace = 1u << 14,
    HideEnter = 1u << 15,
    HideBackspace = 1u << 16,
    HideEscape = 1u << 17,
    BoldShiftIndicator = 1u << 18,
};
Q_DECLARE_FLAGS(TOptionItems, TOptionItem)
Q_DECLARE_OPERATORS_FOR_FLAGS(TOptionItems)

using TKeyPressEvent = std::function<void(QObject* Sender, QChar Key)>;
using TSpecialKeyEvent = std::function<void(QObject* Sender, TSpecialKey Key)>;
using TKeyStateEvent = std::function<void(QObject* Sender, bool On)>;

class TKeyboard : public TExtPanel {
    Q_OBJECT
public:
    explicit TKeyboard(QWidget* parent = nullptr);
    ~TKeyboard() override;

    // Setting it rebuilds every key; the Shift, Caps and Alt Gr states stay.
    TKbMode KeyboardMode() const;
    void SetKeyboardMode(TKbMode value);
    TEditCharCase CharCase() const;
    void SetCharCase(TEditCharCase value);
    // Font colour of an active Shift, Caps or Alt Gr key.
    QColor HighlightColor() const;
    void SetHighlightColor(const QColor& value);
    bool BeepOnKeyPressed() const;
    void SetBeepOnKeyPressed(bool value);
    // The speed buttons' Flat: true is the shaded look.
    bool FlatKeys() const;
    void SetFlatKeys(bool value);
    // Receives the characters; cleared when that control is destroyed.
    QWidget* LinkedControl() const;
    void SetLinkedControl(QWidget* control);
    TOptionItems Options() const;
    void SetOptions(TOptionItems value);

    // Characters and editing keys reach LinkedControl only while this is on.
    bool Delivery() const;
    void SetDelivery(bool value);

    bool ShiftOn() const;
    bool CapsOn() const;
    bool AltGrOn() const;

    // The buttons of the current layout, in KeyboardKeys(KeyboardMode()) order.
    const std::vector<TExtSpeedButton*>& Keys() const;

    // Called with the clicked key's button at the start of every key click
    // but the modifiers', before anything is delivered.
    const TNotifyEvent& AfterKeyClick() const;
    void SetAfterKeyClick(TNotifyEvent handler);
    const TKeyPressEvent& OnKey() const;
    void SetOnKey(TKeyPressEvent handler);
    const TSpecialKeyEvent& OnSpecialKey() const;
    void SetOnSpecialKey(TSpecialKeyEvent handler);
    const TKeyStateEvent& OnShiftStateChange() const;
    void SetOnShiftStateChange(TKeyStateEvent handler);
    const TKeyStateEvent& OnCapsStateChange() const;
    void SetOnCapsStateChange(TKeyStateEvent handler);
    const TKeyStateEvent& OnAltGrStateChange() const;
    void SetOnAltGrStateChange(TKeyStateEvent handler);
    // Each replaces the built-in handling of its key.
    const TNotifyEvent& OnEnterKey() const;
    void SetOnEnterKey(TNotifyEvent handler);
    const TNotifyEvent& OnEscKey() const;
    void SetOnEscKey(TNotifyEvent handler);
    const TNotifyEvent& OnTabKey() const;
    void SetOnTabKey(TNotifyEvent handler);

    // Load completion: the window the keyboard is on now becomes its owner
    // form, whose activity decides when the physical keyboard is taken over.
    void Loaded() override;

protected:
    // The system beep of BeepOnKeyPressed.
    virtual void Beep();

    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};
