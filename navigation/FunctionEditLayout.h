// The geometry of the function edit: where its three verb buttons go and
// where its text stops, for each button style, and the edit's least height.
// Plain numbers in and out, so every case is checked without a widget.
#pragma once

#include "framework/widgets/ExtButt.h"
#include "navigation/EditVerbs.h"

#include <QRect>

#include <array>

struct TVerbButtonPlacement {
    bool visible = false;
    // In the coordinates of the edit's client area (inside its frame).
    QRect rect;
    TButtonShape shape = bsRect;
    TButtonOrientation orientation = soUp;
};

struct TFunctionEditLayout {
    // Indexed by verb: search, edit, add.
    std::array<TVerbButtonPlacement, 3> buttons;
    // Right edge of the text rectangle in client coordinates.
    int textRight = 0;
};

// Lays the buttons of `visible` out in an edit `width` pixels wide (frame
// included) whose client area is `clientWidth` wide. Buttons go from the add
// button to the search button, so the first one shown sits rightmost, 19 x 17
// each: the rectangular and circular styles side by side, the trapezoid style
// as triangles 9 pixels apart pointing up, down, up in the order shown, and
// the window style with the edit and add buttons sharing one 12-pixel column
// when both show. Big buttons (the touch layout) show only the search button,
// 31 wide and `height` - 4 high, in `bigShape`. The text stops one pixel
// short of the buttons it leaves room for: all shown ones, except the add
// button of the shared column.
TFunctionEditLayout LayoutButtons(int width, int clientWidth, int height, TEditStyleButton style,
                                  TButtonVerbSet visible, bool bigButtons, TButtonShape bigShape);

// The least height of the edit: with h the smaller character height of the
// system font and of the edit's font, h + 4 borders + h / 4 + 1.
int FunctionEditMinimumHeight(int systemCharHeight, int fontCharHeight, int borderHeight);
