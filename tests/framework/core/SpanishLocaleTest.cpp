/*
 * Checks the Spanish-locale conversions between numbers, dates and text. FloatToStr and StrToFloat
 * use a decimal comma and 15 significant digits, StrToInt reads whole numbers, and the date and
 * time functions format and parse day/month/year. Each Try function reports failure by returning
 * false; the float reader must also leave its output variable untouched. Each throwing counterpart
 * raises EConvertError with a Spanish message that quotes the text. Cases sit in tables of name,
 * value and text, so a failing row is identified by its name in the gtest output.
 */
#include "framework/core/SpanishLocale.h"

#include "framework/core/Exceptions.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// One row of a float table: name labels a failure, and value and text are the two sides of the
// conversion. The same shape serves both directions.
struct FloatTextCase {
    const char* name;
    double value;
    const char* text;
};

TEST(SpanishLocale, FloatToStrWritesFifteenDigitsWithDecimalComma)
{
    // Output turns scientific once a value needs more than 15 integer digits: 123456789012345 has
    // 15 and stays fixed, 1e15 has 16 and becomes 1E15. It also turns scientific below 0,0001, so
    // 0.00001 gives 1E-5. Mantissas are rounded to 15 significant digits, so 0.1 + 0.2 prints as
    // 0,3 and 2/3 rounds its last digit up to 7.
    const FloatTextCase cases[] = {
        {"zero", 0.0, "0"},
        {"negative zero", -0.0, "0"},
        {"whole number", 100, "100"},
        {"decimal comma", 1.5, "1,5"},
        {"negative", -2.25, "-2,25"},
        {"euro rate", 166.386, "166,386"},
        {"binary noise is rounded away", 0.1 + 0.2, "0,3"},
        {"a third to 15 digits", 1.0 / 3, "0,333333333333333"},
        {"two thirds rounded up", 2.0 / 3, "0,666666666666667"},
        {"fifteen integer digits stay fixed", 123456789012345.0, "123456789012345"},
        {"no thousands separator", 1000000000001.0, "1000000000001"},
        {"sixteen integer digits go scientific", 1e15, "1E15"},
        {"scientific keeps 15 digits", 1234567890123456.0, "1,23456789012346E15"},
        {"small value stays fixed", 0.0001, "0,0001"},
        {"smaller value goes scientific", 0.00001, "1E-5"},
        {"negative exponent with decimals", -1.5e-7, "-1,5E-7"},
        {"huge", 1e300, "1E300"},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"infinity", std::numeric_limits<double>::infinity(), "INF"},
        {"negative infinity", -std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const FloatTextCase& c : cases)
        EXPECT_EQ(FloatToStr(c.value), QString::fromUtf8(c.text)) << c.name;
}

TEST(SpanishLocale, StrToFloatReadsTheLocaleFormOnly)
{
    // Accepted forms include blanks around the number, an optional sign, a comma with digits
    // missing on either side, and an exponent in either letter case. Value starts at -1, so a read
    // that returned true without writing would show.
    const FloatTextCase valid[] = {
        {"decimal comma", 1.5, "1,5"},
        {"blanks around", 2.5, "  2,5 "},
        {"minus sign", -3, "-3"},
        {"plus sign", 4.25, "+4,25"},
        {"no integer digits", 0.5, ",5"},
        {"no decimal digits", 5, "5,"},
        {"exponent", 1500, "1,5E3"},
        {"lower-case negative exponent", 0.01, "1e-2"},
    };
    for (const FloatTextCase& c : valid) {
        double value = -1;
        EXPECT_TRUE(TryStrToFloat(QString::fromUtf8(c.text), value)) << c.name;
        EXPECT_DOUBLE_EQ(value, c.value) << c.name;
    }
    // Rejected forms include the point as decimal mark, a thousands point, trailing junk, and a
    // tab before the digits. Also rejected are a bare or empty exponent, two commas, 1e400 beyond
    // double range, and a lone sign or comma.
    const char* invalid[] = {"", " ", "1.5", "1.000,5", "abc", "1,5x", "E5", "1E", "1,5,3", "\t1", "1e400", "--1", ",", "+"};
    for (const char* text : invalid) {
        // 42 is a sentinel: a failed read must leave the caller's variable as it was.
        double value = 42;
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(text), value)) << text;
        EXPECT_EQ(value, 42) << "a failed read leaves the value alone: " << text;
    }
}

TEST(SpanishLocale, StrToFloatFailureIsAConversionErrorNamingTheText)
{
    try {
        // Reaching FAIL means the throwing variant accepted the point form instead of raising
        // EConvertError.
        StrToFloat("1.5");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'1.5' no es un valor de coma flotante válido");
    }
}

TEST(SpanishLocale, FloatTextRoundTrips)
{
    // The comparison is exact, not within a tolerance, so the 15-digit text must give back the
    // very same double for each of these values.
    const double values[] = {0.1, -166.386, 1234567.89, 1e-5, 3.25e20, 999999999999.99, -0.000123};
    for (const double value : values)
        EXPECT_EQ(StrToFloat(FloatToStr(value)), value) << FloatToStr(value).toStdString();
}

TEST(SpanishLocale, StrToIntReadsWholeNumbersWithinRange)
{
    // Leading blanks, a sign, leading zeros and the int maximum 2147483647 are all read.
    const struct {
        const char* text;
        int value;
    } valid[] = {{"12", 12}, {"  12", 12}, {"-5", -5}, {"+7", 7}, {"2147483647", 2147483647}, {"007", 7}};
    for (const auto& c : valid) {
        int value = 0;
        EXPECT_TRUE(TryStrToInt(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // Trailing blanks are refused although leading ones are skipped. So are one past the int
    // maximum, hexadecimal, a dollar prefix, a comma and an inner blank.
    for (const char* text : {"12 ", "", "-", "1,5", "2147483648", "0x10", "$10", "1 2"}) {
        int value = 0;
        EXPECT_FALSE(TryStrToInt(text, value)) << text;
    }
    EXPECT_THROW(StrToInt("x"), EConvertError);
}

TEST(SpanishLocale, DateTimeToStrUsesShortDateAndLongTime)
{
    // 1 May 1999; the expected texts put the day before the month.
    const TDateTime day = EncodeDate(1999, 5, 1);
    // Midnight prints without a time part, even when only milliseconds are set. Hours have no
    // leading zero while minutes and seconds keep two digits. Day zero of TDateTime is 30/12/1899,
    // and dates before it still format.
    const struct {
        const char* name;
        TDateTime value;
        const char* text;
    } cases[] = {
        {"midnight shows only the date", day, "01/05/1999"},
        {"time after a blank", day + EncodeTime(10, 30, 0, 0), "01/05/1999 10:30:00"},
        {"hour without leading zero", day + EncodeTime(9, 5, 7, 0), "01/05/1999 9:05:07"},
        {"milliseconds alone count as midnight", day + EncodeTime(0, 0, 0, 400), "01/05/1999"},
        {"before 1899", ComposeDateTime(EncodeDate(1850, 3, 2), EncodeTime(6, 0, 0, 0)), "02/03/1850 6:00:00"},
        {"day zero", 0, "30/12/1899"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateTimeToStr(c.value), QString::fromUtf8(c.text)) << c.name;
    // 0.75 of a day is 18:00, and DateToStr and TimeToStr each show only their half of the same
    // value.
    EXPECT_EQ(DateToStr(day + 0.75), "01/05/1999");
    EXPECT_EQ(TimeToStr(day + 0.75), "18:00:00");
}

TEST(SpanishLocale, StrToTimeReadsHoursMinutesAndSeconds)
{
    // Minutes and seconds may have one digit, seconds may be left out, and blanks around the text
    // are skipped.
    const struct {
        const char* text;
        int hour, minute, second;
    } valid[] = {{"10:30", 10, 30, 0}, {"7:5", 7, 5, 0}, {"23:59:59", 23, 59, 59}, {" 1:02:03 ", 1, 2, 3}, {"00:00", 0, 0, 0}};
    for (const auto& c : valid) {
        TDateTime time = -1;
        EXPECT_TRUE(TryStrToTime(c.text, time)) << c.text;
        EXPECT_DOUBLE_EQ(time, EncodeTime(c.hour, c.minute, c.second, 0)) << c.text;
    }
    // Hours run 0 to 23, and minutes and seconds 0 to 59. A lone hour, an empty field, a fourth
    // field, a sign or a comma separator all fail.
    for (const char* text : {"24:00", "10", "10:60", "10:30:60", "a:b", "10::30", ":00", "10:30:00:00", "-1:00", "10,30", ""}) {
        TDateTime time = 0;
        EXPECT_FALSE(TryStrToTime(text, time)) << text;
    }
    try {
        StrToTime("25:00");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'25:00' no es una hora válida");
    }
}

TEST(SpanishLocale, StrToDateReadsTheShortDate)
{
    // Short years fall in the current century and a missing year takes the current one, so
    // expected values come from Today(). A four-digit year is taken as written: 01/01/0001 is year
    // 1, while 1/1/1 is century + 1.
    const int century = ToQDate(Today()).year() / 100 * 100;
    const int thisYear = ToQDate(Today()).year();
    const struct {
        const char* text;
        int year, month, day;
    } valid[] = {{"05/03/2024", 2024, 3, 5}, {"5/3/2024", 2024, 3, 5}, {" 29/02/2000 ", 2000, 2, 29},
                 {"1/1/1", century + 1, 1, 1}, {"31/12/99", century + 99, 12, 31}, {"01/01/0001", 1, 1, 1},
                 {"7/6", thisYear, 6, 7}};
    for (const auto& c : valid) {
        TDateTime date = -1;
        EXPECT_TRUE(TryStrToDate(c.text, date)) << c.text;
        EXPECT_DOUBLE_EQ(date, EncodeDate(c.year, c.month, c.day)) << c.text;
    }
    TDateTime date = 0;
    // Against 1 January 1999, the year 24 becomes 1924, and the next line shows a missing year
    // becoming 1999.
    EXPECT_TRUE(TryStrToDate("7/6/24", EncodeDate(1999, 1, 1), date)) << "century and year of the day given";
    EXPECT_DOUBLE_EQ(date, EncodeDate(1924, 6, 7));
    EXPECT_DOUBLE_EQ(StrToDate("7/6", EncodeDate(1999, 1, 1)), EncodeDate(1999, 6, 7));
    // Day 32, 29 February 2023, month 13, other separators, a trailing time, an empty field, a
    // fourth field and a five-digit year all fail.
    for (const char* text : {"", "5", "32/01/2024", "29/02/2023", "1/13/2024", "a/b/c", "1/2/3/4", "1-2-2024",
                             "05/03/2024 10:00", "1//2024", "1/2/20245"}) {
        TDateTime date = 0;
        EXPECT_FALSE(TryStrToDate(text, date)) << text;
    }
    try {
        StrToDate("31/02/2024");
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'31/02/2024' no es una fecha válida");
    }
}

TEST(SpanishLocale, StrToDateTimeReadsDateAndOptionalTime)
{
    const TDateTime today = EncodeDate(2024, 7, 1);
    TDateTime value = 0;
    // The time follows the date after a blank and may leave out seconds.
    EXPECT_TRUE(TryStrToDateTime("05/03/2024 10:30:15", today, value));
    EXPECT_DOUBLE_EQ(value, EncodeDate(2024, 3, 5) + EncodeTime(10, 30, 15, 0));
    EXPECT_TRUE(TryStrToDateTime("05/03/2024", today, value));
    EXPECT_DOUBLE_EQ(value, EncodeDate(2024, 3, 5));
    EXPECT_TRUE(TryStrToDateTime("29/12/1899 06:00", today, value));
    // 29/12/1899 is day -1 and 06:00 is a quarter day. Before day zero the fraction extends away
    // from zero, so the result is -1.25 and not -0.75.
    EXPECT_DOUBLE_EQ(value, -1.25);
    EXPECT_TRUE(TryStrToDateTime("5/3 8:00", today, value)) << "the year of the day given";
    EXPECT_DOUBLE_EQ(value, EncodeDate(2024, 3, 5) + EncodeTime(8, 0, 0, 0));
    // A time without a date fails, as does a valid date followed by a bad or junk time part.
    for (const char* text : {"", "10:30", "05/03/2024 25:00", "05/03/2024 x"})
        EXPECT_FALSE(TryStrToDateTime(text, today, value)) << text;
    try {
        StrToDateTime("x", today);
        FAIL() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'x' no es una fecha y hora válida");
    }
}

} // namespace
