/*
 * Holds the settings of a keyed server table and keeps the derived order list in step with them.
 * Key, master and index names are parsed into upper-case lists, and every change to any of them
 * recomputes orderFields_ through TVlTableSql::OrderFieldsFor. Sql() copies the current settings
 * and the data fields' types into a TVlTableSql, which writes each statement; RecordCountCS uses
 * it for a counting query. Filter and order changes made while open go through the pure virtual
 * Reopen, OrderChanged and FilterChanged that a subclass supplies.
 */
#include "data/cs/VlTableCSBase.h"

#include "data/cs/VlConnectionCS.h"
#include "data/dataset/DatabaseError.h"
#include "framework/core/Exceptions.h"

#include <algorithm>

namespace {

// Splits on ';', trims and upper-cases each part and drops blank ones: "a; ;b;" gives ["A", "B"].
QStringList SplitNames(const QString& text)
{
    QStringList names;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = part.trimmed().toUpper();
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

TVlTableCSBase::TVlTableCSBase()
{
    SetName(QStringLiteral("VlTableCS"));
    // The window statement is limited already: read it whole.
    SetPacketRecords(-1);
}

void TVlTableCSBase::SetTableName(const QString& v)
{
    if (Active())
        DatabaseError(QStringLiteral("%1: no se puede cambiar con el dataset abierto").arg(Name()));
    // Strips blanks and any run of double quotes at either end, so ` "Orders" ` becomes Orders.
    QString name = v.trimmed();
    while (name.startsWith(QLatin1Char('"')))
        name.remove(0, 1);
    while (name.endsWith(QLatin1Char('"')))
        name.chop(1);
    tableName_ = name.trimmed();
    // Null knowledge gathered for the previous table does not apply to the new one.
    nullInfo_.clear();
}

void TVlTableCSBase::SetKeyFieldNames(const QString& v)
{
    if (Active())
        DatabaseError(QStringLiteral("%1: no se puede cambiar con el dataset abierto").arg(Name()));
    keyFields_ = SplitNames(v);
    // OrderFieldsFor drops index fields that repeat the key's start after the masters, so a new
    // key changes the order too.
    orderFields_ = TVlTableSql::OrderFieldsFor(masterFields_, indexFields_, keyFields_);
}

void TVlTableCSBase::SetMasterFieldNames(const QString& v)
{
    const QStringList names = SplitNames(v);
    // An unchanged list is accepted even while open; only a real change needs the dataset closed,
    // and it discards the old master values.
    if (names == masterFields_)
        return;
    if (Active())
        DatabaseError(QStringLiteral("%1: no se puede cambiar con el dataset abierto").arg(Name()));
    masterValues_.clear();
    const QString keys = Quoted(KeyFieldNames());
    // The size check comes first so the loop never reads past keyFields_. With keys A;B;C, masters
    // A;B pass while B alone fails at position 0; on either failure masterFields_ is left empty.
    if (names.size() > keyFields_.size()) {
        masterFields_.clear();
        RaiseVlException(QStringLiteral("No puede haber más MasterFieldNames (") + Quoted(v)
            + QStringLiteral(") que KeyFieldNames (") + keys + QLatin1Char(')'));
    }
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names[i] != keyFields_[i]) {
            masterFields_.clear();
            RaiseVlException(QStringLiteral("Los campos de MasterFieldNames (") + Quoted(v)
                + QStringLiteral(") deben ser los primeros de KeyFieldNames (") + keys + QLatin1Char(')'));
        }
    masterFields_ = names;
    orderFields_ = TVlTableSql::OrderFieldsFor(masterFields_, indexFields_, keyFields_);
}

void TVlTableCSBase::SetMasterValues(const TVlValueArray& v)
{
    if (Active())
        DatabaseError(QStringLiteral("%1: no se puede cambiar con el dataset abierto").arg(Name()));
    masterValues_ = v;
}

void TVlTableCSBase::SetIndexFieldNames(const QString& v)
{
    const QStringList names = SplitNames(v);
    if (Active())
        CheckBrowseMode();
    // Compared case-insensitively on the joined text, so "a;b" equals the stored "A;B".
    if (names.join(QLatin1Char(';')).compare(IndexFieldNames(), Qt::CaseInsensitive) == 0)
        return;
    indexFields_ = names;
    const QStringList order = TVlTableSql::OrderFieldsFor(masterFields_, indexFields_, keyFields_);
    // An index that leaves the effective order as it was, such as one equal to the master fields,
    // returns without OrderChanged.
    if (order == orderFields_)
        return;
    orderFields_ = order;
    if (Active())
        OrderChanged();
}

void TVlTableCSBase::SetFilter(const QString& v)
{
    // While closed or unfiltered the text is only stored; it takes effect when the dataset opens
    // or Filtered is turned on.
    if (!Active() || !serverFiltered_ || v == serverFilter_) {
        serverFilter_ = v;
        return;
    }
    ApplyFilterChange(v, serverFiltered_);
}

void TVlTableCSBase::SetFiltered(bool v)
{
    if (!Active()) {
        serverFiltered_ = v;
        return;
    }
    CheckBrowseMode();
    if (v == serverFiltered_)
        return;
    ApplyFilterChange(serverFilter_, v);
}

// A condition the server refuses leaves the previous one in force.
void TVlTableCSBase::ApplyFilterChange(const QString& filter, bool filtered)
{
    // The old settings are restored and the table reopened with them before the error is rethrown,
    // so FilterChanged runs only after a successful reopen.
    CheckBrowseMode();
    const QString oldFilter = serverFilter_;
    const bool oldFiltered = serverFiltered_;
    serverFilter_ = filter;
    serverFiltered_ = filtered;
    try {
        Reopen();
    } catch (...) {
        serverFilter_ = oldFilter;
        serverFiltered_ = oldFiltered;
        Reopen();
        throw;
    }
    FilterChanged();
}

TVlTableSql TVlTableCSBase::Sql() const
{
    TVlTableSqlSettings s;
    s.Kind = VlDatabaseKind(Connection());
    s.DriverName = Connection()->DriverName();
    s.TableName = tableName_;
    s.BufferCount = windowRows_;
    s.MasterFields = masterFields_;
    s.OrderFields = orderFields_;
    s.KeyFields = keyFields_;
    s.Filtered = serverFiltered_;
    s.Filter = serverFilter_;
    s.SupportNulls = SupportNullsOn();
    s.NullInfo = nullInfo_;
    // Only data fields give types, keyed by upper-case name as EnumerationOrder looks them up.
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i).FieldKind() == fkData)
            s.FieldTypes.insert(Fields(i).FieldName().toUpper(), Fields(i).DataType());
    return TVlTableSql(std::move(s));
}

void TVlTableCSBase::SetBufferCount(int count)
{
    // The statements' window is kept at least 1 row, while the base class still receives the count
    // as asked.
    windowRows_ = std::max(1, count);
    TVlCustomSimpleDataSet::SetBufferCount(count);
}

int TVlTableCSBase::RecordCountCS(const QString& countExpression)
{
    const TVlTableSql sql = Sql();
    const QString counted = countExpression.trimmed().isEmpty() ? QStringLiteral("*") : countExpression;
    // No limit and no order; on the InterBase kind Build still writes the window size as limit,
    // which the single count row does not feel.
    TVlQueryCS* query = QueryCreate(QStringList { sql.Build(QStringLiteral("count(") + counted + QLatin1Char(')'), -1,
                                        sql.MasterCondition(masterValues_), vokNone) },
        Connection());
    // Releases the query on every exit, including an exception from Open.
    struct TRelease {
        TVlQueryCS*& q;
        ~TRelease() { VlQueryRelease(q); }
    } release { query };
    // Numbering starts at 0, as in the MasterCondition above, and nulls are skipped exactly when
    // they were written as null tests.
    VlAssignParams(query->Params(), masterValues_, 0, SupportNullsOn());
    query->Open();
    return int(query->Fields(0).AsInteger());
}
