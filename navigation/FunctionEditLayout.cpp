/*
 * Turns the function edit's sizes and button options into plain placements through one of three
 * branches. With big buttons, only search is placed. The window style with both edit and add shown
 * stacks those two in one column, with search to its left. Every other case lays a row from the
 * right edge leftwards. Each branch adds the width it reserves to `counted`, and the client width
 * minus that sets the text edge.
 */
#include "navigation/FunctionEditLayout.h"

#include <algorithm>

namespace {

constexpr int kButtonWidth = 19;
constexpr int kButtonHeight = 17;
constexpr int kFirstLeft = 23;     // the rightmost button starts this far from the edit's width
constexpr int kTriangleStep = 9;   // triangles overlap
constexpr int kColumnWidth = 12;   // the window style's shared column
constexpr int kColumnLeft = 16;
constexpr int kAddHeight = 8;
constexpr int kBigWidth = 31;
constexpr int kBigLeft = 35;

TButtonShape StyleShape(TEditStyleButton style)
{
    switch (style) {
    case sbTrapecio:
        return bsTriangle;
    case sbLinealCircular:
        return bsEllipse;
    case sbLinealRectangular:
    case sbVentana:
        break;
    }
    return bsRect;
}

} // namespace

TFunctionEditLayout LayoutButtons(int width, int clientWidth, int height, TEditStyleButton style,
                                  TButtonVerbSet visible, bool bigButtons, TButtonShape bigShape)
{
    TFunctionEditLayout layout;
    int counted = 0;
    if (bigButtons) {
        if (visible.Contains(bvSearch)) {
            layout.buttons[bvSearch] = {true, QRect(width - kBigLeft, 0, kBigWidth, height - 4), bigShape, soUp};
            counted = kBigWidth;
        }
    } else if (style == sbVentana && visible.Contains(bvEdit) && visible.Contains(bvAdd)) {
        const int left = width - kColumnLeft;
        layout.buttons[bvAdd] = {true, QRect(left, 0, kColumnWidth, kAddHeight), bsRect, soUp};
        layout.buttons[bvEdit] = {true, QRect(left, kAddHeight, kColumnWidth, kButtonHeight - kAddHeight), bsRect, soUp};
        counted = kColumnWidth;
        if (visible.Contains(bvSearch)) {
            const int searchLeft = left - kButtonWidth;
            layout.buttons[bvSearch] = {true, QRect(searchLeft, 0, kButtonWidth, kButtonHeight), bsRect, soUp};
            counted += kButtonWidth;
        }
    } else {
        // The window style without the shared column is laid out as the
        // rectangular one, room for the text included.
        const int step = style == sbTrapecio ? kTriangleStep : kButtonWidth;
        // With width 100 the first shown button starts at 77. The next starts at 58 for
        // side-by-side styles, or at 68 for the trapezoid, whose triangles overlap by 10.
        int left = width - kFirstLeft;
        int shown = 0;
        for (const TEditVerb verb : {bvAdd, bvEdit, bvSearch}) {
            if (!visible.Contains(verb))
                continue;
            // Orientation follows the position among shown buttons, not the verb: with add hidden,
            // edit is shown first and points up.
            const TButtonOrientation orientation = style == sbTrapecio && shown % 2 == 1 ? soDown : soUp;
            layout.buttons[verb] = {true, QRect(left, 0, kButtonWidth, kButtonHeight), StyleShape(style), orientation};
            left -= step;
            // The full 19 pixels is counted for each shown button even where triangles overlap, so
            // three triangles reserve 57.
            counted += kButtonWidth;
            ++shown;
        }
    }
    // Two rectangular buttons in a 196-wide client area leave the text edge at 196 - 38 - 1 = 157.
    layout.textRight = clientWidth - counted - 1;
    return layout;
}

int FunctionEditMinimumHeight(int systemCharHeight, int fontCharHeight, int borderHeight)
{
    const int h = std::min(systemCharHeight, fontCharHeight);
    // System height 16, font height 13 and border 2 give 13 + 8 + 3 + 1 = 25.
    return h + 4 * borderHeight + h / 4 + 1;
}
