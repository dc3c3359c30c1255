// An entry drops itself when its component is destroyed, so a link never
// holds a component that is gone; the form itself outlives its link.
#include "access/ResMan.h"

#include "framework/core/Exceptions.h"
#include "framework/core/Settings.h"
#include "framework/core/SpanishLocale.h"
#include "framework/core/TextCodec.h"
#include "resources/StringTable.h"

namespace {

// Like the access manager, the active pointer is a function-local static that starts null.
TResourceManager*& ActiveManager()
{
    static TResourceManager* manager = nullptr;
    return manager;
}

const QString kTheForm = QStringLiteral("The Form");
constexpr qsizetype kMaxNameLength = 64;
constexpr qsizetype kMaxTextLength = 255;
// Caps the language-file value before decoding, so a decoded text can only be shorter.
constexpr qsizetype kMaxStringLength = 253;

bool IsOctal(QChar c, char highest)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char(highest);
}

[[noreturn]] void RaiseListFormat()
{
    RaiseVlException(LoadStr(sidListFormat));
}

} // namespace

TResourceManager::~TResourceManager()
{
    for (TResourceLink* link : links_)
        link->manager_ = nullptr;
    if (ActiveManager() == this)
        ActiveManager() = nullptr;
}

// Reads key `id` as a decimal number, e.g. "StringTable" key "1024" in the file named base +
// "MLS"; an absent key gives the empty default.
QString TResourceManager::StringText(quint16 id) const
{
    const QString value = ReadProfileString(baseFileName_ + QStringLiteral("MLS"), false,
                                            QStringLiteral("StringTable"), QString::number(id), QString());
    return DecodeOctalEscapes(value.left(kMaxStringLength));
}

TResourceManager* ActiveResourceManager()
{
    return ActiveManager();
}

void SetActiveResourceManager(TResourceManager* manager)
{
    ActiveManager() = manager;
}

QString DecodeOctalEscapes(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Needs three more characters after the backslash (i + 3 < size), so a trailing "\10" is
        // copied unchanged.
        const bool escape = text[i] == QLatin1Char('\\') && i + 3 < text.size() && IsOctal(text[i + 1], '3')
            && IsOctal(text[i + 2], '7') && IsOctal(text[i + 3], '7');
        if (!escape) {
            result += text[i];
            continue;
        }
        // Base-8 value of the three digits: "\101" gives 1*64 + 0*8 + 1 = 65. A first digit of at
        // most 3 keeps the code at or below 255, so it fits in one byte.
        const int code = (text[i + 1].unicode() - '0') * 64 + (text[i + 2].unicode() - '0') * 8
            + (text[i + 3].unicode() - '0');
        result += DecodeWindows1252(QByteArray(1, char(code)));
        // Skips the three digits; the loop's ++i then steps past the escape.
        i += 3;
    }
    return result;
}

TResourceEntry ParseResourceEntry(const QString& text)
{
    // Splits at the first comma, so the property part may itself be empty ("," followed by a
    // number parses).
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma < 0)
        RaiseListFormat();
    int id = 0;
    // Rejects text that is not an integer and values outside 0..65535 before narrowing to quint16.
    if (!TryStrToInt(text.mid(comma + 1), id) || id < 0 || id > 0xFFFF)
        RaiseListFormat();
    return {text.left(comma), quint16(id)};
}

QString LookupResourceText(quint16 id, bool useExe, const TResourceManager* manager)
{
    // UseExe takes precedence even when an enabled manager exists.
    if (useExe)
        return LoadStr(id);
    if (manager != nullptr && manager->Enabled())
        return manager->StringText(id);
    return QString();
}

TResourceLink::TResourceLink(QObject* form) : QObject(form), manager_(ActiveResourceManager())
{
    if (manager_ != nullptr)
        manager_->links_.append(this);
}

TResourceLink::~TResourceLink()
{
    if (manager_ != nullptr)
        manager_->links_.removeOne(this);
}

QStringList TResourceLink::ListaProp()
{
    QStringList written;
    for (const TEntry& entry : entries_) {
        // Parsed only to validate it: a malformed entry raises partway through, and the partly
        // built list is discarded.
        ParseResourceEntry(entry.text);
        // Form entries are written with the canonical "The Form" whatever case they were read in.
        written << (entry.form ? kTheForm : entry.name) + QLatin1Char(':') + entry.text;
    }
    LookUpTexts();
    return written;
}

void TResourceLink::SetListaProp(const QStringList& entries)
{
    // Drops the destroyed-signal connections of the old entries, so Forget is not called for
    // components the new list no longer names.
    for (const TEntry& entry : entries_)
        if (entry.component != nullptr && !entry.form)
            disconnect(entry.component, &QObject::destroyed, this, nullptr);
    entries_.clear();
    texts_.clear();
    for (const QString& stored : entries) {
        const qsizetype colon = stored.indexOf(QLatin1Char(':'));
        TEntry entry;
        // Without a colon, the whole string, cut to 64 characters, is the name and the text is
        // empty.
        entry.name = stored.left(colon < 0 ? stored.size() : colon).left(kMaxNameLength);
        entry.text = colon < 0 ? QString() : stored.mid(colon + 1).left(kMaxTextLength);
        entries_.append(entry);
    }
}

QObject* TResourceLink::EntryComponent(int index) const
{
    return index >= 0 && index < entries_.size() ? entries_[index].component : nullptr;
}

QString TResourceLink::EntryText(int index) const
{
    return index >= 0 && index < entries_.size() ? entries_[index].text : QString();
}

void TResourceLink::Loaded()
{
    QObject* form = parent();
    for (TEntry& entry : entries_) {
        // The form is recognised case-insensitively, and form entries get the parent object
        // itself.
        entry.form = entry.name.compare(kTheForm, Qt::CaseInsensitive) == 0;
        if (entry.form) {
            entry.component = form;
            continue;
        }
        // findChild searches the whole subtree by objectName by default; an empty name is not
        // searched and stays null.
        QObject* component = form != nullptr && !entry.name.isEmpty() ? form->findChild<QObject*>(entry.name) : nullptr;
        entry.component = component;
        if (component != nullptr)
            connect(component, &QObject::destroyed, this, &TResourceLink::Forget, Qt::UniqueConnection);
    }
    LookUpTexts();
}

void TResourceLink::LookUpTexts()
{
    // Rebuilt from scratch so Texts() holds one text per entry, in entry order.
    texts_.clear();
    for (const TEntry& entry : entries_)
        texts_ << LookupResourceText(ParseResourceEntry(entry.text).id, useExe_, ActiveResourceManager());
}

void TResourceLink::Forget(QObject* component)
{
    // Form entries are never removed here; only entries bound to the destroyed component are.
    entries_.removeIf([component](const TEntry& entry) { return !entry.form && entry.component == component; });
}
