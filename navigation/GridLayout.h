// The data grid's arithmetic and rules, apart from the widget: column
// layout and total width, spreading extra width, cell colours, separators,
// edit limits, column-list entries and the vertical scroll bar's mapping to
// the dataset. Plain data in, plain data out.
#pragma once

#include <QString>

#include <optional>
#include <vector>

// One data column as the layout sees it.
struct TGridLayoutColumn {
    int Width = 0;            // pixels
    bool HasField = true;     // a column-list entry naming no field is counted, then skipped
    bool IsAdjustField = false;
    bool CalcNegativeTag = false; // a calculated field with a negative Tag
    bool FieldReadOnly = false;
    bool ListReadOnly = false;    // the column list marks it read-only ("T")
};

struct TGridLayoutInput {
    bool HasDataSet = false;
    bool Indicator = false;
    int IndicatorWidth = 0;
    bool ColLines = false;
    bool VertScrollBar = false;
    int ScrollBarWidth = 0;
    int ClientWidth = 0; // the area the columns are drawn in
    std::vector<TGridLayoutColumn> Columns;
};

struct TGridLayout {
    // 4 for the borders, the indicator, one pixel per column line, the
    // scroll bar and every column at its width before any widening; 0
    // without a dataset.
    int TotalWidth = 0;
    std::vector<int> Widths;
    // Set only where the layout decides a column's tab stop.
    std::vector<std::optional<bool>> TabStops;
};

// The adjust column takes the width that all columns together (indicator
// and column lines included) leave free in the client area; it never
// shrinks.
TGridLayout LayOutGridColumns(const TGridLayoutInput& input);

// Adds `delta` to the columns: each grows by delta / n (truncated toward
// zero), the last by the rest, so that together they grow by delta. No
// columns: nothing changes. A column never gets a negative width (then the
// sum is not exact).
std::vector<int> SpreadWidths(std::vector<int> widths, int delta);

// A cell not highlighted whose field is read-only, or calculated with a Tag
// of 0 or more, is drawn on the read-only colour.
bool UsesReadOnlyColor(bool highlighted, bool fieldReadOnly, bool calculated, int tag);

// A line goes above a row whose separator text differs from the row above;
// the first visible row never gets one.
bool DrawsSeparator(int row, const QString& text, const QString& textAbove);

// A non-zero Tag limits the editor to |Tag| characters; otherwise the
// field's own limit (its size for texts, 0 for none).
int EditLimit(int tag, int fieldLimit);

// A column-list entry: field TAB width (characters) TAB title TAB "T" when
// read-only; missing parts are empty, 0 or false.
struct TGridColumnEntry {
    QString FieldName;
    int Width = 0;
    QString Title;
    bool ReadOnly = false;
};
TGridColumnEntry ParseColumnEntry(const QString& entry);

// Pixels of a column `chars` characters wide, as wide as its title at least.
int ColumnPixelWidth(int chars, int digitWidth, int titleWidth);

// The vertical scroll bar: the record number over the record count when the
// dataset numbers its records, otherwise three positions (start, middle,
// end).
struct TGridScrollBar {
    int Maximum = 0;
    int Value = 0;
    int PageStep = 1;
};
TGridScrollBar GridScrollBar(bool sequenced, int recNo, int recordCount, bool bof, bool eof, int visibleRows);

// Where dragging the scroll bar to `value` sends the dataset.
enum TGridScrollMove { gsmNone, gsmFirst, gsmLast, gsmRecord };
struct TGridScrollTarget {
    TGridScrollMove Move = gsmNone;
    int RecNo = 0; // for gsmRecord, from 1
};
TGridScrollTarget GridScrollTarget(bool sequenced, int value, int maximum);
