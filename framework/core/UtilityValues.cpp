/*
 * Holds the peseta-to-euro rate, read from settings at start-up and reset at the end, and the
 * constant minimum date.
 */
#include "framework/core/UtilityValues.h"

#include "framework/core/Settings.h"
#include "framework/core/TextUtils.h"

namespace {

constexpr double kBuiltInEuroRate = 166.386;

double g_euroRate = kBuiltInEuroRate;

} // namespace

TDateTime MinDate()
{
    static const TDateTime minDate = EncodeDate(1, 1, 1);
    return minDate;
}

double EuroRate()
{
    return g_euroRate;
}

void InitializeTextUtilities()
{
    // Parsed with the Spanish locale, so the settings value uses a comma, as in 166,386.
    g_euroRate = TextToFloatDef(ReadIniString(true, QStringLiteral("Moneda"), QStringLiteral("UnEuro"), QString()),
                                kBuiltInEuroRate);
}

void FinalizeTextUtilities()
{
    g_euroRate = kBuiltInEuroRate;
}
