/*
 * Checks the keyboard helpers. These cover how a key and its modifiers pack into one shortcut
 * value, which shortcuts count as dataset ones, and how Qt keys map to virtual keys. They also
 * cover key-state tracking for Ctrl+Break and when SafeFocus moves focus.
 */
#include "framework/widgets/KeyboardUtils.h"

#include "framework/core/VirtualKeys.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ShortCuts, KeyCodePlusModifierBits)
{
    // The virtual key sits in the low byte and the modifiers add bits: Shift 0x2000, Ctrl 0x4000
    // and Alt 0x8000. So 'A' (0x41) with Shift gives 0x2041, and Home (0x24) with all three gives
    // 0xE024.
    EXPECT_EQ(ShortCutOf(VK_F3, Qt::NoModifier), 0x72);
    EXPECT_EQ(ShortCutOf('A', Qt::ShiftModifier), 0x2041);
    EXPECT_EQ(ShortCutOf(VK_DELETE, Qt::ControlModifier | Qt::ShiftModifier), 0x602E);
    EXPECT_EQ(ShortCutOf(VK_HOME, Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier), 0xE024);
    EXPECT_EQ(ShortCutOf(VK_RETURN, Qt::KeypadModifier), VK_RETURN) << "other modifiers add nothing";
}

TEST(ShortCuts, DatasetShortCutsAreCtrlShiftRecordKeys)
{
    const Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;
    // Only Ctrl+Shift together with one of these keys qualifies.
    for (const int key : {VK_BACK, VK_RETURN, VK_PRIOR, VK_NEXT, VK_END, VK_HOME, VK_SNAPSHOT, VK_INSERT, VK_DELETE, VK_F3})
        EXPECT_TRUE(IsDatasetShortCut(ShortCutOf(key, ctrlShift))) << key;
    // Ctrl alone, no modifier, F4 or an arrow key all fail.
    EXPECT_FALSE(IsDatasetShortCut(ShortCutOf(VK_DELETE, Qt::ControlModifier)));
    EXPECT_FALSE(IsDatasetShortCut(ShortCutOf(VK_DELETE, Qt::NoModifier)));
    EXPECT_FALSE(IsDatasetShortCut(ShortCutOf(VK_F1 + 3, ctrlShift)));
    EXPECT_FALSE(IsDatasetShortCut(ShortCutOf(VK_UP, ctrlShift)));
}

TEST(ShortCuts, QtKeysMapToVirtualKeys)
{
    // Keypad Enter maps to Return and Ctrl+Pause to the cancel key rather than Pause. A key with
    // no virtual-key equivalent maps to 0.
    const struct {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
    } cases[] = {
        {Qt::Key_A, Qt::NoModifier, 'A'},         {Qt::Key_7, Qt::NoModifier, '7'},
        {Qt::Key_F3, Qt::NoModifier, VK_F3},      {Qt::Key_F24, Qt::NoModifier, VK_F24},
        {Qt::Key_Enter, Qt::NoModifier, VK_RETURN}, {Qt::Key_PageDown, Qt::NoModifier, VK_NEXT},
        {Qt::Key_Print, Qt::NoModifier, VK_SNAPSHOT}, {Qt::Key_Pause, Qt::NoModifier, VK_PAUSE},
        {Qt::Key_Pause, Qt::ControlModifier, VK_CANCEL}, {Qt::Key_Ntilde, Qt::NoModifier, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VirtualKeyOf(c.qtKey, c.modifiers), c.virtualKey) << std::hex << c.qtKey;
}

TEST(KeyState, CtrlBreakIsDownBetweenPressAndRelease)
{
    QLineEdit target;
    ASSERT_FALSE(IsKeyDown(VK_CANCEL, 0, true, false)) << "first call starts watching";
    // Ctrl+Pause is recorded as the cancel key going down.
    QTest::keyPress(&target, Qt::Key_Pause, Qt::ControlModifier);
    EXPECT_TRUE(IsKeyDown(VK_CANCEL, 0, true, false));
    EXPECT_FALSE(IsKeyDown(VK_PAUSE, 0, false, false)) << "Ctrl+Pause is the cancel key, not Pause";
    QTest::keyPress(&target, Qt::Key_F3);
    // With these arguments the answer also needs F3 down, so it follows F3's press and release
    // while the cancel key stays down.
    EXPECT_TRUE(IsKeyDown(VK_CANCEL, VK_F3, true, true));
    QTest::keyRelease(&target, Qt::Key_F3);
    EXPECT_FALSE(IsKeyDown(VK_CANCEL, VK_F3, true, true));
    QTest::keyRelease(&target, Qt::Key_Pause, Qt::NoModifier);
    EXPECT_FALSE(IsKeyDown(VK_CANCEL, 0, true, false)) << "released even after Ctrl went up first";
}

struct FocusCase {
    const char* name;
    bool formVisible;
    bool formEnabled;
    bool controlVisible;
    bool controlEnabled;
    Qt::FocusPolicy policy;
    bool takesFocus;
};

TEST(SafeFocus, FocusesOnlyAControlThatCanTakeIt)
{
    const FocusCase cases[] = {
        {"visible and enabled", true, true, true, true, Qt::StrongFocus, true},
        {"hidden form", false, true, true, true, Qt::StrongFocus, false},
        {"disabled form", true, false, true, true, Qt::StrongFocus, false},
        {"hidden control", true, true, false, true, Qt::StrongFocus, false},
        {"disabled control", true, true, true, false, Qt::StrongFocus, false},
        {"control without focus", true, true, true, true, Qt::NoFocus, false},
    };
    for (const FocusCase& c : cases) {
        // Each case builds its own form, so focus and visibility do not carry over between cases.
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* other = new QLineEdit(&form);
        auto* control = new QLineEdit(&form);
        layout->addWidget(other);
        layout->addWidget(control);
        control->setFocusPolicy(c.policy);
        control->setVisible(c.controlVisible);
        control->setEnabled(c.controlEnabled);
        if (c.formVisible) {
            form.show();
            form.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&form)) << c.name;
            // Focus starts on the other control, so hasFocus below is true only if SafeFocus moved
            // it.
            other->setFocus();
        }
        // Disabling comes after focus was placed, so the disabled-form case still has a shown,
        // active window.
        form.setEnabled(c.formEnabled);
        SafeFocus(control);
        EXPECT_EQ(control->hasFocus(), c.takesFocus) << c.name;
    }
    // The test only finishes if a null control is accepted without a crash.
    SafeFocus(nullptr);
}

} // namespace
