// A form's link to the resource (translation) manager: a TResourceLink lists
// which properties of the form's components take their texts from a string
// table, as entries "component:property,identifier" ("The Form" for the
// form itself). At load completion it finds the components and looks the
// texts up: in the program's own string table (UseExe), or in the active
// resource manager's language file. The texts are looked up and kept, not
// applied. This system never creates a resource manager, and its one link
// asks for identifiers the program's table does not hold, so nothing
// changes on screen.
#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class TResourceLink;

// What the links use of a resource manager.
class TResourceManager {
public:
    TResourceManager() = default;
    virtual ~TResourceManager();
    TResourceManager(const TResourceManager&) = delete;
    TResourceManager& operator=(const TResourceManager&) = delete;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value) { enabled_ = value; }
    // The language file is this name followed by "MLS".
    QString BaseFileName() const { return baseFileName_; }
    void SetBaseFileName(const QString& value) { baseFileName_ = value; }
    // The links created while this manager was the active one.
    const QList<TResourceLink*>& Links() const { return links_; }

    // The text of string `id`: the value (at most 253 characters) of key
    // `id` in section "StringTable" of the language file, its octal escapes
    // decoded; empty when absent.
    virtual QString StringText(quint16 id) const;

private:
    friend class TResourceLink;

    bool enabled_ = true;
    QString baseFileName_;
    QList<TResourceLink*> links_;
};

// The process-wide active resource manager; none in this system. A manager
// being destroyed stops being the active one.
TResourceManager* ActiveResourceManager();
void SetActiveResourceManager(TResourceManager* manager);

// Each backslash followed by three octal digits, the first 0 to 3, stands
// for the Windows-1252 character of that code ("\101" is "A", "\000" a NUL
// character); any other backslash is copied as it is.
QString DecodeOctalEscapes(const QString& text);

struct TResourceEntry {
    QString property;
    quint16 id = 0;
};

// Reads "property,identifier": the property up to the first comma, the
// identifier after it, a number from 0 to 65535. Raises EVlException
// "Formato de lista incorrecto" without a comma or without such a number.
TResourceEntry ParseResourceEntry(const QString& text);

// The text an entry names: the program's string table with `useExe`, else
// an enabled `manager`'s, else empty.
QString LookupResourceText(quint16 id, bool useExe, const TResourceManager* manager);

class TResourceLink : public QObject {
    Q_OBJECT
public:
    // The form whose components the entries name.
    explicit TResourceLink(QObject* form = nullptr);
    ~TResourceLink() override;

    bool UseExe() const { return useExe_; }
    void SetUseExe(bool value) { useExe_ = value; }

    // The entries as a form stores them. Reading them writes each one back
    // ("The Form" for the form) after checking it, and looks the texts up
    // again; an entry without a comma or a number raises "Formato de lista
    // incorrecto".
    QStringList ListaProp();
    // Replaces the entries; they are resolved at load completion.
    void SetListaProp(const QStringList& entries);

    int EntryCount() const { return int(entries_.size()); }
    // The component entry `index` names (null when the form has none of that
    // name) and the text kept after its ":".
    QObject* EntryComponent(int index) const;
    QString EntryText(int index) const;
    // The texts looked up, one per entry.
    QStringList Texts() const { return texts_; }

    // Load completion: resolves the components and looks the texts up.
    void Loaded();

private:
    friend class TResourceManager;

    struct TEntry {
        QString name; // as written before the ":" (at most 64 characters)
        QString text; // after the ":" (at most 255 characters)
        QObject* component = nullptr;
        bool form = false;
    };

    void LookUpTexts();
    void Forget(QObject* component);

    bool useExe_ = false;
    QList<TEntry> entries_;
    QStringList texts_;
    TResourceManager* manager_ = nullptr;
};
