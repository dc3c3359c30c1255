// Our own drawings of the glyphs the controls show: the navigator's buttons
// (XDBN_FIRST ... XDBN_SEARCH), the side navigator's (XDBN_UP, XDBN_DOWN and
// XDBN_INSERT), and the function edit's (XDBN_SEARCH_15, XDBN_DATE,
// XDBN_EDIT_10, XDBN_INSERT_10). Each glyph is a strip of two square images
// side by side, normal then disabled, drawn from vector shapes laid on the
// pixel grid so that they stay sharp at 96 dpi and at 192 dpi.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QStringList>

// Every glyph name, in upper case.
QStringList GlyphNames();

// The strip of glyph `name` (matched without regard to case) drawn for a
// screen of `devicePixelRatio` (1 at 96 dpi, 2 at 192 dpi): its logical size
// is two images of the glyph's size, its pixels that times the ratio. A null
// image for a name that is not a glyph.
QImage GlyphImage(const QString& name, qreal devicePixelRatio);

// The same as a pixmap; a ratio of 0 takes the application's.
QPixmap LoadGlyph(const QString& name, qreal devicePixelRatio = 0);

// Images in a glyph strip: its width divided by its height, 1 when the height
// is below 1.
int GlyphImageCount(const QPixmap& glyph);
