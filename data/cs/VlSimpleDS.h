// The editable dataset for grids and forms: a client dataset wired to its
// own statement and to a provider that writes changes back, so one
// component runs a select, caches the rows and saves edits.
//
// With AutoApplyUpdates every post and delete is written at once, and
// AutoReconcileError resolves what the server refused:
//
//   browse --Edit/Insert--> edit|insert --Post--> change pending --ApplyChanges-->
//       written (log empty, browse)
//     | conflict resolved by the rules or the conflict window (browse)
//     | refused: the record back in edit|insert with the user's values, raised
//     | the user cancelled the conflict window: back in edit, silent abort
//   browse --Delete--> delete pending --ApplyChanges--> the same outcomes
//   edit|insert --Cancel--> every pending change dropped
//
// ApplyChanges never ends with a change pending and nothing raised.
#pragma once

#include "data/cs/SqlResolver.h"
#include "data/cs/VlDBError.h"
#include "data/cs/VlQueryCS.h"
#include "data/dataset/ClientDataSet.h"
#include "data/dataset/VlMemQuery.h"

#include <functional>
#include <memory>

class TVlConnectionCS;
class TVlCustomSimpleDataSet;

// Runs the simple dataset's statement; its rows go straight to the client
// dataset. Never opened itself.
class TVlInternalSQLDataSet : public TVlQueryCS {
public:
    explicit TVlInternalSQLDataSet(TVlCustomSimpleDataSet* owner);

    TVlCustomSimpleDataSet* Owner() const { return owner_; }
    QString CommandText() const { return SQLText(); }
    void SetCommandText(const QString& v) { SetSQL(v); }
    // Only queries are run; other kinds are stored for callers.
    int CommandType() const { return commandType_; }
    void SetCommandType(int v) { commandType_ = v; }
    // Always off: the statement's own columns are the fields.
    bool GetMetaData() const { return false; }
    void SetGetMetaData(bool) {}
    int MaxBlobSize() const { return maxBlobSize_; }
    void SetMaxBlobSize(int v) { maxBlobSize_ = v; }
    const QString& SortFieldNames() const { return sortFieldNames_; }
    void SetSortFieldNames(const QString& v) { sortFieldNames_ = v; }
    void DestroyFields() { ClearFields(); }
    ::TDataProvider& Rows() { return RowSource(); }

private:
    TVlCustomSimpleDataSet* owner_;
    int commandType_ = 0;
    int maxBlobSize_ = -1;
    QString sortFieldNames_;
};

class TVlCustomSimpleDataSet : public TClientDataSet {
public:
    TVlCustomSimpleDataSet();
    ~TVlCustomSimpleDataSet() override;

    virtual QString ClassName() const { return QStringLiteral("TVlCustomSimpleDataSet"); }

    // The connection in use; without one given, an internal one.
    TVlConnectionCS* Connection() const { return connection_; }
    virtual void SetConnection(TVlConnectionCS* connection);
    TVlConnectionCS* InternalConnection() const { return internalConnection_.get(); }
    TVlInternalSQLDataSet& DataSet() const { return *dataSet_; }
    TVlSQLResolver& Resolver() const { return *provider_; }
    TVlDataCache& DataCache() const { return *dataCache_; }
    // The client dataset's optional parameters; "TABLE_NAME" names the
    // table the changes go to.
    QString OptionalParam(const QString& name) const;
    void SetOptionalParam(const QString& name, const QString& value);

    bool AutoApplyUpdates() const { return autoApplyUpdates_; }
    void SetAutoApplyUpdates(bool v);
    bool AutoReconcileError() const { return autoReconcileError_; }
    void SetAutoReconcileError(bool v);
    // While a form builds the component: setters report instead of raising.
    bool Loading() const { return loading_; }
    void SetLoading(bool v) { loading_ = v; }
    void Loaded();

    // Writes the pending changes; see the header comment.
    void ApplyChanges();
    // Undoes the last local change (and, while applying, the one before);
    // with `refresh` reads the record again from the server.
    void RevertRecord(bool refresh);
    using TClientDataSet::RevertRecord;

    // Reads the rows again from the server, staying on the current record
    // (by its key fields, else by its position). With changes pending only
    // the current record is read again.
    void RefreshKeepingPosition();
    // Reads the current record again from the server; a record gone from
    // the server leaves the dataset. False when that was not possible.
    bool RefreshRecord();
    // The server's count of the rows the dataset stands for: `count(` +
    // the expression (default "*") + `)` over its statement.
    virtual int RecordCountCS(const QString& countExpression = QString());

    // Bookmarks that stand for the two ends ("BOF", "EOF") when asked to.
    TBookmark GetMarkedBookmark(bool markers) const;
    void GotoMarkedBookmark(const TBookmark& bookmark);
    void FreeMarkedBookmark(TBookmark& bookmark);

    bool Applying() const { return applying_; }
    int ReconcileOutcome() const { return reconcileOutcome_; }
    TUpdateStatus LastErrorKind() const { return lastErrorKind_; }
    TDataSetState LastState() const { return lastState_; }
    TDataSetState LastEditState() const { return lastEditState_; }
    const QString& LastErrorMessage() const { return lastErrorMessage_; }

protected:
    virtual void BeforeDeleteHook() {}
    virtual void AfterDeleteHook() {}
    virtual void CreateInternalConnection();
    // After a revert that asked for the server's values: the one record.
    virtual void RefreshAfterRevert() { RefreshRecord(); }
    // Runs after opening: the simple dataset propagates its key flags.
    virtual void PrepareInternalFields() {}

    void DoAfterPost() override;
    void DoAfterCancel() override;
    void DoBeforeDelete() override;
    void DoAfterDelete() override;
    void DoAfterOpen() override;
    void HandlePostError(const Exception& error, TDataAction& action) override;
    void HandleEditError(const Exception& error, TDataAction& action) override;
    void HandleDeleteError(const Exception& error, TDataAction& action) override;
    void StateChanged(TDataSetState previous) override;
    void InternalOpen() override;
    void InternalPost() override;
    void InternalCancel() override;

private:
    struct TReconcileHandler;
    friend struct TReconcileHandler;
    void Reconcile(const TDeltaRecord& change, const Exception& error, TReconcileAction& action);
    void ApplyPasses();
    void FollowUp(int outcome);
    void BackToEdit();
    void ReInsert();
    void RevertFailed(bool refresh);
    int AskWindow(const TDeltaRecord& change, bool deleted, const Exception& error);
    bool GoToFailed();
    [[noreturn]] void RaiseFailure(const QString& message);

    void Watch(TVlConnectionCS* connection);
    void ConnectionDestroyed();

    TVlConnectionCS* connection_ = nullptr;
    // The destroy listener on an outside connection, 0 for none.
    int watch_ = 0;
    std::unique_ptr<TVlConnectionCS> internalConnection_;
    std::unique_ptr<TVlInternalSQLDataSet> dataSet_;
    std::unique_ptr<TVlSQLResolver> provider_;
    std::unique_ptr<TVlDataCache> dataCache_;
    QStringList optionalParams_;
    bool autoApplyUpdates_ = false;
    bool autoReconcileError_ = false;
    bool loading_ = false;
    bool applying_ = false;
    int reconcileOutcome_ = 0;
    TUpdateStatus lastErrorKind_ = usUnmodified;
    TDataSetState lastState_ = dsInactive;
    TDataSetState lastEditState_ = dsInactive;
    QString lastErrorMessage_;
    // The change the server refused last, and what to do with it.
    TDeltaRecord failed_;
    QString lastServerError_;
    bool backToEdit_ = false;
    bool mergedRow_ = false;
    // Deleting a record the server no longer has: no hooks, no apply.
    bool quiet_ = false;
};

class TVlSimpleDataSet : public TVlCustomSimpleDataSet {
public:
    TVlSimpleDataSet();
    QString ClassName() const override { return QStringLiteral("TVlSimpleDataSet"); }

    bool AutoPropagatePfInKey() const { return autoPropagatePfInKey_; }
    void SetAutoPropagatePfInKey(bool v) { autoPropagatePfInKey_ = v; }
    const TBookmark& SavedBookmark() const { return savedBookmark_; }
    // Opens with no local order and the controls disabled; closing forgets
    // the internal fields.
    void SetActive(bool v) override;

protected:
    void BeforeDeleteHook() override;
    void AfterDeleteHook() override;
    void PrepareInternalFields() override;
    // The whole dataset is read again, staying on the record.
    void RefreshAfterRevert() override { RefreshKeepingPosition(); }

private:
    bool autoPropagatePfInKey_ = true;
    bool ownFields_ = false;
    TBookmark savedBookmark_;
};

// The conflict window: the dataset (on the refused record, its fields
// showing the change's old, new and server values), the change, whether the
// row was deleted by another user, the error and the update kind. Answers 2
// (first choice), 4 (cancel) or 5 (second choice). Installed by the window's
// unit; without it a conflict counts as cancelled and is reported.
using TVlReconcileDialogHook
    = std::function<int(TVlCustomSimpleDataSet&, const TDeltaRecord&, bool, const Exception&, TUpdateStatus)>;
extern TVlReconcileDialogHook VlReconcileDialog;

// Whether the change's row is gone from the server: as the resolver's
// re-read found it, else by the old and server values.
bool VlDeletedByOther(const TDeltaRecord& change, const Exception* error = nullptr);
// Copies the client dataset's key flags (and cleared where flags) to the
// internal dataset's fields of the same names.
void VlPropagateKeyFlags(TVlCustomSimpleDataSet& dataSet);
// Orders by the names, then by the key fields so the order is unique,
// staying on the current record.
void VlSetOrderKeepPosition(TClientDataSet& dataSet, const QString& indexFieldNames);
int VlRecordCountCS(TVlCustomSimpleDataSet& dataSet, const QString& countExpression = QString());

// The simple dataset's error: translated when VlRaiseOwnErrors, with its
// statement, key fields and the refused record's values.
EVlDBSimpleDSError VlSimpleDSError(TVlCustomSimpleDataSet& dataSet, TVlOperation operation, const QString& message);
[[noreturn]] void VlRaiseSimpleDSError(TVlCustomSimpleDataSet& dataSet, TUpdateStatus kind, const QString& message);
