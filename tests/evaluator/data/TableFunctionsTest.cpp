#include "data/cs/VlQueryCS.h"
#include "tests/common/RestoreOnExit.h"
#include "tests/evaluator/data/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(TableFunctions, WalkAQueryByName)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    RunDataCases(scripts, {
        {"open", "TbConsultaSQL('t'; 'select id, nombre from clientes order by id')", ""},
        {"at the start", "TbEstáAlPrincipio('t')", "cierto"},
        {"not empty", "TbEstáVacía('t')", "falso"},
        {"visits every row",
            "n = ''; mientras {no TbEstáAlFinal('t')} haz {r = TbActual('t'); n = n + EnTexto(r.id); TbSiguiente('t')}; n", "123"},
        {"the size", "TbTamaño('t')", "3"},
        {"back to the first", "TbPrimero('t'); TbActual('t').nombre", "ANA"},
        {"next does not reach the end", "TbSiguiente('t')", "falso"},
        {"the last", "TbUltimo('t'); TbActual('t').id", "3"},
        {"next from the last reaches the end", "TbSiguiente('t')", "cierto"},
        {"prior", "TbUltimo('t'); TbAnterior('t')", "falso"},
        {"prior from the first", "TbPrimero('t'); TbAnterior('t')", "cierto"},
        {"the same record every call", "a = TbActual('t'); TbSiguiente('t'); b = TbActual('t'); a.id", "2"},
        {"a name taken", "TbConsultaSQL('T'; 'select 1 from rdb$$database')", "error 2: Ya existe un objeto de nombre 'table$T'"},
        {"close", "TbCierra('t')", ""},
        {"gone", "TbActual('t')", "exception: No existe el objeto 'table$t'"},
        {"closed twice", "TbCierra('t')", "exception: No existe el objeto 'record$t'"},
        {"an unknown table", "TbPrimero('otra')", "exception: No existe el objeto 'table$otra'"},
    }, evaluator.get());
}

TEST(TableFunctions, QueryTablesTakeParametersAndConnections)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    const QString path = scripts.Database().Path();
    RunDataCases(scripts, {
        {"parameters", "TbConsultaSQL('p'; 'select id from clientes where id > :id order by id'; #(1)); TbActual('p').id", "2"},
        {"its size counts with them", "TbTamaño('p')", "2"},
        {"an empty result", "TbConsultaSQL('v'; 'select id from clientes where id < 0'); TbEstáVacía('v')", "cierto"},
        {"an empty table is at its end", "TbEstáAlFinal('v')", "cierto"},
        {"connect", qPrintable(QStringLiteral("ConectaSQL('c'; '%1')").arg(path)), ""},
        {"through a connection", "TbConsultaSQL('q'; 'select nombre from clientes where id = :id'; #(2); 'c'); TbActual('q').nombre",
            "LUIS"},
        {"a statement that fails", "TbConsultaSQL('mal'; 'select x from nada')",
            "exception: Dynamic SQL Error\nSQL error code = -204\nTable unknown\nNADA\nAt line 1, column 15"},
        {"is not left registered", "TbConsultaSQL('mal'; 'select 1 from rdb$$database'); TbActual('mal')", "#[CONSTANT: 1]"},
        {"too many values", "TbConsultaSQL('n'; 'select 1 from rdb$$database'; #(1))",
            "error 2: Número incorrecto de parámetros: se esperaban 0, se encontraron 1"},
        {"a number where parameters go", "TbConsultaSQL('n'; 'select 1 from rdb$$database'; 1)",
            "error 10: Error de tipo: se esperaba una lista o un registro o un texto, se encontró un número"},
    }, evaluator.get());
}

TEST(TableFunctions, ApplyABlockFromTheCurrentRowToTheEnd)
{
    const TDataScripts scripts;
    RunDataCases(scripts, {
        {"from the current row on", "TbConsultaSQL('t'; 'select id from clientes order by id'); TbSiguiente('t');"
                                    " s = 0; TbAplica('t'; {s = s + TbActual('t').id}); s", "5"},
        {"an empty table", "TbConsultaSQL('t'; 'select id from clientes where id < 0'); s = 0; TbAplica('t'; {s = 1}); s", "0"},
        {"a block that closes the table",
            "TbConsultaSQL('t'; 'select id from clientes'); TbAplica('t'; {TbCierra('t')})",
            "exception: No existe el objeto 'table$t'"},
    });
}

TEST(TableFunctions, ApplyStopsWhenTheUserInterrupts)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    int asked = 0;
    SetInterruptionCheck([&asked] { return ++asked >= 2; });
    const TRestoreOnExit restore([] { SetInterruptionCheck(nullptr); });
    // Without the check a block that goes back to the first row would
    // never end; here the second turn is the last.
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("TbConsultaSQL('t'; 'select id from clientes'); s = 0; TbAplica('t'; {s = s + 1})")),
        QStringLiteral("error 1: Proceso interrumpido por el usuario"));
    SetInterruptionCheck(nullptr);
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("s")), QStringLiteral("2"));
}

TEST(TableFunctions, MemoryTables)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    RunDataCases(scripts, {
        {"create", "TbCreaEnMemoria('m'; #[n: TNumero; t: TTexto; l: TLogico; f: TFecha; h: THora; fh: TFechaHora])", ""},
        {"empty", "TbEstáVacía('m')", "cierto"},
        {"append a list by position, the columns in the record's order",
            "TbAñade('m'; #(|31/01/2020|; nada; nada; cierto; 1,5; 'uno')); TbActual('m').n", "1,5"},
        {"fields of each type", "r = TbActual('m'); EnTexto(r.l) + ' ' + EnTexto(r.f) + ' ' + r.t", "T 31/01/2020 uno"},
        {"append a record by name", "TbAñade('m'; #[t: 'dos'; n: 2]); TbActual('m').t", "dos"},
        {"its size", "TbTamaño('m')", "2"},
        {"insert before the current row", "TbInserta('m'; #[t: 'cero'; n: 0]); TbPrimero('m'); TbActual('m').t", "uno"},
        {"modify", "TbModifica('m'; #[t: 'UNO']); TbActual('m').t", "UNO"},
        {"an index", "TbPonIndice('m'; #('t')); TbPrimero('m'); TbActual('m').t", "UNO"},
        {"the index orders", "TbUltimo('m'); TbActual('m').t", "dos"},
        {"go to a key", "TbPosiciona('m'; #('cero')); TbActual('m').n", "0"},
        {"a key not found", "TbPosiciona('m'; #('tres'))", "falso"},
        {"the key edit was left", "TbActual('m').t", "cero"},
        {"locate ignoring case", "TbPosiciona('m'; #[T: 'Dos'])", "cierto"},
        {"located", "TbActual('m').n", "2"},
        {"locate by two fields", "TbPosiciona('m'; #[t: 'dos'; n: 3])", "falso"},
        {"remove", "TbQuita('m'); TbTamaño('m')", "2"},
        {"too many values", "TbAñade('m'; #(1; 2; 3; 4; 5; 6; 7))", "error 2: Indice erróneo"},
        {"the append was cancelled", "TbTamaño('m')", "2"},
        {"an unknown field", "TbModifica('m'; #[x: 1])", "exception: MemTable_m: campo 'x' no encontrado"},
        {"a list is no field value", "TbModifica('m'; #[t: #()])", "error 10: Error de tipo: no se acepta una lista"},
        {"the edit was cancelled", "TbActual('m').t", "cero"},
        {"a key item that is no text", "TbPonIndice('m'; #(1))", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
        {"close", "TbCierra('m')", ""},
        {"a field that is no type", "TbCreaEnMemoria('x'; #[n: 1])", "error 10: Error de tipo: se esperaba un tipo, se encontró un número"},
        {"a type a column cannot hold", "TbCreaEnMemoria('x'; #[n: TLista])", "error 10: Error de tipo: no se acepta una lista"},
        {"no columns", "TbCreaEnMemoria('x'; #[])", "error 2: Error al crear tabla en memoria: MemTable_x: no hay definición de campos"},
        {"none of them registered", "TbActual('x')", "exception: No existe el objeto 'table$x'"},
    }, evaluator.get());
}

TEST(TableFunctions, EditableTablesWriteEachPostedChangeToTheServer)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    const QString path = scripts.Database().Path();
    RunDataCases(scripts, {
        {"open", "TbTablaSQL('t'; 'select id, nombre from clientes order by id')", ""},
        {"its rows", "TbTamaño('t')", "3"},
        {"a second attachment", qPrintable(QStringLiteral("ConectaSQL('c'; '%1')").arg(path)), ""},
        {"modify", "TbPrimero('t'); TbModifica('t'; #[nombre: 'ANABEL']); TbActual('t').nombre", "ANABEL"},
        {"the server has it", "ConsultaCampo('select nombre from clientes where id = 1'; 'c')", "ANABEL"},
        {"append", "TbAñade('t'; #[id: 4; nombre: 'EVA']); ConsultaCampo('select nombre from clientes where id = 4'; 'c')", "EVA"},
        {"remove", "TbUltimo('t'); TbQuita('t'); ConsultaCuantos('select id from clientes where id = 4'; 'c')", "0"},
        {"another user changes a row", "EjecutarSQL(\"update clientes set nombre = 'LUISA' where id = 2\"; 'c')", "1"},
        {"a change to that row is refused", "TbPrimero('t'); TbSiguiente('t'); TbModifica('t'; #[nombre: 'LUIS MARIA'])",
            "exception: Record changed by another user"},
        {"and the other's change stays", "ConsultaCampo('select nombre from clientes where id = 2'; 'c')", "LUISA"},
        {"parameters", "TbTablaSQL('p'; 'select id from clientes where id > :id order by id'; #(1)); TbTamaño('p')", "2"},
        {"a name taken", "TbTablaSQL('p'; 'select 1 from rdb$$database')", "error 2: Ya existe un objeto de nombre 'table$p'"},
        {"a statement that fails", "TbTablaSQL('mal'; 'select x from nada')",
            "exception: Dynamic SQL Error\nSQL error code = -204\nTable unknown\nNADA\nAt line 1, column 15"},
        {"is not left registered", "TbTablaSQL('mal'; 'select 1 from rdb$$database'); TbTamaño('mal')", "1"},
        {"parameters are a list or a record", "TbTablaSQL('n'; 'select 1 from rdb$$database'; 'c')",
            "error 10: Error de tipo: se esperaba una lista o un registro, se encontró un texto"},
    }, evaluator.get());
}

TEST(TableFunctions, TheQueryTablesCanNotBeEdited)
{
    const TDataScripts scripts;
    const QString outcome = scripts.Run(QStringLiteral("TbConsultaSQL('t'; 'select id from clientes'); TbModifica('t'; #(5))"));
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("exception: "))) << outcome.toStdString();
}

} // namespace
