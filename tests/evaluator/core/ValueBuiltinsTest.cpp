/*
 * Tests the script evaluator's value and variable builtins: type queries, the item type check,
 * conversions, quoting, copying, nested evaluation, extended mode, and the variable table
 * operations (existence, prefix, duplication, renaming, deletion). Most tests pass RunCases a
 * table of rows, each a case name, a script and the expected printed outcome, where a failing
 * script shows as "error N: message". Tests that must inspect state after a run build their own
 * TEvaluator and call Outcome on it, possibly several times, so variables and settings carry from
 * one run to the next. The date quoting tests install a literal formatter with SetEvalSqlLiteral,
 * which is a free setting that lives beyond any single evaluator.
 */
#include "evaluator/core/EvalHost.h"
#include "framework/core/DateNumbers.h"
#include "tests/common/EvalTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include <gtest/gtest.h>

namespace {

// Tipo names every literal kind, and references print as "una variable" or "un item". TipoLista
// mirrors a list's shape with type names and returns a new list, so writing into t leaves l
// unchanged. For the self-containing list, l = #(1; 2) with l[2] = l, the call must still end, and
// the result keeps the loop: t[2][2][1] reaches the first item's type again.
TEST(ValueBuiltins, TypesOfValues)
{
    // Lists print as #(a;b) with ';' between items, and numbers print with '.' for thousands and
    // ',' for decimals, as in "1.234,5".
    RunCases({
        {"EsNada of nothing", "EsNada(nada)", "cierto"},
        {"EsNada of zero", "EsNada(0)", "falso"},
        {"EsNada of an empty text", "EsNada('')", "falso"},
        {"Tipo of every literal kind",
         "#(Tipo(1); Tipo('a'); Tipo(cierto); Tipo(|01/02/2024|); Tipo(|10:00|); Tipo(|01/02/2024 10:00|); Tipo({1}); Tipo(#()); Tipo(#[]); Tipo(TNumero); Tipo(nada))",
         "#(un número;un texto;un valor lógico;una fecha;una hora;una fecha con hora;un bloque;una lista;un registro;un tipo;nada)"},
        {"Tipo of a variable reference", "x = 1; Tipo(&x)", "una variable"},
        {"Tipo of an item reference", "l = #(1); Tipo(&l[1])", "un item"},
        {"Tipo compares with the constants", "Tipo(5) == TNumero", "cierto"},
        {"TipoLista of a list", "TipoLista(#(1; 'a'; #(cierto; #())))", "#(un número;un texto;#(un valor lógico;#()))"},
        {"TipoLista of a plain value", "TipoLista(5)", "un número"},
        {"TipoLista of a record", "TipoLista(#[a: 1])", "un registro"},
        {"TipoLista builds a new list", "l = #(1); t = TipoLista(l); t[1] = 5; l", "#(1)"},
        {"TipoLista of a list inside itself", "l = #(1; 2); l[2] = l; t = TipoLista(l); #(t[1]; t[2][2][1]; Tipo(t[2]))", "#(un número;un número;una lista)"},
    });
}

TEST(ValueBuiltins, TypeListOfDeepNestingNeedsNoRecursion)
{
    // One evaluator serves both runs, so the list t built in the first run is still there for the
    // second.
    TEvaluator evaluator;
    // Each pass wraps a in a new one-item list, so after 20000 passes the number 1 sits 20000
    // levels deep, deep enough that TipoLista must walk it without recursion.
    const QString build = QStringLiteral("a = 1; i = 0; mientras {i < 20000} haz {a = #(a); i = i + 1}; t = TipoLista(a); ");
    EXPECT_EQ(Outcome(evaluator, build + QStringLiteral("Tipo(t)")), QStringLiteral("una lista"));
    // Stepping into t[1] 20000 times reaches "un número", which shows the type list has the same
    // depth as a.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("i = 0; mientras {i < 20000} haz {t = t[1]; i = i + 1}; t")), QStringLiteral("un número"));
}

// An empty outcome means the check passed. A plain type must match every item. A list of types
// makes each item a row that must have the same length and match position by position, so a plain
// 1 fails against #(TNumero) and so does the short row #(2). An empty list passes whatever the
// second argument is, even 5.
TEST(ValueBuiltins, ItemTypeCheck)
{
    RunCases({
        {"all numbers", "ChequeaTipoItem(#(1; 2); TNumero)", ""},
        {"one text among numbers", "ChequeaTipoItem(#(1; 'a'); TNumero)", "error 2: Fichero"},
        {"rows of a number and a text", "ChequeaTipoItem(#(#(1; 'a'); #(2; 'b')); #(TNumero; TTexto))", ""},
        {"a short row", "ChequeaTipoItem(#(#(1; 'a'); #(2)); #(TNumero; TTexto))", "error 2: Fichero"},
        {"a plain item against a row", "ChequeaTipoItem(#(1); #(TNumero))", "error 2: Fichero"},
        {"an empty list passes", "ChequeaTipoItem(#(); 5)", ""},
        {"a row item of another kind", "ChequeaTipoItem(#(#(#(1))); #(TNumero))", "error 10: Error de tipo: se esperaba un tipo, se encontró una lista"},
        {"needs a list", "ChequeaTipoItem(1; TNumero)", "error 10: Error de tipo: se esperaba una lista, se encontró un número"},
        {"two arguments", "ChequeaTipoItem(#())", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
    });
}

// EnNumero removes '.' before parsing, which is why '1.2.x' is reported as '12x', while '1,2,3'
// fails because it has more than one decimal comma. The optional second argument is returned when
// parsing fails. TxConvierte gives a number when the text parses and otherwise a text, yet it
// keeps '-5' as a text and drops the dots from 'abc.def'. Caracter rounds ties to even: 65,5
// becomes 66 and 66,5 becomes 66, giving "BB". Codes 128 and 233 go through the old code page,
// 8364 is taken as the character code itself, and -1 and 55296 are both refused.
TEST(ValueBuiltins, Conversions)
{
    RunCases({
        {"EnTexto of a number", "EnTexto(1234,5)", "1.234,5"},
        {"EnTexto gives a text", "Tipo(EnTexto(1))", "un texto"},
        {"EnTexto of a list", "EnTexto(#(1; 'a'))", "#(1;a)"},
        {"EnTexto of nothing", "EnTexto(nada) == ''", "cierto"},
        {"EnNumero drops the thousands", "EnNumero('1.234,5')", "1.234,5"},
        {"EnNumero with blanks", "EnNumero(' 12 ') + 1", "13"},
        {"EnNumero with an exponent", "EnNumero('1e3')", "1.000"},
        {"EnNumero with a sign", "EnNumero('-2,5')", "-2,5"},
        {"EnNumero failure", "EnNumero('abc')", "error 2: 'abc' no es un valor de coma flotante válido"},
        {"EnNumero failure shows the text without thousands", "EnNumero('1.2.x')", "error 2: '12x' no es un valor de coma flotante válido"},
        {"EnNumero with a default", "EnNumero('abc'; -1)", "-1"},
        {"EnNumero default unused", "EnNumero('7'; -1)", "7"},
        {"EnNumero of a text that looks numeric", "EnNumero('1,2,3')", "error 2: '1,2,3' no es un valor de coma flotante válido"},
        {"TxConvierte of a number", "TxConvierte('1.234,5') + 1", "1.235,5"},
        {"TxConvierte with blanks", "TxConvierte(' 12 ')", "12"},
        {"TxConvierte keeps a signed text", "TxConvierte('-5') == '-5'", "cierto"},
        {"TxConvierte of words drops the separators", "TxConvierte('abc.def')", "abcdef"},
        {"TxConvierte of a numeric-looking text that is no number", "TxConvierte('1,2,3')", "1,2,3"},
        {"and it stays a text", "Tipo(TxConvierte('1.2,3,4'))", "un texto"},
        {"TxConvierte of a lone separator", "TxConvierte(',')", ","},
        {"Caracter", "Caracter(65)", "A"},
        {"Caracter rounds ties to even", "Caracter(65,5) + Caracter(66,5)", "BB"},
        {"Caracter in the old code page", "Caracter(128) + Caracter(233)", "€é"},
        {"Caracter beyond it", "Caracter(8364)", "€"},
        {"Caracter of no character", "Caracter(-1)", "error 2: Código de carácter erróneo: -1"},
        {"Caracter of a surrogate", "Caracter(55296)", "error 2: Código de carácter erróneo: 55296"},
        {"EnNumero argument types", "EnNumero('1'; '2')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"EnNumero argument count", "EnNumero('1'; 2; 3)", "error 14: Número erróneo de argumentos: se esperaba 1 ó 2, se encontró 3"},
        {"TxConvierte needs a text", "TxConvierte(5)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"Caracter needs a number", "Caracter('a')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
    });
}

// Entrecomillar wraps the value in a quote character and doubles any inner copy of it. Numbers use
// the general format with no thousands separator (1234,5 gives '1234,5'), and logical values
// become T or F. Only the first character of the second argument is used, and an empty one falls
// back to the apostrophe.
TEST(ValueBuiltins, Quoting)
{
    RunCases({
        {"text with the quote doubled", "Entrecomillar(\"it's\")", "'it''s'"},
        {"number in the general format", "Entrecomillar(1234,5)", "'1234,5'"},
        {"logical true", "Entrecomillar(cierto)", "'T'"},
        {"logical false with another quote", "Entrecomillar(falso; '\"')", "\"F\""},
        {"only the first character quotes", "Entrecomillar('x\"y'; '\"abc')", "\"x\"\"y\""},
        {"an empty quote is the apostrophe", "Entrecomillar('x'; '')", "'x'"},
        {"a list is refused", "Entrecomillar(#())", "error 10: Error de tipo: no se acepta una lista"},
        {"nothing is refused", "Entrecomillar(nada)", "error 10: Error de tipo: no se acepta nada"},
        {"quote must be a text", "Entrecomillar('a'; 1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"argument count", "Entrecomillar", "error 14: Número erróneo de argumentos: se esperaba 1 ó 2, se encontró 0"},
    });
}

// The data layer's literal forms, as a test stand-in for a connection.
QString MonthFirstLiteral(TDateTime value, quint8 type)
{
    // A time gives only HH:mm:ss, a date gives only MM/dd/yyyy, and any other type gets both,
    // joined by a space.
    if (type == THora)
        return ToQTime(value).toString(QStringLiteral("HH:mm:ss"));
    if (type == TFecha)
        return ToQDate(value).toString(QStringLiteral("MM/dd/yyyy"));
    // For 5 March 2024 at 14:07:09 this gives "03/05/2024 14:07:09"; script literals are
    // day-first, so |05/03/2024| comes out month-first.
    return ToQDate(value).toString(QStringLiteral("MM/dd/yyyy")) + u' ' + ToQTime(value).toString(QStringLiteral("HH:mm:ss"));
}

// Date, time and date-time values are quoted through the installed formatter rather than the
// script's own day-first form.
TEST(ValueBuiltins, DatesAreQuotedAsDatabaseLiterals)
{
    // Clears the formatter when the test leaves, even if an expectation fails, so that later tests
    // do not inherit MonthFirstLiteral.
    const TRestoreOnExit restore([] { SetEvalSqlLiteral({}); });
    SetEvalSqlLiteral(MonthFirstLiteral);
    // The time |08:30| gains its seconds from the formatter and takes the '"' quote from the
    // second argument.
    RunCases({
        {"date", "Entrecomillar(|05/03/2024|)", "'03/05/2024'"},
        {"date with time", "Entrecomillar(|05/03/2024 14:07:09|)", "'03/05/2024 14:07:09'"},
        {"time", "Entrecomillar(|08:30|; '\"')", "\"08:30:00\""},
    });
}

// With no formatter, quoting a date throws EVlException straight out of Evaluate instead of
// becoming a numbered script error.
TEST(ValueBuiltins, DatesWithoutAConnectionLeaveTheRun)
{
    // Clears the formatter explicitly so the outcome does not depend on which test ran before.
    SetEvalSqlLiteral({});
    TEvaluator evaluator;
    TEvalValue value;
    try {
        evaluator.Evaluate(QStringLiteral("Entrecomillar(|05/03/2024|)"), 0, value);
        // This line is reached only if Evaluate returned normally, which would mean no exception
        // was thrown.
        ADD_FAILURE() << "no exception";
    } catch (const EVlException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Conexión no configurada."));
    }
    // After the exception the evaluator is no longer running and has recorded no error code.
    EXPECT_FALSE(evaluator.Running());
    EXPECT_EQ(evaluator.ErrorCode(), 0);
}

// Clona copies deeply and gives each occurrence of a shared sub-list or record its own copy, so
// changing b[1] leaves b[2] alone. For l = #(1; l), the copy m points back to itself, so adding 3
// to m gives LTamaño(m[2]) of 3 while l keeps 2. Evalúa and evalua run text against the same
// variables and pass its errors on. ResultadoNada runs a block, drops its value and passes errors
// on.
TEST(ValueBuiltins, CopiesAndEvaluation)
{
    RunCases({
        {"Clona copies nested lists", "a = #(1; #(2)); b = Clona(a); b[2][1] = 5; #(a; b)", "#(#(1;#(2));#(1;#(5)))"},
        {"Clona copies records", "r = #[a: 1]; s = Clona(r); s.a = 2; r.a", "1"},
        {"Clona copies a shared sub-list for each item", "s = #(1); a = #(s; s); b = Clona(a); LAñade(b[1]; 2); b[2]", "#(1)"},
        {"Clona copies a shared record for each field", "s = #[x: 1]; r = #[a: s; b: s]; c = Clona(r); c.a.x = 2; c.b.x", "1"},
        {"Clona of a list that contains itself", "l = #(1); LAñade(l; l); m = Clona(l); LAñade(m; 3); #(LTamaño(l); LTamaño(m[2]))", "#(2;3)"},
        {"Clona of a plain value", "Clona(5)", "5"},
        {"Evalúa", "Evalúa('1 + 2')", "3"},
        {"Evalua without the accent shares the variables", "evalua('x = 5'); x", "5"},
        {"Evalúa of a broken text", "Evalúa('1 +')", "error 4: Error de sintaxis: fin inesperado"},
        {"Evalúa of a failing text", "Evalúa('1 / 0')", "error 15: División por cero"},
        {"Evalúa needs a text", "Evalúa(5)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"ResultadoNada runs the block", "ResultadoNada({x = 5}); x", "5"},
        {"ResultadoNada gives nothing", "EsNada(ResultadoNada({5}))", "cierto"},
        {"ResultadoNada needs a block", "ResultadoNada(5)", "error 10: Error de tipo: se esperaba un bloque, se encontró un número"},
        {"ResultadoNada passes errors on", "ResultadoNada({1 / 0})", "error 15: División por cero"},
    });
}

// With extended mode off, "r.a" is read as a variable name rather than a field of the record r, so
// the first run fails and "r.a = 5" creates a variable with that name. Turning the mode back on
// makes r.a read the field again, which gives 1. The setting stays on the evaluator between
// Outcome calls.
TEST(ValueBuiltins, ExtendedModeLastsBeyondTheRun)
{
    TEvaluator evaluator;
    // The record r was created before the mode changed, yet the lookup of r.a fails because it now
    // looks for a variable named r.a.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("r = #[a: 1]; ModoExtendido(falso); r.a")), QStringLiteral("error 11: Variable no existe: r.a"));
    EXPECT_FALSE(evaluator.ExtendedMode());
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("r.a = 5; r.a")), QStringLiteral("5"));
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("ModoExtendido(cierto); r.a")), QStringLiteral("1"));
    EXPECT_TRUE(evaluator.ExtendedMode());
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("ModoExtendido(1)")), QStringLiteral("error 10: Error de tipo: se esperaba un valor lógico, se encontró un número"));
    // Set inside a block or an evaluated text, it reaches the script around.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("ResultadoNada({ModoExtendido(falso)}); r.a")), QStringLiteral("5")) << "the variable named r.a";
    EXPECT_FALSE(evaluator.ExtendedMode());
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("Evalúa('ModoExtendido(cierto)'); r.a")), QStringLiteral("1"));
    EXPECT_TRUE(evaluator.ExtendedMode());
}

// Reads the table by index; the expected lists below come out in name order ignoring case, not in
// creation order, for example otro before Suma_1.
QStringList VariableNames(const TEvaluator& evaluator)
{
    QStringList names;
    for (int i = 0; i < evaluator.Variables().Count(); ++i)
        names << evaluator.Variables().Variable(i)->Name;
    return names;
}

// After SetVariablePrefix('p_'), "x = 1" creates p_x, and ExisteVariable('x') finds it because the
// prefix is added to lookups as well.
TEST(ValueBuiltins, VariableExistenceAndDeletion)
{
    RunCases({
        {"missing", "ExisteVariable('x')", "falso"},
        {"found ignoring case", "x = 1; ExisteVariable('X')", "cierto"},
        {"deleted", "x = 1; DestruirVariable('x'); ExisteVariable('x')", "falso"},
        {"deleting a missing one", "DestruirVariable('x')", "error 11: Variable no existe: x"},
        {"needs a text", "ExisteVariable(1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"prefix is added to new names and lookups", "SetVariablePrefix('p_'); x = 1; #(GetVariablePrefix; ExisteVariable('x'))", "#(p_;cierto)"},
        {"no prefix at first", "GetVariablePrefix == ''", "cierto"},
        {"prefix argument count", "GetVariablePrefix('a')", "error 14: Número erróneo de argumentos: se esperaba 0, se encontró 1"},
    });
    // The variable a existed before the prefix was set and keeps its name, while b, created
    // afterwards, becomes p_b.
    TEvaluator evaluator;
    Outcome(evaluator, QStringLiteral("a = 1; SetVariablePrefix('p_'); b = 2"));
    EXPECT_EQ(VariableNames(evaluator), (QStringList{QStringLiteral("a"), QStringLiteral("p_b")}));
    EXPECT_EQ(evaluator.VariablePrefix(), QStringLiteral("p_"));
}

// Patterns are separated by ';' and may use '*'. The copies share lists with the originals.
// Patterns run in the order given: with 'xa;a' and prefix 'x', xa is first copied to xxa = 2, then
// a is copied to xa = 1, which overwrites it. Overlapping patterns raise no error, and a pattern
// that matches nothing is reported by its text.
TEST(ValueBuiltins, DuplicatingVariables)
{
    RunCases({
        {"by pattern", "a1 = 1; a2 = 2; b = 3; DuplicarVars('a*'; 'c_'); #(c_a1; c_a2; ExisteVariable('c_b'))", "#(1;2;falso)"},
        {"copies share lists", "a1 = #(1); DuplicarVars('a1'; 'c_'); c_a1[1] = 9; a1", "#(9)"},
        {"overwrites an existing copy", "a = 1; c_a = 5; DuplicarVars('a'; 'c_'); c_a", "1"},
        {"patterns in the order given", "a = 1; xa = 2; DuplicarVars('xa;a'; 'x'); #(xxa; xa)", "#(2;1)"},
        {"overlapping patterns", "a1 = 1; a2 = 2; DuplicarVars('a*;a1'; 'c_'); #(c_a1; c_a2)", "#(1;2)"},
        {"no match", "a1 = 1; DuplicarVars('z*'; 'c_')", "error 11: Variable no existe: z*"},
        {"missing name", "a1 = 1; DuplicarVars('z'; 'c_')", "error 11: Variable no existe: z"},
        {"argument types", "DuplicarVars('a'; 1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

// Without a third argument the new prefix is placed in front of each matched name (a1 becomes
// n_a1). With old prefixes, the first one that matches, ignoring case and any '*', is swapped for
// the new one (ab1 with 'ab' becomes x_1), and a name that no old prefix matches is left as it is.
TEST(ValueBuiltins, ReplacingPrefixesRenamesForLookups)
{
    RunCases({
        {"new prefix", "a1 = 1; a2 = 2; SustituirVars('a*'; 'n_'); #(n_a1; n_a2; ExisteVariable('a1'))", "#(1;2;falso)"},
        {"old prefixes, case-insensitive, star ignored", "ab1 = 1; cd2 = 2; SustituirVars('ab*;cd*'; 'x_'; 'AB*;cd'); #(x_1; x_2)", "#(1;2)"},
        {"first matching old prefix wins", "abc = 1; SustituirVars('abc'; 'x_'; 'a;ab'); x_bc", "1"},
        {"overlapping patterns rename once", "a1 = 1; a2 = 2; SustituirVars('a1;a*'; 'n_'); #(n_a1; n_a2)", "#(1;2)"},
        {"no old prefix matches", "ab1 = 1; SustituirVars('ab1'; 'x_'; 'zz'); ab1", "1"},
        {"only the case changes", "a1 = 1; SustituirVars('a1'; 'A'; 'a'); A1", "1"},
        {"argument count", "SustituirVars('a')", "error 14: Número erróneo de argumentos: se esperaba 2 ó 3, se encontró 1"},
        {"argument types", "SustituirVars('a'; 'b'; 3)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
    // Renamed variables are found afterwards ignoring case, and their old names no longer exist.
    TEvaluator evaluator;
    Outcome(evaluator, QStringLiteral("total1 = 1; total2 = 2; otro = 3; SustituirVars('total*'; 'Suma_'; 'total')"));
    EXPECT_EQ(VariableNames(evaluator), (QStringList{QStringLiteral("otro"), QStringLiteral("Suma_1"), QStringLiteral("Suma_2")}));
    EXPECT_NE(evaluator.FindVariable(QStringLiteral("suma_1")), nullptr);
    EXPECT_EQ(evaluator.FindVariable(QStringLiteral("total1")), nullptr);
}

// A rename that would land on an existing name (a1 to b1) throws EListError out of Evaluate and
// leaves both variables and their values as they were.
TEST(ValueBuiltins, RenamingOntoAnotherVariableIsRefused)
{
    TEvaluator evaluator;
    TEvalValue value;
    EXPECT_THROW(evaluator.Evaluate(QStringLiteral("a1 = 1; b1 = 2; SustituirVars('a1'; 'b'; 'a')"), 0, value), EListError);
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("a1")).Number, 1);
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("b1")).Number, 2);
    EXPECT_THROW(evaluator.Evaluate(QStringLiteral("RenombrarVars('a'; 'b')"), 0, value), EListError);
    EXPECT_EQ(VariableNames(evaluator), (QStringList{QStringLiteral("a1"), QStringLiteral("b1")}));
}

// Old and new prefixes are paired by position and applied in order to the name as already changed:
// ab becomes xb under 'a'→'x', then z under 'xb'→'z'. Matching ignores accents and case, so 'ARB'
// takes "Árb" off Árbol and leaves "ol".
TEST(ValueBuiltins, RenamingPrefixesOverTheWholeTable)
{
    RunCases({
        {"pairs", "ab = 1; cd = 2; RenombrarVars('ab;cd'; 'p;q'); #(p; q)", "#(1;2)"},
        {"each position on the name as changed", "ab = 1; RenombrarVars('a;xb'; 'x;z'); z", "1"},
        {"accents and case do not count", "Árbol = 1; RenombrarVars('ARB'; 'tronco_'); tronco_ol", "1"},
        {"lists of different lengths", "ab = 1; RenombrarVars('a;b'; 'x')", "error 2: Las dos listas deben tener el mismo número de elementos"},
        {"argument count", "RenombrarVars('a')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
    });
    // compra is exactly the old prefix "compra", so what remains is empty and the variable becomes
    // just "c_".
    TEvaluator evaluator;
    Outcome(evaluator, QStringLiteral("ventaA = 1; ventaB = 2; compra = 3; RenombrarVars('venta;compra'; 'v_;c_')"));
    EXPECT_EQ(VariableNames(evaluator), (QStringList{QStringLiteral("c_"), QStringLiteral("v_A"), QStringLiteral("v_B")}));
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("V_b")).Number, 2);
}

// BorrarVars with no argument deletes every variable. Overlapping patterns delete each variable
// once without error. A list that another variable still holds survives the deletion.
TEST(ValueBuiltins, DeletingVariables)
{
    RunCases({
        {"selected", "a = 1; b = 2; c = 3; BorrarVars('a;c'); #(ExisteVariable('a'); ExisteVariable('b'); ExisteVariable('c'))", "#(falso;cierto;falso)"},
        {"all", "a = 1; b = 2; BorrarVars; #(ExisteVariable('a'); ExisteVariable('b'))", "#(falso;falso)"},
        {"overlapping patterns", "a1 = 1; a2 = 2; b = 3; BorrarVars('a*;a1'); #(ExisteVariable('a1'); ExisteVariable('a2'); ExisteVariable('b'))", "#(falso;falso;cierto)"},
        {"no match", "a = 1; BorrarVars('q*')", "error 11: Variable no existe: q*"},
        {"lists outlive their variables", "l = #(1); m = l; BorrarVars('l'); m", "#(1)"},
        {"argument count", "BorrarVars('a'; 'b')", "error 14: Número erróneo de argumentos: se esperaba 0 ó 1, se encontró 2"},
        {"argument type", "BorrarVars(1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
    // Even with prefix 'p' set, the pattern 'x*' deletes x1 and x2, which were created before the
    // prefix, and leaves y1.
    TEvaluator evaluator;
    Outcome(evaluator, QStringLiteral("x1 = 1; x2 = 2; y1 = 3; SetVariablePrefix('p'); BorrarVars('x*')"));
    EXPECT_EQ(VariableNames(evaluator), QStringList{QStringLiteral("y1")});
}

// The last row shows that SetVariablePrefix accepts exactly one argument and then checks that it
// is a text.
TEST(ValueBuiltins, ArgumentCounts)
{
    RunCases({
        {"EsNada", "EsNada", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"Tipo", "Tipo(1; 2)", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"Clona", "Clona", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"ModoExtendido", "ModoExtendido", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"DuplicarVars", "DuplicarVars('a')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"SetVariablePrefix", "SetVariablePrefix(1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

} // namespace
