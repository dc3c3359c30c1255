#include "evaluator/EvalLocale.h"

#include "framework/Exceptions.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <cmath>

// Interim readers and writers with the fixed Spanish conventions (decimal
// ",", thousands ".", list ";", day/month/year, 24-hour time with ":").

namespace {

const QDate kEpoch(1899, 12, 30);

// Fifteen significant digits of |value| and the count of digits before the
// decimal point: value = 0.digits * 10^point.
struct TDecimalDigits {
    QString digits;
    int point = 0;
};

TDecimalDigits SignificantDigits(double value)
{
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
        if (i > 0 && (n - i) % 3 == 0)
            out += LocaleThousandSeparator();
        out += integer[i];
    }
    return out;
}

QDateTime SerialToDateTime(double serial)
{
    const double days = std::trunc(serial);
    const qint64 ms = std::llround(std::fabs(serial - days) * 86400000.0);
    return QDateTime(kEpoch.addDays(static_cast<qint64>(days)), QTime(0, 0)).addMSecs(ms);
}

[[noreturn]] void BadDate(const QString& text)
{
    throw EConvertError(QStringLiteral("'%1' no es una fecha válida").arg(text));
}

int CurrentCentury()
{
    return QDate::currentDate().year() / 100 * 100;
}

} // namespace

QChar LocaleDecimalSeparator() { return QLatin1Char(','); }
QChar LocaleThousandSeparator() { return QLatin1Char('.'); }
QChar LocaleListSeparator() { return QLatin1Char(';'); }

QString FormatDisplayNumber(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : (value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    if (std::fabs(value) >= 1e18)
        return FormatGeneralNumber(value);
    if (value == 0)
        return QStringLiteral("0");
    TDecimalDigits d = SignificantDigits(value);
    const int keep = d.point + 5;
    if (keep < 0)
        return QStringLiteral("0");
    if (keep < d.digits.size()) {
        const bool up = d.digits[keep] >= QLatin1Char('5');
        d.digits.truncate(keep);
        if (up) {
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
        out += LocaleDecimalSeparator() + fraction;
    if (value < 0 && out != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    return out;
}

QString FormatGeneralNumber(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? QStringLiteral("NAN") : (value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF"));
    if (value == 0)
        return QStringLiteral("0");
    TDecimalDigits d = SignificantDigits(value);
    while (d.digits.endsWith(QLatin1Char('0')))
        d.digits.chop(1);
    QString out;
    if (d.point > 15 || std::fabs(value) < 1e-5) {
        out = d.digits.left(1);
        if (d.digits.size() > 1)
            out += LocaleDecimalSeparator() + d.digits.mid(1);
        out += QLatin1Char('E') + QString::number(d.point - 1);
    } else if (d.point <= 0) {
        out = QStringLiteral("0") + LocaleDecimalSeparator() + QString(-d.point, QLatin1Char('0')) + d.digits;
    } else {
        if (d.digits.size() < d.point)
            d.digits += QString(d.point - d.digits.size(), QLatin1Char('0'));
        out = d.digits.left(d.point);
        if (d.digits.size() > d.point)
            out += LocaleDecimalSeparator() + d.digits.mid(d.point);
    }
    if (value < 0)
        out.prepend(QLatin1Char('-'));
    return out;
}

QString FormatShortDate(double serial)
{
    return SerialToDateTime(serial).date().toString(QStringLiteral("dd/MM/yyyy"));
}

QString FormatLongTime(double serial)
{
    return SerialToDateTime(serial).time().toString(QStringLiteral("HH:mm:ss"));
}

double ReadDateText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    const QDate today = QDate::currentDate();
    const QString lower = t.toLower();
    if (lower == QLatin1String("hoy"))
        return static_cast<double>(kEpoch.daysTo(today));
    if (lower == QLatin1String("ayer"))
        return static_cast<double>(kEpoch.daysTo(today) - 1);
    if (lower == QString::fromUtf8("mañana"))
        return static_cast<double>(kEpoch.daysTo(today) + 1);
    const QStringList parts = t.split(QRegularExpression(QStringLiteral("[,./-]")));
    if (parts.size() < 2 || parts.size() > 3)
        BadDate(text);
    bool okDay = false;
    bool okMonth = false;
    bool okYear = true;
    const int day = parts[0].toInt(&okDay);
    const int month = parts[1].toInt(&okMonth);
    int year = today.year();
    if (parts.size() == 3) {
        year = parts[2].toInt(&okYear);
        if (parts[2].size() == 3)
            okYear = false;
        else if (parts[2].size() <= 2)
            year += CurrentCentury();
    }
    const QDate date(year, month, day);
    if (!okDay || !okMonth || !okYear || !date.isValid())
        BadDate(text);
    return static_cast<double>(kEpoch.daysTo(date));
}

double ReadTimeText(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        throw EConvertError(QStringLiteral("'%1' no es una hora válida").arg(text));
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts[i].toInt(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' no es una hora válida").arg(text));
    }
    const QTime time(values[0], values[1], values[2]);
    if (!time.isValid())
        throw EConvertError(QStringLiteral("'%1' no es una hora válida").arg(text));
    return time.msecsSinceStartOfDay() / 86400000.0;
}

double ReadDateTimeText(const QString& text)
{
    try {
        const QStringList words = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            throw EConvertError(QString());
        return ReadDateText(words[0]) + (words.size() == 2 ? ReadTimeText(words[1]) : 0.0);
    } catch (const EConvertError&) {
        throw EConvertError(QStringLiteral("Formato de fecha y hora incorrecto"));
    }
}
