/*
 * Reads date, date-time and hour texts into date numbers and seconds, and writes seconds and spans
 * back as texts. It also gives month boundaries, week numbers and quarters. ParseDate accepts day
 * words, signed day offsets from today, compact runs of digits, and day, month and year pieces
 * split by separators. TextToDateTime splits off a time word and joins the two parts through
 * ComposeDateTime. Span conversions go through SplitSpan, which refuses spans beyond kLongestSpan
 * days with EMathError.
 */
#include "framework/core/DateUtils.h"

#include "framework/core/Exceptions.h"
#include "framework/core/ListUtils.h"
#include "framework/core/NumberUtils.h"
#include "framework/core/SpanishLocale.h"
#include "framework/core/TextUtils.h"

#include <cmath>
#include <optional>

namespace {

constexpr qint64 kMsecsPerDay = 86400000;
// Spans beyond this many days are no difference of two dates; refusing
// them keeps the conversions to whole numbers defined.
constexpr double kLongestSpan = 1e9;

// One whole number of a date text.
std::optional<int> Piece(const QString& text)
{
    int value = 0;
    if (!TryStrToInt(text, value))
        return std::nullopt;
    return value;
}

std::optional<TDateTime> Encoded(std::optional<int> year, std::optional<int> month, std::optional<int> day)
{
    TDateTime date = 0;
    if (!year || !month || !day || !TryEncodeDate(*year, *month, *day, date))
        return std::nullopt;
    return date;
}

// A year of one or two digits lies in the current century.
std::optional<int> YearPiece(const QString& text, int century)
{
    const std::optional<int> year = Piece(text);
    // Only one or two characters take the century: in 2024, "24" gives 2024 and "5" gives 2005.
    // Three or more characters are taken as written.
    if (year && text.size() <= 2)
        return *year + century;
    return year;
}

std::optional<TDateTime> ParseDate(const QString& text, TDateTime today)
{
    const struct {
        const char16_t* word;
        int offset;
    } kDayWords[] = {{u"hoy", 0}, {u"ayer", -1}, {u"mañana", 1}};
    // The words are compared without regard to case, so "Ayer" is today - 1.
    for (const auto& dayWord : kDayWords) {
        if (text.compare(QStringView(dayWord.word), Qt::CaseInsensitive) == 0)
            return today + dayWord.offset;
    }

    // "+10" is ten days after today and "-3" three days before. A result outside the valid dates
    // is refused.
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        const std::optional<int> days = Piece(text.mid(1));
        if (!days)
            return std::nullopt;
        const TDateTime date = text[0] == u'-' ? today - *days : today + *days;
        if (!ToQDate(date).isValid())
            return std::nullopt;
        return date;
    }

    QStringList pieces{QString()};
    // Each separator starts a new piece, so "1/2/24" gives three pieces and "15" gives one.
    for (const QChar c : text) {
        if (c == u',' || c == u'-' || c == u'.' || c == u'/')
            pieces.append(QString());
        else
            pieces.back() += c;
    }
    int currentYear = 0;
    int currentMonth = 0;
    int currentDay = 0;
    DecodeDate(today, currentYear, currentMonth, currentDay);
    // For 2024 the century is 2000.
    const int century = currentYear / 100 * 100;

    switch (pieces.size()) {
    case 1: {
        // Digits are taken in pairs from the left: "1503" is 15 March of the current year, and
        // "150324" and "15032024" are both 15 March 2024.
        const QString day = text.left(2);
        const QString month = text.mid(2, 2);
        if (text.size() <= 4)
            return Encoded(currentYear, Piece(month), Piece(day));
        // Seven characters would leave a three-digit year, which is refused.
        if (text.size() == 7)
            return std::nullopt;
        return Encoded(YearPiece(text.mid(4), century), Piece(month), Piece(day));
    }
    case 2:
        // "15/3" is 15 March of the current year.
        return Encoded(currentYear, Piece(pieces[1]), Piece(pieces[0]));
    case 3:
        // A three-digit year is refused here too, as in the seven-digit run.
        if (pieces[2].size() == 3)
            return std::nullopt;
        return Encoded(YearPiece(pieces[2], century), Piece(pieces[1]), Piece(pieces[0]));
    default:
        return std::nullopt;
    }
}

struct TSpanParts {
    qint64 days;
    qint64 msecs;
};

// The whole days and the milliseconds of a span of at least 0, a time
// that rounds up to a whole day counting as that day.
TSpanParts SplitSpan(double span)
{
    // Only the upper bound is checked, because callers pass the magnitude. NaN is refused as well.
    if (!std::isfinite(span) || span > kLongestSpan)
        throw EMathError(QStringLiteral("Operación de coma flotante no válida"));
    const double whole = std::trunc(span);
    // A span of 1.5 splits into 1 day and 43200000 ms.
    TSpanParts parts{static_cast<qint64>(whole), std::llround((span - whole) * kMsecsPerDay)};
    if (parts.msecs >= kMsecsPerDay) {
        parts.days += 1;
        parts.msecs -= kMsecsPerDay;
    }
    return parts;
}

// The magnitude of a count, safe for the most negative one.
quint64 Magnitude(qint64 n)
{
    // The negation is done in unsigned arithmetic, so the most negative qint64 does not overflow.
    return n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
}

QString TwoDigits(quint64 n)
{
    return QString::number(n).rightJustified(2, u'0');
}

// The date of a date number as a whole day.
TDateTime DayOf(TDateTime date)
{
    // Drops the time of day; a number outside the valid dates gives 0.
    return FromQDate(ToQDate(date));
}

} // namespace

TDateTime TextToDate(const QString& text)
{
    return TextToDate(text, Today());
}

TDateTime TextToDate(const QString& text, TDateTime today)
{
    // A blank text is date number 0, not an error.
    if (IsBlank(text))
        return 0;
    if (const std::optional<TDateTime> date = ParseDate(text, today))
        return *date;
    throw EConvertError(u'\'' + text + QStringLiteral("' no es una fecha válida"));
}

TDateTime TextToDateTime(const QString& text)
{
    return TextToDateTime(text, Today());
}

TDateTime TextToDateTime(const QString& text, TDateTime today)
{
    QString normalised = text;
    // "15/03/2024*10.30" reads as "15/03/2024 10:30".
    normalised.replace(u'.', SpanishLocale::TimeSeparator).replace(u'*', u' ');
    try {
        // With no second word the time is midnight.
        QString timeText = WordCount(normalised, u' ') > 1 ? GetWord(normalised, u' ', 1) : QStringLiteral("00:00");
        if (!timeText.contains(SpanishLocale::TimeSeparator))
            timeText += SpanishLocale::TimeSeparator + QStringLiteral("00");
        const TDateTime date = TextToDate(GetWord(normalised, u' ', 0), today);
        return ComposeDateTime(date, StrToTime(timeText));
    } catch (const Exception&) {
        throw EConvertError(QStringLiteral("Formato de fecha y hora incorrecto"));
    }
}

TDateTime MonthStart(TDateTime date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(date, year, month, day);
    // An invalid date decodes as zeros, and EncodeDate then throws EConvertError for year 0.
    return EncodeDate(year, month, 1);
}

TDateTime NextMonthStart(TDateTime date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    DecodeDate(date, year, month, day);
    // December rolls into January of the next year, so December 9999 throws.
    return month == 12 ? EncodeDate(year + 1, 1, 1) : EncodeDate(year, month + 1, 1);
}

TDateTime MonthEnd(TDateTime date)
{
    // Not through the next month's start: December 9999 has none.
    return MonthStart(date) + DaysInMonthOf(date) - 1;
}

TDateTime PrevMonthEnd(TDateTime date)
{
    // The day before the first of the month, with no time of day.
    return MonthStart(date) - 1;
}

bool SameMonth(TDateTime a, TDateTime b)
{
    // Month starts are compared, so the day and the time of day do not matter.
    return MonthStart(a) == MonthStart(b);
}

int DaysInMonthOf(TDateTime date)
{
    // An invalid date gives 0 from QDate::daysInMonth.
    return ToQDate(date).daysInMonth();
}

int WeekOfYear(TDateTime date)
{
    const TDateTime firstOfYear = EncodeDate(ToQDate(date).year(), 1, 1);
    const int weekday = DayOfWeek(firstOfYear);
    // Weeks start on Monday, and week 1 is the one that holds 1 January. With 1 January on a
    // Wednesday (3), 5 January gives (3 + 4 - 1) / 7 = 0, so week 1, and Monday 6 January gives
    // week 2.
    return static_cast<int>(std::trunc((weekday + (DayOf(date) - firstOfYear) - 1) / 7)) + 1;
}

int QuarterOf(TDateTime date)
{
    return (ToQDate(date).month() - 1) / 3 + 1;
}

qint64 SecondsOf(TDateTime span)
{
    // Negative spans mirror positive ones, so rounding is half away from zero.
    if (span < 0)
        return -SecondsOf(-span);
    const TSpanParts parts = SplitSpan(span);
    // Milliseconds are rounded to the nearest second: 1999 ms counts as 2 s.
    return parts.days * 86400 + (parts.msecs + 500) / 1000;
}

qint64 TextToSeconds(const QString& text)
{
    const QStringList parts = text.split(SpanishLocale::TimeSeparator);
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    // The text needs exactly three parts, "h:mm:ss"; "1:30" is refused.
    if (parts.size() != 3 || !TryStrToInt(parts[0], hours) || !TryStrToInt(parts[1], minutes)
        || !TryStrToInt(parts[2], seconds))
        throw EConvertError(u'\'' + text + QStringLiteral("' no es una hora válida"));
    // A minus sign in front makes the whole time negative, as SecondsToText
    // writes it ("-0:01:01").
    const qint64 total = qAbs(qint64(hours)) * 3600 + qint64(minutes) * 60 + seconds;
    return parts[0].trimmed().startsWith(u'-') ? -total : total;
}

QString SecondsToText(qint64 seconds)
{
    const quint64 magnitude = Magnitude(seconds);
    // Hours are not limited to a day: 90061 gives "25:01:01".
    const QString text = QString::number(magnitude / 3600) + u':' + TwoDigits(magnitude % 3600 / 60) + u':'
                         + TwoDigits(magnitude % 60);
    return seconds < 0 ? u'-' + text : text;
}

QString HoursText(TDateTime span)
{
    const TSpanParts parts = SplitSpan(std::fabs(span));
    // Here milliseconds are cut, not rounded: 1999 ms gives 1 s. Whole days add 24 hours each.
    const quint64 seconds = static_cast<quint64>(parts.msecs) / 1000;
    const QString text = TwoDigits(static_cast<quint64>(parts.days) * 24 + seconds / 3600) + u':'
                         + TwoDigits(seconds % 3600 / 60) + u':' + TwoDigits(seconds % 60);
    // The minus sign is decided by CompareWithin at 6 against zero, not by the plain sign of span.
    return CompareWithin(6, span, 0) < 0 ? u'-' + text : text;
}

QString DurationText(qint64 seconds)
{
    const quint64 magnitude = Magnitude(seconds);
    QString text = QString::number(magnitude % 60).rightJustified(2) + QStringLiteral(" seg.");
    // Minutes appear whenever the total reaches a minute, even at 0 min. 3725 gives "  1 h.  2
    // min.  5 seg.".
    if (magnitude / 60 > 0)
        text = QString::number(magnitude / 60 % 60).rightJustified(2) + QStringLiteral(" min. ") + text;
    if (magnitude / 3600 > 0)
        text = QString::number(magnitude / 3600).rightJustified(3) + QStringLiteral(" h. ") + text;
    return seconds < 0 ? u'-' + text : text;
}
