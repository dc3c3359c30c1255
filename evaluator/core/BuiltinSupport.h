// Argument readings shared by the built-in groups.
#pragma once

#include "evaluator/core/EvalValue.h"
#include "framework/core/DateNumbers.h"

#include <QString>

class TEvaluator;

// A number used as a count, position, number of decimals or character
// code: rounded to the nearest integer, ties to the even one, and held
// within int's range.
int IntArg(const TEvalValue& value);

// A date text in the short date format; EConvertError when it is none.
TDateTime DateArg(const TEvalValue& value);
// A date text with an optional time.
TDateTime DateTimeArg(const TEvalValue& value);

// The text without the locale's thousands separators.
QString WithoutThousands(const QString& text);
// Without thousands separators and blanks at the ends, not empty and only
// digits and decimal separators; signs do not count as numeric.
bool IsNumericText(const QString& text);
// The number of a text that passes IsNumericText and reads as a number;
// false for anything else, "1,2,3" included.
bool NumericTextValue(const QString& text, double& value);

// The character of a code (rounded): 0-255 as Windows-1252, in which the
// program's older texts were written, and above that the Unicode code
// point. Error 2 for a code that names no character.
QString CharacterOfCode(TEvaluator& evaluator, const TEvalValue& code);
