// The process-wide start-up steps of the program's units, run once before
// the main window exists, in the order the units are linked; at program end
// their clean-up runs in reverse order.
#pragma once

#include <functional>
#include <vector>

struct TUnitSteps {
    std::function<void()> initialize;
    std::function<void()> finalize;
};

class TProgramUnits {
public:
    explicit TProgramUnits(std::vector<TUnitSteps> units);
    ~TProgramUnits();

    TProgramUnits(const TProgramUnits&) = delete;
    TProgramUnits& operator=(const TProgramUnits&) = delete;

private:
    void FinalizeStarted();

    std::vector<TUnitSteps> units_;
    std::size_t started_ = 0;
};
