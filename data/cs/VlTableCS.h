// A server table browsed through a window of about BufferCount records
// (keyset paging): every statement is ordered by the sort key (master
// fields, order fields, the rest of the key), so a key tuple is a position
// and "the next n records after it" is a plain condition. Moves inside the
// window never reach the server.
//
//   closed --Open--> first window (BofReached; EofReached when it is all)
//   browse --move out of the window--> scans from the current tuple
//          (key columns only, one conjunct at a time, nearest first)
//          --> one window statement (a key range, or with Optimize the
//          collected keys) --> positioned on the target
//   browse --Post/Delete--> written through the resolver, window rebuilt
//          around the saved keys
#pragma once

#include "data/cs/VlTableCSBase.h"

#include <deque>
#include <functional>

class TVlTableCS : public TVlTableCSBase {
public:
    TVlTableCS();
    ~TVlTableCS() override;

    bool BofReached() const { return bofReached_; }
    bool EofReached() const { return eofReached_; }
    // "*" or the explicit column list of the window statement.
    const QString& SelectList() const { return selectList_; }

    // Records are known by key, not by number.
    bool IsSequenced() const override { return false; }
    void First() override;
    void Last() override;
    int MoveBy(int distance) override;
    void Refresh() override;
    void Append() override;

    // Positions on the record with exactly these key values.
    bool FindPrimaryKey(const TVlValueArray& keyValues);
    // Positions on the first record whose sort key is at or after the
    // values (a prefix of the sort key with master).
    bool LocateKeyValues(const TVlValueArray& values, bool emptyMeansNull = false);
    // The nearest record to values of the sort key with master, taken as
    // the fields' types.
    void FindNearest(const std::vector<TVariant>& values) override;
    // The first record of the table (in its order, under the master values
    // and the filter) whose fields hold the values, found on the server.
    bool Locate(const QString& keyFields, const std::vector<TVariant>& values, TLocateOptions options) override;
    // The nearest record to values of the sort key without master (the
    // master values go in front); true when it holds exactly those values.
    bool GotoSortKey(const std::vector<TVariant>& values);
    // Bookmarks are the record's key values: they find the record again
    // after the window moved on (FindPrimaryKey). A bookmark of a record
    // the server no longer has (or the filter or master values hide) is
    // not valid; going to it raises "registro no encontrado".
    TBookmark BookmarkOf(const TRecordBuffer& record) const override;
    void GotoBookmark(const TBookmark& bookmark) override;
    bool BookmarkValid(const TBookmark& bookmark) override;
    // The key values a bookmark of this table holds; false for any other
    // bookmark.
    bool BookmarkKeys(const TBookmark& bookmark, TVlValueArray& keys) const;
    // The text split at `separator` into values of the sort key (with or
    // without master: then the master values go in front), the last part
    // keeping further separators; each part written into its field, through
    // the field's text conversion when `useTextConversion` (dates typed as
    // users write them), else as plain text; then LocateKeyValues. With
    // `emptyMeansNull` an empty part also finds nulls of a field that holds
    // them.
    bool LocateText(const QString& text, const QString& separator, bool useTextConversion, bool emptyMeansNull,
        bool withoutMaster);
    // The text a field's OnSetText makes of `text` as a key value (the text
    // unchanged when the field has none).
    QString FieldTextForKey(const QString& fieldName, const QString& text);
    // While above 0 calculated fields are not computed; window refills
    // raise it so each record is computed once, when shown.
    int CalcSuppress() const { return calcSuppress_; }
    void SetCalcSuppress(int v) { calcSuppress_ = v; }
    // The current record's values of the sort key with master.
    TVlValueArray CurrentTuple() const;

    // The local key and range machinery means nothing over a window.
    void SetKey() override;
    void EditKey() override;
    bool GotoKey() override;
    void GotoNearest() override;
    bool FindKey(const std::vector<TVariant>& values) override;
    void SetRangeStart() override;
    void SetRangeEnd() override;
    void EditRangeStart() override;
    void EditRangeEnd() override;
    void ApplyRange() override;
    void CancelRange() override;
    void SetRange(const std::vector<TVariant>& start, const std::vector<TVariant>& end) override;
    void SetFilterOptions(int v) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void DoAfterOpen() override;
    void SetBufferCount(int count) override;
    void DoAfterPost() override;
    void DoAfterCancel() override;
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;
    void PrepareInternalFields() override;
    void CalculateFields(TRecordBuffer& buffer) override;
    void Reopen() override;
    void OrderChanged() override;
    void FilterChanged() override;

private:
    struct TScan;
    [[noreturn]] void Unsupported(const QString& operation) const;
    TScan Scan(const TVlValueArray& v, int n, const QString& op, bool forward);
    // As Scan from the current record (included) over the window's own
    // records, when they reach `n` or the table's end; else a server scan.
    TScan ScanWindow(const TVlValueArray& v, int n, bool forward);
    int MoveTo(const TVlValueArray& v, int distance, int target);
    void LoadWindow(const std::deque<TVlValueArray>& keys);
    void LoadFirstWindow();
    void Refill(const QString& sql, const TVlValueArray& values);
    void ComputeNullInfo(bool recheck);
    void NoteNullsAfterPost();
    bool PositionOn(const TVlValueArray& v, int nearestIndex);
    QString ComputeSelectList() const;
    void RunPendingRefetch();
    // The key tuple's sort key row on the server, or empty.
    TVlValueArray KeyRow(const TVlValueArray& keyValues);
    // `write` runs on the field in key-entry mode; gives what it wrote.
    TVariant KeyEntry(TField& field, const std::function<void(TField&)>& write);
    TVlValueArray ConvertSortValues(const std::vector<TVariant>& values, int from) const;
    // Moves to the record of `tuple` (a key column row) with the scroll
    // events around.
    bool ScrollTo(const TVlValueArray& tuple);

    bool bofReached_ = true;
    bool eofReached_ = true;
    bool refetchPending_ = false;
    bool reopening_ = false;
    bool notNullRead_ = false;
    TVlValueArray savedKeys_;
    int savedIndex_ = -1;
    QString selectList_;
    QStringList notNullColumns_;
    int calcSuppress_ = 0;
    // The window's records stand in the sort order as the server sent them
    // (a posted record stays where it was typed until the next refill).
    bool windowInOrder_ = false;
};
