// Helpers of the script editor's widget tests.
#pragma once

#include "evaluator/core/EvalHost.h"
#include "evaluator/core/ScriptedUserInterface.h"
#include "evaluator/windows/VlSynEdit.h"

#include <QApplication>
#include <QTest>

// Installs a scripted user interface for one test and takes it away after.
class TScriptedAnswers : public TScriptedEvalUserInterface {
public:
    explicit TScriptedAnswers(QStringList answers = {}) : TScriptedEvalUserInterface(std::move(answers))
    {
        SetEvalUserInterface(this);
    }
    ~TScriptedAnswers() override { SetEvalUserInterface(nullptr); }
    TScriptedAnswers(const TScriptedAnswers&) = delete;
    TScriptedAnswers& operator=(const TScriptedAnswers&) = delete;
};

// A script editor shown, active and focused, as a user has it.
inline void ShowFocused(QWidget& editor)
{
    editor.resize(420, 240);
    editor.show();
    QApplication::setActiveWindow(editor.window());
    editor.setFocus();
    QTRY_VERIFY(editor.hasFocus());
}

// The caret as "line,column", both from 1.
inline QString Caret(const TVlSynEdit& editor)
{
    const TTextPoint caret = editor.CaretXY();
    return QStringLiteral("%1,%2").arg(caret.line + 1).arg(caret.column + 1);
}

// Sets the text and selects from `anchor` to `position` (document offsets).
inline void SetTextAndSelection(TVlSynEdit& editor, const QString& text, int anchor, int position)
{
    editor.setPlainText(text);
    QTextCursor cursor = editor.textCursor();
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
}
