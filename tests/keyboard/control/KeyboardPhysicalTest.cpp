// The physical keyboard, driven with QTest's key events, which arrive as
// spontaneous events the way the window system's do.
#include "tests/keyboard/control/KeyboardFixture.h"

#include <QApplication>

namespace {

using Strings = std::vector<std::string>;

// One key press and release with an explicit text and auto-repeat flag.
void Press(QWidget* widget, int key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
           bool autoRepeat = false)
{
    // Sends the press and then the release, both carrying the same explicit text and auto-repeat
    // flag. This lets a test give a key code the text the AltGr, dead-key and Shift tests need,
    // such as "#" or "A".
    QTest::simulateEvent(widget, true, key, modifiers, text, autoRepeat);
    QTest::simulateEvent(widget, false, key, modifiers, text, autoRepeat);
}

TEST_F(KeyboardOnForm, PhysicalTypingGoesThroughTheOnScreenKeys)
{
    Activate();
    RecordEvents();
    // keyClicks sends one press and release per character. The edit ends with each character
    // exactly once and each is recorded as a key event, so the keyboard took every physical press
    // and typed it through its on-screen key.
    QTest::keyClicks(edit_, QStringLiteral("hola 12"));
    EXPECT_EQ(edit_->text(), QStringLiteral("hola 12"));
    EXPECT_EQ(events_, (Strings{"key h", "key o", "key l", "key a", "key  ", "key 1", "key 2"}))
        << "every key was clicked once on the keyboard, none reached the edit twice";
}

TEST_F(KeyboardOnForm, PhysicalKeysReachTheLinkedControlNotTheFocusedOne)
{
    Activate();
    other_->setFocus();
    // The keys are sent to other_, which has the focus, yet the text appears in edit_, the linked
    // control, and other_ stays empty.
    QTest::keyClicks(other_, QStringLiteral("ab"));
    EXPECT_EQ(other_->text(), QString());
    EXPECT_EQ(edit_->text(), QStringLiteral("ab"));
}

TEST_F(KeyboardOnForm, PhysicalShiftTogglesTheOnScreenShiftAndTwiceLeavesItOff)
{
    Activate();
    QTest::keyClick(edit_, Qt::Key_Shift);
    EXPECT_TRUE(keyboard_->ShiftOn());
    // Each physical Shift click acts as one click on the on-screen Shift, so a second click turns
    // it off again.
    QTest::keyClick(edit_, Qt::Key_Shift);
    EXPECT_FALSE(keyboard_->ShiftOn());
}

TEST_F(KeyboardOnForm, AHeldPhysicalShiftDoesNotToggleAtTheRepeatRate)
{
    Activate();
    // Only the first press, which has no auto-repeat, toggles Shift on. The five repeats carry
    // autoRepeat true and are ignored, and the release toggles nothing, so Shift ends on.
    QTest::simulateEvent(edit_, true, Qt::Key_Shift, Qt::NoModifier, QString(), false);
    for (int i = 0; i < 5; ++i)
        QTest::simulateEvent(edit_, true, Qt::Key_Shift, Qt::ShiftModifier, QString(), true);
    QTest::simulateEvent(edit_, false, Qt::Key_Shift, Qt::ShiftModifier, QString(), false);
    EXPECT_TRUE(keyboard_->ShiftOn());
}

TEST_F(KeyboardOnForm, WithPhysicalShiftHeldOnlyTheFirstLetterIsUpperCase)
{
    Activate();
    // QTest presses Shift before each shifted letter, as a hand would once.
    QTest::simulateEvent(edit_, true, Qt::Key_Shift, Qt::NoModifier, QString(), false);
    // The press above turned on-screen Shift on, and it lasts one key. "A" is typed upper case,
    // while "B" goes out as the lower-case caption "b" despite its Shift modifier and text.
    Press(edit_, Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier);
    Press(edit_, Qt::Key_B, QStringLiteral("B"), Qt::ShiftModifier);
    QTest::simulateEvent(edit_, false, Qt::Key_Shift, Qt::ShiftModifier, QString(), false);
    EXPECT_EQ(edit_->text(), QStringLiteral("Ab"));
}

TEST_F(KeyboardOnForm, PhysicalRightShiftClicksTheRightShiftKey)
{
    Activate();
    RecordEvents();
    // A press built by hand, carrying 0xffe2 as its native virtual key, which the physical key map
    // reads as right Shift. It is marked spontaneous and sent through notify, so it takes the same
    // route as a window-system event.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier, 0x3e, 0xffe2, 0);
    QSpontaneKeyEvent::setSpontaneous(&press);
    qApp->notify(edit_, &press);
    // This is the same pair a click on the on-screen right Shift fires, as the modifier cases in
    // KeyboardTest list it.
    EXPECT_EQ(events_, (Strings{"special 3", "shift 1"}));
}

TEST_F(KeyboardOnForm, PhysicalAltGrThenADigitTypesItsAltGrCaption)
{
    Activate();
    // Alt Gr turns the on-screen Alt Gr on, and "#" is then matched to the key whose Alt Gr
    // caption shows it. Alt Gr lasts one key, so the following "a" is typed normally, which gives
    // "#a".
    Press(edit_, Qt::Key_AltGr, QString());
    EXPECT_TRUE(keyboard_->AltGrOn());
    Press(edit_, Qt::Key_NumberSign, QStringLiteral("#"));
    Press(edit_, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(edit_->text(), QStringLiteral("#a"));
}

TEST_F(KeyboardOnForm, InTheAltGrStateALetterFindsNoEnabledKeyAndDoesNothing)
{
    Activate();
    // A plain Alt also maps to the on-screen Alt Gr. The "a" key has no Alt Gr caption and is
    // disabled, so the physical "a" finds no enabled key. Nothing is typed, and Alt Gr, not used
    // by any key, stays on.
    Press(edit_, Qt::Key_Alt, QString());
    QTest::keyClick(edit_, Qt::Key_A);
    EXPECT_EQ(edit_->text(), QString());
    EXPECT_TRUE(keyboard_->AltGrOn());
}

TEST_F(KeyboardOnForm, APhysicalDeadKeyTypesItsAccentAsTheOnScreenStateShowsIt)
{
    Activate();
    // A dead key brings no text of its own; the map turns the acute into "´", which the key
    // showing it then types.
    Press(edit_, Qt::Key_Dead_Acute, QString());
    // The diaeresis is found on the acute's key, which sends what it shows.
    Press(edit_, Qt::Key_Dead_Diaeresis, QString());
    // After Shift is toggled on, the same diaeresis press finds the key showing "¨", so the text
    // ends as two acutes followed by one diaeresis.
    Press(edit_, Qt::Key_Shift, QString());
    Press(edit_, Qt::Key_Dead_Diaeresis, QString(), Qt::ShiftModifier);
    EXPECT_EQ(edit_->text(), QStringLiteral("´´¨"));
}

TEST_F(KeyboardOnForm, PhysicalCapsLockAndTextFollowTheOnScreenState)
{
    Activate();
    Press(edit_, Qt::Key_CapsLock, QString());
    // Caps Lock turned the on-screen Caps on, and "Ñ" is found on the key that now shows it.
    Press(edit_, Qt::Key_Ntilde, QStringLiteral("Ñ"));
    Press(edit_, Qt::Key_Q, QStringLiteral("q")); // the key showing "Q" is found by its normal caption
    EXPECT_EQ(edit_->text(), QStringLiteral("ÑQ"));
}

TEST_F(KeyboardOnForm, NavigationEditingAndControlKeysReachTheFocusedControlUntouched)
{
    Activate();
    edit_->setText(QStringLiteral("abcd"));
    RecordEvents();
    // From the end of "abcd", two Left presses move the cursor to 2, Delete removes "c" to leave
    // "abd", and End moves to 3. None of these keys, nor Ctrl+A, is recorded as a keyboard event
    // or changes Shift.
    QTest::keyClick(edit_, Qt::Key_Left);
    QTest::keyClick(edit_, Qt::Key_Left);
    EXPECT_EQ(edit_->cursorPosition(), 2);
    QTest::keyClick(edit_, Qt::Key_Delete);
    EXPECT_EQ(edit_->text(), QStringLiteral("abd"));
    QTest::keyClick(edit_, Qt::Key_Home);
    EXPECT_EQ(edit_->cursorPosition(), 0);
    QTest::keyClick(edit_, Qt::Key_End);
    EXPECT_EQ(edit_->cursorPosition(), 3);
    QTest::keyClick(edit_, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit_->selectedText(), QStringLiteral("abd"));
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(keyboard_->ShiftOn());
}

TEST_F(KeyboardOnForm, ThePhysicalNumericPadTypesIntoTheCalculator)
{
    keyboard_->SetKeyboardMode(kbmCalculator);
    Activate();
    QTest::keyClick(edit_, Qt::Key_7, Qt::KeypadModifier);
    QTest::keyClick(edit_, Qt::Key_Asterisk, Qt::KeypadModifier);
    QTest::keyClick(edit_, Qt::Key_2, Qt::KeypadModifier);
    QTest::keyClick(edit_, Qt::Key_Plus, Qt::KeypadModifier);
    // The keypad point types "." to give "7*2+.", and Backspace removes it again, leaving "7*2+".
    // A and Tab have no key in this layout, so nothing is typed and the focus stays put.
    QTest::keyClick(edit_, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClick(edit_, Qt::Key_Backspace);
    QTest::keyClick(edit_, Qt::Key_A); // no such key here
    QTest::keyClick(edit_, Qt::Key_Tab); // no Tab key either
    EXPECT_EQ(edit_->text(), QStringLiteral("7*2+"));
    EXPECT_TRUE(edit_->hasFocus());
}

TEST_F(KeyboardOnForm, TheNumericPadOperatorsAreTakenButDoNothingOutsideTheCalculator)
{
    Activate();
    // Outside the calculator the keypad "*" is taken but types nothing, while the keypad "5" still
    // types its digit, so the text is just "5".
    QTest::keyClick(edit_, Qt::Key_Asterisk, Qt::KeypadModifier);
    QTest::keyClick(edit_, Qt::Key_5, Qt::KeypadModifier);
    EXPECT_EQ(edit_->text(), QStringLiteral("5"));
}

TEST_F(KeyboardOnForm, PhysicalTabEnterAndEscGoToTheirEventsWithTheFocusedControlAsSender)
{
    keyboard_->SetKeyboardMode(kbmAlphaNumericFunction);
    Activate();
    other_->setFocus();
    Strings events;
    // Each handler checks whether the sender is other_, the focused control. For a physical key
    // the sender is that control, whereas an on-screen Esc passes its button.
    keyboard_->SetOnTabKey([&](QObject* sender) { events.push_back(sender == other_ ? "tab other" : "tab ?"); });
    keyboard_->SetOnEnterKey([&](QObject* sender) { events.push_back(sender == other_ ? "enter other" : "enter ?"); });
    keyboard_->SetOnEscKey([&](QObject* sender) { events.push_back(sender == other_ ? "esc other" : "esc ?"); });
    QTest::keyClick(other_, Qt::Key_Tab);
    QTest::keyClick(other_, Qt::Key_Return);
    QTest::keyClick(other_, Qt::Key_Escape);
    EXPECT_EQ(events, (Strings{"tab other", "enter other", "esc other"}));
    // Tab leaves the focus in place because its handler took the key instead of the control.
    EXPECT_TRUE(other_->hasFocus());
}

TEST_F(KeyboardOnForm, PhysicalEscAndFunctionKeysClickTheFunctionRow)
{
    keyboard_->SetKeyboardMode(kbmAlphaNumericFunction);
    Activate();
    RecordEvents();
    // Esc and F3 click their keys in the function row and are reported as "special 7" and "special
    // 10". F13 has no key there and passes, so it adds no event.
    QTest::keyClick(edit_, Qt::Key_Escape);
    QTest::keyClick(edit_, Qt::Key_F3);
    QTest::keyClick(edit_, Qt::Key_F13);
    EXPECT_EQ(events_, (Strings{"special 7", "special 10"}));
}

TEST_F(KeyboardOnForm, NothingIsTakenWhileTheFormIsNotActive)
{
    // Another window takes activation, so keys typed into other_ reach it untouched and fire no
    // keyboard event.
    TExtForm elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    RecordEvents();
    QTest::keyClicks(other_, QStringLiteral("xy"));
    EXPECT_EQ(other_->text(), QStringLiteral("xy"));
    EXPECT_TRUE(events_.empty());
}

TEST_F(KeyboardOnForm, AHiddenKeyboardTakesNothing)
{
    Activate();
    // A hidden keyboard takes nothing even while its form is active. The text stays in other_ and
    // edit_ receives none of it.
    keyboard_->hide();
    QTest::keyClicks(other_, QStringLiteral("xy"));
    EXPECT_EQ(other_->text(), QStringLiteral("xy"));
    EXPECT_EQ(edit_->text(), QString());
}

TEST_F(KeyboardOnForm, AnEmbeddedKeyboardLeavesPhysicalTypingInItsHostAlone)
{
    // Loaded on its own form, then moved into a host's panel, as the
    // keyboard window embeds it.
    TExtForm host;
    host.resize(700, 350);
    auto* hostEdit = new QLineEdit(&host);
    hostEdit->setGeometry(4, 4, 300, 24);
    auto* panel = new TExtPanel(&host);
    panel->setGeometry(0, 40, 700, 300);
    keyboard_->setParent(panel);
    keyboard_->setGeometry(0, 0, 692, 300);
    keyboard_->SetLinkedControl(hostEdit);
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    hostEdit->setFocus();
    RecordEvents();
    // Physical keys typed into hostEdit are not taken, even though it is the linked control of an
    // active form. The text appears once, no event is recorded, and the physical Shift leaves the
    // on-screen Shift off.
    QTest::keyClicks(hostEdit, QStringLiteral("abc"));
    QTest::keyClick(hostEdit, Qt::Key_Shift);
    EXPECT_EQ(hostEdit->text(), QStringLiteral("abc"));
    EXPECT_TRUE(events_.empty());
    EXPECT_FALSE(keyboard_->ShiftOn());
    Click(QStringLiteral("d"));
    EXPECT_EQ(hostEdit->text(), QStringLiteral("abcd")) << "its keys still type into the host";
    // host lives on the stack and owns panel, which now owns the keyboard. Deleting the keyboard
    // here and setting keyboard_ to null leaves no pointer to a widget that host's destruction
    // would free.
    delete keyboard_;
    keyboard_ = nullptr;
}

TEST_F(KeyboardOnForm, AKeyTypedFromAHandlerIsNotTakenAgain)
{
    Activate();
    int keys = 0;
    keyboard_->SetOnKey([&](QObject*, QChar) {
        ++keys;
        // This Z is typed inside OnKey, before "a" is delivered. It reaches the edit without being
        // taken as a second key, so OnKey runs once and the text is "za".
        QTest::keyClick(edit_, Qt::Key_Z);
    });
    QTest::keyClick(edit_, Qt::Key_A);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(edit_->text(), QStringLiteral("za"));
}

TEST_F(KeyboardOnForm, EnterDeliveredToTheLinkedControlIsNotTakenAgain)
{
    Activate();
    int enters = 0;
    QObject::connect(edit_, &QLineEdit::returnPressed, [&] { ++enters; });
    // Enter is taken and delivered to the linked edit. returnPressed fires once, which shows the
    // delivered copy was not taken again.
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(enters, 1);
}

} // namespace
