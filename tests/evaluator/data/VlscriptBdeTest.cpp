// vlscript --bde: the scripts' data functions on a desktop-database folder,
// through the binary.
#include "data/desktop/DesktopFolder.h"
#include "tests/common/VlscriptSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test gets a new temporary folder holding CLIENTES with rows 1 ANA and 2 LUIS, so rows a
// script inserts in one test never reach another.
class VlscriptBde : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The table is built through the library itself before the binary runs, so every script
        // starts from the same two known rows.
        const auto driver = OpenDesktopFolder(dir_.path());
        driver->Prepare(QStringLiteral("create table CLIENTES (ID integer primary key, NOMBRE varchar(40))"))->Execute({});
        driver->Prepare(QStringLiteral("insert into CLIENTES values (1, 'ANA'), (2, 'LUIS')"))->Execute({});
    }

    TVlscriptRun Run(const QString& script) const
    {
        // Each call starts the binary again as "--bde FOLDER -e SCRIPT" against the same folder,
        // so a second call sees what the first one wrote.
        return RunVlscript({QStringLiteral("--bde"), dir_.path(), QStringLiteral("-e"), script});
    }

    QTemporaryDir dir_;
};

TEST_F(VlscriptBde, ScriptsWriteAndReadTheFolder)
{
    // The insert binds :id and :nombre by name from #[...], adding row 3 EVA; the walk in id order
    // appends each name and a space, giving "ANA LUIS EVA ", and the count adds "3".
    const TVlscriptRun run = Run(QStringLiteral(
        "EjecutarSQL('insert into clientes values (:id, :nombre)'; #[id: 3; nombre: 'EVA']);\r\n"
        "TbConsultaSQL('t'; 'select nombre from clientes order by id');\r\n"
        "n = '';\r\n"
        "mientras {no TbEstáAlFinal('t')} haz {n = n + TbActual('t').nombre + ' '; TbSiguiente('t')};\r\n"
        "n + EnTexto(ConsultaCampo('select count(*) from clientes'))"));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("ANA LUIS EVA 3"));
    // The insert was committed to the folder's file.
    EXPECT_EQ(Run(QStringLiteral("ConsultaCampo('select nombre from clientes where id = 3')")).out, QStringLiteral("EVA"));
}

TEST_F(VlscriptBde, FailuresAndTheirExitCodes)
{
    // A path inside the temporary folder that nothing creates, so the first case meets a database
    // folder that does not exist.
    const QString missing = QDir(dir_.path()).filePath(QStringLiteral("no"));
    struct TCase {
        const char* name;
        QStringList args;
        int exitCode;
        QString err;
    };
    // All three cases exit with 2; the last one shows that --bde together with --sql is refused
    // with the usage text.
    const TCase cases[] = {
        {"a folder that is missing", {QStringLiteral("--bde"), missing, QStringLiteral("-e"), QStringLiteral("Mensaje('no')")},
            2, QStringLiteral("No existe la carpeta de la base de datos: '%1'").arg(missing)},
        {"an SQL error leaves the run", {QStringLiteral("--bde"), dir_.path(), QStringLiteral("-e"), QStringLiteral("ConsultaCampo('select x from nada')")},
            2, QStringLiteral("Error en la sentencia SQL\nno such table: nada")},
        {"one database only", {QStringLiteral("--bde"), dir_.path(), QStringLiteral("--sql"), QStringLiteral("x.fdb"), QStringLiteral("-e"), QStringLiteral("1")},
            2, QStringLiteral("Uso: vlscript [-r RESPUESTA]... FICHERO | vlscript [-r RESPUESTA]... -e TEXTO"
                              " [--sql BASE [--sql-user USUARIO] [--sql-password CLAVE] | --bde CARPETA]")},
    };
    for (const TCase& c : cases) {
        const TVlscriptRun run = RunVlscript(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.err, c.err) << c.name;
        // Standard output must stay empty in every case, so none of these failures prints partial
        // results.
        EXPECT_TRUE(run.out.isEmpty()) << c.name << ": " << run.out.toStdString();
    }
}

} // namespace
