// Statement templates in the script editor (Ctrl+Enter): the word before
// the caret names a template, which takes its place, its later lines
// indented as the caret's line; the caret goes where the template marks.
// A word that names none offers, in a menu, the templates it begins.
#pragma once

#include "evaluator/windows/ScriptTemplates.h"
#include "evaluator/windows/VlSynEdit.h"

#include <QObject>

class TScriptAutoComplete : public QObject, public TVlSynEditPlugin {
    Q_OBJECT
public:
    // Attached to `editor`, which owns it; the templates of `list`.
    TScriptAutoComplete(TVlSynEdit& editor, const QStringList& list);

    const QStringList& AutoCompleteList() const { return list_; }
    const std::vector<TScriptTemplate>& Templates() const { return templates_; }

    // Expands the template the word before the caret names, as one undoable
    // step; false when it names none.
    bool Execute();

    bool KeyPressing(QKeyEvent* event) override;
    void KeyPressed(QKeyEvent*) override {}

private:
    void Expand(const TScriptTemplate& source);
    void OfferTemplates();

    TVlSynEdit& editor_;
    QStringList list_;
    std::vector<TScriptTemplate> templates_;
};
