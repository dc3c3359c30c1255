// The objects scripts open by name (connections, tables, records), kept
// under the key kind + "$" + name, sorted and compared without regard to
// case. An entry either owns its object, which goes with the entry, or only
// refers to one the host keeps.
#pragma once

#include "evaluator/core/EvalValue.h"

#include <QString>

#include <memory>
#include <typeinfo>
#include <vector>

enum TEvalObjectMode { omOwned = 0, omReferenced = 1 };

class TEvalObjectRegistry : public TEvalShared {
public:
    ~TEvalObjectRegistry() override;

    static QString Key(const QString& kind, const QString& name);

    // False when the key is taken; an object offered as owned is then
    // destroyed, a referenced one left to its owner.
    template <class T>
    bool Add(const QString& key, TEvalObjectMode mode, T* object)
    {
        void (*dispose)(void*) = mode == omOwned ? +[](void* p) { delete static_cast<T*>(p); } : nullptr;
        return Store(key, object, typeid(T), dispose);
    }
    int IndexOf(const QString& key) const;
    // The object of an entry registered as a T; EVlException otherwise.
    template <class T>
    T* Object(int index) const
    {
        return static_cast<T*>(ObjectAs(index, typeid(T)));
    }
    const QString& KeyAt(int index) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    // Destroys an owned object; EVlException for an index out of range.
    void RemoveAt(int index);
    void Clear();

private:
    struct Entry {
        QString key;
        void* object;
        const std::type_info* type;
        void (*dispose)(void*);
    };
    bool Store(const QString& key, void* object, const std::type_info& type, void (*dispose)(void*));
    void* ObjectAs(int index, const std::type_info& type) const;
    int LowerBound(const QString& key) const;

    std::vector<Entry> entries_;
};
