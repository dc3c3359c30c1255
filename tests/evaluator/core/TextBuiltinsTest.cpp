/*
 * Checks the script language's text functions through RunCases; each row gives a name, a script,
 * and the expected display text of the result or "error N: message". The rows cover normal
 * results, edge cases of counts and positions, and the limit of 10,000,000 characters. They also
 * cover wrong argument counts, reported as error 14, and wrong argument types, reported as error
 * 10. One test evaluates directly instead, because a missing word leaves Evaluate as an exception
 * and not as an error result.
 */
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"

#include <gtest/gtest.h>

// Text results are framed in "<" and ">" where blanks or emptiness matter;
// the frame also proves the result is a text (nothing + text is an error).

namespace {

TEST(TextBuiltins, Length)
{
    // TxTamaño counts characters, so an accented letter counts once. Function names are matched in
    // any case, so TXTAMAÑO works too.
    RunCases({
        {"characters", "TxTamaño('abc')", "3"},
        {"empty", "TxTamaño('')", "0"},
        {"an accented letter is one character", "TxTamaño('año')", "3"},
        {"name in any case", "TXTAMAÑO('ab')", "2"},
        {"no argument", "TxTamaño", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"a number", "TxTamaño(12)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

TEST(TextBuiltins, Padding)
{
    // Only the first character of the fill text is used, and a text already at least as long as
    // the width, or a negative width, comes back unchanged. The width rounds half to even: 2,5
    // becomes 2, so 'a' is padded to "a-". The limit is inclusive, 10,000,000 passes and
    // 10,000,001 fails, and a width of 1e15 also reports the limit.
    RunCases({
        {"right", "'<' + TxRellenaDer('ab'; '.'; 5) + '>'", "<ab...>"},
        {"left", "TxRellenaIzq('7'; '0'; 3)", "007"},
        {"only the first fill character", "TxRellenaIzq('7'; 'xy'; 3)", "xx7"},
        {"longer text unchanged", "TxRellenaDer('abcdef'; '.'; 3)", "abcdef"},
        {"negative width", "TxRellenaIzq('ab'; '.'; -5)", "ab"},
        {"width rounds to even", "'<' + TxRellenaDer('a'; '-'; 2,5) + '>'", "<a->"},
        {"empty fill text leaves the text", "'<' + TxRellenaDer('ab'; ''; 5) + '>'", "<ab>"},
        {"up to the length limit", "TxTamaño(TxRellenaIzq(''; ' '; 10000000))", "10.000.000"},
        {"beyond the length limit", "TxRellenaDer('a'; ' '; 10000001)", "error 2: Texto demasiado largo (máximo 10.000.000 caracteres)"},
        {"huge width", "TxRellenaIzq('a'; ' '; 1e15)", "error 2: Texto demasiado largo (máximo 10.000.000 caracteres)"},
        {"two arguments", "TxRellenaDer('a'; ' ')", "error 14: Número erróneo de argumentos: se esperaba 3, se encontró 2"},
        {"width as text", "TxRellenaIzq('a'; ' '; '5')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
    });
}

TEST(TextBuiltins, Replacing)
{
    // Matches are taken left to right and do not overlap. In 'aaaaa' with 'aa', the matches start
    // at 1 and 3, and the final 'a' stays, giving "bba". An empty old text matches nothing.
    // Doubling 10,000,000 characters fails on the limit, while shrinking a long text does not.
    RunCases({
        {"every occurrence", "TxReemplaza('a-b-c'; '-'; '+')", "a+b+c"},
        {"occurrences do not overlap", "TxReemplaza('aaaaa'; 'aa'; 'b')", "bba"},
        {"case-sensitive", "TxReemplaza('Aa'; 'a'; 'x')", "Ax"},
        {"by nothing", "TxReemplaza('abc'; 'b'; '')", "ac"},
        {"empty old text replaces nothing", "TxReemplaza('abc'; ''; 'x')", "abc"},
        {"growth beyond the length limit",
         "t = TxReplica('a'; 10000000); TxReemplaza(t; 'a'; 'aa')", "error 2: Texto demasiado largo (máximo 10.000.000 caracteres)"},
        {"shrinking a long text", "t = TxReplica('ab'; 5000000); TxTamaño(TxReemplaza(t; 'b'; ''))", "5.000.000"},
        {"two arguments", "TxReemplaza('a'; 'b')", "error 14: Número erróneo de argumentos: se esperaba 3, se encontró 2"},
        {"old as number", "TxReemplaza('a'; 1; 'b')", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

TEST(TextBuiltins, CharacterTranslation)
{
    // Each character of the source set maps to the character at the same place in the target. A
    // one-character target replaces every source character. A longer target that is still shorter
    // than the source deletes the source characters past its end, so 'abcd' with 'abc' and 'XY'
    // becomes "XYd". An empty target deletes them all.
    RunCases({
        {"position by position", "TxSustituye('abcabc'; 'ab'; 'xy')", "xycxyc"},
        {"one replacement for all", "TxSustituye('a,b;c'; ',;'; ' ')", "a b c"},
        {"shorter target deletes the rest", "TxSustituye('abcd'; 'abc'; 'XY')", "XYd"},
        {"empty target deletes", "TxSustituye('a.b.c'; '.'; '')", "abc"},
        {"empty source changes nothing", "TxSustituye('abc'; ''; 'x')", "abc"},
        {"case-sensitive", "TxSustituye('aA'; 'a'; 'x')", "xA"},
        {"one argument", "TxSustituye('a')", "error 14: Número erróneo de argumentos: se esperaba 3, se encontró 1"},
        {"target as logical", "TxSustituye('a'; 'a'; cierto)", "error 10: Error de tipo: se esperaba un texto, se encontró un valor lógico"},
    });
}

TEST(TextBuiltins, Trimming)
{
    // Without a second argument, trimming removes blanks and control characters such as tab, CR
    // and LF from the ends. With a second argument, only the characters in that set are removed,
    // so blanks then stay. An empty set removes nothing.
    RunCases({
        {"blanks at both ends", "'<' + TxLimpia('  a b  ') + '>'", "<a b>"},
        {"control characters too", "'<' + TxLimpia(Escape(9; 13; 10) + ' x ' + Intro) + '>'", "<x>"},
        {"left end", "'<' + TxLimpiaIzq('  a  ') + '>'", "<a  >"},
        {"right end", "'<' + TxLimpiaDer('  a  ') + '>'", "<  a>"},
        {"given characters", "TxLimpia('-.a-b.-'; '.-')", "a-b"},
        {"given characters on the left", "TxLimpiaIzq('0012'; '0')", "12"},
        {"given characters on the right", "TxLimpiaDer('x;;'; ';')", "x"},
        {"given characters leave blanks", "'<' + TxLimpia(' a '; 'a') + '>'", "< a >"},
        {"empty set removes nothing", "'<' + TxLimpia('  a  '; '') + '>'", "<  a  >"},
        {"everything removed", "'<' + TxLimpiaDer('aaa'; 'a') + '>'", "<>"},
        {"three arguments", "TxLimpia('a'; 'b'; 'c')", "error 14: Número erróneo de argumentos: se esperaba 1 ó 2, se encontró 3"},
        {"set as number", "TxLimpiaIzq('a'; 1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"text as number", "TxLimpiaDer(1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

TEST(TextBuiltins, Position)
{
    // Positions start at 1 and 0 means not found. The search is case-sensitive, and an empty
    // search text gives 0, not 1.
    RunCases({
        {"first occurrence", "TxPosicion('abcabc'; 'ca')", "3"},
        {"at the start", "TxPosicion('abc'; 'a')", "1"},
        {"absent", "TxPosicion('abc'; 'x')", "0"},
        {"case-sensitive", "TxPosicion('ABC'; 'b')", "0"},
        {"longer than the text", "TxPosicion('abc'; 'abcd')", "0"},
        {"empty text is not looked for", "TxPosicion('abc'; '')", "0"},
        {"one argument", "TxPosicion('abc')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"sub as number", "TxPosicion('abc'; 1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

TEST(TextBuiltins, LeftAndRight)
{
    // Counts round half to even, so 2,5 becomes 2 and 3,5 becomes 4. Counts past the length, up to
    // 1e15, give the whole text. Zero or negative counts give an empty text.
    RunCases({
        {"count rounds to even", "TxIzquierda('abcdef'; 2,5)", "ab"},
        {"odd half rounds up", "TxIzquierda('abcdef'; 3,5)", "abcd"},
        {"left beyond the end", "TxIzquierda('abc'; 10)", "abc"},
        {"left of zero", "'<' + TxIzquierda('abc'; 0) + '>'", "<>"},
        {"left of a negative count", "'<' + TxIzquierda('abc'; -2) + '>'", "<>"},
        {"right", "TxDerecha('abcdef'; 2)", "ef"},
        {"right beyond the start", "TxDerecha('abc'; 10)", "abc"},
        {"right of a huge count", "TxDerecha('abc'; 1e15)", "abc"},
        {"right of a negative count", "'<' + TxDerecha('abc'; -1) + '>'", "<>"},
        {"left with one argument", "TxIzquierda('abc')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"right with a text count", "TxDerecha('abc'; '1')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
    });
}

TEST(TextBuiltins, Ranges)
{
    // Positions are 1-based and inclusive, and a negative position counts from the end, with -1
    // the last character. So in 'abcdef', 2 to -2 covers positions 2 to 5, "bcde". A start of 0 or
    // before the text is clipped to the first character, an end past the text is clipped to the
    // last, and a start after the end gives an empty text.
    RunCases({
        {"from to", "TxDesdeHasta('abcdef'; 2; 4)", "bcd"},
        {"both from the end", "TxDesdeHasta('abcdef'; -3; -1)", "def"},
        {"mixed", "TxDesdeHasta('abcdef'; 2; -2)", "bcde"},
        {"one character", "TxDesdeHasta('abcdef'; 3; 3)", "c"},
        {"reversed is empty", "'<' + TxDesdeHasta('abcdef'; 4; 2) + '>'", "<>"},
        {"zero start is the first", "TxDesdeHasta('abc'; 0; 2)", "ab"},
        {"end beyond the text", "TxDesdeHasta('abc'; 2; 99)", "bc"},
        {"start before the text from the end", "TxDesdeHasta('abc'; -10; 1)", "a"},
        {"wholly after the text", "'<' + TxDesdeHasta('abc'; 5; 9) + '>'", "<>"},
        {"wholly before the text", "'<' + TxDesdeHasta('abc'; -10; -5) + '>'", "<>"},
        {"empty text", "'<' + TxDesdeHasta(''; 1; -1) + '>'", "<>"},
        {"two arguments", "TxDesdeHasta('abc'; 1)", "error 14: Número erróneo de argumentos: se esperaba 3, se encontró 2"},
        {"end as text", "TxDesdeHasta('abc'; 1; '2')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
    });
}

TEST(TextBuiltins, Pieces)
{
    // TxTrozo takes a 1-based start and an optional count, defaulting to the rest of the text.
    // Positions before the text still use up the count: start 0 with count 2 covers positions 0
    // and 1, so only "a" comes back. A negative start with no count gives the whole text.
    RunCases({
        {"to the end", "TxTrozo('abcdef'; 3)", "cdef"},
        {"count from", "TxTrozo('abcdef'; 2; 3)", "bcd"},
        {"count beyond the end", "TxTrozo('abc'; 2; 99)", "bc"},
        {"huge count", "TxTrozo('abc'; 2; 1e15)", "bc"},
        {"start after the end", "'<' + TxTrozo('abc'; 9) + '>'", "<>"},
        {"zero count", "'<' + TxTrozo('abc'; 2; 0) + '>'", "<>"},
        {"negative count", "'<' + TxTrozo('abc'; 2; -1) + '>'", "<>"},
        {"start before the text keeps only existing characters", "TxTrozo('abc'; 0; 2)", "a"},
        {"negative start to the end", "TxTrozo('abc'; -1)", "abc"},
        {"one argument", "TxTrozo('abc')", "error 14: Número erróneo de argumentos: se esperaba 2 ó 3, se encontró 1"},
        {"count as text", "TxTrozo('abc'; 1; 'x')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"start as text", "TxTrozo('abc'; '1')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
    });
}

TEST(TextBuiltins, Deleting)
{
    // TxBorra removes the span TxTrozo would return and keeps the rest. Start 2 with count 3 in
    // 'abcdef' removes "bcd", leaving "aef", and start 0 with count 2 removes only "a". A start
    // past the end, or a count of zero or less, removes nothing.
    RunCases({
        {"to the end", "TxBorra('abcdef'; 3)", "ab"},
        {"count from", "TxBorra('abcdef'; 2; 3)", "aef"},
        {"count beyond the end", "TxBorra('abc'; 2; 99)", "a"},
        {"huge count", "'<' + TxBorra('abc'; 1; 1e15) + '>'", "<>"},
        {"start after the end", "TxBorra('abc'; 9; 1)", "abc"},
        {"zero count", "TxBorra('abc'; 2; 0)", "abc"},
        {"negative count", "TxBorra('abc'; 2; -3)", "abc"},
        {"start before the text removes only existing characters", "TxBorra('abc'; 0; 2)", "bc"},
        {"everything", "'<' + TxBorra('abc'; 1) + '>'", "<>"},
        {"four arguments", "TxBorra('abc'; 1; 1; 1)", "error 14: Número erróneo de argumentos: se esperaba 2 ó 3, se encontró 4"},
        {"text as number", "TxBorra(1; 1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

TEST(TextBuiltins, Repeating)
{
    // The count rounds half to even, so 2,5 becomes 2. Zero or negative counts give an empty text,
    // and an empty text stays empty even for 1e15 copies. 'abcde' times 2,000,000 is exactly
    // 10,000,000 characters and passes, while 'ab' times 5,000,001 is 10,000,002 and fails.
    RunCases({
        {"times", "TxReplica('ab'; 3)", "ababab"},
        {"count rounds to even", "TxReplica('ab'; 2,5)", "abab"},
        {"zero times", "'<' + TxReplica('ab'; 0) + '>'", "<>"},
        {"negative times", "'<' + TxReplica('ab'; -2) + '>'", "<>"},
        {"empty text any number of times", "'<' + TxReplica(''; 1e15) + '>'", "<>"},
        {"up to the length limit", "TxTamaño(TxReplica('abcde'; 2000000))", "10.000.000"},
        {"beyond the length limit", "TxReplica('ab'; 5000001)", "error 2: Texto demasiado largo (máximo 10.000.000 caracteres)"},
        {"huge count", "TxReplica('ab'; 1e15)", "error 2: Texto demasiado largo (máximo 10.000.000 caracteres)"},
        {"one argument", "TxReplica('ab')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"count as text", "TxReplica('ab'; '2')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
    });
}

TEST(TextBuiltins, Case)
{
    // Case changes cover accented letters, ñ and ü. TxPrimeraMayuscula upper-cases only the first
    // character and lowers all the others. A leading blank stays a blank, so " ABC" becomes "
    // abc".
    RunCases({
        {"upper with Spanish letters", "TxMayusculas('año ñu éxito')", "AÑO ÑU ÉXITO"},
        {"lower with Spanish letters", "TxMinusculas('ÁRBOL Ñ Ü')", "árbol ñ ü"},
        {"first upper lowers the rest", "TxPrimeraMayuscula('hOLA mUNDO')", "Hola mundo"},
        {"first upper of an accented letter", "TxPrimeraMayuscula('ñANDÚ')", "Ñandú"},
        {"first upper of a blank text", "'<' + TxPrimeraMayuscula('   ') + '>'", "<   >"},
        {"first upper of an empty text", "'<' + TxPrimeraMayuscula('') + '>'", "<>"},
        {"first upper after a blank", "TxPrimeraMayuscula(' ABC')", " abc"},
        {"upper with two arguments", "TxMayusculas('a'; 'b')", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"lower of a number", "TxMinusculas(1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"first upper of a list", "TxPrimeraMayuscula(#('a'))", "error 10: Error de tipo: se esperaba un texto, se encontró una lista"},
    });
}

TEST(TextBuiltins, Tests)
{
    // TxEsNumero accepts digits with '.' as the thousands separator, ',' as the decimal mark and
    // blanks around them. It rejects a sign, an empty text and separators alone. TxEstaVacio
    // treats blanks as empty but not a tab. CIFValido gives falso for a wrong control letter and
    // for an empty text.
    RunCases({
        {"number with thousands and decimals", "TxEsNumero('1.234,5')", "cierto"},
        {"blanks around", "TxEsNumero(' 12 ')", "cierto"},
        {"a sign is not numeric", "TxEsNumero('-5')", "falso"},
        {"empty", "TxEsNumero('')", "falso"},
        {"only thousands separators", "TxEsNumero('...')", "falso"},
        {"letters", "TxEsNumero('12a')", "falso"},
        {"numeric of a number", "TxEsNumero(12)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"empty is empty", "TxEstaVacio('')", "cierto"},
        {"blanks are empty", "TxEstaVacio('   ')", "cierto"},
        {"a letter is not", "TxEstaVacio(' a ')", "falso"},
        {"a tab is not a blank", "TxEstaVacio(Escape(9))", "falso"},
        {"empty without argument", "TxEstaVacio", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"valid personal number", "CIFValido('12345678Z')", "cierto"},
        {"valid organisation", "CIFValido('B12345674')", "cierto"},
        {"wrong control letter", "CIFValido('12345678A')", "falso"},
        {"empty identifier", "CIFValido('')", "falso"},
        {"identifier as number", "CIFValido(12345678)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

TEST(TextBuiltins, Words)
{
    // TxCuantasPalabras and TxPalabra use only the first separator character and ignore separators
    // at both ends of the text. Inside the text, two adjacent separators delimit an empty word, so
    // '  a  b ' holds "a", "" and "b". Words are numbered from 0, the index rounds half to even,
    // and an empty separator makes the whole text one word. TxRestoPalabras returns what follows
    // the word and one separator in that trimmed view, empty words included, so 'a;;b;c;' after
    // word 0 gives ";b;c".
    RunCases({
        {"doubled separator delimits an empty word", "TxCuantasPalabras('  a  b '; ' ')", "3"},
        {"separated list", "TxCuantasPalabras('a;b;c'; ';')", "3"},
        {"empty text has none", "TxCuantasPalabras(''; ' ')", "0"},
        {"only separators have none", "TxCuantasPalabras('   '; ' ')", "0"},
        {"first separator character only", "TxCuantasPalabras('a,b;c'; ',;')", "2"},
        {"empty separator: one word", "TxCuantasPalabras('a b'; '')", "1"},
        {"empty separator and text: none", "TxCuantasPalabras(''; '')", "0"},
        {"count with one argument", "TxCuantasPalabras('a')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"count with a number separator", "TxCuantasPalabras('a'; 1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},

        {"first word", "TxPalabra('uno dos tres'; ' '; 0)", "uno"},
        {"last word", "TxPalabra('uno dos tres'; ' '; 2)", "tres"},
        {"leading separators ignored", "TxPalabra('  a  b '; ' '; 0)", "a"},
        {"empty word", "'<' + TxPalabra('  a  b '; ' '; 1) + '>'", "<>"},
        {"index rounds to even", "TxPalabra('uno dos'; ' '; 0,5)", "uno"},
        {"empty separator: the whole text", "TxPalabra('a b'; ''; 0)", "a b"},
        {"word with a text index", "TxPalabra('a'; ' '; '0')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"word with two arguments", "TxPalabra('a'; ' ')", "error 14: Número erróneo de argumentos: se esperaba 3, se encontró 2"},

        {"rest after the first", "TxRestoPalabras('uno dos tres'; ' '; 0)", "dos tres"},
        {"rest after the second", "TxRestoPalabras('uno dos tres'; ' '; 1)", "tres"},
        {"rest after the last", "'<' + TxRestoPalabras('uno dos tres'; ' '; 2) + '>'", "<>"},
        {"rest beyond the last", "'<' + TxRestoPalabras('uno dos tres'; ' '; 3) + '>'", "<>"},
        {"rest of a negative index", "'<' + TxRestoPalabras('uno dos'; ' '; -1) + '>'", "<>"},
        {"rest keeps empty words", "TxRestoPalabras('a;;b;c;'; ';'; 0)", ";b;c"},
        {"rest with an empty separator", "'<' + TxRestoPalabras('a b'; ''; 0) + '>'", "<>"},
        {"rest with a list", "TxRestoPalabras(#(); ' '; 0)", "error 10: Error de tipo: se esperaba un texto, se encontró una lista"},
        {"rest with four arguments", "TxRestoPalabras('a'; ' '; 0; 1)", "error 14: Número erróneo de argumentos: se esperaba 3, se encontró 4"},
    });
}

// The word that is not there leaves the evaluation as the framework's own
// error, not as an evaluation error.
TEST(TextBuiltins, MissingWordRaisesTheFrameworkError)
{
    // Each index falls outside the words of its text. The index is past the last word, or
    // negative, or the text has no words at all. Trailing separators in 'a;b;;' are trimmed, so
    // word 2 is missing there too.
    for (const char* script : {
             "TxPalabra('uno dos tres'; ' '; 3)",
             "TxPalabra('uno dos tres'; ' '; -1)",
             "TxPalabra(''; ' '; 0)",
             "TxPalabra('   '; ' '; 0)",
             "TxPalabra('a b'; ''; 1)",
             "TxPalabra(''; ''; 0)",
             "TxPalabra('a;b;;'; ';'; 2)",
         }) {
        // A new evaluator per script, so ErrorCode reflects only this evaluation.
        TEvaluator evaluator;
        TEvalValue value;
        try {
            evaluator.Evaluate(QString::fromUtf8(script), 0, value);
            // ADD_FAILURE records the missing exception and lets the loop go on to the next
            // script.
            ADD_FAILURE() << "no exception: " << script;
        } catch (const EVlException& error) {
            // The generic message together with an error code still at 0 shows the failure did not
            // pass through the evaluator's own error reporting.
            EXPECT_EQ(error.Message(), QStringLiteral("Error")) << script;
            EXPECT_EQ(evaluator.ErrorCode(), 0) << script;
        }
    }
}

TEST(TextBuiltins, PackingLists)
{
    // TxEmpaqueta joins the display texts of the items, so a number shows with its decimal comma
    // and a nested list in its "#(...)" form. The joined length obeys the limit: two items of
    // 6,000,000 characters plus the separator make 12,000,001. TxDesempaqueta splits at whole
    // occurrences of the separator, left to right, so 'a--b---c' split at '--' gives "a", "b" and
    // "-c". Separators at the ends give empty pieces, and an empty separator or empty text gives a
    // single item.
    RunCases({
        {"display texts joined", "TxEmpaqueta(#(1; 'x'; cierto; 2,5); ', ')", "1, x, cierto, 2,5"},
        {"empty list", "'<' + TxEmpaqueta(#(); ';') + '>'", "<>"},
        {"empty separator", "TxEmpaqueta(#('a'; 'b'); '')", "ab"},
        {"nested list", "TxEmpaqueta(#(#(1; 2); 'z'); '|')", "#(1;2)|z"},
        {"pack a text", "TxEmpaqueta('a'; ';')", "error 10: Error de tipo: se esperaba una lista, se encontró un texto"},
        {"pack with one argument", "TxEmpaqueta(#())", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"joined beyond the length limit",
         "t = TxReplica('a'; 6000000); TxEmpaqueta(#(t; t); ';')", "error 2: Texto demasiado largo (máximo 10.000.000 caracteres)"},

        {"pieces between separators", "TxDesempaqueta('a;b;;c'; ';')", "#(a;b;;c)"},
        {"separator of several characters", "TxDesempaqueta('a--b---c'; '--')", "#(a;b;-c)"},
        {"separators at the ends give empty pieces", "TxDesempaqueta(';a;'; ';')", "#(;a;)"},
        {"no separator: one item", "l = TxDesempaqueta('a b'; ';'); '<' + l[1] + '>'", "<a b>"},
        {"empty separator: the whole text", "l = TxDesempaqueta('a;b'; ''); '<' + l[1] + '>'", "<a;b>"},
        {"empty text: one empty item", "l = TxDesempaqueta(''; ';'); '<' + l[1] + '>'", "<>"},
        {"empty text: only one item", "l = TxDesempaqueta(''; ';'); l[2]", "error 2: Indice erróneo"},
        {"round trip", "TxEmpaqueta(TxDesempaqueta('x, y, z'; ', '); '+')", "x+y+z"},
        {"unpack a number", "TxDesempaqueta(1; ';')", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"unpack with three arguments", "TxDesempaqueta('a'; ';'; 1)", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 3"},
    });
}

TEST(TextBuiltins, CharactersAndCodes)
{
    // Intro is CR followed by LF. Escape joins codes and texts; numbers are always taken as codes,
    // rounding half to even, so 65,5 and 66,5 both give 66, and 2,5 in the mixed case gives code
    // 2. Logical values add their display text and nada adds nothing. Codes below 0, above 1114111
    // or in the surrogate range are refused. A code above 65535 takes two UTF-16 units, so 65535
    // and 65536 together have length 3.
    RunCases({
        {"intro is CR LF", "Intro == Escape(13; 10)", "cierto"},
        {"intro length", "TxTamaño(Intro)", "2"},
        {"intro takes nothing", "Intro(1)", "error 14: Número erróneo de argumentos: se esperaba 0, se encontró 1"},
        {"codes and texts", "Escape(72; 'ola'; 33)", "Hola!"},
        {"code rounds to even", "Escape(65,5; 66,5)", "BB"},
        {"other values as display text", "Escape('x'; cierto; 2,5; nada)", "xcierto\x02"},
        {"no values", "'<' + Escape + '>'", "<>"},
        {"negative code", "Escape(65; -1)", "error 2: Código de carácter erróneo: -1"},
        {"code beyond the characters", "Escape(1114112)", "error 2: Código de carácter erróneo: 1114112"},
        {"a surrogate is no character", "Escape(55296)", "error 2: Código de carácter erróneo: 55296"},
        {"codes beyond 65535 take two units", "TxTamaño(Escape(65535; 65536))", "3"},
        {"the old code page as Caracter reads it", "Escape(128) == Caracter(128)", "cierto"},
    });
}

TEST(TextBuiltins, RichTextAndBarcodes)
{
    // TxQuitaFormato turns rich text into plain text: escaped characters are decoded, and
    // paragraph marks become CR LF line breaks, with no break after the last one. Plain text
    // passes through unchanged. EnEAN returns a barcode text for a valid 13- or 8-digit code,
    // ignoring blanks around it. It returns an empty text for a wrong check digit or length, and
    // for a number, whose display text carries thousands separators.
    RunCases({
        {"rich text", R"(TxQuitaFormato("{\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Hola \'e1rbol\par Adi\u243?s\par}"))", "Hola árbol\r\nAdiós"},
        {"plain text unchanged", "TxQuitaFormato('hola')", "hola"},
        {"rich text of a number", "TxQuitaFormato(1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"EAN-13", "EnEAN('8412345678905')", "+!4B2DE5-ghijaf!"},
        {"EAN-13 with a wrong check digit", "'<' + EnEAN('8412345678900') + '>'", "<>"},
        {"too short", "'<' + EnEAN('1234') + '>'", "<>"},
        {"EAN-8", "EnEAN('96385074')", "!9638-fahe!"},
        {"EAN-8 with a wrong check digit", "'<' + EnEAN('96385070') + '>'", "<>"},
        {"blanks around the code", "EnEAN(' 96385074 ')", "!9638-fahe!"},
        {"a number shows thousands separators, so it is no code", "'<' + EnEAN(96385074) + '>'", "<>"},
        {"EAN without argument", "EnEAN", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
    });
}

// Plain ASCII texts are upper-cased by a short way, the others by the full
// mapping, which may change the length; a text is never half of each.
TEST(TextBuiltins, UpperOfAsciiAndOtherTexts)
{
    // The ASCII cases check that letters are raised and that their neighbours '@', '[', '`', '{'
    // and '~' stay as they are. A non-ASCII character anywhere, including ß and the fi ligature,
    // sends the whole text through the full mapping, which can lengthen it: "straße" becomes
    // "STRASSE". Code zero inside a text stays and does not end it, and the source variable keeps
    // its value.
    RunCases({
        {"empty", "'<' + TxMayusculas('') + '>'", "<>"},
        {"already upper", "TxMayusculas('ABC-123')", "ABC-123"},
        {"every ASCII letter", "TxMayusculas('abcdefghijklmnopqrstuvwxyz')", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"characters beside the letters stay", "TxMayusculas('@[`{~a')", "@[`{~A"},
        {"lower letters after upper ones", "TxMayusculas('ABc')", "ABC"},
        {"a letter beyond ASCII at the end", "TxMayusculas('abcñ')", "ABCÑ"},
        {"a letter beyond ASCII first", "TxMayusculas('ñabc')", "ÑABC"},
        {"sharp s doubles after ASCII letters", "TxMayusculas('straße')", "STRASSE"},
        {"a ligature after ASCII letters", "TxMayusculas('a\uFB01n')", "AFIN"},
        {"control characters stay", "TxMayusculas(Escape(9; 97; 0; 98)) == Escape(9; 65; 0; 66)", "cierto"},
        {"the source text is left as it was", "t = 'abc'; u = TxMayusculas(t); t + u", "abcABC"},
    });
}

// Replacing counts the matches before building the result: the result, its
// length and the length limit as the replacements go, from the left.
TEST(TextBuiltins, ReplacingPlaces)
{
    // The over-limit cases start from 10,000,002 characters. With no match the text comes back
    // whole. Replacing 'b' by 'c' keeps the length and fails. Removing 'bb' drops the length to
    // exactly 10,000,000 and passes. Removing single 'b's fails at 10,000,001 after the first
    // match, although the final length would be 10,000,000. 'a-' times 2,500,000 holds 2,500,000
    // dashes; turning each into three adds 5,000,000 to reach exactly 10,000,000, and one more
    // dash reaches 10,000,003. 'a-b' with '--' shows a result that is not searched again.
    RunCases({
        {"at both ends", "TxReemplaza('-a-b-'; '-'; '+')", "+a+b+"},
        {"the whole text", "TxReemplaza('-'; '-'; 'xyz')", "xyz"},
        {"adjacent matches", "TxReemplaza('a--b'; '-'; '<>')", "a<><>b"},
        {"every character by nothing", "'<' + TxReemplaza('aaa'; 'a'; '') + '>'", "<>"},
        {"no match", "TxReemplaza('abc'; 'x'; 'yy')", "abc"},
        {"old text longer than the text", "TxReemplaza('ab'; 'abc'; 'x')", "ab"},
        {"old text of several characters at both ends", "TxReemplaza('abXab'; 'ab'; '1')", "1X1"},
        {"a partial match before a whole one", "TxReemplaza('aab'; 'ab'; '-')", "a-"},
        {"new text of several characters", "TxReemplaza('a.b.c'; '.'; ' y ')", "a y b y c"},
        {"characters beyond ASCII", "TxReemplaza('año-ñu'; 'ñ'; 'Ñ')", "aÑo-Ñu"},
        {"the new text holds the old one", "TxReemplaza('a-b'; '-'; '--')", "a--b"},
        {"the source text is left as it was", "t = 'a-b'; u = TxReemplaza(t; '-'; '+'); t + u", "a-ba+b"},
        {"a text over the limit without a match",
         "t = TxReplica('a'; 10000000) + 'bb'; TxTamaño(TxReemplaza(t; 'x'; 'yy'))", "10.000.002"},
        {"a text over the limit, same length",
         "t = TxReplica('a'; 10000000) + 'bb'; TxReemplaza(t; 'b'; 'c')", "error 2: Texto demasiado largo (máximo 10.000.000 caracteres)"},
        {"a text over the limit, shrunk at the first match below it",
         "t = TxReplica('a'; 10000000) + 'bb'; TxTamaño(TxReemplaza(t; 'bb'; ''))", "10.000.000"},
        {"a text over the limit, still over it after the first match",
         "t = TxReplica('a'; 10000000) + 'bb'; TxReemplaza(t; 'b'; '')", "error 2: Texto demasiado largo (máximo 10.000.000 caracteres)"},
        {"growth up to the limit", "t = TxReplica('a-'; 2500000); TxTamaño(TxReemplaza(t; '-'; '---'))", "10.000.000"},
        {"growth one beyond the limit",
         "t = TxReplica('a-'; 2500000) + '-'; TxReemplaza(t; '-'; '---')", "error 2: Texto demasiado largo (máximo 10.000.000 caracteres)"},
    });
}

TEST(TextBuiltins, PaddingAndCodes)
{
    // Padding an empty text fills the whole width, and the fill may be a non-ASCII letter.
    // Escape(127,5) rounds half to even to 128, the first code taken from the old code page, shown
    // as €, and -0,4 rounds to 0. Code zero is an ordinary character that counts toward the
    // length.
    RunCases({
        {"left pad of an empty text", "TxRellenaIzq(''; '*'; 3)", "***"},
        {"right pad of an empty text", "TxRellenaDer(''; '*'; 3)", "***"},
        {"pad with a letter beyond ASCII", "TxRellenaIzq('año'; 'ñ'; 5)", "ññaño"},
        {"right pad by one", "TxRellenaDer('ab'; '.'; 3)", "ab."},
        {"left pad to the same width", "TxRellenaIzq('ab'; '.'; 2)", "ab"},
        {"the source text is left as it was", "t = 'ab'; u = TxRellenaIzq(t; '.'; 4); t + u", "ab..ab"},
        {"code zero", "TxTamaño(Escape(0; 0))", "2"},
        {"code zero is no end", "Escape(0; 65) == Escape(0) + 'A'", "cierto"},
        {"the last ASCII code", "Escape(126; 127) == '~' + Escape(127)", "cierto"},
        {"the first code past ASCII", "Escape(127,5)", "€"},
        {"a code that rounds to zero", "Escape(-0,4; 66) == Escape(0) + 'B'", "cierto"},
        {"codes above ASCII in the old code page", "Escape(128; 159; 160; 233; 255)", "€Ÿ\u00a0éÿ"},
    });
}

// Words are read from a view of the text without separators at its ends;
// the word and the count must not depend on where the view starts.
TEST(TextBuiltins, WordsOfTrimmedTexts)
{
    // Trimming the separators off the ends must not shift the word index or the count. ';;abc;'
    // has word 0 "abc", ';a;;b' has an empty word 1, and ';a;;b;' counts three words. A separator
    // beyond ASCII behaves the same: 'uñoñdos' split at ñ has word 1 "o", and 'ñañbñ' counts two
    // words.
    RunCases({
        {"the whole text is the word", "TxPalabra('abc'; ' '; 0)", "abc"},
        {"the only word between separators", "TxPalabra(';;abc;'; ';'; 0)", "abc"},
        {"the last word before separators", "TxPalabra('a;bc;;'; ';'; 1)", "bc"},
        {"an empty word after leading separators", "'<' + TxPalabra(';a;;b'; ';'; 1) + '>'", "<>"},
        {"a separator beyond ASCII", "TxPalabra('uñoñdos'; 'ñ'; 1)", "o"},
        {"count after trimming", "TxCuantasPalabras(';a;;b;'; ';')", "3"},
        {"count with a separator beyond ASCII", "TxCuantasPalabras('ñañbñ'; 'ñ')", "2"},
        {"one word", "TxCuantasPalabras('abc'; ';')", "1"},
    });
}

} // namespace
