/*
 * Builds the script editor's extra key bindings once and matches incoming keys against such a
 * list, as single keys or two-key chords. The matcher keeps only whether a chord is begun and its
 * first key. Peek answers without changing that state. Feed stores or clears the state from Peek's
 * answer, so a chord's second key is looked up together with first_.
 */
#include "evaluator/windows/EditorKeystrokes.h"

namespace {

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

QKeyCombination Key(Qt::KeyboardModifiers modifiers, Qt::Key key)
{
    return QKeyCombination(modifiers, key);
}

QKeyCombination Key(Qt::Key key)
{
    return QKeyCombination(key);
}

// A chord bound both as "prefix, Ctrl+key" and "prefix, key".
void AddChord(std::vector<TEditorKeystroke>& list, Qt::Key prefix, Qt::Key key, int command)
{
    // Each chord has two entries so its second key works with or without Ctrl held. Both "Ctrl+O,
    // K" and "Ctrl+O, Ctrl+K" run ecStreamSelection.
    list.push_back({Key(kCtrl, prefix), Key(kCtrl, key), command});
    list.push_back({Key(kCtrl, prefix), Key(key), command});
}

bool IsModifierKey(Qt::Key key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
           key == Qt::Key_AltGr;
}

// The first single-key binding for `key`, in list order, wins at once. Otherwise the key reports a
// chord start only when some entry begins with it.
int SingleOrChordStart(QKeyCombination key, const std::vector<TEditorKeystroke>& list)
{
    bool starts = false;
    for (const TEditorKeystroke& stroke : list) {
        if (stroke.first != key)
            continue;
        if (stroke.second == QKeyCombination())
            return stroke.command;
        starts = true;
    }
    return starts ? TKeystrokeMatcher::kChordStarted : ecNone;
}

} // namespace

const std::vector<TEditorKeystroke>& ScriptEditorKeystrokes()
{
    // Built by the lambda on the first call; later calls return the same list.
    static const std::vector<TEditorKeystroke> list = [] {
        std::vector<TEditorKeystroke> l = {
            {Key(kCtrl, Qt::Key_F), {}, ecFind},
            {Key(kCtrl, Qt::Key_R), {}, ecReplace},
            {Key(Qt::Key_F3), {}, ecFindNext},
            {Key(kShift, Qt::Key_F3), {}, ecFindPrevious},
            {Key(kCtrl, Qt::Key_Delete), {}, ecDeleteWordRight},
            {Key(kAltShift, Qt::Key_Left), {}, ecColumnLeft},
            {Key(kAltShift, Qt::Key_Right), {}, ecColumnRight},
            {Key(kAltShift, Qt::Key_Up), {}, ecColumnUp},
            {Key(kAltShift, Qt::Key_Down), {}, ecColumnDown},
            {Key(kCtrlShift, Qt::Key_V), {}, ecPasteKeepingCaret},
            {Key(kCtrlShift, Qt::Key_Insert), {}, ecPasteKeepingCaret},
        };
        AddChord(l, Qt::Key_K, Qt::Key_N, ecUpperCaseSelection);
        AddChord(l, Qt::Key_K, Qt::Key_O, ecLowerCaseSelection);
        AddChord(l, Qt::Key_O, Qt::Key_K, ecStreamSelection);
        AddChord(l, Qt::Key_O, Qt::Key_O, ecAlignAtPivot);
        AddChord(l, Qt::Key_O, Qt::Key_A, ecAddAtEnd);
        AddChord(l, Qt::Key_O, Qt::Key_P, ecAddAtStart);
        AddChord(l, Qt::Key_O, Qt::Key_J, ecJoinLines);
        AddChord(l, Qt::Key_O, Qt::Key_S, ecSplitLines);
        AddChord(l, Qt::Key_O, Qt::Key_T, ecCleanLineEnds);
        return l;
    }();
    return list;
}

int TKeystrokeMatcher::Peek(QKeyCombination key, const std::vector<TEditorKeystroke>& list) const
{
    if (started_) {
        // While a chord waits, a lone modifier answers ecNone, as it is part of pressing the
        // second key.
        if (IsModifierKey(key.key()))
            return ecNone;
        for (const TEditorKeystroke& stroke : list) {
            if (stroke.first == first_ && stroke.second == key)
                return stroke.command;
        }
    }
    // A second key that completes no chord falls through here and is read as a new first key.
    return SingleOrChordStart(key, list);
}

int TKeystrokeMatcher::Feed(QKeyCombination key, const std::vector<TEditorKeystroke>& list)
{
    // Returns before Peek so a waiting chord keeps started_ and first_.
    if (started_ && IsModifierKey(key.key()))
        return ecNone;
    const int command = Peek(key, list);
    // Any answer but kChordStarted ends the wait. Ctrl+O sets started_, then K answers
    // ecStreamSelection and clears it.
    started_ = command == kChordStarted;
    if (started_)
        first_ = key;
    return command;
}
