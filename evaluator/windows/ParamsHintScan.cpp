/*
 * Walks a script line backwards from the caret, counting list separators, to find the innermost
 * enclosing call whose function has help.
 */
#include "evaluator/windows/ParamsHintScan.h"

#include "evaluator/core/EvalValue.h"

#include <algorithm>

bool IsHintIdentifierChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' ||
           (u >= 192 && u <= 255 && u != 215 && u != 247);
}

TParamsHintCall ScanParamsHint(const QString& line, int caret, QChar listSeparator,
                               const std::function<bool(const QString& key)>& hasHelp)
{
    TParamsHintCall call;
    int i = std::min(caret, static_cast<int>(line.size())) - 1;
    while (i >= 0) {
        const QChar c = line[i];
        if (c == listSeparator) {
            ++call.argument;
            --i;
        } else if (c == u')') {
            int depth = 1;
            // The loop leaves `i` one to the left of the matching "(", so separators inside the
            // inner call are not counted. An unmatched ")" runs to the line's start, and then
            // nothing is found.
            for (--i; i >= 0 && depth > 0; --i) {
                if (line[i] == u')')
                    ++depth;
                else if (line[i] == u'(')
                    --depth;
            }
        } else if (c == u'(') {
            int end = i - 1;
            while (end >= 0 && !IsHintIdentifierChar(line[end]))
                --end;
            int start = end;
            while (start >= 0 && IsHintIdentifierChar(line[start]))
                --start;
            const QString name = line.mid(start + 1, end - start);
            // For "Max(a, b" with "," and the caret at the end, the scan counts one separator and
            // stops at "Max" with argument 1.
            if (!name.isEmpty() && hasHelp(NormalizeName(name))) {
                call.found = true;
                call.name = name;
                return call;
            }
            --i;
        } else {
            --i;
        }
    }
    return call;
}
