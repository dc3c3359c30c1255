// The built-in functions by group. Each group lists the routines it provides
// under the names of the keyword table; the table attaches them when it is
// built, and a name it does not know is a programming error.
#pragma once

#include "evaluator/core/Keywords.h"

#include <span>

// Constants, types, conversions, evaluation and variables.
std::span<const TBuiltinEntry> ValueBuiltins();
// Numbers, rounding, number formats and number words.
std::span<const TBuiltinEntry> NumberBuiltins();
// Texts, character codes, tax identifiers and barcodes.
std::span<const TBuiltinEntry> TextBuiltins();
// Lists, records and the list files.
std::span<const TBuiltinEntry> ListBuiltins();
// Dates and times.
std::span<const TBuiltinEntry> DateBuiltins();
// Dialogs and the host's services.
std::span<const TBuiltinEntry> HostBuiltins();
// The restriction check.
std::span<const TBuiltinEntry> RestrictionBuiltins();
