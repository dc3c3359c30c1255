// Column selection: while the mode is smColumn the editor keeps the anchor
// and the caret as (line, column) points, columns possibly beyond a line's
// end; the text cursor stands on the caret's line without a selection and
// the rectangle is drawn as extra selections. Column operations place the
// cursor themselves; any other cursor movement ends the column selection.
#include "evaluator/windows/VlSynEdit.h"

#include "evaluator/windows/EditorIndent.h"
#include "evaluator/windows/EditStep.h"
#include "evaluator/windows/EditorPositions.h"
#include "evaluator/windows/VlSynHelper.h"
#include "framework/widgets/Application.h"
#include "framework/widgets/ExtPopupMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <algorithm>
#include <cmath>

namespace {

QKeyCombination KeyOf(const QKeyEvent* event)
{
    // Only Control, Shift, Alt and Meta are kept, so other modifier bits, such as the keypad's, do
    // not stop a key from matching the keystroke table.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return QKeyCombination(modifiers, static_cast<Qt::Key>(event->key()));
}

TTextPoint PointOf(const QTextDocument& document, int position)
{
    const QTextBlock block = document.findBlock(position);
    return TTextPoint{block.blockNumber(), position - block.position()};
}

int PositionOf(const QTextDocument& document, TTextPoint point)
{
    // Both parts are clamped: the line into the document, and the column to at most the line's
    // text length (block.length() counts the block's end). Column 12 on a 5-character line gives
    // the block position + 5.
    const int line = std::clamp(point.line, 0, document.blockCount() - 1);
    const QTextBlock block = document.findBlockByNumber(line);
    return block.position() + std::clamp(point.column, 0, block.length() - 1);
}

QString LineText(const QTextDocument& document, int line)
{
    return document.findBlockByNumber(line).text();
}

// Selects `slice` of `line` in `cursor`.
void SelectSlice(QTextCursor& cursor, const QTextDocument& document, int line, TLineSlice slice)
{
    // The slice must lie inside the line's text; callers pass slices from ColumnSlice or ones
    // already checked against the line's length.
    const int start = document.findBlockByNumber(line).position() + slice.start;
    cursor.setPosition(start);
    cursor.setPosition(start + slice.length, QTextCursor::KeepAnchor);
}

// While a column operation edits or places the cursor.
class TColumnWork {
public:
    // While any instance lives, the referenced counter is nonzero and CursorMoved leaves the
    // column selection alone. Counting rather than setting a flag lets column operations nest.
    explicit TColumnWork(int& count) : count_(count) { ++count_; }
    ~TColumnWork() { --count_; }
    TColumnWork(const TColumnWork&) = delete;
    TColumnWork& operator=(const TColumnWork&) = delete;

private:
    int& count_;
};

} // namespace

struct TVlSynEdit::TPrivate {
    std::unique_ptr<TVlSynHelper> helper;
    // The key table for matcher; a matched entry's command goes to ExecuteCommand.
    std::vector<TEditorKeystroke> keystrokes;
    TKeystrokeMatcher matcher;
    TSynEditorOptions options = 0;
    int tabWidth = 8;
    QPointer<TExtPopupMenu> popupMenu;
    QPointer<QSyntaxHighlighter> highlighter;
    // Each plugin is paired with a QPointer to its owner. Once the owner is deleted, the plugin is
    // skipped but stays in the list.
    std::vector<std::pair<QPointer<QObject>, TVlSynEditPlugin*>> plugins;

    // In smColumn the selection lives in anchor and caret as (line, column) points, not in the
    // text cursor.
    TSelectionMode mode = smNormal;
    TTextPoint anchor;
    TTextPoint caret;
    int placing = 0; // a column operation is placing the cursor
    // True from an Alt+left press that starts a column selection until the button is released;
    // meanwhile mouse moves drag the caret point.
    bool columnDrag = false;
};

TVlSynEdit::TVlSynEdit(QWidget* parent) : QPlainTextEdit(parent), d_(std::make_unique<TPrivate>())
{
    d_->helper = std::make_unique<TVlSynHelper>(*this);
    d_->keystrokes = {
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_I), {}, ecIndentBlock},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_U), {}, ecUnindentBlock},
    };
    // Every cursor move, including those the base class makes, reaches CursorMoved.
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, [this] { CursorMoved(); });
}

TVlSynEdit::~TVlSynEdit() = default;

TVlSynHelper& TVlSynEdit::Helper() const
{
    return *d_->helper;
}

const std::vector<TEditorKeystroke>& TVlSynEdit::Keystrokes() const
{
    return d_->keystrokes;
}

void TVlSynEdit::AddKeystrokes(const std::vector<TEditorKeystroke>& keystrokes)
{
    for (const TEditorKeystroke& stroke : keystrokes) {
        // A keystroke whose keys are already in the table is skipped whatever its command, so the
        // first binding wins. Duplicates within `keystrokes` likewise keep the first.
        const bool held = std::any_of(d_->keystrokes.begin(), d_->keystrokes.end(), [&](const TEditorKeystroke& k) {
            return k.first == stroke.first && k.second == stroke.second;
        });
        if (!held)
            d_->keystrokes.push_back(stroke);
    }
}

void TVlSynEdit::ExecuteCommand(int command)
{
    // The helper sees each command first; only commands it does not take go to ProcessCommand,
    // which ignores the ones it does not know.
    if (!d_->helper->HandleCommand(command))
        ProcessCommand(command);
}

TSynEditorOptions TVlSynEdit::Options() const
{
    return d_->options;
}

void TVlSynEdit::SetOptions(TSynEditorOptions options)
{
    d_->options = options;
    // With eoHideShowScrollbars the bars appear only when needed; without it both bars are always
    // shown.
    const Qt::ScrollBarPolicy bars = (options & eoHideShowScrollbars) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOn;
    setHorizontalScrollBarPolicy(bars);
    setVerticalScrollBarPolicy(bars);
}

int TVlSynEdit::TabWidth() const
{
    return d_->tabWidth;
}

void TVlSynEdit::SetTabWidth(int width)
{
    // The width is at least 1. The tab stop is that many space widths in the font current at this
    // call.
    d_->tabWidth = std::max(1, width);
    setTabStopDistance(fontMetrics().horizontalAdvance(QLatin1Char(' ')) * d_->tabWidth);
}

TSelectionMode TVlSynEdit::SelectionMode() const
{
    return d_->mode;
}

void TVlSynEdit::SetSelectionMode(TSelectionMode mode)
{
    // The same mode returns at once, so the stored points are not re-read from the cursor.
    if (mode == d_->mode)
        return;
    const QTextCursor cursor = textCursor();
    // Entering column mode takes the stream selection's anchor and position as the block's
    // corners.
    if (mode == smColumn) {
        d_->anchor = PointOf(*document(), cursor.anchor());
        d_->caret = PointOf(*document(), cursor.position());
        d_->mode = smColumn;
        PlaceColumnCursor();
        return;
    }
    // Leaving column mode turns the block's corners back into a stream selection from anchor to
    // caret. PositionOf clamps columns past a line's end to that end.
    EndColumnSelection();
    QTextCursor stream(document());
    stream.setPosition(PositionOf(*document(), d_->anchor));
    stream.setPosition(PositionOf(*document(), d_->caret), QTextCursor::KeepAnchor);
    setTextCursor(stream);
}

TColumnBlock TVlSynEdit::ColumnSelection() const
{
    return ColumnBlockOf(d_->anchor, d_->caret);
}

bool TVlSynEdit::SelAvail() const
{
    if (d_->mode == smColumn)
        return !ColumnSelection().Empty();
    return textCursor().hasSelection();
}

QString TVlSynEdit::SelText() const
{
    if (d_->mode == smColumn) {
        const TColumnBlock block = ColumnSelection();
        QStringList lines;
        for (int line = block.top; line <= block.bottom; ++line)
            lines.append(LineText(*document(), line));
        return ColumnBlockText(block, lines);
    }
    // selectedText puts U+2029 between paragraphs; it is turned into "\n" for callers.
    return textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

void TVlSynEdit::SetSelText(const QString& text)
{
    const QString editorText = EditorTextFromScript(text);
    TEditStep step(document());
    if (d_->mode == smColumn) {
        const TColumnBlock block = ColumnSelection();
        const QStringList lines = editorText.split(u'\n');
        // When the text has exactly one line per block row, each row's slice is replaced by its
        // line and the caret goes after the last insert. Otherwise the block is deleted and the
        // text goes in as a stream at the block's top-left. For example, "a\nb\nc" fills a 3-row
        // block row by row, while "ab" goes in once at (top, left).
        if (lines.size() == block.bottom - block.top + 1) {
            const int end = ReplaceColumnSlices(lines);
            EndColumnSelection();
            QTextCursor cursor(document());
            cursor.setPosition(end);
            setTextCursor(cursor);
            return;
        }
        DeleteColumnBlock();
        EndColumnSelection();
        QTextCursor cursor(document());
        cursor.setPosition(PositionOf(*document(), TTextPoint{block.top, block.left}));
        setTextCursor(cursor);
    }
    // In stream mode, or after the block was removed, the text replaces the cursor's selection.
    QTextCursor cursor = textCursor();
    cursor.insertText(editorText);
    setTextCursor(cursor);
}

bool TVlSynEdit::CanPaste() const
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Pasting needs a writable editor and non-empty clipboard text; a null mimeData counts as
    // nothing to paste.
    return !isReadOnly() && data != nullptr && data->hasText() && !data->text().isEmpty();
}

int TVlSynEdit::LineCount() const
{
    // An empty document still has one block, so emptiness is checked first to report 0 lines.
    return document()->isEmpty() ? 0 : document()->blockCount();
}

TTextPoint TVlSynEdit::CaretXY() const
{
    if (d_->mode == smColumn)
        return d_->caret;
    // In column mode the stored caret is returned, and its column may lie past the line's end.
    return PointOf(*document(), textCursor().position());
}

void TVlSynEdit::SetCaretXY(TTextPoint point)
{
    QTextCursor cursor = textCursor();
    // PositionOf clamps the point to a real position. Because this is an ordinary cursor move, it
    // also ends any column selection.
    cursor.setPosition(PositionOf(*document(), point));
    setTextCursor(cursor);
    ensureCursorVisible();
}

QString TVlSynEdit::ScriptText() const
{
    return ScriptFromEditorText(document()->toRawText());
}

void TVlSynEdit::SetScriptText(const QString& script)
{
    setPlainText(EditorTextFromScript(script));
}

void TVlSynEdit::SelectScriptRange(const QString& script, int start, int end)
{
    QTextCursor cursor(document());
    // characterCount includes the document's final paragraph separator, so `last` is the highest
    // valid cursor position; offsets past the end are clipped to it.
    const int last = document()->characterCount() - 1;
    cursor.setPosition(std::min(EditorPositionOfScriptOffset(script, start), last));
    cursor.setPosition(std::min(EditorPositionOfScriptOffset(script, end), last), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

QSyntaxHighlighter* TVlSynEdit::Highlighter() const
{
    return d_->highlighter;
}

void TVlSynEdit::SetHighlighter(QSyntaxHighlighter* highlighter)
{
    if (highlighter == d_->highlighter)
        return;
    // The old highlighter is detached before the new one attaches, so only one colours the
    // document. The editor holds a QPointer and deletes neither.
    if (d_->highlighter)
        d_->highlighter->setDocument(nullptr);
    d_->highlighter = highlighter;
    if (highlighter)
        highlighter->setDocument(document());
}

TExtPopupMenu* TVlSynEdit::PopupMenu() const
{
    return d_->popupMenu;
}

void TVlSynEdit::SetPopupMenu(TExtPopupMenu* menu)
{
    // Held as a QPointer, so once the menu is deleted, contextMenuEvent falls back to the base
    // class's menu.
    d_->popupMenu = menu;
}

void TVlSynEdit::AddPlugin(QObject* owner, TVlSynEditPlugin* plugin)
{
    d_->plugins.emplace_back(owner, plugin);
}

bool TVlSynEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys of the list are the editor's, whatever the window binds.
        auto* key = static_cast<QKeyEvent*>(event);
        // ShortcutOverride is accepted for any key the table would match or that continues a
        // started chord. That stops window shortcuts from taking the key before keyPressEvent sees
        // it.
        if (d_->matcher.ChordStarted() || d_->matcher.Peek(KeyOf(key), d_->keystrokes) != ecNone) {
            key->accept();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Losing focus drops any partly entered key sequence.
        d_->matcher.Reset();
    }
    return QPlainTextEdit::event(event);
}

void TVlSynEdit::keyPressEvent(QKeyEvent* event)
{
    // Plugins see the key first, in the order added, and the first that returns true consumes it.
    // Plugins whose owner is gone are skipped.
    for (const auto& [owner, plugin] : d_->plugins) {
        if (owner && plugin->KeyPressing(event))
            return;
    }
    const int command = d_->matcher.Feed(KeyOf(event), d_->keystrokes);
    if (command != ecNone) {
        event->accept();
        // kChordStarted consumes the key without running any command.
        if (command != TKeystrokeMatcher::kChordStarted)
            Guarded([&] { ExecuteCommand(command); });
        return;
    }
    // In column mode ColumnKey handles editing keys before OptionKey handles tabs, smart backspace
    // and Enter. Only keys neither handles reach the base class, and only those are passed to the
    // plugins' KeyPressed afterwards.
    if ((d_->mode == smColumn && ColumnKey(event)) || OptionKey(event)) {
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    for (const auto& [owner, plugin] : d_->plugins) {
        if (owner)
            plugin->KeyPressed(event);
    }
}

void TVlSynEdit::mousePressEvent(QMouseEvent* event)
{
    // Alt+left press starts a column selection only when eoAltSetsColumnMode is set. Both corners
    // start at the clicked point, whose column may lie past the line's end.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::AltModifier) &&
        (d_->options & eoAltSetsColumnMode)) {
        // The base handler is skipped here, so focus is taken explicitly.
        setFocus(Qt::MouseFocusReason);
        d_->mode = smColumn;
        d_->anchor = d_->caret = PointAt(event->position().toPoint());
        d_->columnDrag = true;
        PlaceColumnCursor();
        event->accept();
        return;
    }
    QPlainTextEdit::mousePressEvent(event);
}

void TVlSynEdit::mouseMoveEvent(QMouseEvent* event)
{
    // While dragging, columnDrag keeps CursorMoved from ending the selection as the caret point
    // follows the mouse.
    if (d_->columnDrag) {
        d_->caret = PointAt(event->position().toPoint());
        PlaceColumnCursor();
        event->accept();
        return;
    }
    QPlainTextEdit::mouseMoveEvent(event);
}

void TVlSynEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (d_->columnDrag) {
        // Release only ends the drag; the column selection stays.
        d_->columnDrag = false;
        event->accept();
        return;
    }
    QPlainTextEdit::mouseReleaseEvent(event);
}

void TVlSynEdit::contextMenuEvent(QContextMenuEvent* event)
{
    if (!d_->popupMenu) {
        QPlainTextEdit::contextMenuEvent(event);
        return;
    }
    // The menu is popped up for this editor, which is how the shared menu module finds its editor
    // later.
    d_->popupMenu->Popup(this, event->globalPos());
}

void TVlSynEdit::ProcessCommand(int command)
{
    const bool column = d_->mode == smColumn;
    const bool editable = !isReadOnly();
    switch (command) {
    case ecSelectLeft:
    case ecSelectRight:
    case ecSelectUp:
    case ecSelectDown:
        MoveSelectionEnd(command);
        break;
    case ecDeleteWordRight:
        if (!editable)
            break;
        // With a non-empty column block the block is deleted. Otherwise the editor returns to
        // stream mode and, without a selection, deletes forward to the start of the next word.
        if (column && SelAvail()) {
            TEditStep step(document());
            DeleteColumnBlock();
        } else {
            SetSelectionMode(smNormal);
            QTextCursor cursor = textCursor();
            if (!cursor.hasSelection())
                cursor.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            setTextCursor(cursor);
        }
        break;
    case ecUpperCaseSelection:
    case ecLowerCaseSelection:
        if (editable && SelAvail())
            ChangeCase(command == ecUpperCaseSelection);
        break;
    case ecStreamSelection:
        SetSelectionMode(smNormal);
        break;
    case ecUndo:
        // Undo and redo leave column mode first, turning the block into a stream selection.
        SetSelectionMode(smNormal);
        undo();
        break;
    case ecRedo:
        SetSelectionMode(smNormal);
        redo();
        break;
    case ecCopy:
        if (SelAvail())
            QApplication::clipboard()->setText(SelText());
        break;
    case ecCut:
        if (!editable || !SelAvail())
            break;
        QApplication::clipboard()->setText(SelText());
        // Cut is a copy followed by the same delete as ecDeleteSelection; both checks have already
        // passed.
        ProcessCommand(ecDeleteSelection);
        break;
    case ecPaste:
        if (CanPaste()) {
            // `step` spans the whole paste, whether it goes into a column block or a stream.
            TEditStep step(document());
            SetSelText(QApplication::clipboard()->text());
        }
        break;
    case ecDeleteSelection:
        if (!editable || !SelAvail())
            break;
        if (column) {
            TEditStep step(document());
            DeleteColumnBlock();
        } else {
            // textCursor returns a copy, but the copy edits the same document, and the widget's
            // cursor moves with the change.
            textCursor().removeSelectedText();
        }
        break;
    case ecSelectAll:
        SetSelectionMode(smNormal);
        selectAll();
        break;
    case ecIndentBlock:
    case ecUnindentBlock:
        if (editable)
            IndentLines(command == ecIndentBlock);
        break;
    default:
        break;
    }
}

void TVlSynEdit::MoveSelectionEnd(int command)
{
    if (d_->mode == smColumn) {
        TTextPoint& caret = d_->caret;
        switch (command) {
        // Only the caret corner moves; the anchor stays. The column is floored at 0 but may grow
        // past a line's end, and the line stays within the document. The default case is
        // ecSelectDown.
        case ecSelectLeft: caret.column = std::max(0, caret.column - 1); break;
        case ecSelectRight: ++caret.column; break;
        case ecSelectUp: caret.line = std::max(0, caret.line - 1); break;
        default: caret.line = std::min(document()->blockCount() - 1, caret.line + 1); break;
        }
        PlaceColumnCursor();
        return;
    }
    QTextCursor cursor = textCursor();
    const QTextCursor::MoveOperation move = command == ecSelectLeft    ? QTextCursor::Left
                                            : command == ecSelectRight ? QTextCursor::Right
                                            : command == ecSelectUp    ? QTextCursor::Up
                                                                       : QTextCursor::Down;
    // In stream mode the cursor extends its selection by one step in the chosen direction.
    cursor.movePosition(move, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

bool TVlSynEdit::ColumnKey(QKeyEvent* event)
{
    const QKeyCombination key = KeyOf(event);
    // Copy, cut and paste are recognized by the platform's standard key sequences, so they act on
    // the column block.
    if (event->matches(QKeySequence::Copy)) {
        ProcessCommand(ecCopy);
        return true;
    }
    if (event->matches(QKeySequence::Cut)) {
        ProcessCommand(ecCut);
        return true;
    }
    if (event->matches(QKeySequence::Paste)) {
        ProcessCommand(ecPaste);
        return true;
    }
    // Shift+arrow reshapes the block, even in a read-only editor.
    if (key.keyboardModifiers() == Qt::ShiftModifier) {
        switch (key.key()) {
        case Qt::Key_Left: MoveSelectionEnd(ecSelectLeft); return true;
        case Qt::Key_Right: MoveSelectionEnd(ecSelectRight); return true;
        case Qt::Key_Up: MoveSelectionEnd(ecSelectUp); return true;
        case Qt::Key_Down: MoveSelectionEnd(ecSelectDown); return true;
        default: break;
        }
    }
    // The editing keys below are refused in a read-only editor and left to the base class.
    if (isReadOnly())
        return false;
    if (key.keyboardModifiers() == Qt::NoModifier &&
        (key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Delete)) {
        TEditStep step(document());
        // Backspace or Delete removes the block when it has width; with a zero-width block they
        // remove one column beside it on every row.
        if (SelAvail())
            DeleteColumnBlock();
        else
            DeleteBesideColumn(key.key() == Qt::Key_Backspace);
        return true;
    }
    const QString text = event->text();
    // Printable text without Ctrl or Alt is typed on every row of the block; Shift is allowed, so
    // capitals are typed too.
    if (!text.isEmpty() && text[0].isPrint() && !(key.keyboardModifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        TEditStep step(document());
        TypeInColumn(text);
        return true;
    }
    return false;
}

bool TVlSynEdit::OptionKey(QKeyEvent* event)
{
    if (isReadOnly())
        return false;
    const QKeyCombination key = KeyOf(event);
    const bool plain = key.keyboardModifiers() == Qt::NoModifier;
    QTextCursor cursor = textCursor();
    // A selection spans lines when its text holds U+2029.
    const bool severalLines = cursor.selectedText().contains(QChar::ParagraphSeparator);
    switch (key.key()) {
    case Qt::Key_Tab:
        if (!plain)
            return false;
        // With eoTabIndent, Tab on a selection that spans lines indents those lines. Otherwise,
        // with eoTabsToSpaces, spaces up to the next tab stop, counted from the selection start,
        // replace any selection.
        if ((d_->options & eoTabIndent) && severalLines) {
            IndentLines(true);
            return true;
        }
        if (d_->options & eoTabsToSpaces) {
            const int column = cursor.selectionStart() - cursor.block().position();
            cursor.insertText(QString(SpacesToNextTabStop(column, d_->tabWidth), u' '));
            setTextCursor(cursor);
            return true;
        }
        return false;
    case Qt::Key_Backtab:
        // Shift+Tab unindents only with eoTabIndent, with or without a selection.
        if (!(d_->options & eoTabIndent))
            return false;
        IndentLines(false);
        return true;
    case Qt::Key_Backspace: {
        if (!plain || !(d_->options & eoSmartTabDelete) || cursor.hasSelection())
            return false;
        const int column = cursor.positionInBlock();
        const QString before = cursor.block().text().left(column);
        // Smart delete acts only with no selection and the caret in leading blanks at column 2 or
        // more. It removes back to the column that SmartBackspaceColumn picks from all the lines
        // above.
        if (column < 2 || IndentationOf(before) != column)
            return false;
        QStringList above;
        for (QTextBlock block = cursor.block().previous(); block.isValid(); block = block.previous())
            above.prepend(block.text());
        const int target = SmartBackspaceColumn(above, column);
        cursor.setPosition(cursor.block().position() + target, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        setTextCursor(cursor);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (!plain && key.keyboardModifiers() != Qt::KeypadModifier)
            return false;
        TEditStep step(document());
        // Enter removes the selection first. With eoTrimTrailingSpaces it also removes the spaces
        // just before the caret, then inserts a newline with the line's leading blanks, all within
        // one step. For example, "  if x  " with the caret at the end becomes "  if x" and a new
        // line starting with two spaces.
        cursor.removeSelectedText();
        const QString line = cursor.block().text();
        int left = cursor.positionInBlock();
        if (d_->options & eoTrimTrailingSpaces) {
            int trimmed = left;
            while (trimmed > 0 && line[trimmed - 1] == u' ')
                --trimmed;
            cursor.setPosition(cursor.block().position() + trimmed, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            left = trimmed;
        }
        // The new line starts where the text of the one left starts.
        int indent = 0;
        // Leading blanks are counted only up to the caret, so Enter inside the indentation copies
        // just the blanks before the caret.
        while (indent < left && (line[indent] == u' ' || line[indent] == u'\t'))
            ++indent;
        cursor.insertText(u'\n' + line.left(indent));
        setTextCursor(cursor);
        return true;
    }
    default:
        return false;
    }
}

void TVlSynEdit::CursorMoved()
{
    // Any cursor move not made by a column operation or a column drag ends column mode. The
    // operations raise `placing` around their own moves.
    if (d_->placing == 0 && d_->mode == smColumn && !d_->columnDrag)
        EndColumnSelection();
}

void TVlSynEdit::EndColumnSelection()
{
    d_->mode = smNormal;
    // Clearing the extra selections removes the drawn block.
    setExtraSelections({});
}

void TVlSynEdit::PlaceColumnCursor()
{
    {
        // The move is wrapped in TColumnWork, so CursorMoved does not end the selection being
        // placed. The inner scope ends the counter before the block is drawn.
        TColumnWork work(d_->placing);
        QTextCursor cursor(document());
        cursor.setPosition(PositionOf(*document(), d_->caret));
        setTextCursor(cursor);
    }
    const TColumnBlock block = ColumnSelection();
    QList<QTextEdit::ExtraSelection> selections;
    for (int line = block.top; line <= block.bottom; ++line) {
        const TLineSlice slice = ColumnSlice(block, static_cast<int>(LineText(*document(), line).size()));
        // Rows where ColumnSlice gives no characters, such as lines ending left of the block, get
        // no highlight, so short lines show a gap.
        if (slice.length == 0)
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(document());
        SelectSlice(selection.cursor, *document(), line, slice);
        // The block is drawn in the palette's selection colours, the same as a normal selection.
        selection.format.setBackground(palette().highlight());
        selection.format.setForeground(palette().highlightedText());
        selections.append(selection);
    }
    setExtraSelections(selections);
    ensureCursorVisible();
}

int TVlSynEdit::ReplaceColumnSlices(const QStringList& lines)
{
    // Row i of the block gets lines[i], from block.top down; the returned position is just after
    // the last insert.
    TColumnWork work(d_->placing);
    const TColumnBlock block = ColumnSelection();
    QTextCursor cursor(document());
    for (int i = 0; i < lines.size(); ++i) {
        const int line = block.top + i;
        const int length = static_cast<int>(LineText(*document(), line).size());
        SelectSlice(cursor, *document(), line, ColumnSlice(block, length));
        // Text for a column beyond a short line starts at that column.
        if (!lines[i].isEmpty() && length < block.left)
            cursor.insertText(QString(block.left - length, u' '));
        cursor.insertText(lines[i]);
    }
    return cursor.position();
}

void TVlSynEdit::DeleteColumnBlock()
{
    TColumnWork work(d_->placing);
    const TColumnBlock block = ColumnSelection();
    // Deleting replaces every row's slice with an empty string. Both corners then move to the left
    // edge, leaving a zero-width block on the same rows.
    ReplaceColumnSlices(QStringList(block.bottom - block.top + 1, QString()));
    d_->anchor.column = d_->caret.column = block.left;
    PlaceColumnCursor();
}

void TVlSynEdit::DeleteBesideColumn(bool before)
{
    TColumnWork work(d_->placing);
    const TColumnBlock block = ColumnSelection();
    // Backspace removes the column left of the block and Delete removes the block's left column.
    // At column 0 Backspace does nothing, and rows too short to hold that column are skipped.
    const int column = before ? block.left - 1 : block.left;
    if (column < 0)
        return;
    QTextCursor cursor(document());
    for (int line = block.top; line <= block.bottom; ++line) {
        if (LineText(*document(), line).size() <= column)
            continue;
        SelectSlice(cursor, *document(), line, TLineSlice{column, 1});
        cursor.removeSelectedText();
    }
    d_->anchor.column = d_->caret.column = column;
    PlaceColumnCursor();
}

void TVlSynEdit::TypeInColumn(const QString& text)
{
    TColumnWork work(d_->placing);
    const TColumnBlock block = ColumnSelection();
    QTextCursor cursor(document());
    for (int line = block.top; line <= block.bottom; ++line) {
        const int length = static_cast<int>(LineText(*document(), line).size());
        // Rows that end before the block's left edge are skipped, not padded with spaces.
        if (length < block.left)
            continue;
        SelectSlice(cursor, *document(), line, ColumnSlice(block, length));
        cursor.insertText(text);
    }
    // Both corners move just past the typed text, so further typing continues on every row. Typing
    // "ab" into a block with left edge 4 leaves a zero-width block at column 6.
    d_->anchor.column = d_->caret.column = block.left + static_cast<int>(text.size());
    PlaceColumnCursor();
}

void TVlSynEdit::ChangeCase(bool upper)
{
    TEditStep step(document());
    if (d_->mode == smColumn) {
        TColumnWork work(d_->placing);
        // In column mode the selected text is split back into rows and written over the same
        // slices.
        QStringList lines = SelText().split(u'\n');
        for (QString& line : lines)
            line = upper ? line.toUpper() : line.toLower();
        ReplaceColumnSlices(lines);
        PlaceColumnCursor();
        return;
    }
    QTextCursor cursor = textCursor();
    // The selection is rebuilt from the old anchor and position, so it keeps its direction over
    // the replaced text.
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    const QString text = cursor.selectedText();
    cursor.insertText(upper ? text.toUpper() : text.toLower());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

void TVlSynEdit::IndentLines(bool indent)
{
    int first = 0;
    int last = 0;
    if (d_->mode == smColumn) {
        // In column mode the block's rows are the lines to indent.
        first = ColumnSelection().top;
        last = ColumnSelection().bottom;
    } else {
        const QTextCursor cursor = textCursor();
        first = document()->findBlock(cursor.selectionStart()).blockNumber();
        const QTextBlock end = document()->findBlock(cursor.selectionEnd());
        // A selection that ends where a line starts does not take that line.
        last = end.blockNumber() - (cursor.hasSelection() && cursor.selectionEnd() == end.position() &&
                                            end.blockNumber() > first ? 1 : 0);
    }
    TEditStep step(document());
    QTextCursor cursor(document());
    for (int line = first; line <= last; ++line) {
        const QTextBlock block = document()->findBlockByNumber(line);
        cursor.setPosition(block.position());
        if (indent) {
            // Indenting inserts tabWidth spaces, not a tab, at the start of every line in the
            // range, empty lines included.
            cursor.insertText(QString(d_->tabWidth, u' '));
            continue;
        }
        const QString text = block.text();
        // Unindenting removes one leading tab, or else at most tabWidth characters of leading
        // indentation. With width 4, an IndentationOf of 6 removes 4 and one of 2 removes 2.
        const int blanks = text.startsWith(u'\t') ? 1 : std::min(IndentationOf(text), d_->tabWidth);
        cursor.setPosition(block.position() + blanks, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    // Afterwards column mode ends and lines first to last are selected in full, up to the end of
    // the last line's text.
    EndColumnSelection();
    QTextCursor lines(document());
    lines.setPosition(document()->findBlockByNumber(first).position());
    const QTextBlock lastBlock = document()->findBlockByNumber(last);
    lines.setPosition(lastBlock.position() + lastBlock.length() - 1, QTextCursor::KeepAnchor);
    setTextCursor(lines);
}

TTextPoint TVlSynEdit::PointAt(QPoint position) const
{
    const QTextCursor cursor = cursorForPosition(position);
    const QTextBlock block = cursor.block();
    TTextPoint point{block.blockNumber(), cursor.positionInBlock()};
    QTextCursor end(block);
    end.movePosition(QTextCursor::EndOfBlock);
    // x of the caret at the line's end, used to tell whether the click lies past the text.
    const int endX = cursorRect(end).left();
    // Beyond the line's end the columns go on in blank widths.
    if (position.x() > endX) {
        const int blank = std::max(1, fontMetrics().horizontalAdvance(QLatin1Char(' ')));
        // For example, with blanks 8 pixels wide, a 10-character line ending at x 100 and a click
        // at x 125, the column is 10 + round(25 / 8) = 13.
        point.column = static_cast<int>(block.text().size()) +
                       static_cast<int>(std::lround(double(position.x() - endX) / blank));
    }
    return point;
}
