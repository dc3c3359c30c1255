// The string grid: a table of texts with a per-cell object, read-only
// columns (marked by an object in row 0), typed text checked by the owner
// and offered again in the editor when rejected, text committed only on
// closing the editor if asked, an exit event raised once the focus has
// settled, and a column-resize event. Rows and columns are counted as the
// forms count them: fixed ones first (a fixed row is the title header, a
// fixed column the row header).
#pragma once

#include "framework/widgets/ExtOtros.h"
#include "framework/widgets/NotifyEvent.h"
#include "navigation/ExtGrids.h"

#include <QLineEdit>
#include <QTableWidget>

#include <memory>

// The object in row 0 of a read-only column.
inline constexpr qint64 kReadOnlyColumn = 2147483647;
// The message that reopens the editor with rejected text, and the one that
// raises the deferred exit.
inline constexpr int kMsgRecoverEditText = 1025;
inline constexpr int kMsgDeferredExit = 0xB01D;

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Sender, column, row, the typed text (may be rewritten); raising rejects it.
using TValidateEditTextEvent = std::function<void(QObject* sender, int col, int row, QString& value)>;
// Sender, column, old width, new width.
using TColResizeEvent = std::function<void(QObject* sender, int index, int oldValue, int newValue)>;

class TExtStringGrid;

// The grid's in-place editor: a line edit that hands every typed character
// to the grid's OnEditorKeyPress first.
class TExtInPlaceEdit : public QLineEdit {
    Q_OBJECT
public:
    TExtInPlaceEdit(QWidget* parent, TExtStringGrid& grid);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    TExtStringGrid& grid_;
};

class TExtStringGrid : public TExtControl<QTableWidget> {
    Q_OBJECT
public:
    explicit TExtStringGrid(QWidget* parent = nullptr);
    ~TExtStringGrid() override;

    // Counts include the fixed row and column (0 or 1 each).
    int ColCount() const;
    void SetColCount(int value);
    int RowCount() const;
    void SetRowCount(int value);
    int FixedCols() const;
    void SetFixedCols(int value);
    int FixedRows() const;
    void SetFixedRows(int value);
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    int DefaultRowHeight() const;
    void SetDefaultRowHeight(int value);
    TScrollStyle ScrollBars() const;
    void SetScrollBars(TScrollStyle value);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    // The object of a cell (a number, in this system); null when none.
    QVariant Objects(int col, int row) const;
    void SetObjects(int col, int row, const QVariant& object);
    bool IsReadOnlyColumn(int col) const;

    // The current cell, in the forms' numbering.
    int Col() const;
    int Row() const;
    void SetCurrentCell(int col, int row);

    QColor ReadOnlyColor() const;
    void SetReadOnlyColor(const QColor& color);
    bool SetTextOnExit() const;
    void SetSetTextOnExit(bool value);
    bool HighlightNoFocused() const;
    void SetHighlightNoFocused(bool value);

    const TEditorKeyPressEvent& OnEditorKeyPress() const;
    void SetOnEditorKeyPress(TEditorKeyPressEvent handler);
    const TValidateEditTextEvent& OnValidateEditText() const;
    void SetOnValidateEditText(TValidateEditTextEvent handler);
    const TColResizeEvent& OnColResize() const;
    void SetOnColResize(TColResizeEvent handler);
    const TNotifyEvent& OnExit() const;
    void SetOnExit(TNotifyEvent handler);

    // The open in-place editor, or null.
    TExtInPlaceEdit* InplaceEditor() const;
    // Text typed for a cell: validated when OnValidateEditText is set.
    void SetEditText(int col, int row, const QString& text);

    // The grid or its editor has the focus.
    bool HasFocusWithin() const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QTableWidgetItem* Item(int col, int row) const;
    QTableWidgetItem* EnsureItem(int col, int row);
    void FillHeaders();
    bool IgnoresPress(const QPoint& pos) const;
    void Entered();
    void Left();
    void Recover(const QString& text);

    friend class TStrGridDelegate;
    friend class TExtInPlaceEdit;
    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};
