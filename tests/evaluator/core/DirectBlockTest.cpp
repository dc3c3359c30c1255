/*
 * Checks that simple blocks run directly from plans give exactly what the reader gives. RunOnce
 * evaluates a script once under a chosen DirectBlockRuns setting and gathers into a TRunRecord all
 * that can be seen afterwards: the value, the variables, the value pool size, the error fields,
 * the positions reported to the host and the error window, and any exception. CheckBothWays runs a
 * script both ways and compares those records. It also checks, through the global
 * DirectStatementsRun counter, that plans really ran. Global settings changed for a run are put
 * back by TRestoreOnExit objects as their scopes end.
 */
#include "evaluator/core/DirectBlock.h"
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

namespace {

// Everything a run leaves that a script or its host can see.
struct TRunRecord {
    // Text from ValueToText; type keeps the ValueType, so equal texts of different types still
    // differ.
    QString value;
    quint8 type = TNada;
    QString variables;
    // Count of the evaluator's value pool after the run, so a path that leaves more or fewer
    // pooled values shows up.
    int pool = 0;
    int code = 0;
    QString text;
    int start = 0;
    int end = 0;
    int line = 0;
    int column = 0;
    QString seen; // where reading stood for the host and the error window
    QString thrown; // an exception that left the run
    quint64 direct = 0; // statements run from plans

    // Joins every field except direct into one text, so a single EXPECT_EQ compares the whole
    // record and prints all of it on failure. direct is left out because it is 0 for the reader
    // and positive for plans, and it is checked on its own.
    QString Describe() const
    {
        return QStringLiteral("value %1 (type %2)\nvariables %3\npool %4\nerror %5 '%6' at %7-%8, line %9 column %10\nseen %11\nthrown %12")
            .arg(value)
            .arg(type)
            .arg(variables)
            .arg(pool)
            .arg(code)
            .arg(text)
            .arg(start)
            .arg(end)
            .arg(line)
            .arg(column)
            .arg(seen)
            .arg(thrown);
    }
};

// Position, line and column as "p:l:c " with a trailing space, so successive entries in seen stay
// apart.
QString ReadingState(const TEvaluator& evaluator)
{
    return QStringLiteral("%1:%2:%3 ").arg(evaluator.Position()).arg(evaluator.Line()).arg(evaluator.Column());
}

// A host value "[x]" and the error window both see where reading stands
// in the evaluator that asks them, a nested one included.
TRunRecord RunOnce(const QString& script, bool direct, bool extended)
{
    // The callbacks below fill parts of the record while the run goes on; the rest is read after
    // Evaluate returns.
    TRunRecord record;
    // Declared before the evaluator, so it is destroyed after it and turns the error window off
    // and clears it however RunOnce leaves.
    const TRestoreOnExit restore([] {
        SetShowEvaluatorErrors(false);
        SetEvaluatorErrorWindow({});
    });
    // Errors must be shown for the window to be called. The window appends the failing evaluator's
    // error code, span, line and column, so a plan that reports another place makes seen differ
    // from the reader's.
    SetShowEvaluatorErrors(true);
    SetEvaluatorErrorWindow([&](TEvaluator& failed) {
        record.seen += QStringLiteral("window %1 %2-%3 %4:%5 ")
                           .arg(failed.ErrorCode())
                           .arg(failed.ErrorStart())
                           .arg(failed.ErrorEnd())
                           .arg(failed.ErrorLine())
                           .arg(failed.ErrorColumn());
        return false;
    });
    // A process-wide switch; each caller puts back the value it found.
    SetDirectBlockRuns(direct);
    // DirectStatementsRun is a running total over all runs, so this run's count is the difference
    // taken after it.
    const quint64 before = DirectStatementsRun();
    TEvaluator evaluator;
    // Some rows run with extended mode off, so the same comparison covers both modes.
    evaluator.SetExtendedMode(extended);
    // Each host value appends the reading position of the evaluator that asks, which may be a
    // nested one, and answers 1.
    evaluator.SetOnGetValue([&](TEvaluator* sender, const TEvalValueList&) {
        record.seen += QStringLiteral("host ") + ReadingState(*sender);
        return TEvalValue::FromNumber(1);
    });
    TEvalValue value;
    // An Exception that leaves Evaluate is kept as its message rather than ending the test, so
    // both ways must throw the same text.
    try {
        evaluator.Evaluate(script, 0, value);
    } catch (const Exception& error) {
        record.thrown = error.Message();
    }
    record.direct = DirectStatementsRun() - before;
    record.value = ValueToText(value);
    record.type = value.ValueType;
    // Every variable in the evaluator's order with its value and type, so a plan that stores
    // another value or type shows up.
    for (int i = 0; i < evaluator.Variables().Count(); ++i) {
        const TEvalVariable* variable = evaluator.Variables().Variable(i);
        record.variables += variable->Name + QLatin1Char('=') + ValueToText(variable->Value) + QLatin1Char('/')
            + QString::number(variable->Value.ValueType) + QLatin1Char(' ');
    }
    record.pool = evaluator.ValuePool().Count();
    record.code = evaluator.ErrorCode();
    record.text = evaluator.ErrorText();
    record.start = evaluator.ErrorStart();
    record.end = evaluator.ErrorEnd();
    record.line = evaluator.ErrorLine();
    record.column = evaluator.ErrorColumn();
    return record;
}

// One row of a comparison table.
struct TDifferentialCase {
    const char* name;
    const char* script;
    int directAtLeast; // statements the plans must run, so the case tests them
    // Rows that use a.b names without extended mode set this false.
    bool extended = true;
};

// The script runs with blocks read by the reader and with simple blocks
// run directly: everything seen must be the same.
void CheckBothWays(const char* name, const QString& script, int directAtLeast, bool extended = true)
{
    // Keeps the switch's current value and puts it back on return, since RunOnce leaves the switch
    // set.
    const TRestoreOnExit restore([was = DirectBlockRuns()] { SetDirectBlockRuns(was); });
    const TRunRecord read = RunOnce(script, false, extended);
    const TRunRecord direct = RunOnce(script, true, extended);
    // The reader run must run no statement from a plan, or the comparison would set the reader
    // against itself.
    EXPECT_EQ(read.direct, 0u) << name;
    // A lower bound on statements run from plans, so a row that fell back at once fails: in
    // "counting", 1000 turns each run the condition and the body from plans, so at least 2000.
    EXPECT_GE(direct.direct, static_cast<quint64>(directAtLeast)) << name << ": the plans ran too little";
    // The same record both ways; the script is printed to find the row.
    EXPECT_EQ(direct.Describe(), read.Describe()) << name << ": " << script.toStdString();
}

void CheckBothWays(std::initializer_list<TDifferentialCase> cases)
{
    // Each row goes through the single-case form with its own name, bound and mode.
    for (const TDifferentialCase& c : cases)
        CheckBothWays(c.name, QString::fromUtf8(c.script), c.directAtLeast, c.extended);
}

TEST(DirectBlock, SucceedingBlocksGiveWhatTheReaderGives)
{
    // Each bound counts the statements a row runs from plans: "a trailing separator keeps the
    // value" runs 1 and 2, bound 2, while the empty and blank blocks run none, bound 0.
    CheckBothWays({
        {"counting", "i = 0; mientras {i < 1000} haz {i = i + 1}; i", 2000},
        {"the last statement's value", "a = 0; @{a = 1; a + 1}", 2},
        {"an assignment's value", "a = 0; @{a = 7}", 1},
        {"a trailing separator keeps the value", "@{1; 2;}", 2},
        {"empty statements", "@{;;}", 0},
        {"a blank block", "@{ }", 0},
        {"literals", "@{'t'}; x = @{|01/02/2003|}; h = @{|10:20|}; z = @{|01/02/2003 10:20|}; #(x; h; z)", 4},
        {"arithmetic", "@{2 * 3 + 10 / 4 - 7 modulo 3 - -1 + +2}", 1},
        {"modulo rounds its operands", "@{7,6 modulo 2,5}", 1},
        {"comparisons of numbers", "a = 1; @{a == 1,0000001}; #(@{a < 2}; @{a > 2}; @{a >= 1}; @{a <= 0}; @{a <> 1})", 6},
        {"comparisons of texts", "t = 'abc'; #(@{t == 'ABC'}; @{t < 'abd'}; @{t <> 'b'}; @{'ñ' > 'n'})", 4},
        {"comparisons of logic values and nothing", "c = 1 == 1; n = #(); n = nada; #(@{c == c}; @{c > c}; @{n == n})", 3},
        {"logic", "c = 1 == 1; f = 1 == 2; #(@{c y f}; @{c o f}; @{no f y c}; @{no (f o f)})", 4},
        {"nothing plus nothing", "n = nada; @{n + n}", 1},
        {"text indexing", "t = 'hola'; @{t[2] + t[4]}", 1},
        {"list items", "l = #(1; #(2; 3)); @{l[2][1] = l[1] + 10; l[1] = l[2][2] * 2}; l", 2},
        {"record fields", "r = #[a: 1; b: #[c: 2]]; @{r.a = r.b.c + 1; r.b.c = r.a * 10}; r", 2},
        {"a field read through an item", "l = #(#[a: 5]); @{l[1].a = l[1].a + 1}; l", 1},
        {"parentheses", "a = 2; @{(a + 1) * (a - (1 - a))}", 1},
        {"a text grown in place leaves its copies alone", "t = 'ab'; l = #(t); i = 0; mientras {i < 3} haz {t = t + 'c'; i = i + 1}; #(t; l)", 6},
        {"a text grown from another", "t = 'ab'; u = 'x'; @{u = t + u; t = t + t}; #(t; u)", 2},
        {"accents in names", "día = 1; @{DIA = dia + 1}; día", 1},
        {"the block of a condition", "x = 3; si @{x > 2} entonces {x = x * 2} sino {x = 0}; x", 2},
        {"a record field that is a keyword", "r = #[si: 1]; @{r.si = r.si + 1}; r", 1},
        {"fields without extended mode", "a.b = 1; @{a.b = a.b + 1}; a.b", 1, false},
        {"a block made by another run", "b = {x + 1}; x = 1; #(@b; LAplica(#(1; 2); {x = x * 2}); x)", 3},
    });
}

TEST(DirectBlock, EveryGuardFallsBackMidBlock)
{
    // Most rows first run n = n + 1 from a plan and then a statement some guard refuses, so the
    // fall-back to the reader comes mid-block after a change was made. The records must still
    // match, including error places after LF and CR LF line breaks, host values read after a
    // fall-back, blocks made by another text, and recursion to the end of the stack.
    CheckBothWays({
        {"a text added to a number", "a = 0; b = 0; i = 0; mientras {i < 3} haz {a = a + 1; b = a + 'x'; i = i + 1}", 2},
        {"a number added to a text after line breaks",
         "a = 0;\n b = 'x';\n @{a = a + 1;\n\n  a = \n a + b}", 1},
        {"line breaks as CR LF", "a = 0;\r\n b = 'x';\r\n @{a = a + 1;\r\n\r\n  a = \r\n a + b}", 1},
        {"a variable deleted inside a loop",
         "a = 1; i = 0; s = 0; mientras {i < 3} haz {i = i + 1; s = s + a; si i == 2 entonces {DestruirVariable('a')}}; s", 4},
        {"a variable that does not exist yet", "@{a = 1; b = 2}; #(a; b)", 0},
        {"a variable deleted before a store", "x = 1; k = 0; f = {k = k + 1; x = k}; @f; DestruirVariable('x'); @f; #(x; k)", 3},
        {"a record whose field disappears", "r = #[a: 1]; n = 0; x = 0; f = {n = n + 1;\n x = r.a}; @f; r = #[b: 2]; @f", 3},
        {"a store into a missing field", "r = #[a: 1]; n = 0; @{n = n + 1; r.b = 2}", 1},
        {"an index past the end", "l = #(1; 2; 3); i = 0; s = 0; mientras {i < 5} haz {i = i + 1; s = s + l[i]}", 7},
        {"an index that is not whole", "l = #(1; 2); n = 0; @{n = n + 1; l[1,5]}", 1},
        {"an index of another type", "l = #(1; 2); n = 0; @{n = n + 1; l['1'] = 3}", 1},
        {"a text index past the end", "t = 'ab'; n = 0; @{n = n + 1; t[3]}", 1},
        {"a store into a text's character", "s = 'abc'; n = 0; @{n = n + 1; s[2] = 5}; b", 1},
        {"indexing a number", "x = 1; n = 0; @{n = n + 1; x[1]}", 1},
        {"a field of a list", "l = #(1); n = 0; @{n = n + 1; l.a}", 1},
        {"division by zero", "a = 1; n = 0; @{n = n + 1; b = a / 0}", 1},
        {"zero by zero", "a = 0; n = 0; @{n = n + 1; a / 0}", 1},
        {"a modulo whose divisor rounds to zero", "n = 0; @{n = n + 1; 5 modulo 0,4}", 1},
        {"overflow", "x = 1e300; n = 0; @{n = n + 1; x = x * x}; x", 1},
        {"overflow of a sum", "x = 1e308; n = 0; @{n = n + 1; x = x + x}; x", 1},
        {"overflow of a difference", "x = 1e308; n = 0; @{n = n + 1; x = -x - x}; x", 1},
        {"underflow of a product", "x = 1e-200; n = 0; @{n = n + 1; x = x * x}; x", 1},
        {"underflow of a quotient", "x = 1e-200; n = 0; @{n = n + 1; x = x / 1e200}; x", 1},
        {"a minus before a text", "t = 'a'; n = 0; @{n = n + 1; -t}", 1},
        {"no before a number", "n = 0; @{n = n + 1; no n}", 1},
        {"y with a number", "n = 0; c = 1 == 1; @{n = n + 1; c y n}", 1},
        {"o with a number first", "n = 0; c = 1 == 1; @{n = n + 1; n o c}", 1},
        {"comparing a number with a text", "n = 0; @{n = n + 1; n < 'a'}", 1},
        {"comparing dates", "n = 0; d = |01/01/2000|; @{n = n + 1; d == d}", 1},
        {"comparing lists", "n = 0; l = #(1); @{n = n + 1; l == l}", 1},
        {"adding dates", "n = 0; d = |01/01/2000|; @{n = n + 1; d + d}", 1},
        {"adding lists", "n = 0; l = #(1); @{n = n + 1; l + l}", 1},
        {"a reference read as a number", "x = 1; r = &x; n = 0; @{n = n + 1; r + 1}", 1},
        {"a store through a reference's item", "l = #(1); r = &l; n = 0; @{n = n + 1; r[1] = 5}; l", 1},
        {"a missing variable read", "n = 0; @{n = n + 1;\n\n   n + nadie}", 1},
        {"a chain of assignments", "a = 0; b = 0; n = 0; @{n = n + 1; a = b = 2}; #(a; b)", 1},
        {"a parenthesised list as a target", "l = #(1); n = 0; @{n = n + 1; (l)[1] = 2}", 1},
        {"a sum as a target", "a = 1; n = 0; @{n = n + 1; a + 1 = 2}", 1},
        {"a call after direct statements", "n = 0; @{n = n + 1; n = n * 2; TxTamaño('abc') + n}", 2},
        {"a malformed date after direct statements", "n = 0; @{n = n + 1;\n d = |32/13/2000|}", 0},
        {"a syntax error after direct statements", "n = 0; @{n = n + 1; n +* 2}", 1},
        {"two comparisons in a row", "n = 0; @{n = n + 1; 1 < 2 < 3}", 1},
        {"a control form after direct statements", "n = 0; @{n = n + 1; si n > 0 entonces {n = 10}; n + 1}", 1},
        {"a block value after direct statements", "n = 0; b = @{n = n + 1; {n}}; @b", 1},
        {"a host value on the line of direct statements", "a = 0; @{a = a +\n 1; [x]}", 1},
        {"a host value on the line of direct statements, CR LF", "a = 0;\r\n @{a = a +\r\n 1;\r\n a = a\r\n + 1; [x]}", 2},
        {"a host value after line breaks", "a = 0; @{a = a + 1;\n\n   b = [x] + a;\r\n [y]}", 1},
        {"a host value after a failed guard", "a = 0; @{a = a + 1;\n a = a / 0;\n [x]}", 1},
        {"a failing block of another text", "b = {n = n + 1;\n\n  n + 'x'}; Evalúa('n = 0; @b')", 1},
        {"recursion to the end of the stack", "n = 0; m = 0; f = {m = m + 1; @{n = n + 1}; @f}; @f", 100},
        {"an evaluated text", "n = 0; Evalúa(\"@{n = n + 1; n + 'x'}\")", 1},
    });
}

// Built-ins are called from plans as the reader calls them, and a si runs
// its chosen block as the reader runs it.
TEST(DirectBlock, CallsAndConditionsGiveWhatTheReaderGives)
{
    // Bounds include statements inside loops and recursion: "recursion through si" runs two
    // statements on each of 100 levels, so at least 200.
    CheckBothWays({
        {"calls that change a list", "l = LCrea; i = 0; mientras {i < 10} haz {i = i + 1; LAñade(l; i * 2)}; #(LTamaño(l); l)", 30},
        {"calls inside expressions",
         "n = 0; i = 0; mientras {i < 5} haz {i = i + 1; n = n + TxTamaño(TxRellenaIzq(EnTexto(i); '0'; 3)) + Abs(-i)}; n", 10},
        {"calls without parentheses", "c = 0; @{c = cierto; no c y falso o TxTamaño('abc') == 3}", 2},
        {"a call in a loop's condition", "l = #(1; 2; 3); i = 0; mientras {i < LTamaño(l)} haz {i = i + 1}; i", 7},
        {"a call's value stored into an item", "l = #(0; 0); @{l[2] = LCrea; l[1] = LTamaño(l[2])}; l", 2},
        {"si and its branches",
         "i = 0; s = 0; mientras {i < 6} haz {i = i + 1; si i modulo 2 == 0 entonces {s = s + i} sino si i == 3 entonces {s = s * 10} sino {s = s - 1}}; s",
         12},
        {"a si's value stored", "r = 0; @{r = si 1 > 2 entonces {'a'} sino {'b'}}; r", 1},
        {"a si that chooses nothing", "r = 1; @{r = si 1 > 2 entonces {5}}; r", 1},
        {"a condition after the chosen one is read, not checked", "x = 1; r = 0; @{r = si x == 1 entonces {1} sino si x entonces {2}}; r", 1},
        {"a si with an empty branch", "r = 1; @{r = si cierto entonces {}}; r", 1},
        {"recursion through si", "n = 0; f = {n = n + 1; si n < 100 entonces {@f}}; @f; n", 200},
        {"block calls with parameters", "s = 0; f = {s = s + params[1] * params[2]}; i = 0; mientras {i < 5} haz {i = i + 1; @f(i; 2)}; #(s; params)", 15},
        {"a block call without parentheses", "n = 0; f = {n = n + 1}; @{@f; @f}; #(n; params)", 4},
        {"a block call's value in a sum", "f = {params[1] * 10}; x = 0; @{x = 1; @f(1) + @f(2) + x}", 3},
        {"collections", "x = 0; @{x = #(1; 'a'; x); x = #[a: x; b: 2; si: 3]}; x", 2},
        {"a collection inside another is left to the reader", "x = 0; @{x = 1; x = #(1; #())}; x", 1},
        {"an empty record", "x = 0; @{x = #[]}; x", 1},
        {"long collections", "x = 0; @{x = #(1; 2; 3; 4; 5; 'f'); x = #[e: x; d: 2; c: 3; b: 4; a: 5]}; x", 2},
        {"fields named like keywords and built-ins", "x = 0; @{x = #[mientras: 1; LCrea: 2; nada: 3]}; x", 1},
        {"fields written out of order", "x = 0; @{x = #[o: 1; b: 2; Ñu: 3; a: 4; nu: 5; Ál: 6]}; #(x; x.ñu; x.a; x.o; x.al)", 1},
        {"one look-up through records of other shapes",
         "f = {params[1].b}; #(@f(#[a: 1; b: 2]); @f(#[b: 3]); @f(#[b: 4; c: 5]); @f(#[a: 6; b: 7; c: 8]); @f(#[a: 9; c: 10]))", 4},
        {"one look-up in a record that changes", "r = #[a: 1; c: 2]; i = 0; s = 0; mientras {i < 3} haz {i = i + 1; s = s + r.c; DestruirVariable('r'); r = #[c: 10; b: 1; a: i]}; s", 9},
        {"recursion through records", "s = nada; f = {s = #[n: params[1]; arriba: s]; r = si s.n < 2 entonces {s.n} sino {@f(s.n - 1) + @f(s.n - 2)}; s = s.arriba; r}; @f(12)", 1000},
    });
}

TEST(DirectBlock, CallsAndConditionsFailAsTheReaderFails)
{
    // Failures inside calls and chosen branches: a built-in's own error, a wrong argument count, a
    // changing call such as LAñade followed by a failure, a block call whose target is missing or
    // not a block, a mode change inside a branch, and records or lists with repeated fields or a
    // separator before the end. The collections and variables left behind and the error's place
    // must be the reader's.
    CheckBothWays({
        {"a built-in's own error", "n = 0; @{n = n + 1;\n x = TxTamaño(5)}", 1},
        {"a built-in's error at the end of a block", "n = 0; @{n = n + 1; TxTamaño(5)}", 1},
        {"a built-in's error on the next line", "n = 0; @{n = n + 1; x = TxTamaño(5)\n\n ; n = 2}", 1},
        {"a wrong count of arguments", "l = #(1); n = 0; @{n = n + 1; LTamaño(l; l)}", 1},
        {"empty parentheses", "n = 0; @{n = n + 1; LTamaño()}", 1},
        {"a conversion that fails inside a built-in", "n = 0; @{n = n + 1; EnNumero('x')}", 1},
        {"a negative root inside a built-in", "n = 0; @{n = n + 1; Potencia(-8; 0,5)}", 1},
        {"a changing call whose argument is missing", "l = LCrea; n = 0; @{n = n + 1; LAñade(l; nadie)}; l", 1},
        {"a changing call followed by a failure", "l = LCrea; n = 0; @{n = n + 1; LAñade(l; 1) + 'x'}; l", 1},
        {"two changing calls in a statement", "l = LCrea; n = 0; @{n = n + 1; LAñade(l; 1) + LAñade(l; 2)}; l", 1},
        {"a pure call followed by a failure", "n = 0; @{n = n + 1; TxTamaño('ab') + 'x'}", 1},
        {"a list's own error inside a built-in", "l = #(1); n = 0; @{n = n + 1; LInserta(l; 5; 0)}", 1},
        {"calls in a block of another text", "n = 0; b = {n = n + 1;\n n = n + TxTamaño(5)}; Evalúa('@b')", 1},
        {"a failing chosen block", "n = 0; @{n = n + 1;\n si n > 0 entonces {n = n +\n 'x'}}", 1},
        {"a condition that is not logic", "n = 0; @{n = n + 1; si n entonces {1}}", 1},
        {"a condition given as a block", "n = 0; @{n = n + 1; si {n > 0} entonces {n = 5}}; n", 1},
        {"a variable removed by the chosen block", "x = 1; n = 0; @{n = n + 1; x = si cierto entonces {DestruirVariable('x'); 5}\n ; n = 2}; n", 1},
        {"an item removed by the chosen block", "l = #(1; 2); n = 0; @{n = n + 1; l[2] = si cierto entonces {LBorra(l); 7}}; l", 1},
        {"the mode changed inside a si", "n = 0; a.b = 1; @{n = n + 1; si cierto entonces {ModoExtendido(cierto)}; a.b = 2}; n", 1, false},
        {"a si followed by more", "n = 0; @{n = n + 1; si cierto entonces {1} sino {2} + 1}", 1},
        {"a block call whose target is not a block", "f = 1; n = 0; @{n = n + 1; @f(2)}", 1},
        {"a block call whose target is missing", "n = 0; @{n = n + 1; @g(2)}", 1},
        {"a block call's argument that fails", "f = {1}; n = 0; @{n = n + 1; @f(nadie)}; params", 1},
        {"a block call as a target", "f = 1; n = 0; @{n = n + 1; @f = 2}; f", 1},
        {"a block call that fails inside", "f = {x = params[1] +\n 'a'}; n = 0; @{n = n + 1; @f(1)}", 1},
        {"a block of another text called", "n = 0; Evalúa('g = {n = n +\n \"a\"}'); @{n = n + 1; @g(1)}", 1},
        {"a block of another text called from a loop",
         "n = 0; Evalúa('g = {n = n + 1}'); i = 0; mientras {i < 3} haz {i = i + 1; @g(i)}; #(n; i; params)", 6},
        {"a failure after a block call ran", "f = {n = n + 1; 5}; n = 0; @{n = n + 1;\n @f(1) + 'a'}; n", 1},
        {"a failure after two block calls ran", "f = {n = n + 1; 5}; n = 0; @{n = n + 1; @f(1) + @f(2) + 'a'}; n", 1},
        {"a failure between two block calls", "f = {n = n + 1; 5}; n = 0; @{n = n + 1; @f(1) + @f(nadie)}; n", 1},
        {"a failure after collections were made", "n = 0; @{n = n + 1; #(1) + #[a: 2] + 'a'}", 1},
        {"a failure after a changing call", "l = LCrea; n = 0; @{n = n + 1; LAñade(l; 1) + LAñade(l; 2) + 'a'}; l", 1},
        {"a block call that removes what comes next", "f = {DestruirVariable('g'); 1}; g = {2}; n = 0; @{n = n + 1; @f + @g}; n", 1},
        {"a block call that changes the mode", "a.b = 3; f = {ModoExtendido(cierto); 1}; n = 0; @{n = n + 1; @f + a.b}", 1, false},
        {"a block call that changes what was read before", "x = 1; f = {x = 'a'; 1}; n = 0; @{n = n + 1; x + @f + 'b'}; x", 1},
        {"a call inside another's arguments", "f = {params[1]}; n = 0; @{n = n + 1; @f(#(1; 2))}", 1},
        {"a failure after a call inside another's arguments", "f = {n = n + 1; 1}; n = 0; @{n = n + 1; @f(@f(1)) + 'a'}; n", 1},
        {"a record with a repeated field", "n = 0; @{n = n + 1; #[a: 1; a: 2]}", 1},
        {"a record with a field repeated out of order", "n = 0; @{n = n + 1; #[b: 1; a: 2; B: 3]}", 1},
        {"a record with a separator before its end", "n = 0; @{n = n + 1; #[a: 1;]}", 1},
        {"a list with a separator before its end", "n = 0; @{n = n + 1; #(1;)}", 1},
        {"a block call too many", "f = {1}; n = 0; @{n = n + 1; @f + @f + @f + @f + @f + 'a'}", 1},
    });
}

// Plans take less stack than the reader, so recursion through them goes
// deeper before it fails; it fails with the same error, and where it is
// raised is wherever the stack ran out.
TEST(DirectBlock, RecursionEndsInTheSameErrorNoShallower)
{
    // Only the error code and text are compared here, not Describe, since depth and error place
    // differ between the ways.
    const TRestoreOnExit restore([was = DirectBlockRuns()] { SetDirectBlockRuns(was); });
    const char* const scripts[] = {
        "n = 0; f = {n = n + 1; si n > 0 entonces {@f}}; @f",
        "n = 0; f = {si @{n = n + 1; n > 0} entonces {@f}}; @f",
        "n = 0; f = {n = n + 1; @f(n; #(n)) + 1}; @f",
    };
    // Finds n in the variables text, such as "n=1.234/", whose value is grouped with periods; the
    // periods are removed before toInt.
    const QRegularExpression depth(QStringLiteral("\\bn=([\\d.]+)/")); // thousands grouped
    for (const char* script : scripts) {
        const TRunRecord read = RunOnce(QString::fromUtf8(script), false, true);
        const TRunRecord direct = RunOnce(QString::fromUtf8(script), true, true);
        const int readDepth = depth.match(read.variables).captured(1).remove(QLatin1Char('.')).toInt();
        const int directDepth = depth.match(direct.variables).captured(1).remove(QLatin1Char('.')).toInt();
        EXPECT_EQ(read.text, QStringLiteral("Demasiados niveles de anidamiento")) << script;
        EXPECT_EQ(direct.code, read.code) << script;
        EXPECT_EQ(direct.text, read.text) << script;
        // Both ways must go past 100 levels, so the error comes from the depth limit and not from
        // an early failure.
        EXPECT_GT(readDepth, 100) << script;
        EXPECT_GE(directDepth, readDepth) << script;
        // The plans must run over 100 statements, so the direct run really recursed through them.
        EXPECT_GT(direct.direct, 100u) << script;
    }
}

// Loops find their blocks' plans once and run them turn after turn: a turn
// that falls back, a mode or host changed between turns, errors in a later
// turn, all as the reader gives them.
TEST(DirectBlock, LoopsGiveWhatTheReaderGives)
{
    // Bounds count turns: in "haz mientras", 10 turns each run two body statements and one
    // condition statement, so 30.
    CheckBothWays({
        {"haz mientras", "i = 0; s = 0; haz {i = i + 1; s = s + i} mientras {i < 10}; #(i; s)", 30},
        {"a loop that never turns", "i = 5; mientras {i < 3} haz {i = i + 1}; i", 1},
        {"empty blocks", "i = 0; mientras {i = i + 1; i < 3} haz {}; haz {} mientras {i = i - 1; i > 0}; i", 10},
        {"nested loops", "i = 0; n = 0; mientras {i < 4} haz {i = i + 1; j = 0; mientras {j < i} haz {j = j + 1; n = n + j}}; n", 40},
        {"a body that falls back in a later turn",
         "i = 0; s = 0; mientras {i < 5} haz {i = i + 1;\n s = s + 1;\n si i == 3 entonces {s = s * 10}}; s", 10},
        {"a condition that falls back in a later turn",
         "l = #(1; 2; 3); i = 0; mientras {i = i + 1;\n l[i] < 3} haz {i = i}; i", 4},
        {"a condition that fails in a later turn, after line breaks",
         "l = #(1; 2); i = 0; mientras {i = i + 1;\r\n\r\n   l[i] + 0 < 5} haz {i = i}", 3},
        {"a body that fails in a later turn",
         "i = 0; haz {i = i + 1;\n  x = 10 / (3 - i)} mientras {i < 5}", 3},
        {"a condition that is not logic", "i = 0; mientras {i = i + 1; i} haz {i = 0}", 1},
        {"a condition that turns into a number", "i = 0; haz {i = i + 1} mientras {si i < 3 entonces {cierto} sino {i}}", 3},
        {"a variable deleted inside a haz loop",
         "a = 1; i = 0; haz {i = i + 1; a = a + 1; si i == 2 entonces {DestruirVariable('a')}} mientras {i < 4}", 3},
        {"the mode changed between turns",
         "i = 0; s = 0; mientras {i < 4} haz {i = i + 1; s = s + i; ModoExtendido(i modulo 2 == 0)}; #(i; s)", 12},
        {"the mode changed between turns without extended mode",
         "i = 0; a.b = 0; haz {i = i + 1; a.b = a.b + i; ModoExtendido(i modulo 2 == 1)} mientras {i < 4}; #(i; a.b)", 4, false},
        {"a host value in a loop's body", "i = 0; mientras {i < 3} haz {i = i + 1;\n [x]}", 6},
        {"a loop inside a block run directly up to it", "i = 0; @{i = i + 1; mientras {i < 3} haz {i = i + 1}}; i", 5},
        {"a loop in a text evaluated by a loop's body",
         "i = 0; n = 0; mientras {i < 3} haz {i = i + 1; Evalúa('j = 0; mientras {j < i} haz {j = j + 1; n = n + j}')}; n", 6},
        {"a loop in a block called by a loop's body",
         "f = {k = 0; haz {k = k + 1; n = n + k} mientras {k < params[1]}}; n = 0; i = 0; mientras {i < 3} haz {i = i + 1; @f(i)}; n", 12},
    });
}

// A host may give the running evaluator another's variables while script
// code runs: the next turn of a loop reads and writes those, while the rest
// of a block keeps the variables it started with, as in the reader.
TEST(DirectBlock, PlansFollowVariablesAHostSharesMidRun)
{
    // Each row gives the script, its value and what s holds in first afterwards. second starts
    // with i = 10, s = 0 and g = {0}. In the first row, turn 1 sets i = 1 and s = 1 in first, and
    // [x] then switches. The next turns read second's i: 11 and 11, 12 and 23, 13 and 36. The
    // value is #(13;36), and first keeps s = 1.
    const struct {
        const char* name;
        const char* script;
        const char* value;
        const char* left; // what the first variables keep of `s`
    } cases[] = {
        {"between a loop's turns", "i = 0; s = 0; mientras {i < 13} haz {i = i + 1; s = s + i; [x]}; #(i; s)", "#(13;36)", "1"},
        {"after a block call", "i = 0; s = 0; g = {[x]}; @{s = s + 1; @g; s = s + 1}; #(i; s)", "#(10;0)", "2"},
        {"after a block call in an expression", "i = 0; s = 0; g = {[x]}; @{s = s + 1; @g + s}", "2", "1"},
    };
    const TRestoreOnExit restore([was = DirectBlockRuns()] { SetDirectBlockRuns(was); });
    for (const auto& c : cases) {
        // Both ways run the same row, and the streamed bool names the way that failed.
        for (const bool direct : {false, true}) {
            SetDirectBlockRuns(direct);
            TEvaluator first;
            TEvaluator second;
            TEvalValue value;
            second.Evaluate(QStringLiteral("i = 10; s = 0; g = {0}"), 0, value);
            TEvaluator evaluator;
            // The running evaluator starts on first's variables.
            evaluator.ShareCollections(first);
            bool shared = false;
            // On the first host value only, the running evaluator moves to second's collections;
            // later host values just answer 1.
            evaluator.SetOnGetValue([&](TEvaluator*, const TEvalValueList&) {
                if (!shared)
                    evaluator.ShareCollections(second);
                shared = true;
                return TEvalValue::FromNumber(1);
            });
            // In "after a block call", the block's last s = s + 1 still writes first's s, making
            // 2, while #(i; s) after the block reads second's 10 and 0.
            evaluator.Evaluate(QString::fromUtf8(c.script), 0, value);
            EXPECT_EQ(evaluator.ErrorCode(), 0) << c.name << direct;
            EXPECT_EQ(ValueToText(value), QString::fromUtf8(c.value)) << c.name << direct;
            // What first keeps shows which variables the statements after the switch wrote.
            EXPECT_EQ(ValueToText(first.GetVariableValue(QStringLiteral("s"))), QString::fromUtf8(c.left)) << c.name << direct;
        }
    }
}

// The interruption check is asked between turns as the reader asks it, so a
// stop comes at the same turn with the same error and place.
TEST(DirectBlock, LoopsAskTheInterruptionCheckAtTheSameTurns)
{
    // Clears the interruption check when the test ends, however it ends.
    const TRestoreOnExit restore([] { SetInterruptionCheck({}); });
    const char* const scripts[] = {
        "i = 0; mientras {i < 100} haz {i = i + 1}",
        "i = 0; haz {i = i + 1} mientras {i < 100}",
        "i = 0; mientras {i < 100} haz {i = i + 1;\n i = i + 0 * TxTamaño('ab')}",
    };
    for (const char* script : scripts) {
        int calls = 0;
        // The check stops the run on every seventh ask; calls is shared by both runs that
        // CheckBothWays makes.
        SetInterruptionCheck([&] { return ++calls % 7 == 0; });
        // The script serves as its own name, with a bound of 6.
        CheckBothWays(script, QString::fromUtf8(script), 6);
        // 14 asks in all: each way asks seven times and stops at the seventh, so both ways ask at
        // the same turns.
        EXPECT_EQ(calls, 14) << script;
    }
}

TEST(DirectBlock, DeepOperandsAreLeftToTheReader)
{
    // A statement with 40 nested parentheses, a 60-term chain or 40 stacked signs is left to the
    // reader, while a 20-term chain runs from a plan. Each bound of 1 is met by the leading a = a
    // + 1, or in the short chain by its one statement.
    const QString deep = QString(40, QLatin1Char('(')) + QStringLiteral("a + 1") + QString(40, QLatin1Char(')'));
    CheckBothWays("deep parentheses", QStringLiteral("a = 1; @{a = a + 1; a = ") + deep + QStringLiteral("}; a"), 1);
    CheckBothWays("a long chain", QStringLiteral("a = 1; @{a = a + 1; a = a") + QStringLiteral(" + 1").repeated(60) + QStringLiteral("}; a"), 1);
    CheckBothWays("a long chain that fails", QStringLiteral("a = 1; @{a = a + 1; a = a") + QStringLiteral(" + 1").repeated(60) + QStringLiteral(" + 'x'}"), 1);
    CheckBothWays("nested signs", QStringLiteral("a = 1; @{a = a + 1; ") + QString(40, QLatin1Char('-')) + QStringLiteral("a}"), 1);
    CheckBothWays("a short chain runs directly", QStringLiteral("a = 1; @{a = a") + QStringLiteral(" + 1").repeated(20) + QStringLiteral("}; a"), 1);
}

// Once a host find-function handler is set, no statement runs from a plan, even though this one
// claims only doble. x is still read as a variable, the result is 6, and the counter does not
// move.
TEST(DirectBlock, AHostThatReclassifiesNamesKeepsTheReader)
{
    const TRestoreOnExit restore([was = DirectBlockRuns()] { SetDirectBlockRuns(was); });
    SetDirectBlockRuns(true);
    TEvaluator evaluator;
    // id is set for every name asked about, but only doble is reported as found.
    evaluator.SetOnFindFunction([](TEvaluator*, const QString& fn, int& id) {
        id = 1;
        return fn == QStringLiteral("doble");
    });
    evaluator.SetOnExecFunction([](TEvaluator*, int, const TEvalValueList&) { return TEvalValue::FromNumber(2); });
    const quint64 before = DirectStatementsRun();
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("x = 5; @{x + 1}")), QStringLiteral("6"));
    // The counter is unchanged, so the whole block went through the reader.
    EXPECT_EQ(DirectStatementsRun(), before);
}

} // namespace
