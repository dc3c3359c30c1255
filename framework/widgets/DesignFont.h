// The font the windows were designed with ("MS Sans Serif" 8 pt at 96 dpi),
// mapped to an installed font of similar metrics so designed sizes fit.
#pragma once

#include <QFont>

// Family name the designs use; maps to kDesignFontSubstitute.
inline constexpr const char* kDesignFontFamily = "MS Sans Serif";
inline constexpr const char* kDesignFontSubstitute = "Liberation Sans";

// The design font, 8 pt, or `pixelHeight` pixels high (the character height
// without internal leading) when above 0.
QFont DesignFont(bool bold = false, int pixelHeight = 0);
