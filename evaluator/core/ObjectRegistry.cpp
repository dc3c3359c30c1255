#include "evaluator/core/ObjectRegistry.h"

#include "framework/core/Exceptions.h"

TEvalObjectRegistry::~TEvalObjectRegistry()
{
    Clear();
}

QString TEvalObjectRegistry::Key(const QString& kind, const QString& name)
{
    return kind + u'$' + name;
}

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

bool TEvalObjectRegistry::Store(const QString& key, void* object, const std::type_info& type, void (*dispose)(void*))
{
    if (IndexOf(key) >= 0) {
        if (dispose)
            dispose(object);
        return false;
    }
    entries_.insert(entries_.begin() + LowerBound(key), Entry{key, object, &type, dispose});
    return true;
}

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
    // Off the list first: an object's destructor may look the registry up.
    const Entry entry = entries_[index];
    entries_.erase(entries_.begin() + index);
    if (entry.dispose)
        entry.dispose(entry.object);
}

void TEvalObjectRegistry::Clear()
{
    while (!entries_.empty())
        RemoveAt(Count() - 1);
}
