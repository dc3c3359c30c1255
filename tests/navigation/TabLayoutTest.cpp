/*
 * Checks the geometry behind tab controls without creating any widget. It covers the width each
 * tab gets when justified, a tab's length from its caption, where LayOutTabStrip puts each tab and
 * the page, how rows are counted back from tab rectangles, and the loop that pads captions with
 * spaces until the strip wraps into the wanted number of rows. The padding tests give
 * PadTabCaptions a caption-width function and a row-count function. Rows chains
 * TabLengthForCaption into LayOutTabStrip, so the loop sees real layouts.
 */
#include "navigation/TabLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TabLayout, JustifiedWidth)
{
    // The expected widths follow (edge − 7) / tabs, rounded down and never below 0. The edge is
    // the control's width for top and bottom tabs and its height for left and right tabs: 694 − 7
    // = 687, halved is 343. Flat buttons also give up 8 per gap, counting both ends: (300 − 7 −
    // 32) / 3 = 87.
    const struct {
        const char* name;
        QSize control;
        TExtTabPosition position;
        TExtTabStyle style;
        int tabs;
        std::optional<int> width;
    } cases[] = {
        {"the error window: 694 wide, two tabs at the bottom", {694, 300}, tpBottom, tsTabs, 2, 343},
        {"tabs at the top use the width", {400, 100}, tpTop, tsButtons, 3, 131},
        {"tabs on the left use the height", {100, 400}, tpLeft, tsTabs, 4, 98},
        {"tabs on the right use the height", {100, 400}, tpRight, tsTabs, 1, 393},
        {"flat buttons keep 8 pixels per gap", {300, 100}, tpTop, tsFlatButtons, 3, 87},
        {"no visible tab: nothing", {300, 100}, tpTop, tsTabs, 0, std::nullopt},
        {"narrower than 7 plus the tabs: 0", {8, 100}, tpTop, tsTabs, 2, 0},
        {"narrower than 7: 0, not negative", {5, 100}, tpTop, tsTabs, 2, 0},
        {"flat buttons on a narrow control: 0", {20, 100}, tpTop, tsFlatButtons, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JustifiedTabWidth(c.control, c.position, c.style, c.tabs), c.width) << c.name;
}

TEST(TabLayout, TabLengthForCaption)
{
    // A caption adds 12 pixels to its text width, and an image of 16 adds 19 more: 40 + 12 + 19 =
    // 71.
    EXPECT_EQ(TabLengthForCaption(40, 0), 52);
    EXPECT_EQ(TabLengthForCaption(40, 16), 71);
    EXPECT_EQ(TabLengthForCaption(0, 0), 12);
}

struct TStripCase {
    std::string name;
    QSize control;
    TTabStripSettings settings;
    std::vector<int> lengths;
    // current is the index of the selected tab, or -1 when there are no tabs; page is the
    // rectangle left for the page beside the tab rows.
    int current;
    std::vector<QRect> tabs;
    int rows;
    QRect page;
};

void Check(const TStripCase& c)
{
    const TTabStrip strip = LayOutTabStrip(c.control, c.settings, c.lengths, c.current);
    EXPECT_EQ(strip.tabs, c.tabs) << c.name;
    EXPECT_EQ(strip.rows, c.rows) << c.name;
    EXPECT_EQ(strip.page, c.page) << c.name;
}

TTabStripSettings Settings(TExtTabPosition position, TExtTabStyle style = tsTabs, bool multiLine = false,
                           int tabWidth = 0)
{
    // The last field is the row thickness, which is 20 in every strip here.
    return {position, style, multiLine, tabWidth, 20};
}

// Rows are 20 pixels thick and the outer row keeps 2 pixels from the edge;
// tabs start 2 pixels along the edge (flat buttons 8, with 8 between them).
TEST(TabLayout, StripPlacesTabsAlongEachEdge)
{
    const QSize control(300, 200);
    const std::vector<int> two{50, 60};
    // In the overflowing case the strip shifts so that the current tab ends 2 pixels from the far
    // edge. The second tab would end at 112 on a 100-pixel edge, so everything moves back 14 and
    // the first tab starts at −12.
    const TStripCase cases[] = {
        {"top", control, Settings(tpTop), two, 0, {{2, 2, 50, 20}, {52, 2, 60, 20}}, 1, {0, 22, 300, 178}},
        {"bottom", control, Settings(tpBottom), two, 0, {{2, 178, 50, 20}, {52, 178, 60, 20}}, 1, {0, 0, 300, 178}},
        {"left", control, Settings(tpLeft), two, 1, {{2, 2, 20, 50}, {2, 52, 20, 60}}, 1, {22, 0, 278, 200}},
        {"right", control, Settings(tpRight), two, 0, {{278, 2, 20, 50}, {278, 52, 20, 60}}, 1, {0, 0, 278, 200}},
        {"fixed width", control, Settings(tpTop, tsTabs, false, 100), two, 0, {{2, 2, 100, 20}, {102, 2, 100, 20}},
         1, {0, 22, 300, 178}},
        {"flat buttons 8 apart", control, Settings(tpTop, tsFlatButtons), two, 0, {{8, 2, 50, 20}, {66, 2, 60, 20}},
         1, {0, 22, 300, 178}},
        {"no tabs leave the whole control to the page", control, Settings(tpTop), {}, -1, {}, 0, {0, 0, 300, 200}},
        {"one line too long shifts to show the current tab", {100, 100}, Settings(tpTop), two, 1,
         {{-12, 2, 50, 20}, {38, 2, 60, 20}}, 1, {0, 22, 100, 78}},
        {"one line too long, first tab current: no shift", {100, 100}, Settings(tpTop), two, 0,
         {{2, 2, 50, 20}, {52, 2, 60, 20}}, 1, {0, 22, 100, 78}},
    };
    for (const TStripCase& c : cases)
        Check(c);
}

// Three tabs of 40 on a 100-pixel edge: two rows, each stretched to the edge.
// The current tab's row lies next to the page; button rows keep their order.
TEST(TabLayout, MultipleLinesWrapAndStretchRows)
{
    const QSize control(100, 200);
    const std::vector<int> three{40, 40, 40};
    // Rows are stretched to fill 96 pixels, the edge less 2 at each end. Two tabs of 40 become 48
    // each, and the lone third tab becomes 96. For top tabs the page starts at 42: two rows of 20
    // plus the 2-pixel margin.
    const TStripCase cases[] = {
        {"first row current: it lies next to the page", control, Settings(tpTop, tsTabs, true), three, 0,
         {{2, 22, 48, 20}, {50, 22, 48, 20}, {2, 2, 96, 20}}, 2, {0, 42, 100, 158}},
        {"second row current moves down", control, Settings(tpTop, tsTabs, true), three, 2,
         {{2, 2, 48, 20}, {50, 2, 48, 20}, {2, 22, 96, 20}}, 2, {0, 42, 100, 158}},
        {"at the bottom the current row is on top", control, Settings(tpBottom, tsTabs, true), three, 0,
         {{2, 158, 48, 20}, {50, 158, 48, 20}, {2, 178, 96, 20}}, 2, {0, 0, 100, 158}},
        {"buttons keep the first row outside", control, Settings(tpTop, tsButtons, true), three, 2,
         {{2, 2, 48, 20}, {50, 2, 48, 20}, {2, 22, 96, 20}}, 2, {0, 42, 100, 158}},
        {"fixed widths are not stretched", control, Settings(tpTop, tsTabs, true, 45), three, 0,
         {{2, 22, 45, 20}, {47, 22, 45, 20}, {2, 2, 45, 20}}, 2, {0, 42, 100, 158}},
        {"left tabs wrap into columns", {200, 100}, Settings(tpLeft, tsTabs, true), three, 0,
         {{22, 2, 20, 48}, {22, 50, 20, 48}, {2, 2, 20, 96}}, 2, {42, 0, 158, 100}},
        {"a tab longer than the edge keeps a row of its own", control, Settings(tpTop, tsTabs, true), {150, 40}, 1,
         {{2, 2, 150, 20}, {2, 22, 96, 20}}, 2, {0, 42, 100, 158}},
    };
    for (const TStripCase& c : cases)
        Check(c);
}

TEST(TabLayout, RowsCountWhereTheDistanceFromThePageChanges)
{
    // CountTabRows starts a new row whenever a tab's distance from the page differs from the
    // previous tab's. A row that comes back later counts again, as the tops 2, 22, 2 giving 3
    // show; for right tabs the distance is measured along x.
    const struct {
        const char* name;
        std::vector<QRect> tabs;
        TExtTabPosition position;
        int rows;
    } cases[] = {
        {"no tabs", {}, tpTop, 0},
        {"one row", {{2, 2, 50, 20}, {52, 2, 50, 20}}, tpTop, 1},
        {"a second row", {{2, 22, 50, 20}, {52, 22, 50, 20}, {2, 2, 96, 20}}, tpTop, 2},
        {"rows counted by changes, not by distinct tops", {{2, 2, 9, 20}, {2, 22, 9, 20}, {2, 2, 9, 20}}, tpTop, 3},
        {"a column on the left is one row", {{2, 2, 20, 50}, {2, 52, 20, 60}}, tpLeft, 1},
        {"two columns on the right", {{278, 2, 20, 50}, {258, 2, 20, 50}}, tpRight, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountTabRows(c.tabs, c.position), c.rows) << c.name;
}

// Five pixels a character; the rows as the strip would lay them out on a
// 200-pixel edge.
int Width(const QString& caption)
{
    return 5 * int(caption.size());
}

int Rows(const std::vector<QString>& captions)
{
    std::vector<int> lengths;
    // Captions are measured with no image, so a three-letter caption is 15 + 12 = 27 pixels long.
    for (const QString& caption : captions)
        lengths.push_back(TabLengthForCaption(Width(caption), 0));
    return LayOutTabStrip({200, 200}, {tpTop, tsTabs, true, 0, 20}, lengths, 0).rows;
}

TEST(TabLayout, PaddingStopsAtTheWantedRows)
{
    const std::vector<QString> captions{"Uno", "Dos", "Tres", "Cuatro", "Cinco"};
    ASSERT_EQ(Rows(captions), 1);
    // Two rows are wanted on a 200-pixel edge; Width and Rows let PadTabCaptions measure each
    // padded set the same way the assertions below do.
    const TTabPadding padding = PadTabCaptions(captions, 2, 200, Width, Rows);
    EXPECT_EQ(padding.end, tpeRowsReached);
    EXPECT_EQ(padding.rows, 2);
    std::vector<QString> padded;
    for (size_t i = 0; i < captions.size(); ++i)
        padded.push_back(PaddedCaption(captions[i], padding.pads[i]));
    EXPECT_EQ(Rows(padded), 2);
    // The shortest captions grew first: the three-letter ones took more spaces.
    EXPECT_GT(padding.pads[0], padding.pads[3]);
    EXPECT_EQ(padding.pads[0], padding.pads[1]);
}

TEST(TabLayout, PaddingPadsEveryCaptionOfTheShortestLength)
{
    const std::vector<QString> captions{"ab", "abcd", "ab"};
    const auto rows = [](const std::vector<QString>& padded) {
        int total = 0;
        for (const QString& caption : padded)
            total += int(caption.size());
        return total >= 12 ? 2 : 1;
    };
    const TTabPadding padding = PadTabCaptions(captions, 2, 200, Width, rows);
    // One pass pads every caption of the shortest length by one: both "ab" become four characters,
    // giving 4 + 4 + 4 = 12, which the row function counts as two rows.
    EXPECT_EQ(padding.pads, std::vector<int>({1, 0, 1}));
    EXPECT_EQ(padding.passes, 1);
    EXPECT_EQ(padding.end, tpeRowsReached);
}

// A caption is measured in pixels: one short in letters but wider than the
// edge is left alone, and the next shortest grows.
TEST(TabLayout, PaddingSkipsCaptionsWiderThanTheEdge)
{
    const auto width = [](const QString& caption) { return caption.startsWith(QLatin1Char('W')) ? 90 : Width(caption); };
    const auto rows = [](const std::vector<QString>& padded) { return padded[1].size() >= 6 ? 2 : 1; };
    // "WWW" is the shortest in letters but 90 pixels wide on a 60-pixel edge, so "abcd" takes the
    // pad and reaches six characters.
    const TTabPadding padding = PadTabCaptions({"WWW", "abcd"}, 2, 60, width, rows);
    EXPECT_EQ(padding.pads, std::vector<int>({0, 1}));
    EXPECT_EQ(padding.end, tpeRowsReached);
}

// The loop always ends: more rows than tabs cannot be had, captions that
// outgrow the edge stop growing, and a pass limit covers the rest.
TEST(TabLayout, PaddingAlwaysEnds)
{
    // Two tabs can never make five rows, so the loop stops at one tab per row, with 2 rows.
    const TTabPadding perRow = PadTabCaptions({"A", "B"}, 5, 200, Width, Rows);
    EXPECT_EQ(perRow.end, tpeOneTabPerRow);
    EXPECT_EQ(perRow.rows, 2);

    const auto wide = [](const QString&) { return 1000; };
    // Every caption is already wider than the edge, so no pass runs.
    const TTabPadding nothing = PadTabCaptions({"A", "B"}, 2, 200, wide, Rows);
    EXPECT_EQ(nothing.end, tpeNothingToPad);
    EXPECT_EQ(nothing.passes, 0);
    EXPECT_EQ(nothing.pads, std::vector<int>({0, 0}));

    // With the row count stuck at 1, the captions keep growing until each one is wider than the
    // 60-pixel edge.
    const auto grow = PadTabCaptions({"Uno", "Dos", "Tres"}, 3, 60, Width, [](const std::vector<QString>&) { return 1; });
    EXPECT_EQ(grow.end, tpeNothingToPad) << "captions grow until every one is wider than the edge";

    const auto flat = [](const QString&) { return 0; };
    // Zero-width captions never outgrow the edge and the row count never changes, so only the
    // explicit limit of 50 passes ends the loop.
    const TTabPadding limited = PadTabCaptions({"A", "B"}, 2, 200, flat, [](const std::vector<QString>&) { return 1; }, 50);
    EXPECT_EQ(limited.end, tpePassLimit);
    EXPECT_EQ(limited.passes, 50);
}

TEST(TabLayout, PaddedCaption)
{
    EXPECT_EQ(PaddedCaption(QStringLiteral("Datos"), 0), QStringLiteral("Datos"));
    EXPECT_EQ(PaddedCaption(QStringLiteral("Datos"), 2), QStringLiteral("  Datos  "));
}

} // namespace
