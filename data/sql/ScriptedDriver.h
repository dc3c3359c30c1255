// A driver for tests that stands in for servers the test machine lacks (the
// MSSQL dialect): it records what it is asked to run, answers statements
// with rows given beforehand and fails them with given error lines.
#pragma once

#include "data/sql/SqlDriver.h"

#include <deque>

class TScriptedDriver : public TSqlDriver {
public:
    struct TResult {
        std::vector<TFieldDef> Columns;
        std::vector<std::vector<TVariant>> Rows;
        int RowsAffected = 0;
    };
    struct TExecution {
        QString Sql;
        std::vector<TVariant> Params;
    };

    explicit TScriptedDriver(QString driverName);
    ~TScriptedDriver() override;

    // Statements whose text contains `sqlPart` answer with `result`; the
    // latest matching rule wins. Others run with no columns and no rows.
    void SetResult(const QString& sqlPart, TResult result);
    // The next `times` executions of statements containing `sqlPart` fail.
    void FailNext(const QString& sqlPart, const QStringList& lines, int times = 1);
    // Connect fails with these lines while they are not empty.
    void SetConnectFailure(const QStringList& lines) { connectFailure_ = lines; }

    const std::vector<TExecution>& Executions() const { return executions_; }
    const QStringList& Prepared() const { return prepared_; }
    const TSqlConnectParams& ConnectParams() const { return params_; }

    QString DriverName() const override { return driverName_; }
    void Connect(const TSqlConnectParams& params) override;
    void Disconnect() override;
    bool Connected() const override { return connected_; }
    std::unique_ptr<TSqlStatement> Prepare(const QString& sql) override;
    void StartTransaction() override { inTransaction_ = true; }
    void Commit() override { inTransaction_ = false; }
    void Rollback() override { inTransaction_ = false; }
    bool InTransaction() const override { return inTransaction_; }

private:
    friend class TScriptedStatement;
    struct TFailure {
        QString sqlPart;
        QStringList lines;
        int times;
    };
    const TResult& ResultFor(const QString& sql) const;

    QString driverName_;
    bool connected_ = false;
    bool inTransaction_ = false;
    int generation_ = 0;
    TSqlConnectParams params_;
    QStringList connectFailure_;
    std::vector<std::pair<QString, TResult>> results_;
    std::deque<TFailure> failures_;
    std::vector<TExecution> executions_;
    QStringList prepared_;
};
