/*
 * Tests the script highlighter at two levels. ScanScriptLine turns one line, plus the state
 * carried in from the line before, into spans classed as keyword, function, operator, comment or
 * text, and returns the state for the next line. TScriptHighlighter applies those classes as
 * character formats on a QTextDocument. The states lsComment, lsApostrophe and lsQuote carry an
 * unclosed comment or text across a line break, while lsCode means nothing is open.
 */
#include "evaluator/windows/ScriptHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Spans as "text:class" items, the classes as letters: K keyword, F
// function, O operator, C comment, T text.
QString Describe(const QString& line, const QList<TScriptSpan>& spans)
{
    // span.kind indexes this string, so the letters follow the order keyword, function, operator,
    // comment, text.
    static const char letters[] = "KFOCT";
    QStringList items;
    for (const TScriptSpan& span : spans)
        items << line.mid(span.start, span.length) + u':' + QLatin1Char(letters[span.kind]);
    return items.join(u' ');
}

TEST(ScriptHighlighter, ScansOneLineIntoColouredSpans)
{
    // Highlighting rules as these rows give them. A single '%' opens a comment that ends at the
    // next '%' or runs on to later lines, while "%%" comments the rest of the line. '$' escapes a
    // quote inside a text. A comma is not an operator when ';' separates arguments. Names and
    // numbers get no span. A dot splits an extended name into an operator and a name.
    const struct {
        const char* name;
        const char* line;
        TScriptLineState before;
        const char* spans;
        TScriptLineState after;
    } cases[] = {
        {"keywords in any case", "si SI Si sino", lsCode, "si:K SI:K Si:K sino:K", lsCode},
        {"built-ins with or without accents", "Evalúa evalua EVALUA", lsCode, "Evalúa:F evalua:F EVALUA:F", lsCode},
        {"variables and numbers are plain", "x1 = 12,5 + z", lsCode, "=:O +:O", lsCode},
        {"the 24 operator symbols and ; always",
         "()[]*/+-= == <> > < >= <= @&#|;{}.:", lsCode, "()[]*/+-=:O ==:O <>:O >:O <:O >=:O <=:O @&#|;{}.::O", lsCode},
        {"comma is no operator with ; as separator", "Min(1, 2)", lsCode, "Min:F (:O ):O", lsCode},
        {"a line comment", "a = 1 %% si Min(", lsCode, "=:O %% si Min(:C", lsCode},
        {"a comment between percents", "a %si% + b", lsCode, "%si%:C +:O", lsCode},
        {"a comment that goes on", "a % si entonces", lsCode, "% si entonces:C", lsComment},
        {"the rest of a comment", "sino % y", lsComment, "sino %:C y:K", lsCode},
        {"a whole line inside a comment", "si Min", lsComment, "si Min:C", lsComment},
        {"texts in both quotes", "'si' + \"Min\"", lsCode, "'si':T +:O \"Min\":T", lsCode},
        {"a dollar escapes the quote", "'a$'b' y", lsCode, "'a$'b':T y:K", lsCode},
        {"a text that goes on", "x = 'abc", lsCode, "=:O 'abc:T", lsApostrophe},
        {"the rest of a text", "def' o", lsApostrophe, "def':T o:K", lsCode},
        {"a double-quoted text that goes on", "\"a'b", lsCode, "\"a'b:T", lsQuote},
        {"a word glued to digits is one word", "Min2 2Min", lsCode, "", lsCode},
        {"extended names split at the dot", "r.Min", lsCode, ".:O Min:F", lsCode},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = QString::fromUtf8(c.line);
        QList<TScriptSpan> spans;
        // ScriptWords supplies the keywords and built-ins the scan matches against. The returned
        // state is checked as well as the spans, since it decides how the next line starts.
        EXPECT_EQ(ScanScriptLine(line, c.before, ScriptWords(), spans), c.after);
        EXPECT_EQ(Describe(line, spans), QString::fromUtf8(c.spans));
    }
}

// The format the highlighter gave the character at `at` of `block`.
QTextCharFormat FormatAt(const QTextBlock& block, int at)
{
    // Looks through the ranges the highlighter left on the block's layout. A character that no
    // range covers, such as a name or a blank, gets an empty format.
    for (const QTextLayout::FormatRange& range : block.layout()->formats()) {
        if (at >= range.start && at < range.start + range.length)
            return range.format;
    }
    return QTextCharFormat();
}

TEST(ScriptHighlighter, GivesEachTokenClassItsFormat)
{
    // Offsets on the first line: "si" 0–1, "Min" 3–5, '(' 6, 'a' text 10–12, '%' 15, 'b' 17. On
    // the second line: 'c' 0, '%' 2, blank 3, "x" in quotes 4–6.
    QTextDocument document(QStringLiteral("si Min(1; 'a') % b\nc % \"x\""));
    TScriptHighlighter highlighter;
    highlighter.setDocument(&document);
    highlighter.rehighlight();
    const QTextBlock first = document.firstBlock();
    const QTextCharFormat keyword = FormatAt(first, 0);
    // Keywords are bold but set no colour, so they take the editor's own text colour.
    EXPECT_EQ(keyword.fontWeight(), QFont::Bold);
    EXPECT_FALSE(keyword.hasProperty(QTextFormat::ForegroundBrush)) << "the editor's text colour";
    const QTextCharFormat function = FormatAt(first, 3);
    EXPECT_EQ(function.fontWeight(), QFont::Bold);
    EXPECT_EQ(function.foreground().color(), QColor(0, 128, 0));
    // Operators are dark red and not bold; texts are blue; comments are (0,128,255).
    EXPECT_EQ(FormatAt(first, 6).foreground().color(), QColor(128, 0, 0));
    EXPECT_EQ(FormatAt(first, 6).fontWeight(), QFont::Normal);
    EXPECT_EQ(FormatAt(first, 10).foreground().color(), QColor(0, 0, 255));
    EXPECT_EQ(FormatAt(first, 15).foreground().color(), QColor(0, 128, 255));
    EXPECT_EQ(FormatAt(first, 17).foreground().color(), QColor(0, 128, 255));
    // The comment opened on the first line ends on the second; the text
    // after it is a text again.
    const QTextBlock second = first.next();
    EXPECT_EQ(FormatAt(second, 0).foreground().color(), QColor(0, 128, 255));
    EXPECT_EQ(FormatAt(second, 2).foreground().color(), QColor(0, 128, 255));
    EXPECT_EQ(FormatAt(second, 4).foreground().color(), QColor(0, 0, 255));
    EXPECT_FALSE(FormatAt(second, 3).hasProperty(QTextFormat::ForegroundBrush));
}

} // namespace
