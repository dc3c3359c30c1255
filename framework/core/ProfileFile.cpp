/*
 * Holds an INI text as its list of lines, kept word for word, and answers every lookup by scanning
 * them again. FindSection finds the first header whose name matches and where its lines stop;
 * FindKey then searches only that stretch, so Value, Keys, SetValue and RemoveKey never see
 * another section's keys. Edits replace, insert or remove whole lines, and Text joins them with
 * the line end chosen on reading.
 */
#include "framework/core/ProfileFile.h"

namespace {

bool IsProfileBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsProfileBlank(text[begin]))
        ++begin;
    while (end > begin && IsProfileBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin).toString();
}

// The name of a "[name]" header line, or nothing for any other line.
std::optional<QString> SectionName(const QString& line)
{
    const QString trimmed = TrimBlanks(line);
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    // Text after the closing bracket is ignored and a missing bracket takes the rest of the line,
    // so "[ Main ] x" and "[Main" both give "Main".
    const qsizetype close = trimmed.indexOf(u']');
    return TrimBlanks(QStringView(trimmed).sliced(1, (close < 0 ? trimmed.size() : close) - 1));
}

struct KeyLine {
    QString key;
    QString value;
};

std::optional<KeyLine> ParseKeyLine(const QString& line)
{
    // The first "=" splits the line, so "a=b=c" gives key "a" and value "b=c"; a line without one
    // holds no key.
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    KeyLine parsed{TrimBlanks(QStringView(line).first(eq)), TrimBlanks(QStringView(line).sliced(eq + 1))};
    if (parsed.key.isEmpty() || parsed.key.startsWith(u';'))
        return std::nullopt;
    const QString& v = parsed.value;
    // Exactly one pair of matching outer quotes is removed: "x" in double quotes becomes x, while
    // a lone quote or two different quotes stay.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        parsed.value = v.sliced(1, v.size() - 2);
    return parsed;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HasLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

} // namespace

TProfileFile::TProfileFile(const QString& text)
{
    // One CRLF anywhere makes CRLF the line end of the whole output, even for lines that ended in
    // a lone CR or LF, which are split alike below.
    if (text.contains(QStringLiteral("\r\n")))
        lineEnd_ = QStringLiteral("\r\n");
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    normalised.replace(u'\r', u'\n');
    lines_ = normalised.split(u'\n');
    // A final line end leaves one empty piece that is not a line of its own.
    if (!lines_.isEmpty() && lines_.back().isEmpty())
        lines_.removeLast();
}

QString TProfileFile::Text() const
{
    QString text;
    for (const QString& line : lines_)
        text += line + lineEnd_;
    return text;
}

std::optional<TProfileFile::SectionRange> TProfileFile::FindSection(const QString& section) const
{
    const QString wanted = TrimBlanks(section);
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i]);
        if (!name || !SameName(*name, wanted))
            continue;
        SectionRange range{i, i + 1};
        // The range stops only at the next header line, so blank and comment lines before it
        // belong to this section.
        while (range.end < lines_.size() && !SectionName(lines_[range.end]))
            ++range.end;
        return range;
    }
    return std::nullopt;
}

qsizetype TProfileFile::FindKey(const SectionRange& range, const QString& key) const
{
    for (qsizetype i = range.header + 1; i < range.end; ++i) {
        const auto parsed = ParseKeyLine(lines_[i]);
        if (parsed && SameName(parsed->key, key))
            return i;
    }
    return -1;
}

std::optional<QString> TProfileFile::Value(const QString& section, const QString& key) const
{
    const auto range = FindSection(section);
    if (!range)
        return std::nullopt;
    const qsizetype line = FindKey(*range, TrimBlanks(key));
    if (line < 0)
        return std::nullopt;
    return ParseKeyLine(lines_[line])->value;
}

QStringList TProfileFile::Keys(const QString& section) const
{
    QStringList keys;
    const auto range = FindSection(section);
    if (!range)
        return keys;
    for (qsizetype i = range->header + 1; i < range->end; ++i) {
        if (const auto parsed = ParseKeyLine(lines_[i]))
            keys.append(parsed->key);
    }
    return keys;
}

bool TProfileFile::SetValue(const QString& section, const QString& key, const QString& value)
{
    const QString name = TrimBlanks(key);
    const QString sectionName = TrimBlanks(section);
    // Refuses a key or section name that would read back as something else, and any text that
    // would span lines; a value may hold "=" because only the first one splits a line.
    if (name.isEmpty() || name.contains(u'=') || name.startsWith(u'[') || name.startsWith(u';')
        || HasLineBreak(name) || HasLineBreak(sectionName) || sectionName.contains(u']') || HasLineBreak(value))
        return false;
    const QString line = name + u'=' + value;

    const auto range = FindSection(sectionName);
    if (!range) {
        // A missing section goes at the end, after one blank line unless there are no lines yet or
        // the last one is already blank.
        if (!lines_.isEmpty() && !TrimBlanks(lines_.back()).isEmpty())
            lines_.append(QString());
        lines_.append(u'[' + sectionName + u']');
        lines_.append(line);
        return true;
    }
    if (const qsizetype existing = FindKey(*range, name); existing >= 0) {
        lines_[existing] = line;
        return true;
    }
    // After the section's last non-blank line, so the blank line that
    // separates it from the next section stays where it is.
    qsizetype at = range->end;
    while (at > range->header + 1 && TrimBlanks(lines_[at - 1]).isEmpty())
        --at;
    // With the header at 0, "a=1" at 1, a blank at 2 and the next header at 3, end is 3, the walk
    // stops at 2, and the new line goes right after "a=1".
    lines_.insert(at, line);
    return true;
}

bool TProfileFile::RemoveKey(const QString& section, const QString& key)
{
    const auto range = FindSection(section);
    if (!range)
        return false;
    const qsizetype line = FindKey(*range, TrimBlanks(key));
    if (line < 0)
        return false;
    // Only the first matching line goes; a later duplicate stays, and the header stays even when
    // its last key is gone.
    lines_.removeAt(line);
    return true;
}
