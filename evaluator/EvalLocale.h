// How the evaluator writes numbers for display: the pattern ",0.#####" of
// the framework's locale (thousands grouped, at most five decimals).
#pragma once

#include <QString>

QString FormatDisplayNumber(double value);
