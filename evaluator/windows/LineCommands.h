// The script editor's line commands as functions of text, so they are
// checked without a window. The text is cut into lines at line breaks
// (CR LF, CR or LF); the result's lines are joined by CR LF and end with a
// line break exactly when the text did. Trimming removes spaces only.
#pragma once

#include <QString>
#include <QStringList>

struct TEditorLines {
    QStringList lines;
    bool endsWithBreak = false;
};

TEditorLines CutLines(const QString& text);
QString JoinEditorLines(const TEditorLines& lines);

// Each line holding the `occurrence`-th pivot (1 the first, -1 the last;
// occurrences counted from the left without overlapping) becomes its left
// part without trailing spaces, padded to the longest such part, the pivot,
// and the rest without trailing spaces. Other lines stay as they are;
// occurrence 0 finds nothing.
QString AlignAtPivot(const QString& text, const QString& pivot, int occurrence);

// `addition` after (atEnd) or before every line.
QString AddToEachLine(const QString& text, const QString& addition, bool atEnd);

// All lines as one, `separator` between consecutive lines.
QString JoinAllLines(const QString& text, const QString& separator);

// Every line cut at each occurrence of `separator`, which is dropped; every
// piece becomes a line, an empty last piece included. An empty separator
// leaves the text as it is.
QString SplitEachLine(const QString& text, const QString& separator);

enum TCleanUnit { cuCharacters, cuText };
enum TCleanSide { csBoth, csLeft, csRight };

// cuCharacters: every character of `what` is removed from the chosen ends
// of each line up to the first other character. cuText: `what` as a whole,
// again and again, while the line begins (left) or ends (right) with it;
// both sides take the left first. Letter case counts. Nothing to remove
// leaves the text as it is.
QString CleanLineEnds(const QString& text, const QString& what, TCleanUnit unit, TCleanSide side);
