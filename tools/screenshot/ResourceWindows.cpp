/*
 * Paints every named glyph on a two-column sheet for the screenshot tool, at device pixel ratio 1
 * or 2. For each name, paintEvent gets the glyph strip for the sheet's ratio and draws the name
 * and the strip pixel for pixel. Beside the name it draws an enlarged copy on a grey and white
 * checker. The constructor sizes the window from the same row height and column width.
 */
#include "tools/screenshot/ResourceWindows.h"

#include "framework/widgets/DesignFont.h"
#include "framework/widgets/ExtForm.h"
#include "resources/Glyphs.h"

#include <QPainter>

namespace {

constexpr int kRow = 70;
constexpr int kNameWidth = 130;
// Device pixels are drawn this many screen pixels wide in the enlarged view.
constexpr int kZoom1x = 4;

class TGlyphSheet : public TExtForm {
public:
    explicit TGlyphSheet(qreal ratio) : ratio_(ratio)
    {
        setWindowTitle(ratio == 1 ? QStringLiteral("Glifos a 96 ppp") : QStringLiteral("Glifos a 192 ppp"));
        // Rows round up: seven names need (7 + 1) / 2 = 4 rows.
        const int rows = (GlyphNames().size() + 1) / 2;
        resize(2 * ColumnWidth(), rows * kRow + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(236, 233, 216));
        painter.setFont(DesignFont());
        const QStringList names = GlyphNames();
        for (int i = 0; i < names.size(); ++i) {
            // Even indices go in the left column and odd ones in the right, with a new row every
            // two names.
            const QPoint origin((i % 2) * ColumnWidth() + 8, (i / 2) * kRow + 8);
            QImage strip = GlyphImage(names[i], ratio_);
            painter.setPen(Qt::black);
            painter.drawText(QRect(origin, QSize(kNameWidth, 16)), Qt::AlignLeft | Qt::AlignVCenter, names[i]);
            // As the screen shows it at this density: the pixels 1:1.
            strip.setDevicePixelRatio(1);
            painter.drawImage(origin + QPoint(0, 22), strip);
            // Enlarged without smoothing, on a checker so that the
            // transparent pixels show.
            const QSize big = strip.size() * (kZoom1x / int(ratio_));
            const QRect target(origin + QPoint(kNameWidth, 0), big);
            // The checker uses 4-pixel cells whose colour alternates with the parity of (x + y) /
            // 4.
            for (int y = 0; y < big.height(); y += 4)
                for (int x = 0; x < big.width(); x += 4)
                    painter.fillRect(target.x() + x, target.y() + y, 4, 4,
                                     ((x + y) / 4) % 2 ? QColor(255, 255, 255) : QColor(214, 214, 214));
            painter.drawImage(target, strip.scaled(big));
        }
    }

private:
    // A column is 130 + 2 × 15 × 4 + 16 = 266 pixels wide, so the sheet is 532.
    int ColumnWidth() const { return kNameWidth + 2 * 15 * kZoom1x + 16; }

    qreal ratio_;
};

} // namespace

std::unique_ptr<QWidget> CreateGlyphSheet96()
{
    return std::make_unique<TGlyphSheet>(1);
}

std::unique_ptr<QWidget> CreateGlyphSheet192()
{
    return std::make_unique<TGlyphSheet>(2);
}
