#include "framework/core/TaxId.h"

#include <algorithm>

namespace {

constexpr char kPersonalLetters[] = "TRWAGMYFPDXBNJZSQVHLCKE";
constexpr char kOrganisationLetters[] = "ABCDEFGHIJ";
constexpr char kOrganisationDigits[] = "1234567890";
constexpr qsizetype kMaxLength = 20;
constexpr qsizetype kLength = 9;

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The number written in text[first..last] (0-based), when all are digits.
bool ReadNumber(const QString& text, qsizetype first, qsizetype last, long& number)
{
    number = 0;
    for (qsizetype i = first; i <= last; ++i) {
        if (!IsDigit(text[i]))
            return false;
        number = number * 10 + (text[i].unicode() - u'0');
    }
    return true;
}

QChar PersonalControl(const QString& text, qsizetype first)
{
    long number = 0;
    if (!ReadNumber(text, first, 7, number))
        return QChar();
    return QChar::fromLatin1(kPersonalLetters[number % 23]);
}

QChar OrganisationControl(const QString& text)
{
    long number = 0;
    if (!ReadNumber(text, 1, 7, number))
        return QChar();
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
    const int control = 10 - sum % 10;
    const QChar kind = text[0];
    const bool byLetter = kind == u'P' || kind == u'Q' || kind == u'S';
    return QChar::fromLatin1((byLetter ? kOrganisationLetters : kOrganisationDigits)[control - 1]);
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
    QChar control;
    if (IsDigit(first)) {
        id.insert(0, QString(qMax<qsizetype>(0, 8 - digits), u'0'));
        control = PersonalControl(id, 0);
    } else if (first == u'X') {
        id.insert(1, QString(qMax<qsizetype>(0, 7 - digits), u'0'));
        control = PersonalControl(id, 1);
    } else if (first >= u'A' && first <= u'Z') {
        id.insert(1, QString(qMax<qsizetype>(0, 7 - digits), u'0'));
        control = OrganisationControl(id);
    } else {
        return false;
    }
    return !control.isNull() && id[kLength - 1] == control;
}
