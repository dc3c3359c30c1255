/*
 * Implements the ownership rules of the data layer's small containers. A TVlObjectContainer
 * applies its ownership code to its object at most once, through Dispose. TVlStringList owns its
 * containers: Clear destroys every one, and Delete destroys one only when the list owns its
 * objects. TVlEventList keeps callbacks in registration order and fires them from a snapshot.
 */
#include "data/dataset/VlClasses.h"

#include "framework/core/Exceptions.h"

#include <memory>

TVlObjectContainer::TVlObjectContainer(QObject* object, std::optional<QString> name, int ownership)
    : obj_(object)
    , name_(std::move(name))
    , ownership_(ownership)
{
}

TVlObjectContainer::~TVlObjectContainer()
{
    Dispose();
}

void TVlObjectContainer::Dispose()
{
    // The flag makes the rule run only once, whether a descendant's destructor or this one calls
    // first.
    if (disposed_)
        return;
    disposed_ = true;
    // Ownership 0 frees the object; ownership 2 frees it when the name is absent or non-empty, so
    // only a present but empty name keeps it alive.
    if (ownership_ == 0 || (ownership_ == 2 && (!name_ || !name_->isEmpty())))
        FreeObject();
}

void TVlObjectContainer::FreeObject()
{
    delete obj_;
    obj_ = nullptr;
}

TVlStringList::TVlStringList(bool ownsObjects)
    : ownsObjects_(ownsObjects)
{
}

TVlStringList::~TVlStringList()
{
    Clear();
}

void TVlStringList::CheckIndex(int i) const
{
    if (i < 0 || i >= Count())
        RaiseInternalError(QStringLiteral("TVlStringList: índice %1 fuera de límites").arg(i));
}

const QString& TVlStringList::Strings(int i) const
{
    CheckIndex(i);
    return items_[size_t(i)].text;
}

void TVlStringList::SetStrings(int i, const QString& text)
{
    CheckIndex(i);
    items_[size_t(i)].text = text;
}

// A linear scan; of two texts that differ only in case, the earlier one wins.
int TVlStringList::IndexOf(const QString& text) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)].text.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TVlStringList::AddObject(const QString& text, std::unique_ptr<TVlObjectContainer> container)
{
    items_.push_back({text, std::move(container)});
    return Count() - 1;
}

QObject* TVlStringList::Objects(int i) const
{
    CheckIndex(i);
    const auto& c = items_[size_t(i)].container;
    return c ? c->Obj() : nullptr;
}

void TVlStringList::SetObjects(int i, QObject* object)
{
    CheckIndex(i);
    auto& c = items_[size_t(i)].container;
    if (!c)
        RaiseInternalError(QStringLiteral("TVlStringList: el elemento %1 no tiene contenedor").arg(i));
    c->SetObj(object);
}

TVlObjectContainer* TVlStringList::Container(int i) const
{
    CheckIndex(i);
    return items_[size_t(i)].container.get();
}

std::unique_ptr<TVlObjectContainer> TVlStringList::Delete(int i)
{
    CheckIndex(i);
    // The container leaves its slot before the erase. With OwnsObjects set it is destroyed here,
    // which applies its ownership rule, and the caller receives null.
    std::unique_ptr<TVlObjectContainer> container = std::move(items_[size_t(i)].container);
    if (ownsObjects_)
        container.reset();
    items_.erase(items_.begin() + i);
    return container;
}

void TVlStringList::Clear()
{
    for (auto it = items_.rbegin(); it != items_.rend(); ++it)
        it->container.reset();
    items_.clear();
}

void TVlEventList::Add(const QString& code, const void* data, std::function<void(TDataSet& owner)> callback)
{
    items_.push_back(std::make_unique<TVlEventContainer>(TVlEventContainer{code, data, std::move(callback)}));
}

int TVlEventList::Remove(const QString& code)
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->Code == code) {
            // Only the first match is removed, so a code registered twice needs two calls.
            items_.erase(items_.begin() + ptrdiff_t(i));
            return int(i);
        }
    return -1;
}

void TVlEventList::Fire(TDataSet& owner) const
{
    // The callbacks are copied before any of them runs, so one that adds or removes items cannot
    // disturb the loop. Items removed during firing still run this time, and items added do not.
    std::vector<std::function<void(TDataSet&)>> callbacks;
    for (const auto& item : items_)
        callbacks.push_back(item->Callback);
    // Empty std::function entries are skipped rather than called.
    for (const auto& callback : callbacks)
        if (callback)
            callback(owner);
}
