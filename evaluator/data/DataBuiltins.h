// The data functions of scripts: connections, statements, queries, named
// tables and the host's current record. A program that lets scripts reach
// its databases attaches them once at start-up; until then their names are
// error 13, as are the ones this library does not provide.
#pragma once

#include "evaluator/core/Keywords.h"

#include <functional>
#include <span>

// Later calls do nothing.
void AttachDataBuiltins();

// Process-wide: told true before a function opens or runs a statement and
// false after it, also when it fails; a program with windows shows the
// busy cursor meanwhile. None by default.
void SetDataBusyHook(std::function<void(bool busy)> hook);

// The groups AttachDataBuiltins attaches.
std::span<const TBuiltinEntry> QueryBuiltins();
std::span<const TBuiltinEntry> TableBuiltins();
