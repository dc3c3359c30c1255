/*
 * Tests TVlMemQuery's change-log switch and state tracking, and TVlDataCache, which keeps QObjects
 * behind integer handles stored in a dataset field. TVlMemQuery logs changes only when a field has
 * one of the large-object types in the first table. It remembers both the latest dataset state and
 * the state in force before the last Post or Cancel. Clearing the cache posts a zero handle into
 * each row, frees every held object and leaves the dataset inactive. If a Post fails, Clear keeps
 * the objects, but destroying the cache still frees them.
 */
#include "data/dataset/DatabaseError.h"
#include "data/dataset/VlMemQuery.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

TEST(VlMemQuery, ChangeLogIsOnOnlyWithLargeObjectFields)
{
    // Memo, blob and Oracle clob fields switch logging on. Integer, short string, byte array,
    // date-time and variant fields leave it off.
    const struct {
        const char* name;
        std::vector<TFieldType> types;
        bool logs;
    } cases[] = {
        {"integer and short text", {ftInteger, ftString}, false},
        {"with a memo", {ftInteger, ftString, ftMemo}, true},
        {"with a blob", {ftBlob}, true},
        {"with an Oracle clob", {ftOraClob}, true},
        {"with a byte array", {ftVarBytes, ftDateTime}, false},
        {"with a variant", {ftVariant}, false},
    };
    for (const auto& c : cases) {
        TVlMemQuery table;
        for (size_t i = 0; i < c.types.size(); ++i)
            table.AddField(QStringLiteral("F%1").arg(i), c.types[i], 10);
        table.CreateDataSet();
        EXPECT_EQ(table.LogChanges(), c.logs) << c.name;
        table.Append();
        table.Post();
        // With logging on, appending and posting one row records exactly one change; with it off,
        // ChangeCount stays 0.
        EXPECT_EQ(table.ChangeCount(), c.logs ? 1 : 0) << c.name;
    }
}

TEST(VlMemQuery, RemembersTheLastStateAndTheStateOfTheLastPostOrCancel)
{
    TVlMemQuery table;
    table.AddField(QStringLiteral("ID"), ftInteger);
    EXPECT_EQ(table.LastState(), dsInactive);
    EXPECT_EQ(table.LastEditState(), dsInactive);
    table.SetIndexFieldNames(QStringLiteral("ID"));
    table.CreateDataSet();
    EXPECT_EQ(table.LastState(), dsBrowse);
    table.Append();
    EXPECT_EQ(table.LastState(), dsInsert);
    // Post after Append leaves LastEditState at dsInsert; a later Edit then Cancel turns it into
    // dsEdit.
    table.FieldByName("ID").SetAsInteger(1);
    table.Post();
    EXPECT_EQ(table.LastEditState(), dsInsert);
    table.Edit();
    table.Cancel();
    EXPECT_EQ(table.LastEditState(), dsEdit);
    // Entering and leaving key-setting state changes neither remembered state.
    table.SetKey();
    EXPECT_EQ(table.LastState(), dsBrowse) << "key setting is not recorded";
    table.Cancel();
    EXPECT_EQ(table.LastEditState(), dsEdit) << "leaving key setting is no edit";
    table.Close();
    EXPECT_EQ(table.LastState(), dsInactive);
}

// Builds an active dataset whose Largeint Value column stores the cache's handles next to a string
// key.
std::unique_ptr<TClientDataSet> CacheTable()
{
    auto table = std::make_unique<TClientDataSet>();
    table->AddField(QStringLiteral("Key"), ftString, 10);
    table->AddField(QStringLiteral("Value"), ftLargeint);
    table->CreateDataSet();
    return table;
}

TEST(VlDataCache, ClearFreesEveryObjectAndZeroesItsHandle)
{
    TVlDataCache cache;
    cache.Clear(); // no dataset: nothing to do
    cache.SetDataSet(CacheTable());
    TDataSet& table = *cache.DataSet();
    std::vector<QPointer<QObject>> objects;
    for (int i = 0; i < 3; ++i) {
        objects.emplace_back(new QObject);
        table.Append();
        table.FieldByName("Key").SetAsString(QString::number(i));
        // Hold takes ownership of the object and returns the handle that is written into Value.
        // Handle 0 maps to no object, as the check below shows.
        table.FieldByName("Value").SetAsInteger(cache.Hold(std::unique_ptr<QObject>(objects.back().data())));
        table.Post();
    }
    table.First();
    EXPECT_EQ(cache.Object(table.FieldByName("Value").AsInteger()), objects[0].data());
    EXPECT_EQ(cache.Object(0), nullptr);
    std::vector<std::int64_t> zeroed;
    // AfterPost sees each row as Clear posts it, so three zeros mean every row was posted with its
    // handle set to 0.
    table.SetAfterPost([&](TDataSet& ds) { zeroed.push_back(ds.FieldByName("Value").AsInteger()); });
    cache.Clear();
    EXPECT_EQ(zeroed, (std::vector<std::int64_t>{0, 0, 0}));
    for (const auto& o : objects)
        EXPECT_TRUE(o.isNull());
    EXPECT_FALSE(table.Active());
}

TEST(VlDataCache, AFailedPostCancelsTheEditAndKeepsTheObject)
{
    TVlDataCache cache;
    cache.SetDataSet(CacheTable());
    TDataSet& table = *cache.DataSet();
    QPointer<QObject> object(new QObject);
    table.Append();
    table.FieldByName("Value").SetAsInteger(cache.Hold(std::unique_ptr<QObject>(object.data())));
    table.Post();
    // Raising in BeforePost makes every Post made by Clear fail.
    table.SetBeforePost([](TDataSet&) { DatabaseError(QStringLiteral("no")); });
    // Clear passes the error on after cancelling the edit. The dataset is back in browse state and
    // the object is still held.
    EXPECT_THROW(cache.Clear(), EDatabaseError);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_FALSE(object.isNull());
    table.SetBeforePost(nullptr);
}

TEST(VlDataCache, DestructionWhosePostFailsStillFreesTheObjects)
{
    QPointer<QObject> object(new QObject);
    {
        TVlDataCache cache;
        cache.SetDataSet(CacheTable());
        TDataSet& table = *cache.DataSet();
        table.Append();
        table.FieldByName("Value").SetAsInteger(cache.Hold(std::unique_ptr<QObject>(object.data())));
        table.Post();
        // The failing BeforePost stays in place when the cache is destroyed, yet destruction must
        // still free the held object.
        table.SetBeforePost([](TDataSet&) { DatabaseError(QStringLiteral("no")); });
    }
    EXPECT_TRUE(object.isNull());
}

TEST(VlDataCache, DestructionClearsAnOpenDataset)
{
    QPointer<QObject> object(new QObject);
    {
        TVlDataCache cache;
        cache.SetDataSet(CacheTable());
        // The dataset is still open when the cache leaves scope; its destructor clears it and
        // frees the object.
        cache.DataSet()->Append();
        cache.DataSet()->FieldByName("Value").SetAsInteger(cache.Hold(std::unique_ptr<QObject>(object.data())));
        cache.DataSet()->Post();
    }
    EXPECT_TRUE(object.isNull());
}

} // namespace
