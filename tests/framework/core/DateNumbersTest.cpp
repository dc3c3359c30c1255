/*
 * Checks the day-number conversions. EncodeDate and DecodeDate count days from 30 December 1899 as
 * day 0, and EncodeTime gives the fraction of a day. ToQDateTime, FromQDateTime and their
 * date-only and time-only forms convert to and from Qt types. The tests cover the valid range from
 * 1 January 1 to 31 December 9999, and the Try variants that leave their output untouched on
 * failure. They also cover decoding of negative numbers, where the integer part picks the day and
 * the fraction is still the time. Rounding to the millisecond and DayOfWeek numbering Monday as 1
 * are checked too.
 */
#include "framework/core/DateNumbers.h"

#include "framework/core/Exceptions.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

TEST(DateNumbers, DaysCountFrom30December1899)
{
    const struct {
        int year, month, day;
        double number;
    } cases[] = {
        {1899, 12, 30, 0},       {1899, 12, 31, 1},      {1900, 1, 1, 2},       {2000, 1, 1, 36526},
        {1899, 12, 29, -1},      {1, 1, 1, -693593},     {9999, 12, 31, 2958465}, {2024, 2, 29, 45351},
    };
    for (const auto& c : cases) {
        // Exact comparison is fine because whole day numbers are exactly representable as doubles.
        EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
        int year = 0, month = 0, day = 0;
        // DecodeDate returns the year, month and day through its reference arguments.
        DecodeDate(c.number, year, month, day);
        EXPECT_EQ(QDate(year, month, day), QDate(c.year, c.month, c.day)) << c.number;
    }
}

TEST(DateNumbers, ImpossibleDatesAndTimesAreRefused)
{
    const int badDates[][3] = {{0, 1, 1}, {10000, 1, 1}, {2023, 2, 29}, {2024, 2, 30}, {2024, 13, 1}, {2024, 0, 1}};
    for (const auto& d : badDates) {
        // The output is seeded with 123 to show that a refused date leaves it unchanged.
        TDateTime date = 123;
        EXPECT_FALSE(TryEncodeDate(d[0], d[1], d[2], date)) << d[0] << "-" << d[1] << "-" << d[2];
        EXPECT_EQ(date, 123);
    }
    // The throwing form refuses the same non-leap 29 February with EConvertError.
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    // Each row is hour, minute, second and millisecond, with one field just outside its range.
    const int badTimes[][4] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}, {-1, 0, 0, 0}};
    for (const auto& t : badTimes) {
        TDateTime time = 0;
        EXPECT_FALSE(TryEncodeTime(t[0], t[1], t[2], t[3], time));
    }
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateNumbers, TimeIsTheFractionOfTheDay)
{
    // Six and twelve hours are exact binary fractions (0.25 and 0.5), but 1/86400 is not, hence
    // EXPECT_DOUBLE_EQ.
    EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
    EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
    EXPECT_DOUBLE_EQ(EncodeTime(0, 0, 1, 0), 1.0 / 86400);
}

struct DecodeCase {
    const char* name;
    double number;
    QDateTime expected;
};

TEST(DateNumbers, DecodingFollowsTheSignConventionAndRoundsToTheMillisecond)
{
    // Worked example for the last row: 0.999 of 86,400,000 ms is 86,313,600 ms, which is
    // 23:58:33.600. A fraction within 1e-10 of a whole day rounds to the next midnight. For
    // -1.9999999999, the day -1 plus a rounded whole day lands on 30 December 1899.
    const DecodeCase cases[] = {
        {"noon of a positive date", 36526.5, {QDate(2000, 1, 1), QTime(12, 0)}},
        {"negative date: fraction is still the time", -1.25, {QDate(1899, 12, 29), QTime(6, 0)}},
        {"between -1 and 0 is day zero", -0.5, {QDate(1899, 12, 30), QTime(12, 0)}},
        {"first valid day", -693593, {QDate(1, 1, 1), QTime(0, 0)}},
        {"last valid day", 2958465.999, {QDate(9999, 12, 31), QTime(23, 58, 33, 600)}},
        {"rounding up to midnight is the next day", 1 - 1e-10, {QDate(1899, 12, 31), QTime(0, 0)}},
        {"same before 1899", -1.9999999999, {QDate(1899, 12, 30), QTime(0, 0)}},
    };
    for (const DecodeCase& c : cases) {
        // ToQDateTime and DecodeTime are both expected to give the same time of day.
        EXPECT_EQ(ToQDateTime(c.number), c.expected) << c.name;
        int hour = 0, minute = 0, second = 0, msec = 0;
        DecodeTime(c.number, hour, minute, second, msec);
        EXPECT_EQ(QTime(hour, minute, second, msec), c.expected.time()) << c.name;
    }
}

TEST(DateNumbers, ComposeKeepsTheTimeOfDayBefore1899)
{
    // 2 March 1850 is a negative day number, so adding a time moves the value further from zero.
    const TDateTime date = EncodeDate(1850, 3, 2);
    const TDateTime composed = ComposeDateTime(date, EncodeTime(6, 0, 0, 0));
    // Example: a day of -N with 06:00 becomes -N - 0.25.
    EXPECT_EQ(composed, date - 0.25);
    EXPECT_EQ(ToQDateTime(composed), QDateTime(QDate(1850, 3, 2), QTime(6, 0)));
    EXPECT_EQ(DateOf(composed), date);
    EXPECT_EQ(TimeOf(composed), 0.25);
    // The date's fraction .9 is dropped before the 0.25 is added.
    EXPECT_EQ(ComposeDateTime(EncodeDate(2000, 1, 1) + 0.9, 0.25), 36526.25) << "the date's own time is dropped";
}

TEST(DateNumbers, QDateTimeRoundTrips)
{
    // The moments include millisecond times on both sides of day zero and at both ends of the
    // range. Each must survive the round trip exactly.
    const QDateTime moments[] = {
        {QDate(1, 1, 1), QTime(0, 0)},
        {QDate(1, 1, 1), QTime(23, 59, 59, 999)},
        {QDate(1492, 10, 12), QTime(2, 0, 0, 1)},
        {QDate(1899, 12, 29), QTime(18, 30)},
        {QDate(1899, 12, 30), QTime(0, 0, 0, 1)},
        {QDate(1970, 1, 1), QTime(12, 34, 56, 789)},
        {QDate(2024, 2, 29), QTime(23, 59, 59, 999)},
        {QDate(9999, 12, 31), QTime(23, 59, 59, 999)},
    };
    for (const QDateTime& moment : moments) {
        EXPECT_EQ(ToQDateTime(FromQDateTime(moment)), moment) << moment.toString(Qt::ISODateWithMs).toStdString();
        EXPECT_EQ(ToQDate(FromQDate(moment.date())), moment.date());
        EXPECT_EQ(ToQTime(FromQTime(moment.time())), moment.time());
    }
}

TEST(DateNumbers, NumbersOutsideTheCalendarDecodeAsNothing)
{
    // These values are not finite or lie one day past either end of the range.
    const double outside[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -693594, 2958466, 1e300};
    for (const double number : outside) {
        EXPECT_FALSE(ToQDate(number).isValid()) << number;
        // The fields are seeded with 1 so that a sum of 0 shows DecodeDate cleared them.
        int year = 1, month = 1, day = 1;
        DecodeDate(number, year, month, day);
        EXPECT_EQ(year + month + day, 0) << number;
    }
    // An invalid QDate and a year beyond 9999 both map to 0, the same number as 30 December 1899.
    EXPECT_EQ(FromQDate(QDate()), 0);
    EXPECT_EQ(FromQDate(QDate(10000, 1, 1)), 0);
}

TEST(DateNumbers, TodayAndNowAreTheClock)
{
    // The clock is read before and after the calls, so a run that crosses midnight still passes.
    const QDateTime before = QDateTime::currentDateTime();
    const TDateTime today = Today();
    const TDateTime now = Now();
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_TRUE(today == FromQDate(before.date()) || today == FromQDate(after.date()));
    // One millisecond of slack on each side allows for rounding to the millisecond.
    EXPECT_GE(ToQDateTime(now), before.addMSecs(-1));
    EXPECT_LE(ToQDateTime(now), after.addMSecs(1));
}

TEST(DateNumbers, DayOfWeekStartsOnMonday)
{
    // Days run from Monday as 1 to Sunday as 7. For example, 1 January 2026 is a Thursday, so the
    // result is 4.
    EXPECT_EQ(DayOfWeek(EncodeDate(2026, 1, 1)), 4);
    EXPECT_EQ(DayOfWeek(0), 6) << "30 December 1899 was a Saturday";
    EXPECT_EQ(DayOfWeek(EncodeDate(1900, 1, 1)), 1);
    // The noon fraction is ignored: 31 December 1899 is still a Sunday, 7.
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 31) + 0.5), 7);
}

} // namespace
