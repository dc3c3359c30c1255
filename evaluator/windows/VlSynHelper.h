// The script editor's own commands (1001 to 1015): find and replace, the
// column selection steps, the paste that keeps the caret and the line
// commands, and the go-to. Its questions and messages go through the
// evaluator's user interface, so a host or a test answers them.
#pragma once

#include "framework/widgets/NotifyEvent.h"

#include <QString>

class QWidget;
class TVlSynEdit;

enum TSearchOption : unsigned {
    soBackwards = 1u << 0,
    soReplace = 1u << 1, // the next occurrence only, without confirmation
};
using TSearchOptions = unsigned;

class TVlSynHelper {
public:
    explicit TVlSynHelper(TVlSynEdit& editor);

    TVlSynEdit& Editor() const { return editor_; }

    const QString& SearchText() const { return searchText_; }
    void SetSearchText(const QString& text) { searchText_ = text; }
    const QString& ReplaceText() const { return replaceText_; }
    void SetReplaceText(const QString& text) { replaceText_ = text; }
    TSearchOptions SearchOptions() const { return searchOptions_; }
    void SetSearchOptions(TSearchOptions options) { searchOptions_ = options; }

    // When set, commands 1001 to 1004 only call them, with no sender.
    const TNotifyEvent& OnFind() const { return onFind_; }
    void SetOnFind(TNotifyEvent handler) { onFind_ = std::move(handler); }
    const TNotifyEvent& OnReplace() const { return onReplace_; }
    void SetOnReplace(TNotifyEvent handler) { onReplace_ = std::move(handler); }
    const TNotifyEvent& OnFindNext() const { return onFindNext_; }
    void SetOnFindNext(TNotifyEvent handler) { onFindNext_ = std::move(handler); }
    const TNotifyEvent& OnFindPrevious() const { return onFindPrevious_; }
    void SetOnFindPrevious(TNotifyEvent handler) { onFindPrevious_ = std::move(handler); }

    // True for the commands 1001 to 1015 it carries out; 1005 to 1008 switch
    // the editor to the column selection and come back rewritten as the
    // editor's own selection steps, unhandled, as every other command does.
    bool HandleCommand(int& command);

    // Asks "Línea, columna" and puts the caret there. EConvertError when
    // the answer holds no whole numbers, and nothing moves.
    void GoToLineAndColumn();

private:
    void Find(int command);
    // The next occurrence from the caret in the options' direction,
    // selected or replaced; false when there is none.
    bool SearchAndReplace();
    void PasteKeepingCaret();
    void LineCommand(int command);
    // The selection, or else the whole text, becomes `change` of it, in one
    // undoable step.
    template <typename Change>
    void ApplyToLines(Change change);
    void FocusEditor();

    TVlSynEdit& editor_;
    QString searchText_;
    QString replaceText_;
    TSearchOptions searchOptions_ = 0;
    TNotifyEvent onFind_;
    TNotifyEvent onReplace_;
    TNotifyEvent onFindNext_;
    TNotifyEvent onFindPrevious_;
};

// The helper of `editor`: a TVlSynEdit's own; any other editor has none.
TVlSynHelper* FindSynHelper(QWidget* editor);
