/*
 * Drives the on-screen keyboard with mouse clicks on its keys and checks what reaches the linked
 * control and which handlers fire, in what order. The KeyboardOnForm fixture provides keyboard_ on
 * form_ with a linked edit_, and Click picks a key by caption or by role. Shift and Alt Gr last
 * one key while Caps lasts until it is clicked again. A key click runs AfterKeyClick, then OnKey,
 * then delivery, then the state events. Other tests cover Tab and Enter precedence, rebuilding on
 * a mode change, options that disable or hide keys, how active modifiers are drawn, and handlers
 * that change the mode or destroy the keyboard in the middle of a click.
 */
#include "tests/keyboard/control/KeyboardFixture.h"

#include "framework/widgets/MsgProc.h"
#include "keyboard/control/KeyboardGeometry.h"

#include <QApplication>
#include <QPointer>
#include <QTableWidget>

#include <memory>

namespace {

using Strings = std::vector<std::string>;

TEST_F(KeyboardOnForm, ClicksTypeIntoTheLinkedLineEdit)
{
    // Left Shift makes the next key upper case, so "H" is typed and Shift ends. Space, "x" and
    // then Backspace leave "Hola " before "ñ" is added.
    Click(krLeftShift);
    Click(QStringLiteral("H"));
    for (const char* caption : {"o", "l", "a"})
        Click(QString::fromUtf8(caption));
    Click(krSpace);
    Click(QStringLiteral("x"));
    Click(krBackspace);
    Click(QStringLiteral("ñ"));
    EXPECT_EQ(edit_->text(), QStringLiteral("Hola ñ"));
}

TEST_F(KeyboardOnForm, ShiftLastsOneKeyAndCapsUntilClickedAgain)
{
    // Shift ends after "A", so the next "a" is lower case. Caps stays on across "B" and "C" until
    // it is clicked again, which gives "AaBCd".
    Click(krRightShift);
    EXPECT_TRUE(keyboard_->ShiftOn());
    Click(QStringLiteral("A"));
    EXPECT_FALSE(keyboard_->ShiftOn());
    Click(QStringLiteral("a"));
    Click(krCaps);
    Click(QStringLiteral("B"));
    Click(QStringLiteral("C"));
    EXPECT_TRUE(keyboard_->CapsOn());
    Click(krCaps);
    Click(QStringLiteral("d"));
    EXPECT_EQ(edit_->text(), QStringLiteral("AaBCd"));
}

TEST_F(KeyboardOnForm, CapsAndShiftTogetherShowAndSendLowerCaseForOneKey)
{
    // With Caps and Shift both on, the letter keys show lower case, so this key is found by "q"
    // and sends "q". Shift then ends, and Caps alone shows "Q" again.
    Click(krCaps);
    Click(krLeftShift);
    ASSERT_NE(KeyShowing(*keyboard_, QStringLiteral("q")), nullptr);
    Click(QStringLiteral("q"));
    EXPECT_EQ(edit_->text(), QStringLiteral("q"));
    EXPECT_FALSE(keyboard_->ShiftOn());
    EXPECT_NE(KeyShowing(*keyboard_, QStringLiteral("Q")), nullptr) << "Caps alone shows upper case again";
}

TEST_F(KeyboardOnForm, AltGrDisablesKeysWithoutAnAltGrCaptionAndLastsOneKey)
{
    Click(krAltGr);
    // FindKeyShowing searches the alphanumeric layout with every key counted as enabled. It
    // therefore finds the "a" key by its normal caption even though Alt Gr has blanked and
    // disabled it.
    TExtSpeedButton* a = keyboard_->Keys()[std::size_t(FindKeyShowing(kbmAlphaNumeric,
        std::vector<bool>(keyboard_->Keys().size(), true), QStringLiteral("a")))];
    EXPECT_EQ(a->text(), QString());
    EXPECT_FALSE(a->isEnabled());
    QTest::mouseClick(a, Qt::LeftButton);
    EXPECT_EQ(edit_->text(), QString()) << "a disabled key ignores clicks";
    // The key captioned "3" shows "#" with Alt Gr.
    Click(QStringLiteral("#"));
    // "#" used up Alt Gr, so the "3" key sends its own caption and every key is enabled again,
    // which gives "#3".
    Click(QStringLiteral("3"));
    EXPECT_EQ(edit_->text(), QStringLiteral("#3"));
    EXPECT_FALSE(keyboard_->AltGrOn());
    EXPECT_TRUE(a->isEnabled());
}

TEST_F(KeyboardOnForm, TheDoubledAmpersandKeySendsOneAmpersandAndTheEuroIsTyped)
{
    Click(krLeftShift);
    // With Shift on, this key's caption is "&&", which a button shows as one ampersand, and
    // clicking it sends a single "&". Alt Gr then lets the euro key be found, which gives "&€".
    Click(QStringLiteral("&&"));
    Click(krAltGr);
    Click(QString(QChar(0x20AC)));
    EXPECT_EQ(edit_->text(), QStringLiteral("&") + QChar(0x20AC));
}

TEST_F(KeyboardOnForm, CharCaseForcesTheCaseByAsciiRulesOnly)
{
    // ecUpperCase and ecLowerCase change ASCII letters only. "a" becomes "A" while "ñ" stays as it
    // is, and under ecLowerCase with Caps on "B" becomes "b" while "Ñ" stays, which gives "AñbÑ".
    keyboard_->SetCharCase(ecUpperCase);
    Click(QStringLiteral("a"));
    Click(QStringLiteral("ñ"));
    keyboard_->SetCharCase(ecLowerCase);
    Click(krCaps);
    Click(QStringLiteral("B"));
    Click(QStringLiteral("Ñ"));
    EXPECT_EQ(edit_->text(), QStringLiteral("AñbÑ"));
}

TEST_F(KeyboardOnForm, ModifierClicksChangeTheStatesAndFireTheirEventsInOrder)
{
    // Each case clicks its before keys to set the starting state, then clicks one modifier and
    // checks the events of that click and the states it leaves. For example, Shift turns Alt Gr
    // off without firing an altgr event.
    struct Case {
        const char* name;
        std::vector<TKeyRole> before; // clicked first, events not recorded
        TKeyRole clicked;
        Strings events;
        bool shift, caps, altGr;      // after the click
    };
    const Case cases[] = {
        {"left Shift on", {}, krLeftShift, {"special 2", "shift 1"}, true, false, false},
        {"right Shift off again", {krRightShift}, krRightShift, {"special 3", "shift 0"}, false, false, false},
        {"Shift turns Alt Gr off without its event", {krAltGr}, krLeftShift, {"special 2", "shift 1"}, true, false, false},
        {"Caps on turns Shift off", {krLeftShift}, krCaps, {"special 1", "caps 1", "shift 0"}, false, true, false},
        {"Caps turns Alt Gr off", {krAltGr}, krCaps, {"special 1", "caps 1", "shift 0"}, false, true, false},
        {"Caps off", {krCaps}, krCaps, {"special 1", "caps 0", "shift 0"}, false, false, false},
        {"Alt Gr on turns Shift off", {krLeftShift}, krAltGr, {"special 4", "altgr 1", "shift 0"}, false, false, true},
        {"Alt Gr keeps Caps", {krCaps}, krAltGr, {"special 4", "altgr 1", "shift 0"}, false, true, true},
        {"Alt Gr off", {krAltGr}, krAltGr, {"special 4", "altgr 0", "shift 0"}, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new keyboard for each case stops states from carrying over between cases. It copies
        // the fixture keyboard's geometry so the keys are laid out at the same size.
        TKeyboard keyboard(&form_);
        keyboard.setGeometry(keyboard_->geometry());
        keyboard.show();
        for (const TKeyRole role : c.before)
            QTest::mouseClick(KeyWithRole(keyboard, role), Qt::LeftButton);
        Strings events;
        // The handlers are set only after the before clicks, so only the checked click's events
        // are recorded. Every special event must give the keyboard itself as sender.
        keyboard.SetOnSpecialKey([&](QObject* sender, TSpecialKey key) {
            EXPECT_EQ(sender, &keyboard);
            events.push_back("special " + std::to_string(key));
        });
        keyboard.SetOnShiftStateChange([&](QObject*, bool on) { events.push_back("shift " + std::to_string(on)); });
        keyboard.SetOnCapsStateChange([&](QObject*, bool on) { events.push_back("caps " + std::to_string(on)); });
        keyboard.SetOnAltGrStateChange([&](QObject*, bool on) { events.push_back("altgr " + std::to_string(on)); });
        bool afterKeyClick = false;
        keyboard.SetAfterKeyClick([&](QObject*) { afterKeyClick = true; });
        QTest::mouseClick(KeyWithRole(keyboard, c.clicked), Qt::LeftButton);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(keyboard.ShiftOn(), c.shift);
        EXPECT_EQ(keyboard.CapsOn(), c.caps);
        EXPECT_EQ(keyboard.AltGrOn(), c.altGr);
        EXPECT_FALSE(afterKeyClick) << "modifiers do not call AfterKeyClick";
    }
}

TEST_F(KeyboardOnForm, CaptionsAreRefreshedAfterTheStateEvents)
{
    QString seen;
    // The key at index 16 shows "w", and "W" with Shift. Reading it inside the Shift handler shows
    // that captions are refreshed only after that handler returns.
    keyboard_->SetOnShiftStateChange([&](QObject*, bool) { seen = keyboard_->Keys()[16]->text(); });
    Click(krLeftShift);
    EXPECT_EQ(seen, QStringLiteral("w")) << "the handler runs before the refresh";
    EXPECT_EQ(keyboard_->Keys()[16]->text(), QStringLiteral("W"));
}

TEST_F(KeyboardOnForm, AKeyClickCallsAfterKeyClickThenOnKeyThenDeliversThenEndsShift)
{
    RecordEvents();
    QObject* afterSender = nullptr;
    keyboard_->SetAfterKeyClick([&](QObject* sender) {
        afterSender = sender;
        events_.push_back("after, edit holds '" + edit_->text().toStdString() + "'");
    });
    Click(krLeftShift);
    events_.clear();
    // Shift is on, so the key is found by "Z". Its click calls AfterKeyClick with the button as
    // sender while the edit is still empty. OnKey then records "key Z", "Z" reaches the edit, and
    // Shift ends with "shift 0".
    TExtSpeedButton* z = KeyShowing(*keyboard_, QStringLiteral("Z"));
    QTest::mouseClick(z, Qt::LeftButton);
    EXPECT_EQ(afterSender, z);
    EXPECT_EQ(events_, (Strings{"after, edit holds ''", "key Z", "shift 0"}));
    EXPECT_EQ(edit_->text(), QStringLiteral("Z"));
}

TEST_F(KeyboardOnForm, AltGrEndsAfterOneKeyWithItsEvent)
{
    Click(krAltGr);
    RecordEvents();
    // "@" is an Alt Gr caption. OnKey fires first, and then Alt Gr ends with its own event.
    Click(QStringLiteral("@"));
    EXPECT_EQ(events_, (Strings{"key @", "altgr 0"}));
}

TEST_F(KeyboardOnForm, TabAndEnterGoToTheirEventThenOnSpecialKeyThenTheLinkedControl)
{
    // Each row says whether a Tab or Enter replacement handler and an OnSpecialKey handler are
    // set. A replacement takes the key by itself. OnSpecialKey alone receives it as special 0 for
    // Tab or special 5 for Enter. The key reaches the edit only when neither handler is set.
    struct Case {
        TKeyRole role;
        bool replacement;
        bool special;
        Strings events;
        bool delivered;
    };
    const Case cases[] = {
        {krTab, true, true, {"replacement"}, false},
        {krTab, false, true, {"special 0"}, false},
        {krTab, false, false, {}, true},
        {krEnter, true, true, {"replacement"}, false},
        {krEnter, false, true, {"special 5"}, false},
        {krEnter, false, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.role) + " replacement " + std::to_string(c.replacement) + " special " +
                     std::to_string(c.special));
        Strings events;
        QObject* sender = nullptr;
        const TNotifyEvent replacement = [&](QObject* s) { sender = s; events.push_back("replacement"); };
        // An empty TNotifyEvent clears any handler that an earlier row left set.
        keyboard_->SetOnTabKey(c.replacement && c.role == krTab ? replacement : TNotifyEvent());
        keyboard_->SetOnEnterKey(c.replacement && c.role == krEnter ? replacement : TNotifyEvent());
        keyboard_->SetOnSpecialKey(c.special ? TSpecialKeyEvent([&](QObject*, TSpecialKey key) {
                                                   events.push_back("special " + std::to_string(key));
                                               })
                                             : TSpecialKeyEvent());
        // What reaches the edit: Tab and Enter keys, seen by a filter.
        int received = 0;
        // Counts presses of the checked key that reach the edit. Returning false lets the edit
        // still handle each press.
        struct TCounter : QObject {
            int* count;
            int key;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == key)
                    ++*count;
                return false;
            }
        } counter;
        counter.count = &received;
        counter.key = c.role == krTab ? Qt::Key_Tab : Qt::Key_Return;
        edit_->installEventFilter(&counter);
        Click(c.role);
        edit_->removeEventFilter(&counter);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(received, c.delivered ? 1 : 0);
        if (c.replacement) {
            EXPECT_EQ(sender, KeyWithRole(*keyboard_, c.role)) << "the replacement's sender is the button";
        }
    }
}

TEST_F(KeyboardOnForm, TabDeliveredToTheLinkedEditMovesTheFocusOn)
{
    // With no handlers set, the Tab is delivered to the edit, and the focus moves on to other_.
    Activate();
    Click(krTab);
    EXPECT_TRUE(other_->hasFocus());
}

TEST_F(KeyboardOnForm, BackspaceWithOnSpecialKeyStillEditsTheLinkedControlOnce)
{
    edit_->setText(QStringLiteral("abc"));
    RecordEvents();
    // Backspace fires OnSpecialKey as "special 6" but, unlike Tab and Enter, it is still delivered
    // once, so "abc" becomes "ab".
    Click(krBackspace);
    EXPECT_EQ(events_, Strings{"special 6"});
    EXPECT_EQ(edit_->text(), QStringLiteral("ab"));
}

TEST_F(KeyboardOnForm, FunctionRowKeysReportTheirKeyAndSendNothing)
{
    keyboard_->SetKeyboardMode(kbmAlphaNumericFunction);
    edit_->setText(QStringLiteral("x"));
    RecordEvents();
    // F5 reports "special 12" and Esc reports "special 7", and neither sends anything to the edit.
    // Once OnEscKey is set, the second Esc goes to that handler, with the button as sender, and
    // adds no special event.
    Click(krFunction, 5);
    Click(krEscape);
    QObject* escSender = nullptr;
    keyboard_->SetOnEscKey([&](QObject* sender) { escSender = sender; });
    Click(krEscape);
    EXPECT_EQ(events_, (Strings{"special 12", "special 7"}));
    EXPECT_EQ(escSender, KeyWithRole(*keyboard_, krEscape));
    EXPECT_EQ(edit_->text(), QStringLiteral("x"));
}

TEST_F(KeyboardOnForm, AFunctionKeyAlsoEndsShift)
{
    keyboard_->SetKeyboardMode(kbmAlphaNumericFunction);
    // A function key counts as a key for Shift, which ends after it.
    Click(krLeftShift);
    Click(krFunction, 1);
    EXPECT_FALSE(keyboard_->ShiftOn());
}

TEST_F(KeyboardOnForm, WithDeliveryOffNothingReachesTheControlButOnKeyStillFires)
{
    // With delivery off, clicks still fire OnKey and OnSpecialKey, but the edit stays empty.
    keyboard_->SetDelivery(false);
    RecordEvents();
    Click(QStringLiteral("a"));
    Click(krBackspace);
    EXPECT_EQ(edit_->text(), QString());
    EXPECT_EQ(events_, (Strings{"key a", "special 6"}));
}

TEST_F(KeyboardOnForm, TypesIntoAGridCellThroughItsEditorAndEnterStoresIt)
{
    Activate();
    auto* grid = new QTableWidget(2, 2, &form_);
    grid->setGeometry(4, 4, 300, 30);
    grid->show();
    // The grid's current cell is row 1, column 1, and the grid is the linked control. The clicks
    // type into that cell's editor, and Enter stores "ok" as a new item.
    grid->setCurrentCell(1, 1);
    grid->setFocus();
    keyboard_->SetLinkedControl(grid);
    Click(QStringLiteral("o"));
    Click(QStringLiteral("k"));
    Click(krEnter);
    // The item delegate commits on its next turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->item(1, 1) != nullptr; }));
    ASSERT_NE(grid->item(1, 1), nullptr);
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("ok"));
}

TEST_F(KeyboardOnForm, TheLinkedControlIsClearedWhenDestroyed)
{
    RecordEvents();
    // Deleting the linked edit clears the link. The next click has no control to reach but still
    // fires OnKey.
    delete edit_;
    EXPECT_EQ(keyboard_->LinkedControl(), nullptr);
    Click(QStringLiteral("a"));
    EXPECT_EQ(events_, Strings{"key a"});
}

TEST_F(KeyboardOnForm, ChangingTheModeInAHandlerDuringAClickKeepsTheClickedKeyAlive)
{
    // The key is found by caption before Shift is clicked. The QPointer shows when the key is
    // really destroyed.
    QPointer<TExtSpeedButton> clicked = KeyShowing(*keyboard_, QStringLiteral("a"));
    bool aliveInOnKey = false;
    keyboard_->SetOnKey([&](QObject*, QChar) {
        aliveInOnKey = !clicked.isNull();
        keyboard_->SetKeyboardMode(kbmNumeric);
    });
    // AfterKeyClick runs first and switches to the calculator, then OnKey switches to the numeric
    // layout, where the keyboard ends with 12 keys. The clicked key belongs to neither layout and
    // is hidden, yet it is kept until its click ends, types the "A" it showed and ends Shift.
    keyboard_->SetAfterKeyClick([this](QObject*) { keyboard_->SetKeyboardMode(kbmCalculator); });
    Click(krLeftShift);
    QTest::mouseClick(clicked, Qt::LeftButton);
    EXPECT_TRUE(aliveInOnKey) << "the clicked key outlives the layout it belonged to until its click ends";
    EXPECT_FALSE(clicked->isVisible());
    EXPECT_EQ(keyboard_->KeyboardMode(), kbmNumeric);
    EXPECT_EQ(keyboard_->Keys().size(), 12u);
    EXPECT_EQ(edit_->text(), QStringLiteral("A")) << "the click goes on with the caption it had";
    EXPECT_FALSE(keyboard_->ShiftOn()) << "a typewriter key was clicked: Shift lasted that key";
    // The old key is freed by deferred deletion, so flushing DeferredDelete events is what
    // destroys it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(clicked.isNull()) << "the old key is gone once the click is over";
}

TEST_F(KeyboardOnForm, AHandlerMayDestroyTheKeyboard)
{
    QPointer<TKeyboard> keyboard = keyboard_;
    // Deleting the keyboard from OnKey stops the click before delivery, so the edit stays empty.
    // keyboard_ is set to null because it no longer points at a live keyboard.
    keyboard_->SetOnKey([this](QObject*, QChar) { delete keyboard_; });
    Click(QStringLiteral("a"));
    EXPECT_TRUE(keyboard.isNull());
    EXPECT_EQ(edit_->text(), QString());
    keyboard_ = nullptr;
}

TEST_F(KeyboardOnForm, ChangingTheModeRebuildsTheKeysAndKeepsStatesLooksAndOptions)
{
    // The flat look, an option and the Caps state are set before any mode change, and each rebuild
    // must carry them over to the new keys.
    keyboard_->SetFlatKeys(false);
    keyboard_->SetOptions(DisableBackspace);
    Click(krCaps);
    const struct {
        TKbMode mode;
        std::size_t keys;
    } modes[] = {{kbmCalculator, 17}, {kbmNumeric, 12}, {kbmAlphaNumericFunction, 69}, {kbmAlphaNumeric, 56}};
    for (const auto& m : modes) {
        keyboard_->SetKeyboardMode(m.mode);
        ASSERT_EQ(keyboard_->Keys().size(), m.keys);
        EXPECT_TRUE(keyboard_->CapsOn());
        // Each key's rectangle must match what KeyboardGeometry computes for this mode at the
        // keyboard's 692 by 300 size.
        const std::vector<QRect> rects = KeyboardGeometry(m.mode, 692, 300, 1, 0);
        for (std::size_t i = 0; i < m.keys; ++i) {
            EXPECT_EQ(keyboard_->Keys()[i]->geometry(), rects[i]) << "mode " << m.mode << " key " << i;
            EXPECT_FALSE(keyboard_->Keys()[i]->Flat());
            EXPECT_TRUE(keyboard_->Keys()[i]->isVisible());
        }
        EXPECT_FALSE(KeyWithRole(*keyboard_, krBackspace)->isEnabled());
    }
    EXPECT_NE(KeyShowing(*keyboard_, QStringLiteral("Q")), nullptr) << "captions follow Caps after a rebuild";
}

TEST_F(KeyboardOnForm, KeysFollowResizesBevelsAndBorder)
{
    // After a resize to 500 by 160, a lowered inner bevel and a border width of 3, each key must
    // sit where KeyboardGeometry places it for those values.
    keyboard_->resize(500, 160);
    keyboard_->SetBevelInner(bvLowered);
    keyboard_->SetBorderWidth(3);
    const std::vector<QRect> rects = KeyboardGeometry(kbmAlphaNumeric, 500, 160, 2, 3);
    for (std::size_t i = 0; i < rects.size(); ++i)
        EXPECT_EQ(keyboard_->Keys()[i]->geometry(), rects[i]) << "key " << i;
}

TEST_F(KeyboardOnForm, DisableAndHideOptionsActOnTheirKeysAndComeBackWhenCleared)
{
    keyboard_->SetKeyboardMode(kbmAlphaNumericFunction);
    const struct {
        TKeyRole role;
        TOptionItem disable;
        TOptionItem hide;
    } cases[] = {
        {krTab, DisableTab, HideTab},
        {krCaps, DisableCaps, HideCaps},
        {krAltGr, DisableAltGr, HideAltGr},
        {krLeftShift, DisableLeftShift, HideLeftShift},
        {krRightShift, DisableRightShift, HideRightShift},
        {krSpace, DisableSpace, HideSpace},
        {krEnter, DisableEnter, HideEnter},
        {krBackspace, DisableBackspace, HideBackspace},
        {krEscape, DisableEscape, HideEscape},
    };
    for (const auto& c : cases) {
        // For each role, the Disable option leaves the key visible but disabled, and the Hide
        // option leaves it enabled but hidden. Empty options show it again.
        TExtSpeedButton* key = KeyWithRole(*keyboard_, c.role);
        keyboard_->SetOptions(c.disable);
        EXPECT_FALSE(key->isEnabled()) << c.role;
        EXPECT_TRUE(key->isVisible()) << c.role;
        keyboard_->SetOptions(c.hide);
        EXPECT_TRUE(key->isEnabled()) << c.role;
        EXPECT_FALSE(key->isVisible()) << c.role;
        keyboard_->SetOptions({});
        EXPECT_TRUE(key->isVisible()) << c.role;
    }
    // A disabled Space ignores the click, so nothing is typed and no event is fired.
    keyboard_->SetOptions(DisableSpace);
    RecordEvents();
    Click(krSpace);
    EXPECT_EQ(edit_->text(), QString());
    EXPECT_TRUE(events_.empty());
}

TEST_F(KeyboardOnForm, ActiveModifiersAreDrawnPressedInTheHighlightColourAndBoldOnRequest)
{
    const QColor normal = keyboard_->palette().color(QPalette::ButtonText);
    // Left and right Shift share one state. A left Shift click checks both keys and paints both in
    // the highlight colour, while Caps stays unchecked in the keyboard's button text colour.
    keyboard_->SetHighlightColor(Qt::red);
    TExtSpeedButton* left = KeyWithRole(*keyboard_, krLeftShift);
    TExtSpeedButton* right = KeyWithRole(*keyboard_, krRightShift);
    TExtSpeedButton* caps = KeyWithRole(*keyboard_, krCaps);
    Click(krLeftShift);
    for (TExtSpeedButton* key : {left, right}) {
        EXPECT_TRUE(key->isChecked());
        EXPECT_EQ(key->palette().color(QPalette::ButtonText), QColor(Qt::red));
        EXPECT_FALSE(key->font().bold());
    }
    EXPECT_FALSE(caps->isChecked());
    EXPECT_EQ(caps->palette().color(QPalette::ButtonText), normal);
    // BoldShiftIndicator turns the active Shift bold at once. When Caps goes on, Shift goes off,
    // and the Shift keys return to the keyboard's own colour and font.
    keyboard_->SetOptions(BoldShiftIndicator);
    EXPECT_TRUE(left->font().bold());
    Click(krCaps);
    EXPECT_TRUE(caps->font().bold());
    EXPECT_EQ(caps->palette().color(QPalette::ButtonText), QColor(Qt::red));
    for (TExtSpeedButton* key : {left, right}) {
        EXPECT_FALSE(key->isChecked());
        EXPECT_EQ(key->palette().color(QPalette::ButtonText), normal) << "the keyboard's colour again";
        EXPECT_EQ(key->font(), keyboard_->font()) << "the keyboard's font again";
    }
}

TEST_F(KeyboardOnForm, FlatKeysIsPassedToEveryKey)
{
    // Keys are flat by default, and turning FlatKeys off reaches every key.
    EXPECT_TRUE(keyboard_->FlatKeys());
    EXPECT_TRUE(keyboard_->Keys().front()->Flat());
    keyboard_->SetFlatKeys(false);
    for (TExtSpeedButton* key : keyboard_->Keys())
        EXPECT_FALSE(key->Flat());
}

TEST_F(KeyboardOnForm, KeysHaveSpanishAccessibleNamesAndTakeNoFocus)
{
    // The accessible names are in Spanish. Keys take no focus, so a click leaves the focus on the
    // control being typed into.
    EXPECT_EQ(KeyWithRole(*keyboard_, krBackspace)->accessibleName(), QStringLiteral("Retroceso"));
    EXPECT_EQ(KeyWithRole(*keyboard_, krCaps)->accessibleName(), QStringLiteral("Bloq Mayús"));
    EXPECT_EQ(KeyWithRole(*keyboard_, krEnter)->accessibleName(), QStringLiteral("Intro"));
    for (TExtSpeedButton* key : keyboard_->Keys())
        EXPECT_EQ(key->focusPolicy(), Qt::NoFocus);
}

TEST_F(KeyboardOnForm, TheNotifierIsNamedAndBelongsToTheFormTheKeyboardWasLoadedOn)
{
    // Loading the keyboard leaves a TMessageNotifier named "MessageNotifier" under form_, with
    // AllForms off. Deleting the keyboard deletes this notifier too.
    auto* notifier = form_.findChild<TMessageNotifier*>(QStringLiteral("MessageNotifier"));
    ASSERT_NE(notifier, nullptr);
    EXPECT_FALSE(notifier->AllForms());
    QPointer<TMessageNotifier> watch = notifier;
    delete keyboard_;
    keyboard_ = nullptr;
    EXPECT_TRUE(watch.isNull()) << "destroying the keyboard releases its notifier";
}

// Counts beeps instead of sounding them.
class TBeepCountingKeyboard : public TKeyboard {
public:
    using TKeyboard::TKeyboard;
    int beeps = 0;

protected:
    void Beep() override { ++beeps; }
};

TEST(KeyboardBeep, BeepOnKeyPressedBeepsOnceForEveryKeyAndModifierClick)
{
    // Beep is called only while BeepOnKeyPressed is on, and then once per click, the Shift
    // modifier included. The three clicks after it is turned on therefore give 3.
    TBeepCountingKeyboard keyboard;
    keyboard.resize(692, 300);
    keyboard.show();
    QTest::mouseClick(KeyWithRole(keyboard, krLeftShift), Qt::LeftButton);
    QTest::mouseClick(KeyShowing(keyboard, QStringLiteral("A")), Qt::LeftButton);
    EXPECT_EQ(keyboard.beeps, 0);
    keyboard.SetBeepOnKeyPressed(true);
    QTest::mouseClick(KeyWithRole(keyboard, krLeftShift), Qt::LeftButton);
    QTest::mouseClick(KeyShowing(keyboard, QStringLiteral("A")), Qt::LeftButton);
    QTest::mouseClick(KeyWithRole(keyboard, krBackspace), Qt::LeftButton);
    EXPECT_EQ(keyboard.beeps, 3);
}

} // namespace
