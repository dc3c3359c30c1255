#include "evaluator/core/Parser.h"

#include "framework/core/NumberUtils.h"
#include "framework/core/SpanishLocale.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

// The value rules of TEvaluator: equality ("==", "<>" and the list
// built-ins), ordering (">", "<", ">=", "<=" and sorting) and the deep copy
// of Clona. Lists and records may contain themselves, so the rules that
// walk them keep the collections they are inside and stop where one comes
// round again.

// The pairs of collections one comparison has met: each is either under
// comparison, and met again inside itself it is taken as equal (so lists
// that contain themselves compare in finite time), or found equal, and
// not compared again (so a sub-list shared many times costs once). An
// unequal pair ends the whole comparison, so no pair is ever taken back.
using TCollectionPair = std::pair<const void*, const void*>;
struct TCollectionPairHash {
    std::size_t operator()(const TCollectionPair& pair) const
    {
        return std::hash<const void*>()(pair.first) * 31 + std::hash<const void*>()(pair.second);
    }
};
using TMetPairs = std::unordered_set<TCollectionPair, TCollectionPairHash>;
// The collections being copied, each with its copy: a collection met again
// inside itself becomes its own copy, so a list that contains itself gives
// a copy that contains itself. Any other collection met twice (a sub-list
// shared by two items) is copied twice, each item on its own.
using TCopies = std::unordered_map<const void*, TEvalValue>;

struct TValueRules {
    static bool Equal(TEvaluator& e, const TEvalValue& a, const TEvalValue& b, TMetPairs& met)
    {
        e.CheckType(a.ValueType, b.ValueType);
        switch (a.ValueType) {
        case TNada: return true;
        case TNumero: return CompareWithin(6, a.Number, b.Number) == 0;
        case TTexto: return CompareTextIgnoringCase(a.Text, b.Text) == 0;
        case TLogico:
        case TTipo: return a.Logic == b.Logic;
        case TVariable: return a.Ref.Get() == b.Ref.Get();
        case TLista:
        case TRegistro: return EqualCollections(e, a, b, met);
        default: e.RejectType(a.ValueType);
        }
    }

    static bool EqualCollections(TEvaluator& e, const TEvalValue& a, const TEvalValue& b, TMetPairs& met)
    {
        // A collection compared with itself too is compared item by item,
        // so items that cannot be compared fail as they do anywhere else.
        if (!met.emplace(a.Ref.Get(), b.Ref.Get()).second)
            return true;
        e.CheckStackDepth();
        bool equal = true;
        if (a.ValueType == TLista) {
            const TEvalValueList& la = *a.List();
            const TEvalValueList& lb = *b.List();
            equal = la.Count() == lb.Count();
            for (int i = 0; equal && i < la.Count(); ++i)
                equal = Equal(e, la.Holder(i)->Value, lb.Holder(i)->Value, met);
        } else {
            const TEvalNamedValueList& ra = *a.Record();
            const TEvalNamedValueList& rb = *b.Record();
            equal = ra.Count() == rb.Count();
            for (int i = 0; equal && i < ra.Count(); ++i) {
                equal = QString::compare(ra.Variable(i)->Name, rb.Variable(i)->Name, Qt::CaseInsensitive) == 0
                    && Equal(e, ra.Variable(i)->Value, rb.Variable(i)->Value, met);
            }
        }
        return equal;
    }

    static TEvalValue Copy(TEvaluator& e, const TEvalValue& value, TCopies& copies)
    {
        if (value.ValueType != TLista && value.ValueType != TRegistro)
            return value;
        const auto found = copies.find(value.Ref.Get());
        if (found != copies.end())
            return found->second;
        e.CheckStackDepth();
        // Shared sub-lists can make a copy far larger than its source.
        e.CheckInterruption();
        const TEvalValue copy = e.NewCollection(value.ValueType);
        copies.emplace(value.Ref.Get(), copy);
        if (value.ValueType == TLista) {
            const TEvalValueList& source = *value.List();
            for (int i = 0; i < source.Count(); ++i)
                copy.List()->Add(Copy(e, source.Holder(i)->Value, copies));
        } else {
            const TEvalNamedValueList& source = *value.Record();
            for (int i = 0; i < source.Count(); ++i)
                copy.Record()->Add(source.Variable(i)->Name, Copy(e, source.Variable(i)->Value, copies));
        }
        copies.erase(value.Ref.Get());
        return copy;
    }
};

bool TEvaluator::ValuesEqual(const TEvalValue& a, const TEvalValue& b)
{
    TMetPairs met;
    return TValueRules::Equal(*this, a, b, met);
}

int TEvaluator::CompareValues(const TEvalValue& a, const TEvalValue& b)
{
    CheckType(a.ValueType, b.ValueType);
    switch (a.ValueType) {
    case TNada:
        return 0;
    case TNumero:
        return CompareWithin(6, a.Number, b.Number);
    case TTexto:
        return CompareTextIgnoringCase(a.Text, b.Text);
    case TLogico:
        return int(a.Logic) - int(b.Logic);
    default:
        RejectType(a.ValueType);
    }
}

TEvalValue TEvaluator::DeepCopy(const TEvalValue& value)
{
    TCopies copies;
    return TValueRules::Copy(*this, value, copies);
}
