// Coordinates along the edge run from the start of the edge (left or top);
// across it, row 0 is next to the page and further rows lie outwards.
#include "navigation/TabLayout.h"

#include <algorithm>
#include <climits>

namespace {

// Space before the first tab and after the last one, and between tabs.
int EdgeMargin(TExtTabStyle style)
{
    return style == tsFlatButtons ? 8 : 2;
}

int TabGap(TExtTabStyle style)
{
    return style == tsFlatButtons ? 8 : 0;
}

bool Vertical(TExtTabPosition position)
{
    return position == tpLeft || position == tpRight;
}

// Space between the outermost row and the control's edge.
constexpr int kBarMargin = 2;

} // namespace

int TabEdgeLength(QSize control, TExtTabPosition position)
{
    return Vertical(position) ? control.height() : control.width();
}

std::optional<int> JustifiedTabWidth(QSize control, TExtTabPosition position, TExtTabStyle style, int visibleTabs)
{
    if (visibleTabs <= 0)
        return std::nullopt;
    // Flat buttons reserve one 8-pixel gap before, between and after the tabs, so n tabs keep (n +
    // 1) * 8. For example, with a 400-pixel edge and 3 flat buttons, (400 - 32 - 7) / 3 gives 120.
    const int extra = style == tsFlatButtons ? (visibleTabs + 1) * 8 : 0;
    return std::max(0, (TabEdgeLength(control, position) - extra - 7) / visibleTabs);
}

int TabLengthForCaption(int textWidth, int imageWidth)
{
    // The image, when present, adds its own width plus half the padding. A 50-pixel caption with a
    // 16-pixel image gives 50 + 12 + 16 + 3 = 81.
    return textWidth + 2 * kTabTextPadding + (imageWidth > 0 ? imageWidth + kTabTextPadding / 2 : 0);
}

TTabStrip LayOutTabStrip(QSize control, const TTabStripSettings& settings, const std::vector<int>& lengths,
                         int current)
{
    const int count = int(lengths.size());
    const int edge = TabEdgeLength(control, settings.position);
    const int margin = EdgeMargin(settings.style);
    const int gap = TabGap(settings.style);
    // The same margin is kept at both ends of the edge, so a tab may end no further out than edge
    // - margin.
    const int room = edge - margin; // where the last tab may end
    std::vector<int> length(lengths.size());
    for (int i = 0; i < count; ++i)
        length[size_t(i)] = std::max(1, settings.tabWidth > 0 ? settings.tabWidth : lengths[size_t(i)]);

    // Positions along the edge, row by row.
    std::vector<int> along(lengths.size());
    TTabStrip strip;
    strip.rowOf.assign(lengths.size(), 0);
    std::vector<std::pair<int, int>> rows; // first tab, end (exclusive)
    int position = margin;
    int rowStart = 0;
    for (int i = 0; i < count; ++i) {
        const int len = length[size_t(i)];
        // A tab wraps only when its row already holds one, so a tab longer than the whole edge
        // still gets a row of its own instead of leaving an empty row.
        if (settings.multiLine && i > rowStart && position + len > room) {
            rows.emplace_back(rowStart, i);
            rowStart = i;
            position = margin;
        }
        along[size_t(i)] = position;
        // A row's index is the number of rows already closed, which is why the row being filled is
        // pushed to rows only when it closes.
        strip.rowOf[size_t(i)] = int(rows.size());
        position += len + gap;
    }
    // Without tabs, rows stays empty and rowCount is 0, so the distance lambda, which divides by
    // rowCount, is never called.
    if (count > 0)
        rows.emplace_back(rowStart, count);
    const int rowCount = int(rows.size());

    if (settings.multiLine && rowCount > 1 && settings.tabWidth <= 0) {
        // Each row stretched to the whole edge; the first tabs take the
        // pixels the division leaves.
        for (const auto& [first, end] : rows) {
            // The spare space is measured up to room. With a 300-pixel edge and margin 2, room is
            // 298; a row ending at 250 has used 248 and spare 48. Three tabs then grow by 16 each,
            // and a spare of 50 gives 17, 17 and 16.
            const int used = along[size_t(end - 1)] + length[size_t(end - 1)] - margin;
            const int spare = std::max(0, room - margin - used);
            const int n = end - first;
            int shift = 0;
            for (int i = first; i < end; ++i) {
                const int extra = spare / n + (i - first < spare % n ? 1 : 0);
                along[size_t(i)] += shift;
                length[size_t(i)] += extra;
                shift += extra;
            }
        }
    } else if (!settings.multiLine && current >= 0 && current < count) {
        // All tabs shift back together until the current tab ends at room. With room 298 and the
        // current tab at 280 with length 60, every tab moves 42 pixels left, and earlier tabs may
        // start before 0.
        const int overflow = along[size_t(current)] + length[size_t(current)] - room;
        if (overflow > 0)
            for (int& a : along)
                a -= overflow;
    }

    // Rows across the edge: tab rows put the current tab's row next to the
    // page; button rows lie in fill order from the outside in.
    const int currentRow = current >= 0 && current < count ? strip.rowOf[size_t(current)] : 0;
    const auto distance = [&](int row) {
        if (settings.style == tsTabs)
            return (row - currentRow + rowCount) % rowCount;
        return rowCount - 1 - row;
    };
    const int h = settings.rowHeight;
    const int bar = rowCount * h + kBarMargin;
    const int width = control.width();
    const int height = control.height();
    strip.tabs.resize(lengths.size());
    for (int i = 0; i < count; ++i) {
        const int d = distance(strip.rowOf[size_t(i)]);
        const int a = along[size_t(i)];
        const int len = length[size_t(i)];
        switch (settings.position) {
        case tpTop:
            // Distance 0 sits just before the page and farther rows lie outwards. With h 20 and 2
            // rows, bar is 42, so d 0 lands at 22 and d 1 at 2.
            strip.tabs[size_t(i)] = QRect(a, bar - (d + 1) * h, len, h);
            break;
        case tpBottom:
            // This mirrors the top case: distance 0 starts exactly where the page ends, at height
            // - bar.
            strip.tabs[size_t(i)] = QRect(a, height - bar + d * h, len, h);
            break;
        case tpLeft:
            strip.tabs[size_t(i)] = QRect(bar - (d + 1) * h, a, h, len);
            break;
        case tpRight:
            strip.tabs[size_t(i)] = QRect(width - bar + d * h, a, h, len);
            break;
        }
    }
    // With no tabs the page takes the whole control.
    const int barSize = count > 0 ? bar : 0;
    switch (settings.position) {
    case tpTop:
        strip.page = QRect(0, barSize, width, height - barSize);
        break;
    case tpBottom:
        strip.page = QRect(0, 0, width, height - barSize);
        break;
    case tpLeft:
        strip.page = QRect(barSize, 0, width - barSize, height);
        break;
    case tpRight:
        strip.page = QRect(0, 0, width - barSize, height);
        break;
    }
    // The row count is taken from the finished rectangles rather than from rowCount.
    strip.rows = CountTabRows(strip.tabs, settings.position);
    return strip;
}

int CountTabRows(const std::vector<QRect>& tabs, TExtTabPosition position)
{
    if (tabs.empty())
        return 0;
    const auto across = [&](const QRect& r) { return Vertical(position) ? r.left() : r.top(); };
    int rows = 1;
    for (size_t i = 1; i < tabs.size(); ++i)
        rows += across(tabs[i]) != across(tabs[i - 1]);
    return rows;
}

QString PaddedCaption(const QString& caption, int pad)
{
    const QString spaces(pad, QLatin1Char(' '));
    return spaces + caption + spaces;
}

TTabPadding PadTabCaptions(const std::vector<QString>& captions, int wantedRows, int edgeLength,
                           const std::function<int(const QString&)>& textWidth,
                           const std::function<int(const std::vector<QString>&)>& rowsFor, int maxPasses)
{
    TTabPadding result;
    result.pads.assign(captions.size(), 0);
    std::vector<QString> padded = captions;
    const int tabs = int(captions.size());
    for (;;) {
        // Rows are measured before padding each pass, so an immediate stop reports the unpadded
        // captions.
        result.rows = rowsFor(padded);
        if (result.rows >= wantedRows) {
            result.end = tpeRowsReached;
            return result;
        }
        if (result.rows >= tabs) {
            result.end = tpeOneTabPerRow;
            return result;
        }
        if (result.passes >= maxPasses) {
            result.end = tpePassLimit;
            return result;
        }
        // Lengths are measured in characters, on the captions as already padded, and only captions
        // whose padded width still fits edgeLength take part.
        int shortest = INT_MAX;
        for (const QString& caption : padded)
            if (textWidth(caption) <= edgeLength)
                shortest = std::min(shortest, int(caption.size()));
        if (shortest == INT_MAX) {
            result.end = tpeNothingToPad;
            return result;
        }
        for (size_t i = 0; i < padded.size(); ++i) {
            if (padded[i].size() != shortest)
                continue;
            ++result.pads[i];
            // The caption is rebuilt from the original with the new count. With "A" and "BBB", the
            // first pass gives " A ", and the next pass pads both, since both are then 3
            // characters long.
            padded[i] = PaddedCaption(captions[i], result.pads[i]);
        }
        ++result.passes;
    }
}
