/*
 * Maps declared SQLite column types to field definitions and turns date numbers into ISO texts and
 * back. SqliteFieldDef splits off a size in parentheses, then tries the sized names, then the
 * plain names, and only then SQLite's affinity rules. SqliteDateText splits the date number with
 * DecodeDate and DecodeTime and writes zero-padded fields. ParseSqliteDateText reads an optional
 * date part and an optional time part and joins them with ComposeDateTime.
 */
#include "data/sql/SqliteTypes.h"

#include "framework/core/DateNumbers.h"
#include "framework/core/Exceptions.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Entries are compared against the simplified, upper-cased declared type, so each name must be
// upper-case with single spaces.
struct TTypeName {
    const char* name;
    TFieldType type;
};

// Names whose size in parentheses is the field's size.
const TTypeName kSizedNames[] = {
    {"VARCHAR", ftString}, {"CHAR", ftString}, {"CHARACTER", ftString}, {"NVARCHAR", ftString},
    {"NCHAR", ftString}, {"VARYING CHARACTER", ftString}, {"NATIVE CHARACTER", ftString},
    {"BINARY", ftBytes},
};

const TTypeName kNames[] = {
    {"SMALLINT", ftSmallint}, {"INT2", ftSmallint}, {"TINYINT", ftSmallint},
    {"INTEGER", ftInteger}, {"INT", ftInteger}, {"INT4", ftInteger}, {"MEDIUMINT", ftInteger},
    {"BIGINT", ftLargeint}, {"INT8", ftLargeint},
    {"BOOLEAN", ftBoolean}, {"BOOL", ftBoolean},
    {"REAL", ftFloat}, {"FLOAT", ftFloat}, {"DOUBLE", ftFloat}, {"DOUBLE PRECISION", ftFloat},
    {"NUMERIC", ftFloat}, {"DECIMAL", ftFloat},
    {"MONEY", ftCurrency}, {"CURRENCY", ftCurrency},
    {"DATE", ftDate}, {"TIME", ftTime}, {"DATETIME", ftDateTime}, {"TIMESTAMP", ftDateTime},
    {"TEXT", ftMemo}, {"CLOB", ftMemo}, {"MEMO", ftMemo},
    {"BLOB", ftBlob}, {"GRAPHIC", ftGraphic},
};

// SQLite's affinity rules, for names of other programs' making.
TFieldType AffinityType(const QString& upper)
{
    // INT is tested first, so a name such as "CHARINT" gives ftLargeint rather than ftMemo.
    if (upper.contains(QLatin1String("INT")))
        return ftLargeint;
    if (upper.contains(QLatin1String("CHAR")) || upper.contains(QLatin1String("CLOB")) || upper.contains(QLatin1String("TEXT")))
        return ftMemo;
    if (upper.contains(QLatin1String("BLOB")))
        return ftBlob;
    return ftFloat;
}

// Pads with leading zeros: Digits(7, 2) gives "07", and a wider value is kept whole.
QString Digits(int value, int width)
{
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

} // namespace

TFieldDef SqliteFieldDef(const QString& name, const QString& declaredType)
{
    TFieldDef def;
    def.Name = name;
    // simplified() trims and collapses inner runs of spaces, so "double   precision" matches
    // "DOUBLE PRECISION".
    const QString upper = declaredType.simplified().toUpper();
    if (upper.isEmpty())
        return def;
    // Captures the base name and the first number; a second number, as in "DECIMAL(10,2)", is
    // accepted and dropped.
    static const QRegularExpression sized(QStringLiteral(R"(^([A-Z ]+?)\s*\(\s*(\d+)\s*(?:,\s*\d+\s*)?\)$)"));
    const auto match = sized.match(upper);
    const QString base = match.hasMatch() ? match.captured(1) : upper;
    for (const TTypeName& entry : kSizedNames)
        if (base == QLatin1String(entry.name)) {
            const int size = match.hasMatch() ? match.captured(2).toInt() : 0;
            // Only BINARY(1) to BINARY(255) stay ftBytes; "BINARY", "BINARY(0)" or "BINARY(300)"
            // become ftBlob with no size.
            if (entry.type == ftBytes && (size < 1 || size > 255)) {
                def.DataType = ftBlob;
            } else {
                // A text name with no usable size is a memo: "VARCHAR" gives ftMemo of size 0,
                // while "CHAR(10)" gives ftString of size 10.
                def.DataType = size > 0 ? entry.type : ftMemo;
                def.Size = size;
            }
            return def;
        }
    // Plain names ignore any size, so "INTEGER(11)" gives ftInteger.
    for (const TTypeName& entry : kNames)
        if (base == QLatin1String(entry.name)) {
            def.DataType = entry.type;
            return def;
        }
    // The affinity rules see the whole text, parentheses included, so "UNSIGNED BIG INT" gives
    // ftLargeint.
    def.DataType = AffinityType(upper);
    return def;
}

QString SqliteDateText(TFieldType type, double dateNumber)
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(dateNumber, year, month, day);
    DecodeTime(dateNumber, hour, minute, second, msec);
    // A decoded year of zero raises, except for ftTime, whose date part is never written.
    if (year == 0 && type != ftTime)
        throw EConvertError(QStringLiteral("La fecha %1 está fuera del intervalo admitido").arg(dateNumber));
    const QString date = Digits(year, 4) + u'-' + Digits(month, 2) + u'-' + Digits(day, 2);
    if (type == ftDate)
        return date;
    QString time = Digits(hour, 2) + u':' + Digits(minute, 2) + u':' + Digits(second, 2);
    // Milliseconds appear only when they are not zero, as in "14:05:09.250" but "14:05:09".
    if (msec != 0)
        time += u'.' + Digits(msec, 3);
    return type == ftTime ? time : date + u' ' + time;
}

bool ParseSqliteDateText(const QString& text, double& dateNumber)
{
    static const QRegularExpression dateForm(QStringLiteral(R"(^(\d{4})-(\d{2})-(\d{2})(?:[ T](.*))?$)"));
    static const QRegularExpression timeForm(QStringLiteral(R"(^(\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?$)"));
    const QString trimmed = text.trimmed();
    double date = 0, time = 0;
    QString timeText = trimmed;
    if (const auto d = dateForm.match(trimmed); d.hasMatch()) {
        if (!TryEncodeDate(d.captured(1).toInt(), d.captured(2).toInt(), d.captured(3).toInt(), date))
            return false;
        timeText = d.captured(4);
        // A ten-character match is a bare date, while a longer match with an empty time capture
        // ended in a separator.
        if (d.capturedLength(4) == 0 && trimmed.size() != 10)
            return false; // a separator with no time after it
    }
    // Text with no date part is read whole as a time; empty text also lands here and fails
    // timeForm, giving false.
    if (!timeText.isEmpty() || trimmed.isEmpty()) {
        const auto t = timeForm.match(timeText);
        if (!t.hasMatch())
            return false;
        // Fraction digits are cut or padded to three, so ".5" gives 500 ms and ".1234" gives 123
        // ms; missing seconds read as 0.
        const int msec = t.captured(4).left(3).leftJustified(3, QLatin1Char('0')).toInt();
        if (!TryEncodeTime(t.captured(1).toInt(), t.captured(2).toInt(), t.captured(3).toInt(), msec, time))
            return false;
    }
    dateNumber = ComposeDateTime(date, time);
    return true;
}
