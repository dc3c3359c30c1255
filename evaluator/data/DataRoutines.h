// What the data functions of scripts share: where a statement runs, the
// queries borrowed for one call and given back, the binding of script
// values to parameters, the reading of fields as script values and the
// tables scripts keep open by name.
#pragma once

#include "data/cs/VlQueryCS.h"
#include "evaluator/core/BuiltinSupport.h"

#include <QString>

#include <exception>
#include <type_traits>

class TEvalConnection;

// The busy hook (DataBuiltins.h) told for the scope of one statement.
class TDataBusy {
public:
    TDataBusy();
    ~TDataBusy();
    TDataBusy(const TDataBusy&) = delete;
    TDataBusy& operator=(const TDataBusy&) = delete;
};

// The connection named by a script's argument (kind "connection").
TEvalConnection* ConnectionArg(TBuiltinCall& call, const TEvalValue& name);

// Where a statement runs: the given connection, else the host's target
// (SQLConnection with evDBExpress), else the process-wide default. A local
// database named by DatabaseName is not reachable from here: error 13.
TVlConnectionCS* TargetConnection(TBuiltinCall& call, TEvalConnection* given);

// A prepared, unopened query for `sql`, borrowed from the connection's
// cache and named "Query_" + suffix.
TVlQueryCS* OpenQueryFor(TBuiltinCall& call, TEvalConnection* given, const QString& sql, const QString& suffix);
// A borrowed query goes back to its cache; any other dataset is destroyed.
void ReleaseQuery(TDataSet* dataSet);

// Runs `work` on the query and gives the query back, also on failure.
template <class F>
auto WithQuery(TVlQueryCS* query, F work)
{
    try {
        if constexpr (std::is_void_v<decltype(work(*query))>) {
            work(*query);
            ReleaseQuery(query);
        } else {
            auto result = work(*query);
            ReleaseQuery(query);
            return result;
        }
    } catch (...) {
        try {
            ReleaseQuery(query);
        } catch (const std::exception&) {
            // The first failure is the one the script hears of.
        }
        throw;
    }
}

// A list binds by position, a record by parameter name; error 2 when the
// values outnumber the parameters. Parameters left without a value are
// null, whatever an earlier use of a cached query gave them.
void BindParams(TBuiltinCall& call, TParams& params, const TEvalValue& values);
// A "_<code>_" name types the parameter; otherwise the value's type does.
void ValueToParam(TBuiltinCall& call, TParam& param, const TEvalValue& value);

// Numbers (64-bit integers and scaled numerics too), texts, "T"/"F" for
// Booleans, dates and times; a null field reads as the empty value.
// EVlException for a field of any other type.
TEvalValue FieldToValue(const TField& field);
// Nothing clears the field; error 10 for a list, record or block.
void ValueToField(TBuiltinCall& call, TField& field, const TEvalValue& value);
// The value a host handed over as text and field type.
TEvalValue CampoEvalToValue(const TCampoEval& campo);

// A table scripts keep open under `name` (kind "table"), with its record
// (kind "record", the same name) that TbActual fills. `uses` is the
// registered connection the table reads through, if any: closing that
// connection closes the table first. A borrowed query leaves the registry
// when its cache destroys it. Error 2 when the name is taken (the table is
// then released).
void RegisterTable(TBuiltinCall& call, const QString& name, TDataSet* table, TEvalConnection* uses);
TDataSet& TableArg(TBuiltinCall& call, const TEvalValue& name);
