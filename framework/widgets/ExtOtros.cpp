/*
 * Implements the wrapper controls: a label that refits to its caption, an edit tied to a speed
 * button, a list box with fixed row heights and a selection-based index, and a progress bar kept
 * inside its range that wraps when stepped. Double-click handlers run through Fire, after a
 * QPointer check that the control still exists. Memo, splitter and combo box add only constructors
 * here.
 */
#include "framework/widgets/ExtOtros.h"

#include <QAbstractButton>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Calls an event through a copy, so a handler that destroys the control (and
// with it the event member) still returns safely.
void Fire(const std::function<void()>& event)
{
    // An empty function tests false, so an unset event does nothing.
    if (const std::function<void()> handler = event)
        handler();
}

// Gives every row of a list box the box's fixed item height.
class TFixedHeightDelegate : public QStyledItemDelegate {
public:
    TFixedHeightDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

} // namespace

TExtLabel::TExtLabel(QWidget* parent) : TExtControl<QLabel>(parent) {}

void TExtLabel::SetCaption(const QString& caption)
{
    if (caption == text())
        return;
    setText(caption);
    AdjustBounds();
}

void TExtLabel::SetAutoSize(bool autoSize)
{
    if (autoSize == autoSize_)
        return;
    autoSize_ = autoSize;
    AdjustBounds();
}

void TExtLabel::SetWordWrap(bool wrap)
{
    if (wrap == wordWrap())
        return;
    setWordWrap(wrap);
    AdjustBounds();
}

void TExtLabel::SetAlignment(Qt::Alignment alignment)
{
    if (alignment == this->alignment())
        return;
    setAlignment(alignment);
}

// Does nothing without AutoSize; with word wrap only the height follows the current width,
// otherwise the whole size becomes sizeHint.
void TExtLabel::AdjustBounds()
{
    if (!autoSize_)
        return;
    if (wordWrap()) {
        const int height = heightForWidth(width());
        if (height != this->height())
            resize(width(), height);
    } else {
        resize(sizeHint());
    }
}

TExtEdit::TExtEdit(QWidget* parent) : TExtControl<QLineEdit>(parent) {}

TExtSpeedButton* TExtEdit::EditButton() const
{
    return editButton_;
}

void TExtEdit::SetEditButton(TExtSpeedButton* button)
{
    if (editButton_ == button)
        return;
    editButton_ = button;
    // Skips the call when the button already names this edit; a null button only drops the link.
    if (button && button->FocusControl() != this)
        button->SetFocusControl(this);
}

void TExtEdit::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointer<TExtEdit> self(this);
    // Click may destroy this edit; the QPointer check then returns before the base handler or
    // onDblClick_ touch it.
    if (editButton_)
        editButton_->Click();
    if (!self)
        return;
    QLineEdit::mouseDoubleClickEvent(event);
    Fire(onDblClick_);
}

TExtListBox::TExtListBox(QWidget* parent) : TExtControl<QListWidget>(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int TExtListBox::ItemHeight() const
{
    if (itemHeight_ > 0)
        return itemHeight_;
    // With no height set: row 0's hint, or the font height for an empty list.
    return count() > 0 ? sizeHintForRow(0) : fontMetrics().height();
}

void TExtListBox::SetItemHeight(int height)
{
    // Heights below 1 become 1. The old delegate is deleted later, and only when this list owns
    // it.
    height = std::max(height, 1);
    if (height == itemHeight_)
        return;
    itemHeight_ = height;
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(new TFixedHeightDelegate(height, this));
    if (old && old->parent() == this)
        old->deleteLater();
    setUniformItemSizes(true);
}

void TExtListBox::SetSorted(bool sorted)
{
    if (sorted == isSortingEnabled())
        return;
    setSortingEnabled(sorted);
    // Turning sorting on also sorts the items already present.
    if (sorted)
        sortItems();
}

int TExtListBox::ItemIndex() const
{
    const QListWidgetItem* current = currentItem();
    return current && current->isSelected() ? row(current) : -1;
}

void TExtListBox::SetItemIndex(int index)
{
    // Any index out of range, -1 included, clears both the selection and the current row, so
    // ItemIndex reads -1.
    if (index < 0 || index >= count()) {
        clearSelection();
        setCurrentRow(-1);
        return;
    }
    setCurrentRow(index);
}

void TExtListBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPointer<TExtListBox> self(this);
    QListWidget::mouseDoubleClickEvent(event);
    if (self)
        Fire(onDblClick_);
}

void TExtListBox::focusInEvent(QFocusEvent* event)
{
    QListWidget::focusInEvent(event);
    if (ItemIndex() < 0 && currentItem())
        setCurrentItem(nullptr);
}

TExtMemo::TExtMemo(QWidget* parent) : TExtControl<QPlainTextEdit>(parent) {}

TExtSplitter::TExtSplitter(QWidget* parent) : QSplitter(parent) {}

TExtSplitter::TExtSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {}

TExtProgressBar::TExtProgressBar(QWidget* parent) : TExtControl<QProgressBar>(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

void TExtProgressBar::SetPosition(int position)
{
    // Example: with range 0..100, SetPosition(150) sets 100.
    position = std::clamp(position, minimum(), maximum());
    if (position == value())
        return;
    setValue(position);
}

void TExtProgressBar::SetMin(int min)
{
    if (min == minimum())
        return;
    // Moving Min above Max drags Max along: 0..100 with SetMin(120) gives 120..120; SetMax pulls
    // Min down the same way.
    SetRange(min, std::max(min, maximum()));
}

void TExtProgressBar::SetMax(int max)
{
    if (max == maximum())
        return;
    SetRange(std::min(minimum(), max), max);
}

void TExtProgressBar::SetRange(int min, int max)
{
    // Qt empties the bar when the value leaves the range; ours stays inside.
    const int position = value();
    setRange(min, max);
    // Example: a value of 80 and a new range of 0..50 give 50.
    setValue(std::clamp(position, min, max));
}

void TExtProgressBar::SetStep(int step)
{
    step_ = step;
}

void TExtProgressBar::StepIt()
{
    int position = value() + step_;
    // Example: with step 10 and range 0..100, 95 becomes 105, which is past Max, so 0; 90 becomes
    // 100 and stays.
    if (position > maximum())
        position = minimum();
    else if (position < minimum())
        position = maximum();
    setValue(position);
}

TExtComboBox::TExtComboBox(QWidget* parent) : TExtControl<QComboBox>(parent) {}
