/*
 * Checks small text helpers: IsBlank, PrintableText's escaping and cutting, one-based CharAt from
 * either end, FirstChar, CapitalizeFirst and TextToFloatDef. Each is driven by inputs and their
 * expected outputs, mostly in tables with a name streamed into failures.
 */
#include "framework/core/TextUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(TextUtils, IsBlankAcceptsOnlyTheBlankCharacter)
{
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    // Only the space counts as blank: a tab or newline makes the text non-blank, while the empty
    // text is blank.
    EXPECT_FALSE(IsBlank(" \t "));
    EXPECT_FALSE(IsBlank(" a "));
    EXPECT_FALSE(IsBlank("\n"));
}

TEST(TextUtils, PrintableTextShowsInvisibleCharactersAndCutsLongTexts)
{
    const struct {
        const char* name;
        QString text;
        qsizetype maxLength;
        QString shown;
    } cases[] = {
        {"plain text and accents stay", QStringLiteral("soporte.ejemplo.es:5500 ñú"), 100,
         QStringLiteral("soporte.ejemplo.es:5500 ñú")},
        {"tab, CR and LF by name", QStringLiteral("a\tb\rc\nd"), 100, QStringLiteral("a\\tb\\rc\\nd")},
        {"other controls by code", QStringLiteral("a") + QChar(0) + QChar(0x1b) + QChar(0x7f) + QChar(0x85), 100,
         QStringLiteral("a\\u{0000}\\u{001B}\\u{007F}\\u{0085}")},
        {"zero-width space and direction override", QStringLiteral("ho") + QChar(0x200b) + QStringLiteral("st")
                                                         + QChar(0x202e) + QStringLiteral("exe.txt"),
         100, QStringLiteral("ho\\u{200B}st\\u{202E}exe.txt")},
        {"no-break space and line separator", QStringLiteral("a") + QChar(0xa0) + QChar(0x2028), 100,
         QStringLiteral("a\\u{00A0}\\u{2028}")},
        {"beyond the limit", QStringLiteral("abcdef"), 3, QStringLiteral("abc") + QChar(0x2026)},
        {"exactly the limit", QStringLiteral("abc"), 3, QStringLiteral("abc")},
        {"a character outside the first plane counts once",
         QString::fromUcs4(U"\U0001F600\U0001F600\U0001F600", 3), 2,
         QString::fromUcs4(U"\U0001F600\U0001F600\u2026", 3)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintableText(c.text, c.maxLength), c.shown) << c.name;
}

TEST(TextUtils, CharactersByPositionFromEitherEnd)
{
    // Positions are one-based from the start, and -1 names the last character. Position 0 and
    // positions past either end, such as 4 or -4 on abc, give a null QChar.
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
    // Only the first character changes, accented letters included, and blank or empty text comes
    // back unchanged.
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
    // Blanks around the number are skipped. The default is used only when the text is not a
    // number, so 0 comes back as 0.
    EXPECT_EQ(TextToFloatDef("12,5", -1), 12.5);
    EXPECT_EQ(TextToFloatDef(" -3 ", -1), -3);
    EXPECT_EQ(TextToFloatDef("0", -1), 0);
    EXPECT_EQ(TextToFloatDef("1.5", -1), -1) << "the point is not the decimal mark";
    EXPECT_EQ(TextToFloatDef("", -1), -1);
    EXPECT_EQ(TextToFloatDef("doce", 7), 7);
    // 1 followed by 70 zeros, 71 characters, must be read in full and give 1e70.
    EXPECT_EQ(TextToFloatDef(u'1' + QString(70, u'0'), -1), 1e70) << "a long number is read whole";
}

} // namespace
