// Base of the framework's windows: size limits that also govern maximising,
// touch mode, the modal-shown flag, Enter/Escape for default and cancel
// buttons, and an optional background picture.
#pragma once

#include "framework/widgets/ModalResult.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <memory>

enum TTipoFondo { tfNo, tfNormal, tfMosaico, tfEstirar };
// The multi-document styles are kept as values only: Qt has no MDI frame
// for dialogs, so they behave as fsNormal.
enum TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };

class TExtForm : public QDialog {
    Q_OBJECT
public:
    explicit TExtForm(QWidget* parent = nullptr);
    ~TExtForm() override;

    // Limits of the client size; a dimension of 0 or less means none. The
    // maximum is also the size of the maximised window.
    QPoint MinSize() const;
    void SetMinSize(QPoint value);
    QPoint MaxSize() const;
    void SetMaxSize(QPoint value);

    bool TouchMode() const;
    bool SetTouchMode(bool value);
    // True from the first modal showing on.
    bool ModalShown() const;

    // Shows the window modally; closing it by the close box gives mrCancel.
    TModalResult ShowModal();
    TModalResult ModalResult() const;
    // A non-zero result closes the window while it is shown modally.
    void SetModalResult(TModalResult value);

    TTipoFondo TipoFondo() const;
    void SetTipoFondo(TTipoFondo value);
    QString ImagenFondo() const;
    // Loads the picture when the file exists (keeping the previous one
    // otherwise) and takes its bottom-left pixel as the form's colour.
    void SetImagenFondo(const QString& path);
    QColor Color() const;
    void SetColor(const QColor& value);
    TFormStyle FormStyle() const;
    void SetFormStyle(TFormStyle value);

    void done(int result) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplySizeLimits();
    void Maximise();
    void LoadPicture();
    void RebuildStretched();
    int BarsHeight() const;

    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};

// True when `control`'s window is a TExtForm that has been shown modally.
bool IsOnModalForm(const QWidget* control);

// Gives `control`'s TExtForm the modal result (buttons call this on click).
void SetFormModalResult(QWidget* control, TModalResult result);

// Whether Shift is held at this moment.
bool ShiftHeld();

// Moves the focus from the form's focused control to the next tab stop, or
// to the previous one when `backwards`.
void FocusNextControl(QWidget* form, bool backwards = ShiftHeld());

// Size of the maximised client area: MaxSize where set, else the work area
// less the window frame, never below MinSize.
QSize FormMaximumSize(QRect workArea, QSize frameExtra, QPoint minSize, QPoint maxSize);

// Top-left corner of the maximised window `maximised` (its width is used)
// whose normal frame geometry is `normal`: at the work area's left unless a
// width limit is set and the window stood more than 10 pixels in, where it
// stays (pushed left to fit); at the top unless a height limit is set.
QPoint FormMaximisedPosition(QRect workArea, QPoint maxSize, QRect normal, QSize maximised);
