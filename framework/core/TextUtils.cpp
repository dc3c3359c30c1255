/*
 * Small QString helpers: blank tests, 1-based character access, capitalisation, number parsing
 * with the Spanish locale, and a display form of outside text that escapes invisible characters
 * and cuts long texts.
 */
#include "framework/core/TextUtils.h"

#include "framework/core/SpanishLocale.h"

bool IsBlank(const QString& text)
{
    for (const QChar c : text) {
        if (c != u' ')
            return false;
    }
    return true;
}

QChar FirstChar(const QString& text)
{
    return text.isEmpty() ? QChar() : text[0];
}

QChar CharAt(const QString& text, int index)
{
    // Index 1 gives position 0 and -1 the last; 0 or any index past either end gives the null
    // character, as 4 or -4 do for "abc".
    const qsizetype position = index < 0 ? text.size() + index : qsizetype(index) - 1;
    return position >= 0 && position < text.size() ? text[position] : QChar();
}

QString CapitalizeFirst(const QString& text)
{
    if (IsBlank(text))
        return text;
    return text.left(1).toUpper() + text.mid(1);
}

double TextToFloatDef(const QString& text, double defaultValue)
{
    double value = 0;
    return TryStrToFloat(text, value) ? value : defaultValue;
}

namespace {

// Characters that show nothing, or change how the text around them shows.
bool IsInvisible(char32_t code)
{
    switch (QChar::category(code)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    // No-break and other special spaces are escaped; only the plain space shows as itself.
    case QChar::Separator_Space:
        return code != U' ';
    default:
        return false;
    }
}

} // namespace

QString PrintableText(const QString& text, qsizetype maxLength)
{
    QString shown;
    qsizetype taken = 0;
    // Counts code points, not UTF-16 units, so a surrogate pair is one character.
    for (const char32_t code : QStringView(text).toUcs4()) {
        // The ellipsis is added only when a character beyond maxLength remains; a text of exactly
        // maxLength characters comes back whole, and a negative maxLength never cuts.
        if (taken++ == maxLength)
            return shown + QChar(0x2026);
        if (code == U'\t')
            shown += QStringLiteral("\\t");
        else if (code == U'\r')
            shown += QStringLiteral("\\r");
        else if (code == U'\n')
            shown += QStringLiteral("\\n");
        else if (IsInvisible(code))
            shown += QStringLiteral("\\u{") + QString::number(uint(code), 16).toUpper().rightJustified(4, u'0') + u'}';
        else
            shown += QString::fromUcs4(&code, 1);
    }
    return shown;
}
