/*
 * Tests the desktop database components against a real folder: TExtDatabase connection, naming and
 * refresh timer; TExtTable opening, indexes, posting, master-detail and cascading deletes; the
 * three change-log channels; and TExtQuery. The fixture writes a CLIENTES table and its rows
 * through the folder's own connection. Checks also read back through that connection, so they see
 * what actually reached the file. A hook recorder captures errors that the components report
 * without throwing.
 */
#include "data/desktop/ExtDB.h"

#include "data/desktop/DesktopFolder.h"
#include "data/sql/SqliteDriver.h"
#include "framework/core/DateNumbers.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Settings.h"
#include "tests/common/TestMain.h"
#include "tests/common/TestSupport.h"
#include "tests/data/desktop/DesktopTestSupport.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <iostream>

namespace {

QByteArray Hex(const char* hex)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the spaced byte groups
    // below parse as written.
    return QByteArray::fromHex(QByteArray(hex));
}

// Reads the IDs through the folder's own connection, in ID order, which shows what reached the
// file. The table name is pasted into the SQL.
std::vector<qint64> Ids(TDesktopTestFolder& folder, const char* table)
{
    std::vector<qint64> ids;
    for (const auto& row : folder.Rows(QStringLiteral("select ID from %1 order by ID").arg(QLatin1String(table))))
        ids.push_back(row[0].ToInt());
    return ids;
}

std::vector<qint64> Ids(TDataSet& table)
{
    std::vector<qint64> ids;
    // Walks the dataset in its current order from First, leaving the cursor at Eof.
    for (table.First(); !table.Eof(); table.Next())
        ids.push_back(table.FieldByName(QStringLiteral("ID")).AsInteger());
    return ids;
}


class ExtDB : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with rows 10, 20 and 30, with IMPORTE 15, 30 and 45 (id × 1.5) and ALTA
        // null. NOMBRE defaults to 'sin nombre', which the post test reads back.
        folder.Exec(QStringLiteral("create table CLIENTES (ID integer primary key, NOMBRE varchar(20) not null "
                                   "default 'sin nombre', IMPORTE float, ALTA date)"));
        folder.Exec(QStringLiteral("create index CLI_NOMBRE on CLIENTES (NOMBRE, IMPORTE)"));
        for (int id : {10, 20, 30})
            folder.Exec(QStringLiteral("insert into CLIENTES values (?, ?, ?, null)"),
                {id, QStringLiteral("Cliente %1").arg(id), id * 1.5});
        db.SetDatabaseName(QStringLiteral("PRUEBA"));
        db.SetParams({QStringLiteral("PATH=") + folder.Path()});
        // The table names the database in lower case while the database is "PRUEBA", so the lookup
        // by name must ignore case.
        table.SetDatabaseName(QStringLiteral("prueba"));
        table.SetTableName(QStringLiteral("clientes"));
    }

    // Channel 1 logs every table to "cambios.log" in the folder.
    QString LogEverything()
    {
        const QString log = folder.FilePath(QStringLiteral("cambios.log"));
        db.SetLogFileName(log);
        // Accepting in the table event turns channel 1 on for every table that is opened.
        db.SetOnSaveTableLog([](TExtTable&, bool& accept) { accept = true; });
        return log;
    }

    TField& Field(const char* name) { return table.FieldByName(QString::fromLatin1(name)); }

    // Members are destroyed in reverse order, so the table and database close before the hooks are
    // restored and before the temporary folder is removed.
    TDesktopTestFolder folder;
    THookRecorder hooks;
    TExtDatabase db;
    TExtTable table;
};

TEST_F(ExtDB, TheFoldersDatabaseIsOneSqliteFileInWalModeWithFullSync)
{
    TDesktopTestFolder empty;
    TExtDatabase other;
    other.SetParams({QStringLiteral("PATH=") + empty.Path()});
    // The file is absent before Open, so connecting is what creates it.
    EXPECT_FALSE(QFile::exists(empty.FilePath(QStringLiteral("datos.sqlite"))));
    other.Open();
    EXPECT_TRUE(other.Connected());
    EXPECT_EQ(other.Folder(), empty.Path());
    EXPECT_TRUE(QFile::exists(empty.FilePath(QStringLiteral("datos.sqlite"))));
    const struct {
        const char* pragma;
        TVariant value;
    } settings[] = {{"journal_mode", QStringLiteral("wal")}, {"synchronous", 2}, {"foreign_keys", 1}};
    for (const auto& setting : settings) {
        auto statement = other.Driver().Prepare(QStringLiteral("pragma %1").arg(QLatin1String(setting.pragma)));
        statement->Execute({});
        std::vector<TVariant> row;
        ASSERT_TRUE(statement->Fetch(row));
        EXPECT_EQ(row[0], setting.value) << setting.pragma;
    }
    // A fresh connection waits up to 5000 ms on a busy database.
    EXPECT_EQ(other.Driver().BusyTimeout(), 5000);
}

TEST_F(ExtDB, AFolderThatIsMissingOrNotGivenIsASpanishError)
{
    TExtDatabase other;
    // Without a PATH parameter, Open fails before touching the disk.
    EXPECT_EQ(ErrorOf([&] { other.Open(); }), QStringLiteral("No se ha indicado la carpeta de la base de datos"));
    other.SetParams({QStringLiteral("PATH=") + folder.FilePath(QStringLiteral("nohay"))});
    EXPECT_EQ(ErrorOf([&] { other.Open(); }),
        QStringLiteral("No existe la carpeta de la base de datos: '%1'").arg(folder.FilePath(QStringLiteral("nohay"))));
    EXPECT_FALSE(other.Connected());
    // A missing folder is reported, not created.
    EXPECT_FALSE(QFile::exists(folder.FilePath(QStringLiteral("nohay"))));
}

TEST_F(ExtDB, TheIniAliasNameTakesTheFolderFromRutas)
{
    // The process id makes the key unique per run, so concurrent test runs do not share an entry.
    const QString key = QStringLiteral("PruebaBDE%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(WriteIniString(true, QStringLiteral("Rutas"), key, folder.Path()));
    TExtDatabase other;
    other.SetIniAliasName(key);
    other.SetParams({QStringLiteral("PATH=/otra/carpeta")});
    other.Open();
    // The entry is cleared right after Open, before the checks.
    WriteIniString(true, QStringLiteral("Rutas"), key, QString());
    EXPECT_EQ(other.DriverName(), QStringLiteral("STANDARD"));
    // The ini value replaces the PATH given in Params, and the driver name becomes STANDARD.
    EXPECT_EQ(other.Params(), QStringList{QStringLiteral("PATH=") + folder.Path()});
    EXPECT_EQ(other.Folder(), folder.Path());
}

TEST_F(ExtDB, DatabasesAreFoundByNameInAnyCaseAndNamesAreUnique)
{
    EXPECT_EQ(FindExtDatabase(QStringLiteral("prueba")), &db);
    EXPECT_EQ(FindExtDatabase(QStringLiteral("OTRA")), nullptr);
    {
        TExtDatabase other;
        // A second database whose name differs only in case is refused.
        EXPECT_EQ(ErrorOf([&] { other.SetDatabaseName(QStringLiteral("Prueba")); }),
            QStringLiteral("Ya existe una base de datos llamada 'Prueba'"));
        other.SetDatabaseName(QStringLiteral("OTRA"));
        EXPECT_EQ(FindExtDatabase(QStringLiteral("otra")), &other);
    }
    // Destroying a database removes its name from the lookup.
    EXPECT_EQ(FindExtDatabase(QStringLiteral("otra")), nullptr);
    db.Open();
    // Renaming is refused once the database is connected.
    EXPECT_EQ(ErrorOf([&] { db.SetDatabaseName(QStringLiteral("NUEVA")); }),
        QStringLiteral("No se puede cambiar el nombre de una base de datos conectada"));
}

TEST_F(ExtDB, RefreshIntervalBelowAMinuteBecomesAMinuteAndZeroStops)
{
    EXPECT_EQ(db.RefreshInterval(), 60000);
    const struct {
        quint16 set, got;
    } cases[] = {{5000, 60000}, {1, 60000}, {59999, 60000}, {60000, 60000}, {65535, 65535}, {0, 0}};
    for (const auto& c : cases) {
        db.SetRefreshInterval(c.set);
        EXPECT_EQ(db.RefreshInterval(), c.got) << c.set;
    }
    EXPECT_FALSE(db.RefreshTimerActive());
    db.Open();
    // The last interval set was 0, so connecting does not start the timer.
    EXPECT_FALSE(db.RefreshTimerActive());
    db.SetRefreshInterval(5000);
    // Setting a non-zero interval while connected starts the timer, and Close stops it.
    EXPECT_TRUE(db.RefreshTimerActive());
    db.Close();
    EXPECT_FALSE(db.RefreshTimerActive());
}

TEST_F(ExtDB, TablesNamedInEveryFormOpenTheSameTable)
{
    // A bare name, a name with ".DB" and a full path to "Clientes.db" all open CLIENTES under the
    // log name CLIENTES.
    for (const QString& name : {QStringLiteral("clientes"), QStringLiteral("CLIENTES.DB"), folder.FilePath(QStringLiteral("Clientes.db"))}) {
        TExtTable other;
        other.SetDatabaseName(QStringLiteral("PRUEBA"));
        other.SetTableName(name);
        other.Open();
        EXPECT_EQ(Ids(other), (std::vector<qint64>{10, 20, 30})) << name.toStdString();
        EXPECT_EQ(other.LogName(), QStringLiteral("CLIENTES"));
        // Only a name without a path goes through `db`; a path opens the table through another
        // database.
        EXPECT_EQ(other.Database() == &db, !name.startsWith(u'/')) << name.toStdString();
    }
    TExtTable byFolder;
    // The database name may also be a folder path.
    byFolder.SetDatabaseName(folder.Path());
    byFolder.SetTableName(QStringLiteral("clientes"));
    byFolder.Open();
    EXPECT_EQ(byFolder.RecordCount(), 3);
    TExtTable missing;
    missing.SetDatabaseName(QStringLiteral("PRUEBA"));
    missing.SetTableName(QStringLiteral("nohay.db"));
    // The error names the table upper-cased and without its extension, and the table stays closed.
    EXPECT_EQ(ErrorOf([&] { missing.Open(); }), QStringLiteral("No existe la tabla 'NOHAY'"));
    EXPECT_FALSE(missing.Active());
    TExtTable nameless;
    EXPECT_EQ(ErrorOf([&] { nameless.Open(); }), QStringLiteral(": no se ha indicado la tabla (TableName)"));
}

TEST_F(ExtDB, IndexesComeFromThePrimaryKeyAndTheTablesIndexesForKeySearchAndRanges)
{
    // Row 15 shares row 10's name but has IMPORTE 1, so under NOMBRE;IMPORTE it sorts before 10.
    folder.Exec(QStringLiteral("insert into CLIENTES values (15, 'Cliente 10', 1, null)"));
    table.Open();
    // The primary key comes first, then the table's own index. The fields of a compound index are
    // joined with ';'.
    ASSERT_EQ(table.IndexDefs().size(), 2u);
    EXPECT_EQ(table.IndexDefs()[0].Fields, QStringLiteral("ID"));
    EXPECT_TRUE(table.IndexDefs()[0].Primary);
    EXPECT_EQ(table.IndexDefs()[1].Name, QStringLiteral("CLI_NOMBRE"));
    EXPECT_EQ(table.IndexDefs()[1].Fields, QStringLiteral("NOMBRE;IMPORTE"));
    EXPECT_EQ(table.IndexFieldNames(), QStringLiteral("ID"));
    EXPECT_TRUE(table.FindKey({20}));
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Cliente 20"));
    // No row has ID 16, so FindNearest stops on the next key, 20.
    table.FindNearest({16});
    EXPECT_EQ(Field("ID").AsInteger(), 20);
    // The range 12 to 25 holds rows 15 and 20.
    table.SetRange({12}, {25});
    EXPECT_EQ(Ids(table), (std::vector<qint64>{15, 20}));
    table.CancelRange();
    table.SetIndexFieldNames(QStringLiteral("NOMBRE;IMPORTE"));
    EXPECT_EQ(Ids(table), (std::vector<qint64>{15, 10, 20, 30}));
    // The key is matched on both fields: ("Cliente 10", 15) is row 10, whose IMPORTE is 15. Row 15
    // holds the same name but IMPORTE 1.
    EXPECT_TRUE(table.FindKey({QStringLiteral("Cliente 10"), 15}));
    EXPECT_EQ(Field("ID").AsInteger(), 10);
    table.Close();
    // The chosen index survives Close.
    EXPECT_EQ(table.IndexFieldNames(), QStringLiteral("NOMBRE;IMPORTE"));
}

TEST_F(ExtDB, EveryPostAndDeleteIsInTheFileWhenItReturns)
{
    table.Open();
    table.Append();
    Field("IMPORTE").SetAsFloat(4.5);
    Field("ALTA").SetAsDateTime(EncodeDate(2024, 3, 5));
    // ID was left empty, so the file assigns the next rowid, 30 + 1 = 31. The post then reads that
    // key and NOMBRE's column default back into the fields.
    table.Post();
    // The rowid key and the column default came back from the file.
    EXPECT_EQ(Field("ID").AsInteger(), 31);
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("sin nombre"));
    auto rows = folder.Rows(QStringLiteral("select NOMBRE, IMPORTE, ALTA from CLIENTES where ID = 31"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], TVariant(QStringLiteral("sin nombre")));
    EXPECT_EQ(rows[0][1], TVariant(4.5));
    // Concatenating with '' reads ALTA as text, showing the date is stored as "2024-03-05".
    EXPECT_EQ(folder.Rows(QStringLiteral("select ALTA || '' from CLIENTES where ID = 31"))[0][0], TVariant(QStringLiteral("2024-03-05")));

    ASSERT_TRUE(table.FindKey({20}));
    table.Edit();
    Field("NOMBRE").SetAsString(QStringLiteral("Cambiado"));
    table.Post();
    EXPECT_EQ(folder.Rows(QStringLiteral("select NOMBRE from CLIENTES where ID = 20"))[0][0], TVariant(QStringLiteral("Cambiado")));

    // Delete removes the current record, row 20 after the edit.
    table.Delete();
    EXPECT_EQ(Ids(folder, "CLIENTES"), (std::vector<qint64>{10, 30, 31}));
    // The dataset and the file agree after the delete.
    EXPECT_EQ(Ids(table), (std::vector<qint64>{10, 30, 31}));
}

TEST_F(ExtDB, APostTheFileRefusesKeepsTheRecordInEditingAndLogsNothing)
{
    const QString log = LogEverything();
    table.Open();
    table.Append();
    Field("ID").SetAsInteger(20);
    Field("NOMBRE").SetAsString(QStringLiteral("Repetido"));
    // ID 20 already exists, so the file refuses the insert.
    const QString error = ErrorOf([&] { table.Post(); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("Ya existe un registro con la misma clave"))) << error.toStdString();
    // The record stays in insert state with the values entered, so changing the ID and posting
    // again succeeds.
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(Field("NOMBRE").AsString(), QStringLiteral("Repetido"));
    Field("ID").SetAsInteger(21);
    table.Post();
    EXPECT_EQ(Ids(folder, "CLIENTES"), (std::vector<qint64>{10, 20, 21, 30}));
    // Only the post that reached the file is logged.
    EXPECT_EQ(LogRecords(log).size(), 1u);
    EXPECT_TRUE(hooks.Errors.isEmpty());
}

TEST_F(ExtDB, AChangeToARecordAnotherUserDeletedIsRefused)
{
    table.Open();
    ASSERT_TRUE(table.FindKey({20}));
    // The row is removed through another connection after the table has read it.
    folder.Exec(QStringLiteral("delete from CLIENTES where ID = 20"));
    table.Edit();
    Field("NOMBRE").SetAsString(QStringLiteral("Tarde"));
    EXPECT_EQ(ErrorOf([&] { table.Post(); }),
        QStringLiteral("El registro ya no está en la tabla CLIENTES: otro usuario lo ha modificado o borrado"));
    // The refused post leaves the record in edit state. After Cancel, a delete of the same record
    // is refused too.
    EXPECT_EQ(table.State(), dsEdit);
    table.Cancel();
    EXPECT_EQ(ErrorOf([&] { table.Delete(); }),
        QStringLiteral("El registro ya no está en la tabla CLIENTES: otro usuario lo ha modificado o borrado"));
}

TEST_F(ExtDB, IntegerColumnsHold32Bits)
{
    table.Open();
    table.Append();
    // 3000000000 is above 2147483647, the largest 32-bit signed value, so the setter refuses it.
    EXPECT_EQ(ErrorOf([&] { Field("ID").SetAsInteger(3000000000LL); }),
        QStringLiteral("El valor 3000000000 no cabe en el campo 'ID' (Integer)"));
    table.Cancel();
    table.Close();
    // A value written past the field's range makes opening the table fail as it reads that row.
    folder.Exec(QStringLiteral("insert into CLIENTES (ID) values (3000000000)"));
    EXPECT_EQ(ErrorOf([&] { table.Open(); }), QStringLiteral("El valor 3000000000 no cabe en el campo 'ID' (Integer)"));
}

class ExtDBOrders : public ExtDB {
protected:
    void SetUp() override
    {
        ExtDB::SetUp();
        // Orders 1, 2 and 3 belong to clients 10, 20 and 20. Lines (1,1), (2,1), (2,2) and (3,1)
        // hang from the orders.
        folder.Exec(QStringLiteral("create table PEDIDOS (ID integer primary key, CLI integer references CLIENTES, NOTA text)"));
        folder.Exec(QStringLiteral("create table LINEAS (PED integer references PEDIDOS, NUM integer, primary key (PED, NUM))"));
        for (const auto& [id, cli] : {std::pair(1, 10), std::pair(2, 20), std::pair(3, 20)})
            folder.Exec(QStringLiteral("insert into PEDIDOS values (?, ?, null)"), {id, cli});
        for (const auto& [ped, num] : {std::pair(1, 1), std::pair(2, 1), std::pair(2, 2), std::pair(3, 1)})
            folder.Exec(QStringLiteral("insert into LINEAS values (?, ?)"), {ped, num});
        source.SetDataSet(&table);
        detail.SetDatabaseName(QStringLiteral("PRUEBA"));
        detail.SetTableName(QStringLiteral("pedidos"));
        // CLI leads the detail's index, so the master's ID limits it to one client's orders,
        // sorted by ID.
        detail.SetIndexFieldNames(QStringLiteral("CLI;ID"));
        detail.SetMasterSource(&source);
        detail.SetMasterFields(QStringLiteral("ID"));
    }

    TDataSource source;
    TExtTable detail;
};

TEST_F(ExtDBOrders, ADetailFollowsItsMasterAndCancellingTheMasterCancelsIt)
{
    table.Open();
    detail.Open();
    // The master starts on its first row, client 10, which has order 1.
    EXPECT_EQ(Ids(detail), (std::vector<qint64>{1}));
    ASSERT_TRUE(table.FindKey({20}));
    EXPECT_EQ(Ids(detail), (std::vector<qint64>{2, 3}));
    detail.Append();
    // Append fills CLI from the current master record.
    EXPECT_EQ(detail.FieldByName(QStringLiteral("CLI")).AsInteger(), 20);
    detail.Post();
    // The new order takes the next rowid, 3 + 1 = 4.
    EXPECT_EQ(folder.Rows(QStringLiteral("select CLI from PEDIDOS where ID = 4"))[0][0], TVariant(20));

    detail.Edit();
    detail.FieldByName(QStringLiteral("NOTA")).SetAsString(QStringLiteral("sin guardar"));
    // Cancelling the master also cancels the detail's unsaved edit, so NOTA stays null in the
    // file.
    table.Edit();
    table.Cancel();
    EXPECT_EQ(detail.State(), dsBrowse);
    EXPECT_TRUE(folder.Rows(QStringLiteral("select NOTA from PEDIDOS where ID = 4"))[0][0].IsNull());
}

TEST_F(ExtDBOrders, DeleteDetailsDeletesDetailsOfDetailsFirstInOneTransaction)
{
    table.Open();
    ASSERT_TRUE(table.FindKey({20}));
    // Without the cascade the foreign keys keep the record.
    EXPECT_TRUE(ErrorOf([&] { table.Delete(); }).startsWith(QStringLiteral("La operación no respeta la relación con otra tabla")));
    table.SetDeleteDetails(true);
    // A detail delete that fails halfway leaves everything as it was.
    folder.Exec(QStringLiteral("create trigger NO_BORRAR before delete on PEDIDOS when old.ID = 3 begin "
                               "select raise(abort, 'pedido protegido'); end"));
    EXPECT_TRUE(ErrorOf([&] { table.Delete(); }).contains(QStringLiteral("pedido protegido")));
    EXPECT_EQ(Ids(folder, "CLIENTES"), (std::vector<qint64>{10, 20, 30}));
    EXPECT_EQ(Ids(folder, "PEDIDOS"), (std::vector<qint64>{1, 2, 3}));
    EXPECT_EQ(folder.Rows(QStringLiteral("select count(*) from LINEAS"))[0][0], TVariant(4));
    // The dataset also keeps its three records after the failed delete.
    EXPECT_EQ(table.RecordCount(), 3);
    folder.Exec(QStringLiteral("drop trigger NO_BORRAR"));

    ASSERT_TRUE(table.FindKey({20}));
    table.Delete();
    // After client 20 is deleted, orders 2 and 3 and their three lines are gone, leaving only
    // order 1 and line (1,1).
    EXPECT_EQ(Ids(folder, "CLIENTES"), (std::vector<qint64>{10, 30}));
    EXPECT_EQ(Ids(folder, "PEDIDOS"), (std::vector<qint64>{1}));
    EXPECT_EQ(folder.Rows(QStringLiteral("select PED from LINEAS"))[0][0], TVariant(1));
    EXPECT_EQ(folder.Rows(QStringLiteral("select count(*) from LINEAS"))[0][0], TVariant(1));
    EXPECT_TRUE(hooks.Errors.isEmpty()); // not logged: no cascade warning
}

TEST_F(ExtDBOrders, TheCascadeOfALoggedTableIsAnnouncedAndNotLogged)
{
    const QString log = LogEverything();
    table.SetDeleteDetails(true);
    table.Open();
    ASSERT_TRUE(table.FindKey({20}));
    table.Delete();
    // The cascade is reported through the exception hook, with a carriage return separating the
    // heading from the detail.
    EXPECT_EQ(hooks.Errors, QStringList{QStringLiteral("Error de registro de cambios:\rSe ha efectuado un borrado en cascada en clientes")});
    // Only the master's deletion reaches the log; the rows removed by the cascade do not.
    const auto records = LogRecords(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Name, QStringLiteral("CLIENTES"));
    EXPECT_EQ(records[0].Operation, loDeletion);
}

// Another connection commits: at the next tick the open table shows the
// change, stays on its record and tells OnAutoRefresh once.
TEST_F(ExtDB, AutoRefreshShowsAnotherConnectionsChanges)
{
    int refreshed = 0;
    table.SetOnAutoRefresh([&](TDataSet&) { ++refreshed; });
    table.Open();
    ASSERT_TRUE(table.FindKey({20}));
    // A tick with nothing changed leads to no callback.
    db.RefreshTick();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(refreshed, 0); // nothing changed

    folder.Exec(QStringLiteral("insert into CLIENTES values (5, 'Nuevo', 1, null)"));
    db.RefreshTick();
    // Tag is 1 between the tick and delivery of the posted event. The record count still shows 3
    // until the posted event is handled.
    EXPECT_EQ(table.Tag(), 1);
    EXPECT_EQ(table.RecordCount(), 3); // the refresh comes with the message
    QCoreApplication::sendPostedEvents();
    // Once the event is delivered, Tag is back to 0, the callback has run once and the fourth row
    // is visible.
    EXPECT_EQ(table.Tag(), 0);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(table.RecordCount(), 4);
    // The cursor is still on row 20 after the refresh.
    EXPECT_EQ(Field("ID").AsInteger(), 20);
    // A further tick with no new change does not call the callback again.
    db.RefreshTick();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(refreshed, 1);

    // A table opened while RegisterCallBacks was off is left alone.
    db.SetRegisterCallBacks(false);
    TExtTable unregistered;
    unregistered.SetDatabaseName(QStringLiteral("PRUEBA"));
    unregistered.SetTableName(QStringLiteral("clientes"));
    unregistered.Open();
    folder.Exec(QStringLiteral("delete from CLIENTES where ID = 5"));
    db.RefreshTick();
    QCoreApplication::sendPostedEvents();
    // The registered table refreshes back to 3 rows, while the one opened with RegisterCallBacks
    // off still shows 4.
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(table.RecordCount(), 3);
    EXPECT_EQ(unregistered.RecordCount(), 4);
}

// The log: insert, modification and deletion records byte for byte.
TEST_F(ExtDB, PostsAndDeletesAreLoggedByteForByte)
{
    const QString log = LogEverything();
    table.Open();
    EXPECT_TRUE(table.Logged(lcMain));
    // Channel 2 has neither a file name nor a table event, so it stays off.
    EXPECT_FALSE(table.Logged(lcSecond));
    // Each record's timestamp must fall between these two readings of Now.
    const double before = Now();
    table.Append();
    Field("ID").SetAsInteger(7);
    Field("NOMBRE").SetAsString(QStringLiteral("Gil"));
    Field("IMPORTE").SetAsFloat(2.5);
    Field("ALTA").SetAsDateTime(EncodeDate(2024, 3, 5));
    table.Post();
    table.Edit();
    Field("NOMBRE").SetAsString(QStringLiteral("Paz"));
    table.Post();
    table.Delete();
    const double after = Now();

    const auto records = LogRecords(log);
    ASSERT_EQ(records.size(), 3u);
    // All three records start with the same key bytes, and the deletion record is those bytes
    // alone.
    const QByteArray key = Hex("01 04 07 00 00 00");
    const std::vector<std::pair<TLogOperation, QByteArray>> expected{
        {loInsert, key + Hex("02 03 47 69 6c  03 08 00 00 00 00 00 00 04 40  04 04 86 46 0b 00  ff")},
        {loModification, key + Hex("02 03 50 61 7a ff")},
        {loDeletion, key},
    };
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].Name, QStringLiteral("CLIENTES"));
        EXPECT_EQ(records[i].Operation, expected[i].first) << i;
        EXPECT_EQ(records[i].Data.toHex(' '), expected[i].second.toHex(' ')) << i;
        EXPECT_GE(records[i].TimeStamp, before);
        EXPECT_LE(records[i].TimeStamp, after);
    }
    EXPECT_TRUE(hooks.Errors.isEmpty());
}

TEST_F(ExtDB, OnlyAcceptedFieldsAreLoggedAndAChangeOfNoneWritesNothing)
{
    const QString log = LogEverything();
    // Every field except NOMBRE is accepted.
    db.SetOnSaveFieldLog([](TExtTable&, TField& field, bool& accept) { accept = field.FieldName() != QLatin1String("NOMBRE"); });
    table.Open();
    ASSERT_TRUE(table.FindKey({20}));
    table.Edit();
    Field("NOMBRE").SetAsString(QStringLiteral("No registrado"));
    // The edit changed only NOMBRE, which is refused, so no record is written.
    table.Post();
    EXPECT_TRUE(LogRecords(log).empty());
    table.Append();
    Field("ID").SetAsInteger(1);
    Field("NOMBRE").SetAsString(QStringLiteral("Sin nombre"));
    table.Post();
    const auto records = LogRecords(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Data.toHex(' '), Hex("01 04 01 00 00 00 ff").toHex(' ')); // NOMBRE left out, nulls too
}

TEST_F(ExtDB, AChannelWithoutATableEventOrRefusingTheTableLogsNothing)
{
    const QString log = folder.FilePath(QStringLiteral("cambios.log"));
    db.SetLogFileName(log);
    db.SetLogFileName2(folder.FilePath(QStringLiteral("cambios2.log")));
    // Channel 1 has a file but no table event, and channel 2 refuses CLIENTES. The field event
    // must therefore never run.
    db.SetOnSaveTableLog2([](TExtTable& t, bool& accept) { accept = t.LogName() != QLatin1String("CLIENTES"); });
    db.SetOnSaveFieldLog([](TExtTable&, TField&, bool&) { ADD_FAILURE() << "field event without a table event"; });
    table.Open();
    table.Edit();
    Field("NOMBRE").SetAsString(QStringLiteral("Nada"));
    table.Post();
    EXPECT_FALSE(table.Logged(lcMain));
    EXPECT_FALSE(table.Logged(lcSecond));
    EXPECT_FALSE(QFile::exists(log));
    EXPECT_FALSE(QFile::exists(db.LogFileName2()));
    table.Close();
    LogEverything();
    // Even with every table accepted on channel 1, a read-only table gets no logging.
    table.SetReadOnly(true);
    table.Open();
    EXPECT_FALSE(table.Logged(lcMain)); // read-only tables are never logged
}

TEST_F(ExtDB, ChannelsTwoAndThreeWriteTheirOwnFiles)
{
    const QString logs = folder.FilePath(QString());
    db.SetLogFileName2(folder.FilePath(QStringLiteral("segundo.log")));
    db.SetOnSaveTableLog2([](TExtTable&, bool&) {});
    db.SetRutaFicherosLogTable(logs);
    db.SetOnSaveTableLogTable([](TExtTable&, bool&) {});
    table.Open();
    EXPECT_TRUE(table.Logged(lcSecond));
    // Channel 3 stays off until LogFileTableEnabled is set.
    EXPECT_FALSE(table.Logged(lcTable)); // LogFileTableEnabled is off
    table.Close();
    db.SetLogFileTableEnabled(true);
    table.Open();
    // The first delete goes to CLIENTES.LOG in the log folder. After OnNameLogFile renames the
    // file, the second delete goes to Renombrado.LOG, and channel 2 records both deletes.
    table.Delete();
    db.SetOnNameLogFile([](TExtTable&, QString& name) { name = QStringLiteral("Renombrado"); });
    table.Delete();
    EXPECT_EQ(LogRecords(db.LogFileName2()).size(), 2u);
    EXPECT_EQ(LogRecords(folder.FilePath(QStringLiteral("CLIENTES.LOG"))).size(), 1u);
    EXPECT_EQ(LogRecords(folder.FilePath(QStringLiteral("Renombrado.LOG"))).size(), 1u);

    // A name that climbs out of the folder is reported through the hook. The third row is still
    // deleted, leaving the table empty, and channel 2 still logs it.
    db.SetOnNameLogFile([](TExtTable&, QString& name) { name = QStringLiteral("../fuera"); });
    table.Delete();
    EXPECT_EQ(hooks.Errors,
        QStringList{QStringLiteral("Error de registro de cambios:\rNombre de registro de cambios no válido: '../fuera'")});
    EXPECT_EQ(Ids(folder, "CLIENTES"), std::vector<qint64>{}); // the data change stayed
    EXPECT_EQ(LogRecords(db.LogFileName2()).size(), 3u);
}

TEST_F(ExtDB, AFailingLoggingDecisionDisablesTheChannelAndIsReported)
{
    const QString log = LogEverything();
    // The field event runs while the table opens, so raising there turns channel 1 off for this
    // table.
    db.SetOnSaveFieldLog([](TExtTable&, TField& field, bool&) {
        if (field.FieldName() == QLatin1String("IMPORTE"))
            RaiseVlException(QStringLiteral("campo prohibido"));
    });
    table.Open();
    EXPECT_FALSE(table.Logged(lcMain));
    EXPECT_EQ(hooks.Errors, QStringList{QStringLiteral("No es posible activar registro de cambios en clientes:\rcampo prohibido")});
    table.Delete();
    // The delete itself succeeds, but no log file is ever created.
    EXPECT_FALSE(QFile::exists(log));
}

// Another program keeps the log locked past LogFileRetry: the post is
// saved, the failure reported, nothing written.
TEST_F(ExtDB, ALogLockedPastItsRetryTimeIsReportedAndTheDataStays)
{
    const QString log = LogEverything();
    db.SetLogFileRetry(100);
    // Creates the log empty so the child has a file to hold.
    QFile(log).open(QIODevice::WriteOnly);
    QProcess holder;
    StartChild(holder, QStringLiteral("hold-log-lock"), {log}, QProcess::ForwardedErrorChannel);
    // Waits for the child's first output before the delete that must meet the lock.
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    table.Open();
    ASSERT_TRUE(table.FindKey({20}));
    // The delete returns once the 100 ms retry runs out: row 20 is gone, the failure names the
    // log, and the log stays empty.
    table.Delete();
    EXPECT_EQ(hooks.Errors,
        QStringList{QStringLiteral("Error de registro de cambios:\rEl registro de cambios '%1' está bloqueado por otro programa").arg(log)});
    EXPECT_EQ(Ids(folder, "CLIENTES"), (std::vector<qint64>{10, 30}));
    EXPECT_EQ(FileBytes(log), QByteArray());
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
}

// As written for the original: disconnecting forgets LogFileName, so the
// next logged change reports that the log has no name.
TEST_F(ExtDB, DisconnectingClearsLogFileName)
{
    const QString log = LogEverything();
    db.SetLogFileName2(folder.FilePath(QStringLiteral("segundo.log")));
    table.Open();
    // Closing the database also closes its table.
    db.Close();
    EXPECT_FALSE(table.Active());
    EXPECT_EQ(db.LogFileName(), QString());
    // Only LogFileName is forgotten; LogFileName2 keeps its value.
    EXPECT_EQ(db.LogFileName2(), folder.FilePath(QStringLiteral("segundo.log")));
    // Opening the table connects the database again.
    table.Open();
    EXPECT_TRUE(db.Connected());
    table.Delete();
    EXPECT_EQ(hooks.Errors, QStringList{QStringLiteral("Error de registro de cambios:\rEl registro de cambios no tiene nombre asignado")});
    // The delete of row 10 still goes through although its log record fails.
    EXPECT_EQ(Ids(folder, "CLIENTES"), (std::vector<qint64>{20, 30}));
}

class ExtQuery : public ExtDB {
protected:
    void SetUp() override
    {
        ExtDB::SetUp();
        // The mixed-case name must find the fixture's "PRUEBA".
        query.SetDatabaseName(QStringLiteral("Prueba"));
    }

    TExtQuery query;
};

TEST_F(ExtQuery, ASelectGivesItsRowsReadOnly)
{
    // With a minimum of 20, only IMPORTE 30 and 45 qualify, giving IDs 30 and 20 in descending
    // order.
    query.SetSQL(QStringLiteral("select ID, NOMBRE from CLIENTES where IMPORTE > :Minimo order by ID desc"));
    query.Params().ParamByName(QStringLiteral("Minimo")).SetAsFloat(20);
    query.Open();
    EXPECT_EQ(Ids(query), (std::vector<qint64>{30, 20}));
    EXPECT_EQ(query.FieldByName(QStringLiteral("NOMBRE")).DataType(), ftString);
    // A query's rows cannot be edited, and its SQL cannot change while it is open.
    EXPECT_EQ(ErrorOf([&] { query.Edit(); }), QStringLiteral(": no se puede modificar un dataset de solo lectura"));
    EXPECT_EQ(ErrorOf([&] { query.SetSQL(QString()); }),
        QStringLiteral(": no se puede cambiar la sentencia de una consulta abierta"));
}

TEST_F(ExtQuery, ExecutedChangesAreLoggedToEachAcceptingChannel)
{
    const QString log = LogEverything();
    db.SetLogFileName2(folder.FilePath(QStringLiteral("segundo.log")));
    QStringList asked;
    // Channel 2 is asked once, for the statement's table, and refuses it.
    db.SetOnSaveTableLog2([&](TExtTable& t, bool& accept) {
        asked << t.TableName();
        accept = false;
    });
    query.SetSQL(QStringLiteral("update CLIENTES set NOMBRE = :Nombre where ID >= :Desde"));
    query.Params().ParamByName(QStringLiteral("Nombre")).SetAsString(QStringLiteral("Todos"));
    query.Params().ParamByName(QStringLiteral("Desde")).SetAsInteger(20);
    query.ExecSQL();
    // The update touches rows 20 and 30.
    EXPECT_EQ(query.RowsAffected(), 2);
    EXPECT_EQ(asked, QStringList{QStringLiteral("CLIENTES")});
    query.SetSQL(QStringLiteral("select * from CLIENTES"));
    // A select run through ExecSQL writes no record, which the single record below shows.
    query.ExecSQL();

    const auto records = LogRecords(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].Name, QStringLiteral("CLIENTES"));
    EXPECT_EQ(records[0].Operation, loStatement);
    const TLogStatement statement = ReadStatementData(records[0].Data);
    EXPECT_EQ(statement.Sql, QStringLiteral("update CLIENTES set NOMBRE = :Nombre where ID >= :Desde"));
    ASSERT_EQ(statement.Params.size(), 2u);
    EXPECT_EQ(statement.Params[0].Name, QStringLiteral("Nombre"));
    EXPECT_EQ(statement.Params[0].Type, int(ftString));
    EXPECT_EQ(statement.Params[0].Value, QStringLiteral("Todos"));
    // The integer parameter is stored in the log as the text "20".
    EXPECT_EQ(statement.Params[1].Value, QStringLiteral("20"));
    EXPECT_FALSE(QFile::exists(db.LogFileName2()));
    EXPECT_EQ(folder.Rows(QStringLiteral("select count(*) from CLIENTES where NOMBRE = 'Todos'"))[0][0], TVariant(2));
}

TEST_F(ExtQuery, OpeningAStatementWithoutRowsRunsItLogsItAndSaysSo)
{
    const QString log = LogEverything();
    query.SetSQL(QStringLiteral("delete from CLIENTES where ID = 10"));
    // Open runs and logs a statement without rows, then fails saying it returns none. The delete
    // of row 10 has already happened.
    EXPECT_EQ(ErrorOf([&] { query.Open(); }), QStringLiteral("La sentencia no devuelve registros"));
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(Ids(folder, "CLIENTES"), (std::vector<qint64>{20, 30}));
    EXPECT_EQ(LogRecords(log).size(), 1u);
}

TEST_F(ExtQuery, AStatementThatCannotBeLoggedRunsAndIsReported)
{
    const QString log = LogEverything();
    QString sql = QStringLiteral("update CLIENTES set NOMBRE = 'Largo' where ID = 10 /* ");
    // Pads the statement to exactly 65535 characters, one over the log's limit of 65534.
    sql += QString(65535 - sql.size() - 3, u'x') + QStringLiteral(" */");
    ASSERT_EQ(sql.size(), 65535);
    query.SetSQL(sql);
    query.ExecSQL();
    // The next statement's table event raises, which is reported like the length error.
    db.SetOnSaveTableLog([](TExtTable&, bool&) { RaiseVlException(QStringLiteral("tabla prohibida")); });
    query.SetSQL(QStringLiteral("delete from CLIENTES where ID = 30"));
    query.ExecSQL();
    EXPECT_EQ(hooks.Errors,
        (QStringList{QStringLiteral("No es posible activar registro de cambios en CLIENTES:\rLa sentencia tiene 65535 "
                                    "caracteres; el registro de cambios admite hasta 65534"),
            QStringLiteral("No es posible activar registro de cambios en CLIENTES:\rtabla prohibida")}));
    // Both statements ran: row 10 was renamed and row 30 deleted.
    EXPECT_EQ(Ids(folder, "CLIENTES"), (std::vector<qint64>{10, 20}));
    EXPECT_EQ(folder.Rows(QStringLiteral("select NOMBRE from CLIENTES where ID = 10"))[0][0], TVariant(QStringLiteral("Largo")));
    // Neither statement was logged, so no log file exists.
    EXPECT_FALSE(QFile::exists(log));
}

TEST_F(ExtQuery, AFailedStatementLogsNothing)
{
    const QString log = LogEverything();
    query.SetSQL(QStringLiteral("insert into CLIENTES (ID, NOMBRE) values (10, 'Repetido')"));
    // ID 10 already exists, so the insert fails and no log file is created.
    EXPECT_TRUE(ErrorOf([&] { query.ExecSQL(); }).startsWith(QStringLiteral("Ya existe un registro con la misma clave")));
    EXPECT_FALSE(QFile::exists(log));
}

} // namespace
