// Small text helpers shared by the framework and the evaluator's built-ins.
// Positions are 1-based; the null character stands for "no character".
#pragma once

#include <QChar>
#include <QString>

// The first place of `c` in `text` from `from` on, 0-based, or -1. A plain
// scan: on the short texts of lists and built-ins it costs less than
// setting up the general search.
inline qsizetype IndexOfChar(QStringView text, QChar c, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i) {
        if (text[i] == c)
            return i;
    }
    return -1;
}

// Empty or only blanks (character 32); tabs make a text non-blank.
bool IsBlank(const QString& text);
QChar FirstChar(const QString& text);
// Character `index`; a negative index counts from the end (-1 is the last).
QChar CharAt(const QString& text, int index);
// The first character upper-cased; a blank text comes back unchanged.
QString CapitalizeFirst(const QString& text);
// The number written in `text` with the framework's locale, or
// `defaultValue` when it is not a number.
double TextToFloatDef(const QString& text, double defaultValue);
// A text from outside as one line that shows what it holds: tab, CR and LF
// as \t, \r and \n, other invisible or layout-changing characters (controls,
// format marks such as direction overrides, separators other than the space,
// unassigned code points) as \u{XXXX}; beyond `maxLength` characters it is
// cut and ends in "…".
QString PrintableText(const QString& text, qsizetype maxLength);
