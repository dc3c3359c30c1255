/*
 * Column arithmetic for Tab and Backspace; only ' ' counts as indentation, so a tab ends it.
 */
#include "evaluator/windows/EditorIndent.h"

#include "framework/core/TextUtils.h"

int SpacesToNextTabStop(int column, int tabWidth)
{
    // A non-positive width gives one space and avoids taking a remainder by zero.
    if (tabWidth <= 0)
        return 1;
    // Width 4: column 5 gives 3 and column 8 gives 4, never 0.
    return tabWidth - column % tabWidth;
}

int IndentationOf(const QString& line)
{
    int n = 0;
    while (n < line.size() && line[n] == u' ')
        ++n;
    return n;
}

int SmartBackspaceColumn(const QStringList& above, int column)
{
    // Walks from the nearest line upward, skipping blank lines.
    for (auto line = above.crbegin(); line != above.crend(); ++line) {
        if (IsBlank(*line))
            continue;
        const int indentation = IndentationOf(*line);
        if (indentation < column)
            return indentation;
    }
    return 0;
}
