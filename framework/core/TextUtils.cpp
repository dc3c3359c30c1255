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
