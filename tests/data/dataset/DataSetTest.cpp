/*
 * Checks the dataset state machine through the client dataset: the order of before and after
 * hooks, when scroll hooks fire, state changes on open and close, the temporary calculation and
 * filter states, the set-key state, write guards, post-error dispatch and overridable internal
 * steps, calculated and lookup fields, bookmarks, and where inserts land. The Articles fixture
 * holds five articles per test, and TraceHooks hangs a tracer on every hook so a test can compare
 * the exact sequence one call produces.
 */
#include "data/dataset/DataSource.h"
#include "data/dataset/DatabaseError.h"
#include "tests/common/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

class Articles : public testing::Test {
protected:
    void SetUp() override { OpenArticles(table, 5); }

    TField& Field(const char* name) { return table.FieldByName(QString::fromLatin1(name)); }

    // Records every hook as it runs.
    void TraceHooks()
    {
        // Each handler stores the hook's name. The names are string literals, so the captured
        // pointers stay valid.
        auto trace = [this](const char* name) { return [this, name](TDataSet&) { hooks.push_back(name); }; };
        table.SetBeforeEdit(trace("BeforeEdit"));
        table.SetAfterEdit(trace("AfterEdit"));
        table.SetBeforeInsert(trace("BeforeInsert"));
        table.SetAfterInsert(trace("AfterInsert"));
        table.SetOnNewRecord(trace("OnNewRecord"));
        table.SetBeforePost(trace("BeforePost"));
        table.SetAfterPost(trace("AfterPost"));
        table.SetBeforeCancel(trace("BeforeCancel"));
        table.SetAfterCancel(trace("AfterCancel"));
        table.SetBeforeDelete(trace("BeforeDelete"));
        table.SetAfterDelete(trace("AfterDelete"));
        table.SetBeforeScroll(trace("BeforeScroll"));
        table.SetAfterScroll(trace("AfterScroll"));
        table.SetBeforeRefresh(trace("BeforeRefresh"));
        table.SetAfterRefresh(trace("AfterRefresh"));
    }

    TClientDataSet table;
    std::vector<std::string> hooks;
};

using THooks = std::vector<std::string>;

TEST_F(Articles, HooksRunInTheOrderTheFrameworkRelies)
{
    TraceHooks();
    const struct {
        const char* name;
        std::function<void(TClientDataSet&)> action;
        THooks hooks;
        TDataSetState state;
    } cases[] = {
        {"edit", [](TClientDataSet& t) { t.Edit(); }, {"BeforeEdit", "AfterEdit"}, dsEdit},
        {"post of an edit", [](TClientDataSet& t) { t.Edit(); t.FieldByName("NOMBRE").SetAsString("x"); t.Post(); },
            {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"}, dsBrowse},
        {"cancel of an edit", [](TClientDataSet& t) { t.Edit(); t.Cancel(); },
            {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}, dsBrowse},
        {"insert", [](TClientDataSet& t) { t.Insert(); },
            {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}, dsInsert},
        {"append and post", [](TClientDataSet& t) { t.Append(); t.FieldByName("CODIGO").SetAsInteger(9); t.Post(); },
            {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforePost", "AfterPost"}, dsBrowse},
        {"delete", [](TClientDataSet& t) { t.Delete(); },
            {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}, dsBrowse},
        {"delete while inserting cancels", [](TClientDataSet& t) { t.Insert(); t.Delete(); },
            {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll", "BeforeCancel", "AfterCancel"}, dsBrowse},
        {"next", [](TClientDataSet& t) { t.Next(); }, {"BeforeScroll", "AfterScroll"}, dsBrowse},
        {"scroll posts a modified edit first", [](TClientDataSet& t) { t.Edit(); t.FieldByName("NOMBRE").SetAsString("y"); t.Next(); },
            {"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"}, dsBrowse},
        {"scroll cancels an unmodified edit", [](TClientDataSet& t) { t.Edit(); t.Last(); },
            {"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel", "BeforeScroll", "AfterScroll"}, dsBrowse},
        {"refresh", [](TClientDataSet& t) { t.Refresh(); }, {"BeforeRefresh", "AfterRefresh"}, dsBrowse},
        {"set key then post", [](TClientDataSet& t) { t.SetIndexFieldNames("CODIGO"); t.SetKey(); t.Post(); }, {}, dsBrowse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The set-key case sets an index, so each case first clears it and returns to record 1.
        table.SetIndexFieldNames(QString());
        table.First();
        hooks.clear();
        c.action(table);
        EXPECT_EQ(hooks, c.hooks);
        EXPECT_EQ(table.State(), c.state);
        // Ends the edit or insert that the edit and insert cases leave open, so the next case
        // starts in browse.
        table.Cancel();
    }
}

TEST_F(Articles, ScrollHooksFireOnlyWhenTheCursorCanMove)
{
    TraceHooks();
    // On record 1 a backward move goes nowhere, returns 0 and fires no hooks.
    EXPECT_EQ(table.MoveBy(-1), 0);
    EXPECT_TRUE(hooks.empty());
    // From record 1, ten steps forward stop after four at record 5 and set Eof. The scroll hooks
    // fire once for the whole move.
    EXPECT_EQ(table.MoveBy(10), 4);
    EXPECT_TRUE(table.Eof());
    EXPECT_EQ(hooks, (THooks{"BeforeScroll", "AfterScroll"}));
    hooks.clear();
    EXPECT_EQ(table.MoveBy(1), 0);
    EXPECT_TRUE(hooks.empty());
    EXPECT_EQ(table.MoveBy(-2), -2);
    EXPECT_EQ(table.RecNo(), 3);
    EXPECT_FALSE(table.Bof() || table.Eof());
}

TEST_F(Articles, OpenAndCloseMoveBetweenInactiveAndBrowse)
{
    std::vector<TDataSetState> seen;
    TDataSource source;
    source.SetDataSet(&table);
    // Closing from edit passes straight to inactive, and the source reports each state: edit,
    // inactive, then browse after CreateDataSet.
    source.SetOnStateChange([&](TDataSource& s) { seen.push_back(s.State()); });
    table.Edit();
    table.Close();
    EXPECT_EQ(table.State(), dsInactive);
    EXPECT_THROW(table.Next(), EDatabaseError);
    table.CreateDataSet();
    EXPECT_TRUE(table.IsEmpty());
    EXPECT_TRUE(table.Bof() && table.Eof());
    EXPECT_EQ(seen, (std::vector<TDataSetState>{dsEdit, dsInactive, dsBrowse}));
}

TEST_F(Articles, TemporaryStatesAreSeenOnlyInsideTheirHandlers)
{
    table.Close();
    table.AddField(QStringLiteral("DOBLE"), ftInteger, 0, fkCalculated);
    std::vector<TDataSetState> seen;
    table.SetOnCalcFields([&](TDataSet& ds) {
        seen.push_back(ds.State());
        ds.FieldByName("DOBLE").SetAsInteger(ds.FieldByName("CODIGO").AsInteger() * 2);
    });
    table.SetOnFilterRecord([&](TDataSet& ds, bool& accept) {
        seen.push_back(ds.State());
        // The filter reads a calculated value, so calculations run before filtering. Doubled codes
        // 2, 4 and 6 leave only code 3 above 4.
        accept = ds.FieldByName("DOBLE").AsInteger() > 4;
    });
    table.CreateDataSet();
    FillArticles(table, 3);
    table.SetFiltered(true);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Codes(table), (std::vector<int>{3}));
    EXPECT_NE(std::find(seen.begin(), seen.end(), dsCalcFields), seen.end());
    EXPECT_NE(std::find(seen.begin(), seen.end(), dsFilter), seen.end());
    // dsCalcFields and dsFilter are the only states the handlers ever see. Outside them the
    // dataset stays in browse.
    for (TDataSetState s : seen)
        EXPECT_TRUE(s == dsCalcFields || s == dsFilter);
}

TEST_F(Articles, KeyStateIsLeftByPostCancelOrNavigation)
{
    table.SetIndexFieldNames(QStringLiteral("CODIGO"));
    const std::function<void(TClientDataSet&)> leaves[] = {
        [](TClientDataSet& t) { t.Post(); },
        [](TClientDataSet& t) { t.Cancel(); },
        [](TClientDataSet& t) { t.Next(); },
        [](TClientDataSet& t) { t.Edit(); },
        [](TClientDataSet& t) { t.Delete(); },
    };
    for (const auto& leave : leaves) {
        table.SetKey();
        EXPECT_EQ(table.State(), dsSetKey);
        Field("CODIGO").SetAsInteger(99);
        // Each way of leaving ends the set-key state. Delete leaves it and then deletes the
        // current record.
        leave(table);
        EXPECT_NE(table.State(), dsSetKey);
        table.Cancel();
    }
    EXPECT_EQ(table.RecordCount(), 4) << "only the delete changed data";
    // The 99 written while setting the key never reaches a record.
    EXPECT_TRUE(Field("CODIGO").AsInteger() < 99) << "key values never reach the records";
}

TEST_F(Articles, EditOnAnEmptyTableAppends)
{
    table.EmptyDataSet();
    // An empty table has nothing to edit, so Edit starts an insert.
    table.Edit();
    EXPECT_EQ(table.State(), dsInsert);
}

TEST_F(Articles, WritingOutsideEditOrToReadOnlyFieldsFails)
{
    // Fields cannot be written in browse state.
    EXPECT_THROW(Field("NOMBRE").SetAsString("x"), EDatabaseError);
    Field("CODIGO").SetReadOnly(true);
    table.Edit();
    EXPECT_THROW(Field("CODIGO").SetAsInteger(3), EDatabaseError);
    table.Cancel();
    table.SetReadOnly(true);
    EXPECT_THROW(table.Edit(), EDatabaseError);
    EXPECT_THROW(table.Delete(), EDatabaseError);
}

TEST_F(Articles, ErrorDispatchersDecideBetweenFailAbortAndRetry)
{
    Field("NOMBRE").SetRequired(true);
    int calls = 0;
    TDataAction answer = daFail;
    table.SetOnPostError([&](TDataSet& ds, const Exception&, TDataAction& action) {
        ++calls;
        action = answer;
        if (answer == daRetry)
            ds.FieldByName("NOMBRE").SetAsString("corregido");
    });
    table.Append();
    // daFail lets the required-field error through and keeps the record in insert.
    EXPECT_THROW(table.Post(), EDatabaseError);
    EXPECT_EQ(table.State(), dsInsert);
    answer = daAbort;
    // daAbort turns the failure into a silent abort.
    EXPECT_THROW(table.Post(), EAbort);
    answer = daRetry;
    // daRetry makes Post try again after the handler has filled NOMBRE, which is why there are
    // exactly three calls.
    table.Post();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(table.State(), dsBrowse);
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("corregido"));
}

// A dataset whose internal post refuses, as a framework dataset overriding
// the dispatcher sees it.
class TRefusingTable : public TClientDataSet {
public:
    std::vector<std::string> trace;

protected:
    void InternalPost() override
    {
        trace.push_back("InternalPost");
        // Refuses every post, so the dispatcher always runs.
        DatabaseError(QStringLiteral("rechazado"));
    }
    void HandlePostError(const Exception& error, TDataAction& action) override
    {
        trace.push_back("HandlePostError:" + error.Message().toStdString());
        // The base dispatcher runs first. The exception thrown after it is the one the caller of
        // Post sees.
        TClientDataSet::HandlePostError(error, action);
        throw EVlException(QStringLiteral("traducido"));
    }
    void InternalCancel() override { trace.push_back("InternalCancel"); }
};

TEST(DataSetOverrides, InternalOperationsAndDispatchersCanBeReplaced)
{
    TRefusingTable table;
    DefineArticles(table);
    table.CreateDataSet();
    table.Append();
    try {
        table.Post();
        FAIL() << "the post must fail";
    } catch (const EVlException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("traducido"));
    }
    table.Cancel();
    // Post never reached the data, so Cancel only runs InternalCancel and the table stays empty.
    EXPECT_EQ(table.trace, (std::vector<std::string>{"InternalPost", "HandlePostError:rechazado", "InternalCancel"}));
    EXPECT_TRUE(table.IsEmpty());
}

TEST_F(Articles, CalculatedFieldsFollowEditsAndNegativeTagMakesThemEditable)
{
    table.Close();
    TField& total = table.AddField(QStringLiteral("TOTAL"), ftFloat, 0, fkCalculated);
    int calculations = 0;
    table.SetOnCalcFields([&](TDataSet& ds) {
        ++calculations;
        ds.FieldByName("TOTAL").SetAsFloat(ds.FieldByName("IMPORTE").AsFloat() * 2);
    });
    table.CreateDataSet();
    FillArticles(table, 3);
    table.First();
    // TOTAL is twice IMPORTE: 1.5 on the first record gives 3.0.
    EXPECT_DOUBLE_EQ(total.AsFloat(), 3.0);
    table.Edit();
    Field("IMPORTE").SetAsFloat(10);
    // Writing IMPORTE recalculates at once, within the edit.
    EXPECT_DOUBLE_EQ(total.AsFloat(), 20.0);
    EXPECT_FALSE(total.CanModify());
    EXPECT_THROW(total.SetAsFloat(1), EDatabaseError);
    // A negative tag makes the calculated field writable. The value written lasts only until Post
    // recalculates it to 20.
    total.SetTag(-20);
    EXPECT_TRUE(total.CanModify());
    total.SetAsFloat(7);
    EXPECT_DOUBLE_EQ(total.AsFloat(), 7.0);
    table.Post();
    EXPECT_DOUBLE_EQ(total.AsFloat(), 20.0);
    // With automatic calculation off, field writes no longer run OnCalcFields.
    table.SetAutoCalcFields(false);
    const int before = calculations;
    table.Edit();
    Field("IMPORTE").SetAsFloat(1);
    EXPECT_EQ(calculations, before);
    table.Cancel();
}

TEST_F(Articles, LookupFieldsReadTheOtherDataset)
{
    TClientDataSet families;
    families.AddField(QStringLiteral("ID"), ftInteger);
    families.AddField(QStringLiteral("DESCRIPCION"), ftString, 30);
    families.CreateDataSet();
    for (int i = 1; i <= 2; ++i) {
        families.Append();
        families.FieldByName("ID").SetAsInteger(i);
        families.FieldByName("DESCRIPCION").SetAsString(QStringLiteral("Familia %1").arg(i));
        families.Post();
    }
    table.Close();
    TField& name = table.AddField(QStringLiteral("FAMILIA"), ftString, 30, fkLookup);
    // The article's CODIGO is matched against the families' ID and DESCRIPCION is returned. Code 3
    // has no family, so the field is null.
    name.SetLookupDataSet(&families);
    name.SetKeyFields(QStringLiteral("CODIGO"));
    name.SetLookupKeyFields(QStringLiteral("ID"));
    name.SetLookupResultField(QStringLiteral("DESCRIPCION"));
    table.CreateDataSet();
    FillArticles(table, 3);
    table.First();
    EXPECT_EQ(name.AsString(), QStringLiteral("Familia 1"));
    table.Next();
    EXPECT_EQ(name.AsString(), QStringLiteral("Familia 2"));
    table.Next();
    EXPECT_TRUE(name.IsNull());
}

TEST_F(Articles, BookmarksSurviveEditsInsertsAndReordering)
{
    table.MoveBy(2);
    // The bookmark points to code 3 and must still find it after an insert at the top and a
    // reorder.
    const TBookmark third = table.GetBookmark();
    table.First();
    table.Insert();
    Field("CODIGO").SetAsInteger(0);
    table.Post();
    // Under the NOMBRE index the new record, whose name is null, sorts first. Renaming it to
    // "Zeta" moves it to the end.
    table.SetIndexFieldNames(QStringLiteral("NOMBRE"));
    table.Edit();
    Field("NOMBRE").SetAsString(QStringLiteral("Zeta"));
    table.Post();
    table.GotoBookmark(third);
    EXPECT_EQ(Field("CODIGO").AsInteger(), 3);
    table.Delete();
    // A deleted record's bookmark becomes invalid, and so does an empty bookmark.
    EXPECT_FALSE(table.BookmarkValid(third));
    EXPECT_THROW(table.GotoBookmark(third), EDatabaseError);
    EXPECT_FALSE(table.BookmarkValid(TBookmark()));
}

TEST_F(Articles, InsertPlacesTheRecordBeforeTheCurrentOneAndAppendAtTheEnd)
{
    table.MoveBy(2);
    // Insert puts 30 before the current record 3, so 30 becomes RecNo 3. Append adds 60 after all
    // records.
    table.Insert();
    Field("CODIGO").SetAsInteger(30);
    table.Post();
    EXPECT_EQ(table.RecNo(), 3);
    table.Append();
    Field("CODIGO").SetAsInteger(60);
    table.Post();
    EXPECT_EQ(Codes(table), (std::vector<int>{1, 2, 30, 3, 4, 5, 60}));
    table.First();
    table.Insert();
    // Cancelling an insert adds nothing and returns the cursor to the record it was inserted
    // before.
    table.Cancel();
    EXPECT_EQ(table.RecordCount(), 7);
    EXPECT_EQ(Field("CODIGO").AsInteger(), 1);
}

} // namespace
