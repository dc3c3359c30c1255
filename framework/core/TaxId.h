// The Spanish tax identifier check (personal, foreigner's and organisation
// numbers with their control letter or digit), by today's rules: foreigner's
// numbers start with X, Y or Z (standing for 0, 1 and 2); K, L and M
// numbers carry a personal letter; organisations P, Q and S a control
// letter, N, R, W, C, D, F, G, J, U and V a letter or a digit, the others a
// digit. The older forms accepted before stay valid (a digit for N, R, W,
// K, L, M, Y and Z).
#pragma once

#include <QString>

// Dashes and dots are ignored, letters may be lower case and a missing
// leading zero is supplied; a text starting with "*" is accepted as it is.
// Never raises: anything unreadable is simply invalid.
bool IsValidTaxId(const QString& text);
