/*
 * Checks the grid's layout and display rules as plain functions, with no widget built. It covers
 * column widths and total width, tab stops for calculated columns, spreading a width change,
 * read-only colouring, row separators, edit limits, column-list parsing, pixel widths, and the
 * mapping between dataset position and scroll bar. The input aggregates are filled positionally,
 * and each case name tells which flag or width a position switches on.
 */
#include "navigation/GridLayout.h"

#include <gtest/gtest.h>

namespace {

// Builds an ordinary column of the given width; the other fields keep TGridLayoutColumn's defaults
// for the helpers below to override.
TGridLayoutColumn Col(int width)
{
    TGridLayoutColumn c;
    c.Width = width;
    return c;
}

TGridLayoutColumn Adjust(int width)
{
    TGridLayoutColumn c = Col(width);
    c.IsAdjustField = true;
    return c;
}

// A column-list entry that names no field of the dataset.
TGridLayoutColumn NoField(int width, bool adjust = false)
{
    TGridLayoutColumn c = Col(width);
    c.HasField = false;
    c.IsAdjustField = adjust;
    return c;
}

// Total is a 4-pixel border, plus the indicator width when shown, one pixel per column when lines
// are on, the scroll bar width when shown, and the listed widths. "everything" gives 4 + 11 + 3 +
// 17 + 105 = 140. With no dataset the total is 0, and an adjust column counts at its listed width.
TEST(GridLayout, TotalWidthCountsBordersIndicatorLinesScrollBarAndColumns)
{
    const struct {
        const char* name;
        TGridLayoutInput input;
        int total;
    } cases[] = {
        {"no dataset", {false, true, 11, true, true, 17, 500, {Col(40), Col(60)}}, 0},
        {"bare columns", {true, false, 0, false, false, 0, 500, {Col(40), Col(60)}}, 4 + 100},
        {"indicator", {true, true, 11, false, false, 0, 500, {Col(40), Col(60)}}, 4 + 11 + 100},
        {"column lines", {true, false, 0, true, false, 0, 500, {Col(40), Col(60)}}, 4 + 2 + 100},
        {"scroll bar", {true, false, 0, false, true, 17, 500, {Col(40), Col(60)}}, 4 + 17 + 100},
        {"everything", {true, true, 11, true, true, 17, 500, {Col(40), Col(60), Col(5)}}, 4 + 11 + 3 + 17 + 105},
        {"no columns", {true, true, 11, true, true, 17, 500, {}}, 4 + 11 + 17},
        {"entry without field still counts", {true, false, 0, false, false, 0, 500, {Col(40), NoField(30)}}, 4 + 70},
        {"adjust column's widening is not counted", {true, false, 0, false, false, 0, 500, {Adjust(40)}}, 4 + 40},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayOutGridColumns(c.input).TotalWidth, c.total) << c.name;
}

// The adjust column grows by the client width left after the indicator, lines and all columns,
// before or after it. 300 - 150 = 150 turns 50 into 200, and 300 - 11 - 3 - 150 = 136 gives 186.
// With nothing left the width stays as listed.
TEST(GridLayout, TheAdjustColumnTakesWhatAllColumnsTogetherLeaveFree)
{
    const struct {
        const char* name;
        TGridLayoutInput input;
        std::vector<int> widths;
    } cases[] = {
        {"fills the client width", {true, false, 0, false, false, 0, 300, {Col(50), Adjust(50), Col(50)}}, {50, 200, 50}},
        {"indicator and lines occupy too", {true, true, 11, true, false, 0, 300, {Col(50), Adjust(50), Col(50)}}, {50, 186, 50}},
        {"an early adjust column does not push later ones out",
            {true, false, 0, false, false, 0, 200, {Adjust(10), Col(90), Col(90)}}, {20, 90, 90}},
        {"never shrinks when the columns are wider", {true, false, 0, false, false, 0, 100, {Col(80), Adjust(50)}}, {80, 50}},
        {"exactly full", {true, false, 0, false, false, 0, 100, {Col(50), Adjust(50)}}, {50, 50}},
        {"no adjust column", {true, false, 0, false, false, 0, 900, {Col(50), Col(50)}}, {50, 50}},
        {"adjust entry without field is skipped", {true, false, 0, false, false, 0, 300, {NoField(50, true)}}, {50}},
        {"no dataset: widths untouched", {false, false, 0, false, false, 0, 300, {Adjust(50)}}, {50}},
        {"a negative width reads as 0", {true, false, 0, false, false, 0, 0, {Col(-5)}}, {0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LayOutGridColumns(c.input).Widths, c.widths) << c.name;
}

// A calculated column with a negative Tag gets an explicit tab stop of true, or false when its
// field or its list entry is read-only. Other columns get no value and keep their own setting.
TEST(GridLayout, NegativeTagCalculatedColumnsGetATabStopUnlessReadOnly)
{
    TGridLayoutInput input{true, false, 0, false, false, 0, 500, {}};
    TGridLayoutColumn plain = Col(10);
    TGridLayoutColumn calc = Col(10);
    calc.CalcNegativeTag = true;
    TGridLayoutColumn calcReadOnly = calc;
    calcReadOnly.FieldReadOnly = true;
    TGridLayoutColumn calcListReadOnly = calc;
    calcListReadOnly.ListReadOnly = true;
    input.Columns = {plain, calc, calcReadOnly, calcListReadOnly};
    const TGridLayout layout = LayOutGridColumns(input);
    EXPECT_FALSE(layout.TabStops[0].has_value()) << "other columns keep theirs";
    EXPECT_EQ(layout.TabStops[1], std::optional<bool>(true));
    EXPECT_EQ(layout.TabStops[2], std::optional<bool>(false));
    EXPECT_EQ(layout.TabStops[3], std::optional<bool>(false));
}

// Each column gets delta / count, truncated, and the last also takes the remainder, so 10 over
// three gives 3, 3, 4. No width goes below 0, and a clamped part is not passed on: {2, 50} with
// -10 gives {0, 45}.
TEST(GridLayout, SpreadAddsExactlyTheDeltaWithTheRestOnTheLastColumn)
{
    const struct {
        std::vector<int> widths;
        int delta;
        std::vector<int> spread;
    } cases[] = {
        {{50, 50, 50}, 10, {53, 53, 54}},
        {{50, 50, 50}, -10, {47, 47, 46}},
        {{50}, 7, {57}},
        {{10, 20}, 0, {10, 20}},
        {{10, 20}, 1, {10, 21}},
        {{}, 10, {}},               // no columns: nothing, no division by zero
        {{2, 50}, -10, {0, 45}},    // never below 0
        {{0, 0, 0}, -3, {0, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpreadWidths(c.widths, c.delta), c.spread) << c.delta;
}

// The colour applies to a cell that is not highlighted and is either read-only or calculated with
// a Tag of 0 or more. A calculated column with a negative Tag keeps the normal colour unless it is
// read-only.
TEST(GridLayout, ReadOnlyColourRule)
{
    const struct {
        bool highlighted, readOnly, calculated;
        int tag;
        bool uses;
    } cases[] = {
        {false, false, false, 0, false},
        {false, true, false, 0, true},
        {true, true, false, 0, false},   // highlighted cells keep the highlight
        {false, false, true, 0, true},   // calculated, Tag 0
        {false, false, true, 5, true},
        {false, false, true, -20, false}, // editable calculated
        {false, true, true, -20, true},
        {false, false, false, 7, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UsesReadOnlyColor(c.highlighted, c.readOnly, c.calculated, c.tag), c.uses)
            << c.highlighted << c.readOnly << c.calculated << " tag " << c.tag;
}

// Row 0 never gets a separator; later rows get one when the two texts differ, and a null string
// differs from "B".
TEST(GridLayout, SeparatorOnlyWhereTheTextChangesBelowTheFirstRow)
{
    EXPECT_FALSE(DrawsSeparator(0, QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_FALSE(DrawsSeparator(3, QStringLiteral("A"), QStringLiteral("A")));
    EXPECT_TRUE(DrawsSeparator(3, QStringLiteral("A"), QStringLiteral("B")));
    EXPECT_TRUE(DrawsSeparator(1, QString(), QStringLiteral("B")));
}

// A negative Tag gives its absolute value and a positive one is used as is. Tag 0 falls back to
// the field's size, with a negative size read as 0.
TEST(GridLayout, EditLimitIsTheAbsoluteTagOrTheFieldsOwn)
{
    EXPECT_EQ(EditLimit(-20, 50), 20);
    EXPECT_EQ(EditLimit(15, 50), 15);
    EXPECT_EQ(EditLimit(0, 50), 50);
    EXPECT_EQ(EditLimit(0, 0), 0);
    EXPECT_EQ(EditLimit(0, -3), 0);
}

// An entry holds field, width, title and read-only flag, separated by tabs. A width that is not a
// number or is negative reads as 0, and missing parts stay empty.
TEST(GridLayout, ColumnEntriesSplitAtTabs)
{
    const struct {
        QString text;
        QString field;
        int width;
        QString title;
        bool readOnly;
    } cases[] = {
        {QStringLiteral("NOMBRE\t20\tNombre\tT"), QStringLiteral("NOMBRE"), 20, QStringLiteral("Nombre"), true},
        {QStringLiteral("NOMBRE\t20\tNombre\tF"), QStringLiteral("NOMBRE"), 20, QStringLiteral("Nombre"), false},
        {QStringLiteral("NOMBRE"), QStringLiteral("NOMBRE"), 0, QString(), false},
        {QStringLiteral("A\tx\tTítulo"), QStringLiteral("A"), 0, QStringLiteral("Título"), false},
        {QStringLiteral("A\t-4"), QStringLiteral("A"), 0, QString(), false},
        {QString(), QString(), 0, QString(), false},
    };
    for (const auto& c : cases) {
        const TGridColumnEntry e = ParseColumnEntry(c.text);
        EXPECT_EQ(e.FieldName, c.field) << c.text.toStdString();
        EXPECT_EQ(e.Width, c.width) << c.text.toStdString();
        EXPECT_EQ(e.Title, c.title) << c.text.toStdString();
        EXPECT_EQ(e.ReadOnly, c.readOnly) << c.text.toStdString();
    }
}

// The larger of characters × character width and title width, plus 4: 10 × 7 = 70 gives 74, while
// 2 × 7 = 14 loses to 30 and gives 34.
TEST(GridLayout, ColumnPixelWidthFitsCharactersOrTitle)
{
    EXPECT_EQ(ColumnPixelWidth(10, 7, 30), 74);
    EXPECT_EQ(ColumnPixelWidth(2, 7, 30), 34);
    EXPECT_EQ(ColumnPixelWidth(0, 7, 0), 4);
}

// A sequenced dataset maps to 0..count-1 at recNo-1, so record 500 of 1000 is 499 of 999. A keyed
// one gets three positions: 0 at BOF, 2 at EOF and 1 between, with BOF winning when both hold.
TEST(GridLayout, ScrollBarFollowsTheRecordNumberOrThreePositions)
{
    const struct {
        const char* name;
        bool sequenced;
        int recNo, count;
        bool bof, eof;
        int maximum, value;
    } cases[] = {
        {"first of a million", true, 1, 1000000, true, false, 999999, 0},
        {"last of a million", true, 1000000, 1000000, false, true, 999999, 999999},
        {"middle", true, 500, 1000, false, false, 999, 499},
        {"empty", true, 0, 0, true, true, 0, 0},
        {"keyed at start", false, 0, 0, true, false, 2, 0},
        {"keyed in the middle", false, 0, 0, false, false, 2, 1},
        {"keyed at end", false, 0, 0, false, true, 2, 2},
        {"keyed empty", false, 0, 0, true, true, 2, 0},
    };
    for (const auto& c : cases) {
        const TGridScrollBar bar = GridScrollBar(c.sequenced, c.recNo, c.count, c.bof, c.eof, 20);
        EXPECT_EQ(bar.Maximum, c.maximum) << c.name;
        EXPECT_EQ(bar.Value, c.value) << c.name;
    }
    EXPECT_EQ(GridScrollBar(true, 1, 100, true, false, 20).PageStep, 20);
}

// The reverse mapping turns a sequenced value into record value + 1, capped at maximum + 1, so
// 1500 still means 1000. A keyed bar goes to the first record at 0, to the last at the maximum,
// and nowhere in between.
TEST(GridLayout, DraggingTheScrollBarMovesTheDataset)
{
    const struct {
        bool sequenced;
        int value, maximum;
        TGridScrollMove move;
        int recNo;
    } cases[] = {
        {true, 0, 999, gsmRecord, 1},
        {true, 999, 999, gsmRecord, 1000},
        {true, 1500, 999, gsmRecord, 1000},
        {false, 0, 2, gsmFirst, 0},
        {false, 1, 2, gsmNone, 0},
        {false, 2, 2, gsmLast, 0},
    };
    for (const auto& c : cases) {
        const TGridScrollTarget t = GridScrollTarget(c.sequenced, c.value, c.maximum);
        EXPECT_EQ(t.Move, c.move) << c.value;
        EXPECT_EQ(t.RecNo, c.recNo) << c.value;
    }
}

} // namespace
