/*
 * Every character must be a plain space, so empty text counts as blank.
 */
#include "launcher/BlankText.h"

#include <algorithm>

bool IsBlank(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c == u' '; });
}
