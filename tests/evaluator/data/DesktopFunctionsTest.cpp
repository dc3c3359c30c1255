// The data functions on a desktop-database folder: the host's DatabaseName
// and the connections of ConectaBDE, on real SQLite files.
#include "data/desktop/ChangeLogFormat.h"
#include "data/desktop/DesktopFolder.h"
#include "data/desktop/ExtDB.h"
#include "evaluator/core/Parser.h"
#include "evaluator/data/DataBuiltins.h"
#include "tests/common/EvalTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Row 3 sets only ID, so its text and number columns are null and serve the null cases; ACTIVO
// holds 1 and 0.
const char* const kSchema[] = {
    "create table CLIENTES (ID integer primary key, NOMBRE varchar(40), SALDO float, ALTA date, ACTIVO boolean)",
    "insert into CLIENTES values (1, 'ANA', 1234.5, null, 1)",
    "insert into CLIENTES values (2, 'LUIS', -3.25, null, 0)",
    "insert into CLIENTES (ID) values (3)",
};

// A folder with the clients, open as the host's database "GESTION".
class DesktopFunctions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        AttachDataBuiltins();
        // The schema is written through a separate driver on the folder before the host's database
        // is opened on it.
        Exec(dir_.path(), kSchema);
        // PATH= points the database at the folder, and evaluators reach it by the name GESTION;
        // Open comes last, after both are set.
        database_.SetParams({QStringLiteral("PATH=") + dir_.path()});
        database_.SetDatabaseName(QStringLiteral("GESTION"));
        database_.Open();
    }

    // N is deduced from the array, so any fixed list of statements can be passed; each one runs
    // with no parameters, and the driver is released on return.
    template <size_t N>
    static void Exec(const QString& folder, const char* const (&sql)[N])
    {
        const auto driver = OpenDesktopFolder(folder);
        for (const char* statement : sql)
            driver->Prepare(QString::fromUtf8(statement))->Execute({});
    }

    static std::unique_ptr<TEvaluator> NewEvaluator()
    {
        auto evaluator = std::make_unique<TEvaluator>();
        // With evBDE and the name GESTION, the evaluator reaches the fixture's open database.
        evaluator->SetDatabaseType(evBDE);
        evaluator->SetDatabaseName(QStringLiteral("GESTION"));
        return evaluator;
    }

    // Each case in a fresh evaluator, or all in `shared`.
    static void RunDesktopCases(std::initializer_list<TScriptCase> cases, TEvaluator* shared = nullptr)
    {
        for (const TScriptCase& c : cases) {
            // When a shared evaluator is used, variables, named tables and connections from one
            // case remain for the next, and the table and connection tests depend on this.
            std::unique_ptr<TEvaluator> own = shared ? nullptr : NewEvaluator();
            TEvaluator& evaluator = shared ? *shared : *own;
            EXPECT_EQ(RunOutcome(evaluator, QString::fromUtf8(c.script)), QString::fromUtf8(c.outcome))
                << c.name << ": " << c.script;
        }
    }

    // dir_ is declared before database_, so it is destroyed after it, and the database is closed
    // before its folder is removed.
    QTemporaryDir dir_;
    TExtDatabase database_;
};

TEST_F(DesktopFunctions, QueriesReadTheHostsDatabase)
{
    // Column values convert as follows: count(*) is a number, so adding 1 gives 4; a float prints
    // with a decimal comma; Booleans read as T or F; a null text becomes empty and a null number
    // becomes 0. Parameters go by position with #(...) or by name with #[...], and an extra value
    // gives error 2.
    RunDesktopCases({
        {"a text", "ConsultaCampo('select nombre from clientes where id = 1')", "ANA"},
        {"count(*) is a number", "ConsultaCampo('select count(*) from clientes') + 1", "4"},
        {"a float", "ConsultaCampo('select saldo from clientes where id = 2')", "-3,25"},
        {"a Boolean column reads as T", "ConsultaCampo('select activo from clientes where id = 1')", "T"},
        {"a false Boolean reads as F", "ConsultaCampo('select activo from clientes where id = 2')", "F"},
        {"a null text is empty", "ConsultaCampo('select nombre from clientes where id = 3')", ""},
        {"a null number is 0", "ConsultaCampo('select saldo from clientes where id = 3')", "0"},
        {"by position", "ConsultaCampo('select nombre from clientes where id = :id'; #(2))", "LUIS"},
        {"by name", "ConsultaCampo('select nombre from clientes where id = :id'; #[id: 1])", "ANA"},
        {"a logical parameter is a Boolean", "ConsultaCampo('select nombre from clientes where activo = :a'; #(falso))",
            "LUIS"},
        {"more values than parameters", "ConsultaCampo('select nombre from clientes where id = :id'; #(1; 2))",
            "error 2: Número incorrecto de parámetros: se esperaban 1, se encontraron 2"},
        {"a record", "ConsultaRegistro('select id, nombre from clientes where id = 2')", "#[ID: 2 NOMBRE: LUIS]"},
        {"a list", "l = ConsultaLista('select id from clientes where id < 3 order by id'); l", "#(#[ID: 1];#[ID: 2])"},
        {"the count of a statement", "ConsultaCuantos('select * from clientes where id > :id'; #(1))", "2"},
        {"a list of texts", "ObtListaSQL('select nombre from clientes where nombre is not null order by id')",
            "#(ANA;LUIS)"},
        {"counted rows", "CuantosRegistros('clientes'; 'id > 1')", "2"},
        {"counted rows without a condition", "CuantosRegistros('clientes'; ' ')", "3"},
        {"Leer", "Leer('clientes'; 'nombre'; 'id = 2')", "LUIS"},
        {"Leer of an integer", "Leer('clientes'; 'id'; \"nombre = 'ANA'\") + 1", "2"},
    });
}

TEST_F(DesktopFunctions, StatementsChangeTheFileAndGiveTheRowsAffected)
{
    // Each case has its own evaluator, but all of them change the same file, so later cases see
    // earlier changes: the update sets saldo to 0 on ids 2 and 3 (2 rows), and the following count
    // also gives 2. Row 4 is inserted and then deleted, which leaves three rows.
    RunDesktopCases({
        {"an update", "EjecutarSQL('update clientes set saldo = 0 where id > :id'; #(1))", "2"},
        {"seen by the next query", "ConsultaCampo('select count(*) from clientes where saldo = 0')", "2"},
        {"an insert with a date", "EjecutarSQL('insert into clientes (id, nombre, alta) values (:id, :n, :f)'; "
                                  "#[id: 4; n: 'EVA'; f: |31/01/2020|])",
            "1"},
        {"the date reads back as a date", "ConsultaCampo('select alta from clientes where id = 4')", "31/01/2020"},
        {"and finds its row", "ConsultaCampo('select nombre from clientes where alta = :f'; #(|31/01/2020|))", "EVA"},
        {"Escribir", "Escribir('clientes'; 'nombre'; \"'PEPA'\"; 'id = 3'); Leer('clientes'; 'nombre'; 'id = 3')",
            "PEPA"},
        {"Escribir with an empty value does nothing", "Escribir('clientes'; 'nombre'; ''; 'id = 3'); "
                                                      "Leer('clientes'; 'nombre'; 'id = 3')",
            "PEPA"},
        {"a delete", "EjecutarSQL('delete from clientes where id = 4')", "1"},
        {"a statement that fails", "EjecutarSQL('delete from nada')", "exception: Error en la sentencia SQL\nno such table: nada"},
    });
    // What the scripts did is in the folder's file, for any other connection.
    const auto driver = OpenDesktopFolder(dir_.path());
    // Rows are ordered by id, so index 2 is id 3 (now PEPA), index 1 is id 2 with saldo 0, and
    // index 0 is id 1 with saldo untouched by the update.
    const auto rows = SqlRows(*driver, QStringLiteral("select id, nombre, saldo from CLIENTES order by id"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2][1].ToString(), QStringLiteral("PEPA"));
    EXPECT_EQ(rows[1][2].ToDouble(), 0.0);
    EXPECT_EQ(rows[0][2].ToDouble(), 1234.5);
}

TEST_F(DesktopFunctions, ScriptStatementsAreLoggedByTheHostsDatabase)
{
    const QString log = QDir(dir_.path()).filePath(QStringLiteral("cambios.log"));
    // The log is set up before any script runs, and the handler accepts only CLIENTES, so
    // statements on other tables would not be logged.
    database_.SetLogFileName(log);
    database_.SetOnSaveTableLog([](TExtTable& table, bool& accept) { accept = table.LogName() == QLatin1String("CLIENTES"); });
    RunDesktopCases({
        {"an update with a parameter", "EjecutarSQL('update clientes set nombre = :n where id = 3'; #[n: 'EVA'])", "1"},
        {"a query is not logged", "ConsultaCampo('select nombre from clientes where id = 3')", "EVA"},
        {"Escribir runs an update", "Escribir('clientes'; 'saldo'; '5'; 'id = 3')", ""},
    });
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    const std::vector<TLogRecord> records = ReadLogRecords(file.readAll(), error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // There are two records, the parameterised update and the update that Escribir builds; the
    // query adds none.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Name, QStringLiteral("CLIENTES"));
    EXPECT_EQ(records[0].Operation, loStatement);
    // The statement is logged with its parameter kept by name and value, not substituted into the
    // SQL text.
    const TLogStatement first = ReadStatementData(records[0].Data);
    EXPECT_EQ(first.Sql, QStringLiteral("update clientes set nombre = :n where id = 3"));
    ASSERT_EQ(first.Params.size(), 1u);
    EXPECT_EQ(first.Params[0].Name, QStringLiteral("n"));
    EXPECT_EQ(first.Params[0].Value, QStringLiteral("EVA"));
    // Escribir builds this statement text from its table, field, value and condition arguments.
    EXPECT_EQ(ReadStatementData(records[1].Data).Sql, QStringLiteral("update clientes set saldo=5 where id = 3"));
}

TEST_F(DesktopFunctions, NamedTablesWalkAQuery)
{
    // One evaluator serves every case, so table 't' stays open between them; the walk sums ids 1 +
    // 2 + 3 = 6. A failed open leaves 'mal' unregistered, so the name can be used again, and after
    // TbCierra 't' is no longer an object.
    const auto evaluator = NewEvaluator();
    RunDesktopCases(
        {
            {"open", "TbConsultaSQL('t'; 'select id, nombre from clientes order by id')", ""},
            {"at the start", "TbEstáAlPrincipio('t')", "cierto"},
            {"not empty", "TbEstáVacía('t')", "falso"},
            {"visits every row",
                "n = 0; mientras {no TbEstáAlFinal('t')} haz {n = n + TbActual('t').id; TbSiguiente('t')}; n", "6"},
            {"the size", "TbTamaño('t')", "3"},
            {"the last", "TbUltimo('t'); TbActual('t').id", "3"},
            {"an index and a key search", "TbPonIndice('t'; #('NOMBRE')); TbPosiciona('t'; #('LUIS'))", "cierto"},
            {"on the row found", "TbActual('t').id", "2"},
            {"a locate", "TbPosiciona('t'; #[ID: 1]); TbActual('t').nombre", "ANA"},
            {"a query is not edited", "TbModifica('t'; #[NOMBRE: 'X'])",
                "exception: Query_t: no se puede modificar un dataset de solo lectura"},
            {"from the current row on", "TbPrimero('t'); s = 0; TbAplica('t'; {s = s + 1}); s", "3"},
            {"parameters", "TbConsultaSQL('p'; 'select id from clientes where id > :id order by id'; #(1)); TbActual('p').id",
                "2"},
            {"its size", "TbTamaño('p')", "2"},
            {"a statement that fails", "TbConsultaSQL('mal'; 'select x from nada')", "exception: Error en la sentencia SQL\nno such table: nada"},
            {"is not left registered", "TbConsultaSQL('mal'; 'select 1 as uno'); TbActual('mal')", "#[uno: 1]"},
            {"close", "TbCierra('t')", ""},
            {"gone", "TbActual('t')", "exception: No existe el objeto 'table$t'"},
        },
        evaluator.get());
}

TEST_F(DesktopFunctions, ConectaBDEOpensAFolderOfItsOwn)
{
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const char* const schema[] = {
        "create table ARTICULOS (ID integer primary key, NOMBRE varchar(20))",
        "insert into ARTICULOS values (7, 'TORNILLO')",
    };
    // ARTICULOS exists only in this second folder, so reaching it proves the query used connection
    // 'a' rather than the host's database.
    Exec(other.path(), schema);
    const auto evaluator = NewEvaluator();
    // The path is built into the script text, and the std::string must stay alive because the
    // cases hold only its c_str().
    const std::string connect = QStringLiteral("ConectaBDE('a'; '%1')").arg(other.path()).toStdString();
    const std::string missing = QStringLiteral("ConectaBDE('x'; '%1')").arg(other.filePath(QStringLiteral("no"))).toStdString();
    // Connections are registered as 'connection$' plus their name; Desconecta also closes the
    // tables opened through it. Reconnecting under the same name sees the earlier insert (2 rows),
    // and a missing folder fails without registering 'x'.
    RunDesktopCases(
        {
            {"connect", connect.c_str(), ""},
            {"a query through it", "ConsultaCampo('select nombre from articulos'; 'a')", "TORNILLO"},
            {"with parameters", "ConsultaCampo('select nombre from articulos where id = :id'; #(7); 'a')", "TORNILLO"},
            {"the host's database stays the default", "ConsultaCampo('select count(*) from clientes')", "3"},
            {"a statement through it", "EjecutarSQL(\"insert into articulos values (8, 'TUERCA')\"; 'a')", "1"},
            {"a table through it", "TbConsultaSQL('t'; 'select nombre from articulos order by id'; 'a'); TbTamaño('t')",
                "2"},
            {"a name taken", connect.c_str(), "error 2: Ya existe un objeto de nombre 'connection$a'"},
            {"disconnect closes its tables", "Desconecta('a'); TbActual('t')", "exception: No existe el objeto 'table$t'"},
            {"and it is gone", "ConsultaCampo('select 1'; 'a')", "exception: No existe el objeto 'connection$a'"},
            {"connect again under the name", connect.c_str(), ""},
            {"the insert stayed", "ConsultaCampo('select count(*) from articulos'; 'a')", "2"},
            {"a folder that is missing", missing.c_str(),
                qPrintable(QStringLiteral("exception: No existe la carpeta de la base de datos: '%1'")
                               .arg(other.filePath(QStringLiteral("no"))))},
            {"is not registered", "Desconecta('x')", "exception: No existe el objeto #-1"},
        },
        evaluator.get());
}

TEST_F(DesktopFunctions, ADesktopConnectionTakesBooleansUnderAClientServerHost)
{
    // "T" would match none of the 1/0 the Boolean column holds.
    TEvaluator evaluator;
    // The host is client/server, but 'b' is a desktop connection on the fixture's folder. Logical
    // parameters bind so that they match the stored 1 and 0, so after id 3 is set true, ids 1 and
    // 3 give a count of 2.
    evaluator.SetDatabaseType(evDBExpress);
    const std::string connect = QStringLiteral("ConectaBDE('b'; '%1')").arg(dir_.path()).toStdString();
    RunDesktopCases(
        {
            {"connect", connect.c_str(), ""},
            {"a logical", "ConsultaCampo('select nombre from clientes where activo = :a'; #(cierto); 'b')", "ANA"},
            {"a typed logical", "ConsultaCampo('select nombre from clientes where activo = :_L_a'; #(falso); 'b')", "LUIS"},
            {"in a statement", "EjecutarSQL('update clientes set activo = :a where id = 3'; #(cierto); 'b')", "1"},
            {"read back", "ConsultaCampo('select count(*) from clientes where activo'; 'b')", "2"},
        },
        &evaluator);
}

TEST_F(DesktopFunctions, AHostNamingAFolderReachesIt)
{
    TEvaluator evaluator;
    // The database name is a folder path rather than a registered name, and the query reaches that
    // folder directly; a missing folder gives an outcome starting "exception: ", and only that
    // prefix is checked.
    evaluator.SetDatabaseName(dir_.path());
    EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("ConsultaCampo('select nombre from clientes where id = 2')")),
        QStringLiteral("LUIS"));
    evaluator.SetDatabaseName(QDir(dir_.path()).filePath(QStringLiteral("no")));
    EXPECT_TRUE(RunOutcome(evaluator, QStringLiteral("ConsultaCampo('select 1')")).startsWith(QStringLiteral("exception: ")));
}

TEST_F(DesktopFunctions, EditableTablesNeedAClientServerHost)
{
    // Under a desktop host, TbTablaSQL reports that it is not implemented.
    RunDesktopCases({
        {"TbTablaSQL", "TbTablaSQL('t'; 'select 1')", "exception: Error interno: no implementado"},
    });
}

} // namespace
