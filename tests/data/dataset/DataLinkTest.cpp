/*
 * Checks how data links see a dataset through a data source: each link keeps a window of buffered
 * records around the cursor and is told of scrolls, record changes, editing changes and whole-data
 * changes. TCountingTable counts record reads so tests can show that a move reads only what the
 * window needs, and TTraceLink turns each notification into a string for exact comparison. The
 * dataset sizes its buffers to the largest window its links ask for, and disabling controls holds
 * notifications back until they are fully enabled.
 */
#include "data/dataset/DataSource.h"
#include "tests/common/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A table that counts the records the dataset core reads from it.
class TCountingTable : public TClientDataSet {
public:
    int reads = 0;

protected:
    // Counts and then delegates, so reading works exactly as in the base table.
    void InternalReadRecord(int position, TRecordBuffer& buffer) override
    {
        ++reads;
        TClientDataSet::InternalReadRecord(position, buffer);
    }
};

class TTraceLink : public TDataLink {
public:
    std::vector<std::string> events;

protected:
    void ActiveChanged() override { events.push_back("active"); }
    void DataSetChanged() override { events.push_back("changed"); }
    void DataSetScrolled(int distance) override { events.push_back("scrolled " + std::to_string(distance)); }
    void RecordChanged(const TField* field) override
    {
        // A null field means the whole record changed and is traced as "-".
        events.push_back("record " + (field ? field->FieldName().toStdString() : std::string("-")));
    }
    void EditingChanged() override { events.push_back("editing"); }
};

class LinkedTable : public testing::Test {
protected:
    // The trace and the read count are cleared last, so only what a test does is counted.
    void SetUp() override
    {
        DefineArticles(table);
        table.CreateDataSet();
        FillArticles(table, 1000);
        table.First();
        source.SetDataSet(&table);
        link.SetDataSource(&source);
        link.SetBufferCount(10);
        link.events.clear();
        table.reads = 0;
    }

    // The codes the link's window shows, read slot by slot as a grid does.
    std::vector<int> Window()
    {
        std::vector<int> codes;
        // SetActiveRecord moves the dataset's current record to the slot, so the slot that was
        // active is put back before returning.
        const int active = link.ActiveRecord();
        for (int slot = 0; slot < link.RecordCount(); ++slot) {
            link.SetActiveRecord(slot);
            codes.push_back(int(table.FieldByName("CODIGO").AsInteger()));
        }
        link.SetActiveRecord(active);
        return codes;
    }

    TCountingTable table;
    TDataSource source;
    TTraceLink link;
};

TEST_F(LinkedTable, AMoveThatOnlyReachesAnEndTellsTheLinks)
{
    // Last, Prior and Next leave the cursor on the last record without setting Eof.
    table.Last();
    table.Prior();
    table.Next();
    ASSERT_FALSE(table.Eof()) << "on the last record, the end not yet reached";
    link.events.clear();
    // No record is crossed, but reaching the end is news to the links, which hear "scrolled 0".
    EXPECT_EQ(table.MoveBy(1), 0);
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(link.events, (std::vector<std::string>{"scrolled 0"}));
    link.events.clear();
    EXPECT_EQ(table.MoveBy(1), 0);
    EXPECT_TRUE(link.events.empty()) << "already at the end: nothing new";
}

TEST_F(LinkedTable, TheLinkReadsAWindowAroundTheCursorNotTheTable)
{
    EXPECT_EQ(table.BufferCount(), 10);
    EXPECT_EQ(link.RecordCount(), 10);
    EXPECT_EQ(link.ActiveRecord(), 0);
    // The cursor moves within the ten buffered records, so the link's slot follows with no read.
    table.MoveBy(3);
    EXPECT_EQ(link.ActiveRecord(), 3);
    EXPECT_EQ(table.reads, 0) << "moving inside the window reads nothing";
    // Record 14 is past the window, which slides to 5..14 and keeps the cursor in the last slot.
    table.MoveBy(10);
    EXPECT_EQ(link.ActiveRecord(), 9);
    EXPECT_EQ(Window(), (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    table.Last();
    EXPECT_EQ(link.ActiveRecord(), 9);
    EXPECT_EQ(Window().front(), 991);
    // Jumping to the end refills only the window, at most twice its size in reads, not the
    // 1000-record table.
    EXPECT_LE(table.reads, 20);
    EXPECT_EQ(table.FieldByName("CODIGO").AsInteger(), 1000) << "the active slot is put back";
    const int code = table.FieldByName("CODIGO").Index();
    ASSERT_NE(link.RecordAt(0), nullptr);
    EXPECT_EQ(link.RecordAt(0)->Values[size_t(code)].ToInt(), 991);
    EXPECT_EQ(link.RecordAt(9)->Values[size_t(code)].ToInt(), 1000);
    EXPECT_EQ(link.RecordAt(10), nullptr);
    EXPECT_EQ(link.RecordAt(-1), nullptr);
}

TEST_F(LinkedTable, ScrollsAndChangesReachTheLink)
{
    table.Next();
    table.Edit();
    table.FieldByName("NOMBRE").SetAsString("Nuevo");
    table.Post();
    // Edit gives "editing" and a whole-record refresh, the write gives the field change, and Post
    // gives "editing" and then "changed".
    EXPECT_EQ(link.events, (std::vector<std::string>{"scrolled 1", "editing", "record -", "record NOMBRE", "editing", "changed"}));
}

TEST_F(LinkedTable, DisabledControlsHearOneChangeAtTheEnd)
{
    // Disabling nests. The first EnableControls only lowers the count, and the single "changed"
    // comes with the second.
    table.DisableControls();
    table.DisableControls();
    for (int i = 0; i < 50; ++i)
        table.Next();
    table.Edit();
    table.Cancel();
    table.EnableControls();
    EXPECT_TRUE(link.events.empty());
    EXPECT_TRUE(table.ControlsDisabled());
    table.EnableControls();
    EXPECT_EQ(link.events, (std::vector<std::string>{"changed"}));
    EXPECT_EQ(link.ActiveRecord(), 9);
    // Fifty moves from record 1 end on record 51, shown in the window's last slot.
    EXPECT_EQ(Window().back(), 51);
}

// Opens a one-column table and shows it through `source`.
void ShowOneColumn(TClientDataSet& table, TDataSource& source)
{
    table.AddField(QStringLiteral("A"), ftInteger);
    table.CreateDataSet();
    source.SetDataSet(&table);
}

// A dataset that refills its window and tells its controls itself.
class TRefillingTable : public TClientDataSet {
public:
    void Refill()
    {
        // EnableControlsSilently re-enables without telling the links, so the dataset must notify
        // them itself if it needs to.
        DisableControls();
        Resync();
        EnableControlsSilently();
    }
};

TEST(DataLink, ASilentEnableLeavesTheNotificationToTheDataset)
{
    TRefillingTable table;
    TDataSource source;
    ShowOneColumn(table, source);
    TTraceLink link;
    link.SetDataSource(&source);
    link.events.clear();
    table.Refill();
    EXPECT_FALSE(table.ControlsDisabled());
    EXPECT_TRUE(link.events.empty());
}

// A dataset with its own idea of the window size, as the keyed table has.
class TSizedTable : public TClientDataSet {
public:
    std::vector<int> asked;

protected:
    // Records each window size the dataset is asked for before applying it.
    void SetBufferCount(int count) override
    {
        asked.push_back(count);
        TClientDataSet::SetBufferCount(count);
    }
};

TEST(DataLink, TheDatasetHearsTheLargestWindowItsLinksAskFor)
{
    TSizedTable table;
    TDataSource source;
    ShowOneColumn(table, source);
    TTraceLink a, b;
    a.SetDataSource(&source);
    a.SetBufferCount(20);
    b.SetDataSource(&source);
    b.SetBufferCount(5);
    a.SetDataSource(nullptr);
    // While a holds 20, b's request for 5 changes nothing. Only when a leaves is the dataset told
    // 5.
    EXPECT_EQ(table.asked, (std::vector<int>{20, 5}));
    EXPECT_EQ(table.BufferCount(), 5);
}

TEST_F(LinkedTable, InsertShowsTheNewRecordInTheWindow)
{
    table.MoveBy(4);
    // The inserted record takes slot 4, before record 5, and the window keeps its ten slots.
    table.Insert();
    EXPECT_EQ(link.ActiveRecord(), 4);
    EXPECT_EQ(link.RecordCount(), 10);
    EXPECT_TRUE(table.FieldByName("CODIGO").IsNull());
    table.FieldByName("CODIGO").SetAsInteger(-1);
    table.Post();
    EXPECT_EQ(Window(), (std::vector<int>{1, 2, 3, 4, -1, 5, 6, 7, 8, 9}));
    table.Last();
    table.Append();
    EXPECT_EQ(link.ActiveRecord(), 9);
    // Cancelling the append returns the cursor to the last record, code 1000.
    table.Cancel();
    EXPECT_EQ(table.FieldByName("CODIGO").AsInteger(), 1000);
}

TEST_F(LinkedTable, TwoLinksKeepTheirOwnWindows)
{
    TTraceLink small;
    small.SetDataSource(&source);
    small.SetBufferCount(3);
    // From record 1 to record 6: the three-slot link ends with the cursor in its last slot, and
    // the ten-slot link in slot 5.
    table.MoveBy(5);
    EXPECT_EQ(small.RecordCount(), 3);
    EXPECT_EQ(small.ActiveRecord(), 2);
    EXPECT_EQ(link.ActiveRecord(), 5);
    link.SetDataSource(nullptr);
    EXPECT_EQ(table.BufferCount(), 3);
    // A disabled source deactivates its links.
    source.SetEnabled(false);
    EXPECT_FALSE(small.Active());
}

TEST(DataLink, ALinkOutlivingItsDatasetGoesInactive)
{
    TDataSource source;
    TTraceLink link;
    link.SetDataSource(&source);
    {
        TClientDataSet table;
        ShowOneColumn(table, source);
        EXPECT_TRUE(link.Active());
    }
    // Destroying the dataset clears the source and leaves the link inactive with an empty window.
    EXPECT_FALSE(link.Active());
    EXPECT_EQ(source.DataSet(), nullptr);
    EXPECT_EQ(link.RecordCount(), 0);
}

} // namespace
