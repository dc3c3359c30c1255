/*
 * Converts between the editor's one-character line separators and the evaluator's CR LF scripts.
 * It also maps script offsets to editor positions and parses a "line, column" answer.
 */
#include "evaluator/windows/EditorPositions.h"

#include "framework/core/SpanishLocale.h"

#include <QStringList>

#include <algorithm>

QString ScriptFromEditorText(const QString& raw)
{
    QString script;
    // Each break grows by one character, so room for one break per 16 characters is reserved.
    script.reserve(raw.size() + raw.size() / 16);
    for (const QChar c : raw) {
        // U+2029, U+2028 and LF each become CR LF; every other character, non-breaking spaces
        // included, is copied.
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\n')
            script += QStringLiteral("\r\n");
        else
            script += c;
    }
    return script;
}

QString EditorTextFromScript(const QString& script)
{
    QString text = script;
    // CR LF is replaced first, so the lone-CR pass below does not turn each pair into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// In "ab\r\ncd", offset 5 ('d') counts a, b, CR and c, skipping the LF, giving 4, the 'd' of
// "ab\ncd". Offset 3, between CR and LF, counts 3 and then drops to 2, the end of "ab".
int EditorPositionOfScriptOffset(const QString& script, int offset)
{
    const int end = std::clamp(offset, 0, static_cast<int>(script.size()));
    int position = 0;
    for (int i = 0; i < end; ++i) {
        // The LF of a CR LF pair adds nothing: the CR already counted.
        if (script[i] == u'\n' && i > 0 && script[i - 1] == u'\r')
            continue;
        ++position;
    }
    // Inside a CR LF pair is the end of the line the pair closes.
    if (end > 0 && end < script.size() && script[end] == u'\n' && script[end - 1] == u'\r')
        --position;
    return position;
}

void ReadLineAndColumn(const QString& answer, int& line, int& column)
{
    qsizetype start = 0;
    qsizetype end = answer.size();
    while (start < end && answer[start] == u',')
        ++start;
    while (end > start && answer[end - 1] == u',')
        --end;
    const QStringList fields = answer.mid(start, end - start).split(u',');
    line = StrToInt(fields[0]);
    column = fields.size() >= 2 ? StrToInt(fields[1]) : 1;
}
