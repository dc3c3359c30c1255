// The provider that writes a client dataset's changes back to the table its
// select reads: one INSERT, UPDATE or DELETE per change, in one write
// transaction whose lock wait is bounded. An UPDATE or DELETE that touches
// no row re-reads the row by key, so the change tells the server's values
// and whether the row is gone, and fails with the exact text the conflict
// handling looks for.
#pragma once

#include "data/dataset/ClientDataSet.h"
#include "data/dataset/DatabaseError.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class TSqlStatement;
class TVlConnectionCS;
class TVlQueryCS;

// Which fields make the WHERE of an UPDATE or DELETE.
enum TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };

// What the re-read of a row that a write missed found.
enum TVlServerRow { srUnknown, srChanged, srDeleted };

// An UPDATE or DELETE found nothing to write: the message is exactly
// "Record changed by another user".
class EVlRecordChanged : public EDatabaseError {
public:
    explicit EVlRecordChanged(TVlServerRow row);
    TVlServerRow ServerRow() const { return row_; }

private:
    TVlServerRow row_;
};

// The statement's first table after its top-level FROM: as written when
// quoted, upper case otherwise; empty when there is none.
QString VlStatementTableName(const QString& sql);
// A name as a quoted SQL identifier.
QString VlQuoteIdentifier(const QString& name);

class TVlSQLResolver : public TDataProvider {
public:
    using TGetTableNameEvent = std::function<void(TVlSQLResolver&, QString& tableName)>;

    // `source` holds the statement, its connection and the fields whose
    // flags decide the statements; `rows` reads its rows.
    TVlSQLResolver(TVlQueryCS& source, TDataProvider& rows);
    ~TVlSQLResolver() override;

    TUpdateMode UpdateMode() const { return updateMode_; }
    void SetUpdateMode(TUpdateMode v) { updateMode_ = v; }
    // Takes the place of the statement's table when not empty.
    const QString& TableNameOverride() const { return tableNameOverride_; }
    void SetTableNameOverride(const QString& v) { tableNameOverride_ = v; }
    const TGetTableNameEvent& OnGetTableName() const { return onGetTableName_; }
    void SetOnGetTableName(TGetTableNameEvent e) { onGetTableName_ = std::move(e); }
    // Seconds a write waits for a row another user holds locked.
    int LockTimeout() const { return lockTimeout_; }
    void SetLockTimeout(int seconds) { lockTimeout_ = seconds; }

    // The table written to: the override, else the statement's, then the event.
    QString TableName();
    // The columns of the last opening, in row order.
    const std::vector<TFieldDef>& Columns() const { return columns_; }
    // The server's row with the key of `values` (one per column), read in
    // the connection's own transaction; nothing when it is gone. Raises
    // when the dataset has no key fields.
    std::optional<std::vector<TVariant>> ReadRow(const std::vector<TVariant>& values);
    bool HasKeyFields() const;
    // Writes the changed fields of a modify whose row another user changed,
    // with a WHERE of the key alone; then fills CurValues with the whole row
    // as the server holds it. Raises like ApplyUpdate.
    void ApplyMerge(TDeltaRecord& change);

    std::vector<TFieldDef> OpenRows() override;
    bool FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows) override;
    void CloseRows() override;
    void ApplyUpdate(TDeltaRecord& change) override;

private:
    struct TStatement;
    TProviderFlags Flags(int column) const;
    bool InWhere(int column) const;
    // Appends the condition on the old values; false when none was possible.
    bool BuildWhere(const TDeltaRecord& change, TUpdateMode mode, QString& sql, std::vector<TVariant>& params) const;
    int Execute(const QString& sql, const std::vector<TVariant>& params);
    void Write(TDeltaRecord& change, TUpdateMode mode);
    // After a write that touched nothing: CurValues from the row, and the error.
    [[noreturn]] void RaiseChanged(TDeltaRecord& change);
    TVlConnectionCS& Connection() const;

    TVlQueryCS& source_;
    TDataProvider& rows_;
    TUpdateMode updateMode_ = upWhereAll;
    QString tableNameOverride_;
    TGetTableNameEvent onGetTableName_;
    int lockTimeout_ = 10;
    std::vector<TFieldDef> columns_;
    // Prepared writes by text, for the connection generation they belong to.
    std::map<QString, std::unique_ptr<TSqlStatement>> prepared_;
    int generation_ = -1;
};
