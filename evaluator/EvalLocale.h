// The few locale services the evaluator needs: number and date texts and the
// date-literal readers. Everything goes through here so that the framework's
// fixed Spanish locale can take over in one place.
#pragma once

#include <QChar>
#include <QString>

QChar LocaleDecimalSeparator();
QChar LocaleThousandSeparator();
QChar LocaleListSeparator();

// ",0.#####": thousands grouped, at most five decimals.
QString FormatDisplayNumber(double value);
// The general format: up to 15 significant digits, exponent form when long.
QString FormatGeneralNumber(double value);

QString FormatShortDate(double serial);
QString FormatLongTime(double serial);

// Readers for date literals; they raise EConvertError on bad text.
double ReadDateText(const QString& text);
double ReadDateTimeText(const QString& text);
double ReadTimeText(const QString& text);
