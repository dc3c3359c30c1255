// The in-memory table of the error windows and the object cache of every
// simple dataset.
#pragma once

#include "data/dataset/ClientDataSet.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <unordered_map>

// A client dataset without a provider that remembers its last states and
// keeps a change log only when it holds large-object fields.
class TVlMemQuery : public TClientDataSet {
public:
    // The last state that was not key setting, and the state (edit or
    // insert) at the last post or cancel; both start inactive.
    TDataSetState LastState() const { return lastState_; }
    TDataSetState LastEditState() const { return lastEditState_; }

    void SetActive(bool v) override;

protected:
    void StateChanged(TDataSetState previous) override;
    void InternalPost() override;
    void InternalCancel() override;

private:
    TDataSetState lastState_ = dsInactive;
    TDataSetState lastEditState_ = dsInactive;
};

// Objects owned on behalf of a dataset's records. Each record's integer
// field "Value" holds a handle into the cache's own table of objects, so no
// pointer is ever stored in (and cut by) an integer field.
class TVlDataCache {
public:
    TVlDataCache() = default;
    ~TVlDataCache();
    TVlDataCache(const TVlDataCache&) = delete;
    TVlDataCache& operator=(const TVlDataCache&) = delete;

    // The dataset, supplied by the application; none until then.
    TDataSet* DataSet() const { return dataSet_.get(); }
    void SetDataSet(std::unique_ptr<TDataSet> dataSet);

    // Takes an object and returns the handle to store in "Value" (never 0).
    std::int64_t Hold(std::unique_ptr<QObject> object);
    // The object of a handle; null for 0 and unknown handles.
    QObject* Object(std::int64_t handle) const;

    // Frees every record's object, setting its "Value" to 0, then closes
    // the dataset. A failed post cancels the edit and raises.
    void Clear();

private:
    std::unique_ptr<TDataSet> dataSet_;
    std::unordered_map<std::int64_t, std::unique_ptr<QObject>> objects_;
    std::int64_t nextHandle_ = 1;
};
