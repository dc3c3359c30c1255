/*
 * Wraps a QTableWidget as a string grid whose optional first column and row are the table's
 * vertical and horizontal headers. Every grid coordinate is therefore a view index shifted by
 * FixedCols and FixedRows, and the corner cell is an item held in the private state. A delegate
 * opens in-place line editors on editable columns and routes their text through SetEditText, which
 * runs the validator when one is set. A rejected text marks the editor as discarded, shows the
 * error, and posts a message that later reopens an editor holding that text. Focus entering the
 * grid or its editor sets a flag, and every focus-out posts a deferred check that raises OnExit
 * once the focus has really left. A column is read-only when its row-0 object equals
 * kReadOnlyColumn: it gets no editor, its own colour and no mouse presses.
 */
#include "navigation/StrGrids.h"

#include "framework/core/WindowMessage.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/LoadPending.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QStyledItemDelegate>

namespace {

// The rejected text travels as a copy: the sender's string is long gone
// when the message arrives.
class TEditTextMessage : public TWindowMessage {
public:
    explicit TEditTextMessage(QString text) : TWindowMessage(kMsgRecoverEditText, 0, 0), text_(std::move(text)) {}
    const QString& Text() const { return text_; }

private:
    QString text_;
};

} // namespace

class TStrGridDelegate : public QStyledItemDelegate {
public:
    // The grid, as QObject parent, owns the delegate.
    explicit TStrGridDelegate(TExtStringGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TExtStringGrid& grid_;
};

struct TExtStringGrid::TPrivate {
    // Both fixed counts stay 0 or 1, because their setters clamp.
    int fixedCols = 1;
    int fixedRows = 1;
    TScrollStyle scrollBars = ssBoth;
    // Starts as the palette's base colour, set in the constructor.
    QColor readOnlyColor;
    // When set, typing leaves the cell alone and only closing the editor commits.
    bool setTextOnExit = false;
    bool highlightNoFocused = false;
    // Set only while OnValidateEditText runs.
    bool validating = false;
    // The focus is on the grid or its editor (OnExit is owed when it leaves).
    bool inside = false;
    // The item for cell (0, 0) when both fixed counts are 1; it is never placed in the table.
    QTableWidgetItem corner;
    // Becomes null when the editor is destroyed, through QPointer or destroyEditor.
    QPointer<TExtInPlaceEdit> editor;
    // An editor whose text was rejected: closing it must not commit again.
    QPointer<QWidget> discarded;
    TEditorKeyPressEvent onEditorKeyPress;
    TValidateEditTextEvent onValidateEditText;
    TColResizeEvent onColResize;
    TNotifyEvent onExit;
};

// ---------------------------------------------------------------- editor

TExtInPlaceEdit::TExtInPlaceEdit(QWidget* parent, TExtStringGrid& grid) : QLineEdit(parent), grid_(grid)
{
    setFrame(false);
}

void TExtInPlaceEdit::keyPressEvent(QKeyEvent* event)
{
    const TEditorKeyPressEvent& handler = grid_.d_->onEditorKeyPress;
    // Keys without text, such as arrows, and grids without a handler take the normal path; only
    // the first character of the text is offered.
    if (!handler || event->text().isEmpty()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QChar typed = event->text().at(0);
    QChar key = typed;
    // The handler may destroy the editor, in which case nothing more is done with it.
    const QPointer<TExtInPlaceEdit> self(this);
    handler(&grid_, key);
    if (!self)
        return;
    // A handler that nulls the key swallows the keystroke.
    if (key.isNull()) {
        event->accept();
        return;
    }
    if (key == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // A different character is typed instead, through a new event with no key code and the
    // original modifiers.
    QKeyEvent replaced(QEvent::KeyPress, 0, event->modifiers(), QString(key));
    QLineEdit::keyPressEvent(&replaced);
}

// ---------------------------------------------------------------- delegate

QWidget* TStrGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // View indices become grid coordinates by adding the fixed counts.
    const int col = index.column() + grid_.FixedCols();
    const int row = index.row() + grid_.FixedRows();
    // No editor opens on a read-only column.
    if (grid_.IsReadOnlyColumn(col))
        return nullptr;
    auto* editor = new TExtInPlaceEdit(parent, grid_);
    // textEdited fires only for the user's changes, so each keystroke reaches the cell at once.
    // The exceptions are when setTextOnExit defers it or when the editor was discarded after a
    // rejected text.
    QObject::connect(editor, &QLineEdit::textEdited, &grid_, [this, editor, col, row](const QString& text) {
        if (!grid_.d_->setTextOnExit && editor != grid_.d_->discarded)
            grid_.SetEditText(col, row, text);
    });
    // The filter lets the grid see the editor's focus changes.
    editor->installEventFilter(&grid_);
    // Recover finds a newly opened editor through this pointer.
    grid_.d_->editor = editor;
    return editor;
}

void TStrGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Typing hands each change to the cell, which then tells the editor:
    // the same text must not select all and be replaced by the next key.
    if (!line || line->text() == index.data(Qt::EditRole).toString())
        return;
    QStyledItemDelegate::setEditorData(editor, index);
    // Selecting all after a different text is loaded lets the first key replace it.
    line->selectAll();
}

void TStrGridDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || editor == grid_.d_->discarded)
        return;
    // Committing also goes through SetEditText, so texts typed with setTextOnExit are validated.
    // With a validator, a text already in the cell is not validated again.
    grid_.SetEditText(index.column() + grid_.FixedCols(), index.row() + grid_.FixedRows(), line->text());
}

void TStrGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Cleared only while it still names this editor, so a newer editor is kept.
    if (grid_.d_->editor == editor)
        grid_.d_->editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

void TStrGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (grid_.IsReadOnlyColumn(index.column() + grid_.FixedCols())) {
        // A read-only column never shows as selected and is drawn on readOnlyColor.
        option->state &= ~QStyle::State_Selected;
        option->backgroundBrush = grid_.d_->readOnlyColor;
    } else if (!grid_.d_->highlightNoFocused && !grid_.HasFocusWithin()) {
        // Without focus, and unless highlightNoFocused is set, the selected cell looks like any
        // other: base background and normal text colour.
        option->state &= ~QStyle::State_Selected;
        option->backgroundBrush = grid_.palette().color(QPalette::Base);
        option->palette.setColor(QPalette::Text, grid_.palette().color(QPalette::Text));
    }
}

// ---------------------------------------------------------------- grid

TExtStringGrid::TExtStringGrid(QWidget* parent) : TExtControl<QTableWidget>(parent), d_(std::make_unique<TPrivate>())
{
    // Read-only columns look like the rest until a colour is set.
    d_->readOnlyColor = palette().color(QPalette::Base);
    setItemDelegate(new TStrGridDelegate(*this));
    // Five columns and rows including the fixed ones: a 4 by 4 table of body cells.
    SetColCount(5);
    SetRowCount(5);
    SetScrollBars(ssBoth);
    // Any key typed on a cell starts editing.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int index, int oldSize, int newSize) {
        // Reported in grid coordinates, and not while the form is loading.
        if (d_->onColResize && !IsFormLoading(window()))
            d_->onColResize(this, index + d_->fixedCols, oldSize, newSize);
    });
}

TExtStringGrid::~TExtStringGrid() = default;

int TExtStringGrid::ColCount() const
{
    return columnCount() + d_->fixedCols;
}

void TExtStringGrid::SetColCount(int value)
{
    // Counts below the fixed count leave no table columns: SetColCount(0) with a fixed column
    // gives ColCount 1.
    setColumnCount(qMax(0, value - d_->fixedCols));
    FillHeaders();
}

int TExtStringGrid::RowCount() const
{
    return rowCount() + d_->fixedRows;
}

void TExtStringGrid::SetRowCount(int value)
{
    setRowCount(qMax(0, value - d_->fixedRows));
    FillHeaders();
}

// Headers without an item would show section numbers; fixed cells are blank
// until set.
void TExtStringGrid::FillHeaders()
{
    for (int col = d_->fixedCols; d_->fixedRows > 0 && col < ColCount(); ++col)
        EnsureItem(col, 0);
    for (int row = d_->fixedRows; d_->fixedCols > 0 && row < RowCount(); ++row)
        EnsureItem(0, row);
}

int TExtStringGrid::FixedCols() const
{
    return d_->fixedCols;
}

// Set before filling: the cells keep their place in the view, not their
// numbers.
void TExtStringGrid::SetFixedCols(int value)
{
    // Only 0 or 1 fixed columns exist.
    value = qBound(0, value, 1);
    if (value == d_->fixedCols)
        return;
    // The total is kept. With 5 columns, dropping the fixed column gives 5 table columns, and the
    // cell that was grid column 1 becomes grid column 0.
    const int count = ColCount();
    d_->fixedCols = value;
    SetColCount(count);
    // The vertical header is the fixed column, so it shows only when there is one.
    verticalHeader()->setVisible(value == 1);
}

int TExtStringGrid::FixedRows() const
{
    return d_->fixedRows;
}

void TExtStringGrid::SetFixedRows(int value)
{
    value = qBound(0, value, 1);
    if (value == d_->fixedRows)
        return;
    const int count = RowCount();
    d_->fixedRows = value;
    SetRowCount(count);
    horizontalHeader()->setVisible(value == 1);
}

int TExtStringGrid::ColWidths(int col) const
{
    // The fixed column's width is the vertical header's width.
    if (col < d_->fixedCols)
        return verticalHeader()->width();
    return columnWidth(col - d_->fixedCols);
}

void TExtStringGrid::SetColWidths(int col, int width)
{
    if (col < 0 || col >= ColCount())
        return;
    // Widths below 0 become 0; setting the fixed column's width pins the header to that width.
    if (col < d_->fixedCols)
        verticalHeader()->setFixedWidth(qMax(0, width));
    else
        setColumnWidth(col - d_->fixedCols, qMax(0, width));
}

int TExtStringGrid::DefaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TExtStringGrid::SetDefaultRowHeight(int value)
{
    // The minimum section size is lowered to a smaller default, and never raised.
    verticalHeader()->setMinimumSectionSize(qMin(value, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(value);
}

TScrollStyle TExtStringGrid::ScrollBars() const
{
    return d_->scrollBars;
}

// The vertical bar, when asked for, stays present even when every row fits.
void TExtStringGrid::SetScrollBars(TScrollStyle value)
{
    d_->scrollBars = value;
    const bool vertical = value == ssVertical || value == ssBoth;
    const bool horizontal = value == ssHorizontal || value == ssBoth;
    setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The horizontal bar appears only when the columns overflow.
    setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

QTableWidgetItem* TExtStringGrid::Item(int col, int row) const
{
    // Coordinates outside the grid give null.
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return nullptr;
    const int viewCol = col - d_->fixedCols;
    const int viewRow = row - d_->fixedRows;
    // With both fixed counts at 1, cell (0, 0) is the corner. Otherwise row 0 is a horizontal
    // header item and column 0 a vertical one, either of which is null until created.
    if (viewRow < 0 && viewCol < 0)
        return &d_->corner;
    if (viewRow < 0)
        return horizontalHeaderItem(viewCol);
    if (viewCol < 0)
        return verticalHeaderItem(viewRow);
    return item(viewRow, viewCol);
}

QTableWidgetItem* TExtStringGrid::EnsureItem(int col, int row)
{
    if (col < 0 || row < 0 || col >= ColCount() || row >= RowCount())
        return nullptr;
    // The corner always exists, so only header and body items are created here, and the table
    // takes ownership of them.
    if (QTableWidgetItem* existing = Item(col, row))
        return existing;
    const int viewCol = col - d_->fixedCols;
    const int viewRow = row - d_->fixedRows;
    auto* created = new QTableWidgetItem;
    if (viewRow < 0)
        setHorizontalHeaderItem(viewCol, created);
    else if (viewCol < 0)
        setVerticalHeaderItem(viewRow, created);
    else
        setItem(viewRow, viewCol, created);
    return created;
}

QString TExtStringGrid::Cells(int col, int row) const
{
    const QTableWidgetItem* cell = Item(col, row);
    // A cell never set reads as an empty string.
    return cell ? cell->text() : QString();
}

void TExtStringGrid::SetCells(int col, int row, const QString& text)
{
    if (QTableWidgetItem* cell = EnsureItem(col, row))
        cell->setText(text);
}

QVariant TExtStringGrid::Objects(int col, int row) const
{
    const QTableWidgetItem* cell = Item(col, row);
    return cell ? cell->data(Qt::UserRole) : QVariant();
}

void TExtStringGrid::SetObjects(int col, int row, const QVariant& object)
{
    if (QTableWidgetItem* cell = EnsureItem(col, row)) {
        cell->setData(Qt::UserRole, object);
        // Repainted because an object in row 0 can make a column read-only.
        viewport()->update();
    }
}

bool TExtStringGrid::IsReadOnlyColumn(int col) const
{
    // The marker sits in row 0: the header cell with a fixed row, else the first body row. A value
    // that is not an integer never marks a column.
    const QVariant object = Objects(col, 0);
    bool ok = false;
    const qint64 value = object.toLongLong(&ok);
    return ok && value == kReadOnlyColumn;
}

int TExtStringGrid::Col() const
{
    // With no current cell, currentColumn is -1, so Col returns FixedCols - 1, for example 0.
    return currentColumn() + d_->fixedCols;
}

int TExtStringGrid::Row() const
{
    return currentRow() + d_->fixedRows;
}

void TExtStringGrid::SetCurrentCell(int col, int row)
{
    // Fixed and out-of-range cells cannot become current; such a call is ignored.
    if (col >= d_->fixedCols && row >= d_->fixedRows && col < ColCount() && row < RowCount())
        setCurrentCell(row - d_->fixedRows, col - d_->fixedCols);
}

QColor TExtStringGrid::ReadOnlyColor() const
{
    return d_->readOnlyColor;
}

void TExtStringGrid::SetReadOnlyColor(const QColor& color)
{
    if (color == d_->readOnlyColor)
        return;
    d_->readOnlyColor = color;
    viewport()->update();
}

bool TExtStringGrid::SetTextOnExit() const
{
    return d_->setTextOnExit;
}

void TExtStringGrid::SetSetTextOnExit(bool value)
{
    d_->setTextOnExit = value;
}

bool TExtStringGrid::HighlightNoFocused() const
{
    return d_->highlightNoFocused;
}

void TExtStringGrid::SetHighlightNoFocused(bool value)
{
    if (value == d_->highlightNoFocused)
        return;
    d_->highlightNoFocused = value;
    viewport()->update();
}

const TEditorKeyPressEvent& TExtStringGrid::OnEditorKeyPress() const
{
    return d_->onEditorKeyPress;
}

void TExtStringGrid::SetOnEditorKeyPress(TEditorKeyPressEvent handler)
{
    d_->onEditorKeyPress = std::move(handler);
}

const TValidateEditTextEvent& TExtStringGrid::OnValidateEditText() const
{
    return d_->onValidateEditText;
}

void TExtStringGrid::SetOnValidateEditText(TValidateEditTextEvent handler)
{
    d_->onValidateEditText = std::move(handler);
}

const TColResizeEvent& TExtStringGrid::OnColResize() const
{
    return d_->onColResize;
}

void TExtStringGrid::SetOnColResize(TColResizeEvent handler)
{
    d_->onColResize = std::move(handler);
}

const TNotifyEvent& TExtStringGrid::OnExit() const
{
    return d_->onExit;
}

void TExtStringGrid::SetOnExit(TNotifyEvent handler)
{
    d_->onExit = std::move(handler);
}

TExtInPlaceEdit* TExtStringGrid::InplaceEditor() const
{
    return d_->editor;
}

// A rejected text never reaches the cell: the cell keeps its text, the error
// is shown and the editor comes back with what the user typed.
void TExtStringGrid::SetEditText(int col, int row, const QString& text)
{
    // Without a validator the text goes straight to the cell, with no change or re-entry check.
    if (!d_->onValidateEditText) {
        SetCells(col, row, text);
        return;
    }
    // A call made while the validator runs is dropped, and an unchanged text is not validated.
    if (d_->validating || text == Cells(col, row))
        return;
    QString value = text;
    // The validator may destroy the grid; self tells whether it did.
    const QPointer<TExtStringGrid> self(this);
    d_->validating = true;
    try {
        d_->onValidateEditText(this, col, row, value);
    } catch (...) {
        // Once the grid is gone, none of its members may be touched.
        if (!self)
            return;
        d_->validating = false;
        // The current editor is marked so that its later edits and its commit are ignored.
        d_->discarded = d_->editor.data();
        // The cell becomes current again and the grid takes the focus before the error shows.
        SetCurrentCell(col, row);
        setFocus();
        ShowCurrentException();
        // The rejected text is posted only if the grid still exists, and the editor reopens with
        // it after the pending events are handled.
        if (self)
            QCoreApplication::postEvent(this, new TEditTextMessage(text));
        return;
    }
    if (!self)
        return;
    d_->validating = false;
    // The cell receives value as the validator left it.
    SetCells(col, row, value);
}

void TExtStringGrid::Recover(const QString& text)
{
    const QModelIndex index = currentIndex();
    if (!index.isValid())
        return;
    // An editor opens unless one is already open; nothing happens when none can be opened.
    if (state() != EditingState && !edit(index, QAbstractItemView::AllEditTriggers, nullptr))
        return;
    if (TExtInPlaceEdit* editor = d_->editor) {
        // setText does not emit textEdited, so restoring the text does not validate it again.
        editor->setText(text);
        editor->selectAll();
        editor->setFocus();
    }
}

bool TExtStringGrid::HasFocusWithin() const
{
    // The window's focus widget counts when it is the grid or any widget inside it, such as the
    // editor.
    const QWidget* focus = window()->focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

void TExtStringGrid::Entered()
{
    d_->inside = true;
}

// Runs once the focus change has completed: the focus may have moved only
// between the grid and its editor.
void TExtStringGrid::Left()
{
    // Nothing is raised when the grid was never entered or was already reported, or when the focus
    // only moved between grid and editor.
    if (!d_->inside || HasFocusWithin())
        return;
    d_->inside = false;
    if (d_->onExit)
        d_->onExit(this);
}

bool TExtStringGrid::event(QEvent* event)
{
    if (event->type() == TWindowMessage::TypeOf(kMsgRecoverEditText)) {
        // The message carries its own copy of the rejected text.
        Recover(static_cast<TEditTextMessage*>(event)->Text());
        return true;
    }
    if (event->type() == TWindowMessage::TypeOf(kMsgDeferredExit)) {
        Left();
        return true;
    }
    return TExtControl<QTableWidget>::event(event);
}

bool TExtStringGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The editor may already be released when its focus-out arrives here.
    if (qobject_cast<TExtInPlaceEdit*>(watched)) {
        // The editor's focus-in counts as entering the grid, and its focus-out is checked later,
        // like the grid's own.
        if (event->type() == QEvent::FocusIn)
            Entered();
        else if (event->type() == QEvent::FocusOut)
            PostWindowMessage(this, kMsgDeferredExit);
    }
    return TExtControl<QTableWidget>::eventFilter(watched, event);
}

void TExtStringGrid::focusInEvent(QFocusEvent* event)
{
    Entered();
    // Repainted so the selection switches between its focused and unfocused looks.
    viewport()->update();
    TExtControl<QTableWidget>::focusInEvent(event);
}

void TExtStringGrid::focusOutEvent(QFocusEvent* event)
{
    viewport()->update();
    // The exit check is posted, so it sees the focus after the move, which may have gone into the
    // editor.
    PostWindowMessage(this, kMsgDeferredExit);
    TExtControl<QTableWidget>::focusOutEvent(event);
}

// A press on a read-only column (or beside the cells while the current
// column is one) is dropped.
bool TExtStringGrid::IgnoresPress(const QPoint& pos) const
{
    const QModelIndex index = indexAt(pos);
    if (index.isValid())
        return IsReadOnlyColumn(index.column() + d_->fixedCols);
    // Away from any cell, the current column decides.
    return currentIndex().isValid() && IsReadOnlyColumn(currentIndex().column() + d_->fixedCols);
}

void TExtStringGrid::mousePressEvent(QMouseEvent* event)
{
    // Accepting and dropping the press keeps the current cell from moving onto a read-only column.
    if (IgnoresPress(event->position().toPoint())) {
        event->accept();
        return;
    }
    TExtControl<QTableWidget>::mousePressEvent(event);
}

void TExtStringGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The double-click is dropped as well, so it cannot open an editor.
    if (IgnoresPress(event->position().toPoint())) {
        event->accept();
        return;
    }
    TExtControl<QTableWidget>::mouseDoubleClickEvent(event);
}
