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
    return Clock() ? Clock()() : Now();
}

void SetEvalClock(std::function<TDateTime()> clock)
{
    Clock() = std::move(clock);
}
