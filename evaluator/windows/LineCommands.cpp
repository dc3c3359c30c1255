/*
 * Implements the line commands as pure text transforms. Each one cuts the text with CutLines,
 * changes the list of lines, and joins the lines back with JoinEditorLines. The result always uses
 * CR LF and keeps or drops a final break as the input did. EachLine is the shared path for
 * commands that change each line on its own.
 */
#include "evaluator/windows/LineCommands.h"

#include <QList>

#include <algorithm>

namespace {

QString TrimRightSpaces(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == u' ')
        --end;
    return text.left(end);
}

// Start of the `occurrence`-th pivot in `line`, or -1.
qsizetype FindOccurrence(const QString& line, const QString& pivot, int occurrence)
{
    // Occurrence -1 counts from the right: with three matches it picks index 2, while 4 or -4
    // picks none.
    if (occurrence == 0)
        return -1;
    QList<qsizetype> found;
    // The search steps on by the pivot's length, so matches don't overlap and the pivot must not
    // be empty; AlignAtPivot checks that first.
    for (qsizetype at = line.indexOf(pivot); at >= 0; at = line.indexOf(pivot, at + pivot.size()))
        found.append(at);
    const qsizetype index = occurrence > 0 ? occurrence - 1 : found.size() + occurrence;
    return index >= 0 && index < found.size() ? found[index] : -1;
}

template <typename Change>
QString EachLine(const QString& text, Change change)
{
    TEditorLines cut = CutLines(text);
    for (QString& line : cut.lines)
        line = change(line);
    return JoinEditorLines(cut);
}

} // namespace

TEditorLines CutLines(const QString& text)
{
    TEditorLines cut;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        cut.lines.append(text.mid(start, i - start));
        // CR LF counts as one break, giving one line and no empty line between.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A trailing break adds no empty last line: "a\n" gives ["a"] with the flag set, and empty
    // text gives no lines.
    cut.endsWithBreak = start == text.size() && !text.isEmpty();
    if (start < text.size())
        cut.lines.append(text.mid(start));
    return cut;
}

QString JoinEditorLines(const TEditorLines& lines)
{
    QString text = lines.lines.join(QStringLiteral("\r\n"));
    if (lines.endsWithBreak)
        text += QStringLiteral("\r\n");
    return text;
}

QString AlignAtPivot(const QString& text, const QString& pivot, int occurrence)
{
    TEditorLines cut = CutLines(text);
    if (pivot.isEmpty())
        return JoinEditorLines(cut);
    QList<qsizetype> at(cut.lines.size(), -1);
    qsizetype width = 0;
    for (qsizetype i = 0; i < cut.lines.size(); ++i) {
        at[i] = FindOccurrence(cut.lines[i], pivot, occurrence);
        if (at[i] >= 0)
            width = std::max(width, TrimRightSpaces(cut.lines[i].left(at[i])).size());
    }
    for (qsizetype i = 0; i < cut.lines.size(); ++i) {
        if (at[i] < 0)
            continue;
        const QString& line = cut.lines[i];
        // For "a = 1" and "bcd=2" with "=", the width is 3 and the first line becomes "a  = 1";
        // the space after the pivot stays.
        cut.lines[i] = TrimRightSpaces(line.left(at[i])).leftJustified(width, u' ') + pivot +
                       TrimRightSpaces(line.mid(at[i] + pivot.size()));
    }
    return JoinEditorLines(cut);
}

QString AddToEachLine(const QString& text, const QString& addition, bool atEnd)
{
    return EachLine(text, [&](const QString& line) { return atEnd ? line + addition : addition + line; });
}

QString JoinAllLines(const QString& text, const QString& separator)
{
    TEditorLines cut = CutLines(text);
    // Empty text stays empty instead of becoming one empty line.
    if (!cut.lines.isEmpty())
        cut.lines = QStringList{cut.lines.join(separator)};
    return JoinEditorLines(cut);
}

QString SplitEachLine(const QString& text, const QString& separator)
{
    TEditorLines cut = CutLines(text);
    if (separator.isEmpty())
        return JoinEditorLines(cut);
    QStringList pieces;
    for (const QString& line : std::as_const(cut.lines))
        pieces += line.split(separator, Qt::KeepEmptyParts, Qt::CaseSensitive);
    cut.lines = pieces;
    return JoinEditorLines(cut);
}

QString CleanLineEnds(const QString& text, const QString& what, TCleanUnit unit, TCleanSide side)
{
    if (what.isEmpty())
        return JoinEditorLines(CutLines(text));
    const bool left = side != csRight;
    const bool right = side != csLeft;
    return EachLine(text, [&](QString line) {
        if (unit == cuCharacters) {
            qsizetype start = 0;
            qsizetype end = line.size();
            // With cuCharacters, `what` is a set of characters. The right scan stops at `start`,
            // so a line made only of those characters becomes empty.
            while (left && start < end && what.contains(line[start]))
                ++start;
            while (right && end > start && what.contains(line[end - 1]))
                --end;
            return line.mid(start, end - start);
        }
        while (left && line.startsWith(what))
            line.remove(0, what.size());
        while (right && line.endsWith(what))
            line.chop(what.size());
        return line;
    });
}
