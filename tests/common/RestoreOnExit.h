// Puts process-wide switches and hooks (the error-window switches, the
// evaluator's interruption check, clock, files, ...) back when a test's
// scope ends, also when a failed ASSERT returns early or an exception
// unwinds, so no test leaves them to the next:
//   const TRestoreOnExit restore([] { SetShowEvaluatorErrors(false); });
#pragma once

#include <functional>
#include <utility>

class TRestoreOnExit {
public:
    explicit TRestoreOnExit(std::function<void()> restore) : restore_(std::move(restore)) {}
    ~TRestoreOnExit() { restore_(); }
    TRestoreOnExit(const TRestoreOnExit&) = delete;
    TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;

private:
    std::function<void()> restore_;
};
