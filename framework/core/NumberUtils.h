// Rounding with tolerances and the arithmetic the evaluator's number
// built-ins rest on. Halves go away from zero throughout.
#pragma once

// 10^n by repeated multiplication or division, so that small powers are
// the same doubles the rounding below expects.
double PowerOfTen(int n);
// x + 0.5 (or x - 0.5 when negative) truncated; x unchanged when whole.
double RoundHalfAway(double x);
// x rounded to `decimals` places; a scaled value within 10^-6 below a half
// counts as the half. -1 decimals leaves x unchanged.
double RoundDecimals(double x, int decimals);
// 0 when |a - b| < 10^-digits, else 1 when a > b and -1 when a < b.
int CompareWithin(int digits, double a, double b);
// PowerOfTen(-6), CompareWithin(6, ...)'s tolerance, for the loops that
// compare numbers by the million.
extern const double kSixDigitTolerance;
// Modes of RoundToMultiple.
enum TRoundMode { rmTowardZero = 0, rmNearest = 1, rmAwayFromZero = 2 };
// `value` rounded to a multiple of `factor` by `mode` (any mode other than
// nearest and away from zero truncates); a zero factor leaves it unchanged.
double RoundToMultiple(int mode, double value, double factor);
// base^exponent. EZeroDivide for a zero base, ENegativeRoot for a negative
// base with a fractional exponent; a negative base with an odd whole
// exponent gives a negative result.
double PowerOf(double base, double exponent);
double LogBase(double x, double base);
// |A - B * trunc(A / B)| of the operands rounded half away from zero;
// EZeroDivide when the divisor rounds to 0.
double RoundedMod(double a, double b);
