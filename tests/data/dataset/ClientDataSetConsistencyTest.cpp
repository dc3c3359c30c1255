/*
 * Runs a seeded random sequence of 2000 cursor moves, appends, inserts, edits, deletes, undos,
 * reverts, index switches, filter toggles and ranges on a TClientDataSet of 60 articles. Every 25
 * steps ExpectSameAsRebuilt compares the visible bookmarks kept up to date edit by edit with those
 * from a fresh sort, filter scan or range. The test stops at the first failure. At the end it
 * cancels all updates and clears range, filter and index, and expects the 60 original codes 1 to
 * 60 in order.
 */
#include "tests/common/DataTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// The bookmarks of the visible records in order.
std::vector<TBookmark> Visible(TClientDataSet& table)
{
    // Walking from First to Eof moves the cursor, so the caller's position is lost.
    std::vector<TBookmark> marks;
    for (table.First(); !table.Eof(); table.Next())
        marks.push_back(table.GetBookmark());
    return marks;
}

// What the engine maintains record by record must equal what it builds from
// scratch: the index order after a re-sort and the view after a re-scan.
// With a range the index stays (changing it drops the range) and the range
// is applied again.
void ExpectSameAsRebuilt(TClientDataSet& table, int step, bool ranged)
{
    const std::vector<TBookmark> incremental = Visible(table);
    const QString index = table.IndexFieldNames();
    const bool filtered = table.Filtered();
    if (ranged) {
        table.EditRangeStart();
        table.ApplyRange();
    } else {
        // Clearing the index and the filter and then setting them again forces a fresh sort and a
        // fresh scan instead of the maintained state.
        table.SetIndexFieldNames(QString());
        table.SetFiltered(false);
        table.SetIndexFieldNames(index);
        table.SetFiltered(filtered);
    }
    EXPECT_EQ(Visible(table), incremental) << "after step " << step << ", index " << index.toStdString()
                                           << (filtered ? ", filtered" : "");
}

TEST(ClientDataSetConsistency, IncrementalOrdersMatchRebuiltOnesUnderRandomEdits)
{
    TClientDataSet table;
    OpenArticles(table, 60);
    table.SetFilter(QStringLiteral("IMPORTE > 20 or NOMBRE like '%3%'"));
    // The fixed seed makes a failing step number reproducible.
    std::mt19937 random(20261212);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QString indexes[] = {QString(), QStringLiteral("CODIGO"), QStringLiteral("NOMBRE;IMPORTE"), QStringLiteral("IMPORTE")};
    bool ranged = false;
    for (int step = 1; step <= 2000; ++step) {
        if (!table.IsEmpty())
            table.MoveBy(pick(21) - 10);
        // While a range is active only choices 0 to 7 are drawn, so nothing changes the index,
        // toggles the filter or sets a new range.
        switch (pick(ranged ? 8 : 11)) {
        case 0:
        case 1:
            table.Append();
            [[fallthrough]];
        case 2:
            // After Append the state is no longer dsBrowse, so choices 0 and 1 fill the appended
            // record, and only choice 2 inserts.
            if (table.State() == dsBrowse)
                table.Insert();
            table.FieldByName("CODIGO").SetAsInteger(pick(100));
            table.FieldByName("NOMBRE").SetAsString(QStringLiteral("N%1").arg(pick(50)));
            table.FieldByName("IMPORTE").SetAsFloat(pick(60));
            table.Post();
            break;
        case 3:
        case 4:
            if (table.IsEmpty())
                break;
            table.Edit();
            // Clearing NOMBRE puts nulls into an index field.
            if (pick(2))
                table.FieldByName("IMPORTE").SetAsFloat(pick(60));
            else
                table.FieldByName("NOMBRE").Clear();
            table.Post();
            break;
        case 5:
            if (!table.IsEmpty())
                table.Delete();
            break;
        case 6:
            table.UndoLastChange(pick(2) == 0);
            break;
        case 7:
            if (!table.IsEmpty())
                table.RevertRecord();
            break;
        case 8:
            table.SetIndexFieldNames(indexes[pick(4)]);
            break;
        case 9:
            table.SetFiltered(!table.Filtered());
            break;
        case 10:
            table.SetIndexFieldNames(QStringLiteral("CODIGO"));
            table.SetRange({pick(50)}, {50 + pick(50)});
            ranged = true;
            break;
        }
        if (ranged && pick(40) == 0) {
            table.CancelRange();
            ranged = false;
        }
        if (step % 25 == 0)
            ExpectSameAsRebuilt(table, step, ranged);
        // Stopping at the first failure keeps one fault from flooding later steps with reports.
        if (testing::Test::HasFailure())
            return;
    }
    // Cancelling updates first, then range, filter and index, leaves the plain table order to
    // compare with 1 to 60.
    table.CancelUpdates();
    table.CancelRange();
    table.SetFiltered(false);
    table.SetIndexFieldNames(QString());
    EXPECT_EQ(Codes(table).size(), 60u) << "cancelling every change gives the table back";
    EXPECT_EQ(Codes(table), [] {
        std::vector<int> codes;
        for (int i = 1; i <= 60; ++i)
            codes.push_back(i);
        return codes;
    }());
}

} // namespace
