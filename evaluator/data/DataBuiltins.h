// The data functions of scripts: connections, statements, queries, named
// tables and the host's current record. A program that lets scripts reach
// its databases attaches them once at start-up; until then their names are
// error 13, as are the ones this library does not provide.
#pragma once

#include "evaluator/core/Keywords.h"

#include <QString>

#include <functional>
#include <memory>
#include <span>

class TDataSet;
class TEvaluator;

// Later calls do nothing.
void AttachDataBuiltins();

// Process-wide: told true before a function opens or runs a statement and
// false after it, also when it fails; a program with windows shows the
// busy cursor meanwhile. None by default.
void SetDataBusyHook(std::function<void(bool busy)> hook);

// Hands scripts a dataset the host made (a keyed table, say) as the named
// table `name`: the table functions walk, search and edit it as their own,
// and TbCierra or the evaluator's end destroys it. A name taken is error 2
// (the dataset is then destroyed).
void RegisterScriptTable(TEvaluator& evaluator, const QString& name, std::unique_ptr<TDataSet> table);

// The groups AttachDataBuiltins attaches.
std::span<const TBuiltinEntry> QueryBuiltins();
std::span<const TBuiltinEntry> TableBuiltins();
