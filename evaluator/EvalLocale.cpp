/*
 * Writes numbers for display the way the framework's pattern formatter does. It takes fifteen
 * significant digits, rounds them by hand to at most five decimals, groups the integer part in
 * threes and uses the locale's separators. Non-finite values and magnitudes from 1e18 up take
 * other paths.
 */
#include "evaluator/EvalLocale.h"

#include "framework/SpanishLocale.h"

#include <cmath>

namespace {

// Fifteen significant digits of |value| and the count of digits before the
// decimal point: value = 0.digits * 10^point.
struct TDecimalDigits {
    QString digits;
    int point = 0;
};

TDecimalDigits SignificantDigits(double value)
{
    // Scientific form with 14 decimals gives 15 digits: 1234.5 is "1.23450000000000e+03", so
    // digits is "123450000000000" and point is 4.
    const QString s = QString::number(std::fabs(value), 'e', 14);
    const int e = s.indexOf(QLatin1Char('e'));
    TDecimalDigits d;
    d.digits = s.left(e).remove(QLatin1Char('.'));
    d.point = s.mid(e + 1).toInt() + 1;
    return d;
}

QString GroupThousands(const QString& integer)
{
    QString out;
    const int n = integer.size();
    for (int i = 0; i < n; ++i) {
        // A separator goes before each digit that has a multiple of three digits after it, so
        // "1234567" is split as 1, 234 and 567.
        if (i > 0 && (n - i) % 3 == 0)
            out += SpanishLocale::ThousandSeparator;
        out += integer[i];
    }
    return out;
}

} // namespace

// The digits are rounded as written to fifteen places, then to five
// decimals with halves away from zero, as the pattern formatter does.
QString FormatDisplayNumber(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : (value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    if (std::fabs(value) >= 1e18)
        return FloatToStr(value);
    if (value == 0)
        return QStringLiteral("0");
    TDecimalDigits d = SignificantDigits(value);
    // keep counts the digits through the fifth decimal; when keep is negative, point is -6 or
    // less, so the value is under 1e-6 and shows as "0".
    const int keep = d.point + 5;
    if (keep < 0)
        return QStringLiteral("0");
    if (keep < d.digits.size()) {
        const bool up = d.digits[keep] >= QLatin1Char('5');
        d.digits.truncate(keep);
        if (up) {
            // Carries through nines: 9.999996 keeps "999999" and rounds up, those digits turn to 0
            // and gain a leading 1 with point 2, giving "10".
            int i = keep - 1;
            while (i >= 0 && d.digits[i] == QLatin1Char('9'))
                d.digits[i--] = QLatin1Char('0');
            if (i >= 0)
                d.digits[i] = QChar(d.digits[i].unicode() + 1);
            else {
                d.digits.prepend(QLatin1Char('1'));
                ++d.point;
            }
        }
    }
    // A value below 0.1 gets leading zeros: 0.00123 has point -2 and becomes "00123" with point 0,
    // shown as 0, then the separator, then 00123.
    if (d.point < 0) {
        d.digits.prepend(QString(-d.point, QLatin1Char('0')));
        d.point = 0;
    }
    if (d.digits.size() < d.point)
        d.digits += QString(d.point - d.digits.size(), QLatin1Char('0'));
    QString integer = d.digits.left(d.point);
    QString fraction = d.digits.mid(d.point);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    QString out = GroupThousands(integer);
    if (!fraction.isEmpty())
        out += SpanishLocale::DecimalSeparator + fraction;
    // A negative value that rounds to zero prints "0", not "-0".
    if (value < 0 && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}
