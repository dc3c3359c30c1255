// Maximising keeps the window state normal: the window is moved and sized to
// its maximum by hand, so descendants always read a normal state and the
// limits stay in force. The background picture is painted here rather than
// by the style, in the four modes of TTipoFondo.
#include "framework/widgets/ExtForm.h"

#include "framework/widgets/DesignFont.h"
#include "framework/widgets/ExtButt.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStatusBar>

// minSize and maxSize carry the width in x and the height in y. inModalLoop is true only while
// exec runs, and it alone lets SetModalResult close the window.
struct TExtForm::TPrivate {
    QPoint minSize;
    QPoint maxSize;
    bool touchMode = false;
    bool modalShown = false;
    bool inModalLoop = false;
    TModalResult modalResult = mrNone;
    TTipoFondo tipoFondo = tfNo;
    QString imagenFondo;
    // Null until a file loads; paintEvent then treats the mode as tfNo whatever tipoFondo holds.
    QPixmap picture;
    // The picture stretched to the client area less the bars (tfEstirar).
    QPixmap stretched;
    TFormStyle formStyle = fsNormal;
};

TExtForm::TExtForm(QWidget* parent) : QDialog(parent), d_(std::make_unique<TPrivate>())
{
    setFont(DesignFont());
}

TExtForm::~TExtForm() = default;

QPoint TExtForm::MinSize() const
{
    return d_->minSize;
}

void TExtForm::SetMinSize(QPoint value)
{
    if (d_->minSize == value)
        return;
    d_->minSize = value;
    ApplySizeLimits();
}

QPoint TExtForm::MaxSize() const
{
    return d_->maxSize;
}

void TExtForm::SetMaxSize(QPoint value)
{
    if (d_->maxSize == value)
        return;
    d_->maxSize = value;
    ApplySizeLimits();
}

void TExtForm::ApplySizeLimits()
{
    // Qt takes no 0 as "no maximum"; an unset maximum is Qt's own unlimited.
    const int minW = std::max(d_->minSize.x(), 0);
    const int minH = std::max(d_->minSize.y(), 0);
    // The maximum is lifted first so the new minimum never stands above an old maximum between the
    // calls. Example: MinSize (300, 200) and MaxSize (250, 0) give a minimum of 300x200 and a
    // maximum 300 wide by QWIDGETSIZE_MAX high.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(minW, minH);
    setMaximumSize(d_->maxSize.x() > 0 ? std::max(d_->maxSize.x(), minW) : QWIDGETSIZE_MAX,
                   d_->maxSize.y() > 0 ? std::max(d_->maxSize.y(), minH) : QWIDGETSIZE_MAX);
}

bool TExtForm::TouchMode() const
{
    return d_->touchMode;
}

bool TExtForm::SetTouchMode(bool value)
{
    d_->touchMode = value;
    return value;
}

bool TExtForm::ModalShown() const
{
    return d_->modalShown;
}

TModalResult TExtForm::ShowModal()
{
    // Reset so that a result from an earlier showing is not returned; the value given back is what
    // done stored, not exec's own return.
    d_->modalShown = true;
    d_->modalResult = mrNone;
    d_->inModalLoop = true;
    exec();
    d_->inModalLoop = false;
    return d_->modalResult;
}

TModalResult TExtForm::ModalResult() const
{
    return d_->modalResult;
}

void TExtForm::SetModalResult(TModalResult value)
{
    d_->modalResult = value;
    if (value != mrNone && d_->inModalLoop)
        done(value);
}

void TExtForm::done(int result)
{
    // Qt's reject (close box) is 0; the window's answer for it is Cancel.
    d_->modalResult = result == 0 ? mrCancel : TModalResult(result);
    // Qt's own close paths and SetModalResult both end here, so exec returns the same mapped value
    // that ShowModal reads back.
    QDialog::done(d_->modalResult);
}

TTipoFondo TExtForm::TipoFondo() const
{
    return d_->tipoFondo;
}

void TExtForm::SetTipoFondo(TTipoFondo value)
{
    d_->tipoFondo = value;
    // Reloading only when a picture is present rebuilds the tfEstirar copy at the current size;
    // with no picture the mode is only stored.
    if (value != tfNo && !d_->picture.isNull())
        LoadPicture();
    update();
}

QString TExtForm::ImagenFondo() const
{
    return d_->imagenFondo;
}

void TExtForm::SetImagenFondo(const QString& path)
{
    d_->imagenFondo = path;
    LoadPicture();
}

QColor TExtForm::Color() const
{
    return palette().color(QPalette::Window);
}

void TExtForm::SetColor(const QColor& value)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, value);
    setPalette(pal);
}

TFormStyle TExtForm::FormStyle() const
{
    return d_->formStyle;
}

void TExtForm::SetFormStyle(TFormStyle value)
{
    if (d_->formStyle == value)
        return;
    d_->formStyle = value;
    // When the flag already matches the style nothing is touched, so the window is not hidden and
    // reshown.
    const bool onTop = value == fsStayOnTop;
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changing the flags hides a shown window.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (shown)
        show();
}

void TExtForm::LoadPicture()
{
    // A missing or unreadable file leaves the picture, the stretched copy and the colour
    // unchanged, but the form still repaints.
    if (QFileInfo::exists(d_->imagenFondo)) {
        const QImage image(d_->imagenFondo);
        if (!image.isNull()) {
            d_->picture = QPixmap::fromImage(image);
            SetColor(image.pixelColor(0, image.height() - 1));
            if (d_->tipoFondo == tfEstirar)
                RebuildStretched();
        }
    }
    update();
}

void TExtForm::RebuildStretched()
{
    // A 400x300 form with a visible 20-pixel bar gives 400x280; an empty target leaves stretched
    // null, so paintEvent scales the picture over the whole client.
    const QSize target(width(), height() - BarsHeight());
    d_->stretched = target.isEmpty() ? QPixmap()
                                     : d_->picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

int TExtForm::BarsHeight() const
{
    int height = 0;
    for (const QStatusBar* bar : findChildren<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (bar->isVisibleTo(this))
            height += bar->height();
    }
    return height;
}

void TExtForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect client = rect();
    const QPixmap& picture = d_->picture;
    // Color is filled first unless the picture covers: tiles and stretching always do, tfNormal
    // only at client size or more. A 200x100 picture in a 400x300 client with no bars lands at
    // (100, 100).
    const TTipoFondo mode = picture.isNull() ? tfNo : d_->tipoFondo;
    const bool covers = mode == tfMosaico || mode == tfEstirar ||
                        (mode == tfNormal && picture.width() >= client.width() && picture.height() >= client.height());
    if (!covers)
        painter.fillRect(client, Color());
    switch (mode) {
    case tfNo:
        break;
    case tfNormal:
        painter.drawPixmap((client.width() - picture.width()) / 2,
                           (client.height() - picture.height() - BarsHeight()) / 2, picture);
        break;
    case tfMosaico:
        // The <= bounds add a partial tile past each edge: a 250-wide client with 100-wide tiles
        // draws at 0, 100 and 200. A null picture forces tfNo, so neither division is by zero.
        for (int row = 0; row <= client.height() / picture.height(); ++row) {
            for (int column = 0; column <= client.width() / picture.width(); ++column)
                painter.drawPixmap(column * picture.width(), row * picture.height(), picture);
        }
        break;
    case tfEstirar:
        if (d_->stretched.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(client, picture);
        } else {
            painter.drawPixmap(0, 0, d_->stretched);
        }
        break;
    }
}

void TExtForm::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Each resize in tfEstirar rereads the file and rebuilds the stretched copy; the other modes
    // are placed at paint time.
    if (d_->tipoFondo == tfEstirar && !d_->picture.isNull())
        LoadPicture();
}

void TExtForm::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    // Maximise clears the maximised flag, so the WindowStateChange that this causes fails the test
    // and the handler does not run again.
    if (event->type() == QEvent::WindowStateChange && windowState().testFlag(Qt::WindowMaximized))
        Maximise();
}

void TExtForm::Maximise()
{
    const QRect area = screen()->availableGeometry();
    const QRect normal = normalGeometry();
    // frameExtra is the frame's size beyond the client and frameOffset the client's offset inside
    // the frame; both helpers work on whole frames.
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const QPoint frameOffset = geometry().topLeft() - frameGeometry().topLeft();
    const QSize client = FormMaximumSize(area, frameExtra, d_->minSize, d_->maxSize);
    const QRect normalFrame(normal.topLeft() - frameOffset, normal.size() + frameExtra);
    const QPoint at = FormMaximisedPosition(area, d_->maxSize, normalFrame, client + frameExtra);
    // Cleared before setGeometry so the geometry applies to a normal window. Example: a 1920x1040
    // work area at the origin, a 16x39 frame surplus and no limits give a 1904x1001 client with
    // the frame at the area's top-left.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    setGeometry(QRect(at + frameOffset, client));
}

namespace {

// Enter goes to the focused push button, else to the default button; Escape
// only ever to the cancel button.
TExtButton* RoleButton(const QWidget* form, bool cancel)
{
    // Returns the first visible, enabled match among all descendants in findChildren order, else
    // nullptr.
    for (TExtButton* button : form->findChildren<TExtButton*>()) {
        if ((cancel ? button->Cancel() : button->Default()) && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

} // namespace

void TExtForm::keyPressEvent(QKeyEvent* event)
{
    // The keypad modifier is ignored so that the keypad's Enter key counts as plain.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget())) {
            focused->click();
            return;
        }
        if (TExtButton* button = RoleButton(this, false)) {
            button->click();
            return;
        }
    } else if (plain && event->key() == Qt::Key_Escape) {
        if (TExtButton* button = RoleButton(this, true))
            button->click();
        // Escape is consumed even when there is no cancel button, so QDialog never rejects on
        // Escape.
        return;
    }
    QDialog::keyPressEvent(event);
}

bool IsOnModalForm(const QWidget* control)
{
    const auto* form = control != nullptr ? qobject_cast<const TExtForm*>(control->window()) : nullptr;
    return form != nullptr && form->ModalShown();
}

void SetFormModalResult(QWidget* control, TModalResult result)
{
    // control must not be null; a window that is not a TExtForm is left alone.
    if (auto* form = qobject_cast<TExtForm*>(control->window()))
        form->SetModalResult(result);
}

bool ShiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void FocusNextControl(QWidget* form, bool backwards)
{
    // Stops when the chain ends or comes back to the start; it skips widgets of other windows and
    // those with a focus proxy, without tab focus, hidden or disabled.
    QWidget* start = form->focusWidget() != nullptr ? form->focusWidget() : form;
    for (QWidget* w = start;;) {
        w = backwards ? w->previousInFocusChain() : w->nextInFocusChain();
        if (w == nullptr || w == start)
            return;
        if (w != form && w->window() == form && w->focusProxy() == nullptr &&
            (w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisible() && w->isEnabled()) {
            w->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            return;
        }
    }
}

QSize FormMaximumSize(QRect workArea, QSize frameExtra, QPoint minSize, QPoint maxSize)
{
    // A work area starting left of 0 counts only its part right of 0.
    const int right = workArea.x() + workArea.width();
    // A work area at x -1920 and 3840 wide counts 1920 before the frame surplus comes off; MaxSize
    // (800, 0) over a 1904x1001 space gives 800x1001.
    const int areaWidth = (workArea.x() > 0 ? workArea.width() : right) - frameExtra.width();
    const int areaHeight = workArea.height() - frameExtra.height();
    return {std::max(maxSize.x() > 0 ? maxSize.x() : areaWidth, minSize.x()),
            std::max(maxSize.y() > 0 ? maxSize.y() : areaHeight, minSize.y())};
}

QPoint FormMaximisedPosition(QRect workArea, QPoint maxSize, QRect normal, QSize maximised)
{
    const int areaWidth = workArea.width();
    const int areaHeight = workArea.height();
    const int normalLeft = normal.x() - workArea.x();
    int left = 0;
    // Example: an area 1920 wide, a normal frame at x 1500 and a maximised width of 816 give 1920
    // - 816 - 12 = 1092, which is below 1500, so left is 1104, flush right; a frame at x 200 would
    // stay where it is.
    if (maxSize.x() > 0 && areaWidth > 0 && normalLeft > 10)
        left = areaWidth - maximised.width() - 12 >= normalLeft ? normalLeft : areaWidth - maximised.width();
    const int top = maxSize.y() > 0 && areaHeight > 0 ? normal.y() - workArea.y() : 0;
    return workArea.topLeft() + QPoint(left, top);
}
