/*
 * Builds scripts that nest one construct a chosen number of levels deep and checks that each one
 * still runs to its expected result. Nest makes the text by wrapping an inner part in repeated
 * openings and closings. Each case pairs such a builder with the depth to reach and the output to
 * expect. Every case runs in its own evaluator.
 */
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Wraps inner in n copies of open before it and n of close after it, so Nest("(", "1", ")", 3)
// gives "(((1)))".
QString Nest(const QString& open, const QString& inner, const QString& close, int n)
{
    return open.repeated(n) + inner + close.repeated(n);
}

// One construct to test: a builder that takes a depth, the output expected at that depth, and the
// depth to build it at.
struct TNestingCase {
    const char* name;
    std::function<QString(int)> script;
    // Null when the output is the depth itself: the blocks case counts its calls in n and ends by
    // giving n, so at 645 levels it must print 645.
    const char* expected;
    int atLeast; // the deepest that ran before blocks ran directly
};

// Scripts recurse through the C++ stack: a change to the reader or to how
// blocks run must not make a nesting that runs today fail as too deep.
TEST(NestingDepth, EveryConstructNestsAtLeastAsDeepAsBefore)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the depths are those of the optimised build's frames; the sanitizer's are larger";
#endif
    const TNestingCase cases[] = {
        {"blocks calling blocks",
         [](int n) { return QStringLiteral("n = 0; f = {n = n + 1; si n < %1 entonces {@f}}; @f; n").arg(n); }, nullptr, 645},
        {"parentheses", [](int n) { return Nest(QStringLiteral("("), QStringLiteral("1"), QStringLiteral(")"), n); }, "1", 2258},
        {"si inside conditions",
         [](int n) { return Nest(QStringLiteral("si "), QStringLiteral("cierto"), QStringLiteral(" entonces {cierto}"), n); }, "cierto", 6234},
        {"nested lists", [](int n) { return Nest(QStringLiteral("#("), QStringLiteral("1"), QStringLiteral(")"), n) + QStringLiteral("; 1"); }, "1", 1844},
        {"indexing inside indexes",
         [](int n) { return QStringLiteral("l = #(1); ") + Nest(QStringLiteral("l["), QStringLiteral("1"), QStringLiteral("]"), n); }, "1", 2568},
        {"records inside records",
         [](int n) { return Nest(QStringLiteral("#[a: "), QStringLiteral("1"), QStringLiteral("]"), n) + QStringLiteral("; 1"); }, "1", 1844},
        {"blocks run inside blocks", [](int n) { return Nest(QStringLiteral("@{"), QStringLiteral("1"), QStringLiteral("}"), n); }, "1", 1091},
        {"assignment chains", [](int n) { return QStringLiteral("a = ").repeated(n) + QStringLiteral("1"); }, "1", 13098},
    };
    for (const TNestingCase& c : cases) {
        const QString expected = c.expected ? QString::fromUtf8(c.expected) : QString::number(c.atLeast);
        TEvaluator evaluator;
        // A fresh evaluator for each case, so nothing carries over from the case before. An error
        // text from running too deep would not match the expected output, so the case fails.
        EXPECT_EQ(Outcome(evaluator, c.script(c.atLeast)), expected) << c.name << " at " << c.atLeast << " levels";
    }
}

} // namespace
