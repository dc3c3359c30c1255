/*
 * Runs statement templates as an editor plugin. Ctrl+Enter reaches Execute, which looks up the
 * word before the caret by its NormalizeName key among templates parsed once at construction. A
 * match goes to Expand. With no match, OfferTemplates shows a menu whose picked entry also calls
 * Expand.
 */
#include "evaluator/windows/ScriptAutoComplete.h"

#include "evaluator/core/EvalValue.h"
#include "evaluator/windows/EditStep.h"
#include "evaluator/windows/ParamsHintScan.h"
#include "framework/widgets/ExtPopupMenu.h"

#include <QKeyEvent>
#include <QTextBlock>

namespace {

struct TWordAtCaret {
    int start = 0; // in the line
    QString text;
};

TWordAtCaret WordBeforeCaret(const QTextCursor& cursor)
{
    const QString line = cursor.block().text();
    const int end = cursor.positionInBlock();
    int start = end;
    // The word is the run of identifier characters ending at the caret; after a space or at the
    // line's start it is empty.
    while (start > 0 && IsHintIdentifierChar(line[start - 1]))
        --start;
    return TWordAtCaret{start, line.mid(start, end - start)};
}

} // namespace

TScriptAutoComplete::TScriptAutoComplete(TVlSynEdit& editor, const QStringList& list)
    : QObject(&editor), editor_(editor), list_(list), templates_(ParseTemplateList(list))
{
    setObjectName(QStringLiteral("AutoComplete"));
    editor.AddPlugin(this, this);
}

bool TScriptAutoComplete::Execute()
{
    const QString key = NormalizeName(WordBeforeCaret(editor_.textCursor()).text);
    // When several templates share a key, the first in the list wins.
    for (const TScriptTemplate& candidate : templates_) {
        if (NormalizeName(candidate.name) == key) {
            Expand(candidate);
            return true;
        }
    }
    return false;
}

bool TScriptAutoComplete::KeyPressing(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) || modifiers != Qt::ControlModifier)
        return false;
    event->accept();
    // The key is accepted even in a read-only editor, where nothing is expanded.
    if (!editor_.isReadOnly() && !Execute())
        OfferTemplates();
    return true;
}

void TScriptAutoComplete::Expand(const TScriptTemplate& source)
{
    QTextCursor cursor = editor_.textCursor();
    const TWordAtCaret word = WordBeforeCaret(cursor);
    const QString line = cursor.block().text();
    // The line's leading spaces and tabs become the indent of the template's later lines.
    int blanks = 0;
    while (blanks < line.size() && (line[blanks] == u' ' || line[blanks] == u'\t'))
        ++blanks;
    const TTemplateExpansion expansion = ExpandTemplate(source, line.left(blanks));
    const TEditStep step(editor_.document());
    const int start = cursor.block().position() + word.start;
    cursor.setPosition(start);
    // The word's span is selected and replaced. For example, "if" at column 2 of a block at
    // position 100 spans 102 to 104, and the caret then goes to 102 plus the template's caret
    // offset.
    cursor.setPosition(start + static_cast<int>(word.text.size()), QTextCursor::KeepAnchor);
    cursor.insertText(expansion.text);
    cursor.setPosition(start + expansion.caret);
    editor_.setTextCursor(cursor);
}

void TScriptAutoComplete::OfferTemplates()
{
    const QString key = NormalizeName(WordBeforeCaret(editor_.textCursor()).text);
    TExtPopupMenu menu;
    for (const TScriptTemplate& candidate : templates_) {
        if (!NormalizeName(candidate.name).startsWith(key))
            continue;
        QAction* action = menu.addAction(candidate.name + u'\t' + candidate.description);
        // The action refers to a template in templates_, which is filled only at construction.
        connect(action, &QAction::triggered, this, [this, &candidate] { Expand(candidate); });
    }
    if (menu.isEmpty())
        return;
    menu.exec(editor_.viewport()->mapToGlobal(editor_.cursorRect().bottomLeft()));
}
