/*
 * Feeds key combinations to a TKeystrokeMatcher with the script editor's keystroke table and
 * checks the answer each key gives. The first key of a chord answers kChordStarted, and the next
 * key either completes the chord into a command or is read afresh as a key of its own. ecNone
 * means the key gives no command. Peek tells what a key would give without changing whether a
 * chord is pending.
 */
#include "evaluator/windows/EditorKeystrokes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QKeyCombination Ctrl(Qt::Key key)
{
    // Most shortcuts under test hold Control, so this builds Control plus the given key.
    return QKeyCombination(Qt::ControlModifier, key);
}

// One case: keys fed in order to a single matcher and the answer expected for each; answers is
// read with the same index as keys, so the two must be equally long.
struct TFedKeys {
    const char* name;
    std::vector<QKeyCombination> keys;
    std::vector<int> answers; // one per key
};

TEST(EditorKeystrokes, ReadsSingleKeysAndChords)
{
    const int started = TKeystrokeMatcher::kChordStarted;
    // The Ctrl+K cases set the chord rules. A lone Control press in between answers ecNone and
    // keeps the chord pending. Ctrl+F, which ends no chord, drops it and gives ecFind, so the
    // following N is a plain key and gives ecNone. A second Ctrl+K starts the chord again.
    const std::vector<TFedKeys> cases = {
        {"Ctrl+F finds", {Ctrl(Qt::Key_F)}, {ecFind}},
        {"Ctrl+R replaces", {Ctrl(Qt::Key_R)}, {ecReplace}},
        {"F3 and Shift+F3", {QKeyCombination(Qt::Key_F3), QKeyCombination(Qt::ShiftModifier, Qt::Key_F3)},
         {ecFindNext, ecFindPrevious}},
        {"Ctrl+Del deletes a word", {Ctrl(Qt::Key_Delete)}, {ecDeleteWordRight}},
        {"Alt+Shift+arrows select a column",
         {QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Left),
          QKeyCombination(Qt::AltModifier | Qt::ShiftModifier, Qt::Key_Down)},
         {ecColumnLeft, ecColumnDown}},
        {"both paste keys keep the caret",
         {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_V),
          QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Insert)},
         {ecPasteKeepingCaret, ecPasteKeepingCaret}},
        {"Ctrl+O, O aligns", {Ctrl(Qt::Key_O), QKeyCombination(Qt::Key_O)}, {started, ecAlignAtPivot}},
        {"Ctrl+O, Ctrl+O aligns too", {Ctrl(Qt::Key_O), Ctrl(Qt::Key_O)}, {started, ecAlignAtPivot}},
        {"Ctrl+O, A / P / J / S / T",
         {Ctrl(Qt::Key_O), QKeyCombination(Qt::Key_A), Ctrl(Qt::Key_O), Ctrl(Qt::Key_P), Ctrl(Qt::Key_O),
          QKeyCombination(Qt::Key_J), Ctrl(Qt::Key_O), QKeyCombination(Qt::Key_S), Ctrl(Qt::Key_O), Ctrl(Qt::Key_T)},
         {started, ecAddAtEnd, started, ecAddAtStart, started, ecJoinLines, started, ecSplitLines, started,
          ecCleanLineEnds}},
        {"Ctrl+O, K and the block case chords",
         {Ctrl(Qt::Key_O), QKeyCombination(Qt::Key_K), Ctrl(Qt::Key_K), Ctrl(Qt::Key_N), Ctrl(Qt::Key_K),
          QKeyCombination(Qt::Key_O)},
         {started, ecStreamSelection, started, ecUpperCaseSelection, started, ecLowerCaseSelection}},
        {"a lone Ctrl between the keys waits",
         {Ctrl(Qt::Key_K), QKeyCombination(Qt::ControlModifier, Qt::Key_Control), QKeyCombination(Qt::Key_N)},
         {started, ecNone, ecUpperCaseSelection}},
        {"a second key that ends no chord is read afresh",
         {Ctrl(Qt::Key_K), Ctrl(Qt::Key_F), QKeyCombination(Qt::Key_N)}, {started, ecFind, ecNone}},
        {"a second key that begins a chord begins it", {Ctrl(Qt::Key_K), Ctrl(Qt::Key_K), QKeyCombination(Qt::Key_N)},
         {started, started, ecUpperCaseSelection}},
        {"plain keys are nobody's", {QKeyCombination(Qt::Key_O), QKeyCombination(Qt::Key_A)}, {ecNone, ecNone}},
    };
    for (const TFedKeys& c : cases) {
        SCOPED_TRACE(c.name);
        // A new matcher for each case, so a chord left pending at the end of one case cannot reach
        // the next.
        TKeystrokeMatcher matcher;
        for (std::size_t i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(matcher.Feed(c.keys[i], ScriptEditorKeystrokes()), c.answers[i]) << "key " << i;
    }
}

TEST(EditorKeystrokes, PeekingReadsNothing)
{
    TKeystrokeMatcher matcher;
    // Peek reports that Ctrl+O would start a chord, yet ChordStarted stays false afterwards.
    EXPECT_EQ(matcher.Peek(Ctrl(Qt::Key_O), ScriptEditorKeystrokes()), TKeystrokeMatcher::kChordStarted);
    EXPECT_FALSE(matcher.ChordStarted());
    matcher.Feed(Ctrl(Qt::Key_O), ScriptEditorKeystrokes());
    // Once Feed has started the chord, peeking at J reports ecJoinLines and the chord is still
    // pending.
    EXPECT_EQ(matcher.Peek(QKeyCombination(Qt::Key_J), ScriptEditorKeystrokes()), ecJoinLines);
    EXPECT_TRUE(matcher.ChordStarted());
}

} // namespace
