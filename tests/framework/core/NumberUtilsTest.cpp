/*
 * Checks the numeric helpers: powers of ten, rounding half away from zero to decimals or to a
 * multiple, tolerance comparison, powers that raise the framework's math exceptions, and a modulo
 * taken on rounded operands.
 */
#include "framework/core/NumberUtils.h"

#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberUtils, PowerOfTenAndRoundHalfAway)
{
    EXPECT_EQ(PowerOfTen(0), 1);
    EXPECT_EQ(PowerOfTen(3), 1000);
    EXPECT_DOUBLE_EQ(PowerOfTen(-2), 0.01);
    // Each row is an input and its expected result. A half always goes away from zero, so -0.5
    // gives -1.
    const double rounding[][2] = {{2.5, 3}, {-2.5, -3}, {2.4, 2}, {-2.4, -2}, {7, 7}, {-0.5, -1}, {0.49, 0}};
    for (const auto& r : rounding)
        EXPECT_EQ(RoundHalfAway(r[0]), r[1]) << r[0];
}

// A negative decimal count rounds to the left of the point: with -2, 1234.5 becomes 1200 and 1250
// becomes 1300.
TEST(NumberUtils, RoundDecimalsTakesHalvesAwayFromZero)
{
    const struct {
        double x;
        int decimals;
        double expected;
    } cases[] = {
        {2.345, 2, 2.35},  {-2.345, 2, -2.35}, {2.344, 2, 2.34}, {2.346, 2, 2.35},
        {1.005, 2, 1.01},  {0.125, 2, 0.13},   {2.5, 0, 3},      {-2.5, 0, -3},
        {1234.5, -2, 1200}, {1250, -2, 1300},  {7, 2, 7},        {123.456, -1, 123.456},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(RoundDecimals(c.x, c.decimals), c.expected) << c.x << " to " << c.decimals;
}

// The results match a rule where a difference below ten to the minus first argument counts as
// equal: with 0, values 0.4 apart give 0, while with 2 a gap of 0.1 orders them.
TEST(NumberUtils, CompareWithinATolerance)
{
    EXPECT_EQ(CompareWithin(6, 1, 1 + 1e-7), 0);
    EXPECT_EQ(CompareWithin(6, 1, 1.00001), -1);
    EXPECT_EQ(CompareWithin(6, 1.00001, 1), 1);
    EXPECT_EQ(CompareWithin(2, 1.5, 1.4), 1);
    EXPECT_EQ(CompareWithin(0, 1.5, 1.1), 0);
}

// Mode 1 rounds to the nearest multiple with halves away from zero, mode 2 rounds away from zero,
// and mode 0 rounds toward zero. A zero factor returns the value unchanged, and a negative factor
// acts like its magnitude. Mode 9 gives 8 for 9.9, as mode 0 would.
TEST(NumberUtils, RoundToMultipleByMode)
{
    const struct {
        int mode;
        double value, factor, expected;
    } cases[] = {
        {1, 7, 5, 5},    {2, 7, 5, 10},   {0, 7, 5, 5},     {1, 7.5, 5, 10},  {1, -7, 5, -5},
        {2, -7, 5, -10}, {0, -7, 5, -5},  {1, -7.5, 5, -10}, {1, 10, 5, 10},  {2, 10, 5, 10},
        {1, 7, 0, 7},    {1, 7, -5, 5},   {2, 7, -5, 10},   {9, 9.9, 2, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundToMultiple(c.mode, c.value, c.factor), c.expected)
            << "mode " << c.mode << " value " << c.value << " factor " << c.factor;
}

// A negative base keeps its sign only for odd integer exponents. A zero base throws EZeroDivide
// here even with exponent 2. A fractional power of a negative base throws ENegativeRoot, which is
// caught through its EMathError base.
TEST(NumberUtils, PowerOfHandlesSignsAndFailures)
{
    EXPECT_DOUBLE_EQ(PowerOf(2, 10), 1024);
    EXPECT_DOUBLE_EQ(PowerOf(9, 0.5), 3);
    EXPECT_DOUBLE_EQ(PowerOf(-2, 3), -8);
    EXPECT_DOUBLE_EQ(PowerOf(-2, 2), 4);
    EXPECT_DOUBLE_EQ(PowerOf(-2, -1), -0.5);
    EXPECT_DOUBLE_EQ(PowerOf(10, -2), 0.01);
    try {
        PowerOf(0, 2);
        FAIL() << "no error";
    } catch (const EZeroDivide& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("División por cero"));
    }
    try {
        PowerOf(-8, 1.0 / 3);
        FAIL() << "no error";
    } catch (const EMathError& e) {
        EXPECT_NE(dynamic_cast<const ENegativeRoot*>(&e), nullptr);
        EXPECT_EQ(e.Message(), QStringLiteral("Raíz negativa"));
    }
}

TEST(NumberUtils, LogBaseAndRoundedMod)
{
    EXPECT_DOUBLE_EQ(LogBase(8, 2), 3);
    EXPECT_DOUBLE_EQ(LogBase(100, 10), 2);
    // Both operands are rounded half away before the modulo: 7.5 mod 3 is 8 mod 3, which is 2, and
    // 10 mod 2.5 is 10 mod 3, which is 1. The cases with -7.4 and with -3 both give 1.
    const double mods[][3] = {{7.4, 3, 1}, {-7.4, 3, 1}, {7.5, 3, 2}, {10, 2.5, 1}, {9, 3, 0}, {7, -3, 1}};
    for (const auto& m : mods)
        EXPECT_EQ(RoundedMod(m[0], m[1]), m[2]) << m[0] << " mod " << m[1];
    EXPECT_THROW(RoundedMod(5, 0.4), EZeroDivide) << "the divisor rounds to 0";
}

} // namespace
