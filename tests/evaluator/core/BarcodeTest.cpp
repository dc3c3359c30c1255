/*
 * Checks EanBarcodeText against a table of inputs. Valid EAN-13 and EAN-8 codes map to fixed
 * texts. Every refused input maps to an empty text, whether refused for its check digit, its
 * length, a non-ASCII digit or an inner blank.
 */
#include "evaluator/core/Barcode.h"
#include "tests/common/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(Barcode, EanTexts)
{
    const struct {
        const char* name;
        const char* code;
        const char* text;
    } cases[] = {
        {"EAN-13 led by 8", "8412345678905", "+!4B2DE5-ghijaf!"},
        {"EAN-13 led by 5", "5901234123457", "(!9AB23E-bcdefh!"},
        {"EAN-13 led by 0 is all set A", "0000000000000", "#!000000-aaaaaa!"},
        {"EAN-13 led by 9", "9780201379624", ",!7IA2A1-dhjgce!"},
        {"EAN-13 with a wrong check digit", "8412345678900", ""},
        {"EAN-8", "96385074", "!9638-fahe!"},
        {"another EAN-8", "40170725", "!4017-ahcf!"},
        {"EAN-8 with a wrong check digit", "96385070", ""},
        {"blanks around", " 96385074\t", "!9638-fahe!"},
        {"too short", "1234", ""},
        {"twelve digits", "841234567890", ""},
        {"fourteen digits", "84123456789050", ""},
        {"a letter", "9638507A", ""},
        {"full-width digits are not digits", "９６３８５０７４", ""},
        {"inner blank", "9638 5074", ""},
        {"empty", "", ""},
    };
    // The case name goes with each failure, so a wrong row is named and the loop still checks the
    // rest; blanks only around a code are trimmed, as the "blanks around" row shows.
    for (const auto& c : cases)
        EXPECT_EQ(EanBarcodeText(QString::fromUtf8(c.code)), QString::fromUtf8(c.text)) << c.name;
}

} // namespace
