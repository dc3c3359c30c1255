/*
 * An in-memory dataset. Its rows come from a provider, in packets or all at once, or CreateDataSet
 * builds it empty, and the rows live in a column store. The cursor walks one of three sorted lists
 * of record numbers: arrival order, index order, or a filtered view. TEngine holds the store, each
 * record's status and sequence key, these orders, and a change log with copies of the values
 * before each modify. Posting, deleting and undoing keep every order sorted, so a bookmark finds
 * its position by binary search. Delta turns the log into change records, and ApplyUpdates sends
 * them to the provider and then merges or reverts each record.
 */
#include "data/dataset/ClientDataSet.h"

#include "data/dataset/DatabaseError.h"
#include "data/dataset/FilterExpression.h"
#include "data/dataset/RecordStore.h"

#include <QDebug>
#include <QHash>

#include <algorithm>
#include <cstring>

namespace {

// Indexes into TEngine::keys: one buffer for key lookups, and one each for the start and the end
// of a range.
enum TKeyIndex { kiLookup, kiRangeStart, kiRangeEnd };

// A bookmark holds the raw bytes of the record number, sizeof(int) long. BookmarkRecord reads the
// number back out.
TBookmark RecordBookmark(int record)
{
    return TBookmark(reinterpret_cast<const char*>(&record), sizeof record);
}

// Returns -1 for any bookmark whose size is not exactly sizeof(int), such as an empty one. Callers
// read a negative result as "no stored record".
int BookmarkRecord(const TBookmark& bookmark)
{
    int record = -1;
    if (bookmark.size() == sizeof record)
        std::memcpy(&record, bookmark.constData(), sizeof record);
    return record;
}

} // namespace

// Records are numbered by arrival in `store`; the orders below hold record
// numbers. `arrival` is every live record in the order inserts placed them,
// `order` the same records by the index (ties by number), `view` the
// records of the current order that pass the range and the filter. The
// cursor position indexes Visible().
//
// Each record has a sequence key, and `arrival` is sorted by (key, number):
// an insert takes a key between its neighbours', so a deleted record keeps
// its place for an undo however the changes around it were undone.
struct TClientDataSet::TEngine {
    // One logged change. For inserts and deletes, saved is -1.
    struct TChange {
        int record;
        TUpdateStatus kind;
        int saved;                   // the values before a modify, in `saved`
        // The record's status before this change. Revert puts it back when it undoes a modify or a
        // delete.
        TUpdateStatus previousStatus;
    };
    // The spacing between neighbouring sequence keys. Repeated inserts at one spot halve the gap
    // each time, so about twenty inserts there use it up before Renumber runs.
    static constexpr std::int64_t kSeqGap = std::int64_t(1) << 20;

    // Current values of every record ever stored, deleted ones included. A record's number is its
    // row here.
    TRecordStore store;
    // Copies of values taken before each logged modify, at the rows named by TChange::saved. The
    // copies stay until a caller clears them once the log is empty.
    TRecordStore saved;
    // status and seq are indexed by record number and grow with each store.Append, so both always
    // match the store's row count.
    std::vector<TUpdateStatus> status;
    std::vector<std::int64_t> seq;
    std::vector<int> arrival, order, view;
    // indexed is set when indexColumns is not empty. viewActive means that `view` is the order the
    // cursor walks.
    bool indexed = false, viewActive = false, rangeActive = false;
    // Master/detail: the master's values, or no record at all.
    bool masterActive = false, masterEmpty = false;
    // Compared against the leading index columns of each record. UpdateMasterValues rejects more
    // values than there are index columns.
    std::vector<TVariant> masterValues;
    std::vector<int> indexColumns;
    std::vector<TField*> indexFields; // the fields of indexColumns
    std::vector<int> fieldColumn; // per field index; -1 for calculated fields
    std::vector<TChange> log;
    // Key buffers, indexed by TKeyIndex. Each holds one value per field while a key is being
    // entered.
    TRecordBuffer keys[3];
    // Leading index values that ApplyRange took from the range key buffers. A shorter key bounds
    // only the columns it has.
    std::vector<TVariant> rangeStart, rangeEnd;
    std::unique_ptr<TFilterExpression> filter;
    // providerOpen means rows were opened at the provider and must be closed again when the
    // dataset closes. moreRows means further FetchRows calls may still return rows.
    bool providerOpen = false, moreRows = false;

    // The view when one is active; otherwise the index order; otherwise arrival.
    const std::vector<int>& Visible() const { return viewActive ? view : (indexed ? order : arrival); }

    // The order that arrival is kept in: by sequence key, with ties broken by record number.
    bool ArrivalBefore(int a, int b) const { return seq[size_t(a)] < seq[size_t(b)] || (seq[size_t(a)] == seq[size_t(b)] && a < b); }

    // lower_bound needs the list sorted by ArrivalBefore. This holds for arrival and for an
    // unindexed view, which is built as a subsequence of arrival.
    std::vector<int>::iterator ArrivalPlace(std::vector<int>& records, int record)
    {
        return std::lower_bound(records.begin(), records.end(), record, [this](int a, int b) { return ArrivalBefore(a, b); });
    }

    void InsertArrival(std::vector<int>& records, int record) { records.insert(ArrivalPlace(records, record), record); }

    // Erases only when the search lands on the record itself, so a record that is not in the list
    // is left alone.
    void EraseArrival(std::vector<int>& records, int record)
    {
        const auto it = ArrivalPlace(records, record);
        if (it != records.end() && *it == record)
            records.erase(it);
    }

    // A new record's key before arrival[index] (at the end for size()).
    std::int64_t SeqAt(size_t index)
    {
        // No live record to sit beside, so the key is 0. A tie with a deleted record's key is
        // settled by record number.
        if (arrival.empty())
            return 0;
        if (index >= arrival.size())
            return seq[size_t(arrival.back())] + kSeqGap;
        const std::int64_t next = seq[size_t(arrival[index])];
        // Before the first record, a neighbour two gaps below is assumed. With a first key of 0,
        // the new key becomes -1048576. Between keys 0 and 1048576, the new key is 524288.
        const std::int64_t previous = index > 0 ? seq[size_t(arrival[index - 1])] : next - 2 * kSeqGap;
        // Keys 5 and 6 leave no integer between them. Renumber spreads all keys apart, and the
        // retry then finds a gap of kSeqGap.
        if (next - previous < 2) {
            Renumber();
            return SeqAt(index);
        }
        return previous + (next - previous) / 2;
    }

    // Spreads the keys again, deleted records included, keeping the order.
    void Renumber()
    {
        // Every record number is ranked, not just arrival. A deleted record must keep a key
        // between its former neighbours so that an undo puts it back in the same place.
        std::vector<int> all(seq.size());
        for (size_t i = 0; i < all.size(); ++i)
            all[i] = int(i);
        std::sort(all.begin(), all.end(), [this](int a, int b) { return ArrivalBefore(a, b); });
        for (size_t i = 0; i < all.size(); ++i)
            seq[size_t(all[i])] = std::int64_t(i) * kSeqGap;
    }

    // Compares the index columns in turn, and the first difference decides. Equal keys fall back
    // to record number, so two distinct records never compare equal. This lets lower_bound land on
    // one exact record.
    int Compare(int a, int b) const
    {
        for (int col : indexColumns)
            if (const int c = store.Compare(col, a, b))
                return c;
        return a < b ? -1 : (a > b ? 1 : 0);
    }

    // Compares only as many leading index columns as the key holds. An empty key compares equal to
    // every record, and a one-value key matches every record with that first column.
    int CompareKey(int record, const std::vector<TVariant>& key) const
    {
        for (size_t i = 0; i < key.size() && i < indexColumns.size(); ++i)
            if (const int c = store.CompareTo(indexColumns[i], record, key[i], false))
                return c;
        return 0;
    }

    void Sort(std::vector<int>& records) const
    {
        std::sort(records.begin(), records.end(), [this](int a, int b) { return Compare(a, b) < 0; });
    }

    // Needs records sorted by Compare, and the record's values already final, or it lands in the
    // wrong place.
    void InsertSorted(std::vector<int>& records, int record) const
    {
        records.insert(std::lower_bound(records.begin(), records.end(), record,
                           [this](int a, int b) { return Compare(a, b) < 0; }),
            record);
    }

    // Before the record's values change: a binary search finds it.
    void EraseSorted(std::vector<int>& records, int record) const
    {
        // The stored values still match the record's place, and Compare has no ties, so
        // lower_bound finds this exact record.
        const auto it = std::lower_bound(records.begin(), records.end(), record,
            [this](int a, int b) { return Compare(a, b) < 0; });
        if (it != records.end() && *it == record)
            records.erase(it);
    }

    // A linear search. Callers use it where the record's values may already disagree with its
    // place in a sorted order, which would defeat a binary search.
    static void Remove(std::vector<int>& records, int record)
    {
        const auto it = std::find(records.begin(), records.end(), record);
        if (it != records.end())
            records.erase(it);
    }

    // The original values of a record: those saved by its first logged
    // modify, or the stored ones.
    int OriginalSaved(int record) const
    {
        // The log is in time order, so the first modify entry holds the values from before any
        // logged modify. -1 means the record was never modified, and callers then read the store.
        for (const TChange& c : log)
            if (c.record == record && c.kind == usModified)
                return c.saved;
        return -1;
    }

    // Undoes one logged change. For one record, changes must be undone newest first, so that each
    // saved copy restores the values it replaced. The view is not touched here; callers fix it
    // with AfterChange or ApplyView.
    void Revert(const TChange& c)
    {
        switch (c.kind) {
        case usInserted:
            // An undone insert keeps its store row, marked deleted, so record numbers never shift.
            status[size_t(c.record)] = usDeleted;
            EraseArrival(arrival, c.record);
            Remove(order, c.record);
            break;
        case usModified:
            store.CopyRecord(saved, c.saved, c.record);
            status[size_t(c.record)] = c.previousStatus;
            if (indexed) {
                // Remove rather than EraseSorted, because the store already holds the restored
                // values and the record's old place in order no longer matches them.
                Remove(order, c.record);
                InsertSorted(order, c.record);
            }
            break;
        case usDeleted:
            status[size_t(c.record)] = c.previousStatus;
            // The sequence key was kept through the delete, so the record returns to its old place
            // between its neighbours.
            InsertArrival(arrival, c.record);
            if (indexed)
                InsertSorted(order, c.record);
            break;
        case usUnmodified:
            break;
        }
    }

    // Empties the store, the saved copies, every order and the log. The index columns, filter,
    // range and master settings stay as they were.
    void DropRecords()
    {
        store.Clear();
        saved.Clear();
        status.clear();
        seq.clear();
        arrival.clear();
        order.clear();
        view.clear();
        log.clear();
    }

    // Drops every log entry for the record, which accepts its current values. A deleted record
    // stays deleted. Saved copies remain until a caller clears them once the log is empty.
    void MergeRecord(int record)
    {
        log.erase(std::remove_if(log.begin(), log.end(), [record](const TChange& c) { return c.record == record; }),
            log.end());
        if (status[size_t(record)] != usDeleted)
            status[size_t(record)] = usUnmodified;
    }

    void RevertRecord(int record)
    {
        // Walks from the end, so the changes are undone newest first. Erasing at i does not move
        // the lower entries that are still to be visited.
        for (size_t i = log.size(); i-- > 0;)
            if (log[i].record == record) {
                Revert(log[i]);
                log.erase(log.begin() + ptrdiff_t(i));
            }
    }
};

// Follows the master's current record for a detail dataset.
class TClientDataSet::TMasterLink : public TDataLink {
public:
    explicit TMasterLink(TClientDataSet& detail)
        : detail_(detail)
    {
    }

protected:
    void ActiveChanged() override { detail_.MasterChanged(); }
    void DataSetChanged() override { detail_.MasterChanged(); }
    void DataSetScrolled(int) override { detail_.MasterChanged(); }

private:
    TClientDataSet& detail_;
};

TClientDataSet::TClientDataSet()
    : d_(std::make_unique<TEngine>())
    , masterLink_(std::make_unique<TMasterLink>(*this))
{
}

// Closing errors are logged rather than thrown, because an exception leaving a destructor would
// terminate the program.
TClientDataSet::~TClientDataSet()
{
    try {
        if (Active())
            SetActive(false);
    } catch (const std::exception& e) {
        qWarning() << "TClientDataSet:" << e.what();
    }
}

void TClientDataSet::SetProvider(TDataProvider* provider)
{
    if (provider == provider_)
        return;
    // InternalClose uses provider_ to close the rows that were opened, so the provider cannot be
    // swapped while the dataset is open.
    if (Active())
        DatabaseError(QStringLiteral("%1: no se puede cambiar el proveedor de un dataset abierto").arg(Name()));
    provider_ = provider;
}

void TClientDataSet::CreateDataSet()
{
    Close();
    // While creating_ is set, InternalOpen and InternalBindFields ignore the provider and build
    // the field definitions from the fields. The flag is reset on failure as well, so that a later
    // Open reads from the provider again.
    creating_ = true;
    try {
        Open();
    } catch (...) {
        creating_ = false;
        throw;
    }
    creating_ = false;
}

void TClientDataSet::InternalOpen()
{
    // With a provider, the definitions come from OpenRows and the rows are marked open. Without
    // one, they come from the data fields, but only when no definitions are set.
    if (provider_ && !creating_) {
        SetFieldDefs(provider_->OpenRows());
        d_->providerOpen = true;
        d_->moreRows = true;
    } else if (FieldDefs().empty()) {
        std::vector<TFieldDef> defs;
        for (int i = 0; i < FieldCount(); ++i)
            if (Fields(i).FieldKind() == fkData)
                defs.push_back({Fields(i).FieldName(), Fields(i).DataType(), Fields(i).Size(), Fields(i).Required()});
        SetFieldDefs(defs);
    }
    if (FieldDefs().empty())
        DatabaseError(QStringLiteral("%1: no hay definición de campos").arg(Name()));
    std::vector<TFieldType> types;
    for (const TFieldDef& def : FieldDefs())
        types.push_back(def.DataType);
    // Both stores take the definitions' types, so a column number is the definition's position.
    d_->store.Reset(types);
    d_->saved.Reset(types);
}

void TClientDataSet::InternalBindFields()
{
    // Each data field is bound to its definition by case-insensitive name. Other fields keep -1
    // and are never stored.
    d_->fieldColumn.assign(size_t(FieldCount()), -1);
    for (int i = 0; i < FieldCount(); ++i) {
        const TField& f = Fields(i);
        if (f.FieldKind() != fkData)
            continue;
        const auto& defs = FieldDefs();
        const auto def = std::find_if(defs.begin(), defs.end(),
            [&](const TFieldDef& d) { return d.Name.compare(f.FieldName(), Qt::CaseInsensitive) == 0; });
        if (def == defs.end())
            DatabaseError(QStringLiteral("%1: campo '%2' no encontrado").arg(Name(), f.FieldName()));
        d_->fieldColumn[size_t(i)] = int(def - defs.begin());
    }
    // All rows are fetched here unless fetchOnDemand_ is set and packetRecords_ is zero or more.
    // The loop ends when a fetch returns no rows.
    if (provider_ && !creating_ && (!fetchOnDemand_ || packetRecords_ < 0))
        while (InternalFetchMore()) {
        }
    // The index is built before UpdateMasterValues checks its length and before ApplyView walks
    // the index order.
    if (!indexFieldNames_.isEmpty())
        BuildIndex(indexFieldNames_);
    UpdateMasterValues();
    ApplyView(Filter(), Filtered(), filterOptions_);
}

// Mirrors a field move in the per-field lists. Moving from 1 to 3 turns [a,b,c,d] into [a,c,d,b].
// Lists too short for both positions, such as unused key buffers, are left alone.
void TClientDataSet::InternalFieldMoved(int from, int to)
{
    const auto rotate = [from, to](auto& list) {
        if (std::max(from, to) >= int(list.size()))
            return;
        if (from < to)
            std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
        else
            std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    };
    rotate(d_->fieldColumn);
    for (TRecordBuffer& key : d_->keys)
        rotate(key.Values);
}

TDataSource* TClientDataSet::MasterSource() const
{
    return masterLink_->DataSource();
}

void TClientDataSet::SetMasterSource(TDataSource* source)
{
    TDataSource* previous = MasterSource();
    try {
        // If filtering against the new master throws, the link is pointed back at the previous
        // source and the error is passed on.
        masterLink_->SetDataSource(source);
        MasterChanged();
    } catch (...) {
        masterLink_->SetDataSource(previous);
        throw;
    }
}

void TClientDataSet::SetMasterFields(const QString& v)
{
    if (v == masterFields_)
        return;
    masterFields_ = v;
    MasterChanged();
}

void TClientDataSet::UpdateMasterValues()
{
    // Master/detail needs both a source and master field names.
    d_->masterActive = MasterSource() && !masterFields_.isEmpty();
    d_->masterValues.clear();
    if (!d_->masterActive)
        return;
    TDataSet* master = masterLink_->DataSet();
    // An inactive or empty master sets masterEmpty, and then Passes rejects every record.
    d_->masterEmpty = !masterLink_->Active() || master->IsEmpty();
    if (d_->masterEmpty)
        return;
    // The values come from the master's current record and are compared with the detail's leading
    // index columns, so the index must have at least that many columns.
    const QList<TField*> fields = master->GetFieldList(masterFields_);
    if (size_t(fields.size()) > d_->indexColumns.size())
        DatabaseError(QStringLiteral("%1: MasterFields necesita un índice con sus campos al principio").arg(Name()));
    for (TField* f : fields)
        d_->masterValues.push_back(f->Value());
}

void TClientDataSet::MasterChanged()
{
    // A closed dataset ignores this; InternalBindFields picks up the master when it opens.
    if (!Active())
        return;
    CheckBrowseMode();
    UpdateMasterValues();
    ApplyView(Filter(), Filtered(), filterOptions_);
    First();
}

void TClientDataSet::InternalInitRecord(TRecordBuffer& buffer)
{
    // A new detail record gets the master's values in its leading index fields, so it passes the
    // master test after posting. With an empty master, the buffer is left as it was.
    if (!d_->masterActive || d_->masterEmpty)
        return;
    const QList<TField*> index = GetFieldList(indexFieldNames_);
    for (size_t i = 0; i < d_->masterValues.size(); ++i)
        buffer.Values[size_t(index[qsizetype(i)]->Index())] = index[qsizetype(i)]->Normalized(d_->masterValues[i]);
}

void TClientDataSet::InternalClose()
{
    // Read first, because the fresh engine starts with providerOpen false. Replacing the engine
    // drops every record, order, log entry and index setting at once.
    const bool providerOpen = d_->providerOpen;
    d_ = std::make_unique<TEngine>();
    if (providerOpen)
        provider_->CloseRows();
}

void TClientDataSet::DetachProvider()
{
    // Forgets the provider without closing its rows. Further fetches stop because providerOpen is
    // false.
    provider_ = nullptr;
    d_->providerOpen = false;
}

int TClientDataSet::InternalRecordCount() const
{
    return int(d_->Visible().size());
}

bool TClientDataSet::InternalFetchMore()
{
    if (!d_->providerOpen || !d_->moreRows)
        return false;
    std::vector<std::vector<TVariant>> rows;
    // When packetRecords_ is zero or less, -1 asks for every remaining row, and no further fetch
    // is tried.
    d_->moreRows = provider_->FetchRows(packetRecords_ <= 0 ? -1 : packetRecords_, rows);
    if (packetRecords_ <= 0)
        d_->moreRows = false;
    for (const auto& row : rows) {
        const int record = d_->store.Append();
        // Values past the column count are ignored. Columns the row lacks keep whatever Append
        // gave them.
        for (int col = 0; col < d_->store.ColumnCount() && col < int(row.size()); ++col) {
            const TVariant& v = row[size_t(col)];
            const auto& def = FieldDefs()[size_t(col)];
            TField* f = FindField(def.Name);
            // Data fields normalize the value. A column with no matching data field stores the
            // value as given.
            d_->store.Set(record, col, f && f->FieldKind() == fkData ? f->Normalized(v) : v);
        }
        d_->status.push_back(usUnmodified);
        // The key is taken before the record joins arrival, and it follows the last live record.
        d_->seq.push_back(d_->SeqAt(d_->arrival.size()));
        d_->arrival.push_back(record);
        if (d_->indexed)
            d_->InsertSorted(d_->order, record);
        if (d_->viewActive && Passes(record)) {
            if (d_->indexed)
                d_->InsertSorted(d_->view, record);
            else
                d_->view.push_back(record); // fetched rows come last in arrival order
        }
    }
    // True when any row arrived, which is how the fetch-all loops end.
    return !rows.empty();
}

int TClientDataSet::GetNextPacket()
{
    const int before = d_->store.Size();
    if (InternalFetchMore())
        Resync();
    // The number of rows added, or 0 when the provider has no more.
    return d_->store.Size() - before;
}

void TClientDataSet::InternalReadRecord(int position, TRecordBuffer& buffer)
{
    // position indexes the visible order. Calculated fields, with column -1, keep whatever the
    // buffer held.
    const int record = d_->Visible()[size_t(position)];
    for (size_t i = 0; i < d_->fieldColumn.size(); ++i)
        if (const int col = d_->fieldColumn[i]; col >= 0)
            buffer.Values[i] = d_->store.Get(record, col);
    buffer.Bookmark = RecordBookmark(record);
    buffer.Status = d_->status[size_t(record)];
}

bool TClientDataSet::Passes(int record)
{
    // The tests run in order: not deleted, master key, range, filter expression, then the
    // OnFilterRecord handler. Each runs only if the earlier ones passed, so the handler sees only
    // records the other tests accepted.
    bool pass = d_->status[size_t(record)] != usDeleted;
    if (pass && d_->masterActive)
        pass = !d_->masterEmpty && d_->CompareKey(record, d_->masterValues) == 0;
    if (pass && d_->rangeActive)
        pass = d_->CompareKey(record, d_->rangeStart) >= 0 && d_->CompareKey(record, d_->rangeEnd) <= 0;
    if (pass && d_->filter)
        pass = d_->filter->Matches([&](const TField& f) { return RecordValue(record, f); }, filterOptions_ & foCaseInsensitive);
    if (pass && Filtered() && OnFilterRecord()) {
        // The handler gets a full buffer with calculated fields, and the dataset is in dsFilter
        // state on that buffer.
        TRecordBuffer buffer;
        buffer.Values.assign(size_t(FieldCount()), TVariant::Null());
        for (size_t i = 0; i < d_->fieldColumn.size(); ++i)
            if (const int col = d_->fieldColumn[i]; col >= 0)
                buffer.Values[i] = d_->store.Get(record, col);
        CalculateFields(buffer);
        TTempState filtering(*this, dsFilter, &buffer);
        OnFilterRecord()(*this, pass);
    }
    return pass;
}

// Places a changed record in the view: kept where it passes, dropped where
// it no longer does.
void TClientDataSet::AfterChange(int record, bool outOfView)
{
    // Without a view, the cursor walks arrival or index order, which the callers keep up to date
    // themselves.
    if (!d_->viewActive)
        return;
    // outOfView says the caller already took the record out of the view, or it was never in it.
    if (!outOfView)
        TEngine::Remove(d_->view, record);
    if (!Passes(record))
        return;
    // The view keeps the order of the list it was built from: index order via Compare, or arrival
    // via sequence keys.
    if (d_->indexed) {
        d_->InsertSorted(d_->view, record);
        return;
    }
    d_->InsertArrival(d_->view, record);
}

// For the filter: texts refer to the store, which does not change while a
// condition reads it.
TVariant TClientDataSet::RecordValue(int record, const TField& field)
{
    // Calculated fields read as null. ApplyView's name lookup already keeps them out of filter
    // expressions.
    const int col = d_->fieldColumn[size_t(field.Index())];
    return col >= 0 ? d_->store.Peek(record, col) : TVariant::Null();
}

void TClientDataSet::InternalPost()
{
    TRecordBuffer& buffer = ActiveBuffer();
    int record;
    int arrivalPosition = -1; // where an insert went, when the arrival order is visible
    // A record put back into insert state after a refused write is already
    // stored: it is written over, not added again.
    if (State() == dsInsert && BookmarkRecord(buffer.Bookmark) < 0) {
        const auto& visible = d_->Visible();
        const int position = InsertPosition();
        // The insert position is turned into an arrival index. An out-of-range position, or -1,
        // puts the record at the end.
        size_t at = d_->arrival.size();
        if (position >= 0 && position < int(visible.size()))
            at = &visible == &d_->arrival ? size_t(position) : size_t(d_->ArrivalPlace(d_->arrival, visible[size_t(position)]) - d_->arrival.begin());
        // The key is taken before the record is appended, because Renumber ranks every entry in
        // seq and the new record has none yet.
        const std::int64_t key = d_->SeqAt(at);
        record = d_->store.Append();
        // Without change logging, an insert is stored as unmodified and leaves nothing to undo or
        // send.
        d_->status.push_back(logChanges_ ? usInserted : usUnmodified);
        d_->seq.push_back(key);
        d_->arrival.insert(d_->arrival.begin() + ptrdiff_t(at), record);
        arrivalPosition = int(at);
        if (logChanges_)
            d_->log.push_back({record, usInserted, -1, usUnmodified});
    } else {
        record = BookmarkRecord(buffer.Bookmark);
        Q_ASSERT(record >= 0);
        // The record leaves the sorted orders while its old values still match its place, which
        // EraseSorted needs.
        if (d_->indexed) {
            d_->EraseSorted(d_->order, record);
            if (d_->viewActive)
                d_->EraseSorted(d_->view, record);
        }
        if (logChanges_) {
            const int saved = d_->saved.Append();
            d_->saved.CopyRecord(d_->store, record, saved);
            d_->log.push_back({record, usModified, saved, d_->status[size_t(record)]});
            // An inserted record stays inserted after later edits, so Delta still reports it as an
            // insert.
            if (d_->status[size_t(record)] != usInserted)
                d_->status[size_t(record)] = usModified;
        }
    }
    // Only data columns are written; calculated values are not stored.
    for (size_t i = 0; i < d_->fieldColumn.size(); ++i)
        if (const int col = d_->fieldColumn[i]; col >= 0)
            d_->store.Set(record, col, buffer.Values[i]);
    if (d_->indexed)
        d_->InsertSorted(d_->order, record);
    // True when the record is not in the view: an indexed post erased it above, and a new insert
    // was never there.
    AfterChange(record, d_->indexed || State() == dsInsert);
    // Where the record is now: known in plain arrival order, found by binary
    // search otherwise.
    int position;
    // With an index or a view, the record is found by binary search. In plain arrival order, an
    // insert sits at arrivalPosition and an edit keeps the cursor. A record that left the view
    // leaves the cursor in place, clamped to the last row.
    if (d_->indexed || d_->viewActive)
        position = InternalBookmarkPosition(RecordBookmark(record));
    else
        position = arrivalPosition >= 0 ? arrivalPosition : Cursor();
    PlaceCursor(position >= 0 ? position : std::min(Cursor(), InternalRecordCount() - 1));
}

void TClientDataSet::InternalDelete()
{
    // The record stays in the store, marked deleted, so the log can undo the delete and Delta can
    // report it.
    const int record = BookmarkRecord(ActiveBuffer().Bookmark);
    Q_ASSERT(record >= 0);
    if (logChanges_)
        d_->log.push_back({record, usDeleted, -1, d_->status[size_t(record)]});
    d_->status[size_t(record)] = usDeleted;
    d_->EraseArrival(d_->arrival, record);
    TEngine::Remove(d_->order, record);
    TEngine::Remove(d_->view, record);
    // On an empty result, the cursor is set to -1.
    PlaceCursor(std::min(Cursor(), InternalRecordCount() - 1));
}

int TClientDataSet::InternalBookmarkPosition(const TBookmark& bookmark)
{
    const int record = BookmarkRecord(bookmark);
    // Returns -1 for a malformed, out-of-range or deleted record. It also returns -1 for a record
    // that is filtered out of the visible order.
    if (record < 0 || record >= d_->store.Size() || d_->status[size_t(record)] == usDeleted)
        return -1;
    // Every order is sorted, by the index or by arrival: a binary search.
    const auto& visible = d_->Visible();
    const auto it = std::lower_bound(visible.begin(), visible.end(), record, [this](int a, int b) {
        return d_->indexed ? d_->Compare(a, b) < 0 : d_->ArrivalBefore(a, b);
    });
    return it != visible.end() && *it == record ? int(it - visible.begin()) : -1;
}

void TClientDataSet::MoveToPosition(int position)
{
    // Jumps straight to a position, with the scroll events around the move, and clears both Bof
    // and Eof.
    DoBeforeScroll();
    SetCursor(position);
    SetBofEof(false, false);
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TClientDataSet::EmptyDataSet()
{
    CheckBrowseMode();
    // The records and the log go; the provider is not contacted, and the index, filter and master
    // settings stay.
    d_->DropRecords();
    Resync();
    DataEvent(deDataSetChange);
}

void TClientDataSet::ReloadRecords()
{
    CheckBrowseMode();
    if (!d_->providerOpen)
        DatabaseError(QStringLiteral("%1: no hay proveedor del que leer").arg(Name()));
    // The provider's rows are closed and opened again, so rows are fetched from the start.
    provider_->CloseRows();
    provider_->OpenRows();
    d_->DropRecords();
    d_->moreRows = true;
    // Rows are fetched now unless the dataset fetches on demand with packetRecords_ zero or more
    // and has no index. Otherwise they arrive as they are requested.
    if (!fetchOnDemand_ || packetRecords_ < 0 || d_->indexed)
        FetchAll();
    ApplyView(Filter(), Filtered(), filterOptions_);
    SetCursor(0);
    SetBofEof(true, InternalRecordCount() == 0);
    DataEvent(deDataSetChange);
}

int TClientDataSet::ChangeCount() const
{
    // Counts log entries, not records: a record edited twice counts 2.
    return int(d_->log.size());
}

TUpdateStatus TClientDataSet::UpdateStatus() const
{
    // A record being inserted reports inserted even before it is stored. A cursor with no stored
    // record reports unmodified.
    if (State() == dsInsert)
        return usInserted;
    const int record = BookmarkRecord(LocalBookmark());
    return record >= 0 ? d_->status[size_t(record)] : usUnmodified;
}

bool TClientDataSet::UndoLastChange(bool followChange)
{
    CheckBrowseMode();
    if (d_->log.empty())
        return false;
    // The newest entry is reverted. AfterChange then puts the record back into, or takes it out
    // of, the view.
    const TEngine::TChange change = d_->log.back();
    d_->log.pop_back();
    d_->Revert(change);
    AfterChange(change.record);
    // An undone insert leaves its record deleted, so there is nowhere to follow it.
    if (followChange && change.kind != usInserted) {
        const int position = InternalBookmarkPosition(RecordBookmark(change.record));
        if (position >= 0)
            PlaceCursor(position);
    }
    Resync();
    DataEvent(deDataSetChange);
    return true;
}

void TClientDataSet::RevertRecord()
{
    CheckBrowseMode();
    const int record = BookmarkRecord(LocalBookmark());
    if (record < 0)
        return;
    // Undoes every change to the current record, newest first.
    d_->RevertRecord(record);
    AfterChange(record);
    Resync();
    DataEvent(deDataSetChange);
}

bool TClientDataSet::RevertRecord(const TBookmark& bookmark)
{
    CheckBrowseMode();
    const int record = BookmarkRecord(bookmark);
    if (record < 0 || record >= d_->store.Size())
        return false;
    const bool changed = std::any_of(d_->log.begin(), d_->log.end(), [record](const TEngine::TChange& c) { return c.record == record; });
    if (!changed)
        return false;
    d_->RevertRecord(record);
    // Once the log is empty, no entry refers to a saved copy, so the copies are dropped.
    if (d_->log.empty())
        d_->saved.Clear();
    AfterChange(record);
    const int position = InternalBookmarkPosition(bookmark);
    if (position >= 0)
        PlaceCursor(position);
    Resync();
    DataEvent(deDataSetChange);
    return true;
}

void TClientDataSet::MergeRecord(const TBookmark& bookmark)
{
    CheckBrowseMode();
    const int record = BookmarkRecord(bookmark);
    if (record < 0 || record >= d_->store.Size())
        return;
    // Accepts this record's current values by dropping its log entries; other records keep theirs.
    d_->MergeRecord(record);
    if (d_->log.empty())
        d_->saved.Clear();
    Resync();
    DataEvent(deDataSetChange);
}

void TClientDataSet::StoreRecordValues(const TBookmark& bookmark, const std::vector<TVariant>& values)
{
    // Writes values into a record without logging them. Values are by column position, and
    // unassigned entries leave their column unchanged.
    const int record = BookmarkRecord(bookmark);
    if (record < 0 || record >= d_->store.Size())
        return;
    // A linear Remove, because the record's old values may already differ from its place.
    if (d_->indexed) {
        TEngine::Remove(d_->order, record);
        if (d_->viewActive)
            TEngine::Remove(d_->view, record);
    }
    for (int col = 0; col < d_->store.ColumnCount() && col < int(values.size()); ++col) {
        const TVariant& v = values[size_t(col)];
        if (v.IsUnassigned())
            continue;
        const TField* f = FindField(FieldDefs()[size_t(col)].Name);
        d_->store.Set(record, col, f && f->FieldKind() == fkData ? f->Normalized(v) : v);
    }
    // A deleted record never goes back into the index order.
    if (d_->indexed && d_->status[size_t(record)] != usDeleted)
        d_->InsertSorted(d_->order, record);
    // Only indexed records were taken out of the view above. Unindexed, AfterChange removes the
    // record itself.
    AfterChange(record, d_->indexed);
    const int position = InternalBookmarkPosition(bookmark);
    if (position >= 0)
        PlaceCursor(position);
    Resync();
    DataEvent(deDataSetChange);
}

void TClientDataSet::MergeChangeLog()
{
    CheckBrowseMode();
    // Accepts every change: statuses go back to unmodified except for deleted records, which stay
    // in the store as deleted.
    for (const TEngine::TChange& c : d_->log)
        if (d_->status[size_t(c.record)] != usDeleted)
            d_->status[size_t(c.record)] = usUnmodified;
    d_->log.clear();
    d_->saved.Clear();
    Resync();
    DataEvent(deDataSetChange);
}

void TClientDataSet::CancelUpdates()
{
    CheckBrowseMode();
    // Reverts newest first, so each saved copy lands on the values it replaced.
    while (!d_->log.empty()) {
        const TEngine::TChange change = d_->log.back();
        d_->log.pop_back();
        d_->Revert(change);
    }
    d_->saved.Clear();
    // Revert does not touch the view, so the view is rebuilt in full.
    ApplyView(Filter(), Filtered(), filterOptions_);
    Resync();
    DataEvent(deDataSetChange);
}

std::vector<TDeltaRecord> TClientDataSet::Delta() const
{
    std::vector<TDeltaRecord> delta;
    QHash<int, bool> seen;
    const int columns = d_->store.ColumnCount();
    // Builds one entry per record, in the order of each record's first log entry.
    for (const TEngine::TChange& c : d_->log) {
        if (seen.contains(c.record))
            continue;
        seen.insert(c.record, true);
        const TUpdateStatus now = d_->status[size_t(c.record)];
        if (c.kind == usInserted && now == usDeleted)
            continue; // inserted and deleted again: nothing to write
        TDeltaRecord r;
        r.Bookmark = RecordBookmark(c.record);
        // An insert stays an insert even if it was modified later. A record deleted now is a
        // delete, and anything else is a modify. A record that was modified and then deleted
        // becomes a delete whose OldValues come from its first saved copy.
        r.Kind = c.kind == usInserted ? usInserted : (now == usDeleted ? usDeleted : usModified);
        const int saved = d_->OriginalSaved(c.record);
        for (int col = 0; col < columns; ++col) {
            const TVariant current = d_->store.Get(c.record, col);
            // With no saved copy, such as a record deleted without a modify, the old values are
            // the stored ones.
            const TVariant old = r.Kind == usInserted ? TVariant::Null() : (saved >= 0 ? d_->saved.Get(saved, col) : current);
            r.OldValues.push_back(old);
            if (r.Kind == usInserted)
                r.NewValues.push_back(current);
            else if (r.Kind == usModified)
                r.NewValues.push_back(current == old ? TVariant() : current);
        }
        delta.push_back(std::move(r));
    }
    return delta;
}

int TClientDataSet::ApplyUpdates(int maxErrors)
{
    if (!provider_)
        DatabaseError(QStringLiteral("%1: no hay proveedor para aplicar los cambios").arg(Name()));
    CheckBrowseMode();
    int errors = 0;
    // Each delta entry goes to the provider; success accepts that record's changes.
    for (TDeltaRecord& change : Delta()) {
        const int record = BookmarkRecord(change.Bookmark);
        // With no handler, or one that leaves raSkip, the record's changes stay in the log for a
        // later attempt.
        TReconcileAction action = raSkip;
        try {
            provider_->ApplyUpdate(change);
            d_->MergeRecord(record);
            continue;
        } catch (const Exception& error) {
            ++errors;
            if (onReconcileError_)
                onReconcileError_(*this, change, error, action);
        }
        if (action == raMerge) {
            d_->MergeRecord(record);
        } else if (action == raCancel || action == raRefresh) {
            // raCancel and raRefresh both undo the record's changes. raRefresh then overlays the
            // server values in CurValues.
            d_->RevertRecord(record);
            // An unassigned server value equals the old one the revert put back.
            if (action == raRefresh && !change.CurValues.empty())
                for (int col = 0; col < d_->store.ColumnCount() && col < int(change.CurValues.size()); ++col)
                    if (!change.CurValues[size_t(col)].IsUnassigned())
                        d_->store.Set(record, col, change.CurValues[size_t(col)]);
            // The overlay can change index columns after Revert sorted the record, so it is placed
            // again.
            if (d_->indexed) {
                TEngine::Remove(d_->order, record);
                if (d_->status[size_t(record)] != usDeleted)
                    d_->InsertSorted(d_->order, record);
            }
            AfterChange(record);
        }
        // A negative maxErrors never stops the loop. With maxErrors 0, the loop stops after the
        // first error.
        if (action == raAbort || (maxErrors >= 0 && errors > maxErrors))
            break;
    }
    if (d_->log.empty())
        d_->saved.Clear();
    Resync();
    DataEvent(deDataSetChange);
    return errors;
}

void TClientDataSet::SetIndexFieldNames(const QString& v)
{
    if (v.compare(indexFieldNames_, Qt::CaseInsensitive) == 0)
        return;
    // While closed, only the names are kept; InternalBindFields builds the index at open.
    if (!Active()) {
        indexFieldNames_ = v;
        return;
    }
    CheckBrowseMode();
    const TBookmark current = LocalBookmark();
    BuildIndex(v);
    // Master values are read again, since the new index may be too short for the master fields,
    // and the view is rebuilt in index order.
    UpdateMasterValues();
    ApplyView(Filter(), Filtered(), filterOptions_);
    // The cursor stays on the same record when it is still visible, and otherwise goes to the
    // first record.
    const int position = current.isEmpty() ? 0 : InternalBookmarkPosition(current);
    SetCursor(std::max(0, position));
    DataEvent(deDataSetChange);
}

// A new index drops the range, which was a range of the old one.
void TClientDataSet::BuildIndex(const QString& names)
{
    std::vector<int> columns;
    const QList<TField*> fields = GetFieldList(names);
    // Calculated fields are rejected; only stored columns can be indexed.
    for (TField* f : fields) {
        if (f->FieldKind() != fkData)
            DatabaseError(QStringLiteral("%1: no se puede indexar por el campo calculado '%2'").arg(Name(), f->FieldName()));
        columns.push_back(d_->fieldColumn[size_t(f->Index())]);
    }
    indexFieldNames_ = names;
    d_->indexColumns = columns;
    d_->indexFields.assign(fields.begin(), fields.end());
    // Empty names give no index, and the cursor walks arrival order.
    d_->indexed = !columns.empty();
    d_->rangeActive = false;
    if (d_->indexed) {
        // Every remaining row is fetched, then a copy of arrival is sorted. The view is not
        // rebuilt here; callers call ApplyView afterwards.
        while (InternalFetchMore()) {
        }
        d_->order = d_->arrival;
        d_->Sort(d_->order);
    } else {
        d_->order.clear();
    }
}

void TClientDataSet::ApplyView(const QString& filter, bool filtered, int options)
{
    std::unique_ptr<TFilterExpression> expression;
    // A blank or whitespace-only text, or an unfiltered dataset, gives no expression. Names
    // resolve only to data fields.
    if (filtered && !filter.trimmed().isEmpty())
        expression = std::make_unique<TFilterExpression>(filter, [this](const QString& name) -> const TField* {
            const TField* f = FindField(name);
            return f && f->FieldKind() == fkData ? f : nullptr;
        });
    d_->filter = std::move(expression);
    filterOptions_ = options;
    // A view exists for a master, a range, an expression, or an OnFilterRecord handler while
    // filtered.
    d_->viewActive = d_->masterActive || d_->rangeActive || d_->filter || (filtered && OnFilterRecord());
    d_->view.clear();
    if (!d_->viewActive)
        return;
    // The view is built by walking an already sorted order, so it stays sorted for binary search.
    for (int record : d_->indexed ? d_->order : d_->arrival)
        if (Passes(record))
            d_->view.push_back(record);
}

void TClientDataSet::SetFilter(const QString& v)
{
    if (v == Filter())
        return;
    if (Active() && Filtered()) {
        CheckBrowseMode();
        // The view is rebuilt with the new text before TDataSet::SetFilter stores it.
        ApplyView(v, true, filterOptions_);
    }
    TDataSet::SetFilter(v);
    if (Active() && Filtered())
        First();
}

void TClientDataSet::SetFiltered(bool v)
{
    if (v == Filtered())
        return;
    if (Active())
        CheckBrowseMode();
    // The flag is set first, because Passes reads Filtered() before calling the OnFilterRecord
    // handler. If the rebuild throws, the flag is set back.
    TDataSet::SetFiltered(v);
    if (!Active())
        return;
    try {
        ApplyView(Filter(), v, filterOptions_);
    } catch (...) {
        TDataSet::SetFiltered(!v);
        throw;
    }
    First();
}

void TClientDataSet::SetFilterOptions(int v)
{
    if (v == filterOptions_)
        return;
    // The options are stored even when closed or unfiltered, and take effect at the next view
    // build.
    filterOptions_ = v;
    if (Active() && Filtered()) {
        CheckBrowseMode();
        ApplyView(Filter(), true, v);
        First();
    }
}

void TClientDataSet::EnterKey(int which, bool clear)
{
    if (!d_->indexed)
        DatabaseError(QStringLiteral("%1: no hay índice activo").arg(Name()));
    TRecordBuffer& key = d_->keys[which];
    // The buffer holds one value per field. It is reset to unassigned when clearing, or when the
    // field count no longer matches.
    if (clear || key.Values.size() != size_t(FieldCount()))
        key.Values.assign(size_t(FieldCount()), TVariant());
    EnterKeyState(&key);
}

void TClientDataSet::SetKey()
{
    EnterKey(kiLookup, true);
}

void TClientDataSet::EditKey()
{
    EnterKey(kiLookup, false);
}

void TClientDataSet::SetRangeStart()
{
    EnterKey(kiRangeStart, true);
}

void TClientDataSet::SetRangeEnd()
{
    EnterKey(kiRangeEnd, true);
}

void TClientDataSet::EditRangeStart()
{
    EnterKey(kiRangeStart, false);
}

void TClientDataSet::EditRangeEnd()
{
    EnterKey(kiRangeEnd, false);
}

std::vector<TVariant> TClientDataSet::KeyValues(int which) const
{
    std::vector<TVariant> values;
    const TRecordBuffer& key = d_->keys[which];
    // Walks the index columns in order, finds the field bound to each column, and stops at the
    // first unassigned value, so the key is a prefix. On index (A, B), with A = 5 and B
    // unassigned, the key is {5}.
    for (int col : d_->indexColumns) {
        const auto field = std::find(d_->fieldColumn.begin(), d_->fieldColumn.end(), col) - d_->fieldColumn.begin();
        if (size_t(field) >= key.Values.size() || key.Values[size_t(field)].IsUnassigned())
            break;
        values.push_back(key.Values[size_t(field)]);
    }
    return values;
}

void TClientDataSet::AssignKey(const std::vector<TVariant>& values)
{
    // Sets the leading index fields of the key buffer being edited, with unassigned arguments
    // becoming null.
    if (values.size() > d_->indexColumns.size())
        DatabaseError(QStringLiteral("%1: demasiados valores para el índice").arg(Name()));
    for (size_t i = 0; i < values.size(); ++i)
        d_->indexFields[i]->SetValue(values[i].IsUnassigned() ? TVariant::Null() : values[i]);
}

int TClientDataSet::KeyPosition(const std::vector<TVariant>& key, bool exact)
{
    const auto& visible = d_->Visible();
    // A binary search by the leading index columns, which relies on the visible order being sorted
    // by the index.
    const auto it = std::lower_bound(visible.begin(), visible.end(), 0,
        [&](int record, int) { return d_->CompareKey(record, key) < 0; });
    if (exact)
        return it != visible.end() && d_->CompareKey(*it, key) == 0 ? int(it - visible.begin()) : -1;
    // An inexact search gives the first record at or above the key, clamped to the last row. Over
    // keys 10, 20, 30, searching 25 gives 2 and searching 35 also gives 2. An empty list gives -1.
    return std::min(int(it - visible.begin()), int(visible.size()) - 1);
}

bool TClientDataSet::GotoKey()
{
    CheckBrowseMode();
    const int position = KeyPosition(KeyValues(kiLookup), true);
    if (position < 0)
        return false;
    MoveToPosition(position);
    return true;
}

void TClientDataSet::GotoNearest()
{
    CheckBrowseMode();
    const int position = KeyPosition(KeyValues(kiLookup), false);
    if (position >= 0)
        MoveToPosition(position);
}

bool TClientDataSet::FindKey(const std::vector<TVariant>& values)
{
    // The lookup buffer keeps these values afterwards, so EditKey can adjust them.
    SetKey();
    AssignKey(values);
    return GotoKey();
}

void TClientDataSet::FindNearest(const std::vector<TVariant>& values)
{
    SetKey();
    AssignKey(values);
    GotoNearest();
}

void TClientDataSet::ApplyRange()
{
    CheckBrowseMode();
    if (!d_->indexed)
        DatabaseError(QStringLiteral("%1: no hay índice activo").arg(Name()));
    // A key buffer left with no assigned values gives an empty key, which bounds nothing at that
    // end.
    d_->rangeStart = KeyValues(kiRangeStart);
    d_->rangeEnd = KeyValues(kiRangeEnd);
    d_->rangeActive = true;
    ApplyView(Filter(), Filtered(), filterOptions_);
    First();
}

void TClientDataSet::CancelRange()
{
    CheckBrowseMode();
    if (!d_->rangeActive)
        return;
    d_->rangeActive = false;
    ApplyView(Filter(), Filtered(), filterOptions_);
    First();
}

void TClientDataSet::SetRange(const std::vector<TVariant>& start, const std::vector<TVariant>& end)
{
    SetRangeStart();
    AssignKey(start);
    SetRangeEnd();
    AssignKey(end);
    ApplyRange();
}

int TClientDataSet::FindPosition(const QString& keyFields, const std::vector<TVariant>& values, TLocateOptions options)
{
    const QList<TField*> fields = GetFieldList(keyFields);
    if (fields.size() != qsizetype(values.size()))
        DatabaseError(QStringLiteral("%1: número de valores distinto del de campos en la búsqueda").arg(Name()));
    // Every row is fetched, so the search covers the whole data set.
    FetchAll();
    const bool ci = options & loCaseInsensitive;
    const bool partial = options & loPartialKey;
    std::vector<TVariant> key;
    // The index search is used only for case-sensitive, whole-value searches whose fields are the
    // leading index columns, in order.
    bool onIndex = d_->indexed && !ci && !partial && size_t(fields.size()) <= d_->indexColumns.size();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const TField& f = *fields[i];
        // Values are normalized by their field, except text values for a partial search, which are
        // kept as given.
        key.push_back(partial && IsTextFieldType(f.DataType()) ? values[size_t(i)] : f.Normalized(values[size_t(i)]));
        onIndex = onIndex && f.FieldKind() == fkData && d_->fieldColumn[size_t(f.Index())] == d_->indexColumns[size_t(i)];
    }
    if (onIndex)
        return KeyPosition(key, true);
    const auto& visible = d_->Visible();
    TRecordBuffer buffer;
    for (size_t pos = 0; pos < visible.size(); ++pos) {
        const int record = visible[pos];
        bool match = true;
        bool computed = false;
        for (qsizetype i = 0; i < fields.size() && match; ++i) {
            const TField& f = *fields[i];
            const int col = d_->fieldColumn[size_t(f.Index())];
            // Calculated values are computed at most once per record, and only when a searched
            // field needs them; `computed` starts false for each record.
            if (col < 0 && !computed) {
                buffer.Values.assign(size_t(FieldCount()), TVariant::Null());
                InternalReadRecord(int(pos), buffer);
                CalculateFields(buffer);
                computed = true;
            }
            const TVariant& want = key[size_t(i)];
            // A partial search matches text by prefix; other values must compare equal.
            if (partial && want.Kind() == TVarKind::String) {
                const QString prefix = want.ToString();
                match = col >= 0 ? d_->store.StartsWith(col, record, prefix, ci)
                                 : buffer.Values[size_t(f.Index())].ToString().startsWith(prefix, ci ? Qt::CaseInsensitive : Qt::CaseSensitive);
            } else {
                match = (col >= 0 ? d_->store.CompareTo(col, record, want, ci)
                                  : CompareVariants(buffer.Values[size_t(f.Index())], want, ci))
                    == 0;
            }
        }
        if (match)
            return int(pos);
    }
    // The result is a position in the visible order, or -1 when nothing matches.
    return -1;
}

bool TClientDataSet::Locate(const QString& keyFields, const std::vector<TVariant>& values, TLocateOptions options)
{
    CheckBrowseMode();
    const int position = FindPosition(keyFields, values, options);
    if (position < 0)
        return false;
    MoveToPosition(position);
    return true;
}

TVariant TClientDataSet::Lookup(const QString& keyFields, const std::vector<TVariant>& values, const QString& resultFields)
{
    TField& result = FieldByName(resultFields);
    // An exact, case-sensitive search. Calculated fields are computed only when the result field
    // is one.
    const int position = FindPosition(keyFields, values, 0);
    if (position < 0)
        return TVariant::Null();
    TRecordBuffer buffer;
    buffer.Values.assign(size_t(FieldCount()), TVariant::Null());
    InternalReadRecord(position, buffer);
    if (result.IsCalculated())
        CalculateFields(buffer);
    return buffer.Values[size_t(result.Index())];
}

TVariant TClientDataSet::StateValue(const TField& field, TDataSetState state) const
{
    // While deltaView_ is set, old, new and current values come from that delta entry by column,
    // and are unassigned past its end.
    if (deltaView_ && field.FieldKind() == fkData && (state == dsOldValue || state == dsNewValue || state == dsCurValue)) {
        const int col = d_->fieldColumn[size_t(field.Index())];
        const std::vector<TVariant>& values = state == dsOldValue ? deltaView_->OldValues
            : state == dsNewValue                                 ? deltaView_->NewValues
                                                                  : deltaView_->CurValues;
        return col >= 0 && col < int(values.size()) ? values[size_t(col)] : TVariant();
    }
    if (field.FieldKind() != fkData || (state != dsOldValue && state != dsNewValue))
        return TDataSet::StateValue(field, state);
    if (state == dsNewValue) {
        const TVariant value = FieldValue(field);
        // The new value reads as unassigned when it equals the old one.
        return value == StateValue(field, dsOldValue) ? TVariant() : value;
    }
    const int record = BookmarkRecord(LocalBookmark());
    // Inserted records, and a cursor with no stored record, have null old values. Otherwise the
    // old values are the first saved copy, or the stored values when the record was never
    // modified.
    if (record < 0 || d_->status[size_t(record)] == usInserted)
        return TVariant::Null();
    const int col = d_->fieldColumn[size_t(field.Index())];
    const int saved = d_->OriginalSaved(record);
    return saved >= 0 ? d_->saved.Get(saved, col) : d_->store.Get(record, col);
}
