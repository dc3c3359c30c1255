/*
 * Tests TVlQueryCS and the routines around it, mostly against a real Firebird database and once
 * against a scripted driver. They cover parameter typing from names, binding and count checks,
 * prepared statements kept across texts, destruction of a query whose close fails, count-SQL
 * building, and retry on deadlock. Most tests exercise VlQueryValue look-ups through the
 * connection's query cache. Exec is the shared helper: it takes a cached query for the text, binds
 * values in order, executes and gives the query back. Several tests compare QueryCache Count and
 * Hits before and after, to prove a look-up reused a cached query rather than leaving it busy.
 */
#include "data/sql/FirebirdDriver.h"
#include "data/sql/ScriptedDriver.h"
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlDBError.h"
#include "data/cs/VlQueryCS.h"
#include "data/dataset/DataSource.h"
#include "framework/core/Exceptions.h"
#include "tests/common/FirebirdTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

void Exec(TVlConnectionCS& connection, const QString& sql, const std::vector<TVariant>& values = {})
{
    TVlQueryCS* query = QueryCreate({ sql }, &connection);
    VlBindValues(*query, values);
    query->ExecSQL();
    VlQueryRelease(query);
}

// One column per type the typed parameter prefixes cover: integer, text, flag char, timestamp,
// numeric and text blob.
const QString kArticles = QStringLiteral(
    "create table ART (ID integer not null primary key, NOMBRE varchar(30), ACTIVO char(1), ALTA timestamp, "
    "IMPORTE numeric(15,2), NOTAS blob sub_type text)");

TEST(VlQueryCS, TypedNamesBindValuesThatRoundTrip)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    // A day count with a quarter-day fraction, plus 5 units of 1/864000000 day. 86400 seconds
    // times 10000 gives 864000000 ticks of a tenth of a millisecond, Firebird's timestamp
    // precision, so this adds half a millisecond.
    const double alta = 38051.25 + 5.0 / 864000000.0;
    // The prefixes _E_, _T_, _L_, _FH_, _N_ and _M_ fix each parameter's type from its name;
    // ParameterTypeFromItsName maps them.
    Exec(*connection,
        QStringLiteral("insert into ART values (:_E_ID, :_T_NOMBRE, :_L_ACTIVO, :_FH_ALTA, :_N_IMPORTE, :_M_NOTAS)"),
        { 1, QStringLiteral("Café"), true, TDateNumber { alta }, 12.5, QStringLiteral("línea") });
    // Plain names carry no type, so the values alone decide what is bound.
    Exec(*connection, QStringLiteral("insert into ART (ID, NOMBRE, ACTIVO) values (:ID, :NOMBRE, :ACTIVO)"),
        { 2, QStringLiteral("Té"), false });
    TVlQueryCS* query = VlQueryOpen({ QStringLiteral("select * from ART order by ID") }, {}, connection.get());
    const TVlValueArray first = VlRecordValues(*query);
    EXPECT_EQ(vkInteger, first[0].Kind);
    EXPECT_EQ(1, first[0].AsInteger);
    EXPECT_EQ(QStringLiteral("Café"), first[1].AsString);
    // The boolean true stored in the CHAR(1) column reads back as "T"; false gives "F" in the
    // second row.
    EXPECT_EQ(QStringLiteral("T"), first[2].AsString);
    EXPECT_EQ(vkDateTime, first[3].Kind);
    // Both sides are rounded to whole ticks, so floating-point error below half a tick cannot fail
    // the comparison.
    EXPECT_EQ(std::llround(alta * 864000000.0), std::llround(first[3].AsFloat * 864000000.0));
    EXPECT_EQ(vkFloat, first[4].Kind);
    EXPECT_DOUBLE_EQ(12.5, first[4].AsFloat);
    EXPECT_EQ(QStringLiteral("línea"), first[5].AsString);
    query->Next();
    const TVlValueArray second = VlRecordValues(*query);
    EXPECT_EQ(QStringLiteral("F"), second[2].AsString);
    // ALTA was not given for row 2, so it is null, yet the value keeps the datetime kind from the
    // column.
    EXPECT_TRUE(second[3].IsNull);
    EXPECT_EQ(vkDateTime, second[3].Kind);
    VlQueryRelease(query);
}

TEST(VlQueryCS, BigIntegersAreReadAsNumbers)
{
    TFbTestDatabase db(QStringLiteral("create table BIG (N bigint, I integer)"));
    auto connection = Connect(db);
    // 9000000000 does not fit in 32 bits.
    Exec(*connection, QStringLiteral("insert into BIG values (:N, 7)"), { 9000000000LL });
    TVlQueryCS* query = VlQueryOpen({ QStringLiteral("select N, I from BIG") }, {}, connection.get());
    const TVlValueArray values = VlRecordValues(*query);
    VlQueryRelease(query);
    // The bigint value comes back as a float, while the integer column stays an integer.
    EXPECT_EQ(vkFloat, values[0].Kind);
    EXPECT_EQ(9000000000.0, values[0].AsFloat);
    EXPECT_EQ(vkInteger, values[1].Kind);
    EXPECT_EQ(7, values[1].AsInteger);
}

// Nothing may leave a destructor: a query whose closing fails is still
// destroyed, and so is one given back to a connection that has gone.
// The real engine, with the statements it prepares counted.
class TCountingDriver : public TSqlDriver {
public:
    // Counts every Prepare call; all other calls forward to inner_ unchanged.
    int prepared = 0;
    QString DriverName() const override { return inner_.DriverName(); }
    void Connect(const TSqlConnectParams& params) override { inner_.Connect(params); }
    void Disconnect() override { inner_.Disconnect(); }
    bool Connected() const override { return inner_.Connected(); }
    std::unique_ptr<TSqlStatement> Prepare(const QString& sql) override
    {
        ++prepared;
        return inner_.Prepare(sql);
    }
    void StartTransaction() override { inner_.StartTransaction(); }
    void Commit() override { inner_.Commit(); }
    void Rollback() override { inner_.Rollback(); }
    bool InTransaction() const override { return inner_.InTransaction(); }

private:
    // The real Firebird driver that every call is passed to.
    TFirebirdDriver inner_;
};

// Each count is the run's total of Prepare calls over the six opens. With none kept, all six
// prepare. With two kept, only four do, so two of the repeated texts reuse a statement the query
// kept.
TEST(VlQueryCS, KeptStatementsAreNotPreparedAgain)
{
    struct TCase {
        const char* name;
        int kept;
        int prepared;
    };
    // Texts A, B, C, A, B, then A after the connection was reopened.
    const TCase cases[] = {
        { "none kept", 0, 6 },
        { "one kept: B and C push A out", 1, 6 },
        { "two kept", 2, 4 },
    };
    TFbTestDatabase db(kArticles);
    const QStringList texts { QStringLiteral("select ID from ART where ID = :par0"),
        QStringLiteral("select NOMBRE from ART where ID > :par0"), QStringLiteral("select count(*) from ART where ID < :par0") };
    for (const TCase& c : cases) {
        TVlConnectionCS connection;
        VlConfigureInterBase(&connection);
        VlSetConnectionParam(&connection, QStringLiteral("Database"), db.Path());
        auto driver = std::make_unique<TCountingDriver>();
        // A reference is taken before the driver is moved, because the connection owns it
        // afterwards and it lives as long as the connection.
        TCountingDriver& counted = *driver;
        connection.SetDriver(std::move(driver));
        connection.Open();
        TVlQueryCS query;
        query.SetConnection(&connection);
        query.SetKeptStatements(c.kept);
        for (const int i : { 0, 1, 2, 0, 1 }) {
            query.SetSQL(texts[i]);
            query.ParamByName(QStringLiteral("par0")).SetAsInteger(1);
            query.Open();
            query.Close();
        }
        // Reopening the connection comes before the last open, and checking the ID field shows
        // that text A still runs on the new attachment.
        connection.Close();
        connection.Open();
        query.SetSQL(texts[0]);
        query.ParamByName(QStringLiteral("par0")).SetAsInteger(1);
        query.Open();
        EXPECT_EQ(query.Fields(0).FieldName(), QStringLiteral("ID")) << c.name;
        query.Close();
        EXPECT_EQ(counted.prepared, c.prepared) << c.name;
    }
}

TEST(VlQueryCS, DestroyingAQueryWhoseCloseFailsDoesNotEscape)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    auto* query = new TVlQueryCS;
    query->SetConnection(connection.get());
    query->SetSQL(QStringLiteral("select ID from ART"));
    query->Open();
    // The handler raises, so Close fails and the query stays active.
    query->SetBeforeClose([](TDataSet&) { DatabaseError(QStringLiteral("no se cierra")); });
    EXPECT_THROW(query->Close(), EDatabaseError);
    EXPECT_TRUE(query->Active());
    // The test passes only if deleting the still-open query lets no exception out.
    delete query;
}

TEST(VlQueryCS, ParameterCountIsChecked)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    TVlQueryCS* query = QueryCreate({ QStringLiteral("select ID from ART where ID = :A or ID = :B") }, connection.get());
    try {
        // Three values for two parameters are refused, and the message gives both counts.
        VlBindValues(*query, { 1, 2, 3 });
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(QStringLiteral("Número incorrecto de parámetros en query (3 en lugar de 2)"), e.Message());
    }
    // Fewer values than parameters bind only the leading ones, so the second parameter keeps the 9
    // set here.
    query->Params().Items(1).SetAsInteger(9);
    VlBindValues(*query, { 5 });
    EXPECT_EQ(TVariant(5), query->Params().Items(0).Value());
    EXPECT_EQ(TVariant(9), query->Params().Items(1).Value());
    VlQueryRelease(query);
}

TEST(VlQueryCS, ParameterTypeFromItsName)
{
    struct {
        const char* name;
        TFieldType type;
        const char* error;
    } cases[] = {
        { "_FH_DESDE", ftTimeStamp, nullptr },
        { "_L_ACTIVO", ftString, nullptr },
        { "_E_ID", ftInteger, nullptr },
        { "_n_precio", ftFloat, nullptr },
        { "_F_DIA", ftDate, nullptr },
        { "_H_HORA", ftTime, nullptr },
        { "_M_TEXTO", ftMemo, nullptr },
        { "_ABC_NAME", ftUnknown, nullptr },
        { "_E", ftUnknown, nullptr },
        { "NAME", ftUnknown, nullptr },
        { "_X_NAME", ftUnknown, "Tipo 'X' inválido para el parámetro '_X_NAME'" },
        { "__NAME", ftUnknown, "Tipo '' inválido para el parámetro '__NAME'" },
    };
    // Per the cases: a lowercase code still types; "_ABC_", "_E" and a name without a leading
    // underscore stay untyped; a single unknown letter or an empty code raises naming it.
    for (const auto& c : cases) {
        const TParam param(QString::fromLatin1(c.name));
        if (c.error) {
            try {
                VlParamTypeFromName(param, true, true);
                ADD_FAILURE() << c.name;
            } catch (const EDatabaseError& e) {
                EXPECT_EQ(QString::fromUtf8(c.error), e.Message());
            }
        } else {
            EXPECT_EQ(c.type, VlParamTypeFromName(param, true, true)) << c.name;
        }
    }
    // With the first flag false, _FH_ gives ftDateTime instead of ftTimeStamp.
    EXPECT_EQ(ftDateTime, VlParamTypeFromName(TParam(QStringLiteral("_FH_X")), false, true));
    // With the second flag false, _L_ gives ftBoolean instead of ftString.
    EXPECT_EQ(ftBoolean, VlParamTypeFromName(TParam(QStringLiteral("_L_X")), true, false));
}

TEST(VlQueryCS, UnassignedValueLeavesAnUntypedParameterAndIsRefusedForATypedOne)
{
    TParam untyped(QStringLiteral("A"));
    untyped.SetAsInteger(3);
    // An unassigned value leaves the untyped parameter's earlier 3 in place.
    VlBindValue(untyped, TVariant(), true, true);
    EXPECT_EQ(TVariant(3), untyped.Value());
    TParam typed(QStringLiteral("_E_A"));
    // The same unassigned value is refused for a parameter typed by its name.
    EXPECT_THROW(VlBindValue(typed, TVariant(), true, true), EDatabaseError);
}

TEST(VlQueryCS, CountStatements)
{
    struct {
        const char* select;
        const char* expression;
        const char* count;
    } cases[] = {
        { "select A, B from T where A > 1 order by B", "", "select count(*) from T where A > 1" },
        { "select A, (select max(X) from U) from T where A = 'from' group by A", "", "select count(*) from T where A = 'from'" },
        { "SELECT 'FROM' as A FROM T ORDER BY A", "", "select count(*) from T" },
        { "select CODIGO from T", "distinct CODIGO", "select count(distinct CODIGO) from T" },
        { "select A\r\nfrom T\r\nwhere B = :B", "", "select count(*) from T\r\nwhere B = :B" },
    };
    // Per the cases, VlCountSQL puts count(*), or count of the given expression, in place of the
    // select list. It finds the outer FROM past string literals and subqueries, and drops ORDER BY
    // and GROUP BY. It keeps the rest, line breaks included, and writes lowercase keywords even
    // for uppercase input.
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.count), VlCountSQL(QString::fromLatin1(c.select), QString::fromLatin1(c.expression)))
            << c.select;
}

TEST(VlQueryCS, RecordCountOfAQueryWithParameters)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    for (int i = 1; i <= 7; ++i)
        Exec(*connection, QStringLiteral("insert into ART (ID, NOMBRE) values (:ID, :N)"), { i, i % 2 ? "impar" : "par" });
    TVlQueryCS query;
    query.SetConnection(connection.get());
    query.SetSQL(QStringLiteral("select ID, NOMBRE from ART where NOMBRE = :N order by ID"));
    query.ParamByName(QStringLiteral("N")).SetAsString(QStringLiteral("impar"));
    EXPECT_EQ(4, VlRecordCountCS(query));
    // mod(ID, 3) gives 1, 0, 2 and 1 for the odd IDs, which is three distinct values.
    EXPECT_EQ(3, VlRecordCountCS(query, QStringLiteral("distinct mod(ID, 3)"))); // IDs 1, 3, 5, 7
}

TEST(VlQueryCS, QueryValueDefaults)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    Exec(*connection, QStringLiteral("insert into ART (ID) values (1)"));
    const QStringList sql = { QStringLiteral("select NOMBRE from ART where ID = :ID") };
    // Row 1 exists with a null NOMBRE, so the first default is returned. No row has ID 2, so the
    // second default is returned.
    EXPECT_EQ(QStringLiteral("nulo"), VlQueryValue(sql, { 1 }, connection.get(), QStringLiteral("nulo"), QStringLiteral("nada")));
    EXPECT_EQ(QStringLiteral("nada"), VlQueryValue(sql, { 2 }, connection.get(), QStringLiteral("nulo"), QStringLiteral("nada")));
}

// A look-up reads the first row and gives its query back closed at once, so
// the same cached query serves every following look-up.
TEST(VlQueryCS, QueryValueReadsTheFirstRowAndGivesTheQueryBack)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    for (int i = 1; i <= 5; ++i)
        Exec(*connection, QStringLiteral("insert into ART (ID, NOMBRE) values (:ID, :N)"), { i, QStringLiteral("n%1").arg(i) });
    Exec(*connection, QStringLiteral("insert into ART (ID) values (6)"));
    struct TCase {
        const char* sql;
        std::vector<TVariant> values;
        const char* expected;
    };
    // Traces: ID >= 6 finds row 6, whose NOMBRE is null, giving "nulo". ID >= 7 finds nothing,
    // giving "nada". Descending from 1 starts at row 6, giving "nulo". The ID-first text gives row
    // 3's ID.
    const TCase cases[] = {
        { "select NOMBRE from ART where ID >= :ID order by ID", { 2 }, "n2" },
        { "select NOMBRE from ART where ID >= :ID order by ID", { 4 }, "n4" },
        { "select NOMBRE from ART where ID >= :ID order by ID", { 6 }, "nulo" },
        { "select NOMBRE from ART where ID >= :ID order by ID", { 7 }, "nada" },
        { "select NOMBRE from ART where ID >= :ID order by ID desc", { 1 }, "nulo" },
        { "select ID, NOMBRE from ART where ID <= :ID order by ID desc", { 3 }, "3" },
        { "select NOMBRE, ID from ART where ID <= :ID order by ID desc", { 9 }, "nulo" },
    };
    // Counts taken before the loop, so rows inserted through Exec do not affect the comparison.
    const int cached = connection->QueryCache().Count();
    const int hits = connection->QueryCache().Hits();
    for (int round = 0; round < 50; ++round) {
        for (const TCase& c : cases) {
            EXPECT_EQ(QString::fromLatin1(c.expected),
                VlQueryValue({ QString::fromLatin1(c.sql) }, c.values, connection.get(), QStringLiteral("nulo"),
                    QStringLiteral("nada")))
                << c.sql << " round " << round;
        }
    }
    // A query left busy would have made the next look-up take another one.
    EXPECT_EQ(cached + 4, connection->QueryCache().Count());
    // There are four distinct texts, because the first four cases share one. Over 350 look-ups,
    // only the first use of each text creates a query, so 346 are hits.
    EXPECT_EQ(hits + 50 * 7 - 4, connection->QueryCache().Hits());
    // Each look-up reads afresh.
    Exec(*connection, QStringLiteral("delete from ART"));
    // After the delete, the look-up finds no row and returns the no-row default, so no earlier
    // result is reused.
    EXPECT_EQ(QStringLiteral("nada"),
        VlQueryValue({ QString::fromLatin1(cases[0].sql) }, { 1 }, connection.get(), QString(), QStringLiteral("nada")));
}

// Rows after the first are never read: the second row's division by zero
// is not met by a look-up, while opening the query, which reads them all,
// still meets it.
TEST(VlQueryCS, QueryValueDoesNotReadTheRowsAfterTheFirst)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    Exec(*connection, QStringLiteral("insert into ART (ID) values (1)"));
    Exec(*connection, QStringLiteral("insert into ART (ID) values (2)"));
    // Row 1 gives 10 / 1 = 10, but row 2 divides by zero.
    const QStringList sql = { QStringLiteral("select 10 / (2 - ID) from ART where ID <= :ID order by ID") };
    const int cached = connection->QueryCache().Count();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(QStringLiteral("10"), VlQueryValue(sql, { 2 }, connection.get()));
    // Opening fetches every row, so it reaches row 2 and fails.
    EXPECT_THROW(VlQueryOpen(sql, { 2 }, connection.get()), EDatabaseError);
    EXPECT_EQ(QStringLiteral("10"), VlQueryValue(sql, { 2 }, connection.get()));
    // The failed open gave its query back, so the same single cached query keeps serving this
    // text.
    EXPECT_EQ(cached + 1, connection->QueryCache().Count());
}

// The first row's failure, and the execution's, are raised as the query's
// error, and the query is given back for the next look-up.
TEST(VlQueryCS, QueryValueRaisesTheFirstRowsError)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    Exec(*connection, QStringLiteral("insert into ART (ID, NOMBRE) values (1, 'uno')"));
    Exec(*connection, QStringLiteral("insert into ART (ID, NOMBRE) values (2, 'dos')"));
    const TScopedValue ownErrors(VlRaiseOwnErrors, true);
    struct TCase {
        const char* name;
        const char* sql;
        TVariant value;
        const char* message;
    };
    // The first case fails when fetching row 1, where ID - 1 is 0. The second fails at execution,
    // because "x" cannot convert to the integer ID, and its translated text contains "convertir".
    const TCase cases[] = {
        { "first row", "select NOMBRE || (10 / (ID - 1)) from ART where ID >= :ID order by ID", 1, "divide by zero" },
        { "execution", "select NOMBRE from ART where ID = :ID", QStringLiteral("x"), "convertir" },
    };
    const int cached = connection->QueryCache().Count();
    for (const TCase& c : cases) {
        const QString sql = QString::fromLatin1(c.sql);
        try {
            VlQueryValue({ sql }, { c.value }, connection.get());
            ADD_FAILURE() << c.name;
        } catch (const EVlDBQueryError& e) {
            EXPECT_EQ(voSelect, e.Operation()) << c.name;
            EXPECT_EQ(sql, e.CommandText()) << c.name;
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message), Qt::CaseInsensitive))
                << c.name << ": " << e.Message().toStdString();
        }
        // Row 2 gives "dos" followed by 10 / 1 for the first text and plain "dos" for the second,
        // hence the prefix check.
        const QString next = VlQueryValue({ sql }, { 2 }, connection.get());
        EXPECT_TRUE(next.startsWith(QStringLiteral("dos"))) << c.name << ": " << next.toStdString();
    }
    // One cache entry per text, so neither failure left its query busy.
    EXPECT_EQ(cached + 2, connection->QueryCache().Count());
}

// A select the read-only transaction refuses runs again where it may write,
// and what it wrote is committed once the look-up is done.
TEST(VlQueryCS, QueryValueThatWritesIsCommitted)
{
    // LOGGED inserts its argument into LOG, so selecting it writes.
    TFbTestDatabase db(QStringLiteral("create table LOG (ID integer);;"
                                      "create function LOGGED(N integer) returns integer as begin "
                                      "insert into LOG values (:N); return N; end"));
    auto connection = Connect(db);
    // The watcher is a separate attachment, so it counts only rows that were committed.
    auto watcher = Connect(db);
    const QStringList count = { QStringLiteral("select count(*) from LOG") };
    int logged = 0;
    // Through the cache, and with queries made and freed for each look-up.
    for (const bool cached : { true, false }) {
        connection->QueryCache().SetEnabled(cached);
        for (int i = 1; i <= 3; ++i) {
            EXPECT_EQ(QString::number(i),
                VlQueryValue({ QStringLiteral("select LOGGED(:N) from rdb$database") }, { i }, connection.get()));
            // logged keeps counting across both passes, from 1 to 6.
            EXPECT_EQ(QString::number(++logged), VlQueryValue(count, {}, watcher.get())) << cached;
        }
    }
}

// A look-up gives the text the first field shows once the query is open,
// whatever the column's type.
TEST(VlQueryCS, QueryValueIsTheFirstFieldsText)
{
    TFbTestDatabase db(QStringLiteral(
        "create table V (ID integer not null primary key, S smallint, B bigint, N numeric(15,2), D double precision, "
        "F date, H time, FH timestamp, C char(5), T varchar(20), M blob sub_type text, L boolean, X blob)"));
    auto connection = Connect(db);
    Exec(*connection, QStringLiteral("insert into V values (1, -7, 9000000000, 1234.5, 0.1, '2024-02-29', '13:45:07.1234', "
                                     "'1999-12-31 23:59:59.9999', 'ab', 'Café ñ', 'línea', true, x'00ff')"));
    Exec(*connection, QStringLiteral("insert into V (ID) values (2)"));
    const QStringList columns = { "ID", "S", "B", "N", "D", "F", "H", "FH", "C", "T", "M", "L", "X", "T, ID", "ID, T",
        "'x' || T", "T as \"t\", ID as \"id2\"" };
    for (const QString& column : columns) {
        for (const int id : { 1, 2 }) {
            const QString sql = QStringLiteral("select %1 from V where ID = :ID").arg(column);
            TVlQueryCS query;
            query.SetConnection(connection.get());
            query.SetSQL(sql);
            query.ParamByName(QStringLiteral("ID")).SetAsInteger(id);
            query.Open();
            // The expected text comes from a plain open; a null field becomes the same default the
            // look-up is given.
            const QString expected = query.Fields(0).IsNull() ? QStringLiteral("<nulo>") : query.Fields(0).AsString();
            query.Close();
            EXPECT_EQ(expected, VlQueryValue({ sql }, { id }, connection.get(), QStringLiteral("<nulo>")))
                << sql.toStdString() << " " << id;
        }
    }
}

// Whatever set on a cached query would see it open (fields of its own,
// handlers, a filter, an index, a data source) keeps a look-up opening it.
TEST(VlQueryCS, QueryValueOpensAQueryWhoseOpeningIsSeen)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    // Names chosen so that ID order gives "uno" first and name order gives "dos" first.
    for (const auto& [id, name] : { std::pair { 1, "uno" }, { 2, "dos" }, { 3, "tres" } })
        Exec(*connection, QStringLiteral("insert into ART (ID, NOMBRE) values (:ID, :N)"), { id, QString::fromLatin1(name) });
    int heard = 0;
    TDataSource source;
    struct TCase {
        const char* name;
        std::function<void(TVlQueryCS&)> set;
        const char* expected;
        int heard;
    };
    // A field of size 2 cuts "uno" to "un". The filter skips ID 1. The index sorts by name. Each
    // handler fires once. The data source hears two state changes.
    const TCase cases[] = {
        { "nothing set", [](TVlQueryCS&) {}, "uno", 0 },
        { "field of its own", [](TVlQueryCS& q) { q.AddField(QStringLiteral("NOMBRE"), ftString, 2, fkData); }, "un", 0 },
        { "filter", [](TVlQueryCS& q) { q.SetFilter(QStringLiteral("ID > 1")); q.SetFiltered(true); }, "dos", 0 },
        { "index", [](TVlQueryCS& q) { q.SetIndexFieldNames(QStringLiteral("NOMBRE")); }, "dos", 0 },
        { "before open", [&heard](TVlQueryCS& q) { q.SetBeforeOpen([&heard](TDataSet&) { ++heard; }); }, "uno", 1 },
        { "after open", [&heard](TVlQueryCS& q) { q.SetAfterOpen([&heard](TDataSet&) { ++heard; }); }, "uno", 1 },
        { "after scroll", [&heard](TVlQueryCS& q) { q.SetAfterScroll([&heard](TDataSet&) { ++heard; }); }, "uno", 1 },
        { "before close", [&heard](TVlQueryCS& q) { q.SetBeforeClose([&heard](TDataSet&) { ++heard; }); }, "uno", 1 },
        { "after close", [&heard](TVlQueryCS& q) { q.SetAfterClose([&heard](TDataSet&) { ++heard; }); }, "uno", 1 },
        { "data source", [&](TVlQueryCS& q) {
             source.SetDataSet(&q);
             source.SetOnStateChange([&heard](TDataSource&) { ++heard; });
         }, "uno", 2 },
    };
    int n = 0;
    for (const TCase& c : cases) {
        // A text of its own per case, so each gets a fresh cached query.
        const QStringList sql = { QStringLiteral("select NOMBRE, ID from ART order by ID /* %1 */").arg(++n) };
        TVlQueryCS* query = QueryCreate(sql, connection.get());
        c.set(*query);
        VlQueryRelease(query);
        // Reset after the case's setup, so only the look-up's own events count.
        heard = 0;
        EXPECT_EQ(QString::fromLatin1(c.expected), VlQueryValue(sql, {}, connection.get())) << c.name;
        EXPECT_EQ(c.heard, heard) << c.name;
        // Detached, so the source no longer refers to this case's query.
        source.SetDataSet(nullptr);
    }
}

// Columns that cannot all make fields fail as opening the query does, and
// every time: a failed opening leaves none of its fields behind.
TEST(VlQueryCS, QueryValueOfColumnsWithTheSameName)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    Exec(*connection, QStringLiteral("insert into ART (ID, NOMBRE) values (1, 'uno')"));
    // "ID, ID" repeats a name. The lowercase quoted alias is reported as a duplicate of NOMBRE
    // too.
    for (const char* text : { "select ID, ID from ART", "select NOMBRE, ID as \"nombre\" from ART" }) {
        const QString sql = QString::fromLatin1(text);
        // Two tries show that a failed look-up leaves nothing behind that changes the next result.
        for (int i = 0; i < 2; ++i) {
            try {
                VlQueryValue({ sql }, {}, connection.get());
                ADD_FAILURE() << text;
            } catch (const EDatabaseError& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("duplicado"))) << e.Message().toStdString();
            }
        }
        TVlQueryCS query;
        query.SetConnection(connection.get());
        query.SetSQL(sql);
        for (int i = 0; i < 2; ++i) {
            EXPECT_THROW(query.Open(), EDatabaseError) << text;
            // A failed open leaves no fields, so the second open fails the same way.
            EXPECT_EQ(0, query.FieldCount()) << text;
        }
    }
}

TEST(VlQueryCS, FailedOpenGivesTheQueryBack)
{
    TFbTestDatabase db(kArticles);
    auto connection = Connect(db);
    const QStringList sql = { QStringLiteral("select ID from ART where ID = :ID") };
    // Two values for one parameter fail at binding; the text "x" fails at execution.
    EXPECT_THROW(VlQueryOpen(sql, { 1, 2 }, connection.get()), EDatabaseError);
    EXPECT_THROW(VlQueryOpen(sql, { QStringLiteral("x") }, connection.get()), EDatabaseError);
    TVlQueryCS* query = VlQueryOpen(sql, { 1 }, connection.get());
    // The text has one cache entry. The two later calls were hits, so both failures gave the query
    // back.
    EXPECT_EQ(1, connection->QueryCache().Count());
    EXPECT_EQ(2, connection->QueryCache().Hits());
    VlQueryRelease(query);
}

TEST(VlQueryCS, QueryCreateWithoutAnyConnection)
{
    try {
        // Only the text is given, with no connection.
        QueryCreate({ QStringLiteral("select 1 from rdb$database") });
        FAIL();
    } catch (const EVlException& e) {
        EXPECT_EQ(QStringLiteral("QueryCreate: falta por configurar la conexión"), e.Message());
    }
}

TEST(VlQueryCS, StatementKinds)
{
    struct {
        const char* sql;
        TVlOperation kind;
    } cases[] = {
        { "  Select 1", voSelect }, { "selection", voSelect }, { "INSERT into", voInsert }, { "update", voUpdate },
        { "delete", voDelete }, { "execute procedure", voExecute }, { "recreate table", voDefine },
        { "alter", voDefine }, { "drop", voDefine }, { "create", voDefine }, { "commit", voOther },
    };
    // Per the cases, leading spaces are skipped, case is ignored and only the first word's start
    // is compared, so "selection" counts as a select.
    for (const auto& c : cases)
        EXPECT_EQ(c.kind, VlStatementKind(QString::fromLatin1(c.sql))) << c.sql;
}

TEST(VlQueryCS, ValueRoutines)
{
    TVlValue zeroDate;
    zeroDate.Kind = vkDateTime;
    // A datetime value left at zero converts to a null variant.
    EXPECT_TRUE(VlGetVariant(zeroDate).IsNull());
    TVlValue five;
    five.AsInteger = 5;
    TVlValue nothing;
    VlSetNull(nothing);
    TVlValue seven;
    seven.AsInteger = 7;
    TParams params;
    params.CreateParam(QStringLiteral("par0"));
    params.CreateParam(QStringLiteral("par1")).SetAsInteger(99);
    params.CreateParam(QStringLiteral("par2"));
    // With the last argument true, the null value leaves par1's 99 untouched.
    VlAssignParams(params, { five, nothing, seven }, 0, true);
    EXPECT_EQ(TVariant(5), params.Items(0).Value());
    EXPECT_EQ(TVariant(99), params.Items(1).Value());
    EXPECT_EQ(TVariant(7), params.Items(2).Value());
    // The groups are joined in order before binding, and here the null does clear par1.
    VlAssignParamsMulti(params, { { seven }, { nothing, five } });
    EXPECT_EQ(TVariant(7), params.Items(0).Value());
    EXPECT_TRUE(params.Items(1).IsNull());
    EXPECT_EQ(TVariant(5), params.Items(2).Value());
    EXPECT_EQ(3u, VlConcatValues({ five }, { nothing, seven }).size());
    // A null value becomes TVariant::Null in the result.
    EXPECT_EQ((std::vector<TVariant> { 5, TVariant::Null() }), VlValuesVariant({ five, nothing }));
}

// With no-wait the update fails at once and is retried; waiting on locks it
// blocks until the holder commits and then fails with an update conflict,
// retried too.
TEST(VlQueryCS, DeadlockIsRetriedUntilTheOtherTransactionCommits)
{
    for (const bool waitOnLocks : { false, true }) {
        TFbTestDatabase db(kArticles);
        auto holder = Connect(db);
        // The first pass uses a no-wait attachment and the second waits on locks.
        auto waiter = Connect(db, waitOnLocks);
        Exec(*holder, QStringLiteral("insert into ART (ID, NOMBRE) values (1, 'a')"));
        holder->StartTransaction();
        // The holder's uncommitted update locks row 1 until the thread commits it 300 ms later.
        Exec(*holder, QStringLiteral("update ART set NOMBRE = 'holder' where ID = 1"));
        std::thread committer([&holder] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            holder->Commit();
        });
        TVlQueryCS* update = QueryCreate({ QStringLiteral("update ART set NOMBRE = 'waiter' where ID = 1") }, waiter.get());
        int rows = 0;
        // ExecSQL retries the conflict until the holder has committed, and then updates the one
        // row.
        EXPECT_NO_THROW(rows = update->ExecSQL()) << waitOnLocks;
        // Joined before the query is given back, so the holder's commit has finished.
        committer.join();
        VlQueryRelease(update);
        EXPECT_EQ(1, rows);
        EXPECT_EQ(QStringLiteral("waiter"), VlQueryValue({ QStringLiteral("select NOMBRE from ART") }, {}, holder.get()));
    }
}

TEST(VlQueryCS, RetryStopsAtOtherErrors_ScriptedDriver)
{
    auto connection = std::make_unique<TVlConnectionCS>();
    auto driver = std::make_unique<TScriptedDriver>(QStringLiteral("Interbase"));
    TScriptedDriver* scripted = driver.get();
    connection->SetDriver(std::move(driver));
    // Three deadlocks are scripted, then one arithmetic failure for the next update.
    scripted->FailNext(QStringLiteral("update"),
        { QStringLiteral("deadlock"), QStringLiteral("update conflicts with concurrent update") }, 3);
    scripted->FailNext(QStringLiteral("update"), { QStringLiteral("arithmetic exception") });
    TVlQueryCS* query = QueryCreate({ QStringLiteral("update T set A = 1") }, connection.get());
    try {
        query->ExecSQL();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(QStringLiteral("arithmetic exception"), e.Message());
    }
    // Three deadlock retries followed by the failing fourth run: the retry stops at the first
    // error that is not a deadlock and raises it.
    EXPECT_EQ(4u, scripted->Executions().size());
    // Nothing more is scripted, so the next run succeeds and reports 0 rows.
    EXPECT_EQ(0, query->ExecSQL());
    VlQueryRelease(query);
}

} // namespace
