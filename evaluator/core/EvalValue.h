// The script value: a small tagged record, and the holders that keep values
// in lists, records and the variable table. Lists, records, holders and block
// sources are counted references, so no value can outlive what it points at;
// a holder removed from its list or table is marked dead and reads fail.
#pragma once

#include "framework/core/Exceptions.h"

#include <QChar>
#include <QString>

#include <cstddef>
#include <cstring>
#include <vector>

class QObject;

// Type codes; the names are the script constants.
enum TEvalType : quint8 {
    TNada = 0,
    TNumero = 1,
    TTexto = 2,
    TLogico = 3,
    TFecha = 4,
    THora = 5,
    TFechaHora = 6,
    TBloque = 7,
    TVariable = 8,
    TLista = 9,
    TRegistro = 10,
    TTipo = 11,
    TLValue = 12,
    TObject = 13,
};
constexpr int EvalTypeCount = 14;

// Base of everything a value may refer to; counted without atomics since
// evaluation is single-threaded.
class TEvalShared {
public:
    TEvalShared() = default;
    TEvalShared(const TEvalShared&) = delete;
    TEvalShared& operator=(const TEvalShared&) = delete;
    virtual ~TEvalShared() = default;

    // True when one counted reference holds this object.
    bool HeldOnce() const { return refs_ == 1; }

private:
    template <class T> friend class TEvalPtr;
    int refs_ = 0;
};

template <class T>
class TEvalPtr {
public:
    TEvalPtr() = default;
    TEvalPtr(T* p) : p_(p) { Retain(); }
    TEvalPtr(const TEvalPtr& o) : p_(o.p_) { Retain(); }
    TEvalPtr(TEvalPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    TEvalPtr(const TEvalPtr<U>& o) : p_(o.Get()) { Retain(); }
    ~TEvalPtr() { Release(); }
    TEvalPtr& operator=(const TEvalPtr& o)
    {
        if (p_ != o.p_) {
            T* old = p_;
            p_ = o.p_;
            Retain();
            Drop(old);
        }
        return *this;
    }
    TEvalPtr& operator=(TEvalPtr&& o) noexcept
    {
        if (this != &o) {
            T* old = p_;
            p_ = o.p_;
            o.p_ = nullptr;
            Drop(old);
        }
        return *this;
    }
    T* Get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    void Retain()
    {
        if (p_)
            ++static_cast<TEvalShared*>(p_)->refs_;
    }
    void Release() { Drop(p_); }
    static void Drop(T* p)
    {
        if (p && --static_cast<TEvalShared*>(p)->refs_ == 0)
            delete static_cast<TEvalShared*>(p);
    }
    T* p_ = nullptr;
};

// Blocks for holders, variables, lists and records, which loops make and
// drop by the million: freed blocks are kept by size for the next ones.
void* EvalTakeBlock(std::size_t size);
void EvalGiveBlock(void* block, std::size_t size);
// Fresh blocks are cut from one area of this size, reserved once; only the
// pages blocks touch take memory.
constexpr std::size_t kEvalBlockAreaBytes = std::size_t(256) << 20;

// The room of small lists' and records' items comes from the same blocks.
template <class T>
struct TEvalBlockAllocator {
    using value_type = T;
    TEvalBlockAllocator() = default;
    template <class U>
    TEvalBlockAllocator(const TEvalBlockAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(EvalTakeBlock(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) { EvalGiveBlock(p, n * sizeof(T)); }
    friend bool operator==(const TEvalBlockAllocator&, const TEvalBlockAllocator&) { return true; }
};

template <class T>
using TEvalVector = std::vector<T, TEvalBlockAllocator<T>>;

#define EVAL_KEPT_BLOCKS \
    static void* operator new(std::size_t size) { return EvalTakeBlock(size); } \
    static void operator delete(void* block, std::size_t size) { EvalGiveBlock(block, size); }

class TEVObj;
class TEvalVariable;
class TEvalValueList;
class TEvalNamedValueList;
class TEvalSource;

// A plain record copied by value; copies of list, record, variable, item and
// block values refer to the same object as their source.
struct TEvalValue {
    QString Text;
    quint8 ValueType = TNada;
    quint8 Logic = 0;
    qint32 Len = 0; // block length
    union {
        double Number = 0; // numbers, dates and times
        qint64 Start;      // block: offset in its source of the first character after "{"
        QObject* Object;   // object values
    };
    TEvalPtr<TEvalShared> Ref; // holder, list, record or block source

    static TEvalValue FromNumber(double n, quint8 type = TNumero);
    static TEvalValue FromText(const QString& text);
    static TEvalValue FromLogic(bool b);
    static TEvalValue FromTypeCode(quint8 code);
    static TEvalValue FromObject(QObject* object);
    static TEvalValue FromBlock(TEvalSource* source, qint64 start, qint32 len);
    static TEvalValue FromVariable(TEvalVariable* variable);
    static TEvalValue FromItem(TEVObj* holder);
    static TEvalValue FromList(TEvalValueList* list);
    static TEvalValue FromRecord(TEvalNamedValueList* record);

    // Checked by the caller through ValueType.
    TEvalValueList* List() const;
    TEvalNamedValueList* Record() const;
    TEVObj* Holder() const;
    TEvalVariable* Var() const;
    TEvalSource* Source() const;

    // Copy and emptying written inline for the list and argument paths that
    // run per item; the implicit assignment, which the reader uses, calls
    // the text's out-of-line assignment and keeps the reader's frames small.
    void Assign(const TEvalValue& value);
    void Reset();

private:
    static TEvalValue Referring(quint8 type, TEvalShared* object);
};

// The list operations' own failures (not evaluation errors).
class EListError : public Exception {
public:
    using Exception::Exception;
};

// Holds one value of a list, record, variable table or the value pool.
class TEVObj : public TEvalShared {
public:
    EVAL_KEPT_BLOCKS
    TEVObj() = default;
    explicit TEVObj(const TEvalValue& value) : Value(value) {}

    // Called when the holder leaves its list or table.
    void Retire();

    bool Owns = false;
    // Cleared when the holder leaves its list or table; references to it
    // then fail instead of writing into a value nobody can see.
    bool Alive = true;
    TEvalValue Value;
};

class TEvalVariable : public TEVObj {
public:
    TEvalVariable(const QString& name, const TEvalValue& value) : TEVObj(value), Name(name) {}
    QString Name;
};

// A list of holders; clearing or destroying the list lets its holders go.
class TEvalValueList : public TEvalShared {
public:
    EVAL_KEPT_BLOCKS
    explicit TEvalValueList(bool ownsValues = false) : OwnsValues(ownsValues) {}
    ~TEvalValueList() override;

    bool OwnsValues;

    int Add(const TEvalValue& value);
    void Reserve(int count) { items_.reserve(static_cast<std::size_t>(count)); }
    void Insert(int index, const TEvalValue& value);
    int AddTyped(quint8 type);
    TEvalValue Get(int index) const
    {
        CheckIndex(index, Count());
        return items_[index]->Value;
    }
    TEVObj* Holder(int index) const
    {
        CheckIndex(index, Count());
        return items_[index].Get();
    }
    int Count() const { return static_cast<int>(items_.size()); }
    void Delete(int index);
    void Clear();
    void Exchange(int i, int j);
    // For lists that serve one call after another: Recycle empties the list
    // and keeps its room, putting the holders nothing else refers to, empty,
    // in `spare` (the others retire as Clear would); AddFrom adds through a
    // spare holder when there is one.
    void Recycle(std::vector<TEvalPtr<TEVObj>>& spare);
    // For a list that keeps its holders between calls: from the last, empties
    // each holder nothing else refers to; false, at the first other one.
    bool EmptyHolders();
    // The holder at `index`, for a list whose holders past its items wait
    // empty for the next call (ArgumentList.h).
    TEVObj* IdleHolder(int index) const { return items_[index].Get(); }
    // Drops the holders from `count` on, putting those `spare` has room for
    // (below `room`) there; they are empty already.
    void TrimTo(int count, std::vector<TEvalPtr<TEVObj>>& spare, std::size_t room);
    void AddFrom(std::vector<TEvalPtr<TEVObj>>& spare, const TEvalValue& value)
    {
        if (spare.empty() || OwnsValues) {
            Add(value);
            return;
        }
        items_.push_back(std::move(spare.back()));
        spare.pop_back();
        items_.back()->Value.Assign(value);
    }

private:
    static void CheckIndex(int index, int limit)
    {
        if (index < 0 || index >= limit)
            RaiseIndexError(index);
    }
    [[noreturn]] static void RaiseIndexError(int index);
    TEvalVector<TEvalPtr<TEVObj>> items_;
};

// A remembered lookup: valid while the list it was made on is unchanged.
struct TLookupCache {
    quint64 version = 0;
    int index = -1;
};

// Named values: keys are NormalizeName of the names, objects are variables.
// Used for the variable table, for records and for variable selections.
class TEvalNamedValueList : public TEvalShared {
public:
    EVAL_KEPT_BLOCKS
    TEvalNamedValueList(bool ownsObjects, bool sorted);
    ~TEvalNamedValueList() override;

    bool OwnsObjects;

    const QString& Prefix() const { return prefix_; }
    void SetPrefix(const QString& prefix);

    int Add(const QString& name, const TEvalValue& value);
    // Add with the name's NormalizeName already at hand.
    int AddNormalized(const QString& name, const QString& normalizedName, const TEvalValue& value);
    int AddExisting(TEvalVariable* variable);
    void Reserve(int count) { entries_.reserve(static_cast<std::size_t>(count)); }
    // For a new record filled in key order: a field whose key sorts after
    // every key the record holds, so no search is needed.
    void AppendInOrder(const QString& name, const QString& normalizedName, const TEvalValue& value);
    // A name another entry of a sorted list holds is refused with the
    // duplicate error, rather than hiding one of the two.
    void Rename(int index, const QString& newName);
    int IndexOf(const QString& name) const;
    TEvalVariable* Find(const QString& name) const;
    TEvalVariable* Variable(int index) const { return entries_[index].variable.Get(); }
    const QString& Key(int index) const { return entries_[index].key; }
    int Count() const { return static_cast<int>(entries_.size()); }
    void Delete(int index);
    void Clear();

    // Lookup by an already normalized name (without the prefix); the cache
    // answers again while the list keeps its entries, and in another list,
    // or this one changed, holding the name at the same place (records of
    // one shape).
    int IndexOfNormalized(const QString& normalizedName) const;
    int IndexOfNormalized(const QString& normalizedName, TLookupCache& cache) const;
    // The same inline, for compiled blocks; the reader calls the one above,
    // which keeps its recursive routines' frames small.
    int IndexOfNormalizedInline(const QString& normalizedName, TLookupCache& cache) const
    {
        return cache.version == version_ ? cache.index : IndexOfNormalized(normalizedName, cache);
    }
    // Lookup by a whole key as stored, the prefix already in it.
    int IndexOfKey(const QString& key) const;

private:
    struct Entry {
        QString key;
        TEvalPtr<TEvalVariable> variable;
    };
    // Error for a key a sorted list already holds.
    [[noreturn]] static void RaiseDuplicate();
    int Store(const QString& key, TEvalVariable* variable);
    int Search(const QString& key, bool& found) const;
    void Drop(Entry& entry);
    void Changed();

    quint64 version_; // unique among all lists, renewed by every change
    bool sorted_;
    QString prefix_;
    QString normalizedPrefix_;
    TEvalVector<Entry> entries_;
};

// Order of normalized names in sorted lists.
int CompareNameKeys(const QString& a, const QString& b);

// Acute vowels to plain ones, then lower case; nothing else changes.
QString NormalizeName(const QString& name);
QChar NormalizeNameChar(QChar c, bool upper);

// Phrase used by error messages ("un número", ...), constant name ("TNumero").
QString TypeDescription(quint8 type);
QString TypeConstantName(quint8 type);

QString ValueToText(const TEvalValue& value);

// The readers build and look into values on every operand: kept inline.
inline TEvalValue TEvalValue::FromNumber(double n, quint8 type)
{
    TEvalValue v;
    v.ValueType = type;
    v.Number = n;
    return v;
}

inline TEvalValue TEvalValue::FromLogic(bool b)
{
    TEvalValue v;
    v.ValueType = TLogico;
    v.Logic = b ? 1 : 0;
    return v;
}

inline TEvalValue TEvalValue::Referring(quint8 type, TEvalShared* object)
{
    TEvalValue v;
    v.ValueType = type;
    v.Ref = object;
    return v;
}

inline TEvalValue TEvalValue::FromVariable(TEvalVariable* variable) { return Referring(TVariable, variable); }
inline TEvalValue TEvalValue::FromItem(TEVObj* holder) { return Referring(TLValue, holder); }
inline TEvalValue TEvalValue::FromList(TEvalValueList* list) { return Referring(TLista, list); }
inline TEvalValue TEvalValue::FromRecord(TEvalNamedValueList* record) { return Referring(TRegistro, record); }

inline void TEvalValue::Assign(const TEvalValue& value)
{
    // Most values carry no text: two null texts need no exchange.
    if (!Text.isNull() || !value.Text.isNull())
        Text = QString(value.Text);
    ValueType = value.ValueType;
    Logic = value.Logic;
    Len = value.Len;
    std::memcpy(&Start, &value.Start, sizeof Start); // whichever member is in use
    Ref = value.Ref;
}

inline void TEvalValue::Reset()
{
    Text.clear();
    ValueType = TNada;
    Logic = 0;
    Len = 0;
    Number = 0;
    Ref = TEvalPtr<TEvalShared>();
}

inline TEvalValueList* TEvalValue::List() const { return static_cast<TEvalValueList*>(Ref.Get()); }
inline TEvalNamedValueList* TEvalValue::Record() const { return static_cast<TEvalNamedValueList*>(Ref.Get()); }
inline TEVObj* TEvalValue::Holder() const { return static_cast<TEVObj*>(Ref.Get()); }
inline TEvalVariable* TEvalValue::Var() const { return static_cast<TEvalVariable*>(Ref.Get()); }
