// The model's rows are the data link's window slots: row r is whatever
// record sits in slot r now, so a scroll changes what rows mean, not how
// many there are. The view's own vertical scroll bar is hidden (all rows fit)
// and a second bar in its place moves the dataset. Reading a cell points the
// dataset's active record at the slot and puts it back.
//
// An open editor belongs to the record it was opened on: its text reaches the
// field whenever the dataset asks for pending edits (before a post or a
// move), and it is closed before the window shows other records.
#include "navigation/ExtGrids.h"

#include "framework/core/TextUtils.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/ExtForm.h"
#include "framework/widgets/MessageDialogs.h"
#include "navigation/GridLayout.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <map>
#include <set>

namespace {

const QColor kDefaultSeparatorColor(0x80, 0x80, 0x80);
const QColor kDefaultTitleColor(0xF5, 0xF5, 0xF5);
// The indicator's width in pixels; LayOut adds it back to the viewport width because the vertical
// header sits outside the viewport.
constexpr int kIndicatorWidth = 12;
const QString kConfirmDelete = QStringLiteral("¿Desea eliminar el registro?");

Qt::Alignment ToQt(TAlignment a)
{
    switch (a) {
    case taRightJustify: return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter: return Qt::AlignHCenter | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// Setting the length resets the editor's selection: only when it changes.
void ApplyEditLimit(QLineEdit* line, const TField* field)
{
    // A positive EditLimit, taken from the field's Tag and (for text types) its Size, becomes the
    // maximum length. Zero or no field gives 32767, QLineEdit's default.
    int limit = 0;
    if (field)
        limit = EditLimit(field->Tag(), IsTextFieldType(field->DataType()) ? field->Size() : 0);
    const int length = limit > 0 ? limit : 32767;
    if (line->maxLength() != length)
        line->setMaxLength(length);
}

bool IsEditing(const TDataSet* ds)
{
    // Only the edit and insert states count; a null dataset is never editing.
    return ds && (ds->State() == dsEdit || ds->State() == dsInsert);
}

} // namespace

// Data link events to the grid.
class TGridLink : public TDataLink {
public:
    explicit TGridLink(TExtDBGrid& grid) : grid_(grid) {}

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled(int distance) override;
    void RecordChanged(const TField* field) override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void UpdateData() override;

private:
    TExtDBGrid& grid_;
};

class TGridModel : public QAbstractTableModel {
public:
    explicit TGridModel(TExtDBGrid& grid) : QAbstractTableModel(&grid), grid_(grid) {}

    // rows_ is cached rather than read live, so rowCount stays constant between resets, which a Qt
    // model needs.
    int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The window changed: rows again, or only their contents.
    void Refresh();
    // change runs between beginResetModel and endResetModel, so columns rebuilt inside it reach
    // views only with the reset.
    void ResetAll(const std::function<void()>& change = {});

private:
    TExtDBGrid& grid_;
    int rows_ = 0;
};

class TGridDelegate : public QStyledItemDelegate {
public:
    explicit TGridDelegate(TExtDBGrid& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
        const QModelIndex& index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    TExtDBGrid& grid_;
    // Set while a substituted key is re-sent, so that key passes this filter untouched.
    bool replacing_ = false;
};

// The row indicator: an arrow on the current record, "I" while editing, "*"
// while inserting, a dot on marked records.
class TIndicatorHeader : public QHeaderView {
public:
    explicit TIndicatorHeader(TExtDBGrid& grid) : QHeaderView(Qt::Vertical, &grid), grid_(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    TExtDBGrid& grid_;
};

struct TGridColumn {
    QString fieldName;
    // Checked before every use, since it can be empty.
    TLifeRef<TField> field;
    QString title;
    int chars = 0;       // from the column list, 0 for the field's DisplayWidth
    bool listReadOnly = false;
    bool tabStop = true;
    int width = 0;       // natural width in pixels, before the adjust column widens
};

struct TExtDBGrid::TPrivate {
    explicit TPrivate(TExtDBGrid& grid) : link(grid) {}

    TGridLink link;
    TGridModel* model = nullptr;
    TGridDelegate* delegate = nullptr;
    TIndicatorHeader* indicator = nullptr;
    QScrollBar* bar = nullptr;
    // The one open editor, or null. QPointer clears itself if the widget is deleted elsewhere.
    QPointer<QWidget> editor;

    TGridOptions options = kExtDBGridDefaultOptions;
    TGridKeyOptions keyOptions = dgAllowDelete | dgAllowInsert;
    TGridMultiSelectOptions multiSelectOptions = 0;
    bool readOnly = false;
    bool vertScrollBar = true;
    QStringList selected;
    QColor separatorColor = kDefaultSeparatorColor;
    TLifeRef<TField> separatorField;
    TLifeRef<TField> adjustField;
    bool titleAlignment = false;
    QColor readOnlyColor = Qt::white;
    bool autoAppend = false;
    QString tipoEntidad;
    QColor titleColor = kDefaultTitleColor;

    TProcExecuteVerb onExecuteVerb;
    TProcGetTipoElemento onGetTipoElemento;
    TEditorKeyPressEvent onEditorKeyPress;
    TCalcCellColorsEvent onCalcCellColors;
    TGridKeyDownEvent onKeyDown;
    TNotifyEvent onDblClick;
    std::map<QString, TGridEditorFactory> editors; // by upper-case field name

    std::vector<TGridColumn> columns;
    std::map<QString, int> userWidths; // by upper-case field name
    int totalWidth = 0;
    // Set while LayOut resizes sections, so the sectionResized handler neither records those sizes
    // nor starts LayOut again.
    bool layingOut = false;
    // Set while SyncView moves the current index, so currentChanged does not move the dataset
    // back.
    bool syncing = false;
    bool destroying = false;
    // Wheel delta not yet worth a whole step, kept between events.
    int wheelRemainder = 0;

    // Marked records in the order they were marked; markSet holds the same bookmarks for lookups.
    std::vector<TBookmark> marks;
    std::set<TBookmark> markSet;
    // The record a Shift range starts from; Ctrl and plain clicks set it.
    TBookmark shiftAnchor;

    // Whether the record in window row `row` is marked; asked per painted
    // cell, so no bookmark is made while nothing is marked.
    bool RowMarked(int row) const
    {
        const TRecordBuffer* record = link.RecordAt(row);
        return record && !markSet.empty() && link.DataSet() && markSet.count(link.DataSet()->BookmarkOf(*record)) > 0;
    }
};

// ---------------------------------------------------------------- link

void TGridLink::ActiveChanged()
{
    // Every link handler returns once destruction has begun, because the model and header may
    // already be going.
    if (grid_.d_->destroying)
        return;
    // The editor closes first, so nothing commits into a dataset that is opening or closing.
    grid_.HideEditor();
    // Columns are rebuilt inside the model reset, so views never see a column count that disagrees
    // with the model; widths and the current cell follow.
    grid_.d_->model->ResetAll([this] { grid_.BuildColumns(); });
    grid_.LayOut();
    grid_.SyncView();
}

void TGridLink::DataSetChanged()
{
    if (grid_.d_->destroying)
        return;
    // Both a changed dataset and a scroll change which records sit in the window slots, so the
    // editor is closed.
    grid_.WindowChanged(true);
}

void TGridLink::DataSetScrolled(int)
{
    if (grid_.d_->destroying)
        return;
    grid_.WindowChanged(true);
}

void TGridLink::RecordChanged(const TField*)
{
    if (grid_.d_->destroying)
        return;
    // A change to the current record keeps the editor open; only the cell contents repaint.
    grid_.WindowChanged(false);
}

void TGridLink::EditingChanged()
{
    // Only the indicator depends on the edit state, because it shows "I" or "*".
    if (!grid_.d_->destroying)
        grid_.d_->indicator->viewport()->update();
}

void TGridLink::LayoutChanged()
{
    // A layout change may alter the fields, so it gets the same full rebuild as an activity
    // change.
    ActiveChanged();
}

void TGridLink::UpdateData()
{
    // The dataset asks for pending edits before a post or move; this is how the editor's text
    // reaches the field.
    if (!grid_.d_->destroying)
        grid_.CommitEditor();
}

// ---------------------------------------------------------------- model

int TGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(grid_.d_->columns.size());
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    // Slots past RecordCount, which occur when the dataset has fewer records than fit, show
    // nothing.
    if (!index.isValid() || index.row() >= grid_.d_->link.RecordCount())
        return {};
    TField* field = grid_.ColumnField(index.column());
    if (!field)
        return {};
    const bool boolean = field->DataType() == ftBoolean;
    switch (role) {
    case Qt::DisplayRole:
        // Boolean cells have no text; paint draws their check box.
        if (boolean)
            return {};
        // ReadAt points the dataset at this row's slot for the read and then puts it back.
        return grid_.ReadAt(index.row(), [field] { return QVariant(field->DisplayText()); });
    case Qt::EditRole:
        // The editor gets Text, the editable form, while display uses DisplayText.
        return grid_.ReadAt(index.row(), [field] { return QVariant(field->Text()); });
    case Qt::CheckStateRole:
        if (!boolean)
            return {};
        return grid_.ReadAt(index.row(), [field] {
            return QVariant(field->AsBoolean() ? int(Qt::Checked) : int(Qt::Unchecked));
        });
    case Qt::TextAlignmentRole:
        // Alignment depends only on the field, so no record is read for it.
        return QVariant(int(ToQt(field->Alignment())));
    default:
        return {};
    }
}

bool TGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the active record's slot can be written, since the field reads and writes the active
    // record.
    if (!index.isValid() || index.row() != grid_.d_->link.ActiveRecord())
        return false;
    TField* field = grid_.ColumnField(index.column());
    if (!field)
        return false;
    try {
        if (role == Qt::CheckStateRole) {
            // When the link does not enter edit mode, the value is left alone.
            if (!grid_.d_->link.Edit())
                return false;
            // The incoming value is ignored: each check-state write toggles whatever is stored
            // now.
            field->SetAsBoolean(!field->AsBoolean());
            return true;
        }
        if (role != Qt::EditRole)
            return false;
        const QString text = value.toString();
        // Unchanged text on a dataset that is not editing starts no edit, so closing an untouched
        // editor leaves the record in browse state.
        if (text == field->Text() && !IsEditing(field->DataSet().Active() ? &field->DataSet() : nullptr))
            return false;
        if (!grid_.d_->link.Edit())
            return false;
        // If the dataset is already editing, unchanged text is accepted without rewriting the
        // field.
        if (text != field->Text())
            field->SetText(text);
        return true;
    } catch (...) {
        // Errors from Edit or SetText are shown and the value is refused, so the exception does
        // not leave this Qt virtual.
        ShowCurrentException();
        return false;
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // No row titles come from the model; TIndicatorHeader paints its own marks.
    if (orientation == Qt::Vertical)
        return {};
    if (section < 0 || section >= int(grid_.d_->columns.size()))
        return {};
    const TGridColumn& column = grid_.d_->columns[size_t(section)];
    switch (role) {
    case Qt::DisplayRole:
        return column.title;
    case Qt::TextAlignmentRole:
        // Titles follow the field's alignment only when XTitleAlignment is on and the column has a
        // field.
        if (grid_.d_->titleAlignment && column.field)
            return QVariant(int(ToQt(column.field->Alignment())));
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::BackgroundRole:
        return QBrush(grid_.d_->titleColor);
    default:
        return {};
    }
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Boolean columns never get an editor; they toggle through editorEvent and setData with
    // CheckStateRole.
    if (index.isValid() && grid_.CanEditColumn(index.column())
        && grid_.ColumnField(index.column())->DataType() != ftBoolean)
        f |= Qt::ItemIsEditable;
    return f;
}

void TGridModel::Refresh()
{
    const int rows = grid_.d_->link.RecordCount();
    // A change in filled slots, for example from 10 to 7 near the end of a dataset, needs a reset.
    // An equal count only repaints every cell.
    if (rows != rows_) {
        ResetAll();
        return;
    }
    if (rows_ > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
}

void TGridModel::ResetAll(const std::function<void()>& change)
{
    beginResetModel();
    if (change)
        change();
    rows_ = grid_.d_->link.RecordCount();
    endResetModel();
}

// ---------------------------------------------------------------- delegate

QWidget* TGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    TField* field = grid_.ColumnField(index.column());
    // Columns without a field, or ones CanEditColumn refuses, get no editor.
    if (!field || !grid_.CanEditColumn(index.column()))
        return nullptr;
    try {
        // The record enters edit state when the editor opens, before the first key reaches it.
        if (!grid_.d_->link.Edit())
            return nullptr;
    } catch (...) {
        // A refused edit is reported and no editor opens.
        ShowCurrentException();
        return nullptr;
    }
    QWidget* editor = nullptr;
    const auto factory = grid_.d_->editors.find(field->FieldName().toUpper());
    // A factory registered under the upper-cased field name may supply the widget. A null factory
    // or a null result falls back to a frameless line edit.
    if (factory != grid_.d_->editors.end() && factory->second)
        editor = factory->second(parent, *field);
    if (!editor) {
        auto* line = new QLineEdit(parent);
        line->setFrame(false);
        line->setAlignment(ToQt(field->Alignment()));
        ApplyEditLimit(line, field);
        editor = line;
        Q_UNUSED(option);
    }
    // The filter lets eventFilter see each key before the editor does.
    editor->installEventFilter(const_cast<TGridDelegate*>(this));
    // Recording the editor here is what HideEditor, CommitEditor and RunVerb later rely on.
    grid_.d_->editor = editor;
    return editor;
}

void TGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    QStyledItemDelegate::setEditorData(editor, index);
    // A key that opens the editor replaces the text, as typing over a cell does.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->selectAll();
}

void TGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The pointer is cleared only when it names this widget, so destroying an older editor leaves
    // a newer one tracked.
    if (grid_.d_->editor == editor)
        grid_.d_->editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

bool TGridDelegate::eventFilter(QObject* watched, QEvent* event)
{
    // The re-sent key passes through this filter too, and replacing_ keeps it from reaching the
    // handler a second time.
    if (event->type() == QEvent::KeyPress && !replacing_) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The limit is set on every key: a handler may change the Tag.
        if (auto* line = qobject_cast<QLineEdit*>(watched))
            ApplyEditLimit(line, grid_.SelectedField());
        // Only keys whose text starts with a printable character reach the handler; arrows and
        // other keys without text pass untouched.
        if (grid_.d_->onEditorKeyPress && !key->text().isEmpty() && key->text().at(0).isPrint()) {
            QChar ch = key->text().at(0);
            // The handler may destroy the grid. If it does, self becomes null and the key is
            // swallowed without touching grid_.
            const QPointer<TExtDBGrid> self(&grid_);
            grid_.d_->onEditorKeyPress(&grid_, ch);
            if (!self)
                return true;
            // A handler that nulls the character drops the key.
            if (ch.isNull())
                return true;
            // A different character is sent to the editor as a new key press with key code 0 and
            // the same modifiers. For example, a handler turning "a" into "A" makes the editor
            // receive "A".
            if (ch != key->text().at(0)) {
                QKeyEvent replaced(QEvent::KeyPress, 0, key->modifiers(), QString(ch));
                replacing_ = true;
                QCoreApplication::sendEvent(watched, &replaced);
                replacing_ = false;
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(watched, event);
}

void TGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    TExtDBGrid::TPrivate& d = *grid_.d_;
    // The selection highlight shows only while the grid or its editor has focus, or when
    // dgAlwaysShowSelection is set.
    if (!(grid_.hasFocus() || (d.options & dgAlwaysShowSelection) || (grid_.Editor() && grid_.Editor()->hasFocus())))
        option->state &= ~QStyle::State_Selected;
    if (d.options & dgMultiSelect) {
        // With multi-select, marked rows are painted as selected even when they are not current.
        if (d.RowMarked(index.row()))
            option->state |= QStyle::State_Selected;
    }
    TField* field = grid_.ColumnField(index.column());
    if (!field)
        return;
    const bool highlight = option->state & QStyle::State_Selected;
    QColor background = option->palette.color(QPalette::Base);
    QColor text = option->palette.color(QPalette::Text);
    QFont font = option->font;
    if (UsesReadOnlyColor(highlight, field->ReadOnly(), field->IsCalculated(), field->Tag()))
        background = d.readOnlyColor;
    // The handler receives the colours and font chosen so far and may change any of them; whatever
    // it leaves is painted.
    if (d.onCalcCellColors)
        d.onCalcCellColors(&grid_, *field, highlight, font, background, text);
    option->backgroundBrush = background;
    option->palette.setColor(QPalette::Text, text);
    option->font = font;
    // The style's own check indicator is switched off because paint draws a centred one.
    if (field->DataType() == ftBoolean)
        option->features &= ~QStyleOptionViewItem::HasCheckIndicator;
}

void TGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    TExtDBGrid::TPrivate& d = *grid_.d_;
    TField* field = grid_.ColumnField(index.column());
    if (field && field->DataType() == ftBoolean) {
        QStyleOptionViewItem check(option);
        const int side = grid_.style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, &grid_);
        // The box uses the style's indicator size and sits in the cell centre. For example, a
        // 13-pixel indicator in a cell centred at x = 50 starts at x = 44.
        check.rect = QRect(option.rect.center().x() - side / 2, option.rect.center().y() - side / 2, side, side);
        // The state comes through the model, so the box shows the record in this row's slot rather
        // than the active one.
        const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        check.state = (check.state & ~(QStyle::State_On | QStyle::State_Off)) | (on ? QStyle::State_On : QStyle::State_Off);
        grid_.style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, &grid_);
    }
    // The separator: a line above the row when its text differs from the row above.
    TField* separator = d.separatorField.Get();
    // The separator field must belong to the grid's current dataset, and row 0 never gets a line.
    if (separator && index.row() > 0 && &separator->DataSet() == grid_.DataSet()) {
        // Both texts are read through ReadAt, so each painted cell moves the active slot twice and
        // restores it.
        const QString here = grid_.ReadAt(index.row(), [separator] { return QVariant(separator->Text()); }).toString();
        const QString above = grid_.ReadAt(index.row() - 1, [separator] { return QVariant(separator->Text()); }).toString();
        if (DrawsSeparator(index.row(), here, above)) {
            painter->save();
            painter->setPen(QPen(d.separatorColor, 1));
            painter->drawLine(option.rect.left(), option.rect.top(), option.rect.right(), option.rect.top());
            painter->restore();
        }
    }
}

bool TGridDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
    const QModelIndex& index)
{
    TField* field = grid_.ColumnField(index.column());
    if (field && field->DataType() == ftBoolean) {
        // One click anywhere in the cell toggles it (the press already made
        // its record the current one).
        if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
            && option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint())
            && grid_.CanEditColumn(index.column()) && index.row() == grid_.d_->link.ActiveRecord())
            return model->setData(index, QVariant(), Qt::CheckStateRole);
        if (event->type() == QEvent::MouseButtonDblClick)
            return false;
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

// ---------------------------------------------------------------- indicator

void TIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Some styles leave the painter clipped to nothing after a section.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    TExtDBGrid::TPrivate& d = *grid_.d_;
    // Without an active link only the plain section is drawn.
    const TDataSet* ds = d.link.Active() ? grid_.DataSet() : nullptr;
    if (!ds)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(palette().color(QPalette::WindowText));
    painter->setBrush(palette().color(QPalette::WindowText));
    const QPoint c = rect.center();
    // Only the active slot of a non-empty dataset gets a state mark. In edit state that mark is an
    // I-beam of three lines, 8 pixels tall.
    if (logicalIndex == d.link.ActiveRecord() && !ds->IsEmpty()) {
        if (ds->State() == dsEdit) {
            painter->drawLine(c.x(), c.y() - 4, c.x(), c.y() + 4);
            painter->drawLine(c.x() - 2, c.y() - 4, c.x() + 2, c.y() - 4);
            painter->drawLine(c.x() - 2, c.y() + 4, c.x() + 2, c.y() + 4);
        } else if (ds->State() == dsInsert) {
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
        } else {
            // A right-pointing triangle, 4 pixels wide and 8 tall, around the section centre.
            const QPoint arrow[] = {{c.x() - 2, c.y() - 4}, {c.x() + 2, c.y()}, {c.x() - 2, c.y() + 4}};
            painter->drawPolygon(arrow, 3);
        }
    } else if ((d.options & dgMultiSelect) && d.RowMarked(logicalIndex)) {
        // Marked rows other than the active one show a dot of radius 2.
        painter->drawEllipse(QPoint(c.x(), c.y()), 2, 2);
    }
    painter->restore();
}

// ---------------------------------------------------------------- grid

TExtDBGrid::TExtDBGrid(QWidget* parent)
    : TExtControl<QTableView>(parent)
    , d_(std::make_unique<TPrivate>(*this))
{
    // These parts keep references to the grid and read d_ later, which already exists here because
    // the member initialiser ran first.
    d_->model = new TGridModel(*this);
    d_->delegate = new TGridDelegate(*this);
    d_->indicator = new TIndicatorHeader(*this);
    setVerticalHeader(d_->indicator);
    setModel(d_->model);
    setItemDelegate(d_->delegate);

    // The view's own bar would scroll the window's rows, which always fit;
    // the record bar takes its place in the same container.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With the policy always on, the scroll-bar area stays shown while the view's own bar in it is
    // hidden, leaving d_->bar in its place.
    verticalScrollBar()->hide();
    d_->bar = new QScrollBar(Qt::Vertical, this);
    d_->bar->setFocusPolicy(Qt::NoFocus);
    addScrollBarWidget(d_->bar, Qt::AlignTop);
    // Only user actions move the dataset; SyncView's setValue triggers no action, and it also runs
    // under a signal blocker.
    connect(d_->bar, &QScrollBar::actionTriggered, this, [this](int action) { ScrollBarAction(action); });

    setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts only from the edit key or typing, because double clicks go to OnDblClick or
    // the search verb.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Rows always fit, so the view never scrolls itself; scrolling means moving the dataset.
    setAutoScroll(false);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);

    QHeaderView* titles = horizontalHeader();
    titles->setHighlightSections(false);
    titles->setSectionsClickable(false);
    titles->setStretchLastSection(false);
    titles->setMinimumSectionSize(1);
    titles->setSectionResizeMode(QHeaderView::Interactive);
    connect(titles, &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        // Sizes set by LayOut are ignored; user drags are stored under the upper-cased field name,
        // so they survive column rebuilds.
        if (d_->layingOut || section < 0 || section >= int(d_->columns.size()))
            return;
        TGridColumn& column = d_->columns[size_t(section)];
        // The section includes the column-line pixel. For example, dragging to 81 with dgColLines
        // stores 80, and LayOut adds the pixel back.
        column.width = std::max(0, size - ((d_->options & dgColLines) ? 1 : 0));
        d_->userWidths[column.fieldName.toUpper()] = column.width;
        LayOut();
    });

    d_->indicator->setSectionResizeMode(QHeaderView::Fixed);
    d_->indicator->setMinimumSectionSize(1);
    d_->indicator->setMinimumWidth(kIndicatorWidth);
    d_->indicator->setMaximumWidth(kIndicatorWidth);
    d_->indicator->setHighlightSections(false);
    d_->indicator->setSectionsClickable(false);

    // This applies the default options to the header, grid lines and selection behaviour.
    SetOptions(kExtDBGridDefaultOptions);
    // The row height is the font height plus 4; UpdateBufferCount divides the viewport height by
    // it.
    d_->indicator->setDefaultSectionSize(fontMetrics().height() + 4);
}

TExtDBGrid::~TExtDBGrid()
{
    // Set first, so any link callbacks raised while detaching return at once.
    d_->destroying = true;
    d_->link.SetDataSource(nullptr);
    // The model reads the private part, which goes before the view's bases.
    setModel(nullptr);
}

TDataSource* TExtDBGrid::DataSource() const
{
    return d_->link.DataSource();
}

void TExtDBGrid::SetDataSource(TDataSource* source)
{
    // Setting the same source again changes nothing and keeps the editor and the marks.
    if (source == d_->link.DataSource())
        return;
    HideEditor();
    // Marks are bookmarks of the old dataset, so they are dropped.
    UnselectAll();
    d_->link.SetDataSource(source);
    // Without a change of activity the link said nothing.
    d_->model->ResetAll([this] { BuildColumns(); });
    LayOut();
    // The new link needs as many buffers as there are rows that fit.
    UpdateBufferCount();
    SyncView();
}

TDataSet* TExtDBGrid::DataSet() const
{
    return d_->link.DataSet();
}

TGridOptions TExtDBGrid::Options() const
{
    return d_->options;
}

void TExtDBGrid::SetOptions(TGridOptions options)
{
    d_->options = options;
    horizontalHeader()->setVisible(options & dgTitles);
    d_->indicator->setVisible(options & dgIndicator);
    // Either line option turns on the whole grid, because QTableView draws both directions or
    // neither.
    setShowGrid(options & (dgColLines | dgRowLines));
    setSelectionBehavior(options & dgRowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Leaving multi-select clears every mark.
    if (!(options & dgMultiSelect))
        UnselectAll();
    LayOut();
    UpdateBufferCount();
    SyncView();
    viewport()->update();
}

TGridKeyOptions TExtDBGrid::KeyOptions() const
{
    return d_->keyOptions;
}

void TExtDBGrid::SetKeyOptions(TGridKeyOptions options)
{
    d_->keyOptions = options;
}

TGridMultiSelectOptions TExtDBGrid::MultiSelectOptions() const
{
    return d_->multiSelectOptions;
}

void TExtDBGrid::SetMultiSelectOptions(TGridMultiSelectOptions options)
{
    d_->multiSelectOptions = options;
}

bool TExtDBGrid::ReadOnly() const
{
    return d_->readOnly;
}

void TExtDBGrid::SetReadOnly(bool value)
{
    if (d_->readOnly == value)
        return;
    d_->readOnly = value;
    // Turning read-only closes the editor without committing its text.
    if (value)
        HideEditor();
}

bool TExtDBGrid::VertScrollBar() const
{
    return d_->vertScrollBar;
}

void TExtDBGrid::SetVertScrollBar(bool value)
{
    if (d_->vertScrollBar == value)
        return;
    d_->vertScrollBar = value;
    // The policy shows or hides the area holding the record bar, which changes the space LayOut
    // shares out.
    setVerticalScrollBarPolicy(value ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    LayOut();
}

QStringList TExtDBGrid::Selected() const
{
    return d_->selected;
}

void TExtDBGrid::SetSelected(const QStringList& entries)
{
    if (d_->selected == entries)
        return;
    // A non-empty list replaces the dataset's visible fields as the column source, as BuildColumns
    // shows.
    d_->selected = entries;
    HideEditor();
    d_->model->ResetAll([this] { BuildColumns(); });
    LayOut();
    SyncView();
}

QColor TExtDBGrid::XSeparatorColor() const
{
    return d_->separatorColor;
}

void TExtDBGrid::SetXSeparatorColor(const QColor& color)
{
    if (d_->separatorColor == color)
        return;
    d_->separatorColor = color;
    // The colour is used only where a separator field is set, so a repaint is needed only then.
    if (d_->separatorField)
        viewport()->update();
}

TField* TExtDBGrid::XSeparatorField() const
{
    return d_->separatorField.Get();
}

void TExtDBGrid::SetXSeparatorField(TField* field)
{
    d_->separatorField.Set(field);
    viewport()->update();
}

TField* TExtDBGrid::XAdjustField() const
{
    return d_->adjustField.Get();
}

void TExtDBGrid::SetXAdjustField(TField* field)
{
    d_->adjustField.Set(field);
    LayOut();
}

bool TExtDBGrid::XTitleAlignment() const
{
    return d_->titleAlignment;
}

void TExtDBGrid::SetXTitleAlignment(bool value)
{
    if (d_->titleAlignment == value)
        return;
    d_->titleAlignment = value;
    horizontalHeader()->viewport()->update();
    LayOut();
}

QColor TExtDBGrid::XReadOnlyColor() const
{
    return d_->readOnlyColor;
}

void TExtDBGrid::SetXReadOnlyColor(const QColor& color)
{
    if (d_->readOnlyColor == color)
        return;
    d_->readOnlyColor = color;
    viewport()->update();
}

bool TExtDBGrid::XAutoAppend() const
{
    return d_->autoAppend;
}

void TExtDBGrid::SetXAutoAppend(bool value)
{
    d_->autoAppend = value;
}

QString TExtDBGrid::TipoEntidad() const
{
    return d_->tipoEntidad;
}

void TExtDBGrid::SetTipoEntidad(const QString& value)
{
    d_->tipoEntidad = value;
}

QColor TExtDBGrid::TitleColor() const
{
    return d_->titleColor;
}

void TExtDBGrid::SetTitleColor(const QColor& color)
{
    if (d_->titleColor == color)
        return;
    d_->titleColor = color;
    horizontalHeader()->viewport()->update();
}

const TProcExecuteVerb& TExtDBGrid::OnExecuteVerb() const
{
    return d_->onExecuteVerb;
}

void TExtDBGrid::SetOnExecuteVerb(TProcExecuteVerb handler)
{
    d_->onExecuteVerb = std::move(handler);
}

const TProcGetTipoElemento& TExtDBGrid::OnGetTipoElemento() const
{
    return d_->onGetTipoElemento;
}

void TExtDBGrid::SetOnGetTipoElemento(TProcGetTipoElemento handler)
{
    d_->onGetTipoElemento = std::move(handler);
}

const TEditorKeyPressEvent& TExtDBGrid::OnEditorKeyPress() const
{
    return d_->onEditorKeyPress;
}

void TExtDBGrid::SetOnEditorKeyPress(TEditorKeyPressEvent handler)
{
    d_->onEditorKeyPress = std::move(handler);
}

const TCalcCellColorsEvent& TExtDBGrid::OnCalcCellColors() const
{
    return d_->onCalcCellColors;
}

void TExtDBGrid::SetOnCalcCellColors(TCalcCellColorsEvent handler)
{
    d_->onCalcCellColors = std::move(handler);
    viewport()->update();
}

const TGridKeyDownEvent& TExtDBGrid::OnKeyDown() const
{
    return d_->onKeyDown;
}

void TExtDBGrid::SetOnKeyDown(TGridKeyDownEvent handler)
{
    d_->onKeyDown = std::move(handler);
}

const TNotifyEvent& TExtDBGrid::OnDblClick() const
{
    return d_->onDblClick;
}

void TExtDBGrid::SetOnDblClick(TNotifyEvent handler)
{
    d_->onDblClick = std::move(handler);
}

void TExtDBGrid::SetColumnEditor(const QString& fieldName, TGridEditorFactory factory)
{
    // Upper-cased as in createEditor's lookup, so the name's case does not matter; it applies from
    // the next editor opened.
    d_->editors[fieldName.toUpper()] = std::move(factory);
}

int TExtDBGrid::TotalWidth() const
{
    return d_->totalWidth;
}

void TExtDBGrid::HideEditor()
{
    // closeEditor with NoHint does not commit; the pointer is cleared even when the view had no
    // such editor open.
    if (QWidget* editor = d_->editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    d_->editor = nullptr;
}

bool TExtDBGrid::EditorVisible() const
{
    // The pointer alone is not enough, because the view must also be in its editing state.
    return d_->editor && state() == QAbstractItemView::EditingState;
}

QWidget* TExtDBGrid::Editor() const
{
    return d_->editor;
}

void TExtDBGrid::CommitEditor()
{
    // commitData passes the text through the delegate into setData, which writes only the active
    // record's field.
    if (QWidget* editor = d_->editor; editor && state() == QAbstractItemView::EditingState)
        commitData(editor);
}

void TExtDBGrid::SpreadWidth(int delta)
{
    std::vector<int> widths;
    for (const TGridColumn& column : d_->columns)
        widths.push_back(column.width);
    // The spread widths replace the natural ones, so later layouts start from them.
    widths = SpreadWidths(widths, delta);
    for (size_t i = 0; i < widths.size(); ++i)
        d_->columns[i].width = widths[i];
    LayOut();
}

void TExtDBGrid::RunVerb(TEditVerb verb)
{
    TDataSet* ds = DataSet();
    TField* field = SelectedField();
    // A verb needs an active dataset, a handler and a current column with a field; otherwise it
    // does nothing.
    if (!ds || !ds->Active() || !d_->onExecuteVerb || !field)
        return;
    QString contenido = field->AsString();
    // While the line editor is open, its unsaved text is what the handler sees.
    if (auto* line = qobject_cast<QLineEdit*>(d_->editor.data()); line && EditorVisible())
        contenido = line->text();
    TTipoElemento tipo = TENo;
    const QPointer<TExtDBGrid> self(this);
    // Handlers may destroy the grid or the field; self or fieldRef then reads as null and the grid
    // returns untouched.
    TLifeRef<TField> fieldRef(field);
    if (d_->onGetTipoElemento) {
        d_->onGetTipoElemento(this, d_->tipoEntidad, field->FieldName(), tipo);
        if (!self || !fieldRef)
            return;
    }
    const auto* form = qobject_cast<const TExtForm*>(window());
    // No dataset is passed. Touch mode comes from the owning TExtForm and the modal flag from
    // IsOnModalForm.
    d_->onExecuteVerb(this, tipo, verb, contenido, nullptr, form && form->TouchMode(), IsOnModalForm(this));
    if (!self || !fieldRef)
        return;
    // An answer equal to the stored value changes nothing, and the record never enters edit state.
    if (contenido == fieldRef->AsString())
        return;
    // The editor closes first, so its older text cannot later be committed over the answer.
    HideEditor();
    ds->Edit();
    fieldRef->SetText(contenido);
}

int TExtDBGrid::ColumnCount() const
{
    return int(d_->columns.size());
}

TField* TExtDBGrid::ColumnField(int column) const
{
    if (column < 0 || column >= int(d_->columns.size()))
        return nullptr;
    TField* field = d_->columns[size_t(column)].field.Get();
    // A field from another dataset, such as one left over after a dataset switch, reads as no
    // field for every caller.
    return field && &field->DataSet() == DataSet() ? field : nullptr;
}

QString TExtDBGrid::ColumnTitle(int column) const
{
    return column >= 0 && column < int(d_->columns.size()) ? d_->columns[size_t(column)].title : QString();
}

TField* TExtDBGrid::SelectedField() const
{
    return ColumnField(SelectedIndex());
}

int TExtDBGrid::SelectedIndex() const
{
    const QModelIndex current = currentIndex();
    // With no current cell the first column counts as selected; the result is -1 only when there
    // are no columns.
    return current.isValid() ? current.column() : (d_->columns.empty() ? -1 : 0);
}

void TExtDBGrid::SetSelectedIndex(int column)
{
    // Ignored without an active link or filled rows; the row is always the active record's slot.
    if (column < 0 || column >= ColumnCount() || !d_->link.Active() || d_->model->rowCount() == 0)
        return;
    setCurrentIndex(d_->model->index(d_->link.ActiveRecord(), column));
}

QList<TBookmark> TExtDBGrid::SelectedRows() const
{
    // In the order the records were marked.
    return QList<TBookmark>(d_->marks.begin(), d_->marks.end());
}

bool TExtDBGrid::IsSelectedRecord() const
{
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    return ds && d_->markSet.count(ds->GetBookmark()) > 0;
}

void TExtDBGrid::SelectRecord()
{
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    if (!ds)
        return;
    const TBookmark bookmark = ds->GetBookmark();
    // insert's result keeps marks free of duplicates, and an empty bookmark is never marked.
    if (!bookmark.isEmpty() && d_->markSet.insert(bookmark).second)
        d_->marks.push_back(bookmark);
    viewport()->update();
    d_->indicator->viewport()->update();
}

void TExtDBGrid::UnselectRecord()
{
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    if (!ds)
        return;
    const TBookmark bookmark = ds->GetBookmark();
    if (d_->markSet.erase(bookmark))
        d_->marks.erase(std::remove(d_->marks.begin(), d_->marks.end(), bookmark), d_->marks.end());
    viewport()->update();
    d_->indicator->viewport()->update();
}

void TExtDBGrid::UnselectAll()
{
    d_->marks.clear();
    d_->markSet.clear();
    viewport()->update();
    d_->indicator->viewport()->update();
}

QScrollBar* TExtDBGrid::RecordScrollBar() const
{
    return d_->bar;
}

int TExtDBGrid::VisibleRowCount() const
{
    // The link's buffer count, which UpdateBufferCount derives from the viewport height.
    return d_->link.BufferCount();
}

void TExtDBGrid::Loaded()
{
    TExtControl<QTableView>::Loaded();
    d_->model->ResetAll([this] { BuildColumns(); });
    LayOut();
    SyncView();
}

void TExtDBGrid::BuildColumns()
{
    d_->columns.clear();
    TDataSet* ds = DataSet();
    const QFontMetrics text(font());
    const QFontMetrics titles(horizontalHeader()->font());
    const int digit = text.horizontalAdvance(QLatin1Char('0'));
    const auto add = [&](TGridColumn column, TField* field) {
        column.field.Set(field);
        // A width the user dragged wins over the computed one.
        const auto user = d_->userWidths.find(column.fieldName.toUpper());
        column.width = user != d_->userWidths.end()
            ? user->second
            : ColumnPixelWidth(column.chars, digit, titles.horizontalAdvance(column.title));
        d_->columns.push_back(std::move(column));
    };
    // A non-empty Selected list defines the columns in its own order, including names with no
    // field in the dataset.
    if (!d_->selected.isEmpty()) {
        for (const QString& entry : d_->selected) {
            const TGridColumnEntry e = ParseColumnEntry(entry);
            TField* field = ds ? ds->FindField(e.FieldName) : nullptr;
            TGridColumn column;
            column.fieldName = e.FieldName;
            // Title precedence is the list's title, then the field's DisplayLabel, then the bare
            // name.
            column.title = !e.Title.isEmpty() ? e.Title : (field ? field->DisplayLabel() : e.FieldName);
            // Width precedence is the list's width, then the field's DisplayWidth, then 10
            // characters for a column without a field.
            column.chars = e.Width > 0 ? e.Width : (field ? field->DisplayWidth() : 10);
            column.listReadOnly = e.ReadOnly;
            add(std::move(column), field);
        }
        return;
    }
    if (!ds)
        return;
    // Without a list, every visible field becomes a column in dataset order.
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField& field = ds->Fields(i);
        if (!field.Visible())
            continue;
        TGridColumn column;
        column.fieldName = field.FieldName();
        column.title = field.DisplayLabel();
        column.chars = field.DisplayWidth();
        add(std::move(column), &field);
    }
}

void TExtDBGrid::LayOut()
{
    // resizeSection emits sectionResized, whose handler would otherwise re-enter here.
    if (d_->layingOut)
        return;
    d_->layingOut = true;
    const bool indicator = d_->options & dgIndicator;
    const bool lines = d_->options & dgColLines;
    TGridLayoutInput input;
    input.HasDataSet = DataSet() != nullptr;
    input.Indicator = indicator;
    input.IndicatorWidth = kIndicatorWidth;
    input.ColLines = lines;
    input.VertScrollBar = d_->vertScrollBar;
    input.ScrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // Column lines take one pixel of each section; the indicator is outside
    // the viewport.
    input.ClientWidth = viewport()->width() + (indicator ? kIndicatorWidth : 0);
    for (const TGridColumn& column : d_->columns) {
        TField* field = column.field.Get();
        TGridLayoutColumn c;
        c.Width = column.width;
        c.HasField = field != nullptr;
        // This marks the column that LayOutGridColumns may widen to fill the client width.
        c.IsAdjustField = field && field == d_->adjustField.Get();
        c.CalcNegativeTag = field && field->IsCalculated() && field->Tag() < 0;
        c.FieldReadOnly = field && field->ReadOnly();
        c.ListReadOnly = column.listReadOnly;
        input.Columns.push_back(c);
    }
    const TGridLayout layout = LayOutGridColumns(input);
    d_->totalWidth = layout.TotalWidth;
    for (size_t i = 0; i < d_->columns.size(); ++i) {
        // Each section is the computed width plus the line pixel, the reverse of what the
        // sectionResized handler stores.
        horizontalHeader()->resizeSection(int(i), layout.Widths[i] + (lines ? 1 : 0));
        // Only columns the layout decides on get a new tab stop; the others keep theirs.
        if (layout.TabStops[i])
            d_->columns[i].tabStop = *layout.TabStops[i];
    }
    d_->layingOut = false;
}

void TExtDBGrid::UpdateBufferCount()
{
    const int rowHeight = std::max(1, d_->indicator->defaultSectionSize());
    // For example, a 200-pixel viewport with 20-pixel rows gives 10 buffers; the count is never
    // below 1.
    const int rows = std::max(1, viewport()->height() / rowHeight);
    // The link is touched only when the count changes.
    if (rows != d_->link.BufferCount())
        Guarded([&] { d_->link.SetBufferCount(rows); });
}

void TExtDBGrid::SyncView()
{
    {
        // The blocker keeps range and value changes from reaching any bar signal.
        const QSignalBlocker block(d_->bar);
        TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
        if (!ds) {
            d_->bar->setRange(0, 0);
        } else {
            const TGridScrollBar bar
                = GridScrollBar(ds->IsSequenced(), ds->RecNo(), ds->RecordCount(), ds->Bof(), ds->Eof(), VisibleRowCount());
            d_->bar->setRange(0, bar.Maximum);
            d_->bar->setPageStep(bar.PageStep);
            d_->bar->setSingleStep(1);
            // While the thumb of an unsequenced dataset is dragged it is not snapped back, so it
            // follows the mouse.
            if (!d_->bar->isSliderDown() || ds->IsSequenced())
                d_->bar->setValue(bar.Value);
        }
    }
    if (!d_->link.Active() || d_->model->rowCount() == 0 || d_->columns.empty())
        return;
    const QModelIndex current = currentIndex();
    const int column = std::clamp(current.isValid() ? current.column() : 0, 0, ColumnCount() - 1);
    const QModelIndex target = d_->model->index(d_->link.ActiveRecord(), column);
    // Nothing is reselected when the active slot is already current and selected.
    if (target == current && selectionModel()->isSelected(target))
        return;
    // This marks the move as coming from the dataset, so currentChanged does not answer it with
    // another move.
    d_->syncing = true;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (d_->options & dgRowSelect)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(target, flags);
    d_->syncing = false;
}

void TExtDBGrid::WindowChanged(bool moved)
{
    if (moved)
        HideEditor();
    d_->model->Refresh();
    d_->indicator->viewport()->update();
    viewport()->update();
    SyncView();
}

void TExtDBGrid::MoveRecords(int distance)
{
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    if (ds && distance != 0)
        Guarded([&] { ds->MoveBy(distance); });
    // The bar and the current cell are updated even when no move happened.
    SyncView();
}

void TExtDBGrid::ScrollBarAction(int action)
{
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    if (!ds)
        return;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: MoveRecords(1); break;
    case QAbstractSlider::SliderSingleStepSub: MoveRecords(-1); break;
    // A page step moves the dataset by one window of rows.
    case QAbstractSlider::SliderPageStepAdd: MoveRecords(VisibleRowCount()); break;
    case QAbstractSlider::SliderPageStepSub: MoveRecords(-VisibleRowCount()); break;
    case QAbstractSlider::SliderToMinimum: Guarded([&] { ds->First(); }); break;
    case QAbstractSlider::SliderToMaximum: Guarded([&] { ds->Last(); }); break;
    case QAbstractSlider::SliderMove: {
        // GridScrollTarget turns the thumb position into a record number, first or last. For
        // example, target 55 from record 40 becomes MoveBy(15).
        const TGridScrollTarget target = GridScrollTarget(ds->IsSequenced(), d_->bar->sliderPosition(), d_->bar->maximum());
        if (target.Move == gsmRecord)
            MoveRecords(target.RecNo - ds->RecNo());
        else if (target.Move == gsmFirst)
            Guarded([&] { ds->First(); });
        else if (target.Move == gsmLast)
            Guarded([&] { ds->Last(); });
        break;
    }
    default: break;
    }
    // The thumb is then reset from where the dataset actually is.
    SyncView();
}

bool TExtDBGrid::CanEditColumn(int column) const
{
    TField* field = ColumnField(column);
    // Editing needs a field from this dataset, dgEditing, a grid that is not read-only, an active
    // link, a column not read-only in the list, and a modifiable field.
    return field && (d_->options & dgEditing) && !d_->readOnly && d_->link.Active()
        && !d_->columns[size_t(column)].listReadOnly && field->CanModify();
}

QVariant TExtDBGrid::ReadAt(int slot, const std::function<QVariant()>& read) const
{
    // Reading moves the link's active record, hence the const_cast; it is restored before
    // returning.
    TDataLink& link = const_cast<TGridLink&>(d_->link);
    if (!link.Active() || slot < 0 || slot >= link.RecordCount())
        return {};
    const int active = link.ActiveRecord();
    // The active slot is read directly, and its errors propagate.
    if (slot == active)
        return read();
    link.SetActiveRecord(slot);
    QVariant value;
    try {
        value = read();
    } catch (...) {
        // A failing read in another slot gives an empty value, and the active record is still
        // restored.
        value = QVariant();
    }
    link.SetActiveRecord(active);
    return value;
}

void TExtDBGrid::AutoOpenDataSet()
{
    TDataSet* ds = DataSet();
    // Only a closed dataset that is not already opening and allows AutoOpen is opened.
    if (ds && !ds->Active() && !ds->Opening() && ds->AutoOpen())
        Guarded([&] { ds->Open(); });
}

void TExtDBGrid::InsertKey()
{
    TDataSet* ds = DataSet();
    if (!d_->link.Active() || !ds || !isEnabled() || d_->readOnly || !(d_->options & dgEditing)
        || !(d_->keyOptions & dgAllowInsert))
        return;
    HideEditor();
    Guarded([&] {
        // XAutoAppend adds the record at the end instead of at the current one.
        if (d_->autoAppend)
            ds->Append();
        else
            ds->Insert();
    });
}

void TExtDBGrid::DeleteKey()
{
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    if (!ds || ds->IsEmpty())
        return;
    if (d_->readOnly || !(d_->options & dgEditing) || !ds->CanModify() || !(d_->keyOptions & dgAllowDelete))
        return;
    const QPointer<TExtDBGrid> self(this);
    // The confirmation box runs a modal loop in which the grid may be destroyed, so self is
    // checked afterwards.
    if ((d_->options & dgConfirmDelete)
        && MessageDialog(kConfirmDelete, mtConfirmation, mbOK | mbCancel, 0) == mrCancel)
        return;
    if (!self)
        return;
    HideEditor();
    Guarded([&] {
        // The bookmark is taken before Delete, so the deleted record's mark can still be dropped.
        const TBookmark bookmark = ds->GetBookmark();
        ds->Delete();
        if (d_->markSet.erase(bookmark))
            d_->marks.erase(std::remove(d_->marks.begin(), d_->marks.end(), bookmark), d_->marks.end());
    });
}

namespace {

// Walks from `from` by `step` until `to`; empty when the walk ran off the end.
std::vector<TBookmark> WalkFrom(TDataSet& ds, const TBookmark& from, const TBookmark& to, int step)
{
    std::vector<TBookmark> run;
    // Both ends are included. For example, from record 3 to record 5 with step 1 gives 3, 4, 5; a
    // MoveBy returning 0 means an end was hit first.
    ds.GotoBookmark(from);
    for (;;) {
        run.push_back(ds.GetBookmark());
        if (run.back() == to)
            return run;
        if (ds.MoveBy(step) == 0)
            return {};
    }
}

// The records from `from` to the current record `to`, both included. The way
// to walk comes from the record numbers, else from the rows on screen; a
// dataset that knows neither is walked forward, then back.
std::vector<TBookmark> RecordsBetween(TDataSet& ds, const TDataLink& link, const TBookmark& from, const TBookmark& to)
{
    int step = 0;
    if (ds.IsSequenced()) {
        const int here = ds.RecNo();
        ds.GotoBookmark(from);
        // For example, an anchor at record 8 with the current record at 3 gives step -1.
        step = ds.RecNo() <= here ? 1 : -1;
    } else {
        // Without record numbers, the anchor is looked for among the window's rows; found at or
        // above the active row, the walk goes forward.
        for (int row = 0; row < link.RecordCount() && step == 0; ++row)
            if (const TRecordBuffer* record = link.RecordAt(row); record && ds.BookmarkOf(*record) == from)
                step = row <= link.ActiveRecord() ? 1 : -1;
    }
    std::vector<TBookmark> run = WalkFrom(ds, from, to, step == 0 ? 1 : step);
    // Only when no direction was known is a failed forward walk retried backwards.
    if (run.empty() && step == 0)
        run = WalkFrom(ds, from, to, -1);
    return run;
}

} // namespace

void TExtDBGrid::MarkAfterClick(Qt::KeyboardModifiers modifiers)
{
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    if (!ds)
        return;
    const TBookmark here = ds->GetBookmark();
    if (here.isEmpty())
        return;
    // Ctrl toggles the clicked record and makes it the new anchor.
    if (modifiers & Qt::ControlModifier) {
        if (IsSelectedRecord())
            UnselectRecord();
        else
            SelectRecord();
        d_->shiftAnchor = here;
        return;
    }
    // Shift extends the marks from a still-valid anchor to the clicked record; the anchor itself
    // stays.
    if ((modifiers & Qt::ShiftModifier) && (d_->multiSelectOptions & msoShiftSelect) && !d_->shiftAnchor.isEmpty()
        && ds->BookmarkValid(d_->shiftAnchor)) {
        Guarded([&] {
            std::vector<TBookmark> run;
            // Back by the top row, so the rows stay where the user clicked.
            const TRecordBuffer* topRecord = d_->link.RecordAt(0);
            const TBookmark top = topRecord ? ds->BookmarkOf(*topRecord) : here;
            const int row = topRecord ? d_->link.ActiveRecord() : 0;
            {
                // TControlsOff hides the walk. Afterwards the old top record and active-row offset
                // are restored, so the window looks unmoved.
                const TControlsOff off(*ds);
                run = RecordsBetween(*ds, d_->link, d_->shiftAnchor, here);
                ds->GotoBookmark(top);
                ds->MoveBy(row);
            }
            // A range only adds marks; it never removes them.
            for (TBookmark& b : run)
                if (d_->markSet.insert(b).second)
                    d_->marks.push_back(std::move(b));
        });
        viewport()->update();
        return;
    }
    // A plain click with msoAutoUnselect leaves only the clicked record marked; without it, the
    // click toggles that record.
    if (d_->multiSelectOptions & msoAutoUnselect) {
        UnselectAll();
        SelectRecord();
    } else if (IsSelectedRecord()) {
        UnselectRecord();
    } else {
        SelectRecord();
    }
    d_->shiftAnchor = here;
}

QModelIndex TExtDBGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    const int columns = ColumnCount();
    // Without an active dataset or columns, the view moves as a plain table.
    if (!ds || columns == 0)
        return QTableView::moveCursor(cursorAction, modifiers);
    const QModelIndex current = currentIndex();
    int column = std::clamp(current.isValid() ? current.column() : 0, 0, columns - 1);
    bool vertical = false;
    switch (cursorAction) {
    // Vertical moves act on the dataset; the index returned is the active record's slot after the
    // move.
    case MoveUp: MoveRecords(-1); vertical = true; break;
    case MoveDown: MoveRecords(1); vertical = true; break;
    case MovePageUp: MoveRecords(-VisibleRowCount()); vertical = true; break;
    case MovePageDown: MoveRecords(VisibleRowCount()); vertical = true; break;
    case MoveHome:
        if (modifiers & Qt::ControlModifier) {
            Guarded([&] { ds->First(); });
            vertical = true;
        } else {
            column = 0;
        }
        break;
    case MoveEnd:
        if (modifiers & Qt::ControlModifier) {
            Guarded([&] { ds->Last(); });
            vertical = true;
        } else {
            column = columns - 1;
        }
        break;
    case MoveLeft: column = std::max(0, column - 1); break;
    case MoveRight: column = std::min(columns - 1, column + 1); break;
    case MoveNext:
    case MovePrevious: {
        // Tab stops at the row's last (first) column: the focus moves on
        // instead of wrapping to another record.
        const int step = cursorAction == MoveNext ? 1 : -1;
        int next = column + step;
        // Columns whose tabStop is off are skipped. For example, with columns 1 and 2 off, Tab
        // from column 0 lands on column 3.
        while (next >= 0 && next < columns && !d_->columns[size_t(next)].tabStop)
            next += step;
        if (next < 0 || next >= columns)
            return current;
        column = next;
        break;
    }
    }
    // Shift with a vertical key extends the marks from the anchor to the newly current record.
    if (vertical && (modifiers & Qt::ShiftModifier) && (d_->options & dgMultiSelect)
        && (d_->multiSelectOptions & msoShiftSelect))
        MarkAfterClick(Qt::ShiftModifier);
    if (d_->model->rowCount() == 0)
        return {};
    return d_->model->index(d_->link.ActiveRecord(), column);
}

void TExtDBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (d_->syncing || !current.isValid() || !d_->link.Active())
        return;
    // A current cell chosen by click or key moves the dataset by the slot difference. For example,
    // going from slot 2 to slot 5 is MoveBy(3).
    const int distance = current.row() - d_->link.ActiveRecord();
    if (distance != 0)
        MoveRecords(distance);
}

void TExtDBGrid::keyPressEvent(QKeyEvent* event)
{
    int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (d_->onKeyDown) {
        const QPointer<TExtDBGrid> self(this);
        d_->onKeyDown(this, key, modifiers);
        if (!self)
            return;
        // A handler consumes a key by setting it to 0.
        if (key == 0) {
            event->accept();
            return;
        }
    }
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    // Insert without Ctrl adds a record, and Ctrl+Delete deletes the current one.
    if (key == Qt::Key_Insert && !(modifiers & Qt::ControlModifier)) {
        InsertKey();
        event->accept();
        return;
    }
    if (key == Qt::Key_Delete && (modifiers & Qt::ControlModifier)) {
        DeleteKey();
        event->accept();
        return;
    }
    // Escape with no editor open cancels the pending edit or insert.
    if (key == Qt::Key_Escape && !EditorVisible() && IsEditing(ds)) {
        Guarded([&] { ds->Cancel(); });
        event->accept();
        return;
    }
    // Enter opens the editor on an editable cell instead of moving on.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !EditorVisible()) {
        if (currentIndex().isValid() && CanEditColumn(currentIndex().column()))
            edit(currentIndex());
        event->accept();
        return;
    }
    // Ctrl+Space toggles the current record's mark in multi-select mode.
    if (key == Qt::Key_Space && (modifiers & Qt::ControlModifier) && (d_->options & dgMultiSelect)) {
        if (IsSelectedRecord())
            UnselectRecord();
        else
            SelectRecord();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void TExtDBGrid::wheelEvent(QWheelEvent* event)
{
    if (!d_->link.Active()) {
        QTableView::wheelEvent(event);
        return;
    }
    // Partial wheel deltas add up, and 120 units make one step. For example, two deltas of 60 move
    // one record up.
    d_->wheelRemainder += event->angleDelta().y();
    // Division truncates toward zero, so a negative leftover is also kept for the next event.
    const int steps = d_->wheelRemainder / 120;
    d_->wheelRemainder -= steps * 120;
    if (steps != 0)
        MoveRecords(-steps);
    event->accept();
}

void TExtDBGrid::mousePressEvent(QMouseEvent* event)
{
    const QPointer<TExtDBGrid> self(this);
    // The base press makes the clicked row current, which moves the dataset, before MarkAfterClick
    // reads the current record.
    QTableView::mousePressEvent(event);
    if (!self)
        return;
    if ((d_->options & dgMultiSelect) && event->button() == Qt::LeftButton
        && indexAt(event->position().toPoint()).isValid())
        MarkAfterClick(event->modifiers());
}

void TExtDBGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // A handler replaces the default. The base double-click handling never runs, so a double click
    // never opens an editor.
    if (d_->onDblClick) {
        d_->onDblClick(this);
        return;
    }
    // Without a handler, the search verb runs only when a TipoEntidad is set.
    if (!IsBlank(d_->tipoEntidad))
        RunVerb(bvSearch);
}

void TExtDBGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    UpdateBufferCount();
    LayOut();
}

void TExtDBGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    AutoOpenDataSet();
}

void TExtDBGrid::hideEvent(QHideEvent* event)
{
    QTableView::hideEvent(event);
    // Hiding while the window closes must not open anything.
    if (!d_->destroying && window()->isVisible())
        AutoOpenDataSet();
}

void TExtDBGrid::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    TDataSet* ds = d_->link.Active() ? DataSet() : nullptr;
    QWidget* focus = QApplication::focusWidget();
    // With dgCancelOnExit, an unmodified inserted record is cancelled once focus leaves the grid;
    // moving into its own editor, a descendant, does not count.
    if ((d_->options & dgCancelOnExit) && ds && ds->State() == dsInsert && !ds->Modified()
        && !(focus && isAncestorOf(focus)))
        Guarded([&] { ds->Cancel(); });
}

void TExtDBGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // A font change alters row height and text widths, so rows, columns, widths and buffers
        // are all recomputed.
        d_->indicator->setDefaultSectionSize(fontMetrics().height() + 4);
        d_->model->ResetAll([this] { BuildColumns(); });
        LayOut();
        UpdateBufferCount();
        SyncView();
    }
}
