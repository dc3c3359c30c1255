/*
 * Returns the date built-ins' table, which holds no entries.
 */
#include "evaluator/Builtins.h"

std::span<const TBuiltinEntry> DateBuiltins()
{
    return {};
}
