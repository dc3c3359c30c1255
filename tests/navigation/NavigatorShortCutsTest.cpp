// The configured shortcuts against a test configuration.
#include "navigation/NavigatorShortCuts.h"

#include "framework/core/VirtualKeys.h"
#include "tests/navigation/TestConfiguration.h"

#include <gtest/gtest.h>

namespace {

// The modifier bits are added to the key code and sit above every key tested here, so the sums
// never collide: Ctrl+Home is 0x24 + 0x4000 = 16420, the SHORTCUTFIRST value in the settings test.
constexpr int kShift = 0x2000;
constexpr int kCtrl = 0x4000;
constexpr int kAlt = 0x8000;

TEST(NavigatorShortCuts, ValuesAreKeyPlusShiftCtrlAltBits)
{
    // Each row pairs a key and its Qt modifiers with the expected sum; SCOPED_TRACE prints the
    // expected value so that a failing row can be told apart.
    const struct {
        int key;
        Qt::KeyboardModifiers modifiers;
        int expected;
    } cases[] = {
        {VK_F3, Qt::NoModifier, 0x72},
        {VK_F3, Qt::ShiftModifier, 0x72 + kShift},
        {'N', Qt::ControlModifier, 'N' + kCtrl},
        {VK_HOME, Qt::AltModifier, 0x24 + kAlt},
        {VK_DELETE, Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 0x2E + kShift + kCtrl + kAlt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ShortCutOf(c.key, c.modifiers), c.expected);
    }
}

TEST(NavigatorShortCuts, SettingsReadWithDefaults)
{
    // The values show the parsing rules NavigatorShortCut keeps: spaces around a number are
    // accepted (" 33 " gives 33), while text, 70000 and a negative number all read as 0, the same
    // as a missing setting.
    const TTestConfiguration config({"SHORTCUTFIRST=16420", "SHORTCUTPRIOR= 33 ", "SHORTCUTNEXT=abc",
        "SHORTCUTLAST=70000", "SHORTCUTADD=-5", "FLAT=0"});
    const struct {
        TExtNavigateBtn button;
        int expected;
    } cases[] = {
        {nbFirst, 0x24 + kCtrl},
        {nbPrior, 33},
        {nbNext, 0},   // unreadable
        {nbLast, 0},   // not a shortcut value
        {nbInsert, 0}, // negative
        {nbDelete, 0}, // missing
        {nbAdditional1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.button));
        EXPECT_EQ(NavigatorShortCut(&config, c.button), c.expected);
    }
    // ConfigInteger returns the stored number or the given default: FLAT is present and
    // BUTTONSTYLE is not.
    EXPECT_EQ(ConfigInteger(&config, "FLAT", 1), 0);
    EXPECT_EQ(ConfigInteger(&config, "BUTTONSTYLE", 1), 1);
    EXPECT_EQ(ConfigInteger(nullptr, "FLAT", 1), 1) << "without a configuration every setting takes its default";
    EXPECT_EQ(NavigatorShortCut(nullptr, nbFirst), 0);
    // names[i] is the setting read for button i, so the table must follow the order of the button
    // enumeration; nbInsert reads SHORTCUTADD, which the -5 case above relies on.
    const char* const names[] = {"SHORTCUTFIRST", "SHORTCUTPRIOR", "SHORTCUTNEXT", "SHORTCUTLAST", "SHORTCUTADD",
        "SHORTCUTDELETE", "SHORTCUTEDIT", "SHORTCUTPOST", "SHORTCUTCANCEL", "SHORTCUTREFRESH", "SHORTCUTSEARCH"};
    for (int i = 0; i < kNavActionButtonCount; ++i)
        EXPECT_EQ(NavigatorShortCutName(TExtNavigateBtn(i)), names[i]);
}

TEST(NavigatorShortCuts, DispatchOrderAndTargets)
{
    const int ctrlF = 'F' + kCtrl;
    const int f5 = 0x74;
    // Ctrl+F is given to Search, Post and the edit verb Search, and F5 to Refresh and the edit
    // verb Add, so the cases below show which target wins a shared key; the settings of 0 check
    // that 0 matches nothing.
    const TTestConfiguration config({"SHORTCUTFIRST=" + QString::number(0x24 + kCtrl),
        "SHORTCUTSEARCH=" + QString::number(ctrlF), "SHORTCUTPOST=" + QString::number(ctrlF),
        "SHORTCUTEDITSEARCH=" + QString::number(ctrlF), "SHORTCUTEDITADD=" + QString::number(f5),
        "SHORTCUTREFRESH=" + QString::number(f5), "IMPRIMIR=" + QString::number(0x50 + kCtrl), "DBLCLICKACTION=0",
        "SHORTCUTCANCEL=0"});
    const TExtButtonSet all = kDefaultVisibleButtons;
    const auto navigator = [](TExtNavigateBtn button) {
        TShortCutAction a;
        a.Kind = TShortCutAction::NavigatorButton;
        a.Button = button;
        return a;
    };
    const auto verb = [](TEditVerb v) {
        TShortCutAction a;
        a.Kind = TShortCutAction::EditVerb;
        a.Verb = v;
        return a;
    };
    const auto setting = [](const char* name) {
        TShortCutAction a;
        a.Kind = TShortCutAction::ConfiguredButton;
        a.SettingName = QString::fromLatin1(name);
        return a;
    };
    // The flag in the targets tells whether the focused control takes edit verbs. The order traced
    // is: navigator buttons in the button set (Search before Post), then the control's verb, then
    // the first configuration line holding the key, which for Ctrl+F is SHORTCUTSEARCH.
    const struct {
        const char* name;
        int key;
        TShortCutTargets targets;
        TShortCutAction expected;
    } cases[] = {
        {"a navigator setting", 0x24 + kCtrl, {all, false}, navigator(nbFirst)},
        {"Search is compared before Post", ctrlF, {all, true}, navigator(nbSearch)},
        {"Search unusable: Post", ctrlF, {TExtButtonSet{nbPost}, true}, navigator(nbPost)},
        {"no main navigator button: the focused control's verb", ctrlF, {{}, true}, verb(bvSearch)},
        {"the add verb", f5, {{}, true}, verb(bvAdd)},
        {"navigator before the verb", f5, {all, true}, navigator(nbRefresh)},
        {"no verb control: the first setting of that value", ctrlF, {{}, false}, setting("SHORTCUTSEARCH")},
        {"a speed button's own setting", 0x50 + kCtrl, {all, true}, setting("IMPRIMIR")},
        {"no setting has the key", 'Q' + kCtrl, {all, true}, {}},
        {"a key of 0 never matches settings of 0", 0, {all, true}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TShortCutAction action = ResolveShortCut(&config, TShortCut(c.key), c.targets);
        // Kind is compared on its own first, so a mismatch names the kind even when the
        // whole-action comparison fails.
        EXPECT_EQ(action.Kind, c.expected.Kind);
        EXPECT_EQ(action, c.expected);
    }
    EXPECT_EQ(ResolveShortCut(nullptr, TShortCut(ctrlF), {all, true}).Kind, TShortCutAction::None)
        << "without a configuration no key is a shortcut";
}

} // namespace
