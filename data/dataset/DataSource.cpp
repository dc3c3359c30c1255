/*
 * Ties controls to a dataset: the dataset calls Notify on each attached source, which passes
 * events to its links, and each link maps the dataset's record window onto its own smaller window
 * through first_. A link joining or leaving a source makes that source's dataset recompute its
 * window size with UpdateBufferCount. State changes reach links through ActiveChanged and
 * UpdateState, which run link callbacks only when a link's active or editing flag actually flips.
 */
#include "data/dataset/DataSource.h"

#include <algorithm>

TDataSource::~TDataSource()
{
    // Iterates a copy because SetDataSource(nullptr) erases each link from links_ during the loop.
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        link->SetDataSource(nullptr);
    SetDataSet(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataSet)
{
    if (dataSet_ == dataSet)
        return;
    // Detaching from the old dataset comes first, and ActiveChanged runs even when unbinding, so
    // links go inactive.
    if (dataSet_)
        dataSet_->DetachSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->AttachSource(this);
    ActiveChanged();
}

void TDataSource::SetEnabled(bool v)
{
    if (enabled_ == v)
        return;
    enabled_ = v;
    ActiveChanged();
}

TDataSetState TDataSource::State() const
{
    // A disabled or unbound source reads as inactive, so its links behave as if the dataset were
    // closed.
    return enabled_ && dataSet_ ? dataSet_->State() : dsInactive;
}

void TDataSource::Edit()
{
    if (autoEdit_ && State() == dsBrowse)
        dataSet_->Edit();
}

void TDataSource::ActiveChanged()
{
    // A copy again, so a link that rebinds inside its callback cannot invalidate the loop.
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        link->UpdateState();
    // lastState_ limits the callback to real changes: disabling in browse fires once (to
    // inactive), re-enabling fires once more (to browse).
    if (State() != lastState_) {
        lastState_ = State();
        if (onStateChange_)
            onStateChange_(*this);
    }
}

void TDataSource::Notify(TDataEvent event, const TField* field, int scrolled)
{
    if (!enabled_)
        return;
    // State updates are not passed to the links' Notify; they re-evaluate each link's flags
    // instead.
    if (event == deUpdateState) {
        ActiveChanged();
        return;
    }
    for (TDataLink* link : std::vector<TDataLink*>(links_))
        link->Notify(event, field, scrolled);
    // The field is passed only for a field change; null means the whole record. deUpdateRecord and
    // deCheckBrowseMode never fire it.
    if ((event == deFieldChange || event == deRecordChange || event == deDataSetChange || event == deDataSetScroll
            || event == deLayoutChange)
        && onDataChange_)
        onDataChange_(*this, event == deFieldChange ? field : nullptr);
}

TDataLink::~TDataLink()
{
    SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* source)
{
    if (dataSource_ == source)
        return;
    if (dataSource_) {
        auto& links = dataSource_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        if (dataSource_->dataSet_)
            dataSource_->dataSet_->UpdateBufferCount();
    }
    dataSource_ = source;
    if (dataSource_) {
        dataSource_->links_.push_back(this);
        if (dataSource_->dataSet_)
            dataSource_->dataSet_->UpdateBufferCount();
    }
    UpdateState();
}

void TDataLink::SetBufferCount(int v)
{
    // A link shows at least one record.
    v = std::max(1, v);
    if (bufferCount_ == v)
        return;
    bufferCount_ = v;
    if (TDataSet* ds = DataSet())
        ds->UpdateBufferCount();
    // Refits after the dataset resizes its window, so first_ stays inside it.
    FitWindow();
}

void TDataLink::UpdateState()
{
    const bool active = dataSource_ && dataSource_->State() != dsInactive;
    // Editing means any active state other than browse and set-key.
    const bool editing = active && dataSource_->State() != dsBrowse && dataSource_->State() != dsSetKey;
    if (active != active_) {
        active_ = active;
        if (active_) {
            TDataSet* ds = DataSet();
            // Starts at the dataset's window top; FitWindow then moves it to include the cursor.
            first_ = ds->top_;
            FitWindow();
        }
        ActiveChanged();
    }
    if (editing != editing_) {
        editing_ = editing;
        EditingChanged();
    }
}

// Keeps the current record inside this link's BufferCount slots, moving
// the link's window as little as possible, within the dataset's window.
void TDataLink::FitWindow()
{
    TDataSet* ds = DataSet();
    if (!active_ || !ds)
        return;
    const int windowEnd = ds->top_ + ds->WindowCount();
    const int cursor = ds->top_ + ds->activeRecord_;
    if (cursor < first_)
        first_ = cursor;
    else if (cursor >= first_ + bufferCount_)
        first_ = cursor - bufferCount_ + 1;
    // Example: top_ 10, window 5, bufferCount_ 3, activeRecord_ 4 gives cursor 14; first_ 10
    // becomes 12, capped at max(10, 15-3) = 12, giving slots 12 to 14. A link wider than the
    // window (8) stays at top_ 10.
    first_ = std::min(first_, std::max(ds->top_, windowEnd - bufferCount_));
    first_ = std::max(first_, ds->top_);
}

int TDataLink::RecordCount() const
{
    TDataSet* ds = DataSet();
    if (!active_ || !ds)
        return 0;
    // With top_ 10, window 5, first_ 12 and bufferCount_ 3 this gives 3.
    return std::clamp(ds->top_ + ds->WindowCount() - first_, 0, bufferCount_);
}

int TDataLink::ActiveRecord() const
{
    TDataSet* ds = DataSet();
    if (!active_ || !ds || ds->activeRecord_ < 0)
        return 0;
    return ds->top_ + ds->activeRecord_ - first_;
}

void TDataLink::SetActiveRecord(int slot)
{
    // Inverse of ActiveRecord: link slot to dataset slot.
    if (TDataSet* ds = DataSet(); active_ && ds)
        ds->SetActiveRecord(first_ - ds->top_ + slot);
}

const TRecordBuffer* TDataLink::RecordAt(int slot) const
{
    TDataSet* ds = DataSet();
    if (!active_ || !ds || slot < 0 || slot >= RecordCount())
        return nullptr;
    return &ds->buffers_[size_t(first_ - ds->top_ + slot)];
}

bool TDataLink::Edit()
{
    // The source edits only with AutoEdit in browse; the result is editing_ as state notifications
    // have left it.
    if (!editing_ && dataSource_)
        dataSource_->Edit();
    return editing_;
}

void TDataLink::Notify(TDataEvent event, const TField* field, int scrolled)
{
    if (!active_)
        return;
    switch (event) {
    case deFieldChange:
    case deRecordChange:
        RecordChanged(field);
        break;
    case deDataSetChange:
        FitWindow();
        DataSetChanged();
        break;
    case deDataSetScroll:
        // Refitting precedes the callback so slot mapping is current when the subclass reads
        // records.
        FitWindow();
        DataSetScrolled(scrolled);
        break;
    case deLayoutChange:
        LayoutChanged();
        break;
    case deUpdateRecord:
        UpdateData();
        break;
    case deCheckBrowseMode:
        CheckBrowseMode();
        break;
    case deUpdateState:
        break;
    }
}

void TFieldDataLink::SetFieldName(const QString& name)
{
    if (fieldName_ == name)
        return;
    fieldName_ = name;
    FindField();
}

void TFieldDataLink::FindField()
{
    TDataSet* ds = DataSet();
    // No field while inactive, unbound or unnamed.
    TField* field = Active() && ds && !fieldName_.isEmpty() ? ds->FindField(fieldName_) : nullptr;
    // An unchanged field keeps the pending text.
    if (field == field_.Get())
        return;
    field_.Set(field);
    modified_ = false;
    if (onDataChange_)
        onDataChange_();
}

bool TFieldDataLink::CanModify() const
{
    const TField* field = Field();
    return field && field->CanModify();
}

bool TFieldDataLink::Edit()
{
    if (CanModify())
        TDataLink::Edit();
    return Editing();
}

void TFieldDataLink::Reset()
{
    RecordChanged(nullptr);
}

void TFieldDataLink::ActiveChanged()
{
    FindField();
    if (onActiveChange_)
        onActiveChange_();
}

void TFieldDataLink::LayoutChanged()
{
    FindField();
    TDataLink::LayoutChanged();
}

void TFieldDataLink::RecordChanged(const TField* field)
{
    // A change to another field leaves pending text alone.
    if (field && field != Field())
        return;
    modified_ = false;
    if (onDataChange_)
        onDataChange_();
}

void TFieldDataLink::EditingChanged()
{
    if (onEditingChange_)
        onEditingChange_();
}

void TFieldDataLink::UpdateData()
{
    if (!modified_)
        return;
    if (Field() && onUpdateData_)
        onUpdateData_();
    // Cleared even when there is no field or handler, dropping the text.
    modified_ = false;
}
