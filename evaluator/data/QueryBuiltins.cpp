// Connections, statements and queries: each call borrows its query and
// gives it back before it returns, whatever happens.
#include "evaluator/data/DataBuiltins.h"

#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlQueryCS.h"
#include "evaluator/data/DataRoutines.h"
#include "evaluator/data/EvalConnection.h"

#include <memory>
#include <mutex>

namespace {

// Every query borrowed or built here is named "Query_" plus this suffix.
const QString kSuffix = QStringLiteral("Parser2");

// sql [, params or connection [, connection]], from argument `at` on.
struct TSqlArgs {
    QString sql;
    TEvalValue params; // nothing, a list or a record
    TEvalConnection* connection = nullptr;
};

TSqlArgs ReadSqlArgs(TBuiltinCall& e, TEvalValueList& args, int at)
{
    TSqlArgs read;
    const TEvalValue sql = args.Get(at);
    e.CheckType(sql.ValueType, TTexto);
    read.sql = sql.Text;
    // rest counts the arguments after the SQL text. With two, the first must be a list or record
    // and the second a connection name. With one, a text is a connection name and a list or record
    // is the parameters. Example: ("select 1", "cx") reads "cx" as a connection. With none,
    // neither is set.
    const int rest = args.Count() - at - 1;
    if (rest == 2) {
        read.params = args.Get(at + 1);
        e.CheckTypeIn(read.params.ValueType, {TLista, TRegistro});
        read.connection = ConnectionArg(e, args.Get(at + 2));
    } else if (rest == 1) {
        const TEvalValue second = args.Get(at + 1);
        e.CheckTypeIn(second.ValueType, {TLista, TRegistro, TTexto});
        if (second.ValueType == TTexto)
            read.connection = ConnectionArg(e, second);
        else
            read.params = second;
    }
    return read;
}

void Bind(TBuiltinCall& e, TVlQueryCS& query, const TSqlArgs& read)
{
    // Without parameters nothing is bound.
    if (read.params.ValueType != TNada)
        BindParams(e, query.Params(), read.params);
}

// The query of `read` opened with its parameters, for `work`.
template <class F>
auto OpenedQuery(TBuiltinCall& e, const TSqlArgs& read, F work)
{
    // The busy scope covers borrowing, binding, opening, the work and the release, and closes only
    // after WithQuery has given the query back or rethrown.
    const TDataBusy busy;
    return WithQuery(OpenQueryFor(e, read.connection, read.sql, kSuffix), [&](TVlQueryCS& query) {
        // Parameters are bound before Open, since opening runs the statement with them.
        Bind(e, query, read);
        query.Open();
        return work(query);
    });
}

TEvalValue RowRecord(TBuiltinCall& e, const TDataSet& dataSet)
{
    // One field per column, keyed by field name in the dataset's order. A column of unsupported
    // type throws from FieldToValue.
    const TEvalValue record = e.NewCollection(TRegistro);
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        record.Record()->Add(dataSet.Fields(i).FieldName(), FieldToValue(dataSet.Fields(i)));
    return record;
}

int ExecuteStatement(TBuiltinCall& e, const TSqlArgs& read)
{
    // The statement gets its own query, which the unique_ptr destroys on return or throw.
    // Parameters are bound after Prepare, and ExecSQL's result is returned as is.
    const TDataBusy busy;
    // Not through the cache: a statement is run once.
    auto query = std::make_unique<TVlQueryCS>();
    query->SetConnection(TargetConnection(e, read.connection));
    query->SetName(QStringLiteral("Query_") + kSuffix);
    query->SetSQL(read.sql);
    query->Prepare();
    Bind(e, *query, read);
    return query->ExecSQL();
}

void ConectaSQL(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TTexto});
    // The connection is configured and opened before it is registered. If Open throws, nothing is
    // registered and the unique_ptr destroys the connection. Only Open runs inside the busy scope.
    auto connection = std::make_unique<TVlConnectionCS>();
    VlConfigureInterBase(connection.get());
    VlSetConnectionParam(connection.get(), QStringLiteral("Database"), args.Get(1).Text);
    {
        const TDataBusy busy;
        connection->Open();
    }
    // From here the registry owns the connection (omOwned), under the name the script chose.
    e.RegisterObject(QStringLiteral("connection"), args.Get(0).Text, omOwned, new TEvalConnection(std::move(connection)));
}

void Desconecta(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    e.RemoveObjectAt(e.FindObjectIndex(QStringLiteral("connection"), args.Get(0).Text));
}

void EjecutarSQL(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2, 3});
    result = TEvalValue::FromNumber(ExecuteStatement(e, ReadSqlArgs(e, args, 0)));
}

void ConsultaCampo(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2, 3});
    result = OpenedQuery(e, ReadSqlArgs(e, args, 0), [](TVlQueryCS& query) { return FieldToValue(query.Fields(0)); });
}

void ConsultaRegistro(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2, 3});
    result = OpenedQuery(e, ReadSqlArgs(e, args, 0), [&](TVlQueryCS& query) { return RowRecord(e, query); });
}

void ConsultaLista(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2, 3});
    // Walks the rows from the first to Eof, one record per row, so a query with no rows gives an
    // empty list.
    result = OpenedQuery(e, ReadSqlArgs(e, args, 0), [&](TVlQueryCS& query) {
        const TEvalValue list = e.NewCollection(TLista);
        for (; !query.Eof(); query.Next())
            list.List()->Add(RowRecord(e, query));
        return list;
    });
}

void ConsultaCuantos(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2, 3});
    TSqlArgs read = ReadSqlArgs(e, args, 0);
    // VlCountSQL rewrites the statement before it runs, and the script's parameters are bound to
    // the rewritten text.
    read.sql = VlCountSQL(read.sql);
    result = OpenedQuery(e, read, [](TVlQueryCS& query) { return FieldToValue(query.Fields(0)); });
}

void ObtListaSQL(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1, 2});
    // Both checks ask for text, so a second argument is read as a connection name and never as
    // parameters.
    e.CheckArgTypes(args, {TTexto});
    e.CheckArgTypes(args, {TTexto, TTexto});
    TSqlArgs read = ReadSqlArgs(e, args, 0);
    result = OpenedQuery(e, read, [&](TVlQueryCS& query) {
        const TEvalValue list = e.NewCollection(TLista);
        for (; !query.Eof(); query.Next())
            list.List()->Add(TEvalValue::FromText(query.Fields(0).AsString()));
        return list;
    });
}

QString WhereClause(const QString& condition)
{
    // A blank condition adds nothing; any other is kept untrimmed after "where ", so "id=3" gives
    // "where id=3".
    return condition.trimmed().isEmpty() ? QString() : QStringLiteral("where ") + condition;
}

void CuantosRegistros(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2, 3});
    e.CheckArgTypes(args, {TTexto, TTexto});
    e.CheckArgTypes(args, {TTexto, TTexto, TTexto});
    TSqlArgs read;
    // Example: ("clientes", "activo=1") runs "Select Count(*) from clientes where activo=1"; an
    // empty condition counts every row.
    read.sql = QStringLiteral("Select Count(*) from %1 %2").arg(args.Get(0).Text, WhereClause(args.Get(1).Text));
    if (args.Count() == 3)
        read.connection = ConnectionArg(e, args.Get(2));
    result = OpenedQuery(e, read, [](TVlQueryCS& query) { return TEvalValue::FromNumber(double(query.Fields(0).AsInteger())); });
}

// Field names of the host's current record start after "ACTUAL.".
bool NamesActual(const QString& field)
{
    // The test ignores case and matches anywhere in the name. Callers then drop the first seven
    // characters, the length of "ACTUAL.", so "Actual.Nombre" gives "Nombre".
    return field.toUpper().contains(QLatin1String("ACTUAL."));
}

void Leer(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {3, 4});
    e.CheckArgTypes(args, {TTexto, TTexto, TTexto});
    e.CheckArgTypes(args, {TTexto, TTexto, TTexto, TTexto});
    const QString entity = args.Get(0).Text;
    const QString field = args.Get(1).Text;
    const QString condition = args.Get(2).Text;
    TCampoEval campo;
    // Three sources are tried in turn: the host's current-record hook for ACTUAL. names, then
    // OnObject, which can decline by leaving updated false, then a select on the entity. The
    // connection argument is used only by the select.
    if (NamesActual(field) && e.OnGetActual()) {
        e.OnGetActual()(e.EditDataSetList(), field.mid(7), campo, entity, condition);
        result = CampoEvalToValue(campo);
        return;
    }
    if (e.OnObject()) {
        bool updated = false;
        e.OnObject()(entity, field, condition, campo, updated);
        if (updated) {
            result = CampoEvalToValue(campo);
            return;
        }
    }
    TSqlArgs read;
    read.sql = QStringLiteral("Select %1 from %2 %3").arg(field, entity, WhereClause(condition));
    if (args.Count() == 4)
        read.connection = ConnectionArg(e, args.Get(3));
    // The field's text and type go through CampoEvalToValue, so values read here convert just like
    // values a host hands over.
    result = OpenedQuery(e, read, [](TVlQueryCS& query) {
        TCampoEval read;
        read.Value = query.Fields(0).AsString();
        read.FieldType = query.Fields(0).DataType();
        return CampoEvalToValue(read);
    });
}

void Escribir(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {4, 5});
    e.CheckArgTypes(args, {TTexto, TTexto, TTexto, TTexto});
    e.CheckArgTypes(args, {TTexto, TTexto, TTexto, TTexto, TTexto});
    const QString entity = args.Get(0).Text;
    const QString field = args.Get(1).Text;
    const QString value = args.Get(2).Text;
    const QString condition = args.Get(3).Text;
    // An ACTUAL. name never reaches SQL. The host's write hook goes first. If it modified nothing,
    // the entity's dataset from DataSetList is put in edit and the field's text is set, unless the
    // entry is missing, read-only or has no dataset.
    if (NamesActual(field)) {
        const QString name = field.mid(7);
        bool modified = false;
        if (e.OnWriteActual())
            e.OnWriteActual()(e.EditDataSetList(), entity, name, value, condition, modified);
        if (!modified) {
            const TObjectEval* entry = e.DataSetList().Find(entity);
            if (entry && !entry->ReadOnly && entry->DataSet) {
                entry->DataSet->Edit();
                entry->DataSet->FieldByName(name).SetText(value);
            }
        }
        return;
    }
    // A blank entity, field or value writes nothing and raises nothing.
    if (entity.trimmed().isEmpty() || field.trimmed().isEmpty() || value.trimmed().isEmpty())
        return;
    TSqlArgs read;
    // The value is inserted as given: ("cuentas", "saldo", "0", "id=3") runs "update cuentas set
    // saldo=0 where id=3".
    read.sql = QStringLiteral("update %1 set %2=%3 %4").arg(entity, field, value, WhereClause(condition));
    if (args.Count() == 5)
        read.connection = ConnectionArg(e, args.Get(4));
    ExecuteStatement(e, read);
}

// The names scripts call, each mapped to its handler, attached as one group.
constexpr TBuiltinEntry kBuiltins[] = {
    {"ConectaSQL", ConectaSQL},
    {"Desconecta", Desconecta},
    {"EjecutarSQL", EjecutarSQL},
    {"ConsultaCampo", ConsultaCampo},
    {"ConsultaRegistro", ConsultaRegistro},
    {"ConsultaLista", ConsultaLista},
    {"ConsultaCuantos", ConsultaCuantos},
    {"ObtListaSQL", ObtListaSQL},
    {"CuantosRegistros", CuantosRegistros},
    {"Leer", Leer},
    {"Escribir", Escribir},
};

} // namespace

std::span<const TBuiltinEntry> QueryBuiltins()
{
    return kBuiltins;
}

void AttachDataBuiltins()
{
    static std::once_flag attached;
    // call_once makes concurrent first callers wait for a single attach. The query group is
    // attached before the table group.
    std::call_once(attached, [] {
        AttachBuiltins(QueryBuiltins());
        AttachBuiltins(TableBuiltins());
    });
}
