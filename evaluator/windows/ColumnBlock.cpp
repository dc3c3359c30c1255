/*
 * Builds the rectangle of a column selection from two text points and cuts each line down to the
 * rectangle's columns. Columns are clamped to each line's end, so a line shorter than the block
 * gives a short or empty slice.
 */
#include "evaluator/windows/ColumnBlock.h"

#include <algorithm>

TColumnBlock ColumnBlockOf(TTextPoint anchor, TTextPoint caret)
{
    return TColumnBlock{std::min(anchor.line, caret.line), std::max(anchor.line, caret.line),
                        std::min(anchor.column, caret.column), std::max(anchor.column, caret.column)};
}

TLineSlice ColumnSlice(const TColumnBlock& block, int lineLength)
{
    const int start = std::min(block.left, lineLength);
    // With left 4 and right 10, a 6-character line gives start 4, length 2, and a 2-character line
    // gives start 2, length 0.
    return TLineSlice{start, std::min(block.right, lineLength) - start};
}

QString ColumnBlockText(const TColumnBlock& block, const QStringList& lines)
{
    QStringList slices;
    for (const QString& line : lines) {
        const TLineSlice slice = ColumnSlice(block, static_cast<int>(line.size()));
        slices.append(line.mid(slice.start, slice.length));
    }
    return slices.join(u'\n');
}
