// The framework's thin wrappers over Qt's standard controls, under the names
// the forms use. Each adds only what the forms need of it and the loading
// rule shared by the framework's controls.
#pragma once

#include "framework/ControlAlign.h"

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

class QAbstractButton;

// What every wrapper adds to its Qt base: loading and alignment.
// A form's layout build calls Loaded() on the controls it creates. A control
// created anywhere else stays load-pending and completes its loading at its
// first paint instead of painting; the real paint is requested at once.
template <typename Base>
class TExtControl : public Base {
public:
    using Base::Base;

    // Load completion; overrides run the base's first.
    virtual void Loaded() { loadPending_ = false; }
    bool LoadPending() const { return loadPending_; }

    TAlign Align() const { return ControlAlign(this); }
    void SetAlign(TAlign align) { SetControlAlign(this, align); }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        if (!loadPending_) {
            Base::paintEvent(event);
            return;
        }
        loadPending_ = false;
        Loaded();
        if constexpr (std::is_base_of_v<QAbstractScrollArea, Base>)
            this->viewport()->update();
        else
            this->update();
    }

private:
    bool loadPending_ = true;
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

class TExtEdit : public TExtControl<QLineEdit> {
    Q_OBJECT
public:
    explicit TExtEdit(QWidget* parent = nullptr);

    // The button that serves this edit; a double click in the edit clicks it
    // first. Cleared when the button is destroyed.
    QAbstractButton* EditButton() const;
    void SetEditButton(QAbstractButton* button);

    const std::function<void()>& OnDblClick() const { return onDblClick_; }
    void SetOnDblClick(std::function<void()> handler) { onDblClick_ = std::move(handler); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointer<QAbstractButton> editButton_;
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
