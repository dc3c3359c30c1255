// What the built-ins take from the world outside the evaluator, behind
// hooks a host or a test can replace, so the core needs no window and no
// real clock to be tested.
#pragma once

#include "framework/DateNumbers.h"

#include <QStringList>

#include <functional>

// The clock of the date and time built-ins; the system clock by default,
// and again after an empty function is installed.
TDateTime EvalNow();
void SetEvalClock(std::function<TDateTime()> clock);

// A host's printed output: the lines a script prints and its request to
// stop printing.
struct TEvalPrintTarget {
    QStringList Lines;
    bool StopRequested = false;
};
