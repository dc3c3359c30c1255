/*
 * Checks KeyboardGeometry against rectangles worked out by hand for each keyboard mode at several
 * sizes, bevel widths and borders, then sweeps many sizes to check that keys stay inside the
 * bevels and never overlap. KeyAt turns a row and position into an index into KeyboardKeys, which
 * is also the index into the rectangles KeyboardGeometry returns. In the tables the key origin is
 * inset + border, and the unit u and row height h come from the panel less twice that.
 */
#include "keyboard/control/KeyboardGeometry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The key at `position` (from 1, specials included) of `row` in `mode`.
int KeyAt(TKbMode mode, int row, int position)
{
    // Keys are walked in table order; the && means seen only grows on keys of the asked row, so
    // position 1 is that row's first key. Gives -1 when the row has fewer keys.
    const std::vector<TKeyDef>& keys = KeyboardKeys(mode);
    int seen = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].row == row && ++seen == position)
            return int(i);
    }
    return -1;
}

struct TExpectedKey {
    const char* name;
    int row;
    int position;
    QRect rect;
};

struct TGeometryCase {
    const char* name;
    TKbMode mode;
    int width;
    int height;
    // Bevel pixels per side; with the border it fixes the origin, e.g. 2 + 3 = 5 in the fourth
    // case.
    int inset;
    int border;
    // Only a sample of each mode's keys; the whole count is checked against KeyboardKeys.
    std::vector<TExpectedKey> keys;
};

// Rectangles worked out from the formulas by hand (u the key unit, h the row
// height). In the typewriter rows specials count as positions: Tab, Caps and
// left Shift are position 1 of their rows, Space and Alt Gr 1 and 2.
const TGeometryCase kCases[] = {
    {"typewriter 692x300 one bevel: u 46, h 59",
     kbmAlphaNumeric, 692, 300, 1, 0,
     {{"digit key 1", 1, 1, {1, 1, 46, 59}},
      {"digit key 13", 1, 13, {553, 1, 46, 59}},
      {"Backspace at 13u, 2u wide", 1, 14, {599, 1, 92, 59}},
      {"Tab 1.5u wide", 2, 1, {1, 60, 69, 59}},
      {"upper key 1 after Tab", 2, 2, {70, 60, 46, 59}},
      {"upper key 12 reaches Enter", 2, 13, {576, 60, 69, 59}},
      {"Enter two rows high at 14u", 2, 14, {645, 60, 46, 118}},
      {"Caps 2u wide", 3, 1, {1, 119, 92, 59}},
      {"middle key 1 at 2u", 3, 2, {93, 119, 46, 59}},
      {"middle key 12 at 13u", 3, 13, {599, 119, 46, 59}},
      {"left Shift 1.5u", 4, 1, {1, 178, 69, 59}},
      {"lower key 11", 4, 12, {530, 178, 46, 59}},
      {"right Shift at 12.5u, 2.5u wide", 4, 13, {576, 178, 115, 59}},
      {"Space at 2u, 8.5u wide", 5, 1, {93, 237, 391, 59}},
      {"Alt Gr right after Space", 5, 2, {484, 237, 92, 59}}}},
    {"typewriter with an odd unit (u 45): every half unit rounds away from zero",
     kbmAlphaNumeric, 677, 250, 1, 0,
     {{"Tab 67.5 -> 68", 2, 1, {1, 50, 68, 49}},
      {"upper key 1 at 1 + 68", 2, 2, {69, 50, 45, 49}},
      {"upper key 12 to Enter", 2, 13, {564, 50, 67, 49}},
      {"Enter", 2, 14, {631, 50, 45, 98}},
      {"lower key 11", 4, 12, {519, 148, 45, 49}},
      {"right Shift at 562.5 -> 563, 112.5 -> 113 wide", 4, 13, {564, 148, 113, 49}},
      {"Space 382.5 -> 383 wide", 5, 1, {91, 197, 383, 49}},
      {"Alt Gr", 5, 2, {474, 197, 90, 49}}}},
    {"typewriter whose width is exactly 15 odd units: right Shift ends one pixel past them",
     kbmAlphaNumeric, 171, 100, 1, 2,
     {{"digit key 13", 1, 13, {135, 3, 11, 18}},
      {"right Shift at 137.5 -> 138, 27.5 -> 28 wide", 4, 13, {141, 57, 28, 18}}}},
    {"typewriter with two bevels of 1 and a border of 3: origin 5",
     kbmAlphaNumeric, 500, 160, 2, 3,
     {{"digit key 1", 1, 1, {5, 5, 32, 30}},
      {"Backspace", 1, 14, {421, 5, 64, 30}},
      {"upper key 12", 2, 13, {405, 35, 48, 30}},
      {"Enter", 2, 14, {453, 35, 32, 60}},
      {"right Shift", 4, 13, {405, 95, 80, 30}},
      {"Alt Gr", 5, 2, {341, 125, 64, 30}}}},
    {"function row 692x300: h = trunc(298 / 6.2) = 48, digits 1.2h lower",
     kbmAlphaNumericFunction, 692, 300, 1, 0,
     {{"Esc", 0, 1, {1, 1, 46, 48}},
      {"F1 half a key further", 0, 2, {70, 1, 46, 48}},
      {"F12", 0, 13, {576, 1, 46, 48}},
      {"digit key 1 at 1 + trunc(57.6)", 1, 1, {1, 58, 46, 48}},
      {"Enter", 2, 14, {645, 106, 46, 96}},
      {"Space", 5, 1, {93, 250, 391, 48}}}},
    {"function row with a border: origin 6",
     kbmAlphaNumericFunction, 707, 320, 2, 4,
     {{"Esc", 0, 1, {6, 6, 46, 49}},
      {"F12", 0, 13, {581, 6, 46, 49}},
      {"digit key 1", 1, 1, {6, 64, 46, 49}},
      {"Alt Gr", 5, 2, {489, 260, 92, 49}}}},
    {"function row where 6.2 divides exactly: 310 / 6.2 = 50",
     kbmAlphaNumericFunction, 692, 314, 1, 1,
     {{"Esc", 0, 1, {2, 2, 45, 50}},
      {"digit key 1 at 2 + 60", 1, 1, {2, 62, 45, 50}},
      {"Space", 5, 1, {92, 262, 383, 50}}}},
    {"a panel smaller than its insets: empty keys at the origin",
     kbmAlphaNumericFunction, 10, 10, 2, 5,
     {{"Esc", 0, 1, {7, 7, 0, 0}},
      {"Backspace", 1, 14, {7, 7, 0, 0}},
      {"Alt Gr", 5, 2, {7, 7, 0, 0}}}},
    {"calculator 240x300: 4 x 5 keys of 59",
     kbmCalculator, 240, 300, 1, 0,
     {{"/", 1, 1, {1, 1, 59, 59}},
      {"*", 1, 2, {60, 1, 59, 59}},
      {"Backspace over columns 3-4", 1, 3, {119, 1, 118, 59}},
      {"7", 2, 1, {1, 60, 59, 59}},
      {"+ two rows high", 2, 4, {178, 60, 59, 118}},
      {"6", 3, 3, {119, 119, 59, 59}},
      {"-", 4, 4, {178, 178, 59, 59}},
      {"0", 5, 1, {1, 237, 59, 59}},
      {".", 5, 2, {60, 237, 59, 59}},
      {"Enter over columns 3-4", 5, 3, {119, 237, 118, 59}}}},
    {"calculator with a border: u 59, h 38, origin 3",
     kbmCalculator, 243, 197, 2, 1,
     {{"/", 1, 1, {3, 3, 59, 38}},
      {"+", 2, 4, {180, 41, 59, 76}},
      {"Enter", 5, 3, {121, 155, 118, 38}}}},
    {"numeric pad 150x200: 3 x 4 keys of 49",
     kbmNumeric, 150, 200, 1, 0,
     {{"7", 1, 1, {1, 1, 49, 49}},
      {"9", 1, 3, {99, 1, 49, 49}},
      {"5", 2, 2, {50, 50, 49, 49}},
      {"0", 4, 1, {1, 148, 49, 49}},
      {".", 4, 2, {50, 148, 49, 49}},
      {"Backspace one key wide", 4, 3, {99, 148, 49, 49}}}},
    {"numeric pad, border only: u 59, h 39",
     kbmNumeric, 181, 163, 0, 2,
     {{"7", 1, 1, {2, 2, 59, 39}},
      {"Backspace", 4, 3, {120, 119, 59, 39}}}},
};

// First case: 692 − 2 = 690 over 15 units gives u 46, and 298 over 5 rows is 59.6 → h 59; digit
// key 13 starts at 1 + 12·46 = 553, and Backspace at 1 + 13·46 = 599, 92 wide. The function-row
// modes divide the height by 6.2 instead (298 / 6.2 → 48) and put the digit row 1.2h, trunc 57.6 =
// 57, below the top.
TEST(KeyboardGeometry, KeyRectanglesFollowTheFormulasForEachModeSizeBevelAndBorder)
{
    // With an odd unit halves round away from zero: at 171 wide and origin 3, 165 = 15·11, so the
    // right Shift sits at 3 + round(137.5) = 141 and is round(27.5) = 28 wide, ending one pixel
    // past 3 + 165.
    for (const TGeometryCase& c : kCases) {
        const std::vector<QRect> rects = KeyboardGeometry(c.mode, c.width, c.height, c.inset, c.border);
        // One rectangle per key, in table order.
        ASSERT_EQ(rects.size(), KeyboardKeys(c.mode).size()) << c.name;
        for (const TExpectedKey& key : c.keys) {
            const int index = KeyAt(c.mode, key.row, key.position);
            // Fatal because the index is used below; -1 means the table names a position its row
            // does not have.
            ASSERT_GE(index, 0) << c.name << ": " << key.name;
            EXPECT_EQ(rects[std::size_t(index)], key.rect) << c.name << ": " << key.name;
        }
    }
}

// Rounding may take the right Shift one pixel into the border (see the
// table), never past the bevels.
TEST(KeyboardGeometry, KeysStayInsideTheBevelsAndNeverOverlapAtAnySize)
{
    // Widths 60 to 893 in steps of 37 and heights 40 to 417 in steps of 29, for every mode.
    for (const TKbMode mode : {kbmAlphaNumeric, kbmAlphaNumericFunction, kbmCalculator, kbmNumeric}) {
        for (int width = 60; width <= 900; width += 37) {
            for (int height = 40; height <= 420; height += 29) {
                const std::string where = "mode " + std::to_string(mode) + " size " + std::to_string(width) + "x" +
                                          std::to_string(height);
                // Only the bevel is taken off, not the border of 2, so the one-pixel rounding
                // overrun into the border passes while entering the bevel fails.
                const QRect inner(1, 1, width - 2, height - 2);
                const std::vector<QRect> rects = KeyboardGeometry(mode, width, height, 1, 2);
                for (std::size_t i = 0; i < rects.size(); ++i) {
                    EXPECT_TRUE(inner.contains(rects[i])) << where << " key " << i;
                    // Each pair is checked once, j after i.
                    for (std::size_t j = i + 1; j < rects.size(); ++j)
                        EXPECT_FALSE(rects[i].intersects(rects[j])) << where << " keys " << i << ", " << j;
                }
            }
        }
    }
}

} // namespace
