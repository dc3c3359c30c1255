#include "evaluator/core/ArgumentList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

// Argument lists and their holders serve one call after another; what a
// call keeps (its list, a holder) must stay as the call left it, and what
// it does not keep must come back empty, letting go of what it held.

namespace {

struct TKept {
    TEvalPtr<TEvalValueList> list;
    TEvalPtr<TEVObj> holder;
};

struct TArgumentCase {
    const char* name;
    // What the built-in keeps of its arguments.
    std::function<void(TEvalValueList& args, TKept& kept)> keep;
    int keptCount;     // items of the kept list after the call, -1 when none is kept
    bool holderAlive;  // the kept holder, when one is kept
    quint8 holderType; // its value's type then
};

TEST(ArgumentList, WhatACallKeepsStaysAndTheRestComesBackEmpty)
{
    const TArgumentCase cases[] = {
        {"nothing kept", [](TEvalValueList&, TKept&) {}, -1, false, TNada},
        {"the list kept", [](TEvalValueList& args, TKept& kept) { kept.list = &args; }, 2, false, TNada},
        {"a holder kept", [](TEvalValueList& args, TKept& kept) { kept.holder = args.Holder(1); }, -1, false, TNada},
        {"the list and a holder kept",
         [](TEvalValueList& args, TKept& kept) {
             kept.list = &args;
             kept.holder = args.Holder(1);
         },
         2, true, TTexto},
    };
    for (const TArgumentCase& c : cases) {
        TEvalPtr<TEvalValueList> collection(new TEvalValueList);
        const QString text = QStringLiteral("texto %1").arg(c.name);
        TKept kept;
        {
            TArgumentList args;
            args.Add(TEvalValue::FromList(collection.Get()));
            args.Add(TEvalValue::FromText(text));
            ASSERT_EQ((*args).Count(), 2) << c.name;
            c.keep(*args, kept);
        }
        // A list nobody kept lets its arguments go at once.
        EXPECT_EQ(collection->HeldOnce(), c.keptCount < 0) << c.name;
        if (c.keptCount >= 0) {
            ASSERT_EQ(kept.list->Count(), c.keptCount) << c.name;
            EXPECT_EQ(kept.list->Get(0).List(), collection.Get()) << c.name;
            EXPECT_EQ(kept.list->Get(1).Text, text) << c.name;
        }
        if (kept.holder) {
            EXPECT_EQ(kept.holder->Alive, c.holderAlive) << c.name;
            EXPECT_EQ(kept.holder->Value.ValueType, c.holderType) << c.name;
        }
        // The next calls get other holders than the kept ones, empty but
        // for what they are given.
        for (int round = 0; round < 3; ++round) {
            TArgumentList next;
            next.Add(TEvalValue::FromNumber(round));
            ASSERT_EQ((*next).Count(), 1) << c.name;
            EXPECT_NE((*next).Holder(0), kept.holder.Get()) << c.name;
            EXPECT_NE(&*next, kept.list.Get()) << c.name;
            EXPECT_TRUE((*next).Holder(0)->Alive) << c.name;
            EXPECT_EQ((*next).Get(0).ValueType, TNumero) << c.name;
            EXPECT_EQ((*next).Get(0).Number, round) << c.name;
            EXPECT_TRUE((*next).Get(0).Text.isNull()) << c.name;
            EXPECT_FALSE((*next).Get(0).Ref) << c.name;
        }
        if (kept.holder) {
            EXPECT_EQ(kept.holder->Alive, c.holderAlive) << c.name << " after later calls";
            EXPECT_EQ(kept.holder->Value.ValueType, c.holderType) << c.name << " after later calls";
        }
        if (c.keptCount >= 0) {
            EXPECT_EQ(kept.list->Get(1).Text, text) << c.name << " after later calls";
        }
    }
}

// One call after another with more, fewer or no arguments, long lists
// included: each sees exactly its own, in order, with nothing left over
// from an earlier call.
TEST(ArgumentList, EachCallSeesOnlyItsOwnArguments)
{
    const struct {
        const char* name;
        std::vector<int> counts;
    } cases[] = {
        {"same count", {2, 2, 2}},
        {"fewer then more", {3, 1, 0, 2, 3}},
        {"a long list among short ones", {1, 20, 1, 40, 2, 0, 17}},
    };
    int serial = 0;
    for (const auto& c : cases) {
        for (int count : c.counts) {
            ++serial;
            TArgumentList args;
            for (int i = 0; i < count; ++i) {
                if (i % 2 == 0)
                    args.Add(TEvalValue::FromText(QStringLiteral("%1-%2").arg(serial).arg(i)));
                else
                    args.Add(TEvalValue::FromNumber(serial * 100 + i));
            }
            const TEvalValueList& list = *args;
            ASSERT_EQ(list.Count(), count) << c.name << ", call " << serial;
            for (int i = 0; i < count; ++i) {
                const TEvalValue v = list.Get(i);
                if (i % 2 == 0) {
                    EXPECT_EQ(v.ValueType, TTexto) << c.name;
                    EXPECT_EQ(v.Text, QStringLiteral("%1-%2").arg(serial).arg(i)) << c.name;
                } else {
                    EXPECT_EQ(v.ValueType, TNumero) << c.name;
                    EXPECT_EQ(v.Number, serial * 100 + i) << c.name;
                    EXPECT_TRUE(v.Text.isNull()) << c.name;
                }
                EXPECT_TRUE(list.Holder(i)->Alive) << c.name;
            }
        }
    }
}

// A reference to one argument of a long or short list: that holder retires
// with the call, the others serve again.
TEST(ArgumentList, AReferencedArgumentRetiresWhateverTheListLength)
{
    for (int count : {2, 16, 17, 30}) {
        TEvalPtr<TEVObj> kept;
        {
            TArgumentList args;
            for (int i = 0; i < count; ++i)
                args.Add(TEvalValue::FromText(QStringLiteral("a%1").arg(i)));
            kept = (*args).Holder(count / 2);
        }
        EXPECT_FALSE(kept->Alive) << count;
        EXPECT_EQ(kept->Value.ValueType, TNada) << count;
        for (int round = 0; round < 2; ++round) {
            TArgumentList args;
            for (int i = 0; i < count; ++i)
                args.Add(TEvalValue::FromNumber(i));
            ASSERT_EQ((*args).Count(), count);
            for (int i = 0; i < count; ++i) {
                EXPECT_NE((*args).Holder(i), kept.Get()) << count;
                EXPECT_EQ((*args).Get(i).Number, i) << count;
            }
        }
    }
}

// Calls inside calls each have their own list.
TEST(ArgumentList, NestedCallsDoNotShareHolders)
{
    TArgumentList outer;
    outer.Add(TEvalValue::FromText(QStringLiteral("fuera")));
    {
        TArgumentList inner;
        inner.Add(TEvalValue::FromText(QStringLiteral("dentro")));
        EXPECT_NE(&*inner, &*outer);
        EXPECT_NE((*inner).Holder(0), (*outer).Holder(0));
        EXPECT_EQ((*inner).Get(0).Text, QStringLiteral("dentro"));
    }
    outer.Add(TEvalValue::FromNumber(2));
    ASSERT_EQ((*outer).Count(), 2);
    EXPECT_EQ((*outer).Get(0).Text, QStringLiteral("fuera"));
    EXPECT_EQ((*outer).Get(1).Number, 2);
}

struct TAssignCase {
    const char* name;
    TEvalValue from;
    TEvalValue to;
};

TEvalValue BlockLike(qint64 start, qint32 len)
{
    TEvalValue v;
    v.ValueType = TBloque;
    v.Start = start;
    v.Len = len;
    return v;
}

TEST(EvalValueCopies, AssignAndResetMatchTheOrdinaryOnes)
{
    TEvalPtr<TEvalValueList> list(new TEvalValueList);
    {
        const TAssignCase cases[] = {
            {"number over nothing", TEvalValue::FromNumber(2.5, TFecha), TEvalValue()},
            {"text over number", TEvalValue::FromText(QStringLiteral("ñandú")), TEvalValue::FromNumber(3)},
            {"list over text", TEvalValue::FromList(list.Get()), TEvalValue::FromText(QStringLiteral("x"))},
            {"logic over list", TEvalValue::FromLogic(true), TEvalValue::FromList(list.Get())},
            {"type code over nothing", TEvalValue::FromTypeCode(TRegistro), TEvalValue()},
            {"block place over text", BlockLike(123456789012LL, 7), TEvalValue::FromText(QStringLiteral("y"))},
        };
        for (const TAssignCase& c : cases) {
            TEvalValue ordinary = c.to;
            ordinary = c.from;
            TEvalValue fast = c.to;
            fast.Assign(c.from);
            EXPECT_EQ(fast.ValueType, ordinary.ValueType) << c.name;
            EXPECT_EQ(fast.Logic, ordinary.Logic) << c.name;
            EXPECT_EQ(fast.Len, ordinary.Len) << c.name;
            EXPECT_EQ(fast.Start, ordinary.Start) << c.name;
            EXPECT_EQ(fast.Text, ordinary.Text) << c.name;
            EXPECT_EQ(fast.Ref.Get(), ordinary.Ref.Get()) << c.name;
            fast.Assign(fast);
            EXPECT_EQ(fast.Text, ordinary.Text) << c.name << ", assigned to itself";
            EXPECT_EQ(fast.Ref.Get(), ordinary.Ref.Get()) << c.name << ", assigned to itself";
            fast.Reset();
            ordinary = TEvalValue();
            EXPECT_EQ(fast.ValueType, TNada) << c.name;
            EXPECT_EQ(fast.Logic, 0) << c.name;
            EXPECT_EQ(fast.Len, 0) << c.name;
            EXPECT_EQ(fast.Number, 0) << c.name;
            EXPECT_TRUE(fast.Text.isNull()) << c.name;
            EXPECT_FALSE(fast.Ref) << c.name;
        }
    }
    // The cases gone, only `list` refers to the list: neither way leaks a reference.
    EXPECT_TRUE(list->HeldOnce());
}

// Every block handed out is a distinct, aligned, writable one, however many
// are out at once, more than the reserved area holds included, and a block
// given back serves the next one of its size.
TEST(EvalBlocks, TakenBlocksAreDistinctAlignedAndReused)
{
    const struct {
        const char* name;
        std::size_t bytes;
        int count;
    } cases[] = {
        {"holders", sizeof(TEVObj), 1000},
        {"lists", sizeof(TEvalValueList), 1000},
        {"the largest kept size", 240, 1000},
        {"larger than kept", 1000, 50},
        {"more than the area holds", 240, static_cast<int>(kEvalBlockAreaBytes / 240) + 1000},
    };
    for (const auto& c : cases) {
        std::vector<void*> blocks;
        for (int i = 0; i < c.count; ++i) {
            void* block = EvalTakeBlock(c.bytes);
            ASSERT_NE(block, nullptr) << c.name;
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 16, 0u) << c.name;
            blocks.push_back(block);
        }
        std::vector<void*> sorted = blocks;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << c.name << ": a block handed out twice";
        // Written whole: no block overlaps another.
        for (std::size_t i = 0; i < blocks.size(); ++i)
            std::memset(blocks[i], static_cast<int>(i & 0xFF), c.bytes);
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const auto* bytes = static_cast<const unsigned char*>(blocks[i]);
            if (bytes[0] != (i & 0xFF) || bytes[c.bytes - 1] != (i & 0xFF)) {
                ADD_FAILURE() << c.name << ": block " << i << " overwritten";
                break;
            }
        }
        for (void* block : blocks)
            EvalGiveBlock(block, c.bytes);
#ifndef __SANITIZE_ADDRESS__
        // The sanitizer's build keeps no block, so that a use after free is caught.
        if (c.bytes <= 240) {
            void* again = EvalTakeBlock(c.bytes);
            EXPECT_TRUE(std::binary_search(sorted.begin(), sorted.end(), again)) << c.name << ": a given block serves the next";
            EvalGiveBlock(again, c.bytes);
        }
#endif
    }
}

// Values may be made on one thread and let go on another: the blocks
// given back there are handed out once each, beside fresh ones.
TEST(EvalBlocks, BlocksGivenBackOnAnotherThreadServeThere)
{
    std::vector<void*> blocks;
    std::thread maker([&] {
        for (int i = 0; i < 5000; ++i)
            blocks.push_back(EvalTakeBlock(sizeof(TEVObj)));
    });
    maker.join();
    EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size());
    for (void* block : blocks)
        EvalGiveBlock(block, sizeof(TEVObj));
    std::vector<void*> again;
    for (int i = 0; i < 10000; ++i)
        again.push_back(EvalTakeBlock(sizeof(TEVObj)));
    EXPECT_EQ(std::set<void*>(again.begin(), again.end()).size(), again.size());
    for (void* block : again)
        EvalGiveBlock(block, sizeof(TEVObj));
}

} // namespace
