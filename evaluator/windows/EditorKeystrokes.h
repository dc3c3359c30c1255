// The script editor's commands and the keystrokes bound to them, one or two
// keys each ("Ctrl+O, K": Ctrl+O followed by K). Commands from 1001 are the
// helper's; the others are the editor's own.
#pragma once

#include <QKeyCombination>

#include <vector>

enum TEditorCommand : int {
    ecNone = 0,
    ecSelectLeft,
    ecSelectRight,
    ecSelectUp,
    ecSelectDown,
    ecDeleteWordRight,
    ecUpperCaseSelection,
    ecLowerCaseSelection,
    ecStreamSelection,
    ecUndo,
    ecRedo,
    ecCut,
    ecCopy,
    ecPaste,
    ecDeleteSelection,
    ecSelectAll,
    ecIndentBlock,
    ecUnindentBlock,

    ecFind = 1001,
    ecReplace,
    ecFindNext,
    ecFindPrevious,
    ecColumnLeft,
    ecColumnRight,
    ecColumnUp,
    ecColumnDown,
    ecPasteKeepingCaret,
    ecAlignAtPivot,
    ecAddAtEnd,
    ecAddAtStart,
    ecJoinLines,
    ecSplitLines,
    ecCleanLineEnds,
};
static_assert(ecCleanLineEnds == 1015, "the helper's commands run from 1001 to 1015");

struct TEditorKeystroke {
    QKeyCombination first;
    QKeyCombination second; // none for a single key
    int command;
};

// The keystrokes the script editor adds to its list.
const std::vector<TEditorKeystroke>& ScriptEditorKeystrokes();

// Reads keys one at a time against a keystroke list, waiting after the
// first key of a chord for the second.
class TKeystrokeMatcher {
public:
    static constexpr int kChordStarted = -1;

    // The command bound to `key`, kChordStarted when it begins a chord, or
    // ecNone. A key that does not finish the chord begun is read afresh;
    // lone modifier keys leave a begun chord waiting.
    int Feed(QKeyCombination key, const std::vector<TEditorKeystroke>& list);
    // What Feed would answer, without reading the key.
    int Peek(QKeyCombination key, const std::vector<TEditorKeystroke>& list) const;
    bool ChordStarted() const { return started_; }
    void Reset() { started_ = false; }

private:
    QKeyCombination first_;
    bool started_ = false;
};
