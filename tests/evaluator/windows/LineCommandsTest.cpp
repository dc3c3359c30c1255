/*
 * Tests the helpers behind the editor's line commands as plain functions on strings: cutting text
 * into lines, aligning, adding, joining, splitting and trimming on every line, reading a go-to
 * answer, and converting line ends and offsets between the script the evaluator reads and the
 * editor's text. Cases are tables run under SCOPED_TRACE, and most texts are written with "|"
 * through Lines so that CR LF breaks stay easy to read.
 */
#include "evaluator/windows/EditorPositions.h"
#include "evaluator/windows/LineCommands.h"
#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Cases are written with "|" for CR LF.
QString Lines(const char* text)
{
    // Every "|" becomes CR LF, so a case text written this way can never hold a literal "|".
    return QString::fromUtf8(text).replace(u'|', QStringLiteral("\r\n"));
}

TEST(LineCommands, CutsAtEveryKindOfLineBreakAndKeepsTheLastOne)
{
    // A final break adds no line of its own: "\n" is one empty line with endsWithBreak set, while
    // empty text has no lines at all.
    const struct {
        const char* name;
        QString text;
        QStringList lines;
        bool endsWithBreak;
    } cases[] = {
        {"empty text has no lines", QString(), {}, false},
        {"one line", QStringLiteral("a"), {QStringLiteral("a")}, false},
        {"CR LF, CR and LF", QStringLiteral("a\r\nb\rc\nd"), {"a", "b", "c", "d"}, false},
        {"a final break is no line of its own", QStringLiteral("a\r\nb\r\n"), {"a", "b"}, true},
        {"empty lines count", QStringLiteral("\r\n\r\nx"), {"", "", "x"}, false},
        {"a lone break is one empty line", QStringLiteral("\n"), {""}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TEditorLines cut = CutLines(c.text);
        EXPECT_EQ(cut.lines, c.lines);
        EXPECT_EQ(cut.endsWithBreak, c.endsWithBreak);
    }
}

TEST(LineCommands, AlignsAtTheChosenOccurrenceOfThePivot)
{
    // Occurrence 1 means the first pivot from the left and -1 the last one from the right; 0, or
    // any count beyond what a line holds, finds nothing, and occurrences do not overlap. Trailing
    // spaces before the pivot are dropped and each left part is padded to the widest one. Example
    // with -2: "a=b=c" splits at index 1, leaving "a", and "xy=w=v" at index 2, leaving "xy";
    // padding "a" to width 2 gives "a =b=c".
    const struct {
        const char* name;
        const char* text;
        const char* pivot;
        int occurrence;
        const char* expected;
    } cases[] = {
        {"first occurrence", "a = 1|abc= 2|x", "=", 1, "a  = 1|abc= 2|x"},
        {"position 0 finds nothing", "a = 1|abc= 2", "=", 0, "a = 1|abc= 2"},
        {"a pivot no line holds", "a = 1|abc= 2", ":", -1, "a = 1|abc= 2"},
        {"last occurrence counts from the right", "a=b=c|xyz=w", "=", -1, "a=b=c|xyz=w"},
        {"second from the right", "a=b=c|xy=w=v", "=", -2, "a =b=c|xy=w=v"},
        {"beyond the occurrences finds nothing on that line", "a=b=c|xyzw=v", "=", 2, "a=b=c|xyzw=v"},
        {"occurrences do not overlap", "aaa:b|x:y", "aa", 2, "aaa:b|x:y"},
        {"trailing spaces of both parts go, leading ones of the rest stay", "ab   =   c   |a= d", "=", 1,
         "ab=   c|a = d"},
        {"empty lines and lines without it stay", "a = 1||zz   |bcd = 2|", "=", 1, "a  = 1||zz   |bcd= 2|"},
        {"the last line without a break", "k: 1|long: 2", ":", 1, "k   : 1|long: 2"},
        {"multi-character pivot", "a := 1|bbb:= 2", ":=", -1, "a  := 1|bbb:= 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AlignAtPivot(Lines(c.text), QString::fromUtf8(c.pivot), c.occurrence), Lines(c.expected));
    }
}

TEST(LineCommands, AddsTextToEveryLine)
{
    // True appends and false prepends; empty lines get the text too, a final break is kept without
    // getting the text, and empty input stays empty.
    EXPECT_EQ(AddToEachLine(Lines("a||b"), QStringLiteral(";"), true), Lines("a;|;|b;"));
    EXPECT_EQ(AddToEachLine(Lines("a||b|"), QStringLiteral("%% "), false), Lines("%% a|%% |%% b|"));
    EXPECT_EQ(AddToEachLine(QString(), QStringLiteral("x"), true), QString());
}

// Shared by the join and split tables: input text, separator and expected result, all written with
// "|".
struct TSeparatorCase {
    const char* name;
    const char* text;
    const char* separator;
    const char* expected;
};

TEST(LineCommands, JoinsAllLinesIntoOne)
{
    // Joining keeps a final break after the single joined line, and empty lines still add their
    // separators.
    const TSeparatorCase cases[] = {
        {"with a separator", "a|b", ", ", "a, b"},
        {"with none", "a|b", "", "ab"},
        {"a final break stays", "a|b|c|", "-", "a-b-c|"},
        {"empty lines take part", "a||b", ",", "a,,b"},
        {"one line stays", "abc", ", ", "abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(JoinAllLines(Lines(c.text), QString::fromUtf8(c.separator)), Lines(c.expected));
    }
}

TEST(LineCommands, SplitsEveryLineAtTheSeparator)
{
    // Each occurrence of the separator starts a new line, so "a, " gives "a" plus an empty line;
    // an empty separator leaves the text as it was.
    const TSeparatorCase cases[] = {
        {"every occurrence", "a, b, c", ", ", "a|b|c"},
        {"an empty last piece is a line", "a, ", ", ", "a|"},
        {"no final break unless there was one", "a, b|c", ", ", "a|b|c"},
        {"a final break stays", "a, b|", ", ", "a|b|"},
        {"lines without it stay", "x|y, z", ", ", "x|y|z"},
        {"empty separator changes nothing", "a, b", "", "a, b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitEachLine(Lines(c.text), QString::fromUtf8(c.separator)), Lines(c.expected));
    }
}

TEST(LineCommands, CleansLineEnds)
{
    // cuText strips the whole string over and over and only matches exact letter case;
    // cuCharacters strips any character in the set. For "abab a" with "ab" on the left, two "ab"
    // go and " a" is left, since a lone "a" is no match. csBoth strips the left side first.
    const struct {
        const char* name;
        const char* text;
        const char* what;
        TCleanUnit unit;
        TCleanSide side;
        const char* expected;
    } cases[] = {
        {"text on the right, again and again", "a,,,", ",", cuText, csRight, "a"},
        {"characters on both sides", ". a b .", " .", cuCharacters, csBoth, "a b"},
        {"characters on the left only", "  .a. ", " .", cuCharacters, csLeft, "a. "},
        {"characters on the right only", "  .a. ", " .", cuCharacters, csRight, "  .a"},
        {"text as a whole: a lone part of it stays", "abab a", "ab", cuText, csLeft, " a"},
        {"text both sides, the left first", "xyaxy", "xy", cuText, csBoth, "a"},
        {"text matches letter case exactly", "ABa", "ab", cuText, csLeft, "ABa"},
        {"a line made of it becomes empty", "---|a-", "-", cuCharacters, csBoth, "|a"},
        {"empty lines stay", "|a ", " ", cuCharacters, csRight, "|a"},
        {"tabs are not spaces", "\ta \t", " ", cuCharacters, csBoth, "\ta \t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CleanLineEnds(Lines(c.text), QString::fromUtf8(c.what), c.unit, c.side), Lines(c.expected));
    }
}

TEST(EditorPositions, ReadsTheGoToAnswer)
{
    const struct {
        const char* answer;
        int line, column;
    } cases[] = {
        {"12,5", 12, 5}, {"3", 3, 1}, {",7,", 7, 1}, {",,2,9,,", 2, 9}, {"4, 6", 4, 6}, {"-1,0", -1, 0}, {"1,2,3", 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        int line = 0;
        int column = 0;
        ReadLineAndColumn(QString::fromUtf8(c.answer), line, column);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(column, c.column);
    }
    // Empty text, letters or a decimal point throw EConvertError instead of giving a position.
    for (const char* wrong : {"", "a", "2,x", "1.5"}) {
        SCOPED_TRACE(wrong);
        int line = 0;
        int column = 0;
        EXPECT_THROW(ReadLineAndColumn(QString::fromUtf8(wrong), line, column), EConvertError);
    }
}

TEST(EditorPositions, GivesTheEvaluatorTheLineEndsItCounts)
{
    // The paragraph and line separators U+2029 and U+2028 become CR LF while a no-break space
    // stays; going the other way, CR LF, CR and LF all become LF.
    EXPECT_EQ(ScriptFromEditorText(QStringLiteral("a\u2029b\u2028c\u00A0d")), QStringLiteral("a\r\nb\r\nc\u00A0d"));
    EXPECT_EQ(EditorTextFromScript(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a\nb\nc\nd"));
}

TEST(EditorPositions, MapsScriptOffsetsOntoTheEditor)
{
    // CR LF takes two offsets in the script but one position in the editor: offsets 2 and 3 (CR
    // and LF) both map to 2, and 'c' at offset 4 maps to 3. The end, offset 10, maps to 9, larger
    // offsets are held at 9, and negative ones at 0.
    const QString script = QStringLiteral("ab\r\ncd\ne\rf");
    const struct {
        int offset, position;
    } cases[] = {
        {0, 0}, {2, 2}, {3, 2}, {4, 3}, {5, 4}, {7, 6}, {8, 7}, {10, 9}, {99, 9}, {-4, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(EditorPositionOfScriptOffset(script, c.offset), c.position);
    }
}

} // namespace
