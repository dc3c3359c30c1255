// Positions and line ends between the script editor and the evaluator. The
// editor keeps one separator between lines; the evaluator reads scripts
// with CR LF, which it counts as one line break.
#pragma once

#include <QString>

// The editor's raw text (QTextDocument::toRawText: U+2029 or U+2028
// between lines, non-breaking spaces kept) as the evaluator reads it.
QString ScriptFromEditorText(const QString& raw);

// A script's text as the editor takes it: CR LF, CR and LF become "\n".
QString EditorTextFromScript(const QString& script);

// The editor position of `offset` in `script` (as EditorTextFromScript
// lays it out); an offset inside a CR LF pair maps to the line's end, and
// offsets outside the text are brought to its ends.
int EditorPositionOfScriptOffset(const QString& script, int offset);

// The answer to "Línea, columna": commas at its ends are ignored; the first
// field is the line, the second (when given) the column, else column 1.
// EConvertError when a field is not a whole number.
void ReadLineAndColumn(const QString& answer, int& line, int& column);
