/*
 * Built-ins that reach the user and the host. Mensaje, Pregunta and Confirma show dialogs through
 * EvalUserInterface, and a cancelled dialog throws EAbort. Error throws an exception that is not
 * an evaluation error. Imprimir and PararImpresion act on the evaluator's print target when there
 * is one. The control movers pass a number to the host's handler, and UsuarioActual reads
 * EvalCurrentUser.
 */
#include "evaluator/core/Builtins.h"

#include "evaluator/core/BuiltinSupport.h"
#include "framework/core/TextUtils.h"

namespace {

void Mensaje(TBuiltinCall& call, TEvalValueList& args, TEvalValue&)
{
    call.CheckArgCount(args, {1});
    EvalUserInterface().ShowMessage(ValueToText(args.Get(0)));
}

// A cancelled question ends the whole run, unseen.
void Pregunta(TBuiltinCall& call, TEvalValueList& args, TEvalValue& result)
{
    call.CheckArgCount(args, {1, 2});
    // The optional second argument is the answer the dialog starts with. The result is whatever
    // the dialog leaves in answer.
    QString answer = args.Count() == 2 ? ValueToText(args.Get(1)) : QString();
    if (!EvalUserInterface().AskText(QStringLiteral("Pregunta"), ValueToText(args.Get(0)), answer))
        throw EAbort();
    result = TEvalValue::FromText(answer);
}

void Confirma(TBuiltinCall& call, TEvalValueList& args, TEvalValue& result)
{
    call.CheckArgCount(args, {1});
    const TEvalConfirmation answer = EvalUserInterface().Confirm(ValueToText(args.Get(0)));
    // Cancel aborts, Yes gives true and any other answer gives false.
    if (answer == ecCancel)
        throw EAbort();
    result = TEvalValue::FromLogic(answer == ecYes);
}

// Not an evaluation error: the exception leaves the run for its caller.
void Error(TBuiltinCall& call, TEvalValueList& args, TEvalValue&)
{
    call.CheckArgCount(args, {1});
    const QString text = ValueToText(args.Get(0));
    // A blank text ends the run silently through EAbort; any other text becomes the exception's
    // message.
    if (IsBlank(text))
        throw EAbort();
    throw Exception(text);
}

void Imprimir(TBuiltinCall& call, TEvalValueList& args, TEvalValue&)
{
    call.CheckArgCount(args, {1});
    call.CheckArgTypes(args, {TTexto});
    // Without a print target the line is dropped, with no error.
    if (TEvalPrintTarget* target = call.PrintTarget())
        target->Lines.append(args.Get(0).Text);
}

void PararImpresion(TBuiltinCall& call, TEvalValueList&, TEvalValue&)
{
    // Only a flag is set; the printing stops where the host reads StopRequested.
    if (TEvalPrintTarget* target = call.PrintTarget())
        target->StopRequested = true;
}

template <bool Next>
void MoverControl(TBuiltinCall& call, TEvalValueList& args, TEvalValue&)
{
    call.CheckArgCount(args, {1});
    call.CheckArgTypes(args, {TNumero});
    // The number is rounded by IntArg, and the template argument gives the direction, true for
    // SiguienteControl.
    call.MoverControl(IntArg(args.Get(0)), Next);
}

void UsuarioActual(TBuiltinCall& call, TEvalValueList& args, TEvalValue& result)
{
    call.CheckArgCount(args, {0});
    // When no user is known the result is left as it came in.
    if (const std::optional<QString> user = EvalCurrentUser())
        result = TEvalValue::FromText(*user);
}

constexpr TBuiltinEntry kBuiltins[] = {
    {"Mensaje", Mensaje},
    {"Pregunta", Pregunta},
    {"Confirma", Confirma},
    {"Error", Error},
    {"Imprimir", Imprimir},
    {"PararImpresion", PararImpresion},
    {"SiguienteControl", MoverControl<true>},
    {"AnteriorControl", MoverControl<false>},
    {"UsuarioActual", UsuarioActual},
};

} // namespace

std::span<const TBuiltinEntry> HostBuiltins()
{
    return kBuiltins;
}
