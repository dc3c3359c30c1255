// The 16 x 16 pictures of the script editor's context menu, our own
// drawings, in item order: undo, redo, cut, copy, paste, delete, indent,
// unindent, find, replace, find again, find backwards, go to.
#pragma once

#include <QPixmap>

inline constexpr int kSynEditGlyphCount = 13;

QPixmap SynEditGlyph(int index);
