// Indentation arithmetic of the script editor's Tab and Backspace keys.
#pragma once

#include <QString>
#include <QStringList>

// Spaces that take a caret at `column` (from 0) to the next tab stop.
int SpacesToNextTabStop(int column, int tabWidth);

// Backspace in a line's leading blanks, the caret at `column`: the column
// to go back to, the indentation of the nearest line above that is not
// blank and is indented less; 0 without one. `above` holds the lines above
// the caret's, the nearest last.
int SmartBackspaceColumn(const QStringList& above, int column);

// Leading spaces of a line.
int IndentationOf(const QString& line);
