// Integer arithmetic as the buttons always drew: an odd pixel left over when
// centring goes to the right or bottom side.
#include "framework/widgets/ButtonPlacement.h"

#include <algorithm>

QRect ButtonFaceRect(const QRect& bounds, bool pressed)
{
    // Three pixels in on every side: bounds of 100x30 at (0,0) give a 94x24 face at (3,3).
    // Pressing then shifts that face to (4,4) without resizing it.
    QRect face = bounds.adjusted(3, 3, -3, -3);
    if (pressed)
        face.translate(1, 1);
    return face;
}

namespace {

// Start of `inner` pixels centred in `outer` pixels from `origin`.
int Centred(int origin, int outer, int inner)
{
    // Integer division truncates toward zero, so the odd pixel falls after the inner span. Outer
    // 10 and inner 7 give offset 1, leaving 2 pixels after. Inner 13 in outer 10 gives -1, so the
    // inner span spills 1 pixel before and 2 after.
    return origin + (outer - inner) / 2;
}

} // namespace

TGlyphCaptionRects PlaceGlyphAndCaption(const QRect& face, QSize glyph, QSize caption, TButtonLayout layout)
{
    const bool hasGlyph = !glyph.isEmpty();
    const bool hasCaption = !caption.isEmpty();
    // QSize::isEmpty is true when either side is zero or less. Zeroing such a size keeps an absent
    // part from adding its other side to the block, such as the width of a 16x0 glyph.
    if (!hasGlyph)
        glyph = QSize(0, 0);
    if (!hasCaption)
        caption = QSize(0, 0);
    const int between = hasGlyph && hasCaption ? kGlyphCaptionSpacing : 0;
    const bool stacked = layout == blGlyphTop || layout == blGlyphBottom;
    // For side-by-side layouts, a 16x16 glyph and a 40x13 caption give a block 16+4+40 = 60 wide
    // and 16 high. Stacked layouts swap the roles, giving 40 wide and 16+4+13 = 33 high.
    const QSize total = stacked
        ? QSize(std::max(glyph.width(), caption.width()), glyph.height() + between + caption.height())
        : QSize(glyph.width() + between + caption.width(), std::max(glyph.height(), caption.height()));
    // Centring the 60x16 block in a 94x24 face at (3,3) puts it at (20,7).
    const QRect block(Centred(face.left(), face.width(), total.width()),
                      Centred(face.top(), face.height(), total.height()), total.width(), total.height());

    QRect glyphRect;
    QRect captionRect;
    switch (layout) {
    case blGlyphLeft:
        // The glyph is centred across the block's height. The caption gets the full block height
        // and is centred when drawn.
        glyphRect = QRect(block.left(), Centred(block.top(), block.height(), glyph.height()), glyph.width(),
                          glyph.height());
        captionRect = QRect(block.left() + glyph.width() + between, block.top(), caption.width(), block.height());
        break;
    case blGlyphRight:
        captionRect = QRect(block.left(), block.top(), caption.width(), block.height());
        // The glyph sits flush with the block's far edge, so the spacing falls between the caption
        // and the glyph.
        glyphRect = QRect(block.left() + block.width() - glyph.width(),
                          Centred(block.top(), block.height(), glyph.height()), glyph.width(), glyph.height());
        break;
    case blGlyphTop:
        glyphRect = QRect(Centred(block.left(), block.width(), glyph.width()), block.top(), glyph.width(),
                          glyph.height());
        captionRect = QRect(block.left(), block.top() + glyph.height() + between, block.width(), caption.height());
        break;
    case blGlyphBottom:
        captionRect = QRect(block.left(), block.top(), block.width(), caption.height());
        glyphRect = QRect(Centred(block.left(), block.width(), glyph.width()),
                          block.top() + block.height() - glyph.height(), glyph.width(), glyph.height());
        break;
    }
    // An absent part gets a null QRect, whatever the switch computed for its zero size.
    return {hasGlyph ? glyphRect : QRect(), hasCaption ? captionRect : QRect()};
}
