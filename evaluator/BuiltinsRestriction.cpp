/*
 * Returns the restriction built-ins' table, which holds no entries.
 */
#include "evaluator/Builtins.h"

std::span<const TBuiltinEntry> RestrictionBuiltins()
{
    return {};
}
