/*
 * Drives a prepared script editor through Qt Test key events to check three aids end to end: the
 * word completion list, the parameter hint and the Ctrl+Enter templates. TScriptEditor prepares
 * the editor, shows it with focus, and reaches the completion and hint objects that
 * PrepareScriptEditor attaches as children. Each test builds one editor and types into it. The
 * hint's delay is awaited with QTRY_VERIFY_WITH_TIMEOUT, so the test polls instead of sleeping for
 * a fixed time.
 */
#include "tests/evaluator/windows/EditorTestSupport.h"

#include "evaluator/core/Keywords.h"
#include "evaluator/windows/EvalParamsCompletionProposal.h"
#include "evaluator/windows/ScriptAutoComplete.h"
#include "evaluator/windows/ScriptCompletion.h"

#include <QAbstractItemView>
#include <QCompleter>

#include <gtest/gtest.h>

namespace {

// The fixture prepares the editor before showing it, so the aids are already attached when the
// first key arrives.
struct TScriptEditor {
    TVlSynEdit editor;

    TScriptEditor()
    {
        PrepareScriptEditor(editor);
        ShowFocused(editor);
    }

    // Dereferences the first matching child, so it expects PrepareScriptEditor to have added one;
    // a later test checks that exactly one exists.
    TScriptCompletion& Completion() { return *editor.findChild<TScriptCompletion*>(); }
    TEvalParamsCompletionProposal& Hint() { return *editor.findChild<TEvalParamsCompletionProposal*>(); }

    void Type(const QString& text) { QTest::keyClicks(&editor, text); }
    // Used after setPlainText so that everything typed in the case lies to the left of the caret,
    // where the hint scan and the template lookup read.
    void MoveToEnd()
    {
        QTextCursor cursor = editor.textCursor();
        cursor.movePosition(QTextCursor::End);
        editor.setTextCursor(cursor);
    }
};

// Counts names by a plain, case-sensitive prefix test over BuiltinNames(false). The completer's
// count must equal this count for the key typed.
int BuiltinsStartingWith(const QString& key)
{
    int count = 0;
    for (const QString& name : BuiltinNames(false))
        count += name.startsWith(key) ? 1 : 0;
    return count;
}

TEST(ScriptCompletion, NarrowsTheListAsTheWordGrowsAndCompletesAsWritten)
{
    TScriptEditor e;
    e.Type(QStringLiteral("x = tx"));
    // Ctrl+Space opens the list for the word before the caret, "tx" here.
    QTest::keyClick(&e.editor, Qt::Key_Space, Qt::ControlModifier);
    QCompleter& completer = e.Completion().Completer();
    QAbstractItemView* list = completer.popup();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(completer.completionCount(), BuiltinsStartingWith(QStringLiteral("tx")));
    EXPECT_GT(completer.completionCount(), 20);
    // Keys typed into the open list still reach the editor and narrow the list: "txma" leaves only
    // TxMayusculas.
    QTest::keyClicks(list, QStringLiteral("ma"));
    EXPECT_EQ(e.editor.toPlainText(), QStringLiteral("x = txma"));
    EXPECT_EQ(completer.completionCount(), 1);
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("TxMayusculas"));
    // Return replaces the typed word with the name as it is written, capitals included. One undo
    // restores "txma", so the replacement is a single step.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(e.editor.toPlainText(), QStringLiteral("x = TxMayusculas"));
    e.editor.undo();
    EXPECT_EQ(e.editor.toPlainText(), QStringLiteral("x = txma")) << "one undo step";
}

TEST(ScriptCompletion, IgnoresAccentsAndCompletesOnTheOpeningParenthesis)
{
    TScriptEditor e;
    e.Type(QStringLiteral("EVALU"));
    QTest::keyClick(&e.editor, Qt::Key_Space, Qt::ControlModifier);
    QAbstractItemView* list = e.Completion().Completer().popup();
    ASSERT_TRUE(list->isVisible());
    // "EVALU" selects "Evalúa" because case and the accent are ignored when matching.
    EXPECT_EQ(list->currentIndex().data().toString(), QStringLiteral("Evalúa"));
    // An opening parenthesis accepts the selection, closes the list and is itself typed after the
    // name.
    QTest::keyClicks(list, QStringLiteral("("));
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(e.editor.toPlainText(), QStringLiteral("Evalúa("));
}

TEST(ScriptCompletion, ClosesWhenNothingMatchesAndOpensOnNothingForAnUnknownWord)
{
    TScriptEditor e;
    e.Type(QStringLiteral("Ma"));
    QTest::keyClick(&e.editor, Qt::Key_Space, Qt::ControlModifier);
    QAbstractItemView* list = e.Completion().Completer().popup();
    ASSERT_TRUE(list->isVisible());
    // "Maq" matches nothing, so the list closes. Ctrl+Space on the unknown word "zzz" then leaves
    // it closed.
    QTest::keyClicks(list, QStringLiteral("q"));
    EXPECT_FALSE(list->isVisible());
    e.Type(QStringLiteral(" zzz"));
    QTest::keyClick(&e.editor, Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(list->isVisible());
}

TEST(ParamsHint, OpensThreeHundredMillisecondsAfterTheParenthesis)
{
    TScriptEditor e;
    TEvalParamsCompletionProposal& hint = e.Hint();
    e.Type(QStringLiteral("x = Min"));
    // Typing the name alone does not start the timer; only the '(' does.
    EXPECT_FALSE(hint.Timer().isActive());
    e.Type(QStringLiteral("("));
    EXPECT_TRUE(hint.Timer().isActive());
    EXPECT_EQ(hint.Timer().interval(), 300);
    EXPECT_TRUE(hint.Timer().isSingleShot());
    EXPECT_FALSE(hint.isVisible()) << "not before the timer runs out";
    QTRY_VERIFY_WITH_TIMEOUT(hint.isVisible(), 10000);
    EXPECT_EQ(hint.ItemList().first(), QStringLiteral("\\style{~B}numero1\\style{~B} numero2"));
    // It follows the caret to the next argument.
    e.Type(QStringLiteral("4; "));
    EXPECT_EQ(hint.ItemList().first(), QStringLiteral("numero1 \\style{~B}numero2\\style{~B}"));
    // Escape both hides the hint and empties its rows.
    QTest::keyClick(&e.editor, Qt::Key_Escape);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_TRUE(hint.ItemList().isEmpty());
}

TEST(ParamsHint, CtrlShiftSpaceOpensItAtOnceWhereThereIsAHelp)
{
    TScriptEditor e;
    TEvalParamsCompletionProposal& hint = e.Hint();
    // Ctrl+Shift+Space skips the 300 ms delay. It finds Min through the balanced "(4)" and marks
    // argument 1.
    e.editor.setPlainText(QStringLiteral("a = Min((4); "));
    e.MoveToEnd();
    QTest::keyClick(&e.editor, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.ItemList(), (QStringList{QStringLiteral("numero1 \\style{~B}numero2\\style{~B}"),
                                             QStringLiteral("\\color{clGreen}________"),
                                             QStringLiteral("\\color{clBlue}\\style{+B}Min\\style{-B}"),
                                             QString(4, QChar(0xA0)) +
                                                 QStringLiteral("\\color{clGreen}Calcula el mínimo de dos números")}));
    EXPECT_EQ(e.editor.toPlainText(), QStringLiteral("a = Min((4); ")) << "the key types nothing";
    // Foo has no help, so the same key shows nothing.
    e.editor.setPlainText(QStringLiteral("Foo(1; "));
    e.MoveToEnd();
    QTest::keyClick(&e.editor, Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(hint.isVisible());
    EXPECT_TRUE(hint.ItemList().isEmpty());
}

TEST(ParamsHint, HoldsTheHelpsOfTheScriptEditor)
{
    TScriptEditor e;
    QStringList keys;
    // Helps maps each lower-case key to its help. The expected list comes out in key order, with
    // each key's number of forms.
    for (const auto& [key, help] : e.Hint().Helps())
        keys << key + u'=' + QString::number(help->Rows().size());
    EXPECT_EQ(keys, (QStringList{"escribir=1", "formateaprecio=4", "leer=1", "min=1"}));
    EXPECT_EQ(e.Hint().Helps().at(QStringLiteral("formateaprecio"))->Rows().last(),
              QStringLiteral("número$$separar_miles$$imprimir_cero$$cuantos_decimales"));
    // Each hint row is one line of the editor's font high.
    EXPECT_EQ(e.Hint().RowHeight(), QFontMetrics(e.editor.font()).height());
}

// Ctrl+Enter expands the template named by the word before the caret. For "  s" the name becomes
// "si  entonces {", the next line takes the line's indent, and the caret lands at the template's
// mark: offset 5 is two blanks plus "si ". For "SN" the name matches in any case. One undo brings
// back the typed name.
TEST(ScriptTemplates, CtrlEnterExpandsTheWordBeforeTheCaretAsOneStep)
{
    const struct {
        const char* name;
        const char* before;
        const char* after;
        int caret;
    } cases[] = {
        {"si entonces, indented as its line", "  s", "  si  entonces {\n  }", 5},
        {"haz mientras", "h", "haz {\n  \n}\nmientras {  }", 8},
        {"mientras after other text", "x; m", "x; mientras {  } haz {\n}", 14},
        {"names ignore case", "SN", "si  entonces {\n}\nsino {\n}", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TScriptEditor e;
        e.editor.setPlainText(QString::fromUtf8(c.before));
        e.MoveToEnd();
        QTest::keyClick(&e.editor, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(e.editor.toPlainText(), QString::fromUtf8(c.after));
        EXPECT_EQ(e.editor.textCursor().position(), c.caret);
        e.editor.undo();
        EXPECT_EQ(e.editor.toPlainText(), QString::fromUtf8(c.before));
    }
}

} // namespace
