/*
 * Registers the value built-ins: nada, cierto, falso and one constant per type code, each taking
 * no arguments. ValueBuiltins hands out the static table itself, which stays valid for the whole
 * run.
 */
#include "evaluator/Builtins.h"

#include "evaluator/Parser.h"

namespace {

// Only checks that there are zero arguments; the result is left as the caller set it.
void Nada(TEvaluator& evaluator, TEvalValueList& args, TEvalValue&)
{
    evaluator.CheckArgCount(args, {0});
}

void Cierto(TEvaluator& evaluator, TEvalValueList& args, TEvalValue& result)
{
    evaluator.CheckArgCount(args, {0});
    result = TEvalValue::FromLogic(true);
}

void Falso(TEvaluator& evaluator, TEvalValueList& args, TEvalValue& result)
{
    evaluator.CheckArgCount(args, {0});
    result = TEvalValue::FromLogic(false);
}

// There is one instantiation per type code, and each code is fixed at compile time.
template <quint8 Code>
void TypeConstant(TEvaluator& evaluator, TEvalValueList& args, TEvalValue& result)
{
    evaluator.CheckArgCount(args, {0});
    result = TEvalValue::FromTypeCode(Code);
}

// Each row pairs a script name with the function it calls.
constexpr TBuiltinEntry kBuiltins[] = {
    {"nada", Nada},
    {"cierto", Cierto},
    {"falso", Falso},
    {"TNada", TypeConstant<TNada>},
    {"TNumero", TypeConstant<TNumero>},
    {"TTexto", TypeConstant<TTexto>},
    {"TLogico", TypeConstant<TLogico>},
    {"TFecha", TypeConstant<TFecha>},
    {"THora", TypeConstant<THora>},
    {"TFechaHora", TypeConstant<TFechaHora>},
    {"TBloque", TypeConstant<TBloque>},
    {"TVariable", TypeConstant<TVariable>},
    {"TLista", TypeConstant<TLista>},
    {"TRegistro", TypeConstant<TRegistro>},
    {"TTipo", TypeConstant<TTipo>},
};

} // namespace

std::span<const TBuiltinEntry> ValueBuiltins()
{
    return kBuiltins;
}
