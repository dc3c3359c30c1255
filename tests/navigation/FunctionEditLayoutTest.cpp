/*
 * These tests check LayoutButtons, a pure function that places the search, edit and add buttons
 * from the edit's right edge. For each button it returns visibility, rect, shape and orientation,
 * plus textRight, the right limit left for the text. Check runs one TLayoutCase through it and
 * compares each button by its verb's index. The last two tests pin FunctionEditMinimumHeight and
 * which verbs TButtonVerbSet::Buttons keeps.
 */
#include "navigation/FunctionEditLayout.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// An edit 100 pixels wide with a 2-pixel frame: client width 96, so the
// rightmost button (at 100 - 23 = 77) ends at the client area's right edge.
constexpr int kWidth = 100;
// This is kWidth less two 2-pixel frames.
constexpr int kClient = 96;
// With the frame taken out, a 21-pixel edit leaves 17 pixels, the height of every normal and big
// button here.
constexpr int kHeight = 21;

struct TPlaced {
    QRect rect;
    TButtonShape shape;
    TButtonOrientation orientation;
};

// This is a normal 19 x 17 button at the client area's top.
TPlaced Small(int left, TButtonShape shape = bsRect, TButtonOrientation orientation = soUp)
{
    return {QRect(left, 0, 19, 17), shape, orientation};
}

struct TLayoutCase {
    std::string name;
    TEditStyleButton style;
    TButtonVerbSet visible;
    // Search, edit, add; nothing for a hidden button.
    std::optional<TPlaced> search;
    std::optional<TPlaced> edit;
    std::optional<TPlaced> add;
    // The right limit for the text, always one pixel left of the leftmost shown button or column.
    int textRight;
};

void Check(const TLayoutCase& c, bool big = false)
{
    // The edit's own shape, bsRoundRect, is passed every time. Only the big layout uses it.
    const TFunctionEditLayout layout = LayoutButtons(kWidth, kClient, kHeight, c.style, c.visible, big, bsRoundRect);
    const std::optional<TPlaced> expected[] = {c.search, c.edit, c.add};
    for (int i = 0; i < 3; ++i) {
        const TVerbButtonPlacement& got = layout.buttons[size_t(i)];
        // This is an ASSERT so a visibility mismatch stops before an empty optional is
        // dereferenced.
        ASSERT_EQ(got.visible, expected[i].has_value()) << c.name << " button " << i;
        if (!got.visible)
            continue;
        EXPECT_EQ(got.rect, expected[i]->rect) << c.name << " button " << i;
        EXPECT_EQ(got.shape, expected[i]->shape) << c.name << " button " << i;
        EXPECT_EQ(got.orientation, expected[i]->orientation) << c.name << " button " << i;
    }
    EXPECT_EQ(layout.textRight, c.textRight) << c.name;
}

const TButtonVerbSet kNone{};
const TButtonVerbSet kS{bvSearch};
const TButtonVerbSet kE{bvEdit};
const TButtonVerbSet kA{bvAdd};
const TButtonVerbSet kSE{bvSearch, bvEdit};
const TButtonVerbSet kSA{bvSearch, bvAdd};
const TButtonVerbSet kEA{bvEdit, bvAdd};
const TButtonVerbSet kSEA{bvSearch, bvEdit, bvAdd};

TEST(FunctionEditLayout, RectangularAndCircularButtonsSideBySideFromTheRight)
{
    for (const auto& [style, shape, styleName] :
         {std::tuple{sbLinealRectangular, bsRect, "rectangular"}, std::tuple{sbLinealCircular, bsEllipse, "circular"}}) {
        const std::string s = styleName;
        const TLayoutCase cases[] = {
            {s + ": none leaves the text the whole client but one pixel", style, kNone, {}, {}, {}, 95},
            {s + ": search only at W - 23, text 20 short", style, kS, Small(77, shape), {}, {}, 76},
            {s + ": edit only", style, kE, {}, Small(77, shape), {}, 76},
            {s + ": add only", style, kA, {}, {}, Small(77, shape), 76},
            {s + ": search and edit", style, kSE, Small(58, shape), Small(77, shape), {}, 57},
            {s + ": search and add", style, kSA, Small(58, shape), {}, Small(77, shape), 57},
            {s + ": edit and add", style, kEA, {}, Small(58, shape), Small(77, shape), 57},
            {s + ": all three, add rightmost", style, kSEA, Small(39, shape), Small(58, shape), Small(77, shape), 38},
        };
        for (const TLayoutCase& c : cases)
            Check(c);
    }
}

// The window style shares one column between the edit and add buttons when
// both show; otherwise it lays out as the rectangular style, leaving the
// text room for its buttons.
TEST(FunctionEditLayout, WindowStyleSharesAColumnOnlyForEditAndAdd)
{
    // The column at 84 is 12 wide and ends at the client edge, 96. Add takes the top 8 pixels and
    // edit the lower 9, 17 in all. The text then stops at 83. With search as well, search sits at
    // 84 - 19 = 65.
    const TPlaced addHalf{QRect(84, 0, 12, 8), bsRect, soUp};
    const TPlaced editHalf{QRect(84, 8, 12, 9), bsRect, soUp};
    const TLayoutCase cases[] = {
        {"none", sbVentana, kNone, {}, {}, {}, 95},
        {"search only", sbVentana, kS, Small(77), {}, {}, 76},
        {"edit only", sbVentana, kE, {}, Small(77), {}, 76},
        {"add only", sbVentana, kA, {}, {}, Small(77), 76},
        {"search and edit", sbVentana, kSE, Small(58), Small(77), {}, 57},
        {"search and add", sbVentana, kSA, Small(58), {}, Small(77), 57},
        {"edit and add share the column, the add button not counted", sbVentana, kEA, {}, editHalf, addHalf, 83},
        {"all three: search at W - 35", sbVentana, kSEA, TPlaced{QRect(65, 0, 19, 17), bsRect, soUp}, editHalf,
         addHalf, 64},
    };
    for (const TLayoutCase& c : cases)
        Check(c);
}

// Triangles overlap, 9 pixels apart, and point up, down, up in the order
// they are shown from the right.
TEST(FunctionEditLayout, TrapezoidStyleAlternatesTriangles)
{
    // Triangles step 9 pixels (77, 68, 59), but textRight still steps 19 (76, 57, 38). Orientation
    // goes by the position from the right, not by the verb.
    const auto up = [](int left) { return Small(left, bsTriangle, soUp); };
    const auto down = [](int left) { return Small(left, bsTriangle, soDown); };
    const TLayoutCase cases[] = {
        {"none", sbTrapecio, kNone, {}, {}, {}, 95},
        {"search only points up", sbTrapecio, kS, up(77), {}, {}, 76},
        {"edit only points up", sbTrapecio, kE, {}, up(77), {}, 76},
        {"add only", sbTrapecio, kA, {}, {}, up(77), 76},
        {"search and edit: the second shown points down", sbTrapecio, kSE, down(68), up(77), {}, 57},
        {"search and add", sbTrapecio, kSA, down(68), {}, up(77), 57},
        {"edit and add", sbTrapecio, kEA, {}, down(68), up(77), 57},
        {"all three: up, down, up", sbTrapecio, kSEA, up(59), down(68), up(77), 38},
    };
    for (const TLayoutCase& c : cases)
        Check(c);
}

// The touch layout shows only the big search button, in the edit's own
// shape, whatever the style; the text stops 32 pixels short.
TEST(FunctionEditLayout, BigButtonsShowOnlyTheSearchButton)
{
    // The big button is 31 wide at 96 - 31 = 65. Any big layout without search shows nothing and
    // leaves textRight at 95.
    const TPlaced big{QRect(65, 0, 31, 17), bsRoundRect, soUp};
    for (const TEditStyleButton style : {sbLinealRectangular, sbVentana, sbTrapecio, sbLinealCircular}) {
        const std::string s = "style " + std::to_string(style);
        const TLayoutCase cases[] = {
            {s + ": none", style, kNone, {}, {}, {}, 95},
            {s + ": search", style, kS, big, {}, {}, 64},
            {s + ": edit only shows nothing", style, kE, {}, {}, {}, 95},
            {s + ": add only shows nothing", style, kA, {}, {}, {}, 95},
            {s + ": search and edit", style, kSE, big, {}, {}, 64},
            {s + ": search and add", style, kSA, big, {}, {}, 64},
            {s + ": edit and add", style, kEA, {}, {}, {}, 95},
            {s + ": all requested", style, kSEA, big, {}, {}, 64},
        };
        for (const TLayoutCase& c : cases)
            Check(c, true);
    }
    // 31 x 26 on a 30-pixel edit.
    const TFunctionEditLayout tall = LayoutButtons(150, 146, 30, sbLinealRectangular, kSEA, true, bsEllipse);
    EXPECT_EQ(tall.buttons[bvSearch].rect, QRect(115, 0, 31, 26));
    EXPECT_EQ(tall.buttons[bvSearch].shape, bsEllipse);
    EXPECT_EQ(146 - tall.textRight, 32);
}

TEST(FunctionEditLayout, MinimumHeight)
{
    const struct {
        int system;
        int font;
        int border;
        int minimum;
    } cases[] = {
        {13, 13, 1, 21}, // the 8-point design font: 13 + 4 + 3 + 1
        {13, 22, 1, 21}, // a bigger edit font: the system font's height counts
        {16, 13, 1, 21},
        {16, 16, 1, 25},
        {13, 13, 2, 25},
        {3, 3, 1, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FunctionEditMinimumHeight(c.system, c.font, c.border), c.minimum)
            << c.system << " " << c.font << " " << c.border;
}

TEST(ButtonVerbSet, OnlyTheFirstThreeVerbsNameButtons)
{
    // The set holds all five verbs, but Buttons() keeps only search, edit and add. A set holding
    // only bvKeyDown has no buttons.
    const TButtonVerbSet all{bvSearch, bvEdit, bvAdd, bvKeyDown, bvOnValidate};
    EXPECT_TRUE(all.Contains(bvKeyDown));
    EXPECT_EQ(all.Buttons(), kSEA);
    EXPECT_FALSE(all.Buttons().Contains(bvOnValidate));
    EXPECT_EQ(TButtonVerbSet{bvKeyDown}.Buttons(), kNone);
}

} // namespace
