// Puts process-wide switches and hooks (the error-window switches, the
// evaluator's interruption check, clock, files, ...) back when a test's
// scope ends, also when a failed ASSERT returns early or an exception
// unwinds, so no test leaves them to the next:
//   const TRestoreOnExit restore([] { SetShowEvaluatorErrors(false); });
// A global variable set for the scope gets its old value back:
//   const TScopedValue ownErrors(VlRaiseOwnErrors, true);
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

template <class T>
class TScopedValue {
public:
    TScopedValue(T& target, T value) : target_(target), saved_(std::exchange(target, std::move(value))) {}
    ~TScopedValue() { target_ = std::move(saved_); }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& target_;
    T saved_;
};
