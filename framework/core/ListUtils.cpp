/*
 * Finds words by trimming separators off both ends into a view and then stepping from one
 * separator to the next. GetWord, DeleteWord and RestAfterWord share this lookup and differ only
 * in what they return and in whether a missing word raises. InList and ListIndex put a separator
 * on each side of the list, so a plain substring search matches only whole words. NextToken works
 * apart from the rest: it consumes its argument in place and passes over quoted stretches.
 */
#include "framework/core/ListUtils.h"

#include "framework/core/Exceptions.h"
#include "framework/core/TextUtils.h"

#include <algorithm>

namespace {

// The text without separators at its ends, as a view into it.
QStringView TrimmedOfSeparators(QStringView text, QChar separator)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start] == separator)
        ++start;
    while (end > start && text[end - 1] == separator)
        --end;
    return text.sliced(start, end - start);
}

QString TrimSeparators(const QString& text, QChar separator)
{
    const QStringView trimmed = TrimmedOfSeparators(text, separator);
    // When nothing was trimmed, the original text is returned instead of a new copy.
    return trimmed.size() == text.size() ? text : trimmed.toString();
}

struct TWordSpan {
    qsizetype start;
    qsizetype length;
};

// Where word `index` lies in the trimmed text, if it exists.
bool FindWord(QStringView trimmed, QChar separator, int index, TWordSpan& span)
{
    if (trimmed.isEmpty() || index < 0)
        return false;
    qsizetype start = 0;
    // Passes `index` separators; in "a,b,c" word 2 comes after the commas at 1 and 3, so it starts
    // at 4.
    for (int i = 0; i < index; ++i) {
        const qsizetype next = IndexOfChar(trimmed, separator, start);
        if (next < 0)
            return false;
        start = next + 1;
    }
    const qsizetype end = IndexOfChar(trimmed, separator, start);
    // The last word has no separator after it and runs to the end.
    span = {start, (end < 0 ? trimmed.size() : end) - start};
    return true;
}

[[noreturn]] void RaiseTooFewWords()
{
    RaiseVlException(QStringLiteral("Error"));
}

} // namespace

int WordCount(const QString& text, QChar separator)
{
    const QStringView trimmed = TrimmedOfSeparators(text, separator);
    return trimmed.isEmpty() ? 0 : int(std::count(trimmed.begin(), trimmed.end(), separator)) + 1;
}

QString GetWord(const QString& text, QChar separator, int index)
{
    const QStringView trimmed = TrimmedOfSeparators(text, separator);
    TWordSpan span{};
    if (!FindWord(trimmed, separator, index, span))
        RaiseTooFewWords();
    // A span as long as the untrimmed text means the word is the whole text, which is returned as
    // it is.
    return span.length == text.size() ? text : trimmed.sliced(span.start, span.length).toString();
}

QString DeleteWord(const QString& text, QChar separator, int index)
{
    QString trimmed = TrimSeparators(text, separator);
    TWordSpan span{};
    if (!FindWord(trimmed, separator, index, span))
        RaiseTooFewWords();
    // Removing length + 1 also takes the separator after the word; for the last word the separator
    // before it stays and the outer trim drops it: "a,b,c" with index 2 gives "a,b," and then
    // "a,b".
    return TrimSeparators(trimmed.remove(span.start, span.length + 1), separator);
}

QString RestAfterWord(const QString& text, QChar separator, int index)
{
    const QString trimmed = TrimSeparators(text, separator);
    TWordSpan span{};
    if (!FindWord(trimmed, separator, index, span))
        return QString();
    // For the last word the position lies past the end, and mid gives an empty text.
    return trimmed.mid(span.start + span.length + 1);
}

bool InList(const QString& list, QChar separator, const QString& item)
{
    // The list is not trimmed, so ",a,b" becomes ",,a,b," and still holds ",a,"; an empty item
    // matches wherever two separators stand together.
    return (separator + list + separator).contains(separator + item + separator);
}

int ListIndex(const QString& list, QChar separator, const QString& item)
{
    const QString framed = separator + TrimSeparators(list, separator) + separator;
    const qsizetype position = framed.indexOf(separator + item + separator);
    // The word's index is the number of separators before the match: in ",a,b," the item "b" is
    // found at 2, and ",a" holds one separator, giving 1.
    return position < 0 ? -1 : int(QStringView(framed).left(position).count(separator));
}

QStringList SplitByChar(const QString& text, QChar separator)
{
    const QString trimmed = TrimSeparators(text, separator);
    // An empty or all-separator text gives no items rather than one empty piece.
    return trimmed.isEmpty() ? QStringList() : trimmed.split(separator);
}

QString JoinWithChar(const QStringList& items, QChar separator)
{
    QString result;
    for (const QString& item : items) {
        if (!result.isEmpty())
            result += separator;
        result += item;
    }
    return result;
}

QStringList SplitByText(const QString& text, const QString& separator)
{
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

QString JoinWithText(const QStringList& items, const QString& separator)
{
    return items.join(separator);
}

bool ArrayContains(const QStringList& items, const QString& text, bool ignoreCase)
{
    return items.contains(text, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

QString NextToken(QString& text, const QString& delimiters, QChar quote)
{
    qsizetype i = 0;
    while (i < text.size()) {
        // Quotes are checked before delimiters, so a delimiter inside a quoted stretch does not
        // end the token.
        if (!quote.isNull() && text[i] == quote) {
            const qsizetype close = text.indexOf(quote, i + 1);
            i = close < 0 ? text.size() : close + 1;
            continue;
        }
        if (delimiters.contains(text[i]))
            break;
        ++i;
    }
    const QString token = text.left(i);
    // The `+ 1` drops the delimiter that ended the token.
    text = i < text.size() ? text.mid(i + 1) : QString();
    return token;
}
