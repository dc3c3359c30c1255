// The SQLite driver, for the desktop database. The connection's Database is
// the path of the database file, created when missing. Statements take
// positional "?" parameters; dates travel as the texts of SqliteTypes.h (a
// whole date number as a date, one of day zero as a time, as the
// framework's date texts show them, any other as a date-time). Failures raise
// ESqlDriverError whose first line is a Spanish description and whose second
// is SQLite's own text; the extended result code is the error's one code.
#pragma once

#include "data/sql/SqlDriver.h"

class TSqliteDriver : public TSqlDriver {
public:
    static constexpr int kDefaultBusyTimeout = 5000;

    TSqliteDriver();
    ~TSqliteDriver() override;

    QString DriverName() const override { return QStringLiteral("SQLite"); }
    void Connect(const TSqlConnectParams& params) override;
    void Disconnect() override;
    bool Connected() const override;
    std::unique_ptr<TSqlStatement> Prepare(const QString& sql) override;
    // BEGIN IMMEDIATE: the write lock is taken at the start, so a writer
    // waits for another one there and never fails at its commit.
    void StartTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    // How long a statement waits for another connection's lock before it
    // fails with the busy error, in milliseconds.
    int BusyTimeout() const { return busyTimeout_; }
    void SetBusyTimeout(int milliseconds);
    // The rowid of the last row this connection inserted.
    qint64 LastInsertRowId() const;

    struct TConnection;

private:
    void Execute(const char* sql);

    std::shared_ptr<TConnection> connection_;
    int busyTimeout_ = kDefaultBusyTimeout;
};

// The Spanish description of an SQLite result code (extended codes tell
// the kind of constraint broken).
QString SqliteErrorText(int extendedCode);
