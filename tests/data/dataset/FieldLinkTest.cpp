// What controls bound to fields need of the dataset layer: the field data
// link, moving a field, references that outlive their dataset or field, the
// sequenced flag and display formats.
#include "data/dataset/DataSource.h"
#include "tests/common/DataTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Gives "-" for a null field, so an expectation on a missing field prints a readable value instead
// of dereferencing null.
QString Name(const TField* field)
{
    return field ? field->FieldName() : QStringLiteral("-");
}

// Lists each field as NAME:Index in collection order, for example "CODIGO:0". One comparison then
// checks both the field's place in the list and the index the field reports about itself.
QStringList FieldOrder(const TDataSet& table)
{
    QStringList names;
    for (int i = 0; i < table.FieldCount(); ++i)
        names << table.Fields(i).FieldName() + QLatin1Char(':') + QString::number(table.Fields(i).Index());
    return names;
}

// The link gets its source and field name before the dataset has any data. The test expects
// Field() to resolve only while the dataset is open, to drop to null on Close, and to stay null
// for a name the dataset lacks. The lowercase "nombre" resolving to NOMBRE shows the name lookup
// ignores case.
TEST(FieldDataLink, FindsItsFieldWhileTheDatasetIsOpenOnly)
{
    TClientDataSet table;
    DefineArticles(table);
    TDataSource source;
    source.SetDataSet(&table);
    TFieldDataLink link;
    link.SetDataSource(&source);
    link.SetFieldName(QStringLiteral("nombre"));
    EXPECT_EQ(link.Field(), nullptr);
    // CreateDataSet opens the in-memory dataset, and that is what lets the link find NOMBRE.
    table.CreateDataSet();
    EXPECT_EQ(Name(link.Field()), QStringLiteral("NOMBRE"));
    table.Close();
    EXPECT_EQ(link.Field(), nullptr);
    table.Open();
    link.SetFieldName(QStringLiteral("NO_EXISTE"));
    EXPECT_EQ(link.Field(), nullptr);
}

// A field link bound to NOMBRE of five open articles.
class BoundToName : public testing::Test {
protected:
    // The dataset is opened with five articles before the source and link are wired, so the link
    // attaches to a dataset that is already open.
    void SetUp() override
    {
        OpenArticles(table, 5);
        source.SetDataSet(&table);
        link.SetDataSource(&source);
        link.SetFieldName(QStringLiteral("NOMBRE"));
    }

    TClientDataSet table;
    TDataSource source;
    TFieldDataLink link;
};

// Checks that the link's data-change callback fires for record-wide events and for its own field,
// but not when IMPORTE changes.
TEST_F(BoundToName, TellsChangesOfItsFieldAndOfTheRecordButNotOfOtherFields)
{
    int changes = 0;
    link.SetOnDataChange([&] { ++changes; });
    table.Edit();
    EXPECT_EQ(changes, 1) << "the record went into editing";
    // Reset after the edit notification, so the next counts concern field changes only.
    changes = 0;
    table.FieldByName(QStringLiteral("IMPORTE")).SetAsFloat(3);
    EXPECT_EQ(changes, 0) << "another field changed";
    table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("x"));
    EXPECT_EQ(changes, 1);
    table.Cancel();
    // The count is compared relatively because Cancel may notify too; only an increase on Next is
    // required.
    const int beforeScroll = changes;
    table.Next();
    EXPECT_GT(changes, beforeScroll) << "a new record is shown";
}

// The flow runs in this order. Edit puts the dataset into editing, and SetModified marks the
// control text as pending. Post then calls the update-data callback, which copies controlText into
// the field before the record is stored, and afterwards Modified reads false.
TEST_F(BoundToName, HandsPendingTextToTheFieldWhenTheRecordIsPosted)
{
    QString controlText;
    // The lambda captures controlText by reference, so the text present at posting time is what
    // reaches the field.
    link.SetOnUpdateData([&] { link.Field()->SetText(controlText); });
    ASSERT_TRUE(link.Edit());
    controlText = QStringLiteral("Nuevo");
    link.SetModified();
    table.Post();
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Nuevo"));
    EXPECT_FALSE(link.Modified());

    // Without the modified mark nothing is handed over.
    link.Edit();
    controlText = QStringLiteral("Ignorado");
    table.Post();
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Nuevo"));
}

// A read-only field makes CanModify false, and Edit refuses, leaving the dataset in browse state.
// Clearing the flag lets the next Edit succeed, so the flag is consulted on each call.
TEST_F(BoundToName, DoesNotEditAFieldThatCannotBeModified)
{
    table.FieldByName(QStringLiteral("NOMBRE")).SetReadOnly(true);
    EXPECT_FALSE(link.CanModify());
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(table.State(), dsBrowse);
    table.FieldByName(QStringLiteral("NOMBRE")).SetReadOnly(false);
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(table.State(), dsEdit);
}

// Each case moves one field of a fresh articles table, whose order is CODIGO, NOMBRE, IMPORTE,
// ALTA at 0..3, and expects the others to shift and renumber. Out-of-range targets are clamped: 99
// puts NOMBRE last and -5 puts IMPORTE first. Moving IMPORTE to 2, its own place, leaves the order
// as defined.
TEST(MoveField, MovesForwardAndBackAndRenumbers)
{
    const struct {
        const char* field;
        int to;
        QStringList order;
    } cases[] = {
        {"CODIGO", 2, {"NOMBRE:0", "IMPORTE:1", "CODIGO:2", "ALTA:3"}},
        {"ALTA", 0, {"ALTA:0", "CODIGO:1", "NOMBRE:2", "IMPORTE:3"}},
        {"NOMBRE", 99, {"CODIGO:0", "IMPORTE:1", "ALTA:2", "NOMBRE:3"}},
        {"IMPORTE", -5, {"IMPORTE:0", "CODIGO:1", "NOMBRE:2", "ALTA:3"}},
        {"IMPORTE", 2, {"CODIGO:0", "NOMBRE:1", "IMPORTE:2", "ALTA:3"}},
    };
    for (const auto& c : cases) {
        // A new table per case, so every move starts from the defined order.
        TClientDataSet table;
        DefineArticles(table);
        table.FieldByName(QString::fromLatin1(c.field)).SetIndex(c.to);
        EXPECT_EQ(FieldOrder(table), c.order) << c.field << " to " << c.to;
    }
}

TEST(MoveField, KeepsEveryFieldReadingItsOwnValueWhileOpen)
{
    TClientDataSet table;
    DefineArticles(table);
    table.AddField(QStringLiteral("DOBLE"), ftFloat, 0, fkCalculated);
    table.SetOnCalcFields(
        [](TDataSet& ds) { ds.FieldByName(QStringLiteral("DOBLE")).SetAsFloat(ds.FieldByName(QStringLiteral("IMPORTE")).AsFloat() * 2); });
    table.CreateDataSet();
    FillArticles(table, 50);
    table.First();
    TDataSource source;
    source.SetDataSet(&table);
    TDataLink window;
    window.SetDataSource(&source);
    // With ten buffers and MoveBy(3) from the first record, the current record is code 4. It was
    // read before the moves, so the buffers hold rows laid out in the old field order.
    window.SetBufferCount(10);
    table.MoveBy(3);
    int layoutChanges = 0;
    // The handler is installed after the buffers are filled, so only the two moves below are
    // counted, each expected to raise one data change.
    source.SetOnDataChange([&](TDataSource&, const TField*) { ++layoutChanges; });

    table.FieldByName(QStringLiteral("IMPORTE")).SetIndex(0);
    table.FieldByName(QStringLiteral("DOBLE")).SetIndex(1);
    EXPECT_EQ(layoutChanges, 2);
    const auto check = [&](int code) {
        EXPECT_EQ(table.FieldByName(QStringLiteral("CODIGO")).AsInteger(), code);
        EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Art%1").arg(code));
        EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("IMPORTE")).AsFloat(), code * 1.5);
        EXPECT_DOUBLE_EQ(table.FieldByName(QStringLiteral("DOBLE")).AsFloat(), code * 3.0);
    };
    check(4); // the window already read
    // Activating a slot reads the buffered record in it. Slot 0 holds code 1, so IMPORTE there is
    // 1.5, and slot k gives (k+1)*1.5.
    for (int slot = 0; slot < window.RecordCount(); ++slot) {
        window.SetActiveRecord(slot);
        EXPECT_EQ(table.FieldByName(QStringLiteral("IMPORTE")).AsFloat(), (slot + 1) * 1.5);
    }
    // Returns to slot 3, the record that was current (code 4), before scrolling on by 30 to code
    // 34.
    window.SetActiveRecord(3);
    table.MoveBy(30);
    check(34); // read again after the move
    table.Edit();
    table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Movido"));
    table.Post();
    // NOMBRE's index shifted when IMPORTE and DOBLE were moved ahead of it. After a re-read, the
    // posted name is still found through NOMBRE, and CODIGO still belongs to the same record.
    table.Refresh();
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Movido"));
    EXPECT_EQ(table.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 34);
}

// An index on NOMBRE must keep searching by name after NOMBRE moves, so FindKey with "Art7" lands
// on code 7.
TEST(MoveField, KeepsKeySearchesOnTheRightFields)
{
    TClientDataSet table;
    OpenArticles(table, 20);
    table.SetIndexFieldNames(QStringLiteral("NOMBRE"));
    table.FieldByName(QStringLiteral("NOMBRE")).SetIndex(3);
    ASSERT_TRUE(table.FindKey({TVariant(QStringLiteral("Art7"))}));
    EXPECT_EQ(table.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 7);
    // SetKey switches to the key buffer, so the next assignment writes a search value rather than
    // the record. Moving NOMBRE in the middle of this must carry the value along, as EditKey reads
    // back "Art12".
    table.SetKey();
    table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Art12"));
    table.FieldByName(QStringLiteral("NOMBRE")).SetIndex(0); // the key buffer follows
    table.EditKey();
    EXPECT_EQ(table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("Art12"));
    ASSERT_TRUE(table.GotoKey());
    EXPECT_EQ(table.FieldByName(QStringLiteral("CODIGO")).AsInteger(), 12);
}

// SetIndex during an edit posts it first: the state returns to browse, and "Antes" is stored, now
// read at position 0.
TEST(MoveField, PostsAPendingEditFirst)
{
    TClientDataSet table;
    OpenArticles(table, 3);
    table.Edit();
    table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Antes"));
    table.FieldByName(QStringLiteral("NOMBRE")).SetIndex(0);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(table.Fields(0).AsString(), QStringLiteral("Antes"));
}

// An empty TLifeRef reads null. After Set it returns the table and converts to true. Once the
// unique_ptr destroys the table at the end of the block, it reads null and false without being
// reset.
TEST(LifeRef, ADatasetReferenceReadsNullOnceTheDatasetIsDestroyed)
{
    TLifeRef<TDataSet> ref;
    EXPECT_EQ(ref.Get(), nullptr);
    {
        auto table = std::make_unique<TClientDataSet>();
        ref.Set(table.get());
        EXPECT_EQ(ref.Get(), table.get());
        EXPECT_TRUE(ref);
    }
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_FALSE(ref);
}

TEST(LifeRef, AReferenceToADefaultFieldReadsNullOnceTheDatasetCloses)
{
    // Fields taken from the provider are created on Open as default fields. The reference to A
    // dies with them on Close, and the A made by the next Open is a different object.
    TRowsProvider provider({{QStringLiteral("A"), ftInteger, 0, false}}, {{TVariant(1)}, {TVariant(2)}});
    TClientDataSet table;
    table.SetProvider(&provider);
    table.Open();
    TLifeRef<TField> field = &table.FieldByName(QStringLiteral("A"));
    TLifeRef<TField> persistent;
    EXPECT_EQ(field->AsInteger(), 1);
    table.Close();
    EXPECT_EQ(field.Get(), nullptr) << "default fields are freed on closing";
    table.Open();
    EXPECT_EQ(field.Get(), nullptr) << "a new field is not the old one";

    // Fields declared by DefineArticles before CreateDataSet survive Close; only ClearFields frees
    // them, which nulls the reference.
    TClientDataSet memory;
    DefineArticles(memory);
    persistent = &memory.FieldByName(QStringLiteral("NOMBRE"));
    memory.CreateDataSet();
    memory.Close();
    EXPECT_EQ(Name(persistent.Get()), QStringLiteral("NOMBRE")) << "persistent fields outlive closing";
    memory.ClearFields();
    EXPECT_EQ(persistent.Get(), nullptr);
}

// With four records, Last gives RecNo 4, so record numbers start at 1.
TEST(IsSequenced, TheClientDatasetNumbersItsRecords)
{
    TClientDataSet table;
    OpenArticles(table, 4);
    EXPECT_TRUE(table.IsSequenced());
    table.Last();
    EXPECT_EQ(table.RecNo(), 4);
}

// Cases cover three behaviours. "#" shows nothing for zero. "#,##0.00" groups thousands with a dot
// and shows two decimals after a comma. An empty format falls back to the default text, "2,5". In
// each case Text stays equal to AsString.
TEST(DisplayFormat, FormatsNumbersForShowingOnly)
{
    const struct {
        const char* format;
        double value;
        const char* display;
    } cases[] = {
        {"#", 0, ""},
        {"#", 12, "12"},
        {"#,##0.00", 1234.5, "1.234,50"},
        {"", 2.5, "2,5"},
    };
    for (const auto& c : cases) {
        TClientDataSet table;
        table.AddField(QStringLiteral("N"), ftFloat);
        table.CreateDataSet();
        // The value is posted before the format is set, so the format applies to an already stored
        // value.
        table.Append();
        table.Fields(0).SetAsFloat(c.value);
        table.Post();
        table.Fields(0).SetDisplayFormat(QString::fromLatin1(c.format));
        EXPECT_EQ(table.Fields(0).DisplayText(), QString::fromUtf8(c.display)) << c.format;
        EXPECT_EQ(table.Fields(0).Text(), table.Fields(0).AsString()) << "editing text is not formatted";
    }
}

} // namespace
