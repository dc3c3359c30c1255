#include "data/desktop/ExtDB.h"

#include "data/dataset/DatabaseError.h"
#include "data/desktop/ChangeLogFile.h"
#include "data/desktop/DesktopFolder.h"
#include "data/desktop/DesktopNames.h"
#include "data/desktop/DesktopTable.h"
#include "data/sql/SqliteDriver.h"
#include "framework/core/ApplicationHooks.h"
#include "framework/core/DateNumbers.h"
#include "framework/core/Exceptions.h"
#include "framework/core/Settings.h"
#include "framework/core/WindowMessage.h"

#include <QFileInfo>
#include <QObject>
#include <QTimer>

#include <algorithm>

namespace {

// The message that RefreshTick posts and TWindow::event handles.
constexpr int kRefreshMessage = WM_USER + 1;
// The order in which logging is decided and records are saved: main, second, then the per-table
// channel.
const TLogChannel kChannels[] = {lcMain, lcSecond, lcTable};

QString LogErrorText(const QString& message)
{
    // The message follows the headline after a carriage return.
    return QStringLiteral("Error de registro de cambios:") + u'\r' + message;
}

QString ActivationErrorText(const QString& table, const QString& message)
{
    return QStringLiteral("No es posible activar registro de cambios en %1:").arg(table) + u'\r' + message;
}

std::vector<TExtDatabase*>& Databases()
{
    // A database is registered by SetDatabaseName only when its name is not blank, and it is
    // removed on rename and on destruction.
    static std::vector<TExtDatabase*> databases;
    return databases;
}

// Every live table and query, for the refresh, the cancel of details and a
// database closing its datasets.
std::vector<TExtDBDataSet*>& DataSets()
{
    static std::vector<TExtDBDataSet*> dataSets;
    return dataSets;
}

// Handlers run during Close or Refresh may destroy datasets, so each pointer from a copied list is
// checked against the registry before use.
bool Alive(TExtDBDataSet* dataSet)
{
    const auto& all = DataSets();
    return std::find(all.begin(), all.end(), dataSet) != all.end();
}

// The datasets working in `database` (a copy: handlers may create or
// destroy datasets).
template <class T>
std::vector<T*> DataSetsOf(const TExtDatabase* database)
{
    std::vector<T*> found;
    // dynamic_cast keeps only datasets of type T; for example, DataSetsOf<TExtTable> skips
    // queries.
    for (TExtDBDataSet* dataSet : DataSets())
        if (T* typed = dynamic_cast<T*>(dataSet); typed && typed->Database() == database)
            found.push_back(typed);
    return found;
}

} // namespace

// Receives the refresh message and owns the refresh timer.
class TExtDatabase::TWindow : public QObject {
public:
    explicit TWindow(TExtDatabase& database)
        : database_(database)
    {
        // The timer calls RefreshTick directly; the reload itself waits for the posted message.
        QObject::connect(&timer, &QTimer::timeout, this, [this] { database_.RefreshTick(); });
    }

    QTimer timer;

protected:
    bool event(QEvent* event) override
    {
        // Other events go to QObject, which keeps its default handling.
        if (event->type() != TWindowMessage::TypeOf(kRefreshMessage))
            return QObject::event(event);
        database_.RefreshTables();
        return true;
    }

private:
    TExtDatabase& database_;
};

TExtDatabase::TExtDatabase()
    : window_(std::make_unique<TWindow>(*this))
{
    // Each channel gets its own log file object up front, so OpenLog uses c.file without a check.
    for (TChannel& channel : channels_)
        channel.file = std::make_unique<TChangeLogFile>();
}

TExtDatabase::~TExtDatabase()
{
    // Datasets still working in this database are closed while the driver is open; only then does
    // the database leave the registry.
    Disconnect();
    auto& all = Databases();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

TExtDatabase* FindExtDatabase(const QString& name)
{
    // A blank name matches nothing, which is consistent with SetDatabaseName never registering a
    // blank name.
    if (name.trimmed().isEmpty())
        return nullptr;
    for (TExtDatabase* database : Databases())
        if (database->DatabaseName().compare(name, Qt::CaseInsensitive) == 0)
            return database;
    return nullptr;
}

void TExtDatabase::SetDatabaseName(const QString& v)
{
    if (v == databaseName_)
        return;
    if (Connected())
        RaiseVlException(QStringLiteral("No se puede cambiar el nombre de una base de datos conectada"));
    // Names are unique regardless of case, as FindExtDatabase compares them.
    if (TExtDatabase* other = FindExtDatabase(v); other && other != this)
        RaiseVlException(QStringLiteral("Ya existe una base de datos llamada '%1'").arg(v));
    auto& all = Databases();
    // Removing before re-adding keeps at most one entry for this database; a blank new name leaves
    // it unregistered.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    databaseName_ = v;
    if (!v.trimmed().isEmpty())
        all.push_back(this);
}

void TExtDatabase::SetRefreshInterval(quint16 v)
{
    // A nonzero interval shorter than the default is raised to the default; 0 stays as it is, and
    // UpdateTimer then stops the timer.
    refreshInterval_ = v >= 1 && v < kDefaultRefreshInterval ? kDefaultRefreshInterval : v;
    UpdateTimer();
}

bool TExtDatabase::RefreshTimerActive() const
{
    return window_->timer.isActive();
}

void TExtDatabase::UpdateTimer()
{
    // The timer is restarted on every call, so a new interval takes effect at once; QTimer counts
    // in milliseconds.
    if (Connected() && refreshInterval_ > 0)
        window_->timer.start(refreshInterval_);
    else
        window_->timer.stop();
}

bool TExtDatabase::Connected() const
{
    return driver_ != nullptr;
}

void TExtDatabase::SetConnected(bool v)
{
    if (v == Connected())
        return;
    if (v)
        Connect();
    else
        Disconnect();
}

void TExtDatabase::Connect()
{
    // An ini alias overrides any PATH parameter: the folder is read from the alias's entry in
    // section "Rutas" and replaces all earlier PATH= entries, leaving one.
    if (!iniAliasName_.trimmed().isEmpty()) {
        driverName_ = QStringLiteral("STANDARD");
        const QString folder = ReadIniString(true, QStringLiteral("Rutas"), iniAliasName_, QString());
        params_.erase(std::remove_if(params_.begin(), params_.end(),
                          [](const QString& p) { return p.startsWith(QLatin1String("PATH="), Qt::CaseInsensitive); }),
            params_.end());
        params_ << QStringLiteral("PATH=") + folder;
    }
    QString folder;
    // The last PATH= entry wins, matched in any case; the value after the five characters of
    // "PATH=" is trimmed.
    for (const QString& param : params_)
        if (param.startsWith(QLatin1String("PATH="), Qt::CaseInsensitive))
            folder = param.mid(5).trimmed();
    // An empty or missing folder raises here, before any member of the database has changed.
    driver_ = OpenDesktopFolder(folder);
    folder_ = QFileInfo(folder).absoluteFilePath();
    try {
        // This version is the baseline that RefreshTick compares against. If reading it fails, the
        // driver is dropped so the database does not stay half connected.
        dataVersion_ = DataVersion();
    } catch (...) {
        driver_.reset();
        throw;
    }
    // Warnings are shown only after the connection succeeds and never stop it.
    UpdateTimer();
    for (const QString& warning : DesktopFolderWarnings(folder_))
        ShowApplicationWarning(warning);
}

void TExtDatabase::Disconnect()
{
    if (!driver_)
        return;
    // Closing a dataset runs its InternalClose, whose handlers may destroy other datasets; Alive
    // skips any dataset that is already gone.
    for (TExtDBDataSet* dataSet : DataSetsOf<TExtDBDataSet>(this))
        if (Alive(dataSet))
            dataSet->Close();
    driver_.reset();
    folder_.clear();
    UpdateTimer();
    // Only the main channel's file name is cleared; the second and table channels keep theirs
    // across reconnects.
    channels_[lcMain].fileName.clear();
}

TSqliteDriver& TExtDatabase::Driver()
{
    if (!driver_)
        RaiseVlException(QStringLiteral("La base de datos %1 no está conectada").arg(databaseName_));
    return *driver_;
}

qint64 TExtDatabase::DataVersion()
{
    // data_version changes when another connection commits to the file; commits made through this
    // connection leave it unchanged.
    const auto rows = SqlRows(Driver(), QStringLiteral("PRAGMA data_version"));
    return rows.empty() ? 0 : rows[0][0].ToInt();
}

void TExtDatabase::RefreshTick()
{
    if (!driver_)
        return;
    try {
        const qint64 version = DataVersion();
        // An unchanged version means no other connection wrote since the last look, so nothing is
        // marked.
        if (version == dataVersion_)
            return;
        dataVersion_ = version;
        bool any = false;
        for (TExtTable* table : DataSetsOf<TExtTable>(this))
            if (table->Active() && table->RefreshRegistered()) {
                // Tag 1 marks the table for RefreshTables, which runs when the posted message
                // arrives rather than inside the timer callback.
                table->SetTag(1);
                any = true;
            }
        if (any)
            PostWindowMessage(window_.get(), kRefreshMessage);
    } catch (...) {
        // The refresh is a courtesy: a failed look never reaches the user.
    }
}

void TExtDatabase::RefreshTables()
{
    for (TExtTable* table : DataSetsOf<TExtTable>(this)) {
        // A table opened after the tick has tag 0 from DoAfterOpen and is skipped; the tag is
        // cleared before the refresh, so a failing table is not retried on the next message.
        if (!Alive(table) || table->Tag() != 1)
            continue;
        table->SetTag(0);
        try {
            // Only a browsing table is reloaded, so an edit in progress keeps its values; the
            // OnAutoRefresh handler runs either way.
            if (table->State() == dsBrowse)
                table->Refresh();
            if (table->OnAutoRefresh())
                table->OnAutoRefresh()(*table);
        } catch (...) {
            // A failed refresh leaves the table as it was.
        }
    }
}

void TExtDatabase::OpenLog(TLogChannel channel, TExtTable* table)
{
    TChannel& c = channels_[channel];
    QString path = c.fileName;
    // For the table channel, fileName is a folder and the file is named after the table, possibly
    // renamed by the OnNameLogFile handler. For example, folder "/logs" and table "clientes.db"
    // give "/logs/CLIENTES.LOG".
    if (channel == lcTable) {
        QString name = table ? table->LogName() : QString();
        if (onNameLogFile_ && table)
            onNameLogFile_(*table, name);
        // A blank folder gives an empty path instead of raising in TableLogFilePath.
        path = c.fileName.trimmed().isEmpty() ? QString() : TableLogFilePath(c.fileName, name);
    }
    // The name and retry time are set only while the file is closed, so an open log keeps its
    // current settings.
    if (!c.file->IsOpen()) {
        c.file->SetFileName(path);
        c.file->SetRetryTime(c.retry);
    }
    c.file->Open();
}

void TExtDatabase::WriteLog(TLogChannel channel, const TLogRecord& record)
{
    channels_[channel].file->Write(EncodeLogRecord(record));
}

void TExtDatabase::CloseLog(TLogChannel channel)
{
    channels_[channel].file->Close();
}

void TExtDatabase::SaveLogRecord(TLogChannel channel, TExtTable* table, const TLogRecord& record)
{
    // An Exception raised while opening, writing or closing is turned into a log error for the
    // application handler, so logging does not abort the post or statement that triggered it.
    try {
        OpenLog(channel, table);
        try {
            WriteLog(channel, record);
        } catch (...) {
            // The file is closed after a failed write as well, and the write's error is the one
            // reported.
            CloseLog(channel);
            throw;
        }
        CloseLog(channel);
    } catch (const Exception& error) {
        HandleApplicationException(EVlException(LogErrorText(error.Message())));
    }
}

// Both read every row at opening and write their changes themselves.
TExtDBDataSet::TExtDBDataSet()
{
    SetLogChanges(false);
    SetPacketRecords(-1);
    DataSets().push_back(this);
}

TExtDBDataSet::~TExtDBDataSet()
{
    auto& all = DataSets();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void TExtDBDataSet::SetDatabaseName(const QString& v)
{
    if (v == databaseName_)
        return;
    if (Active())
        DatabaseError(QStringLiteral("%1: no se puede cambiar la base de datos de un dataset abierto").arg(Name()));
    databaseName_ = v;
}

TExtDatabase& TExtDBDataSet::AttachDatabase(const QString& folder)
{
    // A folder taken from the table name takes precedence over DatabaseName. With no folder, a
    // registered database of that name is opened and shared.
    TExtDatabase* named = folder.isEmpty() ? FindExtDatabase(databaseName_) : nullptr;
    if (named) {
        named->Open();
        database_ = named;
        return *named;
    }
    // Otherwise DatabaseName is taken as a folder path, and a private database owned by this
    // dataset is opened on it; DetachDatabase destroys it again.
    const QString path = folder.isEmpty() ? databaseName_.trimmed() : folder;
    if (path.isEmpty())
        DatabaseError(QStringLiteral("%1: no se ha indicado la base de datos (DatabaseName)").arg(Name()));
    auto own = std::make_unique<TExtDatabase>();
    own->SetParams({QStringLiteral("PATH=") + path});
    own->Open();
    privateDatabase_ = std::move(own);
    database_ = privateDatabase_.get();
    return *database_;
}

void TExtDBDataSet::DetachDatabase()
{
    // A shared database is only forgotten, while a private one is destroyed, and its destructor
    // disconnects it.
    database_ = nullptr;
    privateDatabase_.reset();
}

TExtTable::TExtTable()
{
    SetAutoOpen(true);
}

TExtTable::~TExtTable()
{
    if (Active())
        Close();
}

void TExtTable::SetTableName(const QString& v)
{
    if (v == tableName_)
        return;
    if (Active())
        DatabaseError(QStringLiteral("%1: no se puede cambiar la tabla de un dataset abierto").arg(Name()));
    tableName_ = v;
}

QString TExtTable::LogName() const
{
    return ParseDesktopTableName(tableName_).Name;
}

const std::vector<TIndexDef>& TExtTable::IndexDefs() const
{
    // With no table (before opening or after closing), an empty list is returned.
    static const std::vector<TIndexDef> none;
    return table_ ? table_->Schema().IndexDefs : none;
}

void TExtTable::InternalOpen()
{
    // For example, TableName "/ruta/clientes.db" opens table CLIENTES in a database on folder
    // /ruta.
    const TDesktopTableName name = ParseDesktopTableName(tableName_);
    if (name.Name.isEmpty())
        DatabaseError(QStringLiteral("%1: no se ha indicado la tabla (TableName)").arg(Name()));
    TExtDatabase& database = AttachDatabase(name.Folder);
    table_ = std::make_unique<TDesktopTable>(database.Driver(), name.Name);
    const std::vector<TIndexDef>& indexes = table_->Schema().IndexDefs;
    // The primary key becomes the sort index only when the user set none; autoIndex_ remembers
    // that choice, so InternalClose undoes only it.
    if (IndexFieldNames().isEmpty() && !indexes.empty() && indexes.front().Primary) {
        autoIndex_ = indexes.front().Fields;
        TClientDataSet::SetIndexFieldNames(autoIndex_);
    }
    // The provider must be set before the client dataset opens, because the open reads the rows
    // through it.
    SetProvider(table_.get());
    TClientDataSet::InternalOpen();
}

void TExtTable::InternalClose()
{
    // The closing order reverses the opening order: the client dataset closes while the provider
    // and table still exist.
    TClientDataSet::InternalClose();
    SetProvider(nullptr);
    table_.reset();
    DetachDatabase();
    // The index is cleared only when it is still the automatic one, so an index the user set later
    // survives.
    if (!autoIndex_.isEmpty() && IndexFieldNames() == autoIndex_)
        TClientDataSet::SetIndexFieldNames(QString());
    autoIndex_.clear();
    for (TLogging& logging : logging_)
        logging = TLogging();
    refreshRegistered_ = false;
}

std::vector<TVariant> TExtTable::ColumnValues(const TRecordBuffer& buffer) const
{
    std::vector<TVariant> values;
    for (const TFieldDef& def : FieldDefs()) {
        const TField* field = FindField(def.Name);
        // One value per table column, in FieldDefs order as TDesktopTable expects; a column with
        // no data field gives an unassigned value, which a modification does not write.
        values.push_back(field && field->FieldKind() == fkData ? buffer.Values[size_t(field->Index())] : TVariant());
    }
    return values;
}

std::vector<TVariant> TExtTable::OldColumnValues() const
{
    std::vector<TVariant> values;
    for (const TFieldDef& def : FieldDefs()) {
        const TField* field = FindField(def.Name);
        // dsOldValue gives each field's value from before the edit, which TDesktopTable uses as
        // the key that finds the row.
        values.push_back(field && field->FieldKind() == fkData ? StateValue(*field, dsOldValue) : TVariant());
    }
    return values;
}

// The row is written and committed first; only then does the client
// dataset take it, so a failure leaves the record in edit with the user's
// values.
void TExtTable::InternalPost()
{
    TRecordBuffer& buffer = ActiveBuffer();
    TDeltaRecord change;
    const bool inserting = State() == dsInsert;
    if (inserting) {
        change.Kind = usInserted;
        change.NewValues = ColumnValues(buffer);
        // The insert runs before TClientDataSet::InternalPost; InsertedRow then carries the
        // defaults and the generated key, which are copied into the buffer so the record shows
        // what the table holds.
        table_->ApplyUpdate(change);
        const std::vector<TVariant>& stored = table_->InsertedRow();
        for (size_t column = 0; column < FieldDefs().size() && column < stored.size(); ++column)
            if (TField* field = FindField(FieldDefs()[column].Name); field && field->FieldKind() == fkData)
                buffer.Values[size_t(field->Index())] = field->Normalized(stored[column]);
    } else {
        change.Kind = usModified;
        change.OldValues = OldColumnValues();
        change.NewValues = ColumnValues(buffer);
        bool changed = false;
        for (size_t column = 0; column < change.NewValues.size(); ++column) {
            // Equal values become unassigned, so only changed columns are written. For example,
            // old {1,"a"} and new {1,"b"} write only the second column, and with nothing changed
            // no statement runs.
            if (change.NewValues[column] == change.OldValues[column])
                change.NewValues[column] = TVariant();
            changed = changed || !change.NewValues[column].IsUnassigned();
        }
        if (changed)
            table_->ApplyUpdate(change);
    }
    // Kept for DoAfterPost, which runs after the state has left dsInsert.
    lastPostInserted_ = inserting;
    TClientDataSet::InternalPost();
}

void TExtTable::InternalDelete()
{
    // When any channel logs, the user is warned that a cascading delete took place, because only
    // this table's deletion is written to the log.
    if (deleteDetails_ && AnyLogged())
        HandleApplicationException(EVlException(
            LogErrorText(QStringLiteral("Se ha efectuado un borrado en cascada en %1").arg(tableName_))));
    TDeltaRecord change;
    change.Kind = usDeleted;
    change.OldValues = OldColumnValues();
    // Set on every delete, so the table follows the current value of deleteDetails_.
    table_->SetCascadeDeletes(deleteDetails_);
    table_->ApplyUpdate(change);
    TClientDataSet::InternalDelete();
}

// Back on the record it was on, found by its primary key; by position when
// it has gone.
void TExtTable::InternalRefresh()
{
    const std::vector<TIndexDef>& indexes = IndexDefs();
    QString keyNames;
    std::vector<TVariant> key;
    // Key values are read before the reload, since ReloadRecords replaces the records they come
    // from.
    if (!IsEmpty() && !indexes.empty() && indexes.front().Primary) {
        keyNames = indexes.front().Fields;
        for (TField* field : GetFieldList(keyNames))
            key.push_back(field->Value());
    }
    const int position = Cursor();
    ReloadRecords();
    if (!key.empty() && Locate(keyNames, key, 0))
        return;
    // For example, with the cursor at 7 and 5 records after the reload, the cursor moves to 4, the
    // last record.
    SetCursor(std::min(position, InternalRecordCount() - 1));
}

void TExtTable::DoAfterOpen()
{
    tag_ = 0;
    // Only tables opened while the database has RegisterCallBacks on are reloaded by the timer.
    refreshRegistered_ = Database() && Database()->RegisterCallBacks();
    // Logging is decided once per opening, after the fields exist.
    DecideLogging();
    TExtDBDataSet::DoAfterOpen();
}

void TExtTable::ReportLogFailure(const Exception& error) const
{
    HandleApplicationException(EVlException(LogErrorText(error.Message())));
}

void TExtTable::DecideLogging()
{
    keyFields_.clear();
    for (TLogging& logging : logging_)
        logging = TLogging();
    TExtDatabase* database = Database();
    // A read-only table, or one with no database, keeps the cleared settings and logs nothing.
    if (!database || ReadOnly())
        return;
    for (TLogChannel channel : kChannels) {
        const TSaveTableLogEvent& tableEvent = database->TableEvent(channel);
        // The table channel also needs LogFileTableEnabled on the database.
        if (!tableEvent || (channel == lcTable && !database->LogFileTableEnabled()))
            continue;
        try {
            bool accept = true;
            tableEvent(*this, accept);
            if (!accept)
                continue;
            TLogging logging;
            logging.logged = true;
            // The flags are indexed directly by field number 0..254; index 0 stays unused because
            // field numbers start at 1.
            logging.fields.assign(kMaxLoggedFieldNo + 1, false);
            for (int i = 0; i < FieldCount(); ++i) {
                TField& field = Fields(i);
                // Calculated fields and field numbers outside 1..254 cannot be written as log
                // entries, so their flags stay false.
                if (field.FieldKind() != fkData || field.FieldNo() < 1 || field.FieldNo() > kMaxLoggedFieldNo)
                    continue;
                bool acceptField = true;
                if (const TSaveFieldLogEvent& fieldEvent = database->FieldEvent(channel))
                    fieldEvent(*this, field, acceptField);
                logging.fields[size_t(field.FieldNo())] = acceptField;
            }
            const std::vector<TIndexDef>& indexes = IndexDefs();
            // The key fields are those of the first index, which is the primary key when the table
            // has one; all channels share them.
            keyFields_ = indexes.empty() ? QList<TField*>() : GetFieldList(indexes.front().Fields);
            // The channel is stored only after every handler has succeeded, so a channel whose
            // handler raised stays off.
            logging_[channel] = logging;
        } catch (const Exception& error) {
            HandleApplicationException(EVlException(ActivationErrorText(tableName_, error.Message())));
        }
    }
}

bool TExtTable::AnyLogged() const
{
    return std::any_of(logging_.begin(), logging_.end(), [](const TLogging& logging) { return logging.logged; });
}

void TExtTable::CaptureKeys()
{
    // Keys are captured before the edit or delete, while the fields still hold the values that
    // find the row. After a failure keysCaptured_ stays false, and the later modification or
    // deletion goes unlogged.
    keyStream_.clear();
    keysCaptured_ = false;
    if (!AnyLogged())
        return;
    try {
        for (const TField* field : keyFields_)
            AppendFieldEntry(keyStream_, field->FieldNo(), field->DataType(), field->Size(), field->Value());
        keysCaptured_ = true;
    } catch (const Exception& error) {
        ReportLogFailure(error);
    }
}

void TExtTable::DoBeforeEdit()
{
    CaptureKeys();
    // Cleared for each edit; DataEvent then marks every field number changed during it.
    changed_.assign(kMaxLoggedFieldNo + 1, false);
    TExtDBDataSet::DoBeforeEdit();
}

void TExtTable::DoBeforeDelete()
{
    CaptureKeys();
    TExtDBDataSet::DoBeforeDelete();
}

void TExtTable::DataEvent(TDataEvent event, const TField* field, int scrolled)
{
    // Numbers outside the flags are ignored, so changes made before any DoBeforeEdit, while
    // changed_ is empty, mark nothing.
    if (event == deFieldChange && field && field->FieldNo() >= 1 && field->FieldNo() < int(changed_.size()))
        changed_[size_t(field->FieldNo())] = true;
    TExtDBDataSet::DataEvent(event, field, scrolled);
}

void TExtTable::SaveRecords(TLogOperation operation, const QByteArray& keys)
{
    TExtDatabase* database = Database();
    for (TLogChannel channel : kChannels) {
        const TLogging& logging = logging_[channel];
        if (!logging.logged)
            continue;
        TLogRecord record;
        record.TimeStamp = Now();
        record.Name = LogName();
        record.Operation = operation;
        try {
            // A deletion's data is the key entries alone, with no end byte.
            if (operation == loDeletion) {
                record.Data = keys;
            } else {
                // A modification starts with the keys captured before the edit, while an insert
                // starts empty.
                record.Data = operation == loModification ? keys : QByteArray();
                bool any = false;
                for (int i = 0; i < FieldCount(); ++i) {
                    const TField& field = Fields(i);
                    if (!logging.Has(field.FieldNo()))
                        continue;
                    // For example, an insert whose field 2 is null logs entries for fields 1 and
                    // 3, and an edit that changed field 2 logs field 2 after the keys.
                    const bool wanted = operation == loInsert ? !field.IsNull()
                                                              : size_t(field.FieldNo()) < changed_.size() && changed_[size_t(field.FieldNo())];
                    if (!wanted)
                        continue;
                    AppendFieldEntry(record.Data, field.FieldNo(), field.DataType(), field.Size(), field.Value());
                    any = true;
                }
                // A modification with no changed logged field writes no record on that channel.
                if (operation == loModification && !any)
                    continue;
                record.Data.append(kLogEndByte);
            }
        } catch (const Exception& error) {
            ReportLogFailure(error);
            // A value that cannot be encoded loses only this channel's record; the other channels
            // still try.
            continue;
        }
        database->SaveLogRecord(channel, this, record);
    }
}

void TExtTable::DoAfterPost()
{
    // An insert is logged without keys, while a modification needs the keys captured before the
    // edit.
    if (AnyLogged() && (lastPostInserted_ || keysCaptured_))
        SaveRecords(lastPostInserted_ ? loInsert : loModification, keyStream_);
    TExtDBDataSet::DoAfterPost();
}

void TExtTable::DoAfterDelete()
{
    if (AnyLogged() && keysCaptured_)
        SaveRecords(loDeletion, keyStream_);
    TExtDBDataSet::DoAfterDelete();
}

void TExtTable::DoBeforeCancel()
{
    // Active detail tables of this table in the same database are cancelled before this one.
    for (TExtTable* table : DataSetsOf<TExtTable>(Database()))
        if (table != this && Alive(table) && table->MasterSource() && table->MasterSource()->DataSet() == this
            && table->Active())
            table->Cancel();
    TExtDBDataSet::DoBeforeCancel();
}

// Reads the statement's rows, every one at opening.
class TExtQuery::TProvider : public TDataProvider {
public:
    TProvider(TSqlStatement& statement, std::vector<TVariant> params)
        : statement_(statement)
        , params_(std::move(params))
    {
    }

    std::vector<TFieldDef> OpenRows() override
    {
        // The parameter values were copied when the provider was built at InternalOpen.
        statement_.Execute(params_);
        return statement_.Columns();
    }

    bool FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows) override
    {
        std::vector<TVariant> row;
        for (int n = 0; maxRows < 0 || n < maxRows; ++n) {
            // Nothing is cleared at the end; the query owns the statement and InternalClose
            // releases it.
            if (!statement_.Fetch(row))
                return false;
            rows.push_back(row);
        }
        return true;
    }

    void CloseRows() override { statement_.CloseCursor(); }

    void ApplyUpdate(TDeltaRecord&) override
    {
        DatabaseError(QStringLiteral("El resultado de una consulta no se puede modificar"));
    }

private:
    TSqlStatement& statement_;
    std::vector<TVariant> params_;
};

TExtQuery::TExtQuery() = default;

TExtQuery::~TExtQuery()
{
    if (Active())
        Close();
}

void TExtQuery::SetSQL(const QString& v)
{
    if (Active())
        DatabaseError(QStringLiteral("%1: no se puede cambiar la sentencia de una consulta abierta").arg(Name()));
    sql_ = v;
    // ParseSQL returns the text with positional placeholders, and positions_ holds, for each
    // placeholder in order, the index of the parameter that fills it.
    positional_ = params_.ParseSQL(v, &positions_);
}

std::vector<TVariant> TExtQuery::ParamValues() const
{
    std::vector<TVariant> values;
    for (int position : positions_)
        values.push_back(params_.Items(position).Value());
    return values;
}

void TExtQuery::Run(TSqlStatement& statement)
{
    statement.Execute(ParamValues());
    rowsAffected_ = statement.RowsAffected();
    // Every run is offered to the statement log; LoggedStatementTable returns no table for
    // anything other than INSERT, REPLACE, UPDATE and DELETE.
    LogStatement();
}

void TExtQuery::InternalOpen()
{
    TExtDatabase& database = AttachDatabase(QString());
    statement_ = database.Driver().Prepare(positional_);
    // A statement that returns no rows is still run and logged before opening raises.
    if (!statement_->IsSelect()) {
        Run(*statement_);
        DatabaseError(QStringLiteral("La sentencia no devuelve registros"));
    }
    // The provider borrows statement_, which lives until InternalClose.
    provider_ = std::make_unique<TProvider>(*statement_, ParamValues());
    SetProvider(provider_.get());
    TClientDataSet::InternalOpen();
}

void TExtQuery::InternalClose()
{
    TClientDataSet::InternalClose();
    SetProvider(nullptr);
    provider_.reset();
    // The provider is destroyed before the statement it refers to.
    statement_.reset();
    DetachDatabase();
}

void TExtQuery::ExecSQL()
{
    // An open query reuses its database; otherwise a database is attached for this call and
    // detached afterwards, also when the statement fails.
    const bool attach = !Active();
    TExtDatabase& database = attach ? AttachDatabase(QString()) : *Database();
    try {
        // A fresh statement is prepared for each call and freed at the end of the block, apart
        // from the open query's statement_.
        const std::unique_ptr<TSqlStatement> statement = database.Driver().Prepare(positional_);
        Run(*statement);
    } catch (...) {
        if (attach)
            DetachDatabase();
        throw;
    }
    if (attach)
        DetachDatabase();
}

// Channels 1 and 2 ask their table event about a table of the statement's
// name; each one that accepts gets the statement record.
void TExtQuery::LogStatement()
{
    const QString table = LoggedStatementTable(sql_);
    TExtDatabase* database = Database();
    if (table.isEmpty() || !database)
        return;
    for (TLogChannel channel : {lcMain, lcSecond}) {
        const TSaveTableLogEvent& tableEvent = database->TableEvent(channel);
        if (!tableEvent)
            continue;
        try {
            // An unopened table carrying the statement's table name lets the same table handler
            // decide; it is never opened.
            TExtTable probe;
            probe.SetDatabaseName(DatabaseName());
            probe.SetTableName(table);
            bool accept = true;
            tableEvent(probe, accept);
            if (!accept)
                continue;
            TLogRecord record;
            record.TimeStamp = Now();
            record.Name = table;
            record.Operation = loStatement;
            record.Data = EncodeStatementData(sql_, params_);
            // No table is passed, which OpenLog needs only for the table channel, and that channel
            // is not used here.
            database->SaveLogRecord(channel, nullptr, record);
        } catch (const Exception& error) {
            HandleApplicationException(EVlException(ActivationErrorText(table, error.Message())));
        }
    }
}
