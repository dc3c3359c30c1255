// Named tables: queries and memory tables a script keeps open between
// calls, walks and edits by name.
#include "evaluator/data/DataBuiltins.h"

#include "data/cs/VlQueryCS.h"
#include "data/cs/VlSimpleDS.h"
#include "data/cs/VlTableCS.h"
#include "data/dataset/VlMemQuery.h"
#include "data/desktop/ExtDB.h"
#include "evaluator/data/DataRoutines.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace {

// Raises an erIndex error that names the concrete class of a dataset the caller cannot handle.
// abi::__cxa_demangle makes the typeid name readable, and the raw typeid name is used when
// demangling fails (status not 0 or no buffer). The buffer is freed before the raise because the
// function is declared never to return.
[[noreturn]] void RaiseUnsupported(TBuiltinCall& e, const TDataSet& table)
{
    int status = 0;
    char* name = abi::__cxa_demangle(typeid(table).name(), nullptr, nullptr, &status);
    const QString className = QString::fromLatin1(status == 0 && name ? name : typeid(table).name());
    std::free(name);
    e.RaiseErrorText(erIndex, QStringLiteral("Tipo de dataset no soportado ") + className);
}

// Narrows the named table to a TClientDataSet, the class that offers index names and key lookups.
// Any other dataset raises the unsupported-type error with its class name.
TClientDataSet& ClientTableArg(TBuiltinCall& e, const TEvalValue& name)
{
    TDataSet& table = TableArg(e, name);
    auto* client = dynamic_cast<TClientDataSet*>(&table);
    if (!client)
        RaiseUnsupported(e, table);
    return *client;
}

// Nothing and zero dates are no value to look for.
TVariant KeyVariant(TBuiltinCall& e, const TEvalValue& value)
{
    // Turns a script value into the variant that Locate and GotoSortKey compare against. A logic
    // value becomes a bool from any nonzero Logic, and dates and times go through TDateNumber so
    // they compare as dates. Every other type, such as a list or a record, is rejected.
    switch (value.ValueType) {
    case TNada: return TVariant::Null();
    case TNumero: return TVariant(value.Number);
    case TTexto: return TVariant(value.Text);
    case TLogico: return TVariant(value.Logic != 0);
    case TFecha:
    case THora:
    case TFechaHora: return value.Number == 0 ? TVariant::Null() : TVariant(TDateNumber{value.Number});
    default: e.RejectType(value.ValueType);
    }
}

// Registers `table` under `name`, binds `params` (if any) to `query`, the
// dataset that runs its statement, and opens it. A table that cannot open
// does not stay registered.
void RegisterAndOpen(TBuiltinCall& e, const QString& name, TDataSet* table, TDataSet& query, const TEvalValue& params,
    TEvalConnection* uses)
{
    // The table is registered before anything can fail, so the handler below always has an entry
    // to remove. `table` and `query` are one object for a plain query. For a simple dataset they
    // differ, and `query` is the inner dataset that holds the statement.
    RegisterTable(e, name, table, uses);
    try {
        if (params.ValueType != TNada)
            BindParams(e, query, params);
        table->Open();
    } catch (...) {
        // Only a std::exception from the removal is swallowed, and then the rethrow below carries
        // the bind or open error. An exception of another type from the removal escapes in its
        // place.
        try {
            e.RemoveObject(QStringLiteral("table"), name);
        } catch (const std::exception&) {
            // The first failure is the one the script hears of.
        }
        throw;
    }
}

// Takes a name, a statement, and up to two more arguments. With four, the third is the parameters
// (list or record) and the fourth names the connection. With three, the third's type decides: text
// names a connection, while a list or record gives parameters. With two, neither is set.
void TbConsultaSQL(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2, 3, 4});
    const TEvalValue name = args.Get(0);
    e.CheckType(name.ValueType, TTexto);
    e.CheckType(args.Get(1).ValueType, TTexto);
    TEvalValue params;
    TEvalConnection* connection = nullptr;
    if (args.Count() == 4) {
        params = args.Get(2);
        e.CheckTypeIn(params.ValueType, {TLista, TRegistro});
        connection = ConnectionArg(e, args.Get(3));
    } else if (args.Count() == 3) {
        const TEvalValue third = args.Get(2);
        e.CheckTypeIn(third.ValueType, {TLista, TRegistro, TTexto});
        if (third.ValueType == TTexto)
            connection = ConnectionArg(e, third);
        else
            params = third;
    }
    // `busy` lives until the call ends, so it covers creating, binding and opening the query.
    const TDataBusy busy;
    TDataSet* query = OpenQueryFor(e, connection, args.Get(1).Text, name.Text);
    // A plain query is both the registered table and the dataset its parameters bind to.
    RegisterAndOpen(e, name.Text, query, *query, params, connection);
}

// A table whose posted changes go back to the server, through the simple
// dataset's resolver.
void TbTablaSQL(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2, 3});
    const TEvalValue name = args.Get(0);
    e.CheckType(name.ValueType, TTexto);
    e.CheckType(args.Get(1).ValueType, TTexto);
    TEvalValue params;
    if (args.Count() == 3) {
        params = args.Get(2);
        e.CheckTypeIn(params.ValueType, {TLista, TRegistro});
    }
    // Only the evDBExpress database type is handled; any other raises before a dataset is created.
    if (e.DatabaseType() != evDBExpress)
        throw EVlException(QStringLiteral("Error interno: no implementado"));
    const TDataBusy busy;
    auto table = std::make_unique<TVlSimpleDataSet>();
    table->SetName(QStringLiteral("Table_") + name.Text);
    // The connection is set only when the evaluator has one.
    if (TVlConnectionCS* connection = e.SQLConnection())
        table->SetConnection(connection);
    table->DataSet().SetCommandText(args.Get(1).Text);
    // The reference is taken before release(). Argument evaluation order is unspecified, so
    // calling table->DataSet() in the same call as table.release() could read a null pointer.
    // Parameters bind to the inner dataset, which holds the command text, while the outer one is
    // registered with no connection recorded.
    TVlSimpleDataSet& opened = *table;
    RegisterAndOpen(e, name.Text, table.release(), opened.DataSet(), params, nullptr);
}

// Each record field must be a type value (TTipo) whose Logic holds the value type it names. For
// example, a field "precio" holding TNumero becomes an ftFloat column named "precio", and text
// columns get 255 characters.
TFieldDef ColumnOfType(TBuiltinCall& e, const TEvalVariable& field)
{
    e.CheckType(field.Value.ValueType, TTipo);
    TFieldDef def;
    def.Name = field.Name;
    switch (field.Value.Logic) {
    case TNumero: def.DataType = ftFloat; break;
    case TTexto:
        def.DataType = ftString;
        def.Size = 255;
        break;
    case TLogico: def.DataType = ftBoolean; break;
    case TFecha: def.DataType = ftDate; break;
    case THora: def.DataType = ftTime; break;
    case TFechaHora: def.DataType = ftDateTime; break;
    default: e.RejectType(field.Value.Logic);
    }
    return def;
}

void TbCreaEnMemoria(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TRegistro});
    const QString name = args.Get(0).Text;
    const TEvalNamedValueList& record = *args.Get(1).Record();
    auto table = std::make_unique<TVlMemQuery>();
    table->SetName(QStringLiteral("MemTable_") + name);
    std::vector<TFieldDef> defs;
    // Columns follow the record's field order, and a field of an unsupported type raises before
    // the dataset is touched.
    for (int i = 0; i < record.Count(); ++i)
        defs.push_back(ColumnOfType(e, *record.Variable(i)));
    // An EEvalException is already a script error and passes through unchanged. Any other
    // Exception from defining or creating the dataset becomes an erIndex error carrying its
    // message.
    try {
        table->SetFieldDefs(std::move(defs));
        table->CreateDataSet();
    } catch (const EEvalException&) {
        throw;
    } catch (const Exception& error) {
        e.RaiseErrorText(erIndex, QStringLiteral("Error al crear tabla en memoria: ") + error.Message());
    }
    // The table is registered only after creation succeeds; on an earlier raise the unique_ptr
    // deletes it.
    RegisterTable(e, name, table.release(), nullptr);
}

void TbCierra(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    e.CheckArgTypes(args, {TTexto});
    const QString name = args.Get(0).Text;
    // The row record TbActual keeps under the same name is removed first, then the table itself.
    e.RemoveObject(QStringLiteral("record"), name);
    e.RemoveObjectAt(e.FindObjectIndex(QStringLiteral("table"), name));
}

// Refills the "record" object registered under the table's name with the current row, field name
// to value, and returns that same object. A record obtained by an earlier call therefore shows the
// new row too.
void TbActual(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    const TDataSet& table = TableArg(e, args.Get(0));
    TEvalNamedValueList* record = e.GetRegisteredObject<TEvalNamedValueList>(QStringLiteral("record"), args.Get(0).Text);
    // Cleared first so fields of an earlier row do not linger.
    record->Clear();
    for (int i = 0; i < table.FieldCount(); ++i)
        record->Add(table.Fields(i).FieldName(), FieldToValue(table.Fields(i)));
    result = TEvalValue::FromRecord(record);
}

void TbEstaVacia(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    result = TEvalValue::FromLogic(TableArg(e, args.Get(0)).IsEmpty());
}

void TbEstaAlPrincipio(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    result = TEvalValue::FromLogic(TableArg(e, args.Get(0)).Bof());
}

void TbEstaAlFinal(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    result = TEvalValue::FromLogic(TableArg(e, args.Get(0)).Eof());
}

void TbPrimero(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    TableArg(e, args.Get(0)).First();
}

void TbUltimo(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    TableArg(e, args.Get(0)).Last();
}

// Answers Eof after the move, true once the move has gone past the last row.
void TbSiguiente(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    TDataSet& table = TableArg(e, args.Get(0));
    table.Next();
    result = TEvalValue::FromLogic(table.Eof());
}

// Answers Bof after the move, true once the move has gone before the first row.
void TbAnterior(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    TDataSet& table = TableArg(e, args.Get(0));
    table.Prior();
    result = TEvalValue::FromLogic(table.Bof());
}

// Counts rows by concrete class. Server queries and simple or keyed tables ask the server under
// TDataBusy. Memory tables and TExtQuery count what they hold. Any other class raises the
// unsupported-type error.
void TbTamano(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {1});
    TDataSet& table = TableArg(e, args.Get(0));
    int count = 0;
    if (auto* query = dynamic_cast<TVlQueryCS*>(&table)) {
        const TDataBusy busy;
        count = VlRecordCountCS(*query);
    } else if (dynamic_cast<TVlSimpleDataSet*>(&table) || dynamic_cast<TVlTableCS*>(&table)) {
        // A keyed table counts its table part on the server, not its window.
        const TDataBusy busy;
        // This cast requires both TVlSimpleDataSet and TVlTableCS to derive from
        // TVlCustomSimpleDataSet.
        count = VlRecordCountCS(static_cast<TVlCustomSimpleDataSet&>(table));
    } else if (dynamic_cast<TVlMemQuery*>(&table) || dynamic_cast<TExtQuery*>(&table))
        count = table.RecordCount();
    else
        RaiseUnsupported(e, table);
    result = TEvalValue::FromNumber(count);
}

// Runs the block once per row from the current row to the end, not from the first row. After
// TbUltimo on a non-empty table it runs once, and on an empty table not at all. Interruption is
// checked after each row.
void TbAplica(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TBloque});
    const TEvalValue name = args.Get(0);
    const TEvalValue block = args.Get(1);
    // Looked up every turn: the block may close the table.
    while (!TableArg(e, name).Eof()) {
        TEvalValue ignored;
        e.ExecuteBlock(block, ignored);
        TableArg(e, name).Next();
        e.CheckInterruption();
    }
}

// Joins the listed field names with ';' into the client dataset's index field names; ["cliente",
// "fecha"] gives "cliente;fecha". A non-text item raises before the index changes.
void TbPonIndice(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {2});
    e.CheckArgTypes(args, {TTexto, TLista});
    TClientDataSet& table = ClientTableArg(e, args.Get(0));
    const TEvalValueList& items = *args.Get(1).List();
    QStringList names;
    for (int i = 0; i < items.Count(); ++i) {
        const TEvalValue item = items.Get(i);
        e.CheckType(item.ValueType, TTexto);
        names << item.Text;
    }
    table.SetIndexFieldNames(names.join(QLatin1Char(';')));
}

// A record key goes to Locate by its field names, case-insensitively, whatever the index. A list
// key is positional: it follows the sort key of a keyed table, or else the current index fields.
// The result tells whether a row was found.
void TbPosiciona(TBuiltinCall& e, TEvalValueList& args, TEvalValue& result)
{
    e.CheckArgCount(args, {2});
    e.CheckType(args.Get(0).ValueType, TTexto);
    e.CheckTypeIn(args.Get(1).ValueType, {TLista, TRegistro});
    TClientDataSet& table = ClientTableArg(e, args.Get(0));
    const TEvalValue key = args.Get(1);
    if (key.ValueType == TRegistro) {
        const TEvalNamedValueList& record = *key.Record();
        QStringList names;
        std::vector<TVariant> values;
        for (int i = 0; i < record.Count(); ++i) {
            names << record.Variable(i)->Name;
            values.push_back(KeyVariant(e, record.Variable(i)->Value));
        }
        const TDataBusy busy;
        result = TEvalValue::FromLogic(table.Locate(names.join(QLatin1Char(';')), values, loCaseInsensitive));
        return;
    }
    const TEvalValueList& items = *key.List();
    // A keyed table may take fewer values than its sort key fields but not more; extra values
    // raise erIndex.
    if (auto* keyed = dynamic_cast<TVlTableCS*>(&table)) {
        // Its index is its server order; the window has no local key.
        std::vector<TVariant> values;
        for (int i = 0; i < items.Count(); ++i)
            values.push_back(KeyVariant(e, items.Get(i)));
        if (values.size() > size_t(keyed->SortKeyFields(false).size()))
            e.RaiseError(erIndex);
        const TDataBusy busy;
        result = TEvalValue::FromLogic(keyed->GotoSortKey(values));
        return;
    }
    // Values fill the current index fields in order between SetKey and GotoKey. With index
    // "cliente;fecha", the key ["A"] fills only cliente, and a third value raises erIndex. Any
    // failure cancels the key state before rethrowing, so the dataset does not stay in key mode.
    const QList<TField*> fields = table.GetFieldList(table.IndexFieldNames());
    table.SetKey();
    try {
        for (int i = 0; i < items.Count(); ++i) {
            if (i >= fields.size())
                e.RaiseError(erIndex);
            ValueToField(e, *fields[i], items.Get(i));
        }
        result = TEvalValue::FromLogic(table.GotoKey());
    } catch (...) {
        table.Cancel();
        throw;
    }
}

enum TRowEdit { reAppend, reInsert, reEdit };

// Puts the table into append, insert or edit state, fills fields, and posts. A list sets fields by
// position, so [1, "x"] on a three-field table sets only the first two. A record sets fields by
// name. Any failure cancels the pending row before the error propagates.
void EditRow(TBuiltinCall& e, TEvalValueList& args, TRowEdit edit)
{
    e.CheckArgCount(args, {2});
    e.CheckType(args.Get(0).ValueType, TTexto);
    e.CheckTypeIn(args.Get(1).ValueType, {TLista, TRegistro});
    TDataSet& table = TableArg(e, args.Get(0));
    const TEvalValue values = args.Get(1);
    switch (edit) {
    case reAppend: table.Append(); break;
    case reInsert: table.Insert(); break;
    case reEdit: table.Edit(); break;
    }
    try {
        if (values.ValueType == TLista) {
            const TEvalValueList& items = *values.List();
            for (int i = 0; i < items.Count(); ++i) {
                if (i >= table.FieldCount())
                    e.RaiseError(erIndex);
                ValueToField(e, table.Fields(i), items.Get(i));
            }
        } else {
            const TEvalNamedValueList& record = *values.Record();
            for (int i = 0; i < record.Count(); ++i)
                ValueToField(e, table.FieldByName(record.Variable(i)->Name), record.Variable(i)->Value);
        }
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}

void TbAnade(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    EditRow(e, args, reAppend);
}

void TbInserta(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    EditRow(e, args, reInsert);
}

void TbModifica(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    EditRow(e, args, reEdit);
}

void TbQuita(TBuiltinCall& e, TEvalValueList& args, TEvalValue&)
{
    e.CheckArgCount(args, {1});
    // Deletes the current row.
    TableArg(e, args.Get(0)).Delete();
}

// Maps each script-visible name, accents included, to its handler.
constexpr TBuiltinEntry kBuiltins[] = {
    {"TbTablaSQL", TbTablaSQL},
    {"TbConsultaSQL", TbConsultaSQL},
    {"TbCreaEnMemoria", TbCreaEnMemoria},
    {"TbCierra", TbCierra},
    {"TbActual", TbActual},
    {"TbEstáVacía", TbEstaVacia},
    {"TbEstáAlPrincipio", TbEstaAlPrincipio},
    {"TbEstáAlFinal", TbEstaAlFinal},
    {"TbPrimero", TbPrimero},
    {"TbUltimo", TbUltimo},
    {"TbSiguiente", TbSiguiente},
    {"TbAnterior", TbAnterior},
    {"TbTamaño", TbTamano},
    {"TbAplica", TbAplica},
    {"TbPonIndice", TbPonIndice},
    {"TbPosiciona", TbPosiciona},
    {"TbAñade", TbAnade},
    {"TbInserta", TbInserta},
    {"TbModifica", TbModifica},
    {"TbQuita", TbQuita},
};

} // namespace

// Registers a dataset built by host code under a script name, through a temporary TBuiltinCall on
// the evaluator, with no connection recorded.
void RegisterScriptTable(TEvaluator& evaluator, const QString& name, std::unique_ptr<TDataSet> table)
{
    TBuiltinCall call(evaluator);
    RegisterTable(call, name, table.release(), nullptr);
}

// A span over the static array, valid for the whole program.
std::span<const TBuiltinEntry> TableBuiltins()
{
    return kBuiltins;
}
