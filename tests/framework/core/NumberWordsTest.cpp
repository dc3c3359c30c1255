/*
 * Checks NumberToWords, which spells a value in Spanish, with the cents after "con". The second
 * argument picks masculine or feminine. The third, in the masculine, picks a final "uno" over
 * "un". Magnitudes of 10^12 and beyond, and NaN, come back as plain digits.
 */
#include "framework/core/NumberWords.h"

#include <limits>

#include <gtest/gtest.h>

namespace {

// A value and the words expected for it, in UTF-8.
struct WordsCase {
    double value;
    const char* words;
};

// Inside thousands a one always shortens to "un", as in "veintiun mil", and 10^9 reads "mil
// millones". The cents are spelled as a whole number, so 1.01 gives "uno céntimo".
TEST(NumberWords, MasculineWithUno)
{
    const WordsCase cases[] = {
        {1, "uno"},
        {16, "dieciseis"},
        {20, "veinte"},
        {21, "veintiuno"},
        {22, "veintidos"},
        {31, "treinta y uno"},
        {100, "cien"},
        {101, "ciento uno"},
        {115, "ciento quince"},
        {1001, "mil uno"},
        {21000, "veintiun mil"},
        {100000, "cien mil"},
        {1000000, "un millon"},
        {2000000, "dos millones"},
        {1000000000, "mil millones"},
        {1001000000, "mil un millones"},
        {2000000500, "dos mil millones quinientos"},
        {0, "cero"},
        {0.5, "Cero con cincuenta céntimos"},
        {1.01, "uno con uno céntimo"},
        {-5, "menos cinco"},
        {1234567.89, "un millon doscientos treinta y cuatro mil quinientos sesenta y siete con ochenta y nueve "
                     "céntimos"},
        {999999999999, "novecientos noventa y nueve mil novecientos noventa y nueve millones novecientos noventa y "
                       "nueve mil novecientos noventa y nueve"},
        {-21.5, "menos veintiuno con cincuenta céntimos"},
    };
    for (const WordsCase& c : cases)
        EXPECT_EQ(NumberToWords(c.value, true, true), QString::fromUtf8(c.words)) << c.value;
}

TEST(NumberWords, FeminineWithoutUno)
{
    // In the feminine, hundreds and ones agree with the noun, but the millions stay masculine, as
    // 300300300 shows.
    const WordsCase cases[] = {
        {1, "una"},
        {21, "veintiuna"},
        {200, "doscientas"},
        {201, "doscientas una"},
        {200000, "doscientas mil"},
        {1000000, "un millon"},
        {300300300, "trescientos millones trescientas mil trescientas"},
    };
    for (const WordsCase& c : cases)
        EXPECT_EQ(NumberToWords(c.value, false, false), QString::fromUtf8(c.words)) << c.value;
    // Masculine with the third argument false shortens the final one to "veintiun".
    EXPECT_EQ(NumberToWords(21, true, false), "veintiun") << "masculine without uno";
}

TEST(NumberWords, NegativeBelowOneStillSaysZero)
{
    // The minus is kept even though the integer part is zero.
    EXPECT_EQ(NumberToWords(-0.5, true, true), QStringLiteral("menos cero con cincuenta céntimos"));
}

TEST(NumberWords, OutsideTheRangeGivesThePlainNumber)
{
    // The fallback digits use a comma for the decimal part.
    EXPECT_EQ(NumberToWords(1e12, true, true), "1000000000000");
    EXPECT_EQ(NumberToWords(-1000000000000.5, true, true), "-1000000000000,5");
    EXPECT_EQ(NumberToWords(std::numeric_limits<double>::quiet_NaN(), true, true), "NAN");
    EXPECT_EQ(LanguageMarker(), "SP");
}

} // namespace
