/*
 * Builds the embedded database from a schema, registers the data built-ins and opens one
 * client/server connection that lasts as long as the object. Every evaluator it creates points at
 * that single connection, so all of them share the database's state. RunDataCases runs each case
 * in a fresh evaluator, or runs all of them in one shared evaluator so that later cases see what
 * earlier scripts left behind.
 */
#include "tests/evaluator/data/DataTestSupport.h"

#include "evaluator/data/DataBuiltins.h"

TDataScripts::TDataScripts(const QString& schema)
    : db_(schema)
{
    // Registers the data built-ins before any evaluator is created.
    AttachDataBuiltins();
    connection_ = Connect(db_, false);
}

std::unique_ptr<TEvaluator> TDataScripts::NewEvaluator() const
{
    auto evaluator = std::make_unique<TEvaluator>();
    evaluator->SetDatabaseType(evDBExpress);
    // connection_ keeps ownership and the evaluator only receives the pointer, so evaluators must
    // not outlive this object.
    evaluator->SetSQLConnection(connection_.get());
    return evaluator;
}

QString TDataScripts::Run(const QString& script) const
{
    const auto evaluator = NewEvaluator();
    return Run(*evaluator, script);
}

void RunDataCases(const TDataScripts& scripts, std::initializer_list<TScriptCase> cases, TEvaluator* shared)
{
    for (const TScriptCase& c : cases) {
        // own stays null when a shared evaluator is given.
        std::unique_ptr<TEvaluator> own = shared ? nullptr : scripts.NewEvaluator();
        TEvaluator& evaluator = shared ? *shared : *own;
        EXPECT_EQ(scripts.Run(evaluator, QString::fromUtf8(c.script)), QString::fromUtf8(c.outcome))
            << c.name << ": " << c.script;
    }
}
