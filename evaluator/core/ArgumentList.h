// The argument lists of built-in and host calls, from the reader and from
// compiled blocks alike: a list nobody kept after its call serves the next
// call, and so do its holders, emptied and left in place, which spares
// their allocations and most of their moves. Holders a call does not use
// wait among the thread's spares.
#pragma once

#include "evaluator/core/EvalValue.h"

#include <utility>
#include <vector>

class TArgumentList {
public:
    TArgumentList() : list_(TakeList()) {}
    ~TArgumentList()
    {
        if (!list_->HeldOnce())
            return;
        TSpares& spares = Spares();
        // A holder something else refers to (a reference to an argument)
        // retires and every other holder goes to the spares; so do they all
        // when the list grew long.
        if (list_->Count() > kHolderRoom || !list_->EmptyHolders()) {
            if (spares.holders.size() < kSpareRoom)
                list_->Recycle(spares.holders);
            else
                list_->Clear();
        }
        if (spares.lists.size() < kListRoom)
            spares.lists.push_back(std::move(list_));
    }
    TArgumentList(const TArgumentList&) = delete;
    TArgumentList& operator=(const TArgumentList&) = delete;
    // The list as the call sees it: the arguments added, no idle holder.
    TEvalValueList& operator*() const
    {
        if (list_->Count() != used_)
            list_->TrimTo(used_, Spares().holders, kSpareRoom);
        return *list_;
    }
    void Add(const TEvalValue& value)
    {
        if (used_ < list_->Count())
            list_->IdleHolder(used_)->Value.Assign(value);
        else
            AddHolder(value);
        ++used_;
    }

private:
    static TEvalPtr<TEvalValueList> TakeList()
    {
        auto& lists = Spares().lists;
        if (lists.empty())
            return TEvalPtr<TEvalValueList>(new TEvalValueList);
        TEvalPtr<TEvalValueList> list = std::move(lists.back());
        lists.pop_back();
        return list;
    }
    // Kept apart so that the usual path, into a holder in place, stays small.
    [[gnu::noinline]] void AddHolder(const TEvalValue& value) { list_->AddFrom(Spares().holders, value); }

    static constexpr int kHolderRoom = 16;        // holders a kept list keeps
    static constexpr std::size_t kSpareRoom = 64; // holders among the spares
    static constexpr std::size_t kListRoom = 32;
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
    int used_ = 0;
};
