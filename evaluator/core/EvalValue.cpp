#include "evaluator/core/EvalValue.h"

#include "evaluator/core/Tokenizer.h"
#include "framework/core/NumberFormat.h"
#include "framework/core/SpanishLocale.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

// Lists and records may contain themselves and items may refer to
// themselves; display keeps the collections and items it is inside on a
// stack and shows a repeated one as "#(...)", "#[...]" or "...".

namespace {

constexpr int kMaxDisplayDepth = 1000;

// Sort weight of a key character: code order, with ñ, ç and ü right after
// their base letters as the Spanish collation puts them.
int KeyWeight(QChar c)
{
    const ushort u = c.unicode();
    switch (u) {
    case 0xF1: return 'n' * 4 + 1;
    case 0xE7: return 'c' * 4 + 1;
    case 0xFC: return 'u' * 4 + 1;
    default: return u * 4;
    }
}

} // namespace

namespace {

// Under the address sanitizer every block goes back at once, so a use
// after free is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepBlocks = false;
#else
constexpr bool kKeepBlocks = true;
#endif
#else
constexpr bool kKeepBlocks = true;
#endif

constexpr std::size_t kBlockGrain = 16;
constexpr std::size_t kBlockSizes = 16; // blocks up to 240 bytes are kept
constexpr std::size_t kBlocksKept = 1 << 15; // of each size, among those from the system

// Fresh blocks are cut from one area reserved for the whole process, a
// slice at a time, which spares the system allocator one call per holder.
// A block from the area is never given back to the system: it waits in
// the free lists of the thread that frees it, for the next block of its
// size; the area bounds what is kept that way. Once the area is used up,
// blocks come from the system one by one, and at most kBlocksKept of each
// size are kept. Only the pages the area's blocks touch take memory.
constexpr std::size_t kAreaBytes = kEvalBlockAreaBytes;
constexpr std::size_t kSliceBytes = std::size_t(64) << 10;

// The area's start once it is reserved, for the test of every freed block.
std::atomic<const char*> gAreaStart{nullptr};

struct TArea {
    TArea() : start(kKeepBlocks ? static_cast<char*>(std::malloc(kAreaBytes)) : nullptr)
    {
        gAreaStart.store(start, std::memory_order_relaxed);
    }
    char* const start;
    std::atomic<std::size_t> used{0};
};

// Never freed: blocks from it may still be in use at exit.
TArea& Area()
{
    static TArea area;
    return area;
}

// No block comes from the area before it is reserved.
bool InArea(const void* block)
{
    const char* start = gAreaStart.load(std::memory_order_relaxed);
    const char* p = static_cast<const char*>(block);
    return start && p >= start && p < start + kAreaBytes;
}

// Freed blocks are chained through their first bytes.
struct TFreeBlock {
    TFreeBlock* next;
};

// Plain data, so the thread's copy needs neither set-up nor clean-up.
struct TThreadBlocks {
    TFreeBlock* fromArea[kBlockSizes];
    TFreeBlock* fromSystem[kBlockSizes];
    std::size_t systemKept[kBlockSizes];
    char* slice;
    char* sliceEnd;
};

constinit thread_local TThreadBlocks tBlocks{};

void* Pop(TFreeBlock*& head)
{
    TFreeBlock* block = head;
    head = block->next;
    return block;
}

void Push(TFreeBlock*& head, void* block)
{
    auto* freed = static_cast<TFreeBlock*>(block);
    freed->next = head;
    head = freed;
}

void* CutFromArea(std::size_t bytes)
{
    TThreadBlocks& t = tBlocks;
    if (static_cast<std::size_t>(t.sliceEnd - t.slice) < bytes) {
        TArea& area = Area();
        if (!area.start)
            return nullptr;
        const std::size_t at = area.used.fetch_add(kSliceBytes, std::memory_order_relaxed);
        if (at + kSliceBytes > kAreaBytes)
            return nullptr;
        t.slice = area.start + at;
        t.sliceEnd = t.slice + kSliceBytes;
    }
    void* block = t.slice;
    t.slice += bytes;
    return block;
}

} // namespace

void* EvalTakeBlock(std::size_t size)
{
    const std::size_t grains = (size + kBlockGrain - 1) / kBlockGrain;
    if (!kKeepBlocks || grains >= kBlockSizes)
        return ::operator new(size);
    TThreadBlocks& t = tBlocks;
    if (t.fromArea[grains])
        return Pop(t.fromArea[grains]);
    if (t.fromSystem[grains]) {
        --t.systemKept[grains];
        return Pop(t.fromSystem[grains]);
    }
    if (void* block = CutFromArea(grains * kBlockGrain))
        return block;
    return ::operator new(grains * kBlockGrain);
}

void EvalGiveBlock(void* block, std::size_t size)
{
    const std::size_t grains = (size + kBlockGrain - 1) / kBlockGrain;
    if (kKeepBlocks && grains < kBlockSizes) {
        TThreadBlocks& t = tBlocks;
        if (InArea(block)) {
            Push(t.fromArea[grains], block);
            return;
        }
        if (t.systemKept[grains] < kBlocksKept) {
            ++t.systemKept[grains];
            Push(t.fromSystem[grains], block);
            return;
        }
    }
    ::operator delete(block);
}

int CompareNameKeys(const QString& a, const QString& b)
{
    const int n = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (int i = 0; i < n; ++i) {
        if (pa[i] != pb[i])
            return KeyWeight(pa[i]) < KeyWeight(pb[i]) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

namespace {

struct TDisplay {
    std::vector<const TEvalShared*> open;

    bool IsOpen(const TEvalShared* p) const { return std::find(open.begin(), open.end(), p) != open.end(); }

    QString Text(const TEvalValue& v)
    {
        switch (v.ValueType) {
        case TLista: {
            const TEvalValueList* list = v.List();
            if (IsOpen(list) || static_cast<int>(open.size()) >= kMaxDisplayDepth)
                return QStringLiteral("#(...)");
            open.push_back(list);
            QString out = QStringLiteral("#(");
            for (int i = 0; i < list->Count(); ++i) {
                if (i > 0)
                    out += ListSeparator();
                out += Text(list->Holder(i)->Value);
            }
            open.pop_back();
            return out + QLatin1Char(')');
        }
        case TRegistro: {
            const TEvalNamedValueList* record = v.Record();
            if (IsOpen(record) || static_cast<int>(open.size()) >= kMaxDisplayDepth)
                return QStringLiteral("#[...]");
            open.push_back(record);
            QString out = QStringLiteral("#[");
            for (int i = 0; i < record->Count(); ++i) {
                if (i > 0)
                    out += QLatin1Char(' ');
                const TEvalVariable* field = record->Variable(i);
                out += field->Name + QStringLiteral(": ") + Text(field->Value);
            }
            open.pop_back();
            return out + QLatin1Char(']');
        }
        case TLValue: {
            // An item may refer to itself, directly or through others.
            const TEVObj* holder = v.Holder();
            if (IsOpen(holder) || static_cast<int>(open.size()) >= kMaxDisplayDepth)
                return QStringLiteral("...");
            open.push_back(holder);
            QString out = Text(holder->Value);
            open.pop_back();
            return out;
        }
        default:
            return ValueToText(v);
        }
    }
};

} // namespace

TEvalValue TEvalValue::FromText(const QString& text)
{
    TEvalValue v;
    v.ValueType = TTexto;
    v.Text = text;
    return v;
}

TEvalValue TEvalValue::FromTypeCode(quint8 code)
{
    TEvalValue v;
    v.ValueType = TTipo;
    v.Logic = code;
    return v;
}

TEvalValue TEvalValue::FromObject(QObject* object)
{
    TEvalValue v;
    v.ValueType = TObject;
    v.Object = object;
    return v;
}

TEvalValue TEvalValue::FromBlock(TEvalSource* source, qint64 start, qint32 len)
{
    TEvalValue v;
    v.ValueType = TBloque;
    v.Start = start;
    v.Len = len;
    v.Ref = source;
    return v;
}

TEvalSource* TEvalValue::Source() const { return static_cast<TEvalSource*>(Ref.Get()); }

void TEVObj::Retire()
{
    // The value goes with the holder: this breaks the cycles of lists and
    // variables that refer to themselves. An owning holder (the value
    // pool's) also empties its collection.
    Alive = false;
    if (Value.Text.isNull() && !Value.Ref) {
        // Nothing refers anywhere: no cycle to break, nothing to empty.
        Value.Reset();
        return;
    }
    TEvalValue value = std::move(Value);
    Value = TEvalValue();
    if (!Owns)
        return;
    if (value.ValueType == TLista && value.Ref)
        value.List()->Clear();
    else if (value.ValueType == TRegistro && value.Ref)
        value.Record()->Clear();
}

TEvalValueList::~TEvalValueList()
{
    Clear();
}

void TEvalValueList::RaiseIndexError(int index)
{
    throw EListError(QStringLiteral("Índice de lista fuera de límites (%1)").arg(index));
}

int TEvalValueList::Add(const TEvalValue& value)
{
    auto* holder = new TEVObj(value);
    holder->Owns = OwnsValues;
    items_.emplace_back(holder);
    return Count() - 1;
}

void TEvalValueList::Insert(int index, const TEvalValue& value)
{
    CheckIndex(index, Count() + 1);
    auto* holder = new TEVObj(value);
    holder->Owns = OwnsValues;
    items_.insert(items_.begin() + index, TEvalPtr<TEVObj>(holder));
}

int TEvalValueList::AddTyped(quint8 type)
{
    TEvalValue v;
    v.ValueType = type;
    return Add(v);
}

void TEvalValueList::Delete(int index)
{
    CheckIndex(index, Count());
    TEvalPtr<TEVObj> holder = std::move(items_[index]);
    items_.erase(items_.begin() + index);
    holder->Retire();
}

void TEvalValueList::Clear()
{
    // Detach first: releasing a holder may clear other lists, even this one.
    TEvalVector<TEvalPtr<TEVObj>> items;
    items.swap(items_);
    for (auto& holder : items)
        holder->Retire();
}

void TEvalValueList::Recycle(std::vector<TEvalPtr<TEVObj>>& spare)
{
    while (!items_.empty()) {
        TEvalPtr<TEVObj> holder = std::move(items_.back());
        items_.pop_back();
        if (holder->HeldOnce() && !holder->Owns) {
            holder->Value.Reset();
            spare.push_back(std::move(holder));
        } else {
            holder->Retire();
        }
    }
}

bool TEvalValueList::EmptyHolders()
{
    for (auto at = items_.rbegin(); at != items_.rend(); ++at) {
        TEVObj* holder = at->Get();
        if (!holder->HeldOnce() || holder->Owns)
            return false;
        holder->Value.Reset();
    }
    return true;
}

void TEvalValueList::TrimTo(int count, std::vector<TEvalPtr<TEVObj>>& spare, std::size_t room)
{
    while (Count() > count) {
        TEvalPtr<TEVObj> holder = std::move(items_.back());
        items_.pop_back();
        if (spare.size() < room)
            spare.push_back(std::move(holder));
    }
}

void TEvalValueList::Exchange(int i, int j)
{
    CheckIndex(i, Count());
    CheckIndex(j, Count());
    std::swap(items_[i], items_[j]);
}

namespace {

// Equality of two keys, the short names of records, without a library call.
bool SameKey(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    for (qsizetype i = 0; pa != pb && i < a.size(); ++i) {
        if (pa[i] != pb[i])
            return false;
    }
    return true;
}

quint64 NextListVersion()
{
    static quint64 last = 0;
    return ++last;
}

} // namespace

TEvalNamedValueList::TEvalNamedValueList(bool ownsObjects, bool sorted)
    : OwnsObjects(ownsObjects), version_(NextListVersion()), sorted_(sorted)
{
}

TEvalNamedValueList::~TEvalNamedValueList()
{
    Clear();
}

void TEvalNamedValueList::Changed()
{
    version_ = NextListVersion();
}

void TEvalNamedValueList::SetPrefix(const QString& prefix)
{
    if (prefix == prefix_)
        return;
    prefix_ = prefix;
    normalizedPrefix_ = NormalizeName(prefix);
    Changed();
}

int TEvalNamedValueList::Search(const QString& key, bool& found) const
{
    found = false;
    if (!sorted_) {
        for (int i = 0; i < Count(); ++i) {
            if (entries_[i].key == key) {
                found = true;
                return i;
            }
        }
        return Count();
    }
    int lo = 0;
    int hi = Count() - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareNameKeys(entries_[mid].key, key);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid - 1;
        else {
            found = true;
            return mid;
        }
    }
    return lo;
}

void TEvalNamedValueList::RaiseDuplicate()
{
    throw EListError(QStringLiteral("La lista no admite duplicados"));
}

int TEvalNamedValueList::Store(const QString& key, TEvalVariable* variable)
{
    TEvalPtr<TEvalVariable> keep(variable);
    Changed();
    // An unsorted list (a selection) keeps the order of adding and takes
    // any entry.
    if (!sorted_) {
        entries_.push_back(Entry{key, std::move(keep)});
        return Count() - 1;
    }
    bool found = false;
    const int at = Search(key, found);
    if (found)
        RaiseDuplicate();
    entries_.insert(entries_.begin() + at, Entry{key, std::move(keep)});
    return at;
}

int TEvalNamedValueList::Add(const QString& name, const TEvalValue& value)
{
    const QString fullName = prefix_ + name;
    return Store(NormalizeName(fullName), new TEvalVariable(fullName, value));
}

int TEvalNamedValueList::AddNormalized(const QString& name, const QString& normalizedName, const TEvalValue& value)
{
    if (!prefix_.isEmpty())
        return Add(name, value);
    return Store(normalizedName, new TEvalVariable(name, value));
}

void TEvalNamedValueList::AppendInOrder(const QString& name, const QString& normalizedName, const TEvalValue& value)
{
    Q_ASSERT(sorted_ && prefix_.isEmpty() && (entries_.empty() || CompareNameKeys(entries_.back().key, normalizedName) < 0));
    entries_.push_back(Entry{normalizedName, TEvalPtr<TEvalVariable>(new TEvalVariable(name, value))});
    Changed();
}

int TEvalNamedValueList::AddExisting(TEvalVariable* variable)
{
    return Store(NormalizeName(variable->Name), variable);
}

void TEvalNamedValueList::Rename(int index, const QString& newName)
{
    // Refused before anything changes: the entry is not lost, and a sorted
    // list keeps each key once.
    const QString key = NormalizeName(newName);
    if (sorted_) {
        const int holder = IndexOfKey(key);
        if (holder >= 0 && holder != index)
            RaiseDuplicate();
    }
    Entry entry = std::move(entries_[index]);
    entries_.erase(entries_.begin() + index);
    Changed();
    entry.variable->Name = newName;
    Store(key, entry.variable.Get());
}

int TEvalNamedValueList::IndexOfNormalized(const QString& normalizedName) const
{
    bool found = false;
    int at = 0;
    if (normalizedPrefix_.isEmpty())
        at = Search(normalizedName, found);
    else
        at = Search(normalizedPrefix_ + normalizedName, found);
    return found ? at : -1;
}

int TEvalNamedValueList::IndexOfNormalized(const QString& normalizedName, TLookupCache& cache) const
{
    if (cache.version != version_) {
        // A key is at one place only in a sorted list.
        const int at = cache.index;
        const bool samePlace = at >= 0 && at < Count() && sorted_ && normalizedPrefix_.isEmpty()
            && SameKey(entries_[at].key, normalizedName);
        if (!samePlace)
            cache.index = IndexOfNormalized(normalizedName);
        cache.version = version_;
    }
    return cache.index;
}

int TEvalNamedValueList::IndexOfKey(const QString& key) const
{
    bool found = false;
    const int at = Search(key, found);
    return found ? at : -1;
}

int TEvalNamedValueList::IndexOf(const QString& name) const
{
    bool found = false;
    const int at = Search(NormalizeName(prefix_ + name), found);
    return found ? at : -1;
}

TEvalVariable* TEvalNamedValueList::Find(const QString& name) const
{
    const int at = IndexOf(name);
    return at < 0 ? nullptr : Variable(at);
}

void TEvalNamedValueList::Drop(Entry& entry)
{
    if (OwnsObjects)
        entry.variable->Retire();
}

void TEvalNamedValueList::Delete(int index)
{
    Entry entry = std::move(entries_[index]);
    entries_.erase(entries_.begin() + index);
    Changed();
    Drop(entry);
}

void TEvalNamedValueList::Clear()
{
    TEvalVector<Entry> entries;
    entries.swap(entries_);
    Changed();
    for (auto& entry : entries)
        Drop(entry);
}

QChar NormalizeNameChar(QChar c, bool upper)
{
    static const QString accented = QStringLiteral("ÁÉÍÓÚáéíóú");
    static const QString plain = QStringLiteral("AEIOUaeiou");
    const int at = c.unicode() >= 0xC1 ? accented.indexOf(c) : -1;
    if (at >= 0)
        c = plain[at];
    return upper ? c.toUpper() : c.toLower();
}

namespace {

bool NeedsFolding(QChar c)
{
    const ushort u = c.unicode();
    if (u < 0x80)
        return u >= 'A' && u <= 'Z';
    return NormalizeNameChar(c, false) != c;
}

} // namespace

QString NormalizeName(const QString& name)
{
    // Most names are already folded: share the text instead of copying it.
    const qsizetype n = name.size();
    qsizetype first = 0;
    while (first < n && !NeedsFolding(name[first]))
        ++first;
    if (first == n)
        return name;
    QString out = name;
    QChar* p = out.data();
    for (qsizetype i = first; i < n; ++i) {
        if (NeedsFolding(p[i]))
            p[i] = NormalizeNameChar(p[i], false);
    }
    return out;
}

QString TypeDescription(quint8 type)
{
    static const char* const texts[EvalTypeCount] = {
        "nada", "un número", "un texto", "un valor lógico", "una fecha", "una hora", "una fecha con hora",
        "un bloque", "una variable", "una lista", "un registro", "un tipo", "un item", "un objeto"};
    return type < EvalTypeCount ? QString::fromUtf8(texts[type]) : QString();
}

QString TypeConstantName(quint8 type)
{
    static const char* const names[EvalTypeCount] = {
        "TNada", "TNumero", "TTexto", "TLogico", "TFecha", "THora", "TFechaHora",
        "TBloque", "TVariable", "TLista", "TRegistro", "TTipo", "TLValue", "TObject"};
    return type < EvalTypeCount ? QString::fromLatin1(names[type]) : QString();
}

QString ValueToText(const TEvalValue& value)
{
    switch (value.ValueType) {
    case TNumero:
        return FormatFloat(QStringLiteral(",0.#####"), value.Number); // thousands grouped, at most five decimals
    case TTexto:
        return value.Text;
    case TLogico:
        return value.Logic ? QStringLiteral("cierto") : QStringLiteral("falso");
    case TFecha:
        return DateToStr(value.Number);
    case THora:
        return TimeToStr(value.Number);
    case TFechaHora:
        return DateTimeToStr(value.Number);
    case TBloque:
        return QStringLiteral("{bloque}");
    case TVariable:
        return QStringLiteral("Variable '") + value.Var()->Name + QLatin1Char('\'');
    case TLista:
    case TRegistro:
    case TLValue:
        return TDisplay().Text(value);
    case TTipo:
        return TypeDescription(value.Logic);
    case TObject:
        return QStringLiteral("{objeto ") + (value.Object ? QString::fromLatin1(value.Object->metaObject()->className()) : QStringLiteral("nil")) + QLatin1Char('}');
    default:
        return QString();
    }
}
