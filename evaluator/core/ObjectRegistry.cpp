/*
 * Keeps a vector of entries sorted by key without regard to case. A binary search, LowerBound,
 * serves both lookup and the insertion point. Store either inserts at the sorted position or
 * disposes the object it is offered. Removal is recursive: an entry's dependants go first. Any
 * exception is held back until the rest of the work is done, and then the first one is rethrown.
 */
#include "evaluator/core/ObjectRegistry.h"

#include "framework/core/Exceptions.h"

#include <QDebug>

#include <algorithm>
#include <exception>

// Clear may rethrow a disposer's failure. It is logged here so that it does not leave the
// destructor.
TEvalObjectRegistry::~TEvalObjectRegistry()
{
    try {
        Clear();
    } catch (const std::exception& e) {
        qWarning() << "TEvalObjectRegistry:" << e.what();
    }
}

// Key("a", "b") gives "a$b".
QString TEvalObjectRegistry::Key(const QString& kind, const QString& name)
{
    return kind + u'$' + name;
}

// Returns the first position whose key is not less than the given key. With keys ["A$x", "B$y"],
// "a$z" gives 1. Store inserts using the same comparison, which keeps the vector sorted.
int TEvalObjectRegistry::LowerBound(const QString& key) const
{
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = (low + high) / 2;
        if (QString::compare(entries_[middle].key, key, Qt::CaseInsensitive) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int TEvalObjectRegistry::IndexOf(const QString& key) const
{
    const int index = LowerBound(key);
    if (index < Count() && QString::compare(entries_[index].key, key, Qt::CaseInsensitive) == 0)
        return index;
    return -1;
}

// Linear scan, since entries are ordered by key, not by object.
int TEvalObjectRegistry::IndexOfObject(const void* object) const
{
    const auto found = std::find_if(entries_.begin(), entries_.end(), [object](const Entry& e) { return e.object == object; });
    return found == entries_.end() ? -1 : int(found - entries_.begin());
}

// On a taken key, the offered disposer still runs, so an owned object or an AddDisposed object is
// handed back at once and the caller must not use it afterwards.
bool TEvalObjectRegistry::Store(const QString& key, void* object, const std::type_info& type, TEvalObjectDisposer dispose,
    const void* dependsOn)
{
    if (IndexOf(key) >= 0) {
        if (dispose)
            dispose(object);
        return false;
    }
    entries_.insert(entries_.begin() + LowerBound(key), Entry{key, object, &type, std::move(dispose), dependsOn});
    return true;
}

// at() throws std::out_of_range for a bad index. type_info must match exactly, so asking for a
// base class of the registered type also raises.
void* TEvalObjectRegistry::ObjectAs(int index, const std::type_info& type) const
{
    const Entry& entry = entries_.at(index);
    // Kinds keep types apart; a mismatch is a caller's mistake, never a
    // script's.
    if (*entry.type != type)
        RaiseInternalError(QStringLiteral("el objeto '%1' es de otra clase").arg(entry.key));
    return entry.object;
}

const QString& TEvalObjectRegistry::KeyAt(int index) const
{
    return entries_.at(index).key;
}

void TEvalObjectRegistry::RemoveAt(int index)
{
    if (index < 0 || index >= Count())
        RaiseVlException(QStringLiteral("No existe el objeto #%1").arg(index));
    Remove(index, true);
}

// An unknown object does nothing. Only this entry skips its disposer; its dependants are disposed
// as usual.
void TEvalObjectRegistry::Forget(const void* object)
{
    const int index = IndexOfObject(object);
    if (index >= 0)
        Remove(index, false);
}

void TEvalObjectRegistry::Remove(int index, bool dispose)
{
    std::exception_ptr failure;
    // Key and object are copied because removing dependants shifts positions and may invalidate
    // the entry.
    const QString key = entries_[index].key;
    const void* object = entries_[index].object;
    // Disposing may change the list (a query given back may empty its
    // connection's cache, whose queries leave through Forget): search anew
    // every time.
    for (;;) {
        const auto dependant = std::find_if(entries_.begin(), entries_.end(),
            [object](const Entry& e) { return e.dependsOn == object && e.object != object; });
        if (dependant == entries_.end())
            break;
        try {
            Remove(int(dependant - entries_.begin()), true);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    // The entry is found again by key; -1 means a dependant's disposer already made it leave, for
    // example through Forget.
    const int at = IndexOf(key);
    if (at >= 0) {
        // Off the list first: an object's destructor may look the registry up.
        Entry entry = std::move(entries_[at]);
        entries_.erase(entries_.begin() + at);
        if (dispose && entry.dispose) {
            try {
                entry.dispose(entry.object);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    // Dependants and this entry have all been dealt with before the first failure is raised.
    if (failure)
        std::rethrow_exception(failure);
}

void TEvalObjectRegistry::Clear()
{
    std::exception_ptr failure;
    while (!entries_.empty()) {
        try {
            // Each Remove erases its entry before disposing it, so the loop makes progress even
            // when a disposer throws. Removing from the end still takes each entry's dependants
            // first.
            Remove(Count() - 1, true);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}
