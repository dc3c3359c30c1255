/*
 * Tests SQL parameter handling. ParseSQL replaces each :name marker with ? and keeps one TParam
 * per distinct name, matched without case. SqlParamMarkers lists every marker in order. Reparsing
 * keeps the values of names that survive, and TParam sets its type only while unknown.
 */
#include "data/dataset/Params.h"

#include "data/dataset/DatabaseError.h"

#include <gtest/gtest.h>

namespace {

// Codigo and codigo share one parameter, named by its first spelling. Markers inside quotes and
// after -- are left alone, and a double-quoted name may contain spaces. positions maps each ? in
// order to a parameter index, giving 0, 0, 1.
TEST(Params, MarkersBecomePositionalWithOneParameterPerName)
{
    TParams params;
    std::vector<int> positions;
    const QString sql = params.ParseSQL(
        QStringLiteral("select * from T where A = :Codigo and B = ':no' and C = :codigo or D = :\"Otro nombre\" -- :x\n"),
        &positions);
    EXPECT_EQ(sql, QStringLiteral("select * from T where A = ? and B = ':no' and C = ? or D = ? -- :x\n"));
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Items(0).Name(), QStringLiteral("Codigo"));
    EXPECT_EQ(params.Items(1).Name(), QStringLiteral("Otro nombre"));
    EXPECT_EQ(positions, (std::vector<int>{0, 0, 1}));
}

TEST(Params, MarkersSkipCastsCommentsAndQuotedIdentifiers)
{
    const struct {
        const char* sql;
        QStringList names;
    } cases[] = {
        {"select a::int from t", {}},
        {"select 'it''s :a' from t where x = :b", {"b"}},
        {"select \"col:x\" from t /* :c */ where y=:d_1", {"d_1"}},
        {"update t set a=:p0, b=:p1 where c=:p0", {"p0", "p1", "p0"}},
        {"select ':unterminated", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SqlParamMarkers(QString::fromUtf8(c.sql)), c.names) << c.sql;
}

// B keeps its value 7 and moves to position 0. C is new and unbound. A is gone, so ParamByName
// throws.
TEST(Params, ReparsingKeepsValuesOfSurvivingNames)
{
    TParams params;
    params.ParseSQL(QStringLiteral("select * from t where a = :A and b = :B"));
    params.ParamByName(QStringLiteral("b")).SetAsInteger(7);
    params.ParseSQL(QStringLiteral("select * from t where b = :B and c = :C"));
    ASSERT_EQ(params.Count(), 2);
    EXPECT_TRUE(params.Items(0).Bound());
    EXPECT_EQ(params.Items(0).AsInteger(), 7);
    EXPECT_FALSE(params.Items(1).Bound());
    EXPECT_THROW(params.ParamByName(QStringLiteral("A")), Exception);
}

// The type comes from the first value while it is unknown, and later values keep ftString.
// Assigning Null counts as binding.
TEST(Params, ValueSetsTypeOnlyWhileUnknownAndNullStaysBound)
{
    TParam p(QStringLiteral("x"));
    EXPECT_FALSE(p.Bound());
    p.SetValue(TVariant(QStringLiteral("abc")));
    EXPECT_EQ(p.DataType(), ftString);
    p.SetValue(TVariant(5));
    EXPECT_EQ(p.DataType(), ftString);
    p.SetValue(TVariant::Null());
    EXPECT_TRUE(p.IsNull());
    EXPECT_TRUE(p.Bound());
}

} // namespace
