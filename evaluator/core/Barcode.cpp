/*
 * Turns an EAN-13 or EAN-8 code into its encoded text once its check digit is confirmed. Each
 * digit becomes a character of set A, B or C, with '!' guards at the ends and '-' in the middle.
 * Any other input, or a wrong check digit, gives an empty string.
 */
#include "evaluator/core/Barcode.h"

namespace {

// Parity of the first six digits of an EAN-13 symbol by its leading digit
// (A odd, B even); the last six are always set C.
constexpr const char* kEan13Parity[10] = {
    "AAAAAA", "AABABB", "AABBAB", "AABBBA", "ABAABB",
    "ABBAAB", "ABBBAA", "ABABAB", "ABABBA", "ABBABA",
};

bool AllDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Assumes the character at index is a digit, which AllDigits has already ensured.
int Digit(const QString& code, int index)
{
    return code[index].unicode() - u'0';
}

// Weights alternate from the left, starting with `firstWeight`.
int CheckDigit(const QString& code, int count, int firstWeight)
{
    int sum = 0;
    int weight = firstWeight;
    for (int i = 0; i < count; ++i) {
        sum += Digit(code, i) * weight;
        weight = 4 - weight;
    }
    return (10 - sum % 10) % 10;
}

QChar InSet(int digit, char set)
{
    // Set A digits are '0' to '9', set B digits are 'A' to 'J', and set C digits are 'a' to 'j'.
    const char base = set == 'A' ? '0' : set == 'B' ? 'A' : 'a';
    return QChar(base + digit);
}

QString Ean13(const QString& code)
{
    if (CheckDigit(code, 12, 1) != Digit(code, 12))
        return QString();
    const int lead = Digit(code, 0);
    // The leading digit has no set of its own; it is written as '#' plus its value, from '#' for 0
    // up to ',' for 9.
    QString text = QChar('#' + lead) + QStringLiteral("!");
    for (int i = 1; i <= 6; ++i)
        text += InSet(Digit(code, i), kEan13Parity[lead][i - 1]);
    text += u'-';
    for (int i = 7; i <= 12; ++i)
        text += InSet(Digit(code, i), 'C');
    return text + u'!';
}

QString Ean8(const QString& code)
{
    // EAN-8 weights start at 3 rather than 1.
    if (CheckDigit(code, 7, 3) != Digit(code, 7))
        return QString();
    QString text = QStringLiteral("!");
    for (int i = 0; i < 4; ++i)
        text += InSet(Digit(code, i), 'A');
    text += u'-';
    for (int i = 4; i < 8; ++i)
        text += InSet(Digit(code, i), 'C');
    return text + u'!';
}

} // namespace

QString EanBarcodeText(const QString& code)
{
    const QString digits = code.trimmed();
    // An empty or blank code passes AllDigits but then matches neither length.
    if (!AllDigits(digits))
        return QString();
    if (digits.size() == 13)
        return Ean13(digits);
    if (digits.size() == 8)
        return Ean8(digits);
    return QString();
}
