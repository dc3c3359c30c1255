/*
 * Keeps the clock hook and the SQL-literal hook in function-local statics. The setters replace
 * these hooks, and EvalNow and EvalSqlLiteral call through them.
 */
#include "evaluator/EvalHost.h"

namespace {

std::function<TDateTime()>& Clock()
{
    static std::function<TDateTime()> clock;
    return clock;
}

} // namespace

TDateTime EvalNow()
{
    // An empty function falls back to the system clock through Now().
    return Clock() ? Clock()() : Now();
}

void SetEvalClock(std::function<TDateTime()> clock)
{
    Clock() = std::move(clock);
}

// The database literal hook.

#include "framework/Exceptions.h"

namespace {

std::function<QString(TDateTime, quint8)>& SqlLiteral()
{
    static std::function<QString(TDateTime, quint8)> literal;
    return literal;
}

} // namespace

void SetEvalSqlLiteral(std::function<QString(TDateTime value, quint8 type)> literal)
{
    SqlLiteral() = std::move(literal);
}

QString EvalSqlLiteral(TDateTime value, quint8 type)
{
    // Raises before any call when no literal hook has been installed.
    if (!SqlLiteral())
        RaiseVlException(QStringLiteral("Conexión no configurada."));
    return SqlLiteral()(value, type);
}
