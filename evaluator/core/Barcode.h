// The text that a barcode font draws as an EAN-13 or EAN-8 symbol: guard
// bars and the centre bars are punctuation, each digit is a letter of one
// of the three digit sets the symbol's parity pattern asks for.
#pragma once

#include <QString>

// `code` (blanks around are ignored) must be 13 or 8 digits with a correct
// check digit; anything else gives an empty text.
QString EanBarcodeText(const QString& code);
