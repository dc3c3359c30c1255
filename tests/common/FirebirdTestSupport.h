// Embedded Firebird databases for tests: one fresh database file per test in
// a temporary folder, with the engine's lock files kept private.
#pragma once

#include "data/sql/SqlDriver.h"
#include "data/cs/VlConnectionCS.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

class TFbTestDatabase {
public:
    // Creates the database and runs each statement of `schema` (";;"-separated,
    // so triggers may hold ";").
    explicit TFbTestDatabase(const QString& schema = QString());
    const QString& Path() const { return path_; }
    TSqlConnectParams Params() const;
    std::unique_ptr<TSqlDriver> Attach() const;

private:
    QTemporaryDir dir_;
    QString path_;
};

// An open connection with the layer's default settings to `db`.
std::unique_ptr<TVlConnectionCS> Connect(const TFbTestDatabase& db, bool waitOnLocks = true);
