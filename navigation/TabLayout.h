// The arithmetic of the page control's tabs: justified tab widths, the tabs
// laid out in rows along an edge, the rows counted, and the padding of
// captions until the tabs take a wanted number of rows. Plain numbers and
// texts in and out; the page control measures and paints.
#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

enum TExtTabStyle { tsTabs, tsButtons, tsFlatButtons };
enum TExtTabPosition { tpTop, tpBottom, tpLeft, tpRight };

// Length of the edge the tabs run along: the width for tabs at the top or
// bottom, the height for tabs on the left or right.
int TabEdgeLength(QSize control, TExtTabPosition position);

// The width that makes `visibleTabs` tabs fill the tab edge: (edge - extra
// - 7) / n, never below 0, where flat buttons keep (n + 1) * 8 pixels for
// their gaps. Nothing when no tab is visible.
std::optional<int> JustifiedTabWidth(QSize control, TExtTabPosition position, TExtTabStyle style, int visibleTabs);

// Pixels a tab keeps around its caption (and its image) along the edge.
inline constexpr int kTabTextPadding = 6;
// Length a tab needs along the edge for a caption `textWidth` pixels long
// and an image `imageWidth` pixels wide (0 for none).
int TabLengthForCaption(int textWidth, int imageWidth);

struct TTabStripSettings {
    TExtTabPosition position = tpTop;
    TExtTabStyle style = tsTabs;
    bool multiLine = false;
    // Every tab this long when above 0; otherwise each tab its own length.
    int tabWidth = 0;
    // Thickness of one row of tabs, across the edge.
    int rowHeight = 20;
};

struct TTabStrip {
    // One per visible tab, in control coordinates. Without multiple lines,
    // tabs that do not fit are shifted so that the current one shows.
    std::vector<QRect> tabs;
    // Fill order of the rows: the row each tab was put in.
    std::vector<int> rowOf;
    int rows = 0;
    // Where the sheets go, frame included.
    QRect page;
};

// Lays out tabs of the given lengths along the edge: one row, or with
// multiple lines as many rows as the edge needs, each row then stretched to
// the whole edge unless tabs have a fixed width. The row holding `current`
// (an index into `lengths`, -1 for none) is moved next to the page, as tab
// rows do; button rows keep their order. Flat buttons are 8 pixels apart.
TTabStrip LayOutTabStrip(QSize control, const TTabStripSettings& settings, const std::vector<int>& lengths,
                         int current);

// Rows of tabs: 1 plus the number of places where a tab starts at another
// distance from the page than the tab before it (its top for tabs at the
// top or bottom, its left for tabs on the left or right); 0 without tabs.
int CountTabRows(const std::vector<QRect>& tabs, TExtTabPosition position);

// Why the padding stopped.
enum TTabPaddingEnd { tpeRowsReached, tpeOneTabPerRow, tpeNothingToPad, tpePassLimit };

struct TTabPadding {
    // Spaces added on each side of each caption.
    std::vector<int> pads;
    int rows = 0;
    int passes = 0;
    TTabPaddingEnd end = tpeRowsReached;
};

// Passes before the padding gives up in any case.
inline constexpr int kMaxTabPaddingPasses = 1000;

// Widens the tabs until they take `wantedRows` rows: each pass adds one
// space on each side of every caption of the shortest length (in
// characters) among those whose padded caption is at most `edgeLength`
// pixels wide. It stops when the rows reach the wanted number, when every
// tab has a row of its own, when no caption may grow any more, or after
// `maxPasses` passes. `textWidth` measures a caption in pixels; `rowsFor`
// counts the rows the padded captions take.
TTabPadding PadTabCaptions(const std::vector<QString>& captions, int wantedRows, int edgeLength,
                           const std::function<int(const QString&)>& textWidth,
                           const std::function<int(const std::vector<QString>&)>& rowsFor,
                           int maxPasses = kMaxTabPaddingPasses);

// `caption` with `pad` spaces on each side.
QString PaddedCaption(const QString& caption, int pad);
