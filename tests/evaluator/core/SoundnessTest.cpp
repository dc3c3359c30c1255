/*
 * Checks that the evaluator holds up when scripts or host code do risky things. These include
 * references whose target was removed, lists that contain themselves, runaway recursion and
 * nesting, long loops that must consult the interruption check, and exceptions thrown by host
 * functions. It also covers evaluators that share collections or settings with another. Scripts
 * run through RunCases or Outcome from the shared test support, which report either the display
 * text of the result or "error N: message".
 */
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Host functions that remove what a script still refers to:
// borra(name) deletes a variable, quita(list) empties a list.
void InstallRemovers(TEvaluator& evaluator)
{
    // Only borra and quita are claimed, with id 1 for borra and 2 for quita. The id written for
    // any other name goes unused, because the finder then returns false.
    evaluator.SetOnFindFunction([](TEvaluator*, const QString& fn, int& id) {
        id = fn == QStringLiteral("borra") ? 1 : 2;
        return fn == QStringLiteral("borra") || fn == QStringLiteral("quita");
    });
    // borra deletes the variable named by its text argument. quita clears in place the list its
    // argument holds, so items and references taken into it lose their target.
    evaluator.SetOnExecFunction([](TEvaluator* sender, int id, const TEvalValueList& args) {
        if (id == 1)
            sender->DeleteVariable(args.Get(0).Text);
        else
            args.Get(0).List()->Clear();
        return TEvalValue();
    });
}

TEST(Soundness, ReferencesToRemovedVariablesAndItemsFail)
{
    TEvaluator evaluator;
    InstallRemovers(evaluator);
    // A reference or item taken before its target was removed fails when used, with error 11 or
    // error 2, and nothing is written. The last case deletes a inside the loop while b is read on
    // both passes: 2 + 2 gives s = 4, so other lookups still find their variables.
    RunCases({
        {"write through a live reference", "x = 1; r = &x; @r = 5; x", "5"},
        {"write through a reference to a deleted variable", "x = 1; r = &x; borra('x'); @r = 5", "error 11: Variable no existe: x"},
        {"read through a reference to a deleted variable", "x = 1; r = &x; borra('x'); @@r", "error 11: Variable no existe: x"},
        {"write through a live item", "l = #(1; 2); i = &l[2]; @i = 7; l", "#(1;7)"},
        {"write through an item of an emptied list", "l = #(1; 2); i = &l[2]; quita(l); @i = 7", "error 2: Indice erróneo"},
        {"deleted variable does not come back", "x = 1; r = &x; borra('x'); x", "error 11: Variable no existe: x"},
        {"lookups after a deletion", "a = 1; b = 2; i = 0; s = 0; mientras {i < 2} haz {s = s + b; si i == 0 entonces {borra('a')}; i = i + 1}; s", "4"},
    }, &evaluator);
}

TEST(Soundness, ListsThatContainThemselves)
{
    TEvaluator evaluator;
    // Cycles display as "..." where a list or record would repeat. Comparison of cyclic lists
    // ends: two lists built the same way compare equal, and two that differ in their second item
    // do not. Clona of a list whose item refers to itself yields an item value, as Tipo reports.
    RunCases({
        {"display", "l = #(1; 2); l[2] = l; l", "#(1;#(...))"},
        {"record display", "r = #[a: 1]; r.a = r; r", "#[a: #[...]]"},
        {"equal to itself", "l = #(1); l[1] = l; l == l", "cierto"},
        {"two alike cycles compare equal", "a = #(1); a[1] = a; b = #(1); b[1] = b; a == b", "cierto"},
        {"cycles of different content", "a = #(1; 2); a[1] = a; b = #(1; 3); b[1] = b; a == b", "falso"},
        {"an item referring to itself", "l = #(0); l[1] = &l[1]; EnTexto(l[1]) + ' ' + EnTexto(l)", "... #(...)"},
        {"two items referring to each other", "a = #(0; 0); a[1] = &a[2]; a[2] = &a[1]; a", "#(...;...)"},
        {"copying a self reference", "l = #(0); l[1] = &l[1]; m = Clona(l); Tipo(m[1])", "un item"},
    }, &evaluator);
}

TEST(Soundness, RecursionEndsInAnError)
{
    // Each script goes 100000 levels deep through a different construct: a block calling itself,
    // parentheses, unary minus, chained si, and chained assignment. Every one ends in the same
    // error 2. 60 recursive calls stay within the limit and leave n at 60.
    const QString tooDeep = QStringLiteral("error 2: Demasiados niveles de anidamiento");
    TEvaluator evaluator;
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("f = {@f}; @f")), tooDeep);
    EXPECT_EQ(Outcome(evaluator, QString(100000, QLatin1Char('(')) + QLatin1Char('1') + QString(100000, QLatin1Char(')'))), tooDeep);
    EXPECT_EQ(Outcome(evaluator, QString(100000, QLatin1Char('-')) + QLatin1Char('1')), tooDeep);
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("si ").repeated(100000) + QStringLiteral("cierto")), tooDeep);
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("a = ").repeated(100000) + QStringLiteral("1")), tooDeep);
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("n = 0; f = {n = n + 1; si n < 60 entonces {@f}}; @f; n")), QStringLiteral("60"));
    // The evaluator is usable after the limit was reached.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("1 + 1")), QStringLiteral("2"));
}

TEST(Soundness, SharedSubListsAreComparedOnce)
{
    // 2^64 paths down each list, 64 distinct pairs to compare.
    TEvaluator evaluator;
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("a = #(1); b = #(1); i = 0; mientras {i < 64} haz {a = #(a; a); b = #(b; b); i = i + 1}; "
                                                "#(a == a; a == b; a[1] == b[2])")),
              QStringLiteral("#(cierto;cierto;cierto)"));
}

TEST(Soundness, DeeplyNestedListsDisplayAndCompare)
{
    TEvaluator evaluator;
    // Builds two chains of 20000 single-item lists. Display cuts off with "#(...)" past some depth
    // and still returns a result, while comparing the two chains hits the nesting limit.
    const QString build = QStringLiteral("a = #(); b = #(); i = 0; mientras {i < 20000} haz {a = #(a); b = #(b); i = i + 1}; ");
    const QString shown = Outcome(evaluator, build + QStringLiteral("a"));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("#(#(")) && shown.contains(QStringLiteral("#(...)"))) << shown.left(80).toStdString();
    EXPECT_EQ(Outcome(evaluator, build + QStringLiteral("a == b")), QStringLiteral("error 2: Demasiados niveles de anidamiento"));
}

TEST(Soundness, LoopsAskTheInterruptionCheck)
{
    // The guard's lambda clears the interruption check again, so the counting check set below does
    // not outlive the test.
    const TRestoreOnExit restore([] { SetInterruptionCheck({}); });
    int calls = 0;
    // The check answers true on its 1000th call, so each loop must consult it once per pass. The
    // haz...mientras loop therefore leaves i at 1000.
    SetInterruptionCheck([&] { return ++calls >= 1000; });
    TEvaluator evaluator;
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("mientras {cierto} haz {}")), QStringLiteral("error 1: Proceso interrumpido por el usuario"));
    EXPECT_EQ(calls, 1000);
    calls = 0;
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("i = 0; haz {i = i + 1} mientras {cierto}; i")), QStringLiteral("error 1: Proceso interrumpido por el usuario"));
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("i")).Number, 1000);
    calls = 0;
    // LAplica over a list its own block keeps growing also consults the check, and so does Clona
    // of a list made of 2^17 shared sub-lists; each stops at the 1000th call.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("l = #(1); LAplica(l; {LAñade(l; 1)})")), QStringLiteral("error 1: Proceso interrumpido por el usuario"))
        << "a block that keeps growing its list";
    EXPECT_EQ(calls, 1000);
    calls = 0;
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("a = #(1); i = 0; mientras {i < 16} haz {a = #(a; a); i = i + 1}; Clona(a); 'copiada'")),
              QStringLiteral("error 1: Proceso interrumpido por el usuario"))
        << "a copy that makes each of 2^17 sub-lists";
    EXPECT_EQ(calls, 1000);
    // With the check cleared, all 3000 passes run; the result is shown with a thousands separator.
    SetInterruptionCheck({});
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("i = 0; mientras {i < 3000} haz {i = i + 1}; i")), QStringLiteral("3.000"));
}

TEST(Soundness, FaultsOfHostCodeBecomeEvaluationErrors)
{
    TEvaluator evaluator;
    // Each id throws a different host exception. The cases below show each one becoming its own
    // error code and message, and EConvertError keeps its text under the generic code 2.
    evaluator.SetOnExecFunction([](TEvaluator*, int id, const TEvalValueList&) -> TEvalValue {
        switch (id) {
        case 1: throw EZeroDivide(QStringLiteral("x"));
        case 2: throw ENegativeRoot();
        case 3: throw EMathError(QStringLiteral("x"));
        default: throw EConvertError(QStringLiteral("'a' no es un valor entero válido"));
        }
    });
    const struct {
        const char* function;
        const char* outcome;
    } cases[] = {
        {"_1", "error 15: División por cero"},
        {"_2", "error 18: Raíz de un número negativo"},
        {"_3", "error 19: Error matemático"},
        {"_4", "error 2: 'a' no es un valor entero válido"},
    };
    for (const auto& c : cases) {
        // The finder is replaced per case. It accepts only that case's name and takes the id from
        // the digits after the underscore, so "_3" gives 3.
        evaluator.SetOnFindFunction([&](TEvaluator*, const QString& fn, int& id) {
            id = fn.mid(1).toInt();
            return fn == QString::fromUtf8(c.function);
        });
        EXPECT_EQ(Outcome(evaluator, QStringLiteral("@{") + QString::fromUtf8(c.function) + QLatin1Char('}')), QString::fromUtf8(c.outcome)) << c.function;
    }
}

TEST(Soundness, NestedEvaluatorsShareTheWorld)
{
    TEvaluator evaluator;
    // The block run with @ creates l2 and assigns it to the outer l, which keeps #(5) after the
    // block ends. The pool count is read from the outer evaluator, which still reports itself as
    // not nested and as the owner of its collections.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("l = #(); @{l2 = #(5); l = l2}; l")), QStringLiteral("#(5)"));
    const int pooled = evaluator.ValuePool().Count();
    EXPECT_EQ(pooled, 3); // both lists and the block's params went to the owner's pool
    EXPECT_FALSE(evaluator.IsNested());
    EXPECT_TRUE(evaluator.OwnsCollections());
}

// The nested evaluator a block ran in is kept for the next block; idle, it
// must not make the host's later changes copy the hooks (a list the host
// holds would then go stale).
TEST(Soundness, HooksChangedInPlaceAfterBlocks)
{
    TEvaluator evaluator;
    // Runs blocks nested two deep first. SetOnGetValue must then change the hooks in place: the
    // data set list keeps its address, so a pointer the host holds still refers to the list in
    // use. The last script reads [x] and [z] through the new hook at one and two levels of
    // nesting, 7 + 7 = 14.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("@{@{2}}")), QStringLiteral("2"));
    const TObjectEvalList* dataSets = &evaluator.DataSetList();
    evaluator.SetOnGetValue([](TEvaluator*, const TEvalValueList&) { return TEvalValue::FromNumber(7); });
    EXPECT_EQ(&evaluator.EditDataSetList(), dataSets);
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("@{[x]} + @{@{[z]}}")), QStringLiteral("14"));
}

TEST(Soundness, SharedCollectionsAndCopiedSettings)
{
    // owner sets its mode, a value hook and a dotted variable. guest copies the settings and
    // shares the collections, so 'a.b + [x]' in guest gives 1 + 9 = 10. Clearing guest's hook
    // afterwards leaves owner's hook and variable as they were.
    TEvaluator owner;
    owner.SetExtendedMode(false);
    owner.SetOnGetValue([](TEvaluator*, const TEvalValueList&) { return TEvalValue::FromNumber(9); });
    owner.SetVariable(QStringLiteral("a.b"), TEvalValue::FromNumber(1));
    {
        TEvaluator guest;
        guest.CopySettings(owner);
        guest.ShareCollections(owner);
        EXPECT_FALSE(guest.OwnsCollections());
        EXPECT_EQ(Outcome(guest, QStringLiteral("a.b + [x]")), QStringLiteral("10"));
        guest.SetOnGetValue({}); // changing the guest leaves the owner alone
    }
    EXPECT_TRUE(owner.OnGetValue() != nullptr);
    EXPECT_EQ(Outcome(owner, QStringLiteral("a.b")), QStringLiteral("1"));
}

TEST(Soundness, GuestOutlivingTheOwnerOfItsCollections)
{
    // guest shares the collections of an owner that is destroyed first. x, created through guest,
    // went into owner's pool. Once owner is gone, guest no longer finds x but can still create and
    // read new variables.
    auto owner = std::make_unique<TEvaluator>();
    TEvaluator guest;
    guest.ShareCollections(*owner);
    EXPECT_EQ(Outcome(guest, QStringLiteral("x = #(1); x")), QStringLiteral("#(1)"));
    EXPECT_EQ(owner->ValuePool().Count(), 1);
    owner.reset();
    EXPECT_EQ(Outcome(guest, QStringLiteral("x")), QStringLiteral("error 11: Variable no existe: x"));
    EXPECT_EQ(Outcome(guest, QStringLiteral("z = 2; z")), QStringLiteral("2"));
}

} // namespace
