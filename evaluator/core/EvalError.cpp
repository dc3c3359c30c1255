/*
 * Maps each evaluation error code to its Spanish message through a table indexed by the code
 * itself. Compile-time checks make sure the table has one row per code, in code order, so a lookup
 * is a plain array access.
 */
#include "evaluator/core/EvalError.h"

#include <iterator>

namespace {

struct TErrorText {
    TEvalError code;
    const char* text;
};

constexpr TErrorText kMessages[] = {
    {erNone, ""},
    {erInterrupted, "Proceso interrumpido por el usuario"},
    {erIndex, "Indice erróneo"},
    {erSyntaxExpected, "Error de sintaxis"},
    {erSyntaxUnexpected, "Error de sintaxis"},
    {erNumber, "Número erróneo"},
    {erText, "Texto erróneo"},
    {erDate, "Fecha errónea"},
    {erTime, "Hora errónea"},
    {erDateTime, "Fecha hora errónea"},
    {erType, "Error de tipo"},
    {erVariable, "Variable no existe"},
    {erField, "Campo no existe"},
    {erFunction, "Función no disponible"},
    {erArgCount, "Número erróneo de argumentos"},
    {erZeroDivide, "División por cero"},
    {erOverflow, "Número demasiado grande"},
    {erUnderflow, "Pérdida de precisión"},
    {erNegativeRoot, "Raíz de un número negativo"},
    {erMath, "Error matemático"},
};

// Row i must carry code i, which is what lets EvalErrorMessage index the table directly by code.
constexpr bool MessagesInCodeOrder()
{
    for (int i = 0; i < static_cast<int>(std::size(kMessages)); ++i) {
        if (kMessages[i].code != i)
            return false;
    }
    return true;
}

static_assert(std::size(kMessages) == EvalErrorCount, "one message for every error code");
static_assert(MessagesInCodeOrder(), "the message table and the error codes disagree");

} // namespace

QString EvalErrorMessage(quint8 code)
{
    // quint8 is unsigned, so this single upper-bound test covers every code outside the table.
    return code < EvalErrorCount ? QString::fromUtf8(kMessages[code].text) : QString();
}
