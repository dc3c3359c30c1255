#include "framework/core/TaxId.h"

#include <gtest/gtest.h>

namespace {

TEST(TaxId, SpanishIdentifiers)
{
    const struct {
        const char* name;
        const char* text;
        bool valid;
    } cases[] = {
        {"personal number and letter", "12345678Z", true},
        {"dots and dash are ignored", "12.345.678-Z", true},
        {"lower-case letter", "12345678z", true},
        {"missing leading zero is supplied", "1234567L", true},
        {"wrong personal letter", "12345678A", false},
        {"foreigner's number", "X1234567L", true},
        {"foreigner's number with wrong letter", "X1234567T", false},
        {"organisation with control digit", "B12345674", true},
        {"organisation with wrong digit", "B12345675", false},
        {"another organisation", "A58818501", true},
        {"organisation kind P takes a letter", "P1234567D", true},
        {"kind P refuses the digit", "P12345674", false},
        {"asterisk accepts anything", "*no importa", true},
        {"first character neither digit nor letter", "#12345678Z", false},
        {"leading dash is dropped first", "-12345678Z", true},
        {"inner blank stands in the ninth place", "12345678 Z", false},
        {"letter among the digits", "1234A678Z", false},
        {"empty", "", false},
        {"too short", "Z", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidTaxId(QString::fromUtf8(c.text)), c.valid) << c.name << ": " << c.text;
}

} // namespace
