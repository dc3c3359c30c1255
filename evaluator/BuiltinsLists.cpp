/*
 * Returns the list built-ins' table, which holds no entries.
 */
#include "evaluator/Builtins.h"

std::span<const TBuiltinEntry> ListBuiltins()
{
    return {};
}
