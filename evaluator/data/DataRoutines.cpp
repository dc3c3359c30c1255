/*
 * Connects script values with the data layer. TargetOf picks where a statement runs, OpenQueryFor
 * builds an unopened query there, BindParams and ValueToParam move a script list or record into
 * its parameters, and FieldToValue and CampoEvalToValue turn fields and host text back into script
 * values. ReleaseQuery is how a query from OpenQueryFor or a registered table goes away: a
 * TVlQueryCS goes through VlQueryRelease, and any other dataset is deleted. RegisterTable files a
 * table and a fresh record under one name, and TDataBusy brackets a statement with the
 * process-wide busy hook.
 */
#include "evaluator/data/DataRoutines.h"

#include "data/cs/VlConnectionCS.h"
#include "evaluator/data/DataBuiltins.h"
#include "data/dataset/DataSet.h"
#include "data/dataset/Params.h"
#include "data/desktop/ExtDB.h"
#include "evaluator/data/EvalConnection.h"
#include "framework/core/Exceptions.h"
#include "framework/core/SpanishLocale.h"

#include <memory>

namespace {

// The tag under which a registry listens for a borrowed query's end; a
// query is registered once at most, so one tag is enough.
const QString kRegistryListener = QStringLiteral("TEvalObjectRegistry");

// The class a field of the type is in the data layer's own vocabulary, for
// the message about a field no script value can hold.
QString FieldClassName(TFieldType type)
{
    // Five types have fixed class names; every other type gets whatever FieldTypeName returns,
    // wrapped between "T" and "Field".
    switch (type) {
    case ftBlob: return QStringLiteral("TBlobField");
    case ftGraphic: return QStringLiteral("TGraphicField");
    case ftBytes: return QStringLiteral("TBytesField");
    case ftVarBytes: return QStringLiteral("TVarBytesField");
    case ftGuid: return QStringLiteral("TGuidField");
    default: return QStringLiteral("T%1Field").arg(FieldTypeName(type));
    }
}

// Wrapping the number in TDateNumber makes the variant carry a date rather than a plain double,
// which is how the date parameters below are sent.
TVariant DateVariant(double value)
{
    return TVariant(TDateNumber{value});
}

std::function<void(bool)>& BusyHook()
{
    // A function-local static exists from its first use, whatever order the process builds its
    // globals in. It starts empty, so nothing is told until SetDataBusyHook sets it.
    static std::function<void(bool)> hook;
    return hook;
}

} // namespace

void SetDataBusyHook(std::function<void(bool busy)> hook)
{
    BusyHook() = std::move(hook);
}

// The constructor and destructor each test for a hook on their own. The destructor also runs while
// an exception unwinds, so a failing statement still reports false.
TDataBusy::TDataBusy()
{
    if (BusyHook())
        BusyHook()(true);
}

TDataBusy::~TDataBusy()
{
    if (BusyHook())
        BusyHook()(false);
}

TEvalConnection* ConnectionArg(TBuiltinCall& call, const TEvalValue& name)
{
    // A non-text name is rejected before the registry is searched.
    call.CheckType(name.ValueType, TTexto);
    return call.GetRegisteredObject<TEvalConnection>(QStringLiteral("connection"), name.Text);
}

TDataTarget TargetOf(TBuiltinCall& call, TEvalConnection* given)
{
    // A given connection decides alone and returns before the fallback below. Otherwise an
    // evDBExpress host gives its SQLConnection, a non-empty DatabaseName gives a local database,
    // and anything still without a connection gets VlDefaultConnection.
    TDataTarget target;
    if (given) {
        if (given->Desktop())
            target.desktop = given->Desktop()->DatabaseName();
        else
            target.cs = given->CS();
        return target;
    }
    // Example: a host that is not evDBExpress and has an empty DatabaseName reaches the fallback
    // with cs still null, as does an evDBExpress host whose SQLConnection is null.
    if (call.DatabaseType() == evDBExpress) {
        target.cs = call.SQLConnection();
    } else if (!call.DatabaseName().isEmpty()) {
        target.desktop = call.DatabaseName();
        return target;
    }
    if (!target.cs)
        target.cs = VlDefaultConnection;
    return target;
}

TDataSet* OpenQueryFor(TBuiltinCall& call, TEvalConnection* given, const QString& sql, const QString& suffix)
{
    const TDataTarget target = TargetOf(call, given);
    const QString name = QStringLiteral("Query_") + suffix;
    // A desktop target gets a plain TExtQuery. The caller owns it and hands it to ReleaseQuery.
    // The unique_ptr deletes it if naming it or setting its SQL throws. Neither branch opens the
    // query.
    if (!target.desktop.isEmpty()) {
        auto query = std::make_unique<TExtQuery>();
        query->SetName(name);
        query->SetDatabaseName(target.desktop);
        query->SetSQL(sql);
        return query.release();
    }
    // Otherwise the query comes from QueryCreate on the chosen connection. With the suffix
    // "Parser2", both branches name it "Query_Parser2".
    TVlQueryCS* query = QueryCreate({sql}, target.cs, true);
    query->SetName(name);
    return query;
}

TParams& QueryParams(TDataSet& query)
{
    // Only the two query classes OpenQueryFor makes are handled. Any other dataset makes the
    // reference dynamic_cast throw std::bad_cast.
    if (auto* local = dynamic_cast<TExtQuery*>(&query))
        return local->Params();
    return dynamic_cast<TVlQueryCS&>(query).Params();
}

void ReleaseQuery(TDataSet* dataSet)
{
    // The listener RegisterTable may have added is removed before VlQueryRelease, so a later
    // destruction by the cache no longer reaches the registry.
    if (auto* query = dynamic_cast<TVlQueryCS*>(dataSet)) {
        query->DestroyListeners().Remove(kRegistryListener);
        VlQueryRelease(query);
        return;
    }
    delete dataSet;
}

TParamFlavour ParamFlavourOf(TBuiltinCall& call, const TDataSet& query)
{
    // A TExtQuery always binds in desktop style. Any other query binds client-server style only
    // when the host is evDBExpress.
    if (dynamic_cast<const TExtQuery*>(&query))
        return pfDesktop;
    return call.DatabaseType() == evDBExpress ? pfClientServer : pfDesktop;
}

void BindParams(TBuiltinCall& call, TDataSet& query, const TEvalValue& values)
{
    TParams& params = QueryParams(query);
    const TParamFlavour flavour = ParamFlavourOf(call, query);
    // Any value that is not a list is read as a record.
    const int count = values.ValueType == TLista ? values.List()->Count() : values.Record()->Count();
    // Fewer values than parameters is allowed; more is error erIndex. Example: two parameters and
    // three values give "se esperaban 2, se encontraron 3".
    if (params.Count() < count)
        call.RaiseErrorText(erIndex, QStringLiteral("Número incorrecto de parámetros: se esperaban %1, se encontraron %2")
                                         .arg(params.Count())
                                         .arg(count));
    // Every parameter is cleared and unbound first. So with three parameters and a list of two,
    // the third stays null instead of keeping a value from an earlier use of the query.
    for (int i = 0; i < params.Count(); ++i) {
        params.Items(i).Clear();
        params.Items(i).SetBound(false);
    }
    // A list binds by position. A record binds each field to the parameter with its name, so the
    // record's field order does not matter.
    if (values.ValueType == TLista) {
        for (int i = 0; i < count; ++i)
            ValueToParam(call, params.Items(i), values.List()->Get(i), flavour);
        return;
    }
    const TEvalNamedValueList& record = *values.Record();
    for (int i = 0; i < count; ++i) {
        const TEvalVariable& field = *record.Variable(i);
        ValueToParam(call, params.ParamByName(field.Name), field.Value, flavour);
    }
}

void ValueToParam(TBuiltinCall& call, TParam& param, const TEvalValue& value, TParamFlavour flavour)
{
    const bool cs = flavour == pfClientServer;
    // type is ftUnknown unless VlParamTypeFromName finds a type for this parameter. A typed
    // parameter is reset, bound and given that type before any value is set, and values then go in
    // as variants.
    const TFieldType type = VlParamTypeFromName(param, cs, cs);
    const bool typed = type != ftUnknown;
    if (typed) {
        param.Clear();
        param.SetBound(true);
        param.SetDataType(type);
    }
    switch (value.ValueType) {
    // Nothing leaves a typed parameter bound and null. On an untyped parameter it falls through to
    // the error after the switch.
    case TNada:
        if (typed)
            return;
        break;
    case TNumero:
        // A date is a number to scripts; a name typed as a date sends it
        // as one, not as a number the server would read as text.
        if (type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp)
            param.SetValue(DateVariant(value.Number));
        else if (typed)
            param.SetValue(TVariant(value.Number));
        else
            param.SetAsFloat(value.Number);
        return;
    case TTexto:
        if (typed)
            param.SetValue(TVariant(value.Text));
        else
            param.SetAsString(value.Text);
        return;
    // Client-server parameters take Booleans as the texts "T" and "F"; desktop ones take a real
    // Boolean.
    case TLogico: {
        const bool on = value.Logic != 0;
        if (cs) {
            if (typed)
                param.SetValue(TVariant(on ? QStringLiteral("T") : QStringLiteral("F")));
            else
                param.SetAsString(on ? QStringLiteral("T") : QStringLiteral("F"));
        } else if (typed) {
            param.SetValue(TVariant(on));
        } else {
            param.SetAsBoolean(on);
        }
        return;
    }
    case TFecha:
    case THora:
    case TFechaHora:
        // An untyped parameter takes its type from the value: TFecha gives ftDate, THora gives
        // ftTime, and TFechaHora gives ftTimeStamp on client-server or ftDateTime on desktop.
        // Typed or not, the number is sent as a date variant.
        if (!typed)
            param.SetDataType(value.ValueType == TFecha ? ftDate
                    : value.ValueType == THora        ? ftTime
                    : cs                              ? ftTimeStamp
                                                      : ftDateTime);
        param.SetValue(DateVariant(value.Number));
        return;
    default:
        break;
    }
    // Reached by any value kind the switch does not return for, such as a list or record, and by
    // nothing on an untyped parameter.
    call.RaiseErrorText(erIndex, QStringLiteral("Valor inválido para el parámetro '%1'").arg(param.Name()));
}

TEvalValue FieldToValue(const TField& field)
{
    // A null field gives 0 for numbers and dates, an empty text for texts, and "F" for Booleans.
    // Numeric types are tested by IsNumericFieldType before the switch.
    const bool null = field.IsNull();
    if (IsNumericFieldType(field.DataType()))
        return TEvalValue::FromNumber(null ? 0.0 : field.Value().ToDouble());
    switch (field.DataType()) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
        return TEvalValue::FromText(null ? QString() : field.AsString());
    // Booleans become the texts "T" and "F", the same texts ValueToParam sends to client-server
    // parameters.
    case ftBoolean:
        return TEvalValue::FromText(!null && field.AsBoolean() ? QStringLiteral("T") : QStringLiteral("F"));
    case ftDate:
        return TEvalValue::FromNumber(null ? 0.0 : field.AsDateTime(), TFecha);
    case ftTime:
        return TEvalValue::FromNumber(null ? 0.0 : field.AsDateTime(), THora);
    case ftDateTime:
    case ftTimeStamp:
        return TEvalValue::FromNumber(null ? 0.0 : field.AsDateTime(), TFechaHora);
    default:
        break;
    }
    // Types with no case, such as blobs and GUIDs, end in an exception naming the field and its
    // class, for example "TBlobField".
    RaiseVlException(QStringLiteral("Campo %1 no soportado (%2)").arg(field.FieldName(), FieldClassName(field.DataType())));
}

void ValueToField(TBuiltinCall& call, TField& field, const TEvalValue& value)
{
    // Logic is true when non-zero. All three date kinds go in through SetAsDateTime, and any other
    // kind, such as a list or record, is rejected.
    switch (value.ValueType) {
    case TNada: field.Clear(); return;
    case TNumero: field.SetAsFloat(value.Number); return;
    case TTexto: field.SetAsString(value.Text); return;
    case TLogico: field.SetAsBoolean(value.Logic != 0); return;
    case TFecha:
    case THora:
    case TFechaHora: field.SetAsDateTime(value.Number); return;
    default: call.RejectType(value.ValueType);
    }
}

TEvalValue CampoEvalToValue(const TCampoEval& campo)
{
    // Texts, Booleans and dates stay text exactly as the host gave them; only the numeric types
    // are parsed.
    switch (campo.FieldType) {
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
    case ftBoolean:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return TEvalValue::FromText(campo.Value);
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        bool ok = false;
        // The trimmed text is parsed as a 64-bit integer: " 42 " gives 42, while "4.5" or an
        // overflowing number fails to parse and gives 0.
        const qint64 number = campo.Value.trimmed().toLongLong(&ok);
        return TEvalValue::FromNumber(ok ? double(number) : 0.0);
    }
    // A blank text gives 0 instead of a parse error; otherwise the untrimmed text goes to
    // StrToFloat.
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        // The text is written and read in the framework's fixed locale.
        return TEvalValue::FromNumber(campo.Value.trimmed().isEmpty() ? 0.0 : StrToFloat(campo.Value));
    default:
        return TEvalValue();
    }
}

void RegisterTable(TBuiltinCall& call, const QString& name, TDataSet* table, TEvalConnection* uses)
{
    TEvalObjectRegistry* registry = &call.ObjectRegistry();
    auto* query = dynamic_cast<TVlQueryCS*>(table);
    // Only a query that came from a cache (non-zero CacheStamp) gets the listener. The listener
    // tells the registry to forget the table when the cache destroys the query.
    if (query && query->CacheStamp() != 0) {
        // The cache may destroy it (a lost connection empties it): the
        // entry then leaves without being given back twice.
        query->DestroyListeners().Add(kRegistryListener, registry,
            [registry, table](TDataSet&) { registry->Forget(table); });
    }
    // From here the table's entry releases it through ReleaseQuery.
    call.RegisterObject<TDataSet>(QStringLiteral("table"), name, table, [](TDataSet* t) { ReleaseQuery(t); }, uses);
    // The record lives as long as its entry, whatever happens to the pool.
    const TEvalValue record = call.NewCollection(TRegistro);
    // keep is captured by the entry's do-nothing deleter, so it holds the record for as long as
    // the entry keeps that deleter.
    TEvalPtr<TEvalNamedValueList> keep(record.Record());
    try {
        // The table is passed as the record's uses argument, as the table itself was passed its
        // connection.
        call.RegisterObject<TEvalNamedValueList>(QStringLiteral("record"), name, record.Record(),
            [keep](TEvalNamedValueList*) {}, table);
    } catch (...) {
        // If the record cannot be filed, for example because the name is taken, the table's entry
        // is removed too, so no table stays registered without its record. The failure then goes
        // on to the script.
        call.RemoveObject(QStringLiteral("table"), name);
        throw;
    }
}

TDataSet& TableArg(TBuiltinCall& call, const TEvalValue& name)
{
    call.CheckType(name.ValueType, TTexto);
    return *call.GetRegisteredObject<TDataSet>(QStringLiteral("table"), name.Text);
}
