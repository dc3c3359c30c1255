/*
 * Runs the script functions that read and write through SQL against a test database, and compares
 * each script's printed outcome with the expected text. TDataScripts supplies the database, its
 * main connection and evaluators. RunDataCases runs a list of named cases in order on one
 * database, so later cases see rows that earlier ones changed. An outcome is the printed value,
 * "error N: text" or "exception: text". Numbers print with '.' for thousands and ',' for decimals,
 * so 2469 prints as 2.469. Host callbacks, the busy hook and VlRaiseOwnErrors are set per test and
 * put back before it ends.
 */
#include "data/cs/VlDBError.h"
#include "data/cs/VlQueryCS.h"
#include "evaluator/data/DataBuiltins.h"
#include "tests/common/RestoreOnExit.h"
#include "tests/evaluator/data/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Every column type the server returns must map to a script value. clientes holds three rows, so
// count(*) + 1 gives 4 only if the 64-bit count arrives as a number. saldo 1234,5 doubled prints
// 2.469. Booleans arrive as the texts T and F, and Tipo gives TTexto for them, not a logical. A
// null reads as the empty value of its type: empty text, 0, date 0 (30/12/1899) or F. An empty
// result reads like a null text. A binary blob has no script value and raises.
TEST(QueryFunctions, ReadValuesOfEveryColumnType)
{
    const TDataScripts scripts;
    RunDataCases(scripts, {
        {"a constant", "ConsultaCampo('select 1 from rdb$$database')", "1"},
        {"a text", "ConsultaCampo('select nombre from clientes where id = 1')", "ANA"},
        {"count(*) is a 64-bit integer, read as a number", "ConsultaCampo('select count(*) from clientes') + 1", "4"},
        {"a 64-bit value beyond 32 bits", "ConsultaCampo('select cast(5000000000 as bigint) from rdb$$database')",
            "5.000.000.000"},
        {"a scaled numeric is a number", "ConsultaCampo('select saldo from clientes where id = 1') * 2", "2.469"},
        {"a negative scaled numeric", "ConsultaCampo('select saldo from clientes where id = 2')", "-3,25"},
        {"a date", "ConsultaCampo('select alta from clientes where id = 1')", "31/01/2020"},
        {"a date is a date", "Tipo(ConsultaCampo('select alta from clientes where id = 1')) == TFecha", "cierto"},
        {"a time", "Tipo(ConsultaCampo('select hora from clientes where id = 1')) == THora", "cierto"},
        {"a timestamp", "Tipo(ConsultaCampo('select momento from clientes where id = 2')) == TFechaHora", "cierto"},
        {"a Boolean column reads as T", "ConsultaCampo('select activo from clientes where id = 1')", "T"},
        {"a false Boolean reads as F", "ConsultaCampo('select activo from clientes where id = 2')", "F"},
        {"a Boolean is no logical", "Tipo(ConsultaCampo('select activo from clientes where id = 1')) == TTexto", "cierto"},
        {"a text blob", "ConsultaCampo('select notas from clientes where id = 1')", "nota uno"},
        {"a null text is empty", "ConsultaCampo('select nombre from clientes where id = 3')", ""},
        {"a null number is 0", "ConsultaCampo('select saldo from clientes where id = 3')", "0"},
        {"a null date is date 0", "ConsultaCampo('select alta from clientes where id = 3')", "30/12/1899"},
        {"a null Boolean is F", "ConsultaCampo('select activo from clientes where id = 3')", "F"},
        {"an empty result reads as the empty value", "ConsultaCampo('select nombre from clientes where id < 0')", ""},
        {"a binary blob is no script value", "ConsultaCampo('select foto from clientes where id = 1')",
            "exception: Campo FOTO no soportado (TBlobField)"},
    });
}

// A list #(...) binds parameters by position, and a record #[...] binds them by name in any order.
// A typed name lets nada bind as null and lets a number bind as a date, but an untyped name
// rejects nada. Values missing at the end leave their parameters null: with #(1), ":b is null"
// holds for every row, so all 3 rows count. Extra values, a nested list or a name the statement
// lacks all fail. An argument after the parameters must be text, because it names a connection.
TEST(QueryFunctions, BindParametersByPositionAndByName)
{
    const TDataScripts scripts;
    RunDataCases(scripts, {
        {"by position", "ConsultaCampo('select nombre from clientes where id = :id'; #(2))", "LUIS"},
        {"by name", "ConsultaCampo('select nombre from clientes where id = :id'; #[id: 1])", "ANA"},
        {"by name, in any order",
            "ConsultaCampo('select count(*) from clientes where id > :desde and id < :hasta'; #[hasta: 3; desde: 0])", "2"},
        {"a typed integer", "ConsultaCampo('select nombre from clientes where id = :_E_id'; #[_E_id: 2])", "LUIS"},
        {"a typed date", "ConsultaCampo('select id from clientes where alta = :_F_d'; #(|01/02/2021|))", "2"},
        {"an untyped date", "ConsultaCampo('select id from clientes where alta = :d'; #(|31/01/2020|))", "1"},
        {"an untyped date and time", "ConsultaCampo('select id from clientes where momento = :d'; #(|01/02/2021 08:00:00|))", "2"},
        {"an untyped time", "ConsultaCampo('select id from clientes where hora = :d'; #(|10:30:00|))", "1"},
        {"a date as a number, to a name typed as a date",
            "ConsultaCampo('select id from clientes where alta = :_F_d'; #(FechaEnNúmero('31/01/2020')))", "1"},
        {"a typed time stamp", "ConsultaCampo('select id from clientes where momento = :_FH_d'; #(|31/01/2020 10:30:00|))", "1"},
        {"typed nothing is null", "ConsultaCampo('select count(*) from clientes where :_T_x is null'; #(nada))", "3"},
        {"untyped nothing is no parameter value", "ConsultaCampo('select count(*) from clientes where :x is null'; #(nada))",
            "error 2: Valor inválido para el parámetro 'x'"},
        {"a logical arrives as the text T",
            "ConsultaCampo('select id from clientes where marca = :m'; #(cierto))", "1"},
        {"a typed logical arrives as the text F",
            "ConsultaCampo('select id from clientes where marca = :_L_m'; #(falso))", "2"},
        {"a list is no parameter value", "ConsultaCampo('select nombre from clientes where id = :id'; #(#(1)))",
            "error 2: Valor inválido para el parámetro 'id'"},
        {"more values than parameters", "ConsultaCampo('select nombre from clientes where id = :id'; #(1; 2))",
            "error 2: Número incorrecto de parámetros: se esperaban 1, se encontraron 2"},
        {"fewer values leave the rest null",
            "ConsultaCampo('select count(*) from clientes where id = :a or :b is null'; #(1))", "3"},
        {"a name the statement lacks", "ConsultaCampo('select nombre from clientes where id = :id'; #[ident: 1])",
            "exception: Parámetro 'ident' no encontrado"},
        {"a number where parameters go", "ConsultaCampo('select 1 from rdb$$database'; 5)",
            "error 10: Error de tipo: se esperaba una lista o un registro o un texto, se encontró un número"},
        {"parameters then a number", "ConsultaCampo('select 1 from rdb$$database'; #(); 5)",
            "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
    });
}

// A query taken again from the cache must start with no bound values. The first call binds a = 1
// and b = 1, so ":b = 1" holds for all three rows and the count is 3. The second call binds only a
// = 2 and leaves b null, so only row 2 matches and the count is 1. Had b kept its 1 from the first
// call, the second count would also be 3.
TEST(QueryFunctions, ACachedQueryForgetsTheValuesOfItsLastUse)
{
    const TDataScripts scripts;
    // Both runs go through this one evaluator, so the second call meets the same statement text
    // the first one prepared.
    const auto evaluator = scripts.NewEvaluator();
    const char* sql = "'select count(*) from clientes where id = :a or :b = 1'";
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("ConsultaCampo(%1; #(1; 1))").arg(QLatin1String(sql))), QStringLiteral("3"));
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("ConsultaCampo(%1; #(2))").arg(QLatin1String(sql))), QStringLiteral("1"));
}

// Records give their columns by name, and lists hold one record per row, indexed from 1. Ordered
// by id desc, l[1].id is 3 and l[3].id is 1, giving 3 * 10 + 1 = 31. The record of an empty result
// reads id as 0. ObtListaSQL collects only the first column, as texts; row 3, null in both
// columns, adds no entry. CuantosRegistros counts every row when the condition is empty or blank.
TEST(QueryFunctions, RecordsListsAndCounts)
{
    const TDataScripts scripts;
    RunDataCases(scripts, {
        {"a record per row", "r = ConsultaRegistro('select id, nombre, saldo from clientes where id = :id'; #(1));"
                             " r.nombre + ' ' + EnTexto(r.saldo) + ' ' + EnTexto(r.id)", "ANA 1.234,5 1"},
        {"a record of an empty result", "r = ConsultaRegistro('select id, nombre from clientes where id < 0'); r.id", "0"},
        {"a list of records", "l = ConsultaLista('select id, nombre from clientes order by id'); LTamaño(l)", "3"},
        {"rows in order", "l = ConsultaLista('select id, nombre from clientes order by id desc'); l[1].id * 10 + l[3].id", "31"},
        {"an empty list", "LTamaño(ConsultaLista('select id from clientes where id < 0'))", "0"},
        {"the count of a statement", "ConsultaCuantos('select id, nombre from clientes where id > :id order by id'; #(1))", "2"},
        {"texts of the first column", "ObtListaSQL('select nombre, id from clientes order by id')", "#(ANA;LUIS;)"},
        {"numbers as texts", "ObtListaSQL('select saldo from clientes order by id')", "#(1234,5;-3,25;)"},
        {"the rows of an entity", "CuantosRegistros('clientes'; '')", "3"},
        {"the rows that meet a condition", "CuantosRegistros('clientes'; 'saldo > 0')", "1"},
        {"a blank condition", "CuantosRegistros('clientes'; '   ')", "3"},
    });
}

// The cases share one database and run in order. The update touches rows 2 and 3 (id > 1), so it
// reports 2, and the next case finds two rows with saldo 0. A server error reaches the script with
// the server's own lines.
TEST(QueryFunctions, StatementsGiveTheRowsAffected)
{
    const TDataScripts scripts;
    RunDataCases(scripts, {
        {"an update", "EjecutarSQL('update clientes set saldo = 0 where id > :id'; #(1))", "2"},
        {"it was done", "CuantosRegistros('clientes'; 'saldo = 0')", "2"},
        {"an insert by name", "EjecutarSQL('insert into clientes (id, nombre) values (:id, :n)'; #[id: 9; n: 'PEPE'])", "1"},
        {"none affected", "EjecutarSQL('delete from clientes where id < 0')", "0"},
        {"read back", "ConsultaCampo('select nombre from clientes where id = 9')", "PEPE"},
        {"a server error as the server says it", "EjecutarSQL('update nada set x = 1')",
            "exception: Dynamic SQL Error\nSQL error code = -204\nTable unknown\nNADA\nAt line 1, column 8"},
    });
    // A separate attachment reads the inserted row, which it can see only once EjecutarSQL's work
    // is committed.
    const auto other = Connect(scripts.Database());
    EXPECT_EQ(VlQueryValue({QStringLiteral("select nombre from clientes where id = 9")}, {}, other.get()), QStringLiteral("PEPE"))
        << "committed: a second attachment sees it";
}

TEST(QueryFunctions, ServerErrorsTranslatedWhenTheProgramAsks)
{
    const TDataScripts scripts;
    // While ownErrors lives, the server's failure on a duplicate key (row 1 already exists) is
    // replaced by the program's own message, instead of the raw server text shown in the previous
    // test.
    const TScopedValue ownErrors(VlRaiseOwnErrors, true);
    const QString outcome = scripts.Run(QStringLiteral("EjecutarSQL('insert into clientes (id) values (1)')"));
    EXPECT_EQ(outcome, QStringLiteral("exception: Ya existe otro registro con esa clave."));
}

// A second attachment updates row 1 inside an open transaction and leaves it uncommitted. The
// script then selects that row "with lock", so the server reports an update conflict, and the
// script sees it as an exception.
TEST(QueryFunctions, ADeadlockWithASecondAttachmentReachesTheScript)
{
    const TDataScripts scripts;
    auto holder = Connect(scripts.Database());
    holder->StartTransaction();
    TVlQueryCS* update = QueryCreate({QStringLiteral("update clientes set nombre = 'X' where id = 1")}, holder.get());
    update->ExecSQL();
    VlQueryRelease(update);
    const QString outcome = scripts.Run(QStringLiteral("ConsultaCampo('select nombre from clientes where id = 1 with lock')"));
    // Rollback comes only after Run, so the conflicting update is held for the whole script and
    // row 1 keeps its name afterwards.
    holder->Rollback();
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("exception: deadlock\nupdate conflicts with concurrent update")))
        << outcome.toStdString();
}

// With no host callbacks installed, Leer builds and runs a statement from the entity, the column
// and the condition. Numbers come back as numbers, dates and timestamps as their text, and a blob
// as nada. An "ACTUAL." prefix goes into the SQL unchanged as an alias. Escribir with an empty
// value writes nothing. An empty condition updates all three rows.
TEST(QueryFunctions, WriteAndReadThroughTheStatementOrTheHost)
{
    const TDataScripts scripts;
    RunDataCases(scripts, {
        {"Leer a column", "Leer('clientes'; 'nombre'; 'id = 1')", "ANA"},
        {"Leer a scaled numeric in the fixed locale", "Leer('clientes'; 'saldo'; 'id = 1') * 2", "2.469"},
        {"Leer a 64-bit count", "Leer('clientes'; 'count(*)'; '') + 1", "4"},
        {"Leer an integer", "Leer('clientes'; 'id'; \"nombre = 'LUIS'\") + 1", "3"},
        {"Leer a date gives its text", "Leer('clientes'; 'alta'; 'id = 1')", "31/01/2020"},
        {"Leer a timestamp gives its text", "Leer('clientes'; 'momento'; 'id = 2')", "01/02/2021 08:00:00"},
        {"Leer a blob gives nothing", "EsNada(Leer('clientes'; 'foto'; 'id = 1'))", "cierto"},
        {"Leer runs ACTUAL. as written without host events", "Leer('clientes actual'; 'ACTUAL.nombre'; 'actual.id = 2')", "LUIS"},
        {"Escribir updates", "Escribir('clientes'; 'saldo'; '0'; 'id = 1'); Leer('clientes'; 'saldo'; 'id = 1')", "0"},
        {"Escribir with an empty value does nothing",
            "Escribir('clientes'; 'nombre'; ''; 'id = 2'); Leer('clientes'; 'nombre'; 'id = 2')", "LUIS"},
        {"Escribir without a condition updates every row", "Escribir('clientes'; 'saldo'; '7'; ''); CuantosRegistros('clientes'; 'saldo = 7')", "3"},
    });
}

// Host callbacks are asked before any statement runs. A column with an "actual." prefix goes to
// OnGetActual with the prefix removed. Other Leer calls go to OnObject, whose value counts only
// when it sets updated. Escribir on an "ACTUAL." column goes to OnWriteActual. The heard list
// fixes the order of the calls and shows that OnObject is not asked for the "actual." read.
TEST(QueryFunctions, LeerAndEscribirAskTheHostFirst)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    QStringList heard;
    evaluator->SetOnGetActual([&](TObjectEvalList&, const QString& campo, TCampoEval& value, const QString& entity, const QString& filter) {
        heard << QStringLiteral("get %1 %2 %3").arg(campo, entity, filter);
        // The host's text is converted by its FieldType, so "1234,5" given as ftFloat prints as
        // 1.234,5.
        value.Value = QStringLiteral("1234,5");
        value.FieldType = ftFloat;
    });
    evaluator->SetOnObject([&](const QString& entity, const QString& campo, const QString&, TCampoEval& value, bool& updated) {
        heard << QStringLiteral("object %1 %2").arg(entity, campo);
        // Only the entity 'host' is answered. For 'clientes', updated stays false, the 42 is
        // ignored and the statement runs, giving LUIS.
        updated = entity == QLatin1String("host");
        value.Value = QStringLiteral("42");
        value.FieldType = ftInteger;
    });
    evaluator->SetOnWriteActual([&](TObjectEvalList&, const QString& entity, const QString& campo, const QString& value,
                                    const QString&, bool& modified) {
        heard << QStringLiteral("write %1 %2 %3").arg(entity, campo, value);
        modified = true;
    });
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("Leer('clientes'; 'actual.saldo'; 'id = 1')")), QStringLiteral("1.234,5"));
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("Leer('host'; 'x'; '')")), QStringLiteral("42"));
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("Leer('clientes'; 'nombre'; 'id = 2')")), QStringLiteral("LUIS"))
        << "a host that does not answer leaves the statement to run";
    // Escribir itself returns no value, so the script prints empty.
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("Escribir('clientes'; 'ACTUAL.saldo'; '5'; '')")), QString());
    EXPECT_EQ(heard, QStringList({QStringLiteral("get saldo clientes id = 1"), QStringLiteral("object host x"),
                         QStringLiteral("object clientes nombre"), QStringLiteral("write clientes saldo 5")}));
}

// The FieldType a host reports decides how its text converts. Integer, large integer, float and
// BCD types become numbers, and text that is no number, such as "x" or " ", gives 0. ftBoolean
// stays the text T. Dates and times keep their text form. A blob gives the empty value.
TEST(QueryFunctions, HostValueConversionsByFieldType)
{
    struct TCase {
        int type;
        const char* text;
        const char* outcome;
    };
    const TCase cases[] = {
        {ftString, "abc", "abc"},
        {ftInteger, "12", "12"},
        {ftSmallint, "x", "0"},
        {ftLargeint, "5000000000", "5.000.000.000"},
        {ftFloat, "1234,5", "1.234,5"},
        {ftFloat, " ", "0"},
        {ftFMTBcd, "-3,25", "-3,25"},
        {ftBoolean, "T", "T"},
        {ftDate, "31/01/2020", "31/01/2020"},
        {ftTimeStamp, "31/01/2020 10:30:00", "31/01/2020 10:30:00"},
        {ftTime, "10:30:00", "10:30:00"},
        {ftBlob, "x", ""},
    };
    const TDataScripts scripts;
    for (const TCase& c : cases) {
        // Each case gets a fresh evaluator, so only its own OnObject callback is installed. The
        // lambda holds c by reference, which stays valid for that iteration.
        const auto evaluator = scripts.NewEvaluator();
        evaluator->SetOnObject([&](const QString&, const QString&, const QString&, TCampoEval& value, bool& updated) {
            value.Value = QString::fromUtf8(c.text);
            value.FieldType = c.type;
            updated = true;
        });
        EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("Leer('e'; 'f'; '')")), QString::fromUtf8(c.outcome)) << c.type;
    }
}

// Escribir on an "ACTUAL." column looks up the host's dataset in EditDataSetList by entity name,
// regardless of case, so 'clientes' finds 'Clientes'. It puts the dataset in edit and sets the
// field without posting. An entry added with the flag true is skipped, so 'fijo' stays in browse.
TEST(QueryFunctions, EscribirPutsTheHostsDataSetInEdit)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    TVlMemQuery table;
    table.SetFieldDefs({TFieldDef{QStringLiteral("NOMBRE"), ftString, 20}});
    table.CreateDataSet();
    table.Append();
    table.Fields(0).SetAsString(QStringLiteral("a"));
    table.Post();
    TVlMemQuery locked;
    locked.SetFieldDefs({TFieldDef{QStringLiteral("NOMBRE"), ftString, 20}});
    locked.CreateDataSet();
    evaluator->EditDataSetList().Add(QStringLiteral("Clientes"), false, &table);
    evaluator->EditDataSetList().Add(QStringLiteral("fijo"), true, &locked);
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("Escribir('clientes'; 'ACTUAL.nombre'; 'b'; ''); Escribir('fijo'; 'ACTUAL.nombre'; 'b'; '')")),
        QString());
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.Fields(0).AsString(), QStringLiteral("b"));
    EXPECT_EQ(locked.State(), dsBrowse) << "a read-only entry is left alone";
}

// ConectaSQL registers a connection under 'connection$' followed by its name, and names match
// regardless of case ('OTRA', 'Otra'). The last text argument of ConsultaCampo, EjecutarSQL and
// Leer chooses the connection, after the parameters or in their place. Desconecta removes the
// entry, so a later use or a second Desconecta fails.
TEST(QueryFunctions, NamedConnections)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    const QString path = scripts.Database().Path();
    RunDataCases(scripts, {
        {"connect", qPrintable(QStringLiteral("ConectaSQL('otra'; '%1')").arg(path)), ""},
        {"read through it", "ConsultaCampo('select nombre from clientes where id = :id'; #(1); 'otra')", "ANA"},
        {"by its name alone", "ConsultaCampo('select count(*) from clientes'; 'OTRA')", "3"},
        {"a statement through it", "EjecutarSQL(\"update clientes set nombre = 'EVA' where id = 3\"; 'otra')", "1"},
        {"Leer through it", "Leer('clientes'; 'nombre'; 'id = 3'; 'otra')", "EVA"},
        {"a name taken", qPrintable(QStringLiteral("ConectaSQL('Otra'; '%1')").arg(path)),
            "error 2: Ya existe un objeto de nombre 'connection$Otra'"},
        {"an unknown name", "ConsultaCampo('select 1 from rdb$$database'; 'nadie')",
            "exception: No existe el objeto 'connection$nadie'"},
        {"disconnect", "Desconecta('otra')", ""},
        {"gone", "ConsultaCampo('select 1 from rdb$$database'; 'otra')", "exception: No existe el objeto 'connection$otra'"},
        {"disconnect again", "Desconecta('otra')", "exception: No existe el objeto #-1"},
    }, evaluator.get());
}

// An open that fails throws and leaves no registry entry, so the name stays free.
TEST(QueryFunctions, AConnectionThatCannotOpenIsNotRegistered)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    const QString outcome = scripts.Run(*evaluator, QStringLiteral("ConectaSQL('x'; '/no/existe.fdb')"));
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("exception: "))) << outcome.toStdString();
    EXPECT_EQ(evaluator->FindObjectIndex(QStringLiteral("connection"), QStringLiteral("x")), -1);
}

// With the database name "local", the SQL and table functions report error 13 instead of running.
TEST(QueryFunctions, ALocalDatabaseIsNotAvailable)
{
    const TDataScripts scripts;
    TEvaluator evaluator;
    evaluator.SetDatabaseName(QStringLiteral("local"));
    EXPECT_EQ(scripts.Run(evaluator, QStringLiteral("ConsultaCampo('select 1 from rdb$$database')")),
        QStringLiteral("error 13: Función no disponible"));
    EXPECT_EQ(scripts.Run(evaluator, QStringLiteral("ConectaBDE('l'; '/tmp')")), QStringLiteral("error 13: Función no disponible"));
    EXPECT_EQ(scripts.Run(evaluator, QStringLiteral("TbTablaSQL('t'; 'select 1 from rdb$$database')")),
        QStringLiteral("error 13: Función no disponible"));
}

TEST(QueryFunctions, TheBusyHookFramesEveryStatementAlsoAFailingOne)
{
    const TDataScripts scripts;
    QStringList heard;
    // The hook hears "on" before each statement and "off" after it, even when the statement
    // throws. Two statements in one script therefore give on, off, on, off. A memory table reaches
    // no server and never calls the hook. TRestoreOnExit clears the hook when the test ends.
    SetDataBusyHook([&heard](bool busy) { heard << (busy ? QStringLiteral("on") : QStringLiteral("off")); });
    const TRestoreOnExit restore([] { SetDataBusyHook(nullptr); });
    EXPECT_EQ(scripts.Run(QStringLiteral("ConsultaCampo('select 1 from rdb$$database') + EjecutarSQL('delete from clientes where id < 0')")),
        QStringLiteral("1"));
    EXPECT_EQ(heard, QStringList({QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("off")}));
    heard.clear();
    EXPECT_TRUE(scripts.Run(QStringLiteral("ConsultaCampo('select x from nada')")).startsWith(QStringLiteral("exception: ")));
    EXPECT_EQ(heard, QStringList({QStringLiteral("on"), QStringLiteral("off")}));
    heard.clear();
    EXPECT_EQ(scripts.Run(QStringLiteral("TbCreaEnMemoria('m'; #[n: TNumero]); TbTamaño('m')")), QStringLiteral("0"));
    EXPECT_TRUE(heard.isEmpty()) << "a memory table runs no statement";
}

} // namespace
