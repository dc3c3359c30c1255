/*
 * Tests the script table functions over every kind of table a script can reach: read-only query
 * tables from TbConsultaSQL, editable SQL tables from TbTablaSQL, memory tables from
 * TbCreaEnMemoria, and a keyed server table that the host registers. Each table goes by a name
 * that is matched regardless of case. TbActual gives a record that follows the cursor, and moving
 * past either end returns cierto. TKeyedScripts opens the keyed table over a 30-row ARTICULOS
 * table through a link that buffers four records, so walks and searches cross windows. Ids builds
 * the expected id strings.
 */
#include "data/cs/VlQueryCS.h"
#include "data/cs/VlTableCS.h"
#include "data/dataset/DataSource.h"
#include "evaluator/data/DataBuiltins.h"
#include "tests/common/RestoreOnExit.h"
#include "tests/evaluator/data/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// TbSiguiente returns cierto only when the move runs past the last row, and TbAnterior only when
// it runs before the first. TbActual gives the same record every call, bound to the cursor: a,
// read at row 1, shows id 2 once the cursor moves on. 'T' is refused because 't' holds the name.
// After TbCierra, a second close fails and names the 'record$' entry.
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

// TbConsultaSQL takes parameters and a connection name as ConsultaCampo does. TbTamaño counts with
// the parameters bound, giving 2 rows with id > 1. An empty result is both empty and at its end. A
// statement that fails leaves no entry, so 'mal' can be opened again; its single unnamed column
// reads as CONSTANT.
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

// TbAplica runs the block once for each row from the current one to the end. After one TbSiguiente
// the remaining rows are 2 and 3, so s = 5. On an empty table the block never runs. A block that
// closes the table makes the next step fail on the missing table.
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
    // The check counts its calls and answers true from the second one on. s reading 2 afterwards
    // shows that two turns ran before the loop stopped.
    SetInterruptionCheck([&asked] { return ++asked >= 2; });
    const TRestoreOnExit restore([] { SetInterruptionCheck(nullptr); });
    // Without the check a block that goes back to the first row would
    // never end; here the second turn is the last.
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("TbConsultaSQL('t'; 'select id from clientes'); s = 0; TbAplica('t'; {s = s + 1})")),
        QStringLiteral("error 1: Proceso interrumpido por el usuario"));
    // The check would keep answering true, so it is cleared before the script reads s.
    SetInterruptionCheck(nullptr);
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("s")), QStringLiteral("2"));
}

// A list appended by position fills the columns in the order f, fh, h, l, n, t, so n takes 1,5, l
// takes cierto and t takes 'uno'. TbInserta puts 'cero' before the current row 'dos', so the first
// row is still 'uno'. The index on t puts 'UNO' first and 'dos' last. A TbPosiciona that fails
// leaves the cursor where it was. A record locates with field names and values regardless of case.
// A failed append or modify is cancelled, and a failed creation registers nothing.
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

// TbTablaSQL sends each TbModifica, TbAñade and TbQuita to the server at once, as the second
// attachment 'c' shows. A change to a row that another attachment changed after it was read is
// refused, and the other change stays. Unlike TbConsultaSQL, the third argument must be
// parameters, so a text there is a type error and not a connection name.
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
    // A TbConsultaSQL table is read-only, so modifying it raises.
    const QString outcome = scripts.Run(QStringLiteral("TbConsultaSQL('t'; 'select id from clientes'); TbModifica('t'; #(5))"));
    EXPECT_TRUE(outcome.startsWith(QStringLiteral("exception: "))) << outcome.toStdString();
}


// 30 articles; article 13 has no name; GRUPO 0..2.
const char* const kArticulosSchema =
    "create table ARTICULOS (ID integer not null primary key, NOMBRE varchar(20), GRUPO integer not null);;"
    "create index ARTICULOS_NOMBRE on ARTICULOS (NOMBRE, ID);;"
    "create descending index ARTICULOS_NOMBRE_D on ARTICULOS (NOMBRE, ID);;"
    "execute block as declare i integer = 1; begin while (i <= 30) do begin "
    "insert into ARTICULOS values (:i, case when :i = 13 then null else 'ART' || lpad(:i, 2, '0') end, mod(:i, 3)); "
    "i = i + 1; end end";

// A keyed table the host hands to scripts, browsed through a window of four
// records (as a grid of four rows asks), so every walk crosses windows.
struct TKeyedScripts {
    TDataScripts scripts { QString::fromUtf8(kArticulosSchema) };
    // Declared after scripts so it can be built from it, since members are initialised in
    // declaration order.
    std::unique_ptr<TEvaluator> evaluator = scripts.NewEvaluator();
    // source and link are declared after evaluator, so they are destroyed before it and before the
    // table the evaluator holds, which source points at.
    TDataSource source;
    TDataLink link;

    TKeyedScripts()
    {
        auto table = std::make_unique<TVlTableCS>();
        table->SetName(QStringLiteral("Articulos"));
        table->SetConnection(&scripts.Connection());
        table->SetTableName(QStringLiteral("articulos"));
        table->SetKeyFieldNames(QStringLiteral("ID"));
        source.SetDataSet(table.get());
        link.SetDataSource(&source);
        // Four buffered records make every walk over the 30 rows move through several windows.
        link.SetBufferCount(4);
        // The table is opened before RegisterScriptTable takes its unique_ptr under the name 'k'.
        table->Open();
        RegisterScriptTable(*evaluator, QStringLiteral("k"), std::move(table));
    }
};

// Lists each id from `from` to `to`, each followed by a comma, counting down when from > to.
// Ids(3, 1) gives "3,2,1,", which matches the strings the script loops build.
QString Ids(int from, int to)
{
    QString ids;
    for (int i = from; from <= to ? i <= to : i >= to; i += from <= to ? 1 : -1)
        ids += QString::number(i) + QLatin1Char(',');
    return ids;
}

// Walks forward 1 to 30 and back 30 to 1 across windows of four. TbTamaño counts the whole table,
// not the window. TbAplica from record 2 sums 2 + ... + 30 = 465 - 1 = 464. The key order holds
// only ID, so two values fail.
TEST(TableFunctions, KeyedTablesAreWalkedAcrossTheirWindows)
{
    TKeyedScripts keyed;
    const QByteArray forward = Ids(1, 30).toLatin1();
    const QByteArray backward = Ids(30, 1).toLatin1();
    RunDataCases(keyed.scripts, {
        {"at the start", "TbEstáAlPrincipio('k')", "cierto"},
        {"every record once, in key order",
            "s = ''; mientras {no TbEstáAlFinal('k')} haz {s = s + EnTexto(TbActual('k').id) + ','; TbSiguiente('k')}; s",
            forward.constData()},
        {"back from the last",
            "TbUltimo('k'); s = ''; hecho = falso; mientras {no hecho} haz {s = s + EnTexto(TbActual('k').id) + ',';"
            " hecho = TbAnterior('k')}; s",
            backward.constData()},
        {"the size is the table's, not the window's", "TbTamaño('k')", "30"},
        {"apply from the current record", "TbPrimero('k'); TbSiguiente('k'); s = 0; TbAplica('k'; {s = s + TbActual('k').id}); s",
            "464"},
        {"a key far from the window", "TbPrimero('k'); TbPosiciona('k'; #(27))", "cierto"},
        {"is the current record", "TbActual('k').nombre", "ART27"},
        {"a key not in the table", "TbPosiciona('k'; #(99))", "falso"},
        {"more values than the order has", "TbPosiciona('k'; #(1; 2))", "error 2: Indice erróneo"},
        {"the next record after a search", "TbPosiciona('k'; #(8)); TbSiguiente('k'); TbActual('k').id", "9"},
    }, keyed.evaluator.get());
}

// Ordered by name, article 13 with no name comes first and ART30 last. A list matches the whole
// key value, so 'ART2' finds nothing. A record finds the first match in the current order,
// regardless of case and wherever the cursor is. grupo 2 gives id 2, because ids 13 and 1 come
// before it with grupo 1. grupo 1 with no name gives 13. Once renamed 'ZZZ', id 2 sorts last.
TEST(TableFunctions, KeyedTablesSearchAndEditOnTheServer)
{
    TKeyedScripts keyed;
    const QString path = keyed.scripts.Database().Path();
    RunDataCases(keyed.scripts, {
        {"a second attachment", qPrintable(QStringLiteral("ConectaSQL('c'; '%1')").arg(path)), ""},
        {"ordered by name, no name first", "TbPonIndice('k'; #('nombre')); TbPrimero('k'); TbActual('k').id", "13"},
        {"the last by name", "TbUltimo('k'); TbActual('k').id", "30"},
        {"a name", "TbPrimero('k'); TbPosiciona('k'; #('ART20'))", "cierto"},
        {"found", "TbActual('k').id", "20"},
        {"the start of a name is not that name", "TbPosiciona('k'; #('ART2'))", "falso"},
        {"a record ignores case", "TbPrimero('k'); TbPosiciona('k'; #[nombre: 'art05'])", "cierto"},
        {"and finds it", "TbActual('k').id", "5"},
        {"the first in the table's order, not in the window",
            "TbUltimo('k'); TbPosiciona('k'; #[grupo: 2]); TbActual('k').id", "2"},
        {"two fields", "TbPosiciona('k'; #[grupo: 1; nombre: nada]); TbActual('k').id", "13"},
        {"no record holds them", "TbPosiciona('k'; #[grupo: 5])", "falso"},
        {"modify", "TbPosiciona('k'; #[id: 2]); TbModifica('k'; #[nombre: 'ZZZ']); TbActual('k').nombre", "ZZZ"},
        {"the server has it", "ConsultaCampo('select nombre from articulos where id = 2'; 'c')", "ZZZ"},
        {"and it sorts last now", "TbUltimo('k'); TbActual('k').id", "2"},
        {"append", "TbAñade('k'; #[id: 31; nombre: 'ART31'; grupo: 1]); ConsultaCuantos('select id from articulos'; 'c')", "31"},
        {"counted", "TbTamaño('k')", "31"},
        {"remove", "TbPosiciona('k'; #('ART31')); TbQuita('k'); ConsultaCuantos('select id from articulos where id = 31'; 'c')",
            "0"},
        {"left out of the walk",
            "TbPrimero('k'); n = 0; mientras {no TbEstáAlFinal('k')} haz {n = n + 1; TbSiguiente('k')}; n", "30"},
        {"close", "TbCierra('k')", ""},
        {"gone", "TbActual('k')", "exception: No existe el objeto 'table$k'"},
    }, keyed.evaluator.get());
}

// A host table under a name already taken, in any case, throws EEvalException, and 'k' keeps
// working with its 30 rows.
TEST(TableFunctions, AHostTableUnderATakenNameIsRefused)
{
    TKeyedScripts keyed;
    EXPECT_THROW(RegisterScriptTable(*keyed.evaluator, QStringLiteral("K"), std::make_unique<TVlTableCS>()), EEvalException);
    EXPECT_EQ(keyed.scripts.Run(*keyed.evaluator, QStringLiteral("TbTamaño('k')")), QStringLiteral("30"));
}

} // namespace
