// The data grid: a table view whose rows are only the data link's window of
// records, never the whole dataset, so it scrolls a million records as fast
// as ten. Its own vertical scroll bar moves the dataset (by record number
// when the dataset knows it, start/middle/end when it does not); keys, the
// wheel and clicks move the dataset too, and the current record is always in
// the window. Columns come from the visible fields or from the column list;
// it adds read-only colouring, row separators, a column that takes the free
// width, editable calculated fields (negative Tag, limited to |Tag|
// characters), Insert and Ctrl+Delete, the verbs of the function edit and
// marking several records (kept as bookmarks, so marks survive scrolling).
#pragma once

#include "data/dataset/DataSource.h"
#include "framework/widgets/ExtOtros.h"
#include "navigation/EditVerbs.h"

#include <QTableView>

#include <memory>

class QScrollBar;

// The grid's options; the values are those stored in form layouts.
enum TGridOption : int {
    dgEditing = 1 << 0,
    dgAlwaysShowEditor = 1 << 1,
    dgTitles = 1 << 2,
    dgIndicator = 1 << 3,
    dgColLines = 1 << 5,
    dgRowLines = 1 << 6,
    dgTabs = 1 << 7,
    dgRowSelect = 1 << 8,
    dgAlwaysShowSelection = 1 << 9,
    dgConfirmDelete = 1 << 10,
    dgCancelOnExit = 1 << 11,
    dgMultiSelect = 1 << 12,
    dgNoLimitColSize = 1 << 17,
};
using TGridOptions = int;
inline constexpr TGridOptions kExtDBGridDefaultOptions = dgEditing | dgTitles | dgIndicator | dgColLines | dgRowLines
    | dgTabs | dgConfirmDelete | dgCancelOnExit | dgNoLimitColSize;
static_assert(kExtDBGridDefaultOptions == 134381, "the stored default");

// What the keyboard may do to records.
enum TGridKeyOption : int { dgAllowDelete = 1 << 1, dgAllowInsert = 1 << 2 };
using TGridKeyOptions = int;

// Marking several records: a plain click unmarks the others, Shift marks a
// run of records.
enum TGridMultiSelectOption : int { msoAutoUnselect = 1 << 0, msoShiftSelect = 1 << 1 };
using TGridMultiSelectOptions = int;

// Sender, entity, field name, the element type to answer.
using TProcGetTipoElemento
    = std::function<void(QObject* sender, const QString& entidad, const QString& campo, TTipoElemento& tipoElemento)>;
// Every key typed into the in-place editor; a null key drops it.
using TEditorKeyPressEvent = std::function<void(QObject* sender, QChar& key)>;
// Cell colours after the grid's own: the handler may change font and colours.
using TCalcCellColorsEvent = std::function<void(QObject* sender, TField& field, bool highlight, QFont& font,
                                                QColor& background, QColor& text)>;
// A key before the grid handles it; setting it to 0 drops it.
using TGridKeyDownEvent = std::function<void(QObject* sender, int& key, Qt::KeyboardModifiers modifiers)>;
// The editor of a column in place of the line edit (a look-up combo box);
// the grid reads and writes the editor's user property as text.
using TGridEditorFactory = std::function<QWidget*(QWidget* parent, TField& field)>;

class TExtDBGrid : public TExtControl<QTableView> {
    Q_OBJECT
public:
    explicit TExtDBGrid(QWidget* parent = nullptr);
    ~TExtDBGrid() override;

    // Not owned; cleared when the data source is destroyed.
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;

    TGridOptions Options() const;
    void SetOptions(TGridOptions options);
    TGridKeyOptions KeyOptions() const;
    void SetKeyOptions(TGridKeyOptions options);
    TGridMultiSelectOptions MultiSelectOptions() const;
    void SetMultiSelectOptions(TGridMultiSelectOptions options);
    bool ReadOnly() const;
    void SetReadOnly(bool value);
    // The vertical scroll bar shown (the selection windows hide it in touch mode).
    bool VertScrollBar() const;
    void SetVertScrollBar(bool value);

    // Column list: one entry per column, "field TAB width TAB title TAB T"
    // (read-only). Empty: one column per visible field.
    QStringList Selected() const;
    void SetSelected(const QStringList& entries);

    QColor XSeparatorColor() const;
    void SetXSeparatorColor(const QColor& color);
    // Cleared when the field is freed.
    TField* XSeparatorField() const;
    void SetXSeparatorField(TField* field);
    TField* XAdjustField() const;
    void SetXAdjustField(TField* field);
    bool XTitleAlignment() const;
    void SetXTitleAlignment(bool value);
    QColor XReadOnlyColor() const;
    void SetXReadOnlyColor(const QColor& color);
    bool XAutoAppend() const;
    void SetXAutoAppend(bool value);
    QString TipoEntidad() const;
    void SetTipoEntidad(const QString& value);
    QColor TitleColor() const;
    void SetTitleColor(const QColor& color);

    const TProcExecuteVerb& OnExecuteVerb() const;
    void SetOnExecuteVerb(TProcExecuteVerb handler);
    const TProcGetTipoElemento& OnGetTipoElemento() const;
    void SetOnGetTipoElemento(TProcGetTipoElemento handler);
    const TEditorKeyPressEvent& OnEditorKeyPress() const;
    void SetOnEditorKeyPress(TEditorKeyPressEvent handler);
    const TCalcCellColorsEvent& OnCalcCellColors() const;
    void SetOnCalcCellColors(TCalcCellColorsEvent handler);
    const TGridKeyDownEvent& OnKeyDown() const;
    void SetOnKeyDown(TGridKeyDownEvent handler);
    const TNotifyEvent& OnDblClick() const;
    void SetOnDblClick(TNotifyEvent handler);
    void SetColumnEditor(const QString& fieldName, TGridEditorFactory factory);

    // Width of borders, indicator, column lines, scroll bar and columns at
    // the last layout; 0 without a dataset.
    int TotalWidth() const;
    // Closes the in-place editor without handing its text to the field.
    void HideEditor();
    bool EditorVisible() const;
    QWidget* Editor() const;
    // Adds `delta` pixels over the columns (the last takes the rest).
    void SpreadWidth(int delta);
    // Hands the selected field's text to OnExecuteVerb and takes back what
    // it answers.
    void RunVerb(TEditVerb verb);

    // Columns: their count, field (null for an entry naming none) and title.
    int ColumnCount() const;
    TField* ColumnField(int column) const;
    QString ColumnTitle(int column) const;
    // The field of the current column.
    TField* SelectedField() const;
    int SelectedIndex() const;
    void SetSelectedIndex(int column);

    // Marked records, by bookmark, in the order they were marked.
    QList<TBookmark> SelectedRows() const;
    bool IsSelectedRecord() const;
    void SelectRecord();
    void UnselectRecord();
    void UnselectAll();

    // The bar that moves the dataset.
    QScrollBar* RecordScrollBar() const;
    // Rows the window shows (the data link's buffer count).
    int VisibleRowCount() const;

    void Loaded() override;

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildColumns();
    void LayOut();
    // The current index and the scroll bar follow the dataset.
    void SyncView();
    // The window's records changed (`moved`: other records show now).
    void WindowChanged(bool moved);
    void CommitEditor();
    void UpdateBufferCount();
    void ScrollBarAction(int action);
    // Moves the dataset; errors go to the error box.
    void MoveRecords(int distance);
    void AutoOpenDataSet();
    void InsertKey();
    void DeleteKey();
    void MarkAfterClick(Qt::KeyboardModifiers modifiers);
    bool CanEditColumn(int column) const;
    // Reads a cell: the dataset's active record points at `slot` meanwhile.
    QVariant ReadAt(int slot, const std::function<QVariant()>& read) const;

    friend class TGridLink;
    friend class TGridModel;
    friend class TGridDelegate;
    friend class TIndicatorHeader;
    struct TPrivate;
    std::unique_ptr<TPrivate> d_;
};
