// Dates reach scripts as texts in the short date format, never as the date
// literal types, and date results go back as such texts. The clock is the
// evaluator's hook, so tests can fix "now".
#include "evaluator/core/Builtins.h"

#include "evaluator/core/BuiltinSupport.h"
#include "framework/core/DateFormat.h"
#include "framework/core/DateUtils.h"
#include "framework/core/SpanishLocale.h"
#include "framework/core/TextUtils.h"

#include <cmath>

namespace {

// Beyond this many seconds a count no longer fits the whole numbers the
// time texts are made of.
constexpr double kMostSeconds = 9e18;

// The one date text of a function that takes nothing else.
TDateTime OnlyDate(TBuiltinCall& e, TEvalValueList& args)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    return DateArg(args.Get(0));
}

// Now through a pattern that falls back to `fallback` when absent or blank.
void FormattedNow(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result, const QString& fallback)
{
    e.CheckArgCount(args, {0, 1});
    e.CheckArgTypes(args, {TTexto});
    const QString pattern = args.Count() == 1 ? args.Get(0).Text : QString();
    result = TEvalValue::FromText(FormatDateTime(IsBlank(pattern) ? fallback : pattern, EvalNow()));
}

// A date, or a date and a time, with the format first when there are two.
void FormattedArg(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result, const QString& fallback,
                  TDateTime (*read)(const TEvalValue&))
{
    e.CheckArgCount(args, {1, 2});
    e.CheckArgTypes(args, {TTexto});
    e.CheckArgTypes(args, {TTexto, TTexto});
    const QString pattern = args.Count() == 2 ? args.Get(0).Text : fallback;
    result = TEvalValue::FromText(FormatDateTime(pattern, read(args.Get(args.Count() - 1))));
}

// A moment for a difference in hours: a date with an optional time, or a
// time of day alone.
TDateTime MomentArg(const QString& text)
{
    TDateTime moment = 0;
    if (TryStrToDateTime(text, EvalNow(), moment) || TryStrToTime(text, moment))
        return moment;
    throw EConvertError(u'\'' + text + QStringLiteral("' no es una fecha y hora válida"));
}

QString HoursBetween(TBuiltinCall& e, const TEvalValue& from, const TEvalValue& to)
{
    e.CheckType(from.ValueType, TTexto);
    e.CheckType(to.ValueType, TTexto);
    return SecondsToText(SecondsOf(MomentArg(to.Text) - MomentArg(from.Text)));
}

// A date result; the formatter refuses a number that is no valid date,
// where the locale's short date would silently be empty.
QString ShortDate(TDateTime date)
{
    // Years of four digits written directly; the formatter does the rest.
    const QDate day = ToQDate(date);
    if (!day.isValid() || day.year() < 1000 || day.year() > 9999)
        return FormatDateTime(QStringLiteral("ddddd"), date);
    const int d = day.day();
    const int m = day.month();
    const int y = day.year();
    const QChar text[10] = {
        QChar(u'0' + d / 10), QChar(u'0' + d % 10), SpanishLocale::DateSeparator,
        QChar(u'0' + m / 10), QChar(u'0' + m % 10), SpanishLocale::DateSeparator,
        QChar(u'0' + y / 1000), QChar(u'0' + y / 100 % 10), QChar(u'0' + y / 10 % 10), QChar(u'0' + y % 10)};
    return QString(text, 10);
}

int DayNumber(TDateTime date)
{
    return ToQDate(date).day();
}

int MonthNumber(TDateTime date)
{
    return ToQDate(date).month();
}

int YearNumber(TDateTime date)
{
    return ToQDate(date).year();
}

int DaysInYearOf(TDateTime date)
{
    return QDate::isLeapYear(YearNumber(date)) ? 366 : 365;
}

void FechaHoy(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {0});
    result = TEvalValue::FromText(ShortDate(EvalNow()));
}

void FechaHoraActual(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    FormattedNow(e, args, result, QStringLiteral("dd/mm/yyyy hh:nn:ss"));
}

void HoraActual(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    FormattedNow(e, args, result, QStringLiteral("hh:nn:ss"));
}

void FechaEnTexto(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TNumero});
    result = TEvalValue::FromText(ShortDate(std::nearbyint(args.Get(0).Number)));
}

void FechaEnNumero(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    result = TEvalValue::FromNumber(OnlyDate(e, args));
}

void FormateaFecha(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    FormattedArg(e, args, result, QStringLiteral("ddddd"), DateArg);
}

void FormateaFechaHora(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    FormattedArg(e, args, result, QStringLiteral("ddddd t"), DateTimeArg);
}

void DiferenciaEnDias(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    result = TEvalValue::FromNumber(std::fabs(DateArg(args.Get(1)) - DateArg(args.Get(0))));
}

// Two texts give one time text; two lists of texts give a list of them,
// pair by pair.
void DiferenciaEnHoras(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    const TEvalValue from = args.Get(0);
    const TEvalValue to = args.Get(1);
    if (from.ValueType != TLista || to.ValueType != TLista) {
        result = TEvalValue::FromText(HoursBetween(e, from, to));
        return;
    }
    const TEvalValueList& froms = *from.List();
    const TEvalValueList& tos = *to.List();
    if (froms.Count() != tos.Count())
        e.RaiseErrorText(erIndex, QStringLiteral("Las dos listas deben tener el mismo número de elementos"));
    const TEvalValue list = e.NewCollection(TLista);
    for (int i = 0; i < froms.Count(); ++i)
        list.List()->Add(TEvalValue::FromText(HoursBetween(e, froms.Get(i), tos.Get(i))));
    result = list;
}

void HoraEnTexto(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TNumero});
    const double seconds = std::nearbyint(args.Get(0).Number);
    if (!(std::fabs(seconds) <= kMostSeconds))
        throw EConvertError(u'\'' + FloatToStr(args.Get(0).Number) + QStringLiteral("' no es un número de segundos válido"));
    result = TEvalValue::FromText(SecondsToText(static_cast<qint64>(seconds)));
}

void HoraEnNumero(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    result = TEvalValue::FromNumber(static_cast<double>(TextToSeconds(args.Get(0).Text)));
}

void FormateaHoras(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TNumero});
    result = TEvalValue::FromText(HoursText(args.Get(0).Number));
}

void EsAnoBisiesto(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    result = TEvalValue::FromLogic(QDate::isLeapYear(YearNumber(OnlyDate(e, args))));
}

void EsMismoMes(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    result = TEvalValue::FromLogic(SameMonth(DateArg(args.Get(0)), DateArg(args.Get(1))));
}

template <TDateTime (*Of)(TDateTime)>
void DateOfDate(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    result = TEvalValue::FromText(ShortDate(Of(OnlyDate(e, args))));
}

template <int (*Of)(TDateTime)>
void NumberOfDate(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    result = TEvalValue::FromNumber(Of(OnlyDate(e, args)));
}

constexpr TBuiltinEntry kBuiltins[] = {
    {"FechaHoy", FechaHoy, brPure},
    {"FechaHoraActual", FechaHoraActual, brPure},
    {"HoraActual", HoraActual, brPure},
    {"FechaEnTexto", FechaEnTexto, brPure},
    {"FechaEnNúmero", FechaEnNumero, brPure},
    {"FormateaFecha", FormateaFecha, brPure},
    {"FormateaFechaHora", FormateaFechaHora, brPure},
    {"DiferenciaEnDías", DiferenciaEnDias, brPure},
    {"DiferenciaEnHoras", DiferenciaEnHoras, brChanges},
    {"HoraEnTexto", HoraEnTexto, brPure},
    {"HoraEnNúmero", HoraEnNumero, brPure},
    {"FormateaHoras", FormateaHoras, brPure},
    {"EsAñoBisiesto", EsAnoBisiesto, brPure},
    {"EsMismoMes", EsMismoMes, brPure},
    {"DíasMes", NumberOfDate<DaysInMonthOf>, brPure},
    {"DíasAño", NumberOfDate<DaysInYearOf>, brPure},
    {"PrimerDíaMes", DateOfDate<MonthStart>, brPure},
    {"ÚltimoDíaMes", DateOfDate<MonthEnd>, brPure},
    {"AnteriorMes", DateOfDate<PrevMonthEnd>, brPure},
    {"SiguienteMes", DateOfDate<NextMonthStart>, brPure},
    {"DíaDe", NumberOfDate<DayNumber>, brPure},
    {"MesDe", NumberOfDate<MonthNumber>, brPure},
    {"AñoDe", NumberOfDate<YearNumber>, brPure},
    {"DíaDeSemana", NumberOfDate<DayOfWeek>, brPure},
    {"SemanaDe", NumberOfDate<WeekOfYear>, brPure},
    {"TrimestreDe", NumberOfDate<QuarterOf>, brPure},
};

} // namespace

std::span<const TBuiltinEntry> DateBuiltins()
{
    return kBuiltins;
}
