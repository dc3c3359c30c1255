// Liberation Sans has the widths of the classic sans-serif UI fonts; DejaVu
// Sans runs about 15 % wider at 8 pt and clips captions in designed sizes.
#include "framework/widgets/DesignFont.h"

#include <mutex>

QFont DesignFont(bool bold, int pixelHeight)
{
    static std::once_flag mapped;
    std::call_once(mapped, [] { QFont::insertSubstitution(kDesignFontFamily, kDesignFontSubstitute); });
    QFont font(kDesignFontFamily);
    if (pixelHeight > 0)
        font.setPixelSize(pixelHeight);
    else
        font.setPointSize(8);
    font.setBold(bold);
    return font;
}
