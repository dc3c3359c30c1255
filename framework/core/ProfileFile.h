// The text of an INI file with the rules of the Windows private-profile
// functions: sections and keys match without regard to case and to the
// blanks around them, the first matching section and key win, values come
// back without the blanks around them (and without one pair of enclosing
// quotes). Edits keep every other
// line of the file as it was.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class TProfileFile {
public:
    TProfileFile() = default;
    explicit TProfileFile(const QString& text);

    QString Text() const;

    std::optional<QString> Value(const QString& section, const QString& key) const;
    // Key names of the first matching section, in file order.
    QStringList Keys(const QString& section) const;

    // Replaces the first matching key or adds it, adding the section at the
    // end of the file when it is missing. False when a name or the value
    // could not be stored as one line (a line break, a key with "=").
    bool SetValue(const QString& section, const QString& key, const QString& value);
    // Removes the first matching key; false when there was none.
    bool RemoveKey(const QString& section, const QString& key);

private:
    struct SectionRange {
        qsizetype header = -1; // line of the "[name]" header
        qsizetype end = -1;    // first line after the section
    };

    std::optional<SectionRange> FindSection(const QString& section) const;
    qsizetype FindKey(const SectionRange& range, const QString& key) const;

    QStringList lines_;
    QString lineEnd_ = QStringLiteral("\n");
};
