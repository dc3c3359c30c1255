// States: Shift, Caps and Alt Gr, all off at creation and kept across
// layouts. Only two things move them:
//   modifier click   Shift: Shift toggles, Alt Gr off
//                    Caps: Caps toggles, Shift and Alt Gr off
//                    Alt Gr: Alt Gr toggles, Shift off
//   any other click  (typewriter layouts) Shift off if it was on, else
//                    Alt Gr off
// Captions and indicators are refreshed after each move.
//
// Handlers may change the layout or destroy the keyboard while a key is
// being clicked: the clicked button is retired with deleteLater while a
// click runs, and every step after a handler first checks that the keyboard
// still exists. Physical keys are taken only when spontaneous and while no
// click runs, so what the keyboard delivers never comes back to it.
#include "keyboard/control/Keyboard.h"

#include "framework/widgets/Application.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/MsgProc.h"
#include "framework/core/TextUtils.h"
#include "keyboard/control/KeyboardGeometry.h"
#include "keyboard/control/PhysicalKeyMap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace {

// For each listed role, the option flags that disable or hide its key and the accessible name of
// its button; the options do not affect roles missing from the table.
struct TRoleOptions {
    TKeyRole role;
    TOptionItem disable;
    TOptionItem hide;
    const char* accessibleName;
};

constexpr TRoleOptions kRoleOptions[] = {
    {krTab, DisableTab, HideTab, "Tabulador"},
    {krCaps, DisableCaps, HideCaps, "Bloq Mayús"},
    {krAltGr, DisableAltGr, HideAltGr, "Alt Gr"},
    {krLeftShift, DisableLeftShift, HideLeftShift, "Mayúsculas"},
    {krRightShift, DisableRightShift, HideRightShift, "Mayúsculas"},
    {krSpace, DisableSpace, HideSpace, "Espacio"},
    {krEnter, DisableEnter, HideEnter, "Intro"},
    {krBackspace, DisableBackspace, HideBackspace, "Retroceso"},
    {krEscape, DisableEscape, HideEscape, "Escape"},
};

// Linear search; nullptr for any role not in the table.
const TRoleOptions* RoleOptions(TKeyRole role)
{
    for (const TRoleOptions& options : kRoleOptions) {
        if (options.role == role)
            return &options;
    }
    return nullptr;
}

bool IsModifier(TKeyRole role)
{
    return role == krLeftShift || role == krRightShift || role == krCaps || role == krAltGr;
}

// The Qt key of a character: letters by their upper case, as a key press.
int KeyCodeOf(QChar c)
{
    // Space maps to Key_Space; any other character maps to the code of its upper case, so 'a' and
    // 'A' both give the code of 'A'.
    return c == u' ' ? int(Qt::Key_Space) : int(c.toUpper().unicode());
}

int BevelInset(const TExtPanel& panel)
{
    // Each bevel that is not bvNone takes BevelWidth, e.g. both bevels with width 2 give an inset
    // of 4.
    const int bevels = (panel.BevelOuter() != bvNone ? 1 : 0) + (panel.BevelInner() != bvNone ? 1 : 0);
    return bevels * panel.BevelWidth();
}

} // namespace

struct TKeyboard::TPrivate {
    explicit TPrivate(TKeyboard* keyboard) : q(keyboard) {}

    void BuildKeys();
    void PlaceKeys();
    void RefreshCaptions();
    void RefreshIndicators();
    void ApplyOptions();

    void KeyClicked(std::size_t index, TExtSpeedButton* button);
    void ModifierClicked(TKeyRole role);
    void OneKeyReset();
    void Deliver(int key, const QString& text);

    void Notify(QWidget* sender, QEvent* message, TMessageNotifierResult& handling);
    void PhysicalKey(const TPhysicalKeyTarget& target, QWidget* sender);
    void ClickKey(int index);

    // Each call runs a copy: a handler may replace itself.
    template <typename Handler, typename... Args>
    static void Fire(const Handler& handler, Args... args)
    {
        // An empty handler is skipped, and the copy stays alive even if the handler assigns a new
        // one during the call.
        if (const Handler copy = handler)
            copy(args...);
    }

    TKeyboard* q;
    TKbMode mode = kbmAlphaNumeric;
    TEditCharCase charCase = ecNormal;
    QColor highlightColor = Qt::black;
    bool beepOnKeyPressed = false;
    bool flatKeys = true;
    // Held weakly: it turns null when the control is destroyed, and Deliver then sends nothing.
    QPointer<QWidget> linkedControl;
    TOptionItems options;
    // When false the handlers still fire, but no key events reach the linked control.
    bool delivery = true;
    bool shift = false;
    bool caps = false;
    bool altGr = false;

    TNotifyEvent afterKeyClick;
    TKeyPressEvent onKey;
    TSpecialKeyEvent onSpecialKey;
    TKeyStateEvent onShiftStateChange;
    TKeyStateEvent onCapsStateChange;
    TKeyStateEvent onAltGrStateChange;
    TNotifyEvent onEnterKey;
    TNotifyEvent onEscKey;
    TNotifyEvent onTabKey;

    std::vector<TExtSpeedButton*> keys;
    QPointer<TMessageNotifier> notifier;
    // Clicks and physical keys being handled, nested.
    int busy = 0;
};

namespace {

// Counts a click in progress for as long as the keyboard lives.
class TBusyScope {
public:
    // busy_ lives inside the keyboard's private data, so it is only decremented while the keyboard
    // still exists.
    TBusyScope(TKeyboard* keyboard, int& busy) : keyboard_(keyboard), busy_(busy) { ++busy_; }
    ~TBusyScope()
    {
        if (keyboard_)
            --busy_;
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    QPointer<TKeyboard> keyboard_;
    int& busy_;
};

} // namespace

void TKeyboard::TPrivate::BuildKeys()
{
    for (TExtSpeedButton* key : keys) {
        if (busy > 0) {
            // It may be the button whose click is running.
            key->hide();
            key->deleteLater();
        } else {
            // No click is running, so the button can go at once.
            delete key;
        }
    }
    keys.clear();
    const std::vector<TKeyDef>& defs = KeyboardKeys(mode);
    for (std::size_t i = 0; i < defs.size(); ++i) {
        auto* key = new TExtSpeedButton(q);
        key->setText(defs[i].normal);
        if (const TRoleOptions* role = RoleOptions(defs[i].role))
            key->setAccessibleName(QString::fromUtf8(role->accessibleName));
        key->setCheckable(IsModifier(defs[i].role));
        // The index refers to the current layout's definitions; a new layout rebuilds every
        // button, so the index always matches KeyboardKeys(mode).
        key->SetOnClick([this, i](QObject* sender) { KeyClicked(i, static_cast<TExtSpeedButton*>(sender)); });
        keys.push_back(key);
    }
    // ApplyOptions runs after RefreshCaptions, so for the listed roles the options, not the
    // blank-caption rule, decide the enabled state after a build.
    PlaceKeys();
    RefreshCaptions();
    ApplyOptions();
    RefreshIndicators();
}

void TKeyboard::TPrivate::PlaceKeys()
{
    // Surplus buttons or rectangles on either side are left as they are.
    const std::vector<QRect> rects = KeyboardGeometry(mode, q->width(), q->height(), BevelInset(*q), q->BorderWidth());
    for (std::size_t i = 0; i < keys.size() && i < rects.size(); ++i)
        keys[i]->setGeometry(rects[i]);
}

void TKeyboard::TPrivate::RefreshCaptions()
{
    const std::vector<TKeyDef>& defs = KeyboardKeys(mode);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // Only keys whose caption depends on the states are touched; a blank caption disables the
        // key.
        if (!HasStateCaptions(mode, defs[i]))
            continue;
        const QString caption = KeyCaption(mode, defs[i], shift, caps, altGr);
        keys[i]->setText(caption);
        keys[i]->setEnabled(!IsBlank(caption));
    }
}

void TKeyboard::TPrivate::RefreshIndicators()
{
    const std::vector<TKeyDef>& defs = KeyboardKeys(mode);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        bool on = false;
        // Only the Shift, Caps and Alt Gr keys have indicators; every other role is skipped.
        switch (defs[i].role) {
        case krLeftShift:
        case krRightShift:
            on = shift;
            break;
        case krCaps:
            on = caps;
            break;
        case krAltGr:
            on = altGr;
            break;
        default:
            continue;
        }
        TExtSpeedButton* key = keys[i];
        // Drawn pressed as well: the highlight alone may match the font colour.
        key->setChecked(on);
        if (on) {
            // Only ButtonText is set, so the other roles still come from the keyboard; bold is
            // used only with BoldShiftIndicator.
            QPalette palette;
            palette.setColor(QPalette::ButtonText, highlightColor);
            key->setPalette(palette);
            QFont font;
            font.setBold(options.testFlag(BoldShiftIndicator));
            key->setFont(font);
        } else {
            // Unresolved palette and font: the keyboard's again.
            key->setPalette(QPalette());
            key->setFont(QFont());
        }
    }
}

void TKeyboard::TPrivate::ApplyOptions()
{
    const std::vector<TKeyDef>& defs = KeyboardKeys(mode);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        keys[i]->SetFlat(flatKeys);
        bool hidden = false;
        if (const TRoleOptions* role = RoleOptions(defs[i].role)) {
            keys[i]->setEnabled(!options.testFlag(role->disable));
            hidden = options.testFlag(role->hide);
        }
        // Every key is made visible again unless its role's hide option is set.
        keys[i]->setVisible(!hidden);
    }
}

void TKeyboard::TPrivate::KeyClicked(std::size_t index, TExtSpeedButton* button)
{
    // Copied, and the caption and layout type read, before any handler runs, because a handler may
    // change the layout and retire this button.
    const TKeyDef key = KeyboardKeys(mode)[index];
    if (IsModifier(key.role)) {
        ModifierClicked(key.role);
        return;
    }
    const QPointer<TKeyboard> alive(q);
    // While busy, physical keys are ignored and a rebuild defers deleting buttons.
    const TBusyScope scope(q, busy);
    const bool typewriter = IsTypewriter(mode);
    const QString caption = button->text();

    Fire(afterKeyClick, static_cast<QObject*>(button));
    if (!alive)
        return;
    if (beepOnKeyPressed)
        q->Beep();
    switch (key.role) {
    case krEscape:
        // An OnEscKey handler replaces the special-key notification.
        if (onEscKey)
            Fire(onEscKey, static_cast<QObject*>(button));
        else
            Fire(onSpecialKey, static_cast<QObject*>(q), skEscape);
        break;
    case krFunction:
        // Function key 1 gives skF1, and key 3 the value two past it.
        Fire(onSpecialKey, static_cast<QObject*>(q), TSpecialKey(skF1 + key.function - 1));
        break;
    case krTab:
    case krEnter: {
        const bool tab = key.role == krTab;
        // Precedence: the OnTabKey or OnEnterKey handler, else OnSpecialKey, else a real Tab or
        // Return goes to the linked control.
        if (const TNotifyEvent& replacement = tab ? onTabKey : onEnterKey)
            Fire(replacement, static_cast<QObject*>(button));
        else if (onSpecialKey)
            Fire(onSpecialKey, static_cast<QObject*>(q), tab ? skTab : skEnter);
        else
            Deliver(tab ? Qt::Key_Tab : Qt::Key_Return, tab ? QStringLiteral("\t") : QStringLiteral("\r"));
        break;
    }
    case krBackspace:
        Fire(onSpecialKey, static_cast<QObject*>(q), skBackspace);
        // Unlike Tab and Enter, Backspace is always delivered after the special-key notification.
        if (alive)
            Deliver(Qt::Key_Backspace, QStringLiteral("\b"));
        break;
    default: {
        // The character comes from the caption read before the handlers, with the case setting and
        // the states at this moment.
        const QChar c = SentCharacter(caption, charCase, shift, caps);
        Fire(onKey, static_cast<QObject*>(q), c);
        if (alive)
            Deliver(KeyCodeOf(c), QString(c));
        break;
    }
    }
    // Every non-modifier click on a typewriter layout ends here, including Escape, function keys,
    // Tab and Enter.
    if (alive && typewriter)
        OneKeyReset();
}

void TKeyboard::TPrivate::ModifierClicked(TKeyRole role)
{
    const QPointer<TKeyboard> alive(q);
    const TBusyScope scope(q, busy);
    if (beepOnKeyPressed)
        q->Beep();
    QObject* sender = q;
    switch (role) {
    case krLeftShift:
    case krRightShift:
        // States change before any handler runs, so the handlers read the new values through
        // ShiftOn, CapsOn and AltGrOn.
        shift = !shift;
        altGr = false;
        Fire(onSpecialKey, sender, role == krLeftShift ? skLeftShift : skRightShift);
        if (alive)
            Fire(onShiftStateChange, sender, shift);
        break;
    case krCaps:
        caps = !caps;
        shift = false;
        altGr = false;
        Fire(onSpecialKey, sender, skCaps);
        if (alive)
            Fire(onCapsStateChange, sender, caps);
        if (alive)
            Fire(onShiftStateChange, sender, shift);
        break;
    case krAltGr:
        altGr = !altGr;
        shift = false;
        Fire(onSpecialKey, sender, skAltGr);
        if (alive)
            Fire(onAltGrStateChange, sender, altGr);
        if (alive)
            Fire(onShiftStateChange, sender, shift);
        break;
    default:
        break;
    }
    if (!alive)
        return;
    // Captions and indicators are refreshed once, after all handlers, and only if the keyboard
    // survived them.
    RefreshCaptions();
    RefreshIndicators();
}

void TKeyboard::TPrivate::OneKeyReset()
{
    QObject* sender = q;
    // Shift and Alt Gr are never on together, so at most one state is turned off; the refresh
    // comes before the handler so it sees the new captions.
    if (shift) {
        shift = false;
        RefreshCaptions();
        RefreshIndicators();
        Fire(onShiftStateChange, sender, false);
    } else if (altGr) {
        altGr = false;
        RefreshCaptions();
        RefreshIndicators();
        Fire(onAltGrStateChange, sender, false);
    }
}

void TKeyboard::TPrivate::Deliver(int key, const QString& text)
{
    if (!delivery || !linkedControl)
        return;
    // A control's own editor (a grid's cell editor) takes what it is typing.
    QPointer<QWidget> target = linkedControl.data();
    // When focus is inside the linked control, the focused descendant receives the key instead.
    if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && target->isAncestorOf(focus))
        target = focus;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent is synchronous; the target is held weakly so no release goes to a widget destroyed
    // while handling the press.
    QCoreApplication::sendEvent(target, &press);
    if (!target)
        return;
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void TKeyboard::TPrivate::Notify(QWidget* sender, QEvent* message, TMessageNotifierResult& handling)
{
    // Events the keyboard sends itself are not spontaneous, and while busy no physical key is
    // taken.
    if (message->type() != QEvent::KeyPress || !message->spontaneous() || busy > 0)
        return;
    // A hidden or disabled keyboard would swallow every key and click none.
    if (!q->isVisible() || !q->isEnabled() || notifier == nullptr || sender->window() != notifier->parent())
        return;
    const auto* event = static_cast<QKeyEvent*>(message);
    const TPhysicalKeyTarget target = PhysicalKeyTarget(
        mode, {event->key(), event->modifiers(), event->text(), event->isAutoRepeat(), event->nativeVirtualKey()});
    if (target.kind == TPhysicalKeyTarget::tkPass)
        return;
    // Marked handled before acting, so the chain stops and the control never sees the physical
    // key; the clicked key delivers instead.
    handling = mnHandled;
    Guarded([&] { PhysicalKey(target, sender); });
}

void TKeyboard::TPrivate::PhysicalKey(const TPhysicalKeyTarget& target, QWidget* sender)
{
    const TBusyScope scope(q, busy);
    switch (target.kind) {
    case TPhysicalKeyTarget::tkText: {
        // The enabled state of each key, in the same order as keys, goes along with the text.
        std::vector<bool> enabled;
        enabled.reserve(keys.size());
        for (const TExtSpeedButton* key : keys)
            enabled.push_back(key->isEnabled());
        ClickKey(FindKeyShowing(mode, enabled, target.text));
        break;
    }
    case TPhysicalKeyTarget::tkKey: {
        const TNotifyEvent* replacement = target.role == krTab      ? &onTabKey
                                          : target.role == krEnter  ? &onEnterKey
                                          : target.role == krEscape ? &onEscKey
                                                                    : nullptr;
        // A set Tab, Enter or Escape handler receives the widget that got the physical key as
        // sender; otherwise the matching button is clicked and runs through KeyClicked like a
        // mouse click.
        if (replacement != nullptr && *replacement)
            Fire(*replacement, static_cast<QObject*>(sender));
        else
            ClickKey(FindKeyWithRole(mode, target.role, target.function));
        break;
    }
    case TPhysicalKeyTarget::tkPass:
    case TPhysicalKeyTarget::tkNothing:
        break;
    }
}

void TKeyboard::TPrivate::ClickKey(int index)
{
    // An index of -1 or past the end clicks nothing.
    if (index >= 0 && std::size_t(index) < keys.size())
        keys[std::size_t(index)]->Click();
}

TKeyboard::TKeyboard(QWidget* parent) : TExtPanel(parent), d_(std::make_unique<TPrivate>(this))
{
    // Joins its owner form, and the notifier chain, at load completion.
    d_->notifier = new TMessageNotifier(this);
    d_->notifier->setObjectName(QStringLiteral("MessageNotifier"));
    // The lambda captures this; the destructor deletes the notifier before the private data goes.
    d_->notifier->SetNotifier([this](QWidget* sender, QEvent* message, TMessageNotifierResult& handling) {
        d_->Notify(sender, message, handling);
    });
    d_->BuildKeys();
}

TKeyboard::~TKeyboard()
{
    // Loaded may have moved the notifier to the window, where it would outlive the keyboard;
    // deleting it removes it from the chain. The pointer is null if it is already gone.
    delete d_->notifier.data();
}

TKbMode TKeyboard::KeyboardMode() const
{
    return d_->mode;
}

void TKeyboard::SetKeyboardMode(TKbMode value)
{
    // Setting the same layout keeps the buttons; a new one rebuilds them all while the states stay
    // as they were.
    if (d_->mode == value)
        return;
    d_->mode = value;
    d_->BuildKeys();
}

TEditCharCase TKeyboard::CharCase() const
{
    return d_->charCase;
}

void TKeyboard::SetCharCase(TEditCharCase value)
{
    // Affects only the next character sent; no caption changes.
    d_->charCase = value;
}

QColor TKeyboard::HighlightColor() const
{
    return d_->highlightColor;
}

void TKeyboard::SetHighlightColor(const QColor& value)
{
    if (d_->highlightColor == value)
        return;
    d_->highlightColor = value;
    d_->RefreshIndicators();
}

bool TKeyboard::BeepOnKeyPressed() const
{
    return d_->beepOnKeyPressed;
}

void TKeyboard::SetBeepOnKeyPressed(bool value)
{
    d_->beepOnKeyPressed = value;
}

bool TKeyboard::FlatKeys() const
{
    return d_->flatKeys;
}

void TKeyboard::SetFlatKeys(bool value)
{
    if (d_->flatKeys == value)
        return;
    d_->flatKeys = value;
    d_->ApplyOptions();
}

QWidget* TKeyboard::LinkedControl() const
{
    return d_->linkedControl;
}

void TKeyboard::SetLinkedControl(QWidget* control)
{
    d_->linkedControl = control;
}

TOptionItems TKeyboard::Options() const
{
    return d_->options;
}

void TKeyboard::SetOptions(TOptionItems value)
{
    if (d_->options == value)
        return;
    d_->options = value;
    // Options change enabled and visible keys as well as the indicator font.
    d_->ApplyOptions();
    d_->RefreshIndicators();
}

bool TKeyboard::Delivery() const
{
    return d_->delivery;
}

void TKeyboard::SetDelivery(bool value)
{
    d_->delivery = value;
}

bool TKeyboard::ShiftOn() const
{
    return d_->shift;
}

bool TKeyboard::CapsOn() const
{
    return d_->caps;
}

bool TKeyboard::AltGrOn() const
{
    return d_->altGr;
}

const std::vector<TExtSpeedButton*>& TKeyboard::Keys() const
{
    return d_->keys;
}

const TNotifyEvent& TKeyboard::AfterKeyClick() const
{
    return d_->afterKeyClick;
}

void TKeyboard::SetAfterKeyClick(TNotifyEvent handler)
{
    d_->afterKeyClick = std::move(handler);
}

const TKeyPressEvent& TKeyboard::OnKey() const
{
    return d_->onKey;
}

void TKeyboard::SetOnKey(TKeyPressEvent handler)
{
    d_->onKey = std::move(handler);
}

const TSpecialKeyEvent& TKeyboard::OnSpecialKey() const
{
    return d_->onSpecialKey;
}

void TKeyboard::SetOnSpecialKey(TSpecialKeyEvent handler)
{
    d_->onSpecialKey = std::move(handler);
}

const TKeyStateEvent& TKeyboard::OnShiftStateChange() const
{
    return d_->onShiftStateChange;
}

void TKeyboard::SetOnShiftStateChange(TKeyStateEvent handler)
{
    d_->onShiftStateChange = std::move(handler);
}

const TKeyStateEvent& TKeyboard::OnCapsStateChange() const
{
    return d_->onCapsStateChange;
}

void TKeyboard::SetOnCapsStateChange(TKeyStateEvent handler)
{
    d_->onCapsStateChange = std::move(handler);
}

const TKeyStateEvent& TKeyboard::OnAltGrStateChange() const
{
    return d_->onAltGrStateChange;
}

void TKeyboard::SetOnAltGrStateChange(TKeyStateEvent handler)
{
    d_->onAltGrStateChange = std::move(handler);
}

const TNotifyEvent& TKeyboard::OnEnterKey() const
{
    return d_->onEnterKey;
}

void TKeyboard::SetOnEnterKey(TNotifyEvent handler)
{
    d_->onEnterKey = std::move(handler);
}

const TNotifyEvent& TKeyboard::OnEscKey() const
{
    return d_->onEscKey;
}

void TKeyboard::SetOnEscKey(TNotifyEvent handler)
{
    d_->onEscKey = std::move(handler);
}

const TNotifyEvent& TKeyboard::OnTabKey() const
{
    return d_->onTabKey;
}

void TKeyboard::SetOnTabKey(TNotifyEvent handler)
{
    d_->onTabKey = std::move(handler);
}

void TKeyboard::Loaded()
{
    TExtPanel::Loaded();
    if (TMessageNotifier* notifier = d_->notifier) {
        // Parented to the window, the notifier takes part while that form is active, and Notify
        // matches the sender's window against it.
        notifier->setParent(window());
        notifier->Loaded();
    }
}

void TKeyboard::Beep()
{
    QApplication::beep();
}

void TKeyboard::resizeEvent(QResizeEvent* event)
{
    TExtPanel::resizeEvent(event);
    // Keys follow the panel's new size.
    d_->PlaceKeys();
}

bool TKeyboard::event(QEvent* event)
{
    // Bevels and border move the keys.
    if (event->type() == QEvent::ContentsRectChange)
        d_->PlaceKeys();
    return TExtPanel::event(event);
}
