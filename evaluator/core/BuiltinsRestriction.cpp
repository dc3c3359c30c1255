/*
 * Registers CumpleRestricción, which takes a value and a restriction text and returns as a logic
 * value whether the value matches. It builds a TParserRestricionEvaluador from the two arguments.
 */
#include "evaluator/core/Builtins.h"

#include "evaluator/core/BuiltinSupport.h"
#include "evaluator/core/Restriction.h"

namespace {

// Errors of the restriction text leave the script as they are.
void CumpleRestriccion(TBuiltinCall& call, TEvalValueList& args, TEvalValue& result)
{
    call.CheckArgCount(args, {2});
    call.CheckArgTypes(args, {TNada, TTexto});
    const TEvalValue value = args.Get(0);
    // Only number, text, logic and date values are accepted; any other type goes to RejectType.
    switch (value.ValueType) {
    case TNumero:
    case TTexto:
    case TLogico:
    case TFecha:
        break;
    default:
        call.RejectType(value.ValueType);
    }
    result = TEvalValue::FromLogic(TParserRestricionEvaluador(value, args.Get(1).Text).Matches());
}

constexpr TBuiltinEntry kBuiltins[] = {
    {"CumpleRestricción", CumpleRestriccion},
};

} // namespace

std::span<const TBuiltinEntry> RestrictionBuiltins()
{
    return kBuiltins;
}
