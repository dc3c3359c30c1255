/*
 * Attaches three named routines through AttachBuiltins and drives them from scripts. One registers
 * an owned connection object under a name, one finds it by name to build a record, and one removes
 * it. The global gDeaths counter shows when the registry destroys an owned object. The test also
 * shows which attachments AttachBuiltins refuses.
 */
#include "evaluator/core/BuiltinSupport.h"
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <utility>

// A library of built-ins above the core (the data functions) has only
// BuiltinSupport.h: it attaches its routines by name and works through the
// view. Three stand-ins for data functions show it.

namespace {

// Counts TFakeConnection destructions over the whole test, so the test can tell that a refused or
// removed connection was destroyed.
int gDeaths = 0;

struct TFakeConnection {
    explicit TFakeConnection(QString database) : database(std::move(database)) {}
    ~TFakeConnection() { ++gDeaths; }
    QString database;
};

// Takes a name and a database text; RegisterObject files the new object under kind "connection"
// and that name with omOwned, so the registry destroys it, even when the name is already taken, as
// the later gDeaths check shows.
void FakeConecta(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    e.RegisterObject(QStringLiteral("connection"), args.Get(0).Text, omOwned, new TFakeConnection(args.Get(1).Text));
}

void FakeConsulta(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    // The look-up by kind and name gives back the typed object; the test shows 'A' finding the
    // object registered as 'a', and a name with no object ends the run with an exception.
    const auto* connection = e.GetRegisteredObject<TFakeConnection>(QStringLiteral("connection"), args.Get(1).Text);
    const TEvalValue record = e.NewCollection(TRegistro);
    record.Record()->Add(QStringLiteral("base"), TEvalValue::FromText(connection->database));
    record.Record()->Add(QStringLiteral("sql"), args.Get(0));
    result = record;
}

void FakeDesconecta(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    // FindObjectIndex gives -1 for an unknown name, and RemoveObjectAt(-1) then raises "No existe
    // el objeto #-1" as an exception rather than a script error.
    e.RemoveObjectAt(e.FindObjectIndex(QStringLiteral("connection"), args.Get(0).Text));
}

constexpr std::array<TBuiltinEntry, 3> kFakeDataFunctions = {{
    {"ConectaSQL", FakeConecta},
    {"ConsultaRegistro", FakeConsulta},
    {"Desconecta", FakeDesconecta},
}};

// Returns the message of the EVlException that AttachBuiltins raises for a table it refuses, or
// "attached" when it accepts the table.
QString InternalError(std::span<const TBuiltinEntry> entries)
{
    try {
        AttachBuiltins(entries);
    } catch (const EVlException& error) {
        return error.Message();
    }
    return QStringLiteral("attached");
}

TEST(BuiltinLibrary, AttachedFromOutsideTheCoreWithFakeDataFunctions)
{
    TEvaluator evaluator;
    // Before attaching, the name is unknown to the evaluator and the call gives error 13.
    EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("ConectaSQL('a'; 'x')")), QStringLiteral("error 13: Función no disponible"));
    AttachBuiltins(kFakeDataFunctions);
    EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("ConectaSQL('a'; 'base.fdb'); ConsultaRegistro('select 1'; 'A')")),
              QStringLiteral("#[base: base.fdb sql: select 1]"));
    // The registered name joins kind and name as 'connection$a', and a second object under it is
    // refused with error 2.
    EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("ConectaSQL('a'; 'otra')")),
              QStringLiteral("error 2: Ya existe un objeto de nombre 'connection$a'"));
    EXPECT_EQ(gDeaths, 1) << "the refused connection is destroyed";
    EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("Desconecta('b')")), QStringLiteral("exception: No existe el objeto #-1"));
    EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("Desconecta('a'); ConsultaRegistro('x'; 'a')")),
              QStringLiteral("exception: No existe el objeto 'connection$a'"));
    EXPECT_EQ(gDeaths, 2);

    const TBuiltinEntry unknown[] = {{"NoExiste", FakeDesconecta}};
    const TBuiltinEntry keyword[] = {{"mientras", FakeDesconecta}};
    // Attachment stays in force, so attaching the same table again is refused, naming its first
    // entry; a name the core does not declare and a keyword are refused with the same message.
    EXPECT_EQ(InternalError(kFakeDataFunctions), QStringLiteral("Error interno: Función interna mal declarada: ConectaSQL"));
    EXPECT_EQ(InternalError(unknown), QStringLiteral("Error interno: Función interna mal declarada: NoExiste"));
    EXPECT_EQ(InternalError(keyword), QStringLiteral("Error interno: Función interna mal declarada: mientras"));
}

} // namespace
