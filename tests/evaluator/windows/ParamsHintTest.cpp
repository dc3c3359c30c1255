/*
 * Tests the pieces of the parameter hint that work without a window. ScanParamsHint walks left
 * from the caret to find the innermost open call that has help, and counts which argument the
 * caret is in. IsHintIdentifierChar decides which characters make up a name. ParamsHintItems
 * builds the marked-up rows of the hint, and ParseFormattedText splits those rows into runs that
 * each have one colour and one weight. HintTextTop places a row's text vertically. The scanner
 * always receives KnownHelp as its help lookup, so only three names count as functions with help.
 */
#include "evaluator/windows/EvalParamsCompletionProposal.h"
#include "evaluator/windows/FormattedText.h"
#include "evaluator/windows/ParamsHintScan.h"

#include <QSet>

#include <gtest/gtest.h>

namespace {

// The help lookup given to the scanner. The keys are lower case, so calls written "Min", "Leer" or
// "FORMATEAPRECIO" are found only because the scanner lowers the name before it asks.
bool KnownHelp(const QString& key)
{
    static const QSet<QString> known = {QStringLiteral("min"), QStringLiteral("leer"), QStringLiteral("formateaprecio")};
    return known.contains(key);
}

TEST(ParamsHintScan, FindsTheCallAndTheArgumentLeftOfTheCaret)
{
    // Each row gives a line, a caret, the list separator and the expected call. In "Min((4); " the
    // balanced "(4)" is stepped over and one ';' follows, so the caret is in argument 1 of Min. In
    // "Min(Max(1; 2" the ';' inside Max still counts for Min, because Max has no help. In "Min(1;
    // Leer('t'; " the scan stops at Leer, which does have help.
    const struct {
        const char* name;
        const char* line;
        int caret; // -1: at the end
        char separator;
        bool found;
        const char* function;
        // Zero-based, and compared only when found is true.
        int argument;
    } cases[] = {
        {"a parenthesised argument is skipped", "Min((4); ", -1, ';', true, "Min", 1},
        {"no help, no hint", "Foo(1; ", -1, ';', false, "", 0},
        {"first argument", "x = Min(", -1, ';', true, "Min", 0},
        {"case and accents do not count", "FORMATEAPRECIO(1; cierto; ", -1, ';', true, "FORMATEAPRECIO", 2},
        {"an inner call without help keeps the count", "Min(Max(1; 2", -1, ';', true, "Min", 1},
        {"an inner call with help wins", "Min(1; Leer('t'; ", -1, ';', true, "Leer", 1},
        {"a closed call is not entered", "Min(1; 2) + Leer(", 9, ';', false, "", 0},
        {"the caret inside the line", "Min(1; 2; 3)", 7, ';', true, "Min", 1},
        {"a caret beyond the line reads from its end", "Min(1; ", 40, ';', true, "Min", 1},
        {"blanks between name and parenthesis", "Leer  (a; b; ", -1, ';', true, "Leer", 2},
        {"the list separator of the locale", "Min(1,5, ", -1, ',', true, "Min", 2},
        {"an unbalanced ) ends the scan", "Min(1; 2))", -1, ';', false, "", 0},
        {"texts are not recognised", "Min('(;'; ", -1, ';', true, "Min", 2},
        {"at the start of the line", "Min(1; 2)", 0, ';', false, "", 0},
        {"an identifier with digits and Latin-1 letters", "x1(Min(ñ2; ", -1, ';', true, "Min", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString line = QString::fromUtf8(c.line);
        // A negative caret becomes the line's length. Other carets are passed as they are, so 40
        // in "Min(1; " lies past the end. Caret 9 in "Min(1; 2) + Leer(" leaves only the closed
        // "Min(1; 2)" to its left, so nothing is found even though "Leer(" follows.
        const TParamsHintCall call =
            ScanParamsHint(line, c.caret < 0 ? static_cast<int>(line.size()) : c.caret, QChar(c.separator), KnownHelp);
        EXPECT_EQ(call.found, c.found);
        // A miss must leave the name empty rather than holding the last name the scan passed.
        EXPECT_EQ(call.name, c.found ? QString::fromUtf8(c.function) : QString());
        // On a miss the argument count has no meaning, so it is not compared.
        if (c.found) {
            EXPECT_EQ(call.argument, c.argument);
        }
    }
}

TEST(ParamsHintScan, KnowsIdentifierCharacters)
{
    // Digits, the underscore and Latin-1 letters are accepted; each range is tried at both of its
    // ends.
    for (const QChar c : QStringLiteral("09AZaz_ÀÖØöøÿ"))
        EXPECT_TRUE(IsHintIdentifierChar(c)) << QString(c).toStdString();
    for (const QChar c : QStringLiteral(" (;.×÷¿\u0100"))
        EXPECT_FALSE(IsHintIdentifierChar(c)) << QString(c).toStdString();
}

// Rows keeps one string per form, with the parameters joined by "$$"; the empty form gives an
// empty string. ParamsHintItems(help, 1) wraps parameter 1 of each form in \style{~B}. Forms with
// fewer parameters stay plain, and a form with none reads "<sin parámetros>" with a no-break
// space. After the forms come a green rule, the name in blue bold, and each description line
// indented by four no-break spaces; the tab inside a description line becomes four more.
TEST(ParamsHintItems, ListsTheFormsWithTheCurrentNameBoldThenTheHelp)
{
    TEvalFunctionHelp help(QStringLiteral("FormateaPrecio"));
    help.Description() = {QStringLiteral("Formatea un precio"), QStringLiteral("\tcuantos_decimales = 2")};
    help.AddParameters({QStringLiteral("número")});
    help.AddParameters({QStringLiteral("número"), QStringLiteral("separar_miles")});
    help.AddParameters({});
    EXPECT_EQ(help.Rows(), (QStringList{QStringLiteral("número"), QStringLiteral("número$$separar_miles"), QString()}));
    const QString nbsp4(4, QChar(0xA0));
    EXPECT_EQ(ParamsHintItems(help, 1),
              (QStringList{QStringLiteral("número"), QStringLiteral("número \\style{~B}separar_miles\\style{~B}"),
                           QStringLiteral("<sin\u00A0parámetros>"), QStringLiteral("\\color{clGreen}________"),
                           QStringLiteral("\\color{clBlue}\\style{+B}FormateaPrecio\\style{-B}"),
                           nbsp4 + QStringLiteral("\\color{clGreen}Formatea un precio"),
                           nbsp4 + QStringLiteral("\\color{clGreen}") + nbsp4 + QStringLiteral("cuantos_decimales = 2")}));
    // Beyond the last name none is bold.
    EXPECT_EQ(ParamsHintItems(help, 5).mid(0, 2), (QStringList{QStringLiteral("número"), QStringLiteral("número separar_miles")}));
}

// The second argument is the colour runs start with. \style{~B} flips bold, while +B and -B set
// and clear it. \color{clGreen} and \color{clBlue} switch to (0,128,0) and (0,0,255). A new run
// begins only where the look changes.
TEST(FormattedText, SplitsRowsIntoRunsOfOneLook)
{
    const QColor black(Qt::black);
    const QColor green(0, 128, 0);
    const QColor blue(0, 0, 255);
    using Runs = QList<TFormattedRun>;
    EXPECT_EQ(ParseFormattedText(QStringLiteral("a \\style{~B}b\\style{~B} c"), black),
              (Runs{{QStringLiteral("a "), black, false}, {QStringLiteral("b"), black, true}, {QStringLiteral(" c"), black, false}}));
    EXPECT_EQ(ParseFormattedText(QStringLiteral("\\color{clBlue}\\style{+B}Min\\style{-B}"), black),
              (Runs{{QStringLiteral("Min"), blue, true}}));
    EXPECT_EQ(ParseFormattedText(QStringLiteral("  \\color{clGreen}x"), black),
              (Runs{{QStringLiteral("  "), black, false}, {QStringLiteral("x"), green, false}}));
    // Unknown commands are text.
    EXPECT_EQ(ParseFormattedText(QStringLiteral("\\b{x}\\style{?}"), black),
              (Runs{{QStringLiteral("\\b{x}\\style{?}"), black, false}}));
}

// With 10 first and 16 last, every expected value fits 10 + (middle − 16 + 1) / 2 under division
// that truncates. 18 gives (2+1)/2 = 1, so 11. 17 gives (1+1)/2 = 1, so 11. 14 gives (−2+1)/2 = 0,
// so 10. 12 gives (−4+1)/2 = −1, so 9.
TEST(ParamsHintGeometry, CentresTheTextInItsRowRoundingDown)
{
    EXPECT_EQ(HintTextTop(10, 18, 16), 11);
    EXPECT_EQ(HintTextTop(10, 17, 16), 11);
    EXPECT_EQ(HintTextTop(10, 16, 16), 10);
    // A row lower than its text: toward zero, not down.
    EXPECT_EQ(HintTextTop(10, 14, 16), 10);
    EXPECT_EQ(HintTextTop(10, 12, 16), 9);
}

} // namespace
