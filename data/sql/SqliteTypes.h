// How the desktop database keeps its values in SQLite: the field type each
// declared column type stands for, and the one text form of dates and times
// (ISO 8601, so the file reads well with the sqlite3 shell, sorts as text
// and works with SQLite's own date functions).
#pragma once

#include "data/dataset/Field.h"

#include <QString>

// INTEGER/INT is the 32-bit ftInteger, SMALLINT ftSmallint, BIGINT
// ftLargeint; VARCHAR(n)/CHAR(n) ftString of n; TEXT/MEMO ftMemo;
// REAL/FLOAT/DOUBLE/NUMERIC/DECIMAL ftFloat; MONEY/CURRENCY ftCurrency;
// DATE, TIME, DATETIME/TIMESTAMP; BOOLEAN; BLOB; GRAPHIC; BINARY(n) ftBytes.
// Other names follow SQLite's affinity rules; no declared type gives
// ftUnknown (values kept as SQLite returns them).
TFieldDef SqliteFieldDef(const QString& name, const QString& declaredType);

// Dates "YYYY-MM-DD", times "HH:MM:SS", date-times "YYYY-MM-DD HH:MM:SS",
// each time with ".zzz" when its milliseconds are not zero. Any other type
// gives the date-time form. Raises EConvertError outside years 1 to 9999.
QString SqliteDateText(TFieldType type, double dateNumber);
// Reads the forms above, also with "T" between date and time and with fewer
// seconds digits; false for any other text.
bool ParseSqliteDateText(const QString& text, double& dateNumber);
