// Process-wide switches and hooks set for one scope and put back on exit,
// so a test that stops at a failed assertion leaves none of them behind.
#pragma once

#include <utility>

// A global variable: the old value comes back.
template <class T>
class TScopedValue {
public:
    TScopedValue(T& target, T value)
        : target_(target)
        , saved_(std::exchange(target, std::move(value)))
    {
    }
    ~TScopedValue() { target_ = std::move(saved_); }
    TScopedValue(const TScopedValue&) = delete;
    TScopedValue& operator=(const TScopedValue&) = delete;

private:
    T& target_;
    T saved_;
};

// A hook with a setter only: it is set empty again, its default.
template <class Value>
class TScopedHook {
public:
    using TSetter = void (*)(Value);
    TScopedHook(TSetter set, Value value)
        : set_(set)
    {
        set_(std::move(value));
    }
    ~TScopedHook() { set_(Value {}); }
    TScopedHook(const TScopedHook&) = delete;
    TScopedHook& operator=(const TScopedHook&) = delete;

private:
    TSetter set_;
};
