// The glyph sheet for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// Every glyph with its name: the strip as the screen shows it and, beside it,
// its pixels enlarged. At 96 dpi the 1x drawing, at 192 dpi the 2x one.
std::unique_ptr<QWidget> CreateGlyphSheet96();
std::unique_ptr<QWidget> CreateGlyphSheet192();
