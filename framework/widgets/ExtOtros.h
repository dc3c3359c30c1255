// The framework's thin wrappers over Qt's standard controls, under the names
// the forms use. Each adds only what the forms need of it and the loading
// rule shared by the framework's controls.
#pragma once

#include "framework/widgets/ControlAlign.h"
#include "framework/widgets/ExtButt.h"
#include "framework/widgets/LoadPending.h"

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QSplitter>

#include <functional>
#include <type_traits>

// What every wrapper adds to its Qt base: loading and alignment.
template <typename Base>
class TExtControl : public Base, public TLoadPending {
public:
    explicit TExtControl(QWidget* parent = nullptr) : Base(parent), TLoadPending(this) {}

    TAlign Align() const { return ControlAlign(this); }
    void SetAlign(TAlign align) { SetControlAlign(this, align); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget* painted = this;
        if constexpr (std::is_base_of_v<QAbstractScrollArea, Base>)
            painted = this->viewport();
        if (!CompleteLoadingInsteadOfPaint(painted))
            Base::paintEvent(event);
    }
};

class TExtLabel : public TExtControl<QLabel> {
    Q_OBJECT
public:
    explicit TExtLabel(QWidget* parent = nullptr);

    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);

    // Fits the label to its caption whenever the caption or the wrapping
    // changes: the whole size, or with word wrap the height for the width.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool autoSize);

    bool WordWrap() const { return wordWrap(); }
    void SetWordWrap(bool wrap);

    // Horizontal and vertical placement of the caption.
    Qt::Alignment Alignment() const { return alignment(); }
    void SetAlignment(Qt::Alignment alignment);

private:
    void AdjustBounds();

    bool autoSize_ = true;
};

class TExtEdit : public TExtControl<QLineEdit>, public TEditButtonHost {
    Q_OBJECT
public:
    explicit TExtEdit(QWidget* parent = nullptr);

    // The speed button that serves this edit; setting it makes the edit the
    // button's FocusControl, and a double click in the edit clicks it first.
    // Cleared when the button is destroyed.
    TExtSpeedButton* EditButton() const override;
    void SetEditButton(TExtSpeedButton* button) override;

    const std::function<void()>& OnDblClick() const { return onDblClick_; }
    void SetOnDblClick(std::function<void()> handler) { onDblClick_ = std::move(handler); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointer<TExtSpeedButton> editButton_;
    std::function<void()> onDblClick_;
};

class TExtListBox : public TExtControl<QListWidget> {
    Q_OBJECT
public:
    explicit TExtListBox(QWidget* parent = nullptr);

    // Height of every item in pixels; until set, the style's own row height.
    int ItemHeight() const;
    void SetItemHeight(int height);

    bool Sorted() const { return isSortingEnabled(); }
    void SetSorted(bool sorted);

    // The selected item's row, -1 when no item is selected (an item that only
    // holds the keyboard focus is not selected).
    int ItemIndex() const;
    void SetItemIndex(int index);

    const std::function<void()>& OnDblClick() const { return onDblClick_; }
    void SetOnDblClick(std::function<void()> handler) { onDblClick_ = std::move(handler); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Qt makes the first row current when the list takes the focus; drawn
    // with the focus frame it would look chosen while ItemIndex is -1, so
    // no row stays current until the user picks one.
    void focusInEvent(QFocusEvent* event) override;

private:
    int itemHeight_ = 0;
    std::function<void()> onDblClick_;
};

class TExtMemo : public TExtControl<QPlainTextEdit> {
    Q_OBJECT
public:
    explicit TExtMemo(QWidget* parent = nullptr);
};

// Splitters have no loading step of their own.
class TExtSplitter : public QSplitter {
    Q_OBJECT
public:
    explicit TExtSplitter(QWidget* parent = nullptr);
    explicit TExtSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);
};

class TExtProgressBar : public TExtControl<QProgressBar> {
    Q_OBJECT
public:
    explicit TExtProgressBar(QWidget* parent = nullptr);

    int Position() const { return value(); }
    // Clamped to Min..Max.
    void SetPosition(int position);
    int Min() const { return minimum(); }
    void SetMin(int min);
    int Max() const { return maximum(); }
    void SetMax(int max);
    int Step() const { return step_; }
    void SetStep(int step);

    // Advances by Step; past Max the bar starts over from Min (and past Min,
    // with a negative step, from Max).
    void StepIt();

private:
    void SetRange(int min, int max);

    int step_ = 10;
};

class TExtComboBox : public TExtControl<QComboBox> {
    Q_OBJECT
public:
    explicit TExtComboBox(QWidget* parent = nullptr);
};
