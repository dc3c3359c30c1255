/*
 * Formats a date number through a pattern of specifiers, with Spanish names and separators.
 * FormatDateTime validates the number, splits it into a QDate and a QTime, and hands the pattern
 * to TFormatter. TFormatter walks the pattern from left to right. Literal texts and am/pm markers
 * are copied, other non-letters pass through with the locale's separators, and each run of one
 * letter becomes a specifier. The c, ddddd, dddddd and t specifiers expand by running Append again
 * on a fixed pattern, so their text comes from the same walk.
 */
#include "framework/core/DateFormat.h"

#include "framework/core/Exceptions.h"
#include "framework/core/SpanishLocale.h"

#include <QStringView>

namespace {

// Monday first, as QDate::dayOfWeek counts.
const char16_t* const kDayNames[] = {u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado", u"domingo"};
const char16_t* const kDayAbbreviations[] = {u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb", u"dom"};
const char16_t* const kMonthNames[] = {u"enero", u"febrero", u"marzo",      u"abril",   u"mayo",      u"junio",
                                       u"julio", u"agosto",  u"septiembre", u"octubre", u"noviembre", u"diciembre"};
const char16_t* const kMonthAbbreviations[] = {u"ene", u"feb", u"mar", u"abr", u"may", u"jun",
                                               u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"};

constexpr QStringView kShortDate = u"dd/mm/yyyy";
constexpr QStringView kLongDate = u"d 'de' mmmm 'de' yyyy";
constexpr QStringView kShortTime = u"h:nn";
constexpr QStringView kLongTime = u"h:nn:ss";

bool IsAsciiLetter(QChar c)
{
    // Accented letters fail this range test, so the walk copies them as plain characters.
    const char16_t u = c.toUpper().unicode();
    return u >= u'A' && u <= u'Z';
}

// The length of an "am/pm" or "a/p" marker at i; 0 when there is none.
qsizetype MarkerLength(QStringView pattern, qsizetype i)
{
    // mid clips at the pattern's end, so a marker cut short there simply fails to compare. The
    // comparison ignores case, so "AM/PM" also matches.
    if (pattern.mid(i, 5).compare(u"am/pm", Qt::CaseInsensitive) == 0)
        return 5;
    if (pattern.mid(i, 3).compare(u"a/p", Qt::CaseInsensitive) == 0)
        return 3;
    return 0;
}

// Where the literal text opened by the quote at i closes; the pattern's end
// when it never does.
qsizetype ClosingQuote(QStringView pattern, qsizetype i)
{
    // The search uses the opening character, so a single quote is closed only by a single quote
    // and a double quote only by a double quote.
    const qsizetype closing = pattern.indexOf(pattern[i], i + 1);
    return closing < 0 ? pattern.size() : closing;
}

bool IsQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// Where the last am/pm marker outside literal texts starts, or -1: an
// hour is on the 12-hour clock when a marker follows it.
qsizetype LastMarker(QStringView pattern)
{
    qsizetype last = -1;
    qsizetype i = 0;
    while (i < pattern.size()) {
        // Literal texts are skipped, so an "am/pm" written inside quotes does not switch any hour
        // to the 12-hour clock.
        if (IsQuote(pattern[i]))
            i = ClosingQuote(pattern, i) + 1;
        else if (MarkerLength(pattern, i) > 0)
            last = i++;
        else
            ++i;
    }
    return last;
}

QString Padded(int n, int digits)
{
    return QString::number(n).rightJustified(digits, u'0');
}

class TFormatter {
public:
    TFormatter(QDate date, QTime time) : date_(date), time_(time) {}

    void Append(QStringView pattern);
    const QString& Text() const { return text_; }

private:
    // Padded never cuts digits, so "h" at 14 o'clock still gives "14".
    void AppendNumber(int n, qsizetype count) { text_ += Padded(n, count >= 2 ? 2 : 1); }
    void AppendSpecifier(QChar letter, qsizetype count, bool twelveHours);

    QDate date_;
    QTime time_;
    QString text_;
};

void TFormatter::Append(QStringView pattern)
{
    // This is worked out once for the whole pattern. In "h:nn am/pm" the marker starts at 5 and
    // the h run ends at 1, so the hour uses the 12-hour clock. A marker before the hour leaves it
    // on the 24-hour clock.
    const qsizetype lastMarker = LastMarker(pattern);
    QChar lastLetter;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (IsQuote(c)) {
            const qsizetype closing = ClosingQuote(pattern, i);
            text_ += pattern.mid(i + 1, closing - i - 1);
            i = closing + 1;
        } else if (const qsizetype marker = MarkerLength(pattern, i)) {
            const bool pm = time_.hour() >= 12;
            // The marker's own letters, so that the case written is kept.
            text_ += marker == 5 ? pattern.mid(pm ? i + 3 : i, 2) : pattern.mid(pm ? i + 2 : i, 1);
            // A marker counts as a letter, so an m after it is read as a month, not as minutes.
            lastLetter = u'A';
            i += marker;
        } else if (!IsAsciiLetter(c)) {
            text_ += c == u'/' ? SpanishLocale::DateSeparator : c == u':' ? SpanishLocale::TimeSeparator : c;
            ++i;
        } else {
            QChar letter = c.toUpper();
            qsizetype count = 1;
            // The run is counted without regard to case, so "Dd" is one run of two.
            while (i + count < pattern.size() && pattern[i + count].toUpper() == letter)
                ++count;
            // Non-letters and literal texts leave lastLetter alone, so in "hh:mm" or "h 'y' m" the
            // m still follows the H and is read as minutes.
            if (letter == u'M' && lastLetter == u'H')
                letter = u'N';
            lastLetter = letter;
            // Nested calls from c, d and t work on fixed patterns that hold no marker, so those
            // hours are always on the 24-hour clock. Letters that are not specifiers are copied in
            // the case written.
            if (QStringView(u"CDMNYHSZT").contains(letter))
                AppendSpecifier(letter, count, lastMarker >= i + count);
            else
                text_ += pattern.mid(i, count);
            i += count;
        }
    }
}

void TFormatter::AppendSpecifier(QChar letter, qsizetype count, bool twelveHours)
{
    switch (letter.unicode()) {
    case u'C':
        Append(kShortDate);
        // Milliseconds are not tested, so 00:00:00.500 still counts as midnight and the time is
        // left out.
        if (time_.hour() != 0 || time_.minute() != 0 || time_.second() != 0) {
            text_ += u' ';
            Append(kLongTime);
        }
        break;
    case u'D':
        if (count <= 2)
            AppendNumber(date_.day(), count);
        else if (count == 3)
            text_ += QStringView(kDayAbbreviations[date_.dayOfWeek() - 1]);
        else if (count == 4)
            text_ += QStringView(kDayNames[date_.dayOfWeek() - 1]);
        else
            Append(count == 5 ? kShortDate : kLongDate);
        break;
    case u'M':
        if (count <= 2)
            AppendNumber(date_.month(), count);
        else
            text_ += QStringView(count == 3 ? kMonthAbbreviations[date_.month() - 1] : kMonthNames[date_.month() - 1]);
        break;
    case u'N':
        AppendNumber(time_.minute(), count);
        break;
    case u'Y':
        // Two digits from the year modulo 100, so 2005 gives "05". Otherwise four digits, so year
        // 33 gives "0033".
        text_ += count <= 2 ? Padded(date_.year() % 100, 2) : Padded(date_.year(), 4);
        break;
    case u'H': {
        int hour = time_.hour();
        if (twelveHours) {
            // On the 12-hour clock, 0 and 12 both become 12, and 13 becomes 1.
            hour %= 12;
            if (hour == 0)
                hour = 12;
        }
        AppendNumber(hour, count);
        break;
    }
    case u'S':
        AppendNumber(time_.second(), count);
        break;
    case u'Z':
        // With "z" or "zz", 7 milliseconds gives "7"; with "zzz", it gives "007".
        text_ += Padded(time_.msec(), count >= 3 ? 3 : 1);
        break;
    case u'T':
        Append(count == 1 ? kShortTime : kLongTime);
        break;
    }
}

} // namespace

QString FormatDateTime(const QString& pattern, TDateTime value)
{
    const QDate date = ToQDate(value);
    // A date number that Split refuses gives an invalid QDate, so it is reported before any text
    // is built.
    if (!date.isValid())
        throw EConvertError(u'\'' + FloatToStr(value) + QStringLiteral("' no es un número de fecha válido"));
    TFormatter formatter(date, ToQTime(value));
    // An empty pattern formats as the c specifier.
    formatter.Append(pattern.isEmpty() ? QStringView(u"c") : QStringView(pattern));
    return formatter.Text();
}
