/*
 * Tests the list and record built-ins of the evaluator, mostly as tables run through RunCases that
 * compare each script's outcome text. The sort tests bypass scripts to build large number lists:
 * NumberList stores them in the variable l, LOrdena sorts that same list in place, and Numbers
 * reads it back for comparison with std::sort. File tests write into a QTemporaryDir or go through
 * an in-memory TEvalFiles installed with SetEvalFiles. Failures that leave the run, such as
 * out-of-range inserts, duplicate fields and file errors, are caught as exceptions out of Evaluate
 * instead of error codes.
 */
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Wraps a path in single quotes so it can be placed in a script as a text literal.
QString Quoted(const QString& path)
{
    return QLatin1Char('\'') + path + QLatin1Char('\'');
}

// Dereferences List() without a check, so the named variable must hold a list.
TEvalValueList& ListVariable(TEvaluator& evaluator, const char* name)
{
    return *evaluator.GetVariableValue(QString::fromUtf8(name)).List();
}

// Reads each item's Number in order; callers use it only on lists that hold numbers.
std::vector<double> Numbers(const TEvalValueList& list)
{
    std::vector<double> numbers;
    for (int i = 0; i < list.Count(); ++i)
        numbers.push_back(list.Get(i).Number);
    return numbers;
}

// A list of the numbers in a variable, built without running a script.
TEvalValueList& NumberList(TEvaluator& evaluator, const std::vector<double>& numbers)
{
    // The list is made by the evaluator and filled before it is stored as l. The returned
    // reference is read after the script runs, which relies on LOrdena sorting this same list in
    // place.
    const TEvalValue list = evaluator.NewCollection(TLista);
    for (double n : numbers)
        list.List()->Add(TEvalValue::FromNumber(n));
    evaluator.SetVariable(QStringLiteral("l"), list);
    return *list.List();
}

// Lists are shared by reference: after b = a, appending through b changes a's size. LAñade gives
// the new 1-based position, 3 for a third item. Nothing shows as an empty slot, as in #(1;;x). A
// list can hold itself: l[1] is l, whose size is 1.
TEST(ListBuiltins, CreateCountAndAppend)
{
    RunCases({
        {"a new list is empty", "LCrea", "#()"},
        {"each call gives a new list", "a = LCrea; b = LCrea; LAñade(a; 1); LTamaño(b)", "0"},
        {"count", "LTamaño(#(1; 'a'; #(2; 3)))", "3"},
        {"appending gives the new position", "l = #(1); LAñade(l; 'a'); LAñade(l; #(2))", "3"},
        {"appended items at the end", "l = LCrea; LAñade(l; 1); LAñade(l; nada); LAñade(l; 'x'); l", "#(1;;x)"},
        {"lists are shared", "a = #(1); b = a; LAñade(b; 2); LTamaño(a)", "2"},
        {"a list can hold itself", "l = LCrea; LAñade(l; l); LTamaño(l[1])", "1"},
    });
}

// An insert position p is 1-based and puts the item before the current p-th, up to size + 1 for
// the end; 2,5 rounds to even 2. Removal needs a whole position from 1 to the size, or it fails
// with error 2. Clearing empties the shared list, so every variable holding it sees #().
TEST(ListBuiltins, InsertRemoveAndClear)
{
    RunCases({
        {"insert before the first", "l = #(1; 2); LInserta(l; 1; 0); l", "#(0;1;2)"},
        {"insert after the last", "l = #(1; 2); LInserta(l; 3; 9); l", "#(1;2;9)"},
        {"insert into an empty list", "l = LCrea; LInserta(l; 1; 'a'); l", "#(a)"},
        {"insert position rounds ties to even", "l = #(1; 2); LInserta(l; 2,5; 9); l", "#(1;9;2)"},
        {"insert gives nothing", "LInserta(#(); 1; 5)", ""},
        {"remove", "l = #(1; 2; 3); LQuita(l; 2); l", "#(1;3)"},
        {"remove the last", "l = #(1; 2; 3); LQuita(l; 3); l", "#(1;2)"},
        {"remove gives nothing", "LQuita(#(1); 1)", ""},
        {"remove a fractional position", "LQuita(#(1; 2); 1,5)", "error 2: Fuente"},
        {"remove position zero", "LQuita(#(1; 2); 0)", "error 2: Fuente"},
        {"remove past the end", "LQuita(#(1; 2); 3)", "error 2: Fuente"},
        {"remove a negative position", "LQuita(#(1; 2); -1)", "error 2: Fuente"},
        {"remove from an empty list", "LQuita(#(); 1)", "error 2: Fuente"},
        {"a huge position", "LQuita(#(1); 1e300)", "error 2: Fuente"},
        {"clear", "l = #(1; 2); LBorra(l); LTamaño(l)", "0"},
        {"clear gives nothing", "LBorra(#(1))", ""},
        {"clear reaches every sharer", "a = #(1; 2); b = a; LBorra(b); a", "#()"},
    });
}

// Valid positions for a two-item list are 1 to 3. Each position here (0, 4, negatives and huge
// values) throws EListError out of Evaluate, and l keeps both items because its assignment ran
// before the insert.
TEST(ListBuiltins, InsertOutOfRangeLeavesTheRun)
{
    for (const char* position : {"0", "4", "-1", "-1e300", "1e300"}) {
        TEvaluator evaluator;
        TEvalValue value;
        const QString script = QStringLiteral("l = #(1; 2); LInserta(l; %1; 9)").arg(QString::fromUtf8(position));
        EXPECT_THROW(evaluator.Evaluate(script, 0, value), EListError) << position;
        EXPECT_EQ(ListVariable(evaluator, "l").Count(), 2) << position;
    }
}

// LPosicion gives the 1-based index of the first equal item from an optional start, or 0 if there
// is none. Start 0 acts as 1, 2,5 rounds to 2, and a start past the end gives 0. Items of another
// type than the sought value are skipped, texts match without case, and numbers match within a
// tolerance. Two lists are compared item by item, and there a type mismatch is error 10. Comparing
// two dates is also an error.
TEST(ListBuiltins, Position)
{
    RunCases({
        {"from the second item", "LPosicion(#(1; '1'; 1); 1; 2)", "3"},
        {"items of other types are skipped", "LPosicion(#(1; '1'; 1); '1')", "2"},
        {"texts ignore case", "LPosicion(#('a'; 'B'); 'b')", "2"},
        {"numbers within the tolerance", "LPosicion(#(1; 2); 2,0000001)", "2"},
        {"the first of several", "LPosicion(#(5; 5; 5); 5)", "1"},
        {"absent", "LPosicion(#(1; 2); 3)", "0"},
        {"empty list", "LPosicion(#(); nada)", "0"},
        {"nothing is found", "LPosicion(#(1; nada); nada)", "2"},
        {"start past the end", "LPosicion(#(1); 1; 5)", "0"},
        {"start on the match", "LPosicion(#(1; 2; 1); 1; 3)", "3"},
        {"start before the first item", "LPosicion(#(1; 2); 1; 0)", "1"},
        {"start rounds ties to even", "LPosicion(#(1; 1; 1); 1; 2,5)", "2"},
        {"lists compare item by item", "LPosicion(#(#(1); #(1; 'A')); #(1; 'a'))", "2"},
        {"list items of different types", "LPosicion(#(#('a')); #(1))", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"records by fields", "LPosicion(#(#[a: 1]; #[a: 2]); #[a: 2])", "2"},
        {"dates of other types skipped", "LPosicion(#(|01/01/2024|; 5); 5)", "2"},
        {"dates cannot be compared", "LPosicion(#(|01/01/2024|); |01/01/2024|)", "error 10: Error de tipo: no se acepta una fecha"},
    });
}

// Values of different types are ordered by type code: nothing, number, text, then logical in these
// rows. A list ranks by its first item and an empty list ranks as nothing. Dates, records and
// lists whose first items are lists fail only when two of them are actually compared. In #(date;
// 1) the middle pivot is index 1 / 2 = 0, the date itself, so the date meets itself and fails. In
// #(date; 2; 1) the pivot is 2, and the date is only ever compared with numbers.
TEST(ListBuiltins, Sort)
{
    RunCases({
        {"numbers", "l = #(3; 1; 2; -5; 2,5); LOrdena(l); l", "#(-5;1;2;2,5;3)"},
        {"texts ignore case", "l = #('b'; 'C'; 'a'); LOrdena(l); l", "#(a;b;C)"},
        {"logical values", "l = #(cierto; falso; cierto); LOrdena(l); l", "#(falso;cierto;cierto)"},
        {"types in the order of their codes", "l = #('a'; 2; cierto; nada; 1); LOrdena(l); l", "#(;1;2;a;cierto)"},
        {"a list sorts by its first item", "l = #(#(3; 0); 2; #(); #(1)); LOrdena(l); l", "#(#();#(1);2;#(3;0))"},
        {"an empty list sorts as nothing", "l = #(1; #(); nada); LOrdena(l); l", "#(;#();1)"},
        {"sorting gives nothing", "LOrdena(#(2; 1))", ""},
        {"sorting changes every sharer", "a = #(2; 1); b = a; LOrdena(b); a", "#(1;2)"},
        {"one item is never compared", "l = #(|01/01/2024|); LOrdena(l); LTamaño(l)", "1"},
        {"an empty list", "l = LCrea; LOrdena(l); l", "#()"},
        {"dates cannot be ordered", "LOrdena(#(|01/01/2024|; |02/01/2024|))", "error 10: Error de tipo: no se acepta una fecha"},
        {"records cannot be ordered", "LOrdena(#(#[a: 1]; #[a: 2]))", "error 10: Error de tipo: no se acepta un registro"},
        {"lists inside the first items", "LOrdena(#(#(#(1)); #(#(2))))", "error 10: Error de tipo: no se acepta una lista"},
        {"a date never met by another date", "l = #(|01/01/2024|; 2; 1); LOrdena(l); l", "#(1;2;01/01/2024)"},
        {"a date as pivot meets itself", "LOrdena(#(|01/01/2024|; 1))", "error 10: Error de tipo: no se acepta una fecha"},
    });
}

// Not stable: equal items come out in the order the middle-pivot partition
// leaves them. Three equal items swap the outer two; four end up as the
// third, fourth, first and second.
TEST(ListBuiltins, SortOrderOfEqualItems)
{
    // Two texts equal but for case are also swapped, giving #(A;a).
    RunCases({
        {"three equal", "l = #(#(1; 'a'); #(1; 'b'); #(1; 'c')); LOrdena(l); l", "#(#(1;c);#(1;b);#(1;a))"},
        {"four equal", "l = #(#(1; 'a'); #(1; 'b'); #(1; 'c'); #(1; 'd')); LOrdena(l); l", "#(#(1;c);#(1;d);#(1;a);#(1;b))"},
        {"texts equal but for case", "l = #('a'; 'A'); LOrdena(l); l", "#(A;a)"},
        {"equal among others", "l = #(2; #(1; 'a'); 0; #(1; 'b')); LOrdena(l); l", "#(0;#(1;b);#(1;a);2)"},
    });
}

// The fixed seed makes the 3000 values repeatable, and the range 0 to 200 guarantees many
// duplicates.
TEST(ListBuiltins, SortMatchesAReferenceOrder)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> values(0, 200);
    std::vector<double> numbers(3000);
    for (double& n : numbers)
        n = values(random);
    TEvaluator evaluator;
    TEvalValueList& list = NumberList(evaluator, numbers);
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("LOrdena(l)")), QString());
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(Numbers(list), numbers);
}

// Because 7 and 40 share no factor, (i * 7) modulo 40 fills the list with 0 to 39 once each. Dates
// inserted at positions 30 and 5 make the sort fail when they meet. The holders are compared as
// pointers, so after the failure the same items are still present, each exactly once, only
// reordered.
TEST(ListBuiltins, FailedSortKeepsEveryItemOnce)
{
    TEvaluator evaluator;
    const QString build = QStringLiteral(
        "l = LCrea; i = 0; mientras {i < 40} haz {LAñade(l; (i * 7) modulo 40); i = i + 1};"
        "LInserta(l; 30; |01/01/2024|); LInserta(l; 5; |02/01/2024|)");
    EXPECT_EQ(Outcome(evaluator, build), QString());
    TEvalValueList& list = ListVariable(evaluator, "l");
    std::vector<TEVObj*> before;
    for (int i = 0; i < list.Count(); ++i)
        before.push_back(list.Holder(i));

    EXPECT_EQ(Outcome(evaluator, QStringLiteral("LOrdena(l)")), QStringLiteral("error 10: Error de tipo: no se acepta una fecha"));

    std::vector<TEVObj*> after;
    for (int i = 0; i < list.Count(); ++i)
        after.push_back(list.Holder(i));
    EXPECT_NE(after, before) << "the sort had moved items before it failed";
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

// All-equal, ascending and descending inputs of 100000 items must each sort to the std::sort
// result.
TEST(ListBuiltins, SortLongEqualAndOrderedLists)
{
    const int count = 100000;
    std::vector<double> equal(count, 4);
    std::vector<double> ascending(count);
    std::vector<double> descending(count);
    for (int i = 0; i < count; ++i) {
        ascending[i] = i;
        descending[i] = count - i;
    }
    for (const auto* numbers : {&equal, &ascending, &descending}) {
        TEvaluator evaluator;
        TEvalValueList& list = NumberList(evaluator, *numbers);
        EXPECT_EQ(Outcome(evaluator, QStringLiteral("LOrdena(l)")), QString());
        std::vector<double> sorted = *numbers;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Numbers(list), sorted);
    }
}

// Numbers for which every partition picks the largest item of its range as
// the pivot, so one side of each split is a single item: with the recursion
// always into the left side the depth would be the count.
std::vector<double> LargestPivotEveryTime(int count)
{
    // places tracks which original slot sits at each index, imitating a partition of the range
    // 0..high that uses pivot index high / 2 and moves it to the end. Example for 3: the middle
    // index 1 gets rank 2 and swaps to the end; then index 0 gets 1 and the last slot gets 0. That
    // gives {1, 2, 0}, where 2 is the largest and is in the middle.
    std::vector<int> places(count);
    for (int i = 0; i < count; ++i)
        places[i] = i;
    std::vector<double> numbers(count);
    int rank = count;
    // Each pass fixes the next largest rank in the middle slot and shrinks the range by one, the
    // way a split with a one-item side would.
    for (int high = count - 1; high > 0; --high) {
        const int middle = high / 2;
        numbers[places[middle]] = --rank;
        std::swap(places[middle], places[high]);
    }
    numbers[places[0]] = --rank;
    return numbers;
}

// Sorts on a thread with a 256 KiB stack that a recursion 6000 deep would overflow. Finishing with
// the right order shows the sort's depth stays small on this input.
TEST(ListBuiltins, SortDepthStaysSmallOnTheWorstOrder)
{
    const int count = 6000;
    const std::vector<double> numbers = LargestPivotEveryTime(count);
    std::vector<double> sorted;
    QString outcome = QStringLiteral("not run");
    // A small stack that a recursion as deep as the count would overflow.
    QThread* thread = QThread::create([&] {
        TEvaluator evaluator;
        TEvalValueList& list = NumberList(evaluator, numbers);
        outcome = Outcome(evaluator, QStringLiteral("LOrdena(l)"));
        sorted = Numbers(list);
    });
    // The stack size takes effect only if it is set before start. wait() must return before
    // outcome and sorted, captured by reference, are read.
    thread->setStackSize(256 * 1024);
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_EQ(outcome, QString());
    std::vector<double> expected = numbers;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
}

// LAplica runs the block once per position, with params[1] as the 1-based position and the size
// read again at each step. Appended items are visited: 10 and 20 are not below 10, so they add
// nothing more. Removing the first item each time stops the run after two steps, because position
// 3 exceeds the remaining size of 2. params keeps the last position after the run.
TEST(ListBuiltins, Apply)
{
    RunCases({
        {"visits every item", "s = 0; l = #(1; 2; 3); LAplica(l; {s = s + l[params[1]]}); s", "6"},
        {"gives nothing", "LAplica(#(1); {5})", ""},
        {"params holds the last position", "LAplica(#(7; 8); {}); params", "#(2)"},
        {"an empty list runs nothing", "n = 0; LAplica(#(); {n = n + 1}); n", "0"},
        {"items added by the block are visited",
         "l = #(1; 2); LAplica(l; {si l[params[1]] < 10 entonces {LAñade(l; l[params[1]] * 10)}}); l", "#(1;2;10;20)"},
        {"items removed by the block shorten the run", "l = #(1; 2; 3; 4); n = 0; LAplica(l; {n = n + 1; LQuita(l; 1)}); #(n; l)",
         "#(2;#(3;4))"},
        {"clearing stops the run", "l = #(1; 2; 3); n = 0; LAplica(l; {n = n + 1; LBorra(l)}); n", "1"},
        {"the block can change the item", "l = #(1; 2); LAplica(l; {l[params[1]] = l[params[1]] * 3}); l", "#(3;6)"},
        {"a failing block ends the run", "l = #(1; 0; 2); n = 0; LAplica(l; {n = n + 1; 1 / l[params[1]]})", "error 15: División por cero"},
        {"not a block", "LAplica(#(1); 5)", "error 10: Error de tipo: se esperaba un bloque, se encontró un número"},
    });
}

// An error inside the block is reported in the outer script's terms: the span selects the x in the
// whole text, the line is 2 after the CR LF, and n = 1 shows it failed on the first item.
TEST(ListBuiltins, ApplyErrorPointsIntoTheBlock)
{
    TEvaluator evaluator;
    const QString script = QStringLiteral("l = #(1; 2);\r\nLAplica(l; {n = params[1]; x})");
    TEvalValue value;
    evaluator.Evaluate(script, 0, value);
    EXPECT_EQ(evaluator.ErrorCode(), 11);
    EXPECT_EQ(evaluator.ErrorText(), QStringLiteral("Variable no existe: x"));
    EXPECT_EQ(script.mid(evaluator.ErrorStart(), evaluator.ErrorEnd() - evaluator.ErrorStart()), QStringLiteral("x"));
    EXPECT_EQ(evaluator.ErrorLine(), 2);
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("n")).Number, 1); // failed on the first item
}

// LConvierte works in place, so the list keeps the same first holder. Texts such as '12',
// '1.234,5', ' 7 ' and '0,5' become numbers. '-3', 'a1', '1,2,3' and the empty text stay texts,
// and values that are not texts are left as they are.
TEST(ListBuiltins, ConvertNumericTexts)
{
    TEvaluator evaluator;
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("l = #('12'; '1.234,5'; ' 7 '; 'a1'; '-3'; 5; '1,2,3'; ''; cierto; '0,5')")), QStringLiteral("#(12;1.234,5; 7 ;a1;-3;5;1,2,3;;cierto;0,5)"));
    const TEvalValueList& list = ListVariable(evaluator, "l");
    TEVObj* const first = list.Holder(0);
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("LConvierte(l)")), QString());
    EXPECT_EQ(list.Holder(0), first) << "converted in place";
    const struct {
        quint8 type;
        double number;
        const char* text;
    } expected[] = {
        {TNumero, 12, ""},          {TNumero, 1234.5, ""}, {TNumero, 7, ""},
        {TTexto, 0, "a1"},          {TTexto, 0, "-3"},     {TNumero, 5, ""},
        {TTexto, 0, "1,2,3"},       {TTexto, 0, ""},       {TLogico, 0, ""},
        {TNumero, 0.5, ""},
    };
    ASSERT_EQ(list.Count(), int(std::size(expected)));
    for (int i = 0; i < list.Count(); ++i) {
        const TEvalValue item = list.Get(i);
        EXPECT_EQ(item.ValueType, expected[i].type) << "item " << i + 1;
        if (item.ValueType == TNumero) {
            EXPECT_DOUBLE_EQ(item.Number, expected[i].number) << "item " << i + 1;
        } else if (item.ValueType == TTexto) {
            EXPECT_EQ(item.Text, QString::fromUtf8(expected[i].text)) << "item " << i + 1;
        }
    }
}

// LCarga appends lines after the items already present, so 'x' stays first. A final line end adds
// no empty line, but an empty line between two ends does, and a file holding a single line end
// gives one empty line.
TEST(ListBuiltins, LoadLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
        const char* outcome;
    } cases[] = {
        {"Windows-1252 with CR LF", QByteArray("Ca\xf1" "a\r\nJos\xe9\r\n\r\n\xfaltima\r\n"), "#(x;Caña;José;;última)"},
        {"UTF-8 with a byte-order mark", QByteArray("\xef\xbb\xbf" "a\xc3\xb1o\nb"), "#(x;año;b)"},
        {"lone CR ends lines too", QByteArray("a\rb\r"), "#(x;a;b)"},
        {"an empty file adds nothing", QByteArray(), "#(x)"},
        {"one line end is one empty line", QByteArray("\n"), "#(x;)"},
    };
    for (const auto& c : cases) {
        // The same path serves every row; Truncate ensures no bytes from an earlier row remain.
        const QString path = dir.filePath(QStringLiteral("lineas.txt"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        file.close();
        TEvaluator evaluator;
        const QString script = QStringLiteral("l = #('x'); LCarga(l; %1); l").arg(Quoted(path));
        EXPECT_EQ(Outcome(evaluator, script), QString::fromUtf8(c.outcome)) << c.name;
    }
}

// LGraba fully replaces an older, longer file. It writes each item's display text in UTF-8
// followed by LF, including after the last item, with nothing as an empty line and a nested list
// as its #(...) text. Saving an empty list leaves a file of 0 bytes.
TEST(ListBuiltins, SaveAndLoadAgain)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("salida.txt"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older and longer content\nthat must go\n");
    old.close();

    TEvaluator evaluator;
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("LGraba(#(1; 'ñ'; 2,5; cierto; nada; #(1; 2)); %1)").arg(Quoted(path))), QString());
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("1\n\xc3\xb1\n2,5\ncierto\n\n#(1;2)\n"));
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("l = LCrea; LCarga(l; %1); l").arg(Quoted(path))), QStringLiteral("#(1;ñ;2,5;cierto;;#(1;2))"));

    EXPECT_EQ(Outcome(evaluator, QStringLiteral("LGraba(LCrea; %1)").arg(Quoted(path))), QString());
    EXPECT_EQ(QFile(path).size(), 0);
}

// Failing to open a missing file or a directory, or to create a file in a missing directory or at
// a directory's path, throws EVlException with the quoted path. It leaves ErrorCode at 0 and
// creates nothing.
TEST(ListBuiltins, FileFailuresLeaveTheRun)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("no-existe.txt"));
    const QString unwritable = dir.filePath(QStringLiteral("no-existe/salida.txt"));
    const struct {
        QString script;
        QString message;
    } cases[] = {
        {QStringLiteral("LCarga(LCrea; %1)").arg(Quoted(missing)), QStringLiteral("No se puede abrir el fichero \"%1\".").arg(missing)},
        {QStringLiteral("LCarga(LCrea; %1)").arg(Quoted(dir.path())), QStringLiteral("No se puede abrir el fichero \"%1\".").arg(dir.path())},
        {QStringLiteral("LGraba(#(1); %1)").arg(Quoted(unwritable)), QStringLiteral("No se puede crear el fichero \"%1\".").arg(unwritable)},
        {QStringLiteral("LGraba(#(1); %1)").arg(Quoted(dir.path())), QStringLiteral("No se puede crear el fichero \"%1\".").arg(dir.path())},
    };
    for (const auto& c : cases) {
        TEvaluator evaluator;
        TEvalValue value;
        try {
            evaluator.Evaluate(c.script, 0, value);
            ADD_FAILURE() << "no exception: " << c.script.toStdString();
        } catch (const EVlException& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
        EXPECT_EQ(evaluator.ErrorCode(), 0) << "not an evaluation error";
    }
    EXPECT_FALSE(QFile::exists(unwritable));
}

// A host that keeps scripts off the disk: the files live in a map.
class TInMemoryFiles : public TEvalFiles {
public:
    bool ReadText(const QString& path, QString& text) override
    {
        if (!files.contains(path))
            return false;
        text = files.value(path);
        return true;
    }
    bool WriteText(const QString& path, const QString& text) override
    {
        if (path.isEmpty())
            return false;
        files.insert(path, text);
        return true;
    }
    QHash<QString, QString> files;
};

TEST(ListBuiltins, FilesGoThroughTheHostsFilesWithInMemoryFake)
{
    TInMemoryFiles memory;
    memory.files.insert(QStringLiteral("entrada"), QStringLiteral("uno\r\ndos\r\n"));
    // restore is declared after memory, so at scope exit it unregisters the fake before memory is
    // destroyed.
    const TRestoreOnExit restore([] { SetEvalFiles(nullptr); });
    SetEvalFiles(&memory);
    TEvaluator evaluator;
    // The fake's CR LF content splits into two lines, and the write joins the three items with LF
    // after each, as shown by the stored "salida".
    const QString loaded = Outcome(evaluator, QStringLiteral("l = LCrea; LCarga(l; 'entrada'); LAñade(l; 3); LGraba(l; 'salida'); l"));
    QString refused;
    try {
        TEvalValue value;
        evaluator.Evaluate(QStringLiteral("LGraba(#(1); '')"), 0, value);
    } catch (const EVlException& error) {
        refused = error.Message();
    }
    EXPECT_EQ(loaded, QStringLiteral("#(uno;dos;3)"));
    EXPECT_EQ(memory.files.value(QStringLiteral("salida")), QStringLiteral("uno\ndos\n3\n"));
    EXPECT_EQ(refused, QStringLiteral("No se puede crear el fichero \"\"."));
    EXPECT_FALSE(QFile::exists(QStringLiteral("salida"))) << "nothing reached the disk";
}

// RAñade inserts a field at its place in name order, ignoring case and accents, so 'Ábaco' comes
// before 'b'. It gives the field's 1-based position. With no value the field holds nothing, which
// shows as an empty gap after its colon.
TEST(ListBuiltins, RecordAdd)
{
    RunCases({
        {"position in name order", "r = #[b: 1; d: 2]; RAñade(r; 'c'; 3)", "2"},
        {"first by name", "r = #[b: 1]; RAñade(r; 'A'; 3)", "1"},
        {"last by name", "r = #[b: 1]; RAñade(r; 'z')", "2"},
        {"into an empty record", "RAñade(#[]; 'x'; 1)", "1"},
        {"accents do not count in the order", "r = #[b: 1]; RAñade(r; 'Ábaco'; 3)", "1"},
        {"the value is stored", "r = #[b: 1]; RAñade(r; 'a'; #(1; 2)); r", "#[a: #(1;2) b: 1]"},
        {"no value stores nothing", "r = #[b: 1]; RAñade(r; 'a'); r", "#[a:  b: 1]"},
        {"the field can be read", "r = #[]; RAñade(r; 'total'; 5); r.total + 1", "6"},
    });
}

// 'AÑO' equals 'año' but for case, so it counts as a duplicate: EListError leaves Evaluate and the
// record keeps its single field.
TEST(ListBuiltins, RecordAddDuplicateLeavesTheRun)
{
    TEvaluator evaluator;
    TEvalValue value;
    EXPECT_THROW(evaluator.Evaluate(QStringLiteral("r = #[año: 1]; RAñade(r; 'AÑO'; 2)"), 0, value), EListError);
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("r")).Record()->Count(), 1);
}

// Each message states the accepted count, or a range such as "2 ó 3" for built-ins with an
// optional argument, along with the count found.
TEST(ListBuiltins, ArgumentCounts)
{
    RunCases({
        {"LCrea", "LCrea(1)", "error 14: Número erróneo de argumentos: se esperaba 0, se encontró 1"},
        {"LTamaño", "LTamaño(#(); 1)", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"LAñade", "LAñade(#())", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"LInserta", "LInserta(#(); 1)", "error 14: Número erróneo de argumentos: se esperaba 3, se encontró 2"},
        {"LQuita", "LQuita(#(1))", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"LBorra", "LBorra(#(); 1)", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"LPosicion", "LPosicion(#())", "error 14: Número erróneo de argumentos: se esperaba 2 ó 3, se encontró 1"},
        {"LPosicion with four", "LPosicion(#(); 1; 1; 1)", "error 14: Número erróneo de argumentos: se esperaba 2 ó 3, se encontró 4"},
        {"LOrdena", "LOrdena(#(); #())", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"LAplica", "LAplica(#())", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"LConvierte", "LConvierte(#(); 1)", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"LCarga", "LCarga(#())", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"LGraba", "LGraba(#(); 'a'; 1)", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 3"},
        {"RAñade", "RAñade(#[])", "error 14: Número erróneo de argumentos: se esperaba 2 ó 3, se encontró 1"},
    });
}

// Type errors name both the expected type and the type found, for lists, positions, starts and
// file or field names.
TEST(ListBuiltins, ArgumentTypes)
{
    RunCases({
        {"LTamaño", "LTamaño('abc')", "error 10: Error de tipo: se esperaba una lista, se encontró un texto"},
        {"LAñade", "LAñade(#[]; 1)", "error 10: Error de tipo: se esperaba una lista, se encontró un registro"},
        {"LInserta position", "LInserta(#(); '1'; 1)", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"LQuita", "LQuita(#(1); cierto)", "error 10: Error de tipo: se esperaba un número, se encontró un valor lógico"},
        {"LBorra", "LBorra(nada)", "error 10: Error de tipo: se esperaba una lista, se encontró nada"},
        {"LPosicion start", "LPosicion(#(1); 1; '1')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"LOrdena", "LOrdena(5)", "error 10: Error de tipo: se esperaba una lista, se encontró un número"},
        {"LConvierte", "LConvierte('1')", "error 10: Error de tipo: se esperaba una lista, se encontró un texto"},
        {"LCarga file name", "LCarga(#(); 5)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"RAñade name", "RAñade(#[]; 1; 2)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

} // namespace
