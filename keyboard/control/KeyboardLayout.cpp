// The caption tables of the Spanish typewriter layout and the two pads.
// Texts are UTF-8 here; the euro sign is U+20AC.
#include "keyboard/control/KeyboardLayout.h"

#include <array>

namespace {

// Captions of one character key in the normal, Shift and Alt Gr states; an empty one means no
// caption in that state.
struct TRowCaptions {
    const char* normal;
    const char* shifted;
    const char* altGr;
};

// One entry per character key, left to right; "" is no caption.
constexpr std::array<TRowCaptions, 13> kDigitsRow = {{
    {"º", "ª", "\\"}, {"1", "!", "|"}, {"2", "\"", "@"}, {"3", "·", "#"}, {"4", "$", "~"},
    {"5", "%", "€"}, {"6", "&&", "¬"}, {"7", "/", ""}, {"8", "(", ""}, {"9", ")", ""},
    {"0", "=", ""}, {"'", "?", ""}, {"¡", "¿", ""},
}};

constexpr std::array<TRowCaptions, 12> kUpperRow = {{
    {"q", "Q", ""}, {"w", "W", ""}, {"e", "E", "€"}, {"r", "R", ""}, {"t", "T", ""}, {"y", "Y", ""},
    {"u", "U", ""}, {"i", "I", ""}, {"o", "O", ""}, {"p", "P", ""}, {"`", "^", "["}, {"+", "*", "]"},
}};

constexpr std::array<TRowCaptions, 12> kMiddleRow = {{
    {"a", "A", ""}, {"s", "S", ""}, {"d", "D", ""}, {"f", "F", ""}, {"g", "G", ""}, {"h", "H", ""},
    {"j", "J", ""}, {"k", "K", ""}, {"l", "L", ""}, {"ñ", "Ñ", ""}, {"´", "¨", "{"}, {"ç", "Ç", "}"},
}};

constexpr std::array<TRowCaptions, 11> kLowerRow = {{
    {"<", ">", ""}, {"z", "Z", ""}, {"x", "X", ""}, {"c", "C", ""}, {"v", "V", ""}, {"b", "B", ""},
    {"n", "N", ""}, {"m", "M", ""}, {",", ";", ""}, {".", ":", ""}, {"-", "_", ""},
}};

// A key with a fixed caption: only normal is set and the other two captions stay empty.
TKeyDef Special(TKeyRole role, int row, const char* caption, int function = 0)
{
    return {role, row, QString::fromUtf8(caption), QString(), QString(), function};
}

template <std::size_t N>
void AddRow(std::vector<TKeyDef>& keys, int row, const std::array<TRowCaptions, N>& captions)
{
    for (const TRowCaptions& c : captions)
        keys.push_back({krCharacter, row, QString::fromUtf8(c.normal), QString::fromUtf8(c.shifted),
                        QString::fromUtf8(c.altGr)});
}

// The order must match the rectangles KeyboardGeometry builds: 14 keys on the digits row, 14 on
// the Tab row, 13 on the Caps row, 13 on the Shift row and 2 at the bottom, after Esc and F1 ...
// F12 when the function row is on.
std::vector<TKeyDef> Typewriter(bool functionRow)
{
    std::vector<TKeyDef> keys;
    if (functionRow) {
        keys.push_back(Special(krEscape, 0, "Esc"));
        for (int f = 1; f <= 12; ++f)
            keys.push_back({krFunction, 0, QStringLiteral("F%1").arg(f), QString(), QString(), f});
    }
    AddRow(keys, 1, kDigitsRow);
    keys.push_back(Special(krBackspace, 1, "<---"));
    keys.push_back(Special(krTab, 2, "Tab"));
    AddRow(keys, 2, kUpperRow);
    keys.push_back(Special(krEnter, 2, "Enter"));
    keys.push_back(Special(krCaps, 3, "Caps"));
    AddRow(keys, 3, kMiddleRow);
    keys.push_back(Special(krLeftShift, 4, "Shift"));
    AddRow(keys, 4, kLowerRow);
    keys.push_back(Special(krRightShift, 4, "Shift"));
    keys.push_back(Special(krSpace, 5, " "));
    keys.push_back(Special(krAltGr, 5, "Alt Gr"));
    return keys;
}

// A pad key is a plain character whose caption never changes, since HasStateCaptions holds only
// for typewriter layouts.
TKeyDef Pad(int row, const char* caption)
{
    return Special(krCharacter, row, caption);
}

// The order follows the calculator grid of KeyboardGeometry, where "<---" and Enter span two
// columns and "+" spans two rows.
std::vector<TKeyDef> Calculator()
{
    return {
        Pad(1, "/"), Pad(1, "*"), Special(krBackspace, 1, "<---"),
        Pad(2, "7"), Pad(2, "8"), Pad(2, "9"), Pad(2, "+"),
        Pad(3, "4"), Pad(3, "5"), Pad(3, "6"),
        Pad(4, "1"), Pad(4, "2"), Pad(4, "3"), Pad(4, "-"),
        Pad(5, "0"), Pad(5, "."), Special(krEnter, 5, "Enter"),
    };
}

std::vector<TKeyDef> Numeric()
{
    return {
        Pad(1, "7"), Pad(1, "8"), Pad(1, "9"),
        Pad(2, "4"), Pad(2, "5"), Pad(2, "6"),
        Pad(3, "1"), Pad(3, "2"), Pad(3, "3"),
        Pad(4, "0"), Pad(4, "."), Special(krBackspace, 4, "<---"),
    };
}

// Only 'a' to 'z' move by 32, as 'q' (0x71) to 'Q' (0x51); every other character comes back
// unchanged.
QChar AsciiUpper(QChar c)
{
    return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c;
}

QChar AsciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
}

} // namespace

bool IsTypewriter(TKbMode mode)
{
    return mode == kbmAlphaNumeric || mode == kbmAlphaNumericFunction;
}

const std::vector<TKeyDef>& KeyboardKeys(TKbMode mode)
{
    // Built once on first use and indexed by the TKbMode value, so the array order must stay that
    // of the enum.
    static const std::array<std::vector<TKeyDef>, 4> layouts = {
        Typewriter(false), Typewriter(true), Calculator(), Numeric()};
    return layouts[mode];
}

bool HasStateCaptions(TKbMode mode, const TKeyDef& key)
{
    return IsTypewriter(mode) && key.role == krCharacter;
}

QString KeyCaption(TKbMode mode, const TKeyDef& key, bool shift, bool caps, bool altGr)
{
    if (!HasStateCaptions(mode, key))
        return key.normal;
    if (altGr)
        return key.altGr;
    // Shift and Caps cancel out: with both on the Q key shows "q", and with either one alone it
    // shows "Q".
    return shift == caps ? key.normal : key.shifted;
}

QString ShownCaption(const QString& caption)
{
    return QString(caption).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

QChar SentCharacter(const QString& caption, TEditCharCase charCase, bool shift, bool caps)
{
    // An empty caption, such as a missing Alt Gr one, sends a null QChar.
    if (caption.isEmpty())
        return QChar();
    const QChar c = caption.front();
    switch (charCase) {
    case ecUpperCase:
        return AsciiUpper(c);
    case ecLowerCase:
        return AsciiLower(c);
    case ecNormal:
        break;
    }
    // The caption already reflects Shift and Caps, so this only re-forces its case: "Q" with Shift
    // on stays "Q", and "!" passes unchanged.
    return shift == caps ? AsciiLower(c) : AsciiUpper(c);
}

int FindKeyShowing(TKbMode mode, const std::vector<bool>& enabled, const QString& text)
{
    const std::vector<TKeyDef>& keys = KeyboardKeys(mode);
    // Indices past the end of `enabled` and empty captions are never candidates; the shown form is
    // compared, so "&" finds the "&&" caption.
    const auto candidate = [&](std::size_t i, const QString& caption) {
        return i < enabled.size() && enabled[i] && !caption.isEmpty() && ShownCaption(caption) == text;
    };
    if (!IsTypewriter(mode)) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (candidate(i, keys[i].normal))
                return int(i);
        }
        return -1;
    }
    // Row 0 is skipped, so Esc and F1 ... F12 are never found by text; rows are the outer loop, so
    // "€", the Alt Gr caption of both "5" and "e", finds the "5" key.
    for (int row = 1; row <= 5; ++row) {
        for (QString TKeyDef::*captions : {&TKeyDef::normal, &TKeyDef::shifted, &TKeyDef::altGr}) {
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (keys[i].row == row && candidate(i, keys[i].*captions))
                    return int(i);
            }
        }
    }
    return -1;
}

int FindKeyWithRole(TKbMode mode, TKeyRole role, int function)
{
    const std::vector<TKeyDef>& keys = KeyboardKeys(mode);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // A role the layout lacks gives -1, as krEscape in kbmAlphaNumeric, whose Esc exists only
        // on the function row.
        if (keys[i].role == role && (role != krFunction || keys[i].function == function))
            return int(i);
    }
    return -1;
}
