// The desktop database: a folder of SQLite tables (DesktopFolder.h) opened
// through TExtDatabase, edited through TExtTable and queried through
// TExtQuery, with a change log of every insert, modification and deletion
// made through them and every INSERT, UPDATE or DELETE statement they run.
//
// Logging. Each database has three log channels: 1 and 2 write to the files
// LogFileName and LogFileName2, channel 3 to one file per table in
// RutaFicherosLogTable. A table decides once per opening, per channel,
// whether it is logged (the channel's table event must be assigned and
// accept it; channel 3 also needs LogFileTableEnabled) and which fields
// are (the field event, accepting by default). A change is logged only
// after its commit; a log that cannot be written never undoes the change:
// the failure goes to the application's exception hook as
// "Error de registro de cambios:\r<message>".
//
// Refresh. While connected, every RefreshInterval milliseconds the
// database asks SQLite whether another connection committed since the last
// tick; when one did, its open tables (registered while RegisterCallBacks
// was on) get Tag 1 and a message is posted to the database; on it each
// such table gets Tag 0 back, is refreshed when in browse state (staying
// on its record) and runs OnAutoRefresh.
#pragma once

#include "data/dataset/ClientDataSet.h"
#include "data/dataset/Params.h"
#include "data/desktop/ChangeLogFormat.h"
#include "data/desktop/DesktopSql.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TChangeLogFile;
class TDesktopTable;
class TExtDatabase;
class TExtTable;
class TSqlStatement;
class TSqliteDriver;

using TSaveTableLogEvent = std::function<void(TExtTable& table, bool& accept)>;
using TSaveFieldLogEvent = std::function<void(TExtTable& table, TField& field, bool& accept)>;
using TNameLogFileEvent = std::function<void(TExtTable& table, QString& nameFileLog)>;

// Channel numbers, as the properties' suffixes say.
enum TLogChannel { lcMain, lcSecond, lcTable };
inline constexpr int kLogChannels = 3;

class TExtDatabase {
public:
    static constexpr quint16 kDefaultRefreshInterval = 60000;

    TExtDatabase();
    ~TExtDatabase();
    TExtDatabase(const TExtDatabase&) = delete;
    TExtDatabase& operator=(const TExtDatabase&) = delete;

    // The name tables and queries use to find this database; unique in the
    // process, changed only while disconnected.
    const QString& DatabaseName() const { return databaseName_; }
    void SetDatabaseName(const QString& v);
    const QString& DriverName() const { return driverName_; }
    void SetDriverName(const QString& v) { driverName_ = v; }
    // "PATH=<folder>" names the folder.
    const QStringList& Params() const { return params_; }
    void SetParams(const QStringList& v) { params_ = v; }
    // A key of [Rutas] in the settings file whose value is the folder.
    const QString& IniAliasName() const { return iniAliasName_; }
    void SetIniAliasName(const QString& v) { iniAliasName_ = v; }
    bool RegisterCallBacks() const { return registerCallBacks_; }
    void SetRegisterCallBacks(bool v) { registerCallBacks_ = v; }
    // Milliseconds; 1..59 999 become 60 000 and 0 stops the refresh.
    quint16 RefreshInterval() const { return refreshInterval_; }
    void SetRefreshInterval(quint16 v);
    bool RefreshTimerActive() const;

    bool Connected() const;
    // Connecting with IniAliasName sets DriverName "STANDARD" and PATH from
    // the settings file, opens the folder and shows its warnings;
    // disconnecting closes this database's datasets and clears LogFileName.
    void SetConnected(bool v);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    // The folder while connected.
    const QString& Folder() const { return folder_; }

    const QString& LogFileName() const { return channels_[lcMain].fileName; }
    void SetLogFileName(const QString& v) { channels_[lcMain].fileName = v; }
    int LogFileRetry() const { return channels_[lcMain].retry; }
    void SetLogFileRetry(int v) { channels_[lcMain].retry = v; }
    const TSaveTableLogEvent& OnSaveTableLog() const { return channels_[lcMain].onSaveTableLog; }
    void SetOnSaveTableLog(TSaveTableLogEvent e) { channels_[lcMain].onSaveTableLog = std::move(e); }
    const TSaveFieldLogEvent& OnSaveFieldLog() const { return channels_[lcMain].onSaveFieldLog; }
    void SetOnSaveFieldLog(TSaveFieldLogEvent e) { channels_[lcMain].onSaveFieldLog = std::move(e); }

    const QString& LogFileName2() const { return channels_[lcSecond].fileName; }
    void SetLogFileName2(const QString& v) { channels_[lcSecond].fileName = v; }
    int LogFileRetry2() const { return channels_[lcSecond].retry; }
    void SetLogFileRetry2(int v) { channels_[lcSecond].retry = v; }
    const TSaveTableLogEvent& OnSaveTableLog2() const { return channels_[lcSecond].onSaveTableLog; }
    void SetOnSaveTableLog2(TSaveTableLogEvent e) { channels_[lcSecond].onSaveTableLog = std::move(e); }
    const TSaveFieldLogEvent& OnSaveFieldLog2() const { return channels_[lcSecond].onSaveFieldLog; }
    void SetOnSaveFieldLog2(TSaveFieldLogEvent e) { channels_[lcSecond].onSaveFieldLog = std::move(e); }

    // Channel 3: "<RutaFicherosLogTable>/<TABLE>.LOG".
    const QString& RutaFicherosLogTable() const { return channels_[lcTable].fileName; }
    void SetRutaFicherosLogTable(const QString& v) { channels_[lcTable].fileName = v; }
    bool LogFileTableEnabled() const { return logFileTableEnabled_; }
    void SetLogFileTableEnabled(bool v) { logFileTableEnabled_ = v; }
    int LogFileRetryTable() const { return channels_[lcTable].retry; }
    void SetLogFileRetryTable(int v) { channels_[lcTable].retry = v; }
    const TSaveTableLogEvent& OnSaveTableLogTable() const { return channels_[lcTable].onSaveTableLog; }
    void SetOnSaveTableLogTable(TSaveTableLogEvent e) { channels_[lcTable].onSaveTableLog = std::move(e); }
    const TSaveFieldLogEvent& OnSaveFieldLogTable() const { return channels_[lcTable].onSaveFieldLog; }
    void SetOnSaveFieldLogTable(TSaveFieldLogEvent e) { channels_[lcTable].onSaveFieldLog = std::move(e); }
    const TNameLogFileEvent& OnNameLogFile() const { return onNameLogFile_; }
    void SetOnNameLogFile(TNameLogFileEvent e) { onNameLogFile_ = std::move(e); }

    // The connection; raises when disconnected.
    TSqliteDriver& Driver();

    // A channel's log, as tables and queries write it: open (channel 3's
    // file named after `table`), write, close.
    void OpenLog(TLogChannel channel, TExtTable* table);
    void WriteLog(TLogChannel channel, const TLogRecord& record);
    void CloseLog(TLogChannel channel);
    // Writes one record through a channel; a failure goes to the exception
    // hook as "Error de registro de cambios:\r<message>".
    void SaveLogRecord(TLogChannel channel, TExtTable* table, const TLogRecord& record);

    // What the refresh timer runs on each tick.
    void RefreshTick();

    // The table events of a channel.
    const TSaveTableLogEvent& TableEvent(TLogChannel channel) const { return channels_[channel].onSaveTableLog; }
    const TSaveFieldLogEvent& FieldEvent(TLogChannel channel) const { return channels_[channel].onSaveFieldLog; }

private:
    class TWindow;
    struct TChannel {
        QString fileName; // channel 3: the folder
        int retry = 1000;
        TSaveTableLogEvent onSaveTableLog;
        TSaveFieldLogEvent onSaveFieldLog;
        std::unique_ptr<TChangeLogFile> file;
    };
    void Connect();
    void Disconnect();
    qint64 DataVersion();
    void RefreshTables();
    void UpdateTimer();

    QString databaseName_;
    QString driverName_;
    QStringList params_;
    QString iniAliasName_;
    bool registerCallBacks_ = true;
    quint16 refreshInterval_ = kDefaultRefreshInterval;
    bool logFileTableEnabled_ = false;
    TNameLogFileEvent onNameLogFile_;
    std::array<TChannel, kLogChannels> channels_;
    QString folder_;
    std::unique_ptr<TSqliteDriver> driver_;
    qint64 dataVersion_ = 0;
    std::unique_ptr<TWindow> window_;
};

// The database of that name (any case), or nullptr.
TExtDatabase* FindExtDatabase(const QString& name);

// What tables and queries share: the database they work in. DatabaseName is
// a TExtDatabase's name (connected on demand) or else a folder, which the
// dataset opens privately (no log channels then).
class TExtDBDataSet : public TClientDataSet {
public:
    TExtDBDataSet();
    ~TExtDBDataSet() override;

    const QString& DatabaseName() const { return databaseName_; }
    // Only while closed.
    void SetDatabaseName(const QString& v);
    // The database while open.
    TExtDatabase* Database() const { return database_; }

protected:
    // Finds or opens the database; a folder given here wins over the name.
    TExtDatabase& AttachDatabase(const QString& folder);
    void DetachDatabase();

private:
    QString databaseName_;
    TExtDatabase* database_ = nullptr;
    std::unique_ptr<TExtDatabase> privateDatabase_;
};

class TExtTable : public TExtDBDataSet {
public:
    TExtTable();
    ~TExtTable() override;

    // "clientes", "CLIENTES.DB" or "/ruta/clientes.db"; only while closed.
    const QString& TableName() const { return tableName_; }
    void SetTableName(const QString& v);
    // The table's name in its log records and log files: upper case, with
    // no folder or extension.
    QString LogName() const;
    // The primary key first, then the other indexes; known while open.
    const std::vector<TIndexDef>& IndexDefs() const;
    // Deleting a record first deletes the records of other tables that
    // refer to it, in the same transaction.
    bool DeleteDetails() const { return deleteDetails_; }
    void SetDeleteDetails(bool v) { deleteDetails_ = v; }
    const TDataSetNotifyEvent& OnAutoRefresh() const { return onAutoRefresh_; }
    void SetOnAutoRefresh(TDataSetNotifyEvent e) { onAutoRefresh_ = std::move(e); }
    // 1 while a refresh is pending.
    int Tag() const { return tag_; }
    void SetTag(int v) { tag_ = v; }
    bool RefreshRegistered() const { return refreshRegistered_; }
    // Whether a channel logs this table, as decided at opening.
    bool Logged(TLogChannel channel) const { return logging_[channel].logged; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    void DoAfterOpen() override;
    void DoBeforeEdit() override;
    void DoBeforeDelete() override;
    void DoAfterPost() override;
    void DoAfterDelete() override;
    void DoBeforeCancel() override;
    void DataEvent(TDataEvent event, const TField* field = nullptr, int scrolled = 0) override;

private:
    struct TLogging {
        bool logged = false;
        std::vector<bool> fields; // by field number
        bool Has(int fieldNo) const { return fieldNo < int(fields.size()) && fields[size_t(fieldNo)]; }
    };
    void DecideLogging();
    bool AnyLogged() const;
    void CaptureKeys();
    void SaveRecords(TLogOperation operation, const QByteArray& keys);
    std::vector<TVariant> ColumnValues(const TRecordBuffer& buffer) const;
    std::vector<TVariant> OldColumnValues() const;
    void ReportLogFailure(const Exception& error) const;

    QString tableName_;
    bool deleteDetails_ = false;
    TDataSetNotifyEvent onAutoRefresh_;
    int tag_ = 0;
    bool refreshRegistered_ = false;
    QString autoIndex_; // the primary key, when it became the index at opening
    std::unique_ptr<TDesktopTable> table_;
    std::array<TLogging, kLogChannels> logging_;
    QList<TField*> keyFields_;
    QByteArray keyStream_;
    bool keysCaptured_ = false;
    std::vector<bool> changed_; // by field number, during an edit
    bool lastPostInserted_ = false;
};

class TExtQuery : public TExtDBDataSet {
public:
    TExtQuery();
    ~TExtQuery() override;

    const QString& SQL() const { return sql_; }
    // Rebuilds Params from the statement's ":name" markers, keeping the
    // values of the names that stay; only while closed.
    void SetSQL(const QString& v);
    TParams& Params() { return params_; }
    // Runs a statement that returns no rows and logs it when it is an
    // INSERT, UPDATE or DELETE.
    void ExecSQL();
    int RowsAffected() const { return rowsAffected_; }
    bool CanModify() const override { return false; }

protected:
    // Opening a statement that returns no rows runs and logs it, then
    // raises "La sentencia no devuelve registros".
    void InternalOpen() override;
    void InternalClose() override;

private:
    class TProvider;
    std::vector<TVariant> ParamValues() const;
    void Run(TSqlStatement& statement);
    void LogStatement();

    QString sql_;
    QString positional_;
    std::vector<int> positions_;
    TParams params_;
    int rowsAffected_ = -1;
    std::unique_ptr<TSqlStatement> statement_;
    std::unique_ptr<TProvider> provider_;
};
