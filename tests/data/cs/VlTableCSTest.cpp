/*
 * Tests TVlTableCS, a dataset that browses a server table through a window of rows instead of
 * holding it whole, against test Firebird databases built from schema scripts. Each fixture opens
 * the table through a TVlConnectionCS, while a second attachment, `other`, acts as another user
 * and as the oracle: every expected order comes from a plain select run on it. A TGrid data link
 * sets the window size through its buffer count, and it is attached before Open. The tests walk,
 * jump, search, bookmark, edit and refresh the table, then compare IDs with the server's rows or
 * count query-cache requests to tell window hits from server round trips.
 */
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlTableCS.h"
#include "data/dataset/DataSource.h"
#include "data/sql/SqlDriver.h"
#include "framework/core/Exceptions.h"
#include "tests/common/FirebirdTestSupport.h"
#include "tests/common/VlValueSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// 40 rows; every seventh NOMBRE is null, names repeat, GRUPO 0..2.
const QString kSchema = QStringLiteral(
    "create table T (ID integer not null primary key, NOMBRE varchar(20), GRUPO integer not null);;"
    "create index T_NOMBRE on T (NOMBRE, ID);;"
    "create index T_GRUPO on T (GRUPO, ID);;"
    "execute block as declare i integer = 1; begin while (i <= 40) do begin "
    "insert into T values (:i, case when mod(:i, 7) = 0 then null else 'N' || mod(:i * 13, 17) end, mod(:i, 3)); "
    "i = i + 1; end end");

// Rows per window. This is TGrid's default buffer count, so the tests expect windows of this many
// rows and a RecordCount no larger than it.
constexpr int kWindow = 5;

// A grid's worth of rows asked through a data link, as a grid does.
struct TGrid {
    // Declared before link, so the source is destroyed after the link it was handed to.
    TDataSource source;
    TDataLink link;
    explicit TGrid(TDataSet& ds, int rows = kWindow)
    {
        source.SetDataSet(&ds);
        link.SetDataSource(&source);
        // The buffer count is how many rows the grid asks for, and the table sizes its window from
        // it, as the RecordCount checks against kWindow show.
        link.SetBufferCount(rows);
    }
};

// Members initialise in declaration order. The database must exist before Connect and Attach use
// it, and the table is configured in the constructor body once the connection exists.
struct TFixture {
    TFbTestDatabase db { kSchema };
    std::unique_ptr<TVlConnectionCS> connection = Connect(db);
    // This attachment is separate from the table's connection, so its changes reach the table only
    // through the server, as another user's would.
    std::unique_ptr<TSqlDriver> other = db.Attach();
    TVlTableCS table;
    std::unique_ptr<TGrid> grid;

    // Every property is set before Open, since Messages shows that TableName and KeyFieldNames
    // cannot change while the table is open. An empty filter leaves filtering off.
    TFixture(const QString& keys = QStringLiteral("ID"), const QString& index = QString(),
        TVlOnOffAuto optimize = vlAuto, const QString& filter = QString())
    {
        table.SetConnection(connection.get());
        table.SetTableName(QStringLiteral("t"));
        table.SetKeyFieldNames(keys);
        table.SetIndexFieldNames(index);
        table.SetOptimize(optimize);
        if (!filter.isEmpty()) {
            table.SetFilter(filter);
            table.SetFiltered(true);
        }
        // The grid is linked before Open, so the first window already has the grid's row count.
        grid = std::make_unique<TGrid>(table);
        table.Open();
    }

    // Runs the clause on the second attachment and returns the IDs in server order. For example,
    // Server("where GRUPO=0") gives the 13 IDs 3, 6, ..., 39.
    std::vector<int> Server(const QString& orderAndWhere)
    {
        std::vector<int> ids;
        for (const auto& row : SqlRows(*other, QStringLiteral("select ID from T ") + orderAndWhere))
            ids.push_back(int(row[0].ToInt()));
        return ids;
    }
    int Id() const { return int(table.FieldByName(QStringLiteral("ID")).AsInteger()); }
    std::vector<int> WalkForward()
    {
        std::vector<int> ids;
        table.First();
        // The guard stops a walk after 1000 steps, so a table that never reaches Eof fails the
        // comparison instead of hanging.
        for (int guard = 0; !table.Eof() && guard < 1000; ++guard) {
            ids.push_back(Id());
            table.Next();
        }
        return ids;
    }
    std::vector<int> WalkBackward()
    {
        std::vector<int> ids;
        table.Last();
        for (int guard = 0; !table.Bof() && guard < 1000; ++guard) {
            // Inserting at the front rebuilds ascending order, so the result compares directly
            // with Server's output.
            ids.insert(ids.begin(), Id());
            table.Prior();
        }
        return ids;
    }
};

// One walk setup: the table's keys, index, optimize mode and filter, plus the clause that makes
// the server return the same rows in the same order.
struct TOrderCase {
    const char* name;
    QString keys;
    QString index;
    TVlOnOffAuto optimize;
    QString filter;
    QString serverOrder;
};

// The case names pair vlOn and vlAuto with key lists and vlOff with ranges. An index of NOMBRE
// alone is expected in NOMBRE, ID order, so the key breaks ties among repeated names. The filtered
// case keeps 26 of the 40 rows, because 14 IDs (1, 4, ..., 40) have GRUPO 1.
const TOrderCase kOrders[] = {
    { "key order, key list", "ID", "", vlAuto, "", "order by ID" },
    { "key order, range", "ID", "", vlOff, "", "order by ID" },
    { "names with nulls, key list", "ID", "NOMBRE;ID", vlOn, "", "order by NOMBRE, ID" },
    { "names with nulls, range", "ID", "NOMBRE", vlOff, "", "order by NOMBRE, ID" },
    { "compound key", "GRUPO;ID", "", vlOff, "", "order by GRUPO, ID" },
    { "compound key, key list", "GRUPO;ID", "", vlOn, "", "order by GRUPO, ID" },
    { "filtered", "ID", "NOMBRE", vlOff, "GRUPO<>1", "where GRUPO<>1 order by NOMBRE, ID" },
};

TEST(VlTableCS, WalksBothWaysAcrossWindowsInEveryOrder)
{
    for (const TOrderCase& c : kOrders) {
        TFixture f(c.keys, c.index, c.optimize, c.filter);
        const std::vector<int> expected = f.Server(c.serverOrder);
        // More than three windows of rows means both walks cross several window edges; the
        // smallest case, the filtered one, has 26 rows.
        ASSERT_GT(expected.size(), size_t(3 * kWindow)) << c.name;
        EXPECT_EQ(f.WalkForward(), expected) << c.name;
        EXPECT_EQ(f.WalkBackward(), expected) << c.name;
        // The window never held the whole table.
        EXPECT_LE(f.table.RecordCount(), kWindow) << c.name;

        f.table.First();
        // Positions count from zero: MoveBy(12) from First lands on expected[12], and -9 from
        // there lands on expected[3].
        EXPECT_EQ(f.table.MoveBy(12), 12) << c.name;
        EXPECT_EQ(f.Id(), expected[12]) << c.name;
        EXPECT_EQ(f.table.MoveBy(-9), -9) << c.name;
        EXPECT_EQ(f.Id(), expected[3]) << c.name;
        // Past the ends: the records there were, and the end flags.
        EXPECT_EQ(f.table.MoveBy(-10), -3) << c.name;
        EXPECT_TRUE(f.table.Bof()) << c.name;
        EXPECT_EQ(f.Id(), expected.front()) << c.name;
        // From expected[0], MoveBy(1000) can only reach the last index, for example 39 steps in a
        // 40-row case, and it returns that count.
        const int last = int(expected.size()) - 1;
        EXPECT_EQ(f.table.MoveBy(1000), last) << c.name;
        EXPECT_TRUE(f.table.Eof()) << c.name;
        EXPECT_EQ(f.Id(), expected.back()) << c.name;
    }
}

TEST(VlTableCS, MovesInsideTheWindowNeverReachTheServer)
{
    // With a 5-row window starting at ID 1, the moves below stay between IDs 1 and 5, so the query
    // cache records no request.
    TFixture f;
    const auto requests = f.connection->QueryCache().Requests();
    f.table.Next();
    f.table.Next();
    f.table.Prior();
    EXPECT_EQ(f.Id(), 2);
    EXPECT_EQ(f.connection->QueryCache().Requests(), requests);
    f.table.MoveBy(3);
    EXPECT_EQ(f.Id(), 5);
    EXPECT_EQ(f.connection->QueryCache().Requests(), requests);
    // Across the edge one scan ahead; the records kept come from the window.
    f.table.Next();
    EXPECT_EQ(f.connection->QueryCache().Requests(), requests + 1);
    EXPECT_EQ(f.Id(), 6);
    const auto before = f.connection->QueryCache().Requests();
    // Five back from ID 6 is ID 1, and the test expects reaching it to cost exactly one request.
    f.table.MoveBy(-kWindow);
    EXPECT_EQ(f.Id(), 1);
    EXPECT_EQ(f.connection->QueryCache().Requests(), before + 1);
    EXPECT_EQ(f.WalkForward(), f.Server(QStringLiteral("order by ID")));
    // A record number would only count inside the window.
    EXPECT_FALSE(f.table.IsSequenced());
}

TEST(VlTableCS, EmptyTableAndAFilterMatchingNothing)
{
    // Two routes to an empty set. The first is a filter no GRUPO value (0 to 2) can meet. The
    // second is the empty string: the fixture opens unfiltered, so the rows are deleted between
    // Close and Open.
    for (const QString& filter : { QStringLiteral("GRUPO>10"), QStringLiteral("") }) {
        TFixture f(QStringLiteral("ID"), QString(), vlAuto, filter);
        if (filter.isEmpty()) {
            f.table.Close();
            f.other->Prepare(QStringLiteral("delete from T"))->Execute({});
            f.table.Open();
        }
        EXPECT_TRUE(f.table.IsEmpty());
        EXPECT_TRUE(f.table.Bof());
        EXPECT_TRUE(f.table.Eof());
        // Moving, refreshing and searching on an empty set must not raise, and the set must stay
        // empty with Bof and Eof both set.
        f.table.Last();
        f.table.Next();
        f.table.Prior();
        f.table.Refresh();
        EXPECT_TRUE(f.table.IsEmpty());
        EXPECT_FALSE(f.table.FindPrimaryKey({ VlInt(1) }));
        EXPECT_EQ(f.WalkForward(), std::vector<int>());
    }
}

TEST(VlTableCS, KeySearchAndNearest)
{
    // Keyed by ID and ordered by NOMBRE, so the key breaks ties among repeated names. In a 40-row
    // order, order[25] has neighbours on both sides.
    TFixture f(QStringLiteral("ID"), QStringLiteral("NOMBRE"));
    const std::vector<int> order = f.Server(QStringLiteral("order by NOMBRE, ID"));
    EXPECT_TRUE(f.table.FindPrimaryKey({ VlInt(order[25]) }));
    EXPECT_EQ(f.Id(), order[25]);
    // Neighbours come from the window built around it.
    f.table.Next();
    EXPECT_EQ(f.Id(), order[26]);
    f.table.MoveBy(-2);
    EXPECT_EQ(f.Id(), order[24]);
    // A failed key search leaves the position where it was, at order[24].
    EXPECT_FALSE(f.table.FindPrimaryKey({ VlInt(999) }));
    EXPECT_EQ(f.Id(), order[24]);
    // A null name in the middle of the order, found through "is null".
    EXPECT_TRUE(f.table.FindPrimaryKey({ VlInt(14) }));
    EXPECT_EQ(f.Id(), 14);
    EXPECT_TRUE(f.table.FieldByName(QStringLiteral("NOMBRE")).IsNull());

    // The nearest: the first name at or after "N15".
    const auto nearest = f.Server(QStringLiteral("where NOMBRE >= 'N15' order by NOMBRE, ID"));
    // Only the order's first field is given, so the match is the first row in NOMBRE, ID order at
    // or after N15.
    EXPECT_TRUE(f.table.LocateKeyValues({ VlText(QStringLiteral("N15")) }));
    EXPECT_EQ(f.Id(), nearest.front());
    f.table.First();
    f.table.FindNearest({ QStringLiteral("N15") });
    EXPECT_EQ(f.Id(), nearest.front());
    // After every N15 record: the first name past it.
    f.table.FindNearest({ QStringLiteral("N15"), 1000 });
    // The 1000 in the search exceeds every ID (at most 40), so the search key sorts after all N15
    // rows and the match is the first greater name.
    EXPECT_EQ(f.Id(), f.Server(QStringLiteral("where NOMBRE > 'N15' order by NOMBRE, ID")).front());
    // Three values for a two-field order (NOMBRE, then ID) raise an EVlException.
    EXPECT_THROW(f.table.FindNearest({ QStringLiteral("N15"), 1, 2 }), EVlException);
    // Past every name: the last record.
    EXPECT_FALSE(f.table.LocateKeyValues({ VlText(QStringLiteral("ZZZ")) }));
    EXPECT_EQ(f.Id(), order.back());
}

TEST(VlTableCS, RefreshKeepsThePositionAndShowsOtherUsersChanges)
{
    TFixture f;
    // The update below comes from the second attachment, so only Refresh can make it visible.
    ASSERT_TRUE(f.table.FindPrimaryKey({ VlInt(20) }));
    f.other->Prepare(QStringLiteral("update T set NOMBRE = 'cambiado' where ID = 20"))->Execute({});
    f.table.Refresh();
    EXPECT_EQ(f.Id(), 20);
    EXPECT_EQ(f.table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("cambiado"));
    // The current record deleted by the other user: the next one.
    f.other->Prepare(QStringLiteral("delete from T where ID = 20"))->Execute({});
    // With 20 deleted, Refresh settles on the next key in ID order, 21.
    f.table.Refresh();
    EXPECT_EQ(f.Id(), 21);
}

TEST(VlTableCS, RowsChangingUnderItBetweenWindows)
{
    // Both optimize modes must survive the same concurrent changes.
    for (const TVlOnOffAuto optimize : { vlOn, vlOff }) {
        TFixture f(QStringLiteral("ID"), QStringLiteral("NOMBRE"), optimize);
        // Walk to the end of the first windows.
        f.table.First();
        // Ten steps from the first row leave the table on the eleventh row in NOMBRE, ID order,
        // past the first two 5-row windows.
        for (int i = 0; i < 2 * kWindow; ++i)
            f.table.Next();
        const int here = f.Id();
        // The other user deletes what lies ahead, adds rows ahead and behind,
        // one with a null name where the order had none so far.
        const std::vector<int> before = f.Server(QStringLiteral("order by NOMBRE, ID"));
        const auto at = std::find(before.begin(), before.end(), here) - before.begin();
        // gone1 is the very next row and gone2 is three rows after it, so both deletions lie ahead
        // of the position.
        const int gone1 = before[size_t(at + 1)];
        const int gone2 = before[size_t(at + 4)];
        f.other->Prepare(QStringLiteral("delete from T where ID in (?, ?)"))->Execute({ gone1, gone2 });
        // ZZ sorts after every N name, and N9 falls among the existing names.
        f.other->Prepare(QStringLiteral("insert into T values (100, 'ZZ', 0)"))->Execute({});
        f.other->Prepare(QStringLiteral("insert into T values (101, null, 0)"))->Execute({});
        f.other->Prepare(QStringLiteral("insert into T values (102, 'N9', 0)"))->Execute({});
        const std::vector<int> after = f.Server(QStringLiteral("order by NOMBRE, ID"));
        const auto from = std::find(after.begin(), after.end(), here) - after.begin();
        std::vector<int> ahead;
        // Steps until Eof, collecting the ID after each step, with a guard of 200 steps.
        for (int guard = 0; guard < 200; ++guard) {
            f.table.Next();
            if (f.table.Eof())
                break;
            ahead.push_back(f.Id());
        }
        // Rows of the window already read may still show; from the next
        // window on, exactly the server's rows, none twice.
        const std::vector<int> expected(after.begin() + from + 1, after.end());
        // The expected rows are every server row after here in the new order, so deleted rows must
        // not reappear and added ones must appear exactly once.
        EXPECT_EQ(ahead, expected) << optimize;
        // Walking back from the end sees the new null-named row first.
        EXPECT_EQ(f.WalkBackward(), after) << optimize;
    }
}

TEST(VlTableCS, EditsAndDeletesGoToTheServer)
{
    TFixture f;
    ASSERT_TRUE(f.table.FindPrimaryKey({ VlInt(30) }));
    f.table.Edit();
    f.table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Ana"));
    // Post sends the change to the server at once, and the second attachment reads it back.
    f.table.Post();
    EXPECT_EQ(SqlRows(*f.other, QStringLiteral("select NOMBRE from T where ID = 30"))[0][0].ToString(),
        QStringLiteral("Ana"));

    // Delete removes the row on the server and moves to the next key, 31; Prior then skips the
    // deleted 30 and reaches 29.
    f.table.Delete();
    EXPECT_TRUE(SqlRows(*f.other, QStringLiteral("select ID from T where ID = 30")).empty());
    EXPECT_EQ(f.Id(), 31);
    f.table.Prior();
    EXPECT_EQ(f.Id(), 29);

    // ID 500 is past every existing key, so the appended row ends the ID order that the final walk
    // checks.
    f.table.Append();
    f.table.FieldByName(QStringLiteral("ID")).SetAsInteger(500);
    f.table.FieldByName(QStringLiteral("GRUPO")).SetAsInteger(1);
    f.table.Post();
    EXPECT_EQ(SqlRows(*f.other, QStringLiteral("select GRUPO from T where ID = 500"))[0][0].ToInt(), 1);
    EXPECT_EQ(f.WalkForward(), f.Server(QStringLiteral("order by ID")));
}

TEST(VlTableCS, OrderAndFilterChangesWhileOpen)
{
    TFixture f;
    ASSERT_TRUE(f.table.FindPrimaryKey({ VlInt(17) }));
    // The order changes while the table is open, and the table keeps its current record, 17.
    f.table.SetIndexFieldNames(QStringLiteral("NOMBRE;ID"));
    // Only NOMBRE is reported as an order field; the trailing ID, the key field, is left out.
    EXPECT_EQ(f.table.OrderFields(), QStringList { QStringLiteral("NOMBRE") });
    EXPECT_EQ(f.Id(), 17);
    EXPECT_EQ(f.WalkForward(), f.Server(QStringLiteral("order by NOMBRE, ID")));

    f.table.SetFilter(QStringLiteral("GRUPO=2"));
    f.table.SetFiltered(true);
    EXPECT_EQ(f.WalkForward(), f.Server(QStringLiteral("where GRUPO=2 order by NOMBRE, ID")));
    // A condition the server refuses: raised, the previous one stays.
    EXPECT_THROW(f.table.SetFilter(QStringLiteral("NO_SUCH_COLUMN=1")), Exception);
    EXPECT_EQ(f.table.Filter(), QStringLiteral("GRUPO=2"));
    EXPECT_EQ(f.WalkForward(), f.Server(QStringLiteral("where GRUPO=2 order by NOMBRE, ID")));
}

TEST(VlTableCS, Messages)
{
    TFbTestDatabase db(kSchema);
    auto connection = Connect(db);
    TVlTableCS table;
    table.SetName(QStringLiteral("Clientes"));
    table.SetConnection(connection.get());
    // Spaces and quotes around the name are stripped, and VlDataSetTableName later reports the
    // name upper-cased, as T.
    table.SetTableName(QStringLiteral(" \"t\" "));
    EXPECT_EQ(table.TableName(), QStringLiteral("t"));
    auto message = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const Exception& e) {
            return e.Message();
        }
        return QStringLiteral("(nada)");
    };
    // Open without KeyFieldNames raises, with the component's name as the message prefix.
    EXPECT_EQ(message([&] { table.Open(); }), QStringLiteral("Clientes: falta por especificar KeyFieldNames"));
    table.SetKeyFieldNames(QStringLiteral("a;b;c"));
    // Master fields must be a leading run of the key fields, and the message shows both lists
    // upper-cased. A rejected value leaves MasterFieldNames empty.
    EXPECT_EQ(message([&] { table.SetMasterFieldNames(QStringLiteral("A;C")); }),
        QStringLiteral("Los campos de MasterFieldNames (\"A;C\") deben ser los primeros de KeyFieldNames (\"A;B;C\")"));
    EXPECT_TRUE(table.MasterFieldNames().isEmpty());
    EXPECT_EQ(message([&] { table.SetMasterFieldNames(QStringLiteral("A;B;C;D")); }),
        QStringLiteral("No puede haber más MasterFieldNames (\"A;B;C;D\") que KeyFieldNames (\"A;B;C\")"));
    // A valid leading run is accepted and stored upper-cased.
    table.SetMasterFieldNames(QStringLiteral("a;b"));
    EXPECT_EQ(table.MasterFieldNames(), QStringLiteral("A;B"));

    table.SetMasterFieldNames(QString());
    table.SetKeyFieldNames(QStringLiteral("ID"));
    table.Open();
    EXPECT_EQ(message([&] { table.SetTableName(QStringLiteral("OTRA")); }),
        QStringLiteral("Clientes: no se puede cambiar con el dataset abierto"));
    EXPECT_EQ(message([&] { table.SetKeyFieldNames(QStringLiteral("NOMBRE")); }),
        QStringLiteral("Clientes: no se puede cambiar con el dataset abierto"));
    // FindKey and SetRange are refused with an internal-error message, and FindPrimaryKey checks
    // the number of values against KeyFieldNames.
    EXPECT_EQ(message([&] { table.FindKey({ 1 }); }), QStringLiteral("Error interno: TVlTableCS.FindKey no está soportado"));
    EXPECT_EQ(message([&] { table.SetRange({ 1 }, { 2 }); }),
        QStringLiteral("Error interno: TVlTableCS.SetRange no está soportado"));
    EXPECT_EQ(message([&] { table.FindPrimaryKey({ VlInt(1), VlInt(2) }); }),
        QStringLiteral("Clientes.FindPrimaryKey espera 1 valor(es)"));
    EXPECT_EQ(VlDataSetTableName(table), QStringLiteral("T"));
}

// A long jump passes many keys; the window statement names only the
// window's worth, the ones at the target.
TEST(VlTableCS, KeyListIsCappedAtTheWindow)
{
    for (const int distance : { 30, -30 }) {
        TFixture f(QStringLiteral("ID"), QString(), vlOn);
        if (distance < 0)
            f.table.Last();
        f.table.MoveBy(distance);
        // Thirty forward from ID 1 is 31, and thirty back from ID 40 is 10.
        EXPECT_EQ(f.Id(), distance > 0 ? 31 : 10) << distance;
        // The command text holds kWindow ID=:par terms however far the jump goes, and the window
        // holds kWindow rows.
        EXPECT_EQ(f.table.DataSet().CommandText().count(QStringLiteral("ID=:par")), kWindow) << distance;
        EXPECT_EQ(f.table.RecordCount(), kWindow) << distance;
    }
}

TEST(VlTableCS, SmallTableAfterLastMovesWithoutTheServer)
{
    // Only IDs 1, 2 and 3 pass the filter, fewer than one window, so after Last both ends have
    // been reached.
    TFixture f(QStringLiteral("ID"), QString(), vlAuto, QStringLiteral("ID<=3"));
    f.table.Last();
    EXPECT_TRUE(f.table.BofReached());
    EXPECT_TRUE(f.table.EofReached());
    const auto requests = f.connection->QueryCache().Requests();
    // From ID 3, MoveBy(-5) can only move two rows and returns -2; MoveBy(5) from ID 1 returns 2.
    // Neither move costs a request.
    EXPECT_EQ(f.table.MoveBy(-5), -2);
    EXPECT_EQ(f.Id(), 1);
    EXPECT_EQ(f.table.MoveBy(5), 2);
    EXPECT_EQ(f.Id(), 3);
    EXPECT_EQ(f.connection->QueryCache().Requests(), requests);
}

// Master values fix the leading key field: only that part of the table.
TEST(VlTableCS, MasterValuesLimitTheTable)
{
    // Master GRUPO = 1 keeps 14 of the 40 rows (IDs 1, 4, ..., 40), more than the 3-row grid
    // holds, so both walks cross windows.
    for (const TVlOnOffAuto optimize : { vlOn, vlOff }) {
        TFbTestDatabase db(kSchema);
        auto connection = Connect(db);
        auto other = db.Attach();
        TVlTableCS table;
        table.SetConnection(connection.get());
        table.SetTableName(QStringLiteral("T"));
        table.SetKeyFieldNames(QStringLiteral("GRUPO;ID"));
        table.SetMasterFieldNames(QStringLiteral("GRUPO"));
        table.SetMasterValues({ VlInt(1) });
        table.SetIndexFieldNames(QStringLiteral("NOMBRE"));
        table.SetOptimize(optimize);
        TGrid grid(table, 3);
        table.Open();
        std::vector<int> expected;
        for (const auto& row : SqlRows(*other, QStringLiteral("select ID from T where GRUPO = 1 order by NOMBRE, ID")))
            expected.push_back(int(row[0].ToInt()));
        std::vector<int> ids;
        for (table.First(); !table.Eof(); table.Next())
            ids.push_back(int(table.FieldByName(QStringLiteral("ID")).AsInteger()));
        EXPECT_EQ(ids, expected) << optimize;
        std::vector<int> back;
        for (table.Last(); !table.Bof(); table.Prior())
            back.insert(back.begin(), int(table.FieldByName(QStringLiteral("ID")).AsInteger()));
        EXPECT_EQ(back, expected) << optimize;
        // RecordCountCS counts only the part of the table the master value selects.
        EXPECT_EQ(table.RecordCountCS(), int(expected.size())) << optimize;
    }
}

TEST(VlTableCS, RecordCountUnderTheFilter)
{
    TFixture f(QStringLiteral("ID"), QString(), vlAuto, QStringLiteral("GRUPO=0"));
    // GRUPO=0 holds IDs 3, 6, ..., 39, so the server count under the filter is 13, larger than one
    // window.
    EXPECT_EQ(f.table.RecordCountCS(), int(f.Server(QStringLiteral("where GRUPO=0")).size()));
}

} // namespace

// 1 500 rows keyed by GRUPO;ID, a name (every seventh null) to order by.
const QString kBigSchema = QStringLiteral(
    "create table B (GRUPO integer not null, ID integer not null, NOMBRE varchar(20), primary key (GRUPO, ID));;"
    "create index B_NOMBRE on B (NOMBRE, GRUPO, ID);;"
    "create descending index B_NOMBRE_D on B (NOMBRE, GRUPO, ID);;"
    "execute block as declare i integer = 1; begin while (i <= 1500) do begin "
    "insert into B values (mod(:i, 4), :i, case when mod(:i, 7) = 0 then null else 'N' || lpad(mod(:i * 37, 1009), 4, '0') end); "
    "i = i + 1; end end");

// A table of `schema` keyed by `keys`, in the order `index`, through a grid
// of kWindow rows; opened by the test.
struct TSchemaFixture {
    TFbTestDatabase db;
    std::unique_ptr<TVlConnectionCS> connection = Connect(db);
    std::unique_ptr<TSqlDriver> other = db.Attach();
    TVlTableCS table;
    std::unique_ptr<TGrid> grid;

    // Unlike TFixture, this fixture leaves Open to the caller, so a test can add fields or set
    // master values and null support first.
    TSchemaFixture(const QString& schema, const QString& tableName, const QString& keys, const QString& index,
        TVlOnOffAuto optimize = vlAuto)
        : db(schema)
    {
        table.SetConnection(connection.get());
        table.SetTableName(tableName);
        table.SetKeyFieldNames(keys);
        table.SetIndexFieldNames(index);
        table.SetOptimize(optimize);
        grid = std::make_unique<TGrid>(table);
    }
    int Id() const { return int(table.FieldByName(QStringLiteral("ID")).AsInteger()); }
};

// Opens the 1500-row table B, keyed by GRUPO;ID and ordered by the given index.
struct TBigFixture : TSchemaFixture {
    TBigFixture(const QString& index, TVlOnOffAuto optimize)
        : TSchemaFixture(kBigSchema, QStringLiteral("B"), QStringLiteral("GRUPO;ID"), index, optimize)
    {
        table.Open();
    }
};

TEST(VlTableCS, BookmarksFindTheirRecordsAfterTheWindowMoved)
{
    struct TCase {
        const char* name;
        QString index;
        TVlOnOffAuto optimize;
    };
    const TCase cases[] = {
        { "key order, key list", QString(), vlOn },
        { "by name with nulls, range", QStringLiteral("NOMBRE"), vlOff },
        { "by name with nulls, key list", QStringLiteral("NOMBRE"), vlOn },
    };
    for (const TCase& c : cases) {
        TBigFixture f(c.index, c.optimize);
        std::vector<std::pair<TBookmark, int>> marks;
        // The cumulative steps land on rows 3, 403, 404 and 406, counting from zero. Two marks are
        // adjacent and one lies far from the others.
        for (const int step : { 3, 400, 1, 2 }) {
            f.table.MoveBy(step);
            marks.emplace_back(f.table.GetBookmark(), f.Id());
        }
        // A set of bookmarks, as a grid's multi-selection keeps it.
        const std::set<TBookmark> set { marks[0].first, marks[1].first, marks[2].first, marks[3].first };
        // Four distinct set entries show each bookmark is unique to its record.
        ASSERT_EQ(set.size(), marks.size()) << c.name;
        // From row 406, 1000 more reaches row 1406 of 1500, so the full move succeeds and leaves
        // every marked window behind.
        EXPECT_EQ(f.table.MoveBy(1000), 1000) << c.name;
        EXPECT_FALSE(set.count(f.table.GetBookmark())) << c.name;
        for (const auto& [bookmark, id] : marks) {
            EXPECT_TRUE(f.table.BookmarkValid(bookmark)) << c.name;
            // Each mark is reached again, and reading its bookmark back gives an equal value, so
            // the bookmarks stay usable as set keys.
            f.table.GotoBookmark(bookmark);
            EXPECT_EQ(f.Id(), id) << c.name;
            EXPECT_EQ(f.table.GetBookmark(), bookmark) << c.name;
        }
        // The same record in the window a grid draws gives the same bookmark.
        f.table.Refresh();
        EXPECT_EQ(f.table.GetBookmark(), marks.back().first) << c.name;
        // The row held in the grid's active buffer gives, through BookmarkOf, the same value as
        // GetBookmark.
        const TRecordBuffer* row = f.grid->link.RecordAt(f.grid->link.ActiveRecord());
        ASSERT_NE(row, nullptr) << c.name;
        EXPECT_EQ(f.table.BookmarkOf(*row), marks.back().first) << c.name;
        f.table.Last();
        // Starting from the end, GotoMarkedBookmark returns to the record at row 403.
        f.table.GotoMarkedBookmark(marks[1].first);
        EXPECT_EQ(f.Id(), marks[1].second) << c.name;
    }
}

TEST(VlTableCS, ABookmarkOfADeletedRecordIsNotValid)
{
    TBigFixture f(QStringLiteral("NOMBRE"), vlAuto);
    f.table.MoveBy(20);
    const TBookmark gone = f.table.GetBookmark();
    const int goneId = f.Id();
    f.table.Next();
    const TBookmark kept = f.table.GetBookmark();
    f.table.MoveBy(700);
    // The row was read at position 20, and the table is now 701 rows further on when the other
    // attachment deletes it.
    SqlRows(*f.other, QStringLiteral("delete from B where ID = %1").arg(goneId));
    EXPECT_FALSE(f.table.BookmarkValid(gone));
    // Going to an invalid bookmark raises EDatabaseError rather than moving.
    EXPECT_THROW(f.table.GotoBookmark(gone), EDatabaseError);
    EXPECT_TRUE(f.table.BookmarkValid(kept));
    // Deleted through the table itself.
    f.table.GotoBookmark(kept);
    f.table.Delete();
    EXPECT_FALSE(f.table.BookmarkValid(kept));
    // Not this table's bookmarks.
    for (const TBookmark& other : { TBookmark(), TBookmark("BOF"), f.table.LocalBookmark(), TBookmark("KEY:I1;"),
             TBookmark("KEY:I1;I2;I3;"), TBookmark("KEY:S99:x"), TBookmark("KEY:Ix;I1;") })
        EXPECT_FALSE(f.table.BookmarkValid(other)) << other.toStdString();
}

TEST(VlTableCS, ConflictsStillFindTheirRecordInTheWindow)
{
    TFixture f;
    ASSERT_TRUE(f.table.FindPrimaryKey({ VlInt(12) }));
    // The second attachment changes ID 12 after the table read it, so the table's copy is stale
    // when it posts.
    SqlRows(*f.other, QStringLiteral("update T set NOMBRE = 'OTRO' where ID = 12"));
    f.table.Edit();
    f.table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("MIO"));
    EXPECT_THROW(f.table.Post(), Exception);
    // The other user's change stays and the table stays on the record.
    EXPECT_EQ(SqlRows(*f.other, QStringLiteral("select NOMBRE from T where ID = 12"))[0][0].ToString(), QStringLiteral("OTRO"));
    // The failed Post may leave the table editing; Cancel brings it back to browse before the
    // position and change count are checked.
    if (f.table.State() != dsBrowse)
        f.table.Cancel();
    EXPECT_EQ(f.Id(), 12);
    EXPECT_EQ(f.table.ChangeCount(), 0);
}

// 40 rows as T, with a date (2020-01-01 plus ID days) and a moment.
const QString kDatedSchema = QStringLiteral(
    "create table D (ID integer not null primary key, NOMBRE varchar(20), GRUPO integer not null, ALTA date,"
    " MOMENTO timestamp);;"
    "create index D_ALTA on D (ALTA, ID);;"
    "create descending index D_ALTA_D on D (ALTA, ID);;"
    "execute block as declare i integer = 1; begin while (i <= 40) do begin "
    "insert into D values (:i, case when mod(:i, 7) = 0 then null else 'N' || lpad(:i, 2, '0') end, mod(:i, 3),"
    " dateadd(:i day to date '2020-01-01'), dateadd(:i hour to timestamp '2020-01-01 00:00:00')); "
    "i = i + 1; end end");

// Opens table D, where ALTA is the base day plus ID days and MOMENTO is the base moment plus ID
// hours.
struct TDatedFixture : TSchemaFixture {
    explicit TDatedFixture(const QString& index, const QString& keys = QStringLiteral("ID"))
        : TSchemaFixture(kDatedSchema, QStringLiteral("D"), keys, index)
    {
    }
};

TEST(VlTableCS, DatesTypedAsTextsFindTheNearestRecord)
{
    struct TCase {
        const char* name;
        QString index;
        QString text;
        int id;
    };
    // A date n days after the base finds ID n, as 14 does here. The digits read as day, month and
    // two-digit year give day 19, so ID 19. Half past three on the day after the base is 27.5
    // hours in, so the nearest moment at or after it is ID 28. A date before every row gives the
    // first row, ID 1.
    const TCase cases[] = {
        { "a date", QStringLiteral("ALTA"), QStringLiteral("15/01/2020"), 14 },
        { "digits alone", QStringLiteral("ALTA"), QStringLiteral("200120"), 19 },
        { "a moment", QStringLiteral("MOMENTO"), QStringLiteral("2/1/2020 3:30"), 28 },
        { "before every record", QStringLiteral("ALTA"), QStringLiteral("1/1/1990"), 1 },
    };
    for (const TCase& c : cases) {
        TDatedFixture f(c.index);
        f.table.Open();
        f.table.FindNearest({ TVariant(c.text) });
        EXPECT_EQ(f.Id(), c.id) << c.name;
    }
    TDatedFixture f(QStringLiteral("ALTA"));
    f.table.Open();
    // An impossible day and month raise instead of finding a nearest row.
    EXPECT_THROW(f.table.FindNearest({ TVariant(QStringLiteral("32/13/2020")) }), Exception);
}

TEST(VlTableCS, LocateTextSplitsItIntoTheSortKey)
{
    struct TCase {
        const char* name;
        QString index;
        QString text;
        bool conversion, emptyMeansNull;
        int id;
    };
    // True whenever a record at or after the values exists.
    const TCase cases[] = {
        { "name and key", QStringLiteral("NOMBRE"), QStringLiteral("N12|12"), false, false, 12 },
        { "a name alone, nearest", QStringLiteral("NOMBRE"), QStringLiteral("N125"), false, false, 13 },
        { "empty name is a name", QStringLiteral("NOMBRE"), QStringLiteral("|12"), false, false, 1 },
        { "empty name finds the nulls", QStringLiteral("NOMBRE"), QStringLiteral("|12"), false, true, 14 },
        { "a date through the conversion", QStringLiteral("ALTA"), QStringLiteral("5/1/20"), true, false, 4 },
        { "digits through the conversion", QStringLiteral("ALTA"), QStringLiteral("050120"), true, false, 4 },
    };
    // In D, names are N plus the two-digit ID, and every seventh ID has no name. N125 sorts
    // between N12 and N13, so the nearest match is 13. With emptyMeansNull the empty first part
    // becomes null, and the search finds the first null-named row with ID at least 12, which is ID
    // 14.
    for (const TCase& c : cases) {
        TDatedFixture f(c.index);
        f.table.Open();
        // Each search starts from the last row, so a match shows the search moved back to it.
        f.table.Last();
        EXPECT_TRUE(f.table.LocateText(c.text, QStringLiteral("|"), c.conversion, c.emptyMeansNull, true)) << c.name;
        EXPECT_EQ(f.Id(), c.id) << c.name;
        EXPECT_EQ(f.table.State(), dsBrowse) << c.name;
    }
    TDatedFixture f(QStringLiteral("NOMBRE"));
    f.table.Open();
    // The last part keeps the separators: "1|2" is no number.
    EXPECT_THROW(f.table.LocateText(QStringLiteral("N12|1|2"), QStringLiteral("|"), false, false, true), Exception);
    EXPECT_EQ(f.table.State(), dsBrowse);
    // ZZ sorts after every name, so no row is at or after it.
    EXPECT_FALSE(f.table.LocateText(QStringLiteral("ZZ"), QStringLiteral("|"), false, false, true));
}

TEST(VlTableCS, LocateTextWithAndWithoutTheMasterValues)
{
    TDatedFixture f(QString(), QStringLiteral("GRUPO;ID"));
    f.table.SetMasterFieldNames(QStringLiteral("GRUPO"));
    f.table.SetMasterValues({ VlInt(1) });
    f.table.Open();
    // With GRUPO fixed at 1 and the last argument true, the text holds only the fields after the
    // master one, so 7 finds ID 7, whose GRUPO is 1.
    EXPECT_TRUE(f.table.LocateText(QStringLiteral("7"), QStringLiteral(";"), false, false, true));
    EXPECT_EQ(f.Id(), 7);
    // With the last argument false, the text carries GRUPO too. 1;8 asks for GRUPO 1 at or after
    // ID 8; IDs 8 and 9 have GRUPO 2 and 0, so the search lands on 10.
    EXPECT_TRUE(f.table.LocateText(QStringLiteral("1;8"), QStringLiteral(";"), false, false, false));
    EXPECT_EQ(f.Id(), 10);
    // No ID past 40 exists, so nothing is at or after 41.
    EXPECT_FALSE(f.table.LocateText(QStringLiteral("41"), QStringLiteral(";"), false, false, true));
}

TEST(VlTableCS, FieldTextForKeyGoesThroughTheFieldsText)
{
    TDatedFixture f(QStringLiteral("NOMBRE"));
    f.table.Open();
    ASSERT_TRUE(f.table.FindPrimaryKey({ VlInt(1) }));
    // The text handler prefixes N, so FieldTextForKey turns " 07 " into N07 for NOMBRE, while ID
    // has no handler and keeps the text as typed.
    f.table.FieldByName(QStringLiteral("NOMBRE")).SetOnSetText(
        [](TField& field, const QString& text) { field.SetAsString(QStringLiteral("N") + text.trimmed()); });
    EXPECT_EQ(f.table.FieldTextForKey(QStringLiteral("NOMBRE"), QStringLiteral(" 07 ")), QStringLiteral("N07"));
    EXPECT_EQ(f.table.FieldTextForKey(QStringLiteral("ID"), QStringLiteral(" 07 ")), QStringLiteral(" 07 "));
    // The record was not touched.
    EXPECT_EQ(f.table.State(), dsBrowse);
    EXPECT_EQ(f.table.FieldByName(QStringLiteral("NOMBRE")).AsString(), QStringLiteral("N01"));
    // With conversion on, 08 goes through the same handler and becomes N08, which is ID 8.
    EXPECT_TRUE(f.table.LocateText(QStringLiteral("08"), QStringLiteral("|"), true, false, true));
    EXPECT_EQ(f.Id(), 8);
}

TEST(VlTableCS, CalculatedFieldsAreComputedOnceAWindowIsShown)
{
    TDatedFixture f { QString() };
    // The fields are defined by hand, and the calculated DOBLE stays out of the select list.
    f.table.AddField(QStringLiteral("ID"), ftInteger);
    f.table.AddField(QStringLiteral("NOMBRE"), ftString, 20);
    f.table.AddField(QStringLiteral("GRUPO"), ftInteger);
    f.table.AddField(QStringLiteral("DOBLE"), ftInteger, 0, fkCalculated);
    int computed = 0;
    f.table.SetOnCalcFields([&computed](TDataSet& ds) {
        ++computed;
        ds.FieldByName(QStringLiteral("DOBLE")).SetAsInteger(2 * ds.FieldByName(QStringLiteral("ID")).AsInteger());
    });
    f.table.Open();
    EXPECT_EQ(f.table.SelectList(), QStringLiteral("ID,NOMBRE,GRUPO"));
    // ID 5 is the last row of the first window. The next step loads IDs 6 to 10, and each of those
    // five rows is calculated once.
    f.table.MoveBy(kWindow - 1);
    computed = 0;
    f.table.Next();
    EXPECT_EQ(f.Id(), kWindow + 1);
    EXPECT_EQ(f.table.FieldByName(QStringLiteral("DOBLE")).AsInteger(), 2 * (kWindow + 1));
    EXPECT_EQ(computed, kWindow);
    // With calculation suppressed, moving back to the first window calculates nothing.
    f.table.SetCalcSuppress(1);
    computed = 0;
    f.table.First();
    EXPECT_EQ(computed, 0);
}

TEST(VlTableCS, ANullMasterValueWithoutNullSupportMatchesNothing)
{
    // GRUPO is declared not null, so neither null-support setting can find a row matching a null
    // master value.
    for (const TVlOnOffAuto nulls : { vlOff, vlOn }) {
        TDatedFixture f(QString(), QStringLiteral("GRUPO;ID"));
        f.table.SetSupportNulls(nulls);
        f.table.SetMasterFieldNames(QStringLiteral("GRUPO"));
        f.table.SetMasterValues({ VlNull() });
        f.table.Open();
        EXPECT_TRUE(f.table.IsEmpty()) << nulls;
        EXPECT_EQ(f.table.RecordCountCS(), 0) << nulls;
        f.table.Last();
        EXPECT_TRUE(f.table.Eof()) << nulls;
    }
}

TEST(VlTableCS, ARecordInsertedInTheMiddleOfTheWindowDoesNotDisorderTheNextSteps)
{
    for (const TVlOnOffAuto optimize : { vlOff, vlOn }) {
        TFixture f(QStringLiteral("ID"), QString(), optimize);
        // At ID 5, Insert places the new row before it in the window. ID 300 sorts after every
        // key, so the server puts it last.
        f.table.MoveBy(kWindow - 1);
        ASSERT_EQ(f.Id(), kWindow);
        // Inserted before the window's last record; its key sorts last.
        f.table.Insert();
        f.table.FieldByName(QStringLiteral("ID")).SetAsInteger(300);
        f.table.FieldByName(QStringLiteral("GRUPO")).SetAsInteger(0);
        f.table.Post();
        std::vector<int> ids;
        for (int guard = 0; !f.table.Eof() && guard < 100; ++guard) {
            ids.push_back(f.Id());
            f.table.Next();
        }
        // The walk from the inserted row shows 300 first, then 5 to 40 once each, with no row
        // repeated or skipped.
        std::vector<int> expected { 300 };
        for (const int id : f.Server(QStringLiteral("where ID >= %1 order by ID").arg(kWindow)))
            expected.push_back(id);
        EXPECT_EQ(ids, expected) << optimize;
        // A fresh walk from First matches the server order, with 300 at the end.
        EXPECT_EQ(f.WalkForward(), f.Server(QStringLiteral("order by ID"))) << optimize;
    }
}

TEST(VlTableCS, SearchesThatFindNothingFireNoScrollEvents)
{
    TFixture f;
    int before = 0;
    int after = 0;
    // Counts scroll events: failed searches must leave both counters at zero, and one successful
    // search fires each event once.
    f.table.SetBeforeScroll([&before](TDataSet&) { ++before; });
    f.table.SetAfterScroll([&after](TDataSet&) { ++after; });
    EXPECT_FALSE(f.table.FindPrimaryKey({ VlInt(999) }));
    EXPECT_FALSE(f.table.Locate(QStringLiteral("NOMBRE"), { TVariant(QStringLiteral("nadie")) }, 0));
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 0);
    EXPECT_TRUE(f.table.FindPrimaryKey({ VlInt(30) }));
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
}
