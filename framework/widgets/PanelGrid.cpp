// Cells are equal; the last row and the last column take what the integer
// division leaves over. Centring modes keep the children's own sizes in the
// centred direction and centre each child's row or column as a group.
#include "framework/widgets/PanelGrid.h"

#include <algorithm>

int PanelSpacing(int size, int percent, int pixels)
{
    // Pixels win whenever positive; otherwise the percent of size is truncated, e.g. size 250 at
    // 10 percent gives 25. Zero or negative values on both give 0.
    if (pixels > 0)
        return pixels;
    if (percent > 0)
        return size * percent / 100;
    return 0;
}

namespace {

int CellSize(int size, int count, int border, int margin, int gap)
{
    // A zero count divides by 1 instead of 0.
    const int divisor = count > 0 ? count : 1;
    // Example: size 401, count 3, border 2, margin 10, gap 5 gives (401 - 4 - 20 - 10) / 3 = 122.
    return (size - 2 * border - 2 * margin - gap * (count - 1)) / divisor;
}

// Moves `change` pixels per cell into or out of the gaps and margins. Percent
// gaps give way first, pixel gaps are kept and the margins give way.
void Redistribute(TPanelCell& axis, int count, int change, bool percentGap)
{
    // The cell change of all count cells is shared among the count - 1 gaps, e.g. count 3 and
    // change -8 give gap += -24 / 2 = -12; a single cell has no gap between neighbours and takes
    // the whole amount.
    const auto changeGap = [&] { axis.gap += count > 1 ? count * change / (count - 1) : count * change; };
    // Two margins share the change of all cells, so count 3 and change -8 give margin += -12.
    const auto changeMargin = [&] { axis.margin += count * change / 2; };
    if (percentGap) {
        changeGap();
        // When the gaps cannot absorb it the margins take the full change as well; repair later
        // clamps whatever is still negative.
        if (axis.gap < 0)
            changeMargin();
    } else {
        changeMargin();
        if (axis.margin < 0)
            changeGap();
    }
}

} // namespace

TPanelCell PanelCellRule(int size, int count, int border, int margin, int gap, int minimum, int maximum,
                         bool percentGap)
{
    TPanelCell axis{CellSize(size, count, border, margin, gap), 0, margin, gap};
    // After a redistribution, a negative gap or margin is set to zero and the cell is recomputed
    // from what is left, so the minimum or maximum is then not kept.
    const auto repair = [&] {
        if (axis.gap >= 0 && axis.margin >= 0)
            return;
        axis.gap = std::max(axis.gap, 0);
        axis.margin = std::max(axis.margin, 0);
        axis.cell = CellSize(size, count, border, axis.margin, axis.gap);
    };
    // Cells no wider than the gap lose their gaps altogether, and the minimum and maximum are not
    // applied.
    if (axis.cell <= axis.gap) {
        axis.gap = 0;
        axis.cell = CellSize(size, count, border, axis.margin, 0);
    } else if (minimum != 0 && axis.cell < minimum) {
        Redistribute(axis, count, -(minimum - axis.cell), percentGap);
        axis.cell = minimum;
        repair();
    } else if (maximum != 0 && axis.cell > maximum) {
        Redistribute(axis, count, axis.cell - maximum, percentGap);
        axis.cell = maximum;
        repair();
    }
    // The pixels the integer division leaves, e.g. 401 with the numbers above leaves 1. After a
    // redistribution rounding can make it negative, e.g. count 4 and change -1 give the gaps only
    // -4 / 3 = -1.
    axis.remainder = size - 2 * border - 2 * axis.margin - axis.gap * (count - 1) - axis.cell * count;
    return axis;
}

namespace {

// One layout pass; it keeps references to the settings and the children, and Run fills hor_ and
// ver_ before Place and Extent use them.
class TGridPass {
public:
    TGridPass(const TPanelGridSettings& settings, QSize panel, int border, std::vector<TPanelGridChild>& children)
        : s_(settings), panel_(panel), border_(border), children_(children),
          horizontal_(settings.tipoOrientacion == toHorizontal),
          line_(horizontal_ ? settings.numFilas : settings.numColumnas)
    {
    }

    TPanelGridLayout Run();

private:
    bool Spans(const TPanelGridChild& child) const
    {
        return s_.llenarSegunPosicionesDeBotones && child.speedButton && child.posiciones > 1;
    }
    bool WholeLine(const TPanelGridChild& child) const { return s_.llenarFilaConBotonesEnteros && child.wholeLine; }
    bool CentresHorizontally() const { return s_.ajusteTipo == taCentraHorizontal || s_.ajusteTipo == taCentra; }
    bool CentresVertically() const { return s_.ajusteTipo == taCentraVertical || s_.ajusteTipo == taCentra; }

    int CountCells();
    // Moves p to the start of the next line when it is inside one.
    int NextLineStart(int p, int lineLength) const { return p + lineLength - p % lineLength; }
    QPoint Place(int p) const;
    int Extent(size_t index, bool alongRow) const;

    const TPanelGridSettings& s_;
    const QSize panel_;
    const int border_;
    std::vector<TPanelGridChild>& children_;
    const bool horizontal_;
    const int line_;
    std::vector<QSize> sizes_;
    int rows_ = 0;
    int columns_ = 0;
    TPanelCell hor_;
    TPanelCell ver_;
};

int TGridPass::CountCells()
{
    // Without either fill option every visible child takes exactly one cell.
    if (!s_.llenarSegunPosicionesDeBotones && !s_.llenarFilaConBotonesEnteros)
        return int(std::count_if(children_.begin(), children_.end(), [](const auto& c) { return c.visible; }));
    // n starts at all children and loses one per hidden child, while s tracks the cell position
    // reached so far.
    int n = int(children_.size());
    int s = 0;
    for (auto& child : children_) {
        if (!child.visible) {
            --n;
            continue;
        }
        int extra = 0;
        if (Spans(child)) {
            if (line_ > 0) {
                // The span is cut to the line length and written back into the child.
                child.posiciones = std::min(child.posiciones, line_);
                if (child.posiciones > line_ - s % line_)
                    extra += line_ - s % line_;
            }
            extra += child.posiciones - 1;
        } else if (WholeLine(child)) {
            if (line_ > 0 && s % line_ > 0)
                extra += line_ - s % line_;
            // The extra cells added here are the same amount Run advances after placing a
            // whole-line button.
            extra += s_.numFilas + s_.numColumnas - 1;
        }
        n += extra;
        s += extra + 1;
    }
    return n;
}

QPoint TGridPass::Place(int p) const
{
    // Horizontal fills down columns: with 2 rows, position 5 is column 2, row 1. Vertical fills
    // along rows.
    const int column = horizontal_ ? p / rows_ : p % columns_;
    const int row = horizontal_ ? p % rows_ : p / columns_;
    return {border_ + hor_.margin + (hor_.cell + hor_.gap) * column,
            border_ + ver_.margin + (ver_.cell + ver_.gap) * row};
}

// Width of the row (alongRow) or height of the column of child `index`,
// counting the visible children that share it by index and one gap between
// neighbours.
int TGridPass::Extent(size_t index, bool alongRow) const
{
    const size_t line = size_t(std::max(line_, 1));
    // Children of a line that runs across the fill order are one line apart;
    // those along the fill order follow one another.
    const bool strided = alongRow == horizontal_;
    const size_t first = strided ? index % line : index / line * line;
    const size_t step = strided ? line : 1;
    const int limit = alongRow ? columns_ : rows_;
    const int gap = alongRow ? hor_.gap : ver_.gap;
    int extent = 0;
    int counted = 0;
    // The walk stops after limit visible children; hidden ones are skipped and not counted.
    for (size_t j = first; j < children_.size() && counted < limit; j += step) {
        if (!children_[j].visible)
            continue;
        extent += (counted > 0 ? gap : 0) + (alongRow ? sizes_[j].width() : sizes_[j].height());
        ++counted;
    }
    return extent;
}

TPanelGridLayout TGridPass::Run()
{
    TPanelGridLayout layout;
    layout.rects.resize(children_.size());
    const int n = CountCells();
    // Nothing visible, or no active line count: every rect stays empty and rows and columns stay
    // 0, which also keeps the divisions below away from zero.
    if (n < 1 || line_ < 1)
        return layout;
    if (horizontal_) {
        rows_ = line_;
        // Rounded up: 7 cells in 3 rows need 3 columns.
        columns_ = n / rows_ + (n % rows_ > 0 ? 1 : 0);
    } else {
        columns_ = line_;
        rows_ = n / columns_ + (n % columns_ > 0 ? 1 : 0);
    }
    layout.rows = rows_;
    layout.columns = columns_;

    const int width = panel_.width();
    const int height = panel_.height();
    // The configured margin applies only on an axis that is not centred; a centred axis gets its
    // margin from Extent per child.
    const bool marginHor = s_.ajusteTipo == taTotal || s_.ajusteTipo == taCentraVertical;
    const bool marginVer = s_.ajusteTipo == taTotal || s_.ajusteTipo == taCentraHorizontal;
    const int mh = marginHor ? PanelSpacing(width, s_.porcentEspacioMargenHor, s_.pixelsEspacioMargenHor) : 0;
    const int mv = marginVer ? PanelSpacing(height, s_.porcentEspacioMargenVer, s_.pixelsEspacioMargenVer) : 0;
    const int gh = PanelSpacing(width, s_.porcentInterEspacioHor, s_.pixelsInterEspacioHor);
    const int gv = PanelSpacing(height, s_.porcentInterEspacioVer, s_.pixelsInterEspacioVer);
    hor_ = PanelCellRule(width, columns_, border_, mh, gh, s_.anchoMinimo, s_.anchoMaximo,
                         s_.porcentInterEspacioHor != 0);
    ver_ = PanelCellRule(height, rows_, border_, mv, gv, s_.altoMinimo, s_.altoMaximo,
                         s_.porcentInterEspacioVer != 0);

    // Slots hold the original child sizes until each child is placed and its slot gets its final
    // size, so Extent sees final sizes for earlier children and original sizes for later ones.
    sizes_.clear();
    for (const auto& child : children_)
        sizes_.push_back(child.size);
    int p = 0;
    for (size_t i = 0; i < children_.size(); ++i) {
        const TPanelGridChild& child = children_[i];
        if (!child.visible)
            continue;
        QSize size;
        QPoint at;
        if (Spans(child)) {
            const int k = child.posiciones;
            const int lineLength = horizontal_ ? rows_ : columns_;
            // Example: line length 4, p 3, span 2: the span does not fit, so p jumps to 4.
            if (k > lineLength - p % lineLength)
                p = NextLineStart(p, lineLength);
            // A span covers k cells and the k - 1 gaps between them, e.g. k 2, cell 50, gap 4
            // gives 104.
            size = horizontal_ ? QSize(hor_.cell, k * ver_.cell + (k - 1) * ver_.gap)
                               : QSize(k * hor_.cell + (k - 1) * hor_.gap, ver_.cell);
            at = Place(p);
            // p ends on the last covered cell; the common step after placement moves past it.
            p += k - 1;
        } else if (WholeLine(child)) {
            if (horizontal_) {
                if (p % s_.numFilas > 0)
                    p = NextLineStart(p, rows_);
                size = QSize(hor_.cell, s_.numFilas * ver_.cell + (s_.numFilas - 1) * ver_.gap);
            } else {
                if (p % s_.numColumnas > 0)
                    p = NextLineStart(p, columns_);
                size = QSize(s_.numColumnas * hor_.cell + (s_.numColumnas - 1) * hor_.gap, ver_.cell);
            }
            at = Place(p);
        } else {
            // In a centred direction the cell takes the child's own size, and that value stays in
            // hor_ or ver_ for the children placed after it.
            if (CentresHorizontally())
                hor_.cell = sizes_[i].width();
            if (CentresVertically())
                ver_.cell = sizes_[i].height();
            size = QSize(hor_.cell, ver_.cell);
            if (CentresHorizontally())
                hor_.margin = (width - 2 * border_ - Extent(i, true)) / 2;
            if (CentresVertically())
                ver_.margin = (height - 2 * border_ - Extent(i, false)) / 2;
            at = Place(p);
        }
        // The last row and column take the division's remainder. It is added
        // to the size just computed, so a spanning button keeps its span.
        if (horizontal_) {
            if ((p + 1) % rows_ == 0)
                size.rheight() += ver_.remainder;
            // The last column starts at position rows_ * (columns_ - 1), e.g. 6 with 3 rows and 3
            // columns; a horizontally centred grid keeps the child widths and takes no remainder.
            if (!CentresHorizontally() && p >= rows_ * (columns_ - 1))
                size.rwidth() += hor_.remainder;
        } else {
            if ((p + 1) % columns_ == 0)
                size.rwidth() += hor_.remainder;
            if (!CentresVertically() && p >= columns_ * (rows_ - 1))
                size.rheight() += ver_.remainder;
        }
        layout.rects[i] = QRect(at, size);
        sizes_[i] = size;
        p += 1;
        // Skips the extra cells CountCells reserved for a whole-line button.
        if (WholeLine(child))
            p += s_.numFilas + s_.numColumnas - 1;
    }
    return layout;
}

} // namespace

TPanelGridLayout LayOutPanelGrid(const TPanelGridSettings& settings, QSize panel, int border,
                                 std::vector<TPanelGridChild>& children)
{
    // A temporary pass; the children may come back with posiciones cut to the line length.
    return TGridPass(settings, panel, border, children).Run();
}
