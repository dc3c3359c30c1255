// The framework's locale: fixed Spanish conventions, never the machine's,
// so that numbers and dates written by one installation read the same on
// any other. Every conversion between text and numbers or dates that the
// user sees goes through here.
#pragma once

#include "framework/core/DateNumbers.h"

#include <QChar>
#include <QString>
#include <QStringView>

namespace SpanishLocale {
inline constexpr QChar DecimalSeparator = u',';
inline constexpr QChar ThousandSeparator = u'.';
inline constexpr QChar ListSeparator = u';';
inline constexpr QChar DateSeparator = u'/';
inline constexpr QChar TimeSeparator = u':';
// Qt date-time patterns.
inline constexpr QStringView ShortDateFormat = u"dd/MM/yyyy";
inline constexpr QStringView LongTimeFormat = u"H:mm:ss";
} // namespace SpanishLocale

// A magnitude as its fifteen significant decimal digits, correctly rounded
// and without trailing zeros: magnitude = 0.digits * 10^point. Zero has no
// digits.
struct TDecimalDigits {
    QString digits;
    int point = 0;
};
TDecimalDigits DecimalDigits(double magnitude);

// Up to 15 significant digits, "," as decimal mark, no thousands
// separator, no trailing zeros; very large or small magnitudes in
// scientific form ("1E15", "1,5E-5"). NaN and infinities give "NAN",
// "INF" and "-INF".
QString FloatToStr(double value);
// Blanks around, an optional sign, digits with an optional "," decimal
// part and an optional exponent ("E" or "e"). No thousands separators.
bool TryStrToFloat(const QString& text, double& value);
// EConvertError "'<text>' no es un valor de coma flotante válido".
double StrToFloat(const QString& text);

// Leading blanks, an optional sign and decimal digits, within int's range.
bool TryStrToInt(const QString& text, int& value);
// EConvertError "'<text>' no es un valor entero válido".
int StrToInt(const QString& text);

QString DateToStr(TDateTime date);
QString TimeToStr(TDateTime time);
// The short date, then a blank and the long time unless the time of day is
// exactly midnight to the second.
QString DateTimeToStr(TDateTime dateTime);

// "H:mm" or "H:mm:ss" with blanks around; hours 0-23, minutes and seconds
// 0-59, digits not limited in count ("7:5" is 07:05).
bool TryStrToTime(const QString& text, TDateTime& time);
// EConvertError "'<text>' no es una hora válida".
TDateTime StrToTime(const QString& text);
// Negative, zero or positive: Spanish collation without regard to case,
// whatever the machine's locale; texts equal apart from case are equal.
int CompareTextIgnoringCase(const QString& a, const QString& b);

// The short date with blanks around: day and month, then an optional year
// (the current one when absent; one or two digits fall in the current
// century). The forms with `today` take "current" from it.
bool TryStrToDate(const QString& text, TDateTime& date);
bool TryStrToDate(const QString& text, TDateTime today, TDateTime& date);
// EConvertError "'<text>' no es una fecha válida".
TDateTime StrToDate(const QString& text);
TDateTime StrToDate(const QString& text, TDateTime today);
// A short date, or a short date and a time after a blank.
bool TryStrToDateTime(const QString& text, TDateTime today, TDateTime& dateTime);
// EConvertError "'<text>' no es una fecha y hora válida".
TDateTime StrToDateTime(const QString& text, TDateTime today);
