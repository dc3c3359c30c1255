/*
 * Holds the built-in statement templates as flat text lines and turns them into records.
 * ParseTemplateList groups the lines by their first character into name, description and body.
 * ExpandTemplate joins one template's body with an indent and finds where the caret goes.
 */
#include "evaluator/windows/ScriptTemplates.h"

const QStringList& ScriptTemplateList()
{
    // Order matters: each name line must come before its "|" and "=" lines, which attach to the
    // last template begun.
    static const QStringList list = {
        QStringLiteral("s"),
        QStringLiteral("|si entonces"),
        QStringLiteral("=si | entonces {"),
        QStringLiteral("=}"),
        QStringLiteral("sn"),
        QStringLiteral("|si entonces sino"),
        QStringLiteral("=si | entonces {"),
        QStringLiteral("=}"),
        QStringLiteral("=sino {"),
        QStringLiteral("=}"),
        QStringLiteral("sns"),
        QStringLiteral("|si entonces sino si entonces sino"),
        QStringLiteral("=si | entonces {"),
        QStringLiteral("=}"),
        QStringLiteral("=sino si  entonces {"),
        QStringLiteral("=}"),
        QStringLiteral("=sino {"),
        QStringLiteral("=}"),
        QStringLiteral("m"),
        QStringLiteral("|mientras haz"),
        QStringLiteral("=mientras { | } haz {"),
        QStringLiteral("=}"),
        QStringLiteral("h"),
        QStringLiteral("|haz mientras"),
        QStringLiteral("=haz {"),
        QStringLiteral("=  |"),
        QStringLiteral("=}"),
        QStringLiteral("=mientras {  }"),
    };
    return list;
}

std::vector<TScriptTemplate> ParseTemplateList(const QStringList& list)
{
    std::vector<TScriptTemplate> templates;
    for (const QString& line : list) {
        // Prefixed lines before any name are dropped, and empty lines are skipped. A second "|"
        // line replaces the description. Every other line starts a new template named by the whole
        // line.
        if (line.startsWith(u'|') && !templates.empty())
            templates.back().description = line.mid(1);
        else if (line.startsWith(u'=') && !templates.empty())
            templates.back().lines.append(line.mid(1));
        else if (!line.isEmpty())
            templates.push_back(TScriptTemplate{line, QString(), {}});
    }
    return templates;
}

TTemplateExpansion ExpandTemplate(const TScriptTemplate& source, const QString& indent)
{
    TTemplateExpansion expansion;
    expansion.caret = -1;
    for (int i = 0; i < source.lines.size(); ++i) {
        QString line = source.lines[i];
        if (i > 0)
            expansion.text += u'\n' + indent;
        // Only the first "|" in the whole template is a caret mark; any later one stays in the
        // text. The caret counts the newlines and indents already added. For example, a
        // 10-character first line and indent "  " put a mark at 3 on line two at 10 + 1 + 2 + 3 =
        // 16.
        const qsizetype mark = expansion.caret < 0 ? line.indexOf(u'|') : -1;
        if (mark >= 0) {
            expansion.caret = static_cast<int>(expansion.text.size() + mark);
            line.remove(mark, 1);
        }
        expansion.text += line;
    }
    // With no mark, the caret goes to the end of the text. A template with no lines gives empty
    // text and caret 0.
    if (expansion.caret < 0)
        expansion.caret = static_cast<int>(expansion.text.size());
    return expansion;
}
