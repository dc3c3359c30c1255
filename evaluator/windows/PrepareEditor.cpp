// The settings every script editor shares, and the aids of an editor that
// shows scripts.
#include "evaluator/windows/EvalParamsCompletionProposal.h"
#include "evaluator/windows/ScriptAutoComplete.h"
#include "evaluator/windows/ScriptCompletion.h"
#include "evaluator/windows/ScriptHighlighter.h"
#include "evaluator/windows/ScriptTemplates.h"
#include "evaluator/windows/VlDataModuleSynEdit.h"
#include "evaluator/windows/VlSynEdit.h"

#include <QFont>

#include <mutex>

namespace {

// Liberation Mono has Courier New's widths.
constexpr const char* kEditorFontFamily = "Courier New";
constexpr const char* kEditorFontSubstitute = "Liberation Mono";

// Courier New at 9 points. The substitution is registered once per process, so every editor built
// later also gets the substitute.
QFont EditorFont()
{
    static std::once_flag mapped;
    std::call_once(mapped, [] { QFont::insertSubstitution(kEditorFontFamily, kEditorFontSubstitute); });
    QFont font(QString::fromLatin1(kEditorFontFamily), 9);
    // The TypeWriter hint asks for a fixed-pitch font when neither family is installed.
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

} // namespace

void PrepareEditor(TVlSynEdit& editor)
{
    editor.setFont(EditorFont());
    editor.SetOptions(eoAltSetsColumnMode | eoSmartTabDelete | eoTabIndent | eoTabsToSpaces | eoTrimTrailingSpaces |
                      eoHideShowScrollbars);
    editor.SetTabWidth(2);
    // Tab stays in the editor instead of moving the focus.
    editor.setTabChangesFocus(false);
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.AddKeystrokes(ScriptEditorKeystrokes());
    editor.SetPopupMenu(TVlDataModuleSynEdit::Instance().PopupSynEdit());
}

void PrepareScriptEditor(TVlSynEdit& editor)
{
    PrepareEditor(editor);
    // An editor that already has a highlighter already has its aids, so a second call only
    // re-applies the shared settings.
    if (editor.Highlighter())
        return;
    editor.SetHighlighter(new TScriptHighlighter(&editor));
    // These plugins are owned by the editor they are given, so the new objects are not kept here.
    new TScriptCompletion(editor);
    AddScriptFunctionHelps(*new TEvalParamsCompletionProposal(editor));
    new TScriptAutoComplete(editor, ScriptTemplateList());
}
