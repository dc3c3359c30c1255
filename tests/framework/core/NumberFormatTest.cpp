/*
 * Checks FormatFloat, which renders a double through a spreadsheet-style pattern. In the pattern,
 * '.' marks the decimal point and ',' asks for grouping, while the output uses a comma for
 * decimals and a point between thousands. Each test hands a table of cases to Check, which formats
 * every case and compares the resulting text.
 */
#include "framework/core/NumberFormat.h"

#include <QString>

#include <gtest/gtest.h>

#include <limits>

namespace {

// One case: a label for the failure message, the pattern, the input and the expected output as
// UTF-8 text.
struct TFormatCase {
    const char* what;
    const char* pattern;
    double value;
    const char* expected;
};

// Compares through std::string so expected literals with non-ASCII characters match byte for byte.
// A failing case is reported with its label, pattern and value, and the remaining cases still run.
void Check(std::initializer_list<TFormatCase> cases)
{
    for (const TFormatCase& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.pattern), c.value).toStdString(), c.expected) << c.what << ": " << c.pattern << " with " << c.value;
}

// '0' always prints a digit and '#' prints only a significant one, so 0 with "#" gives empty text.
// Integer digits are never cut, as 12345 with "00" shows. A point with no decimal digits left
// prints no separator.
TEST(NumberFormat, DigitPlaceholders)
{
    Check({
        {"zero digit", "0", 7, "7"},
        {"required integer digits pad", "000", 5, "005"},
        {"optional digit before a required one", "#0", 5, "5"},
        {"digits the pattern has no room for", "00", 12345, "12345"},
        {"optional digit on zero prints nothing", "#", 0, ""},
        {"optional digits around the point", "#.##", 0.5, ",5"},
        {"required decimals pad", "0.00", 1234.5, "1234,50"},
        {"optional decimals are trimmed", "0.##", 1.5, "1,5"},
        {"no decimals left, no separator", "0.##", 1, "1"},
        {"point without decimal places", "0.", 2.4, "2"},
        {"mixed decimals", "0.0#", 2.5, "2,5"},
        {"mixed decimals, both used", "0.0#", 2.25, "2,25"},
        {"integer digits go before the point when no placeholder holds them", ".00", 12.5, "12,50"},
        {"no placeholder at all", "'x'", 5, "x"},
    });
}

// Rounding follows the decimal value as written: 2.675 and 1.005 round up even though a double
// cannot hold either exactly. A carry can lengthen the number, so 999.5 becomes 1.000 with a new
// group.
TEST(NumberFormat, RoundingHalfAwayFromZero)
{
    Check({
        {"half up", "0", 2.5, "3"},
        {"negative half away", "0", -2.5, "-3"},
        {"below half", "0", 2.4999, "2"},
        {"decimal half as written", "0.00", 2.675, "2,68"},
        {"another binary-inexact half", "0.00", 1.005, "1,01"},
        {"carry through nines", "0.00", 9.995, "10,00"},
        {"carry adds a group", "#,##0", 999.5, "1.000"},
        {"tiny value", "0.000", 0.0005, "0,001"},
        {"below the last decimal", "0.#####", 1e-6, "0"},
        {"fifteen significant digits", "0.##########", 0.1 + 0.2, "0,3"},
    });
}

// A comma anywhere in the pattern, even after the point as in "0.,00", groups the integer part in
// threes. The minus goes before the first group.
TEST(NumberFormat, ThousandsGrouping)
{
    Check({
        {"comma in the integer part", "#,##0.00", 1234567.891, "1.234.567,89"},
        {"comma anywhere", "0.,00", 1234.5, "1.234,50"},
        {"display pattern", ",0.#####", 1234.5, "1.234,5"},
        {"no group under a thousand", ",0", 999, "999"},
        {"exact thousand", ",0", 1000, "1.000"},
        {"millions", ",0", 12345678, "12.345.678"},
        {"negative grouped", ",0.00", -1234.5, "-1.234,50"},
    });
}

// Sections are positive;negative;zero. The zero section is chosen after rounding, so 0.001 with
// two decimals prints it. Without a zero section, a negative value that rounds to zero prints no
// minus. The negative section adds no sign of its own, and an empty section falls back to the
// first one with a leading minus.
TEST(NumberFormat, Sections)
{
    Check({
        {"negative section has no minus", "0.00;(0.00)", -5, "(5,00)"},
        {"positive takes the first", "0.00;(0.00)", 5, "5,00"},
        {"zero section", "0.00;(0.00);'cero'", 0, "cero"},
        {"rounding to zero takes the zero section", "0.00;;'cero'", 0.001, "cero"},
        {"negative rounding to zero takes the zero section", "0.00;(0.00);'cero'", -0.001, "cero"},
        {"negative rounding to zero, no zero section", "0.0;(0.0)", -0.01, "0,0"},
        {"one section, no minus zero", "0", -0.4, "0"},
        {"one section, no minus zero in decimals", "0.00", -0.004, "0,00"},
        {"empty negative section falls back", "0;;'cero'", -5, "-5"},
        {"empty zero section falls back", "0.00;-", 0, "0,00"},
        {"zero section with an optional digit", "0.,00;;#", 0, ""},
        {"price pattern keeps other values", "0.,00;;#", 1234.5, "1.234,50"},
        {"semicolon inside quotes", "0' ;x';0", 5, "5 ;x"},
        {"negative value, negative section", "0;0", -5, "5"},
    });
}

TEST(NumberFormat, LiteralsAndQuotes)
{
    Check({
        {"quoted suffix", "0.00' €'", 3, "3,00 €"},
        {"double-quoted prefix with a point inside", "\"N.º \"0", 7, "N.º 7"},
        {"other characters copied", "00-00", 1234, "12-34"},
        {"literal before the digits", "$0", 5, "$5"},
        {"minus leads the whole text", "'EUR '0", -5, "-EUR 5"},
        {"unterminated quote runs to the end", "0' x", 5, "5 x"},
        {"lone E is a literal", "0E", 5, "5E"},
    });
}

// After E, '+' signs every exponent while '-' signs only negative ones. The number of integer
// placeholders fixes the shift, so "00.0E+0" turns 1234.5 into 12,3E+2.
TEST(NumberFormat, Scientific)
{
    Check({
        {"signed exponent", "0.00E+00", 1234.5, "1,23E+03"},
        {"sign only when negative", "0.00E-00", 1234.5, "1,23E03"},
        {"negative exponent", "0.00E-00", 0.0012345, "1,23E-03"},
        {"lower case", "0.0e+0", 0, "0,0e+0"},
        {"two integer digits", "00.0E+0", 1234.5, "12,3E+2"},
        {"rounding carries into the exponent", "0.0E+0", 9.96, "1,0E+1"},
        {"negative value", "0.0E+0", -1500, "-1,5E+3"},
        {"large value stays scientific", "0.0E+0", 1e20, "1,0E+20"},
    });
}

// An empty pattern gives the general form. Values from 1e18 up switch to exponent form, and
// infinity and NaN print as words.
TEST(NumberFormat, OutOfRangeFallsBackToPlainText)
{
    Check({
        {"empty pattern", "", 1.5, "1,5"},
        {"ten to the eighteenth", "0", 1e18, "1E18"},
        {"below ten to the eighteenth", "0", 1e17, "100000000000000000"},
        {"infinity", "0", std::numeric_limits<double>::infinity(), "INF"},
        {"not a number", "0", std::numeric_limits<double>::quiet_NaN(), "NAN"},
    });
}

} // namespace
