/*
 * Tests the restriction language that decides whether one value satisfies a text such as '>= 10 &
 * < 20', '50..60' or '1;15;30'. Most cases build a TParserRestricionEvaluador from a value and a
 * text and compare Matches() with the expected answer. Other cases parse into a TListaOperadores
 * and print the tree with Dump. FailureOf captures the message of the EVlException raised for bad
 * input, and TTableRestriction subclasses TParserRestriccionBase to supply its own comparison. The
 * last two tests reach the same code from scripts through CumpleRestricción, using RunCases and
 * TEvaluator.
 */
#include "evaluator/core/Restriction.h"
#include "framework/core/DateNumbers.h"
#include "tests/common/EvalTestSupport.h"

#include <QLocale>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace {

// Wraps the encoded day number in a value typed TFecha, so the restriction compares it as a date
// and not as a plain number.
TEvalValue Date(int year, int month, int day)
{
    return TEvalValue::FromNumber(EncodeDate(year, month, day), TFecha);
}

// The message of the EVlException a restriction raises, or "" when none.
QString FailureOf(const std::function<void()>& work)
{
    try {
        // Only EVlException is caught here; any other exception leaves FailureOf and is reported
        // by the test framework instead of being returned as a message.
        work();
    } catch (const EVlException& e) {
        return e.Message();
    }
    // An empty result therefore means the work finished without an EVlException, and every
    // expected message the tests compare against is non-empty.
    return QString();
}

// A tree written as kind(children) and kind:"text" for value nodes.
QString Dump(const TOperador& node)
{
    // Constants print their text inside quotes so trailing blanks kept by the tokenizer stay
    // visible, as in the "10 " of the first tree case.
    if (node.Kind == rtConstant)
        return QStringLiteral("3:\"%1\"").arg(node.Text);
    QStringList children;
    for (const auto& child : node.Children)
        children << Dump(*child);
    // A node of another kind with no children prints as its kind number alone, with no
    // parentheses.
    if (children.isEmpty())
        return QString::number(node.Kind);
    // Children are joined with single blanks inside parentheses after the parent's kind number.
    return QStringLiteral("%1(%2)").arg(node.Kind).arg(children.join(u' '));
}

QString Parsed(const QString& text)
{
    TListaOperadores list;
    // ParseRestriction appends to the list it is given, so a new local list holds only the roots
    // of this text.
    TParserRestriccionBase::ParseRestriction(text, list);
    // Any result other than one root is reported as a count, which can never equal an expected
    // tree string.
    return list.size() == 1 ? Dump(*list.front()) : QStringLiteral("%1 roots").arg(list.size());
}

// One row of a table-driven check: name labels a failure, value is tested against restriction, and
// matches is the expected answer.
struct TMatchCase {
    const char* name;
    TEvalValue value;
    const char* restriction;
    bool matches;
};

void ExpectMatches(std::initializer_list<TMatchCase> cases)
{
    for (const TMatchCase& c : cases) {
        // Each row builds its own evaluator from its value and the UTF-8 decoded restriction text.
        const TParserRestricionEvaluador parser(c.value, QString::fromUtf8(c.restriction));
        // EXPECT_EQ keeps going after a mismatch, so a single run reports every failing row with
        // its name and text.
        EXPECT_EQ(parser.Matches(), c.matches) << c.name << ": " << c.restriction;
    }
}

TEST(Restriction, NumbersAgainstTheUsualForms)
{
    const TEvalValue n15 = TEvalValue::FromNumber(15);
    // Equality tolerates differences below one millionth: 20.0000005 is 5e-7 away and matches '=
    // 20', while 20.000002 is 2e-6 away and does not. The decimal mark is a comma, so '1,5' is
    // 1.5, while '1.5' and 'x' are not read as numbers and compare as 0. '&' binds tighter than
    // ';', so '5 ; 1 & 2' is 5 or (1 and 2). In '> 5..6' the comparison takes the whole range as
    // its operand, and 3 matches.
    ExpectMatches({
        {"and of comparisons", n15, ">= 10 & < 20", true},
        {"closed range", n15, "10..20", true},
        {"range open below", n15, "..15", true},
        {"range open above", n15, "15..", true},
        {"list of values", n15, "1;15;30", true},
        {"negated range", n15, "!(10..20)", false},
        {"not equal", n15, "<> 15", false},
        {"lower end included", TEvalValue::FromNumber(10), "10..20", true},
        {"upper end included", TEvalValue::FromNumber(20), "10..20", true},
        {"below the range", TEvalValue::FromNumber(9.99), "10..20", false},
        {"above an open-below range", TEvalValue::FromNumber(21), "..20", false},
        {"below an open-above range", TEvalValue::FromNumber(9), "10..", false},
        {"difference below a millionth is equal", TEvalValue::FromNumber(20.0000005), "= 20", true},
        {"difference of two millionths is not", TEvalValue::FromNumber(20.000002), "= 20", false},
        {"blanks around a number constant", TEvalValue::FromNumber(10), "10 ;20", true},
        {"blanks and tabs before tokens", TEvalValue::FromNumber(10), " \t >=\t 10  ", true},
        {"decimal comma", TEvalValue::FromNumber(1.5), "1,5", true},
        {"negative constant", TEvalValue::FromNumber(-3), "< -2", true},
        {"a non-number reads as 0", TEvalValue::FromNumber(0), "x", true},
        {"a non-number is not 5", TEvalValue::FromNumber(5), "x", false},
        {"a point is no decimal mark", TEvalValue::FromNumber(0), "1.5", true},
        {"empty marker never matches", TEvalValue::FromNumber(5), "[]", false},
        {"empty marker among values", TEvalValue::FromNumber(5), "[];5", true},
        {"empty marker among values, other", TEvalValue::FromNumber(6), "[];5", false},
        {"and binds tighter than or", TEvalValue::FromNumber(5), "5 ; 1 & 2", true},
        {"not binds tighter than or", TEvalValue::FromNumber(6), "!5 ; 6", true},
        {"double negation", TEvalValue::FromNumber(5), "!!5", true},
        {"parentheses group", n15, "> 10 & (< 12 ; > 14)", true},
        {"a range after a comparison compares with an empty constant", TEvalValue::FromNumber(3), "> 5..6", true},
        {"each comparison", TEvalValue::FromNumber(2), "= 2 & <> 3 & > 1 & < 3 & >= 2 & <= 2", true},
    });
}

// QChar() is code zero. Parsing stops there, so the ")'" after it is never tokenized and the text
// parses as the single constant "5".
TEST(Restriction, AZeroCharacterEndsTheText)
{
    const QString text = QStringLiteral("5") + QChar() + QStringLiteral(")'");
    EXPECT_TRUE(TParserRestricionEvaluador(TEvalValue::FromNumber(5), text).Matches());
    EXPECT_EQ(Parsed(text), QStringLiteral("3:\"5\""));
}

// Texts compare without case in Spanish order: ñ sorts after n and before o, and 'b' sorts after
// 'az', so it lies outside 'a..az'. A blank after a constant belongs to it, so in 'a ;b' the first
// constant is "a " and does not equal "a", while the last constant "b" has no trailing blank.
// Accents are not folded: "camión" differs from "camion", although case still folds in "CAMIÓN"
// against "camión".
TEST(Restriction, TextsIgnoreCaseAndFollowSpanishOrder)
{
    ExpectMatches({
        {"case ignored", TEvalValue::FromText(QStringLiteral("abc")), "ABC", true},
        {"inside a range", TEvalValue::FromText(QStringLiteral("abc")), "a..b", true},
        {"b is after az", TEvalValue::FromText(QStringLiteral("b")), "a..az", false},
        {"the first of a list", TEvalValue::FromText(QStringLiteral("a")), "a;b", true},
        {"a blank after a constant belongs to it", TEvalValue::FromText(QStringLiteral("a")), "a ;b", false},
        {"the last constant of a list", TEvalValue::FromText(QStringLiteral("b")), "a ;b", true},
        {"blanks inside a constant", TEvalValue::FromText(QStringLiteral("x y")), "x y", true},
        {"a lone point and bracket are ordinary inside", TEvalValue::FromText(QStringLiteral("a[1.5")), "a[1.5", true},
        {"ñ comes after n", TEvalValue::FromText(QStringLiteral("ña")), "> nz", true},
        {"ñ comes before o", TEvalValue::FromText(QStringLiteral("Ña")), "< o", true},
        {"accents are no case", TEvalValue::FromText(QStringLiteral("camión")), "camion", false},
        {"accents ignore case too", TEvalValue::FromText(QStringLiteral("CAMIÓN")), "camión", true},
    });
}

// Only T and F, in either case, name the logical values; the script word cierto is not accepted as
// true.
TEST(Restriction, LogicalValuesAreTOrF)
{
    ExpectMatches({
        {"true is T", TEvalValue::FromLogic(true), "T", true},
        {"true is t", TEvalValue::FromLogic(true), "t", true},
        {"true is not cierto", TEvalValue::FromLogic(true), "cierto", false},
        {"false is F", TEvalValue::FromLogic(false), "F", true},
        {"false is not T", TEvalValue::FromLogic(false), "T", false},
        {"true is not F", TEvalValue::FromLogic(true), "<> F", true},
    });
}

// Date constants are read as day/month/year. A text that is not a date reads as the first day of
// year 1, so 5 March 2024 is greater than 'x' but not equal to it.
TEST(Restriction, DatesReadTheShortDateFormat)
{
    const TEvalValue day = Date(2024, 3, 5);
    ExpectMatches({
        {"same day", day, "05/03/2024", true},
        {"within the month", day, "01/03/2024..31/03/2024", true},
        {"before a later day", day, "> 06/03/2024", false},
        {"blanks around a date", day, "05/03/2024 ;x", true},
        {"a non-date is the first day of year 1", day, "> x", true},
        {"a non-date is no date", day, "= x", false},
    });
}

// A value of another type, empty or a time, is not compared: every constant counts as equal. As a
// result the '=' forms match, while '<>' and '>' fail, so a time of 0.5 does not satisfy '> 0,9'.
TEST(Restriction, OtherTypesCompareEqualToEverything)
{
    ExpectMatches({
        {"nothing equals any constant", TEvalValue(), "5", true},
        {"nothing is never different", TEvalValue(), "<> 5", false},
        {"a time is not compared", TEvalValue::FromNumber(0.5, THora), "> 0,9", false},
    });
}

// Sort order must not depend on the locale the process runs under.
TEST(Restriction, TextOrderIgnoresTheDefaultLocale)
{
    // The process default locale is switched to English for the checks and restored after the
    // join. The expectations are the same Spanish-order answers as in
    // TextsIgnoreCaseAndFollowSpanishOrder.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // after starts false and inside starts true, the opposite of the expected answers, so a thread
    // that never assigns them still fails the checks.
    bool after = false;
    bool inside = true;
    std::thread fresh([&] {
        after = TParserRestricionEvaluador(TEvalValue::FromText(QStringLiteral("ña")), QStringLiteral("> nz")).Matches();
        inside = TParserRestricionEvaluador(TEvalValue::FromText(QStringLiteral("b")), QStringLiteral("a..az")).Matches();
    });
    fresh.join();
    // The default is restored before the expectations are checked, so a failing check leaves no
    // English default behind for later tests.
    QLocale::setDefault(saved);
    EXPECT_TRUE(after);
    EXPECT_FALSE(inside);
}

TEST(Restriction, SyntaxErrorsNameTheToken)
{
    // Every text is malformed and should raise an EVlException whose message names the offending
    // token or character. Operators only come before an operand, so a comparison, '(' or another
    // operand after a complete operand is unexpected, as in '5 = 6' or '(5) 6'. Quotes, a leading
    // point and an unclosed bracket are not tokens at all and give "Unexpected char".
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Unexpected end"},
        {"   ", "Unexpected end"},
        {"(5", "Expecting ')'"},
        {"(5;", "Unexpected end"},
        {"5)", "Unexpected ')'"},
        {"..", "Unexpected end"},
        {"5;", "Unexpected end"},
        {"!", "Unexpected end"},
        {"'5'", "Unexpected char"},
        {".5", "Unexpected char"},
        {"[5", "Unexpected char"},
        {"5..6..7", "Unexpected '..'"},
        {"(5) 6", "Unexpected identifier"},
        {"[] 6", "Unexpected identifier"},
        {"5 (6)", "Unexpected '('"},
        {"5 = 6", "Unexpected '='"},
        {"5 <> 6", "Unexpected '<>'"},
        {"> > 5", "Unexpected '>'"},
        {"5 < 6", "Unexpected '<'"},
        {"5 >= 6", "Unexpected '>='"},
        {"5 <= 6", "Unexpected '<='"},
        {"; 5", "Unexpected ';'"},
        {"5 & & 6", "Unexpected '&'"},
        {"> !5", "Unexpected '!'"},
        {"5 []", "Unexpected '[]'"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        // The value 5 is the same for every row; only the restriction text decides the message.
        EXPECT_EQ(FailureOf([&] { TParserRestricionEvaluador(TEvalValue::FromNumber(5), text).Matches(); }), QString::fromUtf8(c.message)) << c.text;
    }
}

TEST(Restriction, ParsesIntoOperatorTrees)
{
    // Expected trees use Dump's notation. Constants keep their trailing blanks ("10 ", "20 ", "60
    // "), and a missing range end appears as an empty constant. Redundant parentheses leave no
    // node, so '((5))' is the bare constant, and a '[' or '.' inside a constant is ordinary text,
    // as in "a[1.5".
    const struct {
        const char* text;
        const char* tree;
    } cases[] = {
        {">= 10 & < 20 ; 50..60 ; !(0)", "13(14(11(3:\"10 \") 10(3:\"20 \")) 6(3:\"50\" 3:\"60 \") 15(3:\"0\"))"},
        {"5", "3:\"5\""},
        {"((5))", "3:\"5\""},
        {"..5", "6(3:\"\" 3:\"5\")"},
        {"5..", "6(3:\"5\" 3:\"\")"},
        {"5..;6", "13(6(3:\"5\" 3:\"\") 3:\"6\")"},
        {"> 5..6", "9(6(3:\"5\" 3:\"6\"))"},
        {"[];x y ", "13(16 3:\"x y \")"},
        {"a[1.5&b", "14(3:\"a[1.5\" 3:\"b\")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parsed(QString::fromUtf8(c.text)), QString::fromUtf8(c.tree)) << c.text;

    // Two parses into one list: the second root lands at index 1, so ParseRestriction does not
    // clear the list first.
    TListaOperadores list;
    TParserRestriccionBase::ParseRestriction(QStringLiteral("1"), list);
    TParserRestriccionBase::ParseRestriction(QStringLiteral("2"), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1]->Text, QStringLiteral("2")) << "each parse appends its root";
}

TEST(Restriction, DeepNestingIsAnErrorNotACrash)
{
    // Nesting by parentheses and nesting by chained '!' are both limited. Going past the limit
    // raises an EVlException with this message, even when the text is also unbalanced, as in the
    // third case with no closing parentheses.
    const QString message = QStringLiteral("Restricción con demasiados niveles de anidamiento");
    const int deep = 100000;
    const TEvalValue five = TEvalValue::FromNumber(5);
    EXPECT_EQ(FailureOf([&] { TParserRestricionEvaluador(five, QString(deep, u'(') + u'5' + QString(deep, u')')).Matches(); }), message);
    EXPECT_EQ(FailureOf([&] { TParserRestricionEvaluador(five, QString(deep, u'!') + u'5').Matches(); }), message);
    EXPECT_EQ(FailureOf([&] { TParserRestricionEvaluador(five, QString(deep, u'(')).Matches(); }), message);

    // A depth of 100 stays within the limit. 100 negations are an even number, so !...!5 means 5
    // and matches five.
    const int usual = 100;
    EXPECT_TRUE(TParserRestricionEvaluador(five, QString(usual, u'(') + u'5' + QString(usual, u')')).Matches());
    EXPECT_TRUE(TParserRestricionEvaluador(five, QString(usual, u'!') + u'5').Matches()) << "an even number of negations";
}

TEST(Restriction, ParsesOnSeveralThreadsAtOnce)
{
    // Four threads each evaluate their own restriction 500 times, with values cycling through t*10
    // to t*10+7. For t = 1 the text is '(10..15) & !(13)', so 10 to 15 except 13 match, and 16 and
    // 17 do not. Each thread counts mismatches only in its own element of wrong, so no two threads
    // write the same counter.
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            const QString restriction = QStringLiteral("(%1..%2) & !(%3)").arg(t * 10).arg(t * 10 + 5).arg(t * 10 + 3);
            for (int i = 0; i < 500; ++i) {
                const int value = t * 10 + i % 8;
                const bool expected = value <= t * 10 + 5 && value != t * 10 + 3;
                if (TParserRestricionEvaluador(TEvalValue::FromNumber(value), restriction).Matches() != expected)
                    ++wrong[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// Another kind of value: the answers come from a table, and the constants
// asked are recorded, which shows the order of the check and where it stops.
class TTableRestriction : public TParserRestriccionBase {
public:
    // Takes the restriction text and the table of answers; the table is moved into the member.
    TTableRestriction(const QString& restriction, QMap<QString, int> answers)
        : TParserRestriccionBase(restriction), answers_(std::move(answers))
    {
    }
    // Answers from the table, with 1 for a constant it lacks, and records every constant asked, in
    // call order. The shown cases imply the sign convention: 0 means equal, and a positive answer
    // means the value lies above the constant.
    int Compare(const QString& constant) const override
    {
        asked << constant;
        return answers_.value(constant, 1);
    }
    // mutable because Compare is const; the test reads it after Matches returns.
    mutable QStringList asked;

private:
    QMap<QString, int> answers_;
};

TEST(Restriction, SubclassesSupplyTheComparison)
{
    // With a answering 1, b 0 and c -1, the recorded calls show where evaluation stops. 'a;b;c'
    // stops at b, the first equal constant, and 'b&a&c' stops at a, the first failure. 'c..a'
    // stops after its lower end c fails, and '!(b;c)' stops at b. '[]' asks nothing.
    const struct {
        const char* text;
        bool matches;
        const char* asked;
    } cases[] = {
        {"a;b;c", true, "a b"},
        {"b&a&c", false, "b a"},
        {"c..a", false, "c"},
        {"a..c", true, "a c"},
        {"< c", true, "c"},
        {"!(b;c)", false, "b"},
        {"[]", false, ""},
    };
    const QMap<QString, int> answers{{QStringLiteral("a"), 1}, {QStringLiteral("b"), 0}, {QStringLiteral("c"), -1}};
    for (const auto& c : cases) {
        TTableRestriction parser(QString::fromUtf8(c.text), answers);
        EXPECT_EQ(parser.Matches(), c.matches) << c.text;
        EXPECT_EQ(parser.asked.join(u' '), QString::fromUtf8(c.asked)) << c.text;
    }

    // The base class answers 0 for every constant, so '7' matches and '<> 7' does not.
    const TParserRestriccionBase base(QStringLiteral("7"));
    EXPECT_TRUE(base.Matches()) << "the base finds every constant equal";
    EXPECT_FALSE(TParserRestriccionBase(QStringLiteral("<> 7")).Matches());
}

// Builds a node of the given kind whose children are constants-like nodes of the listed kinds,
// each with text "7". This bypasses the parser, so shapes it never produces can be tested.
TOperador Node(int kind, std::initializer_list<int> children)
{
    TOperador node(kind);
    for (int child : children)
        node.Children.push_back(std::make_unique<TOperador>(child, QStringLiteral("7")));
    return node;
}

TEST(Restriction, HandBuiltTreesOfTheWrongShape)
{
    // seven is used only through the Matches(node) overload, which evaluates a hand-built tree
    // against the number 7.
    const TParserRestricionEvaluador seven(TEvalValue::FromNumber(7), QString());
    const struct {
        const char* name;
        TOperador node;
        const char* message;
    } failures[] = {
        {"range with one end", Node(rtRange, {rtConstant}), "Rango con 1 valores"},
        {"range with three ends", Node(rtRange, {rtConstant, rtConstant, rtConstant}), "Rango con 3 valores"},
        {"comparison without operand", Node(rtLess, {}), "Operador unitario con 0 valores"},
        {"comparison with two operands", Node(rtGreaterEqual, {rtConstant, rtConstant}), "Operador unitario con 2 valores"},
    };
    // A range needs exactly two ends and a comparison exactly one operand; other counts raise the
    // messages listed.
    for (const auto& c : failures)
        EXPECT_EQ(FailureOf([&] { seven.Matches(c.node); }), QString::fromUtf8(c.message)) << c.name;

    const struct {
        const char* name;
        TOperador node;
        bool matches;
    } answers[] = {
        {"or without children", Node(rtOr, {}), false},
        {"and without children", Node(rtAnd, {}), true},
        {"not without children", Node(rtNot, {}), false},
        {"not of several children", Node(rtNot, {rtConstant, rtEmpty}), true},
        {"empty marker", Node(rtEmpty, {}), false},
        {"an unknown kind", Node(99, {rtConstant}), false},
        {"a range end of another kind is open", Node(rtRange, {rtEmpty, rtConstant}), true},
    };
    for (const auto& c : answers)
        EXPECT_EQ(seven.Matches(c.node), c.matches) << c.name;
}

TEST(Restriction, FromScripts)
{
    // CumpleRestricción takes the value first and the restriction text second. Lists, nada and
    // times are refused with type error 10, although the evaluator class itself accepts empty and
    // time values and treats them as equal to everything.
    RunCases({
        {"number", "CumpleRestricción(15; '>= 10 & < 20 ; 50..60 ; !(0)')", "cierto"},
        {"number outside", "CumpleRestricción(15; '<> 15')", "falso"},
        {"text", "CumpleRestricción('abc'; 'a..b')", "cierto"},
        {"logical", "CumpleRestricción(cierto; 't')", "cierto"},
        {"date", "CumpleRestricción(|05/03/2024|; '01/03/2024..31/03/2024')", "cierto"},
        {"a variable's value", "x = 7; CumpleRestricción(x; '5..10')", "cierto"},
        {"one argument", "CumpleRestricción(1)", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"three arguments", "CumpleRestricción(1; '1'; '2')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 3"},
        {"a list", "CumpleRestricción(#(1); '1')", "error 10: Error de tipo: no se acepta una lista"},
        {"nothing", "CumpleRestricción(nada; '1')", "error 10: Error de tipo: no se acepta nada"},
        {"a time", "CumpleRestricción(|10:30|; '1')", "error 10: Error de tipo: no se acepta una hora"},
        {"restriction not a text", "CumpleRestricción(1; 2)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

TEST(Restriction, ErrorsOfTheTextLeaveTheScript)
{
    // A bad restriction text does not become an evaluation error result. The parser's EVlException
    // leaves Evaluate itself with the same message as from direct use, and EXPECT_THROW confirms
    // its type.
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"CumpleRestricción(1; '(5')", "Expecting ')'"},
        {"CumpleRestricción('a'; '')", "Unexpected end"},
        {"CumpleRestricción(1; \"'5'\")", "Unexpected char"},
    };
    for (const auto& c : cases) {
        // A new evaluator per script, so no state carries from one case to the next.
        TEvaluator evaluator;
        TEvalValue value;
        EXPECT_EQ(FailureOf([&] { evaluator.Evaluate(QString::fromUtf8(c.script), 0, value); }), QString::fromUtf8(c.message)) << c.script;
        EXPECT_THROW(evaluator.Evaluate(QString::fromUtf8(c.script), 0, value), EVlException);
    }
}

} // namespace
