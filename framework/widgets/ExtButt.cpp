// Button clicks from Qt arrive through the clicked signal and run guarded, so
// a handler's error reaches the error box instead of crossing Qt's frames.
// Click() itself lets errors through to callers that click in code.
#include "framework/widgets/ExtButt.h"

#include "framework/widgets/Application.h"
#include "framework/widgets/ExtForm.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>

namespace {

// This is the size a new push or speed button starts with, and it is the speed button's size hint.
constexpr QSize kNewButtonSize(80, 27);

} // namespace

TExtButton::TExtButton(QWidget* parent) : TExtButton(QString(), parent) {}

TExtButton::TExtButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    resize(kNewButtonSize);
    // Qt's default-button frame follows the focus; the form handles Enter.
    setAutoDefault(false);
    // Guarded sends an exception from Click to the application's exception hook and lets the event
    // loop go on.
    connect(this, &QPushButton::clicked, this, [this] { Guarded([this] { Click(); }); });
}

void TExtButton::Click()
{
    // The form receives the modal result before OnClick runs.
    SetFormModalResult(this, modalResult_);
    if (onClick_)
        onClick_(this);
}

TExtBitBtn::TExtBitBtn(QWidget* parent) : TExtButton(parent) {}

void TExtBitBtn::SetGlyph(const QPixmap& glyph)
{
    glyph_ = glyph;
    setIcon(QIcon(glyph));
    // The icon size is the pixmap's size, so the glyph is drawn at that size rather than at Qt's
    // default icon size.
    setIconSize(glyph.size());
}

// These defaults give a new speed button: the shaded rectangle pointing up, one glyph image, the
// glyph on the left, and no modal result.
struct TExtSpeedButton::TPrivate {
    bool flat = true;
    TEditStyleButton styleButton = sbLinealRectangular;
    TButtonShape shape = bsRect;
    TButtonOrientation orientation = soUp;
    QPixmap glyph;
    int numGlyphs = 1;
    TButtonLayout layout = blGlyphLeft;
    QPointer<QWidget> focusControl;
    int posiciones = 1;
    int spacing = 4;
    QString configSortCut;
    TModalResult modalResult = mrNone;
    TNotifyEvent onClick;
    TNotifyEvent onPaint;
};

TExtSpeedButton::TExtSpeedButton(QWidget* parent) : QAbstractButton(parent), d_(std::make_unique<TPrivate>())
{
    resize(kNewButtonSize);
    // Speed buttons never take the focus, so clicking one (a keyboard key,
    // an edit's search button) leaves it where the user was typing.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { Guarded([this] { Click(); }); });
}

TExtSpeedButton::~TExtSpeedButton() = default;

bool TExtSpeedButton::Flat() const
{
    return d_->flat;
}

void TExtSpeedButton::SetFlat(bool value)
{
    if (d_->flat == value)
        return;
    d_->flat = value;
    update();
}

TShadeStyle TExtSpeedButton::ShadeStyle() const
{
    // Flat holds the shaded look, so true gives fbsNormal.
    return d_->flat ? fbsNormal : fbsFlat;
}

void TExtSpeedButton::SetShadeStyle(TShadeStyle value)
{
    SetFlat(value == fbsNormal);
}

TEditStyleButton TExtSpeedButton::StyleButton() const
{
    return d_->styleButton;
}

void TExtSpeedButton::SetStyleButton(TEditStyleButton value)
{
    // The style button is stored as given, and the shape follows from it. A later SetShape changes
    // the shape without touching the stored style button, so the two can differ.
    d_->styleButton = value;
    switch (value) {
    case sbTrapecio:
        SetShape(bsTrapezoid);
        break;
    case sbLinealCircular:
        SetShape(bsEllipse);
        break;
    case sbLinealRectangular:
    case sbVentana:
        SetShape(bsRect);
        break;
    }
}

TButtonShape TExtSpeedButton::Shape() const
{
    return d_->shape;
}

void TExtSpeedButton::SetShape(TButtonShape value)
{
    if (d_->shape == value)
        return;
    d_->shape = value;
    update();
}

TButtonOrientation TExtSpeedButton::Orientation() const
{
    return d_->orientation;
}

void TExtSpeedButton::SetOrientation(TButtonOrientation value)
{
    if (d_->orientation == value)
        return;
    d_->orientation = value;
    update();
}

QPixmap TExtSpeedButton::Glyph() const
{
    return d_->glyph;
}

void TExtSpeedButton::SetGlyph(const QPixmap& glyph)
{
    d_->glyph = glyph;
    update();
}

int TExtSpeedButton::NumGlyphs() const
{
    return d_->numGlyphs;
}

void TExtSpeedButton::SetNumGlyphs(int value)
{
    // Values below 1 become 1, which keeps the width division in CurrentGlyph from dividing by
    // zero.
    value = std::max(value, 1);
    if (d_->numGlyphs == value)
        return;
    d_->numGlyphs = value;
    update();
}

TButtonLayout TExtSpeedButton::Layout() const
{
    return d_->layout;
}

void TExtSpeedButton::SetLayout(TButtonLayout value)
{
    if (d_->layout == value)
        return;
    d_->layout = value;
    update();
}

QWidget* TExtSpeedButton::FocusControl() const
{
    return d_->focusControl;
}

void TExtSpeedButton::SetFocusControl(QWidget* control)
{
    if (d_->focusControl == control)
        return;
    d_->focusControl = control;
    // A control equal to the current one has already returned above, and a host already linked to
    // this button is not set again. Together these end a host whose SetEditButton sets
    // FocusControl back. Clearing or changing the control does not unlink the earlier host.
    if (auto* host = dynamic_cast<TEditButtonHost*>(control); host && host->EditButton() != this)
        host->SetEditButton(this);
}

int TExtSpeedButton::Posiciones() const
{
    return d_->posiciones;
}

void TExtSpeedButton::SetPosiciones(int value)
{
    // Zero and negative values leave the current count.
    if (value > 0)
        d_->posiciones = value;
}

int TExtSpeedButton::Spacing() const
{
    return d_->spacing;
}

void TExtSpeedButton::SetSpacing(int value)
{
    d_->spacing = value;
}

QString TExtSpeedButton::ConfigSortCut() const
{
    return d_->configSortCut;
}

void TExtSpeedButton::SetConfigSortCut(const QString& value)
{
    d_->configSortCut = value;
}

TModalResult TExtSpeedButton::ModalResult() const
{
    return d_->modalResult;
}

void TExtSpeedButton::SetModalResult(TModalResult value)
{
    d_->modalResult = value;
}

const TNotifyEvent& TExtSpeedButton::OnClick() const
{
    return d_->onClick;
}

void TExtSpeedButton::SetOnClick(TNotifyEvent handler)
{
    d_->onClick = std::move(handler);
}

const TNotifyEvent& TExtSpeedButton::OnPaint() const
{
    return d_->onPaint;
}

void TExtSpeedButton::SetOnPaint(TNotifyEvent handler)
{
    d_->onPaint = std::move(handler);
}

void TExtSpeedButton::Click()
{
    // The focus proxy chain is followed to the widget that really receives the focus. If the
    // window's focus widget is not that widget afterwards, for example because the previous widget
    // kept the focus, the click is dropped with no modal result and no OnClick.
    if (QWidget* control = d_->focusControl; control != nullptr && control->isVisible() && control->isEnabled()) {
        control->setFocus(Qt::OtherFocusReason);
        QWidget* target = control;
        while (target->focusProxy() != nullptr)
            target = target->focusProxy();
        // The control that had the focus may have kept it.
        if (control->window()->focusWidget() != target)
            return;
    }
    // This check comes after focusing, because the focus change can run code that hides or
    // disables this button. It also covers Click called from code on a disabled button, which Qt's
    // clicked signal would never reach.
    if (!isVisible() || !isEnabled())
        return;
    SetFormModalResult(this, d_->modalResult);
    if (d_->onClick)
        d_->onClick(this);
}

QSize TExtSpeedButton::sizeHint() const
{
    return kNewButtonSize;
}

namespace {

// The outline of a shape in `r`; soDown turns triangles and trapezoids
// upside down.
QPainterPath ShapePath(TButtonShape shape, TButtonOrientation orientation, const QRectF& r)
{
    // With soUp the narrow side or apex is at the top and the wide side at the bottom; soDown
    // swaps them.
    const qreal narrow = orientation == soUp ? r.top() : r.bottom();
    const qreal wide = orientation == soUp ? r.bottom() : r.top();
    QPainterPath path;
    switch (shape) {
    case bsRect:
        path.addRect(r);
        break;
    case bsRoundRect: {
        // The corner radius is a quarter of the shorter side: 8 for an 80x32 button.
        const qreal radius = std::min(r.width(), r.height()) / 4;
        path.addRoundedRect(r, radius, radius);
        break;
    }
    case bsEllipse:
        path.addEllipse(r);
        break;
    case bsTrapezoid: {
        // The slant is a fifth of the width, capped at the height. An 80x27 rectangle gives 16; a
        // 50x8 one gives min(10, 8) = 8.
        const qreal inset = std::min(r.width() / 5, r.height());
        path.addPolygon(QPolygonF({QPointF(r.left(), wide), QPointF(r.left() + inset, narrow),
                                   QPointF(r.right() - inset, narrow), QPointF(r.right(), wide),
                                   QPointF(r.left(), wide)}));
        break;
    }
    case bsTriangle:
        path.addPolygon(QPolygonF({QPointF(r.left(), wide), QPointF(r.center().x(), narrow), QPointF(r.right(), wide),
                                   QPointF(r.left(), wide)}));
        break;
    }
    return path;
}

QRectF OutlineRect(const QWidget* button)
{
    // Insetting by half a pixel puts 1-pixel strokes on pixel centres, inside the widget.
    return QRectF(button->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

} // namespace

bool TExtSpeedButton::hitButton(const QPoint& pos) const
{
    // The press area is the shape itself, so a click in the corner of an ellipse or triangle
    // misses. The half-pixel shift tests the clicked pixel's centre.
    return ShapePath(d_->shape, d_->orientation, OutlineRect(this)).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

QPixmap TExtSpeedButton::CurrentGlyph() const
{
    const QPixmap& glyph = d_->glyph;
    if (glyph.isNull())
        return glyph;
    // Device pixels: a 2x glyph is cut at twice the logical width, and the
    // copies keep its pixel ratio.
    const int width = glyph.width() / d_->numGlyphs;
    if (!isEnabled() && d_->numGlyphs >= 2)
        return glyph.copy(width, 0, width, glyph.height());
    QPixmap normal = glyph.copy(0, 0, width, glyph.height());
    if (isEnabled())
        return normal;
    QStyleOption option;
    option.initFrom(this);
    // With only one image, the style derives the disabled look from the normal one.
    return style()->generatedIconPixmap(QIcon::Disabled, normal, &option);
}

void TExtSpeedButton::paintEvent(QPaintEvent*)
{
    // A checked button is drawn pressed as well.
    const bool pressed = isDown() || isChecked();
    const QPalette& pal = palette();
    {
        QPainter painter(this);
        // Shaded edges: light on the top-left, dark on the bottom-right,
        // swapped while pressed. Each is the outline shifted inwards.
        const QColor light = pressed ? pal.dark().color() : pal.light().color();
        const QColor dark = pressed ? pal.light().color() : pal.mid().color();
        if (d_->shape == bsRect) {
            // Nested fills, each frame left showing by the next: a keyboard
            // repaints dozens of these at once, and fills are the cheapest.
            QRect r = rect();
            // The whole rect is filled dark, then each fill is one pixel smaller. The dark fill
            // stays showing as a 1-pixel border. In the shaded look, the mid fill is overlaid by
            // the light one except on its right column and bottom row. The light fill is overlaid
            // by the button colour except on its top row and left column.
            painter.fillRect(r, pal.dark());
            r.adjust(1, 1, -1, -1);
            if (d_->flat) {
                painter.fillRect(r, dark);
                painter.fillRect(r.adjusted(0, 0, -1, -1), light);
                r.adjust(1, 1, -1, -1);
            }
            painter.fillRect(r, pal.button());
        } else {
            painter.setRenderHint(QPainter::Antialiasing);
            const QPainterPath path = ShapePath(d_->shape, d_->orientation, OutlineRect(this));
            painter.fillPath(path, pal.button());
            if (d_->flat) {
                painter.save();
                painter.setClipPath(path);
                // Clipped to the shape, a copy of the outline shifted down-right leaves a light
                // line inside the top-left edge. A copy shifted up-left leaves a dark line inside
                // the bottom-right edge.
                painter.strokePath(path.translated(1, 1), QPen(light, 1));
                painter.strokePath(path.translated(-1, -1), QPen(dark, 1));
                painter.restore();
            }
            // The outline is stroked last so it covers the ends of the shading lines.
            painter.strokePath(path, QPen(pal.dark().color(), 1));
        }

        const QPixmap glyph = CurrentGlyph();
        const QString caption = text();
        // With TextShowMnemonic, the ampersand of a mnemonic is not measured.
        const QSize captionSize = caption.isEmpty() ? QSize() : fontMetrics().size(Qt::TextShowMnemonic, caption);
        const TGlyphCaptionRects place = PlaceGlyphAndCaption(
            ButtonFaceRect(rect(), pressed), glyph.deviceIndependentSize().toSize(), captionSize, d_->layout);
        if (!glyph.isNull())
            painter.drawPixmap(place.glyph.topLeft(), glyph);
        if (!caption.isEmpty()) {
            painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
            painter.drawText(place.caption, Qt::AlignCenter | Qt::TextShowMnemonic, caption);
        }
    }
    // The painter's scope has ended by now, so an OnPaint handler can open its own painter on the
    // button.
    if (d_->onPaint)
        d_->onPaint(this);
}

TExtTimerButton::TExtTimerButton(QWidget* parent) : TExtSpeedButton(parent) {}

void TExtTimerButton::mousePressEvent(QMouseEvent* event)
{
    // The base class runs first, so isDown tells whether the press landed inside the shape that
    // hitButton tests.
    TExtSpeedButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    // A press outside the shape leaves capture_ false, and the repeat steps then do nothing.
    capture_ = isDown();
    if ((options_ & tbAllowTimer) == 0)
        return;
    // The timer is created at the first auto-repeat press and reused after that. The button owns
    // it as its parent.
    if (repeatTimer_ == nullptr) {
        repeatTimer_ = new QTimer(this);
        connect(repeatTimer_, &QTimer::timeout, this, [this] { Guarded([this] { RepeatStep(); }); });
    }
    // The first tick comes after 400 ms; RepeatStep shortens the interval to 100 ms for the ticks
    // after it.
    repeatTimer_->start(kFirstRepeatMs);
}

void TExtTimerButton::RepeatStep()
{
    repeatTimer_->setInterval(kRepeatMs);
    // A press dragged off the button, or one that has lost the capture, skips the click but leaves
    // the timer running. Sliding back onto the button therefore resumes the repeat while capture_
    // holds.
    if (!isDown() || !capture_)
        return;
    try {
        Click();
    } catch (...) {
        // Stopping before rethrowing keeps a failing handler from raising its error box again
        // every 100 ms.
        repeatTimer_->stop();
        throw;
    }
    // A click that disables the button (the last record reached) ends the
    // press: no release will come to a disabled button.
    if (!isEnabled()) {
        setDown(false);
        capture_ = false;
        repeatTimer_->stop();
    }
}

void TExtTimerButton::mouseReleaseEvent(QMouseEvent* event)
{
    TExtSpeedButton::mouseReleaseEvent(event);
    // Any release stops the timer, but only a left release clears capture_.
    if (event->button() == Qt::LeftButton)
        capture_ = false;
    if (repeatTimer_ != nullptr)
        repeatTimer_->stop();
    update();
}

void TExtTimerButton::changeEvent(QEvent* event)
{
    // Another window taking over ends the press as losing the capture would.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        capture_ = false;
    TExtSpeedButton::changeEvent(event);
}

void TExtTimerButton::hideEvent(QHideEvent* event)
{
    // A hidden button stops clicking in the same way, because capture_ is cleared.
    capture_ = false;
    TExtSpeedButton::hideEvent(event);
}
