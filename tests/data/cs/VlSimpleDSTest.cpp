/*
 * Tests TVlSimpleDataSet against a Firebird test database created per test, and against a scripted
 * driver where exact server errors are needed. With AutoApplyUpdates on, each post and delete goes
 * to the server at once. Conflicts with a second attachment go through the VlReconcileDialog hook,
 * and server errors are retried, translated or raised. Further tests cover options, bookmarks,
 * connections, opening and closing. The helpers build the CLI table, open a dataset with ID as
 * key, read rows through the other attachment, install a window that records what it saw, and
 * classify what an action threw. Global hooks and flags are set per test through scoped objects.
 */
#include "data/cs/SqlResolver.h"
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlDBError.h"
#include "data/cs/VlSimpleDS.h"
#include "data/sql/ScriptedDriver.h"
#include "framework/core/ApplicationHooks.h"
#include "framework/core/Exceptions.h"
#include "tests/common/FirebirdTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <optional>

namespace {

// Statements are separated by ";;". Row 2 has null CIUDAD and NOTAS, and row 3 has null NOTAS; the
// null-column tests rely on these nulls.
const QString kClients = QStringLiteral(
    "create table CLI (ID integer not null primary key, NOMBRE varchar(30), CIUDAD varchar(30), "
    "NOTAS blob sub_type text);;"
    "insert into CLI values (1, 'Ana', 'Vigo', 'nota');;"
    "insert into CLI values (2, 'Luis', null, null);;"
    "insert into CLI values (3, 'Eva', 'Lugo', null)");

// Runs a statement in the other user's attachment; it commits at once.
void OtherUser(TSqlDriver& driver, const QString& sql, const std::vector<TVariant>& params = {})
{
    driver.Prepare(sql)->Execute(params);
}

// A row as the other user sees it: NOMBRE|CIUDAD, or nothing when gone.
std::optional<QString> ServerRow(TSqlDriver& driver, int id)
{
    // Reads through the second attachment, not the dataset's connection, so the result is what the
    // server holds rather than the dataset's own copy of the row.
    const auto rows = SqlRows(driver, QStringLiteral("select NOMBRE, CIUDAD from CLI where ID = ?"), { id });
    if (rows.empty())
        return std::nullopt;
    // Only CIUDAD is checked for null. For example, row 2 gives "Luis|<null>".
    return rows[0][0].ToString() + QLatin1Char('|') + (rows[0][1].IsEmpty() ? QStringLiteral("<null>") : rows[0][1].ToString());
}

// The name "Clientes" is what error ComponentPath values later show as "TVlSimpleDataSet:
// Clientes".
std::unique_ptr<TVlSimpleDataSet> OpenClients(TVlConnectionCS& connection,
    const QString& sql = QStringLiteral("select * from CLI order by ID"))
{
    auto ds = std::make_unique<TVlSimpleDataSet>();
    ds->SetName(QStringLiteral("Clientes"));
    ds->SetConnection(&connection);
    ds->DataSet().SetCommandText(sql);
    ds->Open();
    // The flags are set after Open because the fields exist only once the statement has run. They
    // make ID the key that updates and deletes locate the row by.
    ds->FieldByName(QStringLiteral("ID")).SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    return ds;
}

void GoTo(TDataSet& ds, int id)
{
    // An ASSERT inside a void helper returns only from GoTo, not from the calling test, so the
    // test carries on at whatever record is current.
    ASSERT_TRUE(ds.Locate(QStringLiteral("ID"), { id }, 0));
}

// Holds the call count plus the arguments of the most recent call to the conflict window.
struct TDialogCall {
    int calls = 0;
    bool deleted = false;
    TUpdateStatus kind = usUnmodified;
    QString message;
    // Field values as the window read them; "<sin cambios>" stands for an unassigned NewValue or
    // CurValue.
    QString oldName, newName, curName;
};

// A conflict window that answers `answer` and notes what it was shown.
TRestoreOnExit InstallDialog(std::optional<int> answer, TDialogCall& seen)
{
    // With no answer the hook is cleared, so the dataset has no window. The no-window cases then
    // expect an error to be raised.
    if (answer)
        VlReconcileDialog = [answer, &seen](TVlCustomSimpleDataSet& ds, const TDeltaRecord&, bool deleted, const Exception& error,
                                TUpdateStatus kind) {
            ++seen.calls;
            seen.deleted = deleted;
            seen.kind = kind;
            seen.message = error.Message();
            const TField& name = ds.FieldByName(QStringLiteral("NOMBRE"));
            seen.oldName = name.OldValue().ToString();
            seen.newName = name.NewValue().IsUnassigned() ? QStringLiteral("<sin cambios>") : name.NewValue().ToString();
            seen.curName = name.CurValue().IsUnassigned() ? QStringLiteral("<sin cambios>") : name.CurValue().ToString();
            // The dataset acts on this number. What each answer does in each scenario is spelled
            // out by the ConflictsWithASecondAttachment cases, where 4 is Cancelar.
            return *answer;
        };
    else
        VlReconcileDialog = nullptr;
    // The returned guard clears the hook when the caller's scope ends. Because the lambda captures
    // `seen` by reference, the guard must be destroyed before `seen` is.
    return TRestoreOnExit([] { VlReconcileDialog = nullptr; });
}

// How an action ended: normally, with EAbort, or with any other Exception.
enum TThrown { thNothing, thAbort, thError };

TThrown Attempt(const std::function<void()>& action, QString* message = nullptr)
{
    try {
        action();
    } catch (const EAbort&) {
        return thAbort;
    } catch (const Exception& e) {
        // The message is filled only for thError. After a normal end or an abort it stays as the
        // caller left it, which the matrix test compares with "".
        if (message)
            *message = e.Message();
        return thError;
    }
    return thNothing;
}

} // namespace

// Unquoted names come back upper-cased and quoted names as written. A sub-select in the column
// list and the literal 'from X' are skipped in favour of the outer FROM. Line breaks count as
// spaces, and a statement with no FROM yields an empty name.
TEST(VlSimpleDS, StatementTableNames)
{
    struct TCase {
        const char* sql;
        const char* table;
    } cases[] = {
        { "select * from clientes", "CLIENTES" },
        { "select a.ID from Clientes a where a.ID > 1", "CLIENTES" },
        { "select * from \"Mixto\" order by 1", "Mixto" },
        { "select (select max(ID) from OTRA) as M, 'from X' from   CLI", "CLI" },
        { "select ID\r\nfrom\r\n  CLI join DIR on 1=1", "CLI" },
        { "select 1 from rdb$database", "RDB$DATABASE" },
        { "select 1", "" },
    };
    // Streaming the SQL into the expectation labels whichever case fails.
    for (const TCase& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.table), VlStatementTableName(QString::fromUtf8(c.sql))) << c.sql;
}

TEST(VlSimpleDS, PostsInsertsAndDeletesReachTheServerAtOnce)
{
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    const auto other = db.Attach();
    auto ds = OpenClients(*connection);
    GoTo(*ds, 1);
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Ana María"));
    ds->Post();
    // AutoApplyUpdates is on by default, so nothing stays pending after a post.
    EXPECT_EQ(0, ds->ChangeCount());
    EXPECT_EQ(QStringLiteral("Ana María|Vigo"), ServerRow(*other, 1));

    ds->Append();
    ds->FieldByName(QStringLiteral("ID")).SetAsInteger(9);
    ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Nuevo"));
    ds->Post();
    // CIUDAD was never assigned, so the server stores it as null.
    EXPECT_EQ(QStringLiteral("Nuevo|<null>"), ServerRow(*other, 9));

    GoTo(*ds, 3);
    ds->Delete();
    EXPECT_EQ(std::nullopt, ServerRow(*other, 3));
    EXPECT_EQ(0, ds->ChangeCount());
    // Three rows remain: the original three, plus 9, minus 3.
    EXPECT_EQ(3, ds->RecordCount());
}

// A null old value is compared with "is null": a where-all update of a row
// with null columns finds its row.
TEST(VlSimpleDS, ModifyingARowWithNullColumnsIsNoConflict)
{
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    const auto other = db.Attach();
    TDialogCall seen;
    const auto restore = InstallDialog(4, seen);
    auto ds = OpenClients(*connection);
    GoTo(*ds, 2);
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Luisa"));
    ds->Post();
    EXPECT_EQ(0, seen.calls);
    EXPECT_EQ(QStringLiteral("Luisa|<null>"), ServerRow(*other, 2));
}

namespace {

// The first word is this user's action and the second the other user's. For example,
// scModifyDelete means this user edits and the other deletes.
enum TScenario { scModifyModify, scModifyDelete, scDeleteModify, scDeleteDelete };
// Marks a case run with no conflict window installed.
constexpr int kNoWindow = -1;

struct TConflictCase {
    const char* name;
    TScenario scenario;
    int answer; // the window's answer, or kNoWindow
    TThrown thrown;
    TDataSetState state;
    // Expected ChangeCount after the attempt.
    int changes;
    std::optional<QString> server; // row 1 as the other user reads it afterwards
    std::optional<QString> local;  // row 1 in the dataset afterwards
    int windowCalls;
    // Checked only when the window was called; cases with zero calls put false here without it
    // being tested.
    bool windowDeleted;
};

// Uses the same "NOMBRE|CIUDAD" format as ServerRow, so local and server rows compare as strings.
QString RowText(const TDataSet& ds)
{
    const TField& city = ds.FieldByName(QStringLiteral("CIUDAD"));
    return ds.FieldByName(QStringLiteral("NOMBRE")).AsString() + QLatin1Char('|') + (city.IsNull() ? QStringLiteral("<null>") : city.AsString());
}

std::optional<QString> LocalRow(TDataSet& ds, int id)
{
    // While inserting or editing, the buffer is read in place and `id` is ignored. The pending
    // values are compared without moving the record.
    if (ds.State() == dsEdit || ds.State() == dsInsert)
        return RowText(ds);
    // nullopt means the dataset no longer has the row, matching ServerRow's "gone".
    if (!ds.Locate(QStringLiteral("ID"), { id }, 0))
        return std::nullopt;
    return RowText(ds);
}

} // namespace

// Another user commits between this user's opening and posting; each
// answer of the conflict window, and no window at all.
TEST(VlSimpleDS, ConflictsWithASecondAttachment)
{
    // An empty optional: the row is absent.
    const std::optional<QString> gone;
    // Example: "modify/modify, Cancelar" answers 4. The post aborts and the dataset stays in edit
    // with one change pending. The server keeps the other user's Ourense, and the local buffer
    // still shows Mía|Vigo.
    const TConflictCase cases[] = {
        { "modify/modify, Sobreescribir writes my field over theirs", scModifyModify, 2, thNothing, dsBrowse, 0, QStringLiteral("Mía|Ourense"), QStringLiteral("Mía|Ourense"), 1, false },
        { "modify/modify, Refrescar takes the server's row", scModifyModify, 5, thNothing, dsBrowse, 0, QStringLiteral("Ana|Ourense"), QStringLiteral("Ana|Ourense"), 1, false },
        { "modify/modify, Cancelar keeps my edit", scModifyModify, 4, thAbort, dsEdit, 1, QStringLiteral("Ana|Ourense"), QStringLiteral("Mía|Vigo"), 1, false },
        { "modify/modify, no window reports the conflict", scModifyModify, kNoWindow, thError, dsEdit, 1, QStringLiteral("Ana|Ourense"), QStringLiteral("Mía|Vigo"), 0, false },
        { "modify/delete, Insertar puts my row back", scModifyDelete, 2, thNothing, dsBrowse, 0, QStringLiteral("Mía|Vigo"), QStringLiteral("Mía|Vigo"), 1, true },
        { "modify/delete, Borrar drops it here too", scModifyDelete, 5, thNothing, dsBrowse, 0, gone, gone, 1, true },
        { "modify/delete, Cancelar keeps my edit", scModifyDelete, 4, thAbort, dsEdit, 1, gone, QStringLiteral("Mía|Vigo"), 1, true },
        { "modify/delete, no window reports it", scModifyDelete, kNoWindow, thError, dsEdit, 1, gone, QStringLiteral("Mía|Vigo"), 0, false },
        { "delete/modify, first choice deletes anyway", scDeleteModify, 2, thNothing, dsBrowse, 0, gone, gone, 1, false },
        { "delete/modify, second choice keeps their row", scDeleteModify, 5, thNothing, dsBrowse, 0, QStringLiteral("Ana|Ourense"), QStringLiteral("Ana|Ourense"), 1, false },
        { "delete/modify, Cancelar brings the row back", scDeleteModify, 4, thNothing, dsBrowse, 0, QStringLiteral("Ana|Ourense"), QStringLiteral("Ana|Ourense"), 1, false },
        { "delete/modify, no window reports it", scDeleteModify, kNoWindow, thError, dsBrowse, 0, QStringLiteral("Ana|Ourense"), QStringLiteral("Ana|Vigo"), 0, false },
        { "delete/delete is accepted silently", scDeleteDelete, 4, thNothing, dsBrowse, 0, gone, gone, 0, false },
        { "delete/delete without a window too", scDeleteDelete, kNoWindow, thNothing, dsBrowse, 0, gone, gone, 0, false },
    };
    // Each case builds a fresh database, connection and attachment, so no case sees another's
    // writes or hook.
    for (const TConflictCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFbTestDatabase db(kClients);
        auto connection = Connect(db);
        const auto other = db.Attach();
        TDialogCall seen;
        // kNoWindow becomes nullopt, which clears the hook instead of installing an answer.
        const auto restore = InstallDialog(c.answer == kNoWindow ? std::nullopt : std::optional<int>(c.answer), seen);
        auto ds = OpenClients(*connection);
        // Row 1 is read before the other user commits, so the dataset's old values are Ana|Vigo.
        GoTo(*ds, 1);
        if (c.scenario == scModifyModify || c.scenario == scDeleteModify)
            OtherUser(*other, QStringLiteral("update CLI set CIUDAD = 'Ourense' where ID = 1"));
        else
            OtherUser(*other, QStringLiteral("delete from CLI where ID = 1"));
        // Only this user's action runs inside Attempt; the other user's statement has already
        // committed.
        const TThrown thrown = Attempt([&] {
            if (c.scenario == scModifyModify || c.scenario == scModifyDelete) {
                ds->Edit();
                ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Mía"));
                ds->Post();
            } else {
                ds->Delete();
            }
        });
        EXPECT_EQ(c.thrown, thrown);
        EXPECT_EQ(c.state, ds->State());
        EXPECT_EQ(c.changes, ds->ChangeCount());
        EXPECT_EQ(c.windowCalls, seen.calls);
        // When the window never ran, its recorded fields are still defaults and are not compared.
        if (seen.calls > 0) {
            EXPECT_EQ(c.windowDeleted, seen.deleted);
            EXPECT_EQ(QStringLiteral("Record changed by another user"), seen.message);
            // The old name is the one read at open, for both the modify and the delete scenarios.
            EXPECT_EQ(QStringLiteral("Ana"), seen.oldName);
        }
        EXPECT_EQ(c.server, ServerRow(*other, 1));
        EXPECT_EQ(c.local, LocalRow(*ds, 1));
    }
}

namespace {

// This user reads row `id`, another user runs `otherSql`, then this user
// renames the row and posts; the window answers Cancelar.
struct TCancelledConflict {
    TFbTestDatabase db { kClients };
    std::unique_ptr<TVlConnectionCS> connection = Connect(db);
    std::unique_ptr<TSqlDriver> other = db.Attach();
    TDialogCall seen;
    TRestoreOnExit restore = InstallDialog(4, seen);
    std::unique_ptr<TVlSimpleDataSet> ds = OpenClients(*connection);
    // Filled by the constructor from the post's outcome.
    TThrown thrown = thNothing;

    // Fixed sequence: read the row, let the other user commit, then edit and post. Only the post
    // is wrapped, so a failing Edit would propagate out of the constructor.
    TCancelledConflict(int id, const QString& otherSql, const QString& name)
    {
        GoTo(*ds, id);
        OtherUser(*other, otherSql);
        ds->Edit();
        ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(name);
        thrown = Attempt([&] { ds->Post(); });
    }
};

} // namespace

// The window sees the change through the fields: old, new and the
// server's values, unassigned where the server kept the old one.
TEST(VlSimpleDS, TheWindowReadsTheChangeThroughTheFields)
{
    // Row 3 was "Eva", the other user set "Eva María", and this user posts "Evita". The window
    // answers 4 (Cancelar).
    TCancelledConflict c(3, QStringLiteral("update CLI set NOMBRE = 'Eva María' where ID = 3"), QStringLiteral("Evita"));
    EXPECT_EQ(thAbort, c.thrown);
    EXPECT_EQ(usModified, c.seen.kind);
    EXPECT_EQ(QStringLiteral("Eva"), c.seen.oldName);
    EXPECT_EQ(QStringLiteral("Evita"), c.seen.newName);
    EXPECT_EQ(QStringLiteral("Eva María"), c.seen.curName);
    // After the window the fields read the record again.
    EXPECT_EQ(QStringLiteral("Evita"), c.ds->FieldByName(QStringLiteral("NOMBRE")).AsString());
    // After the window, CurValue no longer holds the server's value.
    EXPECT_TRUE(c.ds->FieldByName(QStringLiteral("NOMBRE")).CurValue().IsUnassigned());
}

// The formula on old and server values takes a deleted row with a null
// column for a changed one; the re-read knows it is gone.
TEST(VlSimpleDS, ADeletedRowWithANullColumnIsRecognisedAsDeleted)
{
    // Row 2 has a null CIUDAD, the case this test is about.
    TCancelledConflict c(2, QStringLiteral("delete from CLI where ID = 2"), QStringLiteral("Luisa"));
    EXPECT_EQ(thAbort, c.thrown);
    EXPECT_EQ(1, c.seen.calls);
    EXPECT_TRUE(c.seen.deleted);

    // A hand-built delta: the old values of ID, NOMBRE, CIUDAD and NOTAS for row 2, with every
    // current value null.
    TDeltaRecord change;
    change.Kind = usModified;
    change.OldValues = { 2, QStringLiteral("Luis"), TVariant::Null(), TVariant::Null() };
    change.CurValues = { TVariant::Null(), TVariant::Null(), TVariant::Null(), TVariant::Null() };
    // From the values alone, this delta is not judged deleted.
    EXPECT_FALSE(VlDeletedByOther(change));
    // Passing the srDeleted error makes the same delta count as deleted.
    EXPECT_TRUE(VlDeletedByOther(change, &static_cast<const Exception&>(EVlRecordChanged(srDeleted))));
}

namespace {

// Server message lines for a plain update conflict. The trigger variant differs only in its third
// line.
const QStringList kDeadlock = { QStringLiteral("deadlock"), QStringLiteral("update conflicts with concurrent update"),
    QStringLiteral("concurrent transaction number is 77") };
const QStringList kDeadlockInTrigger = { QStringLiteral("deadlock"), QStringLiteral("update conflicts with concurrent update"),
    QStringLiteral("At trigger 'CLI_BU' line: 3, col: 5") };
// A key violation, translated under own errors to "Ya existe otro registro con esa clave.".
const QStringList kDuplicate = { QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint \"PK_CLI\" on table \"CLI\"") };
// An error of no special class; its text passes through as the message.
const QStringList kOther = { QStringLiteral("arithmetic exception, numeric overflow, or string truncation") };

// A dataset over the scripted driver: two rows, every write touching one.
struct TScripted {
    TScriptedDriver* script = nullptr;
    std::unique_ptr<TVlConnectionCS> connection = std::make_unique<TVlConnectionCS>();
    std::unique_ptr<TVlCustomSimpleDataSet> ds = std::make_unique<TVlCustomSimpleDataSet>();

    TScripted()
    {
        auto driver = std::make_unique<TScriptedDriver>(QStringLiteral("Interbase"));
        // The raw pointer is kept before ownership moves to the connection. It stays valid while
        // `connection` lives.
        script = driver.get();
        connection->SetDriver(std::move(driver));
        connection->Open();
        TScriptedDriver::TResult rows;
        rows.Columns = { { QStringLiteral("ID"), ftInteger, 0, true }, { QStringLiteral("NOMBRE"), ftString, 30, false } };
        rows.Rows = { { 1, QStringLiteral("Ana") }, { 2, QStringLiteral("Luis") } };
        script->SetResult(QStringLiteral("select * from CLI"), rows);
        TScriptedDriver::TResult one;
        one.RowsAffected = 1;
        // The same one-row result serves every insert, update and delete, so no write looks like
        // it hit zero or several rows.
        for (const char* write : { "insert into", "update ", "delete from" })
            script->SetResult(QString::fromLatin1(write), one);
        ds->SetConnection(connection.get());
        ds->DataSet().SetCommandText(QStringLiteral("select * from CLI"));
        ds->Open();
    }

    // Counts executed statements starting with `verb`, failed attempts included. For example,
    // "insert, deadlock once" makes 2: the failed first pass and the successful second.
    int Writes(const char* verb) const
    {
        int n = 0;
        for (const auto& e : script->Executions())
            n += e.Sql.startsWith(QLatin1String(verb)) ? 1 : 0;
        return n;
    }
};

struct TDeadlockCase {
    const char* name;
    TUpdateStatus kind;
    QStringList error;
    // How many consecutive executions of the verb fail before one succeeds.
    int times;
    TThrown thrown;
    // Only this prefix of the raised message is compared; "" matches the empty message left when
    // nothing is raised.
    const char* message; // start of the raised message (own errors on)
    TDataSetState state;
    int changes;
    // Expected Writes(verb): how many times the statement was sent.
    int writes;
};

} // namespace

// Update kind x error class -> what the user gets. Nothing may end with a
// change pending and nothing raised.
TEST(VlSimpleDS, ReconcileMatrixForServerErrors)
{
    // With own errors on, deadlocks and key violations come back as the layer's Spanish messages.
    const TScopedValue ownErrors(VlRaiseOwnErrors, true);
    // Example: a modify whose deadlock comes from a trigger is retried, giving 2 writes and ending
    // in browse. A plain deadlock on a modify is raised after 1 write, leaving the record in edit.
    const TDeadlockCase cases[] = {
        { "insert, deadlock once: the second pass writes it", usInserted, kDeadlock, 1, thNothing, "", dsBrowse, 0, 2 },
        { "insert, deadlock twice: raised, still inserting", usInserted, kDeadlock, 2, thError, "Error de interbloqueo.", dsInsert, 1, 2 },
        { "insert, duplicate key: raised, still inserting", usInserted, kDuplicate, 1, thError,
            "Ya existe otro registro con esa clave.\r\nNo hay configurados campos clave.", dsInsert, 1, 1 },
        { "modify, deadlock in a trigger once: second pass", usModified, kDeadlockInTrigger, 1, thNothing, "", dsBrowse, 0, 2 },
        { "modify, deadlock in a trigger twice: raised, editing", usModified, kDeadlockInTrigger, 2, thError, "Error de interbloqueo.", dsEdit, 1, 2 },
        { "modify, deadlock: raised at once, editing", usModified, kDeadlock, 1, thError, "Error de interbloqueo.", dsEdit, 1, 1 },
        { "modify, other error: raised, editing", usModified, kOther, 1, thError, "arithmetic exception", dsEdit, 1, 1 },
        { "delete, deadlock once: deleted again and written", usDeleted, kDeadlock, 1, thNothing, "", dsBrowse, 0, 2 },
        { "delete, deadlock twice: raised, still pending", usDeleted, kDeadlock, 2, thError, "Error de interbloqueo.", dsBrowse, 1, 2 },
        { "delete, other error: raised, the record back", usDeleted, kOther, 1, thError, "arithmetic exception", dsBrowse, 0, 1 },
    };
    for (const TDeadlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        TScripted s;
        // The same word serves as the failure prefix and the prefix Writes counts.
        const char* verb = c.kind == usInserted ? "insert" : c.kind == usModified ? "update" : "delete";
        s.script->FailNext(QString::fromLatin1(verb), c.error, c.times);
        QString message;
        const TThrown thrown = Attempt(
            [&] {
                if (c.kind == usInserted) {
                    s.ds->Append();
                    s.ds->FieldByName(QStringLiteral("ID")).SetAsInteger(5);
                    s.ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Nuevo"));
                    s.ds->Post();
                } else if (c.kind == usModified) {
                    s.ds->Edit();
                    s.ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Ana María"));
                    s.ds->Post();
                } else {
                    s.ds->Delete();
                }
            },
            &message);
        EXPECT_EQ(c.thrown, thrown);
        // Only the expected prefix is compared. On a mismatch the message is shown with every
        // character except space percent-encoded, so the "\r\n" separators become visible.
        EXPECT_EQ(QString::fromUtf8(c.message), message.left(qsizetype(qstrlen(c.message)))) << qPrintable(message.toUtf8().toPercentEncoding(" "));
        EXPECT_EQ(c.state, s.ds->State());
        EXPECT_EQ(c.changes, s.ds->ChangeCount());
        EXPECT_EQ(c.writes, s.Writes(verb));
        // By now the scripted failures are used up, so a second post must succeed. This proves the
        // user's values were kept intact.
        if (c.state == dsInsert || c.state == dsEdit) {
            // The user's values are there to post again, and the post goes through.
            EXPECT_EQ(c.kind == usInserted ? QStringLiteral("Nuevo") : QStringLiteral("Ana María"),
                s.ds->FieldByName(QStringLiteral("NOMBRE")).AsString());
            s.ds->Post();
            EXPECT_EQ(0, s.ds->ChangeCount());
            EXPECT_EQ(dsBrowse, s.ds->State());
        }
    }
}

// The same refused post, with the layer's own errors and without.
TEST(VlSimpleDS, OwnErrorsTranslateAndCarryTheRecord)
{
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    // Both modes run on one connection with a fresh dataset, and both hit the existing ID 1.
    for (const bool own : { false, true }) {
        SCOPED_TRACE(own ? "own errors" : "server errors");
        // The flag decides which exception type the post raises, and so which handler below runs.
        const TScopedValue ownErrors(VlRaiseOwnErrors, own);
        auto ds = OpenClients(*connection);
        ds->Append();
        ds->FieldByName(QStringLiteral("ID")).SetAsInteger(1);
        ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Otra Ana"));
        try {
            ds->Post();
            ADD_FAILURE() << "no error";
        } catch (const EVlDBSimpleDSError& e) {
            EXPECT_TRUE(own);
            EXPECT_EQ(QStringLiteral("Ya existe otro registro con esa clave."), e.Message());
            EXPECT_EQ(QStringLiteral("TVlSimpleDataSet: Clientes"), e.ComponentPath());
            EXPECT_EQ(QStringLiteral("select * from CLI order by ID"), e.CommandText());
            EXPECT_EQ(QStringList { QStringLiteral("ID") }, e.KeyFieldNames());
            EXPECT_EQ(voInsert, e.Operation());
            ASSERT_TRUE(e.Details());
            // TabRecord holds one row per field with FieldName, OldValue and NewValue. An appended
            // record has no old value, which shows as "<Nada>".
            TVlMemQuery& record = e.Details()->TabRecord;
            ASSERT_TRUE(record.Locate(QStringLiteral("FieldName"), { QStringLiteral("NOMBRE") }, 0));
            EXPECT_EQ(QStringLiteral("<Nada>"), record.FieldByName(QStringLiteral("OldValue")).AsString());
            EXPECT_EQ(QStringLiteral("Otra Ana"), record.FieldByName(QStringLiteral("NewValue")).AsString());
        } catch (const EDatabaseError& e) {
            EXPECT_FALSE(own);
            EXPECT_TRUE(e.Message().startsWith(QLatin1String("violation of PRIMARY or UNIQUE KEY constraint"))) << qPrintable(e.Message());
        }
        // In both modes the failed insert stays in insert state with the typed values.
        EXPECT_EQ(dsInsert, ds->State());
        EXPECT_EQ(QStringLiteral("Otra Ana"), ds->FieldByName(QStringLiteral("NOMBRE")).AsString());
        // A different ID per pass (10 for server errors, 11 for own errors) lets both inserts
        // succeed without colliding.
        ds->FieldByName(QStringLiteral("ID")).SetAsInteger(own ? 11 : 10);
        ds->Post();
        EXPECT_EQ(0, ds->ChangeCount());
    }
    // Attached only now, to check that both retried inserts reached the server.
    const auto other = db.Attach();
    EXPECT_EQ(QStringLiteral("Otra Ana|<null>"), ServerRow(*other, 10));
    EXPECT_EQ(QStringLiteral("Otra Ana|<null>"), ServerRow(*other, 11));
}

// The attachment is shut down by another user while this one edits: the
// post raises, the user's values stay in edit, and the next post connects
// again and saves them.
TEST(VlSimpleDS, LostConnectionDuringAnApplyKeepsTheEdit)
{
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    const auto other = db.Attach();
    // Both kinds run on the same connection; the first pass's kill and reconnect also precede the
    // second.
    for (const TUpdateStatus kind : { usModified, usInserted }) {
        SCOPED_TRACE(kind == usModified ? "modify" : "insert");
        auto ds = OpenClients(*connection);
        if (kind == usModified) {
            GoTo(*ds, 1);
            ds->Edit();
        } else {
            ds->Append();
            ds->FieldByName(QStringLiteral("ID")).SetAsInteger(20);
        }
        ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Sin red"));
        // Deleting from Firebird's mon$attachments drops every other attachment, including the
        // dataset's connection.
        OtherUser(*other, QStringLiteral("delete from mon$attachments where mon$attachment_id <> current_connection"));
        EXPECT_EQ(thError, Attempt([&] { ds->Post(); }));
        EXPECT_EQ(kind == usModified ? dsEdit : dsInsert, ds->State());
        EXPECT_EQ(QStringLiteral("Sin red"), ds->FieldByName(QStringLiteral("NOMBRE")).AsString());
        // The change is still pending, so the next post has something to resend.
        EXPECT_EQ(1, ds->ChangeCount());
        ds->Post();
        EXPECT_EQ(0, ds->ChangeCount());
        // The modify keeps Vigo from row 1. The insert never set CIUDAD, so it shows as null.
        EXPECT_EQ(QStringLiteral("Sin red|") + (kind == usModified ? QStringLiteral("Vigo") : QStringLiteral("<null>")),
            ServerRow(*other, kind == usModified ? 1 : 20));
    }
}

// A row another user holds locked makes the post wait for the resolver's
// lock time-out, then the user gets the deadlock message, still editing.
TEST(VlSimpleDS, ALockedRowEndsInTheDeadlockMessage)
{
    const TScopedValue ownErrors(VlRaiseOwnErrors, true);
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    const auto other = db.Attach();
    auto ds = OpenClients(*connection);
    // With one second here, the wait stays well under the limit checked below.
    ds->Resolver().SetLockTimeout(1);
    GoTo(*ds, 1);
    // The explicit transaction keeps the other user's update uncommitted, so row 1 stays locked
    // until the Rollback.
    other->StartTransaction();
    OtherUser(*other, QStringLiteral("update CLI set CIUDAD = 'Ourense' where ID = 1"));
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Mía"));
    QString message;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(thError, Attempt([&] { ds->Post(); }, &message));
    EXPECT_LT(clock.elapsed(), 9000); // the second, not the default ten
    // Rolling back releases the lock and discards Ourense. The final post below can then go
    // through, and the row ends as Mía|Vigo.
    other->Rollback();
    EXPECT_TRUE(message.startsWith(QLatin1String("Error de interbloqueo.\r\nOtro usuario estaba modificando este registro."))) << qPrintable(message);
    EXPECT_EQ(dsEdit, ds->State());
    ds->Post();
    EXPECT_EQ(QStringLiteral("Mía|Vigo"), ServerRow(*other, 1));
}

TEST(VlSimpleDS, OptionMessages)
{
    QStringList warnings;
    // Warnings from the option setters are collected here instead of reaching the application.
    const TScopedValue hook(ApplicationWarningHook, std::function<void(const QString&)>([&](const QString& t) { warnings << t; }));
    TVlSimpleDataSet ds;
    EXPECT_TRUE(ds.AutoApplyUpdates());
    EXPECT_TRUE(ds.AutoReconcileError());
    EXPECT_EQ(10, ds.PacketRecords());
    // Switching AutoApplyUpdates off also switches AutoReconcileError off, with a warning.
    ds.SetAutoApplyUpdates(false);
    EXPECT_FALSE(ds.AutoReconcileError());
    EXPECT_EQ(QStringList { QStringLiteral("Al desactivar AutoApplyUpdates, se desactiva también AutoReconcileError") }, warnings);
    EXPECT_FALSE(ds.OnReconcileError());
    try {
        // Outside loading, asking for AutoReconcileError without AutoApplyUpdates raises.
        ds.SetAutoReconcileError(true);
        ADD_FAILURE() << "no error";
    } catch (const EVlException& e) {
        EXPECT_EQ(QStringLiteral("Para que funcione AutoReconcileError, debe activarse antes AutoApplyUpdates"), e.Message());
    }
    // While loading, the same request only warns (the second warning, index 1) and leaves the
    // option off.
    ds.SetLoading(true);
    ds.SetAutoReconcileError(true);
    EXPECT_FALSE(ds.AutoReconcileError());
    EXPECT_EQ(QStringLiteral("Para que funcione AutoReconcileError, debe activarse antes AutoApplyUpdates"), warnings.value(1));
    ds.Loaded();

    // A handler the user assigned survives switching the option off.
    ds.SetAutoApplyUpdates(true);
    ds.SetAutoReconcileError(true);
    ds.SetOnReconcileError([](TClientDataSet&, const TDeltaRecord&, const Exception&, TReconcileAction&) {});
    // Switching the option off must not clear a handler the user set.
    ds.SetAutoReconcileError(false);
    EXPECT_TRUE(ds.OnReconcileError());
}

TEST(VlSimpleDS, WithoutTheLoopFailuresAreCounted)
{
    TScripted s;
    // With both options off, changes queue up until ApplyChanges.
    s.ds->SetAutoReconcileError(false);
    s.ds->SetAutoApplyUpdates(false);
    for (int i = 0; i < 2; ++i) {
        s.ds->Edit();
        s.ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("X%1").arg(i));
        s.ds->Post();
        // Moves to row 2, so the two edits touch rows 1 and 2.
        s.ds->Next();
    }
    s.ds->Append();
    s.ds->FieldByName(QStringLiteral("ID")).SetAsInteger(3);
    s.ds->Post();
    // Both queued updates and the one insert fail: 2 + 1 gives the "3 errores" below, and all 3
    // changes stay pending.
    s.script->FailNext(QStringLiteral("update"), kOther, 2);
    s.script->FailNext(QStringLiteral("insert"), kOther, 1);
    try {
        s.ds->ApplyChanges();
        ADD_FAILURE() << "no error";
    } catch (const EVlException& e) {
        EXPECT_EQ(QStringLiteral("Ha habido 3 errores al aplicar los cambios"), e.Message());
    }
    EXPECT_EQ(3, s.ds->ChangeCount());
}

TEST(VlSimpleDS, CancelDropsEveryPendingChange)
{
    TScripted s;
    // One failed update leaves the dataset in edit with the change pending; Cancel must drop both.
    s.script->FailNext(QStringLiteral("update"), kOther, 1);
    s.ds->Edit();
    s.ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Otra"));
    EXPECT_EQ(thError, Attempt([&] { s.ds->Post(); }));
    EXPECT_EQ(dsEdit, s.ds->State());
    s.ds->Cancel();
    EXPECT_EQ(0, s.ds->ChangeCount());
    EXPECT_EQ(QStringLiteral("Ana"), s.ds->FieldByName(QStringLiteral("NOMBRE")).AsString());
}

TEST(VlSimpleDS, MarkedBookmarksAndOrderKeepingPosition)
{
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    auto ds = OpenClients(*connection);
    // At the first record the marked bookmark is "BOF".
    EXPECT_EQ(QByteArray("BOF"), ds->GetMarkedBookmark(true));
    ds->Last();
    TBookmark end = ds->GetMarkedBookmark(true);
    EXPECT_EQ(QByteArray("EOF"), end);
    ds->First();
    // "EOF" leads back to the last row, ID 3.
    ds->GotoMarkedBookmark(end);
    EXPECT_EQ(3, ds->FieldByName(QStringLiteral("ID")).AsInteger());
    ds->FreeMarkedBookmark(end);
    // Freeing leaves the caller's bookmark value unchanged.
    EXPECT_EQ(QByteArray("EOF"), end);

    GoTo(*ds, 2);
    // ID is appended to keep the order unique, and the current record, ID 2, stays current.
    VlSetOrderKeepPosition(*ds, QStringLiteral("CIUDAD"));
    EXPECT_EQ(QStringLiteral("CIUDAD;ID"), ds->IndexFieldNames());
    EXPECT_EQ(2, ds->FieldByName(QStringLiteral("ID")).AsInteger());
    // Lower-case "id" is taken as the key field itself, so the order is just "ID" with no
    // duplicate.
    VlSetOrderKeepPosition(*ds, QStringLiteral("id"));
    EXPECT_EQ(QStringLiteral("ID"), ds->IndexFieldNames());
    EXPECT_EQ(3, VlRecordCountCS(*ds));
}

// The resolver writes to the table TABLE_NAME names, changed by the event.
TEST(VlSimpleDS, TableNameParameterAndEvent)
{
    TScripted s;
    // The parameter's value comes back upper-cased as the resolver's table name.
    s.ds->SetOptionalParam(QStringLiteral("TABLE_NAME"), QStringLiteral("clientes"));
    EXPECT_EQ(QStringLiteral("CLIENTES"), s.ds->Resolver().TableName());
    // The event can rewrite the name after that, so writes go to "CLIENTES_V".
    s.ds->Resolver().SetOnGetTableName([](TVlSQLResolver&, QString& name) { name += QStringLiteral("_V"); });
    s.ds->Edit();
    s.ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Otra"));
    s.ds->Post();
    // Only the changed column is SET. The WHERE uses the old values of ID and NOMBRE, since
    // TScripted sets no key flags.
    EXPECT_EQ(QStringLiteral("update \"CLIENTES_V\" set \"NOMBRE\" = ? where \"ID\" = ? and \"NOMBRE\" = ?"),
        s.script->Executions().back().Sql);
}

// A statement the server refuses while opening is the internal dataset's
// query error on a select.
TEST(VlSimpleDS, AnOpeningErrorIsAQueryErrorOfTheInternalDataSet)
{
    const TScopedValue ownErrors(VlRaiseOwnErrors, true);
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    // An unknown column and a cast that cannot succeed on these names; both must fail while
    // opening.
    for (const char* sql : { "select NADA from CLI", "select cast(NOMBRE as integer) from CLI" }) {
        SCOPED_TRACE(sql);
        TVlSimpleDataSet ds;
        ds.SetConnection(connection.get());
        ds.DataSet().SetCommandText(QString::fromLatin1(sql));
        try {
            ds.Open();
            ADD_FAILURE() << "opened";
        } catch (const EVlDBQueryError& e) {
            EXPECT_EQ(voSelect, e.Operation());
            EXPECT_EQ(QString::fromLatin1(sql), e.CommandText());
        }
        // A failed open leaves the dataset inactive.
        EXPECT_FALSE(ds.Active());
    }
}

// Without a key two equal rows both match a where-all WHERE: the write is
// undone and refused rather than changing the other row too.
TEST(VlSimpleDS, AWriteThatWouldTouchSeveralRowsIsRefused)
{
    // A table with no key, holding two identical rows.
    TFbTestDatabase db(QStringLiteral("create table DUP (NOMBRE varchar(30));;"
                                      "insert into DUP values ('igual');;"
                                      "insert into DUP values ('igual')"));
    auto connection = Connect(db);
    const auto other = db.Attach();
    TVlSimpleDataSet ds;
    ds.SetConnection(connection.get());
    ds.DataSet().SetCommandText(QStringLiteral("select NOMBRE from DUP"));
    ds.Open();
    ds.Edit();
    ds.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("distinto"));
    QString message;
    // The update's WHERE matches both rows. The write is undone and refused with the affected
    // count.
    EXPECT_EQ(thError, Attempt([&] { ds.Post(); }, &message));
    EXPECT_EQ(QStringLiteral("El cambio afectaría a 2 registros del servidor; no se ha guardado"), message);
    EXPECT_EQ(dsEdit, ds.State());
    ds.Cancel();
    // Both rows still read 'igual', so the refused update left the server unchanged.
    EXPECT_EQ(QStringLiteral("igual|igual"),
        SqlRows(*other, QStringLiteral("select NOMBRE from DUP"))[0][0].ToString() + QLatin1Char('|')
            + SqlRows(*other, QStringLiteral("select NOMBRE from DUP"))[1][0].ToString());
    // A delete of one of the equal rows is refused the same way, leaving both rows locally and on
    // the server.
    EXPECT_EQ(thError, Attempt([&] { ds.Delete(); }));
    EXPECT_EQ(2, ds.RecordCount());
    EXPECT_EQ(0, ds.ChangeCount());
    EXPECT_EQ(2u, SqlRows(*other, QStringLiteral("select NOMBRE from DUP")).size());
}

TEST(VlSimpleDS, ConnectionsInternalGivenAndDestroyed)
{
    TFbTestDatabase db(kClients);
    TVlSimpleDataSet ds;
    // A new dataset starts on its own connection, named "InternalConnection".
    ASSERT_TRUE(ds.InternalConnection());
    EXPECT_EQ(ds.InternalConnection(), ds.Connection());
    EXPECT_EQ(QStringLiteral("InternalConnection"), ds.Connection()->ConnectionName());
    TVlConnectionCS* internal = ds.Connection();
    // Passing null falls back to the internal connection rather than leaving none.
    ds.SetConnection(nullptr);
    EXPECT_EQ(internal, ds.Connection());

    auto connection = Connect(db);
    ds.SetConnection(connection.get());
    EXPECT_EQ(connection.get(), ds.Connection());
    EXPECT_EQ(connection.get(), ds.DataSet().Connection());
    // Giving an external connection releases the internal one.
    EXPECT_FALSE(ds.InternalConnection());
    ds.DataSet().SetCommandText(QStringLiteral("select * from CLI"));
    ds.Open();
    // Destroying the external connection closes the dataset and puts a new internal connection on
    // both the dataset and its inner dataset.
    connection.reset();
    EXPECT_FALSE(ds.Active());
    ASSERT_TRUE(ds.InternalConnection());
    EXPECT_EQ(ds.InternalConnection(), ds.Connection());
    EXPECT_EQ(ds.InternalConnection(), ds.DataSet().Connection());

    // A connection forgotten by a dataset no longer calls it.
    auto second = Connect(db);
    {
        // The dataset is destroyed while its connection lives. Resetting that connection
        // afterwards must not reach the destroyed dataset.
        TVlSimpleDataSet gone;
        gone.SetConnection(second.get());
    }
    second.reset();
}

// Opening ignores the local order and puts it back; closing forgets the
// internal fields so the next statement brings its own.
TEST(VlSimpleDS, OpeningAndClosingTheSimpleDataSet)
{
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    TVlSimpleDataSet ds;
    ds.SetConnection(connection.get());
    ds.DataSet().SetCommandText(QStringLiteral("select ID, NOMBRE from CLI order by ID"));
    ds.SetIndexFieldNames(QStringLiteral("NOMBRE"));
    // The local order on NOMBRE is kept through Open: Ana, Eva, Luis, so Last shows Luis.
    ds.Open();
    EXPECT_EQ(QStringLiteral("NOMBRE"), ds.IndexFieldNames());
    EXPECT_EQ(QStringLiteral("Ana"), ds.FieldByName(QStringLiteral("NOMBRE")).AsString());
    ds.Last();
    EXPECT_EQ(QStringLiteral("Luis"), ds.FieldByName(QStringLiteral("NOMBRE")).AsString());
    EXPECT_FALSE(ds.ControlsDisabled());
    EXPECT_EQ(2, ds.DataSet().FieldCount());
    // Closing drops the inner dataset's fields. The next statement's three columns are not limited
    // by the old two.
    ds.Close();
    EXPECT_EQ(0, ds.DataSet().FieldCount());
    ds.SetIndexFieldNames(QString());
    ds.DataSet().SetCommandText(QStringLiteral("select ID, NOMBRE, CIUDAD from CLI order by ID"));
    ds.Open();
    EXPECT_EQ(3, ds.DataSet().FieldCount());
}

// RevertRecord(true) undoes the local change and shows the server's row.
TEST(VlSimpleDS, RevertWithRefreshReadsTheServer)
{
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    const auto other = db.Attach();
    auto ds = OpenClients(*connection);
    // With both options off, the edit stays pending locally instead of reaching the server.
    ds->SetAutoReconcileError(false);
    ds->SetAutoApplyUpdates(false);
    GoTo(*ds, 3);
    ds->Edit();
    ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("local"));
    ds->Post();
    OtherUser(*other, QStringLiteral("update CLI set CIUDAD = 'Ferrol' where ID = 3"));
    // The pending NOMBRE change is dropped and the row is re-read, picking up the other user's
    // Ferrol.
    ds->RevertRecord(true);
    EXPECT_EQ(0, ds->ChangeCount());
    EXPECT_EQ(QStringLiteral("Eva|Ferrol"), LocalRow(*ds, 3));
}

// With the error window on, a refused post is shown there and ends in a
// silent abort; the record stays in edit.
TEST(VlSimpleDS, TheErrorWindowShowsARefusedPost)
{
    const TScopedValue ownErrors(VlRaiseOwnErrors, true);
    const TScopedValue showWindow(VlShowErrorWindow, true);
    QStringList shown;
    // Records what the error window is given, as component path and message.
    const TScopedValue window(VlErrorWindow, std::function<void(EVlDatabaseError&)>([&](EVlDatabaseError& e) {
        shown << e.ComponentPath() + QLatin1Char('|') + e.Message();
    }));
    TFbTestDatabase db(kClients);
    auto connection = Connect(db);
    auto ds = OpenClients(*connection);
    ds->Append();
    // ID 2 already exists, so the server refuses the insert.
    ds->FieldByName(QStringLiteral("ID")).SetAsInteger(2);
    EXPECT_EQ(thAbort, Attempt([&] { ds->Post(); }));
    EXPECT_EQ(QStringList { QStringLiteral("TVlSimpleDataSet: Clientes|Ya existe otro registro con esa clave.") }, shown);
    EXPECT_EQ(dsInsert, ds->State());
}
