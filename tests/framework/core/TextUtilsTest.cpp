#include "framework/core/TextUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(TextUtils, IsBlankAcceptsOnlyTheBlankCharacter)
{
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_FALSE(IsBlank(" \t "));
    EXPECT_FALSE(IsBlank(" a "));
    EXPECT_FALSE(IsBlank("\n"));
}

TEST(TextUtils, CharactersByPositionFromEitherEnd)
{
    const struct {
        const char* text;
        int index;
        QChar expected;
    } cases[] = {
        {"abc", 1, u'a'}, {"abc", 3, u'c'}, {"abc", 4, QChar()},  {"abc", 0, QChar()},
        {"abc", -1, u'c'}, {"abc", -3, u'a'}, {"abc", -4, QChar()}, {"", 1, QChar()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CharAt(c.text, c.index), c.expected) << c.text << " at " << c.index;
    EXPECT_EQ(FirstChar("xyz"), u'x');
    EXPECT_TRUE(FirstChar("").isNull());
}

TEST(TextUtils, CapitalizeFirstUpperCasesOnlyTheFirstCharacter)
{
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"hola mundo", "Hola mundo"}, {QStringLiteral("ñandú"), QStringLiteral("Ñandú")},
        {QStringLiteral("éxito"), QStringLiteral("Éxito")}, {"YA", "YA"}, {"   ", "   "}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CapitalizeFirst(c.text), c.expected) << c.text.toStdString();
}

TEST(TextUtils, TextToFloatDefFallsBackOnlyForNonNumbers)
{
    EXPECT_EQ(TextToFloatDef("12,5", -1), 12.5);
    EXPECT_EQ(TextToFloatDef(" -3 ", -1), -3);
    EXPECT_EQ(TextToFloatDef("0", -1), 0);
    EXPECT_EQ(TextToFloatDef("1.5", -1), -1) << "the point is not the decimal mark";
    EXPECT_EQ(TextToFloatDef("", -1), -1);
    EXPECT_EQ(TextToFloatDef("doce", 7), 7);
    EXPECT_EQ(TextToFloatDef(u'1' + QString(70, u'0'), -1), 1e70) << "a long number is read whole";
}

} // namespace
