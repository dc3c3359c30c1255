/*
 * Returns the text built-ins' table, which holds no entries.
 */
#include "evaluator/Builtins.h"

std::span<const TBuiltinEntry> TextBuiltins()
{
    return {};
}
