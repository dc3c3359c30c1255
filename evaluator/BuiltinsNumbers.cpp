/*
 * Returns the number built-ins' table, which holds no entries.
 */
#include "evaluator/Builtins.h"

std::span<const TBuiltinEntry> NumberBuiltins()
{
    return {};
}
