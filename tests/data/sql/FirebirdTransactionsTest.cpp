// Which transaction a statement runs in, and what a failed commit leaves:
// against real embedded databases, watched from a second attachment.
#include "data/sql/FirebirdDriver.h"
#include "tests/common/FirebirdTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Prepares and executes in one call and drops the statement; the tests use it for writes, where
// all that matters is whether the write throws.
void Exec(TSqlDriver& driver, const QString& sql, const std::vector<TVariant>& params = {})
{
    driver.Prepare(sql)->Execute(params);
}

// Reads every ID of `table` in ascending order and joins them with commas, so an empty table gives
// an empty string; the row-lock case expects exactly that for LOG.
QString Ids(TSqlDriver& driver, const QString& table)
{
    QStringList ids;
    for (const auto& row : SqlRows(driver, QStringLiteral("select ID from %1 order by ID").arg(table)))
        ids << row[0].ToString();
    return ids.join(QLatin1Char(','));
}

// The read-only flag of the transaction the statement runs in.
const QString kReadOnly
    = QStringLiteral("(select mon$read_only from mon$transactions where mon$transaction_id = current_transaction)");

// Statements are separated by double semicolons. WRITES inserts into LOG and returns the read-only
// flag of its own transaction. WRITES_LATER writes only after its first row has been fetched.
// LOGGED writes from inside a function. Each one is a different way a plain select can change
// data.
const QString kSchema = QStringLiteral(
    "create table T (ID integer not null primary key, M blob sub_type text);;"
    "create table LOG (ID integer);;"
    "insert into T values (1, 'hola');;"
    "create procedure WRITES returns (RO smallint) as begin "
    "  insert into LOG values (1); "
    "  RO = (select mon$read_only from mon$transactions where mon$transaction_id = current_transaction); suspend; end;;"
    "create procedure WRITES_LATER returns (N integer) as begin "
    "  N = 1; suspend; insert into LOG values (2); N = 2; suspend; end;;"
    "create function LOGGED returns integer as begin insert into LOG values (3); return 3; end");

TEST(FirebirdTransactions, PlainSelectReadsInTheReadOnlyTransaction)
{
    TFbTestDatabase db(kSchema);
    auto driver = db.Attach();
    // Column 1 is the read-only flag of the running transaction, so 1 there means the select ran
    // in the read-only transaction.
    const auto rows = SqlRows(*driver, QStringLiteral("select ID, ") + kReadOnly + QStringLiteral(" from T"));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(TVariant(1), rows[0][1]);
}

TEST(FirebirdTransactions, SelectsThatMayWriteRunInAWriteTransaction)
{
    struct {
        const char* name;
        const char* sql;
        const char* logged;
    } cases[] = {
        { "procedure that writes", "select RO from WRITES", "1" },
        { "procedure that writes after its first row", "select N from WRITES_LATER", "2" },
        { "function that writes", "select LOGGED() from rdb$database", "3" },
        { "execute block", "execute block returns (N integer) as begin insert into LOG values (4); N = 4; suspend; end", "4" },
        { "row lock", "select ID from T where ID = 1 with lock", "" },
    };
    // Each case gets a fresh database and a second attachment. The LOG content that attachment
    // sees shows that the write happened and was committed.
    for (const auto& c : cases) {
        TFbTestDatabase db(kSchema);
        auto driver = db.Attach();
        auto other = db.Attach();
        const auto rows = SqlRows(*driver, QString::fromLatin1(c.sql));
        EXPECT_FALSE(rows.empty()) << c.name;
        // Only WRITES returns a read-only flag (the case whose LOG value is "1"); 0 shows it ran
        // in a write transaction.
        if (c.logged == QLatin1String("1")) {
            EXPECT_EQ(TVariant(0), rows[0][0]) << c.name;
        }
        // Committed once its cursor was done.
        EXPECT_EQ(QString::fromLatin1(c.logged), Ids(*other, QStringLiteral("LOG"))) << c.name;
    }
}

TEST(FirebirdTransactions, RowLockHoldsUntilTheCursorIsDone)
{
    TFbTestDatabase db(kSchema);
    auto driver = db.Attach();
    // The second attachment does not wait on locks, so a conflicting update fails at once instead
    // of blocking the test.
    TSqlConnectParams noWait = db.Params();
    noWait.WaitOnLocks = false;
    TFirebirdDriver other;
    other.Connect(noWait);
    auto locking = driver->Prepare(QStringLiteral("select ID from T with lock"));
    locking->Execute({});
    std::vector<TVariant> row;
    // After one fetch the cursor is still open, and with it the row lock taken by `with lock`.
    ASSERT_TRUE(locking->Fetch(row));
    EXPECT_THROW(Exec(other, QStringLiteral("update T set M = 'otro' where ID = 1")), ESqlDriverError);
    // Fetching past the only row ends the cursor, and the same update from the other attachment
    // then succeeds.
    EXPECT_FALSE(locking->Fetch(row));
    EXPECT_NO_THROW(Exec(other, QStringLiteral("update T set M = 'otro' where ID = 1")));
}

TEST(FirebirdTransactions, SelectWithABlobParameterFindsItsRowAndLeavesNothingOpen)
{
    TFbTestDatabase db(kSchema);
    auto driver = db.Attach();
    // A text blob compared with a string parameter must still match row 1.
    const auto rows = SqlRows(*driver, QStringLiteral("select ID from T where M = ?"), { QStringLiteral("hola") });
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(TVariant(1), rows[0][0]);
    // Counts write transactions (read-only flag 0) still open on this attachment; there must be
    // none after the select.
    const auto open = SqlRows(*driver,
        QStringLiteral("select count(*) from mon$transactions where mon$attachment_id = current_connection and mon$read_only = 0"));
    // count(*) comes back as a 64-bit integer, hence 0LL.
    EXPECT_EQ(TVariant(0LL), open[0][0]);
}

TEST(FirebirdTransactions, EachReadOfTheMonitoringTablesSeesThePresent)
{
    TFbTestDatabase db(kSchema);
    auto driver = db.Attach();
    // Counts user attachments only (system flag 0), so every read must see attachments come and go
    // as they happen.
    const QString count = QStringLiteral("select count(*) from mon$attachments where mon$system_flag = 0");
    const qint64 before = SqlRows(*driver, count)[0][0].ToInt();
    auto other = db.Attach();
    EXPECT_EQ(before + 1, SqlRows(*driver, count)[0][0].ToInt());
    other->Disconnect();
    EXPECT_EQ(before, SqlRows(*driver, count)[0][0].ToInt());
}

TEST(FirebirdTransactions, CommitEndsTheCursorsOfItsTransaction)
{
    // The second row leaves the cursor with data after one fetch, so the failing Fetch below comes
    // from the commit and not from the end of the rows.
    TFbTestDatabase db(kSchema + QStringLiteral(";;insert into T (ID) values (2)"));
    auto driver = db.Attach();
    driver->StartTransaction();
    auto select = driver->Prepare(QStringLiteral("select ID from T"));
    select->Execute({});
    std::vector<TVariant> row;
    ASSERT_TRUE(select->Fetch(row));
    driver->Commit();
    EXPECT_FALSE(driver->InTransaction());
    EXPECT_THROW(select->Fetch(row), ESqlDriverError);
    // Executing again opens the cursor anew, and the row can be fetched.
    select->Execute({});
    EXPECT_TRUE(select->Fetch(row));
}

// A database trigger refuses every commit while the session asks it to.
const QString kRefusingCommits = kSchema + QStringLiteral(
    ";;create exception E_COMMIT 'commit refused';;"
    "create trigger REFUSE on transaction commit as begin "
    "  if (rdb$get_context('USER_SESSION', 'REFUSE') = '1') then exception E_COMMIT; end");

// Sets or clears the session variable the trigger reads; with Null the trigger's comparison with
// '1' is not true, so commits go through again.
void RefuseCommits(TSqlDriver& driver, bool refuse)
{
    SqlRows(driver, QStringLiteral("select rdb$set_context('USER_SESSION', 'REFUSE', ?) from rdb$database"),
        { refuse ? TVariant(QStringLiteral("1")) : TVariant::Null() });
}

// The duplicate key fails the statement while commits are refused; the error raised must be the
// constraint's, not the trigger's.
TEST(FirebirdTransactions, FailedStatementKeepsItsOwnErrorWhenCommittingWouldFail)
{
    TFbTestDatabase db(kRefusingCommits);
    auto driver = db.Attach();
    RefuseCommits(*driver, true);
    try {
        Exec(*driver, QStringLiteral("insert into T (ID) values (1)"));
        FAIL() << "duplicate key accepted";
    } catch (const ESqlDriverError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint")))
            << e.Message().toStdString();
    }
}

TEST(FirebirdTransactions, FailedCommitLeavesNothingForTheNextWrite)
{
    TFbTestDatabase db(kRefusingCommits);
    auto driver = db.Attach();
    auto other = db.Attach();

    RefuseCommits(*driver, true);
    try {
        // Runs with no explicit transaction: the insert itself succeeds, but its commit is
        // refused, and that must surface as an error.
        Exec(*driver, QStringLiteral("insert into LOG values (10)"));
        FAIL() << "refused commit reported as success";
    } catch (const ESqlDriverError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("commit refused"))) << e.Message().toStdString();
    }
    driver->StartTransaction();
    Exec(*driver, QStringLiteral("insert into LOG values (11)"));
    // In an explicit transaction the refused commit throws, and the driver must no longer report a
    // transaction afterwards.
    EXPECT_THROW(driver->Commit(), ESqlDriverError);
    EXPECT_FALSE(driver->InTransaction());

    RefuseCommits(*driver, false);
    Exec(*driver, QStringLiteral("insert into LOG values (12)"));
    // Only 12 is visible: 10 and 11 were never committed, and nothing of them rode along with the
    // commit of 12.
    EXPECT_EQ(QStringLiteral("12"), Ids(*other, QStringLiteral("LOG")));
}

} // namespace
