// Date numbers: the system's one representation of dates and times. A date
// number counts whole days since 30 December 1899 and carries the time of
// day as its fraction. Before that day the whole part is negative and the
// fraction's absolute value is still the time of day, so -1.25 is
// 29 December 1899 at 06:00. Valid dates run from 1 January of year 1 to
// 31 December 9999 (proleptic Gregorian calendar).
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// A plain double: scripts, fields and the date texts do arithmetic on date
// numbers (a day later is d + 1, a difference is b - a), so a wrapper type
// would only add conversions at every use.
using TDateTime = double;

// Raise EConvertError for a date or time that does not exist.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeDate(int year, int month, int day, TDateTime& date);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time);

// The date's whole days joined with the time of day of `time`, following
// the sign convention above (a plain sum is wrong before 1899).
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// The whole days of a date number, and its time of day (0 <= time < 1).
TDateTime DateOf(TDateTime dateTime);
TDateTime TimeOf(TDateTime dateTime);

// The time of day is rounded to the millisecond; a value that rounds up to
// midnight belongs to the next day. A number outside the valid range
// decodes as zeros (an invalid QDate for ToQDate).
void DecodeDate(TDateTime dateTime, int& year, int& month, int& day);
void DecodeTime(TDateTime dateTime, int& hour, int& minute, int& second, int& msec);

QDate ToQDate(TDateTime dateTime);
QTime ToQTime(TDateTime dateTime);
// Local time.
QDateTime ToQDateTime(TDateTime dateTime);
// An invalid date gives 0; an invalid time gives 0 (midnight).
TDateTime FromQDate(QDate date);
TDateTime FromQTime(QTime time);
TDateTime FromQDateTime(const QDateTime& dateTime);

TDateTime Today();
TDateTime Now();

// 1 = Monday ... 7 = Sunday.
int DayOfWeek(TDateTime dateTime);
