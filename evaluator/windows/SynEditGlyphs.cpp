/*
 * Draws the editor's menu pictures in code on 16 by 16 transparent pixmaps. SynEditGlyph sets up
 * an antialiased painter, and Draw picks a picture by index. Each picture is built from a few
 * shared shapes (curved arrow, ruled page, magnifier, straight arrow, text lines) in a small fixed
 * palette. Coordinates are pixels of the square; offsets of .5 put one-pixel lines on pixel
 * centres so they stay sharp.
 */
#include "evaluator/windows/SynEditGlyphs.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

const QColor kInk(40, 40, 40);
const QColor kBlue(30, 90, 180);
const QColor kGreen(20, 140, 40);
const QColor kRed(200, 30, 30);
const QColor kPaper(255, 255, 255);

// A curved arrow over the top, its head at the left (or the right).
void CurvedArrow(QPainter& p, bool toRight)
{
    // The right-pointing arrow is the left one mirrored about x = 8: translating by 16 and scaling
    // x by -1 maps x to 16 - x. save and restore keep the mirroring off later drawing.
    p.save();
    if (toRight) {
        p.translate(16, 0);
        p.scale(-1, 1);
    }
    QPainterPath arc;
    arc.moveTo(4, 7);
    arc.cubicTo(6, 2, 13, 2, 13, 8);
    arc.cubicTo(13, 11, 11, 13, 8, 13);
    p.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    // The head is a filled triangle at the arc's open end, drawn without a pen so the 2-pixel
    // stroke does not thicken it.
    p.drawPolygon(QPolygonF({QPointF(1, 4), QPointF(7, 6), QPointF(2, 10)}));
    p.restore();
}

void Page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(kInk, 1));
    p.setBrush(kPaper);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // Rules are spaced 2 pixels apart, starting 3 below the top and stopping before the bottom
    // edge. The page at (1.5, 1.5, 8, 10) has bottom 11.5, so it gets lines at 4.5, 6.5 and 8.5.
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void Magnifier(QPainter& p, QPointF centre, qreal radius)
{
    p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
    // The handle runs outward along the 45-degree diagonal from 0.7 to 1.8 radii. It is drawn
    // before the lens, so the filled lens paints over its inner end.
    p.drawLine(centre + QPointF(radius * 0.7, radius * 0.7), centre + QPointF(radius * 1.8, radius * 1.8));
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(200, 225, 250));
    p.drawEllipse(centre, radius, radius);
}

void StraightArrow(QPainter& p, QPointF from, QPointF to, const QColor& color)
{
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::FlatCap));
    // dir is the unit vector from `from` to `to`; the two points must differ, as they do in every
    // call here.
    const QPointF dir = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    // The shaft stops 3 pixels short of the tip, where the head begins. The head is a triangle 3
    // long and 6 wide, so the flat-capped shaft never shows past the point.
    const QPointF back = to - dir * 3;
    p.drawLine(from, back);
    const QPointF side(-dir.y() * 3, dir.x() * 3);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPolygon(QPolygonF({to, back + side, back - side}));
}

void TextLines(QPainter& p, qreal left)
{
    p.setPen(QPen(kInk, 1));
    // Four lines at y 3.5, 6.5, 9.5 and 12.5, from `left` to x 15.
    for (int y = 3; y <= 13; y += 3)
        p.drawLine(QPointF(left, y + 0.5), QPointF(15, y + 0.5));
}

void Draw(QPainter& p, int index)
{
    // Indices follow the menu's item order. Any index not handled by a case, including an
    // out-of-range one, draws the go-to picture.
    switch (index) {
    case 0:
    case 1:
        CurvedArrow(p, index == 1);
        break;
    case 2: // scissors
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(4, 1), QPointF(10, 10));
        p.drawLine(QPointF(12, 1), QPointF(6, 10));
        p.setPen(QPen(kRed, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(4.5, 12.5), 2.5, 2.5);
        p.drawEllipse(QPointF(11.5, 12.5), 2.5, 2.5);
        break;
    case 3: // copy
        Page(p, QRectF(1.5, 1.5, 8, 10));
        Page(p, QRectF(6.5, 4.5, 8, 10));
        break;
    case 4: // paste
        p.setPen(QPen(QColor(110, 70, 20), 1));
        p.setBrush(QColor(190, 140, 70));
        p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(QRectF(4.5, 1.5, 4, 2));
        Page(p, QRectF(6.5, 6.5, 8, 8));
        break;
    case 5: // delete
        p.setPen(QPen(kRed, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    case 6: // indent
    case 7: // unindent
        TextLines(p, 7);
        // Indent and unindent share the text lines and differ only in the direction of the arrow
        // in the left margin.
        if (index == 6)
            StraightArrow(p, QPointF(0.5, 8.5), QPointF(6, 8.5), kBlue);
        else
            StraightArrow(p, QPointF(6, 8.5), QPointF(0.5, 8.5), kBlue);
        break;
    case 8: // find
        Magnifier(p, QPointF(6, 6), 4.5);
        break;
    case 9: // replace
        Magnifier(p, QPointF(5, 5), 3.5);
        StraightArrow(p, QPointF(8, 13.5), QPointF(15.5, 13.5), kGreen);
        StraightArrow(p, QPointF(15.5, 9.5), QPointF(10, 9.5), kRed);
        break;
    case 10: // find again
    case 11: // find backwards
        // Find again and find backwards mirror each other: the lens moves to the other side and
        // the green arrow points the other way.
        Magnifier(p, QPointF(index == 10 ? 5 : 10, 5), 3.5);
        if (index == 10)
            StraightArrow(p, QPointF(7, 13.5), QPointF(15.5, 13.5), kGreen);
        else
            StraightArrow(p, QPointF(9, 13.5), QPointF(0.5, 13.5), kGreen);
        break;
    default: // go to
        Page(p, QRectF(4.5, 0.5, 11, 15));
        StraightArrow(p, QPointF(0.5, 8.5), QPointF(9.5, 8.5), kRed);
        break;
    }
}

} // namespace

QPixmap SynEditGlyph(int index)
{
    QPixmap glyph(16, 16);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before drawing.
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    Draw(painter, index);
    return glyph;
}
