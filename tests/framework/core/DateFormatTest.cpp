/*
 * Checks FormatDateTime, which writes a TDateTime through a pattern of date and time specifiers
 * using Spanish day and month names. A TDateTime is a day number with the time of day as its
 * fraction. One table pairs a pattern and a value with the expected text. It covers runs of
 * specifier letters, `m` read as minutes right after an hour, quoted literals, AM/PM markers,
 * letter case, and both ends of the calendar. A second table checks that numbers outside the valid
 * dates throw EConvertError with the number quoted in the message.
 */
#include "framework/core/DateFormat.h"

#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Composes a date and a time of day through EncodeDate and EncodeTime; the defaults give midnight.
TDateTime At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return ComposeDateTime(EncodeDate(year, month, day), EncodeTime(hour, minute, second, msec));
}

TEST(DateFormat, WritesThePatternsSpecifiers)
{
    // 5 March 2024 was a Tuesday.
    const TDateTime morning = At(2024, 3, 5, 9, 7, 3, 45);
    // 21:05 is used for the PM marker cases and for the plain 24-hour case without a marker.
    const TDateTime evening = At(2024, 3, 5, 21, 5, 0);
    // `name` is streamed with each failure so the failing row can be identified.
    const struct {
        const char* name;
        const char* pattern;
        // The value is a raw double, so rows can give numbers directly. For example, -1.25 is day
        // -1 (29 December 1899) with fraction .25, which is 06:00. Likewise, 0.9999999999 rounds
        // up to midnight of the next day, 31 December 1899, which `c` prints without a time.
        TDateTime value;
        const char* expected;
    } cases[] = {
        {"two-digit year", "dd-mm-yy", At(2024, 3, 5), "05-03-24"},
        {"date and time", "dd/mm/yyyy hh:nn:ss", morning, "05/03/2024 09:07:03"},
        {"time", "hh:nn:ss", morning, "09:07:03"},
        {"numbers without zeros", "d/m/y h:n:s", morning, "5/3/24 9:7:3"},
        {"three y are four digits", "yyy", morning, "2024"},
        {"m after hh is minutes", "hh:mm", morning, "09:07"},
        {"m after h across a literal", "h 'h' m", morning, "9 h 7"},
        {"m after another letter is the month again", "hh:mm dd/mm", morning, "09:07 05/03"},
        {"m after minutes is the month", "hh:nn mm", morning, "09:07 03"},
        {"day names", "ddd dddd", morning, "mar martes"},
        {"day names with accents", "ddd dddd", At(2024, 3, 9), "sáb sábado"},
        {"month names", "mmm mmmm", At(2024, 9, 1), "sep septiembre"},
        {"long month run", "mmmmmm", At(2024, 1, 1), "enero"},
        {"short date", "ddddd", morning, "05/03/2024"},
        {"long date", "dddddd", morning, "5 de marzo de 2024"},
        {"c with a time", "c", morning, "05/03/2024 9:07:03"},
        {"c at midnight", "c", At(2024, 3, 5), "05/03/2024"},
        {"c when only milliseconds pass midnight", "c", At(2024, 3, 5, 0, 0, 0, 400), "05/03/2024"},
        {"empty pattern is c", "", morning, "05/03/2024 9:07:03"},
        {"short and long time", "t|tt", morning, "9:07|9:07:03"},
        {"milliseconds", "z zz zzz", morning, "45 45 045"},
        {"am", "h am/pm", morning, "9 am"},
        {"pm keeps the case written", "hh:nn AM/PM", evening, "09:05 PM"},
        {"midnight hour is 12", "h a/p", At(2024, 3, 5, 0, 30), "12 a"},
        {"noon", "h:nn A/P", At(2024, 3, 5, 12, 0), "12:00 P"},
        {"24-hour clock without a marker", "h", evening, "21"},
        {"a marker inside a literal does not count", "h 'am/pm'", evening, "21 am/pm"},
        {"lone a is copied", "a h", evening, "a 21"},
        {"single quotes", "'dd' dd", morning, "dd 05"},
        {"double quotes", "\"mm\" mm", morning, "mm 03"},
        {"unclosed literal runs to the end", "dd 'de mm", morning, "05 de mm"},
        {"letters in any case", "DD/MM/YYYY HH:NN", morning, "05/03/2024 09:07"},
        {"other characters copied", "[dd.mm] x€", morning, "[05.03] x€"},
        {"before 1899", "dd/mm/yyyy hh:nn", -1.25, "29/12/1899 06:00"},
        {"first valid day", "dddd d 'de' mmmm 'de' yyyy", At(1, 1, 1), "lunes 1 de enero de 0001"},
        {"year below 100", "dd/mm/yy yyyy", At(99, 6, 15), "15/06/99 0099"},
        {"last valid moment", "dd/mm/yyyy hh:nn:ss zzz", At(9999, 12, 31, 23, 59, 59, 999), "31/12/9999 23:59:59 999"},
        {"time rounding up to midnight is the next day", "c", 0.9999999999, "31/12/1899"},
    };
    // EXPECT_EQ does not stop the loop, so every row is checked even after one fails.
    for (const auto& c : cases)
        EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.expected)) << c.name;
}

TEST(DateFormat, RefusesNumbersOutsideTheValidDates)
{
    // `number` is the text the value is expected to take in the message: NaN and infinity are
    // written as "NAN" and "INF".
    const struct {
        TDateTime value;
        const char* number;
    } cases[] = {
        {3000000, "3000000"},
        {-700000, "-700000"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {std::numeric_limits<double>::infinity(), "INF"},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE records a failure without leaving the loop, so the remaining values are
        // still tried.
        try {
            FormatDateTime(QStringLiteral("dd/mm/yyyy"), c.value);
            ADD_FAILURE() << "formatted " << c.number;
        } catch (const EConvertError& e) {
            // The expected message is a quote, the number, another quote, then the fixed Spanish
            // text.
            EXPECT_EQ(e.Message(), u'\'' + QString::fromUtf8(c.number) + QStringLiteral("' no es un número de fecha válido"));
        }
    }
}

} // namespace
