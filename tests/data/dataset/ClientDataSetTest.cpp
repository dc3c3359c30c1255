/*
 * Checks the in-memory client dataset through its public calls: the change log and undo, delta
 * building, indexes, key searches, ranges, filter expressions and LIKE matching, locate and
 * lookup, packet fetching from a provider, apply and reconcile, and master-detail links. Most
 * tests use the Table fixture, which holds five article records and renames through a full
 * Edit/Post cycle. Provider tests build their own dataset over a TRowsProvider that counts the
 * rows it hands out and can be told which deltas to refuse. Each test gets a fresh fixture, so no
 * test depends on another.
 */
#include "data/dataset/DatabaseError.h"
#include "tests/common/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The assertions below rely on the five records holding CODIGO 1..5 and NOMBRE Art1..Art5 in
// insertion order, with IMPORTE rising with CODIGO (3.0 for record 2, 7.5 for record 5).
class Table : public testing::Test {
protected:
    void SetUp() override { OpenArticles(table, 5); }
    TField& Field(const char* name) { return table.FieldByName(QString::fromLatin1(name)); }
    // Each call is one complete modification of the record under the cursor, so the dataset must
    // be in browse state when it is called.
    void Rename(const char* name)
    {
        table.Edit();
        Field("NOMBRE").SetAsString(QString::fromLatin1(name));
        table.Post();
    }
    TClientDataSet table;
};

using TCodes = std::vector<int>;

TEST_F(Table, ChangeLogRecordsEveryChangeAndUndoesThemInReverse)
{
    // The cursor is on record 2, and the rename changes it. Last then moves to record 5, which is
    // deleted, and code 6 is appended, giving three logged changes.
    table.MoveBy(1);
    Rename("Dos");
    EXPECT_EQ(table.UpdateStatus(), usModified);
    table.Last();
    table.Delete();
    table.Append();
    Field("CODIGO").SetAsInteger(6);
    table.Post();
    EXPECT_EQ(table.UpdateStatus(), usInserted);
    EXPECT_EQ(table.ChangeCount(), 3);
    EXPECT_EQ(Codes(table), (TCodes{1, 2, 3, 4, 6}));

    // Undo runs newest first: the insert of 6 is removed first, then the delete of 5 is reversed,
    // and last the rename of 2.
    EXPECT_TRUE(table.UndoLastChange(true));
    EXPECT_EQ(Codes(table), (TCodes{1, 2, 3, 4}));
    EXPECT_TRUE(table.UndoLastChange(true));
    // Passing true moves the cursor to the record the undo brought back, which here is record 5.
    EXPECT_EQ(Field("CODIGO").AsInteger(), 5) << "follows the restored record";
    EXPECT_EQ(Codes(table), (TCodes{1, 2, 3, 4, 5}));
    // No test here says where the cursor ends after an undo with false, so the test locates record
    // 2 itself before checking that the original name is back.
    EXPECT_TRUE(table.UndoLastChange(false));
    table.Locate("CODIGO", {2}, 0);
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Art2"));
    EXPECT_EQ(table.UpdateStatus(), usUnmodified);
    // Once the log is empty there is nothing to undo, and the call reports false.
    EXPECT_FALSE(table.UndoLastChange(false));
}

// Record 1 is renamed twice and record 2 once. Reverting while on record 1 removes both of its
// renames and keeps record 2's change.
TEST_F(Table, RevertRecordUndoesOnlyTheCurrentRecord)
{
    Rename("Uno");
    Rename("Uno bis");
    table.Next();
    Rename("Dos");
    table.First();
    table.RevertRecord();
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Art1"));
    EXPECT_EQ(table.ChangeCount(), 1);
    table.Next();
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Dos"));
}

// MergeChangeLog makes the pending rename part of the base data. The later CancelUpdates therefore
// goes back to "Aceptado", not to Art1, and it drops the rename, the delete and the blank append
// in one step.
TEST_F(Table, MergeAcceptsAndCancelUpdatesDropsPendingChanges)
{
    Rename("Aceptado");
    table.MergeChangeLog();
    EXPECT_EQ(table.ChangeCount(), 0);
    EXPECT_EQ(table.UpdateStatus(), usUnmodified);
    Rename("Descartado");
    table.Next();
    table.Delete();
    table.Append();
    table.Post();
    table.CancelUpdates();
    EXPECT_EQ(table.ChangeCount(), 0);
    EXPECT_EQ(Codes(table), (TCodes{1, 2, 3, 4, 5}));
    table.First();
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Aceptado"));
}

// The expected order is modified record 1, deleted record 2, inserted 9. Value index 0 is CODIGO
// and index 1 is NOMBRE.
TEST_F(Table, DeltaHoldsOneEntryPerChangedRecordWithUnchangedFieldsUnassigned)
{
    Rename("Primero");
    Rename("Primero otra vez");
    table.Next();
    table.Delete();
    table.Append();
    Field("CODIGO").SetAsInteger(9);
    table.Post();
    table.Append();
    table.Post();
    table.Delete(); // inserted and deleted: nothing to write
    // Both renames of record 1 collapse into one entry: the old values are the originals, the new
    // values are the last ones written, and CODIGO, which was never touched, stays unassigned.
    const auto delta = table.Delta();
    ASSERT_EQ(delta.size(), 3u);
    EXPECT_EQ(delta[0].Kind, usModified);
    EXPECT_EQ(delta[0].OldValues[1].ToString(), QStringLiteral("Art1"));
    EXPECT_EQ(delta[0].NewValues[1].ToString(), QStringLiteral("Primero otra vez"));
    EXPECT_TRUE(delta[0].NewValues[0].IsUnassigned());
    EXPECT_TRUE(delta[0].CurValues.empty());
    EXPECT_EQ(delta[1].Kind, usDeleted);
    EXPECT_EQ(delta[1].OldValues[0].ToInt(), 2);
    EXPECT_TRUE(delta[1].NewValues.empty());
    EXPECT_EQ(delta[2].Kind, usInserted);
    EXPECT_EQ(delta[2].NewValues[0].ToInt(), 9);
    // The insert never set NOMBRE, so its new value is null, not unassigned, and an insert has no
    // old values to carry.
    EXPECT_TRUE(delta[2].NewValues[1].IsNull());
    EXPECT_TRUE(delta[2].OldValues[0].IsNull());
}

TEST_F(Table, WithoutLogChangesNothingIsLogged)
{
    // With logging off, the rename and the delete change the data directly and leave no trace in
    // ChangeCount or Delta.
    table.SetLogChanges(false);
    Rename("Sin registro");
    table.Delete();
    EXPECT_EQ(table.ChangeCount(), 0);
    EXPECT_TRUE(table.Delta().empty());
}

// The appended record 6 has a null NOMBRE and a null IMPORTE, and both indexes sort nulls before
// every value.
TEST_F(Table, IndexesOrderRecordsNullsFirstAndFollowPosts)
{
    table.Append();
    Field("CODIGO").SetAsInteger(6);
    table.Post(); // NOMBRE null
    table.SetIndexFieldNames(QStringLiteral("NOMBRE"));
    EXPECT_EQ(Field("CODIGO").AsInteger(), 6) << "the cursor stays on its record";
    EXPECT_EQ(Codes(table), (TCodes{6, 1, 2, 3, 4, 5}));
    table.Locate("CODIGO", {3}, 0);
    // "AAA" sorts after the null record and before Art1, so record 3 moves to position 2 as soon
    // as it is posted.
    Rename("AAA");
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(Codes(table), (TCodes{6, 3, 1, 2, 4, 5}));
    // IMPORTE decides the order before CODIGO. Record 6 comes first because its IMPORTE is null,
    // and the rest keep their code order because IMPORTE rises with CODIGO.
    table.SetIndexFieldNames(QStringLiteral("IMPORTE;CODIGO"));
    EXPECT_EQ(Codes(table), (TCodes{6, 1, 2, 3, 4, 5}));
    // An empty index name brings back insertion order.
    table.SetIndexFieldNames(QString());
    EXPECT_EQ(Codes(table), (TCodes{1, 2, 3, 4, 5, 6}));
}

TEST_F(Table, KeySearchFindsExactAndNearestRecords)
{
    // A key search needs an index, so SetKey raises while no index fields are set.
    EXPECT_THROW(table.SetKey(), EDatabaseError);
    table.SetIndexFieldNames(QStringLiteral("CODIGO"));
    EXPECT_TRUE(table.FindKey({4}));
    EXPECT_EQ(Field("CODIGO").AsInteger(), 4);
    EXPECT_FALSE(table.FindKey({7}));
    EXPECT_EQ(Field("CODIGO").AsInteger(), 4) << "a failed search does not move";
    table.Locate("CODIGO", {2}, 0);
    // This edit is posted while the CODIGO index is active, and the nearest searches that follow
    // still find records by code.
    Rename("x");
    const struct {
        TVariant key;
        int code;
    } nearest[] = {{TVariant(0), 1}, {TVariant(3), 3}, {TVariant(QStringLiteral("3")), 3}, {TVariant(99), 5}};
    for (const auto& c : nearest) {
        table.FindNearest({c.key});
        EXPECT_EQ(Field("CODIGO").AsInteger(), c.code) << c.key.ToString().toStdString();
    }
    // SetKey puts the dataset into dsSetKey, so the field write below fills the search key and not
    // the record. GotoKey then searches and returns to browse.
    table.SetKey();
    Field("CODIGO").SetAsInteger(3);
    EXPECT_EQ(table.State(), dsSetKey);
    EXPECT_TRUE(table.GotoKey());
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Field("CODIGO").AsInteger(), 3);
}

TEST_F(Table, KeysUseOnlyTheLeadingAssignedIndexFields)
{
    table.Append();
    Field("CODIGO").SetAsInteger(3);
    Field("NOMBRE").SetAsString("Bis");
    table.Post();
    // The second record with code 3 is named "Bis", and it sorts after "Art3" under the two-field
    // index.
    table.SetIndexFieldNames(QStringLiteral("CODIGO;NOMBRE"));
    // A key with one value compares only CODIGO, so the first record with code 3 in index order,
    // Art3, is found.
    EXPECT_TRUE(table.FindKey({3}));
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Art3"));
    EXPECT_TRUE(table.FindKey({3, QStringLiteral("Bis")}));
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Bis"));
    // A key with more values than the index has fields is rejected.
    EXPECT_THROW(table.FindKey({1, 2, 3}), EDatabaseError);
}

TEST_F(Table, RangesNarrowTheRecordsOnTheIndex)
{
    table.SetIndexFieldNames(QStringLiteral("CODIGO"));
    // Both range ends are inclusive: 2..4 keeps codes 2, 3 and 4, and RecordCount counts only
    // records inside the range.
    table.SetRange({2}, {4});
    EXPECT_EQ(Codes(table), (TCodes{2, 3, 4}));
    EXPECT_EQ(table.RecordCount(), 3);
    table.First();
    // The rename keeps record 2 inside the range. The code change to 10 then moves it out.
    Rename("sigue dentro");
    table.Edit();
    Field("CODIGO").SetAsInteger(10);
    table.Post();
    EXPECT_EQ(Codes(table), (TCodes{3, 4})) << "a record edited out of the range leaves it";
    table.Append();
    Field("CODIGO").SetAsInteger(3);
    table.Post();
    EXPECT_EQ(Codes(table), (TCodes{3, 3, 4}));
    // EditRangeEnd opens only the upper bound for editing. The lower bound stays 2, which is why
    // code 1 is still hidden after ApplyRange.
    table.EditRangeEnd();
    Field("CODIGO").SetAsInteger(100);
    table.ApplyRange();
    EXPECT_EQ(Codes(table), (TCodes{3, 3, 4, 5, 10}));
    table.CancelRange();
    EXPECT_EQ(Codes(table), (TCodes{1, 3, 3, 4, 5, 10}));
    table.SetIndexFieldNames(QString());
    // ApplyRange raises once the index is gone.
    EXPECT_THROW(table.ApplyRange(), EDatabaseError);
}

TEST_F(Table, FilterExpressionsKeepTheMatchingRecords)
{
    // Record 2's NOMBRE is made null, and record 4 gets an ALTA date and a name with a quote, so
    // the cases below can test nulls, dates and escaping.
    table.Locate("CODIGO", {2}, 0);
    table.Edit();
    Field("NOMBRE").Clear();
    table.Post();
    table.Locate("CODIGO", {4}, 0);
    table.Edit();
    Field("ALTA").SetAsString("15/06/2020");
    Field("NOMBRE").SetAsString("o'Brien");
    table.Post();
    // A null NOMBRE (record 2) never satisfies a text comparison, and even "not (NOMBRE = 'Art1')"
    // leaves it out. "= null" and "<> null" behave as "is null" and "is not null". In the ALTA
    // case "and" binds tighter than "or": record 4 passes through the date and record 1 through
    // the null test with code 1.
    const struct {
        const char* filter;
        TCodes codes;
    } cases[] = {
        {"CODIGO = 3", {3}},
        {"CODIGO <> 3", {1, 2, 4, 5}},
        {"CODIGO >= 4 or CODIGO < 2", {1, 4, 5}},
        {"IMPORTE > 2 and IMPORTE <= 6", {2, 3, 4}},
        {"not (CODIGO > 1)", {1}},
        {"NOMBRE is null", {2}},
        {"NOMBRE IS NOT NULL and CODIGO < 3", {1}},
        {"NOMBRE = null", {2}},
        {"NOMBRE <> NULL", {1, 3, 4, 5}},
        {"NOMBRE <> 'Art1'", {3, 4, 5}},
        {"NOMBRE like 'Art%'", {1, 3, 5}},
        {"NOMBRE like 'A_t3'", {3}},
        {"NOMBRE not like '%t%'", {4}},
        {"upper(NOMBRE) = 'ART5'", {5}},
        {"UPPER(NOMBRE) LIKE '%BRIEN'", {4}},
        {"NOMBRE = 'o''Brien'", {4}},
        {"NOMBRE + '-' + NOMBRE = 'Art3-Art3'", {3}},
        {"[NOMBRE] = 'Art5'", {5}},
        {"ALTA = '15/06/2020'", {4}},
        {"ALTA > '01/01/2020' or ALTA is null and CODIGO = 1", {1, 4}},
        {"IMPORTE = 7.5", {5}},
        {"not (NOMBRE = 'Art1')", {3, 4, 5}},
        {"NOMBRE = 'Art1' or CODIGO = 2", {1, 2}},
    };
    // Filtered is switched off after each case, so every case starts from the full table.
    for (const auto& c : cases) {
        table.SetFilter(QString::fromUtf8(c.filter));
        table.SetFiltered(true);
        EXPECT_EQ(Codes(table), c.codes) << c.filter;
        table.SetFiltered(false);
    }
}

TEST_F(Table, FilterOptionsAndBadFiltersAreReported)
{
    // Filters compare text with case by default, so 'art2' matches nothing until foCaseInsensitive
    // is set. Setting that option reapplies the active filter at once.
    table.SetFilter(QStringLiteral("NOMBRE = 'art2'"));
    table.SetFiltered(true);
    EXPECT_TRUE(table.IsEmpty());
    table.SetFilterOptions(foCaseInsensitive);
    EXPECT_EQ(Codes(table), (TCodes{2}));
    const char* bad[] = {"CODIGO =", "NOEXISTE = 1", "CODIGO = 'abc", "(CODIGO = 1", "CODIGO = 1 CODIGO", "CODIGO # 2", "NOMBRE is 3"};
    // Each bad text is rejected when SetFilter is called, before it is ever applied to a record.
    for (const char* filter : bad)
        EXPECT_THROW(table.SetFilter(QString::fromLatin1(filter)), EDatabaseError) << filter;
    EXPECT_EQ(table.Filter(), QStringLiteral("NOMBRE = 'art2'")) << "a rejected filter leaves the previous one";
    EXPECT_EQ(Codes(table), (TCodes{2}));
}

// Plain texts are matched without a regular expression; texts with
// surrogate pairs, where "_" takes the whole pair, and case-insensitive
// filters keep the regular expression. Both must give the same answers.
TEST(Like, WildcardsMatchTheSameWithAndWithoutSurrogates)
{
    // Index 3 holds an empty text and the last entry is null, so its row gets no TEXTO value.
    const char* texts[] = {"abc", "aXbYbZc", "aab", "", "a\nb", "x\U0001F600y", "ABC", "a.c", "Name 17", "\U0001F600", nullptr};
    TClientDataSet table;
    table.AddField(QStringLiteral("CODIGO"), ftInteger);
    table.AddField(QStringLiteral("TEXTO"), ftString, 20);
    table.CreateDataSet();
    for (int i = 0; i < int(std::size(texts)); ++i) {
        table.Append();
        table.FieldByName("CODIGO").SetAsInteger(i);
        if (texts[i])
            table.FieldByName("TEXTO").SetAsString(QString::fromUtf8(texts[i]));
        table.Post();
    }
    // Every row except the null one. "%" matches the empty text but never the null.
    const TCodes all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const struct {
        const char* pattern;
        TCodes sensitive, insensitive;
    } cases[] = {
        {"%7", {8}, {8}},
        {"a_c", {0, 7}, {0, 6, 7}},
        {"a%b%c", {0, 1}, {0, 1, 6}},
        {"%ab", {2}, {2}},
        {"%", all, all},
        {"", {3}, {3}},
        {"a%b", {2, 4}, {2, 4}},
        {"x_y", {5}, {5}},
        {"_", {9}, {9}},
        {"__", {}, {}},
        {"a.c", {7}, {7}},
        {"ABC", {6}, {0, 6}},
        {"%\U0001F600%", {5, 9}, {5, 9}},
        {"x\U0001F600_", {5}, {5}},
        {"_\U0001F600y", {5}, {5}},
    };
    for (const auto& c : cases) {
        const QString filter = QStringLiteral("TEXTO like '%1'").arg(QString::fromUtf8(c.pattern));
        // Options are cleared before the filter is set, so the case-sensitive pass never inherits
        // the previous case's case-insensitive setting.
        table.SetFilterOptions(0);
        table.SetFilter(filter);
        table.SetFiltered(true);
        EXPECT_EQ(Codes(table), c.sensitive) << c.pattern;
        table.SetFilterOptions(foCaseInsensitive);
        EXPECT_EQ(Codes(table), c.insensitive) << c.pattern << " (case-insensitive)";
        table.SetFiltered(false);
    }
}

// The right side of AND and OR is skipped once the left side decides only
// where it cannot raise: a text read as a condition still raises.
TEST_F(Table, ARightSideThatRaisesIsStillEvaluated)
{
    // "not NOMBRE" reads a text as a condition. It raises even when the left side alone decides:
    // with "CODIGO = 99 and ..." the left side is false for every record, and with "CODIGO > 0 or
    // ..." it is true for every record.
    for (const char* filter : {"CODIGO = 99 and not NOMBRE", "CODIGO > 0 or not NOMBRE"})
        EXPECT_THROW({
            table.SetFilter(QString::fromLatin1(filter));
            table.SetFiltered(true);
        }, EConvertError) << filter;
    // The throw may come after filtering has been switched on, so it is switched off before the
    // cases that must succeed.
    table.SetFiltered(false);
    for (const char* filter : {"CODIGO = 99 and NOMBRE like '%1'", "CODIGO > 0 or IMPORTE > 2"}) {
        table.SetFilter(QString::fromLatin1(filter));
        table.SetFiltered(true);
        // Character 7 is '=' only in "CODIGO = 99 ...", which keeps nothing. The "or" filter keeps
        // every record.
        EXPECT_EQ(Codes(table), (filter[7] == '=' ? TCodes{} : TCodes{1, 2, 3, 4, 5})) << filter;
        table.SetFiltered(false);
    }
}

TEST_F(Table, FilterRecordEventAndFilteredEdits)
{
    // The event keeps odd codes. Records posted later are checked again, so changing 1 to 8 hides
    // it and appending 7 shows it.
    table.SetOnFilterRecord([](TDataSet& ds, bool& accept) { accept = ds.FieldByName("CODIGO").AsInteger() % 2 == 1; });
    table.SetFiltered(true);
    EXPECT_EQ(Codes(table), (TCodes{1, 3, 5}));
    table.First();
    table.Edit();
    Field("CODIGO").SetAsInteger(8);
    table.Post();
    EXPECT_EQ(Codes(table), (TCodes{3, 5}));
    table.Append();
    Field("CODIGO").SetAsInteger(7);
    table.Post();
    EXPECT_EQ(Codes(table), (TCodes{3, 5, 7}));
}

TEST_F(Table, LocateAndLookupWithOptions)
{
    table.Last();
    const struct {
        const char* fields;
        std::vector<TVariant> values;
        TLocateOptions options;
        int code; // 0: not found
    } cases[] = {
        {"CODIGO", {3}, 0, 3},
        {"NOMBRE", {QStringLiteral("art4")}, 0, 0},
        {"NOMBRE", {QStringLiteral("art4")}, loCaseInsensitive, 4},
        {"NOMBRE", {QStringLiteral("Art")}, 0, 0},
        {"NOMBRE", {QStringLiteral("Art")}, loPartialKey, 1},
        {"NOMBRE;IMPORTE", {QStringLiteral("Art2"), 3.0}, 0, 2},
        {"NOMBRE;IMPORTE", {QStringLiteral("Art2"), 4.0}, 0, 0},
        {"CODIGO", {QStringLiteral("5")}, 0, 5},
    };
    for (const auto& c : cases) {
        table.First();
        // Each search starts from record 1, and a failed search leaves the cursor there, which is
        // why 1 is expected when the code is 0.
        EXPECT_EQ(table.Locate(QString::fromLatin1(c.fields), c.values, c.options), c.code != 0) << c.fields;
        EXPECT_EQ(Field("CODIGO").AsInteger(), c.code != 0 ? c.code : 1) << c.fields;
    }
    // Two field names with one value raise an error.
    EXPECT_THROW(table.Locate("CODIGO;NOMBRE", {1}, 0), EDatabaseError);
    table.First();
    // Lookup returns the result field without moving the cursor, and returns null when no record
    // matches.
    EXPECT_EQ(table.Lookup("CODIGO", {4}, "NOMBRE").ToString(), QStringLiteral("Art4"));
    EXPECT_TRUE(table.Lookup("CODIGO", {40}, "NOMBRE").IsNull());
    EXPECT_EQ(table.RecNo(), 1) << "lookup does not move";
    // Locate gives the same answers while an index on the searched field is active.
    table.SetIndexFieldNames(QStringLiteral("CODIGO"));
    EXPECT_TRUE(table.Locate("CODIGO", {5}, 0));
    EXPECT_FALSE(table.Locate("CODIGO", {6}, 0));
}

// Builds count rows numbered from 1, each with ID i and TEXTO "Fila i".
std::vector<std::vector<TVariant>> Rows(int count)
{
    std::vector<std::vector<TVariant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({i, QStringLiteral("Fila %1").arg(i)});
    return rows;
}

// The last member is the required flag, as NeedsFieldDefinitions shows by reading it back through
// Required.
const std::vector<TFieldDef> kRowDefs = {{QStringLiteral("ID"), ftInteger, 0, false}, {QStringLiteral("TEXTO"), ftString, 30, false}};

TEST(Provider, RecordsAreFetchedInPacketsWhenNavigationNeedsThem)
{
    TRowsProvider provider(kRowDefs, Rows(95));
    TClientDataSet table;
    table.SetProvider(&provider);
    table.SetPacketRecords(10);
    // With packets of 10, Open reads one packet. Moving to record 16 needs a second packet, and
    // Last reads the rest.
    table.Open();
    EXPECT_EQ(provider.Fetched(), 10);
    EXPECT_EQ(table.FieldCount(), 2);
    table.MoveBy(15);
    EXPECT_EQ(provider.Fetched(), 20);
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 16);
    // GetNextPacket returns the number of rows it added.
    EXPECT_EQ(table.GetNextPacket(), 10);
    table.Last();
    EXPECT_EQ(provider.Fetched(), 95);
    EXPECT_EQ(table.RecordCount(), 95);
    table.Close();
    // Fields built from the provider's definitions are dropped on Close and rebuilt on the next
    // Open.
    EXPECT_EQ(table.FieldCount(), 0) << "default fields go with the data";
    // -1 reads every row in one go when the dataset opens.
    table.SetPacketRecords(-1);
    table.Open();
    EXPECT_EQ(provider.Fetched(), 95);
}

TEST(Provider, AFilterThatKeepsNothingLeavesAnEmptyDataset)
{
    TRowsProvider provider(kRowDefs, Rows(25));
    TClientDataSet table;
    table.SetProvider(&provider);
    table.SetPacketRecords(10);
    // No row passes the filter, so Open keeps fetching until the provider runs out (all 25 rows),
    // looking for a visible record.
    table.SetFilter(QStringLiteral("ID > 100"));
    table.SetFiltered(true);
    table.Open();
    EXPECT_EQ(provider.Fetched(), 25);
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof() && table.Eof());
    EXPECT_EQ(table.RecNo(), 0);
    EXPECT_TRUE(table.FieldByName("ID").IsNull());
}

TEST(Provider, AnIndexOrLocateFetchesEverything)
{
    TRowsProvider provider(kRowDefs, Rows(50));
    TClientDataSet table;
    table.SetProvider(&provider);
    table.SetPacketRecords(5);
    table.Open();
    // Locate and an index both need every row, so each reads the whole provider even though
    // packets hold 5 rows.
    EXPECT_TRUE(table.Locate("ID", {42}, 0));
    EXPECT_EQ(provider.Fetched(), 50);
    table.Close();
    table.SetIndexFieldNames(QStringLiteral("TEXTO"));
    table.Open();
    EXPECT_EQ(provider.Fetched(), 50);
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 1);
    table.Next();
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 10) << "\"Fila 10\" sorts after \"Fila 1\"";
}

TEST(Provider, ApplyUpdatesWritesChangesAndReconcilesFailures)
{
    TRowsProvider provider(kRowDefs, Rows(4));
    TClientDataSet table;
    table.SetProvider(&provider);
    table.Open();
    auto rename = [&](int id, const char* text) {
        table.Locate("ID", {id}, 0);
        table.Edit();
        table.FieldByName("TEXTO").SetAsString(QString::fromLatin1(text));
        table.Post();
    };
    rename(1, "uno");
    rename(2, "dos");
    rename(3, "tres");
    // Only the change to ID 1 goes through. The refused changes to 2 and 3 reach the handler in
    // that order.
    provider.Fails = [](const TDeltaRecord& d) { return d.OldValues[0].ToInt() != 1; };
    std::vector<TReconcileAction> answers = {raMerge, raCancel};
    std::vector<QString> messages;
    table.SetOnReconcileError([&](TClientDataSet&, const TDeltaRecord&, const Exception& e, TReconcileAction& action) {
        messages.push_back(e.Message());
        // The answer is picked by how many failures have been seen: the first failure gets
        // raMerge, the second raCancel.
        action = answers[messages.size() - 1];
    });
    // -1 puts no limit on errors. The call returns the error count, 2, and only record 1 reaches
    // the provider.
    EXPECT_EQ(table.ApplyUpdates(-1), 2);
    ASSERT_EQ(provider.Applied.size(), 1u);
    EXPECT_EQ(provider.Applied[0].NewValues[1].ToString(), QStringLiteral("uno"));
    EXPECT_EQ(messages, (std::vector<QString>{QStringLiteral("Record changed by another user"),
                            QStringLiteral("Record changed by another user")}));
    // The merge keeps the local "dos" as accepted and the cancel restores "Fila 3", so no change
    // is left pending.
    EXPECT_EQ(table.ChangeCount(), 0);
    table.Locate("ID", {2}, 0);
    EXPECT_EQ(table.FieldByName("TEXTO").AsString(), QStringLiteral("dos")) << "merged";
    table.Locate("ID", {3}, 0);
    EXPECT_EQ(table.FieldByName("TEXTO").AsString(), QStringLiteral("Fila 3")) << "cancelled";

    rename(3, "otra");
    rename(4, "cuatro");
    table.SetOnReconcileError(nullptr);
    // With no handler and a limit of 0, the first refusal (record 3) stops the apply, so record 4
    // is never sent.
    EXPECT_EQ(table.ApplyUpdates(0), 1) << "stops after more than 0 errors";
    EXPECT_EQ(table.ChangeCount(), 2) << "failed and unattempted changes stay";
}

// A dataset that moves its own window over the provider, as the keyed
// table does.
class TWindowTable : public TClientDataSet {
public:
    using TClientDataSet::ReloadRecords;
};

TEST(Provider, ReloadingReadsTheProviderAgainAndDropsPendingChanges)
{
    TRowsProvider provider(kRowDefs, Rows(30));
    TWindowTable table;
    table.SetProvider(&provider);
    table.SetPacketRecords(10);
    // The filter hides the first 25 rows, so the edit lands on ID 26, the first visible record.
    table.SetFilter(QStringLiteral("ID > 25"));
    table.SetFiltered(true);
    table.Open();
    table.Edit();
    table.FieldByName("TEXTO").SetAsString("pendiente");
    table.Post();
    table.SetFiltered(false);
    table.Last();
    EXPECT_EQ(table.ChangeCount(), 1);
    // ReloadRecords drops the pending edit and reads the provider from the start. Since the filter
    // is off by now, only the first packet of 10 is needed, and the cursor rests on row 1.
    table.ReloadRecords();
    EXPECT_EQ(table.ChangeCount(), 0);
    EXPECT_EQ(provider.Fetched(), 10);
    EXPECT_EQ(table.RecNo(), 1);
    EXPECT_TRUE(table.Bof());
    EXPECT_EQ(table.FieldByName("TEXTO").AsString(), QStringLiteral("Fila 1"));
    TWindowTable memory;
    memory.AddField(QStringLiteral("A"), ftInteger);
    memory.CreateDataSet();
    // A dataset built only in memory has no provider to reload from.
    EXPECT_THROW(memory.ReloadRecords(), EDatabaseError);
}

TEST(Provider, RefreshTakesTheServerValuesOfARefusedChange)
{
    TRowsProvider provider(kRowDefs, Rows(3));
    TClientDataSet table;
    table.SetProvider(&provider);
    // Under the TEXTO index, Open puts the cursor on "Fila 1", which has ID 1.
    table.SetIndexFieldNames(QStringLiteral("TEXTO"));
    table.Open();
    table.Edit();
    table.FieldByName("TEXTO").SetAsString("local");
    table.Post();
    provider.Fails = [](const TDeltaRecord&) { return true; };
    provider.ServerValues = [](const TDeltaRecord& d) {
        return std::vector<TVariant>{d.OldValues[0], QStringLiteral("ZZ del servidor")};
    };
    std::vector<TVariant> seen;
    // raRefresh takes the server values the handler received in CurValues, in place of both the
    // local edit and the original.
    table.SetOnReconcileError([&](TClientDataSet&, const TDeltaRecord& d, const Exception&, TReconcileAction& action) {
        seen = d.CurValues;
        action = raRefresh;
    });
    EXPECT_EQ(table.ApplyUpdates(-1), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(table.ChangeCount(), 0);
    table.Last();
    // "ZZ del servidor" sorts after the other texts, so under the TEXTO index the refreshed record
    // is now last.
    EXPECT_EQ(table.FieldByName("TEXTO").AsString(), QStringLiteral("ZZ del servidor")) << "and in index order";
    EXPECT_EQ(table.FieldByName("ID").AsInteger(), 1);
}

// A dataset that puts a refused insert back into insert state, as the
// simple dataset does after a failed automatic apply.
class TPutBackTable : public TClientDataSet {
public:
    // Leaves the current record open as if it were still being inserted and marks it modified, so
    // the next Post must overwrite that record and not add another.
    void PutBackInsert()
    {
        Edit();
        SetState(dsInsert);
        SetModified(true);
    }
};

TEST(MemoryTable, AnInsertPutBackIsWrittenOverNotAddedAgain)
{
    TPutBackTable table;
    table.AddField(QStringLiteral("A"), ftInteger);
    table.CreateDataSet();
    table.Append();
    table.FieldByName("A").SetAsInteger(1);
    table.Post();
    table.PutBackInsert();
    EXPECT_TRUE(table.Modified());
    table.FieldByName("A").SetAsInteger(2);
    table.Post();
    EXPECT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(table.FieldByName("A").AsInteger(), 2);
    // The record was never accepted, so it still counts as an insert.
    EXPECT_EQ(table.UpdateStatus(), usInserted);
}

TEST(MemoryTable, NeedsFieldDefinitions)
{
    TClientDataSet table;
    // Creating without field definitions fails and leaves the dataset inactive.
    EXPECT_THROW(table.CreateDataSet(), EDatabaseError);
    EXPECT_FALSE(table.Active());
    table.SetFieldDefs({{QStringLiteral("A"), ftInteger, 0, true}});
    table.CreateDataSet();
    // Field definitions cannot be replaced while the dataset is open.
    EXPECT_THROW(table.SetFieldDefs({}), EDatabaseError);
    EXPECT_TRUE(table.FieldByName("A").Required());
    table.Append();
    // Field A is required and the appended record leaves it null, so Post refuses.
    EXPECT_THROW(table.Post(), EDatabaseError);
    EXPECT_THROW(table.ApplyUpdates(0), EDatabaseError);
}

} // namespace

namespace {

// Families 1..3 as master; lines with FAMILIA 1, 1, 2, 3, 3, 3 as detail.
class MasterDetail : public testing::Test {
protected:
    // The source shows families, positioned on family 1. Lines are left unlinked, so each test
    // links them itself.
    void SetUp() override
    {
        families.AddField(QStringLiteral("ID"), ftInteger);
        families.CreateDataSet();
        for (int id = 1; id <= 3; ++id) {
            families.Append();
            families.FieldByName("ID").SetAsInteger(id);
            families.Post();
        }
        lines.AddField(QStringLiteral("LINEA"), ftInteger);
        lines.AddField(QStringLiteral("FAMILIA"), ftInteger);
        lines.CreateDataSet();
        int n = 0;
        for (int family : {1, 1, 2, 3, 3, 3}) {
            lines.Append();
            lines.FieldByName("LINEA").SetAsInteger(++n);
            lines.FieldByName("FAMILIA").SetAsInteger(family);
            lines.Post();
        }
        source.SetDataSet(&families);
        families.First();
    }

    // Walks the whole detail from First, so it moves the detail's cursor.
    std::vector<int> Lines()
    {
        std::vector<int> result;
        for (lines.First(); !lines.Eof(); lines.Next())
            result.push_back(int(lines.FieldByName("LINEA").AsInteger()));
        return result;
    }

    TClientDataSet families, lines;
    TDataSource source;
};

TEST_F(MasterDetail, TheDetailFollowsTheMastersCurrentRecord)
{
    // The detail index must start with the linking field. The master's ID is matched against
    // FAMILIA, the first index field.
    lines.SetIndexFieldNames(QStringLiteral("FAMILIA;LINEA"));
    lines.SetMasterFields(QStringLiteral("ID"));
    lines.SetMasterSource(&source);
    EXPECT_EQ(Lines(), (std::vector<int>{1, 2}));
    families.Next();
    EXPECT_EQ(Lines(), (std::vector<int>{3}));
    families.Last();
    EXPECT_EQ(Lines(), (std::vector<int>{4, 5, 6}));
    lines.Append();
    EXPECT_EQ(lines.FieldByName("FAMILIA").AsInteger(), 3) << "new records take the master's values";
    lines.FieldByName("LINEA").SetAsInteger(7);
    lines.Post();
    EXPECT_EQ(Lines(), (std::vector<int>{4, 5, 6, 7}));
    // Closing the master empties the detail. The reopened master has no records, so the detail
    // stays empty until the link is removed.
    families.Close();
    EXPECT_TRUE(lines.IsEmpty());
    families.Open();
    EXPECT_TRUE(lines.IsEmpty()) << "the reopened master is empty";
    lines.SetMasterSource(nullptr);
    EXPECT_EQ(Lines().size(), 7u);
}

TEST_F(MasterDetail, MasterFieldsNeedAMatchingIndex)
{
    lines.SetMasterFields(QStringLiteral("ID"));
    // Without an index on FAMILIA the link is refused, and the master source is left unset.
    EXPECT_THROW(lines.SetMasterSource(&source), EDatabaseError);
    EXPECT_EQ(lines.MasterSource(), nullptr);
    EXPECT_EQ(Lines().size(), 6u);
}

} // namespace
