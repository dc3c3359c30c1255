/*
 * Exercises the SQLite driver against a file in a temporary folder: creating the file on connect,
 * typed parameters read back, declared and expression column types, affected row counts,
 * transactions, and errors. Each error carries a Spanish line first and SQLite's own line second.
 * Every fixture test gets its own folder and a driver connected in SetUp. The busy-database test
 * starts a child process, registered at the end of the file under "hold-sqlite-lock". The child
 * holds the write lock until its input closes, so the order of steps in that test matters.
 */
#include "data/sql/SqlDriverRegistry.h"
#include "data/sql/SqliteDriver.h"
#include "tests/common/TestMain.h"
#include "tests/common/TestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <iostream>

namespace {

void Exec(TSqlDriver& driver, const QString& sql, const std::vector<TVariant>& params = {})
{
    driver.Prepare(sql)->Execute(params);
}

class SqliteDriver : public testing::Test {
protected:
    void SetUp() override
    {
        // The file does not exist yet; Connect creates it, as the first test checks.
        params_.Database = dir_.filePath(QStringLiteral("prueba.sqlite"));
        driver_.Connect(params_);
    }

    // The Spanish line and SQLite's own line of the error `work` raises.
    static QStringList ErrorLines(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const ESqlDriverError& error) {
            return error.Lines();
        }
        // Reached only when `work` threw nothing; the empty list then fails the callers' isEmpty
        // assertions. Only ESqlDriverError is caught.
        return {};
    }

    // Declared before `driver_`, so members are destroyed in reverse order: the driver closes
    // before the folder and its file are removed.
    QTemporaryDir dir_;
    TSqlConnectParams params_;
    TSqliteDriver driver_;
};

TEST(SqliteDriverRegistry, FindsTheSqliteDriverByName)
{
    const auto driver = CreateSqlDriver(QStringLiteral("sqlite"));
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->DriverName(), QStringLiteral("SQLite"));
}

TEST_F(SqliteDriver, ConnectingCreatesTheFileAndAMissingFolderIsASpanishError)
{
    EXPECT_TRUE(driver_.Connected());
    EXPECT_TRUE(QFile::exists(params_.Database));
    TSqliteDriver other;
    TSqlConnectParams missing;
    // The folders "no/hay" are never created, so opening the file fails and the driver stays
    // unconnected.
    missing.Database = dir_.filePath(QStringLiteral("no/hay/carpeta.sqlite"));
    const QStringList lines = ErrorLines([&] { other.Connect(missing); });
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("No se puede abrir la base de datos"));
    EXPECT_FALSE(other.Connected());
}

TEST_F(SqliteDriver, TypedColumnsRoundTripThroughParameters)
{
    Exec(driver_, QStringLiteral("create table T (ID integer primary key, S varchar(40), M text, F double, "
                                 "C money, D date, TM time, DT datetime, B boolean, BL blob, BIG bigint, SM smallint, X)"));
    // Holds a zero byte and bytes above 0x7F, so the blob cannot come back intact if it is handled
    // as text.
    const QByteArray binary("\x00\x01\xFF\x80", 4);
    const double stamp = 45356.5 + 123.0 / 86400000.0; // 5 March 2024 12:00:00.123
    auto insert = driver_.Prepare(QStringLiteral("insert into T values (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    // One placeholder per column, 13 in all.
    ASSERT_EQ(13, insert->ParamCount());
    EXPECT_FALSE(insert->IsSelect());
    insert->Execute({1, QStringLiteral("Año €uro"), QString(5000, u'x'), 2.5, 10.25, TDateNumber{45356},
        TDateNumber{0.75}, TDateNumber{stamp}, true, binary, 9000000000LL, 7, QStringLiteral("libre")});
    EXPECT_EQ(1, insert->RowsAffected());

    const auto rows = SqlRows(driver_, QStringLiteral("select * from T"));
    ASSERT_EQ(rows.size(), 1u);
    // Integers come back as qint64 whatever their declared width, so 1 and 7 are expected as
    // qint64. X has no declared type and returns the text it was given.
    const std::vector<TVariant> expected{qint64(1), QStringLiteral("Año €uro"), QString(5000, u'x'), 2.5, 10.25,
        TDateNumber{45356}, TDateNumber{0.75}, TDateNumber{stamp}, true, binary, 9000000000LL, qint64(7),
        QStringLiteral("libre")};
    // Date-time values must agree within 1e-9 of a day, about 86 microseconds; every other kind
    // must match exactly.
    for (size_t i = 0; i < expected.size(); ++i)
        if (expected[i].Kind() == TVarKind::DateTime)
            EXPECT_NEAR(expected[i].ToDouble(), rows[0][i].ToDouble(), 1e-9) << i;
        else
            EXPECT_EQ(expected[i], rows[0][i]) << i;

    // What the file holds, as the sqlite3 shell would show it.
    const auto raw = SqlRows(driver_, QStringLiteral("select D || '', TM || '', DT || '', B + 0 from T"));
    // D was given day number 45356 alone, stored as the ISO date.
    EXPECT_EQ(raw[0][0].ToString(), QStringLiteral("2024-03-05"));
    // TM was given 0.75 of a day, which is 18 hours.
    EXPECT_EQ(raw[0][1].ToString(), QStringLiteral("18:00:00"));
    // DT keeps the 123 milliseconds added to the stamp.
    EXPECT_EQ(raw[0][2].ToString(), QStringLiteral("2024-03-05 12:00:00.123"));
    // Adding 0 shows the boolean stored as the integer 1.
    EXPECT_EQ(raw[0][3].ToInt(), 1);

    const auto columns = driver_.Prepare(QStringLiteral("select * from T"))->Columns();
    // Declared types map column by column; X, with no declared type, gives ftUnknown.
    const std::vector<TFieldType> types{ftInteger, ftString, ftMemo, ftFloat, ftCurrency, ftDate, ftTime, ftDateTime,
        ftBoolean, ftBlob, ftLargeint, ftSmallint, ftUnknown};
    ASSERT_EQ(columns.size(), types.size());
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(columns[i].DataType, types[i]) << columns[i].Name.toStdString();
    // Only varchar(40) carries a size.
    EXPECT_EQ(columns[1].Size, 40);
}

TEST_F(SqliteDriver, ExpressionColumnsTakeTheTypeOfTheirFirstValue)
{
    Exec(driver_, QStringLiteral("create table T (A integer)"));
    Exec(driver_, QStringLiteral("insert into T values (3)"));
    auto statement = driver_.Prepare(QStringLiteral("select count(*), avg(A), 'x' || A, null from T"));
    // Executed before Columns is read, because these columns have no declared type and take theirs
    // from the first row: count gives an integer, avg a real, the concatenation text, and null
    // nothing.
    statement->Execute({});
    const std::vector<TFieldType> types{ftLargeint, ftFloat, ftString, ftUnknown};
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(statement->Columns()[i].DataType, types[i]) << i;
}

TEST_F(SqliteDriver, RowsAffectedAndNullParameters)
{
    Exec(driver_, QStringLiteral("create table T (A integer, B text)"));
    // For i = 0 to 4, the odd i (1 and 3) get a Null B, leaving 2 null rows and 3 'p' rows.
    for (int i = 0; i < 5; ++i)
        Exec(driver_, QStringLiteral("insert into T values (?, ?)"), {i, i % 2 ? TVariant::Null() : TVariant(QStringLiteral("p"))});
    // `is ?` matches null where `=` would not, so a Null parameter updates the 2 null rows.
    auto update = driver_.Prepare(QStringLiteral("update T set A = A + 10 where B is ?"));
    update->Execute({TVariant::Null()});
    EXPECT_EQ(update->RowsAffected(), 2);
    update->Execute({QStringLiteral("p")});
    EXPECT_EQ(update->RowsAffected(), 3);
    auto select = driver_.Prepare(QStringLiteral("select A from T"));
    select->Execute({});
    // A select changes no rows, so its count is 0.
    EXPECT_EQ(select->RowsAffected(), 0);
}

TEST_F(SqliteDriver, TransactionsCommitAndRollBack)
{
    Exec(driver_, QStringLiteral("create table T (A integer)"));
    driver_.StartTransaction();
    EXPECT_TRUE(driver_.InTransaction());
    Exec(driver_, QStringLiteral("insert into T values (1)"));
    driver_.Rollback();
    EXPECT_FALSE(driver_.InTransaction());
    driver_.StartTransaction();
    Exec(driver_, QStringLiteral("insert into T values (2)"));
    driver_.Commit();

    // A second connection sees only the committed 2; the rolled-back 1 was never written.
    TSqliteDriver other;
    other.Connect(params_);
    const auto rows = SqlRows(other, QStringLiteral("select A from T"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], TVariant(2));
}

struct ErrorCase {
    const char* name;
    const char* sql;
    const char* spanish;
};

TEST_F(SqliteDriver, ErrorsCarryASpanishLineAndSqlitesOwn)
{
    Exec(driver_, QStringLiteral("create table P (ID integer primary key)"));
    Exec(driver_, QStringLiteral("create table T (ID integer primary key, N text not null, P integer references P, "
                                 "C integer check (C > 0))"));
    Exec(driver_, QStringLiteral("pragma foreign_keys = on"));
    Exec(driver_, QStringLiteral("insert into T values (1, 'a', null, 1)"));
    // Row 1 already exists, so each case breaks exactly one rule of T or of the SQL itself.
    const ErrorCase cases[] = {
        {"duplicate key", "insert into T values (1, 'b', null, 1)", "Ya existe un registro con la misma clave"},
        {"not null", "insert into T values (2, null, null, 1)", "Falta un valor obligatorio"},
        {"foreign key", "insert into T values (3, 'c', 99, 1)", "La operación no respeta la relación con otra tabla"},
        {"check", "insert into T values (4, 'd', null, 0)", "Un valor no cumple una condición de la tabla"},
        {"syntax", "insert into", "Error en la sentencia SQL"},
        {"missing table", "select * from NOHAY", "Error en la sentencia SQL"},
        {"two statements", "select 1; select 2", "Sólo se puede ejecutar una sentencia cada vez"},
    };
    for (const ErrorCase& c : cases) {
        const QStringList lines = ErrorLines([&] { Exec(driver_, QString::fromUtf8(c.sql)); });
        ASSERT_FALSE(lines.isEmpty()) << c.name;
        EXPECT_EQ(lines[0], QString::fromUtf8(c.spanish)) << c.name;
    }
    // The second line is SQLite's own message, passed on unchanged.
    const QStringList missing = ErrorLines([&] { Exec(driver_, QStringLiteral("select * from NOHAY")); });
    ASSERT_EQ(missing.size(), 2);
    EXPECT_EQ(missing[1], QStringLiteral("no such table: NOHAY"));
    // A trailing semicolon or comment is not a second statement.
    EXPECT_EQ(SqlRows(driver_, QStringLiteral("select 1; -- fin")).size(), 1u);
}

TEST_F(SqliteDriver, StatementsRefuseToRunOnceDisconnected)
{
    Exec(driver_, QStringLiteral("create table T (A integer)"));
    // Prepared while still connected, then run after the driver has disconnected.
    auto statement = driver_.Prepare(QStringLiteral("insert into T values (1)"));
    driver_.Disconnect();
    EXPECT_FALSE(driver_.Connected());
    try {
        statement->Execute({});
        FAIL() << "ran on a closed connection";
    } catch (const ESqlDriverError& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("La conexión con la base de datos está cerrada"));
    }
}

// A second process holding the write lock: a writer here waits the busy
// timeout, then fails with the Spanish busy text; once the other process
// lets go, the same write succeeds.
TEST_F(SqliteDriver, ABusyDatabaseFailsAfterTheTimeoutAndWorksOnceFreed)
{
    // WAL mode is stored in the file, so the child process that opens it later works in WAL too.
    Exec(driver_, QStringLiteral("pragma journal_mode = wal"));
    Exec(driver_, QStringLiteral("create table T (A integer)"));
    QProcess holder;
    StartChild(holder, QStringLiteral("hold-sqlite-lock"), {params_.Database}, QProcess::ForwardedErrorChannel);
    // The child prints "bloqueado" only after its insert, so reading that line means the write
    // lock is held. Both waits are bounded at 30 seconds.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "bloqueado");

    // A 200 ms timeout keeps the expected failure quick.
    driver_.SetBusyTimeout(200);
    const QStringList lines = ErrorLines([&] { Exec(driver_, QStringLiteral("insert into T values (1)")); });
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], QStringLiteral("La base de datos está bloqueada por otro usuario"));
    // Starting a transaction waits for the same lock and fails the same way. A failed start must
    // leave the driver outside a transaction.
    const QStringList begin = ErrorLines([&] { driver_.StartTransaction(); });
    ASSERT_FALSE(begin.isEmpty());
    EXPECT_EQ(begin[0], QStringLiteral("La base de datos está bloqueada por otro usuario"));
    EXPECT_FALSE(driver_.InTransaction());

    // Closing the child's input ends its read loop, so it commits and exits with 0.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    EXPECT_EQ(holder.exitCode(), 0);
    Exec(driver_, QStringLiteral("insert into T values (2)"));
    const auto rows = SqlRows(driver_, QStringLiteral("select A from T order by A"));
    ASSERT_EQ(rows.size(), 2u); // the holder's row committed when it let go
    EXPECT_EQ(rows[0][0], TVariant(1));
}

// Takes the write lock of the database, says so, and commits once its
// input closes.
const bool kLockHolderRegistered = RegisterChildMain("hold-sqlite-lock", [](const QStringList& args) {
    TSqliteDriver driver;
    TSqlConnectParams params;
    // The database path is the child's first argument.
    params.Database = args.value(0);
    driver.Connect(params);
    driver.StartTransaction();
    Exec(driver, QStringLiteral("insert into T values (1)"));
    std::cout << "bloqueado" << std::endl;
    std::string line;
    // Blocks until the parent closes the input; the lines read are ignored.
    while (std::getline(std::cin, line)) {
    }
    driver.Commit();
    return 0;
});

} // namespace
