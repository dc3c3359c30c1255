// An embedded database with the clients the data-function tests read, and
// an evaluator wired to it as a program with a client/server connection is.
#pragma once

#include "data/cs/VlConnectionCS.h"
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"
#include "tests/common/FirebirdTestSupport.h"

#include <memory>

inline const char* const kClientesSchema =
    "create table CLIENTES (ID integer not null primary key, NOMBRE varchar(40), SALDO numeric(12,2),"
    " ALTA date, HORA time, MOMENTO timestamp, ACTIVO boolean, NOTAS blob sub_type text,"
    " FOTO blob sub_type binary, MARCA char(1));;"
    "insert into CLIENTES values (1, 'ANA', 1234.5, '2020-01-31', '10:30:00', '2020-01-31 10:30:00', true,"
    " 'nota uno', x'00FF', 'T');;"
    "insert into CLIENTES values (2, 'LUIS', -3.25, '2021-02-01', '23:59:59', '2021-02-01 08:00:00', false,"
    " null, null, 'F');;"
    "insert into CLIENTES (ID) values (3)";

class TDataScripts {
public:
    explicit TDataScripts(const QString& schema = QString::fromUtf8(kClientesSchema));

    const TFbTestDatabase& Database() const { return db_; }
    TVlConnectionCS& Connection() const { return *connection_; }
    // A fresh evaluator on the connection, as the host's SQLConnection.
    std::unique_ptr<TEvaluator> NewEvaluator() const;
    // The display text of the script's value, "error N: message", or
    // "exception: message" for what leaves the run.
    QString Run(TEvaluator& evaluator, const QString& script) const { return RunOutcome(evaluator, script); }
    QString Run(const QString& script) const;

private:
    TFbTestDatabase db_;
    std::unique_ptr<TVlConnectionCS> connection_;
};

// Each case in its own evaluator on `scripts`, or all in `shared`.
void RunDataCases(const TDataScripts& scripts, std::initializer_list<TScriptCase> cases, TEvaluator* shared = nullptr);
