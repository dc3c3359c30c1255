// Data sources and data links: how controls follow a dataset. A link reads a
// window of BufferCount records around the cursor, never the whole table.
#pragma once

#include "data/dataset/DataSet.h"

#include <functional>
#include <vector>

class TDataLink;

class TDataSource {
public:
    using TDataChangeEvent = std::function<void(TDataSource&, const TField*)>;
    using TNotifyEvent = std::function<void(TDataSource&)>;

    TDataSource() = default;
    ~TDataSource();
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;

    TDataSet* DataSet() const { return dataSet_; }
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool v);
    // Whether controls may put the dataset into edit state by themselves.
    bool AutoEdit() const { return autoEdit_; }
    void SetAutoEdit(bool v) { autoEdit_ = v; }
    // The dataset's state, or inactive while disabled or unbound.
    TDataSetState State() const;
    // Puts the dataset into edit state when AutoEdit allows it.
    void Edit();

    const TDataChangeEvent& OnDataChange() const { return onDataChange_; }
    void SetOnDataChange(TDataChangeEvent e) { onDataChange_ = std::move(e); }
    const TNotifyEvent& OnStateChange() const { return onStateChange_; }
    void SetOnStateChange(TNotifyEvent e) { onStateChange_ = std::move(e); }

private:
    friend class TDataSet;
    friend class TDataLink;
    void Notify(TDataEvent event, const TField* field, int scrolled);
    void ActiveChanged();

    TDataSet* dataSet_ = nullptr;
    bool enabled_ = true;
    bool autoEdit_ = true;
    std::vector<TDataLink*> links_;
    TDataSetState lastState_ = dsInactive;
    TDataChangeEvent onDataChange_;
    TNotifyEvent onStateChange_;
};

class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return dataSource_; }
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }
    bool Active() const { return active_; }
    bool Editing() const { return editing_; }
    bool Edit();

    // How many records this link shows at once.
    int BufferCount() const { return bufferCount_; }
    void SetBufferCount(int v);
    // Records in this link's window (at most BufferCount).
    int RecordCount() const;
    // Slot of the current record in this link's window; setting it makes
    // the fields read another slot (a grid drawing its rows).
    int ActiveRecord() const;
    void SetActiveRecord(int slot);
    // The record in a slot of this link's window (values by field index),
    // read without moving the active record; null outside the window.
    const TRecordBuffer* RecordAt(int slot) const;

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void RecordChanged(const TField* /*field*/) {}
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void CheckBrowseMode() {}
    // Hands a pending control edit to its field.
    virtual void UpdateData() {}

private:
    friend class TDataSource;
    friend class TDataSet;
    void Notify(TDataEvent event, const TField* field, int scrolled);
    void UpdateState();
    void FitWindow();

    TDataSource* dataSource_ = nullptr;
    int bufferCount_ = 1;
    int first_ = 0; // this link's first slot in the dataset's window
    bool active_ = false;
    bool editing_ = false;
};

// The link of a control bound to one field (an edit, a combo box): finds its
// field by name whenever the dataset opens or changes its layout, tells the
// control when that field's value or the record changes, and hands the
// control's pending text to the field when the dataset writes the record.
class TFieldDataLink : public TDataLink {
public:
    using TNotifyEvent = std::function<void()>;

    const QString& FieldName() const { return fieldName_; }
    void SetFieldName(const QString& name);
    // The bound field while the dataset is open and has it; otherwise null.
    TField* Field() const { return field_.Get(); }
    // The control may change the value: the link's field can be modified.
    bool CanModify() const;
    // Puts the dataset into editing when the field can be modified; true
    // when the dataset is being edited afterwards.
    bool Edit();
    // The control holds text not yet handed to the field.
    bool Modified() const { return modified_; }
    void SetModified() { modified_ = true; }
    // Drops the pending text: the control shows the field's value again.
    void Reset();

    // The field's value or the record changed (the control shows it again).
    const TNotifyEvent& OnDataChange() const { return onDataChange_; }
    void SetOnDataChange(TNotifyEvent e) { onDataChange_ = std::move(e); }
    const TNotifyEvent& OnEditingChange() const { return onEditingChange_; }
    void SetOnEditingChange(TNotifyEvent e) { onEditingChange_ = std::move(e); }
    // Hand the pending text to the field now.
    const TNotifyEvent& OnUpdateData() const { return onUpdateData_; }
    void SetOnUpdateData(TNotifyEvent e) { onUpdateData_ = std::move(e); }
    const TNotifyEvent& OnActiveChange() const { return onActiveChange_; }
    void SetOnActiveChange(TNotifyEvent e) { onActiveChange_ = std::move(e); }

protected:
    void ActiveChanged() override;
    void LayoutChanged() override;
    void RecordChanged(const TField* field) override;
    void EditingChanged() override;
    void UpdateData() override;

private:
    void FindField();

    QString fieldName_;
    TLifeRef<TField> field_;
    bool modified_ = false;
    TNotifyEvent onDataChange_, onEditingChange_, onUpdateData_, onActiveChange_;
};
