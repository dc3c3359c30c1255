// List and record built-ins, and the list files. Lists are changed in place
// through their holders, so references to items (&l[i]) keep pointing at the
// same value; only sorting moves holders, and it only swaps them.
#include "evaluator/core/Builtins.h"

#include "evaluator/core/BuiltinSupport.h"
#include "framework/core/NumberUtils.h"

#include <cmath>
#include <limits>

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
    result = TEvalValue::FromNumber(ListArg(args, 0).Add(args.Get(1)) + 1);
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
    // Numbers, the common key, compared here as the value rules do.
    if (a.ValueType == TNumero) {
        static const double tolerance = PowerOfTen(-6);
        if (std::fabs(a.Number - b.Number) < tolerance)
            return 0;
        return a.Number > b.Number ? 1 : -1;
    }
    return e.CompareValues(a, b);
}

// Quicksort on the middle item. Items only move by swapping holders, so a
// comparison that raises leaves every item in the list once. The scans are
// bounded by the range: number comparison has a tolerance and is not
// transitive, and an unbounded scan could then run off the range. The
// smaller side is sorted by recursion and the larger one by the loop, which
// bounds the depth by log2 of the count.
void QuickSort(TBuiltinCall& e, TEvalValueList& list, int low, int high)
{
    while (low < high) {
        const TEvalValue pivot = SortKey(list.Holder(low + (high - low) / 2)->Value);
        int i = low;
        int j = high;
        do {
            while (i < high && CompareKeys(e, SortKey(list.Holder(i)->Value), pivot) < 0)
                ++i;
            while (j > low && CompareKeys(e, SortKey(list.Holder(j)->Value), pivot) > 0)
                --j;
            if (i <= j) {
                if (i != j)
                    list.Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - low < high - i) {
            QuickSort(e, list, low, j);
            low = i;
        } else {
            QuickSort(e, list, i, high);
            high = j;
        }
    }
}

void LOrdena(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TLista});
    TEvalValueList& list = ListArg(args, 0);
    QuickSort(e, list, 0, list.Count() - 1);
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
