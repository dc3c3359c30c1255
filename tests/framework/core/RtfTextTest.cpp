#include "framework/core/RtfText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A label, the RTF input, and the plain text expected from it.
struct TRtfCase {
    const char* name;
    const char* rtf;
    const char* text;
};

void RunRtfCases(std::initializer_list<TRtfCase> cases)
{
    // Both sides are compared as UTF-8 std::string so the expected literals can hold non-ASCII
    // characters.
    for (const TRtfCase& c : cases)
        EXPECT_EQ(RtfToPlainText(QString::fromUtf8(c.rtf)).toStdString(), std::string(c.text)) << c.name;
}

// As a small word processor saves it: CR LF after each paragraph mark,
// font and colour tables, a generator note, bold and colour changes, an
// accent as a code-page byte and a euro sign as a Unicode escape.
const char kWordProcessorDocument[] =
    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat\\deflang3082{\\fonttbl{\\f0\\fnil\\fcharset0 Calibri;}"
    "{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
    "\\pard\\sa200\\sl276\\slmult1\\b\\f0\\fs22\\lang10 Factura\\b0\\par\r\n"
    "Importe: 12\\'80 \\cf1 pagado\\cf0\\par\r\n"
    "Cami\\'f3n:\\tab 5 \\u8364?\\par\r\n"
    "}\r\n";

// As a full word processor saves it: style sheet, document information,
// header and footer, list bullets, a hyperlink field, a picture, typographic
// quotes and dashes, and a table.
const char kFullDocument[] = R"({\rtf1\ansi\ansicpg1252\uc1\deff0
{\fonttbl{\f0\froman\fcharset0\fprq2 Times New Roman;}{\f1\fswiss\fcharset0 Arial;}}
{\colortbl;\red0\green0\blue0;\red0\green0\blue255;}
{\stylesheet{\ql \f0\fs24 \snext0 Normal;}{\s1\ql \b\f1\fs32 \sbasedon0 \snext0 heading 1;}}
{\info{\title Informe}{\author Ana}{\creatim\yr2024\mo3\dy5}}
{\*\rsidtbl \rsid123\rsid456}
{\header \pard\plain \f0 Cabecera\par}
{\footer \pard\plain \f0 P\'e1gina {\field{\*\fldinst PAGE}{\fldrslt 1}}\par}
\pard\plain \s1\f1\fs32\b Informe anual\par
\pard\plain \f0\fs24 {\listtext\f1 \'b7\tab}Ver {\field{\*\fldinst{HYPERLINK "http://ejemplo"}}{\fldrslt{\ul\cf2 la web}}}\rquote s\emdash hoy\par
{\pict\wmetafile8\picw100\pich100 0100090000035a00000000001200000000000500}
\ldblquote cita\rdblquote\~fin\line otra l\'ednea\par
\trowd\cellx2000\cellx4000 \intbl uno\cell dos\cell\row
\pard\par
}
)";

TEST(RtfText, Documents)
{
    // In the full document only the body survives: the header, footer, list markers, field
    // instruction and picture all vanish. Each table cell ends with a tab, and a paragraph mark
    // after the row ends it with CR LF.
    RunRtfCases({
        {"word processor document", kWordProcessorDocument, "Factura\r\nImporte: 12€ pagado\r\nCamión:\t5 €"},
        {"full document", kFullDocument,
         "Informe anual\r\nVer la web’s—hoy\r\n“cita”\u00A0fin\r\notra línea\r\nuno\tdos\t\r\n"},
    });
}

TEST(RtfText, TextThatIsNotRtfIsReturnedAsItIs)
{
    // Only text that begins exactly with "{\rtf" is converted, so a leading blank or another
    // opening group leaves the input as it is.
    RunRtfCases({
        {"plain text", "Hola {mundo}\\par", "Hola {mundo}\\par"},
        {"leading blank", " {\\rtf1 a}", " {\\rtf1 a}"},
        {"other group", "{\\pict a}", "{\\pict a}"},
        {"empty", "", ""},
    });
}

TEST(RtfText, ParagraphsAndLines)
{
    // A single final \par adds nothing, but a second one leaves CR LF at the end, and \line always
    // breaks. Raw CR and LF in the source are ignored, while a backslash before a line end acts as
    // a paragraph mark.
    RunRtfCases({
        {"paragraphs joined by CR LF", "{\\rtf1 Hola\\par mundo\\par}", "Hola\r\nmundo"},
        {"last paragraph mark gives no break", "{\\rtf1 a\\par}", "a"},
        {"an empty last paragraph", "{\\rtf1 a\\par\\par}", "a\r\n"},
        {"a line break at the end stays", "{\\rtf1 a\\line}", "a\r\n"},
        {"line break inside", "{\\rtf1 a\\line b}", "a\r\nb"},
        {"raw line ends are not text", "{\\rtf1 a\r\nb\\par\r\nc}", "ab\r\nc"},
        {"escaped line end is a paragraph mark", "{\\rtf1 a\\\nb}", "a\r\nb"},
        {"tab", "{\\rtf1 a\\tab b}", "a\tb"},
    });
}

TEST(RtfText, ControlWordsAndSymbols)
{
    // Exactly one blank after a control word is consumed, so "\b0  normal" keeps one space. A '-'
    // not followed by digits ends the word and is printed as text.
    RunRtfCases({
        {"one delimiting blank is consumed", "{\\rtf1\\b bold\\b0  normal}", "bold normal"},
        {"a parameter ends the word", "{\\rtf1\\fs24 x\\f0y}", "xy"},
        {"negative parameter", "{\\rtf1\\li-720 x}", "x"},
        {"a dash without digits is text", "{\\rtf1\\b-x}", "-x"},
        {"unknown words are dropped", "{\\rtf1\\madeupword123 x}", "x"},
        {"escaped backslash and braces", "{\\rtf1 a\\\\b\\{c\\}d}", "a\\b{c}d"},
        {"non-breaking space", "{\\rtf1 a\\~b}", "a\u00A0b"},
        {"optional hyphen", "{\\rtf1 ca\\-sa}", "casa"},
        {"non-breaking hyphen", "{\\rtf1 a\\_b}", "a\u2011b"},
        {"formula and index marks", "{\\rtf1 a\\|b\\:c}", "abc"},
        {"named characters", "{\\rtf1\\lquote a\\rquote\\endash\\bullet\\enspace\\emspace}", "‘a’–•\u2002\u2003"},
    });
}

TEST(RtfText, CodePageBytes)
{
    // Without \ansicpg the bytes are read as Windows-1252, and an unknown code page falls back to
    // it. Code page 932 joins two bytes into one character. A hex escape, unlike a control word,
    // leaves the following blank as text.
    RunRtfCases({
        {"Windows-1252 by default", "{\\rtf1 \\'e1\\'f1\\'80\\'BF}", "áñ€¿"},
        {"a hex byte does not consume a blank", "{\\rtf1 \\'e1 b}", "á b"},
        {"declared Windows-1252", "{\\rtf1\\ansi\\ansicpg1252 \\'d1}", "Ñ"},
        {"Greek code page", "{\\rtf1\\ansi\\ansicpg1253 \\'e1\\'e2}", "αβ"},
        {"two-byte code page", "{\\rtf1\\ansi\\ansicpg932 \\'82\\'a0}", "あ"},
        {"unknown code page falls back", "{\\rtf1\\ansi\\ansicpg99999 \\'e1}", "á"},
        {"bytes in a skipped destination", "{\\rtf1{\\fonttbl \\'e1}x}", "x"},
    });
}

TEST(RtfText, UnicodeEscapes)
{
    RunRtfCases({
        {"one fallback character skipped", "{\\rtf1 \\u8364?x}", "€x"},
        {"fallback written as a hex byte", "{\\rtf1 \\u225\\'e1x}", "áx"},
        {"declared fallback count", "{\\rtf1\\uc2 \\u8364 EUx}", "€x"},
        {"no fallback", "{\\rtf1\\uc0\\u8364 x}", "€x"},
        {"fallback count is per group", "{\\rtf1{\\uc2 \\u8364 EU}\\u8364?x}", "€€x"},
        {"skipping stops at a group end", "{\\rtf1{\\uc3\\u225 a}b}", "áb"},
        {"huge fallback count ends with the group", "{\\rtf1{\\uc1000000000\\u225 abc}d}", "ád"},
        {"negative values above 32767", "{\\rtf1 \\u-3913?}", "\uF0B7"},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", "😀"},
        {"out of range value", "{\\rtf1 \\u70000?x}", "x"},
        {"fallback that is a control word", "{\\rtf1 \\u225\\ldblquote x}", "áx"},
    });
}

TEST(RtfText, DestinationsAreLeftOut)
{
    // \bin N skips N raw bytes without parsing them. In "\bin3 }{x" the skipped bytes are "}{x",
    // so the following "}" closes the picture and only "ab" is text. Only the result part of a
    // field is kept, whether or not the instruction carries \*.
    RunRtfCases({
        {"font table", "{\\rtf1{\\fonttbl{\\f0 Arial;}}x}", "x"},
        {"colour table", "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}x}", "x"},
        {"style sheet", "{\\rtf1{\\stylesheet{\\s0 Normal;}}x}", "x"},
        {"document information", "{\\rtf1{\\info{\\title T}{\\author A}}x}", "x"},
        {"header and footer", "{\\rtf1{\\headerl H\\par}{\\footerr F\\par}x}", "x"},
        {"picture", "{\\rtf1{\\pict\\pngblip 89504e47}x}", "x"},
        {"ignorable destination with groups", "{\\rtf1{\\*\\foo a{b}c}d}", "d"},
        {"field shows its result", "{\\rtf1{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt enlace}}}", "enlace"},
        {"field instruction without the mark", "{\\rtf1{\\field{\\fldinst PAGE}{\\fldrslt 3}}}", "3"},
        {"binary data is not read as RTF", "{\\rtf1 a{\\pict\\bin3 }{x}b}c}", "ab"},
        {"binary data in the body is not text", "{\\rtf1 a\\bin2 xyz}", "az"},
    });
}

TEST(RtfText, MalformedDocuments)
{
    // Unclosed groups end with the text, and anything after the document's closing brace is
    // dropped. Truncated escapes produce nothing, while "\'zz" keeps the letters as text.
    // Oversized \bin counts and parameters are bounded and do not fail.
    RunRtfCases({
        {"unclosed groups", "{\\rtf1 {\\b abc", "abc"},
        {"text after the document's group", "{\\rtf1 a}}b}", "a"},
        {"truncated hex byte", "{\\rtf1 a\\'e", "a"},
        {"hex escape without digits", "{\\rtf1 a\\'", "a"},
        {"invalid hex digits", "{\\rtf1 a\\'zz b}", "azz b"},
        {"trailing backslash", "{\\rtf1 a\\", "a"},
        {"truncated Unicode escape", "{\\rtf1 a\\u", "a"},
        {"truncated Unicode value: the dash is text", "{\\rtf1 a\\u-", "a-"},
        {"binary count beyond the text", "{\\rtf1 a\\bin999999999 xyz}", "a"},
        {"huge parameter", "{\\rtf1\\fs99999999999999999999 a}", "a"},
        {"only the opening", "{\\rtf", ""},
    });
}

TEST(RtfText, DeepNestingNeitherCrashesNorLosesBalance)
{
    // Nesting 100000 groups deep must not exhaust the stack. The skipped destination must end
    // exactly at its own closing brace, so "shown" is still printed after it.
    const int depth = 100000;
    const QString deep = QStringLiteral("{\\rtf1 ") + QString(depth, u'{') + QStringLiteral("x") + QString(depth, u'}') + QStringLiteral("y}z");
    EXPECT_EQ(RtfToPlainText(deep).toStdString(), "xy");
    const QString hidden = QStringLiteral("{\\rtf1{\\*\\foo ") + QString(depth, u'{') + QStringLiteral("hidden") + QString(depth, u'}') + QStringLiteral("}shown}");
    EXPECT_EQ(RtfToPlainText(hidden).toStdString(), "shown");
}

} // namespace
