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

constexpr QSize kNewButtonSize(80, 27);

} // namespace

TExtButton::TExtButton(QWidget* parent) : TExtButton(QString(), parent) {}

TExtButton::TExtButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    resize(kNewButtonSize);
    // Qt's default-button frame follows the focus; the form handles Enter.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Guarded([this] { Click(); }); });
}

void TExtButton::Click()
{
    SetFormModalResult(this, modalResult_);
    if (onClick_)
        onClick_(this);
}

TExtBitBtn::TExtBitBtn(QWidget* parent) : TExtButton(parent) {}

void TExtBitBtn::SetGlyph(const QPixmap& glyph)
{
    glyph_ = glyph;
    setIcon(QIcon(glyph));
    setIconSize(glyph.size());
}

TExtSpeedButton::TExtSpeedButton(QWidget* parent) : QAbstractButton(parent)
{
    resize(kNewButtonSize);
    // Speed buttons never take the focus, so clicking one (a keyboard key,
    // an edit's search button) leaves it where the user was typing.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { Guarded([this] { Click(); }); });
}

void TExtSpeedButton::SetFlat(bool value)
{
    if (flat_ == value)
        return;
    flat_ = value;
    update();
}

void TExtSpeedButton::SetStyleButton(TEditStyleButton value)
{
    styleButton_ = value;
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

void TExtSpeedButton::SetShape(TButtonShape value)
{
    if (shape_ == value)
        return;
    shape_ = value;
    update();
}

void TExtSpeedButton::SetGlyph(const QPixmap& glyph)
{
    glyph_ = glyph;
    update();
}

void TExtSpeedButton::SetNumGlyphs(int value)
{
    value = std::max(value, 1);
    if (numGlyphs_ == value)
        return;
    numGlyphs_ = value;
    update();
}

void TExtSpeedButton::SetLayout(TButtonLayout value)
{
    if (layout_ == value)
        return;
    layout_ = value;
    update();
}

void TExtSpeedButton::SetFocusControl(QWidget* control)
{
    if (focusControl_ == control)
        return;
    focusControl_ = control;
    if (auto* host = dynamic_cast<TEditButtonHost*>(control); host && host->EditButton() != this)
        host->SetEditButton(this);
}

void TExtSpeedButton::SetPosiciones(int value)
{
    if (value > 0)
        posiciones_ = value;
}

void TExtSpeedButton::Click()
{
    if (QWidget* control = focusControl_; control != nullptr && control->isVisible() && control->isEnabled()) {
        control->setFocus(Qt::OtherFocusReason);
        QWidget* target = control;
        while (target->focusProxy() != nullptr)
            target = target->focusProxy();
        // The control that had the focus may have kept it.
        if (control->window()->focusWidget() != target)
            return;
    }
    if (!isVisible() || !isEnabled())
        return;
    SetFormModalResult(this, modalResult_);
    if (onClick_)
        onClick_(this);
}

QSize TExtSpeedButton::sizeHint() const
{
    return kNewButtonSize;
}

namespace {

QPainterPath ShapePath(TButtonShape shape, const QRectF& r)
{
    QPainterPath path;
    switch (shape) {
    case bsRect:
        path.addRect(r);
        break;
    case bsEllipse:
        path.addEllipse(r);
        break;
    case bsTrapezoid: {
        const qreal inset = std::min(r.width() / 5, r.height());
        path.addPolygon(QPolygonF({r.bottomLeft(), QPointF(r.left() + inset, r.top()),
                                   QPointF(r.right() - inset, r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    }
    case bsTriangle:
        path.addPolygon(QPolygonF({r.bottomLeft(), QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()}));
        break;
    }
    return path;
}

QRectF OutlineRect(const QWidget* button)
{
    return QRectF(button->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
}

} // namespace

bool TExtSpeedButton::hitButton(const QPoint& pos) const
{
    return ShapePath(shape_, OutlineRect(this)).contains(QPointF(pos) + QPointF(0.5, 0.5));
}

QPixmap TExtSpeedButton::CurrentGlyph() const
{
    if (glyph_.isNull())
        return glyph_;
    const int width = glyph_.width() / numGlyphs_;
    if (!isEnabled() && numGlyphs_ >= 2)
        return glyph_.copy(width, 0, width, glyph_.height());
    QPixmap normal = glyph_.copy(0, 0, width, glyph_.height());
    if (isEnabled())
        return normal;
    QStyleOption option;
    option.initFrom(this);
    return style()->generatedIconPixmap(QIcon::Disabled, normal, &option);
}

void TExtSpeedButton::paintEvent(QPaintEvent*)
{
    const bool pressed = isDown() || isChecked();
    const QPalette& pal = palette();
    {
        QPainter painter(this);
        // Shaded edges: light on the top-left, dark on the bottom-right,
        // swapped while pressed. Each is the outline shifted inwards.
        const QColor light = pressed ? pal.dark().color() : pal.light().color();
        const QColor dark = pressed ? pal.light().color() : pal.mid().color();
        if (shape_ == bsRect) {
            // Nested fills, each frame left showing by the next: a keyboard
            // repaints dozens of these at once, and fills are the cheapest.
            QRect r = rect();
            painter.fillRect(r, pal.dark());
            r.adjust(1, 1, -1, -1);
            if (flat_) {
                painter.fillRect(r, dark);
                painter.fillRect(r.adjusted(0, 0, -1, -1), light);
                r.adjust(1, 1, -1, -1);
            }
            painter.fillRect(r, pal.button());
        } else {
            painter.setRenderHint(QPainter::Antialiasing);
            const QPainterPath path = ShapePath(shape_, OutlineRect(this));
            painter.fillPath(path, pal.button());
            if (flat_) {
                painter.save();
                painter.setClipPath(path);
                painter.strokePath(path.translated(1, 1), QPen(light, 1));
                painter.strokePath(path.translated(-1, -1), QPen(dark, 1));
                painter.restore();
            }
            painter.strokePath(path, QPen(pal.dark().color(), 1));
        }

        QRect content = rect().adjusted(3, 3, -3, -3);
        if (pressed)
            content.translate(1, 1);
        const QPixmap glyph = CurrentGlyph();
        const QString caption = text();
        const QSize textSize = fontMetrics().size(Qt::TextShowMnemonic, caption);
        const int between = glyph.isNull() || caption.isEmpty() ? 0 : 4;
        const bool stacked = layout_ == blGlyphTop || layout_ == blGlyphBottom;
        const int glyphW = glyph.isNull() ? 0 : glyph.width();
        const int glyphH = glyph.isNull() ? 0 : glyph.height();
        const QSize total = stacked ? QSize(std::max(glyphW, textSize.width()), glyphH + between + textSize.height())
                                    : QSize(glyphW + between + textSize.width(), std::max(glyphH, textSize.height()));
        const QRect block(content.left() + (content.width() - total.width()) / 2,
                          content.top() + (content.height() - total.height()) / 2, total.width(), total.height());
        QRect glyphRect;
        QRect textRect;
        switch (layout_) {
        case blGlyphLeft:
            glyphRect = QRect(block.left(), block.top() + (block.height() - glyphH) / 2, glyphW, glyphH);
            textRect = QRect(block.left() + glyphW + between, block.top(), textSize.width(), block.height());
            break;
        case blGlyphRight:
            textRect = QRect(block.left(), block.top(), textSize.width(), block.height());
            glyphRect = QRect(block.right() + 1 - glyphW, block.top() + (block.height() - glyphH) / 2, glyphW, glyphH);
            break;
        case blGlyphTop:
            glyphRect = QRect(block.left() + (block.width() - glyphW) / 2, block.top(), glyphW, glyphH);
            textRect = QRect(block.left(), block.top() + glyphH + between, block.width(), textSize.height());
            break;
        case blGlyphBottom:
            textRect = QRect(block.left(), block.top(), block.width(), textSize.height());
            glyphRect = QRect(block.left() + (block.width() - glyphW) / 2, block.bottom() + 1 - glyphH, glyphW, glyphH);
            break;
        }
        if (!glyph.isNull())
            painter.drawPixmap(glyphRect.topLeft(), glyph);
        if (!caption.isEmpty()) {
            painter.setPen(pal.color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
            painter.drawText(textRect, Qt::AlignCenter | Qt::TextShowMnemonic, caption);
        }
    }
    if (onPaint_)
        onPaint_(this);
}

TExtTimerButton::TExtTimerButton(QWidget* parent) : TExtSpeedButton(parent) {}

void TExtTimerButton::mousePressEvent(QMouseEvent* event)
{
    TExtSpeedButton::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    capture_ = isDown();
    if ((options_ & tbAllowTimer) == 0)
        return;
    if (repeatTimer_ == nullptr) {
        repeatTimer_ = new QTimer(this);
        connect(repeatTimer_, &QTimer::timeout, this, [this] { Guarded([this] { RepeatStep(); }); });
    }
    repeatTimer_->start(kFirstRepeatMs);
}

void TExtTimerButton::RepeatStep()
{
    repeatTimer_->setInterval(kRepeatMs);
    if (!isDown() || !capture_)
        return;
    try {
        Click();
    } catch (...) {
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
    capture_ = false;
    TExtSpeedButton::hideEvent(event);
}
