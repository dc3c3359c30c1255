#include "data/cs/VlTableCS.h"

#include "data/cs/VlConnectionCS.h"
#include "framework/core/DateFormat.h"
#include "framework/core/DateUtils.h"
#include "framework/core/Exceptions.h"

#include <algorithm>

namespace {

// Binds the values by position; a number the statement does not use (a
// value written as a null test, an order field left out of a key list) is
// passed over.
void Bind(TParams& params, const TVlValueArray& values, bool skipNulls)
{
    for (size_t i = 0; i < values.size(); ++i) {
        if (skipNulls && values[i].IsNull)
            continue;
        if (TParam* param = params.FindParam(QStringLiteral("par%1").arg(i)))
            VlAssignParam(*param, values[i]);
    }
}

TVlValueArray Concat(const std::deque<TVlValueArray>& tuples)
{
    TVlValueArray values;
    for (const TVlValueArray& tuple : tuples)
        values.insert(values.end(), tuple.begin(), tuple.end());
    return values;
}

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
    value.Kind = VlFieldValue(field).Kind;
    if (v.IsEmpty()) {
        value.IsNull = true;
        return value;
    }
    switch (value.Kind) {
    case vkInteger: value.AsInteger = std::int32_t(v.ToInt()); break;
    case vkFloat:
    case vkDateTime: value.AsFloat = v.ToDouble(); break;
    case vkBoolean: value.AsBoolean = v.ToBool(); break;
    case vkString:
    case vkObject:
        value.Kind = vkString;
        value.AsString = v.ToString();
        break;
    }
    return value;
}

bool IsDateField(const TField& field)
{
    return field.DataType() == ftDate;
}

bool IsDateTimeField(const TField& field)
{
    return field.DataType() == ftDateTime || field.DataType() == ftTimeStamp;
}

// A text given for a date or date-time field is a date as users type it.
TVariant DateFromText(const TField& field, const TVariant& v)
{
    if (v.Kind() != TVarKind::String || (!IsDateField(field) && !IsDateTimeField(field)))
        return v;
    const QString text = v.ToString().trimmed();
    if (text.isEmpty())
        return TVariant::Null();
    return TVariant(TDateNumber { IsDateField(field) ? TextToDate(text) : TextToDateTime(text) });
}

// A key bookmark: the tag, then per value a kind letter and its text;
// texts carry their length, so any character may be in them.
const QByteArray kKeyTag = QByteArrayLiteral("KEY:");

TBookmark EncodeKey(const TVlValueArray& values)
{
    QByteArray out = kKeyTag;
    for (const TVlValue& v : values) {
        if (v.IsNull) {
            out += 'N';
            continue;
        }
        switch (v.Kind) {
        case vkInteger: out += 'I' + QByteArray::number(v.AsInteger) + ';'; break;
        case vkFloat: out += 'F' + QByteArray::number(v.AsFloat, 'g', 17) + ';'; break;
        case vkDateTime: out += 'D' + QByteArray::number(v.AsFloat, 'g', 17) + ';'; break;
        case vkBoolean: out += v.AsBoolean ? "B1" : "B0"; break;
        case vkString:
        case vkObject: {
            const QByteArray text = v.AsString.toUtf8();
            out += 'S' + QByteArray::number(text.size()) + ':' + text;
            break;
        }
        }
    }
    return out;
}

bool DecodeKey(const TBookmark& bookmark, TVlValueArray& values)
{
    if (!bookmark.startsWith(kKeyTag))
        return false;
    values.clear();
    qsizetype at = kKeyTag.size();
    const auto number = [&](QByteArray& text) {
        const qsizetype end = bookmark.indexOf(';', at);
        if (end < 0)
            return false;
        text = bookmark.mid(at, end - at);
        at = end + 1;
        return true;
    };
    while (at < bookmark.size()) {
        TVlValue v;
        const char kind = bookmark[at++];
        QByteArray text;
        bool ok = true;
        switch (kind) {
        case 'N': v.IsNull = true; break;
        case 'I':
            v.Kind = vkInteger;
            ok = number(text);
            v.AsInteger = ok ? text.toInt(&ok) : 0;
            break;
        case 'F':
        case 'D':
            v.Kind = kind == 'F' ? vkFloat : vkDateTime;
            ok = number(text);
            v.AsFloat = ok ? text.toDouble(&ok) : 0;
            break;
        case 'B':
            v.Kind = vkBoolean;
            ok = at < bookmark.size() && (bookmark[at] == '0' || bookmark[at] == '1');
            v.AsBoolean = ok && bookmark[at] == '1';
            ++at;
            break;
        case 'S': {
            v.Kind = vkString;
            const qsizetype colon = bookmark.indexOf(':', at);
            const qsizetype length = colon < 0 ? -1 : bookmark.mid(at, colon - at).toLongLong(&ok);
            ok = ok && colon >= 0 && length >= 0 && length <= bookmark.size() - colon - 1;
            if (ok) {
                v.AsString = QString::fromUtf8(bookmark.mid(colon + 1, length));
                at = colon + 1 + length;
            }
            break;
        }
        default: ok = false;
        }
        if (!ok)
            return false;
        values.push_back(std::move(v));
    }
    return true;
}

} // namespace

// The records a scan passed, nearest first, the farthest window's worth
// kept; `reached` when the table part ran out before `n`.
struct TVlTableCS::TScan {
    std::deque<TVlValueArray> tuples;
    int passed = 0;
    bool reached = false;
};

// The first window, the key list and the ranges alternate: each stays
// prepared.
constexpr int kKeptWindowStatements = 8;

TVlTableCS::TVlTableCS()
{
    DataSet().SetKeptStatements(kKeptWindowStatements);
}

TVlTableCS::~TVlTableCS() = default;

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
    return names.isEmpty() ? QStringLiteral("*") : names.join(QLatin1Char(','));
}

void TVlTableCS::InternalOpen()
{
    if (KeyFields().isEmpty())
        RaiseVlException(Name() + QStringLiteral(": falta por especificar KeyFieldNames"));
    selectList_ = ComputeSelectList();
    ComputeNullInfo(false);
    const TVlTableSql sql = Sql();
    DataSet().SetCommandText(
        sql.Build(selectList_, sql.WindowSize(), sql.MasterCondition(MasterValues()), vokAscending));
    Bind(DataSet().Params(), MasterValues(), SupportNullsOn());
    TVlTableCSBase::InternalOpen();
}

// The rows arrive once the fields exist, after the internal open.
void TVlTableCS::DoAfterOpen()
{
    bofReached_ = true;
    eofReached_ = InternalRecordCount() < Sql().WindowSize();
    windowInOrder_ = true;
    selectList_ = ComputeSelectList();
    TVlTableCSBase::DoAfterOpen();
}

void TVlTableCS::InternalClose()
{
    TVlTableCSBase::InternalClose();
    DataSet().DestroyFields();
    bofReached_ = eofReached_ = true;
    refetchPending_ = false;
}

void TVlTableCS::PrepareInternalFields()
{
    for (const QString& name : KeyFields())
        if (TField* f = FindField(name))
            f->SetProviderFlags(f->ProviderFlags() | pfInKey);
    TVlInternalSQLDataSet& inner = DataSet();
    if (inner.FieldCount() == 0)
        for (const TFieldDef& def : Resolver().Columns())
            inner.AddField(def.Name, def.DataType, def.Size);
    VlPropagateKeyFlags(*this);
}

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
    if (!SupportNullsOn())
        return;
    QHash<QString, bool>& info = NullInfo();
    if (!notNullRead_ && VlDatabaseKind(Connection()) == dbkInterBase) {
        TReleaseQuery query(QueryCreate(
            QStringList { QStringLiteral(
                "select trim(rf.RDB$FIELD_NAME) from RDB$RELATION_FIELDS rf join RDB$FIELDS f "
                "on f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE where rf.RDB$RELATION_NAME = :par0 "
                "and (rf.RDB$NULL_FLAG = 1 or f.RDB$NULL_FLAG = 1)") },
            Connection()));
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
        if (notNullColumns_.contains(name)) {
            info.insert(name, false);
            continue;
        }
        if (!recheck && Active() && !IsEmpty() && FieldByName(name).IsNull())
            info.insert(name, true);
        if ((recheck || !info.contains(name)) && !unknown.contains(name))
            unknown << name;
    }
    if (unknown.isEmpty())
        return;
    TReleaseQuery query(QueryCreate(QStringList { sql.NullInfoStatement(unknown) }, Connection(), false));
    query->Open();
    for (; !query->Eof(); query->Next()) {
        const int i = int(query->Fields(0).AsInteger());
        if (i >= 0 && i < unknown.size())
            info.insert(unknown[i], query->Fields(1).AsInteger() != 0);
    }
}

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
    if (n <= 0)
        return scan;
    const TVlTableSql sql = Sql();
    const int keep = sql.WindowSize();
    const int masters = int(MasterFields().size());
    const int columns = int(sql.SortKey().size());
    const TVlSeekCondition where = sql.GetWhere(v, op);
    scan.reached = true;
    for (qsizetype k = where.Conjuncts.size() - 1; k >= 0; --k) {
        const QString condition = where.Master.isEmpty()
            ? where.Conjuncts[k]
            : where.Master + QStringLiteral(" and (") + where.Conjuncts[k] + QLatin1Char(')');
        TReleaseQuery query(QueryCreate(QStringList { sql.Build(sql.KeyColumnList(), n - scan.passed + 1, condition,
                                            forward ? vokAscending : vokDescending) },
            Connection()));
        Bind(query->Params(), TVlValueArray(v.begin(), v.begin() + masters + k + 1), SupportNullsOn());
        query->Open();
        for (; !query->Eof(); query->Next()) {
            if (scan.passed == n) {
                scan.reached = false;
                break;
            }
            TVlValueArray tuple;
            for (int i = 0; i < columns; ++i)
                tuple.push_back(VlFieldValue(query->Fields(i)));
            scan.tuples.push_back(std::move(tuple));
            if (int(scan.tuples.size()) > keep)
                scan.tuples.pop_front();
            ++scan.passed;
        }
        if (scan.passed == n) {
            // The conjuncts not asked may hold more.
            if (k > 0)
                scan.reached = false;
            break;
        }
    }
    return scan;
}

TVlTableCS::TScan TVlTableCS::ScanWindow(const TVlValueArray& v, int n, bool forward)
{
    const int count = InternalRecordCount();
    const int here = Cursor();
    const int available = forward ? count - here : here + 1;
    const bool toTheEnd = forward ? eofReached_ : bofReached_;
    if (n <= 0 || !windowInOrder_ || here < 0 || here >= count || (available < n && !toTheEnd))
        return Scan(v, n, forward ? QStringLiteral(">=") : QStringLiteral("<="), forward);
    const QStringList key = Sql().SortKey();
    std::vector<const TField*> fields;
    for (const QString& name : key)
        fields.push_back(&FieldByName(name));
    TScan scan;
    TRecordBuffer buffer;
    buffer.Values.assign(size_t(FieldCount()), TVariant::Null());
    for (int at = here; scan.passed < n && at >= 0 && at < count; at += forward ? 1 : -1) {
        InternalReadRecord(at, buffer);
        TVlValueArray tuple;
        for (const TField* f : fields)
            tuple.push_back(ValueForField(*f, buffer.Values[size_t(f->Index())]));
        scan.tuples.push_back(std::move(tuple));
        ++scan.passed;
    }
    scan.reached = scan.passed < n;
    return scan;
}

void TVlTableCS::Refill(const QString& sql, const TVlValueArray& values)
{
    DataSet().SetCommandText(sql);
    Bind(DataSet().Params(), values, SupportNullsOn());
    // Computed when positioned, not once more for the refill.
    ++calcSuppress_;
    struct TDone {
        int& count;
        ~TDone() { --count; }
    } done { calcSuppress_ };
    ReloadRecords();
    windowInOrder_ = true;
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
    if (keys.empty()) {
        LoadFirstWindow();
        return;
    }
    const TVlTableSql sql = Sql();
    if (OptimizeOn()) {
        const TVlValueArrayArray tuples(keys.begin(), keys.end());
        Refill(sql.Build(selectList_, -1, sql.KeyEnumeration(tuples), vokNone, sql.EnumerationOrder()), Concat(keys));
    } else {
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
        const int at = i < masters ? i : int(sortKey.size() - key.size()) + i;
        values.push_back(at < int(v.size()) ? VlGetVariant(v[size_t(at)]) : TVariant::Null());
    }
    // Placed without scroll events: the caller fires them once.
    const int at = int(v.size()) == sortKey.size() ? FindPosition(key.join(QLatin1Char(';')), values, {}) : -1;
    if (at >= 0) {
        SetCursor(at);
        return true;
    }
    SetCursor(std::clamp(nearestIndex, 0, std::max(0, InternalRecordCount() - 1)));
    return false;
}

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
        TScan back = Scan(v, -distance, QStringLiteral("<"), false);
        bofReached_ = back.reached;
        eofReached_ = false;
        keys.assign(back.tuples.rbegin(), back.tuples.rend());
        if (back.passed < w) {
            // The records from here on are the window's own.
            const TScan ahead = ScanWindow(v, w - back.passed, true);
            keys.insert(keys.end(), ahead.tuples.begin(), ahead.tuples.end());
            eofReached_ = ahead.reached;
        }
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
            const TScan back = ScanWindow(v, w - ahead.passed, false);
            keys.insert(keys.begin(), back.tuples.rbegin(), back.tuples.rend());
            bofReached_ = back.reached;
        }
        eof = ahead.passed < distance;
        result = eof ? ahead.passed : distance;
        LoadWindow(keys);
        position = InternalRecordCount() - 1;
    } else {
        if (int(v.size()) != Sql().SortKey().size())
            RaiseInternalError(
                Name() + QStringLiteral(".MoveTo espera %1 valor(es)").arg(Sql().SortKey().size()));
        const int t = std::clamp(target, 0, w - 1);
        TScan ahead = Scan(v, w - t, QStringLiteral(">="), true);
        const TScan back = Scan(v, w - ahead.passed, QStringLiteral("<"), false);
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
        result = PositionOn(v, back.passed) ? 0 : -1;
        SetBofEof(false, false);
        DataEvent(deDataSetChange);
        return result;
    }
    SetCursor(std::max(0, position));
    SetBofEof(bof || IsEmpty(), eof || IsEmpty());
    DataEvent(deDataSetChange);
    return result;
}

void TVlTableCS::First()
{
    CheckBrowseMode();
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
                keys.push_front(std::move(tuple));
            }
        }
        TControlsOff off(*this);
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
    if (distance == 0 || Cursor() < 0 || (target >= 0 && target < InternalRecordCount())
        || (distance > 0 && eofReached_) || (distance < 0 && bofReached_))
        return TVlTableCSBase::MoveBy(distance);
    DoBeforeScroll();
    int moved = 0;
    {
        TControlsOff off(*this);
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
    Last();
    TVlTableCSBase::Append();
}

TVlValueArray TVlTableCS::KeyRow(const TVlValueArray& keyValues)
{
    const TVlTableSql sql = Sql();
    TVlValueArray tuple;
    TReleaseQuery query(QueryCreate(
        QStringList { sql.Build(sql.KeyColumnList(), -1, sql.PrimaryKeyCondition(keyValues), vokNone) },
        Connection()));
    Bind(query->Params(), keyValues, SupportNullsOn());
    query->Open();
    for (int i = 0; !query->Eof() && i < query->FieldCount(); ++i)
        tuple.push_back(VlFieldValue(query->Fields(i)));
    return tuple;
}

bool TVlTableCS::FindPrimaryKey(const TVlValueArray& keyValues)
{
    if (keyValues.size() != size_t(KeyFields().size()))
        RaiseVlException(Name() + QStringLiteral(".FindPrimaryKey espera %1 valor(es)").arg(KeyFields().size()));
    CheckBrowseMode();
    const TVlValueArray tuple = KeyRow(keyValues);
    return !tuple.empty() && ScrollTo(tuple);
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
        for (int i = 0; !query->Eof() && i < query->FieldCount(); ++i)
            tuple.push_back(VlFieldValue(query->Fields(i)));
    }
    if (tuple.empty()) {
        if (values.empty() || (values.size() == 1 && values[0].IsNull))
            First();
        else
            Last();
        return false;
    }
    TControlsOff off(*this);
    return MoveTo(tuple, 0, -1) >= 0;
}

// The values as the sort fields from position `from` on hold them.
TVlValueArray TVlTableCS::ConvertSortValues(const std::vector<TVariant>& values, int from) const
{
    const QStringList key = Sql().SortKey();
    if (values.size() > size_t(key.size() - from))
        RaiseInternalError(QStringLiteral("TVlTableCS.TranslateFieldValues"));
    TVlValueArray converted;
    for (size_t i = 0; i < values.size(); ++i) {
        const TField& field = FieldByName(key[qsizetype(i) + from]);
        converted.push_back(ValueForField(field, field.Normalized(DateFromText(field, values[i]))));
    }
    return converted;
}

TVariant TVlTableCS::KeyEntry(TField& field, const std::function<void(TField&)>& write)
{
    TRecordBuffer scratch;
    scratch.Values.assign(size_t(FieldCount()), TVariant());
    EnterKeyState(&scratch);
    try {
        write(field);
        const TVariant value = field.Value();
        LeaveKeyState();
        return value;
    } catch (...) {
        LeaveKeyState();
        throw;
    }
}

QString TVlTableCS::FieldTextForKey(const QString& fieldName, const QString& text)
{
    TField& field = FieldByName(fieldName);
    if (!field.OnSetText())
        return text;
    const TVariant value = KeyEntry(field, [&text](TField& f) { f.SetText(text); });
    return value.IsEmpty() ? QString() : value.ToString();
}

bool TVlTableCS::LocateText(const QString& text, const QString& separator, bool useTextConversion,
    bool emptyMeansNull, bool withoutMaster)
{
    CheckBrowseMode();
    const QStringList key = Sql().SortKey(!withoutMaster);
    QStringList parts;
    QString rest = text;
    while (!separator.isEmpty() && parts.size() < key.size() - 1) {
        const qsizetype at = rest.indexOf(separator);
        if (at < 0)
            break;
        parts << rest.left(at);
        rest = rest.mid(at + separator.size());
    }
    parts << rest;
    if (emptyMeansNull) {
        ComputeNullInfo(false);
        const TVlTableSql sql = Sql();
        bool any = false;
        for (qsizetype i = 0; i < parts.size(); ++i)
            any = any || (parts[i].isEmpty() && sql.MayHaveNulls(key[i]));
        emptyMeansNull = any;
    }
    TVlValueArray values;
    if (withoutMaster) {
        values = MasterValues();
        values.resize(MasterFields().size());
    }
    for (qsizetype i = 0; i < parts.size(); ++i) {
        TField& field = FieldByName(key[i]);
        QString part = parts[i];
        if (useTextConversion && !part.trimmed().isEmpty() && IsDateField(field))
            part = FormatDateTime(QStringLiteral("dd/mm/yyyy"), TextToDate(part));
        else if (useTextConversion && !part.trimmed().isEmpty() && IsDateTimeField(field))
            part = FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), TextToDateTime(part));
        const TVariant value = KeyEntry(field, [&](TField& f) {
            if (useTextConversion)
                f.SetText(part);
            else
                f.SetAsString(part);
        });
        values.push_back(ValueForField(field, value));
    }
    DoBeforeScroll();
    bool found = false;
    {
        TControlsOff off(*this);
        found = LocateKeyValues(values, emptyMeansNull);
    }
    DoAfterScroll();
    return found;
}

void TVlTableCS::CalculateFields(TRecordBuffer& buffer)
{
    if (calcSuppress_ <= 0)
        TVlTableCSBase::CalculateFields(buffer);
}

void TVlTableCS::FindNearest(const std::vector<TVariant>& values)
{
    CheckBrowseMode();
    const TVlValueArray converted = ConvertSortValues(values, 0);
    DoBeforeScroll();
    {
        TControlsOff off(*this);
        LocateKeyValues(converted, false);
    }
    DoAfterScroll();
}

bool TVlTableCS::GotoSortKey(const std::vector<TVariant>& values)
{
    CheckBrowseMode();
    const int masters = int(MasterFields().size());
    const TVlValueArray converted = ConvertSortValues(values, masters);
    TVlValueArray full = MasterValues();
    full.resize(size_t(masters));
    full.insert(full.end(), converted.begin(), converted.end());
    DoBeforeScroll();
    {
        TControlsOff off(*this);
        LocateKeyValues(full, false);
    }
    DoAfterScroll();
    if (IsEmpty())
        return false;
    const QStringList key = Sql().SortKey();
    for (size_t i = 0; i < converted.size(); ++i) {
        const TVariant here = FieldByName(key[masters + qsizetype(i)]).Value();
        const TVariant wanted = VlGetVariant(converted[i]);
        if (here.IsEmpty() != wanted.IsEmpty() || (!here.IsEmpty() && CompareVariants(here, wanted) != 0))
            return false;
    }
    return true;
}

bool TVlTableCS::ScrollTo(const TVlValueArray& tuple)
{
    DoBeforeScroll();
    bool found = false;
    {
        TControlsOff off(*this);
        found = MoveTo(tuple, 0, -1) >= 0;
    }
    DoAfterScroll();
    return found;
}

bool TVlTableCS::Locate(const QString& keyFields, const std::vector<TVariant>& values, TLocateOptions options)
{
    CheckBrowseMode();
    QStringList names;
    for (const QString& name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        names << name.trimmed().toUpper();
    if (names.size() != qsizetype(values.size()))
        DatabaseError(QStringLiteral("%1: número de valores distinto del de campos en la búsqueda").arg(Name()));
    const bool caseInsensitive = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    TVlValueArray bound = MasterValues();
    const int base = int(bound.size());
    TVlValueArray sought;
    for (qsizetype i = 0; i < names.size(); ++i) {
        TVlValue value = ValueForField(FieldByName(names[i]), values[size_t(i)]);
        if (!value.IsNull && value.Kind == vkString)
            value.AsString = TVlTableSql::LocateText(value.AsString, caseInsensitive, partial);
        sought.push_back(value);
    }
    bound.insert(bound.end(), sought.begin(), sought.end());
    const TVlTableSql sql = Sql();
    QString condition = sql.LocateCondition(names, sought, caseInsensitive, partial, base);
    const QString master = sql.MasterCondition(MasterValues());
    if (!master.isEmpty())
        condition = master + QStringLiteral(" and (") + condition + QLatin1Char(')');
    TVlValueArray tuple;
    {
        TReleaseQuery query(QueryCreate(
            QStringList { sql.Build(sql.KeyColumnList(), 1, condition, vokAscending) }, Connection()));
        Bind(query->Params(), bound, false);
        query->Open();
        for (int i = 0; !query->Eof() && i < query->FieldCount(); ++i)
            tuple.push_back(VlFieldValue(query->Fields(i)));
    }
    return !tuple.empty() && ScrollTo(tuple);
}

TBookmark TVlTableCS::BookmarkOf(const TRecordBuffer& record) const
{
    TVlValueArray keys;
    for (const QString& name : KeyFields()) {
        const TField& field = FieldByName(name);
        const size_t at = size_t(field.Index());
        keys.push_back(ValueForField(field, at < record.Values.size() ? record.Values[at] : TVariant::Null()));
    }
    return EncodeKey(keys);
}

bool TVlTableCS::BookmarkKeys(const TBookmark& bookmark, TVlValueArray& keys) const
{
    return DecodeKey(bookmark, keys) && keys.size() == size_t(KeyFields().size());
}

void TVlTableCS::GotoBookmark(const TBookmark& bookmark)
{
    TVlValueArray keys;
    if (!BookmarkKeys(bookmark, keys) || !FindPrimaryKey(keys))
        DatabaseError(QStringLiteral("%1: registro no encontrado").arg(Name()));
}

bool TVlTableCS::BookmarkValid(const TBookmark& bookmark)
{
    TVlValueArray keys;
    return Active() && BookmarkKeys(bookmark, keys) && !KeyRow(keys).empty();
}

void TVlTableCS::SetBufferCount(int count)
{
    const int before = Sql().WindowSize();
    TVlTableCSBase::SetBufferCount(count);
    if (!Active() || reopening_ || IsEmpty() || Sql().WindowSize() <= before)
        return;
    if (State() == dsBrowse && ChangeCount() == 0) {
        TControlsOff off(*this);
        MoveTo(CurrentTuple(), 0, ActiveRecord());
    } else {
        refetchPending_ = true;
    }
}

void TVlTableCS::RunPendingRefetch()
{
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
    windowInOrder_ = false;
    if (!IsEmpty())
        bofReached_ = eofReached_ = false;
    NoteNullsAfterPost();
    RunPendingRefetch();
}

void TVlTableCS::DoAfterCancel()
{
    TVlTableCSBase::DoAfterCancel();
    if (!IsEmpty())
        eofReached_ = false;
    RunPendingRefetch();
}

void TVlTableCS::BeforeDeleteHook()
{
    savedKeys_ = CurrentTuple();
    savedIndex_ = ActiveRecord();
}

void TVlTableCS::AfterDeleteHook()
{
    if (savedKeys_.empty())
        return;
    const TVlValueArray keys = std::move(savedKeys_);
    savedKeys_.clear();
    TControlsOff off(*this);
    MoveTo(keys, 0, savedIndex_);
}

void TVlTableCS::Reopen()
{
    reopening_ = true;
    struct TDone {
        bool& flag;
        ~TDone() { flag = false; }
    } done { reopening_ };
    TControlsOff off(*this);
    LoadFirstWindow();
}

void TVlTableCS::FilterChanged()
{
    bofReached_ = false;
    First();
}

void TVlTableCS::OrderChanged()
{
    TControlsOff off(*this);
    TVlValueArray keys;
    if (!IsEmpty())
        for (const QString& name : KeyFields())
            keys.push_back(VlFieldValue(FieldByName(name)));
    Reopen();
    if (!keys.empty())
        FindPrimaryKey(keys);
}
