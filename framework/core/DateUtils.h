// Date texts as users type them ("hoy", "-7", "0105", "1/5/99"), month and
// week arithmetic, and seconds and hours written as texts. Dates are date
// numbers (DateNumbers.h).
#pragma once

#include "framework/core/DateNumbers.h"

#include <QString>

// A blank text gives 0 (no date). "hoy", "ayer", "mañana" in any case;
// "+N"/"-N" days from today; day and month with an optional year, written
// as digits alone ("0105", "01052", "010599", "01051999") or split by ",",
// "-", "." or "/"; a one- or two-digit year falls in the current century.
// Anything else raises EConvertError "'<text>' no es una fecha válida".
TDateTime TextToDate(const QString& text);
// The same with `today` given, for callers that fix the day.
TDateTime TextToDate(const QString& text, TDateTime today);
// A date text followed by a blank (or "*") and a time "H:mm[:ss]" whose
// separator may also be written "."; the time defaults to midnight and may
// be hours alone. Any failure raises EConvertError "Formato de fecha y
// hora incorrecto".
TDateTime TextToDateTime(const QString& text);
TDateTime TextToDateTime(const QString& text, TDateTime today);

TDateTime MonthStart(TDateTime date);
// December goes to January of the next year.
TDateTime NextMonthStart(TDateTime date);
TDateTime MonthEnd(TDateTime date);
TDateTime PrevMonthEnd(TDateTime date);
bool SameMonth(TDateTime a, TDateTime b);
int DaysInMonthOf(TDateTime date);
// Week 1 holds 1 January; weeks start on Monday.
int WeekOfYear(TDateTime date);
int QuarterOf(TDateTime date);

// A date-time span in whole seconds, rounding half a second up; a
// negative span gives negative seconds.
qint64 SecondsOf(TDateTime span);
// "h:mm:ss" with three whole numbers, a minus sign in front negating the
// whole; anything else raises EConvertError "'<text>' no es una hora
// válida".
qint64 TextToSeconds(const QString& text);
// "h:mm:ss", the hours taking as many digits as needed ("-" in front of a
// negative count).
QString SecondsToText(qint64 seconds);
// "hh:mm:ss" of a span in days, the hours counting whole days too; "-" in
// front when the span is negative beyond 10^-6.
QString HoursText(TDateTime span);
// "%3d h. %2d min. %2d seg.", leaving out the hours and then the minutes
// while they are zero ("-" in front of a negative count).
QString DurationText(qint64 seconds);
