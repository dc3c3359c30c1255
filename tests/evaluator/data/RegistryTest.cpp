/*
 * Checks how the evaluator's object registry follows what scripts open. Each table is kept as
 * 'table$' plus its name, together with a matching 'record$' entry, and each connection as
 * 'connection$' plus its name. Closing a table, disconnecting, deleting a dataset elsewhere or
 * destroying the evaluator must remove the entries. They must also give borrowed queries back to
 * the connection's query cache, which the tests watch through its Count and Hits.
 */
#include "data/cs/VlQueryCS.h"
#include "tests/evaluator/data/DataTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Desconecta closes only the tables opened on that connection. 't' loses both its table and record
// entries, while 'h', on the host's connection, keeps its cursor and moves on to row 2. The record
// r read earlier keeps its values. Two entries remain.
TEST(DataRegistry, DisconnectingClosesTheTablesThatUseTheConnection)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    RunDataCases(scripts, {
        {"connect", qPrintable(QStringLiteral("ConectaSQL('c'; '%1')").arg(scripts.Database().Path())), ""},
        {"a table on it", "TbConsultaSQL('t'; 'select id from clientes order by id'; 'c'); r = TbActual('t'); r.id", "1"},
        {"a table on the host's connection", "TbConsultaSQL('h'; 'select id from clientes order by id'); TbActual('h').id", "1"},
        {"disconnect", "Desconecta('c')", ""},
        {"the table is gone", "TbActual('t')", "exception: No existe el objeto 'table$t'"},
        {"and its record", "TbCierra('t')", "exception: No existe el objeto 'record$t'"},
        {"the record value read before keeps its values", "r.id", "1"},
        {"the other table stays", "TbSiguiente('h'); TbActual('h').id", "2"},
    }, evaluator.get());
    EXPECT_EQ(evaluator->ObjectRegistry().Count(), 2) << "table$h and record$h";
}

TEST(DataRegistry, ATableWhoseQueryIsDestroyedElsewhereLeavesTheRegistry)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("TbConsultaSQL('t'; 'select id from clientes')")), QString());
    ASSERT_EQ(evaluator->ObjectRegistry().Count(), 2);
    // Deleting the dataset outside the registry must remove both its table and its record entries,
    // so a later TbActual reports a missing table instead of reaching a freed object.
    delete evaluator->GetRegisteredObject<TDataSet>(QStringLiteral("table"), QStringLiteral("t"));
    EXPECT_EQ(evaluator->ObjectRegistry().Count(), 0) << "the table and its record";
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("TbActual('t')")), QStringLiteral("exception: No existe el objeto 'table$t'"));
}

// Two tables borrow two queries for the same text, so the cache counts 2. Closing 'a', and then
// destroying the evaluator at the end of the block, gives both queries back. After that, two
// borrows in a row are both hits, and the first query comes back inactive with no destroy listener
// left.
TEST(DataRegistry, ClosingATableGivesItsQueryBackToTheCache)
{
    const TDataScripts scripts;
    const QString sql = QStringLiteral("select id from clientes order by id");
    TVlQueryCache& cache = scripts.Connection().QueryCache();
    {
        const auto evaluator = scripts.NewEvaluator();
        EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("TbConsultaSQL('a'; '%1'); TbConsultaSQL('b'; '%1'); TbCierra('a')").arg(sql)),
            QString());
        EXPECT_EQ(cache.Count(), 2);
    }
    // Both idle again: two borrows at once are both hits.
    const int hits = cache.Hits();
    TVlQueryCS* first = QueryCreate({sql}, &scripts.Connection());
    TVlQueryCS* second = QueryCreate({sql}, &scripts.Connection());
    EXPECT_EQ(cache.Hits(), hits + 2);
    EXPECT_FALSE(first->Active());
    EXPECT_EQ(first->DestroyListeners().Count(), 0) << "the registry stopped listening";
    VlQueryRelease(first);
    VlQueryRelease(second);
}

TEST(DataRegistry, TheEvaluatorGoesWithTablesBeforeConnections)
{
    const TDataScripts scripts;
    auto evaluator = scripts.NewEvaluator();
    // Registered under keys that sort connections last: the order comes
    // from what uses what, not from the keys.
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("ConectaSQL('zz'; '%1'); TbConsultaSQL('a'; 'select id from clientes'; 'zz');"
                                                     "TbCreaEnMemoria('b'; #[n: TNumero])")
                                          .arg(scripts.Database().Path())),
        QString());
    // The five entries are connection$zz, table$a, record$a, table$b and record$b.
    EXPECT_EQ(evaluator->ObjectRegistry().Count(), 5);
    // Destroying the evaluator must close table a before connection zz, which it uses. The main
    // connection's cache stays empty because table a's query came from zz.
    evaluator.reset();
    EXPECT_EQ(scripts.Connection().QueryCache().Count(), 0) << "the private connection took its own cache";
}

// Each failing call (too many values, a list as a value, a name the statement lacks) must still
// return its query, so the next borrow of the same text is a hit.
TEST(DataRegistry, AFailingCallGivesItsQueryBack)
{
    const TDataScripts scripts;
    const QString sql = QStringLiteral("select nombre from clientes where id = :id");
    for (const char* values : {"#(1; 2)", "#(#())", "#[otro: 1]"}) {
        EXPECT_NE(scripts.Run(QStringLiteral("ConsultaCampo('%1'; %2)").arg(sql, QLatin1String(values))), QString()) << values;
        TVlQueryCache& cache = scripts.Connection().QueryCache();
        const int hits = cache.Hits();
        TVlQueryCS* query = QueryCreate({sql}, &scripts.Connection());
        EXPECT_EQ(cache.Hits(), hits + 1) << values << ": the query was idle again";
        VlQueryRelease(query);
    }
}

TEST(DataRegistry, ATableTheHostRegisteredIsSizedOnlyWhenItsClassIsKnown)
{
    const TDataScripts scripts;
    const auto evaluator = scripts.NewEvaluator();
    TClientDataSet table;
    table.SetFieldDefs({TFieldDef{QStringLiteral("N"), ftInteger, 0}});
    table.CreateDataSet();
    // omReferenced registers a dataset that the host keeps, here an object on the stack.
    evaluator->RegisterObject<TDataSet>(QStringLiteral("table"), QStringLiteral("h"), omReferenced, &table);
    // TbTamaño needs a dataset class it knows and rejects TClientDataSet. TbAñade and TbEstáVacía
    // work on any dataset, so after one append the table is not empty.
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("TbTamaño('h')")),
        QStringLiteral("error 2: Tipo de dataset no soportado TClientDataSet"));
    EXPECT_EQ(scripts.Run(*evaluator, QStringLiteral("TbAñade('h'; #(7)); TbEstáVacía('h')")), QStringLiteral("falso"))
        << "the other table functions take any dataset";
}

} // namespace
