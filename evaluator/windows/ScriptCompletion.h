// Completion of built-in function names in the script editor (Ctrl+Space):
// a list of the names as written, narrowed as the word before the caret
// grows, matched as scripts match names (letter case and acute accents do
// not count). Enter, Tab or "(" puts the chosen name in place of the word.
#pragma once

#include "evaluator/windows/VlSynEdit.h"

#include <QObject>

class QCompleter;

class TScriptCompletion : public QObject, public TVlSynEditPlugin {
    Q_OBJECT
public:
    // Attached to `editor`, which owns it.
    explicit TScriptCompletion(TVlSynEdit& editor);

    QCompleter& Completer() const { return *completer_; }
    // Opens the list on the names that begin with the word before the
    // caret; nothing opens when none does.
    void Execute();

    bool KeyPressing(QKeyEvent* event) override;
    void KeyPressed(QKeyEvent* event) override;

private:
    QString WordBeforeCaret() const;
    // Narrows the open list to the word before the caret; closes it when
    // nothing is left.
    void Narrow();
    void Complete(const QString& name);

    TVlSynEdit& editor_;
    QCompleter* completer_;
};
