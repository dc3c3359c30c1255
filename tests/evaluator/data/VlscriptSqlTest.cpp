/*
 * Runs the vlscript binary against a test Firebird database given with --sql, checking that
 * scripts query it and walk result tables, open named connections of their own, pass the user name
 * through, and fail with the expected exit codes and messages. The fixture builds a new database
 * from kClientesSchema for each test. Run puts --sql and the database path first, any extra
 * options next, and -e with the script last.
 */
#include "tests/common/VlscriptSupport.h"
#include "tests/evaluator/data/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The database is left without attachments, so the runner may open it.
class VlscriptSql : public ::testing::Test {
protected:
    TFbTestDatabase db_{QString::fromUtf8(kClientesSchema)};

    TVlscriptRun Run(const QString& script, QStringList extra = {}) const
    {
        // Extra options land between the database path and -e, which is where the user and
        // password options go.
        return RunVlscript(QStringList{QStringLiteral("--sql"), db_.Path()} + extra + QStringList{QStringLiteral("-e"), script});
    }
};

TEST_F(VlscriptSql, ConnectsQueriesAndWalksATable)
{
    // The positional #(3) binds :hasta, so only ids 1 and 2 are walked, giving "ANA LUIS "; the
    // count covers the whole table and adds "3".
    const TVlscriptRun run = Run(QStringLiteral(
        "TbConsultaSQL('t'; 'select id, nombre from clientes where id < :hasta order by id'; #(3));\r\n"
        "n = '';\r\n"
        "mientras {no TbEstáAlFinal('t')} haz {n = n + TbActual('t').nombre + ' '; TbSiguiente('t')};\r\n"
        "n + EnTexto(ConsultaCampo('select count(*) from clientes'))"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("ANA LUIS 3"));
}

TEST_F(VlscriptSql, ScriptsOpenNamedConnectionsOfTheirOwn)
{
    // '%1' is filled with the same database path, so ConectaSQL opens a second attachment named
    // 'c'; EjecutarSQL names 'c' to run the delete there, while ConsultaCampo uses the connection
    // from --sql.
    const TVlscriptRun run = Run(QStringLiteral("ConectaSQL('c'; '%1'); EjecutarSQL('delete from clientes where id = 3'; 'c')"
                                                " + ConsultaCampo('select count(*) from clientes')")
                                     .arg(db_.Path()));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // As the message says, the delete's one row plus the two rows left sum to "3", and the count
    // taken through the other attachment already sees the delete.
    EXPECT_EQ(run.out, QStringLiteral("3")) << "one row deleted, two left, seen through the other attachment";
}

TEST_F(VlscriptSql, UserAndPasswordReachTheConnection)
{
    // Embedded attachments take any password; a wrong user name shows the
    // options arrive: SYSDBA owns the tables.
    const TVlscriptRun run = Run(QStringLiteral("ConsultaCampo('select current_user from rdb$$database')"),
        {QStringLiteral("--sql-user"), QStringLiteral("pepe"), QStringLiteral("--sql-password"), QStringLiteral("x")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // current_user comes back as PEPE, the upper-case form of the name given with --sql-user.
    EXPECT_EQ(run.out, QStringLiteral("PEPE"));
}

TEST_F(VlscriptSql, FailuresAndTheirExitCodes)
{
    struct TCase {
        const char* name;
        QStringList args;
        int exitCode;
        const char* err;
    };
    // In these cases exit code 1 is the evaluator's own error, reported with line and column,
    // while a server error, a run without a connection and bad arguments all give 2.
    const TCase cases[] = {
        {"a script error in the data functions",
            {QStringLiteral("--sql"), db_.Path(), QStringLiteral("-e"), QStringLiteral("ConsultaCampo('select 1 from rdb$$database'; #(1))")},
            1, "Error 2 en línea 1, columna 51: Número incorrecto de parámetros: se esperaban 0, se encontraron 1"},
        {"a server error leaves the run", {QStringLiteral("--sql"), db_.Path(), QStringLiteral("-e"), QStringLiteral("ConsultaCampo('select x from nada')")},
            2, "Dynamic SQL Error\nSQL error code = -204\nTable unknown\nNADA\nAt line 1, column 15"},
        {"without --sql there is no connection", {QStringLiteral("-e"), QStringLiteral("ConsultaCampo('select 1 from rdb$$database')")},
            2, "QueryCreate: falta por configurar la conexión"},
        {"a user without a database", {QStringLiteral("--sql-user"), QStringLiteral("u"), QStringLiteral("-e"), QStringLiteral("1")},
            2, "Uso: vlscript [-r RESPUESTA]... FICHERO | vlscript [-r RESPUESTA]... -e TEXTO [--sql BASE [--sql-user USUARIO] [--sql-password CLAVE]]"},
        {"--sql without its value", {QStringLiteral("-e"), QStringLiteral("1"), QStringLiteral("--sql")}, 2,
            "Uso: vlscript [-r RESPUESTA]... FICHERO | vlscript [-r RESPUESTA]... -e TEXTO [--sql BASE [--sql-user USUARIO] [--sql-password CLAVE]]"},
    };
    // Unlike the --bde cases, only the exit code and the error text are compared, not standard
    // output.
    for (const TCase& c : cases) {
        const TVlscriptRun run = RunVlscript(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.err, QString::fromUtf8(c.err)) << c.name;
    }
}

TEST_F(VlscriptSql, ADatabaseThatCannotBeOpenedEndsTheRunBeforeTheScript)
{
    // Appending ".no" names a file that does not exist, so opening it fails before the script
    // runs; the empty output shows that Mensaje never ran.
    const TVlscriptRun run = RunVlscript({QStringLiteral("--sql"), db_.Path() + QStringLiteral(".no"), QStringLiteral("-e"),
        QStringLiteral("Mensaje('no')")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, QString());
    // Only the start of the message is compared, since the rest depends on the file's path.
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("I/O error during \"open\" operation for file"))) << run.err.toStdString();
}

} // namespace
