/*
 * Tests the client/server connection layer. Some tests use an embedded Firebird database from
 * TFbTestDatabase; others use the scripted driver, which needs no server and records the SQL it
 * receives. They cover database path splitting, dialect-specific date literals, InterBase
 * defaults, error translation, lost connections and the per-connection query cache. In that cache,
 * QueryCreate lends a prepared query for a SQL text and VlQueryRelease hands it back and nulls the
 * caller's pointer. The cache counts requests, hits, duplicates and purges.
 */
#include "data/sql/ScriptedDriver.h"
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlQueryCS.h"
#include "tests/common/FirebirdTestSupport.h"
#include "framework/core/DateNumbers.h"
#include "tests/common/RestoreOnExit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>

namespace {

// A connection over the scripted driver, for what needs no real server.
std::unique_ptr<TVlConnectionCS> ScriptedConnection(const QString& driverName, TScriptedDriver** driver = nullptr)
{
    // The scripted driver is installed directly, so Open never looks the name up in the registry.
    // The optional out-pointer lets a test script results and read executions while the connection
    // owns the driver.
    auto connection = std::make_unique<TVlConnectionCS>();
    connection->SetDriverName(driverName);
    auto scripted = std::make_unique<TScriptedDriver>(driverName);
    if (driver)
        *driver = scripted.get();
    connection->SetDriver(std::move(scripted));
    return connection;
}

std::unique_ptr<TVlConnectionCS> FirebirdConnection(const TFbTestDatabase& db)
{
    // Opens the embedded test database with the InterBase defaults; a failing Open throws and ends
    // the test.
    auto connection = std::make_unique<TVlConnectionCS>();
    VlConfigureInterBase(connection.get());
    VlSetConnectionParam(connection.get(), QStringLiteral("Database"), db.Path());
    connection->Open();
    return connection;
}

TEST(VlConnectionCS, SplitsDatabasePaths)
{
    struct {
        const char* text;
        const char* server;
        const char* path;
        TVlProtocol protocol;
    } cases[] = {
        { "server:c:\\x.fdb", "server", "c:\\x.fdb", vlpTCP },
        { "c:\\x.fdb", "", "c:\\x.fdb", vlpLocal },
        { "x.fdb", "", "x.fdb", vlpLocal },
        { "127.0.0.1:/var/db/x.fdb", "127.0.0.1", "/var/db/x.fdb", vlpTCP },
    };
    // A colon marks a server only when it is not a drive letter's: "c:\\x.fdb" stays local, while
    // "server:c:\\x.fdb" splits at its first colon.
    for (const auto& c : cases) {
        const TVlDatabasePath split = VlSplitDatabasePath(QString::fromLatin1(c.text));
        EXPECT_EQ(QString::fromLatin1(c.server), split.Server) << c.text;
        EXPECT_EQ(QString::fromLatin1(c.path), split.Path) << c.text;
        EXPECT_EQ(c.protocol, split.Protocol) << c.text;
    }
}

TEST(VlConnectionCS, DateLiteralsFollowTheDialectOfTheDriverName)
{
    // The fraction of the day is 13:04:05 in seconds over a day's seconds, i.e. 47045/86400.
    const double march5 = 38051 + (13 * 3600 + 4 * 60 + 5) / 86400.0; // 5 March 2004 13:04:05
    struct {
        const char* driver;
        TVlDatabaseKind kind;
        const char* date;
        const char* dateTime;
        const char* time;
    } cases[] = {
        { "Interbase", dbkInterBase, "03/05/2004", "03/05/2004 13:04:05", "13:04:05" },
        { "interBASE", dbkInterBase, "03/05/2004", "03/05/2004 13:04:05", "13:04:05" },
        { "MSSQL", dbkMSSQL, "05/03/2004", "05/03/2004 13:04:05", "13:04:05" },
        { "Oracle", dbkOther, "20040305", "20040305 130405", "130405" },
    };
    // The driver name picks the dialect regardless of case: InterBase puts the month first, MSSQL
    // the day first, and any other name gives compact digits. Quoting wraps the same text in
    // single quotes.
    for (const auto& c : cases) {
        auto connection = ScriptedConnection(QString::fromLatin1(c.driver));
        EXPECT_EQ(c.kind, VlDatabaseKind(connection.get()));
        EXPECT_EQ(QString::fromLatin1(c.date), VlSQLDate(false, connection.get(), march5)) << c.driver;
        EXPECT_EQ(QLatin1Char('\'') + QString::fromLatin1(c.date) + QLatin1Char('\''), VlSQLDate(true, connection.get(), march5));
        EXPECT_EQ(QString::fromLatin1(c.dateTime), VlSQLDateTime(false, connection.get(), march5));
        EXPECT_EQ(QString::fromLatin1(c.time), VlSQLTime(false, connection.get(), march5));
    }
}

// The process's time zone for one scope.
class TScopedTimeZone {
public:
    // Sets TZ and calls tzset so the C library's local-time functions read the new zone at once;
    // the destructor restores or removes the old value the same way.
    explicit TScopedTimeZone(const char* zone)
        : saved_(qgetenv("TZ"))
        , had_(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TScopedTimeZone()
    {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }
    TScopedTimeZone(const TScopedTimeZone&) = delete;
    TScopedTimeZone& operator=(const TScopedTimeZone&) = delete;

private:
    QByteArray saved_;
    bool had_;
};

// Local times a zone skips (a daylight-saving change) are still dates.
TEST(VlConnectionCS, DateLiteralsNeedNoTimeZone)
{
    auto connection = ScriptedConnection(QStringLiteral("Interbase"));
    // One local time the Madrid zone skips and one midnight the São Paulo zone skips must print as
    // given in every zone, so no step may convert through local time.
    const double madridGap = EncodeDate(2024, 3, 31) + EncodeTime(2, 30, 0, 0);
    const double saoPauloMidnight = EncodeDate(2018, 11, 4);
    for (const char* zone : { "Europe/Madrid", "America/Sao_Paulo", "UTC" }) {
        const TScopedTimeZone scoped(zone);
        EXPECT_EQ(QStringLiteral("03/31/2024 02:30:00"), VlSQLDateTime(false, connection.get(), madridGap)) << zone;
        EXPECT_EQ(QStringLiteral("02:30:00"), VlSQLTime(false, connection.get(), madridGap)) << zone;
        EXPECT_EQ(QStringLiteral("'11/04/2018'"), VlSQLDate(true, connection.get(), saoPauloMidnight)) << zone;
    }
}

TEST(VlConnectionCS, DateLiteralsWithoutAnyConnectionRaise)
{
    try {
        // With neither a connection nor a default one, the call throws the "not configured"
        // message.
        VlSQLDate(false, nullptr, 1);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(QStringLiteral("Conexión no configurada."), e.Message());
    }
    auto connection = ScriptedConnection(QStringLiteral("MSSQL"));
    // With VlDefaultConnection set for this scope, a null connection falls back to the default,
    // here MSSQL day-first: day 1 prints as 31/12/1899.
    const TScopedValue defaultConnection(VlDefaultConnection, connection.get());
    EXPECT_EQ(QStringLiteral("31/12/1899"), VlSQLDate(false, nullptr, 1));
}

TEST(VlConnectionCS, InterBaseDefaultsAndParameterOverride)
{
    TVlConnectionCS connection;
    // A stale parameter added before configuring must be gone afterwards; the twelve defaults
    // replace the whole list.
    connection.Params() << QStringLiteral("Stale=1");
    VlConfigureInterBase(&connection);
    EXPECT_EQ(QStringLiteral("IBConnection"), connection.ConnectionName());
    EXPECT_EQ(QStringLiteral("Interbase"), connection.DriverName());
    EXPECT_EQ(QStringLiteral("getSQLDriverINTERBASE"), connection.GetDriverFunc());
    EXPECT_EQ(QStringLiteral("dbexpint.dll"), connection.LibraryName());
    EXPECT_EQ(QStringLiteral("gds32.dll"), connection.VendorLib());
    EXPECT_FALSE(connection.LoginPrompt());
    EXPECT_EQ(12, connection.Params().size());
    EXPECT_EQ(QStringLiteral("DriverName=Interbase"), connection.Params().front());
    EXPECT_EQ(QStringLiteral("Trim Char=False"), connection.Params().back());
    // Setting an existing name matches it regardless of case and keeps its position but takes the
    // caller's spelling ("password=otra" at index 3). A new name is appended, which makes 13
    // entries.
    VlSetConnectionParam(&connection, QStringLiteral("password"), QStringLiteral("otra"));
    VlSetConnectionParam(&connection, QStringLiteral("Database"), QStringLiteral("/tmp/x.fdb"));
    EXPECT_EQ(QStringLiteral("password=otra"), connection.Params()[3]);
    EXPECT_EQ(QStringLiteral("Database=/tmp/x.fdb"), connection.Params().back());
    EXPECT_EQ(13, connection.Params().size());
}

TEST(VlConnectionCS, ConnectsToAnEmbeddedDatabaseWithTheDefaults)
{
    TFbTestDatabase db(QStringLiteral("create table T (ID integer)"));
    auto connection = FirebirdConnection(db);
    EXPECT_TRUE(connection->Connected());
    EXPECT_EQ(QStringLiteral("WIN1252"),
        VlQueryValue({ QStringLiteral("select c.rdb$character_set_name from mon$attachments a join rdb$character_sets c"),
                QStringLiteral("on c.rdb$character_set_id = a.mon$character_set_id where a.mon$attachment_id = current_connection") },
            {}, connection.get())
            .trimmed());
    connection->Close();
    EXPECT_FALSE(connection->Connected());
}

TEST(VlConnectionCS, ConnectionFailureArrivesTranslated)
{
    TScriptedDriver* driver = nullptr;
    auto connection = ScriptedConnection(QStringLiteral("Interbase"), &driver);
    // The raw driver text must come back as the Spanish version-mismatch message, naming the ODS
    // the client supports and the ODS the file has.
    driver->SetConnectFailure({ QStringLiteral("unsupported on-disk structure for file /data/x.fdb; found 32779, support 12.0") });
    try {
        connection->Open();
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Versión de Firebird incorrecta.")));
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("\r\nSoporta ODS 12.0.\r\nEl fichero /data/x.fdb tiene ODS 11.")))
            << e.Message().toStdString();
    }
}

TEST(VlConnectionCS, TakesItsDriverFromTheRegistryByName)
{
    TVlConnectionCS named;
    named.SetDriverName(QStringLiteral("INTERBASE"));
    try {
        // Open with no database makes the driver from the registry, then fails to attach; the
        // exception is swallowed because only the driver matters. The lookup ignores case, while
        // the driver reports its own spelling.
        named.Open(); // no database: the driver is made, then fails to attach
    } catch (const EDatabaseError&) {
    }
    ASSERT_NE(named.Driver(), nullptr);
    EXPECT_EQ(named.Driver()->DriverName(), QStringLiteral("Interbase"));

    TVlConnectionCS unknown;
    unknown.SetDriverName(QStringLiteral("Paradox"));
    try {
        unknown.Open();
        FAIL() << "an unknown driver name connected";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Driver 'Paradox' no disponible"));
    }
    // An unknown name leaves no driver behind.
    EXPECT_EQ(unknown.Driver(), nullptr);
}

TEST(VlQueryCache, BusyTextGetsASecondInstanceAndIdleOnesAreReused)
{
    auto connection = ScriptedConnection(QStringLiteral("MSSQL"));
    connection->Open();
    TVlQueryCache& cache = connection->QueryCache();
    // The second request for the same text comes while the first is still lent, so the cache makes
    // a second instance and counts a duplicate. Lines are joined with CRLF.
    TVlQueryCS* first = QueryCreate({ QStringLiteral("select 1"), QStringLiteral("from X") }, connection.get());
    TVlQueryCS* second = QueryCreate({ QStringLiteral("select 1"), QStringLiteral("from X") }, connection.get());
    EXPECT_NE(first, second);
    EXPECT_EQ(QStringLiteral("select 1\r\nfrom X"), first->SQLText());
    EXPECT_EQ(QStringLiteral("QueryCached"), first->Name());
    EXPECT_EQ(1, cache.Duplicates());
    EXPECT_EQ(2, cache.MaxInstances());
    TVlQueryCS* keptFirst = first;
    TVlQueryCS* keptSecond = second;
    VlQueryRelease(first);
    VlQueryRelease(second);
    // VlQueryRelease takes the pointer by reference and nulls it; the kept copies exist only for
    // the comparison below.
    EXPECT_EQ(nullptr, first);
    TVlQueryCS* again = QueryCreate({ QStringLiteral("select 1"), QStringLiteral("from X") }, connection.get());
    // Either idle instance may come back. This is the third request and the first hit, and its
    // stamp equals the cache's latest use count.
    EXPECT_TRUE(again == keptFirst || again == keptSecond);
    EXPECT_EQ(2, cache.Count());
    EXPECT_EQ(1, cache.Hits());
    EXPECT_EQ(3, cache.Requests());
    EXPECT_EQ(again->CacheStamp(), cache.UseCounter());
    // Cache keys are case-sensitive, so changing SELECT's case makes a third entry.
    TVlQueryCS* otherCase = QueryCreate({ QStringLiteral("SELECT 1"), QStringLiteral("from X") }, connection.get());
    EXPECT_EQ(3, cache.Count());
    VlQueryRelease(again);
    VlQueryRelease(otherCase);
}

TEST(VlQueryCache, PurgeFreesTheOldestIdleEntriesAndKeepsBusyOnes)
{
    auto connection = ScriptedConnection(QStringLiteral("MSSQL"));
    connection->Open();
    TVlQueryCache& cache = connection->QueryCache();
    std::vector<TVlQueryCS*> busy;
    // Creates 200 entries; every twentieth one (10 in all) is released and 190 stay lent.
    for (int i = 0; i < 200; ++i) {
        TVlQueryCS* q = QueryCreate({ QStringLiteral("select %1").arg(i) }, connection.get());
        if (i % 20 == 0)
            VlQueryRelease(q);
        else
            busy.push_back(q);
    }
    EXPECT_EQ(200, cache.Count());
    EXPECT_EQ(0, cache.Purges());
    // The 201st entry triggers one purge, which frees the 10 idle entries and spares the 190 lent
    // ones: 190 plus the new one is 191.
    TVlQueryCS* fresh = QueryCreate({ QStringLiteral("select new") }, connection.get());
    EXPECT_EQ(1, cache.Purges());
    EXPECT_EQ(191, cache.Count());
    // A nonzero stamp shows each lent query is still in the cache.
    for (TVlQueryCS* q : busy)
        EXPECT_NE(0u, q->CacheStamp());
    for (TVlQueryCS*& q : busy)
        VlQueryRelease(q);
    VlQueryRelease(fresh);
}

TEST(VlQueryCache, QueryLentForAStatementIsNotHandedOutAgain)
{
    auto connection = ScriptedConnection(QStringLiteral("MSSQL"));
    connection->Open();
    // The outer query is still lent, so the same text must yield a different instance rather than
    // share it.
    TVlQueryCS* outer = QueryCreate({ QStringLiteral("update T set A = 1") }, connection.get());
    TVlQueryCS* nested = QueryCreate({ QStringLiteral("update T set A = 1") }, connection.get());
    EXPECT_NE(outer, nested);
    EXPECT_TRUE(outer->InUse());
    VlQueryRelease(nested);
    VlQueryRelease(outer);
}

TEST(VlQueryCache, DisabledCacheGivesPrivateQueriesThatReleaseFrees)
{
    auto connection = ScriptedConnection(QStringLiteral("MSSQL"));
    connection->Open();
    TVlQueryCS* cached = QueryCreate({ QStringLiteral("select 1") }, connection.get());
    VlQueryRelease(cached);
    EXPECT_EQ(1, connection->QueryCache().Count());
    // Disabling empties the cache at once. Later queries are private: stamp 0, name "Query",
    // already prepared, and freed by release.
    connection->QueryCache().SetEnabled(false);
    EXPECT_EQ(0, connection->QueryCache().Count());
    TVlQueryCS* query = QueryCreate({ QStringLiteral("select 1") }, connection.get());
    EXPECT_EQ(0u, query->CacheStamp());
    EXPECT_EQ(QStringLiteral("Query"), query->Name());
    EXPECT_TRUE(query->Prepared());
    VlQueryRelease(query);
    EXPECT_EQ(nullptr, query);
}

TEST(VlQueryCache, CachedQueriesArePreparedAgainAfterReconnecting)
{
    // Statements separated by ";;" set up the table; the same value must come back before and
    // after a reconnect.
    TFbTestDatabase db(QStringLiteral("create table T (ID integer);;insert into T values (4)"));
    auto connection = FirebirdConnection(db);
    const QStringList sql = { QStringLiteral("select ID from T") };
    EXPECT_EQ(QStringLiteral("4"), VlQueryValue(sql, {}, connection.get()));
    connection->Close();
    connection->Open();
    EXPECT_EQ(QStringLiteral("4"), VlQueryValue(sql, {}, connection.get()));
    // One entry and one hit after reconnecting: the cached query was reused and prepared again on
    // the new attachment.
    EXPECT_EQ(1, connection->QueryCache().Count());
    EXPECT_EQ(1, connection->QueryCache().Hits());
}

// A stamp of 0 means "not cached": the sequence must not wrap to it.
TEST(VlQueryCache, UseCounterGoesOnPastThirtyTwoBits)
{
    auto connection = ScriptedConnection(QStringLiteral("MSSQL"));
    connection->Open();
    TVlQueryCache& cache = connection->QueryCache();
    // Starts two below 2^32. The first request is stamped 0xFFFFFFFF, and the next three get 2^32,
    // 2^32+1 and 2^32+2 without wrapping to 0.
    cache.SetUseCounter(0xFFFFFFFEu);
    const QStringList sql = { QStringLiteral("select 1") };
    TVlQueryCS* first = QueryCreate(sql, connection.get());
    const TVlQueryCS* kept = first;
    VlQueryRelease(first);
    for (int i = 0; i < 3; ++i) {
        TVlQueryCS* again = QueryCreate(sql, connection.get());
        EXPECT_EQ(kept, again);
        EXPECT_EQ(0xFFFFFFFFull + std::uint64_t(i) + 1, again->CacheStamp());
        VlQueryRelease(again);
        EXPECT_EQ(1, cache.Count());
    }
    EXPECT_EQ(3, cache.Hits());
}

// The attachment is killed from a second one, as an administrator would:
// the failing use reports the loss, the next one connects again.
TEST(VlConnectionCS, LostConnectionReportsItselfClosedAndReconnectsOnNextUse)
{
    TFbTestDatabase db(QStringLiteral("create table T (ID integer);;insert into T values (4)"));
    auto connection = FirebirdConnection(db);
    auto killer = FirebirdConnection(db);
    const QStringList sql = { QStringLiteral("select ID from T") };
    EXPECT_EQ(QStringLiteral("4"), VlQueryValue(sql, {}, connection.get()));
    const QString id = VlQueryValue({ QStringLiteral("select current_connection from rdb$database") }, {}, connection.get());
    // Deleting a row of mon$attachments from a second attachment disconnects the first one.
    TVlQueryCS* kill = QueryCreate({ QStringLiteral("delete from mon$attachments where mon$attachment_id = :ID") }, killer.get());
    VlBindValues(*kill, { id.toLongLong() });
    kill->ExecSQL();
    VlQueryRelease(kill);

    // The connection cannot tell yet; only its next statement finds out.
    EXPECT_TRUE(connection->Connected());
    try {
        VlQueryValue(sql, {}, connection.get());
        FAIL() << "a killed attachment still answered";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(QStringLiteral("connection shutdown"), e.Message());
    }
    EXPECT_FALSE(connection->Connected());
    // Going closed drops every cached query. The next use reconnects, and the new attachment has a
    // different id.
    EXPECT_EQ(0, connection->QueryCache().Count());
    EXPECT_EQ(QStringLiteral("4"), VlQueryValue(sql, {}, connection.get()));
    EXPECT_TRUE(connection->Connected());
    EXPECT_NE(id, VlQueryValue({ QStringLiteral("select current_connection from rdb$database") }, {}, connection.get()));
}

TEST(VlQueryCache, EmptyingTheCacheSparesLentQueries)
{
    auto connection = ScriptedConnection(QStringLiteral("MSSQL"));
    connection->Open();
    TVlQueryCS* idle = QueryCreate({ QStringLiteral("select 1") }, connection.get());
    VlQueryRelease(idle);
    TVlQueryCS* lent = QueryCreate({ QStringLiteral("select 2") }, connection.get());
    // Clear frees idle entries and detaches the lent one (stamp 0), so releasing it frees it
    // instead of returning it to the cache.
    connection->QueryCache().Clear();
    EXPECT_EQ(0, connection->QueryCache().Count());
    EXPECT_EQ(0u, lent->CacheStamp());
    VlQueryRelease(lent); // freed now; the sanitizer build would catch a double free
}

TEST(VlQueryCache, QueryDestroyedBehindTheCacheIsForgotten)
{
    auto connection = ScriptedConnection(QStringLiteral("MSSQL"));
    connection->Open();
    TVlQueryCS* query = QueryCreate({ QStringLiteral("select 1") }, connection.get());
    // Deleting a cached query directly must unregister it, so the next request finds no stale
    // entry and scores no hit.
    delete query;
    EXPECT_EQ(0, connection->QueryCache().Count());
    TVlQueryCS* next = QueryCreate({ QStringLiteral("select 1") }, connection.get());
    EXPECT_EQ(0, connection->QueryCache().Hits());
    VlQueryRelease(next);
}

TEST(VlConnectionCS, PrimaryKeyFieldsFromTheCatalogue)
{
    // Covers a composite primary key declared as (Y, X), a unique constraint on B, an unrelated
    // unique constraint on C and a table with no constraint.
    TFbTestDatabase db(QStringLiteral(
        "create table A (X integer not null, Y integer not null, Z integer, constraint A_KEY primary key (Y, X));;"
        "create table B (P integer not null, Q integer not null, constraint B_PK unique (Q, P));;"
        "create table C (P integer not null, Q integer not null, constraint C_OTHER unique (P));;"
        "create table D (P integer)"));
    auto connection = FirebirdConnection(db);
    struct {
        const char* table;
        bool anyUnique;
        const char* keys;
    } cases[] = {
        { "a", false, "Y;X" },
        { "B", false, "Q;P" },
        { "C", false, "" },
        { "C", true, "P" },
        { "D", true, "" },
        { "O'X", true, "" },
    };
    // Table names match regardless of case ("a"). Without anyUnique, B's unique constraint still
    // counts while C's does not; with anyUnique, C gives P. A name with a quote must not break the
    // catalogue query and finds nothing.
    for (const auto& c : cases)
        EXPECT_EQ(QString::fromLatin1(c.keys), VlPrimaryKeyFields(QString::fromLatin1(c.table), connection.get(), c.anyUnique))
            << c.table;
}

TEST(VlConnectionCS, MSSQLDialectThroughTheScriptedDriver)
{
    TScriptedDriver* driver = nullptr;
    auto connection = ScriptedConnection(QStringLiteral("MSSQL"), &driver);
    // Scripts one string column, NOMBRE, with the row "Ana" for SQL matched by "from CLIENTES".
    driver->SetResult(QStringLiteral("from CLIENTES"), { { { QStringLiteral("NOMBRE"), ftString, 20 } }, { { QStringLiteral("Ana") } } });
    VlSetConnectionParam(connection.get(), QStringLiteral("Database"), QStringLiteral("srv:ventas"));
    const QString sql = QStringLiteral("select top 1 NOMBRE from CLIENTES where ALTA > ") + VlSQLDate(true, connection.get(), 38051)
        + QStringLiteral(" and CODIGO = :CODIGO");
    EXPECT_EQ(QStringLiteral("Ana"), VlQueryValue({ sql }, { 7 }, connection.get()));
    ASSERT_EQ(1u, driver->Executions().size());
    // The named parameter :CODIGO reaches the driver as ? with 7 bound first, and the MSSQL date
    // literal puts the day first.
    EXPECT_EQ(QStringLiteral("select top 1 NOMBRE from CLIENTES where ALTA > '05/03/2004' and CODIGO = ?"),
        driver->Executions()[0].Sql);
    EXPECT_EQ(TVariant(7), driver->Executions()[0].Params.at(0));
    // The Database parameter reaches the driver unchanged, server prefix included.
    EXPECT_EQ(QStringLiteral("srv:ventas"), driver->ConnectParams().Database);
}

} // namespace
