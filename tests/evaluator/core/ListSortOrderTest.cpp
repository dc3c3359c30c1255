// LOrdena sorts lists whose keys are all numbers on a copy of the keys and
// then moves the holders; these tests hold it to the order the in-place
// sort of the holders gives, item for item, tolerance ties included.
#include "evaluator/core/Parser.h"
#include "framework/core/NumberUtils.h"
#include "tests/common/EvalTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <vector>

namespace {

// The sort of the holders in place: the middle item as pivot, scans
// bounded by the range, the smaller side by recursion, every key read
// through its holder at each comparison. Only the keys these tests use are
// handled: numbers, and nothing (the key of an empty list).
int ReferenceCompare(const TEvalValue& a, const TEvalValue& b)
{
    if (a.ValueType != b.ValueType)
        return int(a.ValueType) - int(b.ValueType);
    if (a.ValueType == TNada)
        return 0;
    EXPECT_EQ(a.ValueType, TNumero) << "a key the reference does not compare";
    if (std::fabs(a.Number - b.Number) < PowerOfTen(-6))
        return 0;
    return a.Number > b.Number ? 1 : -1;
}

TEvalValue ReferenceKey(const TEvalValueList& list, int i)
{
    const TEvalValue& item = list.Holder(i)->Value;
    if (item.ValueType != TLista)
        return item;
    const TEvalValueList& inner = *item.List();
    return inner.Count() > 0 ? inner.Holder(0)->Value : TEvalValue();
}

void ReferenceSort(TEvalValueList& list, int low, int high)
{
    while (low < high) {
        const TEvalValue pivot = ReferenceKey(list, low + (high - low) / 2);
        int i = low;
        int j = high;
        do {
            while (i < high && ReferenceCompare(ReferenceKey(list, i), pivot) < 0)
                ++i;
            while (j > low && ReferenceCompare(ReferenceKey(list, j), pivot) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    list.Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - low < high - i) {
            ReferenceSort(list, low, j);
            low = i;
        } else {
            ReferenceSort(list, i, high);
            high = j;
        }
    }
}

// Where each holder stood before the sort, in the order they stand now,
// with their display texts.
struct TSortOutcome {
    std::vector<int> places;
    QString text;
};

std::map<const TEVObj*, int> FirstPlaces(const TEvalValueList& list)
{
    std::map<const TEVObj*, int> places;
    for (int i = 0; i < list.Count(); ++i)
        places[list.Holder(i)] = i;
    return places;
}

TSortOutcome Sorted(const TEvalValueList& list, const std::map<const TEVObj*, int>& before)
{
    TSortOutcome outcome;
    for (int i = 0; i < list.Count(); ++i) {
        const auto found = before.find(list.Holder(i));
        outcome.places.push_back(found == before.end() ? -1 : found->second);
        outcome.text += ValueToText(list.Holder(i)->Value) + u' ';
    }
    return outcome;
}

struct TSortCase {
    const char* name;
    // Builds the list in the variable l: a script, or numbers when empty.
    const char* script;
    std::vector<double> numbers;
};

void BuildList(TEvaluator& evaluator, const TSortCase& c)
{
    if (*c.script) {
        ASSERT_EQ(Outcome(evaluator, QString::fromUtf8(c.script) + QStringLiteral("; nada")), QString()) << c.name;
        return;
    }
    const TEvalValue list = evaluator.NewCollection(TLista);
    for (double n : c.numbers)
        list.List()->Add(TEvalValue::FromNumber(n));
    evaluator.SetVariable(QStringLiteral("l"), list);
}

TEvalValueList& ListL(TEvaluator& evaluator)
{
    return *evaluator.GetVariableValue(QStringLiteral("l")).List();
}

// Pseudo-random numbers in a script, as the sorting benchmark makes them.
#define RANDOM_LIST(count, item)                                                                  \
    "l = LCrea; x = 12345; i = 0; mientras {i < " #count "} haz {x = (x * 16807) modulo 2147483647;" \
    " LAñade(l; " item "); i = i + 1}"

// Keys 0, t and 2t (t the tolerance) in a scrambled order: neighbours
// differ by exactly the tolerance, which does not make them equal.
std::vector<double> TolerancePart()
{
    const double t = PowerOfTen(-6);
    std::vector<double> numbers;
    unsigned x = 12345;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        numbers.push_back(((x >> 16) % 3) * t);
    }
    return numbers;
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(ListSortOrder, SameHoldersInTheSamePlacesAsTheInPlaceSort)
{
    const std::vector<TSortCase> cases = {
        {"no items", "l = LCrea", {}},
        {"one item", "l = #(5)", {}},
        {"two in order", "l = #(1; 2)", {}},
        {"two reversed", "l = #(2; 1)", {}},
        {"two equal within the tolerance", "l = #(1,0000005; 1)", {}},
        {"random", RANDOM_LIST(3000, "x"), {}},
        {"random with many ties", RANDOM_LIST(3000, "x modulo 40"), {}},
        {"ties within the tolerance", RANDOM_LIST(3000, "(x modulo 30) + (x modulo 7) * 0,0000003"), {}},
        {"a chain of near ties", RANDOM_LIST(600, "(x modulo 200) * 0,0000004"), {}},
        {"already sorted", "l = LCrea; i = 0; mientras {i < 2000} haz {LAñade(l; i); i = i + 1}", {}},
        {"reversed", "l = LCrea; i = 2000; mientras {i > 0} haz {LAñade(l; i); i = i - 1}", {}},
        {"all equal", "l = LCrea; i = 0; mientras {i < 2000} haz {LAñade(l; 7); i = i + 1}", {}},
        {"lists keyed by their first number", RANDOM_LIST(2000, "#(x modulo 50; i)"), {}},
        {"numbers and lists mixed",
         "l = LCrea; x = 12345; i = 0; mientras {i < 2000} haz {x = (x * 16807) modulo 2147483647;"
         " si (i modulo 3) == 0 entonces {LAñade(l; #(x modulo 60; 'a'))} sino {LAñade(l; x modulo 60)}; i = i + 1}",
         {}},
        {"one list held several times", "m = #(2; 'm'); l = #(m; 1; m; 3; m; 2; 0)", {}},
        {"differences of exactly the tolerance", "", TolerancePart()},
        {"infinities, NaN and signed zeros", "", {3, kNaN, -kInf, 0.0, -0.0, kInf, 1e-300, kNaN, -1e300, 2, kNaN, 5e-7}},
        // These take the in-place path: a key that is not a number, and a
        // list holding itself, whose key moves while sorting.
        {"an empty list among numbers", "l = #(3; #(); 1; 2; #(); 0)", {}},
        {"a list holding itself", "l = #(3; 1; 4; 1; 5; 9; 2; 6); LAñade(l; l); LAñade(l; 0); LInserta(l; 3; l)", {}},
    };
    for (const TSortCase& c : cases) {
        TEvaluator sorted;
        BuildList(sorted, c);
        TEvalValueList& list = ListL(sorted);
        const auto before = FirstPlaces(list);
        ASSERT_EQ(Outcome(sorted, QStringLiteral("LOrdena(l)")), QString()) << c.name;

        TEvaluator reference;
        BuildList(reference, c);
        TEvalValueList& expected = ListL(reference);
        ASSERT_EQ(expected.Count(), list.Count()) << c.name;
        const auto expectedBefore = FirstPlaces(expected);
        ReferenceSort(expected, 0, expected.Count() - 1);

        const TSortOutcome got = Sorted(list, before);
        const TSortOutcome want = Sorted(expected, expectedBefore);
        EXPECT_EQ(got.places, want.places) << c.name;
        EXPECT_EQ(got.text, want.text) << c.name;
    }
}

// The ties case above only tests something if it really has items that
// the tolerance makes equal but that are not the same number.
TEST(ListSortOrder, TheTiesCaseHasTiesWithinTheTolerance)
{
    TEvaluator evaluator;
    ASSERT_EQ(Outcome(evaluator, QStringLiteral(RANDOM_LIST(3000, "(x modulo 30) + (x modulo 7) * 0,0000003") "; nada")), QString());
    const TEvalValueList& list = ListL(evaluator);
    int near = 0;
    for (int i = 0; i + 1 < list.Count(); ++i)
        for (int j = i + 1; j < std::min(list.Count(), i + 50); ++j) {
            const double d = std::fabs(list.Get(i).Number - list.Get(j).Number);
            near += d > 0 && d < PowerOfTen(-6);
        }
    EXPECT_GT(near, 100);
}

} // namespace
