// Date numbers written through a date-time pattern, with the Spanish names
// and formats of the framework's locale.
#pragma once

#include "framework/core/DateNumbers.h"

#include <QString>

// The pattern's letters are read without regard to case; a run of one
// letter is one specifier:
//   c       short date, then a blank and the long time unless the time is
//           midnight to the second (also what an empty pattern gives)
//   d dd    day of the month, without and with a leading zero
//   ddd     abbreviated day name ("lun" .. "dom"); dddd the full name
//           ("lunes" .. "domingo")
//   ddddd   short date "dd/mm/yyyy"; dddddd and longer: long date
//           "d 'de' mmmm 'de' yyyy"
//   m mm    month number; mmm "ene" .. "dic"; mmmm and longer "enero" ..
//           "diciembre". Right after an h or hh (only non-letters between)
//           m and mm are minutes.
//   yy      last two digits of the year (also y); yyy and longer: four
//   h hh    hour; 12-hour clock when am/pm or a/p follows in the pattern
//   n nn    minutes; s ss seconds
//   z zz    milliseconds without leading zeros; zzz and longer: three digits
//   t       short time "h:nn"; tt and longer: long time "h:nn:ss"
//   am/pm   "am" or "pm", a/p "a" or "p", each in the case written
//   /       date separator; ":" time separator
//   '..' ".." literal text (to the end when not closed)
// Every other character is copied. A value outside the valid dates raises
// EConvertError "'<number>' no es un número de fecha válido".
QString FormatDateTime(const QString& pattern, TDateTime value);
