/*
 * Checks the text and calendar helpers built on day numbers. TextToDate reads Spanish day words,
 * signed day offsets, and digit forms with or without separators, measured from a given today or
 * from the clock. TextToDateTime reads a time after the date. Other tests cover month boundaries,
 * WeekOfYear, QuarterOf, and conversions between second counts, spans and display text. The fixed
 * kToday makes the year-dependent cases deterministic. Refused text throws EConvertError quoting
 * the input, except TextToDateTime, which uses one fixed message.
 */
#include "framework/core/DateUtils.h"

#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// A fixed "today" in the 2000s, so century and current year are known.
const TDateTime kToday = EncodeDate(2026, 3, 15);

// Shorthand for EncodeDate, used to keep the tables short.
TDateTime Day(int year, int month, int day)
{
    return EncodeDate(year, month, day);
}

TEST(DateText, ReadsWordsOffsetsAndDigitForms)
{
    // Digit forms are day and month, then an optional year. Without a year, the year of today is
    // used ("0105" is 1 May 2026). A one- or two-digit year is taken within today's century, so 2
    // gives 2002 and 99 gives 2099. Four digits give the full year. Empty or all-space text gives
    // 0 rather than an error.
    const struct {
        const char* text;
        TDateTime expected;
    } cases[] = {
        {"HOY", kToday},
        {"hoy", kToday},
        {"ayer", kToday - 1},
        {"MAÑANA", kToday + 1},
        {"Mañana", kToday + 1},
        {"-7", kToday - 7},
        {"+0", kToday},
        {"+31", kToday + 31},
        {"0105", Day(2026, 5, 1)},
        {"01052", Day(2002, 5, 1)},
        {"010599", Day(2099, 5, 1)},
        {"01051999", Day(1999, 5, 1)},
        {"1/5", Day(2026, 5, 1)},
        {"1-5-99", Day(2099, 5, 1)},
        {"1,5,1999", Day(1999, 5, 1)},
        {"01.05.1850", Day(1850, 5, 1)},
        {"29/2/2024", Day(2024, 2, 29)},
        {"", 0},
        {"   ", 0},
    };
    // The expected values are whole day numbers, so exact comparison holds.
    for (const auto& c : cases)
        EXPECT_EQ(TextToDate(QString::fromUtf8(c.text), kToday), c.expected) << c.text;
}

TEST(DateText, RejectsWhatIsNoDate)
{
    // Refused forms include a seven-digit run, a three-digit year, an extra part, impossible days
    // and months, a sign without digits, a lone number, and a trailing space after a word. A tab
    // is refused even though spaces alone give 0.
    const char* rejected[] = {"0105199", "1.5.199", "1/5/1999/2", "31/2", "29/2/2023", "1/13", "ab", "-x", "+",
                              "1/5/", "1", "hoy ", "-99999999", "1/5/99999", "\t"};
    for (const char* text : rejected) {
        try {
            TextToDate(QString::fromUtf8(text), kToday);
            ADD_FAILURE() << "accepted " << text;
        } catch (const EConvertError& e) {
            // The message quotes the input exactly as given.
            EXPECT_EQ(e.Message(), u'\'' + QString::fromUtf8(text) + QStringLiteral("' no es una fecha válida"));
        }
    }
}

TEST(DateText, UsesTheRealTodayByDefault)
{
    // Computed around the call, so a run across midnight still agrees.
    const QDate before = QDate::currentDate();
    // Without a today argument the clock is used, so words, offsets and digit forms all follow the
    // current date.
    const TDateTime today = TextToDate("hoy");
    const TDateTime week = TextToDate("-7");
    const TDateTime may = TextToDate("0105");
    const QDate after = QDate::currentDate();
    EXPECT_TRUE(today == FromQDate(before) || today == FromQDate(after));
    EXPECT_TRUE(week == FromQDate(before.addDays(-7)) || week == FromQDate(after.addDays(-7)));
    // A digit form without a year takes the current year.
    EXPECT_TRUE(may == EncodeDate(before.year(), 5, 1) || may == EncodeDate(after.year(), 5, 1));
}

TEST(DateTimeText, ReadsDateAndTime)
{
    // The time may follow the date after a space or another character such as '*'. Its pieces may
    // be separated by '.' or ':', and an hour alone means whole hours. Outer spaces are trimmed,
    // day words work too, and a date before 1899 still gets its time.
    const struct {
        const char* text;
        QDateTime expected;
    } cases[] = {
        {"1/5/1999 10.30", {QDate(1999, 5, 1), QTime(10, 30)}},
        {"1/5/1999*10", {QDate(1999, 5, 1), QTime(10, 0)}},
        {"1/5/1999", {QDate(1999, 5, 1), QTime(0, 0)}},
        {"1/5/1999 10:30:15", {QDate(1999, 5, 1), QTime(10, 30, 15)}},
        {"  1/5/1999 10 ", {QDate(1999, 5, 1), QTime(10, 0)}},
        {"hoy 8:15", {QDate(2026, 3, 15), QTime(8, 15)}},
        {"1/5/1850 6", {QDate(1850, 5, 1), QTime(6, 0)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ToQDateTime(TextToDateTime(QString::fromUtf8(c.text), kToday)), c.expected) << c.text;
}

TEST(DateTimeText, AnyFailureIsOneMessage)
{
    // The refused inputs include an empty text, hour 25, non-digit minutes, an impossible date, a
    // dotted date and two spaces before the time.
    for (const char* text : {"", "1/5/1999 25", "1/5/1999 10:xx", "31/2/1999 10", "1.5.1999", "1/5/1999  10"}) {
        try {
            TextToDateTime(QString::fromUtf8(text), kToday);
            ADD_FAILURE() << "accepted " << text;
        } catch (const EConvertError& e) {
            // Whatever the cause, the same fixed message is expected.
            EXPECT_EQ(e.Message(), "Formato de fecha y hora incorrecto") << text;
        }
    }
}

TEST(DateUtils, MonthArithmetic)
{
    // Noon on 10 February 2024, a leap year; the fraction shows the month helpers ignore the time
    // of day.
    const TDateTime leapDay = Day(2024, 2, 10) + 0.5;
    EXPECT_EQ(MonthStart(leapDay), Day(2024, 2, 1));
    EXPECT_EQ(NextMonthStart(leapDay), Day(2024, 3, 1));
    EXPECT_EQ(MonthEnd(leapDay), Day(2024, 2, 29));
    EXPECT_EQ(PrevMonthEnd(leapDay), Day(2024, 1, 31));
    EXPECT_EQ(DaysInMonthOf(leapDay), 29);
    EXPECT_EQ(NextMonthStart(Day(2023, 12, 15)), Day(2024, 1, 1));
    EXPECT_EQ(MonthEnd(Day(2023, 12, 15)), Day(2023, 12, 31));
    // December 9999 still has a month end even though no next month exists in the calendar.
    EXPECT_EQ(MonthEnd(Day(9999, 12, 15)), Day(9999, 12, 31)) << "the last month of the calendar";
    // Half a day below a negative day number is still within 10 February 1850, so the month end is
    // 28 February.
    EXPECT_EQ(MonthEnd(Day(1850, 2, 10) - 0.5), Day(1850, 2, 28));
    // 1900 is not a leap year, so February has 28 days.
    EXPECT_EQ(DaysInMonthOf(Day(1900, 2, 1)), 28);
    EXPECT_TRUE(SameMonth(Day(2024, 2, 1), Day(2024, 2, 29) + 0.9));
    EXPECT_FALSE(SameMonth(Day(2024, 2, 29), Day(2025, 2, 1)));
}

TEST(DateUtils, WeekOfYearStartsWeeksOnMonday)
{
    // Weeks start on Monday, and week 1 is whichever week holds 1 January, however short. 1
    // January 2026 is a Thursday, so Sunday the 4th is still week 1, Monday the 5th starts week 2,
    // and 31 December falls in week 53.
    const struct {
        TDateTime date;
        int week;
    } cases[] = {
        {Day(2026, 1, 1), 1},  {Day(2026, 1, 4), 1},  {Day(2026, 1, 5), 2},       {Day(2026, 1, 5) + 0.9, 2},
        {Day(2026, 12, 31), 53}, {Day(2024, 1, 1), 1}, {Day(2024, 1, 7), 1},       {Day(2024, 1, 8), 2},
        {Day(2024, 12, 31), 53}, {Day(1850, 1, 7), 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WeekOfYear(c.date), c.week) << ToQDate(c.date).toString(Qt::ISODate).toStdString();
}

TEST(DateUtils, QuarterOfMonth)
{
    // Months 1-3 map to quarter 1, 4-6 to 2, 7-9 to 3 and 10-12 to 4.
    const int quarters[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(QuarterOf(Day(2025, month, 28)), quarters[month - 1]) << month;
}

TEST(DateUtils, SecondsOfSpans)
{
    // Each whole day counts as 86400 seconds and the rest is rounded to the nearest second, half
    // up. So 1.5 s gives 2 and 1.499 s gives 1; a negative span gives a negative count.
    const struct {
        const char* name;
        TDateTime span;
        qint64 seconds;
    } cases[] = {
        {"time of day", EncodeTime(1, 2, 3, 0), 3723},
        {"whole days count", 2 + EncodeTime(1, 2, 3, 0), 2 * 86400 + 3723},
        {"half a second rounds up", EncodeTime(0, 0, 1, 500), 2},
        {"less than half rounds down", EncodeTime(0, 0, 1, 499), 1},
        {"negative span", -EncodeTime(1, 0, 0, 0), -3600},
        {"zero", 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecondsOf(c.span), c.seconds) << c.name;
}

TEST(DateUtils, SecondsAsText)
{
    const struct {
        const char* text;
        qint64 seconds;
    } cases[] = {{"1:02:03", 3723}, {"0:00:00", 0}, {"100:00:00", 360000}, {"0:00:59", 59}, {"-0:01:01", -61}};
    for (const auto& c : cases) {
        EXPECT_EQ(SecondsToText(c.seconds), c.text) << c.seconds;
        EXPECT_EQ(TextToSeconds(c.text), c.seconds) << c.text;
    }
    EXPECT_EQ(TextToSeconds("0:0:5"), 5);
    // Example: 1 h plus 90 min is 3600 + 5400 = 9000 seconds.
    EXPECT_EQ(TextToSeconds("1:90:00"), 9000) << "pieces are not range-checked";
    // Example: -(3600 + 1800) = -5400; the minus does not apply to the hour alone.
    EXPECT_EQ(TextToSeconds("-1:30:00"), -5400) << "the sign applies to the whole time";
    // Refused texts have the wrong number of pieces, non-digits, an empty piece or another
    // separator.
    for (const char* text : {"1:02", "1:02:03:04", "a:b:c", "", "1::3", "1.02.03"}) {
        try {
            TextToSeconds(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(e.Message(), u'\'' + QString::fromUtf8(text) + QStringLiteral("' no es una hora válida"));
        }
    }
}

TEST(DateUtils, HoursTextCountsWholeDaysAsHours)
{
    // Each whole day becomes 24 hours, so 1 day and 2:03:04 is 26:03:04, and hours take at least
    // two digits. A negative span within the tolerance prints without a sign. A span that rounds
    // up to a whole day prints as 24:00:00. Milliseconds are cut rather than rounded, so 7.9 s
    // shows as 07.
    const struct {
        const char* name;
        TDateTime span;
        const char* text;
    } cases[] = {
        {"a day and some", 1 + EncodeTime(2, 3, 4, 0), "26:03:04"},
        {"minutes only", EncodeTime(0, 5, 0, 0), "00:05:00"},
        {"negative", -EncodeTime(1, 0, 0, 0), "-01:00:00"},
        {"negative within the tolerance has no sign", -1e-7, "00:00:00"},
        {"rounding up to a whole day", 1 - 1e-10, "24:00:00"},
        {"many days", 5, "120:00:00"},
        {"milliseconds are dropped", EncodeTime(0, 0, 7, 900), "00:00:07"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoursText(c.span), c.text) << c.name;
}

TEST(DateUtils, DurationTextAlignsEachField)
{
    // Hours are right-aligned to width 3, and minutes and seconds to width 2. Larger fields are
    // left out while zero. Example: 3725 s is 1 h, 2 min and 5 s.
    const struct {
        qint64 seconds;
        const char* text;
    } cases[] = {
        {3725, "  1 h.  2 min.  5 seg."},
        {59, "59 seg."},
        {5, " 5 seg."},
        {0, " 0 seg."},
        {60, " 1 min.  0 seg."},
        {3600, "  1 h.  0 min.  0 seg."},
        {360000, "100 h.  0 min.  0 seg."},
        {36061, " 10 h.  1 min.  1 seg."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

} // namespace
