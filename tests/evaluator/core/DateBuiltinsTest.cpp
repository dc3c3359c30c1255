/*
 * Runs the date and time built-ins through RunCases under a fixed clock; each case is a name, a
 * script and the text of its value or error. The results show the evaluator's conventions: Spanish
 * day and month names, dd/mm/yyyy dates, numbers grouped with a period and fractions written with
 * a comma, and dates as serial day numbers. Each test covers one family: clock reads, serial
 * numbers, full dates, formatting, seconds, differences, month arithmetic, parts of a date, and
 * the checks of argument counts and types.
 */
#include "evaluator/core/EvalHost.h"
#include "tests/common/EvalTestSupport.h"

#include <gtest/gtest.h>

namespace {

// "Now" is Tuesday 5 March 2024 at 09:07:03 in every case; the real clock
// comes back afterwards.
class DateBuiltins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // ComposeDateTime joins the day from EncodeDate with the time fraction from EncodeTime;
        // every result below that depends on "now", or on a year left out of a date, reads this
        // value.
        SetEvalClock([] { return ComposeDateTime(EncodeDate(2024, 3, 5), EncodeTime(9, 7, 3, 0)); });
    }
    void TearDown() override { SetEvalClock({}); }
};

// Clock values are texts, so + joins them rather than adding; an empty or blank pattern falls back
// to the same form as no pattern, and am/pm turns h into a 12-hour value, giving "9:07 am".
TEST_F(DateBuiltins, ClockFunctions)
{
    RunCases({
        {"today", "FechaHoy", "05/03/2024"},
        {"today is a text", "FechaHoy + '!'", "05/03/2024!"},
        {"now, default pattern", "FechaHoraActual", "05/03/2024 09:07:03"},
        {"now, empty pattern", "FechaHoraActual('')", "05/03/2024 09:07:03"},
        {"now, blank pattern", "FechaHoraActual('  ')", "05/03/2024 09:07:03"},
        {"now, own pattern", "FechaHoraActual('dddd d \"de\" mmmm')", "martes 5 de marzo"},
        {"time, default pattern", "HoraActual", "09:07:03"},
        {"time, 12-hour pattern", "HoraActual('h:nn am/pm')", "9:07 am"},
    });
}

// Serial numbers count days with 30/12/1899 as 0, so 31/12/1899 is 1 and 01/01/1900 is 2;
// 05/03/2024 is 45356, shown grouped as "45.356". A fraction rounds half to even: 2,5 goes to 2,
// which is 01/01/1900, and 3,5 goes to 4, which is 03/01/1900. The valid range is -693593 to
// 2958465, 01/01/0001 to 31/12/9999. A number outside it appears in the error in scientific form,
// as '1E300'. FechaEnNúmero refuses a text with a time, and the name with or without its accent
// gives the same built-in.
TEST_F(DateBuiltins, SerialNumbers)
{
    RunCases({
        {"day zero", "FechaEnNúmero('30/12/1899')", "0"},
        {"before day zero", "FechaEnNúmero('29/12/1899')", "-1"},
        {"a recent day", "FechaEnNúmero('05/03/2024')", "45.356"},
        {"name without accent", "FechaEnNumero('01/01/1900')", "2"},
        {"back to text", "FechaEnTexto(45356)", "05/03/2024"},
        {"text of day zero", "FechaEnTexto(0)", "30/12/1899"},
        {"text before day zero", "FechaEnTexto(-1)", "29/12/1899"},
        {"fraction rounds", "FechaEnTexto(45356,6)", "06/03/2024"},
        {"half rounds to even, down", "FechaEnTexto(2,5)", "01/01/1900"},
        {"half rounds to even, up", "FechaEnTexto(3,5)", "03/01/1900"},
        {"last valid day", "FechaEnTexto(2958465)", "31/12/9999"},
        {"first valid day", "FechaEnTexto(-693593)", "01/01/0001"},
        {"after the last day", "FechaEnTexto(2958466)", "error 2: '2958466' no es un número de fecha válido"},
        {"before the first day", "FechaEnTexto(-693594)", "error 2: '-693594' no es un número de fecha válido"},
        {"huge number", "FechaEnTexto(1e300)", "error 2: '1E300' no es un número de fecha válido"},
        {"impossible date", "FechaEnNúmero('31/02/2024')", "error 2: '31/02/2024' no es una fecha válida"},
        {"no date at all", "FechaEnNúmero('hoy')", "error 2: 'hoy' no es una fecha válida"},
        {"empty text", "FechaEnNúmero('')", "error 2: '' no es una fecha válida"},
        {"time is not a date", "FechaEnNúmero('05/03/2024 10:00')", "error 2: '05/03/2024 10:00' no es una fecha válida"},
    });
}

// Dates written in full ("dd/mm/yyyy") and years of four digits take a
// short road; around its edges the answers stay the general ones.
TEST_F(DateBuiltins, FullDatesAndTheirEdges)
{
    // 2000 is leap and 1900 is not, so only one of their 29 February dates is valid; a year below
    // 1000 written with four digits goes back and forth with its leading zero; only / is accepted
    // between the parts; blanks around the date are trimmed, and the two-digit year in '05/03/24'
    // reads as 2024, giving the same 45356.
    RunCases({
        {"leap day", "FechaEnNúmero('29/02/2000')", "36.585"},
        {"no leap day in 1900", "FechaEnNúmero('29/02/1900')", "error 2: '29/02/1900' no es una fecha válida"},
        {"month 13", "FechaEnNúmero('01/13/2024')", "error 2: '01/13/2024' no es una fecha válida"},
        {"day 00", "FechaEnNúmero('00/01/2024')", "error 2: '00/01/2024' no es una fecha válida"},
        {"year 0", "FechaEnNúmero('01/01/0000')", "error 2: '01/01/0000' no es una fecha válida"},
        {"three-digit year written with four", "FechaEnTexto(FechaEnNúmero('31/12/0999'))", "31/12/0999"},
        {"first four-digit year", "FechaEnTexto(FechaEnNúmero('01/01/1000'))", "01/01/1000"},
        {"other separator", "FechaEnNúmero('05-03-2024')", "error 2: '05-03-2024' no es una fecha válida"},
        {"blank around", "FechaEnNúmero(' 05/03/2024 ')", "45.356"},
        {"two-digit year", "FechaEnNúmero('05/03/24')", "45.356"},
        {"weekday of a full date", "DíaDeSemana('05/03/2024')", "2"},
    });
}

TEST_F(DateBuiltins, Formatting)
{
    // With one argument FormateaFecha gives the short date; with two, the pattern comes first. A
    // date with no year takes 2024 from the fixed clock: '1/3 8:00' and '1/3/2024 9:30' differ by
    // 1:30:00 only because both fall in 2024. FormateaHoras reads a number of days: 1,5 days is
    // 36:00:00, and 2 + 1/24 + 1/1440 + 1/86400 is 49 hours, 1 minute and 1 second. Too long a
    // span, 1e10 days, gives math error 19.
    RunCases({
        {"default is the short date", "FormateaFecha('5/3/2024')", "05/03/2024"},
        {"a missing year is the clock's", "FormateaFecha('5/3') + ' ' + DiferenciaEnHoras('1/3 8:00'; '1/3/2024 9:30')", "05/03/2024 1:30:00"},
        {"format comes first", "FormateaFecha('dd-mm-yy'; '05/03/2024')", "05-03-24"},
        {"names", "FormateaFecha('ddd, d mmm yyyy'; '10/03/2024')", "dom, 10 mar 2024"},
        {"long date", "FormateaFecha('dddddd'; '01/08/1492')", "1 de agosto de 1492"},
        {"a date's time is midnight", "FormateaFecha('hh:nn'; '05/03/2024')", "00:00"},
        {"date with a time refused", "FormateaFecha('05/03/2024 10:00')", "error 2: '05/03/2024 10:00' no es una fecha válida"},
        {"date and time, default", "FormateaFechaHora('05/03/2024 9:05:07')", "05/03/2024 9:05"},
        {"date alone, default", "FormateaFechaHora('05/03/2024')", "05/03/2024 0:00"},
        {"date and time, own pattern", "FormateaFechaHora('hh:nn:ss'; '05/03/2024 9:05:07')", "09:05:07"},
        {"minutes after hours", "FormateaFechaHora('h.mm'; '05/03/2024 21:45')", "21.45"},
        {"impossible time", "FormateaFechaHora('05/03/2024 25:00')", "error 2: '05/03/2024 25:00' no es una fecha y hora válida"},
        {"hours of a span", "FormateaHoras(1,5)", "36:00:00"},
        {"hours under one day", "FormateaHoras(0,25)", "06:00:00"},
        {"hours, minutes and seconds", "FormateaHoras(2 + 1/24 + 1/1440 + 1/86400)", "49:01:01"},
        {"negative span", "FormateaHoras(-0,5)", "-12:00:00"},
        {"zero span", "FormateaHoras(0)", "00:00:00"},
        {"span too long", "FormateaHoras(1e10)", "error 19: Error matemático"},
    });
}

TEST_F(DateBuiltins, SecondsAndTimeTexts)
{
    // HoraEnTexto takes seconds and rounds a half to even: 59,5 goes to 60, "0:01:00", and 58,5
    // goes to 58. Hours are not folded into days, so 360000 seconds is "100:00:00", and
    // HoraEnNúmero reads that form back. HoraEnNúmero needs exactly three colon-separated numbers,
    // with a leading minus allowed.
    RunCases({
        {"an hour, a minute, a second", "HoraEnTexto(3661)", "1:01:01"},
        {"zero", "HoraEnTexto(0)", "0:00:00"},
        {"hours beyond a day", "HoraEnTexto(360000)", "100:00:00"},
        {"half a second to even, up", "HoraEnTexto(59,5)", "0:01:00"},
        {"half a second to even, down", "HoraEnTexto(58,5)", "0:00:58"},
        {"negative", "HoraEnTexto(-61)", "-0:01:01"},
        {"too many seconds", "HoraEnTexto(1e19)", "error 2: '1E19' no es un número de segundos válido"},
        {"back to seconds", "HoraEnNúmero('1:01:01')", "3.661"},
        {"round trip of many hours", "HoraEnNúmero(HoraEnTexto(360061))", "360.061"},
        {"negative time", "HoraEnNúmero('-0:01:01')", "-61"},
        {"hours and minutes only", "HoraEnNúmero('1:01')", "error 2: '1:01' no es una hora válida"},
        {"four parts", "HoraEnNúmero('1:01:01:01')", "error 2: '1:01:01:01' no es una hora válida"},
        {"letters", "HoraEnNúmero('a:b:c')", "error 2: 'a:b:c' no es una hora válida"},
        {"empty parts", "HoraEnNúmero('::')", "error 2: '::' no es una hora válida"},
        {"empty text", "HoraEnNúmero('')", "error 2: '' no es una hora válida"},
    });
}

TEST_F(DateBuiltins, Differences)
{
    // DiferenciaEnDías gives an absolute count of days; DiferenciaEnHoras gives a signed h:mm:ss
    // span. From 28/02/2024 to 01/03/2024 is 2 days, counting 29 February, but only 1 in 2100, a
    // century year that is not leap. DiferenciaEnHoras also pairs two lists of equal length item
    // by item. A list against a text is refused in either order with the same message, and typed
    // time literals are refused because the arguments must be texts.
    RunCases({
        {"days forward", "DiferenciaEnDías('01/03/2024'; '05/03/2024')", "4"},
        {"days never negative", "DiferenciaEnDías('05/03/2024'; '01/03/2024')", "4"},
        {"over a leap day", "DiferenciaEnDías('28/02/2024'; '01/03/2024')", "2"},
        {"no leap day in 2100", "DiferenciaEnDías('28/02/2100'; '01/03/2100')", "1"},
        {"across day zero", "DiferenciaEnDías('29/12/1899'; '01/01/1900')", "3"},
        {"bad date", "DiferenciaEnDías('01/03/2024'; '30/02/2024')", "error 2: '30/02/2024' no es una fecha válida"},
        {"hours in a day", "DiferenciaEnHoras('05/03/2024 08:00'; '05/03/2024 17:30')", "9:30:00"},
        {"hours backwards", "DiferenciaEnHoras('05/03/2024 17:30'; '05/03/2024 08:00')", "-9:30:00"},
        {"hours over midnight", "DiferenciaEnHoras('04/03/2024 22:00'; '05/03/2024 06:15:30')", "8:15:30"},
        {"times of day alone", "DiferenciaEnHoras('08:00'; '17:30')", "9:30:00"},
        {"dates alone", "DiferenciaEnHoras('01/01/2024'; '03/01/2024')", "48:00:00"},
        {"lists pair by pair", "DiferenciaEnHoras(#('08:00'; '01/01/2024'); #('09:15'; '03/01/2024'))", "#(1:15:00;48:00:00)"},
        {"empty lists", "DiferenciaEnHoras(#(); #())", "#()"},
        {"lists of different lengths", "DiferenciaEnHoras(#('08:00'); #('09:00'; '10:00'))", "error 2: Las dos listas deben tener el mismo número de elementos"},
        {"a text and a list", "DiferenciaEnHoras('08:00'; #('09:00'))", "error 10: Error de tipo: se esperaba un texto, se encontró una lista"},
        {"a list and a text", "DiferenciaEnHoras(#('09:00'); '08:00')", "error 10: Error de tipo: se esperaba un texto, se encontró una lista"},
        {"numbers", "DiferenciaEnHoras(1; 2)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"a number in a list", "DiferenciaEnHoras(#('08:00'; 1); #('09:00'; '10:00'))", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"time literals", "DiferenciaEnHoras(|08:00|; |09:00|)", "error 10: Error de tipo: se esperaba un texto, se encontró una hora"},
        {"no time", "DiferenciaEnHoras('x'; '08:00')", "error 2: 'x' no es una fecha y hora válida"},
        {"bad time in a list", "DiferenciaEnHoras(#('08:00'); #('24:00'))", "error 2: '24:00' no es una fecha y hora válida"},
    });
}

TEST_F(DateBuiltins, LeapYearsAndMonths)
{
    // AnteriorMes gives the last day of the previous month and SiguienteMes the first day of the
    // next, whatever day they start from. The two ends of the range fail differently: before year
    // 1 the serial -693594, one below the first valid day, is refused, while after 9999 the date
    // cannot be encoded. ÚltimoDíaMes and DíasMes still work within December 9999.
    RunCases({
        {"leap century", "EsAñoBisiesto('29/02/2000')", "cierto"},
        {"plain leap year", "EsAñoBisiesto('01/01/2024')", "cierto"},
        {"century not leap", "EsAñoBisiesto('01/01/2100')", "falso"},
        {"1900 not leap", "EsAñoBisiesto('31/12/1900')", "falso"},
        {"no 29 February in 2100", "EsAñoBisiesto('29/02/2100')", "error 2: '29/02/2100' no es una fecha válida"},
        {"days in a leap year", "DíasAño('15/06/2000')", "366"},
        {"days in 2100", "DíasAño('15/06/2100')", "365"},
        {"February of a leap year", "DíasMes('10/02/2024')", "29"},
        {"February of 2100", "DíasMes('10/02/2100')", "28"},
        {"April", "DíasMes('10/04/2024')", "30"},
        {"December", "DíasMes('10/12/2024')", "31"},
        {"same month", "EsMismoMes('01/03/2024'; '31/03/2024')", "cierto"},
        {"same month, other year", "EsMismoMes('01/03/2024'; '01/03/2023')", "falso"},
        {"next month", "EsMismoMes('31/03/2024'; '01/04/2024')", "falso"},
        {"first day", "PrimerDíaMes('29/02/2024')", "01/02/2024"},
        {"last day, leap February", "ÚltimoDíaMes('10/02/2024')", "29/02/2024"},
        {"last day, February 2100", "ÚltimoDíaMes('10/02/2100')", "28/02/2100"},
        {"last day of a last day", "ÚltimoDíaMes('31/12/2024')", "31/12/2024"},
        {"previous month ends in February", "AnteriorMes('01/03/2024')", "29/02/2024"},
        {"previous month over a year", "AnteriorMes('15/01/2025')", "31/12/2024"},
        {"previous month, 2100", "AnteriorMes('31/03/2100')", "28/02/2100"},
        {"next month over a year", "SiguienteMes('15/12/2024')", "01/01/2025"},
        {"next month from the 31st", "SiguienteMes('31/01/2024')", "01/02/2024"},
        {"no month before year 1", "AnteriorMes('15/01/0001')", "error 2: '-693594' no es un número de fecha válido"},
        {"no month after 9999", "SiguienteMes('15/12/9999')", "error 2: Argumento no válido para codificar la fecha"},
        {"but December 9999 has its end", "ÚltimoDíaMes('15/12/9999') + ' ' + EnTexto(DíasMes('15/12/9999'))", "31/12/9999 31"},
    });
}

TEST_F(DateBuiltins, PartsOfADate)
{
    // Parts come back as numbers, so they add, and years show grouped, as "2.024". Weekdays run
    // from 1 for Monday to 7 for Sunday. Weeks start on Monday, and week 1 is the one holding 1
    // January even when that day is a Sunday: 01/01/2023 is week 1 and 02/01/2023 is week 2, so
    // 31/12/2022, in a year that began on a Saturday, falls in week 53.
    RunCases({
        {"day", "DíaDe('05/03/2024')", "5"},
        {"month", "MesDe('05/03/2024')", "3"},
        {"year", "AñoDe('05/03/2024')", "2.024"},
        {"parts are numbers", "DíaDe('05/03/2024') + MesDe('05/03/2024')", "8"},
        {"year before 1899", "AñoDe('01/08/1492')", "1.492"},
        {"Monday", "DíaDeSemana('04/03/2024')", "1"},
        {"Sunday", "DíaDeSemana('10/03/2024')", "7"},
        {"leap day 2000 was a Tuesday", "DíaDeSemana('29/02/2000')", "2"},
        {"week of a Monday 1 January", "SemanaDe('01/01/2024')", "1"},
        {"that week ends on Sunday", "SemanaDe('07/01/2024')", "1"},
        {"second week", "SemanaDe('08/01/2024')", "2"},
        {"last day of a leap year", "SemanaDe('31/12/2024')", "53"},
        {"1 January on a Sunday", "SemanaDe('01/01/2023')", "1"},
        {"week 2 starts the next day", "SemanaDe('02/01/2023')", "2"},
        {"year starting on Saturday ends in week 53", "SemanaDe('31/12/2022')", "53"},
        {"first quarter ends", "TrimestreDe('31/03/2024')", "1"},
        {"second quarter", "TrimestreDe('01/04/2024')", "2"},
        {"third quarter", "TrimestreDe('30/09/2024')", "3"},
        {"fourth quarter", "TrimestreDe('01/10/2024')", "4"},
    });
}

TEST_F(DateBuiltins, ArgumentCounts)
{
    // Each built-in reports the counts it allows, such as "0 ó 1" or "1 ó 2", together with the
    // count found; DíaDe(1; 2) reports the count and not the type of 1, so counts are checked
    // first.
    RunCases({
        {"FechaHoy", "FechaHoy(1)", "error 14: Número erróneo de argumentos: se esperaba 0, se encontró 1"},
        {"FechaHoraActual", "FechaHoraActual('a'; 'b')", "error 14: Número erróneo de argumentos: se esperaba 0 ó 1, se encontró 2"},
        {"HoraActual", "HoraActual('a'; 'b')", "error 14: Número erróneo de argumentos: se esperaba 0 ó 1, se encontró 2"},
        {"FechaEnTexto", "FechaEnTexto", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"FechaEnNúmero", "FechaEnNúmero('01/01/2024'; 1)", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"FormateaFecha", "FormateaFecha", "error 14: Número erróneo de argumentos: se esperaba 1 ó 2, se encontró 0"},
        {"FormateaFechaHora", "FormateaFechaHora('a'; 'b'; 'c')", "error 14: Número erróneo de argumentos: se esperaba 1 ó 2, se encontró 3"},
        {"DiferenciaEnDías", "DiferenciaEnDías('01/01/2024')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"DiferenciaEnHoras", "DiferenciaEnHoras('08:00')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"HoraEnTexto", "HoraEnTexto(1; 2)", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"HoraEnNúmero", "HoraEnNúmero", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"FormateaHoras", "FormateaHoras", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"EsAñoBisiesto", "EsAñoBisiesto", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"EsMismoMes", "EsMismoMes('01/01/2024')", "error 14: Número erróneo de argumentos: se esperaba 2, se encontró 1"},
        {"DíasMes", "DíasMes", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"DíasAño", "DíasAño('a'; 'b')", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"PrimerDíaMes", "PrimerDíaMes", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"ÚltimoDíaMes", "ÚltimoDíaMes", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"AnteriorMes", "AnteriorMes", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"SiguienteMes", "SiguienteMes('a'; 'b')", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
        {"DíaDe", "DíaDe", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"MesDe", "MesDe", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"AñoDe", "AñoDe", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"DíaDeSemana", "DíaDeSemana", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"SemanaDe", "SemanaDe", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"TrimestreDe", "TrimestreDe", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
        {"count checked before types", "DíaDe(1; 2)", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
    });
}

// Date arguments are texts: the date literal types are refused like any
// other non-text.
TEST_F(DateBuiltins, ArgumentTypes)
{
    // The one message every date-literal call below must give: a date argument wants a text, so a
    // typed date literal is refused wherever it stands.
    const char* const kExpectedText = "error 10: Error de tipo: se esperaba un texto, se encontró una fecha";
    // Numeric arguments are checked the other way round: FechaEnTexto, HoraEnTexto and
    // FormateaHoras want a number. The message names the kind of value found, such as "una fecha
    // con hora" for a date-time literal.
    RunCases({
        {"FechaHoraActual", "FechaHoraActual(1)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"HoraActual", "HoraActual(cierto)", "error 10: Error de tipo: se esperaba un texto, se encontró un valor lógico"},
        {"FechaEnTexto", "FechaEnTexto('45356')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"FechaEnTexto of a date", "FechaEnTexto(|05/03/2024|)", "error 10: Error de tipo: se esperaba un número, se encontró una fecha"},
        {"FormateaFecha, format", "FormateaFecha(1; '05/03/2024')", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"FormateaFechaHora", "FormateaFechaHora(|05/03/2024 10:00|)", "error 10: Error de tipo: se esperaba un texto, se encontró una fecha con hora"},
        {"HoraEnTexto", "HoraEnTexto('60')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
        {"HoraEnNúmero", "HoraEnNúmero(|10:00|)", "error 10: Error de tipo: se esperaba un texto, se encontró una hora"},
        {"FormateaHoras", "FormateaHoras('1')", "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
    });
    // DiferenciaEnDías is tried with the literal in each place, and FormateaFecha both alone and
    // behind its pattern, so a second date argument is checked as well as the first.
    const char* const dateLiteralCalls[] = {
        "FechaEnNúmero(|05/03/2024|)",
        "FormateaFecha(|05/03/2024|)",
        "FormateaFecha('dd'; |05/03/2024|)",
        "DiferenciaEnDías(|01/03/2024|; '05/03/2024')",
        "DiferenciaEnDías('01/03/2024'; |05/03/2024|)",
        "DiferenciaEnHoras(|01/03/2024|; '05/03/2024')",
        "EsAñoBisiesto(|01/01/2024|)",
        "EsMismoMes('01/03/2024'; |05/03/2024|)",
        "DíasMes(|01/01/2024|)",
        "DíasAño(|01/01/2024|)",
        "PrimerDíaMes(|01/01/2024|)",
        "ÚltimoDíaMes(|01/01/2024|)",
        "AnteriorMes(|01/01/2024|)",
        "SiguienteMes(|01/01/2024|)",
        "DíaDe(|01/01/2024|)",
        "MesDe(|01/01/2024|)",
        "AñoDe(|01/01/2024|)",
        "DíaDeSemana(|01/01/2024|)",
        "SemanaDe(|01/01/2024|)",
        "TrimestreDe(|01/01/2024|)",
    };
    for (const char* script : dateLiteralCalls) {
        // A new evaluator for each script, so each outcome belongs to that script alone; the
        // script goes with a failure to name the call.
        TEvaluator evaluator;
        EXPECT_EQ(Outcome(evaluator, QString::fromUtf8(script)), QString::fromUtf8(kExpectedText)) << script;
    }
}

} // namespace
