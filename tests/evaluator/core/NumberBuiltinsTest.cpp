/*
 * Checks the number built-ins through scripts. Each RunCases entry gives a name, a script, and the
 * display text or error text the script must produce. Two tests call Evaluate directly to look at
 * the raw value instead of its display. The last test compares the evaluator's display of a number
 * with FormatFloat and the pattern ",0.#####", so the two must agree.
 */
#include "framework/core/NumberFormat.h"
#include "tests/common/EvalTestSupport.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

// Pi is read as a name, not as a call: empty parentheses fail to parse, and an argument fails on
// the count of arguments.
TEST(NumberBuiltins, PiIsWrittenWithoutParentheses)
{
    TEvaluator evaluator;
    TEvalValue value;
    evaluator.Evaluate(QStringLiteral("Pi"), 0, value);
    ASSERT_EQ(evaluator.ErrorCode(), 0);
    EXPECT_EQ(value.ValueType, TNumero);
    // Compared as a double rather than as text, because the display rounds to five decimals and
    // would hide a wrong value.
    EXPECT_EQ(value.Number, std::numbers::pi);
    RunCases({
        {"empty parentheses", "Pi()", "error 4: Error de sintaxis: ')' inesperado"},
        {"an argument", "Pi(1)", "error 14: Número erróneo de argumentos: se esperaba 0, se encontró 1"},
    });
}

TEST(NumberBuiltins, IntegerParts)
{
    // Redondeo rounds halves away from zero, so 4,5 gives 5 and -2,5 gives -3. Defecto and Entero
    // drop the fraction towards zero, Exceso moves away from zero, Decimal keeps the sign of its
    // argument, and Positivo and Negativo turn the other sign into 0.
    RunCases({
        {"Abs of a negative", "Abs(-2,5)", "2,5"},
        {"Abs of a positive", "Abs(3)", "3"},
        {"Redondeo half up", "Redondeo(2,5)", "3"},
        {"Redondeo half away from zero", "Redondeo(-2,5)", "-3"},
        {"Redondeo below half", "Redondeo(2,49)", "2"},
        {"Redondeo of an even half", "Redondeo(4,5)", "5"},
        {"Defecto truncates", "Defecto(2,7)", "2"},
        {"Defecto towards zero", "Defecto(-2,7)", "-2"},
        {"Exceso away from zero", "Exceso(2,1)", "3"},
        {"Exceso of a negative", "Exceso(-2,1)", "-3"},
        {"Exceso of a whole number", "Exceso(2,0)", "2"},
        {"Exceso of a negative whole number", "Exceso(-4)", "-4"},
        {"Entero truncates", "Entero(-7,9)", "-7"},
        {"Decimal keeps the sign", "Decimal(-2,75)", "-0,75"},
        {"Decimal of a positive", "Decimal(3,25)", "0,25"},
        {"Decimal of a whole number", "Decimal(5)", "0"},
        {"Positivo of a positive", "Positivo(4)", "4"},
        {"Positivo of a negative", "Positivo(-4)", "0"},
        {"Negativo of a negative", "Negativo(-4)", "-4"},
        {"Negativo of a positive", "Negativo(4)", "0"},
        {"Min", "Min(3; -1)", "-1"},
        {"Max", "Max(3; -1)", "3"},
    });
}

TEST(NumberBuiltins, RoundingToPlacesAndMultiples)
{
    // The count of decimals is first rounded to a whole number with ties to even: 2,5 becomes 2,
    // so 2,675 gives 2,68, and 3,4 becomes 3. A negative count rounds to tens or hundreds, so 1250
    // with -2 gives 1.300. RedondeoFactor rounds its factor the same way: 2,5 becomes 2, and 7/2 =
    // 3,5 rounds away to 4, which gives 8. A factor of 0,4 rounds to 0 and leaves 7,3 unchanged.
    RunCases({
        {"two decimals, half away", "RedondeoDec(2,345; 2)", "2,35"},
        {"negative, half away", "RedondeoDec(-2,345; 2)", "-2,35"},
        {"binary-inexact half still rounds up", "RedondeoDec(2,675; 2) == 2,68", "cierto"},
        {"decimals are rounded first, ties to even", "RedondeoDec(2,675; 2,5)", "2,68"},
        {"decimals rounded down", "RedondeoDec(1,2345; 3,4)", "1,235"},
        {"hundreds", "RedondeoDec(1250; -2)", "1.300"},
        {"tens", "RedondeoDec(1235; -1)", "1.240"},
        {"far too many decimals leave the number", "RedondeoDec(1,5; 1e12)", "1,5"},
        {"far too few decimals give zero", "RedondeoDec(1,5; -1e12)", "0"},
        {"a huge number to many decimals", "RedondeoDec(1e300; 100) == 1e300", "cierto"},
        {"multiple below", "RedondeoFactor(17; 5)", "15"},
        {"multiple, half away", "RedondeoFactor(17,5; 5)", "20"},
        {"negative multiple, half away", "RedondeoFactor(-17,5; 5)", "-20"},
        {"factor rounded to even first", "RedondeoFactor(7; 2,5)", "8"},
        {"factor rounding to zero", "RedondeoFactor(7,3; 0,4)", "7,3"},
        {"exact multiple", "RedondeoFactor(15; 5)", "15"},
    });
}

TEST(NumberBuiltins, PowersAndLogarithms)
{
    // LogxY takes the base first, so LogxY(2; 8) is 3. Overflow and underflow in Potencia each
    // have their own error number, separate from the general math error 19.
    RunCases({
        {"odd power of a negative", "Potencia(-2; 3)", "-8"},
        {"even power of a negative", "Potencia(-2; 2)", "4"},
        {"fractional power", "Potencia(9; 0,5)", "3"},
        {"negative exponent", "Potencia(2; -2)", "0,25"},
        {"root of a negative", "Potencia(-8; 1/3)", "error 18: Raíz de un número negativo"},
        {"zero base", "Potencia(0; 2)", "error 15: División por cero"},
        {"overflow", "Potencia(10; 400)", "error 16: Número demasiado grande"},
        {"underflow", "Potencia(10; -400)", "error 17: Pérdida de precisión"},
        {"logarithm", "LogxY(2; 8)", "3"},
        {"decimal logarithm", "LogxY(10; 0,01)", "-2"},
        {"base one", "LogxY(1; 8)", "error 15: División por cero"},
        {"base one of one", "LogxY(1; 1)", "error 19: Error matemático"},
        {"logarithm of zero", "LogxY(2; 0)", "error 15: División por cero"},
        {"base zero", "LogxY(0; 5)", "error 15: División por cero"},
        {"logarithm of a negative", "LogxY(2; -1)", "error 19: Error matemático"},
        {"negative base", "LogxY(-2; 8)", "error 19: Error matemático"},
    });
}

TEST(NumberBuiltins, Formats)
{
    // Formatea takes an optional pattern before the number, and an empty pattern acts like no
    // pattern. A pattern with sections separated by ';' formats -3 with the second section, which
    // gives (3,00). FormateaPrecio's optional arguments are, in order, the thousands flag, whether
    // to print zero, and the count of decimals, which defaults to two.
    RunCases({
        {"default pattern", "Formatea(1234,5)", "1.234,5"},
        {"empty pattern is the default", "Formatea(''; 1234,56789)", "1.234,56789"},
        {"default keeps five decimals", "Formatea(2/3)", "0,66667"},
        {"pattern first", "Formatea('0.00'; 3)", "3,00"},
        {"pattern with sections", "Formatea('0.00;(0.00);-'; -3)", "(3,00)"},
        {"price", "FormateaPrecio(1234,5)", "1.234,50"},
        {"price without thousands", "FormateaPrecio(1234,5; falso)", "1234,50"},
        {"price, zero printed", "FormateaPrecio(0)", "0,00"},
        {"price, zero left empty", "FormateaPrecio(0; cierto; falso)", ""},
        {"price rounding to zero left empty", "FormateaPrecio(0,004; cierto; falso)", ""},
        {"price, non-zero with zero left empty", "FormateaPrecio(-1234,5; cierto; falso)", "-1.234,50"},
        {"price with three decimals", "FormateaPrecio(2,0005; cierto; cierto; 3)", "2,001"},
        {"price with no decimals", "FormateaPrecio(1234,5; cierto; cierto; 0)", "1.235"},
        {"price, decimals rounded to even", "FormateaPrecio(1,25; cierto; cierto; 0,5)", "1"},
        {"price with negative decimals", "FormateaPrecio(1234; cierto; cierto; -2)", "1.200"},
        {"price, binary-inexact half", "FormateaPrecio(1,005)", "1,01"},
    });
}

// A count of decimals no double could fill stops at a hundred zeros
// instead of building a text of that size.
TEST(NumberBuiltins, PriceDecimalsHaveALimit)
{
    TEvaluator evaluator;
    TEvalValue value;
    // No thousands separator, zero printed, and a count of decimals far beyond what a double
    // holds.
    evaluator.Evaluate(QStringLiteral("FormateaPrecio(1; falso; cierto; 1e9)"), 0, value);
    ASSERT_EQ(evaluator.ErrorCode(), 0) << evaluator.ErrorText().toStdString();
    EXPECT_EQ(value.Text, QStringLiteral("1,") + QString(100, u'0'));
}

TEST(NumberBuiltins, NumbersInWords)
{
    // Cents are rounded half away from zero, so 2,675 gives sesenta y ocho. EnLetraF uses feminine
    // forms and rounds to a whole number with halves to even, so 2,5 gives Dos. A number as large
    // as 1e13 comes back as plain digits instead of words.
    RunCases({
        {"amount with cents", "EnLetra(1234,56)", "Mil doscientos treinta y cuatro con cincuenta y seis céntimos"},
        {"masculine one", "EnLetra(21)", "Veintiuno"},
        {"EnLetraM is EnLetra", "EnLetraM(1,01)", "Uno con uno céntimo"},
        {"cents rounded half away", "EnLetra(2,675)", "Dos con sesenta y ocho céntimos"},
        {"below one", "EnLetra(0,5)", "Cero con cincuenta céntimos"},
        {"negative", "EnLetra(-5)", "Menos cinco"},
        {"zero", "EnLetra(0)", "Cero"},
        {"feminine", "EnLetraF(21)", "Veintiuna"},
        {"feminine hundreds", "EnLetraF(201)", "Doscientas una"},
        {"feminine rounds to a whole number", "EnLetraF(2,7)", "Tres"},
        {"feminine rounds halves to even", "EnLetraF(2,5)", "Dos"},
        {"beyond words", "EnLetra(1e13)", "10000000000000"},
    });
}

TEST(NumberBuiltins, ArgumentCountsAndTypes)
{
    // The count error lists every count the built-in accepts, and the type error names the
    // expected type and the type found.
    RunCases({
        {"one argument expected", "Abs(1; 2)", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"no arguments", "Redondeo", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"two arguments expected", "Min(1)", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"Formatea counts", "Formatea", "error 14: Número erróneo de argumentos: se esperaba 1 ó 2, se encontró 0"},
        {"FormateaPrecio counts", "FormateaPrecio(1; cierto; cierto; 2; 5)", "error 14: Número erróneo de argumentos: se esperaba 1,2,3 ó 4, se encontró 5"},
        {"a text for a number", "Abs('a')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"second argument", "Potencia(2; '3')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"pattern must be a text", "Formatea(1; 2)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"number after the pattern", "Formatea('0'; '1')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"thousands flag must be logical", "FormateaPrecio(1; 1)", "error 10: Error de tipo: se esperaba un valor lógico, se encontró un número"},
        {"decimals must be a number", "FormateaPrecio(1; cierto; cierto; 'x')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"words of nothing", "EnLetraF(nada)", "error 10: Error de tipo: se esperaba un número, se encontró nada"},
    });
}

// Formatea's default is how the evaluator displays numbers.
TEST(NumberBuiltins, DefaultPatternIsTheDisplay)
{
    // Values around the edges of the display: rounding at the fifth decimal (5e-6 rounds up to
    // 0,00001 while 1e-6 gives 0), a carry into a new digit (999999.999995 gives 1.000.000), and
    // the change to exponent form between 1e17 and 1e18.
    const struct {
        double value;
        const char* text;
    } cases[] = {{0, "0"}, {1, "1"}, {-1, "-1"}, {0.5, "0,5"}, {1234.5, "1.234,5"}, {-1234.5, "-1.234,5"},
                 {2.0 / 3, "0,66667"}, {1e-6, "0"}, {5e-6, "0,00001"}, {-5e-6, "-0,00001"}, {0.000015, "0,00002"},
                 {999999.999995, "1.000.000"}, {123456789.123456, "123.456.789,12346"}, {1e15, "1.000.000.000.000.000"},
                 {1e17, "100.000.000.000.000.000"}, {-1e17, "-100.000.000.000.000.000"}, {1e18, "1E18"}, {3e20, "3E20"},
                 {0.1 + 0.2, "0,3"}, {1.005, "1,005"}, {2.675, "2,675"}, {1e-20, "0"}};
    for (const auto& c : cases) {
        // Both paths are checked for each value, and a failure prints the double that caused it.
        EXPECT_EQ(ValueToText(TEvalValue::FromNumber(c.value)), QString::fromUtf8(c.text)) << c.value;
        EXPECT_EQ(FormatFloat(QStringLiteral(",0.#####"), c.value), QString::fromUtf8(c.text)) << c.value;
    }
}

} // namespace
