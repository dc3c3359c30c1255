/*
 * Checks the geometry helpers for drawing a button. ButtonFaceRect insets the face and shifts it
 * one pixel when pressed. PlaceGlyphAndCaption centres glyph and caption as one block on that face
 * for each TButtonLayout.
 */
#include "framework/widgets/ButtonPlacement.h"

#include <gtest/gtest.h>

namespace {

TEST(ButtonPlacement, FaceIsThreePixelsInAndShiftsWhenPressed)
{
    // The face is 3 pixels in on each side, so 80 by 27 gives 74 by 21. Pressed moves it to 4,4
    // without resizing.
    EXPECT_EQ(ButtonFaceRect(QRect(0, 0, 80, 27), false), QRect(3, 3, 74, 21));
    EXPECT_EQ(ButtonFaceRect(QRect(0, 0, 80, 27), true), QRect(4, 4, 74, 21));
    EXPECT_EQ(ButtonFaceRect(QRect(10, 20, 19, 17), false), QRect(13, 23, 13, 11));
}

TEST(ButtonPlacement, GlyphAndCaptionCentredAsOneBlock)
{
    const QRect face(3, 3, 74, 21);
    const QSize glyph(16, 16);
    const QSize caption(40, 13);
    // For glyph left, the block is 16 + 4 spacing + 40 = 60 wide, and (74 - 60) / 2 = 7 puts the
    // glyph at x 3 + 7 = 10 and the caption at 30. Both take the taller height 16, at y 3 + (21 -
    // 16) / 2 = 5. With a 15-pixel glyph, 15 pixels are left over: 7 go left and 8 right.
    const struct {
        const char* name;
        QRect face;
        QSize glyph;
        QSize caption;
        TButtonLayout layout;
        QRect glyphRect;
        QRect captionRect;
    } cases[] = {
        {"glyph left of the caption", face, glyph, caption, blGlyphLeft, {10, 5, 16, 16}, {30, 5, 40, 16}},
        {"glyph right of the caption", face, glyph, caption, blGlyphRight, {54, 5, 16, 16}, {10, 5, 40, 16}},
        {"glyph above overflows the face evenly", face, glyph, caption, blGlyphTop, {32, -3, 16, 16},
         {20, 17, 40, 13}},
        {"glyph below", face, glyph, caption, blGlyphBottom, {32, 14, 16, 16}, {20, -3, 40, 13}},
        {"glyph alone takes no spacing", face, glyph, QSize(), blGlyphTop, {32, 5, 16, 16}, {}},
        {"caption alone", face, QSize(), caption, blGlyphLeft, {}, {20, 7, 40, 13}},
        {"odd pixel left over goes right", face, QSize(15, 15), caption, blGlyphLeft, {10, 6, 15, 15},
         {29, 6, 40, 15}},
        {"pressed face moves both", QRect(4, 4, 74, 21), glyph, caption, blGlyphLeft, {11, 6, 16, 16},
         {31, 6, 40, 16}},
        {"glyph larger than a small button", QRect(3, 3, 13, 11), QSize(15, 15), QSize(), blGlyphLeft,
         {2, 1, 15, 15}, {}},
        {"nothing to place", face, QSize(), QSize(), blGlyphLeft, {}, {}},
    };
    for (const auto& c : cases) {
        const TGlyphCaptionRects place = PlaceGlyphAndCaption(c.face, c.glyph, c.caption, c.layout);
        EXPECT_EQ(place.glyph, c.glyphRect) << c.name;
        EXPECT_EQ(place.caption, c.captionRect) << c.name;
    }
}

} // namespace
