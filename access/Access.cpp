/*
 * Keeps one process-wide pointer to the active access manager and decides the level a resource
 * gets. Each link records the manager that was active when it was built and adds itself to that
 * manager's links list. Destroying either side detaches it from the other, so neither is left
 * pointing at a destroyed object. At load completion a link asks the manager active at that
 * moment, not the one it recorded, for its level through AccessLevelFor.
 */
#include "access/Access.h"

namespace {

// A function-local static starts as null on first use, so callers never depend on the order in
// which globals are initialised.
TAccessManager*& ActiveManager()
{
    static TAccessManager* manager = nullptr;
    return manager;
}

constexpr int kFullAccess = 3;

bool IsSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

} // namespace

TAccessManager::~TAccessManager()
{
    // Clears each registered link's back-pointer so the link's destructor does not call removeOne
    // on a manager that is gone.
    for (TAccessLink* link : links_)
        link->manager_ = nullptr;
    if (ActiveManager() == this)
        ActiveManager() = nullptr;
}

std::optional<QString> TAccessManager::FindResource(const QString& resource) const
{
    // Only the text before the first tab is compared, case-insensitively, so "SAVE\tSave\t3"
    // matches "save"; the whole entry is returned.
    for (const QString& entry : resources_)
        if (entry.section(QLatin1Char('\t'), 0, 0).compare(resource, Qt::CaseInsensitive) == 0)
            return entry;
    return std::nullopt;
}

TAccessManager* ActiveAccessManager()
{
    return ActiveManager();
}

void SetActiveAccessManager(TAccessManager* manager)
{
    ActiveManager() = manager;
}

int AccessLevelFor(TAccessManager& manager, const QString& resource)
{
    int level = 0;
    if (!manager.Active()) {
        level = kFullAccess;
    } else if (manager.GraceCount() > 0) {
        // A grace request consumes one unit even when the check handler below then lowers the
        // level.
        manager.SetGraceCount(manager.GraceCount() - 1);
        level = kFullAccess;
    } else if (manager.UserNumber() == -2) {
        level = kFullAccess;
    } else if (manager.UserNumber() == -3) {
        level = 2;
    } else {
        level = manager.QueryLevel(resource);
    }
    // The handler runs after every branch, with the level already chosen, and may overwrite it
    // through the reference.
    if (const TAccessCheckEvent handler = manager.OnCheck())
        handler(manager, resource, level);
    return level;
}

QString UserSectionName(const QString& key)
{
    return UserSectionName(key, ActiveAccessManager());
}

QString UserSectionName(const QString& key, const TAccessManager* manager)
{
    if (manager != nullptr && manager->UserNumber() > 0)
        return key + QString::number(manager->UserNumber());
    return key;
}

// The manager is captured now; a manager made active later never learns of this link.
TAccessLink::TAccessLink(QObject* owner) : QObject(owner), manager_(ActiveAccessManager())
{
    if (manager_ != nullptr)
        manager_->links_.append(this);
}

TAccessLink::~TAccessLink()
{
    if (manager_ != nullptr)
        manager_->links_.removeOne(this);
}

void TAccessLink::SetResource(const QString& value)
{
    // Trims only spaces and tabs at both ends, then upper-cases: "  btn\t" becomes "BTN", and a
    // value of only blanks becomes empty.
    qsizetype first = 0;
    qsizetype end = value.size();
    while (first < end && IsSpaceOrTab(value[first]))
        ++first;
    while (end > first && IsSpaceOrTab(value[end - 1]))
        --end;
    resource_ = value.mid(first, end - first).toUpper();
}

void TAccessLink::Loaded()
{
    TAccessManager* manager = ActiveAccessManager();
    if (manager == nullptr)
        return;
    accessLevel_ = AccessLevelFor(*manager, resource_);
    if (const TAccessLinkEvent handler = onNotify_)
        handler(*this);
}
