// List and record built-ins, and the list files. Lists are changed in place
// through their holders, so references to items (&l[i]) keep pointing at the
// same value; only sorting moves holders, and it only swaps them.
#include "evaluator/core/Builtins.h"

#include "evaluator/core/BuiltinSupport.h"
#include "framework/core/NumberUtils.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

TEvalValueList& ListArg(TEvalValueList& args, int index)
{
    return *args.Holder(index)->Value.List();
}

// 1-based position to 0-based index; the lowest int stays out of range
// instead of overflowing.
int ZeroBased(int position)
{
    return position == std::numeric_limits<int>::min() ? position : position - 1;
}

void LCrea(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {0});
    result = e.NewCollection(TLista);
}

void LTamano(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TLista});
    result = TEvalValue::FromNumber(ListArg(args, 0).Count());
}

void LAnade(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TLista, TNada});
    // The item is copied once, into its holder, from where the argument is held.
    result = TEvalValue::FromNumber(ListArg(args, 0).Add(args.Holder(1)->Value) + 1);
}

// Out of range, the list's own index error leaves the run.
void LInserta(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {3});
    e.CheckArgTypes(args, {TLista, TNumero, TNada});
    ListArg(args, 0).Insert(ZeroBased(IntArg(args.Get(1))), args.Get(2));
}

void LQuita(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TLista, TNumero});
    TEvalValueList& list = ListArg(args, 0);
    const double position = args.Get(1).Number;
    // Written so that NaN fails too.
    if (!(position == std::trunc(position) && position >= 1 && position <= list.Count()))
        e.RaiseErrorText(erIndex, QStringLiteral("Fuente"));
    list.Delete(static_cast<int>(position) - 1);
}

void LBorra(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TLista});
    ListArg(args, 0).Clear();
}

void LPosicion(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2, 3});
    e.CheckArgTypes(args, {TLista, TNada});
    e.CheckArgTypes(args, {TLista, TNada, TNumero});
    const TEvalValueList& list = ListArg(args, 0);
    const TEvalValue wanted = args.Get(1);
    // A start before the first item starts at the first item.
    const int from = args.Count() == 3 ? std::max(IntArg(args.Get(2)), 1) : 1;
    int found = 0;
    for (int i = from - 1; found == 0 && i < list.Count(); ++i) {
        const TEvalValue& item = list.Holder(i)->Value;
        if (item.ValueType == wanted.ValueType && e.ValuesEqual(item, wanted))
            found = i + 1;
    }
    result = TEvalValue::FromNumber(found);
}

// What an item sorts by: a list by its first item, an empty list by nothing.
const TEvalValue& SortKey(const TEvalValue& item)
{
    static const TEvalValue nothing{};
    if (item.ValueType != TLista)
        return item;
    const TEvalValueList& list = *item.List();
    return list.Count() > 0 ? list.Holder(0)->Value : nothing;
}

int CompareKeys(TBuiltinCall& e, const TEvalValue& a, const TEvalValue& b)
{
    if (a.ValueType != b.ValueType)
        return int(a.ValueType) - int(b.ValueType);
    return e.CompareValues(a, b);
}

// Quicksort on the middle item, over whatever `range` (a small view) points
// at: its keys are read through Key, compared through Less and Greater and
// moved through Exchange. The scans are bounded by the range: number comparison
// has a tolerance and is not transitive, and an unbounded scan could then
// run off the range. The smaller side is sorted by recursion and the larger
// one by the loop, which bounds the depth by log2 of the count.
template <class Range>
void QuickSort(Range range, int low, int high)
{
    while (low < high) {
        // A copy: the item in the middle may move during the scans.
        const auto pivot = range.Key(low + (high - low) / 2);
        int i = low;
        int j = high;
        do {
            while (i < high && range.Less(range.Key(i), pivot))
                ++i;
            while (j > low && range.Greater(range.Key(j), pivot))
                --j;
            if (i <= j) {
                if (i != j)
                    range.Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - low < high - i) {
            QuickSort(range, low, j);
            low = i;
        } else {
            QuickSort(range, i, high);
            high = j;
        }
    }
}

// The items themselves: keys of every type. Items only move by swapping
// holders, so a comparison that raises leaves every item in the list once.
struct THolderRange {
    TBuiltinCall* e;
    TEvalValueList* list;

    const TEvalValue& Key(int i) const { return SortKey(list->Holder(i)->Value); }
    bool Less(const TEvalValue& a, const TEvalValue& b) const { return CompareKeys(*e, a, b) < 0; }
    bool Greater(const TEvalValue& a, const TEvalValue& b) const { return CompareKeys(*e, a, b) > 0; }
    void Exchange(int i, int j) const { list->Exchange(i, j); }
};

// Number keys read once into one array, each with the item's place, so the
// scans touch no holder; the order they end in is then given to the holders.
struct TNumberKey {
    double key;
    int item;
};

struct TNumberRange {
    TNumberKey* keys;

    double Key(int i) const { return keys[i].key; }
    // The value rules' CompareWithin(6, a, b) < 0 and > 0 with one
    // subtraction and one test: the difference is the one it takes, and a
    // NaN (infinities of one sign) counts as less, as there.
    static bool Less(double a, double b) { return !(a - b > -kSixDigitTolerance); }
    static bool Greater(double a, double b) { return a - b >= kSixDigitTolerance; }
    void Exchange(int i, int j) const { std::swap(keys[i], keys[j]); }
};

// False, reading nothing more, once an item's key is not a number, or is
// read from the list itself (a list holding itself sorts by its own first
// item, which moves while sorting).
bool ReadNumberKeys(const TEvalValueList& list, std::vector<TNumberKey>& keys)
{
    const int count = list.Count();
    keys.resize(count);
    for (int i = 0; i < count; ++i) {
        const TEvalValue& item = list.Holder(i)->Value;
        if (item.ValueType == TLista && item.List() == &list)
            return false;
        const TEvalValue& key = SortKey(item);
        if (key.ValueType != TNumero)
            return false;
        keys[i] = {key.Number, i};
    }
    return true;
}

// Swaps the holders into the order of `keys` (the items' first places),
// each at most once: `place` tracks where each item stands meanwhile.
void PutInOrder(TEvalValueList& list, const std::vector<TNumberKey>& keys)
{
    const int count = static_cast<int>(keys.size());
    std::vector<int> place(count);
    std::vector<int> standing(count);
    for (int i = 0; i < count; ++i)
        place[i] = standing[i] = i;
    for (int k = 0; k < count; ++k) {
        const int from = place[keys[k].item];
        if (from == k)
            continue;
        list.Exchange(k, from);
        const int moved = standing[k];
        standing[from] = moved;
        place[moved] = from;
        standing[k] = keys[k].item;
        place[keys[k].item] = k;
    }
}

void LOrdena(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TLista});
    TEvalValueList& list = ListArg(args, 0);
    if (list.Count() < 2)
        return;
    std::vector<TNumberKey> keys;
    if (ReadNumberKeys(list, keys)) {
        QuickSort(TNumberRange{keys.data()}, 0, list.Count() - 1);
        PutInOrder(list, keys);
        return;
    }
    QuickSort(THolderRange{&e, &list}, 0, list.Count() - 1);
}

// The count is read again on every turn: the block may add or remove items,
// so only the interruption check ends a block that keeps adding.
void LAplica(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TLista, TBloque});
    const TEvalValue list = args.Get(0);
    const TEvalValue block = args.Get(1);
    for (int i = 1; i <= list.List()->Count(); ++i) {
        const TEvalValue params = e.NewCollection(TLista);
        params.List()->Add(TEvalValue::FromNumber(i));
        e.SetVariable(QStringLiteral("params"), params);
        TEvalValue ignored;
        e.ExecuteBlock(block, ignored);
        e.CheckInterruption();
    }
}

// A text that looks numeric but does not read as a number ("1,2,3") stays
// a text.
void LConvierte(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TLista});
    const TEvalValueList& list = ListArg(args, 0);
    for (int i = 0; i < list.Count(); ++i) {
        TEvalValue& item = list.Holder(i)->Value;
        double number = 0;
        if (item.ValueType == TTexto && NumericTextValue(item.Text, number))
            item = TEvalValue::FromNumber(number);
    }
}

// Lines end at CR LF, LF or CR; a line end at the very end opens no line.
QStringList TextLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// File failures are not evaluation errors: they leave the run.
void LCarga(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TLista, TTexto});
    const QString path = args.Get(1).Text;
    QString text;
    if (!EvalFiles().ReadText(path, text))
        RaiseVlException(QStringLiteral("No se puede abrir el fichero \"%1\".").arg(path));
    TEvalValueList& list = ListArg(args, 0);
    for (const QString& line : TextLines(text))
        list.Add(TEvalValue::FromText(line));
}

void LGraba(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TLista, TTexto});
    const QString path = args.Get(1).Text;
    const TEvalValueList& list = ListArg(args, 0);
    QString text;
    for (int i = 0; i < list.Count(); ++i)
        text += ValueToText(list.Holder(i)->Value) + u'\n';
    if (!EvalFiles().WriteText(path, text))
        RaiseVlException(QStringLiteral("No se puede crear el fichero \"%1\".").arg(path));
}

// A name already in the record fails with the record's own duplicate error.
void RAnade(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2, 3});
    e.CheckArgTypes(args, {TRegistro, TTexto});
    e.CheckArgTypes(args, {TRegistro, TTexto, TNada});
    const TEvalValue value = args.Count() == 3 ? args.Get(2) : TEvalValue();
    result = TEvalValue::FromNumber(args.Get(0).Record()->Add(args.Get(1).Text, value) + 1);
}

constexpr TBuiltinEntry kBuiltins[] = {
    {"LCrea", LCrea, brChanges},
    {"LTamaño", LTamano, brPure},
    {"LAñade", LAnade, brChanges},
    {"LInserta", LInserta, brChanges},
    {"LQuita", LQuita, brChanges},
    {"LBorra", LBorra, brChanges},
    {"LPosicion", LPosicion},
    {"LOrdena", LOrdena, brChanges},
    {"LAplica", LAplica},
    {"LConvierte", LConvierte, brChanges},
    {"LCarga", LCarga, brChanges},
    {"LGraba", LGraba, brChanges},
    {"RAñade", RAnade, brChanges},
};

} // namespace

std::span<const TBuiltinEntry> ListBuiltins()
{
    return kBuiltins;
}
