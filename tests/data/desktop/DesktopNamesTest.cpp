/*
 * Checks three name helpers: splitting a desktop table name into its folder and its upper-cased
 * bare name, picking the target table out of a logged SQL statement, and building a per-table log
 * file path that refuses names which would leave the log folder.
 */
#include "data/desktop/DesktopNames.h"

#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopNames, ATableNameGivesTheTableAndItsFolder)
{
    // The extension ".db" is dropped whatever its case, surrounding blanks are trimmed, and the
    // folder is what comes before the last slash. A root path keeps "/" as its folder, inner dots
    // as in "año.2024" survive, and upper-casing reaches non-ASCII letters such as ñ.
    const struct {
        const char* given;
        const char* folder;
        const char* name;
    } cases[] = {
        {"clientes", "", "CLIENTES"},
        {"CLIENTES.DB", "", "CLIENTES"},
        {" clientes.db ", "", "CLIENTES"},
        {"/ruta/clientes.db", "/ruta", "CLIENTES"},
        {"/clientes.db", "/", "CLIENTES"},
        {"datos/año.2024.db", "datos", "AÑO.2024"},
        {".oculta", "", ".OCULTA"},
    };
    for (const auto& c : cases) {
        const TDesktopTableName name = ParseDesktopTableName(QString::fromUtf8(c.given));
        // Streaming `c.given` names the failing case in the test output.
        EXPECT_EQ(name.Folder, QString::fromUtf8(c.folder)) << c.given;
        EXPECT_EQ(name.Name, QString::fromUtf8(c.name)) << c.given;
    }
}

TEST(DesktopNames, TheTableOfALoggedStatement)
{
    // Only insert, replace, update and delete statements name a table, including their "or
    // replace" and "or ignore" forms, any blanks, tabs or newlines between keywords, and a
    // double-quoted name. Selects, DDL, a parameter placeholder, a path-like name, a truncated
    // statement and the empty string all give an empty table.
    const struct {
        const char* sql;
        const char* table;
    } cases[] = {
        {"insert into clientes values (1)", "CLIENTES"},
        {"INSERT INTO clientes(A, B) VALUES (1, 2)", "CLIENTES"},
        {"  delete\n from\tArticulos where A = 1", "ARTICULOS"},
        {"update \"Pedidos\" set A = 1", "PEDIDOS"},
        {"Update pedidos set A = 1", "PEDIDOS"},
        {"insert or replace into clientes values (1)", "CLIENTES"},
        {"replace into clientes values (1)", "CLIENTES"},
        {"update or ignore clientes set A = 1", "CLIENTES"},
        {"select * from clientes", ""},
        {"create table T (A integer)", ""},
        {"insert into :tabla values (1)", ""},
        {"delete from c:\\datos\\clientes", ""},
        {"insert into", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoggedStatementTable(QString::fromUtf8(c.sql)), QString::fromUtf8(c.table)) << c.sql;
}

TEST(DesktopNames, ATableLogFileStaysInItsFolder)
{
    // A trailing slash on the folder does not double the separator, and the name gets the ".LOG"
    // extension.
    EXPECT_EQ(TableLogFilePath(QStringLiteral("/var/log"), QStringLiteral("CLIENTES")), QStringLiteral("/var/log/CLIENTES.LOG"));
    EXPECT_EQ(TableLogFilePath(QStringLiteral("/var/log/"), QStringLiteral("CLIENTES")), QStringLiteral("/var/log/CLIENTES.LOG"));
    // Each of these names is empty, blank, holds a separator or is a dot name. Each one must throw
    // EVlException with the name quoted in the Spanish message.
    for (const char* bad : {"", " ", "../CLIENTES", "a/b", ".", ".."}) {
        try {
            TableLogFilePath(QStringLiteral("/var/log"), QString::fromLatin1(bad));
            // Reached only when the call did not throw.
            ADD_FAILURE() << bad;
        } catch (const EVlException& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Nombre de registro de cambios no válido: '%1'").arg(QString::fromLatin1(bad)));
        }
    }
}

} // namespace
