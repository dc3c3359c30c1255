/*
 * Runs editor commands before the editor itself does. HandleCommand either carries out a command
 * here (search, paste keeping the caret, line commands) or returns false so the editor runs it,
 * possibly rewritten. Search and replace show prompts through the evaluator's user interface
 * unless a handler is installed for that command. The search text, replacement and options stay in
 * the helper between calls, so Find Next and Find Previous reuse the last Find or Replace. Line
 * commands ask for their parameters, then rewrite the selection, or the whole text when nothing is
 * selected.
 */
#include "evaluator/windows/VlSynHelper.h"

#include "evaluator/core/EvalHost.h"
#include "evaluator/windows/EditStep.h"
#include "evaluator/windows/EditorPositions.h"
#include "evaluator/windows/LineCommands.h"
#include "evaluator/windows/VlSynEdit.h"
#include "framework/core/SpanishLocale.h"
#include "framework/core/TextUtils.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

bool Ask(const QString& caption, const QString& prompt, QString& answer)
{
    return EvalUserInterface().AskText(caption, prompt, answer);
}

} // namespace

TVlSynHelper::TVlSynHelper(TVlSynEdit& editor) : editor_(editor) {}

// Returns true when the command was done here. For column moves, `command` is rewritten and false
// is returned, so the editor runs the rewritten command.
bool TVlSynHelper::HandleCommand(int& command)
{
    switch (command) {
    case ecFind:
    case ecReplace:
    case ecFindNext:
    case ecFindPrevious:
        Find(command);
        return true;
    case ecColumnLeft:
    case ecColumnRight:
    case ecColumnUp:
    case ecColumnDown:
        editor_.SetSelectionMode(smColumn);
        // Maps each column move to the select command at the same distance from ecSelectLeft, so
        // ecColumnUp (ecColumnLeft + 2) becomes ecSelectLeft + 2. The selection mode was just
        // switched to smColumn, so the select command extends a column block.
        command = ecSelectLeft + (command - ecColumnLeft);
        return false;
    case ecPasteKeepingCaret:
        PasteKeepingCaret();
        return true;
    case ecAlignAtPivot:
    case ecAddAtEnd:
    case ecAddAtStart:
    case ecJoinLines:
    case ecSplitLines:
    case ecCleanLineEnds:
        LineCommand(command);
        return true;
    default:
        return false;
    }
}

void TVlSynHelper::Find(int command)
{
    // An installed handler takes over the command completely, and none of the prompts below are
    // shown.
    const TNotifyEvent& handler = command == ecFind      ? onFind_
                                  : command == ecReplace ? onReplace_
                                  : command == ecFindNext ? onFindNext_
                                                          : onFindPrevious_;
    if (handler) {
        handler(nullptr);
        return;
    }
    // With no earlier search text, Next and Previous ask for the text as Find does.
    if ((command == ecFindNext || command == ecFindPrevious) && searchText_.isEmpty())
        command = ecFind;
    if (command == ecFind || command == ecReplace) {
        const QString caption = command == ecFind ? QStringLiteral("Buscar") : QStringLiteral("Reemplazar");
        QString answer = searchText_;
        if (!Ask(caption, QStringLiteral("Texto a buscar"), answer))
            return;
        searchText_ = answer;
        // The second prompt starts filled with the search text, because `answer` is reused.
        // Cancelling that prompt keeps the new search text but does not search.
        replaceText_ = answer;
        if (command == ecFind) {
            // A new Find searches forward and clears any replace flag.
            searchOptions_ = 0;
        } else {
            if (!Ask(caption, QStringLiteral("Reemplazar con"), answer))
                return;
            replaceText_ = answer;
            searchOptions_ = soReplace;
        }
    } else if (command == ecFindNext) {
        // soReplace is kept, so after a Replace each Next or Previous replaces again.
        searchOptions_ &= ~soBackwards;
    } else {
        searchOptions_ |= soBackwards;
    }
    if (!SearchAndReplace())
        EvalUserInterface().ShowMessage(QStringLiteral("Texto '%1' no encontrado").arg(searchText_));
    FocusEditor();
}

// Searches without regard to case, forward from the selection end or backward from just before the
// selection start. A repeated search therefore moves past the current match instead of finding it
// again.
bool TVlSynHelper::SearchAndReplace()
{
    if (searchText_.isEmpty())
        return false;
    // The raw text uses one character per block break, so its indexes match cursor positions.
    const QString text = editor_.document()->toRawText();
    QTextCursor cursor = editor_.textCursor();
    const bool backwards = searchOptions_ & soBackwards;
    qsizetype found = -1;
    if (backwards) {
        // At position 0 there is nothing before the caret. lastIndexOf with -1 would search from
        // the end of the text, so it is not called.
        if (cursor.selectionStart() > 0)
            found = text.lastIndexOf(searchText_, cursor.selectionStart() - 1, Qt::CaseInsensitive);
    } else {
        found = text.indexOf(searchText_, cursor.selectionEnd(), Qt::CaseInsensitive);
    }
    if (found < 0)
        return false;
    const int start = static_cast<int>(found);
    cursor.setPosition(start);
    cursor.setPosition(start + static_cast<int>(searchText_.size()), QTextCursor::KeepAnchor);
    // In a read-only editor the match is only selected.
    if ((searchOptions_ & soReplace) && !editor_.isReadOnly()) {
        cursor.insertText(replaceText_);
        // Going backward, the caret is put at the match start, so the next backward search does
        // not find text inside the inserted replacement.
        if (backwards)
            cursor.setPosition(start);
    }
    editor_.setTextCursor(cursor);
    editor_.ensureCursorVisible();
    return true;
}

void TVlSynHelper::PasteKeepingCaret()
{
    // Nothing to paste leaves the caret where it is.
    if (!editor_.CanPaste())
        return;
    // The caret returns to the start of whatever the paste replaces: the column block's top-left
    // corner or the selection start.
    TTextPoint keep = editor_.CaretXY();
    if (editor_.SelAvail()) {
        if (editor_.SelectionMode() == smColumn) {
            keep = TTextPoint{editor_.ColumnSelection().top, editor_.ColumnSelection().left};
        } else {
            const QTextCursor cursor = editor_.textCursor();
            const QTextBlock block = editor_.document()->findBlock(cursor.selectionStart());
            keep = TTextPoint{block.blockNumber(), cursor.selectionStart() - block.position()};
        }
    }
    // One step covers the paste and the possible added line break.
    TEditStep step(editor_.document());
    editor_.ExecuteCommand(ecPaste);
    const QTextCursor cursor = editor_.textCursor();
    // When the paste leaves the caret on a non-empty last line, a line break is appended to the
    // end of the text.
    if (cursor.block() == editor_.document()->lastBlock() && !cursor.block().text().isEmpty()) {
        QTextCursor end(editor_.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("\n"));
    }
    editor_.SetCaretXY(keep);
}

void TVlSynHelper::LineCommand(int command)
{
    switch (command) {
    case ecAlignAtPivot: {
        QString pivot;
        if (!Ask(QStringLiteral("Alinear"), QStringLiteral("Pivote"), pivot) || IsBlank(pivot))
            return;
        // Cancelling the position prompt still aligns, using -1.
        QString position = QStringLiteral("-1");
        if (!Ask(QStringLiteral("Alinear"), QStringLiteral("Posición"), position))
            position = QStringLiteral("-1");
        const int occurrence = StrToInt(position);
        ApplyToLines([&](const QString& text) { return AlignAtPivot(text, pivot, occurrence); });
        return;
    }
    case ecAddAtEnd:
    case ecAddAtStart: {
        const bool atEnd = command == ecAddAtEnd;
        QString addition;
        if (!Ask(atEnd ? QStringLiteral("Añadir al final de cada línea") : QStringLiteral("Añadir al principio de cada línea"),
                 QStringLiteral("Texto"), addition) ||
            IsBlank(addition))
            return;
        ApplyToLines([&](const QString& text) { return AddToEachLine(text, addition, atEnd); });
        return;
    }
    case ecJoinLines: {
        QString separator = QStringLiteral(", ");
        if (!Ask(QStringLiteral("Juntar varias líneas en una"), QStringLiteral("Separador"), separator))
            return;
        ApplyToLines([&](const QString& text) { return JoinAllLines(text, separator); });
        return;
    }
    case ecSplitLines: {
        QString separator = QStringLiteral(", ");
        if (!Ask(QStringLiteral("Separar una línea en varias"), QStringLiteral("Separador"), separator) ||
            IsBlank(separator))
            return;
        ApplyToLines([&](const QString& text) { return SplitEachLine(text, separator); });
        return;
    }
    // ecCleanLineEnds. Choose returns a button index, and only Caracteres (0) or Texto (1) go on;
    // Cancelar or any other value stops.
    default: {
        QString what = QStringLiteral(" ");
        if (!Ask(QStringLiteral("Limpiar"), QStringLiteral("Caracteres a limpiar"), what) || what.isEmpty())
            return;
        TEvalUserInterface& ui = EvalUserInterface();
        const int unit = ui.Choose(QStringLiteral("¿Caracteres individuales o texto completo?"),
                                   {QStringLiteral("&Caracteres"), QStringLiteral("&Texto"), QStringLiteral("&Cancelar")});
        if (unit != 0 && unit != 1)
            return;
        const int side = ui.Choose(QStringLiteral("¿Lado?"), {QStringLiteral("&Ambos"), QStringLiteral("&Izquierdo"),
                                                               QStringLiteral("&Derecho"), QStringLiteral("&Cancelar")});
        if (side < 0 || side > 2)
            return;
        ApplyToLines([&](const QString& text) {
            // The side button's index is used directly as the TCleanSide value, so Izquierdo (1)
            // becomes TCleanSide(1).
            return CleanLineEnds(text, what, unit == 0 ? cuCharacters : cuText, static_cast<TCleanSide>(side));
        });
        return;
    }
    }
}

// Works on the selection, or on the whole text when nothing is selected, after converting it with
// ScriptFromEditorText. A result equal to the input leaves the document untouched.
template <typename Change>
void TVlSynHelper::ApplyToLines(Change change)
{
    if (editor_.isReadOnly())
        return;
    const bool whole = !editor_.SelAvail();
    const TTextPoint caret = editor_.CaretXY();
    const QString before = whole ? ScriptFromEditorText(editor_.document()->toRawText())
                                 : ScriptFromEditorText(editor_.SelText());
    const QString after = change(before);
    if (after == before)
        return;
    TEditStep step(editor_.document());
    if (whole)
        editor_.selectAll();
    editor_.SetSelText(after);
    if (whole)
        editor_.SetCaretXY(caret);
}

void TVlSynHelper::GoToLineAndColumn()
{
    const TTextPoint caret = editor_.CaretXY();
    QString answer = QStringLiteral("%1,%2").arg(caret.line + 1).arg(caret.column + 1);
    if (!Ask(QStringLiteral("Ir a"), QStringLiteral("Línea, columna"), answer))
        return;
    int line = 0;
    int column = 0;
    ReadLineAndColumn(answer, line, column);
    editor_.SetCaretXY(TTextPoint{line - 1, column - 1});
    FocusEditor();
}

void TVlSynHelper::FocusEditor()
{
    const QWidget* form = editor_.window();
    // Focus is set only when the editor and its window are both visible and enabled.
    if (editor_.isVisible() && editor_.isEnabled() && form->isVisible() && form->isEnabled())
        editor_.setFocus();
}

TVlSynHelper* FindSynHelper(QWidget* editor)
{
    // Returns null for any widget that is not a TVlSynEdit.
    auto* synEdit = qobject_cast<TVlSynEdit*>(editor);
    return synEdit ? &synEdit->Helper() : nullptr;
}
