// Numbers written through a pattern, as price lists, reports and scripts
// ask for them ("#,##0.00", "0.00;(0.00);'cero'"), in the framework's
// locale.
#pragma once

#include <QString>

// `value` written through `pattern`:
// - up to three sections separated by ";": positive, negative, zero; an
//   empty or missing section falls back to the first. The negative section
//   prints no minus sign; with the first section a negative value gets a
//   leading "-". A value that rounds to zero at the section's decimals
//   takes the zero section, and "-0" never appears.
// - "0" a digit always written, "#" a digit written only when significant;
//   the first "." places the decimal separator (written only when a
//   decimal follows); a "," anywhere groups the thousands.
// - "E+", "E-", "e+", "e-" switch to scientific notation; the "0"s after
//   them give the exponent's least digits ("E+" always signs it).
// - text inside '…' or "…" is copied without its quotes, any other
//   character as it is.
// Values round half away from zero at the shown decimals, working on
// fifteen significant digits. Magnitudes of 10^18 and more outside
// scientific notation, NaN and infinities, and an empty pattern (or first
// section) give FloatToStr.
QString FormatFloat(const QString& pattern, double value);
