/*
 * Computes the data grid's column widths, total width and tab stops in one pass over plain column
 * records. Small rules cover colours, separators, edit limits, column-list parsing and the scroll
 * bar's two-way mapping to record positions. Widths are clamped before anything else, so a grid
 * without a dataset still gets widths while its total and tab stops stay unset.
 */
#include "navigation/GridLayout.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>

TGridLayout LayOutGridColumns(const TGridLayoutInput& input)
{
    TGridLayout layout;
    const size_t n = input.Columns.size();
    layout.Widths.resize(n);
    layout.TabStops.resize(n);
    for (size_t i = 0; i < n; ++i)
        layout.Widths[i] = std::max(0, input.Columns[i].Width);
    if (!input.HasDataSet)
        return layout;

    const int lines = input.ColLines ? int(n) : 0;
    const int indicator = input.Indicator ? input.IndicatorWidth : 0;
    int occupied = indicator + lines;
    for (const int w : layout.Widths)
        occupied += w;
    // An 11-pixel indicator, three 50-pixel columns with lines and a 16-pixel scroll bar give 4 +
    // 16 + 11 + 3 + 150 = 184.
    layout.TotalWidth = 4 + (input.VertScrollBar ? input.ScrollBarWidth : 0) + occupied;

    for (size_t i = 0; i < n; ++i) {
        const TGridLayoutColumn& c = input.Columns[i];
        if (!c.HasField)
            continue;
        // Setting occupied to the client width means only the first adjust column with a field is
        // widened; later ones find nothing free. With client width 200 and 184 occupied it grows
        // by 16, since the scroll bar and borders are not in occupied: 164 occupied gives 36.
        if (c.IsAdjustField && occupied < input.ClientWidth) {
            layout.Widths[i] += input.ClientWidth - occupied;
            occupied = input.ClientWidth;
        }
        if (c.CalcNegativeTag)
            layout.TabStops[i] = !c.FieldReadOnly && !c.ListReadOnly;
    }
    return layout;
}

std::vector<int> SpreadWidths(std::vector<int> widths, int delta)
{
    const int n = int(widths.size());
    if (n == 0)
        return widths;
    const int each = delta / n;
    for (int i = 0; i < n; ++i) {
        // Delta 10 over three columns gives 3, 3 and 4.
        const int add = i == n - 1 ? delta - each * (n - 1) : each;
        widths[size_t(i)] = std::max(0, widths[size_t(i)] + add);
    }
    return widths;
}

bool UsesReadOnlyColor(bool highlighted, bool fieldReadOnly, bool calculated, int tag)
{
    return !highlighted && (fieldReadOnly || (calculated && tag >= 0));
}

bool DrawsSeparator(int row, const QString& text, const QString& textAbove)
{
    return row > 0 && text != textAbove;
}

int EditLimit(int tag, int fieldLimit)
{
    return tag != 0 ? std::abs(tag) : std::max(0, fieldLimit);
}

TGridColumnEntry ParseColumnEntry(const QString& entry)
{
    const QStringList parts = entry.split(QLatin1Char('\t'));
    TGridColumnEntry e;
    e.FieldName = parts.value(0);
    e.Width = std::max(0, parts.value(1).trimmed().toInt());
    e.Title = parts.value(2);
    // Only an exact, untrimmed T marks the column read-only.
    e.ReadOnly = parts.value(3) == QLatin1String("T");
    return e;
}

int ColumnPixelWidth(int chars, int digitWidth, int titleWidth)
{
    return std::max(std::max(0, chars) * std::max(0, digitWidth), std::max(0, titleWidth)) + 4;
}

TGridScrollBar GridScrollBar(bool sequenced, int recNo, int recordCount, bool bof, bool eof, int visibleRows)
{
    TGridScrollBar bar;
    if (sequenced) {
        bar.Maximum = std::max(0, recordCount - 1);
        // Record numbers start at 1 and positions at 0: record 1 of 100 sits at 0 of 99.
        bar.Value = std::clamp(recNo - 1, 0, bar.Maximum);
        bar.PageStep = std::max(1, visibleRows);
        return bar;
    }
    bar.Maximum = 2;
    // An empty dataset is at both ends and shows at 0, because bof is tested first.
    bar.Value = bof ? 0 : (eof ? 2 : 1);
    return bar;
}

TGridScrollTarget GridScrollTarget(bool sequenced, int value, int maximum)
{
    if (sequenced)
        return {gsmRecord, std::clamp(value, 0, std::max(0, maximum)) + 1};
    if (value <= 0)
        return {gsmFirst, 0};
    if (value >= maximum)
        return {gsmLast, 0};
    // The middle position of an unnumbered dataset moves nowhere.
    return {};
}
