// The dataset core: fields, cursor, record buffer window and the editing
// cycle, with the hook points the framework's datasets override. Storage is
// left to engines (the client dataset) through the Internal* operations.
//
// States and the operations that move between them (checked by SetState in
// debug builds):
//
//   inactive --Open--> browse --Close--> inactive   (Close cancels an edit)
//   browse --Edit--> edit --Post/Cancel--> browse
//   browse --Insert/Append--> insert --Post/Cancel--> browse
//   edit --SetState--> insert   (a dataset putting back an insert the
//                                server refused, to be posted again)
//   browse --EnterKeyState--> set-key --LeaveKeyState--> browse
//
// Navigation, Refresh, bookmarks and SetKey first bring an edit or insert
// back to browse (post when modified, else cancel). Calc, filter and the
// old/new/current value states are temporary: a TTempState enters them from
// any active state around one buffer and leaves on destruction; they never
// notify.
//
// Record buffer window: `buffers_` holds up to BufferCount records around the
// cursor (the most any data link asked for), read from the engine by
// position; fields read the active one. Moving inside the window reads
// nothing; leaving it scrolls the window by the distance moved. While
// inserting, the new record is a buffer inserted at the active slot.
#pragma once

#include "data/dataset/Field.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class Exception;
class TDataSource;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue, dsOldValue, dsCurValue };
enum TDataAction { daFail, daAbort, daRetry };
enum TUpdateStatus : std::uint8_t { usUnmodified, usModified, usInserted, usDeleted };
enum TDataEvent { deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange, deUpdateRecord, deUpdateState, deCheckBrowseMode };
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

// An engine's token for one record; empty means none.
using TBookmark = QByteArray;

struct TRecordBuffer {
    std::vector<TVariant> Values; // one per field, calculated ones included
    TBookmark Bookmark;
    TUpdateStatus Status = usUnmodified;
};

class TDataSet;
using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
using TDataSetErrorEvent = std::function<void(TDataSet&, const Exception&, TDataAction&)>;
using TFilterRecordEvent = std::function<void(TDataSet&, bool& accept)>;

// Declares event OnX / X as a getter and SetX as a setter.
#define DIZ_DATASET_EVENT(Type, Name) \
public: \
    const Type& Name() const { return Name##_; } \
    void Set##Name(Type e) { Name##_ = std::move(e); } \
private: \
    Type Name##_;

class TDataSet {
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, BeforeOpen)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, AfterOpen)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, BeforeClose)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, AfterClose)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, BeforeEdit)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, AfterEdit)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, BeforeInsert)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, AfterInsert)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, BeforePost)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, AfterPost)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, BeforeCancel)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, AfterCancel)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, BeforeDelete)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, AfterDelete)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, BeforeScroll)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, AfterScroll)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, BeforeRefresh)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, AfterRefresh)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, OnNewRecord)
    DIZ_DATASET_EVENT(TDataSetNotifyEvent, OnCalcFields)
    DIZ_DATASET_EVENT(TDataSetErrorEvent, OnPostError)
    DIZ_DATASET_EVENT(TDataSetErrorEvent, OnEditError)
    DIZ_DATASET_EVENT(TDataSetErrorEvent, OnDeleteError)
    DIZ_DATASET_EVENT(TFilterRecordEvent, OnFilterRecord)

public:
    TDataSet();
    virtual ~TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;

    const QString& Name() const { return name_; }
    void SetName(const QString& v) { name_ = v; }

    // Fields. Fields added before opening are persistent; without them the
    // engine's field definitions give one data field each at opening.
    int FieldCount() const { return int(fields_.size()); }
    TField& Fields(int i) const { return *fields_[size_t(i)]; }
    TField* FindField(const QString& name) const;
    TField& FieldByName(const QString& name) const;
    // The fields named in a ";"-separated list, in its order.
    QList<TField*> GetFieldList(const QString& names) const;
    TField& AddField(const QString& name, TFieldType type, int size = 0, TFieldKind kind = fkData);
    const std::vector<TFieldDef>& FieldDefs() const { return fieldDefs_; }
    // Only while inactive.
    void SetFieldDefs(std::vector<TFieldDef> defs);
    // Removes every field; only while inactive.
    void ClearFields();
    // Moves `field` to position `index` of the field list (clamped). While
    // open, a pending edit is first posted or cancelled; controls hear a
    // layout change.
    void MoveField(TField& field, int index);

    TDataSetState State() const { return state_; }
    bool Active() const { return state_ != dsInactive; }
    // From BeforeOpen to AfterOpen: an open under way, not to be started again.
    bool Opening() const { return opening_; }
    virtual void SetActive(bool v);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    // Stored for callers that open datasets on demand (grids do).
    bool AutoOpen() const { return autoOpen_; }
    void SetAutoOpen(bool v) { autoOpen_ = v; }
    bool AutoCalcFields() const { return autoCalcFields_; }
    void SetAutoCalcFields(bool v) { autoCalcFields_ = v; }
    virtual bool CanModify() const { return !readOnly_; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool v) { readOnly_ = v; }

    bool Bof() const { return bof_; }
    bool Eof() const { return eof_; }
    bool IsEmpty() const;
    // Records known to the dataset (fetched so far for fetch-on-demand engines).
    virtual int RecordCount();
    // Position of the current record from 1; 0 when there is none.
    virtual int RecNo() const;
    // Whether RecNo and RecordCount place the cursor in the whole set. A
    // dataset paging over a server by key knows neither and answers false;
    // controls then show only where in the set the cursor is (start, middle,
    // end).
    virtual bool IsSequenced() const { return true; }

    virtual void First();
    virtual void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves up to `distance` records and returns how many were passed.
    virtual int MoveBy(int distance);
    virtual void Refresh();

    void Edit();
    virtual void Insert() { BeginInsertAppend(false); }
    virtual void Append() { BeginInsertAppend(true); }
    void Post();
    void Cancel();
    void Delete();
    // An edit or insert posted when modified, cancelled otherwise.
    void CheckBrowseMode();
    bool Modified() const { return modified_; }
    // Asks the data links to hand pending control edits to the fields.
    void UpdateRecord();

    // What callers keep to come back to a record. By default the record's
    // place among the records held (LocalBookmark); a dataset that holds a
    // window of a bigger set gives tokens that outlive the window.
    virtual TBookmark GetBookmark() const;
    virtual void GotoBookmark(const TBookmark& bookmark);
    virtual bool BookmarkValid(const TBookmark& bookmark);
    // The bookmark of a record a data link holds, as GetBookmark gives it
    // when that record is current.
    virtual TBookmark BookmarkOf(const TRecordBuffer& record) const { return record.Bookmark; }
    // The engine's own token, valid while the record is held: change logs
    // and conflict handling keep these.
    TBookmark LocalBookmark() const;
    void GotoLocalBookmark(const TBookmark& bookmark);
    bool LocalBookmarkValid(const TBookmark& bookmark);

    // Goes to the first record whose fields (";"-separated) match the values.
    virtual bool Locate(const QString& keyFields, const std::vector<TVariant>& values, TLocateOptions options) = 0;
    // The value of the result field in the first record matching the
    // values, without moving; Null when none matches.
    virtual TVariant Lookup(const QString& keyFields, const std::vector<TVariant>& values, const QString& resultFields) = 0;

    const QString& Filter() const { return filter_; }
    virtual void SetFilter(const QString& v);
    bool Filtered() const { return filtered_; }
    virtual void SetFiltered(bool v);

    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    // Some data source shows this dataset (and hears it open and scroll).
    bool HasDataSources() const { return !sources_.empty(); }

    // The record buffer window the data links read.
    int BufferCount() const { return bufferCount_; }
    int WindowCount() const { return int(buffers_.size()); }
    int ActiveRecord() const { return activeRecord_; }
    // Makes window slot `index` the record the fields read, for controls
    // that draw several records; they put the active slot back afterwards.
    void SetActiveRecord(int index);

    // A temporary state around one buffer (computing, filtering or showing
    // the old, new or current values of a record), left on destruction.
    class TTempState {
    public:
        TTempState(TDataSet& dataSet, TDataSetState state, TRecordBuffer* buffer);
        ~TTempState();
        TTempState(const TTempState&) = delete;
        TTempState& operator=(const TTempState&) = delete;

    private:
        TDataSet& dataSet_;
        TDataSetState state_;
        TRecordBuffer* buffer_;
    };

    // Value access for fields: the buffer the state selects.
    TVariant FieldValue(const TField& field) const;
    void SetFieldValue(TField& field, const TVariant& value);
    // Old, new and current values; the base knows only the active record.
    virtual TVariant StateValue(const TField& field, TDataSetState state) const;

    // For TLifeRef<TDataSet>: references read null once the dataset starts
    // to be destroyed.
    const TLifeToken<TDataSet>& LifeToken() const { return life_; }

protected:
    // Engines: storage.
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual int InternalRecordCount() const = 0;
    // Brings more records from the source; false when none came.
    virtual bool InternalFetchMore() { return false; }
    virtual void InternalReadRecord(int position, TRecordBuffer& buffer) = 0;
    virtual void InternalInitRecord(TRecordBuffer& buffer);
    virtual void InternalEdit() {}
    virtual void InternalInsert() {}
    // Writes ActiveBuffer() and moves the cursor to where the record is now.
    virtual void InternalPost() = 0;
    virtual void InternalCancel() {}
    virtual void InternalDelete() = 0;
    virtual void InternalRefresh() {}
    // Position of a bookmarked record, or -1.
    virtual int InternalBookmarkPosition(const TBookmark& bookmark) = 0;

    // Hooks: each runs its event; the framework's datasets add their own work.
    virtual void DoBeforeOpen();
    virtual void DoAfterOpen();
    virtual void DoBeforeClose();
    virtual void DoAfterClose();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoBeforeInsert();
    virtual void DoAfterInsert();
    virtual void DoBeforePost();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    virtual void DoBeforeRefresh();
    virtual void DoAfterRefresh();
    virtual void DoOnNewRecord();
    virtual void DoOnCalcFields();
    // Error dispatchers: decide the action for a failed post, edit or delete
    // (fail re-raises, abort raises a silent abort, retry runs it again).
    virtual void HandlePostError(const Exception& error, TDataAction& action);
    virtual void HandleEditError(const Exception& error, TDataAction& action);
    virtual void HandleDeleteError(const Exception& error, TDataAction& action);
    // Every state change, temporary ones excepted.
    virtual void StateChanged(TDataSetState previous);

    // For engines and navigation overrides.
    void SetState(TDataSetState state);
    TRecordBuffer& ActiveBuffer();
    // The cursor position, 0-based, -1 for none.
    int Cursor() const { return cursor_; }
    // Moves the cursor to `position` (clamped) and refills the window.
    void SetCursor(int position);
    // Only records where the cursor is; the next Resync reads the window.
    void PlaceCursor(int position) { cursor_ = position; }
    void SetBofEof(bool bof, bool eof) { bof_ = bof; eof_ = eof; }
    // Re-reads the window around the cursor.
    void Resync();
    // Clears and computes the calculated and lookup fields of one buffer.
    virtual void CalculateFields(TRecordBuffer& buffer);
    void EnterKeyState(TRecordBuffer* keyBuffer);
    void LeaveKeyState();
    // Tells the data sources; overrides see every field change and scroll.
    virtual void DataEvent(TDataEvent event, const TField* field = nullptr, int scrolled = 0);
    // The data links asked for a window of `count` records; stores it and,
    // in browse state, re-reads the window.
    virtual void SetBufferCount(int count);
    // A failed write put back into editing counts as modified.
    void SetModified(bool v) { modified_ = v; }
    // Where an insert or append puts the new record when the engine keeps
    // records in arrival order.
    int InsertPosition() const { return cursor_; }
    // Engines bind the fields to their storage after the default fields exist.
    virtual void InternalBindFields() {}
    // Engines keeping tables by field index: the field at `from` is now at
    // `to` and the ones between moved by one (the window's buffers are
    // already rotated).
    virtual void InternalFieldMoved(int /*from*/, int /*to*/) {}
    // Leaves one DisableControls level without telling the controls (a
    // window refill that notifies by itself).
    void EnableControlsSilently();
    bool FetchAll();

private:
    friend class TDataSource;
    friend class TDataLink;
    friend class TField;
    TRecordBuffer* CurrentBuffer() const;
    void CheckRequiredFields();
    // Post and Cancel end key setting; true when an edit or insert is left.
    bool LeaveKeyStateForEdit();
    void BeginInsertAppend(bool append);
    void CreateDefaultFields();
    void NumberFields();
    void ComputeLookup(TField& field);
    void AttachSource(TDataSource* source);
    void DetachSource(TDataSource* source);
    void UpdateBufferCount();
    void ScrollWindow();
    void CheckActive() const;
    void CheckOperation(const std::function<void()>& operation,
        void (TDataSet::*dispatcher)(const Exception&, TDataAction&));

    QString name_;
    std::vector<std::unique_ptr<TField>> fields_;
    std::vector<TFieldDef> fieldDefs_;
    bool defaultFields_ = false;
    bool hasCalcFields_ = false;
    TDataSetState state_ = dsInactive;
    TRecordBuffer* tempBuffer_ = nullptr;
    bool autoOpen_ = false;
    bool opening_ = false;
    bool autoCalcFields_ = true;
    bool readOnly_ = false;
    bool modified_ = false;
    bool bof_ = true;
    bool eof_ = true;
    int cursor_ = -1;
    int top_ = 0;
    int activeRecord_ = -1;
    bool inserting_ = false;
    std::vector<TRecordBuffer> buffers_;
    int bufferCount_ = 1;
    int disableCount_ = 0;
    TDataSetState disabledState_ = dsInactive;
    QString filter_;
    bool filtered_ = false;
    std::vector<TDataSource*> sources_;
    TLifeToken<TDataSet> life_{this};
};

// Controls off for a scope: they hear one change at the end, however it ends.
class TControlsOff {
public:
    explicit TControlsOff(TDataSet& dataSet)
        : dataSet_(dataSet)
    {
        dataSet.DisableControls();
    }
    ~TControlsOff() { dataSet_.EnableControls(); }
    TControlsOff(const TControlsOff&) = delete;
    TControlsOff& operator=(const TControlsOff&) = delete;

private:
    TDataSet& dataSet_;
};

#undef DIZ_DATASET_EVENT
