/*
 * Runs a server table through a window of records that follows the sort key. Opening and refills
 * load one window statement. A move out of the window first scans key tuples with `Scan`, in which
 * each conjunct of the seek condition asks one row more than it needs. `MoveTo` then joins the
 * backward and forward scans into ascending keys and passes them to `LoadWindow`. The flags
 * `bofReached_` and `eofReached_` tell when the window holds an end of the table, so `First`,
 * `Last` and `MoveBy` can stay local. Post, cancel, delete, a larger buffer and an order change
 * each rebuild or reload the window around the current key.
 */
#include "data/cs/VlTableCS.h"

#include "data/cs/VlConnectionCS.h"
#include "framework/core/Exceptions.h"

#include <algorithm>

namespace {

// Binds the values by position; a number the statement does not use (a
// value written as a null test, an order field left out of a key list) is
// passed over.
void Bind(TParams& params, const TVlValueArray& values, bool skipNulls)
{
    for (size_t i = 0; i < values.size(); ++i) {
        // With `skipNulls`, a null value binds nothing, so in [a, null, c] only `par0` and `par2`
        // get values and `par1` stays unset.
        if (skipNulls && values[i].IsNull)
            continue;
        // Parameters are matched by the name `par` plus the value's position; a name the statement
        // lacks is passed over.
        if (TParam* param = params.FindParam(QStringLiteral("par%1").arg(i)))
            VlAssignParam(*param, values[i]);
    }
}

// Flattens the tuples in order. Two key tuples of two values each give four values, bound as
// `par0` to `par3`.
TVlValueArray Concat(const std::deque<TVlValueArray>& tuples)
{
    TVlValueArray values;
    for (const TVlValueArray& tuple : tuples)
        values.insert(values.end(), tuple.begin(), tuple.end());
    return values;
}

// Releases the query when the scope ends, including when `Open` or a fetch throws. Copying is
// deleted, so the release happens once.
class TReleaseQuery {
public:
    explicit TReleaseQuery(TVlQueryCS* query)
        : query_(query)
    {
    }
    ~TReleaseQuery() { VlQueryRelease(query_); }
    TReleaseQuery(const TReleaseQuery&) = delete;
    TReleaseQuery& operator=(const TReleaseQuery&) = delete;
    TVlQueryCS* operator->() const { return query_; }

private:
    TVlQueryCS* query_;
};

// A value as the field holds it.
TVlValue ValueForField(const TField& field, const TVariant& v)
{
    TVlValue value;
    // The kind comes from the field's current value, so the result matches the column the value is
    // compared with.
    value.Kind = VlFieldValue(field).Kind;
    // An empty variant becomes a null of the field's kind, not a zero.
    if (v.IsEmpty()) {
        value.IsNull = true;
        return value;
    }
    switch (value.Kind) {
    case vkInteger: value.AsInteger = std::int32_t(v.ToInt()); break;
    case vkFloat:
    case vkDateTime: value.AsFloat = v.ToDouble(); break;
    case vkBoolean: value.AsBoolean = v.ToBool(); break;
    // Object values are sent as their text, with the kind switched to string.
    case vkString:
    case vkObject:
        value.Kind = vkString;
        value.AsString = v.ToString();
        break;
    }
    return value;
}

} // namespace

// The records a scan passed, nearest first, the farthest window's worth
// kept; `reached` when the table part ran out before `n`.
struct TVlTableCS::TScan {
    // Ascending distance from the starting tuple. Only the last `WindowSize` tuples stay, so with
    // a window of 20 and n of 50 it holds the 31st to 50th.
    std::deque<TVlValueArray> tuples;
    // Count of records stepped over, including those dropped from `tuples`.
    int passed = 0;
    // Stays false when n is 0 or less, because the scan then runs no query.
    bool reached = false;
};

TVlTableCS::TVlTableCS() = default;

TVlTableCS::~TVlTableCS() = default;

// Raises for each call, so the bool overloads never return a value.
void TVlTableCS::Unsupported(const QString& operation) const
{
    RaiseInternalError(ClassName() + QLatin1Char('.') + operation + QStringLiteral(" no está soportado"));
}

void TVlTableCS::SetKey() { Unsupported(QStringLiteral("SetKey")); }
void TVlTableCS::EditKey() { Unsupported(QStringLiteral("EditKey")); }
bool TVlTableCS::GotoKey() { Unsupported(QStringLiteral("GotoKey")); }
void TVlTableCS::GotoNearest() { Unsupported(QStringLiteral("GotoNearest")); }
bool TVlTableCS::FindKey(const std::vector<TVariant>&) { Unsupported(QStringLiteral("FindKey")); }
void TVlTableCS::SetRangeStart() { Unsupported(QStringLiteral("SetRangeStart")); }
void TVlTableCS::SetRangeEnd() { Unsupported(QStringLiteral("SetRangeEnd")); }
void TVlTableCS::EditRangeStart() { Unsupported(QStringLiteral("EditRangeStart")); }
void TVlTableCS::EditRangeEnd() { Unsupported(QStringLiteral("EditRangeEnd")); }
void TVlTableCS::ApplyRange() { Unsupported(QStringLiteral("ApplyRange")); }
void TVlTableCS::CancelRange() { Unsupported(QStringLiteral("CancelRange")); }
void TVlTableCS::SetRange(const std::vector<TVariant>&, const std::vector<TVariant>&)
{
    Unsupported(QStringLiteral("SetRange"));
}
void TVlTableCS::SetFilterOptions(int) { Unsupported(QStringLiteral("SetFilterOptions")); }

QString TVlTableCS::ComputeSelectList() const
{
    QStringList names;
    for (int i = 0; i < FieldCount(); ++i)
        if (Fields(i).FieldKind() == fkData)
            names << TVlTableSql::FieldSql(Fields(i).FieldName());
    // With no data fields (none created yet), the statement selects every column.
    return names.isEmpty() ? QStringLiteral("*") : names.join(QLatin1Char(','));
}

void TVlTableCS::InternalOpen()
{
    // A window needs a key, because positions are key tuples.
    if (KeyFields().isEmpty())
        RaiseVlException(Name() + QStringLiteral(": falta por especificar KeyFieldNames"));
    selectList_ = ComputeSelectList();
    // Null information is needed before the first statement, because the sort-key conditions
    // depend on it.
    ComputeNullInfo(false);
    const TVlTableSql sql = Sql();
    DataSet().SetCommandText(
        sql.Build(selectList_, sql.WindowSize(), sql.MasterCondition(MasterValues()), vokAscending));
    // Master values are bound by position, matching the master condition's parameters.
    Bind(DataSet().Params(), MasterValues(), SupportNullsOn());
    TVlTableCSBase::InternalOpen();
}

// The rows arrive once the fields exist, after the internal open.
void TVlTableCS::DoAfterOpen()
{
    bofReached_ = true;
    // A first window shorter than `WindowSize` is the whole table: 12 rows in a window of 20 means
    // both ends are held.
    eofReached_ = InternalRecordCount() < Sql().WindowSize();
    selectList_ = ComputeSelectList();
    TVlTableCSBase::DoAfterOpen();
}

void TVlTableCS::InternalClose()
{
    TVlTableCSBase::InternalClose();
    // Fields are destroyed so that `PrepareInternalFields` rebuilds them from the resolver at the
    // next open.
    DataSet().DestroyFields();
    // A closed table counts as having both ends, so `First` and `Last` do not query it.
    bofReached_ = eofReached_ = true;
    refetchPending_ = false;
}

void TVlTableCS::PrepareInternalFields()
{
    for (const QString& name : KeyFields())
        if (TField* f = FindField(name))
            f->SetProviderFlags(f->ProviderFlags() | pfInKey);
    TVlInternalSQLDataSet& inner = DataSet();
    // Inner fields are created only once, from the resolver's columns, while none exist.
    if (inner.FieldCount() == 0)
        for (const TFieldDef& def : Resolver().Columns())
            inner.AddField(def.Name, def.DataType, def.Size);
    VlPropagateKeyFlags(*this);
}

// Values follow `SortKey` order, the order in which `Scan`, `MoveTo` and `PositionOn` read tuples.
TVlValueArray TVlTableCS::CurrentTuple() const
{
    TVlValueArray tuple;
    for (const QString& name : Sql().SortKey())
        tuple.push_back(VlFieldValue(FieldByName(name)));
    return tuple;
}

// Null information: NOT NULL columns once from the catalogue; the other
// sort fields by one count each, unless already known (or on `recheck`).
void TVlTableCS::ComputeNullInfo(bool recheck)
{
    // Without null support, `NullInfo` is never filled here.
    if (!SupportNullsOn())
        return;
    QHash<QString, bool>& info = NullInfo();
    // The catalogue is read once per table, and only on InterBase. Other databases find out about
    // every sort field through the count statement.
    if (!notNullRead_ && VlDatabaseKind(Connection()) == dbkInterBase) {
        TReleaseQuery query(QueryCreate(
            QStringList { QStringLiteral(
                "select trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf join RDB$FIELDS f "
                "on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = :par0 "
                "and (rf.RDB$NULL_FLAG = 1 or f.RDB$NULL_FLAG = 1)") },
            Connection()));
        // The catalogue stores relation names in upper case.
        query->ParamByName(QStringLiteral("par0")).SetAsString(TableName().toUpper());
        query->Open();
        notNullColumns_.clear();
        for (; !query->Eof(); query->Next())
            notNullColumns_ << query->Fields(0).AsString();
        notNullRead_ = true;
    }
    const TVlTableSql sql = Sql();
    QStringList unknown;
    for (const QString& name : sql.SortKey()) {
        // A NOT NULL column is known to hold no nulls and is never counted.
        if (notNullColumns_.contains(name)) {
            info.insert(name, false);
            continue;
        }
        // A null seen in the current record proves the column holds nulls, so it is recorded and
        // left out of the count below.
        if (!recheck && Active() && !IsEmpty() && FieldByName(name).IsNull())
            info.insert(name, true);
        // On `recheck` every non-NOT-NULL sort field is counted again; otherwise only those with
        // no entry. A name appearing twice is counted once.
        if ((recheck || !info.contains(name)) && !unknown.contains(name))
            unknown << name;
    }
    if (unknown.isEmpty())
        return;
    // One statement answers all unknown fields. Each row gives an index into `unknown` and a
    // nonzero flag when nulls exist.
    TReleaseQuery query(QueryCreate(QStringList { sql.NullInfoStatement(unknown) }, Connection(), false));
    query->Open();
    for (; !query->Eof(); query->Next()) {
        const int i = int(query->Fields(0).AsInteger());
        // Indexes outside `unknown` are ignored.
        if (i >= 0 && i < unknown.size())
            info.insert(unknown[i], query->Fields(1).AsInteger() != 0);
    }
}

// Only adds `true` entries: a posted null shows the column has nulls, while a posted value proves
// nothing about other rows.
void TVlTableCS::NoteNullsAfterPost()
{
    if (!SupportNullsOn() || !Active() || IsEmpty())
        return;
    for (const QString& name : Sql().SortKey())
        if (FieldByName(name).IsNull())
            NullInfo().insert(name, true);
}

// Key columns only, one conjunct at a time from the nearest, each asking
// one row more than it needs so the scan knows whether it ran out.
TVlTableCS::TScan TVlTableCS::Scan(const TVlValueArray& v, int n, const QString& op, bool forward)
{
    TScan scan;
    // A count of 0 or less gives an empty scan with `reached` false.
    if (n <= 0)
        return scan;
    const TVlTableSql sql = Sql();
    const int keep = sql.WindowSize();
    const int masters = int(MasterFields().size());
    const int columns = int(sql.SortKey().size());
    const TVlSeekCondition where = sql.GetWhere(v, op);
    // Stays true unless a row beyond `n` shows up or conjuncts remain unasked.
    scan.reached = true;
    // Conjuncts go from the last (the one nearest `v`) to the first, so the rows come in order of
    // distance.
    for (qsizetype k = where.Conjuncts.size() - 1; k >= 0; --k) {
        // The master condition limits each conjunct to the current master values.
        const QString condition = where.Master.isEmpty()
            ? where.Conjuncts[k]
            : where.Master + QStringLiteral(" and (") + where.Conjuncts[k] + QLatin1Char(')');
        // The limit is what remains plus one. With n 5 and 3 rows already passed, the next
        // conjunct asks for 3 rows, and a third row proves more records exist.
        TReleaseQuery query(QueryCreate(QStringList { sql.Build(sql.KeyColumnList(), n - scan.passed + 1, condition,
                                            forward ? vokAscending : vokDescending) },
            Connection()));
        // Conjunct k uses the master values and the first k+1 sort values, so only that prefix of
        // `v` is bound.
        Bind(query->Params(), TVlValueArray(v.begin(), v.begin() + masters + k + 1), SupportNullsOn());
        query->Open();
        for (; !query->Eof(); query->Next()) {
            // The extra row is not kept; it only shows the table goes on.
            if (scan.passed == n) {
                scan.reached = false;
                break;
            }
            TVlValueArray tuple;
            for (int i = 0; i < columns; ++i)
                tuple.push_back(VlFieldValue(query->Fields(i)));
            scan.tuples.push_back(std::move(tuple));
            // Keeps only the farthest window's worth, since `MoveTo` loads records around the
            // target, not around the start.
            if (int(scan.tuples.size()) > keep)
                scan.tuples.pop_front();
            ++scan.passed;
        }
        // Stopping at exactly n after an earlier conjunct leaves the outer conjuncts unasked.
        // After conjunct 0 with no extra row, the end really was reached.
        if (scan.passed == n) {
            // The conjuncts not asked may hold more.
            if (k > 0)
                scan.reached = false;
            break;
        }
    }
    return scan;
}

// Each window load goes through here, so command text, binding and reload stay in this order.
void TVlTableCS::Refill(const QString& sql, const TVlValueArray& values)
{
    DataSet().SetCommandText(sql);
    Bind(DataSet().Params(), values, SupportNullsOn());
    ReloadRecords();
}

void TVlTableCS::LoadFirstWindow()
{
    const TVlTableSql sql = Sql();
    Refill(sql.Build(selectList_, sql.WindowSize(), sql.MasterCondition(MasterValues()), vokAscending),
        MasterValues());
    bofReached_ = true;
    eofReached_ = InternalRecordCount() < sql.WindowSize();
}

// Exactly the records of `keys` (ascending): by their key values with
// Optimize, else the range between the first and the last.
void TVlTableCS::LoadWindow(const std::deque<TVlValueArray>& keys)
{
    // An empty key list (no records found around the target) falls back to the first window.
    if (keys.empty()) {
        LoadFirstWindow();
        return;
    }
    const TVlTableSql sql = Sql();
    // With Optimize, the keys are listed one by one, and the statement's order comes from
    // `EnumerationOrder`.
    if (OptimizeOn()) {
        const TVlValueArrayArray tuples(keys.begin(), keys.end());
        Refill(sql.Build(selectList_, -1, sql.KeyEnumeration(tuples), vokNone, sql.EnumerationOrder()), Concat(keys));
    } else {
        // Without Optimize, every record between the first and last key, both included, is
        // fetched. This equals `keys` only when they are consecutive in sort order.
        Refill(sql.Build(selectList_, -1,
                   sql.RangeCondition(keys.front(), QStringLiteral(">="), keys.back(), QStringLiteral("<=")),
                   vokAscending),
            TVlTableSql::RangeValues(keys.front(), keys.back()));
    }
}

bool TVlTableCS::PositionOn(const TVlValueArray& v, int nearestIndex)
{
    std::vector<TVariant> values;
    const QStringList key = KeyFields();
    const QStringList sortKey = Sql().SortKey();
    const int masters = int(MasterFields().size());
    // The key fields are the master fields and the tail of the sort key.
    for (int i = 0; i < key.size(); ++i) {
        // Key fields are the masters followed by the tail of the sort key. With one master, sort
        // key [M, O, K1, K2] and key [M, K1, K2], i = 1 gives 4 - 3 + 1 = 2, so K1 comes from
        // v[2].
        const int at = i < masters ? i : int(sortKey.size() - key.size()) + i;
        values.push_back(at < int(v.size()) ? VlGetVariant(v[size_t(at)]) : TVariant::Null());
    }
    // `Locate` is tried only for a full sort-key tuple; a prefix cannot name one record.
    if (int(v.size()) == sortKey.size() && TClientDataSet::Locate(key.join(QLatin1Char(';')), values, {}))
        return true;
    // Clamped into the window, and to 0 when it is empty: max(0, -1) = 0.
    SetCursor(std::clamp(nearestIndex, 0, std::max(0, InternalRecordCount() - 1)));
    return false;
}

// Returns the distance actually moved for nonzero `distance`. For 0 it returns 0 when `v` was
// found exactly, else -1. `target` is used only when `distance` is 0.
int TVlTableCS::MoveTo(const TVlValueArray& v, int distance, int target)
{
    ComputeNullInfo(false);
    const int w = Sql().WindowSize();
    std::deque<TVlValueArray> keys;
    int result = 0;
    int position = 0;
    bool bof = false;
    bool eof = false;
    if (distance < 0) {
        // Strictly before `v`, so the current record is not counted as a step.
        TScan back = Scan(v, -distance, QStringLiteral("<"), false);
        bofReached_ = back.reached;
        eofReached_ = false;
        // The tuples are reversed into ascending order, so the farthest record, the target, lands
        // at index 0.
        keys.assign(back.tuples.rbegin(), back.tuples.rend());
        // A short backward scan leaves room, so the window is filled forward from `v` included.
        // With w 20 and 12 records before, 8 come from `v` onward.
        if (back.passed < w) {
            const TScan ahead = Scan(v, w - back.passed, QStringLiteral(">="), true);
            keys.insert(keys.end(), ahead.tuples.begin(), ahead.tuples.end());
            eofReached_ = ahead.reached;
        }
        // Running out early means the first record was reached. The result is then the negated
        // count passed, e.g. -12 for a distance of -30.
        bof = back.passed < -distance;
        result = bof ? -back.passed : distance;
        LoadWindow(keys);
        position = 0;
    } else if (distance > 0) {
        TScan ahead = Scan(v, distance, QStringLiteral(">"), true);
        eofReached_ = ahead.reached;
        bofReached_ = false;
        keys = ahead.tuples;
        if (ahead.passed < w) {
            const TScan back = Scan(v, w - ahead.passed, QStringLiteral("<="), false);
            keys.insert(keys.begin(), back.tuples.rbegin(), back.tuples.rend());
            bofReached_ = back.reached;
        }
        eof = ahead.passed < distance;
        result = eof ? ahead.passed : distance;
        LoadWindow(keys);
        // Forward moves end on the window's last record, which is the farthest reached.
        position = InternalRecordCount() - 1;
    } else {
        // A zero move positions on a record, so it needs the full sort-key tuple.
        if (int(v.size()) != Sql().SortKey().size())
            RaiseInternalError(
                Name() + QStringLiteral(".MoveTo espera %1 valor(es)").arg(Sql().SortKey().size()));
        // `target` is the wanted row within the window; -1 clamps to 0.
        const int t = std::clamp(target, 0, w - 1);
        TScan ahead = Scan(v, w - t, QStringLiteral(">="), true);
        // Ahead covers `v` and up to w - t records; back fills the rest. With w 20 and t 5, ahead
        // asks 15 and back asks 5.
        const TScan back = Scan(v, w - ahead.passed, QStringLiteral("<"), false);
        // If back hit the table's start and more exists ahead, ahead is asked again for the space
        // left. With 2 records before, ahead is asked for 18.
        if (back.passed + ahead.passed < w && !ahead.reached)
            ahead = Scan(v, w - back.passed, QStringLiteral(">="), true);
        bofReached_ = back.reached;
        eofReached_ = ahead.reached;
        keys.assign(back.tuples.rbegin(), back.tuples.rend());
        keys.insert(keys.end(), ahead.tuples.begin(), ahead.tuples.end());
        LoadWindow(keys);
        if (IsEmpty()) {
            bofReached_ = eofReached_ = true;
            SetBofEof(true, true);
            DataEvent(deDataSetChange);
            return -1;
        }
        // `back.passed` is where `v` sits in the window, so it is the fallback when `v` itself is
        // gone.
        result = PositionOn(v, back.passed) ? 0 : -1;
        SetBofEof(false, false);
        DataEvent(deDataSetChange);
        return result;
    }
    // The cursor is set directly, without the base class's scroll, so scroll events come only from
    // the callers.
    SetCursor(std::max(0, position));
    SetBofEof(bof || IsEmpty(), eof || IsEmpty());
    DataEvent(deDataSetChange);
    return result;
}

void TVlTableCS::First()
{
    CheckBrowseMode();
    // Only when the window lacks the first record does it reload; otherwise the base class moves
    // within the window.
    if (!bofReached_) {
        TControlsOff off(*this);
        LoadFirstWindow();
    }
    TVlTableCSBase::First();
}

void TVlTableCS::Last()
{
    CheckBrowseMode();
    if (!eofReached_) {
        ComputeNullInfo(false);
        const TVlTableSql sql = Sql();
        const int w = sql.WindowSize();
        std::deque<TVlValueArray> keys;
        {
            TReleaseQuery query(QueryCreate(
                QStringList { sql.Build(sql.KeyColumnList(), w, sql.MasterCondition(MasterValues()), vokDescending) },
                Connection()));
            Bind(query->Params(), MasterValues(), SupportNullsOn());
            query->Open();
            const int columns = int(sql.SortKey().size());
            for (; !query->Eof(); query->Next()) {
                TVlValueArray tuple;
                for (int i = 0; i < columns; ++i)
                    tuple.push_back(VlFieldValue(query->Fields(i)));
                // Fetched descending, pushed to the front, so `keys` ends ascending.
                keys.push_front(std::move(tuple));
            }
        }
        TControlsOff off(*this);
        // Fewer than w keys means the whole table fits in one window, so the first window (which
        // sets both flags) is loaded.
        if (int(keys.size()) < w) {
            LoadFirstWindow();
        } else {
            LoadWindow(keys);
            bofReached_ = false;
            eofReached_ = true;
        }
    }
    TVlTableCSBase::Last();
}

// Inside the window, or against an end the window already holds, the
// records are here; otherwise a new window around the target.
int TVlTableCS::MoveBy(int distance)
{
    CheckBrowseMode();
    const int target = Cursor() + distance;
    // Stays local when the target is in the window, or the move heads toward an end the window
    // already holds, where the base class stops at that end.
    if (distance == 0 || Cursor() < 0 || (target >= 0 && target < InternalRecordCount())
        || (distance > 0 && eofReached_) || (distance < 0 && bofReached_))
        return TVlTableCSBase::MoveBy(distance);
    DoBeforeScroll();
    int moved = 0;
    {
        TControlsOff off(*this);
        // Target -1 is ignored for nonzero distances.
        moved = MoveTo(CurrentTuple(), distance, -1);
    }
    DoAfterScroll();
    return moved;
}

void TVlTableCS::Refresh()
{
    CheckBrowseMode();
    DoBeforeRefresh();
    {
        TControlsOff off(*this);
        // A refresh re-reads null information, since rows may have changed on the server.
        ComputeNullInfo(true);
        if (IsEmpty())
            LoadFirstWindow();
        else
            MoveTo(CurrentTuple(), 0, ActiveRecord());
    }
    DoAfterRefresh();
}

void TVlTableCS::Append()
{
    // Moves to the last window first, so the new record follows the table's last records.
    Last();
    TVlTableCSBase::Append();
}

bool TVlTableCS::FindPrimaryKey(const TVlValueArray& keyValues)
{
    // The count must equal the key fields, since the values are bound one per key field.
    if (keyValues.size() != size_t(KeyFields().size()))
        RaiseVlException(Name() + QStringLiteral(".FindPrimaryKey espera %1 valor(es)").arg(KeyFields().size()));
    CheckBrowseMode();
    DoBeforeScroll();
    const TVlTableSql sql = Sql();
    TVlValueArray tuple;
    {
        TReleaseQuery query(QueryCreate(
            QStringList { sql.Build(sql.KeyColumnList(), -1, sql.PrimaryKeyCondition(keyValues), vokNone) },
            Connection()));
        Bind(query->Params(), keyValues, SupportNullsOn());
        query->Open();
        // No row means no record with that key under the statement's conditions.
        if (query->Eof())
            return false;
        for (int i = 0; i < query->FieldCount(); ++i)
            tuple.push_back(VlFieldValue(query->Fields(i)));
    }
    bool found = false;
    {
        TControlsOff off(*this);
        // The row fetched is a full sort-key tuple, as `MoveTo` needs for a zero move.
        found = MoveTo(tuple, 0, -1) >= 0;
    }
    DoAfterScroll();
    return found;
}

bool TVlTableCS::LocateKeyValues(const TVlValueArray& values, bool emptyMeansNull)
{
    CheckBrowseMode();
    ComputeNullInfo(false);
    const TVlTableSql sql = Sql();
    TVlValueArray tuple;
    {
        TReleaseQuery query(QueryCreate(QStringList { sql.Build(sql.KeyColumnList(), 1,
                                            sql.GetWhere(values, QStringLiteral(">="), emptyMeansNull).Full(),
                                            vokAscending) },
            Connection()));
        Bind(query->Params(), values, SupportNullsOn());
        query->Open();
        // Only the first row's columns are read, and none when the query is empty.
        for (int i = 0; !query->Eof() && i < query->FieldCount(); ++i)
            tuple.push_back(VlFieldValue(query->Fields(i)));
    }
    if (tuple.empty()) {
        // Nothing at or after the values: an empty or single-null search goes to the start, any
        // other to the end.
        if (values.empty() || (values.size() == 1 && values[0].IsNull))
            First();
        else
            Last();
        return false;
    }
    TControlsOff off(*this);
    return MoveTo(tuple, 0, -1) >= 0;
}

void TVlTableCS::FindNearest(const std::vector<TVariant>& values)
{
    CheckBrowseMode();
    const QStringList key = Sql().SortKey();
    // Values are a prefix of the sort key; more values than sort fields cannot be placed.
    if (values.size() > size_t(key.size()))
        RaiseInternalError(QStringLiteral("TVlTableCS.TranslateFieldValues"));
    TVlValueArray converted;
    for (size_t i = 0; i < values.size(); ++i)
        converted.push_back(ValueForField(FieldByName(key[qsizetype(i)]), values[i]));
    DoBeforeScroll();
    {
        TControlsOff off(*this);
        LocateKeyValues(converted, false);
    }
    DoAfterScroll();
}

void TVlTableCS::SetBufferCount(int count)
{
    const int before = Sql().WindowSize();
    TVlTableCSBase::SetBufferCount(count);
    // Only a larger window needs more records; shrinking or a reopen in progress leaves the window
    // as it is.
    if (!Active() || reopening_ || IsEmpty() || Sql().WindowSize() <= before)
        return;
    // Refilling now would lose pending edits, so it waits until the next post or cancel.
    if (State() == dsBrowse && ChangeCount() == 0) {
        TControlsOff off(*this);
        MoveTo(CurrentTuple(), 0, ActiveRecord());
    } else {
        refetchPending_ = true;
    }
}

void TVlTableCS::RunPendingRefetch()
{
    // Runs only once browsing resumes, with no pending changes and records to center on.
    if (!refetchPending_ || ChangeCount() > 0 || State() != dsBrowse || IsEmpty())
        return;
    refetchPending_ = false;
    TControlsOff off(*this);
    MoveTo(CurrentTuple(), 0, -1);
}

void TVlTableCS::DoAfterPost()
{
    // Written first (the simple dataset applies on post); the window no
    // longer tells where the table ends.
    TVlTableCSBase::DoAfterPost();
    // Once a record is posted, neither end can be assumed to be in the window any more.
    if (!IsEmpty())
        bofReached_ = eofReached_ = false;
    NoteNullsAfterPost();
    RunPendingRefetch();
}

void TVlTableCS::DoAfterCancel()
{
    TVlTableCSBase::DoAfterCancel();
    // After a cancel only the end flag is cleared, and only while records remain.
    if (!IsEmpty())
        eofReached_ = false;
    RunPendingRefetch();
}

void TVlTableCS::BeforeDeleteHook()
{
    // Saved before the delete, since the record is gone afterwards. The window is rebuilt around
    // where it stood.
    savedKeys_ = CurrentTuple();
    savedIndex_ = ActiveRecord();
}

void TVlTableCS::AfterDeleteHook()
{
    if (savedKeys_.empty())
        return;
    const TVlValueArray keys = std::move(savedKeys_);
    // A moved-from vector's contents are unspecified, so it is cleared explicitly, and a hook with
    // nothing saved does nothing.
    savedKeys_.clear();
    TControlsOff off(*this);
    MoveTo(keys, 0, savedIndex_);
}

void TVlTableCS::Reopen()
{
    // Marks the reload so that `SetBufferCount` does not refetch during it.
    reopening_ = true;
    // The guard resets the flag when the scope ends, even when `LoadFirstWindow` throws.
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done { reopening_ };
    TControlsOff off(*this);
    LoadFirstWindow();
}

void TVlTableCS::FilterChanged()
{
    // Forces `First` to reload, since the filter changes which records the window holds.
    bofReached_ = false;
    First();
}

void TVlTableCS::OrderChanged()
{
    TControlsOff off(*this);
    TVlValueArray keys;
    // The primary key is kept before the reopen, so the same record is found again under the new
    // order.
    if (!IsEmpty())
        for (const QString& name : KeyFields())
            keys.push_back(VlFieldValue(FieldByName(name)));
    Reopen();
    if (!keys.empty())
        FindPrimaryKey(keys);
}
