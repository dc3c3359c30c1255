// What the client/server layer needs of a database driver: attach, run
// prepared statements with positional parameters, read rows, and report
// failures with every message line the server gave.
#pragma once

#include "data/dataset/DatabaseError.h"
#include "data/dataset/Field.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// A server or client-library failure. Message() is the lines joined with
// line feeds, the way the layer's error interpretation reads them.
class ESqlDriverError : public EDatabaseError {
public:
    explicit ESqlDriverError(QStringList lines, std::vector<long> gdsCodes = {}, int sqlCode = 0);

    const QStringList& Lines() const { return lines_; }
    const std::vector<long>& GdsCodes() const { return gdsCodes_; }
    int SqlCode() const { return sqlCode_; }

private:
    QStringList lines_;
    std::vector<long> gdsCodes_;
    int sqlCode_;
};

struct TSqlConnectParams {
    QString Database;
    QString UserName;
    QString Password;
    QString RoleName;
    QString CharSet;
    bool WaitOnLocks = true;
};

// A prepared statement. Selects leave a cursor open after Execute until
// CloseCursor or the next Execute.
class TSqlStatement {
public:
    virtual ~TSqlStatement() = default;
    virtual int ParamCount() const = 0;
    virtual const std::vector<TFieldDef>& Columns() const = 0;
    virtual bool IsSelect() const = 0;
    // Values by position; an empty value is sent as null.
    virtual void Execute(const std::vector<TVariant>& params) = 0;
    // Fills one value per column; false at the end.
    virtual bool Fetch(std::vector<TVariant>& row) = 0;
    virtual void CloseCursor() = 0;
    virtual int RowsAffected() const = 0;
};

// Without an explicit transaction every statement runs in an implicit one
// that the driver ends as soon as the statement is done (a select once its
// cursor is closed). Commit and Rollback end the explicit transaction even
// when they fail; cursors still open in it are closed.
class TSqlDriver {
public:
    virtual ~TSqlDriver() = default;
    virtual QString DriverName() const = 0;
    virtual void Connect(const TSqlConnectParams& params) = 0;
    // Statements prepared before stay alive but refuse to run.
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    virtual std::unique_ptr<TSqlStatement> Prepare(const QString& sql) = 0;
    virtual void StartTransaction() = 0;
    // The explicit transaction, where a statement waits at most `seconds`
    // for another transaction's lock and then fails (Firebird 3 reports
    // an update conflict).
    // Drivers without lock waits start a plain one.
    virtual void StartTransactionWithLockTimeout(int seconds)
    {
        (void)seconds;
        StartTransaction();
    }
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual bool InTransaction() const = 0;
};

// Runs a statement and hands every row it gives.
std::vector<std::vector<TVariant>> SqlRows(TSqlDriver& driver, const QString& sql, const std::vector<TVariant>& params = {});
