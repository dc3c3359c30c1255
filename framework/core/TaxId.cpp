#include "framework/core/TaxId.h"

#include <algorithm>

namespace {

constexpr char kPersonalLetters[] = "TRWAGMYFPDXBNJZSQVHLCKE";
constexpr char kOrganisationLetters[] = "ABCDEFGHIJ";
constexpr char kOrganisationDigits[] = "1234567890";
// Organisation kinds whose control is a letter only, and those where the
// letter may stand instead of the digit.
constexpr char16_t kLetterOnly[] = u"PQS";
constexpr char16_t kLetterToo[] = u"NRWCDFGJUV";
// Personal numbers for those without a national identity number: the
// personal letter of their seven digits.
constexpr char16_t kPersonalKinds[] = u"KLM";
// Foreigner's numbers: the letter stands for a leading digit.
constexpr char16_t kForeignerKinds[] = u"XYZ";
constexpr qsizetype kMaxLength = 20;
constexpr qsizetype kLength = 9;

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsOneOf(QChar c, const char16_t* set)
{
    return std::char_traits<char16_t>::find(set, std::char_traits<char16_t>::length(set), c.unicode()) != nullptr;
}

// The number written in text[first..last] (0-based) after `prefix`, when
// all are digits.
bool ReadNumber(const QString& text, qsizetype first, qsizetype last, long prefix, long& number)
{
    number = prefix;
    for (qsizetype i = first; i <= last; ++i) {
        if (!IsDigit(text[i]))
            return false;
        number = number * 10 + (text[i].unicode() - u'0');
    }
    return true;
}

QChar PersonalControl(const QString& text, qsizetype first, long prefix = 0)
{
    long number = 0;
    if (!ReadNumber(text, first, 7, prefix, number))
        return QChar();
    return QChar::fromLatin1(kPersonalLetters[number % 23]);
}

// The organisation control c (1..10) of characters 2-8, or 0.
int OrganisationControl(const QString& text)
{
    long number = 0;
    if (!ReadNumber(text, 1, 7, 0, number))
        return 0;
    int sum = 0;
    for (qsizetype i = 1; i <= 7; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (i % 2 == 0) {
            sum += digit;
        } else {
            const int doubled = 2 * digit;
            sum += doubled > 9 ? doubled - 9 : doubled;
        }
    }
    return 10 - sum % 10;
}

bool IsValidLetterKind(const QString& id)
{
    const QChar kind = id[0];
    const QChar control = id[kLength - 1];
    if (IsOneOf(kind, kForeignerKinds) && control == PersonalControl(id, 1, kind.unicode() - u'X'))
        return true;
    if (IsOneOf(kind, kPersonalKinds) && control == PersonalControl(id, 1))
        return true;
    // X never had the organisation form; every other letter keeps it.
    const int c = kind == u'X' ? 0 : OrganisationControl(id);
    if (c == 0)
        return false;
    if (!IsOneOf(kind, kLetterOnly) && control == QLatin1Char(kOrganisationDigits[c - 1]))
        return true;
    return (IsOneOf(kind, kLetterOnly) || IsOneOf(kind, kLetterToo)) && control == QLatin1Char(kOrganisationLetters[c - 1]);
}

} // namespace

bool IsValidTaxId(const QString& text)
{
    if (text.startsWith(u'*'))
        return true;

    QString id;
    for (const QChar c : text) {
        if (c != u'-' && c != u'.')
            id += c.toUpper();
    }
    id.truncate(kMaxLength);
    const qsizetype digits = std::count_if(id.cbegin(), id.cend(), IsDigit);
    if (id.size() < kLength)
        id = id.leftJustified(kLength, u' ');

    const QChar first = id[0];
    if (IsDigit(first)) {
        id.insert(0, QString(qMax<qsizetype>(0, 8 - digits), u'0'));
        const QChar control = PersonalControl(id, 0);
        return !control.isNull() && id[kLength - 1] == control;
    }
    if (first >= u'A' && first <= u'Z') {
        id.insert(1, QString(qMax<qsizetype>(0, 7 - digits), u'0'));
        return IsValidLetterKind(id);
    }
    return false;
}
