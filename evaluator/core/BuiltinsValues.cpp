/*
 * Built-ins for values and variables. They cover constants for nothing, logic values and type
 * codes, type tests, text and number conversions, quoting, copying, evaluating text, the extended
 * mode, and selecting, copying, renaming and removing variables by name pattern. Each function
 * first checks its argument count through the TBuiltinCall, then writes into the result or leaves
 * it as the caller gave it. kBuiltins maps each script name to its function and an optional flag,
 * and ValueBuiltins hands that table out. The variable built-ins hold their variables before
 * changing the table, and use TableIndex to confirm that a variable is still in the table before
 * touching it.
 */
#include "evaluator/core/Builtins.h"

#include "evaluator/core/BuiltinSupport.h"
#include "framework/core/ListUtils.h"
#include "framework/core/SpanishLocale.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// Takes no arguments and writes nothing, so the result stays as the caller passed it.
void Nada(TBuiltinCall& call, TEvalValueList& args, TEvalValue&)
{
    call.CheckArgCount(args, {0});
}

void Cierto(TBuiltinCall& call, TEvalValueList& args, TEvalValue& result)
{
    call.CheckArgCount(args, {0});
    result = TEvalValue::FromLogic(true);
}

void Falso(TBuiltinCall& call, TEvalValueList& args, TEvalValue& result)
{
    call.CheckArgCount(args, {0});
    result = TEvalValue::FromLogic(false);
}

// One function per type code, made for each type name in the table; the code is fixed when the
// template is instantiated.
template <quint8 Code>
void TypeConstant(TBuiltinCall& call, TEvalValueList& args, TEvalValue& result)
{
    call.CheckArgCount(args, {0});
    result = TEvalValue::FromTypeCode(Code);
}

// True only when the single argument's value type is TNada.
void EsNada(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    result = TEvalValue::FromLogic(args.Get(0).ValueType == TNada);
}

void Tipo(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    result = TEvalValue::FromTypeCode(args.Get(0).ValueType);
}

// The type of a value, and of a list the list of its items' types. Built
// without recursion, so that any depth of nesting is fine; a list met again
// (or inside itself) gives the same list of types.
TEvalValue ListTypes(TBuiltinCall& e, const TEvalValue& value)
{
    if (value.ValueType != TLista)
        return TEvalValue::FromTypeCode(value.ValueType);
    // Keyed by the list's referenced storage, so two values sharing one list map to one types
    // list.
    std::unordered_map<const void*, TEvalValue> made;
    // The types lists still to be filled, handled last in, first out.
    std::vector<std::pair<TEvalValue, TEvalValue>> pending; // source, types
    auto typesOf = [&](const TEvalValue& list) {
        const auto found = made.find(list.Ref.Get());
        if (found != made.end())
            return found->second;
        const TEvalValue types = e.NewCollection(TLista);
        // Registered before any item is read, so a list that contains itself finds this entry
        // instead of making another.
        made.emplace(list.Ref.Get(), types);
        pending.emplace_back(list, types);
        return types;
    };
    const TEvalValue top = typesOf(value);
    while (!pending.empty()) {
        const auto [source, types] = std::move(pending.back());
        pending.pop_back();
        const TEvalValueList& items = *source.List();
        for (int i = 0; i < items.Count(); ++i) {
            const TEvalValue& item = items.Holder(i)->Value;
            // For the list [1, "a", [2]], the top list gets TNumero and TTexto, then an empty
            // types list for [2]. That list gets TNumero later, when it is popped.
            types.List()->Add(item.ValueType == TLista ? typesOf(item) : TEvalValue::FromTypeCode(item.ValueType));
        }
    }
    return top;
}

void TipoLista(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    result = ListTypes(e, args.Get(0));
}

// Each item's ListTypes must equal the second argument. A plain item gives its type code, and a
// list gives a nested list of type codes. ValuesEqual runs only when both sides share a value
// type. The first item that differs raises erIndex.
void ChequeaTipoItem(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TLista, TNada});
    const TEvalValue list = args.Get(0);
    const TEvalValue expected = args.Get(1);
    for (int i = 0; i < list.List()->Count(); ++i) {
        const TEvalValue types = ListTypes(e, list.List()->Get(i));
        if (types.ValueType != expected.ValueType || !e.ValuesEqual(types, expected))
            e.RaiseErrorText(erIndex, QStringLiteral("Fichero"));
    }
}

// The text is whatever ValueToText makes of any value.
void EnTexto(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    result = TEvalValue::FromText(ValueToText(args.Get(0)));
}

// Thousands separators are removed first. With one argument, StrToFloat alone decides the number.
// With two, the second argument is the number given when the text does not parse.
void EnNumero(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2});
    e.CheckArgTypes(args, {TTexto});
    e.CheckArgTypes(args, {TTexto, TNumero});
    const QString text = WithoutThousands(args.Get(0).Text);
    if (args.Count() == 1) {
        result = TEvalValue::FromNumber(StrToFloat(text));
        return;
    }
    double value = 0;
    result = TEvalValue::FromNumber(TryStrToFloat(text, value) ? value : args.Get(1).Number);
}

// A text that passes the numeric rule may still be no number ("1,2,3");
// it then stays a text.
void TxConvierte(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    double value = 0;
    if (NumericTextValue(args.Get(0).Text, value))
        result = TEvalValue::FromNumber(value);
    else
        result = TEvalValue::FromText(WithoutThousands(args.Get(0).Text));
}

// CharacterOfCode receives the call as well as the numeric code.
void Caracter(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TNumero});
    result = TEvalValue::FromText(CharacterOfCode(e, args.Get(0)));
}

// The value becomes text by its type, and that text is wrapped in a quote character.
void Entrecomillar(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2});
    e.CheckArgTypes(args, {TNada, TTexto});
    const TEvalValue value = args.Get(0);
    QString text;
    // Numbers use FloatToStr, logic values T or F, and dates and times EvalSqlLiteral. Any other
    // type goes to RejectType.
    switch (value.ValueType) {
    case TNumero:
        text = FloatToStr(value.Number);
        break;
    case TTexto:
        text = value.Text;
        break;
    case TLogico:
        text = value.Logic ? QStringLiteral("T") : QStringLiteral("F");
        break;
    case TFecha:
    case THora:
    case TFechaHora:
        text = EvalSqlLiteral(value.Number, value.ValueType);
        break;
    default:
        e.RejectType(value.ValueType);
    }
    // The quote is the first character of the second argument, or a single quote when that
    // argument is absent or empty.
    const QString given = args.Count() == 2 ? args.Get(1).Text : QString();
    const QString quote = given.isEmpty() ? QStringLiteral("'") : given.left(1);
    // Quotes inside the text are doubled, so It's with the default quote becomes 'It''s'.
    result = TEvalValue::FromText(quote + text.replace(quote, quote + quote) + quote);
}

void Clona(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    result = e.DeepCopy(args.Get(0));
}

// The text is evaluated by the evaluator, which writes its value into the result.
void Evalua(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    e.EvaluateText(args.Get(0).Text, result);
}

void ModoExtendido(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TLogico});
    e.SetExtendedMode(args.Get(0).Logic);
}

// The block runs for its effects only; its value is discarded, and this call's result stays as
// given.
void ResultadoNada(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TBloque});
    TEvalValue discarded;
    e.ExecuteBlock(args.Get(0), discarded);
}

void ExisteVariable(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    // True when FindVariable finds the name.
    result = TEvalValue::FromLogic(e.FindVariable(args.Get(0).Text) != nullptr);
}

void DestruirVariable(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    e.DeleteVariable(args.Get(0).Text);
}

// The variables the patterns select, in the order of the patterns, each
// once however many patterns select it; held, so that changing the table
// leaves the list intact.
std::vector<TEvalPtr<TEvalVariable>> Selected(TBuiltinCall& e, const QString& patterns)
{
    TEvalNamedValueList selection(false, false);
    e.SelectVariables(selection, patterns);
    std::vector<TEvalPtr<TEvalVariable>> variables;
    std::unordered_set<const TEvalVariable*> seen;
    for (int i = 0; i < selection.Count(); ++i) {
        // insert().second is false for a pointer already seen. A variable matched by two patterns
        // therefore keeps the place of its first match.
        if (seen.insert(selection.Variable(i)).second)
            variables.emplace_back(selection.Variable(i));
    }
    return variables;
}

// A held copy of the table's current order, so renames made while walking it do not change which
// variables are visited.
std::vector<TEvalPtr<TEvalVariable>> AllVariables(TBuiltinCall& e)
{
    std::vector<TEvalPtr<TEvalVariable>> variables;
    for (int i = 0; i < e.Variables().Count(); ++i)
        variables.emplace_back(e.Variables().Variable(i));
    return variables;
}

// Where the variable stands in the table, or -1 once it has left it.
int TableIndex(const TEvalNamedValueList& table, const TEvalVariable* variable)
{
    const int at = table.IndexOfKey(NormalizeName(variable->Name));
    // The key alone is not enough: another variable may now hold the name, so the entry found must
    // be this same variable.
    return at >= 0 && table.Variable(at) == variable ? at : -1;
}

// The new name becomes the lookup key too, so the variable is found under
// the name it shows; the table refuses a name another variable holds.
void RenameVariable(TBuiltinCall& e, TEvalVariable* variable, const QString& name)
{
    TEvalNamedValueList& table = e.Variables();
    const int at = TableIndex(table, variable);
    // A variable no longer in the table, or already under that name, is left alone.
    if (at < 0 || variable->Name == name)
        return;
    table.Rename(at, name);
}

// Splits on the locale's list separator.
QStringList Prefixes(const QString& list)
{
    return SplitByChar(list, SpanishLocale::ListSeparator);
}

// Each selected variable is copied under the prefix followed by its name: with prefix b_, x gives
// b_x. The selection is made once, so variables created here are not visited again.
void DuplicarVars(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    const QString prefix = args.Get(1).Text;
    for (const TEvalPtr<TEvalVariable>& variable : Selected(e, args.Get(0).Text))
        e.SetVariable(prefix + variable->Name, variable->Value);
}

// With two arguments, every selected variable gets the prefix in front of its name. With three,
// each old prefix loses a trailing *. The first old prefix a name starts with, ignoring case, is
// replaced by the new prefix: old ab* and prefix x turn abc into xc.
void SustituirVars(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2, 3});
    e.CheckArgTypes(args, {TTexto, TTexto});
    e.CheckArgTypes(args, {TTexto, TTexto, TTexto});
    const QString prefix = args.Get(1).Text;
    QStringList olds;
    if (args.Count() == 3) {
        for (QString old : Prefixes(args.Get(2).Text)) {
            if (old.endsWith(u'*'))
                old.chop(1);
            olds << old;
        }
    }
    for (const TEvalPtr<TEvalVariable>& variable : Selected(e, args.Get(0).Text)) {
        if (args.Count() == 2) {
            RenameVariable(e, variable.Get(), prefix + variable->Name);
            continue;
        }
        for (const QString& old : olds) {
            if (variable->Name.startsWith(old, Qt::CaseInsensitive)) {
                RenameVariable(e, variable.Get(), prefix + variable->Name.mid(old.size()));
                break;
            }
        }
    }
}

// Each variable of the table has every old prefix tried in turn on its name as it stands, so a
// later pair sees what an earlier one made. With the pairs a to b and b to c, ax becomes bx, then
// cx. Prefixes are compared through NormalizeName.
void RenombrarVars(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    const QStringList olds = Prefixes(args.Get(0).Text);
    const QStringList news = Prefixes(args.Get(1).Text);
    // Lists of different lengths raise erIndex before anything is renamed.
    if (olds.size() != news.size())
        e.RaiseErrorText(erIndex, QStringLiteral("Las dos listas deben tener el mismo número de elementos"));
    QStringList oldKeys;
    for (const QString& old : olds)
        oldKeys << NormalizeName(old);
    for (const TEvalPtr<TEvalVariable>& variable : AllVariables(e)) {
        QString name = variable->Name;
        for (qsizetype i = 0; i < olds.size(); ++i) {
            if (NormalizeName(name.left(olds[i].size())) == oldKeys[i])
                name = news[i] + name.mid(olds[i].size());
        }
        RenameVariable(e, variable.Get(), name);
    }
}

// With no argument, the whole table is cleared; with one, only the selected variables are removed.
void BorrarVars(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {0, 1});
    e.CheckArgTypes(args, {TTexto});
    if (args.Count() == 0) {
        e.Variables().Clear();
        return;
    }
    // From the end, so each removal moves few entries of the table.
    const std::vector<TEvalPtr<TEvalVariable>> selected = Selected(e, args.Get(0).Text);
    for (auto variable = selected.rbegin(); variable != selected.rend(); ++variable) {
        // A selected variable already gone from the table is skipped.
        const int at = TableIndex(e.Variables(), variable->Get());
        if (at >= 0)
            e.Variables().Delete(at);
    }
}

void SetVariablePrefix(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    e.SetVariablePrefix(args.Get(0).Text);
}

void GetVariablePrefix(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {0});
    result = TEvalValue::FromText(e.VariablePrefix());
}

// Each entry holds a script name, its function and, for most entries, a flag; an entry without a
// flag takes TBuiltinEntry's default. The script name Evalúa keeps its accent, while its function
// is Evalua.
constexpr TBuiltinEntry kBuiltins[] = {
    {"nada", Nada, brPure},
    {"cierto", Cierto, brPure},
    {"falso", Falso, brPure},
    {"TNada", TypeConstant<TNada>, brPure},
    {"TNumero", TypeConstant<TNumero>, brPure},
    {"TTexto", TypeConstant<TTexto>, brPure},
    {"TLogico", TypeConstant<TLogico>, brPure},
    {"TFecha", TypeConstant<TFecha>, brPure},
    {"THora", TypeConstant<THora>, brPure},
    {"TFechaHora", TypeConstant<TFechaHora>, brPure},
    {"TBloque", TypeConstant<TBloque>, brPure},
    {"TVariable", TypeConstant<TVariable>, brPure},
    {"TLista", TypeConstant<TLista>, brPure},
    {"TRegistro", TypeConstant<TRegistro>, brPure},
    {"TTipo", TypeConstant<TTipo>, brPure},
    {"EsNada", EsNada, brPure},
    {"Tipo", Tipo, brPure},
    {"TipoLista", TipoLista, brChanges},
    {"ChequeaTipoItem", ChequeaTipoItem},
    {"EnTexto", EnTexto, brPure},
    {"EnNumero", EnNumero, brPure},
    {"TxConvierte", TxConvierte, brPure},
    {"Caracter", Caracter, brPure},
    {"Entrecomillar", Entrecomillar, brPure},
    {"Clona", Clona},
    {"Evalúa", Evalua},
    {"ModoExtendido", ModoExtendido},
    {"ResultadoNada", ResultadoNada},
    {"ExisteVariable", ExisteVariable, brPure},
    {"DestruirVariable", DestruirVariable},
    {"DuplicarVars", DuplicarVars},
    {"SustituirVars", SustituirVars},
    {"RenombrarVars", RenombrarVars},
    {"BorrarVars", BorrarVars},
    {"SetVariablePrefix", SetVariablePrefix},
    {"GetVariablePrefix", GetVariablePrefix, brPure},
};

} // namespace

// The span views a namespace-scope array, so it stays valid for the whole run.
std::span<const TBuiltinEntry> ValueBuiltins()
{
    return kBuiltins;
}
