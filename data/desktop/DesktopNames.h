// The names of the desktop database: tables as callers give them, the table
// a logged statement changes, and the per-table log files.
#pragma once

#include <QString>

// A table as TableName gives it: "clientes", "CLIENTES.DB" and
// "/ruta/clientes.db" all name table CLIENTES, the last in folder /ruta.
struct TDesktopTableName {
    QString Folder; // empty when the name has none
    QString Name;   // the file name without folder and extension, upper case
};
TDesktopTableName ParseDesktopTableName(const QString& tableName);

// The table an INSERT, UPDATE or DELETE statement changes, in upper case:
// the first word decides (REPLACE counts as INSERT), SQLite's "OR <action>"
// after it and INTO or FROM after INSERT and DELETE are skipped, and the
// next word (up to a parenthesis, without double quotes) is the table.
// Empty for other statements and for names holding ":" or "\".
QString LoggedStatementTable(const QString& sql);

// "<folder>/<name>.LOG"; raises EVlException for a name that would leave the
// folder or is empty.
QString TableLogFilePath(const QString& folder, const QString& name);
