/*
 * Checks LayOutPanelGrid against hand-worked rectangles for a table of settings, panel sizes,
 * borders and children, then checks PanelSpacing and PanelCellRule on their own. The helpers build
 * children that differ only in the fields a case needs, and Settings turns a small adjusting
 * lambda into a full settings value. The parameterised test copies each case's children before
 * laying them out, because the layout can change them, as the span test shows when it reads
 * posiciones back.
 */
#include "framework/widgets/PanelGrid.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A visible plain child of the given size; the other helpers start from it and change one or two
// fields.
TPanelGridChild Button(int width, int height)
{
    TPanelGridChild child;
    child.size = QSize(width, height);
    return child;
}

TPanelGridChild Hidden()
{
    TPanelGridChild child = Button(10, 10);
    child.visible = false;
    return child;
}

// A speed button asking for posiciones cells; the layout may cut this count, as
// SpanIsCutToTheLineLength checks.
TPanelGridChild Spanning(int posiciones)
{
    TPanelGridChild child = Button(10, 10);
    child.speedButton = true;
    child.posiciones = posiciones;
    return child;
}

TPanelGridChild WholeLine()
{
    TPanelGridChild child = Button(10, 10);
    child.speedButton = true;
    child.wholeLine = true;
    return child;
}

struct TGridCase {
    std::string name;
    TPanelGridSettings settings;
    QSize panel;
    int border;
    std::vector<TPanelGridChild> children;
    // One entry per child, hidden ones included, in child order; nullopt where the child must get
    // no rectangle.
    std::vector<std::optional<QRect>> expected;
};

// Captureless lambdas convert to this function pointer, so each case can adjust the default
// settings inline.
TPanelGridSettings Settings(void (*adjust)(TPanelGridSettings&))
{
    TPanelGridSettings s;
    adjust(s);
    return s;
}

const std::vector<TGridCase>& Cases()
{
    // Built once on first call, so the reference handed to ValuesIn stays valid.
    // BorderInsetsTheGrid lays 104x24 with border 2 into 100x20: two cells of 50 from x 2.
    // GapAsWideAsCellIsDropped asks for a 40-pixel gap yet expects cells of 33, 33 and 34 from x 0
    // with no gap left between them.
    static const std::vector<TGridCase> cases = {
        {"TechnicianRowSharesRemainderWithLastColumn",
         Settings([](TPanelGridSettings& s) {
             // 15% of 223 is 33.45, truncated to a margin of 33, and 4% is 8.92, a gap of 8; (223
             // − 66 − 8) / 2 = 74 rest 1, so x 33 and 33 + 74 + 8 = 115, with the last cell taking
             // the spare pixel as 75. Vertically 15% of 36 gives 5, so the height is 36 − 10 = 26.
             s.porcentEspacioMargenHor = 15;
             s.porcentEspacioMargenVer = 15;
             s.porcentInterEspacioHor = 4;
         }),
         {223, 36}, 0, {Button(80, 27), Button(80, 27)},
         {QRect(33, 5, 74, 26), QRect(115, 5, 75, 26)}},
        {"CentredRowKeepsWidthsAndCentresGroup",
         Settings([](TPanelGridSettings& s) {
             // The gap is 2% of 384, which is 7; the group is 3·85 + 2·7 = 269 wide, so it starts
             // at (384 − 269) / 2 = 57.5 → 57. Heights still fill the panel less a 3-pixel margin
             // (10% of 33): 27. With one row the vertical gap plays no part.
             s.ajusteTipo = taCentraHorizontal;
             s.porcentEspacioMargenVer = 10;
             s.porcentInterEspacioHor = 2;
             s.porcentInterEspacioVer = 5;
         }),
         {384, 33}, 0, {Button(85, 20), Button(85, 20), Button(85, 20)},
         {QRect(57, 3, 85, 27), QRect(149, 3, 85, 27), QRect(241, 3, 85, 27)}},
        {"CentraKeepsBothSizesAndCentresBothWays",
         Settings([](TPanelGridSettings& s) {
             // The group is 2·81 + 10 = 172 wide, so its left edge is (292 − 172) / 2 = 60 and its
             // top (41 − 23) / 2 = 9.
             s.ajusteTipo = taCentra;
             s.pixelsInterEspacioHor = 10;
         }),
         {292, 41}, 0, {Button(81, 23), Button(81, 23)},
         {QRect(60, 9, 81, 23), QRect(151, 9, 81, 23)}},
        {"NoVisibleChildrenMovesNothing", TPanelGridSettings(), {200, 30}, 0, {Hidden(), Hidden()},
         {std::nullopt, std::nullopt}},
        {"HiddenChildIsSkipped",
         Settings([](TPanelGridSettings& s) {
             // Same numbers as the first case; the hidden middle child takes no cell, so its
             // neighbours land where they would without it.
             s.porcentEspacioMargenHor = 15;
             s.porcentEspacioMargenVer = 15;
             s.porcentInterEspacioHor = 4;
         }),
         {223, 36}, 0, {Button(80, 27), Hidden(), Button(80, 27)},
         {QRect(33, 5, 74, 26), std::nullopt, QRect(115, 5, 75, 26)}},
        {"BorderInsetsTheGrid", TPanelGridSettings(), {104, 24}, 2, {Button(1, 1), Button(1, 1)},
         {QRect(2, 2, 50, 20), QRect(52, 2, 50, 20)}},
        {"GapAsWideAsCellIsDropped",
         Settings([](TPanelGridSettings& s) { s.pixelsInterEspacioHor = 40; }),
         {100, 20}, 0, {Button(1, 1), Button(1, 1), Button(1, 1)},
         {QRect(0, 0, 33, 20), QRect(33, 0, 33, 20), QRect(66, 0, 34, 20)}},
        {"MinimumWidthShrinksMarginsWithPixelGaps",
         Settings([](TPanelGridSettings& s) {
             // Cells would be (200 − 40 − 10) / 2 = 75, under the minimum of 90, so cells become
             // 90, the 10-pixel gap stays and the margins take what is left: (200 − 180 − 10) / 2
             // = 5.
             s.pixelsEspacioMargenHor = 20;
             s.pixelsInterEspacioHor = 10;
             s.anchoMinimo = 90;
         }),
         {200, 30}, 0, {Button(1, 1), Button(1, 1)},
         {QRect(5, 0, 90, 30), QRect(105, 0, 90, 30)}},
        {"MinimumWidthClampsNegativeGapsAndShares",
         Settings([](TPanelGridSettings& s) {
             // Here the gap is 10%, that is 20, and the minimum again forces wider cells; the
             // expected result has no margin and no gap and shares the whole 200 as two cells of
             // 100.
             s.pixelsEspacioMargenHor = 20;
             s.porcentInterEspacioHor = 10;
             s.anchoMinimo = 90;
         }),
         {200, 30}, 0, {Button(1, 1), Button(1, 1)},
         {QRect(0, 0, 100, 30), QRect(100, 0, 100, 30)}},
        {"MaximumWidthWidensMargins",
         Settings([](TPanelGridSettings& s) {
             // Cells are capped at 60, so the margins take (200 − 120 − 10) / 2 = 35 each.
             s.pixelsInterEspacioHor = 10;
             s.anchoMaximo = 60;
         }),
         {200, 30}, 0, {Button(1, 1), Button(1, 1)},
         {QRect(35, 0, 60, 30), QRect(105, 0, 60, 30)}},
        {"TwoRowsFillColumnByColumn",
         Settings([](TPanelGridSettings& s) { s.numFilas = 2; }),
         {101, 61}, 0, {Button(1, 1), Button(1, 1), Button(1, 1)},
         {QRect(0, 0, 50, 30), QRect(0, 30, 50, 31), QRect(50, 0, 51, 30)}},
        {"VerticalFillsRowByRow",
         Settings([](TPanelGridSettings& s) {
             // Like TwoRowsFillColumnByColumn above, three children make a 2x2 grid of cells 50
             // and 51 wide and 30 and 31 high, the last column and row taking the spare pixel;
             // horizontal orientation fills down a column first, vertical fills across a row
             // first.
             s.tipoOrientacion = toVertical;
             s.numFilas = 0;
             s.numColumnas = 2;
         }),
         {101, 61}, 0, {Button(1, 1), Button(1, 1), Button(1, 1)},
         {QRect(0, 0, 50, 30), QRect(50, 0, 51, 30), QRect(0, 30, 50, 31)}},
        {"SpanningButtonMovesToNextColumnAndKeepsSpan",
         Settings([](TPanelGridSettings& s) {
             // The second child asks for 3 cells, but only one is free below the first child, so
             // it moves to the next column and spans both rows, 61 high.
             s.numFilas = 2;
             s.llenarSegunPosicionesDeBotones = true;
         }),
         {101, 61}, 0, {Button(1, 1), Spanning(3)},
         {QRect(0, 0, 50, 30), QRect(50, 0, 51, 61)}},
        {"WholeLineButtonTakesAFreshColumn",
         Settings([](TPanelGridSettings& s) {
             // The whole-line child starts a fresh column and fills its two rows; the next child
             // then opens a third column, giving three columns of 50.
             s.numFilas = 2;
             s.llenarFilaConBotonesEnteros = true;
         }),
         {150, 60}, 0, {Button(1, 1), WholeLine(), Button(1, 1)},
         {QRect(0, 0, 50, 30), QRect(50, 0, 50, 60), QRect(100, 0, 50, 30)}},
    };
    return cases;
}

class PanelGridLayout : public testing::TestWithParam<TGridCase> {};

TEST_P(PanelGridLayout, PlacesChildren)
{
    const TGridCase& c = GetParam();
    // Copied because LayOutPanelGrid takes the children by non-const reference and may change
    // them, while c is const.
    std::vector<TPanelGridChild> children = c.children;
    const TPanelGridLayout layout = LayOutPanelGrid(c.settings, c.panel, c.border, children);
    // Fatal, so the indexing below stays in range.
    ASSERT_EQ(layout.rects.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        ASSERT_EQ(layout.rects[i].has_value(), c.expected[i].has_value()) << "child " << i;
        if (c.expected[i]) {
            EXPECT_EQ(*layout.rects[i], *c.expected[i]) << "child " << i;
        }
    }
}

// Each instance is named after its case, so case names must be unique valid test names.
INSTANTIATE_TEST_SUITE_P(Cases, PanelGridLayout, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<TGridCase>& info) { return info.param.name; });

TEST(PanelGrid, SpanIsCutToTheLineLength)
{
    TPanelGridSettings s;
    s.numFilas = 2;
    s.llenarSegunPosicionesDeBotones = true;
    std::vector<TPanelGridChild> children = {Spanning(3)};
    LayOutPanelGrid(s, {100, 60}, 0, children);
    // A span of 3 in a line of only 2 cells is written back as 2.
    EXPECT_EQ(children[0].posiciones, 2);
}

TEST(PanelGrid, SpacingPrefersPixelsOverPercent)
{
    // 15% of 223 truncates to 33; a nonzero pixel value wins over the percent; zero or negative
    // inputs give 0.
    EXPECT_EQ(PanelSpacing(223, 15, 0), 33);
    EXPECT_EQ(PanelSpacing(223, 15, 7), 7);
    EXPECT_EQ(PanelSpacing(223, 0, 0), 0);
    EXPECT_EQ(PanelSpacing(223, -5, -3), 0);
}

TEST(PanelGrid, CellRuleReportsRemainderAndChangedSpacing)
{
    // With the first case's numbers the result matches (223 − 2·33 − 8) / 2 = 74 with 1 left over,
    // and the margin and gap come back unchanged.
    const TPanelCell cell = PanelCellRule(223, 2, 0, 33, 8, 0, 0, true);
    EXPECT_EQ(cell.cell, 74);
    EXPECT_EQ(cell.remainder, 1);
    EXPECT_EQ(cell.margin, 33);
    EXPECT_EQ(cell.gap, 8);
}

} // namespace
