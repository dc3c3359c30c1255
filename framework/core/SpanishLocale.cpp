/*
 * Converts numbers, times and dates to and from text by the fixed Spanish conventions declared in
 * the header, and compares texts with Spanish collation. Number output goes through DecimalDigits,
 * which gives the rounded digit string and point position that FloatToStr lays out in fixed or
 * scientific form. Each parser first scans the text by hand to accept only the documented shapes,
 * then hands the checked text to from_chars, Qt's integer conversion, TryEncodeDate or
 * TryEncodeTime. Each Try function returns false on bad input, and its plain counterpart wraps it
 * and throws EConvertError quoting the text.
 */
#include "framework/core/SpanishLocale.h"

#include "framework/core/Exceptions.h"

#include <QCollator>
#include <QLocale>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

// The general format switches to scientific form outside these decimal
// exponents (the value being 0.d1d2... x 10^exponent).
constexpr int kSignificantDigits = 15;
// A point above kSignificantDigits (1e15 has point 16) or below this bound (1.5e-5 has point -4)
// selects scientific form; 0.00015, with point -3, stays fixed as 0,00015.
constexpr int kLowestFixedExponent = -3;

QString Quoted(const QString& text)
{
    return u'\'' + text + u'\'';
}

qsizetype SkipBlanks(const QString& text, qsizetype i)
{
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i;
}

// Only the blank (character 32) is skipped; tabs and line ends make a
// text unreadable.
QString TrimBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    // Scanning only the part before end keeps start at or below end, so an all-blank text gives an
    // empty result instead of a negative length.
    const qsizetype start = SkipBlanks(text.left(end), 0);
    return text.mid(start, end - start);
}

qsizetype SkipDigits(const QString& text, qsizetype i)
{
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    return i;
}

// Converts a checked number text (ASCII, "." as decimal point). from_chars
// ignores the process's C locale, which Qt sets from the machine; it takes
// no leading "+" and refuses values out of the type's range.
template <typename T>
bool FromChars(const QString& number, T& value)
{
    // Callers pass only texts already scanned to hold ASCII digits, a sign, '.' and an exponent
    // letter, so the Latin-1 conversion loses nothing.
    QByteArray bytes = number.toLatin1();
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    T parsed{};
    const char* end = bytes.constData() + bytes.size();
    const auto [ptr, ec] = std::from_chars(bytes.constData(), end, parsed);
    // A partial parse (ptr short of end) or an out-of-range value leaves value untouched and
    // reports failure.
    if (ec != std::errc() || ptr != end)
        return false;
    value = parsed;
    return true;
}

} // namespace

TDecimalDigits DecimalDigits(double magnitude)
{
    // Zero keeps the defaults: empty digits and point 0.
    TDecimalDigits d;
    if (magnitude == 0)
        return d;
    // "d.dddddddddddddde±x"
    char buffer[64];
    // Precision 14 after the leading digit gives 15 significant digits, rounded by to_chars; for
    // example 1234.5 becomes 1.23450000000000e+03.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific,
                                       kSignificantDigits - 1);
    const std::string_view s(buffer, written.ptr - buffer);
    const std::size_t e = s.find('e');
    // Joins the leading digit with the digits between the '.' and the 'e', dropping the '.'; for
    // 1234.5 this is 123450000000000.
    d.digits = QString::fromLatin1(s.substr(0, 1)) + QString::fromLatin1(s.substr(2, e - 2));
    int exponent = 0;
    // from_chars takes no '+', so a '+' after 'e' is stepped over; exponent 3 gives point 4
    // because 1234.5 = 0.12345 x 10^4.
    std::from_chars(s.data() + e + 1 + (s[e + 1] == '+'), s.data() + s.size(), exponent);
    d.point = exponent + 1;
    // Chopping trailing zeros leaves 12345; the leading digit of a nonzero magnitude is not 0, so
    // digits never ends up empty.
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
    return d;
}

QString FloatToStr(double value)
{
    // NaN and infinities are handled before DecimalDigits, since their to_chars text has no
    // exponent for it to read.
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal here and prints as 0 without a sign.
    if (value == 0)
        return QStringLiteral("0");

    const TDecimalDigits decimal = DecimalDigits(std::fabs(value));
    const QString& digits = decimal.digits;
    const int exponent = decimal.point;
    const int exponent10 = exponent - 1;
    QString text;
    // Scientific form: first digit, the rest after the comma, then E and point - 1; digits 15 with
    // point -4 give 1,5E-5, and digits 1 with point 16 give 1E15.
    if (exponent > kSignificantDigits || exponent < kLowestFixedExponent) {
        text = digits.left(1);
        if (digits.size() > 1)
            text += SpanishLocale::DecimalSeparator + digits.mid(1);
        text += u'E' + QString::number(exponent10);
    } else if (exponent <= 0) {
        // Below 1, -point zeros follow "0,", so digits 15 with point -3 give 0,00015 and digits 5
        // with point 0 give 0,5.
        text = u'0' + QString(SpanishLocale::DecimalSeparator) + QString(-exponent, u'0') + digits;
    } else {
        // The integer part is the first point digits, padded with zeros when digits is shorter, so
        // digits 15 with point 4 give 1500; any remaining digits form the fraction.
        text = digits.left(exponent).leftJustified(exponent, u'0');
        if (digits.size() > exponent)
            text += SpanishLocale::DecimalSeparator + digits.mid(exponent);
    }
    return value < 0 ? u'-' + text : text;
}

bool TryStrToFloat(const QString& text, double& value)
{
    // The hand scan admits only blanks, a sign, digits, a ',' fraction and an exponent, so a '.'
    // or thousands separator typed by the user makes the text fail.
    qsizetype i = SkipBlanks(text, 0);
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype intStart = i;
    i = SkipDigits(text, i);
    // digitCount spans integer and fraction digits, so ",5" and "5," pass this check while a lone
    // sign or ',' fails.
    qsizetype digitCount = i - intStart;
    if (i < text.size() && text[i] == SpanishLocale::DecimalSeparator) {
        const qsizetype fracStart = ++i;
        i = SkipDigits(text, i);
        digitCount += i - fracStart;
    }
    if (digitCount == 0)
        return false;
    // An E needs at least one digit after its optional sign; "1E" and "1E+" fail.
    if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype expStart = i;
        i = SkipDigits(text, i);
        if (i == expStart)
            return false;
    }
    const qsizetype end = i;
    // Only blanks may follow the number, so "1,5 kg" fails.
    if (SkipBlanks(text, i) != text.size())
        return false;

    return FromChars(text.mid(start, end - start).replace(SpanishLocale::DecimalSeparator, u'.'), value);
}

double StrToFloat(const QString& text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(Quoted(text) + QStringLiteral(" no es un valor de coma flotante válido"));
    return value;
}

bool TryStrToInt(const QString& text, int& value)
{
    qsizetype i = SkipBlanks(text, 0);
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    const qsizetype digitStart = i;
    i = SkipDigits(text, i);
    // Digits must run to the very end, so trailing blanks or any other character fail, unlike
    // leading blanks.
    if (i == digitStart || i != text.size())
        return false;
    // from_chars rejects values outside int's range, so "2147483648" fails.
    return FromChars(text.mid(start), value);
}

int StrToInt(const QString& text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(Quoted(text) + QStringLiteral(" no es un valor entero válido"));
    return value;
}

QString DateToStr(TDateTime date)
{
    return ToQDate(date).toString(SpanishLocale::ShortDateFormat);
}

QString TimeToStr(TDateTime time)
{
    return ToQTime(time).toString(SpanishLocale::LongTimeFormat);
}

QString DateTimeToStr(TDateTime dateTime)
{
    const QTime time = ToQTime(dateTime);
    // Only a valid time of exactly 0:00:00 drops the time part.
    if (time.isValid() && time.hour() == 0 && time.minute() == 0 && time.second() == 0)
        return DateToStr(dateTime);
    return DateToStr(dateTime) + u' ' + TimeToStr(dateTime);
}

bool TryStrToTime(const QString& text, TDateTime& time)
{
    // Splitting after trimming means a trailing ':' or "::" yields an empty part, which fails
    // below.
    const QStringList parts = TrimBlanks(text).split(SpanishLocale::TimeSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    int values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Each part must be all digits and at most nine long, which keeps toInt within int's
        // range; hour, minute and second ranges are not checked here.
        if (part.isEmpty() || SkipDigits(part, 0) != part.size() || part.size() > 9)
            return false;
        values[i] = part.toInt();
    }
    // A missing seconds part stays 0, so "7:5" is encoded as 7, 5, 0 with zero milliseconds.
    return TryEncodeTime(values[0], values[1], values[2], 0, time);
}

TDateTime StrToTime(const QString& text)
{
    TDateTime time = 0;
    if (!TryStrToTime(text, time))
        throw EConvertError(Quoted(text) + QStringLiteral(" no es una hora válida"));
    return time;
}

int CompareTextIgnoringCase(const QString& a, const QString& b)
{
    // One collator per thread, built on first use, keeps the ordering independent of the machine's
    // locale.
    thread_local const QCollator collator = [] {
        QCollator c{QLocale(QLocale::Spanish, QLocale::Spain)};
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    // Texts that differ only in case return 0 here, whatever order the collator would give them.
    if (QString::compare(a, b, Qt::CaseInsensitive) == 0)
        return 0;
    return collator.compare(a, b);
}

bool TryStrToDate(const QString& text, TDateTime& date)
{
    return TryStrToDate(text, Today(), date);
}

bool TryStrToDate(const QString& text, TDateTime today, TDateTime& date)
{
    const QStringList parts = TrimBlanks(text).split(SpanishLocale::DateSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    for (const QString& part : parts) {
        // Each part is one to four digits, so "1/2/" and "1/2/20240" fail.
        if (part.isEmpty() || part.size() > 4 || SkipDigits(part, 0) != part.size())
            return false;
    }
    const int currentYear = ToQDate(today).year();
    int year = currentYear;
    // With two parts the year is today's; one or two digits are added to today's century, while
    // three or four are taken as written, so "024" means year 24.
    if (parts.size() == 3) {
        year = parts[2].toInt();
        if (parts[2].size() <= 2)
            year += currentYear / 100 * 100;
    }
    // Parts are in day/month order and are passed to TryEncodeDate as year, month, day.
    return TryEncodeDate(year, parts[1].toInt(), parts[0].toInt(), date);
}

TDateTime StrToDate(const QString& text)
{
    return StrToDate(text, Today());
}

TDateTime StrToDate(const QString& text, TDateTime today)
{
    TDateTime date = 0;
    if (!TryStrToDate(text, today, date))
        throw EConvertError(Quoted(text) + QStringLiteral(" no es una fecha válida"));
    return date;
}

bool TryStrToDateTime(const QString& text, TDateTime today, TDateTime& dateTime)
{
    const QString trimmed = TrimBlanks(text);
    // Splits at the first blank after trimming; TryStrToTime trims again, so extra blanks between
    // date and time are accepted.
    const qsizetype blank = trimmed.indexOf(u' ');
    TDateTime date = 0;
    if (blank < 0) {
        if (!TryStrToDate(trimmed, today, date))
            return false;
        dateTime = date;
        return true;
    }
    TDateTime time = 0;
    if (!TryStrToDate(trimmed.left(blank), today, date) || !TryStrToTime(trimmed.mid(blank + 1), time))
        return false;
    dateTime = ComposeDateTime(date, time);
    return true;
}

TDateTime StrToDateTime(const QString& text, TDateTime today)
{
    TDateTime dateTime = 0;
    if (!TryStrToDateTime(text, today, dateTime))
        throw EConvertError(Quoted(text) + QStringLiteral(" no es una fecha y hora válida"));
    return dateTime;
}
