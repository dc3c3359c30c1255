// One SQLite table of a desktop-database folder as a dataset provider: it
// describes the table (columns, primary key, indexes), reads every row in
// primary-key order and writes one change at a time, each in a transaction
// of its own that is committed before ApplyUpdate returns.
#pragma once

#include "data/dataset/ClientDataSet.h"
#include "data/desktop/DesktopSql.h"
#include "data/sql/SqliteDriver.h"

#include <QHash>

#include <memory>

class TDesktopTable : public TDataProvider {
public:
    // Reads the table's description; raises when the folder has no such
    // table (names match in any case).
    TDesktopTable(TSqliteDriver& driver, const QString& table);
    ~TDesktopTable() override;

    const TDesktopTableSchema& Schema() const { return schema_; }
    // The foreign keys of every table of the database.
    std::vector<TDesktopForeignKey> ForeignKeys();

    // Deletions first delete the rows of other tables that refer to the row,
    // depth first, in the deletion's transaction.
    bool CascadeDeletes() const { return cascadeDeletes_; }
    void SetCascadeDeletes(bool v) { cascadeDeletes_ = v; }

    std::vector<TFieldDef> OpenRows() override;
    bool FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows) override;
    void CloseRows() override;
    // Values are per column. An insert writes the assigned non-null values
    // (the others take the column's default); a modification the assigned
    // new values, finding the row by its key's old values; a deletion finds
    // it likewise. Raises when the row is gone.
    void ApplyUpdate(TDeltaRecord& change) override;
    // The row the last insert stored, as the table holds it (defaults and
    // the rowid key filled in).
    const std::vector<TVariant>& InsertedRow() const { return insertedRow_; }

private:
    TSqlStatement& Statement(const QString& sql);
    int Execute(const QString& sql, const std::vector<TVariant>& params);
    TVariant StorageValue(int column, const TVariant& value) const;
    std::vector<TVariant> KeyParams(const TDeltaRecord& change) const;
    void Write(TDeltaRecord& change);

    TSqliteDriver& driver_;
    TDesktopTableSchema schema_;
    QHash<QString, std::shared_ptr<TSqlStatement>> statements_;
    TSqlStatement* reading_ = nullptr;
    bool cascadeDeletes_ = false;
    std::vector<TVariant> insertedRow_;
};
