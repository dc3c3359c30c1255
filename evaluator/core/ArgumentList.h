// The argument lists of built-in and host calls, from the reader and from
// compiled blocks alike: a list nobody kept after its call is emptied and
// serves the next call, and so do its holders, sparing their allocations.
#pragma once

#include "evaluator/core/EvalValue.h"

#include <utility>
#include <vector>

class TArgumentList {
public:
    TArgumentList()
    {
        auto& lists = Spares().lists;
        if (lists.empty()) {
            list_ = new TEvalValueList;
        } else {
            list_ = std::move(lists.back());
            lists.pop_back();
        }
    }
    ~TArgumentList()
    {
        if (!list_->HeldOnce())
            return;
        TSpares& spares = Spares();
        if (spares.holders.size() < 64)
            list_->Recycle(spares.holders);
        else
            list_->Clear();
        if (spares.lists.size() < 32)
            spares.lists.push_back(std::move(list_));
    }
    TArgumentList(const TArgumentList&) = delete;
    TArgumentList& operator=(const TArgumentList&) = delete;
    TEvalValueList& operator*() const { return *list_; }
    void Add(const TEvalValue& value) { list_->AddFrom(Spares().holders, value); }

private:
    struct TSpares {
        std::vector<TEvalPtr<TEvalValueList>> lists;
        std::vector<TEvalPtr<TEVObj>> holders;
    };
    static TSpares& Spares()
    {
        thread_local TSpares spares;
        return spares;
    }
    TEvalPtr<TEvalValueList> list_;
};
