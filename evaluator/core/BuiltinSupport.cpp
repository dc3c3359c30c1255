#include "evaluator/core/BuiltinSupport.h"

#include "evaluator/core/EvalHost.h"
#include "evaluator/core/Parser.h"
#include "framework/core/SpanishLocale.h"
#include "framework/core/TextCodec.h"

#include <cmath>
#include <limits>

int IntArg(const TEvalValue& value)
{
    const double rounded = std::nearbyint(value.Number);
    if (std::isnan(rounded))
        return 0;
    if (rounded >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (rounded <= std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

TDateTime DateArg(const TEvalValue& value)
{
    return StrToDate(value.Text, EvalNow());
}

TDateTime DateTimeArg(const TEvalValue& value)
{
    return StrToDateTime(value.Text, EvalNow());
}

QString WithoutThousands(const QString& text)
{
    QString out = text;
    out.remove(SpanishLocale::ThousandSeparator);
    return out;
}

bool IsNumericText(const QString& text)
{
    const QString digits = WithoutThousands(text).trimmed();
    if (digits.isEmpty())
        return false;
    for (const QChar c : digits) {
        if (!(c >= u'0' && c <= u'9') && c != SpanishLocale::DecimalSeparator)
            return false;
    }
    return true;
}

bool NumericTextValue(const QString& text, double& value)
{
    return IsNumericText(text) && TryStrToFloat(WithoutThousands(text).trimmed(), value);
}

QString CharacterOfCode(TEvaluator& evaluator, const TEvalValue& code)
{
    const int n = IntArg(code);
    if (n >= 0 && n <= 255)
        return DecodeWindows1252(QByteArray(1, static_cast<char>(n)));
    const char32_t point = static_cast<char32_t>(n);
    if (n < 0 || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        evaluator.RaiseError(2, QStringLiteral("Código de carácter erróneo: %1").arg(n));
    return QString::fromUcs4(&point, 1);
}
