/*
 * Checks the key tables of each keyboard mode and the rules that turn a key plus shift, caps and
 * AltGr states into a caption, a caption plus a case setting into the character sent, and a shown
 * text back into a key. Keys are found by their normal caption or by FindKeyWithRole, so these
 * tests depend on the tables keeping those captions and roles.
 */
#include "keyboard/control/KeyboardLayout.h"

#include <gtest/gtest.h>

namespace {

// Linear search by normal caption; on a miss it records a non-fatal failure and returns the first
// key, so the caller still gets a usable reference and the test goes on.
const TKeyDef& KeyWithNormalCaption(TKbMode mode, const char* caption)
{
    for (const TKeyDef& key : KeyboardKeys(mode)) {
        if (key.normal == QString::fromUtf8(caption))
            return key;
    }
    ADD_FAILURE() << "no key " << caption;
    return KeyboardKeys(mode).front();
}

TEST(KeyboardLayout, EachLayoutHasItsKeys)
{
    // Fixed counts: adding or removing a key from a table changes these.
    EXPECT_EQ(KeyboardKeys(kbmAlphaNumeric).size(), 56u);
    EXPECT_EQ(KeyboardKeys(kbmAlphaNumericFunction).size(), 69u);
    EXPECT_EQ(KeyboardKeys(kbmCalculator).size(), 17u);
    EXPECT_EQ(KeyboardKeys(kbmNumeric).size(), 12u);
}

struct TCaptionCase {
    bool shift;
    bool caps;
    bool altGr;
    // Captions of the digit key "1", the digit key "6", the upper "e", the
    // middle "ñ" and "´" and the lower ",", in that state.
    const char* captions[6];
};

TEST(KeyboardLayout, CaptionsFollowAltGrFirstThenWhetherShiftEqualsCaps)
{
    const char* const keys[] = {"1", "6", "e", "ñ", "´", ","};
    // AltGr on wins over shift and caps and shows the AltGr caption, empty for ñ and the comma,
    // which have none; otherwise the shifted caption shows only when shift and caps differ, so
    // both on gives the normal one. "&&" is how the table holds a single ampersand.
    const TCaptionCase cases[] = {
        {false, false, false, {"1", "6", "e", "ñ", "´", ","}},
        {true, false, false, {"!", "&&", "E", "Ñ", "¨", ";"}},
        {false, true, false, {"!", "&&", "E", "Ñ", "¨", ";"}},
        {true, true, false, {"1", "6", "e", "ñ", "´", ","}},
        {false, false, true, {"|", "¬", "€", "", "{", ""}},
        {true, false, true, {"|", "¬", "€", "", "{", ""}},
        {false, true, true, {"|", "¬", "€", "", "{", ""}},
        {true, true, true, {"|", "¬", "€", "", "{", ""}},
    };
    // Both typewriter modes share these keys and captions.
    for (const TKbMode mode : {kbmAlphaNumeric, kbmAlphaNumericFunction}) {
        for (const TCaptionCase& c : cases) {
            for (int k = 0; k < 6; ++k) {
                EXPECT_EQ(KeyCaption(mode, KeyWithNormalCaption(mode, keys[k]), c.shift, c.caps, c.altGr),
                          QString::fromUtf8(c.captions[k]))
                    << "key " << keys[k] << " shift " << c.shift << " caps " << c.caps << " altGr " << c.altGr;
            }
        }
    }
}

TEST(KeyboardLayout, SpecialAndPadKeysKeepTheirCaptionsInEveryState)
{
    const struct {
        TKbMode mode;
        TKeyRole role;
        const char* caption;
    } cases[] = {
        {kbmAlphaNumeric, krTab, "Tab"},          {kbmAlphaNumeric, krCaps, "Caps"},
        {kbmAlphaNumeric, krAltGr, "Alt Gr"},     {kbmAlphaNumeric, krLeftShift, "Shift"},
        {kbmAlphaNumeric, krRightShift, "Shift"}, {kbmAlphaNumeric, krEnter, "Enter"},
        {kbmAlphaNumeric, krBackspace, "<---"},   {kbmAlphaNumeric, krSpace, " "},
        {kbmAlphaNumericFunction, krEscape, "Esc"}, {kbmCalculator, krEnter, "Enter"},
        {kbmNumeric, krBackspace, "<---"},
    };
    for (const auto& c : cases) {
        // The FindKeyWithRole result is used unchecked, so each role here must exist in its mode;
        // shift and AltGr are both on and the caption still must not change.
        const TKeyDef& key = KeyboardKeys(c.mode)[std::size_t(FindKeyWithRole(c.mode, c.role))];
        EXPECT_EQ(KeyCaption(c.mode, key, true, false, true), QString::fromUtf8(c.caption));
    }
    // F12 is found by role plus function number 12; shift leaves its caption as it is.
    const TKeyDef& f12 = KeyboardKeys(kbmAlphaNumericFunction)[std::size_t(FindKeyWithRole(kbmAlphaNumericFunction, krFunction, 12))];
    EXPECT_EQ(KeyCaption(kbmAlphaNumericFunction, f12, true, false, false), QStringLiteral("F12"));
    // A pad's "7" shows "7" even with every state on.
    EXPECT_EQ(KeyCaption(kbmCalculator, KeyWithNormalCaption(kbmCalculator, "7"), true, true, true), QStringLiteral("7"));
}

TEST(KeyboardLayout, TheEuroIsTheUnicodeEuroSignAndTheDoubledAmpersandShowsOne)
{
    EXPECT_EQ(KeyWithNormalCaption(kbmAlphaNumeric, "5").altGr, QString(QChar(0x20AC)));
    EXPECT_EQ(KeyWithNormalCaption(kbmAlphaNumeric, "e").altGr, QString(QChar(0x20AC)));
    // ShownCaption undoes the doubling and leaves other text untouched.
    EXPECT_EQ(ShownCaption(QStringLiteral("&&")), QStringLiteral("&"));
    EXPECT_EQ(ShownCaption(QStringLiteral("<---")), QStringLiteral("<---"));
}

TEST(KeyboardLayout, SentCharacterTakesTheFirstCharacterWithAsciiOnlyCase)
{
    const struct {
        const char* caption;
        TEditCharCase charCase;
        bool shift;
        bool caps;
        const char* sent;
    } cases[] = {
        {"a", ecNormal, false, false, "a"},
        {"A", ecNormal, true, false, "A"},
        {"A", ecNormal, false, true, "A"},
        {"q", ecNormal, true, true, "q"}, // Caps and Shift show and send lower case
        {"a", ecUpperCase, false, false, "A"},
        {"ñ", ecUpperCase, false, false, "ñ"}, // ASCII rules only
        {"Ñ", ecNormal, true, false, "Ñ"},
        {"Ñ", ecLowerCase, false, true, "Ñ"},
        {"A", ecLowerCase, false, true, "a"},
        {"&&", ecNormal, true, false, "&"},
        {"1", ecUpperCase, false, false, "1"},
        {"Enter", ecNormal, false, false, "e"},
    };
    // Trace of "Enter", ecNormal, neither shift nor caps: the first character E is lowered because
    // shift equals caps, giving "e". ecUpperCase and ecLowerCase override the states but change
    // only ASCII letters, so ñ and Ñ pass through.
    for (const auto& c : cases) {
        EXPECT_EQ(QString(SentCharacter(QString::fromUtf8(c.caption), c.charCase, c.shift, c.caps)),
                  QString::fromUtf8(c.sent))
            << c.caption << " case " << c.charCase << " shift " << c.shift << " caps " << c.caps;
    }
}

TEST(KeyboardLayout, FindKeyShowingSearchesRowsDownThenNormalShiftedAltGrLeftToRight)
{
    const auto all = [](TKbMode mode) { return std::vector<bool>(KeyboardKeys(mode).size(), true); };
    // -1 becomes "(none)" so failures read as captions.
    const auto normalOf = [](TKbMode mode, int index) {
        return index < 0 ? QStringLiteral("(none)") : KeyboardKeys(mode)[std::size_t(index)].normal;
    };
    const struct {
        TKbMode mode;
        const char* text;
        const char* keyNormal; // normal caption of the key found, "(none)" for none
    } cases[] = {
        {kbmAlphaNumeric, "a", "a"},
        {kbmAlphaNumeric, "A", "a"},
        {kbmAlphaNumeric, "#", "3"},
        {kbmAlphaNumeric, "€", "5"}, // the digits row comes before the "e"
        {kbmAlphaNumeric, "&", "6"},
        {kbmAlphaNumeric, "*", "+"},
        {kbmAlphaNumeric, "¨", "´"},
        {kbmAlphaNumeric, "F1", "(none)"}, // the function row is not searched
        {kbmAlphaNumericFunction, "F1", "(none)"},
        {kbmAlphaNumericFunction, "ç", "ç"},
        {kbmCalculator, "*", "*"},
        {kbmCalculator, "a", "(none)"},
        {kbmNumeric, ".", "."},
        {kbmNumeric, "+", "(none)"},
    };
    // "A" is found on "a" through its shifted caption, and "€" on "5" because the digit row is
    // searched before the row holding "e"; the function row is never searched, so F1 is not found
    // even in the function mode.
    for (const auto& c : cases) {
        EXPECT_EQ(normalOf(c.mode, FindKeyShowing(c.mode, all(c.mode), QString::fromUtf8(c.text))),
                  QString::fromUtf8(c.keyNormal))
            << c.text << " in mode " << c.mode;
    }
}

TEST(KeyboardLayout, FindKeyShowingSkipsDisabledKeys)
{
    std::vector<bool> enabled(KeyboardKeys(kbmAlphaNumeric).size(), true);
    const int a = FindKeyShowing(kbmAlphaNumeric, enabled, QStringLiteral("a"));
    ASSERT_GE(a, 0);
    // Disabling the one key that shows "a" leaves both the "a" and the "A" search with -1.
    enabled[std::size_t(a)] = false;
    EXPECT_EQ(FindKeyShowing(kbmAlphaNumeric, enabled, QStringLiteral("a")), -1);
    EXPECT_EQ(FindKeyShowing(kbmAlphaNumeric, enabled, QStringLiteral("A")), -1);
}

} // namespace
