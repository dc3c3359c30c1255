/*
 * Implements the simple dataset: a client dataset whose resolver reads through an internal SQL
 * query and writes the logged changes back over a connection, either one given from outside
 * (watched for destruction) or one it owns. With AutoApplyUpdates, DoAfterPost and DoAfterDelete
 * call ApplyChanges. With AutoReconcileError, each change the server refuses reaches Reconcile,
 * which records it in failed_ and picks an outcome code. ApplyPasses runs up to two ApplyUpdates
 * passes and lets FollowUp act on the code after each one. Failures end in VlRaiseSimpleDSError,
 * which builds the error from the dataset's statement, key fields and record.
 */
#include "data/cs/VlSimpleDS.h"

#include "data/cs/VlConnectionCS.h"
#include "framework/core/ApplicationHooks.h"
#include "framework/core/Exceptions.h"

// Empty until the window's unit assigns it; AskWindow then answers cancel without moving the
// cursor.
TVlReconcileDialogHook VlReconcileDialog;

namespace {

// Reconcile compares the whole server message with this text; only an exact match counts as a
// conflict that may go to the window.
const QString kRecordChanged = QStringLiteral("Record changed by another user");
// Not real bookmarks: GotoMarkedBookmark turns the two markers into First and Last, and
// FreeMarkedBookmark leaves them untouched.
const TBookmark kBofMarker = QByteArrayLiteral("BOF");
const TBookmark kEofMarker = QByteArrayLiteral("EOF");
// The conflict window's answers.
constexpr int kFirstChoice = 2;
// AskWindow folds every answer other than the two choices into this one.
constexpr int kCancelChoice = 4;
constexpr int kSecondChoice = 5;

// Statuses other than modified, inserted and deleted give voOther, for which VlSimpleDSError adds
// no note about missing key fields.
TVlOperation OperationOf(TUpdateStatus kind)
{
    switch (kind) {
    case usModified: return voUpdate;
    case usInserted: return voInsert;
    case usDeleted: return voDelete;
    default: return voOther;
    }
}

// Only data fields flagged pfInKey, in the dataset's field order; the list is empty when no field
// carries the flag.
QStringList KeyFieldNames(const TDataSet& dataSet)
{
    QStringList names;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields(i).FieldKind() == fkData && (dataSet.Fields(i).ProviderFlags() & pfInKey))
            names << dataSet.Fields(i).FieldName();
    return names;
}

// The fields show a change while it lives.
class TDeltaViewScope {
public:
    TDeltaViewScope(TClientDataSet& dataSet, const TDeltaRecord* change)
        : dataSet_(dataSet)
    {
        dataSet.SetDeltaView(change);
    }
    // Runs during unwinding too, so a raise made inside the scope still leaves the fields showing
    // the record.
    ~TDeltaViewScope() { dataSet_.SetDeltaView(nullptr); }
    TDeltaViewScope(const TDeltaViewScope&) = delete;
    TDeltaViewScope& operator=(const TDeltaViewScope&) = delete;

private:
    TClientDataSet& dataSet_;
};

} // namespace

TVlInternalSQLDataSet::TVlInternalSQLDataSet(TVlCustomSimpleDataSet* owner)
    : owner_(owner)
{
    SetName(QStringLiteral("InternalDataSet"));
}

// A named type rather than a lambda, so SetAutoReconcileError can recognise its own handler with
// target<TReconcileHandler>() and remove only that one.
struct TVlCustomSimpleDataSet::TReconcileHandler {
    TVlCustomSimpleDataSet* owner;
    void operator()(TClientDataSet&, const TDeltaRecord& change, const Exception& error, TReconcileAction& action) const
    {
        owner->Reconcile(change, error, action);
    }
};

TVlCustomSimpleDataSet::TVlCustomSimpleDataSet()
    : dataSet_(std::make_unique<TVlInternalSQLDataSet>(this))
    , dataCache_(std::make_unique<TVlDataCache>())
{
    // The resolver reads the internal query's row source, so dataSet_ must already exist here.
    provider_ = std::make_unique<TVlSQLResolver>(*dataSet_, dataSet_->Rows());
    SetProvider(provider_.get());
    SetPacketRecords(10);
    SetAutoOpen(true);
    // Must precede SetAutoReconcileError(true): that setter refuses to turn on while
    // AutoApplyUpdates is off and loading_ is false.
    SetAutoApplyUpdates(true);
    SetAutoReconcileError(true);
    if (VlDefaultConnection)
        SetConnection(VlDefaultConnection);
    else
        CreateInternalConnection();
}

TVlCustomSimpleDataSet::~TVlCustomSimpleDataSet()
{
    // Removes the destroy listener first, so an outside connection cannot call back into this
    // object while it is being torn down.
    Watch(nullptr);
    // Closed while the provider still exists; the base must not reach it.
    try {
        Close();
    } catch (const std::exception&) {
    }
    DetachProvider();
}

void TVlCustomSimpleDataSet::Watch(TVlConnectionCS* connection)
{
    // Only an outside connection carries a listener; CreateInternalConnection never registers one
    // on the internal connection.
    if (watch_ && connection_ && connection_ != internalConnection_.get())
        connection_->RemoveDestroyListener(watch_);
    // Stores the listener's id, 0 when no connection is given.
    watch_ = connection ? connection->AddDestroyListener([this] { ConnectionDestroyed(); }) : 0;
}

// The connection in use is going away: an internal one takes its place.
void TVlCustomSimpleDataSet::ConnectionDestroyed()
{
    // Zeroed first so nothing later tries to remove a listener from the connection that is being
    // destroyed.
    watch_ = 0;
    try {
        Close();
    } catch (const std::exception&) {
        // Closed all the same: the state is left before the rows are.
    }
    connection_ = nullptr;
    CreateInternalConnection();
}

void TVlCustomSimpleDataSet::CreateInternalConnection()
{
    // Assigning a new one destroys any internal connection held before.
    internalConnection_ = std::make_unique<TVlConnectionCS>();
    internalConnection_->SetConnectionName(QStringLiteral("InternalConnection"));
    connection_ = internalConnection_.get();
    dataSet_->SetConnection(connection_);
}

void TVlCustomSimpleDataSet::SetConnection(TVlConnectionCS* connection)
{
    // Setting the current connection again, or null while an internal one already exists, changes
    // nothing.
    if (connection == connection_ || (!connection && internalConnection_))
        return;
    if (!connection) {
        Close();
        Watch(nullptr);
        CreateInternalConnection();
        return;
    }
    // The open rows came through the previous connection.
    Close();
    // Called before connection_ is reassigned, so the listener is removed from the old connection
    // and added to the new one.
    Watch(connection);
    connection_ = connection;
    dataSet_->SetConnection(connection);
    // While loading, the internal connection is kept and Loaded releases it.
    if (!loading_)
        internalConnection_.reset();
}

void TVlCustomSimpleDataSet::Loaded()
{
    loading_ = false;
    // Releases the internal connection only when an outside one replaced it during loading.
    if (internalConnection_ && connection_ != internalConnection_.get())
        internalConnection_.reset();
}

// Lines have the form "NAME=value"; the first line whose prefix matches without regard to case
// wins, e.g. "table_name=ORDERS" gives "ORDERS" for "TABLE_NAME". No match gives an empty string.
QString TVlCustomSimpleDataSet::OptionalParam(const QString& name) const
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : optionalParams_)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return QString();
}

void TVlCustomSimpleDataSet::SetOptionalParam(const QString& name, const QString& value)
{
    const QString prefix = name + QLatin1Char('=');
    // Removes every line for the name, so duplicates disappear and an empty value just deletes the
    // parameter.
    optionalParams_.erase(std::remove_if(optionalParams_.begin(), optionalParams_.end(),
                              [&prefix](const QString& line) { return line.startsWith(prefix, Qt::CaseInsensitive); }),
        optionalParams_.end());
    if (!value.isEmpty())
        optionalParams_ << prefix + value;
    // TABLE_NAME also goes to the resolver at once; InternalOpen sets it again on each open.
    if (name.compare(QLatin1String("TABLE_NAME"), Qt::CaseInsensitive) == 0)
        provider_->SetTableNameOverride(value);
}

void TVlCustomSimpleDataSet::SetAutoApplyUpdates(bool v)
{
    autoApplyUpdates_ = v;
    // Reconciliation only runs inside ApplyChanges, so turning auto apply off also turns
    // AutoReconcileError off; the warning is shown only outside loading.
    if (v || !autoReconcileError_)
        return;
    SetAutoReconcileError(false);
    if (!loading_)
        ShowApplicationWarning(QStringLiteral("Al desactivar AutoApplyUpdates, se desactiva también AutoReconcileError"));
}

void TVlCustomSimpleDataSet::SetAutoReconcileError(bool v)
{
    if (v && !autoApplyUpdates_) {
        const QString text = QStringLiteral("Para que funcione AutoReconcileError, debe activarse antes AutoApplyUpdates");
        // Outside loading RaiseVlException is called; while loading only the warning is shown and
        // the flag stays off.
        if (!loading_)
            RaiseVlException(text);
        ShowApplicationWarning(text);
        autoReconcileError_ = false;
        return;
    }
    autoReconcileError_ = v;
    if (v)
        SetOnReconcileError(TReconcileHandler { this });
    else if (OnReconcileError() && OnReconcileError().target<TReconcileHandler>())
        SetOnReconcileError({}); // a handler the user assigned stays
}

void TVlCustomSimpleDataSet::InternalOpen()
{
    provider_->SetTableNameOverride(OptionalParam(QStringLiteral("TABLE_NAME")));
    TClientDataSet::InternalOpen();
}

// Fields are prepared before the base after-open handlers run, so those handlers see the
// propagated key flags.
void TVlCustomSimpleDataSet::DoAfterOpen()
{
    PrepareInternalFields();
    TClientDataSet::DoAfterOpen();
}

void TVlCustomSimpleDataSet::StateChanged(TDataSetState previous)
{
    TClientDataSet::StateChanged(previous);
    // dsSetKey and dsCalcFields are transient states and are not recorded.
    if (State() != dsSetKey && State() != dsCalcFields)
        lastState_ = State();
}

void TVlCustomSimpleDataSet::InternalPost()
{
    // Read before the base post leaves edit or insert state.
    lastEditState_ = State();
    TClientDataSet::InternalPost();
}

void TVlCustomSimpleDataSet::InternalCancel()
{
    if (State() == dsEdit || State() == dsInsert)
        lastEditState_ = State();
    TClientDataSet::InternalCancel();
}

void TVlCustomSimpleDataSet::DoAfterPost()
{
    // Written before the base after-post handlers run, so they see the outcome of the write.
    if (autoApplyUpdates_)
        ApplyChanges();
    TClientDataSet::DoAfterPost();
}

void TVlCustomSimpleDataSet::DoAfterCancel()
{
    // CancelUpdates drops every pending change, not only the record being cancelled.
    if (autoApplyUpdates_)
        CancelUpdates();
    TClientDataSet::DoAfterCancel();
}

void TVlCustomSimpleDataSet::DoBeforeDelete()
{
    TClientDataSet::DoBeforeDelete();
    // Skipped while applying, where FollowUp calls the hooks itself, and for quiet deletes.
    if (!applying_ && !quiet_)
        BeforeDeleteHook();
}

void TVlCustomSimpleDataSet::DoAfterDelete()
{
    if (!quiet_) {
        // Written first: the hook may read the rows again.
        if (autoApplyUpdates_)
            ApplyChanges();
        if (!applying_)
            AfterDeleteHook();
    }
    TClientDataSet::DoAfterDelete();
}

namespace {

// EAbort is a silent abort and is never turned into a dataset error.
bool IsAbort(const Exception& error)
{
    return dynamic_cast<const EAbort*>(&error) != nullptr;
}

} // namespace

void TVlCustomSimpleDataSet::HandlePostError(const Exception& error, TDataAction& action)
{
    // The base handler decides the action; only a failure that is not an abort is raised again as
    // a dataset error, tagged insert or modify from the current state.
    TClientDataSet::HandlePostError(error, action);
    if (action == daFail && !IsAbort(error))
        VlRaiseSimpleDSError(*this, State() == dsInsert ? usInserted : usModified, error.Message());
}

void TVlCustomSimpleDataSet::HandleEditError(const Exception& error, TDataAction& action)
{
    TClientDataSet::HandleEditError(error, action);
    if (action == daFail && !IsAbort(error))
        VlRaiseSimpleDSError(*this, usModified, error.Message());
}

void TVlCustomSimpleDataSet::HandleDeleteError(const Exception& error, TDataAction& action)
{
    TClientDataSet::HandleDeleteError(error, action);
    if (action == daFail && !IsAbort(error))
        VlRaiseSimpleDSError(*this, usDeleted, error.Message());
}

void TVlCustomSimpleDataSet::ApplyChanges()
{
    lastErrorMessage_.clear();
    // Auto apply is suspended while applying, so the posts and deletes FollowUp performs do not
    // call ApplyChanges again.
    const bool autoApply = autoApplyUpdates_;
    autoApplyUpdates_ = false;
    applying_ = true;
    // Restores both flags on every exit, including raises from ApplyPasses.
    struct TRestore {
        TVlCustomSimpleDataSet& d;
        bool autoApply;
        ~TRestore()
        {
            d.autoApplyUpdates_ = autoApply;
            d.applying_ = false;
        }
    } restore { *this, autoApply };
    PrepareInternalFields();
    if (!autoReconcileError_) {
        const int errors = ApplyUpdates(-1);
        // When the user has an OnReconcileError handler, that handler has already dealt with the
        // errors, so no count is raised.
        if (errors > 0 && !OnReconcileError())
            RaiseVlException(QStringLiteral("Ha habido %1 errores al aplicar los cambios").arg(errors));
        return;
    }
    ApplyPasses();
}

// Deadlocks get a second pass; whatever is still pending after it is
// raised with the last server error, the record left where the user can
// post it again.
void TVlCustomSimpleDataSet::ApplyPasses()
{
    // Per-pass state is reset; ApplyUpdates calls Reconcile for each refused change and FollowUp
    // acts on the last outcome. E.g. an insert hitting a deadlock gets outcome 0, stays logged and
    // is tried again in the second pass.
    for (int pass = 0; pass < 2 && ChangeCount() > 0; ++pass) {
        reconcileOutcome_ = 0;
        backToEdit_ = false;
        mergedRow_ = false;
        failed_ = TDeltaRecord();
        ApplyUpdates(-1);
        FollowUp(reconcileOutcome_);
        // lastErrorMessage_ is cleared only by ApplyChanges, so the first refusal with a message
        // raises at once.
        if (!lastErrorMessage_.isEmpty())
            RaiseFailure(lastErrorMessage_);
    }
    if (ChangeCount() == 0)
        return;
    // Only inserts and edits can go back into edit; a refused delete is raised as it stands.
    if (failed_.Kind == usInserted || failed_.Kind == usModified) {
        backToEdit_ = true;
        BackToEdit();
    }
    RaiseFailure(lastServerError_.isEmpty() ? QStringLiteral("Ha habido 1 errores al aplicar los cambios") : lastServerError_);
}

// Called by the client dataset for each refused change. raSkip leaves the change logged unless a
// branch picks another action. Outcomes for FollowUp: 0 none, 1 back to edit and raise or abort, 2
// merge, 3 delete locally, 4 insert again, 5 revert, 6 revert and read the row again, 7 revert,
// read again and delete again.
void TVlCustomSimpleDataSet::Reconcile(const TDeltaRecord& change, const Exception& error, TReconcileAction& action)
{
    lastErrorKind_ = change.Kind;
    failed_ = change;
    lastServerError_ = error.Message();
    backToEdit_ = false;
    mergedRow_ = false;
    action = raSkip;
    const QString& message = error.Message();
    const TVlErrorKind kind = VlErrorKind(message);
    const bool deadlock = kind == ekDeadlock || kind == ekDeadlockInTrigger;
    const bool changed = message == kRecordChanged;
    // With keepMessage false, lastErrorMessage_ stays empty and FollowUp ends in a silent EAbort.
    auto refuse = [&](bool keepMessage) {
        backToEdit_ = true;
        if (keepMessage)
            lastErrorMessage_ = message;
        reconcileOutcome_ = 1;
    };
    switch (change.Kind) {
    case usInserted:
        // A deadlock leaves the insert logged for the next pass.
        if (deadlock)
            reconcileOutcome_ = 0;
        else
            refuse(true);
        return;
    case usModified:
        // Only the record-changed conflict reaches the window; a deadlock in a trigger is tried
        // again and any other error, plain deadlocks included, is refused.
        if (changed)
            break;
        if (kind == ekDeadlockInTrigger)
            reconcileOutcome_ = 0;
        else
            refuse(true);
        return;
    case usDeleted:
        // A delete that was not a conflict: a deadlock is reverted, read again and deleted again
        // for the next pass, and any other error is reverted and raised.
        if (!changed) {
            if (deadlock) {
                reconcileOutcome_ = 7;
            } else {
                lastErrorMessage_ = message;
                reconcileOutcome_ = 5;
            }
            return;
        }
        // The row is already gone from the server, so the delete is merged without asking.
        if (VlDeletedByOther(change, &error)) {
            reconcileOutcome_ = 2;
            return;
        }
        break;
    default:
        RaiseInternalError(QStringLiteral("OnReconcileError"));
    }

    // Reached only for record-changed conflicts on edits and on deletes whose row is still on the
    // server.
    const bool deleted = VlDeletedByOther(change, &error);
    // Without a window nobody chose: cancelled, and the user is told.
    const bool told = !VlReconcileDialog;
    const int answer = AskWindow(change, deleted, error);
    if (change.Kind == usModified && !deleted) {
        // The first choice merges the user's fields over the server row, and the second takes the
        // server's values.
        if (answer == kFirstChoice) {
            // The user's fields over the other user's row, confirmed by the server.
            try {
                TDeltaRecord merged = change;
                provider_->ApplyMerge(merged);
                failed_.CurValues = merged.CurValues;
                mergedRow_ = true;
                action = raMerge;
                reconcileOutcome_ = 0;
            } catch (const Exception& e) {
                lastServerError_ = e.Message();
                backToEdit_ = true;
                lastErrorMessage_ = e.Message();
                reconcileOutcome_ = 1;
            }
        } else if (answer == kSecondChoice) {
            action = raRefresh;
            reconcileOutcome_ = 0;
        } else {
            refuse(told);
        }
    } else if (change.Kind == usModified) {
        if (answer == kFirstChoice) {
            reconcileOutcome_ = 4;
        } else if (answer == kSecondChoice) {
            action = raCancel;
            reconcileOutcome_ = 3;
        } else {
            refuse(told);
        }
    } else {
        // A delete of a changed row: the first choice deletes again against the fresh row, and the
        // second keeps the server's row. A cancel reverts and raises only when there was no
        // window.
        if (answer == kFirstChoice) {
            reconcileOutcome_ = 7;
        } else if (answer == kSecondChoice) {
            reconcileOutcome_ = 6;
        } else {
            if (told)
                lastErrorMessage_ = message;
            reconcileOutcome_ = 5;
        }
    }
}

int TVlCustomSimpleDataSet::AskWindow(const TDeltaRecord& change, bool deleted, const Exception& error)
{
    if (!VlReconcileDialog)
        return kCancelChoice;
    // The window sees the dataset on the refused record, its fields showing the change only while
    // the window is open.
    GoToFailed();
    const TDeltaViewScope view(*this, &change);
    const int answer = VlReconcileDialog(*this, change, deleted, error, change.Kind);
    return answer == kFirstChoice || answer == kSecondChoice ? answer : kCancelChoice;
}

bool TVlCustomSimpleDataSet::GoToFailed()
{
    // False without a bookmark or when it is no longer valid, as after RevertFailed cleared it for
    // a row the server no longer has.
    if (failed_.Bookmark.isEmpty() || !BookmarkValid(failed_.Bookmark))
        return false;
    if (GetBookmark() != failed_.Bookmark)
        GotoBookmark(failed_.Bookmark);
    return true;
}

void TVlCustomSimpleDataSet::BackToEdit()
{
    // Does nothing unless a refusal asked for it and the record can still be reached.
    if (!backToEdit_ || !GoToFailed())
        return;
    Edit();
    // Edit opens in dsEdit, so a refused insert is switched to dsInsert.
    if (failed_.Kind == usInserted)
        SetState(dsInsert);
    // Marked modified so the next Post writes the record again even without new edits.
    SetModified(true);
}

void TVlCustomSimpleDataSet::RevertFailed(bool refresh)
{
    TClientDataSet::RevertRecord(failed_.Bookmark);
    GoToFailed();
    if (!refresh)
        return;
    // Reading the rows again renumbers them: the record is where the
    // refresh left the cursor, unless the server no longer has it.
    const QStringList keys = KeyFieldNames(*this);
    // The key is captured before the refresh so the record can be recognised afterwards; e.g. key
    // ID 7 keeps the bookmark only if the cursor lands on ID 7. Without key fields any non-empty
    // result counts as the same record.
    std::vector<TVariant> key;
    for (const QString& name : keys)
        key.push_back(FieldByName(name).Value());
    RefreshAfterRevert();
    bool same = !IsEmpty();
    for (qsizetype i = 0; same && i < keys.size(); ++i)
        same = CompareVariants(FieldByName(keys[i]).Value(), key[size_t(i)]) == 0;
    failed_.Bookmark = same ? GetBookmark() : TBookmark();
}

void TVlCustomSimpleDataSet::FollowUp(int outcome)
{
    // Merged server values are stored before the outcome is handled.
    if (mergedRow_)
        StoreRecordValues(failed_.Bookmark, failed_.CurValues);
    switch (outcome) {
    case 1:
        // Both paths raise, so this case never falls through into the next.
        BackToEdit();
        if (lastErrorMessage_.isEmpty())
            throw EAbort();
        RaiseFailure(lastErrorMessage_);
    case 2:
        MergeRecord(failed_.Bookmark);
        break;
    case 3:
        // The hooks are called here because applying_ suppresses them inside DoBeforeDelete and
        // DoAfterDelete.
        BeforeDeleteHook();
        if (GoToFailed())
            Delete();
        MergeRecord(failed_.Bookmark);
        AfterDeleteHook();
        break;
    case 4:
        ReInsert();
        MergeRecord(failed_.Bookmark);
        break;
    case 5:
        RevertFailed(false);
        break;
    case 6:
        RevertFailed(true);
        break;
    case 7:
        RevertFailed(true);
        if (GoToFailed())
            Delete(); // logged again for the next pass
        break;
    default:
        break;
    }
}

// Through a private query; the statement names the data fields, the values
// go as parameters of the fields' types.
void TVlCustomSimpleDataSet::ReInsert()
{
    if (!GoToFailed())
        return;
    QStringList names, markers;
    std::vector<const TField*> fields;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField& f = Fields(i);
        if (f.FieldKind() != fkData)
            continue;
        names << VlQuoteIdentifier(f.FieldName());
        // Markers follow the collected fields' order, so parameter i gets field i; e.g. fields ID
        // and NAME give "values (:p0,:p1)".
        markers << QStringLiteral(":p%1").arg(fields.size());
        fields.push_back(&f);
    }
    TVlQueryCS query;
    query.SetConnection(connection_);
    query.SetSQL(QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(VlQuoteIdentifier(provider_->TableName()), names.join(QLatin1Char(',')), markers.join(QLatin1Char(','))));
    for (size_t i = 0; i < fields.size(); ++i) {
        TParam& param = query.Params().Items(int(i));
        param.SetDataType(fields[i]->DataType());
        const TVariant value = fields[i]->Value();
        // An empty value is sent as a cleared parameter rather than as a value.
        if (value.IsEmpty())
            param.Clear();
        else
            param.SetValue(value);
    }
    try {
        query.ExecSQL();
    } catch (...) {
        // A failed insert leaves the record in edit and modified for the user, and the error
        // propagates.
        Edit();
        SetModified(true);
        throw;
    }
}

void TVlCustomSimpleDataSet::RaiseFailure(const QString& message)
{
    // The error is built while the fields show the refused change when failed_ holds one, and the
    // scope restores the normal view as the raise unwinds.
    const TDeltaViewScope view(*this, failed_.Kind == usUnmodified ? nullptr : &failed_);
    VlRaiseSimpleDSError(*this, lastErrorKind_, message);
}

void TVlCustomSimpleDataSet::RevertRecord(bool refresh)
{
    UndoLastChange(true);
    // While applying, a second undo runs only if the log still holds a change.
    if (applying_ && ChangeCount() > 0)
        UndoLastChange(true);
    if (refresh)
        RefreshAfterRevert();
}

bool TVlCustomSimpleDataSet::RefreshRecord()
{
    // Needs an open, non-empty dataset and key fields on the resolver; otherwise it returns false
    // without reading.
    if (!Active() || IsEmpty() || !provider_->HasKeyFields())
        return false;
    CheckBrowseMode();
    std::vector<TVariant> values;
    // Values follow the resolver's column order; a column with no field is sent as null.
    for (const TFieldDef& def : provider_->Columns()) {
        const TField* f = FindField(def.Name);
        values.push_back(f ? f->Value() : TVariant::Null());
    }
    const TBookmark bookmark = GetBookmark();
    const std::optional<std::vector<TVariant>> row = provider_->ReadRow(values);
    if (row) {
        StoreRecordValues(bookmark, *row);
        return true;
    }
    // A row the server no longer has is deleted locally without logging and with quiet_ set, so no
    // hooks or apply run; both flags are restored on each path.
    const bool log = LogChanges();
    SetLogChanges(false);
    quiet_ = true;
    try {
        Delete();
    } catch (...) {
        quiet_ = false;
        SetLogChanges(log);
        throw;
    }
    quiet_ = false;
    SetLogChanges(log);
    return true;
}

void TVlCustomSimpleDataSet::RefreshKeepingPosition()
{
    if (!Active())
        return;
    CheckBrowseMode();
    // With changes pending only the current record is read again.
    if (ChangeCount() > 0) {
        RefreshRecord();
        return;
    }
    const QStringList keys = KeyFieldNames(*this);
    std::vector<TVariant> values;
    if (!IsEmpty())
        for (const QString& name : keys)
            values.push_back(FieldByName(name).Value());
    const int position = RecNo();
    ReloadRecords();
    if (!keys.isEmpty() && !values.empty()) {
        // Relocates by the key values joined with ';'; failing that, the position fallback below
        // is used.
        if (Locate(keys.join(QLatin1Char(';')), values, 0))
            return;
    }
    if (position > 1)
        MoveBy(position - 1);
}

TBookmark TVlCustomSimpleDataSet::GetMarkedBookmark(bool markers) const
{
    // BOF is tested first, so an empty dataset, at both ends, gives the BOF marker.
    if (markers && Bof())
        return kBofMarker;
    if (markers && Eof())
        return kEofMarker;
    return GetBookmark();
}

void TVlCustomSimpleDataSet::GotoMarkedBookmark(const TBookmark& bookmark)
{
    if (bookmark == kBofMarker)
        First();
    else if (bookmark == kEofMarker)
        Last();
    else
        GotoBookmark(bookmark);
}

void TVlCustomSimpleDataSet::FreeMarkedBookmark(TBookmark& bookmark)
{
    // The markers are shared constants and are never cleared.
    if (bookmark != kBofMarker && bookmark != kEofMarker)
        bookmark.clear();
}

TVlSimpleDataSet::TVlSimpleDataSet() = default;

void TVlSimpleDataSet::SetActive(bool v)
{
    if (v == Active())
        return;
    if (!v) {
        TVlCustomSimpleDataSet::SetActive(false);
        // Destroys the internal fields only when PrepareInternalFields created them.
        if (autoPropagatePfInKey_ && ownFields_) {
            DataSet().DestroyFields();
            ownFields_ = false;
        }
        return;
    }
    // Opened in the server's order; the local one comes back afterwards.
    const QString index = IndexFieldNames();
    if (!index.isEmpty())
        SetIndexFieldNames(QString());
    // The controls stay disabled for the scope, and the saved index is restored both after a
    // failed open and after a successful one.
    const TControlsOff off(*this);
    try {
        TVlCustomSimpleDataSet::SetActive(true);
    } catch (...) {
        SetIndexFieldNames(index);
        throw;
    }
    SetIndexFieldNames(index);
}

void TVlSimpleDataSet::PrepareInternalFields()
{
    if (!autoPropagatePfInKey_ || !Active())
        return;
    TVlInternalSQLDataSet& inner = DataSet();
    // Fields are created from the resolver's columns only when the internal dataset has none, and
    // are then owned for SetActive to destroy on close.
    if (inner.FieldCount() == 0) {
        for (const TFieldDef& def : Resolver().Columns())
            inner.AddField(def.Name, def.DataType, def.Size);
        ownFields_ = true;
    }
    VlPropagateKeyFlags(*this);
}

void TVlSimpleDataSet::BeforeDeleteHook()
{
    // Saved only when deletes are written and reconciled at once.
    if (AutoApplyUpdates() && AutoReconcileError())
        savedBookmark_ = GetBookmark();
}

void TVlSimpleDataSet::AfterDeleteHook()
{
    if (!(AutoApplyUpdates() && AutoReconcileError()))
        return;
    savedBookmark_.clear();
    // After the delete the whole dataset is read again, staying on a record.
    RefreshKeepingPosition();
}

bool VlDeletedByOther(const TDeltaRecord& change, const Exception* error)
{
    // A record-changed error whose re-read knew the server row decides on its own.
    if (const auto* changed = dynamic_cast<const EVlRecordChanged*>(error); changed && changed->ServerRow() != srUnknown)
        return changed->ServerRow() == srDeleted;
    for (size_t col = 0; col < change.OldValues.size(); ++col) {
        const TVariant& old = change.OldValues[col];
        const TVariant current = col < change.CurValues.size() ? change.CurValues[col] : TVariant();
        // A column where the server still shows a value keeps the row alive: an assigned old value
        // with an unassigned current one, or an empty old value with a null current one. Columns
        // beyond CurValues count as a default TVariant. With no old values the result is true.
        if (!old.IsEmpty() && current.IsUnassigned())
            return false;
        if (old.IsEmpty() && current.IsNull())
            return false;
    }
    return true;
}

void VlPropagateKeyFlags(TVlCustomSimpleDataSet& dataSet)
{
    TVlInternalSQLDataSet& inner = dataSet.DataSet();
    // pfInKey is cleared everywhere first, so keys removed on the client also disappear inside.
    for (int i = 0; i < inner.FieldCount(); ++i)
        inner.Fields(i).SetProviderFlags(inner.Fields(i).ProviderFlags() & ~pfInKey);
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const TField& f = dataSet.Fields(i);
        if (f.FieldKind() != fkData)
            continue;
        TField* target = inner.FindField(f.FieldName());
        if (!target)
            continue;
        if (f.ProviderFlags() & pfInKey)
            target->SetProviderFlags(target->ProviderFlags() | pfInKey);
        // pfInWhere is only ever removed here, never added.
        if (!(f.ProviderFlags() & pfInWhere))
            target->SetProviderFlags(target->ProviderFlags() & ~pfInWhere);
    }
}

void VlSetOrderKeepPosition(TClientDataSet& dataSet, const QString& indexFieldNames)
{
    const QStringList keys = KeyFieldNames(dataSet);
    // Without key fields the order is set as given and the position is not kept.
    if (keys.isEmpty()) {
        dataSet.SetIndexFieldNames(indexFieldNames);
        return;
    }
    const QString key = keys.join(QLatin1Char(';'));
    std::vector<TVariant> values;
    if (dataSet.Active() && !dataSet.IsEmpty())
        for (const QString& name : keys)
            values.push_back(dataSet.FieldByName(name).Value());
    // Keys ID with names "NAME" give "NAME;ID"; empty names or names equal to "ID" give just "ID".
    if (indexFieldNames.trimmed().isEmpty() || indexFieldNames.compare(key, Qt::CaseInsensitive) == 0)
        dataSet.SetIndexFieldNames(key);
    else
        dataSet.SetIndexFieldNames(indexFieldNames + QLatin1Char(';') + key);
    if (!values.empty())
        dataSet.Locate(key, values, 0);
}

int VlRecordCountCS(TVlCustomSimpleDataSet& dataSet, const QString& countExpression)
{
    // The internal dataset is a TVlQueryCS, so the query overload runs the count over the
    // statement.
    return VlRecordCountCS(static_cast<TVlQueryCS&>(dataSet.DataSet()), countExpression);
}

EVlDBSimpleDSError VlSimpleDSError(TVlCustomSimpleDataSet& dataSet, TVlOperation operation, const QString& message)
{
    TVlErrorSource source;
    // "ClassName: Name", or the class name alone when the dataset has no name.
    source.ComponentPath = dataSet.ClassName() + (dataSet.Name().isEmpty() ? QString() : QStringLiteral(": ") + dataSet.Name());
    source.CommandText = dataSet.DataSet().CommandText();
    source.KeyFieldNames = KeyFieldNames(dataSet.DataSet());
    source.Details = std::make_shared<TVlDataModuleDBError>();
    source.Details->SetParams(dataSet.DataSet().Params());
    source.Details->SetRecord(dataSet, operation == voInsert);
    // The note about missing key fields is added only for writes.
    if ((operation == voInsert || operation == voUpdate || operation == voDelete) && source.KeyFieldNames.isEmpty())
        source.Note = QStringLiteral("\r\nNo hay configurados campos clave.");
    return EVlDBSimpleDSError(message, operation, dataSet.Connection(), std::move(source));
}

void VlRaiseSimpleDSError(TVlCustomSimpleDataSet& dataSet, TUpdateStatus kind, const QString& message)
{
    // Without VlRaiseOwnErrors only the message survives, as a plain EDatabaseError.
    if (!VlRaiseOwnErrors)
        throw EDatabaseError(message);
    VlRaiseError(VlSimpleDSError(dataSet, OperationOf(kind), message));
}
