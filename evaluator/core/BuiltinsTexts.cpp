#include "evaluator/core/Barcode.h"
#include "evaluator/core/BuiltinSupport.h"
#include "evaluator/core/Builtins.h"
#include "framework/core/ListUtils.h"
#include "framework/core/RtfText.h"
#include "framework/core/TaxId.h"
#include "framework/core/TextUtils.h"

#include <QStringList>

#include <algorithm>

// Positions are 1-based. A position or count that reaches outside the text
// only selects the characters that exist, so no argument can read outside
// it: the result is shorter, or empty.

namespace {

// The longest text these routines build; a script asking for more is
// refused rather than allowed to exhaust the memory.
constexpr qint64 kMaxTextLength = 10'000'000;

void CheckTextLength(TBuiltinCall& e, qint64 length)
{
    if (length > kMaxTextLength)
        e.RaiseErrorText(erIndex, QStringLiteral("Texto demasiado largo (máximo 10.000.000 caracteres)"));
}

// An argument read where it is held, without a copy of the value.
const TEvalValue& Arg(const TEvalValueList& args, int index)
{
    return args.Holder(index)->Value;
}

// The characters at positions `from` to `to` that exist.
QString Slice(const QString& text, qint64 from, qint64 to)
{
    from = std::max<qint64>(from, 1);
    to = std::min<qint64>(to, text.size());
    return from > to ? QString() : text.mid(from - 1, to - from + 1);
}

template <QString (*Transform)(const QString&)>
void TextToText(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    result = TEvalValue::FromText(Transform(Arg(args, 0).Text));
}

template <bool (*Test)(const QString&)>
void TextToLogic(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    result = TEvalValue::FromLogic(Test(Arg(args, 0).Text));
}

// Plain ASCII, the usual case, is upper-cased here: there only a to z
// change, and the general mapping's tables cost far more than the text.
QString Upper(const QString& text)
{
    const qsizetype size = text.size();
    const QChar* in = text.constData();
    qsizetype first = 0;
    while (first < size && in[first].unicode() < 0x80 && !(in[first] >= u'a' && in[first] <= u'z'))
        ++first;
    if (first == size)
        return text;
    for (qsizetype i = first; i < size; ++i) {
        if (in[i].unicode() >= 0x80)
            return text.toUpper();
    }
    QString out(size, Qt::Uninitialized);
    QChar* to = out.data();
    std::copy_n(in, first, to);
    for (qsizetype i = first; i < size; ++i)
        to[i] = in[i] >= u'a' && in[i] <= u'z' ? QChar(in[i].unicode() - (u'a' - u'A')) : in[i];
    return out;
}

QString Lower(const QString& text)
{
    return text.toLower();
}

QString FirstUpper(const QString& text)
{
    return CapitalizeFirst(text.toLower());
}

void TxTamano(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    result = TEvalValue::FromNumber(double(Arg(args, 0).Text.size()));
}

// An empty fill text has no character to pad with: the text stays as it is.
template <bool AtLeft>
void Pad(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {3});
    e.CheckArgTypes(args, {TTexto, TTexto, TNumero});
    const QString& text = Arg(args, 0).Text;
    const QString& fill = Arg(args, 1).Text;
    const int width = IntArg(Arg(args, 2));
    if (fill.isEmpty() || width <= text.size()) {
        result = TEvalValue::FromText(text);
        return;
    }
    CheckTextLength(e, width);
    // Made at its width once, the padding written straight into it.
    QString out(width, Qt::Uninitialized);
    QChar* at = out.data();
    const qsizetype padding = width - text.size();
    if (AtLeft) {
        std::fill_n(at, padding, fill[0]);
        std::copy_n(text.constData(), text.size(), at + padding);
    } else {
        std::copy_n(text.constData(), text.size(), at);
        std::fill_n(at + text.size(), padding, fill[0]);
    }
    result = TEvalValue::FromText(out);
}

// An empty old text occurs nowhere, so nothing is replaced. The matches are
// counted first, so the result is made at its length once; a text without
// any is given back as it is.
void TxReemplaza(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {3});
    e.CheckArgTypes(args, {TTexto, TTexto, TTexto});
    const QString& text = Arg(args, 0).Text;
    const QStringView before = Arg(args, 1).Text;
    const QString& after = Arg(args, 2).Text;
    if (before.isEmpty()) {
        result = TEvalValue::FromText(text);
        return;
    }
    // One character, the usual case, is looked for by a plain scan.
    const QStringView view = text;
    const auto next = [&](qsizetype from) { return before.size() > 1 ? view.indexOf(before, from) : IndexOfChar(view, before[0], from); };
    // The length after each replacement, the rest still unreplaced, is
    // held to the limit as the matches are met.
    const qint64 growth = qint64(after.size()) - before.size();
    qint64 count = 0;
    for (qsizetype at = next(0); at >= 0; at = next(at + before.size())) {
        ++count;
        CheckTextLength(e, text.size() + growth * count);
    }
    if (count == 0) {
        result = TEvalValue::FromText(text);
        return;
    }
    QString out(text.size() + growth * count, Qt::Uninitialized);
    QChar* to = out.data();
    const QChar* in = text.constData();
    qsizetype from = 0;
    for (qsizetype at = next(0); at >= 0; at = next(from)) {
        to = std::copy(in + from, in + at, to);
        to = std::copy_n(after.constData(), after.size(), to);
        from = at + before.size();
    }
    std::copy(in + from, in + text.size(), to);
    result = TEvalValue::FromText(out);
}

void TxSustituye(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {3});
    e.CheckArgTypes(args, {TTexto, TTexto, TTexto});
    const QString text = args.Get(0).Text;
    const QString from = args.Get(1).Text;
    const QString to = args.Get(2).Text;
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const qsizetype index = from.indexOf(c);
        if (index < 0)
            out += c;
        else if (to.size() == 1)
            out += to[0];
        else if (index < to.size())
            out += to[index];
    }
    result = TEvalValue::FromText(out);
}

enum TTrimSides { tsLeft = 1, tsRight = 2, tsBoth = 3 };

template <int Sides>
void Trim(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2});
    e.CheckArgTypes(args, {TTexto});
    e.CheckArgTypes(args, {TTexto, TTexto});
    const QString text = args.Get(0).Text;
    const bool withSet = args.Count() == 2;
    const QString set = withSet ? args.Get(1).Text : QString();
    const auto removable = [&](QChar c) {
        return withSet ? set.contains(c) : c <= u' ' || c.category() == QChar::Other_Control;
    };
    qsizetype start = 0;
    qsizetype end = text.size();
    if (Sides & tsLeft) {
        while (start < end && removable(text[start]))
            ++start;
    }
    if (Sides & tsRight) {
        while (end > start && removable(text[end - 1]))
            --end;
    }
    result = TEvalValue::FromText(text.mid(start, end - start));
}

// An empty text is not looked for: it gives 0 like any text that is absent.
void TxPosicion(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    const QString sub = args.Get(1).Text;
    result = TEvalValue::FromNumber(sub.isEmpty() ? 0.0 : double(args.Get(0).Text.indexOf(sub) + 1));
}

void TxIzquierda(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TNumero});
    result = TEvalValue::FromText(Slice(args.Get(0).Text, 1, IntArg(args.Get(1))));
}

void TxDerecha(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TNumero});
    const QString text = args.Get(0).Text;
    result = TEvalValue::FromText(Slice(text, qint64(text.size()) - IntArg(args.Get(1)) + 1, text.size()));
}

// A negative position counts from the end: -1 is the last character.
void TxDesdeHasta(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {3});
    e.CheckArgTypes(args, {TTexto, TNumero, TNumero});
    const QString text = args.Get(0).Text;
    const auto position = [&](int p) { return p < 0 ? qint64(text.size()) + p + 1 : qint64(p); };
    result = TEvalValue::FromText(Slice(text, position(IntArg(args.Get(1))), position(IntArg(args.Get(2)))));
}

void TxTrozo(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2, 3});
    e.CheckArgTypes(args, {TTexto, TNumero});
    e.CheckArgTypes(args, {TTexto, TNumero, TNumero});
    const QString text = args.Get(0).Text;
    const qint64 from = IntArg(args.Get(1));
    const qint64 to = args.Count() == 3 ? from + IntArg(args.Get(2)) - 1 : text.size();
    result = TEvalValue::FromText(Slice(text, from, to));
}

void TxBorra(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2, 3});
    e.CheckArgTypes(args, {TTexto, TNumero});
    e.CheckArgTypes(args, {TTexto, TNumero, TNumero});
    const QString text = args.Get(0).Text;
    const qint64 from = IntArg(args.Get(1));
    const qint64 count = args.Count() == 3 ? IntArg(args.Get(2)) : text.size();
    if (count <= 0) {
        result = TEvalValue::FromText(text);
        return;
    }
    result = TEvalValue::FromText(Slice(text, 1, from - 1) + Slice(text, from + count, text.size()));
}

void TxReplica(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TNumero});
    const QString text = args.Get(0).Text;
    const int times = std::max(IntArg(args.Get(1)), 0);
    CheckTextLength(e, qint64(text.size()) * times);
    result = TEvalValue::FromText(text.repeated(times));
}

// Words are split by the first character of the separator. An empty
// separator splits nothing: a text is then one word, an empty text none.
void TxCuantasPalabras(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    const QString& text = Arg(args, 0).Text;
    const QString& separator = Arg(args, 1).Text;
    const int count = separator.isEmpty() ? int(!text.isEmpty()) : WordCount(text, separator[0]);
    result = TEvalValue::FromNumber(count);
}

void TxPalabra(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {3});
    e.CheckArgTypes(args, {TTexto, TTexto, TNumero});
    const QString& text = Arg(args, 0).Text;
    const QString& separator = Arg(args, 1).Text;
    const int index = IntArg(Arg(args, 2));
    if (separator.isEmpty()) {
        if (index != 0 || text.isEmpty())
            RaiseVlException(QStringLiteral("Error"));
        result = TEvalValue::FromText(text);
        return;
    }
    result = TEvalValue::FromText(GetWord(text, separator[0], index));
}

void TxRestoPalabras(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {3});
    e.CheckArgTypes(args, {TTexto, TTexto, TNumero});
    const QString separator = args.Get(1).Text;
    result = TEvalValue::FromText(separator.isEmpty() ? QString() : RestAfterWord(args.Get(0).Text, separator[0], IntArg(args.Get(2))));
}

void TxEmpaqueta(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TLista, TTexto});
    const TEvalValueList& list = *args.Get(0).List();
    const QString separator = args.Get(1).Text;
    QStringList texts;
    qint64 length = 0;
    for (int i = 0; i < list.Count(); ++i) {
        texts.append(ValueToText(list.Get(i)));
        length += texts.back().size() + (i > 0 ? separator.size() : 0);
        CheckTextLength(e, length);
    }
    result = TEvalValue::FromText(JoinWithText(texts, separator));
}

// An empty separator occurs nowhere: the whole text is the only item.
void TxDesempaqueta(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    const QStringList pieces = SplitByText(args.Get(0).Text, args.Get(1).Text);
    const TEvalValue list = e.NewCollection(TLista);
    for (const QString& piece : pieces)
        list.List()->Add(TEvalValue::FromText(piece));
    result = list;
}

void Intro(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {0});
    result = TEvalValue::FromText(QStringLiteral("\r\n"));
}

// Takes any number of values of any type. A code outside the characters a
// text can hold is an error rather than a silently different character.
void Escape(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    QString text;
    text.reserve(args.Count());
    for (int i = 0; i < args.Count(); ++i) {
        const TEvalValue& value = Arg(args, i);
        if (value.ValueType == TNumero) {
            // Codes below 128 are the same characters in every reading.
            const int code = IntArg(value);
            if (code >= 0 && code < 0x80)
                text += QChar(code);
            else
                text += CharacterOfCode(e, value);
        } else {
            text += ValueToText(value);
        }
        CheckTextLength(e, text.size());
    }
    result = TEvalValue::FromText(text);
}

void EnEAN(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    result = TEvalValue::FromText(EanBarcodeText(ValueToText(args.Get(0))));
}

constexpr TBuiltinEntry kBuiltins[] = {
    {"TxTamaño", TxTamano, brPure},
    {"TxRellenaDer", Pad<false>, brPure},
    {"TxRellenaIzq", Pad<true>, brPure},
    {"TxReemplaza", TxReemplaza, brPure},
    {"TxSustituye", TxSustituye, brPure},
    {"TxLimpia", Trim<tsBoth>, brPure},
    {"TxLimpiaIzq", Trim<tsLeft>, brPure},
    {"TxLimpiaDer", Trim<tsRight>, brPure},
    {"TxPosicion", TxPosicion, brPure},
    {"TxIzquierda", TxIzquierda, brPure},
    {"TxDerecha", TxDerecha, brPure},
    {"TxDesdeHasta", TxDesdeHasta, brPure},
    {"TxTrozo", TxTrozo, brPure},
    {"TxBorra", TxBorra, brPure},
    {"TxReplica", TxReplica, brPure},
    {"TxMayusculas", TextToText<Upper>, brPure},
    {"TxMinusculas", TextToText<Lower>, brPure},
    {"TxPrimeraMayuscula", TextToText<FirstUpper>, brPure},
    {"TxEsNumero", TextToLogic<IsNumericText>, brPure},
    {"TxEstaVacio", TextToLogic<IsBlank>, brPure},
    {"TxCuantasPalabras", TxCuantasPalabras, brPure},
    {"TxPalabra", TxPalabra, brPure},
    {"TxRestoPalabras", TxRestoPalabras, brPure},
    {"TxEmpaqueta", TxEmpaqueta, brPure},
    {"TxDesempaqueta", TxDesempaqueta, brChanges},
    {"TxQuitaFormato", TextToText<RtfToPlainText>, brPure},
    {"Intro", Intro, brPure},
    {"Escape", Escape, brPure},
    {"CIFValido", TextToLogic<IsValidTaxId>, brPure},
    {"EnEAN", EnEAN, brPure},
};

} // namespace

std::span<const TBuiltinEntry> TextBuiltins()
{
    return kBuiltins;
}
