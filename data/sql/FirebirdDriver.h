// The Firebird driver over the client library's C interface. A plain file
// path opens an embedded database; "host:path" reaches a server. Text travels
// in the connection's character set (WIN1252 by default) and is converted to
// and from QString here. Which transaction a statement runs in is written
// down above TPrivate in the source. An error that means the attachment is
// gone closes the driver, so Connected() tells the truth.
#pragma once

#include "data/sql/SqlDriver.h"

class TFirebirdDriver : public TSqlDriver {
public:
    TFirebirdDriver();
    ~TFirebirdDriver() override;

    QString DriverName() const override { return QStringLiteral("Interbase"); }
    void Connect(const TSqlConnectParams& params) override;
    void Disconnect() override;
    bool Connected() const override;
    std::unique_ptr<TSqlStatement> Prepare(const QString& sql) override;
    void StartTransaction() override;
    void StartTransactionWithLockTimeout(int seconds) override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;

    struct TPrivate;

private:
    std::unique_ptr<TPrivate> d_;
};

// Runs CREATE DATABASE (WIN1252 by default) without an attachment.
void FbCreateDatabase(const QString& database, const QString& user, const QString& password);

// The server's implementation and version through the services manager:
// "<implementation> - <version>". An empty server is the embedded engine.
QString FbServerVersion(const QString& server, const QString& user, const QString& password);
