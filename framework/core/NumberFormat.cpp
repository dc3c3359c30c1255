/*
 * Writes a number through a pattern in three stages. The pattern is split into sections at
 * unquoted ";", the chosen section is parsed into a list of items with digit counts, and the
 * magnitude becomes integer, fraction and exponent digit texts that are laid over those items.
 * FormatFloat chooses the section and adds any minus sign itself, so the other functions only ever
 * see a magnitude. The last pattern and the last parsed section are kept per thread, so that a
 * repeated pattern is parsed only once.
 */
#include "framework/core/NumberFormat.h"

#include "framework/core/SpanishLocale.h"

#include <QStringList>

#include <cmath>
#include <vector>

namespace {

// Keeps the first `keep` digits, rounding half away from zero.
void KeepDigits(TDecimalDigits& d, int keep)
{
    // The code reads `d` as a digit text whose first `point` digits come before the decimal point.
    if (keep >= d.digits.size())
        return;
    // A negative count means the value lies below the shown decimals, so it becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // Only the first dropped digit decides the rounding. For example, 1.995 to 3 digits drops the
    // "5", so "199" carries to "200", which ends as "2".
    const bool up = d.digits[keep] >= u'5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == u'9')
            d.digits[i--] = u'0';
        if (i >= 0) {
            d.digits[i] = QChar(d.digits[i].unicode() + 1);
        } else {
            // Every kept digit was a 9, so the number grows by one digit. With 0 digits kept, 0.6
            // gives "1" and point 1, that is 1.
            d.digits.prepend(u'1');
            ++d.point;
        }
    }
    // Trailing zeros are removed, so an empty digit text means the value rounded to zero.
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
}

enum TItemKind { ikIntegerDigit, ikPoint, ikFractionDigit, ikExponent, ikLiteral };

struct TItem {
    TItemKind kind;
    QString text; // the literal, or "E"/"e" of the exponent
};

struct TSectionFormat {
    std::vector<TItem> items;
    int integerDigits = 0;
    int integerRequired = 0;
    int fractionDigits = 0;
    int fractionRequired = 0;
    bool thousands = false;
    bool scientific = false;
    bool exponentSigned = false; // "E+": a sign also on positive exponents
    int exponentDigits = 0;
};

// The sections between ";" outside quotes.
QStringList SplitSections(const QString& pattern)
{
    QStringList sections(1);
    QChar quote;
    for (const QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.append(QString());
            continue;
        }
        sections.last() += c;
    }
    return sections;
}

TSectionFormat ParseSection(const QString& section)
{
    TSectionFormat f;
    bool afterPoint = false;
    // The index of the first "0" among the integer placeholders; it and every placeholder after it
    // are required. In "#,#00" there are 3 placeholders and the first zero is at 1, so 2 digits
    // are required.
    int firstIntegerZero = -1;
    const qsizetype n = section.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = section[i];
        if (c == u'\'' || c == u'"') {
            qsizetype end = section.indexOf(c, i + 1);
            if (end < 0)
                end = n;
            f.items.push_back({ikLiteral, section.mid(i + 1, end - i - 1)});
            i = end;
        } else if (f.scientific && (c == u'0' || c == u'#')) {
            if (c == u'0')
                ++f.exponentDigits;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++f.fractionDigits;
                if (c == u'0')
                    f.fractionRequired = f.fractionDigits;
                f.items.push_back({ikFractionDigit, {}});
            } else {
                if (c == u'0' && firstIntegerZero < 0)
                    firstIntegerZero = f.integerDigits;
                ++f.integerDigits;
                f.items.push_back({ikIntegerDigit, {}});
            }
        } else if (c == u'.') {
            // Only the first point counts.
            if (!afterPoint && !f.scientific)
                f.items.push_back({ikPoint, {}});
            afterPoint = true;
        } else if (c == u',') {
            f.thousands = true;
        } else if ((c == u'E' || c == u'e') && !f.scientific && i + 1 < n && (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            f.scientific = true;
            f.exponentSigned = section[i + 1] == u'+';
            f.items.push_back({ikExponent, QString(c)});
            ++i;
        } else {
            f.items.push_back({ikLiteral, QString(c)});
        }
    }
    if (firstIntegerZero >= 0)
        f.integerRequired = f.integerDigits - firstIntegerZero;
    return f;
}

// The pieces a section writes: integer and fraction digits, and the
// exponent text in scientific notation.
struct TPieces {
    QString integer;
    QString fraction;
    QString exponent;
    bool zero = false;
};

TPieces FixedPieces(const TSectionFormat& f, double magnitude)
{
    TDecimalDigits d = DecimalDigits(magnitude);
    // Keeps every integer digit plus the pattern's decimals: 1234.567 with two decimals keeps
    // "123457", giving "1234" and "57".
    KeepDigits(d, d.point + f.fractionDigits);
    TPieces p;
    p.zero = d.digits.isEmpty();
    if (!p.zero) {
        if (d.point > 0)
            p.integer = d.digits.left(d.point).leftJustified(d.point, u'0');
        // A negative point adds leading zeros to the fraction: 0.005 is "5" with point -2, which
        // gives "005".
        p.fraction = d.point < 0 ? QString(-d.point, u'0') + d.digits : d.digits.mid(d.point);
    }
    p.integer = p.integer.rightJustified(f.integerRequired, u'0');
    p.fraction = p.fraction.leftJustified(f.fractionRequired, u'0');
    return p;
}

TPieces ScientificPieces(const TSectionFormat& f, double magnitude)
{
    // Rounds to integerDigits + fractionDigits significant digits, with at least one before the
    // point. 12345 with "0.00E+00" keeps "123" with exponent 5 - 1 = 4, giving "1", "23" and
    // "+04".
    const int integerDigits = std::max(f.integerDigits, 1);
    TDecimalDigits d = DecimalDigits(magnitude);
    KeepDigits(d, integerDigits + f.fractionDigits);
    TPieces p;
    p.zero = d.digits.isEmpty();
    int exponent = 0;
    if (!p.zero) {
        exponent = d.point - integerDigits;
        p.integer = d.digits.left(integerDigits).leftJustified(integerDigits, u'0');
        p.fraction = d.digits.mid(integerDigits);
    }
    p.integer = p.integer.rightJustified(f.integerRequired, u'0');
    p.fraction = p.fraction.leftJustified(f.fractionRequired, u'0');
    const QString sign = exponent < 0 ? QStringLiteral("-") : f.exponentSigned ? QStringLiteral("+") : QString();
    p.exponent = sign + QString::number(std::abs(exponent)).rightJustified(f.exponentDigits, u'0');
    return p;
}

struct TRendered {
    QString text;
    bool zero = false;
};

TRendered Render(const TSectionFormat& f, double magnitude)
{
    const TPieces p = f.scientific ? ScientificPieces(f, magnitude) : FixedPieces(f, magnitude);
    const int count = static_cast<int>(p.integer.size());
    // Grouping applies only to fixed notation; a separator follows each digit that has a positive
    // multiple of three digits after it, as in 1.234.567.
    const bool grouped = f.thousands && !f.scientific;
    QString out;
    auto putInteger = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            out += p.integer[i];
            const int rest = count - 1 - i;
            if (grouped && rest > 0 && rest % 3 == 0)
                out += SpanishLocale::ThousandSeparator;
        }
    };
    int placeholder = 0;
    int fractionIndex = 0;
    for (const TItem& item : f.items) {
        switch (item.kind) {
        case ikIntegerDigit: {
            // Placeholders are aligned on the units; the first one also
            // takes every digit the pattern has no place for.
            const int at = count - f.integerDigits + placeholder;
            // With "#00" and the integer "05", the first placeholder is at -1 and writes nothing,
            // and the next two write "0" and "5". With "00" and "1234", the first placeholder
            // writes "123" and the second writes "4".
            if (placeholder == 0)
                putInteger(0, at + 1);
            else if (at >= 0)
                putInteger(at, at + 1);
            ++placeholder;
            break;
        }
        case ikPoint:
            // A pattern with no integer placeholders still writes the integer part before the
            // decimal point.
            if (f.integerDigits == 0)
                putInteger(0, count);
            // With only "#" decimals and nothing to show, the separator is left out: "0.##" writes
            // 3 as "3".
            if (!p.fraction.isEmpty())
                out += SpanishLocale::DecimalSeparator;
            break;
        case ikFractionDigit:
            // Placeholders beyond the fraction's digits are optional decimals and write nothing.
            if (fractionIndex < p.fraction.size())
                out += p.fraction[fractionIndex];
            ++fractionIndex;
            break;
        case ikExponent:
            out += item.text + p.exponent;
            break;
        case ikLiteral:
            out += item.text;
            break;
        }
    }
    return {out, p.zero};
}

} // namespace

QString FormatFloat(const QString& pattern, double value)
{
    // Most calls repeat the previous pattern (numbers shown one after
    // another): it is read once.
    thread_local QString lastPattern;
    thread_local QStringList sections;
    thread_local QString lastSection;
    thread_local TSectionFormat lastFormat;
    // The sections list is empty only before the first call on a thread, so even an empty first
    // pattern is split once.
    if (sections.isEmpty() || pattern != lastPattern) {
        sections = SplitSections(pattern);
        lastPattern = pattern;
    }
    const QString& first = sections[0];
    const QString& zeroSection = sections.size() > 2 && !sections[2].isEmpty() ? sections[2] : first;
    const bool negativeSection = value < 0 && sections.size() > 1 && !sections[1].isEmpty();
    const QString& section = value == 0 ? zeroSection : negativeSection ? sections[1] : first;
    if (!std::isfinite(value) || section.isEmpty())
        return FloatToStr(value);
    // A section is parsed again only when the chosen section differs from the previous one.
    if (section != lastSection || lastFormat.items.empty()) {
        lastFormat = ParseSection(section);
        lastSection = section;
    }
    const TSectionFormat& format = lastFormat;
    if (!format.scientific && std::fabs(value) >= 1e18)
        return FloatToStr(value);
    const TRendered rendered = Render(format, std::fabs(value));
    // A value that rounds to nothing, such as -0.001 through "0.00", is written again as 0. That
    // uses the zero section and gives "0.00" without a sign, and the call ends there because the
    // value is then 0.
    if (rendered.zero && value != 0)
        return FormatFloat(pattern, 0);
    return value < 0 && !negativeSection ? QLatin1Char('-') + rendered.text : rendered.text;
}
