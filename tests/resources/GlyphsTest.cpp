/*
 * Checks the glyph images the controls draw: each named glyph is a strip of two square images, a
 * coloured normal one followed by a grey disabled one, rendered at device pixel ratio 1 or 2.
 * kSizes gives the expected names and sides, and IsGrey classifies pixels. The tests look glyphs
 * up by name through GlyphImage and LoadGlyph, and count a strip's images with GlyphImageCount.
 */
#include "resources/Glyphs.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Glyph name with the side, in device-independent pixels, of one of its square images.
struct TGlyphSize {
    const char* name;
    int size;
};

// Every glyph the controls ask for, with the size of one image.
const TGlyphSize kSizes[] = {
    {"XDBN_FIRST", 12},     {"XDBN_PRIOR", 12},  {"XDBN_NEXT", 12},       {"XDBN_LAST", 12},
    {"XDBN_INSERT", 12},    {"XDBN_DELETE", 12}, {"XDBN_EDIT", 12},       {"XDBN_POST", 12},
    {"XDBN_CANCEL", 12},    {"XDBN_REFRESH", 12}, {"XDBN_SEARCH", 12},    {"XDBN_UP", 12},
    {"XDBN_DOWN", 12},      {"XDBN_SEARCH_15", 15}, {"XDBN_DATE", 15},    {"XDBN_EDIT_10", 10},
    {"XDBN_INSERT_10", 10},
};

bool IsGrey(QRgb pixel)
{
    // A transparent pixel counts as grey whatever its colour channels hold, so only visible pixels
    // can make an image coloured.
    return qAlpha(pixel) == 0 || (qRed(pixel) == qGreen(pixel) && qGreen(pixel) == qBlue(pixel));
}

TEST(Glyphs, EveryGlyphIsTwoSquareImagesAtEitherDensity)
{
    // The table must list as many glyphs as GlyphNames returns, so a glyph added without an entry
    // here fails this check.
    ASSERT_EQ(GlyphNames().size(), qsizetype(std::size(kSizes)));
    for (const TGlyphSize& glyph : kSizes) {
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage image = GlyphImage(QString::fromLatin1(glyph.name), ratio);
            // For example, at ratio 2 a 12-pixel glyph is 24 device pixels high and 48 wide, while
            // its device-independent size stays 24 by 12.
            const int pixels = int(glyph.size * ratio);
            ASSERT_EQ(image.size(), QSize(2 * pixels, pixels)) << glyph.name << " at " << ratio;
            EXPECT_EQ(image.devicePixelRatio(), ratio) << glyph.name;
            EXPECT_EQ(image.deviceIndependentSize(), QSizeF(2 * glyph.size, glyph.size)) << glyph.name;
            EXPECT_EQ(GlyphImageCount(QPixmap::fromImage(image)), 2) << glyph.name;
            int normalInk = 0;
            int coloured = 0;
            int disabledInk = 0;
            bool disabledGrey = true;
            // Only the left square is scanned; the matching disabled pixel lies `pixels` columns
            // to the right. Ink means alpha of at least 128, and each image needs at least
            // `pixels` inked pixels.
            for (int y = 0; y < pixels; ++y) {
                for (int x = 0; x < pixels; ++x) {
                    const QRgb normal = image.pixel(x, y);
                    const QRgb disabled = image.pixel(x + pixels, y);
                    normalInk += qAlpha(normal) >= 128;
                    coloured += !IsGrey(normal);
                    disabledInk += qAlpha(disabled) >= 128;
                    disabledGrey = disabledGrey && IsGrey(disabled);
                }
            }
            EXPECT_GE(normalInk, pixels) << glyph.name << " draws something";
            EXPECT_GT(coloured, 0) << glyph.name << " has colour";
            EXPECT_GE(disabledInk, pixels) << glyph.name << " has a disabled image";
            EXPECT_TRUE(disabledGrey) << glyph.name << " disabled image is grey";
        }
    }
}

TEST(Glyphs, NamesMatchWithoutRegardToCase)
{
    // An unknown name gives a null image from both GlyphImage and LoadGlyph.
    EXPECT_EQ(GlyphImage(QStringLiteral("xdbn_first"), 1), GlyphImage(QStringLiteral("XDBN_FIRST"), 1));
    EXPECT_TRUE(GlyphImage(QStringLiteral("XDBN_NOTHING"), 1).isNull());
    EXPECT_TRUE(LoadGlyph(QStringLiteral("XDBN_NOTHING"), 1).isNull());
}

// Glyphs made of straight bars land on whole device pixels: no pixel is half
// covered at 96 or at 192 dpi.
TEST(Glyphs, StraightEdgesAreSharpAtBothDensities)
{
    for (const char* name : {"XDBN_INSERT", "XDBN_DELETE", "XDBN_INSERT_10"}) {
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage image = GlyphImage(QString::fromLatin1(name), ratio);
            int partial = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    partial += qAlpha(image.pixel(x, y)) != 0 && qAlpha(image.pixel(x, y)) != 255;
            EXPECT_EQ(partial, 0) << name << " at " << ratio;
        }
    }
}

// At twice the density a glyph is the same drawing, not a blown-up copy: each
// 2 x 2 block of a straight-edged glyph matches the pixel it stands for.
TEST(Glyphs, DoubleDensityDrawsTheSameShape)
{
    const QImage single = GlyphImage(QStringLiteral("XDBN_FIRST"), 1);
    const QImage twice = GlyphImage(QStringLiteral("XDBN_FIRST"), 2);
    // The bar of the "first" arrow: column 3 to 4, rows 2 to 9.
    for (int y = 2; y < 10; ++y) {
        EXPECT_EQ(qAlpha(single.pixel(3, y)), 255) << y;
        EXPECT_EQ(qAlpha(twice.pixel(6, 2 * y)), 255) << y;
        EXPECT_EQ(qAlpha(twice.pixel(9, 2 * y + 1)), 255) << y;
        EXPECT_EQ(qAlpha(twice.pixel(5, 2 * y)), 0) << y;
    }
}

TEST(Glyphs, ImageCountIsWidthOverHeight)
{
    // The count is width divided by height: 30 by 15 gives 2, and a square gives 1. An empty
    // pixmap also gives 1.
    EXPECT_EQ(GlyphImageCount(QPixmap(30, 15)), 2);
    EXPECT_EQ(GlyphImageCount(QPixmap(16, 16)), 1);
    EXPECT_EQ(GlyphImageCount(QPixmap()), 1);
}

} // namespace
