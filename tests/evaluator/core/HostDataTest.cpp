/*
 * Tests the evaluator's object registry and the data-access settings that blocks and copies take
 * from another evaluator. OnUsa wires a single host function "usa" through SetOnFindFunction and
 * SetOnExecFunction, so a script calls back into C++ with the running evaluator, possibly a nested
 * block evaluator, as sender. TCounted counts destructions in a shared integer, which shows
 * whether the registry destroys an entry (omOwned) or leaves it to its owner (omReferenced). Later
 * tests check that blocks and evaluators that share collections use the owner's registry, and that
 * dataset lists merge by name. They also check which settings and handlers CopySettings takes.
 */
#include "data/dataset/ClientDataSet.h"
#include "data/cs/VlConnectionCS.h"
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts its destructions, so ownership shows.
struct TCounted {
    // The counter is held by reference, so it must outlive every TCounted that points to it.
    explicit TCounted(int& deaths) : deaths_(deaths) {}
    ~TCounted() { ++deaths_; }
    int& deaths_;
};

// The single host function "usa" hands its sender to `body` and gives nothing.
void OnUsa(TEvaluator& evaluator, std::function<void(TEvaluator&)> body)
{
    // The id is written for every name, but only the returned flag decides whether the name is
    // taken as a host function.
    evaluator.SetOnFindFunction([](TEvaluator*, const QString& fn, int& id) {
        id = 1;
        return fn == QStringLiteral("usa");
    });
    // The callback ignores the id and the arguments and gives nothing. body is copied into the
    // callback, and any references body holds must stay valid for every later run of the script.
    evaluator.SetOnExecFunction([body](TEvaluator* sender, int, const TEvalValueList&) {
        body(*sender);
        return TEvalValue();
    });
}

// Any other exception type passes through to the test; a normal return gives the fixed text "no
// error" instead of a message.
QString VlMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EVlException& e) {
        return e.Message();
    }
    return QStringLiteral("no error");
}

// Keys are "kind$name", matched without regard to case, while KeyAt keeps the spelling used at
// registration. Indices follow key order, not registration order: "record$Clientes" sits at 0
// though it was registered second. A missing key, or an index below 0 or at Count, throws
// EVlException naming the key or "#index".
TEST(ObjectRegistry, KeysAreKindAndNameWithoutRegardToCase)
{
    int deaths = 0;
    TEvaluator evaluator;
    auto* table = new TCounted(deaths);
    // kept lives on the stack and is registered as omReferenced, so the registry must never delete
    // it.
    TCounted kept(deaths);
    OnUsa(evaluator, [&](TEvaluator& e) {
        e.RegisterObject(QStringLiteral("table"), QStringLiteral("Clientes"), omOwned, table);
        e.RegisterObject(QStringLiteral("record"), QStringLiteral("Clientes"), omReferenced, &kept);
    });
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("usa")), QString());
    EXPECT_EQ(evaluator.FindObjectIndex(QStringLiteral("TABLE"), QStringLiteral("clientes")), 1);
    EXPECT_EQ(evaluator.FindObjectIndex(QStringLiteral("record"), QStringLiteral("CLIENTES")), 0);
    EXPECT_EQ(evaluator.FindObjectIndex(QStringLiteral("connection"), QStringLiteral("Clientes")), -1);
    EXPECT_EQ(evaluator.GetRegisteredObject<TCounted>(QStringLiteral("Table"), QStringLiteral("clientes")), table);
    EXPECT_EQ(evaluator.ObjectRegistry().KeyAt(0), QStringLiteral("record$Clientes"));
    EXPECT_THROW(evaluator.GetRegisteredObject<int>(QStringLiteral("table"), QStringLiteral("Clientes")), Exception)
        << "an entry is read only as the class it was registered with";

    EXPECT_EQ(VlMessage([&] { evaluator.GetRegisteredObject<TCounted>(QStringLiteral("table"), QStringLiteral("Otra")); }),
              QStringLiteral("No existe el objeto 'table$Otra'"));
    EXPECT_EQ(VlMessage([&] { evaluator.RemoveObject(QStringLiteral("connection"), QStringLiteral("x")); }),
              QStringLiteral("No existe el objeto 'connection$x'"));
    EXPECT_EQ(VlMessage([&] { evaluator.RemoveObjectAt(-1); }), QStringLiteral("No existe el objeto #-1"));
    EXPECT_EQ(VlMessage([&] { evaluator.RemoveObjectAt(2); }), QStringLiteral("No existe el objeto #2"));

    // Removal matches the key regardless of case; the table entry then moves from index 1 to 0,
    // which is why RemoveObjectAt(0) below removes it.
    evaluator.RemoveObject(QStringLiteral("record"), QStringLiteral("clientes"));
    EXPECT_EQ(deaths, 0) << "a referenced object stays with its owner";
    evaluator.RemoveObjectAt(0);
    EXPECT_EQ(deaths, 1) << "an owned object goes with its entry";
    EXPECT_EQ(evaluator.ObjectRegistry().Count(), 0);
}

// The first "usa" registers "connection$Base". Running it again offers the same key, which fails
// with error 2 naming the key. deaths becomes 1 while the registry still holds one entry, so the
// rejected object was destroyed at once and the stored one lives on.
TEST(ObjectRegistry, ATakenKeyIsError2AndTheOfferedObjectIsNotLeaked)
{
    int deaths = 0;
    TEvaluator evaluator;
    OnUsa(evaluator, [&](TEvaluator& e) {
        e.RegisterObject(QStringLiteral("connection"), QStringLiteral("Base"), omOwned, new TCounted(deaths));
    });
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("usa")), QString());
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("1 + usa")),
              QStringLiteral("error 2: Ya existe un objeto de nombre 'connection$Base'"));
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(evaluator.ObjectRegistry().Count(), 1);
}

// The block's sender reports IsNested, yet the object lands in the owner's registry at index 0. An
// evaluator joined through ShareCollections does not own the collections but finds the same entry.
// deaths stays 0 until the scope closes and is then 1, so only the owner's registry destroyed the
// object.
TEST(ObjectRegistry, BlocksAndSharingEvaluatorsUseTheOwnersRegistry)
{
    int deaths = 0;
    {
        TEvaluator owner;
        OnUsa(owner, [&](TEvaluator& e) {
            EXPECT_TRUE(e.IsNested());
            e.RegisterObject(QStringLiteral("table"), QStringLiteral("t"), omOwned, new TCounted(deaths));
        });
        EXPECT_EQ(Outcome(owner, QStringLiteral("b = {usa}; @b")), QString());
        EXPECT_EQ(owner.FindObjectIndex(QStringLiteral("table"), QStringLiteral("t")), 0);

        TEvaluator sharer;
        sharer.ShareCollections(owner);
        EXPECT_FALSE(sharer.OwnsCollections());
        EXPECT_EQ(sharer.FindObjectIndex(QStringLiteral("table"), QStringLiteral("t")), 0);
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1) << "the owner's registry destroys what it owns";
}

// Adding a name already present, regardless of case, replaces the read-only flag and the dataset
// but keeps the first spelling of the name, so the count stays 1.
TEST(HostData, DataSetListUpdatesAnEntryOfTheSameName)
{
    TClientDataSet clientes;
    TClientDataSet facturas;
    TEvaluator evaluator;
    evaluator.EditDataSetList().Add(QStringLiteral("Clientes"), false, &clientes);
    evaluator.EditDataSetList().Add(QStringLiteral("CLIENTES"), true, &facturas);
    ASSERT_EQ(evaluator.DataSetList().Count(), 1);
    const TObjectEval* entry = evaluator.DataSetList().Find(QStringLiteral("clientes"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name, QStringLiteral("Clientes"));
    EXPECT_TRUE(entry->ReadOnly);
    EXPECT_EQ(entry->DataSet, &facturas);
    EXPECT_EQ(evaluator.DataSetList().Find(QStringLiteral("Facturas")), nullptr);
}

// Inside "@{usa}" the block evaluator sees the outer connection, print target and dataset entries.
// An entry it adds goes only to its own list, so "Lineas" is missing from the outer list after the
// run.
TEST(HostData, BlocksSeeTheSettingsAndEditTheirOwnDataSetList)
{
    TVlConnectionCS connection;
    TClientDataSet clientes;
    TClientDataSet lineas;
    TEvalPrintTarget target;
    TEvaluator evaluator;
    evaluator.SetSQLConnection(&connection);
    evaluator.SetPrintTarget(&target);
    evaluator.EditDataSetList().Add(QStringLiteral("Clientes"), false, &clientes);
    int calls = 0;
    OnUsa(evaluator, [&](TEvaluator& e) {
        ++calls;
        EXPECT_EQ(e.SQLConnection(), &connection);
        EXPECT_EQ(e.PrintTarget(), &target);
        ASSERT_NE(e.DataSetList().Find(QStringLiteral("Clientes")), nullptr);
        e.EditDataSetList().Add(QStringLiteral("Lineas"), true, &lineas);
        EXPECT_NE(e.DataSetList().Find(QStringLiteral("Lineas")), nullptr);
    });
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("@{usa}")), QString());
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(evaluator.DataSetList().Find(QStringLiteral("Lineas")), nullptr) << "a block's list is its own";
}

// CopySettings takes the database type and name, connection, print target and extended mode. It
// adds the source's datasets to the copy's own, giving two entries with "Clientes" still
// read-only.
TEST(HostData, CopySettingsTakesTheHostAccessAndKeepsOwnWriteAndFocusHandlers)
{
    TVlConnectionCS connection;
    TClientDataSet clientes;
    TClientDataSet propios;
    TEvalPrintTarget target;
    QStringList calls;
    TEvaluator source;
    source.SetDatabaseType(evDBExpress);
    source.SetDatabaseName(QStringLiteral("Gestion"));
    source.SetSQLConnection(&connection);
    source.SetPrintTarget(&target);
    source.SetExtendedMode(false);
    source.EditDataSetList().Add(QStringLiteral("Clientes"), true, &clientes);
    source.SetOnGetActual([&](TObjectEvalList&, const QString&, TCampoEval&, const QString&, const QString&) { calls << "get"; });
    source.SetOnObject([&](const QString&, const QString&, const QString&, TCampoEval&, bool&) { calls << "object"; });
    source.SetOnWriteActual([&](TObjectEvalList&, const QString&, const QString&, const QString&, const QString&, bool&) {
        calls << "source write";
    });
    source.SetOnMoverControl([&](TEvaluator*, int, bool) { calls << "source focus"; });

    TEvaluator copy;
    // The copy sets its own list entry and write handler before CopySettings, to show which of
    // them survive the copy.
    copy.EditDataSetList().Add(QStringLiteral("Propios"), false, &propios);
    copy.SetOnWriteActual([&](TObjectEvalList&, const QString&, const QString&, const QString&, const QString&, bool&) {
        calls << "own write";
    });
    copy.CopySettings(source);

    EXPECT_EQ(copy.DatabaseType(), evDBExpress);
    EXPECT_EQ(copy.DatabaseName(), QStringLiteral("Gestion"));
    EXPECT_EQ(copy.SQLConnection(), &connection);
    EXPECT_EQ(copy.PrintTarget(), &target);
    EXPECT_FALSE(copy.ExtendedMode());
    EXPECT_EQ(copy.DataSetList().Count(), 2);
    ASSERT_NE(copy.DataSetList().Find(QStringLiteral("clientes")), nullptr);
    EXPECT_TRUE(copy.DataSetList().Find(QStringLiteral("clientes"))->ReadOnly);

    TObjectEvalList list;
    TCampoEval field;
    bool flag = false;
    // Each handler is called directly with empty arguments. The labels show the get and object
    // handlers came from the source, the write handler stayed the copy's own, and the move
    // handler, never set on the copy, came from the source.
    copy.OnGetActual()(list, QString(), field, QString(), QString());
    copy.OnObject()(QString(), QString(), QString(), field, flag);
    copy.OnWriteActual()(list, QString(), QString(), QString(), QString(), flag);
    copy.OnMoverControl()(&copy, 1, true);
    EXPECT_EQ(calls, (QStringList{"get", "object", "own write", "source focus"}));
}

} // namespace
