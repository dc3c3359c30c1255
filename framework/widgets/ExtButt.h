// The framework's buttons: push button, glyph button, shaped speed button and
// the speed button that repeats its click while held down.
#pragma once

#include "framework/widgets/ButtonPlacement.h"
#include "framework/widgets/ModalResult.h"
#include "framework/widgets/NotifyEvent.h"

#include <QAbstractButton>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

#include <memory>

class QTimer;
class TExtSpeedButton;

// An edit that owns a speed button (the framework's extended edit): setting
// a speed button's FocusControl to such an edit also makes the button its
// edit button. The edit keeps the button in a QPointer, so a destroyed
// button clears the link.
class TEditButtonHost {
public:
    virtual ~TEditButtonHost() = default;
    virtual TExtSpeedButton* EditButton() const = 0;
    virtual void SetEditButton(TExtSpeedButton* button) = 0;
};

// Push button that never takes the default-button look; Enter and Escape
// reach its Default and Cancel roles through the owning TExtForm.
class TExtButton : public QPushButton {
    Q_OBJECT
public:
    explicit TExtButton(QWidget* parent = nullptr);
    explicit TExtButton(const QString& caption, QWidget* parent = nullptr);

    // Enter on the form clicks the Default button, Escape the Cancel one;
    // Qt's own default flag stays off.
    bool Default() const { return default_; }
    void SetDefault(bool value) { default_ = value; }
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult value) { modalResult_ = value; }

    const TNotifyEvent& OnClick() const { return onClick_; }
    void SetOnClick(TNotifyEvent handler) { onClick_ = std::move(handler); }

    // Hands the modal result to the owning form, then runs OnClick.
    virtual void Click();

private:
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
    TNotifyEvent onClick_;
};

class TExtBitBtn : public TExtButton {
    Q_OBJECT
public:
    explicit TExtBitBtn(QWidget* parent = nullptr);

    QPixmap Glyph() const { return glyph_; }
    void SetGlyph(const QPixmap& glyph);
    // Kept for the skinned look only; the glyph-to-caption spacing is Qt's.
    int Spacing() const { return spacing_; }
    void SetSpacing(int value) { spacing_ = value; }

private:
    QPixmap glyph_;
    int spacing_ = 4;
};

enum TEditStyleButton { sbLinealRectangular, sbVentana, sbTrapecio, sbLinealCircular };
enum TButtonShape { bsRect, bsTrapezoid, bsEllipse, bsTriangle, bsRoundRect };
// Which way a triangle (and a trapezoid) points: its apex or narrow side up
// or down.
enum TButtonOrientation { soUp, soDown };
// fbsNormal draws the shaded (raised) edges, fbsFlat a plain outline.
enum TShadeStyle { fbsNormal, fbsFlat };

class TExtSpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TExtSpeedButton(QWidget* parent = nullptr);
    ~TExtSpeedButton() override;

    // True is the shaded look (fbsNormal), false the flat one.
    bool Flat() const;
    void SetFlat(bool value);
    TShadeStyle ShadeStyle() const;
    void SetShadeStyle(TShadeStyle value);
    TEditStyleButton StyleButton() const;
    void SetStyleButton(TEditStyleButton value);
    TButtonShape Shape() const;
    void SetShape(TButtonShape value);
    TButtonOrientation Orientation() const;
    void SetOrientation(TButtonOrientation value);

    QPixmap Glyph() const;
    void SetGlyph(const QPixmap& glyph);
    // The glyph bitmap holds this many images side by side: normal, then
    // disabled.
    int NumGlyphs() const;
    void SetNumGlyphs(int value);
    TButtonLayout Layout() const;
    void SetLayout(TButtonLayout value);

    QWidget* FocusControl() const;
    void SetFocusControl(QWidget* control);
    // Cells spanned in an adjustable panel; values below 1 are ignored.
    int Posiciones() const;
    void SetPosiciones(int value);
    int Spacing() const;
    void SetSpacing(int value);
    // Without the global configuration the standard width is always in force.
    bool AnchuraStandard() const { return true; }
    QString ConfigSortCut() const;
    void SetConfigSortCut(const QString& value);
    TModalResult ModalResult() const;
    void SetModalResult(TModalResult value);

    const TNotifyEvent& OnClick() const;
    void SetOnClick(TNotifyEvent handler);
    const TNotifyEvent& OnPaint() const;
    void SetOnPaint(TNotifyEvent handler);

    // Focuses FocusControl first (dropping the click when it will not take
    // the focus), then clicks only while the button can be used.
    virtual void Click();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QPixmap CurrentGlyph() const;

    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};

// Option flags of the timer button.
enum TTimerButtonOption { tbFocusRect = 1, tbAllowTimer = 2 };

// Speed button that, with tbAllowTimer, clicks 400 ms after the press and
// then every 100 ms while it stays down.
class TExtTimerButton : public TExtSpeedButton {
    Q_OBJECT
public:
    static constexpr int kFirstRepeatMs = 400;
    static constexpr int kRepeatMs = 100;

    explicit TExtTimerButton(QWidget* parent = nullptr);

    int Options() const { return options_; }
    void SetOptions(int value) { options_ = value; }
    // Created at the first press with auto-repeat on; owned by the button.
    QTimer* RepeatTimer() const { return repeatTimer_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void RepeatStep();

    int options_ = 0;
    QTimer* repeatTimer_ = nullptr;
    // The press that started the repeat still owns the mouse.
    bool capture_ = false;
};
