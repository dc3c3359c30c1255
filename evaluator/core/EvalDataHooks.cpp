/*
 * Keeps the named datasets in a vector searched one by one, with names matched without regard to
 * case; Add updates a match in place, so each name appears only once.
 */
#include "evaluator/core/EvalDataHooks.h"

void TObjectEvalList::Add(const QString& name, bool readOnly, TDataSet* dataSet)
{
    for (TObjectEval& item : items_) {
        if (QString::compare(item.Name, name, Qt::CaseInsensitive) == 0) {
            item.ReadOnly = readOnly;
            item.DataSet = dataSet;
            return;
        }
    }
    // Only a new name is appended, and the push_back can move the items, so pointers returned
    // earlier by Find may no longer be valid.
    items_.push_back(TObjectEval{name, readOnly, dataSet});
}

const TObjectEval* TObjectEvalList::Find(const QString& name) const
{
    for (const TObjectEval& item : items_) {
        if (QString::compare(item.Name, name, Qt::CaseInsensitive) == 0)
            return &item;
    }
    return nullptr;
}
