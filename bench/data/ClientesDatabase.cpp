/*
 * Builds and opens the shared CLIENTES benchmark database. OpenClientesDatabase connects the
 * Firebird driver, creating and filling the table first when the file does not exist, and on every
 * run adds the descending indexes if they are absent. ConnectToClientes opens the layer's own
 * connection on the same path, and ClientesCode wraps a CODIGO as an integer key value.
 */
#include "bench/data/ClientesDatabase.h"

#include <QDir>
#include <QFile>

#include <cstdio>

namespace {

void Exec(TSqlDriver& driver, const QString& sql)
{
    // Prepares and runs a statement that takes no parameters.
    driver.Prepare(sql)->Execute({});
}

} // namespace

QString ClientesDatabasePath(const QString& path)
{
    // Every benchmark that passes no path shares this one file in the temporary directory.
    return path.isEmpty() ? QDir(QDir::tempPath()).filePath(QStringLiteral("diz-table-cs-bench.fdb")) : path;
}

TSqlConnectParams OpenClientesDatabase(TFirebirdDriver& driver, const QString& path)
{
    TSqlConnectParams params;
    params.Database = path;
    params.UserName = QStringLiteral("SYSDBA");
    // An existing file is assumed to hold the filled table and is only connected to.
    if (!QFile::exists(path)) {
        std::printf("creating %s ...\n", qPrintable(path));
        FbCreateDatabase(path, QStringLiteral("SYSDBA"), QString());
        driver.Connect(params);
        Exec(driver, QStringLiteral("create table CLIENTES (CODIGO integer not null primary key, NOMBRE varchar(40), "
                                    "SALDO double precision, NOTAS varchar(60))"));
        // The server-side loop inserts rows 1..kClientesRows in one statement, so NOMBRE for
        // CODIGO 50001 is "nombre 1".
        Exec(driver, QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                    "insert into CLIENTES values (:i, 'nombre ' || mod(:i, 50000), :i * 1.5, 'notas'); "
                                    "i = i + 1; end end")
                         .arg(kClientesRows));
        Exec(driver, QStringLiteral("create index CLIENTES_NOMBRE on CLIENTES (NOMBRE, CODIGO)"));
    } else {
        driver.Connect(params);
    }
    // Backward scans read the keys in descending order: without a
    // descending index Firebird sorts every record before the position.
    if (SqlRows(driver, QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = 'CLIENTES_DESC'"))[0][0].ToInt()
        == 0) {
        // Only CLIENTES_DESC is checked for; both descending indexes are created and committed
        // together in one transaction.
        driver.StartTransaction();
        Exec(driver, QStringLiteral("create descending index CLIENTES_DESC on CLIENTES (CODIGO)"));
        Exec(driver, QStringLiteral("create descending index CLIENTES_NOMBRE_DESC on CLIENTES (NOMBRE, CODIGO)"));
        driver.Commit();
    }
    return params;
}

void ConnectToClientes(TVlConnectionCS& connection, const QString& path)
{
    // Applies the InterBase defaults before the Database parameter is set and the connection
    // opened.
    VlConfigureInterBase(&connection);
    VlSetConnectionParam(&connection, QStringLiteral("Database"), path);
    connection.Open();
}

TVlValue ClientesCode(int codigo)
{
    TVlValue value;
    // Sets the kind together with the integer so the value reads as an integer key.
    value.Kind = vkInteger;
    value.AsInteger = codigo;
    return value;
}
