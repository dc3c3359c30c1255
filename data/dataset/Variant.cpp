/*
 * Implements TVariant's conversions and ordering. Each conversion switches on the held kind:
 * numbers, booleans and dates convert among themselves, while texts are parsed and raise
 * EConvertError when they do not read as the target. ToString writes floats with a decimal comma
 * and dates as day/month/year. Dates are day numbers counted from kDateZero, with the time of day
 * as the fraction. CompareVariants orders any two values with nulls first, comparing them as
 * integers, doubles, bytes or text depending on their kinds.
 */
#include "data/dataset/Variant.h"

#include "framework/core/Exceptions.h"

#include <QDate>
#include <QDateTime>

#include <cmath>

template <typename T>
const T* VariantGet(const TVariant& v)
{
    // Returns null when the variant holds another alternative; callers either check Kind() first
    // or test the pointer.
    return std::get_if<T>(&v.data_);
}

namespace {

// Day number 0: the integer part of a date value counts days from here, and the fraction is the
// time of day.
const QDate kDateZero(1899, 12, 30);

[[noreturn]] void RaiseConvert(const TVariant& v, const char* target)
{
    throw EConvertError(QStringLiteral("No se puede convertir '%1' a %2").arg(v.ToString(), QLatin1String(target)));
}

// The framework's fixed Spanish format: decimal comma, day/month/year.
QString FloatText(double v)
{
    // Fifteen significant digits, e.g. 0.1 gives '0,1' and 1e20 gives '1e+20'.
    return QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString DateText(double v)
{
    const double day = std::floor(v);
    const QDate date = kDateZero.addDays(qint64(day));
    // The fraction becomes rounded milliseconds; a whole number prints the date alone and day 0
    // prints the time alone, e.g. 0.5 gives '12:00:00'.
    const int ms = int(std::lround((v - day) * 86400000.0));
    if (ms == 0)
        return date.toString(QStringLiteral("dd/MM/yyyy"));
    const QTime time = QTime(0, 0).addMSecs(ms);
    if (day == 0)
        return time.toString(QStringLiteral("HH:mm:ss"));
    return date.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
}

bool ParseDouble(QString text, double& out)
{
    bool ok = false;
    text = text.trimmed();
    // Tries the C-locale form first ('1.5'), then the decimal comma ('1,5'); surrounding spaces
    // are ignored.
    out = text.toDouble(&ok);
    if (!ok)
        out = text.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    return ok;
}

bool IsNumeric(TVarKind k)
{
    return k == TVarKind::Boolean || k == TVarKind::Integer || k == TVarKind::Float || k == TVarKind::DateTime;
}

} // namespace

TVariant TVariant::Null()
{
    TVariant v;
    v.data_ = TNull{};
    return v;
}

bool TVariant::ToBool() const
{
    switch (Kind()) {
    case TVarKind::Unassigned:
    case TVarKind::Null:
        return false;
    case TVarKind::Boolean:
        return *VariantGet<bool>(*this);
    case TVarKind::String: {
        const QString t = VariantGet<QString>(*this)->trimmed().toUpper();
        // Accepts T, TRUE, F and FALSE in any case; any other text raises.
        if (t == QLatin1String("T") || t == QLatin1String("TRUE"))
            return true;
        if (t == QLatin1String("F") || t == QLatin1String("FALSE"))
            return false;
        RaiseConvert(*this, "Boolean");
    }
    case TVarKind::Bytes:
        RaiseConvert(*this, "Boolean");
    default:
        // Integer, Float and DateTime are true when non-zero.
        return ToDouble() != 0;
    }
}

std::int64_t TVariant::ToInt() const
{
    switch (Kind()) {
    case TVarKind::Integer:
        return *VariantGet<std::int64_t>(*this);
    case TVarKind::String: {
        bool ok = false;
        // Only whole-number texts convert, so '1,5' raises rather than rounding.
        const qint64 v = VariantGet<QString>(*this)->trimmed().toLongLong(&ok);
        if (!ok)
            RaiseConvert(*this, "Integer");
        return v;
    }
    default:
        return std::int64_t(std::llround(ToDouble()));
    }
}

double TVariant::ToDouble() const
{
    switch (Kind()) {
    case TVarKind::Unassigned:
    case TVarKind::Null:
        return 0;
    case TVarKind::Boolean:
        return *VariantGet<bool>(*this) ? 1 : 0;
    case TVarKind::Integer:
        return double(*VariantGet<std::int64_t>(*this));
    case TVarKind::Float:
        return *VariantGet<double>(*this);
    case TVarKind::DateTime:
        return VariantGet<TDateNumber>(*this)->Value;
    case TVarKind::String: {
        double v = 0;
        if (!ParseDouble(*VariantGet<QString>(*this), v))
            RaiseConvert(*this, "Float");
        return v;
    }
    case TVarKind::Bytes:
        break;
    }
    RaiseConvert(*this, "Float");
}

QString TVariant::ToString() const
{
    switch (Kind()) {
    case TVarKind::Unassigned:
    case TVarKind::Null:
        return QString();
    case TVarKind::Boolean:
        return *VariantGet<bool>(*this) ? QStringLiteral("True") : QStringLiteral("False");
    case TVarKind::Integer:
        return QString::number(*VariantGet<std::int64_t>(*this));
    case TVarKind::Float:
        return FloatText(*VariantGet<double>(*this));
    case TVarKind::DateTime:
        return DateText(VariantGet<TDateNumber>(*this)->Value);
    case TVarKind::String:
        return *VariantGet<QString>(*this);
    case TVarKind::Bytes:
        // Bytes are read as one character per byte.
        return QString::fromLatin1(*VariantGet<QByteArray>(*this));
    }
    return QString();
}

QByteArray TVariant::ToBytes() const
{
    if (const QByteArray* b = VariantGet<QByteArray>(*this))
        return *b;
    // Other kinds go through their text form, e.g. Integer 12 becomes the bytes '12'.
    return ToString().toUtf8();
}

int CompareVariants(const TVariant& a, const TVariant& b, bool caseInsensitive)
{
    const bool ea = a.IsEmpty(), eb = b.IsEmpty();
    if (ea || eb)
        return ea && eb ? 0 : (ea ? -1 : 1);
    const TVarKind ka = a.Kind(), kb = b.Kind();
    // Two integers compare as int64, keeping the precision that doubles lose beyond 2^53.
    if (ka == TVarKind::Integer && kb == TVarKind::Integer) {
        const auto x = a.ToInt(), y = b.ToInt();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Mixed numeric kinds, booleans and dates included, compare as doubles.
    if (IsNumeric(ka) && IsNumeric(kb)) {
        const double x = a.ToDouble(), y = b.ToDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (ka == TVarKind::Bytes && kb == TVarKind::Bytes) {
        const int c = VariantGet<QByteArray>(a)->compare(*VariantGet<QByteArray>(b));
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // A number against its text (a filter literal, a typed key) compares as
    // numbers when the text reads as one.
    if (IsNumeric(ka) != IsNumeric(kb)) {
        const TVariant& text = IsNumeric(ka) ? b : a;
        double n = 0;
        // E.g. Integer 10 against '9,5' compares 10 with 9.5 and gives 1; a text that does not
        // parse, or bytes against a number, falls through to the text comparison.
        if (text.Kind() == TVarKind::String && ParseDouble(text.ToString(), n)) {
            const double x = IsNumeric(ka) ? a.ToDouble() : n, y = IsNumeric(ka) ? n : b.ToDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    }
    // Everything else compares by text form, e.g. 10 against 'abc' compares '10' with 'abc'.
    const int c = QString::compare(a.ToString(), b.ToString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}
