// The Spanish tax identifier check (personal, foreigner's and organisation
// numbers with their control letter or digit).
#pragma once

#include <QString>

// Dashes and dots are ignored, letters may be lower case and a missing
// leading zero is supplied; a text starting with "*" is accepted as it is.
// Never raises: anything unreadable is simply invalid.
bool IsValidTaxId(const QString& text);
