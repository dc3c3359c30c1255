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

// How a date, time or date with time is written as a literal of the
// default database connection; the data layer installs it. With none
// installed, EvalSqlLiteral raises EVlException "Conexión no configurada.".
// `type` is the value's type code (TFecha, THora or TFechaHora).
void SetEvalSqlLiteral(std::function<QString(TDateTime value, quint8 type)> literal);
QString EvalSqlLiteral(TDateTime value, quint8 type);
