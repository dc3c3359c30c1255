/*
 * Drives the script evaluator end to end and checks each outcome as either the displayed value or
 * "error <code>: <message>". The table-driven cases fed to RunCases cover arithmetic, math faults,
 * strict typing, logic, variables, collections, blocks, control flow and tokenizing. Direct
 * TEvaluator tests cover parsing modes, host callbacks and error positions, plus state kept
 * between runs, the global error window and nested runs. The closing tests check the argument and
 * type helpers, the sorted keyword table and the token symbols.
 */
#include "evaluator/core/Keywords.h"
#include "evaluator/core/Parser.h"
#include "evaluator/core/Tokenizer.h"
#include "tests/common/EvalTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(Script, Arithmetic)
{
    // Each case is a name, a script and the expected text. Numbers display with a comma decimal
    // mark, dot grouping ("1,5e3" shows "1.500") and at most five decimals. Modulo rounds its
    // operands first, so "7,5 modulo 3" is 8 modulo 3 = 2.
    RunCases({
        {"product binds tighter", "2 + 3 * 4", "14"},
        {"unary minus", "-2 * 3", "-6"},
        {"modulo by a negative", "7 modulo -3", "1"},
        {"modulo of a negative", "-7 modulo 3", "1"},
        {"modulo rounds its operands", "7,5 modulo 3", "2"},
        {"decimal mark is the comma", "1,5 + 1", "2,5"},
        {"exponent", "1,5e3", "1.500"},
        {"display keeps five decimals", "2/3", "0,66667"},
        {"tolerance in equality", "0,1 + 0,2 == 0,3", "cierto"},
        {"tolerance in ordering", "1 > 1,0000001", "falso"},
        {"text concatenation", "'ab' + \"cd\"", "abcd"},
        {"nothing plus nothing", "nada + nada", ""},
        {"unary plus", "+5", "5"},
        {"parentheses", "(2 + 3) * 4", "20"},
    });
}

TEST(Script, MathFaultsAreErrors)
{
    // A computed overflow is code 16, but a literal out of range fails while tokenizing as code 5.
    // "0 / 0" is code 19, not the division-by-zero code 15. "5 modulo 0,2" is code 15 because 0,2
    // rounds to a zero divisor.
    RunCases({
        {"division by zero", "1 / 0", "error 15: División por cero"},
        {"zero over zero", "0 / 0", "error 19: Error matemático"},
        {"modulo by zero", "5 modulo 0,2", "error 15: División por cero"},
        {"overflow", "1e308 * 10", "error 16: Número demasiado grande"},
        {"overflow in a sum", "1,7e308 + 1,7e308", "error 16: Número demasiado grande"},
        {"underflow to zero", "1e-300 * 1e-300", "error 17: Pérdida de precisión"},
        {"a literal too large", "1e999", "error 5: Número erróneo"},
    });
}

TEST(Script, TypesAreNeverConverted)
{
    // No operator converts between types: mixed operands raise code 10 naming the expected and the
    // found type. Comparing a value with itself is not short-circuited, so a date or block inside
    // a list or record raises the same type error as comparing them directly.
    RunCases({
        {"plus needs equal types", "1 + 'a'", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"plus on logical values", "cierto + cierto", "error 10: Error de tipo, se encontró un valor lógico"},
        {"minus on texts", "'a' - 'b'", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"product on texts", "2 * 'a'", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"negating a text", "-'a'", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"no on a number", "no 1", "error 10: Error de tipo: se esperaba un valor lógico, se encontró un número"},
        {"o on a number", "cierto o 1", "error 10: Error de tipo: se esperaba un valor lógico, se encontró un número"},
        {"comparing lists item by item", "#(1; 'a') == #(1; 'A')", "cierto"},
        {"lists of different length", "#(1) == #(1; 2)", "falso"},
        {"list items of different types", "#(1) == #('1')", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"a list compared with itself compares its items", "l = #(|01/01/2024|); l == l", "error 10: Error de tipo: no se acepta una fecha"},
        {"a record compared with itself compares its fields", "r = #[a: {1}]; r <> r", "error 10: Error de tipo: no se acepta un bloque"},
        {"a list equal to itself", "l = #(1; 'a'; #[b: nada]); l == l", "cierto"},
        {"dates cannot be ordered", "|01/01/2024| < |02/01/2024|", "error 10: Error de tipo: no se acepta una fecha"},
        {"not-equal is the negation", "nada <> nada", "falso"},
    });
}

TEST(Script, Logic)
{
    // Comparisons do not chain: a second comparison at the same level is a syntax error unless the
    // first one is parenthesised.
    RunCases({
        {"y binds tighter than o", "cierto o falso y falso", "cierto"},
        {"no", "no falso", "cierto"},
        {"one comparison per level", "1 == 1 == cierto", "error 4: Error de sintaxis: '==' inesperado"},
        {"comparison in parentheses", "(1 == 1) == cierto", "cierto"},
        {"comparisons", "#(1 < 2; 2 <= 2; 3 >= 4; 'b' > 'A'; 1 <> 2)", "#(cierto;cierto;falso;cierto;cierto)"},
    });
}

TEST(Script, VariablesAndAssignment)
{
    // Inside parentheses "=" is not an assignment. A missing left variable fails first with code
    // 11, and an existing one makes "=" a syntax error. Names fold case and acute accents but keep
    // the ñ, so "Año" and "ano" differ.
    RunCases({
        {"assignment chains to the right", "a = b = 3; a + b", "6"},
        {"assignment in parentheses, missing", "(a = 3)", "error 11: Variable no existe: a"},
        {"assignment in parentheses, existing", "a = 1; (a = 3)", "error 3: Error de sintaxis: se esperaba ')', se encontró '='"},
        {"text left side names the variable", "'x' + '1' = 5; x1", "5"},
        {"names ignore case and acute accents", "Número = 1; NUMERO + numero", "2"},
        {"the tilde of ñ counts", "Año = 1; ano", "error 11: Variable no existe: ano"},
        {"assigning to a number", "5 = 3", "error 10: Error de tipo: se esperaba una variable, se encontró un número"},
        {"empty statements", ";;1;;", "1"},
        {"empty script", "", ""},
        {"value of the last statement", "a = 1; a + 1", "2"},
        {"lists are shared", "a = #(1); b = a; b[1] = 5; a", "#(5)"},
        {"list item assignment", "l = #(1; 2); l[2] = 7; l", "#(1;7)"},
        {"record field assignment", "r = #[a: #[b: 1]]; r.a.b = 5; r", "#[a: #[b: 5]]"},
        {"reference to a variable", "x = 5; &x", "Variable 'x'"},
        {"reference to a new variable", "&'z'; z", ""},
        {"reference keeps its variable", "x = 1; r = &x; x = 2; @r", "2"},
        {"at on a text names a variable", "x = 3; @'x'", "3"},
        {"at on a missing name", "@'zz'", "error 11: Variable no existe: zz"},
        {"assignment through a reference", "x = 1; r = &x; @'r'", "Variable 'x'"},
        {"reference to an item", "l = #(1); i = &l[1]; i", "1"},
        {"a variable added mid-loop moves the others", "b = 1; i = 0; s = 0; mientras {i < 2} haz {s = s + b; si i == 0 entonces {a = 10}; i = i + 1}; s", "2"},
        {"a field added after a read", "r = #[b: 1]; f = {r.b}; x = @f; r = #[a: 5; b: 2]; x + @f", "3"},
        {"reference to a number", "&5", "error 10: Error de tipo: se esperaba un texto o una variable o un item, se encontró un número"},
        {"appending keeps other holders of the text", "t = 'ab'; u = t; t = t + 'c'; u + '/' + t", "ab/abc"},
        {"appending a text to itself", "t = 'ab'; t = t + t; t", "abab"},
    });
}

TEST(Script, CollectionsAndIndexes)
{
    // Indexes start at 1, and a fractional or out-of-range index is code 2. Records display with
    // fields sorted by name, and keywords may be field names. Clona copies every nesting level.
    RunCases({
        {"empty list", "#()", "#()"},
        {"nested list", "#(1; #(2; 3))", "#(1;#(2;3))"},
        {"empty record", "#[]", "#[]"},
        {"record fields sorted", "#[b: 1; a: 2]", "#[a: 2 b: 1]"},
        {"keywords as field names", "r = #[si: 1]; r.si", "1"},
        {"text index", "'abc'[2]", "b"},
        {"text index past the end", "'abc'[4]", "error 2: Indice erróneo"},
        {"list index with a fraction", "#(1; 2)[1,5]", "error 2: Indice erróneo"},
        {"list index of a variable", "l = #(1; 2); l[2]", "2"},
        {"nested index", "l = #(#(1; 2)); l[1][2]", "2"},
        {"index on a number", "5[1]", "error 4: Error de sintaxis: '[' inesperado"},
        {"index must be a number", "'abc'['a']", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"field access", "r = #[a: #[b: 1]]; r.a.b", "1"},
        {"missing field", "r = #[a: 1]; r.c", "error 12: Campo no existe: c"},
        {"field of a list", "l = #(1); l.a", "error 10: Error de tipo: se esperaba un registro, se encontró una lista"},
        {"unclosed list", "#(1; 2", "error 3: Error de sintaxis: se esperaba ')', se encontró fin"},
        {"hash alone", "#1", "error 3: Error de sintaxis: se esperaba '(', se encontró número 1"},
        {"assignment shares a list", "a = #(1); b = a; b[1] = 2; a[1]", "2"},
        {"a deep copy is separate at every level", "a = #(#(1); 5); b = Clona(a); b[1][1] = 2; b[2] = 3; a", "#(#(1);5)"},
    });
}

TEST(Script, BlocksAndControl)
{
    // "params" holds the arguments of the last block call and stays set after it. Braces inside a
    // quoted text do not close a block.
    RunCases({
        {"a block is a value", "{1 + 2}", "{bloque}"},
        {"running a block", "@{1 + 2}", "3"},
        {"block with arguments", "@{params[1] * 2}(21)", "42"},
        {"arguments stay in params", "@{params[1] * 2}(21); params", "#(21)"},
        {"block in a variable", "f = {params[1] + params[2]}; @f(1; 2)", "3"},
        {"empty block gives nothing", "@{}", ""},
        {"nested braces", "@{@{@{5}}}", "5"},
        {"braces inside texts do not count", "@{'}'}", "}"},
        {"unclosed block", "{1", "error 3: Error de sintaxis: se esperaba '}', se encontró fin"},
        {"si chooses the first true branch", "si 1 > 2 entonces {'a'} sino si 2 > 1 entonces {'b'} sino {'c'}", "b"},
        {"si falls to sino", "si falso entonces {'a'} sino {'c'}", "c"},
        {"si without a branch gives nothing", "si falso entonces {'a'}", ""},
        {"si condition must be logical", "si 1 entonces {2}", "error 10: Error de tipo: se esperaba un valor lógico, se encontró un número"},
        {"si condition as a block", "si {1 < 2} entonces {'y'}", "y"},
        {"later conditions are read after a choice", "si cierto entonces {1} sino si &'w' entonces {2}; w", ""},
        {"later block conditions are not run after a choice", "x = 0; si cierto entonces {1} sino si {x = 9; cierto} entonces {2}; x", "0"},
        {"later conditions are checked before a choice", "si falso entonces {1} sino si 5 entonces {2}", "error 10: Error de tipo: se esperaba un valor lógico, se encontró un número"},
        {"si needs a block", "si cierto entonces 1", "error 3: Error de sintaxis: se esperaba '{', se encontró número 1"},
        {"si needs entonces", "si cierto {1}", "error 3: Error de sintaxis: se esperaba entonces, se encontró '{'"},
        {"mientras", "i = 0; s = 0; mientras {i < 4} haz {i = i + 1; s = s + i}; s", "10"},
        {"mientras gives nothing", "i = 0; mientras {i < 1} haz {i = i + 1}", ""},
        {"mientras condition must be logical", "mientras {1} haz {}", "error 10: Error de tipo: se esperaba un valor lógico, se encontró un número"},
        {"haz runs once at least", "i = 5; haz {i = i + 1} mientras {i < 3}; i", "6"},
        {"haz counts", "i = 0; haz {i = i + 1} mientras {i < 5}; i", "5"},
    });
}

TEST(Script, TokensAndSyntax)
{
    // A single "%" comment runs to the next "%" and "%%" runs to the line end. An unterminated
    // comment swallows the rest of the script. In texts, "$" escapes the next character, as "$t",
    // "$n", "$$" and "$'" show.
    RunCases({
        {"a character no rule covers", "2 ! 3", "error 4: Error de sintaxis: carácter '!' inesperado"},
        {"two numbers", "1 2", "error 4: Error de sintaxis: número 2 inesperado"},
        {"unexpected identifier after a value", "1 a", "error 4: Error de sintaxis: identificador 'a' inesperado"},
        {"unexpected text", "1 'x'", "error 4: Error de sintaxis: texto 'x' inesperado"},
        {"unexpected separator", "(1;", "error 3: Error de sintaxis: se esperaba ')', se encontró ';'"},
        {"line comment", "1 + %% comment\r\n 2", "3"},
        {"comment over lines", "1 + % a\r\nb % 2", "3"},
        {"unterminated comment runs to the end", "1 % 2", "1"},
        {"text escapes", "'a$tb$$c$'d'", "a\tb$c'd"},
        {"line break escape", "TxT = 'a$nb'; TxT == 'a' + \"$n\" + 'b'", "cierto"},
        {"unterminated text", "'abc", "error 6: Texto erróneo"},
        {"malformed exponent", "2e", "error 5: Número erróneo"},
        {"date literal", "|05/03/2024|", "05/03/2024"},
        {"time literal", "|12:30|", "12:30:00"},
        {"date and time literal", "|05/03/2024 10:30|", "05/03/2024 10:30:00"},
        {"impossible date", "|31/02/2024|", "error 7: Fecha errónea"},
        {"impossible time", "|25:00|", "error 8: Hora errónea"},
        {"unterminated date", "|05/03/2024", "error 7: Fecha errónea"},
        {"unterminated date with time", "|05/03/2024 1", "error 9: Fecha hora errónea"},
        {"date in a syntax message", "1 |05/03/2024|", "error 4: Error de sintaxis: fecha '05/03/2024' inesperado"},
        {"keyword in a syntax message", "1 entonces", "error 4: Error de sintaxis: entonces inesperado"},
        {"a constant with parentheses", "cierto()", "error 4: Error de sintaxis: ')' inesperado"},
        {"a constant with arguments", "cierto(1)", "error 14: Número erróneo de argumentos: se esperaba 0, se encontró 1"},
        {"built-in names ignore case and accents", "CIERTO == Cierto", "cierto"},
        {"type constants", "#(TNada; TLista; TTipo)", "#(nada;una lista;un tipo)"},
        {"a call without arguments is written bare", "Pi", "3,14159"},
        {"external value without a host", "[a]", "error 13: Función no disponible"},
        {"external value needs an item", "[]", "error 10: Error de tipo"},
        {"external value with a trailing separator", "[a;]", "error 10: Error de tipo"},
        {"unclosed external value", "[a", "error 3: Error de sintaxis: se esperaba ']', se encontró fin"},
    });
}

TEST(Script, ExtendedModeSwitchesTheDot)
{
    // Extended mode is on by default and reads the dot as field access.
    TEvaluator evaluator;
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("Cliente = #[Nombre: 'Ana']; Cliente.Nombre")), QStringLiteral("Ana"));
    evaluator.SetExtendedMode(false);
    // With extended mode off, the dot becomes part of the name, so this assigns a new variable
    // "Cliente.Nombre" rather than the field.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("Cliente.Nombre = 'Eva'; Cliente.Nombre")), QStringLiteral("Eva"));
    // The lower-case lookup finds it because variable names ignore case.
    EXPECT_NE(evaluator.FindVariable(QStringLiteral("cliente.nombre")), nullptr);
}

TEST(Script, ReducedModeReadsOneFactor)
{
    TEvaluator evaluator;
    // Reduced mode parses a single factor, so a bare "+" at the top level is unexpected, while
    // parentheses still allow a full expression inside.
    evaluator.SetReducedMode(true);
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("(1 + 2)")), QStringLiteral("3"));
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("1 + 2")), QStringLiteral("error 4: Error de sintaxis: '+' inesperado"));
}

TEST(Script, HostFunctionsAndExternalValues)
{
    TEvaluator evaluator;
    // The find callback decides which identifiers are host functions and gives each an id. "doble"
    // matches in any case, "Falla" only exactly, and anything else returns false.
    evaluator.SetOnFindFunction([](TEvaluator*, const QString& fn, int& id) {
        if (fn.compare(QStringLiteral("doble"), Qt::CaseInsensitive) == 0)
            id = 7;
        else if (fn == QStringLiteral("Falla"))
            id = 8;
        else
            return false;
        return true;
    });
    // A name the host recognises but cannot run yet, with no exec callback set, is code 13 "Evento
    // no asociado".
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("Doble(2)")), QStringLiteral("error 13: Evento no asociado"));
    QList<int> ids;
    evaluator.SetOnExecFunction([&](TEvaluator* sender, int id, const TEvalValueList& args) {
        ids << id;
        if (id == 8)
            throw EEvalEventError(QStringLiteral("Mal dato"), 2);
        // AsNumber raises the type error seen for "doble('a')" after the callback has already been
        // entered.
        return TEvalValue::FromNumber(sender->AsNumber(args.Get(0)) * 2);
    });
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("DOBLE(21)")), QStringLiteral("42"));
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("@{doble(params[1])}(4)")), QStringLiteral("8"));
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("doble('a')")), QStringLiteral("error 10: Error de tipo: se esperaba un número, se encontró un texto"));
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("1 + Falla")), QStringLiteral("error 2: Mal dato"));
    // Four calls in order: the direct call, the call inside the block, the failing "doble('a')"
    // and "Falla".
    EXPECT_EQ(ids, (QList<int>{7, 7, 7, 8}));
    // A field name after a dot is never looked up as a host function.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("r = #[doble: 1]; r.doble")), QStringLiteral("1"));

    QStringList seen;
    // The get-value callback receives the bracket contents as a list. Each item is rendered here
    // as its type constant and its text.
    evaluator.SetOnGetValue([&](TEvaluator*, const TEvalValueList& items) {
        QStringList parts;
        for (int i = 0; i < items.Count(); ++i)
            parts << TypeConstantName(items.Get(i).ValueType) + QLatin1Char('=') + ValueToText(items.Get(i));
        seen << parts.join(QLatin1Char(' '));
        return TEvalValue::FromText(QStringLiteral("ok"));
    });
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("x = 1; [x; nuevo * 'a' 2 + -] + '!'")), QStringLiteral("ok!"));
    // A known variable arrives as a reference and a number as a number. An unknown word and the
    // operator symbols arrive as texts rather than raising errors.
    EXPECT_EQ(seen.value(0), QStringLiteral("TVariable=Variable 'x' TTexto=nuevo TTexto=* TTexto=a TNumero=2 TTexto=+ TTexto=-"));
}

TEST(Script, ErrorsRecordTheirPosition)
{
    // ErrorStart and ErrorEnd are character offsets into the script, and line and column are the
    // values the evaluator reports. Line breaks may be CR LF, a lone LF or LF followed by CR.
    const struct {
        const char* name;
        const char* script;
        int code;
        const char* errorAt; // the text at ErrorStart
        int start;
        int end;
        int line;
        int column;
    } cases[] = {
        {"missing variable on the second line", "1 +\r\n  x", 11, "x", 7, 8, 2, 4},
        {"look-ahead put back over a line end", "x\r\n", 11, "x", 0, 1, 1, 0},
        {"a lone line feed breaks the line, tabs move no column", "\n\t\tx", 11, "x", 3, 4, 2, 2},
        {"a line feed after a carriage return is the same break", "\r\n\r\nx", 11, "x", 4, 5, 3, 2},
        {"a carriage return after a line feed is another", "\n\rx", 11, "x", 2, 3, 3, 2},
        {"missing variable after Linux line ends", "1 +\n  x", 11, "x", 6, 7, 2, 4},
        {"look-ahead put back over a lone line feed", "x\n", 11, "x", 0, 1, 1, 0},
        {"error in a loop body after Linux line ends", "i = 0;\nmientras {i < 2} haz {\ni = i + 1; j}", 11, "j", 41, 42, 3, 14},
        {"syntax error at the unexpected token", "1 +\r\n 2 3", 4, "3", 8, 9, 2, 5},
        {"number fault at the bad character", "x = 2ex", 5, "x", 6, 6, 1, 7},
        {"error in a block moves into the outer text", "@{@{1/0}}", 15, "}", 7, 7, 1, 10},
        {"error in a loop body", "i = 0;\r\nmientras {i < 2} haz {i = i + 1; j}", 11, "j", 41, 42, 2, 36},
    };
    // A fresh evaluator per case keeps earlier variables and error state out of the positions.
    for (const auto& c : cases) {
        TEvaluator evaluator;
        const QString script = QString::fromUtf8(c.script);
        TEvalValue value;
        evaluator.Evaluate(script, 0, value);
        EXPECT_EQ(evaluator.ErrorCode(), c.code) << c.name;
        // Reading the character at ErrorStart confirms that the position points at the offending
        // token, not just at the expected number.
        EXPECT_EQ(script.mid(evaluator.ErrorStart(), 1), QString::fromUtf8(c.errorAt)) << c.name;
        EXPECT_EQ(evaluator.ErrorStart(), c.start) << c.name;
        EXPECT_EQ(evaluator.ErrorEnd(), c.end) << c.name;
        EXPECT_EQ(evaluator.ErrorLine(), c.line) << c.name;
        EXPECT_EQ(evaluator.ErrorColumn(), c.column) << c.name;
    }
}

TEST(Script, FailedStatementLeavesItsTargetAlone)
{
    TEvaluator evaluator;
    // The type error occurs while building the right side, so t keeps "a" instead of the partial
    // "ab".
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("t = 'a'; t = t + 'b' + 1")), QStringLiteral("error 10: Error de tipo: se esperaba un texto, se encontró un número"));
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("t")).Text, QStringLiteral("a"));
    // The evaluator stays usable after the failure, and later appends build on the unchanged
    // value.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("t = t + 'b'; t = t + 'c'; t")), QStringLiteral("abc"));
}

TEST(Script, LengthLimitsTheText)
{
    TEvaluator evaluator;
    TEvalValue value;
    // A length of 5 limits evaluation to "1 + 2", which gives 3.
    evaluator.Evaluate(QStringLiteral("1 + 2 + 3"), 5, value);
    EXPECT_EQ(ValueToText(value), QStringLiteral("3"));
    // With length 0 the whole text is read up to the zero character.
    evaluator.Evaluate(QStringLiteral("1 + 2") + QChar(0) + QStringLiteral(" + 3"), 0, value);
    EXPECT_EQ(ValueToText(value), QStringLiteral("3")); // a zero character ends the text
}

TEST(Script, StateAfterARun)
{
    TEvaluator evaluator;
    // The first statement succeeds before the error, and its assignment survives the failed run.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("x = 1; z")), QStringLiteral("error 11: Variable no existe: z"));
    EXPECT_FALSE(evaluator.Running());
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("x")).Number, 1); // variables stay
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("x + 1")), QStringLiteral("2"));
    EXPECT_EQ(evaluator.ErrorCode(), 0); // cleared by the next run
    TEvalValue result;
    // ExecuteBlock and EvaluateText need a run in progress, so outside one they throw.
    EXPECT_THROW(evaluator.ExecuteBlock(TEvalValue(), result), EVlException);
    EXPECT_THROW(evaluator.EvaluateText(QStringLiteral("1"), result), EVlException);
}

TEST(Script, ErrorWindowWhenSwitchedOn)
{
    // The error-window hook and its switch are global, so they are reset on exit to keep other
    // tests unaffected.
    const TRestoreOnExit restore([] {
        SetShowEvaluatorErrors(false);
        SetEvaluatorErrorWindow({});
    });
    QList<int> shown;
    bool abort = false;
    SetEvaluatorErrorWindow([&](TEvaluator& failed) {
        shown << failed.ErrorCode();
        return abort;
    });
    TEvaluator evaluator;
    TEvalValue value;
    evaluator.Evaluate(QStringLiteral("1/0"), 0, value);
    EXPECT_TRUE(shown.isEmpty()); // the switch is off by default

    SetShowEvaluatorErrors(true);
    // The error in the inner block is shown once, by the outermost run only.
    evaluator.Evaluate(QStringLiteral("@{x}"), 0, value); // only the outer run shows it
    EXPECT_EQ(shown, QList<int>{11});
    evaluator.SetSilent(true);
    evaluator.Evaluate(QStringLiteral("1/0"), 0, value);
    EXPECT_EQ(shown.size(), 1);
    evaluator.SetSilent(false);
    // A window returning true aborts: Evaluate raises "Cancelado" instead of just recording the
    // error, and the run is still marked finished.
    abort = true;
    try {
        evaluator.Evaluate(QStringLiteral("1/0"), 0, value);
        ADD_FAILURE() << "aborting the window must raise";
    } catch (const EVlException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cancelado"));
    }
    EXPECT_FALSE(evaluator.Running());
}

TEST(Script, ARunInsideARunIsRefused)
{
    TEvaluator evaluator;
    evaluator.SetOnFindFunction([](TEvaluator*, const QString&, int&) { return true; });
    evaluator.SetOnExecFunction([&](TEvaluator*, int, const TEvalValueList&) {
        TEvalValue inner;
        // Evaluate is refused while a run is already in progress, so the host call throws and the
        // outer Evaluate lets it through.
        evaluator.Evaluate(QStringLiteral("2"), 0, inner);
        return inner;
    });
    TEvalValue value;
    EXPECT_THROW(evaluator.Evaluate(QStringLiteral("1 + otra"), 0, value), EVlException);
    EXPECT_FALSE(evaluator.Running());
}

TEST(Script, NonEvaluationErrorsLeaveEvaluate)
{
    TEvaluator evaluator;
    TEvalValue value;
    // A duplicate field name, compared without case, raises EListError that leaves Evaluate rather
    // than becoming an error code.
    EXPECT_THROW(evaluator.Evaluate(QStringLiteral("#[a: 1; A: 2]"), 0, value), EListError);
    EXPECT_FALSE(evaluator.Running());
    // A plain EVlException from the host also escapes Evaluate, and Running is cleared after
    // either one.
    evaluator.SetOnExecFunction([](TEvaluator*, int, const TEvalValueList&) -> TEvalValue { throw EVlException(QStringLiteral("Otro")); });
    evaluator.SetOnFindFunction([](TEvaluator*, const QString&, int&) { return true; });
    EXPECT_THROW(evaluator.Evaluate(QStringLiteral("f"), 0, value), EVlException);
    EXPECT_FALSE(evaluator.Running());
}

TEST(Script, HostCanEvaluateTextAndRunBlocksDuringARun)
{
    TEvaluator evaluator;
    evaluator.SetOnFindFunction([](TEvaluator*, const QString& fn, int& id) {
        // "ejecuta" gets id 1 and "corre" id 2. Other names get id 2 too but are refused by the
        // return value.
        id = fn == QStringLiteral("ejecuta") ? 1 : 2;
        return fn == QStringLiteral("ejecuta") || fn == QStringLiteral("corre");
    });
    evaluator.SetOnExecFunction([](TEvaluator* sender, int id, const TEvalValueList& args) {
        TEvalValue result;
        if (id == 1)
            sender->EvaluateText(args.Get(0).Text, result);
        else
            sender->ExecuteBlock(args.Get(0), result);
        return result;
    });
    // The evaluated text shares the caller's variables: it sets x to 2 and returns 6, and then x
    // adds 2.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("ejecuta('x = 2; x * 3') + x")), QStringLiteral("8"));
    // An error in an evaluated text is reported where the call stands.
    TEvalValue value;
    evaluator.Evaluate(QStringLiteral("1 + ejecuta('1/0')"), 0, value);
    EXPECT_EQ(evaluator.ErrorCode(), 15);
    // The script is 18 characters long, so the error is placed just past the call's closing
    // parenthesis.
    EXPECT_EQ(evaluator.ErrorStart(), 18); // the token after the call
    // A block made by an evaluated text keeps that text alive.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("b = ejecuta('{40 + 2}'); corre(b)")), QStringLiteral("42"));
    // The block stored in b still runs in a later Evaluate after the text that created it has
    // finished.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("corre(b)")), QStringLiteral("42"));
}

TEST(Settings, DefaultsAndMonthRange)
{
    TEvaluator evaluator;
    EXPECT_EQ(evaluator.DatabaseType(), evBDE);
    EXPECT_TRUE(evaluator.ExtendedMode());
    EXPECT_FALSE(evaluator.ReducedMode());
    EXPECT_EQ(evaluator.MesDesde(), -1);
    evaluator.SetMesDesde(12);
    // 12 is accepted and 13 is ignored. SetMesHasta(0) is ignored as well, leaving MesHasta at its
    // default of -1.
    evaluator.SetMesDesde(13); // out of range: ignored
    evaluator.SetMesHasta(0);
    EXPECT_EQ(evaluator.MesDesde(), 12);
    EXPECT_EQ(evaluator.MesHasta(), -1);
}

TEST(Checks, ArgumentCountsAndTypes)
{
    TEvaluator evaluator;
    TEvalPtr<TEvalValueList> args(new TEvalValueList);
    for (int i = 0; i < 4; ++i)
        args->Add(TEvalValue::FromNumber(i));
    // Each helper must raise an EEvalException whose message also becomes the evaluator's
    // ErrorText.
    const struct {
        const char* name;
        std::function<void()> check;
        const char* message;
    } cases[] = {
        {"counts joined with a final ó", [&] { evaluator.CheckArgCount(*args, {1, 2, 3}); }, "Número erróneo de argumentos: se esperaba 1,2 ó 3, se encontró 4"},
        {"two counts", [&] { evaluator.CheckArgCount(*args, {2, 3}); }, "Número erróneo de argumentos: se esperaba 2 ó 3, se encontró 4"},
        {"types of a matching count", [&] { evaluator.CheckArgTypes(*args, {TNumero, TNada, TTexto, TNumero}); }, "Error de tipo: se esperaba un texto, se encontró un número"},
        {"rejected type", [&] { evaluator.RejectType(TBloque); }, "Error de tipo: no se acepta un bloque"},
        {"type sets", [&] { evaluator.CheckTypeIn(TNumero, {TLista, TRegistro}); }, "Error de tipo: se esperaba una lista o un registro, se encontró un número"},
        {"text required", [&] { evaluator.AsText(args->Get(0)); }, "Error de tipo: se esperaba un texto, se encontró un número"},
    };
    for (const auto& c : cases) {
        try {
            c.check();
            ADD_FAILURE() << c.name << " did not raise";
        } catch (const EEvalException& error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message)) << c.name;
            EXPECT_EQ(evaluator.ErrorText(), QString::fromUtf8(c.message)) << c.name;
        }
    }
    EXPECT_NO_THROW(evaluator.CheckArgCount(*args, {0, 4}));
    // A type list of a different length from the arguments is not applied at all.
    EXPECT_NO_THROW(evaluator.CheckArgTypes(*args, {TTexto})); // another count: not applied
    EXPECT_EQ(evaluator.AsNumber(args->Get(3)), 3);
    EXPECT_EQ(TEvaluator::ErrorMessage(17), QStringLiteral("Pérdida de precisión"));
}

TEST(KeywordTable, HoldsKeywordsAndBuiltinsSorted)
{
    const auto& table = KeywordTable();
    // 9 keywords plus 172 built-in names make the 181 entries, and each key must sort strictly
    // after the previous one.
    ASSERT_EQ(table.size(), 181u);
    for (size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(CompareNameKeys(table[i - 1].Key, table[i].Key), 0) << table[i].Key.toStdString();
    EXPECT_EQ(KeywordKeys().size(), 9);
    EXPECT_EQ(BuiltinNames(true).size(), 172);
    // The true argument gives the names as written, with accents, and false gives the folded form.
    EXPECT_TRUE(BuiltinNames(true).contains(QStringLiteral("Evalúa")));
    EXPECT_TRUE(BuiltinNames(false).contains(QStringLiteral("evalua")));
    const int si = FindKeyword(QStringLiteral("si"));
    ASSERT_GE(si, 0);
    EXPECT_EQ(KeywordToken(si), tkSi);
    EXPECT_EQ(KeywordToken(FindKeyword(QStringLiteral("txtamaño"))), tkFunction);
    // The ñ is kept in keys, so the unaccented spelling is not found.
    EXPECT_EQ(FindKeyword(QStringLiteral("txtamano")), -1);
}

TEST(Tokens, SeparatorsAndSymbols)
{
    EXPECT_EQ(DecimalMark(), QLatin1Char(','));
    EXPECT_EQ(ListSeparator(), QLatin1Char(';'));
    // A comma decimal mark gives ";" as the list separator. The two cases with a "." argument give
    // ",".
    EXPECT_EQ(ChooseListSeparator(QLatin1Char(','), QLatin1Char(',')), QLatin1Char(';'));
    EXPECT_EQ(ChooseListSeparator(QLatin1Char('.'), QLatin1Char('.')), QLatin1Char(','));
    EXPECT_EQ(ChooseListSeparator(QLatin1Char('.'), QLatin1Char(',')), QLatin1Char(','));
    EXPECT_EQ(TokenSymbol(tkOpenParen), QStringLiteral("("));
    EXPECT_EQ(TokenSymbol(tkNotEqual), QStringLiteral("<>"));
    EXPECT_EQ(TokenSymbol(tkSeparator), QStringLiteral(";"));
    // Keyword tokens have no symbol and yield an empty string.
    EXPECT_EQ(TokenSymbol(tkSi), QString());
    // The operator symbols cover exactly the contiguous token range from tkOpenParen to tkColon.
    EXPECT_EQ(OperatorSymbols().size(), tkColon - tkOpenParen + 1);
    EXPECT_EQ(TokenDisplayName(tkFunction), QStringLiteral("uso de función"));
}

} // namespace
