// The rectangle of a column selection: the lines between the anchor's and
// the caret's, and on each of them the columns between theirs. Columns
// count characters and may lie beyond a line's end.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

struct TTextPoint {
    int line = 0;   // from 0
    int column = 0; // from 0

    bool operator==(const TTextPoint&) const = default;
};

struct TColumnBlock {
    int top = 0;
    int bottom = 0; // inclusive
    int left = 0;
    int right = 0; // exclusive

    bool Empty() const { return left == right; }
};

TColumnBlock ColumnBlockOf(TTextPoint anchor, TTextPoint caret);

struct TLineSlice {
    int start = 0;
    int length = 0;

    bool operator==(const TLineSlice&) const = default;
};

// The part of a line of `lineLength` characters inside the block's columns.
TLineSlice ColumnSlice(const TColumnBlock& block, int lineLength);

// The block's text: the slices of `lines` (the block's lines, top first)
// joined by "\n".
QString ColumnBlockText(const TColumnBlock& block, const QStringList& lines);
