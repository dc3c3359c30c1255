/*
 * Implements tolerant rounding and the number built-ins. The 10^-6 tolerance of CompareWithin
 * decides in RoundDecimals whether a value lying just below a whole number counts as reaching it.
 * The zero and negative-base checks in PowerOf and RoundedMod raise the framework's math
 * exceptions.
 */
#include "framework/core/NumberUtils.h"

#include "framework/core/Exceptions.h"

#include <array>
#include <cmath>

namespace {

bool HasFraction(double x)
{
    return x != std::trunc(x);
}

[[noreturn]] void RaiseZeroDivide()
{
    throw EZeroDivide(QStringLiteral("División por cero"));
}

double PowerOfTenByDivisions(int n)
{
    double result = 1;
    // Only one of the two loops runs, depending on the sign of n.
    for (int i = 0; i < n; ++i)
        result *= 10;
    for (int i = 0; i > n; --i)
        result /= 10;
    return result;
}

} // namespace

double PowerOfTen(int n)
{
    // Every tolerant comparison asks for 10^-6; a table built by the same
    // steps gives the same doubles without the divisions.
    constexpr int kReach = 20;
    // The table is built on the first call; powers beyond ±20 are computed again on every call.
    static const auto table = [] {
        std::array<double, 2 * kReach + 1> powers{};
        for (int k = -kReach; k <= kReach; ++k)
            powers[k + kReach] = PowerOfTenByDivisions(k);
        return powers;
    }();
    if (n >= -kReach && n <= kReach)
        return table[n + kReach];
    return PowerOfTenByDivisions(n);
}

const double kSixDigitTolerance = PowerOfTen(-6);

double RoundHalfAway(double x)
{
    if (!HasFraction(x))
        return x;
    return std::trunc(x > 0 ? x + 0.5 : x - 0.5);
}

double RoundDecimals(double x, int decimals)
{
    if (decimals == -1)
        return x;
    const double scale = PowerOfTen(decimals);
    double y = x * scale;
    // A half is added and the result is truncated unless it lies within 10^-6 of the next whole
    // number. 234.4999999 becomes 234.9999999, which counts as 235; 234.3 becomes 234.8 and
    // truncates to 234.
    if (HasFraction(y))
        y += y > 0 ? 0.5 : -0.5;
    const double rounded = RoundHalfAway(y);
    if (CompareWithin(6, y, rounded) == 0)
        return rounded / scale;
    return std::trunc(y) / scale;
}

int CompareWithin(int digits, double a, double b)
{
    if (std::fabs(a - b) < PowerOfTen(-digits))
        return 0;
    return a > b ? 1 : -1;
}

double RoundToMultiple(int mode, double value, double factor)
{
    // Exact multiples come back unchanged.
    if (factor == 0 || std::fmod(value, factor) == 0)
        return value;
    const double quotient = value / factor;
    double bias = mode == rmNearest ? 0.5 : mode == rmAwayFromZero ? 1.0 : 0.0;
    // The bias follows the quotient's sign, so a negative factor rounds as
    // a positive one does.
    if (quotient < 0)
        bias = -bias;
    // 7 with factor 5: nearest gives trunc(1.9) = 1, so 5; away from zero gives trunc(2.4) = 2, so
    // 10. A factor of -5 with nearest gives trunc(-1.9) = -1, so 5 again.
    return factor * std::trunc(quotient + bias);
}

double PowerOf(double base, double exponent)
{
    if (base == 0)
        RaiseZeroDivide();
    if (base > 0)
        return std::exp2(exponent * std::log2(base));
    if (HasFraction(exponent))
        throw ENegativeRoot();
    const double magnitude = std::exp2(exponent * std::log2(-base));
    // A whole exponent that is odd makes the result negative: (-2)^3 has magnitude 8, and fmod(3,
    // 2) is 1, so the result is -8.
    return std::fmod(exponent, 2) != 0 ? -magnitude : magnitude;
}

double LogBase(double x, double base)
{
    return std::log(x) / std::log(base);
}

double RoundedMod(double a, double b)
{
    const double dividend = RoundHalfAway(a);
    const double divisor = RoundHalfAway(b);
    if (divisor == 0)
        RaiseZeroDivide();
    // -7.4 and 3 round to -7 and 3; -7 - 3 * trunc(-2.33) = -1, so the result is 1.
    return std::fabs(dividend - divisor * std::trunc(dividend / divisor));
}
