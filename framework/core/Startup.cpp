#include "framework/core/Startup.h"

TProgramUnits::TProgramUnits(std::vector<TUnitSteps> units) : units_(std::move(units))
{
    // A unit whose start-up fails is not finalised, but those before it are.
    try {
        for (; started_ < units_.size(); ++started_) {
            if (units_[started_].initialize)
                units_[started_].initialize();
        }
    } catch (...) {
        FinalizeStarted();
        throw;
    }
}

TProgramUnits::~TProgramUnits()
{
    FinalizeStarted();
}

void TProgramUnits::FinalizeStarted()
{
    while (started_ > 0) {
        --started_;
        if (units_[started_].finalize)
            units_[started_].finalize();
    }
}
