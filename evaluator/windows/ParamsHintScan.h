// Which function call, and which of its arguments, the caret of a script
// line stands in: the scan behind the parameter hints. It reads the line
// only, right to left, and knows nothing of texts or comments.
#pragma once

#include <QChar>
#include <QString>

#include <functional>

struct TParamsHintCall {
    bool found = false;
    QString name;     // the identifier before the "(", as written
    int argument = 0; // from 0
};

// Digits, "A" to "Z", "a" to "z", "_" and the Latin-1 letters 192 to 255
// but for 215 and 247.
bool IsHintIdentifierChar(QChar c);

// Scans left from the character before `caret` (a column from 0; beyond
// the line, from its last character). Each list separator moves to the
// next argument; a ")" skips back over its balanced "("; at a "(" the
// identifier before it (other characters between them skipped) ends the
// scan when `hasHelp` knows its NormalizeName, else the scan goes on with
// the argument count kept.
TParamsHintCall ScanParamsHint(const QString& line, int caret, QChar listSeparator,
                               const std::function<bool(const QString& key)>& hasHelp);
