/*
 * Records the in-memory query's last states and keeps the object cache's handle table in step with
 * its dataset. The query's overrides only note a state around the base call. The cache's Clear
 * walks every record and zeroes its handle before dropping the object. It runs both when the
 * dataset is replaced and when the cache is destroyed.
 */
#include "data/dataset/VlMemQuery.h"

#include <QDebug>

void TVlMemQuery::SetActive(bool v)
{
    TClientDataSet::SetActive(v);
    if (!v || !Active())
        return;
    bool largeObjects = false;
    for (int i = 0; i < FieldCount(); ++i)
        largeObjects = largeObjects || (Fields(i).DataType() >= ftBlob && Fields(i).DataType() <= ftOraClob);
    SetLogChanges(largeObjects);
}

// Temporary states (calculation among them) never notify, so only key
// setting has to be left out here.
void TVlMemQuery::StateChanged(TDataSetState previous)
{
    TClientDataSet::StateChanged(previous);
    if (State() != dsSetKey)
        lastState_ = State();
}

void TVlMemQuery::InternalPost()
{
    // Taken before the base call, while the state is still the one being posted.
    lastEditState_ = State();
    TClientDataSet::InternalPost();
}

void TVlMemQuery::InternalCancel()
{
    if (State() == dsEdit || State() == dsInsert)
        lastEditState_ = State();
    TClientDataSet::InternalCancel();
}

TVlDataCache::~TVlDataCache()
{
    // The objects go with the cache whatever the dataset does.
    try {
        // An exception must not leave the destructor, so a failure is only logged. Objects not yet
        // erased are still freed with the map.
        Clear();
    } catch (const std::exception& e) {
        qWarning() << "TVlDataCache:" << e.what();
    }
}

void TVlDataCache::SetDataSet(std::unique_ptr<TDataSet> dataSet)
{
    // Only an active dataset's handles are zeroed. The move then destroys the old dataset.
    if (dataSet_ && dataSet_->Active())
        Clear();
    dataSet_ = std::move(dataSet);
}

std::int64_t TVlDataCache::Hold(std::unique_ptr<QObject> object)
{
    // Handles count up from 1 and are not reused, so 0 stays free to mean no object.
    const std::int64_t handle = nextHandle_++;
    objects_[handle] = std::move(object);
    return handle;
}

QObject* TVlDataCache::Object(std::int64_t handle) const
{
    const auto it = objects_.find(handle);
    return it != objects_.end() ? it->second.get() : nullptr;
}

void TVlDataCache::Clear()
{
    if (!dataSet_ || !dataSet_->Active())
        return;
    TField& value = dataSet_->FieldByName(QStringLiteral("Value"));
    for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) {
        const std::int64_t handle = value.AsInteger();
        dataSet_->Edit();
        try {
            // The field is zeroed and posted before the object is erased. If the post fails, the
            // object stays held under the handle the record still shows.
            value.SetAsInteger(0);
            dataSet_->Post();
        } catch (...) {
            dataSet_->Cancel();
            throw;
        }
        objects_.erase(handle);
    }
    // Once the dataset is closed, a second Clear returns at once.
    dataSet_->Close();
}
