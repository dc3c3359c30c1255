/*
 * Checks the record navigator's rules as plain functions: how LayOutNavigator places visible
 * buttons and shares spare pixels, the minimum width used while loading, which buttons a dataset
 * state enables, the force-post button set, hint-array parsing, focus movement and the Space key.
 * TExtButtonSet is a bit set indexed by button, with kNavButtonCount bounding the index and
 * kDefaultVisibleButtons holding the eleven default buttons.
 */
#include "navigation/NavigatorLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sets size, visible buttons, minimum button width and the width kept by fixed buttons in
// force-post mode; no kept width unless a case asks for one.
TNavLayoutInput Input(int width, int height, TExtButtonSet visible, int minWidth = 20, int kept = 0)
{
    TNavLayoutInput input;
    input.Width = width;
    input.Height = height;
    input.Visible = visible;
    input.MinButtonWidth = minWidth;
    input.KeptWidth = kept;
    return input;
}

// All bits set; also used, minus the default set, to find the additional buttons in
// EnabledButtons.
TExtButtonSet AllButtons()
{
    return TExtButtonSet::FromBits(~0u);
}

// Each visible button gets width / count and the spare pixels are placed around the middle. 241
// over 11 is 21 with 10 spare, so all but the middle button get 22; 232 leaves one, which goes to
// the middle. A quotient below the minimum widens the navigator (11 × 20 = 220). Under force post,
// fixed buttons keep KeptWidth and the rest share 241 - 21 = 220.
TEST(NavigatorLayout, ButtonWidthsSpreadTheSparePixelsFromTheMiddle)
{
    const TExtButtonSet three{nbFirst, nbNext, nbLast};
    const TExtButtonSet forcePost{nbPost, nbCancel, nbAdditionalFijo1};
    const TExtButtonSet forcePostTwoFixed{nbPost, nbCancel, nbAdditionalFijo1, nbAdditionalFijo3};
    const struct {
        const char* name;
        TNavLayoutInput input;
        std::vector<int> widths; // of the visible buttons, left to right
        int width;
        int buttonWidth;
    } cases[] = {
        {"default 241: ten spare pixels, only the middle button goes without",
            Input(241, 25, kDefaultVisibleButtons), {22, 22, 22, 22, 22, 21, 22, 22, 22, 22, 22}, 241, 21},
        {"one spare pixel goes to the middle button", Input(232, 25, kDefaultVisibleButtons),
            {21, 21, 21, 21, 21, 22, 21, 21, 21, 21, 21}, 232, 21},
        {"exact division", Input(231, 25, kDefaultVisibleButtons), std::vector<int>(11, 21), 231, 21},
        {"too narrow grows to the minimum", Input(100, 25, kDefaultVisibleButtons), std::vector<int>(11, 20), 220, 20},
        {"a larger minimum", Input(241, 25, kDefaultVisibleButtons, 24), std::vector<int>(11, 24), 264, 24},
        {"three buttons, one spare", Input(250, 25, three), {83, 84, 83}, 250, 83},
        {"three buttons, two spare", Input(251, 25, three), {84, 83, 84}, 251, 83},
        {"every button", Input(400, 25, AllButtons()), {21, 21, 21, 21, 21, 21, 21, 21, 21, 22, 21, 21, 21, 21, 21, 21,
            21, 21, 21}, 400, 21},
        {"force post: the fixed button keeps its width", Input(241, 25, forcePost, 20, 21), {110, 110, 21}, 241, 110},
        {"force post: spare only over the ordinary buttons", Input(242, 25, forcePost, 20, 21), {110, 111, 21}, 242,
            110},
        {"force post too narrow counts the kept widths", Input(30, 25, forcePostTwoFixed, 20, 40), {20, 20, 40, 40},
            120, 20},
        {"no kept width: fixed buttons are ordinary", Input(90, 25, forcePost), {30, 30, 30}, 90, 30},
        {"nothing visible", Input(241, 25, TExtButtonSet{}), {}, 241, 241},
    };
    // Visible buttons must run edge to edge from x = 0 and fill layout.Width; hidden ones lie at
    // or past the right edge. With nothing visible, ButtonWidth is the whole width.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TNavLayout layout = LayOutNavigator(c.input);
        EXPECT_EQ(layout.Width, c.width);
        EXPECT_EQ(layout.ButtonWidth, c.buttonWidth);
        std::vector<int> widths;
        int x = 0;
        for (int i = 0; i < kNavButtonCount; ++i) {
            const QRect rect = layout.Rects[i];
            if (c.input.Visible.Contains(TExtNavigateBtn(i))) {
                EXPECT_EQ(rect.x(), x) << "button " << i << " follows the one before";
                widths.push_back(rect.width());
                x += rect.width();
            } else {
                EXPECT_GE(rect.x(), layout.Width) << "hidden button " << i << " lies past the right edge";
            }
        }
        EXPECT_EQ(widths, c.widths);
        if (!c.widths.empty()) {
            EXPECT_EQ(x, layout.Width) << "the buttons fill the navigator";
        }
    }
}

// Every rect, hidden ones included, starts at y = 0 and spans the full height.
TEST(NavigatorLayout, EveryButtonIsAsHighAsTheNavigator)
{
    for (const int height : {18, 25, 40, 60}) {
        SCOPED_TRACE(height);
        const TNavLayout layout = LayOutNavigator(Input(241, height, AllButtons()));
        EXPECT_EQ(layout.Height, height);
        for (const QRect& rect : layout.Rects) {
            EXPECT_EQ(rect.y(), 0);
            EXPECT_EQ(rect.height(), height);
        }
    }
}

// The truncated quotient of width by visible count, raised to the minimum: 241 / 11 = 21, but 200
// / 11 = 18 becomes 20. A lone Edit button gets half the quotient (120), and a lone Post button
// gets all of it.
TEST(NavigatorLayout, LoadingMinimumIsTheIntegerQuotient)
{
    const struct {
        const char* name;
        int width;
        TExtButtonSet visible;
        int minWidth;
        int expected;
    } cases[] = {
        {"241 div 11", 241, kDefaultVisibleButtons, 20, 21},
        {"230 div 11 is 20, never rounded up", 230, kDefaultVisibleButtons, 20, 20},
        {"quotient below the minimum", 200, kDefaultVisibleButtons, 20, 20},
        {"quotient equal to the minimum", 220, kDefaultVisibleButtons, 20, 20},
        {"nothing visible: nothing divided", 241, TExtButtonSet{}, 20, 20},
        {"only Edit: half the quotient", 241, TExtButtonSet{nbEdit}, 20, 120},
        {"only Edit, half below the minimum still taken", 41, TExtButtonSet{nbEdit}, 20, 20},
        {"only Post: the whole quotient", 241, TExtButtonSet{nbPost}, 20, 241},
        {"the selection windows' 24", 300, kDefaultVisibleButtons, 24, 27},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LoadingMinButtonWidth(c.width, c.visible, c.minWidth), c.expected);
    }
}

// An inactive link or disabled navigator enables nothing; otherwise every non-default button is
// on. BOF drops First and Prior, EOF drops Next and Last, and empty also drops Delete. Editing
// adds Post and Cancel but drops Edit and Search. An unmodifiable dataset keeps only moves and
// Search, and a read-only navigator only moves.
TEST(NavigatorLayout, EnablingTable)
{
    const TExtButtonSet moves{nbFirst, nbPrior, nbNext, nbLast};
    const TExtButtonSet users = TExtButtonSet::FromBits(AllButtons().Bits() & ~kDefaultVisibleButtons.Bits());
    const auto with = [&](TExtButtonSet set) { return TExtButtonSet::FromBits(set.Bits() | users.Bits()); };
    const auto state = [](bool enabled, bool active, bool canModify, bool readOnly, bool bof, bool eof, bool editing) {
        return TNavDataState{enabled, active, canModify, readOnly, bof, eof, editing};
    };
    const struct {
        const char* name;
        TNavDataState state;
        TExtButtonSet expected;
    } cases[] = {
        {"link inactive", state(true, false, true, false, false, false, false), {}},
        {"navigator disabled", state(false, true, true, false, false, false, false), {}},
        {"middle record", state(true, true, true, false, false, false, false),
            with({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbRefresh, nbSearch})},
        {"first record", state(true, true, true, false, true, false, false),
            with({nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbRefresh, nbSearch})},
        {"last record", state(true, true, true, false, false, true, false),
            with({nbFirst, nbPrior, nbInsert, nbDelete, nbEdit, nbRefresh, nbSearch})},
        {"empty: Delete off, Insert and Edit on", state(true, true, true, false, true, true, false),
            with({nbInsert, nbEdit, nbRefresh, nbSearch})},
        {"editing", state(true, true, true, false, false, false, true),
            with({nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost, nbCancel, nbRefresh})},
        {"dataset read-only", state(true, true, false, false, false, false, false), with({nbFirst, nbPrior, nbNext,
            nbLast, nbSearch})},
        {"navigator read-only on a modifiable dataset", state(true, true, true, true, false, false, true),
            with(moves)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EnabledButtons(c.state).Bits(), c.expected.Bits());
    }
}

// Force post shows Post and Cancel plus the fixed additional buttons that were visible; moves and
// ordinary additional buttons are dropped.
TEST(NavigatorLayout, ForcePostKeepsPostCancelAndTheVisibleFixedButtons)
{
    EXPECT_EQ(ForcePostButtons(kDefaultVisibleButtons), (TExtButtonSet{nbPost, nbCancel}));
    EXPECT_EQ(ForcePostButtons(TExtButtonSet{nbFirst, nbAdditional1, nbAdditionalFijo2}),
        (TExtButtonSet{nbPost, nbCancel, nbAdditionalFijo2}));
    EXPECT_EQ(ForcePostButtons(AllButtons()), (TExtButtonSet{nbPost, nbCancel, nbAdditionalFijo1, nbAdditionalFijo2,
                                                  nbAdditionalFijo3}));
}

// Both brackets are required, or there is no list. The text between is split at ';' keeping empty
// entries, so "[]" gives one empty string, and entries past the nineteenth are dropped.
TEST(NavigatorLayout, HintArrayNeedsBothBrackets)
{
    const struct {
        const char* text;
        std::optional<QStringList> expected;
    } cases[] = {
        {"[Primero;Anterior]", QStringList{"Primero", "Anterior"}},
        {"[;;Siguiente]", QStringList{"", "", "Siguiente"}},
        {"[]", QStringList{""}},
        {"Primero;Anterior", std::nullopt},
        {"[Primero;Anterior", std::nullopt},
        {"Primero;Anterior]", std::nullopt},
        {"[", std::nullopt},
        {"", std::nullopt},
        {"[a;b;c;d;e;f;g;h;i;j;k;l;m;n;o;p;q;r;s;t;u;v]",
            QStringList{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHintArray(QString::fromUtf8(c.text)), c.expected);
    }
    // A present, non-empty custom entry wins; otherwise the default at that index is used, or ""
    // when neither list reaches it.
    const QStringList defaults{"Primer registro", "Registro anterior", "Registro siguiente"};
    EXPECT_EQ(NavigatorHint(defaults, {"", "Atrás"}, 0), "Primer registro") << "an empty entry keeps the default";
    EXPECT_EQ(NavigatorHint(defaults, {"", "Atrás"}, 1), "Atrás");
    EXPECT_EQ(NavigatorHint(defaults, {"", "Atrás"}, 2), "Registro siguiente");
    EXPECT_EQ(NavigatorHint(defaults, {}, 5), "");
}

// Focus steps to the next visible button and stays at either end. From a hidden or out-of-range
// index it goes to the first visible button, and with none visible the result is -1.
TEST(NavigatorLayout, FocusMovesOverVisibleButtonsOnly)
{
    const TExtButtonSet visible{nbFirst, nbNext, nbPost, nbAdditionalFijo1};
    const struct {
        const char* name;
        int from;
        int step;
        int expected;
    } cases[] = {
        {"right skips hidden", nbFirst, 1, nbNext},
        {"right again", nbNext, 1, nbPost},
        {"right stops at the end", nbAdditionalFijo1, 1, nbAdditionalFijo1},
        {"left skips hidden", nbPost, -1, nbNext},
        {"left stops at the start", nbFirst, -1, nbFirst},
        {"from a hidden button: the first visible", nbPrior, 1, nbFirst},
        {"out of range: the first visible", 40, -1, nbFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NextFocusButton(visible, c.from, c.step), c.expected);
    }
    EXPECT_EQ(NextFocusButton(TExtButtonSet{}, nbFirst, 1), -1);
}

// Space returns the button only when its index is in range and it is both visible and enabled.
TEST(NavigatorLayout, SpaceRunsOnlyAVisibleEnabledButton)
{
    const TExtButtonSet visible{nbPost, nbCancel};
    const TExtButtonSet enabled{nbNext, nbPost};
    EXPECT_EQ(SpaceButton(visible, enabled, nbPost), std::optional(nbPost));
    EXPECT_EQ(SpaceButton(visible, enabled, nbNext), std::nullopt) << "hidden by force post, though enabled";
    EXPECT_EQ(SpaceButton(visible, enabled, nbCancel), std::nullopt) << "disabled";
    EXPECT_EQ(SpaceButton(visible, enabled, -1), std::nullopt);
    EXPECT_EQ(SpaceButton(visible, enabled, kNavButtonCount), std::nullopt);
}

} // namespace
