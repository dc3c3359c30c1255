// The objects scripts open by name (connections, tables, records), kept
// under the key kind + "$" + name, sorted and compared without regard to
// case. An entry either owns its object, which goes with the entry, or only
// refers to one the host keeps, or has a disposer of its own (a borrowed
// query given back to its cache).
//
// An entry may depend on another entry's object (a table on its
// connection, a record on its table): removing an entry first removes its
// dependants, so nothing registered outlives what it uses.
#pragma once

#include "evaluator/core/EvalValue.h"

#include <QString>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

enum TEvalObjectMode { omOwned = 0, omReferenced = 1 };

// What removing an entry does with its object; empty leaves it alone.
using TEvalObjectDisposer = std::function<void(void*)>;

class TEvalObjectRegistry : public TEvalShared {
public:
    ~TEvalObjectRegistry() override;

    static QString Key(const QString& kind, const QString& name);

    // False when the key is taken; an object offered as owned is then
    // destroyed, a referenced one left to its owner.
    // `dependsOn` is the object of the entry this one uses, as that entry
    // registered it (the same pointer type), or null.
    template <class T>
    bool Add(const QString& key, TEvalObjectMode mode, T* object, const void* dependsOn = nullptr)
    {
        TEvalObjectDisposer dispose;
        if (mode == omOwned)
            dispose = [](void* p) { delete static_cast<T*>(p); };
        return Store(key, object, typeid(T), std::move(dispose), dependsOn);
    }
    // As Add, with the entry's own disposer, which also runs when the key
    // is taken.
    template <class T>
    bool AddDisposed(const QString& key, T* object, std::function<void(T*)> dispose, const void* dependsOn = nullptr)
    {
        return Store(key, object, typeid(T), [dispose = std::move(dispose)](void* p) { dispose(static_cast<T*>(p)); },
            dependsOn);
    }
    int IndexOf(const QString& key) const;
    // The first entry holding the object, or -1.
    int IndexOfObject(const void* object) const;
    // The object of an entry registered as a T; EVlException otherwise.
    template <class T>
    T* Object(int index) const
    {
        return static_cast<T*>(ObjectAs(index, typeid(T)));
    }
    const QString& KeyAt(int index) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    // Removes the entry's dependants, then the entry, disposing each;
    // EVlException for an index out of range. When a disposer fails, the
    // others still run and the first failure is raised at the end.
    void RemoveAt(int index);
    // The entry of an object destroyed elsewhere leaves without being
    // disposed again; its dependants are removed as RemoveAt removes them.
    void Forget(const void* object);
    // Dependants first, whatever their keys.
    void Clear();

private:
    struct Entry {
        QString key;
        void* object;
        const std::type_info* type;
        TEvalObjectDisposer dispose;
        const void* dependsOn;
    };
    bool Store(const QString& key, void* object, const std::type_info& type, TEvalObjectDisposer dispose,
        const void* dependsOn);
    void Remove(int index, bool dispose);
    void* ObjectAs(int index, const std::type_info& type) const;
    int LowerBound(const QString& key) const;

    std::vector<Entry> entries_;
};
