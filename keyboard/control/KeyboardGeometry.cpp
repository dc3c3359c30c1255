// The typewriter block is 15 key units wide and 5 rows high (6.2 with the
// function row, which sits 1.2 rows above the digits). Fractions of a unit
// round to the nearest pixel, halves away from zero: with an odd unit the
// half units (Tab, Shift, Space) all land on ties. Row divisions use exact
// integer arithmetic (h / 6.2 as h * 5 / 31) so no binary fraction of 6.2
// or 1.2 can shift a pixel.
#include "keyboard/control/KeyboardGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Halves away from zero.
int Nearest(double x)
{
    return int(std::lround(x));
}

struct TFrame {
    int x0;
    int y0;
    int u; // key unit: width of a plain key
    int h; // row height
};

std::vector<QRect> Typewriter(bool functionRow, int left, int top, int innerW, int innerH)
{
    const int h = functionRow ? innerH * 5 / 31 : innerH / 5;
    const int u = innerW / 15;
    const int x0 = left;
    const int y0 = top + (functionRow ? h * 6 / 5 : 0);
    std::vector<QRect> rects;

    if (functionRow) {
        rects.emplace_back(x0, top, u, h);
        for (int i = 2; i <= 13; ++i)
            rects.emplace_back(x0 + u / 2 + u * (i - 1), top, u, h);
    }

    for (int i = 1; i <= 13; ++i)
        rects.emplace_back(x0 + u * (i - 1), y0, u, h);
    rects.emplace_back(x0 + Nearest(13.0 * u), y0, Nearest(2.0 * u), h);

    const int tabW = Nearest(1.5 * u);
    const int enterX = x0 + Nearest(14.0 * u);
    rects.emplace_back(x0, y0 + h, tabW, h);
    for (int i = 1; i <= 12; ++i) {
        const int x = x0 + tabW + u * (i - 1);
        rects.emplace_back(x, y0 + h, i == 12 ? std::max(enterX - x, 0) : u, h);
    }
    rects.emplace_back(enterX, y0 + h, u, 2 * h);

    rects.emplace_back(x0, y0 + 2 * h, Nearest(2.0 * u), h);
    for (int i = 1; i <= 12; ++i)
        rects.emplace_back(x0 + u * (i + 1), y0 + 2 * h, u, h);

    const int shiftW = Nearest(1.5 * u);
    rects.emplace_back(x0, y0 + 3 * h, shiftW, h);
    for (int i = 1; i <= 11; ++i)
        rects.emplace_back(x0 + shiftW + u * (i - 1), y0 + 3 * h, u, h);
    rects.emplace_back(x0 + Nearest(12.5 * u), y0 + 3 * h, Nearest(2.5 * u), h);

    const QRect space(x0 + 2 * u, y0 + 4 * h, Nearest(8.5 * u), h);
    rects.push_back(space);
    rects.emplace_back(space.x() + space.width(), y0 + 4 * h, Nearest(2.0 * u), h);
    return rects;
}

std::vector<QRect> Calculator(const TFrame& f)
{
    const auto key = [&](int column, int row, int columns = 1, int rows = 1) {
        return QRect(f.x0 + f.u * (column - 1), f.y0 + f.h * (row - 1), f.u * columns, f.h * rows);
    };
    return {
        key(1, 1), key(2, 1), key(3, 1, 2),
        key(1, 2), key(2, 2), key(3, 2), key(4, 2, 1, 2),
        key(1, 3), key(2, 3), key(3, 3),
        key(1, 4), key(2, 4), key(3, 4), key(4, 4),
        key(1, 5), key(2, 5), key(3, 5, 2),
    };
}

std::vector<QRect> Numeric(const TFrame& f)
{
    std::vector<QRect> rects;
    for (int row = 1; row <= 4; ++row) {
        for (int column = 1; column <= 3; ++column)
            rects.emplace_back(f.x0 + f.u * (column - 1), f.y0 + f.h * (row - 1), f.u, f.h);
    }
    return rects;
}

} // namespace

std::vector<QRect> KeyboardGeometry(TKbMode mode, int width, int height, int bevelInset, int border)
{
    const int origin = bevelInset + border;
    const int innerW = std::max(width - 2 * origin, 0);
    const int innerH = std::max(height - 2 * origin, 0);
    switch (mode) {
    case kbmAlphaNumeric:
    case kbmAlphaNumericFunction:
        return Typewriter(mode == kbmAlphaNumericFunction, origin, origin, innerW, innerH);
    case kbmCalculator:
        return Calculator({origin, origin, innerW / 4, innerH / 5});
    case kbmNumeric:
        return Numeric({origin, origin, innerW / 3, innerH / 4});
    }
    return {};
}
