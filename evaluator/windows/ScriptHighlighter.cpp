/*
 * Colours script lines by scanning each line from the state the previous line ended in.
 * ScriptWords builds, once per process, the normalized keyword and built-in name sets and the
 * operator characters. ScanScriptLine walks one line into ordered, merged spans. highlightBlock
 * passes Qt's block state through the scan and paints each span with a format built once per
 * highlighter. The returned state is stored as the block state, so QSyntaxHighlighter
 * re-highlights the following lines whenever an opened comment or text changes where it ends.
 */
#include "evaluator/windows/ScriptHighlighter.h"

#include "evaluator/core/EvalValue.h"
#include "evaluator/core/Keywords.h"
#include "evaluator/core/Tokenizer.h"
#include "evaluator/windows/ParamsHintScan.h"

#include <QFont>

namespace {

// Apostrophe maps to lsApostrophe and any other character to lsQuote; callers pass only the two
// quote characters.
TScriptLineState StateOfQuote(QChar quote)
{
    return quote == u'\'' ? lsApostrophe : lsQuote;
}

// From `i` inside a construct of `state` to its end; returns the position
// after it and sets `state` to lsCode when it closes on this line.
int SkipInside(const QString& line, int i, TScriptLineState& state)
{
    const int n = static_cast<int>(line.size());
    // A "%" comment closes at the next "%" at or after i. Without one, the rest of the line is
    // comment and state stays lsComment for the next line.
    if (state == lsComment) {
        const int close = static_cast<int>(line.indexOf(u'%', i));
        if (close < 0)
            return n;
        state = lsCode;
        return close + 1;
    }
    const QChar quote = state == lsApostrophe ? u'\'' : u'"';
    while (i < n) {
        const QChar c = line[i++];
        // "$" consumes the character after it, so an escaped quote does not close the text. For
        // example, with `a$'b'x` in lsApostrophe from 0, the scan stops after the second
        // apostrophe and returns 5. A "$" at the line's end can push i past n, but the function
        // still returns n.
        if (c == u'$')
            ++i;
        else if (c == quote) {
            state = lsCode;
            return i;
        }
    }
    return n;
}

void Append(QList<TScriptSpan>& spans, int start, int end, TScriptTokenClass kind)
{
    // Empty ranges are dropped. A range that starts where the last span of the same kind ends
    // extends that span, so "<" at 3 and "=" at 4 become one span {3, 2, tcOperator}.
    if (end <= start)
        return;
    if (!spans.isEmpty() && spans.back().kind == kind && spans.back().start + spans.back().length == start) {
        spans.back().length += end - start;
        return;
    }
    spans.append(TScriptSpan{start, end - start, kind});
}

} // namespace

const TScriptWords& ScriptWords()
{
    // Built on the first call and kept for the process. The language makes the initialization of a
    // function-local static thread-safe.
    static const TScriptWords words = [] {
        TScriptWords w;
        for (const QString& key : KeywordKeys())
            w.keywords.insert(key);
        for (const QString& key : BuiltinNames(false))
            w.functions.insert(key);
        QStringList symbols = OperatorSymbols();
        // The slot for tkSeparator, counted from tkOpenParen, is overwritten with ";" before the
        // characters are collected.
        symbols[tkSeparator - tkOpenParen] = QStringLiteral(";");
        for (const QString& symbol : std::as_const(symbols)) {
            // Each character is kept once, so operatorChars is a set of single characters. A
            // symbol of several characters colours each of them wherever it appears alone.
            for (const QChar c : symbol) {
                if (!w.operatorChars.contains(c))
                    w.operatorChars += c;
            }
        }
        return w;
    }();
    return words;
}

TScriptLineState ScanScriptLine(const QString& line, TScriptLineState state, const TScriptWords& words,
                                QList<TScriptSpan>& spans)
{
    spans.clear();
    const int n = static_cast<int>(line.size());
    int i = 0;
    // A line that starts inside a comment or text first runs to where that construct closes,
    // coloured as comment or text; the loop then continues in code.
    if (state != lsCode) {
        const TScriptTokenClass kind = state == lsComment ? tcComment : tcText;
        i = SkipInside(line, 0, state);
        Append(spans, 0, i, kind);
    }
    while (i < n) {
        const QChar c = line[i];
        const int start = i;
        if (c == u'%') {
            // "%%" colours to the end of the line without changing state, so the next line starts
            // in code. A single "%" opens a comment that may run past this line.
            if (i + 1 < n && line[i + 1] == u'%') {
                i = n;
            } else {
                state = lsComment;
                i = SkipInside(line, i + 1, state);
            }
            Append(spans, start, i, tcComment);
        } else if (c == u'\'' || c == u'"') {
            state = StateOfQuote(c);
            i = SkipInside(line, i + 1, state);
            Append(spans, start, i, tcText);
        } else if (IsHintIdentifierChar(c)) {
            while (i < n && IsHintIdentifierChar(line[i]))
                ++i;
            if (c.isDigit())
                continue;
            const QString key = NormalizeName(line.mid(start, i - start));
            if (words.keywords.contains(key))
                Append(spans, start, i, tcKeyword);
            else if (words.functions.contains(key))
                Append(spans, start, i, tcFunction);
        } else {
            // Any other character advances by one. Only operator characters get a span, so spaces
            // and unknown characters leave gaps between spans.
            ++i;
            if (words.operatorChars.contains(c))
                Append(spans, start, i, tcOperator);
        }
    }
    // lsCode unless a "%" comment or a text is still open at the line's end.
    return state;
}

TScriptHighlighter::TScriptHighlighter(QObject* parent) : QSyntaxHighlighter(parent)
{
    // One format per token class, indexed by the enum's value, so kScriptTokenClassCount must
    // equal the number of TScriptTokenClass values.
    for (int kind = 0; kind < kScriptTokenClassCount; ++kind)
        formats_[kind] = FormatOf(static_cast<TScriptTokenClass>(kind));
}

QTextCharFormat TScriptHighlighter::FormatOf(TScriptTokenClass kind)
{
    QTextCharFormat format;
    switch (kind) {
    case tcKeyword:
        format.setFontWeight(QFont::Bold);
        break;
    case tcFunction:
        format.setFontWeight(QFont::Bold);
        format.setForeground(QColor(0, 128, 0));
        break;
    case tcOperator:
        format.setForeground(QColor(128, 0, 0));
        break;
    case tcComment:
        format.setForeground(QColor(0, 128, 255));
        break;
    case tcText:
        format.setForeground(QColor(0, 0, 255));
        break;
    }
    return format;
}

void TScriptHighlighter::highlightBlock(const QString& text)
{
    // previousBlockState is -1 for the first block and for blocks with no state yet; both start in
    // code.
    const int previous = previousBlockState();
    const auto state = previous < 0 ? lsCode : static_cast<TScriptLineState>(previous);
    // spans_ is reused between calls to keep its storage, and ScanScriptLine clears it first.
    setCurrentBlockState(ScanScriptLine(text, state, ScriptWords(), spans_));
    for (const TScriptSpan& span : std::as_const(spans_))
        setFormat(span.start, span.length, formats_[span.kind]);
}
