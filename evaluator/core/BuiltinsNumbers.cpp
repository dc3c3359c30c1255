/*
 * Implements the numeric builtins of the script evaluator: rounding and truncating, sign clamping,
 * logarithm, power, min and max, number formatting and spelling amounts out in words. Plain double
 * functions are wrapped by the Unary and Binary templates, which check the argument count and
 * types, call the function and pass its result through Checked. The remaining builtins check their
 * own arguments. Each builtin is registered by name in kBuiltins, which NumberBuiltins returns as
 * a span.
 */
#include "evaluator/core/Builtins.h"

#include "evaluator/core/BuiltinSupport.h"
#include "framework/core/NumberFormat.h"
#include "framework/core/NumberUtils.h"
#include "framework/core/NumberWords.h"
#include "framework/core/TextUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The platform raised these from the floating-point unit; here they are
// found in the result.
double Checked(TBuiltinCall& e, double result)
{
    // A NaN result is thrown directly as a math error, while infinity is reported through the
    // call's own error path as overflow.
    if (std::isnan(result))
        throw EMathError(EvalErrorMessage(erMath));
    if (std::isinf(result))
        e.RaiseError(erOverflow);
    return result;
}

// Halves away from zero. Past 308 decimals a double has nothing left to
// round; before -308 everything rounds to zero.
double RoundToPlaces(double n, int decimals)
{
    if (decimals > 308)
        return n;
    if (decimals < -308)
        return 0;
    // If scaling by the power of ten overflows, n is returned as it is rather than rounded through
    // an infinite intermediate; for example 1e300 with 10 decimals would need 1e310.
    if (!std::isfinite(n * PowerOfTen(decimals)))
        return n;
    // RoundDecimals keeps -1 for "leave unchanged"; here it means tens.
    if (decimals == -1)
        return RoundDecimals(n / 10, 0) * 10;
    return RoundDecimals(n, decimals);
}

// Ties to the even neighbour, without IntArg's limit to int.
double NearestInteger(double n)
{
    // For example, 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(n);
}

double Truncated(double n)
{
    return std::trunc(n);
}

double Ceiling(double n)
{
    return RoundToMultiple(rmAwayFromZero, n, 1);
}

double Fraction(double n)
{
    // The sign is kept: -2.75 gives -0.75.
    return n - std::trunc(n);
}

double Positive(double n)
{
    return n > 0 ? n : 0;
}

double Negative(double n)
{
    return n < 0 ? n : 0;
}

double Absolute(double n)
{
    return std::fabs(n);
}

double ToMultiple(double n, double factor)
{
    // The factor is first rounded to an integer with ties to even, so 2.5 becomes 2 and 0.4
    // becomes 0.
    return RoundToMultiple(rmNearest, n, NearestInteger(factor));
}

double Logarithm(double base, double x)
{
    // A zero x or a zero base is reported as division by zero before LogBase is reached.
    if (x == 0 || base == 0)
        throw EZeroDivide(EvalErrorMessage(erZeroDivide));
    const double result = LogBase(x, base);
    if (std::isinf(result)) // base 1
        throw EZeroDivide(EvalErrorMessage(erZeroDivide));
    return result;
}

double Smaller(double a, double b)
{
    return std::min(a, b);
}

double Larger(double a, double b)
{
    return std::max(a, b);
}

template <double (*Fn)(double)>
void Unary(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TNumero});
    // The argument checks above come before Number is read, and Checked turns a NaN or infinite
    // result from Fn into an error.
    result = TEvalValue::FromNumber(Checked(e, Fn(args.Get(0).Number)));
}

template <double (*Fn)(double, double)>
void Binary(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TNumero, TNumero});
    result = TEvalValue::FromNumber(Checked(e, Fn(args.Get(0).Number, args.Get(1).Number)));
}

void Pi(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {0});
    result = TEvalValue::FromNumber(std::numbers::pi);
}

void RedondeoDec(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TNumero, TNumero});
    // The places argument goes through IntArg, and RoundToPlaces then handles counts beyond ±308.
    result = TEvalValue::FromNumber(Checked(e, RoundToPlaces(args.Get(0).Number, IntArg(args.Get(1)))));
}

// A result that flushes to zero lost every digit, as a product does.
void Potencia(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TNumero, TNumero});
    const double power = Checked(e, PowerOf(args.Get(0).Number, args.Get(1).Number));
    // Any zero that survives Checked raises underflow, whatever made it zero.
    if (power == 0)
        e.RaiseError(erUnderflow);
    result = TEvalValue::FromNumber(power);
}

void Formatea(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2});
    e.CheckArgTypes(args, {TNumero});
    e.CheckArgTypes(args, {TTexto, TNumero});
    // An explicit empty pattern also falls back to the default, the same as a call with only one
    // argument.
    QString pattern = args.Count() == 2 ? args.Get(0).Text : QString();
    if (pattern.isEmpty())
        pattern = QStringLiteral(",0.#####");
    // The number is always the last argument: index 0 with one argument, index 1 with two.
    result = TEvalValue::FromText(FormatFloat(pattern, args.Get(args.Count() - 1).Number));
}

// More zeros than this would only pad beyond what a double holds.
constexpr int kMostPriceDecimals = 100;

void FormateaPrecio(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2, 3, 4});
    e.CheckArgTypes(args, {TNumero});
    e.CheckArgTypes(args, {TNumero, TLogico});
    e.CheckArgTypes(args, {TNumero, TLogico, TLogico});
    e.CheckArgTypes(args, {TNumero, TLogico, TLogico, TNumero});
    // The defaults are thousands separators on, zero shown and 2 decimals; FormateaPrecio(x)
    // builds the pattern "0.,00", or "0.,00;;#" when zero is false.
    const bool thousands = args.Count() < 2 || args.Get(1).Logic;
    const bool zero = args.Count() < 3 || args.Get(2).Logic;
    const int decimals = args.Count() < 4 ? 2 : IntArg(args.Get(3));
    QString pattern = QStringLiteral("0.");
    if (thousands)
        pattern += u',';
    // A negative decimal count adds no zeros, and a count above 100 adds only 100.
    pattern += QString(std::clamp(decimals, 0, kMostPriceDecimals), u'0');
    if (!zero)
        pattern += QStringLiteral(";;#");
    // The number is rounded to the unclamped decimal count, so a negative count still rounds to
    // tens or hundreds.
    const double n = Checked(e, RoundToPlaces(args.Get(0).Number, decimals));
    result = TEvalValue::FromText(FormatFloat(pattern, n));
}

void EnLetra(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TNumero});
    // The amount is rounded to 2 places before it is turned into words.
    const double n = Checked(e, RoundToPlaces(args.Get(0).Number, 2));
    result = TEvalValue::FromText(CapitalizeFirst(NumberToWords(n, true, true)));
}

void EnLetraF(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TNumero});
    // The number is rounded to an integer with ties to even, and the result is not passed through
    // Checked.
    result = TEvalValue::FromText(CapitalizeFirst(NumberToWords(NearestInteger(args.Get(0).Number), false, false)));
}

// Defecto and Entero share Truncated, and EnLetra and EnLetraM share one handler.
constexpr TBuiltinEntry kBuiltins[] = {
    {"Pi", Pi, brPure},
    {"Abs", Unary<Absolute>, brPure},
    {"Redondeo", Unary<RoundHalfAway>, brPure},
    {"Defecto", Unary<Truncated>, brPure},
    {"Exceso", Unary<Ceiling>, brPure},
    {"Entero", Unary<Truncated>, brPure},
    {"Decimal", Unary<Fraction>, brPure},
    {"Positivo", Unary<Positive>, brPure},
    {"Negativo", Unary<Negative>, brPure},
    {"RedondeoDec", RedondeoDec, brPure},
    {"RedondeoFactor", Binary<ToMultiple>, brPure},
    {"LogxY", Binary<Logarithm>, brPure},
    {"Potencia", Potencia, brPure},
    {"Min", Binary<Smaller>, brPure},
    {"Max", Binary<Larger>, brPure},
    {"Formatea", Formatea, brPure},
    {"FormateaPrecio", FormateaPrecio, brPure},
    {"EnLetra", EnLetra, brPure},
    {"EnLetraM", EnLetra, brPure},
    {"EnLetraF", EnLetraF, brPure},
};

} // namespace

std::span<const TBuiltinEntry> NumberBuiltins()
{
    // The span refers to the static table, so it stays valid for the whole run.
    return kBuiltins;
}
