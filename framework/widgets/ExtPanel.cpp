// Panels draw their bevels as the classic panel did: each bevel a frame of
// light and dark lines, the border width kept free inside, the caption
// centred. The adjustable panel keeps its setter invariants here and leaves
// the arithmetic to PanelGrid.
#include "framework/widgets/ExtPanel.h"

#include "framework/widgets/ExtButt.h"

#include <QPainter>

namespace {

// Draws `width` nested rectangles with the top and left edges in `topLeft`
// and the others in `bottomRight`, and shrinks `rect` past them.
void Frame3D(QPainter& painter, QRect& rect, const QColor& topLeft, const QColor& bottomRight, int width)
{
    // Stops early once the rect turns invalid: a 10x10 rect with width 2 draws at 0..9 and 1..8
    // and leaves 2..7.
    for (int i = 0; i < width && rect.isValid(); ++i) {
        painter.setPen(topLeft);
        painter.drawLine(rect.topLeft(), rect.topRight());
        painter.drawLine(rect.topLeft(), rect.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        rect.adjust(1, 1, -1, -1);
    }
}

int BevelCount(TPanelBevel outer, TPanelBevel inner)
{
    // Gives 0, 1 or 2; each bevel that is not bvNone takes bevelWidth_ pixels on each side.
    return (outer != bvNone ? 1 : 0) + (inner != bvNone ? 1 : 0);
}

bool IsBlankCaption(const QString& text)
{
    // An empty caption counts as blank too.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == u' '; });
}

} // namespace

TExtPanel::TExtPanel(QWidget* parent) : QFrame(parent), TLoadPending(this)
{
    // The palette's window colour fills behind the bevels; the margins are set from the defaults
    // so children start inside the frame.
    setAutoFillBackground(true);
    UpdateMargins();
}

void TExtPanel::SetCaption(const QString& value)
{
    if (caption_ == value)
        return;
    caption_ = value;
    update();
}

void TExtPanel::SetBevelOuter(TPanelBevel value)
{
    if (bevelOuter_ == value)
        return;
    bevelOuter_ = value;
    UpdateMargins();
}

void TExtPanel::SetBevelInner(TPanelBevel value)
{
    if (bevelInner_ == value)
        return;
    bevelInner_ = value;
    UpdateMargins();
}

void TExtPanel::SetBevelWidth(int value)
{
    value = std::max(value, 1);
    if (bevelWidth_ == value)
        return;
    bevelWidth_ = value;
    UpdateMargins();
}

void TExtPanel::SetBorderWidth(int value)
{
    value = std::max(value, 0);
    if (borderWidth_ == value)
        return;
    borderWidth_ = value;
    UpdateMargins();
}

void TExtPanel::UpdateMargins()
{
    // Same order as paintEvent: outer bevel, border, inner bevel. Two bevels of width 2 and a
    // border of 3 give 7 pixels on each side.
    const int inset = BevelCount(bevelOuter_, bevelInner_) * bevelWidth_ + borderWidth_;
    setContentsMargins(inset, inset, inset, inset);
    update();
}

void TExtPanel::paintEvent(QPaintEvent*)
{
    // When the loading step takes this paint, nothing is drawn in it.
    if (CompleteLoadingInsteadOfPaint(this))
        return;
    QPainter painter(this);
    const QPalette& pal = palette();
    QRect r = rect();
    const auto bevel = [&](TPanelBevel kind) {
        if (kind == bvNone)
            return;
        // Raised puts light on the top and left and dark on the bottom and right, and lowered
        // swaps them; each bevel shrinks r for the next step.
        const bool raised = kind == bvRaised;
        Frame3D(painter, r, raised ? pal.light().color() : pal.dark().color(),
                raised ? pal.dark().color() : pal.light().color(), bevelWidth_);
    };
    bevel(bevelOuter_);
    r.adjust(borderWidth_, borderWidth_, -borderWidth_, -borderWidth_);
    bevel(bevelInner_);
    // The caption is centred in what the bevels and border leave, with & shown as a mnemonic
    // underline.
    if (!caption_.isEmpty()) {
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextShowMnemonic, caption_);
    }
}

TExtBevel::TExtBevel(QWidget* parent) : QWidget(parent), TLoadPending(this) {}

void TExtBevel::SetShape(TBevelShape value)
{
    if (shape_ == value)
        return;
    shape_ = value;
    update();
}

void TExtBevel::SetStyle(TBevelStyle value)
{
    if (style_ == value)
        return;
    style_ = value;
    update();
}

void TExtBevel::paintEvent(QPaintEvent*)
{
    if (CompleteLoadingInsteadOfPaint(this))
        return;
    QPainter painter(this);
    const QColor shadow = palette().dark().color();
    const QColor highlight = palette().light().color();
    // bsLowered starts with the shadow; every other style starts with the highlight.
    const QColor first = style_ == bsLowered ? shadow : highlight;
    const QColor second = style_ == bsLowered ? highlight : shadow;
    const int w = width();
    const int h = height();
    const auto line = [&](const QColor& color, QPoint from, QPoint to) {
        painter.setPen(color);
        painter.drawLine(from, to);
    };
    switch (shape_) {
    case bsBox: {
        QRect r = rect();
        Frame3D(painter, r, first, second, 1);
        break;
    }
    case bsFrame: {
        // Two one-pixel frames one pixel apart: the second colour at (1, 1) is drawn first, then
        // the first colour at the origin.
        QRect outer(1, 1, w - 1, h - 1);
        Frame3D(painter, outer, second, second, 1);
        QRect inner(0, 0, w - 1, h - 1);
        Frame3D(painter, inner, first, first, 1);
        break;
    }
    case bsTopLine:
        // Each line shape is two pixels thick, with the first colour on the upper or left row.
        line(first, {0, 0}, {w - 1, 0});
        line(second, {0, 1}, {w - 1, 1});
        break;
    case bsBottomLine:
        line(first, {0, h - 2}, {w - 1, h - 2});
        line(second, {0, h - 1}, {w - 1, h - 1});
        break;
    case bsLeftLine:
        line(first, {0, 0}, {0, h - 1});
        line(second, {1, 0}, {1, h - 1});
        break;
    case bsRightLine:
        line(first, {w - 2, 0}, {w - 2, h - 1});
        line(second, {w - 1, 0}, {w - 1, h - 1});
        break;
    case bsSpacer:
        break;
    }
}

TExtPanelAjustable::TExtPanelAjustable(QWidget* parent) : TExtPanel(parent) {}

void TExtPanelAjustable::SetTipoOrientacion(TTipoOrientacion value)
{
    if (s_.tipoOrientacion == value)
        return;
    s_.tipoOrientacion = value;
    // The count follows the switch: vertical with 3 columns becomes horizontal with 3 rows, and
    // both counts then read 3.
    if (value == toHorizontal)
        s_.numFilas = s_.numColumnas;
    else
        s_.numColumnas = s_.numFilas;
    Ajustar();
}

void TExtPanelAjustable::SetAjusteTipo(TAjusteTipo value)
{
    // Stores the type without a layout pass; any type but taTotal turns whole-line filling off.
    s_.ajusteTipo = value;
    if (value != taTotal)
        s_.llenarFilaConBotonesEnteros = false;
}

// The active line count is the one that is not 0; the other is 0 unless an
// orientation switch copied it.
void TExtPanelAjustable::SetNumFilas(int value)
{
    // Negative counts become 0. SetNumFilas(4) zeroes the columns and makes the panel horizontal;
    // SetNumFilas(0) with no columns sets one column and makes it vertical.
    s_.numFilas = std::max(value, 0);
    if (s_.numFilas > 0)
        s_.numColumnas = 0;
    else if (s_.numColumnas == 0)
        s_.numColumnas = 1;
    s_.tipoOrientacion = s_.numFilas == 0 ? toVertical : toHorizontal;
    Ajustar();
}

void TExtPanelAjustable::SetNumColumnas(int value)
{
    s_.numColumnas = std::max(value, 0);
    if (s_.numColumnas > 0)
        s_.numFilas = 0;
    else if (s_.numFilas == 0)
        s_.numFilas = 1;
    // Orientation follows which count is 0: SetNumColumnas(3) zeroes the rows, so the panel turns
    // vertical.
    s_.tipoOrientacion = s_.numFilas == 0 ? toVertical : toHorizontal;
    Ajustar();
}

void TExtPanelAjustable::SetAnchoMinimo(int value)
{
    s_.anchoMinimo = value;
    Ajustar();
}

void TExtPanelAjustable::SetAnchoMaximo(int value)
{
    s_.anchoMaximo = value;
    Ajustar();
}

void TExtPanelAjustable::SetAltoMinimo(int value)
{
    s_.altoMinimo = value;
    Ajustar();
}

void TExtPanelAjustable::SetAltoMaximo(int value)
{
    s_.altoMaximo = value;
    Ajustar();
}

void TExtPanelAjustable::SetAutoAjustar(bool value)
{
    autoAjustar_ = value;
    Ajustar();
}

void TExtPanelAjustable::SetLlenarFilaConBotonesEnteros(bool value)
{
    // Whole-line filling needs taTotal and excludes filling by button positions; after either
    // setter the two flags are never both true.
    s_.llenarFilaConBotonesEnteros = value && s_.ajusteTipo == taTotal;
    if (s_.llenarFilaConBotonesEnteros)
        s_.llenarSegunPosicionesDeBotones = false;
    Ajustar();
}

void TExtPanelAjustable::SetLlenarSegunPosicionesDeBotones(bool value)
{
    s_.llenarSegunPosicionesDeBotones = value;
    if (value)
        s_.llenarFilaConBotonesEnteros = false;
    Ajustar();
}

void TExtPanelAjustable::SetSpacingPair(int& value, int& twin, int newValue)
{
    // A positive value zeroes its twin, a negative one becomes 0, and 0 leaves the twin alone.
    // Example: pixels 8 clears the percent, while percent 0 keeps the pixels.
    value = std::max(newValue, 0);
    if (value > 0)
        twin = 0;
    Ajustar();
}

void TExtPanelAjustable::SetPixelsEspacioMargenHor(int value)
{
    SetSpacingPair(s_.pixelsEspacioMargenHor, s_.porcentEspacioMargenHor, value);
}

void TExtPanelAjustable::SetPorcentEspacioMargenHor(int value)
{
    SetSpacingPair(s_.porcentEspacioMargenHor, s_.pixelsEspacioMargenHor, value);
}

void TExtPanelAjustable::SetPixelsEspacioMargenVer(int value)
{
    SetSpacingPair(s_.pixelsEspacioMargenVer, s_.porcentEspacioMargenVer, value);
}

void TExtPanelAjustable::SetPorcentEspacioMargenVer(int value)
{
    SetSpacingPair(s_.porcentEspacioMargenVer, s_.pixelsEspacioMargenVer, value);
}

void TExtPanelAjustable::SetPixelsInterEspacioHor(int value)
{
    SetSpacingPair(s_.pixelsInterEspacioHor, s_.porcentInterEspacioHor, value);
}

void TExtPanelAjustable::SetPorcentInterEspacioHor(int value)
{
    SetSpacingPair(s_.porcentInterEspacioHor, s_.pixelsInterEspacioHor, value);
}

void TExtPanelAjustable::SetPixelsInterEspacioVer(int value)
{
    SetSpacingPair(s_.pixelsInterEspacioVer, s_.porcentInterEspacioVer, value);
}

void TExtPanelAjustable::SetPorcentInterEspacioVer(int value)
{
    SetSpacingPair(s_.porcentInterEspacioVer, s_.pixelsInterEspacioVer, value);
}

void TExtPanelAjustable::Loaded()
{
    TExtPanel::Loaded();
    // The layout runs again once loading completes, after the base's own step.
    Ajustar();
}

void TExtPanelAjustable::resizeEvent(QResizeEvent* event)
{
    TExtPanel::resizeEvent(event);
    Ajustar();
}

void TExtPanelAjustable::Ajustar()
{
    // With AutoAjustar off, the setters only store their values.
    if (!autoAjustar_)
        return;
    // A pass needs a line count of at least 1 in the active direction.
    if (s_.tipoOrientacion == toHorizontal && s_.numFilas < 1)
        s_.numFilas = 1;
    if (s_.tipoOrientacion == toVertical && s_.numColumnas < 1)
        s_.numColumnas = 1;

    // children is built in the same order as widgets, so index i matches in both and in
    // layout.rects.
    const QList<QWidget*> widgets = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    std::vector<TPanelGridChild> children;
    children.reserve(size_t(widgets.size()));
    for (QWidget* widget : widgets) {
        TPanelGridChild child;
        // Windows, and children hidden with respect to the panel, are passed as invisible.
        child.visible = !widget->isWindow() && widget->isVisibleTo(this);
        child.size = widget->size();
        if (auto* button = qobject_cast<TExtSpeedButton*>(widget)) {
            child.speedButton = true;
            child.posiciones = button->Posiciones();
            // A speed button fills a whole line only with the flag set, a caption that is not all
            // spaces and a glyph with height; such a button is switched to glyph-on-top before the
            // layout runs.
            child.wholeLine = s_.llenarFilaConBotonesEnteros && !IsBlankCaption(button->text()) &&
                              button->Glyph().height() > 0;
            if (child.wholeLine)
                button->SetLayout(blGlyphTop);
        }
        children.push_back(child);
    }
    const TPanelGridLayout layout = LayOutPanelGrid(s_, size(), BorderWidth(), children);
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        // Posiciones are written back from children after the layout.
        if (auto* button = qobject_cast<TExtSpeedButton*>(widgets[i]))
            button->SetPosiciones(children[size_t(i)].posiciones);
        const auto& rect = layout.rects[size_t(i)];
        // An empty rect leaves the widget where it is, and an equal one is not set again.
        if (rect && widgets[i]->geometry() != *rect)
            widgets[i]->setGeometry(*rect);
    }
}
