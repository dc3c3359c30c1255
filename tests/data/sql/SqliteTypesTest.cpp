/*
 * Checks how declared SQLite column types map to field types and sizes, and the single ISO text
 * form dates take in the file. SqliteFieldDef is given names used by this program and by other
 * programs. SqliteDateText writes a day number for a date, time or date-time column.
 * ParseSqliteDateText reads that text back, so each date case is checked in both directions, and
 * malformed text must be refused.
 */
#include "data/sql/SqliteTypes.h"

#include "framework/core/DateNumbers.h"
#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

struct DeclaredCase {
    const char* declared;
    TFieldType type;
    int size;
};

TEST(SqliteTypes, DeclaredTypesGiveTheirFieldTypes)
{
    // A length turns a character type into ftString of that size; without one it is a memo.
    // BINARY(16) stays ftBytes, while BINARY(300) becomes ftBlob with no size. JSON matches none
    // of SQLite's affinity substrings, so it gets numeric affinity and maps to ftFloat.
    const DeclaredCase cases[] = {
        {"INTEGER", ftInteger, 0}, {"int", ftInteger, 0}, {"SMALLINT", ftSmallint, 0}, {"BIGINT", ftLargeint, 0},
        {"VARCHAR(30)", ftString, 30}, {"char (5)", ftString, 5}, {"NVARCHAR( 12 )", ftString, 12},
        {"VARCHAR", ftMemo, 0}, {"TEXT", ftMemo, 0}, {"memo", ftMemo, 0},
        {"REAL", ftFloat, 0}, {"DOUBLE PRECISION", ftFloat, 0}, {"NUMERIC(15,2)", ftFloat, 0},
        {"MONEY", ftCurrency, 0}, {"DATE", ftDate, 0}, {"TIME", ftTime, 0}, {"DATETIME", ftDateTime, 0},
        {"TIMESTAMP", ftDateTime, 0}, {"BOOLEAN", ftBoolean, 0}, {"BLOB", ftBlob, 0}, {"GRAPHIC", ftGraphic, 0},
        {"BINARY(16)", ftBytes, 16}, {"BINARY(300)", ftBlob, 0},
        // Names of other programs: SQLite's affinity rules.
        {"UNSIGNED BIG INT", ftLargeint, 0}, {"NATIVE CHARACTER(70)", ftString, 70}, {"CLOBBER", ftMemo, 0},
        {"JSON", ftFloat, 0}, {"", ftUnknown, 0},
    };
    for (const DeclaredCase& c : cases) {
        const TFieldDef def = SqliteFieldDef(QStringLiteral("C"), QString::fromLatin1(c.declared));
        EXPECT_EQ(def.DataType, c.type) << c.declared;
        EXPECT_EQ(def.Size, c.size) << c.declared;
        EXPECT_EQ(def.Name, QStringLiteral("C"));
    }
}

struct DateCase {
    TFieldType type;
    double number;
    const char* text;
};

TEST(SqliteTypes, DatesAreStoredInOneIsoFormAndReadBack)
{
    // A day number plus 0.5 is noon of that day.
    const double noon = EncodeDate(2024, 3, 5) + 0.5;
    const DateCase cases[] = {
        {ftDate, EncodeDate(2024, 3, 5), "2024-03-05"},
        {ftDate, noon, "2024-03-05"}, // a date column keeps the day only
        {ftTime, EncodeTime(18, 30, 5, 0), "18:30:05"},
        {ftTime, noon, "12:00:00"},
        {ftDateTime, noon, "2024-03-05 12:00:00"},
        {ftDateTime, noon + EncodeTime(0, 0, 0, 7), "2024-03-05 12:00:00.007"},
        {ftDateTime, EncodeDate(1, 1, 1), "0001-01-01 00:00:00"},
        {ftDateTime, EncodeDate(1850, 6, 1) - 0.25, "1850-06-01 06:00:00"}, // before 1899 the fraction is the time too
        {ftDateTime, EncodeDate(2024, 3, 5) + 0.9999999999, "2024-03-06 00:00:00"}, // rounds to the next day
    };
    for (const DateCase& c : cases) {
        EXPECT_EQ(SqliteDateText(c.type, c.number), QString::fromLatin1(c.text)) << c.text;
        // Starts at -1, so a parse that reports success without writing a value shows up in the
        // round trip.
        double back = -1;
        ASSERT_TRUE(ParseSqliteDateText(QString::fromLatin1(c.text), back)) << c.text;
        // Writing the parsed number again with the same column type must give back the same text.
        EXPECT_EQ(SqliteDateText(c.type, back), QString::fromLatin1(c.text)) << c.text;
    }
    // 5e7 days is about 137,000 years past the epoch, too far to write as a date, so it throws.
    EXPECT_THROW(SqliteDateText(ftDate, 5e7), EConvertError);
}

TEST(SqliteTypes, ParsingAcceptsTheIsoVariantsAndNothingElse)
{
    double value = 0;
    ASSERT_TRUE(ParseSqliteDateText(QStringLiteral("2024-03-05T12:30"), value));
    EXPECT_DOUBLE_EQ(value, EncodeDate(2024, 3, 5) + EncodeTime(12, 30, 0, 0));
    ASSERT_TRUE(ParseSqliteDateText(QStringLiteral(" 2024-03-05 12:30:15.5 "), value));
    EXPECT_DOUBLE_EQ(value, EncodeDate(2024, 3, 5) + EncodeTime(12, 30, 15, 500));
    ASSERT_TRUE(ParseSqliteDateText(QStringLiteral("07:05"), value));
    EXPECT_DOUBLE_EQ(value, EncodeTime(7, 5, 0, 0));
    // Refused in turn: another date order, an impossible day, a T with no time, a missing
    // separator, an hour past 23, single-digit month and day, time before date, and a word.
    for (const char* bad : {"", "05/03/2024", "2024-02-30", "2024-03-05T", "2024-03-0512:00", "25:00", "2024-3-5",
             "12:00:00 2024-03-05", "hoy"}) {
        value = -1;
        EXPECT_FALSE(ParseSqliteDateText(QString::fromLatin1(bad), value)) << bad;
    }
}

} // namespace
