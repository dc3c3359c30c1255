/*
 * Converts between date numbers and Qt's date and time types, with 30 December 1899 as day zero.
 * Every decoding goes through Split. Split rounds the time of day to the millisecond, carries
 * 24:00 into the next day, and refuses any number outside the years 1 to 9999. Encoding counts
 * days from DayZero and divides milliseconds by the length of a day.
 */
#include "framework/core/DateNumbers.h"

#include "framework/core/Exceptions.h"

#include <cmath>
#include <optional>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;
// Date numbers of 1 January 0001 and 31 December 9999.
constexpr qint64 kFirstDay = -693593;
constexpr qint64 kLastDay = 2958465;

QDate DayZero()
{
    return QDate(1899, 12, 30);
}

struct TDayAndTime {
    qint64 day;
    qint64 msecs;
};

// Splits a date number into its day and its time of day in milliseconds,
// carrying a time that rounds up to 24:00 into the next day.
std::optional<TDayAndTime> Split(TDateTime dateTime)
{
    // This coarse check comes before trunc, so NaN, infinities and huge values never reach the
    // qint64 cast. The exact day range is checked after the carry.
    if (!std::isfinite(dateTime) || dateTime < kFirstDay - 1 || dateTime > kLastDay + 1)
        return std::nullopt;
    const double whole = std::trunc(dateTime);
    // The fraction's absolute value is the time of day, so -2.5 splits into day -2 at 12:00.
    TDayAndTime parts{static_cast<qint64>(whole), std::llround(std::fabs(dateTime - whole) * kMsecsPerDay)};
    // 0.9999999999 rounds to 86400000 ms and becomes day 1 at 0 ms. From kLastDay, the same carry
    // leaves the range and is refused below.
    if (parts.msecs >= kMsecsPerDay) {
        parts.day += 1;
        parts.msecs -= kMsecsPerDay;
    }
    if (parts.day < kFirstDay || parts.day > kLastDay)
        return std::nullopt;
    return parts;
}

} // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& date)
{
    // QDate::isValid accepts years outside 1 to 9999, so the year is bounded here as well.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    // daysTo is negative before day zero. 1 January 1900 gives 2.
    date = static_cast<TDateTime>(DayZero().daysTo(QDate(year, month, day)));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // 06:00:00.000 gives 21600000 / 86400000 = 0.25. The largest sum, 86399999, fits in an int.
    time = static_cast<TDateTime>(((hour * 60 + minute) * 60 + second) * 1000 + msec) / kMsecsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime date = 0;
    if (!TryEncodeDate(year, month, day, date))
        throw EConvertError(QStringLiteral("Argumento no válido para codificar la fecha"));
    return date;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec)
{
    TDateTime time = 0;
    if (!TryEncodeTime(hour, minute, second, msec, time))
        throw EConvertError(QStringLiteral("Argumento no válido para codificar la hora"));
    return time;
}

TDateTime DateOf(TDateTime dateTime)
{
    // trunc rounds toward zero, so -1.25 gives -1, as the sign convention needs, where floor would
    // give -2.
    return std::trunc(dateTime);
}

TDateTime TimeOf(TDateTime dateTime)
{
    return std::fabs(dateTime - std::trunc(dateTime));
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time)
{
    const TDateTime day = DateOf(date);
    // A negative day takes the time off instead, so day -1 with 0.25 gives -1.25.
    return day < 0 ? day - TimeOf(time) : day + TimeOf(time);
}

QDate ToQDate(TDateTime dateTime)
{
    const auto parts = Split(dateTime);
    return parts ? DayZero().addDays(parts->day) : QDate();
}

QTime ToQTime(TDateTime dateTime)
{
    const auto parts = Split(dateTime);
    // The cast is safe because Split keeps msecs below 86400000.
    return parts ? QTime::fromMSecsSinceStartOfDay(static_cast<int>(parts->msecs)) : QTime();
}

QDateTime ToQDateTime(TDateTime dateTime)
{
    return QDateTime(ToQDate(dateTime), ToQTime(dateTime));
}

void DecodeDate(TDateTime dateTime, int& year, int& month, int& day)
{
    const QDate date = ToQDate(dateTime);
    year = date.isValid() ? date.year() : 0;
    month = date.isValid() ? date.month() : 0;
    day = date.isValid() ? date.day() : 0;
}

void DecodeTime(TDateTime dateTime, int& hour, int& minute, int& second, int& msec)
{
    const QTime time = ToQTime(dateTime);
    hour = time.isValid() ? time.hour() : 0;
    minute = time.isValid() ? time.minute() : 0;
    second = time.isValid() ? time.second() : 0;
    msec = time.isValid() ? time.msec() : 0;
}

TDateTime FromQDate(QDate date)
{
    TDateTime result = 0;
    // Valid QDates outside the years 1 to 9999 also give 0.
    return date.isValid() && TryEncodeDate(date.year(), date.month(), date.day(), result) ? result : 0;
}

TDateTime FromQTime(QTime time)
{
    return time.isValid() ? static_cast<TDateTime>(time.msecsSinceStartOfDay()) / kMsecsPerDay : 0;
}

TDateTime FromQDateTime(const QDateTime& dateTime)
{
    // This goes through ComposeDateTime so that dates before 1899 keep the sign convention.
    return ComposeDateTime(FromQDate(dateTime.date()), FromQTime(dateTime.time()));
}

TDateTime Today()
{
    return FromQDate(QDate::currentDate());
}

TDateTime Now()
{
    return FromQDateTime(QDateTime::currentDateTime());
}

int DayOfWeek(TDateTime dateTime)
{
    // An invalid date makes QDate::dayOfWeek return 0.
    return ToQDate(dateTime).dayOfWeek();
}
