/*
 * Implements the base dataset: its field list and numbering, a window of record buffers around the
 * cursor, and the browse, edit, insert and key states, while the Internal* virtuals that a
 * subclass overrides hold the records themselves. Opening binds the fields and loads the window
 * through Resync, which reads each record by position and computes its calculated fields.
 * Navigation moves the cursor inside the loaded window, or rebuilds the window around the new
 * position when the cursor leaves it. State changes go through SetState and reach controls as data
 * events through every attached source. Edit, Post and Delete run their internal step through
 * CheckOperation, so an error handler can fail, abort or retry it.
 */
#include "data/dataset/DataSet.h"

#include "data/dataset/DataSource.h"
#include "data/dataset/DatabaseError.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

bool IsEditState(TDataSetState s)
{
    return s == dsEdit || s == dsInsert;
}

// The persistent transitions of the state machine in the header.
[[maybe_unused]] bool IsAllowedTransition(TDataSetState from, TDataSetState to)
{
    // Any state may close. Opening leads only to browse, browse is the hub for edit, insert and
    // key entry, edit may turn into insert, and those three return to browse. Temporary states set
    // by TTempState skip this check.
    if (to == dsInactive)
        return true;
    if (from == dsInactive)
        return to == dsBrowse;
    if (from == dsBrowse)
        return to == dsEdit || to == dsInsert || to == dsSetKey;
    if (from == dsEdit && to == dsInsert)
        return true;
    return (from == dsEdit || from == dsInsert || from == dsSetKey) && to == dsBrowse;
}

} // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    life_.Reset();
    // A copy is iterated so that sources_ may change while each source learns that its dataset is
    // gone.
    for (TDataSource* source : std::vector<TDataSource*>(sources_)) {
        source->dataSet_ = nullptr;
        source->ActiveChanged();
    }
}

TField* TDataSet::FindField(const QString& name) const
{
    // Matching ignores case and the first match wins; AddField uses this same test to refuse a
    // duplicate name.
    for (const auto& f : fields_)
        if (f->FieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField& TDataSet::FieldByName(const QString& name) const
{
    if (TField* f = FindField(name))
        return *f;
    // DatabaseError does not return here, so a missing name never yields a reference.
    DatabaseError(QStringLiteral("%1: campo '%2' no encontrado").arg(name_, name));
}

QList<TField*> TDataSet::GetFieldList(const QString& names) const
{
    QList<TField*> list;
    // Empty segments are skipped and names are trimmed, so "a; ;b" gives two fields. An unknown
    // name raises, so the caller gets either the whole list or nothing.
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list.append(&FieldByName(n.trimmed()));
    return list;
}

TField& TDataSet::AddField(const QString& name, TFieldType type, int size, TFieldKind kind)
{
    if (Active())
        DatabaseError(QStringLiteral("%1: no se pueden añadir campos a un dataset abierto").arg(name_));
    if (FindField(name))
        DatabaseError(QStringLiteral("%1: campo '%2' duplicado").arg(name_, name));
    fields_.push_back(std::make_unique<TField>(*this, name, type, size, kind));
    NumberFields();
    return *fields_.back();
}

void TDataSet::SetFieldDefs(std::vector<TFieldDef> defs)
{
    if (Active())
        DatabaseError(QStringLiteral("%1: no se pueden cambiar las definiciones de un dataset abierto").arg(name_));
    fieldDefs_ = std::move(defs);
}

void TDataSet::ClearFields()
{
    if (Active())
        DatabaseError(QStringLiteral("%1: no se pueden quitar campos de un dataset abierto").arg(name_));
    fields_.clear();
    NumberFields();
}

void TDataSet::MoveField(TField& field, int index)
{
    Q_ASSERT(&field.DataSet() == this);
    if (Active())
        CheckBrowseMode();
    const int from = field.Index();
    // An index past either end is clamped. With 5 fields, index 9 becomes 4. A field that is not
    // in the list (index below 0) is left alone.
    const int to = std::clamp(index, 0, FieldCount() - 1);
    if (from == to || from < 0)
        return;
    // Rotating [from, to] moves the one element and shifts the rest by one,
    // the same permutation for the field list and every buffer.
    const auto rotate = [from, to](auto& list) {
        // For [a,b,c,d], moving 1 to 3 gives [a,c,d,b], and moving 3 to 1 gives [a,d,b,c].
        if (from < to)
            std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + to + 1);
        else
            std::rotate(list.begin() + to, list.begin() + from, list.begin() + from + 1);
    };
    rotate(fields_);
    NumberFields();
    for (TRecordBuffer& buffer : buffers_)
        if (buffer.Values.size() == fields_.size())
            rotate(buffer.Values);
    if (Active()) {
        // The subclass reorders its own storage before controls hear of the new layout.
        InternalFieldMoved(from, to);
        DataEvent(deLayoutChange);
    }
}

void TDataSet::CreateDefaultFields()
{
    // Marked first, so a failure part way (two columns of one name) leaves
    // no field behind that the next opening would take as the dataset's own.
    defaultFields_ = true;
    for (const TFieldDef& def : fieldDefs_) {
        TField& f = AddField(def.Name, def.DataType, def.Size, fkData);
        f.SetRequired(def.Required);
    }
}

void TDataSet::NumberFields()
{
    // index_ is the position in the list. fieldNo_ counts data fields from 1 and is 0 for the
    // others, so [data, calc, data] numbers 1, 0, 2.
    int dataNo = 0;
    hasCalcFields_ = false;
    for (size_t i = 0; i < fields_.size(); ++i) {
        TField& f = *fields_[i];
        f.index_ = int(i);
        f.fieldNo_ = f.FieldKind() == fkData ? ++dataNo : 0;
        hasCalcFields_ = hasCalcFields_ || f.IsCalculated();
    }
}

void TDataSet::CheckActive() const
{
    if (!Active())
        DatabaseError(QStringLiteral("%1: operación no permitida en un dataset cerrado").arg(name_));
}

void TDataSet::SetState(TDataSetState state)
{
    Q_ASSERT(IsAllowedTransition(state_, state));
    // Every real change clears modified_, so each edit or insert starts unmodified.
    if (state_ == state)
        return;
    const TDataSetState previous = state_;
    state_ = state;
    modified_ = false;
    StateChanged(previous);
    DataEvent(deUpdateState);
}

void TDataSet::StateChanged(TDataSetState) {}

TDataSet::TTempState::TTempState(TDataSet& dataSet, TDataSetState state, TRecordBuffer* buffer)
    : dataSet_(dataSet)
    , state_(dataSet.state_)
    , buffer_(dataSet.tempBuffer_)
{
    // The state and temp buffer are swapped in without events or a modified_ reset, and the
    // destructor restores them even when an exception unwinds. Only states ordered at or after
    // dsCalcFields, or dsSetKey, are accepted.
    Q_ASSERT(state >= dsCalcFields || state == dsSetKey);
    dataSet.state_ = state;
    dataSet.tempBuffer_ = buffer;
}

TDataSet::TTempState::~TTempState()
{
    dataSet_.state_ = state_;
    dataSet_.tempBuffer_ = buffer_;
}

void TDataSet::SetActive(bool v)
{
    if (v == Active())
        return;
    if (v) {
        // opening_ stays true for the whole open attempt and is restored on every exit, thrown or
        // not.
        const QScopedValueRollback<bool> opening(opening_, true);
        DoBeforeOpen();
        try {
            InternalOpen();
            // Fields are generated from the definitions only when the dataset has none of its own.
            if (fields_.empty())
                CreateDefaultFields();
            InternalBindFields();
            SetState(dsBrowse);
            cursor_ = -1;
            top_ = 0;
            // cursor_ stays -1 for an empty dataset; one fetched packet is enough to put it on the
            // first record.
            if (InternalRecordCount() > 0 || InternalFetchMore())
                cursor_ = 0;
            Resync();
            bof_ = true;
            eof_ = cursor_ < 0;
        } catch (...) {
            // The state is set directly, so no events fire for a dataset that never opened.
            // Generated fields are dropped so the next open builds them again, while persistent
            // fields stay. AfterOpen is not called.
            state_ = dsInactive;
            InternalClose();
            buffers_.clear();
            if (defaultFields_)
                fields_.clear();
            defaultFields_ = false;
            NumberFields();
            throw;
        }
        DoAfterOpen();
        // AfterScroll is called only when there is a current record to scroll to.
        if (!IsEmpty())
            DoAfterScroll();
    } else {
        DoBeforeClose();
        // The close path itself calls neither Post nor Cancel, so a pending edit or insert is
        // discarded. Controls hear the state change before the subclass closes.
        inserting_ = false;
        SetState(dsInactive);
        InternalClose();
        buffers_.clear();
        cursor_ = activeRecord_ = -1;
        bof_ = eof_ = true;
        if (defaultFields_) {
            fields_.clear();
            defaultFields_ = false;
            NumberFields();
        }
        DoAfterClose();
    }
}

bool TDataSet::IsEmpty() const
{
    // A closed dataset counts as empty, while an insert in progress makes a dataset with no stored
    // records non-empty.
    return !Active() || (InternalRecordCount() == 0 && state_ != dsInsert);
}

int TDataSet::RecordCount()
{
    CheckActive();
    return InternalRecordCount();
}

int TDataSet::RecNo() const
{
    // The record number is 1-based and is 0 when there is no current record.
    return cursor_ + 1;
}

bool TDataSet::FetchAll()
{
    bool any = false;
    // The loop runs until the subclass reports that nothing more came; the result tells whether
    // any fetch brought rows.
    while (InternalFetchMore())
        any = true;
    return any;
}

TRecordBuffer& TDataSet::ActiveBuffer()
{
    Q_ASSERT(activeRecord_ >= 0 && activeRecord_ < int(buffers_.size()));
    return buffers_[size_t(activeRecord_)];
}

TRecordBuffer* TDataSet::CurrentBuffer() const
{
    switch (state_) {
    case dsInactive:
        return nullptr;
    case dsBrowse:
    case dsEdit:
    case dsInsert:
        if (activeRecord_ < 0 || activeRecord_ >= int(buffers_.size()))
            return nullptr;
        return const_cast<TRecordBuffer*>(&buffers_[size_t(activeRecord_)]);
    default:
        return tempBuffer_;
    }
}

void TDataSet::Resync()
{
    // The window is rebuilt from storage, so an unstored insert buffer is dropped here. Example:
    // with bufferCount_ 10, top_ 0 and cursor_ 12, top_ becomes 3. If only 8 records exist,
    // cursor_ becomes 7, top_ is clamped to 0, and the window is 0..7 with activeRecord_ 7.
    buffers_.clear();
    inserting_ = false;
    // The window keeps its top unless the cursor left it; fetch what a full
    // window there needs.
    cursor_ = std::max(cursor_, 0);
    if (cursor_ < top_)
        top_ = cursor_;
    else if (cursor_ >= top_ + bufferCount_)
        top_ = cursor_ - bufferCount_ + 1;
    // Rows are fetched only until a full window from top_ can be filled, or until the subclass has
    // no more.
    while (InternalRecordCount() < top_ + bufferCount_ && InternalFetchMore()) {
    }
    const int count = InternalRecordCount();
    if (count == 0) {
        cursor_ = activeRecord_ = -1;
        top_ = 0;
        bof_ = eof_ = true;
        ScrollWindow();
        return;
    }
    cursor_ = std::min(cursor_, count - 1);
    // Near the end, top_ is pulled back so the window stays full when enough records exist.
    top_ = std::clamp(top_, 0, std::max(0, count - bufferCount_));
    const int end = std::min(count, top_ + bufferCount_);
    buffers_.resize(size_t(end - top_));
    for (int pos = top_; pos < end; ++pos) {
        TRecordBuffer& buffer = buffers_[size_t(pos - top_)];
        // Each buffer starts as nulls, so values the subclass leaves unset (calculated ones among
        // them) read null.
        buffer.Values.assign(fields_.size(), TVariant::Null());
        InternalReadRecord(pos, buffer);
        CalculateFields(buffer);
    }
    activeRecord_ = cursor_ - top_;
    ScrollWindow();
}

void TDataSet::ScrollWindow()
{
    // Links fit their view to the current window; no data event is sent from here.
    for (TDataSource* source : sources_)
        for (TDataLink* link : source->links_)
            link->FitWindow();
}

void TDataSet::SetCursor(int position)
{
    // The position is not checked here; Resync clamps it and turns an empty dataset into cursor
    // -1.
    cursor_ = position;
    Resync();
}

void TDataSet::SetActiveRecord(int index)
{
    Q_ASSERT(index >= 0 && index < int(buffers_.size()));
    activeRecord_ = index;
}

void TDataSet::CalculateFields(TRecordBuffer& buffer)
{
    if (!hasCalcFields_)
        return;
    // Field reads and writes go to this buffer while the temporary state lasts. Calculated values
    // are cleared first, then lookups are filled, then the user hook runs.
    TTempState calc(*this, dsCalcFields, &buffer);
    for (const auto& f : fields_)
        if (f->IsCalculated())
            buffer.Values[size_t(f->Index())] = TVariant::Null();
    for (const auto& f : fields_)
        if (f->FieldKind() == fkLookup)
            ComputeLookup(*f);
    DoOnCalcFields();
}

void TDataSet::ComputeLookup(TField& field)
{
    TDataSet* source = field.LookupDataSet();
    // Without an open lookup dataset, the lookup value stays null.
    if (!source || !source->Active())
        return;
    std::vector<TVariant> keys;
    for (TField* key : GetFieldList(field.KeyFields()))
        keys.push_back(key->Value());
    tempBuffer_->Values[size_t(field.Index())] = source->Lookup(field.LookupKeyFields(), keys, field.LookupResultField());
}

TVariant TDataSet::FieldValue(const TField& field) const
{
    const TRecordBuffer* buffer = CurrentBuffer();
    // Null is returned when there is no buffer, or when the buffer is shorter than the field list,
    // as a freshly added insert buffer is.
    if (!buffer || field.Index() >= int(buffer->Values.size()))
        return TVariant::Null();
    return buffer->Values[size_t(field.Index())];
}

void TDataSet::SetFieldValue(TField& field, const TVariant& value)
{
    // Key, calculation and new-value writes skip the CanModify check and, after storing, return
    // without marking the record modified or sending an event.
    if (!(IsEditState(state_) || state_ == dsSetKey || state_ == dsCalcFields || state_ == dsNewValue))
        DatabaseError(QStringLiteral("%1: el dataset no está en modo de edición o inserción").arg(name_));
    if (IsEditState(state_) && !field.CanModify())
        DatabaseError(QStringLiteral("El campo '%1' no se puede modificar").arg(field.DisplayName()));
    TRecordBuffer* buffer = CurrentBuffer();
    Q_ASSERT(buffer);
    if (!buffer)
        return;
    buffer->Values[size_t(field.Index())] = field.Normalized(value);
    if (!IsEditState(state_))
        return;
    modified_ = true;
    // Only data field changes recalculate, and calculated writes happen in dsCalcFields, which
    // returns above, so recalculation does not recurse.
    if (autoCalcFields_ && field.FieldKind() == fkData)
        CalculateFields(*buffer);
    DataEvent(deFieldChange, &field);
}

TVariant TDataSet::StateValue(const TField& field, TDataSetState state) const
{
    // The base has no server values: dsCurValue yields a default TVariant rather than
    // TVariant::Null(), and every other state reads the current buffer.
    if (state == dsCurValue)
        return TVariant();
    return FieldValue(field);
}

void TDataSet::DataEvent(TDataEvent event, const TField* field, int scrolled)
{
    // While controls are disabled, only deUpdateRecord and deCheckBrowseMode pass, so controls can
    // still push pending edits into the record before a post.
    if (disableCount_ > 0 && event != deUpdateRecord && event != deCheckBrowseMode)
        return;
    for (TDataSource* source : std::vector<TDataSource*>(sources_))
        source->Notify(event, field, scrolled);
}

void TDataSet::DisableControls()
{
    // Calls nest, so three disables need three enables. The state is remembered only at the
    // outermost disable.
    if (disableCount_++ == 0)
        disabledState_ = state_;
}

void TDataSet::EnableControls()
{
    Q_ASSERT(disableCount_ > 0);
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    // deUpdateState is sent only if the state differs from the one at the outermost disable; an
    // open dataset then gets one full refresh.
    if (disabledState_ != state_)
        DataEvent(deUpdateState);
    if (Active())
        DataEvent(deDataSetChange);
}

void TDataSet::EnableControlsSilently()
{
    Q_ASSERT(disableCount_ > 0);
    // This leaves one nesting level without sending events, and never goes below zero.
    disableCount_ = std::max(0, disableCount_ - 1);
}

void TDataSet::AttachSource(TDataSource* source)
{
    sources_.push_back(source);
    UpdateBufferCount();
}

void TDataSet::DetachSource(TDataSource* source)
{
    sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
    UpdateBufferCount();
}

void TDataSet::UpdateBufferCount()
{
    // The window is as large as the largest link needs, and never smaller than 1. A change
    // rebuilds the window when browsing.
    int count = 1;
    for (TDataSource* source : sources_)
        for (TDataLink* link : source->links_)
            count = std::max(count, link->BufferCount());
    if (count != bufferCount_)
        SetBufferCount(count);
}

void TDataSet::SetBufferCount(int count)
{
    bufferCount_ = std::max(1, count);
    if (state_ == dsBrowse) {
        Resync();
        DataEvent(deDataSetChange);
    }
}

void TDataSet::UpdateRecord()
{
    if (IsEditState(state_))
        DataEvent(deUpdateRecord);
}

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    // Controls flush their pending input first. A modified edit or insert is then posted, an
    // untouched one is cancelled, and key entry is left.
    DataEvent(deCheckBrowseMode);
    if (IsEditState(state_)) {
        UpdateRecord();
        if (modified_)
            Post();
        else
            Cancel();
    } else if (state_ == dsSetKey) {
        LeaveKeyState();
    }
}

void TDataSet::CheckOperation(const std::function<void()>& operation,
    void (TDataSet::*dispatcher)(const Exception&, TDataAction&))
{
    // Success returns. On an Exception the dispatcher picks an action that starts as daFail:
    // daFail rethrows the original error, daAbort throws EAbort, and any other action runs the
    // operation again. Other exception types pass straight through.
    for (;;) {
        try {
            operation();
            return;
        } catch (const Exception& error) {
            TDataAction action = daFail;
            (this->*dispatcher)(error, action);
            if (action == daFail)
                throw;
            if (action == daAbort)
                throw EAbort();
        }
    }
}

void TDataSet::First()
{
    CheckBrowseMode();
    DoBeforeScroll();
    SetCursor(0);
    bof_ = true;
    // On an empty dataset Resync leaves cursor_ at -1, so both ends are set.
    eof_ = cursor_ < 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    // Everything is fetched first. With no records, SetCursor(-1) resolves to the empty window and
    // bof_ becomes true.
    FetchAll();
    SetCursor(InternalRecordCount() - 1);
    eof_ = true;
    bof_ = cursor_ < 0;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    // Nothing moves toward an end already reached, or on an empty dataset. Example: cursor 4 of 6
    // records, with no more to fetch, moved by 5, targets 9, which is clamped to 5 with eof_ set;
    // the result is 1.
    if (distance == 0 || (distance > 0 && eof_) || (distance < 0 && bof_) || cursor_ < 0)
        return 0;
    DoBeforeScroll();
    const bool wasBof = bof_;
    const bool wasEof = eof_;
    bof_ = eof_ = false;
    int target = cursor_ + distance;
    // Rows are fetched only until the target exists or the subclass runs out.
    while (target >= InternalRecordCount() && InternalFetchMore()) {
    }
    const int count = InternalRecordCount();
    if (target >= count) {
        target = count - 1;
        eof_ = true;
    } else if (target < 0) {
        target = 0;
        bof_ = true;
    }
    const int moved = target - cursor_;
    // Inside the loaded window only the active slot changes and nothing is reread; otherwise the
    // window is rebuilt around the target.
    if (target >= top_ && target < top_ + WindowCount()) {
        cursor_ = target;
        activeRecord_ = cursor_ - top_;
        ScrollWindow();
    } else {
        SetCursor(target);
    }
    if (moved != 0) {
        DataEvent(deDataSetScroll, nullptr, moved);
        DoAfterScroll();
    } else if (bof_ != wasBof || eof_ != wasEof) {
        // Not moved, but at an end now: controls enabled by Bof/Eof follow.
        DataEvent(deDataSetScroll, nullptr, 0);
    }
    return moved;
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    DoBeforeRefresh();
    InternalRefresh();
    Resync();
    DataEvent(deDataSetChange);
    DoAfterRefresh();
}

void TDataSet::Edit()
{
    // Calling Edit while already editing or inserting does nothing. On an empty dataset Edit
    // appends instead.
    if (IsEditState(state_))
        return;
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("%1: no se puede modificar un dataset de solo lectura").arg(name_));
    if (IsEmpty()) {
        Append();
        return;
    }
    DoBeforeEdit();
    CheckOperation([this] { InternalEdit(); }, &TDataSet::HandleEditError);
    SetState(dsEdit);
    DataEvent(deRecordChange);
    DoAfterEdit();
}

void TDataSet::BeginInsertAppend(bool append)
{
    CheckBrowseMode();
    if (!CanModify())
        DatabaseError(QStringLiteral("%1: no se puede modificar un dataset de solo lectura").arg(name_));
    DoBeforeInsert();
    DoBeforeScroll();
    if (append) {
        // The window is first built so it ends at the last record, and cursor_ then points one
        // past it. Example: with 3 buffers and 5 records the window is [2,3,4]; being full, it
        // drops 2, so top_ becomes 3, and the new buffer lands in slot 2 for position 5.
        FetchAll();
        cursor_ = InternalRecordCount() - 1;
        Resync();
        cursor_ = InternalRecordCount();
        if (WindowCount() == bufferCount_) {
            buffers_.erase(buffers_.begin());
            ++top_;
        }
        buffers_.emplace_back();
        activeRecord_ = WindowCount() - 1;
        bof_ = false;
        eof_ = true;
    } else {
        // An insert on an empty dataset starts at position 0.
        if (cursor_ < 0)
            cursor_ = top_ = 0;
        activeRecord_ = cursor_ - top_;
        // The new buffer takes the cursor's slot and the rest shift down; one that falls past the
        // window size is dropped.
        buffers_.insert(buffers_.begin() + activeRecord_, TRecordBuffer());
        if (WindowCount() > bufferCount_)
            buffers_.pop_back();
        bof_ = eof_ = false;
    }
    inserting_ = true;
    TRecordBuffer& buffer = ActiveBuffer();
    buffer.Values.assign(fields_.size(), TVariant::Null());
    buffer.Status = usInserted;
    InternalInitRecord(buffer);
    InternalInsert();
    SetState(dsInsert);
    try {
        DoOnNewRecord();
        CalculateFields(ActiveBuffer());
    } catch (...) {
        SetState(dsBrowse);
        cursor_ = std::min(cursor_, InternalRecordCount() - 1);
        Resync();
        throw;
    }
    // The defaults set by OnNewRecord do not count as changes, so CheckBrowseMode cancels rather
    // than posts an insert nobody touched.
    modified_ = false;
    ScrollWindow();
    DataEvent(deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::InternalInitRecord(TRecordBuffer&) {}

void TDataSet::CheckRequiredFields()
{
    for (const auto& f : fields_)
        if (f->Required() && f->FieldKind() == fkData && f->IsNull())
            DatabaseError(QStringLiteral("El campo '%1' debe tener un valor").arg(f->DisplayName()));
}

bool TDataSet::LeaveKeyStateForEdit()
{
    CheckActive();
    if (state_ == dsSetKey)
        LeaveKeyState();
    // The result is true only in edit or insert; Post and Cancel do nothing in any other state.
    return IsEditState(state_);
}

void TDataSet::Post()
{
    if (!LeaveKeyStateForEdit())
        return;
    UpdateRecord();
    DoBeforePost();
    // The required check runs inside the retried operation, so an error handler that fills a field
    // and asks for a retry gets both steps run again.
    CheckOperation(
        [this] {
            CheckRequiredFields();
            InternalPost();
        },
        &TDataSet::HandlePostError);
    SetState(dsBrowse);
    // The window is reread after the post, so it shows the stored record.
    Resync();
    DataEvent(deDataSetChange);
    DoAfterPost();
}

void TDataSet::Cancel()
{
    if (!LeaveKeyStateForEdit())
        return;
    DoBeforeCancel();
    const bool wasInserting = state_ == dsInsert;
    InternalCancel();
    SetState(dsBrowse);
    // A cancelled append sits one past the end; clamping puts the cursor back on the last record.
    if (wasInserting)
        cursor_ = std::min(cursor_, InternalRecordCount() - 1);
    Resync();
    DataEvent(deDataSetChange);
    DoAfterCancel();
}

void TDataSet::Delete()
{
    CheckActive();
    // In insert, Delete drops the unstored record through Cancel. An edit in progress is not
    // posted first: the record is deleted and the state then returns to browse.
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    if (state_ == dsSetKey)
        LeaveKeyState();
    if (IsEmpty())
        DatabaseError(QStringLiteral("%1: no se puede realizar esta operación en un dataset vacío").arg(name_));
    if (!CanModify())
        DatabaseError(QStringLiteral("%1: no se puede modificar un dataset de solo lectura").arg(name_));
    DataEvent(deCheckBrowseMode);
    DoBeforeDelete();
    DoBeforeScroll();
    CheckOperation([this] { InternalDelete(); }, &TDataSet::HandleDeleteError);
    if (state_ != dsBrowse)
        SetState(dsBrowse);
    Resync();
    DataEvent(deDataSetChange);
    DoAfterDelete();
    DoAfterScroll();
}

TBookmark TDataSet::GetBookmark() const
{
    const TRecordBuffer* buffer = CurrentBuffer();
    // A record being inserted has no stored record yet, so it gets an empty bookmark.
    return buffer && state_ != dsInsert ? BookmarkOf(*buffer) : TBookmark();
}

TBookmark TDataSet::LocalBookmark() const
{
    const TRecordBuffer* buffer = CurrentBuffer();
    return buffer && state_ != dsInsert ? buffer->Bookmark : TBookmark();
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    GotoLocalBookmark(bookmark);
}

void TDataSet::GotoLocalBookmark(const TBookmark& bookmark)
{
    CheckBrowseMode();
    const int position = InternalBookmarkPosition(bookmark);
    // An unknown bookmark raises before any scroll hook runs.
    if (position < 0)
        DatabaseError(QStringLiteral("%1: registro no encontrado").arg(name_));
    DoBeforeScroll();
    SetCursor(position);
    bof_ = eof_ = false;
    DataEvent(deDataSetChange);
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark)
{
    return LocalBookmarkValid(bookmark);
}

bool TDataSet::LocalBookmarkValid(const TBookmark& bookmark)
{
    // A closed dataset or an empty bookmark is invalid without asking the subclass.
    return Active() && !bookmark.isEmpty() && InternalBookmarkPosition(bookmark) >= 0;
}

void TDataSet::SetFilter(const QString& v)
{
    // The base only stores the expression; a subclass overriding this setter decides how it
    // applies.
    filter_ = v;
}

void TDataSet::SetFiltered(bool v)
{
    filtered_ = v;
}

void TDataSet::EnterKeyState(TRecordBuffer* keyBuffer)
{
    // A pending edit is settled first. The caller's key buffer then becomes the temp buffer, so
    // field writes in dsSetKey land in it.
    CheckBrowseMode();
    tempBuffer_ = keyBuffer;
    SetState(dsSetKey);
}

void TDataSet::LeaveKeyState()
{
    Q_ASSERT(state_ == dsSetKey);
    tempBuffer_ = nullptr;
    SetState(dsBrowse);
}

void TDataSet::HandlePostError(const Exception& error, TDataAction& action)
{
    // With no handler the action stays daFail, so CheckOperation rethrows the error.
    if (OnPostError_)
        OnPostError_(*this, error, action);
}

void TDataSet::HandleEditError(const Exception& error, TDataAction& action)
{
    if (OnEditError_)
        OnEditError_(*this, error, action);
}

void TDataSet::HandleDeleteError(const Exception& error, TDataAction& action)
{
    if (OnDeleteError_)
        OnDeleteError_(*this, error, action);
}

// Each Do<Event> calls the <Event>_ callback member with this dataset, and does nothing when that
// callback is empty.
#define DIZ_DATASET_HOOK(Event) \
    void TDataSet::Do##Event() \
    { \
        if (Event##_) \
            Event##_(*this); \
    }
DIZ_DATASET_HOOK(BeforeOpen)
DIZ_DATASET_HOOK(AfterOpen)
DIZ_DATASET_HOOK(BeforeClose)
DIZ_DATASET_HOOK(AfterClose)
DIZ_DATASET_HOOK(BeforeEdit)
DIZ_DATASET_HOOK(AfterEdit)
DIZ_DATASET_HOOK(BeforeInsert)
DIZ_DATASET_HOOK(AfterInsert)
DIZ_DATASET_HOOK(BeforePost)
DIZ_DATASET_HOOK(AfterPost)
DIZ_DATASET_HOOK(BeforeCancel)
DIZ_DATASET_HOOK(AfterCancel)
DIZ_DATASET_HOOK(BeforeDelete)
DIZ_DATASET_HOOK(AfterDelete)
DIZ_DATASET_HOOK(BeforeScroll)
DIZ_DATASET_HOOK(AfterScroll)
DIZ_DATASET_HOOK(BeforeRefresh)
DIZ_DATASET_HOOK(AfterRefresh)
DIZ_DATASET_HOOK(OnNewRecord)
DIZ_DATASET_HOOK(OnCalcFields)
#undef DIZ_DATASET_HOOK
