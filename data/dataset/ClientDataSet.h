// The client dataset engine: records held in memory in a compact store,
// fetched on demand from a provider, edited through a change log that can
// be undone, merged, cancelled or applied back, ordered by local indexes,
// narrowed by ranges and filters. Without a provider it is the memory table.
//
// A provider is where a driver plugs in: it describes the columns, hands
// rows in packets and writes one change back at a time.
#pragma once

#include "data/dataset/DataSet.h"
#include "data/dataset/DataSource.h"

#include <functional>
#include <memory>
#include <vector>

// One pending change as it is written back. Values are per data field in
// field order.
struct TDeltaRecord {
    TUpdateStatus Kind = usUnmodified; // usInserted, usModified or usDeleted
    TBookmark Bookmark;
    std::vector<TVariant> OldValues; // before the pending changes; null for an insert
    std::vector<TVariant> NewValues; // unassigned where a modify left the field unchanged; empty for a delete
    std::vector<TVariant> CurValues; // the server's values, when a failed write could tell them
};

class TDataProvider {
public:
    virtual ~TDataProvider() = default;
    // Starts reading and describes the columns.
    virtual std::vector<TFieldDef> OpenRows() = 0;
    // Appends up to `maxRows` rows (all when negative), each one value per
    // column; returns whether rows remain.
    virtual bool FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows) = 0;
    virtual void CloseRows() {}
    // Writes one change; raises on failure, after filling CurValues when the
    // server's version of the record is known.
    virtual void ApplyUpdate(TDeltaRecord& change) = 0;
};

// What to do with a change the provider refused: keep it pending, stop
// applying, accept it as done, undo it, or take the server's values.
enum TReconcileAction { raSkip, raAbort, raMerge, raCancel, raRefresh };
enum TFilterOption { foCaseInsensitive = 1 };

class TClientDataSet : public TDataSet {
public:
    using TReconcileErrorEvent
        = std::function<void(TClientDataSet&, const TDeltaRecord&, const Exception&, TReconcileAction&)>;

    TClientDataSet();
    ~TClientDataSet() override;

    // Not owned; changed only while inactive.
    TDataProvider* Provider() const { return provider_; }
    void SetProvider(TDataProvider* provider);
    // Rows fetched per packet; -1 fetches everything at opening.
    int PacketRecords() const { return packetRecords_; }
    void SetPacketRecords(int v) { packetRecords_ = v < 0 ? -1 : v; }
    bool FetchOnDemand() const { return fetchOnDemand_; }
    void SetFetchOnDemand(bool v) { fetchOnDemand_ = v; }
    // Fetches one more packet now; returns the rows that came.
    int GetNextPacket();

    // Opens an empty table over FieldDefs, or over the persistent fields
    // when there are no definitions, whatever the provider.
    void CreateDataSet();
    void EmptyDataSet();

    // Change log: every post and delete while LogChanges is on.
    bool LogChanges() const { return logChanges_; }
    void SetLogChanges(bool v) { logChanges_ = v; }
    int ChangeCount() const;
    // The current record's pending change.
    TUpdateStatus UpdateStatus() const;
    // Undoes the newest change (the cursor follows its record when asked);
    // false when there is none.
    bool UndoLastChange(bool followChange);
    // Undoes every change of the current record.
    void RevertRecord();
    // Undoes every change of the bookmarked record, a deleted one included
    // (it comes back and the cursor goes to it); false when it had none.
    bool RevertRecord(const TBookmark& bookmark);
    // Accepts every change of the bookmarked record as done.
    void MergeRecord(const TBookmark& bookmark);
    // Accepts every change as done.
    void MergeChangeLog();
    // Undoes every change.
    void CancelUpdates();
    // One entry per changed record, in the order of their first change.
    std::vector<TDeltaRecord> Delta() const;
    // Writes every pending change through the provider; stops after more
    // than `maxErrors` failures (never when negative). Returns the failures.
    int ApplyUpdates(int maxErrors);
    const TReconcileErrorEvent& OnReconcileError() const { return onReconcileError_; }
    void SetOnReconcileError(TReconcileErrorEvent e) { onReconcileError_ = std::move(e); }

    // Local index over data fields (";"-separated); empty for arrival order.
    const QString& IndexFieldNames() const { return indexFieldNames_; }
    void SetIndexFieldNames(const QString& v);

    // Key search and ranges on the index. A key is made of the leading index
    // fields assigned in the key buffer.
    virtual void SetKey();
    virtual void EditKey();
    virtual bool GotoKey();
    virtual void GotoNearest();
    virtual bool FindKey(const std::vector<TVariant>& values);
    virtual void FindNearest(const std::vector<TVariant>& values);
    virtual void SetRangeStart();
    virtual void SetRangeEnd();
    virtual void EditRangeStart();
    virtual void EditRangeEnd();
    virtual void ApplyRange();
    virtual void CancelRange();
    virtual void SetRange(const std::vector<TVariant>& start, const std::vector<TVariant>& end);

    // Master/detail: with a master source, only the records whose leading
    // index fields equal the master's MasterFields (";"-separated, in order)
    // are visible; they follow the master's current record, none show while
    // the master is closed or empty, and new records take the master's values.
    TDataSource* MasterSource() const;
    void SetMasterSource(TDataSource* source);
    const QString& MasterFields() const { return masterFields_; }
    void SetMasterFields(const QString& v);

    void SetFilter(const QString& v) override;
    void SetFiltered(bool v) override;
    int FilterOptions() const { return filterOptions_; }
    virtual void SetFilterOptions(int v);

    bool Locate(const QString& keyFields, const std::vector<TVariant>& values, TLocateOptions options) override;
    TVariant Lookup(const QString& keyFields, const std::vector<TVariant>& values, const QString& resultFields) override;
    TVariant StateValue(const TField& field, TDataSetState state) const override;
    // While set, the data fields' old, new and current values read this
    // change instead of the current record (a conflict window shows a
    // refused change through the fields). Not owned.
    void SetDeltaView(const TDeltaRecord* change) { deltaView_ = change; }
    const TDeltaRecord* DeltaView() const { return deltaView_; }

protected:
    // Overwrites the bookmarked record's stored values (one per column, in
    // FieldDefs order; unassigned ones left as they are) without logging a
    // change: the server's version of a record read again.
    void StoreRecordValues(const TBookmark& bookmark, const std::vector<TVariant>& values);
    // Drops the records and the change log and reads the provider again from
    // its start (for datasets that move a window over the server); the
    // cursor goes to the first record. Controls hear one change.
    void ReloadRecords();
    // Forgets the provider whatever the state: for a provider that is going
    // away while a close it was asked for failed.
    void DetachProvider();

    void InternalOpen() override;
    void InternalBindFields() override;
    void InternalFieldMoved(int from, int to) override;
    void InternalInitRecord(TRecordBuffer& buffer) override;
    void InternalClose() override;
    int InternalRecordCount() const override;
    bool InternalFetchMore() override;
    void InternalReadRecord(int position, TRecordBuffer& buffer) override;
    void InternalPost() override;
    void InternalDelete() override;
    int InternalBookmarkPosition(const TBookmark& bookmark) override;

private:
    struct TEngine;
    class TMasterLink;
    void MasterChanged();
    void UpdateMasterValues();
    bool Passes(int record);
    // `outOfView`: the record is known not to be in the view already.
    void AfterChange(int record, bool outOfView = false);
    void MoveToPosition(int position);
    void BuildIndex(const QString& names);
    void ApplyView(const QString& filter, bool filtered, int options);
    int FindPosition(const QString& keyFields, const std::vector<TVariant>& values, TLocateOptions options);
    void EnterKey(int which, bool clear);
    std::vector<TVariant> KeyValues(int which) const;
    void AssignKey(const std::vector<TVariant>& values);
    int KeyPosition(const std::vector<TVariant>& key, bool exact);
    TVariant RecordValue(int record, const TField& field);

    std::unique_ptr<TEngine> d_;
    std::unique_ptr<TMasterLink> masterLink_;
    QString masterFields_;
    TDataProvider* provider_ = nullptr;
    int packetRecords_ = -1;
    bool fetchOnDemand_ = true;
    bool logChanges_ = true;
    bool creating_ = false;
    QString indexFieldNames_;
    int filterOptions_ = 0;
    TReconcileErrorEvent onReconcileError_;
    const TDeltaRecord* deltaView_ = nullptr;
};
