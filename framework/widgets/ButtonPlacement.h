// Where a button's glyph and caption go on its face: sizes in, rectangles
// out. The speed button paints what this places; the navigator's buttons and
// the grid's button cells place theirs the same way.
#pragma once

#include <QRect>
#include <QSize>

enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

// Pixels between a glyph and its caption when both are present.
inline constexpr int kGlyphCaptionSpacing = 4;

struct TGlyphCaptionRects {
    QRect glyph;   // empty when there is no glyph
    QRect caption; // empty when there is no caption
};

// The face of a button occupying `bounds`: 3 pixels in from every edge, and
// one pixel right and down while the button is pressed.
QRect ButtonFaceRect(const QRect& bounds, bool pressed);

// Glyph and caption centred as one block in `face`, the glyph on the side
// `layout` names and kGlyphCaptionSpacing apart. An empty size means the part
// is absent. Sizes are logical pixels (a 2x glyph gives its 1x size). A block
// larger than the face overflows it on both sides.
TGlyphCaptionRects PlaceGlyphAndCaption(const QRect& face, QSize glyph, QSize caption, TButtonLayout layout);
