// The statement templates of the script editor (Ctrl+Enter). The list is
// kept in its text form: a line with the template's name, a line "|" plus
// its description, then its lines each after "="; inside a template line
// "|" marks where the caret goes.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// The script language's templates in their text form.
const QStringList& ScriptTemplateList();

struct TScriptTemplate {
    QString name;
    QString description;
    QStringList lines;
};

std::vector<TScriptTemplate> ParseTemplateList(const QStringList& list);

struct TTemplateExpansion {
    QString text; // lines joined by "\n", the caret mark removed
    int caret = 0;
};

// The template's text with `indent` before every line but the first; the
// caret at the first "|", or at the end without one.
TTemplateExpansion ExpandTemplate(const TScriptTemplate& source, const QString& indent);
