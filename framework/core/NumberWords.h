// Numbers written out in Spanish words, as cheques and invoices print
// amounts ("mil doscientos treinta y cuatro con cincuenta céntimos").
#pragma once

#include <QString>

// The language of the program's texts; words are written only for "SP".
QString LanguageMarker();

// Spanish words for `value`, the cents (the fraction rounded to two
// digits) after " con " and " céntimo(s)". `masculine` picks the gender of
// the units and thousands; `uno` writes a final 1 as "uno" instead of
// "un" in the masculine. Outside +-999 999 999 999, or while the language
// is not Spanish, the plain decimal text (FloatToStr) comes back. Never
// raises.
QString NumberToWords(double value, bool masculine, bool uno);
