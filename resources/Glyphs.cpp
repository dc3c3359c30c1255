// Each glyph is a function drawing on a logical box of its size. Straight
// edges sit on whole pixels and one-pixel strokes on pixel centres, so they
// land on whole device pixels at both ratios; only slanted edges are smoothed.
// The disabled image is the glyph's silhouette engraved: white one pixel down
// and right, grey on top, without the light fills.
#include "resources/Glyphs.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <cmath>

namespace {

// The colours one image is drawn with.
class TInk {
public:
    static TInk Normal() { return TInk(QColor()); }
    static TInk Flat(QColor colour) { return TInk(colour); }

    // A part drawn in `own` colour in the normal image.
    QColor operator()(QColor own) const { return flat_.isValid() ? flat_ : own; }
    // A light fill, left out of the disabled image.
    QBrush Fill(QColor own) const { return flat_.isValid() ? QBrush(Qt::NoBrush) : QBrush(own); }

private:
    explicit TInk(QColor flat) : flat_(flat) {}
    QColor flat_;
};

const QColor kArrow(31, 78, 156);
const QColor kGreen(33, 139, 58);
const QColor kRed(192, 57, 43);
const QColor kDark(64, 64, 64);
const QColor kLens(207, 227, 247);
const QColor kWood(217, 154, 30);
const QColor kPaper(Qt::white);

void FillPolygon(QPainter& p, QColor colour, std::initializer_list<QPointF> points)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(QPolygonF(points));
}

void FillRect(QPainter& p, QColor colour, const QRectF& r)
{
    p.fillRect(r, colour);
}

void StrokeLines(QPainter& p, QColor colour, qreal width, std::initializer_list<QPointF> points)
{
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(points));
}

// 12-pixel navigator glyphs: arrows 4 wide and 8 high.
void DrawFirst(QPainter& p, const TInk& ink)
{
    FillRect(p, ink(kArrow), QRectF(3, 2, 2, 8));
    FillPolygon(p, ink(kArrow), {{10, 2}, {10, 10}, {6, 6}});
}

void DrawPrior(QPainter& p, const TInk& ink)
{
    FillPolygon(p, ink(kArrow), {{8, 2}, {8, 10}, {4, 6}});
}

void DrawNext(QPainter& p, const TInk& ink)
{
    FillPolygon(p, ink(kArrow), {{4, 2}, {4, 10}, {8, 6}});
}

void DrawLast(QPainter& p, const TInk& ink)
{
    FillPolygon(p, ink(kArrow), {{2, 2}, {2, 10}, {6, 6}});
    FillRect(p, ink(kArrow), QRectF(7, 2, 2, 8));
}

void DrawUp(QPainter& p, const TInk& ink)
{
    FillPolygon(p, ink(kArrow), {{2, 8}, {10, 8}, {6, 4}});
}

void DrawDown(QPainter& p, const TInk& ink)
{
    FillPolygon(p, ink(kArrow), {{2, 4}, {10, 4}, {6, 8}});
}

// A plus sign of two-pixel bars across a box of `size`.
void DrawPlus(QPainter& p, const TInk& ink, int size)
{
    const int bar = 2;
    const int margin = size <= 10 ? 1 : 2;
    const qreal middle = (size - bar) / 2;
    FillRect(p, ink(kGreen), QRectF(middle, margin, bar, size - 2 * margin));
    FillRect(p, ink(kGreen), QRectF(margin, middle, size - 2 * margin, bar));
}

void DrawInsert(QPainter& p, const TInk& ink)
{
    DrawPlus(p, ink, 12);
}

void DrawInsert10(QPainter& p, const TInk& ink)
{
    DrawPlus(p, ink, 10);
}

void DrawDelete(QPainter& p, const TInk& ink)
{
    FillRect(p, ink(kRed), QRectF(2, 5, 8, 2));
}

// A pencil from bottom left to top right, drawn on a 12-pixel design and
// scaled to `size`.
void DrawPencil(QPainter& p, const TInk& ink, int size)
{
    p.save();
    p.scale(size / 12.0, size / 12.0);
    FillPolygon(p, ink(kWood), {{2, 8}, {7, 3}, {9, 5}, {4, 10}});
    FillPolygon(p, ink(kDark), {{2, 8}, {4, 10}, {1, 11}});
    FillPolygon(p, ink(kRed), {{7, 3}, {8, 2}, {10, 4}, {9, 5}});
    p.restore();
}

void DrawEdit(QPainter& p, const TInk& ink)
{
    DrawPencil(p, ink, 12);
}

void DrawEdit10(QPainter& p, const TInk& ink)
{
    DrawPencil(p, ink, 10);
}

void DrawPost(QPainter& p, const TInk& ink)
{
    StrokeLines(p, ink(kGreen), 2, {{2, 6}, {5, 9}, {10, 3}});
}

void DrawCancel(QPainter& p, const TInk& ink)
{
    StrokeLines(p, ink(kRed), 2, {{3, 3}, {9, 9}});
    StrokeLines(p, ink(kRed), 2, {{9, 3}, {3, 9}});
}

// Three quarters of a circle turning from the top round the left, with its
// arrow head on the right pointing up.
void DrawRefresh(QPainter& p, const TInk& ink)
{
    QPainterPath arc;
    const QRectF circle(2.5, 3, 7, 7);
    arc.arcMoveTo(circle, 90);
    arc.arcTo(circle, 90, 250);
    p.setPen(QPen(ink(kArrow), 1.5, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    FillPolygon(p, ink(kArrow), {{7, 7}, {12, 7}, {9.5, 3.5}});
}

// A magnifying glass: a lens of `lens` pixels in the top left corner and a
// handle to the bottom right of a box of `size`.
void DrawMagnifier(QPainter& p, const TInk& ink, int size, int lens)
{
    const qreal ring = size >= 15 ? 1.5 : 1.25;
    const QRectF glass(1.5 + ring / 2, 1.5 + ring / 2, lens - ring, lens - ring);
    p.setPen(QPen(ink(kArrow), ring));
    p.setBrush(ink.Fill(kLens));
    p.drawEllipse(glass);
    const qreal start = 1.5 + lens * 0.85;
    StrokeLines(p, ink(kDark), size >= 15 ? 2.5 : 2, {{start, start}, {size - 1.5, size - 1.5}});
}

void DrawSearch(QPainter& p, const TInk& ink)
{
    DrawMagnifier(p, ink, 12, 7);
}

void DrawSearch15(QPainter& p, const TInk& ink)
{
    DrawMagnifier(p, ink, 15, 9);
}

// A calendar leaf: rings, a red head band and a grid of days, one marked.
void DrawDate(QPainter& p, const TInk& ink)
{
    p.setPen(Qt::NoPen);
    p.setBrush(ink.Fill(kPaper));
    p.drawRect(QRectF(2, 3, 11, 11));
    p.setPen(QPen(ink(kDark), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 2.5, 12, 11));
    FillRect(p, ink(kRed), QRectF(2, 3, 11, 3));
    FillRect(p, ink(kDark), QRectF(4, 1, 1, 3));
    FillRect(p, ink(kDark), QRectF(10, 1, 1, 3));
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 5; ++column)
            FillRect(p, ink(row == 1 && column == 2 ? kRed : kDark), QRectF(3 + 2 * column, 7 + 2 * row, 1, 1));
}

using TDraw = void (*)(QPainter&, const TInk&);

struct TGlyph {
    const char* name;
    int size;
    TDraw draw;
};

constexpr std::array kGlyphs{
    TGlyph{"XDBN_FIRST", 12, DrawFirst},
    TGlyph{"XDBN_PRIOR", 12, DrawPrior},
    TGlyph{"XDBN_NEXT", 12, DrawNext},
    TGlyph{"XDBN_LAST", 12, DrawLast},
    TGlyph{"XDBN_INSERT", 12, DrawInsert},
    TGlyph{"XDBN_DELETE", 12, DrawDelete},
    TGlyph{"XDBN_EDIT", 12, DrawEdit},
    TGlyph{"XDBN_POST", 12, DrawPost},
    TGlyph{"XDBN_CANCEL", 12, DrawCancel},
    TGlyph{"XDBN_REFRESH", 12, DrawRefresh},
    TGlyph{"XDBN_SEARCH", 12, DrawSearch},
    TGlyph{"XDBN_UP", 12, DrawUp},
    TGlyph{"XDBN_DOWN", 12, DrawDown},
    TGlyph{"XDBN_SEARCH_15", 15, DrawSearch15},
    TGlyph{"XDBN_DATE", 15, DrawDate},
    TGlyph{"XDBN_EDIT_10", 10, DrawEdit10},
    TGlyph{"XDBN_INSERT_10", 10, DrawInsert10},
};

const TGlyph* FindGlyph(const QString& name)
{
    for (const TGlyph& glyph : kGlyphs)
        if (name.compare(QLatin1String(glyph.name), Qt::CaseInsensitive) == 0)
            return &glyph;
    return nullptr;
}

} // namespace

QStringList GlyphNames()
{
    QStringList names;
    for (const TGlyph& glyph : kGlyphs)
        names << QLatin1String(glyph.name);
    return names;
}

QImage GlyphImage(const QString& name, qreal devicePixelRatio)
{
    const TGlyph* glyph = FindGlyph(name);
    if (glyph == nullptr || devicePixelRatio <= 0)
        return {};
    const int size = glyph->size;
    const int pixels = int(std::lround(size * devicePixelRatio));
    QImage image(2 * pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size, size);
    painter.setClipRect(box);
    glyph->draw(painter, TInk::Normal());
    painter.translate(size, 0);
    painter.setClipRect(box);
    painter.save();
    painter.translate(1, 1);
    glyph->draw(painter, TInk::Flat(Qt::white));
    painter.restore();
    glyph->draw(painter, TInk::Flat(QColor(128, 128, 128)));
    return image;
}

QPixmap LoadGlyph(const QString& name, qreal devicePixelRatio)
{
    if (devicePixelRatio == 0)
        devicePixelRatio = qApp != nullptr ? qApp->devicePixelRatio() : 1;
    return QPixmap::fromImage(GlyphImage(name, devicePixelRatio));
}

int GlyphImageCount(const QPixmap& glyph)
{
    return glyph.height() < 1 ? 1 : glyph.width() / glyph.height();
}
