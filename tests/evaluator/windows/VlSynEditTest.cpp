/*
 * Exercises TVlSynEdit and its helper through real key events. It covers find and replace with F3
 * repeats, the Ctrl+O line commands, going to a line and column, the Ctrl+Shift+V paste, column
 * selection, case and indent keys, CRLF conversion for the evaluator, and a second
 * PrepareScriptEditor adding nothing. No dialog is shown: TScriptedAnswers answers each question
 * in turn and records both the questions, as "caption: prompt [initial]", and the messages. Tests
 * therefore check what was asked and that every answer was used. Most tests then undo once to show
 * that a command is a single undo step.
 */
#include "tests/evaluator/windows/EditorTestSupport.h"

#include "evaluator/windows/EvalParamsCompletionProposal.h"
#include "evaluator/windows/ScriptAutoComplete.h"
#include "evaluator/windows/ScriptCompletion.h"
#include "evaluator/windows/ScriptHighlighter.h"
#include "evaluator/windows/VlDataModuleSynEdit.h"
#include "evaluator/windows/VlSynHelper.h"
#include "framework/core/Exceptions.h"

#include <QClipboard>
#include <QSyntaxHighlighter>

#include <gtest/gtest.h>

namespace {

// Sends one press and release of the key to the widget, which must have the key handling installed
// by PrepareEditor.
void Press(QWidget& widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(&widget, key, modifiers);
}

void Ctrl(QWidget& widget, Qt::Key key)
{
    Press(widget, key, Qt::ControlModifier);
}

QString Text(const TVlSynEdit& editor)
{
    return editor.toPlainText();
}

TEST(VlSynEditFind, FindsForwardsAndBackwardsWithF3)
{
    TScriptedAnswers ui({QStringLiteral("ab")});
    TVlSynEdit editor;
    PrepareEditor(editor);
    // Offsets: "Ab" at 1, "ab" at 4 and, past the line break, at 7.
    SetTextAndSelection(editor, QStringLiteral("xAb ab\nab"), 0, 0);
    Ctrl(editor, Qt::Key_F);
    EXPECT_EQ(ui.Questions(), QStringList{QStringLiteral("Buscar: Texto a buscar []")});
    // Ctrl+F asks once. The match starts at 1 on "Ab", so case is ignored.
    EXPECT_EQ(editor.textCursor().selectionStart(), 1) << "not case-sensitive";
    Press(editor, Qt::Key_F3);
    EXPECT_EQ(editor.textCursor().selectionStart(), 4);
    Press(editor, Qt::Key_F3);
    EXPECT_EQ(editor.textCursor().selectionStart(), 7);
    // Shift+F3 searches backwards from the current match, from 7 back to 4.
    Press(editor, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(editor.textCursor().selectionStart(), 4);
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("ab"));
    EXPECT_TRUE(ui.Messages().isEmpty());
    // The first of these presses finds "Ab" at 1; the second finds nothing and reports it.
    Press(editor, Qt::Key_F3, Qt::ShiftModifier);
    Press(editor, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(ui.Messages(), QStringList{QStringLiteral("Texto 'ab' no encontrado")});
    EXPECT_EQ(editor.Helper().SearchText(), QStringLiteral("ab")) << "kept for another try";
    // Repeats reuse the stored text; only Ctrl+F asked.
    EXPECT_EQ(ui.Questions().size(), 1);
}

TEST(VlSynEditFind, FindAgainWithNothingSearchedAsksAsFindDoes)
{
    TScriptedAnswers ui({QStringLiteral("zz")});
    TVlSynEdit editor;
    PrepareEditor(editor);
    editor.setPlainText(QStringLiteral("abc"));
    // F3 with nothing stored asks the same question Ctrl+F would. Since "zz" is missing, only the
    // message follows.
    Press(editor, Qt::Key_F3);
    EXPECT_EQ(ui.Questions(), QStringList{QStringLiteral("Buscar: Texto a buscar []")});
    EXPECT_EQ(ui.Messages(), QStringList{QStringLiteral("Texto 'zz' no encontrado")});
    // A plain search leaves no soReplace flag, so a later F3 would search rather than replace.
    EXPECT_EQ(editor.Helper().SearchOptions(), 0u);
}

TEST(VlSynEditFind, ReplacesTheNextOccurrenceOnlyAndF3GoesOnReplacing)
{
    TScriptedAnswers ui({QStringLiteral("uno"), QStringLiteral("1")});
    TVlSynEdit editor;
    PrepareEditor(editor);
    SetTextAndSelection(editor, QStringLiteral("uno dos uno tres UNO"), 0, 0);
    Ctrl(editor, Qt::Key_R);
    // The replacement box starts with the searched text, "uno".
    EXPECT_EQ(ui.Questions(), (QStringList{QStringLiteral("Reemplazar: Texto a buscar []"),
                                           QStringLiteral("Reemplazar: Reemplazar con [uno]")}));
    // Only the first "uno" is replaced. soReplace is then kept, so F3 replaces the next one.
    EXPECT_EQ(Text(editor), QStringLiteral("1 dos uno tres UNO"));
    EXPECT_EQ(editor.Helper().SearchOptions(), unsigned(soReplace));
    Press(editor, Qt::Key_F3);
    // The capitalised "UNO" at the end is still untouched after this F3.
    EXPECT_EQ(Text(editor), QStringLiteral("1 dos 1 tres UNO"));
    editor.undo();
    // Undo takes back only the second replacement.
    EXPECT_EQ(Text(editor), QStringLiteral("1 dos uno tres UNO")) << "one undo step per replacement";
}

TEST(VlSynEditFind, AHandlerTakesTheCommandOver)
{
    TScriptedAnswers ui;
    TVlSynEdit editor;
    PrepareEditor(editor);
    QStringList calls;
    // With a handler set, the key runs it instead of the built-in search and no question is asked.
    // The key press passes a null sender.
    editor.Helper().SetOnFind([&](QObject* sender) { calls << (sender ? "sender" : "find"); });
    editor.Helper().SetOnFindPrevious([&](QObject*) { calls << "previous"; });
    Ctrl(editor, Qt::Key_F);
    Press(editor, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(calls, (QStringList{"find", "previous"}));
    EXPECT_TRUE(ui.Questions().isEmpty());
}

TEST(VlSynEditFind, CommandsOutsideTheHelpersAreLeftToTheEditor)
{
    TVlSynEdit editor;
    // ecSelectLeft, ecPaste and the raw numbers 1000 and 1016 are not the helper's: it returns
    // false and leaves the command as it was.
    for (int command : {int(ecSelectLeft), int(ecPaste), 1000, 1016}) {
        int asked = command;
        EXPECT_FALSE(editor.Helper().HandleCommand(asked)) << command;
        EXPECT_EQ(asked, command);
    }
    // ecColumnUp is rewritten into ecSelectUp, and column mode is switched on. The helper still
    // returns false, so the editor then carries out the select-up itself.
    int column = ecColumnUp;
    EXPECT_FALSE(editor.Helper().HandleCommand(column));
    EXPECT_EQ(column, int(ecSelectUp));
    EXPECT_EQ(editor.SelectionMode(), smColumn);
    EXPECT_EQ(FindSynHelper(&editor), &editor.Helper());
    QPlainTextEdit plain;
    // Only a TVlSynEdit has a helper to find.
    EXPECT_EQ(FindSynHelper(&plain), nullptr);
}

struct TLineCommandCase {
    const char* name;
    std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
    QStringList answers;
    QString text;
    // Offsets into text, as anchor and position.
    int selectFrom, selectTo; // equal: no selection
    QString expected;
};

TEST(VlSynEditLineCommands, RunFromTheirChordsAsOneUndoStep)
{
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    // After Ctrl+O, a second chord picks the command, and the answers are given in the order
    // asked. For alignment, lines are padded before '=' so it reaches one column. Case 1: "abc="
    // has it at column 3, so "a =" gains one blank. Case 2: a cancelled position leaves -1, and
    // "xy=" is padded to column 3, where the last '=' of "a=b=c" stands. A join over "a\nb\n"
    // joins a and b and keeps the break before c.
    const std::vector<TLineCommandCase> cases = {
        {"align the whole text at the first =", {{Qt::Key_O, ctrl}, {Qt::Key_O, none}}, {"=", "1"},
         "a = 1\nabc= 2\nx", 0, 0, "a  = 1\nabc= 2\nx"},
        {"align with Ctrl+O twice, a cancelled position is -1", {{Qt::Key_O, ctrl}, {Qt::Key_O, ctrl}}, {"="},
         "a=b=c\nxy=w", 0, 0, "a=b=c\nxy =w"},
        {"add at the end of the selected lines", {{Qt::Key_O, ctrl}, {Qt::Key_A, none}}, {";"}, "a\nb\nc", 0, 4,
         "a;\nb;\nc"},
        {"add at the start", {{Qt::Key_O, ctrl}, {Qt::Key_P, ctrl}}, {"%% "}, "a\nb", 0, 0, "%% a\n%% b"},
        {"join the selection keeping its final break", {{Qt::Key_O, ctrl}, {Qt::Key_J, none}}, {", "},
         "a\nb\nc\nd", 0, 4, "a, b\nc\nd"},
        {"split", {{Qt::Key_O, ctrl}, {Qt::Key_S, none}}, {", "}, "a, b, c", 0, 0, "a\nb\nc"},
        {"clean text on the right", {{Qt::Key_O, ctrl}, {Qt::Key_T, none}}, {",", "Texto", "Derecho"}, "a,,,\nb,", 0,
         0, "a\nb"},
        {"clean characters on both sides", {{Qt::Key_O, ctrl}, {Qt::Key_T, ctrl}}, {" .", "Caracteres", "Ambos"},
         ". a b .", 0, 0, "a b"},
    };
    for (const TLineCommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedAnswers ui(c.answers);
        TVlSynEdit editor;
        PrepareEditor(editor);
        SetTextAndSelection(editor, c.text, c.selectFrom, c.selectTo);
        // Keys go to the editor one chord at a time, so the Ctrl+O prefix is waiting when the
        // second chord arrives.
        for (const auto& [key, modifiers] : c.keys)
            Press(editor, key, modifiers);
        EXPECT_EQ(Text(editor), c.expected);
        // Every answer must have been used: the command asked exactly as many questions as the
        // case supplies.
        EXPECT_EQ(ui.AnswersLeft(), 0);
        editor.undo();
        // One undo restores the starting text, so the whole command was a single step.
        EXPECT_EQ(Text(editor), c.text);
    }
}

TEST(VlSynEditLineCommands, RefusedOrCancelledAnswersChangeNothing)
{
    const struct {
        const char* name;
        int command;
        QStringList answers;
    } cases[] = {
        {"blank pivot", ecAlignAtPivot, {"  "}},
        {"cancelled pivot", ecAlignAtPivot, {}},
        {"blank text to add", ecAddAtEnd, {" "}},
        {"cancelled join", ecJoinLines, {}},
        {"blank split separator", ecSplitLines, {" "}},
        {"empty clean value", ecCleanLineEnds, {""}},
        {"clean cancelled at the first box", ecCleanLineEnds, {"x", "Cancelar"}},
        {"clean cancelled at the side", ecCleanLineEnds, {"x", "Texto", "Cancelar"}},
        {"clean box closed", ecCleanLineEnds, {"x", "Texto"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedAnswers ui(c.answers);
        TVlSynEdit editor;
        PrepareEditor(editor);
        editor.setPlainText(QStringLiteral("xa, bx\nc"));
        // ExecuteCommand runs the command directly, without its key chord.
        editor.ExecuteCommand(c.command);
        EXPECT_EQ(Text(editor), QStringLiteral("xa, bx\nc"));
        EXPECT_FALSE(editor.document()->isUndoAvailable());
    }
}

TEST(VlSynEditLineCommands, APositionThatIsNoNumberIsAConversionError)
{
    // The pivot "=" is accepted; the position "uno" is not a number.
    TScriptedAnswers ui({QStringLiteral("="), QStringLiteral("uno")});
    TVlSynEdit editor;
    PrepareEditor(editor);
    editor.setPlainText(QStringLiteral("a = 1\nabc= 2"));
    // The error leaves the method, and the text is checked afterwards to be unchanged.
    try {
        editor.ExecuteCommand(ecAlignAtPivot);
        FAIL() << "no error";
    } catch (const EConvertError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("'uno' no es un valor entero válido"));
    }
    EXPECT_EQ(Text(editor), QStringLiteral("a = 1\nabc= 2"));
}

TEST(VlSynEditLineCommands, QuestionsCarryTheirCaptionsAndInitialValues)
{
    // One answer per question, in order. The empty answers stop join and split, and the clean runs
    // on the left side of "a", where it finds no "z".
    TScriptedAnswers ui({"=", "-1", "x", "y", "", "", "z", "Texto", "Izquierdo"});
    TVlSynEdit editor;
    PrepareEditor(editor);
    editor.setPlainText(QStringLiteral("a"));
    // Walks every command from ecAlignAtPivot to ecCleanLineEnds by number, so the expected
    // questions follow the enum order.
    for (int command = ecAlignAtPivot; command <= ecCleanLineEnds; ++command)
        editor.ExecuteCommand(command);
    // The brackets hold each box's initial value: -1 for the position, ", " for the separators and
    // one blank for the characters to clean. The choice questions list their buttons.
    EXPECT_EQ(ui.Questions(), (QStringList{
                                  "Alinear: Pivote []",
                                  "Alinear: Posición [-1]",
                                  "Añadir al final de cada línea: Texto []",
                                  "Añadir al principio de cada línea: Texto []",
                                  "Juntar varias líneas en una: Separador [, ]",
                                  "Separar una línea en varias: Separador [, ]",
                                  "Limpiar: Caracteres a limpiar [ ]",
                                  "¿Caracteres individuales o texto completo? [&Caracteres|&Texto|&Cancelar]",
                                  "¿Lado? [&Ambos|&Izquierdo|&Derecho|&Cancelar]",
                              }));
    // Adding "x" at the end and "y" at the start are the only commands that change "a".
    EXPECT_EQ(Text(editor), QStringLiteral("yax"));
}

TEST(VlSynEditGoTo, PutsTheCaretOnTheLineAndColumnAsked)
{
    const struct {
        const char* answer;
        const char* caret;
    } cases[] = {
        {"2,3", "2,3"}, {"3", "3,1"}, {",2,", "2,1"}, {"99,99", "3,3"}, {"0,-5", "1,1"}, {"1,40", "1,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        TScriptedAnswers ui({QString::fromUtf8(c.answer)});
        TVlSynEdit editor;
        editor.setPlainText(QStringLiteral("abcd\nefgh\nij"));
        editor.SetCaretXY(TTextPoint{0, 1});
        editor.Helper().GoToLineAndColumn();
        // The box starts at the current caret, 1,2.
        EXPECT_EQ(ui.Questions(), QStringList{QStringLiteral("Ir a: Línea, columna [1,2]")});
        EXPECT_EQ(Caret(editor), QString::fromUtf8(c.caret));
    }
    TScriptedAnswers ui({QStringLiteral("2,x")});
    TVlSynEdit editor;
    editor.setPlainText(QStringLiteral("abcd\nefgh"));
    editor.SetCaretXY(TTextPoint{0, 2});
    // A column that is not a number throws, and the caret stays at 1,3.
    EXPECT_THROW(editor.Helper().GoToLineAndColumn(), EConvertError);
    EXPECT_EQ(Caret(editor), QStringLiteral("1,3"));
}

TEST(VlSynEditPaste, PastesAndKeepsTheCaret)
{
    const struct {
        const char* name;
        const char* text;
        int anchor, position;
        const char* expected;
        const char* caret;
    } cases[] = {
        {"at the caret", "abc\nd", 1, 1, "aXYbc\nd", "1,2"},
        {"over a selection, the caret at its start", "abc\nd", 3, 1, "aXY\nd", "1,2"},
        {"on the last line a line is added", "abc", 3, 3, "abcXY\n", "1,4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QApplication::clipboard()->setText(QStringLiteral("XY"));
        TVlSynEdit editor;
        PrepareEditor(editor);
        SetTextAndSelection(editor, QString::fromUtf8(c.text), c.anchor, c.position);
        Press(editor, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(Text(editor), QString::fromUtf8(c.expected));
        EXPECT_EQ(Caret(editor), QString::fromUtf8(c.caret));
        editor.undo();
        EXPECT_EQ(Text(editor), QString::fromUtf8(c.text)) << "one undo step";
    }
}

TEST(VlSynEditPaste, NothingToPasteLeavesTheCaretWhereItIs)
{
    QApplication::clipboard()->clear();
    TVlSynEdit editor;
    PrepareEditor(editor);
    SetTextAndSelection(editor, QStringLiteral("abc\ndef"), 6, 6);
    // With an empty clipboard, Ctrl+Shift+Insert changes neither the text nor the caret.
    Press(editor, Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Caret(editor), QStringLiteral("2,3"));
    EXPECT_EQ(Text(editor), QStringLiteral("abc\ndef"));
}

TEST(VlSynEditColumn, AltShiftArrowsSelectAColumnThatCopiesTypesAndDeletesPerLine)
{
    TVlSynEdit editor;
    PrepareEditor(editor);
    // The column starts at offset 1, before 'b'. Two steps right and two down give columns 1–2 on
    // three lines. The short line "ef" gives only "f".
    SetTextAndSelection(editor, QStringLiteral("abcd\nef\nghij"), 1, 1);
    const Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
    Press(editor, Qt::Key_Right, altShift);
    Press(editor, Qt::Key_Right, altShift);
    Press(editor, Qt::Key_Down, altShift);
    Press(editor, Qt::Key_Down, altShift);
    EXPECT_EQ(editor.SelectionMode(), smColumn);
    EXPECT_EQ(editor.SelText(), QStringLiteral("bc\nf\nhi"));
    Ctrl(editor, Qt::Key_C);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("bc\nf\nhi"));
    // Typing replaces the block on every line and leaves a column caret behind on each of them.
    QTest::keyClicks(&editor, QStringLiteral("XY"));
    EXPECT_EQ(Text(editor), QStringLiteral("aXYd\neXY\ngXYj"));
    EXPECT_EQ(editor.SelectionMode(), smColumn) << "typing goes on in every line";
    // Backspace removes one character before the caret on every line.
    Press(editor, Qt::Key_Backspace);
    EXPECT_EQ(Text(editor), QStringLiteral("aXd\neX\ngXj"));
    editor.undo();
    EXPECT_EQ(Text(editor), QStringLiteral("aXYd\neXY\ngXYj"));
}

TEST(VlSynEditColumn, CutDeletesTheBlockAndCtrlOKEndsTheColumnMode)
{
    TVlSynEdit editor;
    PrepareEditor(editor);
    SetTextAndSelection(editor, QStringLiteral("abcd\nefgh"), 0, 0);
    const Qt::KeyboardModifiers altShift = Qt::AltModifier | Qt::ShiftModifier;
    Press(editor, Qt::Key_Down, altShift);
    Press(editor, Qt::Key_Right, altShift);
    Press(editor, Qt::Key_Right, altShift);
    // Cutting the two-by-two block at the line starts removes it from each line and copies it with
    // line breaks.
    Ctrl(editor, Qt::Key_X);
    EXPECT_EQ(Text(editor), QStringLiteral("cd\ngh"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ab\nef"));
    Press(editor, Qt::Key_Right, altShift);
    EXPECT_EQ(editor.SelectionMode(), smColumn);
    // Ctrl+O followed by K ends column mode without moving the caret.
    Ctrl(editor, Qt::Key_O);
    Press(editor, Qt::Key_K);
    EXPECT_EQ(editor.SelectionMode(), smNormal);
    Press(editor, Qt::Key_Right, altShift);
    EXPECT_EQ(editor.SelectionMode(), smColumn);
    Press(editor, Qt::Key_Home);
    EXPECT_EQ(editor.SelectionMode(), smNormal) << "moving the caret ends the column";
}

TEST(VlSynEditColumn, AltWithTheMouseSelectsAColumnBeyondShortLines)
{
    TVlSynEdit editor;
    PrepareEditor(editor);
    editor.setPlainText(QStringLiteral("abcdef\nab\nabcdef"));
    ShowFocused(editor);
    // Maps a document offset to the centre of its caret rectangle, so the mouse lands on that
    // character.
    const auto at = [&editor](int position) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(position);
        return editor.cursorRect(cursor).center();
    };
    QTest::mousePress(editor.viewport(), Qt::LeftButton, Qt::AltModifier, at(1));
    QTest::mouseMove(editor.viewport(), at(14));
    QTest::mouseRelease(editor.viewport(), Qt::LeftButton, Qt::AltModifier, at(14));
    EXPECT_EQ(editor.SelectionMode(), smColumn);
    EXPECT_EQ(editor.SelText(), QStringLiteral("bcd\nb\nbcd"));
    // With eoAltSetsColumnMode cleared, Alt with the mouse makes a normal selection.
    editor.SetOptions(editor.Options() & ~eoAltSetsColumnMode);
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::AltModifier, at(2));
    EXPECT_EQ(editor.SelectionMode(), smNormal);
}

TEST(VlSynEditKeys, ChordsChangeTheCaseOfTheSelectionAndCtrlDelDeletesAWord)
{
    TVlSynEdit editor;
    PrepareEditor(editor);
    SetTextAndSelection(editor, QStringLiteral("si Entonces sino"), 3, 11);
    // Ctrl+K then Ctrl+N turns the selection upper case and keeps it selected. Ctrl+K then O turns
    // it lower case.
    Ctrl(editor, Qt::Key_K);
    Ctrl(editor, Qt::Key_N);
    EXPECT_EQ(Text(editor), QStringLiteral("si ENTONCES sino"));
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("ENTONCES"));
    Ctrl(editor, Qt::Key_K);
    Press(editor, Qt::Key_O);
    EXPECT_EQ(Text(editor), QStringLiteral("si entonces sino"));
    SetTextAndSelection(editor, QStringLiteral("si entonces sino"), 3, 3);
    // At offset 3, Ctrl+Del removes "entonces" and the blank after it.
    Ctrl(editor, Qt::Key_Delete);
    EXPECT_EQ(Text(editor), QStringLiteral("si sino"));
}

TEST(VlSynEditKeys, TabReturnAndBackspaceFollowTheOptions)
{
    TVlSynEdit editor;
    PrepareEditor(editor);
    SetTextAndSelection(editor, QStringLiteral("a"), 1, 1);
    // Tabs insert blanks to the next stop of the tab width, two: from column 1 to 2, then to 4.
    Press(editor, Qt::Key_Tab);
    EXPECT_EQ(Text(editor), QStringLiteral("a "));
    Press(editor, Qt::Key_Tab);
    EXPECT_EQ(Text(editor), QStringLiteral("a   ")) << "to the next stop of two";
    Press(editor, Qt::Key_Return);
    EXPECT_EQ(Text(editor), QStringLiteral("a\n")) << "trailing spaces of the line left go";
    SetTextAndSelection(editor, QStringLiteral("si {\n    x = 1   "), 17, 17);
    Press(editor, Qt::Key_Return);
    EXPECT_EQ(Text(editor), QStringLiteral("si {\n    x = 1\n    ")) << "the new line keeps the indent";
    // The four blanks go in one press, back to the column of "si {".
    Press(editor, Qt::Key_Backspace);
    EXPECT_EQ(Text(editor), QStringLiteral("si {\n    x = 1\n")) << "back to the indent above";
    // The selection from 0 to 3 ends at the start of "c", so that line is not indented.
    SetTextAndSelection(editor, QStringLiteral("a\nb\nc"), 0, 3);
    Press(editor, Qt::Key_Tab);
    EXPECT_EQ(Text(editor), QStringLiteral("  a\n  b\nc")) << "Tab indents the selected lines";
    Press(editor, Qt::Key_Backtab);
    EXPECT_EQ(Text(editor), QStringLiteral("a\nb\nc"));
    Press(editor, Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(editor), QStringLiteral("  a\n  b\nc"));
}

TEST(VlSynEditText, GivesTheEvaluatorCrLfAndSelectsItsOffsets)
{
    TVlSynEdit editor;
    const QString script = QStringLiteral("a = 1;\r\n  a + b\n c");
    // The editor holds LF breaks whether the script used CRLF or LF. ScriptText gives CRLF for
    // every break.
    editor.SetScriptText(script);
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("a = 1;\n  a + b\n c"));
    EXPECT_EQ(editor.ScriptText(), QStringLiteral("a = 1;\r\n  a + b\r\n c"));
    editor.SelectScriptRange(script, 14, 15);
    EXPECT_EQ(editor.textCursor().selectedText(), QStringLiteral("b"));
    EXPECT_EQ(Caret(editor), QStringLiteral("2,8"));
}

TEST(PrepareScriptEditor, PreparingTwiceAddsNothingTwice)
{
    TVlSynEdit editor;
    PrepareScriptEditor(editor);
    QSyntaxHighlighter* highlighter = editor.Highlighter();
    ASSERT_NE(dynamic_cast<TScriptHighlighter*>(highlighter), nullptr);
    const std::size_t keystrokes = editor.Keystrokes().size();
    editor.setFont(QFont(QStringLiteral("DejaVu Sans"), 14));
    editor.SetTabWidth(8);
    // The second call is made after the font and tab width have been changed, to show that the
    // base settings come back.
    PrepareScriptEditor(editor);
    // The highlighter, the three aids and the keystrokes are reused rather than added again.
    EXPECT_EQ(editor.Highlighter(), highlighter);
    EXPECT_EQ(editor.findChildren<QSyntaxHighlighter*>().size(), 1);
    EXPECT_EQ(editor.findChildren<TScriptCompletion*>().size(), 1);
    EXPECT_EQ(editor.findChildren<TEvalParamsCompletionProposal*>().size(), 1);
    EXPECT_EQ(editor.findChildren<TScriptAutoComplete*>().size(), 1);
    EXPECT_EQ(editor.Keystrokes().size(), keystrokes);
    // The base settings are applied again.
    EXPECT_EQ(editor.font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(editor.font().pointSize(), 9);
    EXPECT_EQ(editor.TabWidth(), 2);
    EXPECT_EQ(editor.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_FALSE(editor.tabChangesFocus());
    // Every prepared editor uses the module's one shared popup menu.
    EXPECT_EQ(editor.PopupMenu(), TVlDataModuleSynEdit::Instance().PopupSynEdit());
}

} // namespace
