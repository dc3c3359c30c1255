/*
 * Tests the value and field layer. It covers TVariant's split between unassigned and null and its
 * ordering across kinds, the numeric values and names of field types, and conversion of assigned
 * values to each field's type and range. It also checks old, new and current values around posting
 * and merging the change log, text events that replace conversion, and type-based display
 * defaults. The ArticleFields fixture gives most tests a client dataset opened with two articles.
 */
#include "data/dataset/DatabaseError.h"
#include "tests/common/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A default-constructed variant is unassigned, which is a different kind from Null; the two never
// compare equal, yet both count as empty.
TEST(Variant, UnassignedIsNotNull)
{
    const TVariant unassigned;
    const TVariant null = TVariant::Null();
    EXPECT_TRUE(unassigned.IsUnassigned());
    EXPECT_FALSE(unassigned.IsNull());
    EXPECT_TRUE(null.IsNull());
    EXPECT_FALSE(null.IsUnassigned());
    EXPECT_FALSE(unassigned == null);
    EXPECT_TRUE(unassigned.IsEmpty() && null.IsEmpty());
}

// CompareVariants returns -1, 0 or 1. Empty values sort first, and unassigned equals null. Numbers
// compare by value across kinds, so "10" > 9 and date 45000 > 44999.5. Text compares by code by
// default, so "B" < "a"; passing true ignores case and gives 1.
TEST(Variant, OrderPutsEmptyFirstAndComparesNumbersAcrossKinds)
{
    const struct {
        TVariant a, b;
        int order;
    } cases[] = {
        {TVariant::Null(), TVariant(0), -1},
        {TVariant(), TVariant::Null(), 0},
        {TVariant(2), TVariant(10), -1},
        {TVariant(2.5), TVariant(2), 1},
        {TVariant(QStringLiteral("10")), TVariant(9), 1},
        {TVariant(QStringLiteral("abc")), TVariant(QStringLiteral("abd")), -1},
        {TVariant(QStringLiteral("B")), TVariant(QStringLiteral("a")), -1},
        {TVariant(TDateNumber{45000}), TVariant(44999.5), 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareVariants(c.a, c.b), c.order) << c.a.ToString().toStdString() << " vs " << c.b.ToString().toStdString();
    EXPECT_EQ(CompareVariants(TVariant(QStringLiteral("B")), TVariant(QStringLiteral("a")), true), 1);
}

// Pins each listed type's number; 19..22, 26..28 and 32..35 are not listed. FieldTypeName gives
// the platform names, for example "SQLTimeStamp" for ftTimeStamp.
TEST(FieldTypes, OrdinalsFollowThePlatformOrder)
{
    // Change-log records store these numbers and the memory query's change
    // log rule takes the range blob..Oracle clob.
    const struct {
        TFieldType type;
        int ordinal;
    } cases[] = {{ftUnknown, 0}, {ftString, 1}, {ftSmallint, 2}, {ftInteger, 3}, {ftWord, 4}, {ftBoolean, 5},
        {ftFloat, 6}, {ftCurrency, 7}, {ftBCD, 8}, {ftDate, 9}, {ftTime, 10}, {ftDateTime, 11}, {ftBytes, 12},
        {ftVarBytes, 13}, {ftAutoInc, 14}, {ftBlob, 15}, {ftMemo, 16}, {ftGraphic, 17}, {ftFmtMemo, 18},
        {ftFixedChar, 23}, {ftWideString, 24}, {ftLargeint, 25}, {ftDataSet, 29}, {ftOraBlob, 30}, {ftOraClob, 31},
        {ftTimeStamp, 36}, {ftFMTBcd, 37}};
    for (const auto& c : cases)
        EXPECT_EQ(int(c.type), c.ordinal);
    EXPECT_EQ(FieldTypeName(ftString), QStringLiteral("String"));
    EXPECT_EQ(FieldTypeName(ftTimeStamp), QStringLiteral("SQLTimeStamp"));
    EXPECT_EQ(FieldTypeName(ftFMTBcd), QStringLiteral("FMTBcd"));
}

class ArticleFields : public testing::Test {
protected:
    void SetUp() override { OpenArticles(table, 2); }
    // Converts a Latin-1 name, so tests can pass plain literals.
    TField& Field(const char* name) { return table.FieldByName(QString::fromLatin1(name)); }
    TClientDataSet table;
};

// Assignments convert to the field's type. NOMBRE is cut to its 20 characters. CODIGO trims spaces
// and stores an Integer kind. IMPORTE parses a comma decimal, and ALTA parses day/month/year,
// where 31/12/1899 is date number 1.0. An impossible date or a non-number throws EConvertError.
// Cancel discards everything.
TEST_F(ArticleFields, ValuesAreNormalisedToTheFieldType)
{
    table.Edit();
    Field("NOMBRE").SetAsString(QStringLiteral("Un nombre demasiado largo para el campo"));
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Un nombre demasiado "));
    Field("CODIGO").SetAsString(QStringLiteral(" 42 "));
    EXPECT_EQ(Field("CODIGO").Value().Kind(), TVarKind::Integer);
    EXPECT_EQ(Field("CODIGO").AsInteger(), 42);
    Field("IMPORTE").SetAsString(QStringLiteral("3,25"));
    EXPECT_DOUBLE_EQ(Field("IMPORTE").AsFloat(), 3.25);
    EXPECT_EQ(Field("IMPORTE").AsString(), QStringLiteral("3,25"));
    Field("ALTA").SetAsString(QStringLiteral("31/12/1899"));
    EXPECT_DOUBLE_EQ(Field("ALTA").AsDateTime(), 1.0);
    EXPECT_EQ(Field("ALTA").AsString(), QStringLiteral("31/12/1899"));
    EXPECT_THROW(Field("ALTA").SetAsString(QStringLiteral("31/02/2020")), EConvertError);
    EXPECT_THROW(Field("CODIGO").SetAsString(QStringLiteral("doce")), EConvertError);
    Field("CODIGO").Clear();
    EXPECT_TRUE(Field("CODIGO").IsNull());
    table.Cancel();
}

// Each case sets a limit value and then one step past it. The second must throw EConvertError
// whose message names the value, field and type, and must keep the previous value. S is 16-bit
// signed, W 16-bit unsigned and I 32-bit signed; L accepts 9000000000.
TEST(FieldRanges, SmallIntWordAndIntegerRefuseNumbersBeyondTheirBits)
{
    TClientDataSet table;
    table.SetFieldDefs({{QStringLiteral("S"), ftSmallint}, {QStringLiteral("W"), ftWord}, {QStringLiteral("I"), ftInteger},
        {QStringLiteral("L"), ftLargeint}});
    table.CreateDataSet();
    table.Append();
    const struct {
        const char* field;
        std::int64_t fits, beyond;
    } cases[] = {{"S", -32768, 32768}, {"S", 32767, -32769}, {"W", 65535, 65536}, {"W", 0, -1},
        {"I", 2147483647, 2147483648LL}, {"I", -2147483647 - 1, -2147483649LL}};
    for (const auto& c : cases) {
        TField& field = table.FieldByName(QString::fromLatin1(c.field));
        field.SetAsInteger(c.fits);
        EXPECT_EQ(field.AsInteger(), c.fits) << c.field;
        try {
            field.SetAsInteger(c.beyond);
            ADD_FAILURE() << c.field << " took " << c.beyond;
        } catch (const EConvertError& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("El valor %1 no cabe en el campo '%2' (%3)")
                                           .arg(c.beyond)
                                           .arg(field.FieldName(), FieldTypeName(field.DataType())));
        }
        EXPECT_EQ(field.AsInteger(), c.fits) << c.field; // the refused value left the old one
    }
    table.FieldByName(QStringLiteral("L")).SetAsInteger(9000000000LL);
    EXPECT_EQ(table.FieldByName(QStringLiteral("L")).AsInteger(), 9000000000LL);
}

// OldValue is the value at the last change-log merge, not at the last post, so it stays "Art1"
// after two posted edits until MergeChangeLog. NewValue is unassigned for fields not changed in
// the edit. An appended record's OldValue is null.
TEST_F(ArticleFields, OldValueIsTheValueBeforePendingChanges)
{
    table.Edit();
    Field("NOMBRE").SetAsString(QStringLiteral("Cambiado"));
    EXPECT_EQ(Field("NOMBRE").OldValue().ToString(), QStringLiteral("Art1"));
    EXPECT_EQ(Field("NOMBRE").NewValue().ToString(), QStringLiteral("Cambiado"));
    EXPECT_TRUE(Field("CODIGO").NewValue().IsUnassigned()) << "unchanged";
    table.Post();
    table.Edit();
    Field("NOMBRE").SetAsString(QStringLiteral("Otra vez"));
    table.Post();
    EXPECT_EQ(Field("NOMBRE").OldValue().ToString(), QStringLiteral("Art1"));
    EXPECT_TRUE(Field("NOMBRE").CurValue().IsUnassigned());
    table.MergeChangeLog();
    EXPECT_EQ(Field("NOMBRE").OldValue().ToString(), QStringLiteral("Otra vez"));
    table.Append();
    EXPECT_TRUE(Field("NOMBRE").OldValue().IsNull());
    table.Cancel();
}

// OnGetText receives display=true for DisplayText and false for Text. OnSetText replaces parsing;
// here it drops the first character, so "#77" gives 77. NOMBRE has no handler and takes text as
// given.
TEST_F(ArticleFields, TextEventsReplaceTheDefaultConversion)
{
    Field("CODIGO").SetOnGetText([](TField& f, QString& text, bool display) {
        text = (display ? QStringLiteral("Nº %1") : QStringLiteral("%1")).arg(f.AsInteger());
    });
    Field("CODIGO").SetOnSetText([](TField& f, const QString& text) { f.SetAsInteger(text.mid(1).toInt()); });
    EXPECT_EQ(Field("CODIGO").DisplayText(), QStringLiteral("Nº 1"));
    EXPECT_EQ(Field("CODIGO").Text(), QStringLiteral("1"));
    table.Edit();
    Field("CODIGO").SetText(QStringLiteral("#77"));
    EXPECT_EQ(Field("CODIGO").AsInteger(), 77);
    Field("NOMBRE").SetText(QStringLiteral("Directo"));
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Directo"));
    table.Cancel();
}

// Numbers default to right alignment and strings to left. A string's display width is its size,
// 20. DisplayLabel defaults to the field name, and DisplayName follows a set label. Provider flags
// default to update plus where. FieldNo counts from 1 in definition order.
TEST_F(ArticleFields, DisplayPropertiesHaveTypeDefaults)
{
    EXPECT_EQ(Field("CODIGO").Alignment(), taRightJustify);
    EXPECT_EQ(Field("NOMBRE").Alignment(), taLeftJustify);
    EXPECT_EQ(Field("NOMBRE").DisplayWidth(), 20);
    EXPECT_EQ(Field("NOMBRE").DisplayLabel(), QStringLiteral("NOMBRE"));
    Field("NOMBRE").SetDisplayLabel(QStringLiteral("Nombre"));
    EXPECT_EQ(Field("NOMBRE").DisplayName(), QStringLiteral("Nombre"));
    EXPECT_EQ(Field("NOMBRE").ProviderFlags(), pfInUpdate | pfInWhere);
    EXPECT_EQ(Field("CODIGO").FieldNo(), 1);
    EXPECT_EQ(Field("ALTA").FieldNo(), 4);
}

} // namespace
