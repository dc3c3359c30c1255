// Separated lists: one text whose words are split by one separator
// character. Separators at both ends are ignored, two in a row delimit an
// empty word, and an empty (or all-separator) text has no words. Words are
// counted from 0.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

int WordCount(const QString& text, QChar separator);
// EVlException "Error" when there is no word `index`.
QString GetWord(const QString& text, QChar separator, int index);
// The list without word `index` and the separator after it, with
// separators removed from both ends; EVlException "Error" when there is
// no such word.
QString DeleteWord(const QString& text, QChar separator, int index);
// The text after word `index` and its separator; empty when there is no
// such word.
QString RestAfterWord(const QString& text, QChar separator, int index);
// Whether `item` is a whole word of the untrimmed list.
bool InList(const QString& list, QChar separator, const QString& item);
// Index of the first word equal to `item`, or -1.
int ListIndex(const QString& list, QChar separator, const QString& item);
QStringList SplitByChar(const QString& text, QChar separator);
// The separator goes before an item only once the result is not empty, so
// leading empty items vanish.
QString JoinWithChar(const QStringList& items, QChar separator);

// The pieces between the non-overlapping occurrences of `separator`, found
// from the left: k occurrences give k + 1 pieces, an empty text one empty
// piece. An empty separator splits nothing.
QStringList SplitByText(const QString& text, const QString& separator);
QString JoinWithText(const QStringList& items, const QString& separator);
bool ArrayContains(const QStringList& items, const QString& text, bool ignoreCase);

// Cuts the first token off `text`: everything before the first character
// that occurs in `delimiters`, where stretches between two `quote`
// characters (quotes kept) never end a token; an unclosed quote runs to
// the end. `text` keeps what follows the delimiter (nothing when none was
// found). A null `quote` disables quoting.
QString NextToken(QString& text, const QString& delimiters, QChar quote);
