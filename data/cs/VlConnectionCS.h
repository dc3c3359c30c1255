// The client/server connection: driver settings as name=value parameters, a
// driver that does the talking, and a per-connection cache of prepared
// queries so that texts repeated many times are prepared once.
#pragma once

#include "data/cs/VlErrorCatalogue.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TClientDataSet;
class TSqlDriver;
class TVlConnectionCS;
class TVlQueryCS;

// Prepared queries by SQL text. Several instances may share a text: a busy
// one (open, or borrowed and not yet given back) is never handed out twice.
// Holds at most 200 entries while enough are idle; purges drop the 50
// least recently used idle ones.
class TVlQueryCache {
public:
    explicit TVlQueryCache(TVlConnectionCS& connection);
    ~TVlQueryCache();
    TVlQueryCache(const TVlQueryCache&) = delete;
    TVlQueryCache& operator=(const TVlQueryCache&) = delete;

    bool Enabled() const { return enabled_; }
    // A change empties the cache first.
    void SetEnabled(bool v);
    TVlConnectionCS& Connection() const { return connection_; }

    // A prepared query for the lines joined with CR LF. Through the cache
    // when enabled and `connection` is the cache's own; otherwise a private
    // query the caller frees (VlQueryRelease does both).
    TVlQueryCS* Acquire(const QStringList& sql, bool paramCheck, TVlConnectionCS* connection);
    void Clear();
    int Count() const { return int(entries_.size()); }
    // Forgets a cached query being destroyed by someone else.
    void Forget(const TVlQueryCS* query);

    std::int32_t Requests() const { return requests_; }
    std::int32_t Hits() const { return hits_; }
    std::int32_t Duplicates() const { return duplicates_; }
    std::int32_t MaxInstances() const { return maxInstances_; }
    std::int32_t Purges() const { return purges_; }
    // 64 bits: at a million borrows a second it wraps after half a million
    // years, so a stamp is never 0 (not cached) by accident.
    std::uint64_t UseCounter() const { return useCounter_; }
    // Where the sequence goes on from (tests start it near 32-bit limits).
    void SetUseCounter(std::uint64_t v) { useCounter_ = v; }

private:
    struct TEntry {
        QString sql;
        std::unique_ptr<TVlQueryCS> query;
    };
    void Purge();

    TVlConnectionCS& connection_;
    std::vector<TEntry> entries_; // sorted by text, case-sensitive
    bool enabled_ = true;
    std::int32_t requests_ = 0;
    std::int32_t hits_ = 0;
    std::int32_t duplicates_ = 0;
    std::int32_t maxInstances_ = 0;
    std::int32_t purges_ = 0;
    std::uint64_t useCounter_ = 0;
};

class TVlConnectionCS : public TVlErrorCatalogue {
public:
    TVlConnectionCS();
    ~TVlConnectionCS();
    TVlConnectionCS(const TVlConnectionCS&) = delete;
    TVlConnectionCS& operator=(const TVlConnectionCS&) = delete;

    const QString& ConnectionName() const { return connectionName_; }
    void SetConnectionName(const QString& v) { connectionName_ = v; }
    const QString& DriverName() const { return driverName_; }
    void SetDriverName(const QString& v) { driverName_ = v; }
    const QString& GetDriverFunc() const { return getDriverFunc_; }
    void SetGetDriverFunc(const QString& v) { getDriverFunc_ = v; }
    const QString& LibraryName() const { return libraryName_; }
    void SetLibraryName(const QString& v) { libraryName_ = v; }
    const QString& VendorLib() const { return vendorLib_; }
    void SetVendorLib(const QString& v) { vendorLib_ = v; }
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool v) { loginPrompt_ = v; }
    // "Name=Value" lines.
    QStringList& Params() { return params_; }
    const QStringList& Params() const { return params_; }
    // The value of a parameter, names compared ignoring case.
    QString ParamValue(const QString& name) const;

    // The driver that does the talking; without one, connecting creates
    // the driver of DriverName from the registry.
    TSqlDriver* Driver() const { return driver_.get(); }
    void SetDriver(std::unique_ptr<TSqlDriver> driver);

    // False too once the driver lost its attachment.
    bool Connected() const;
    // Called where driver errors reach the layer: after a lost connection
    // the cache is emptied, and the next use connects again.
    void NoticeLostConnection();
    // Counts successful connections: statements prepared under an earlier
    // one are stale.
    int Generation() const { return generation_; }
    // Connection failures arrive translated as plain database errors.
    void SetConnected(bool v);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    void StartTransaction();
    // Statements in it wait at most `seconds` for another user's lock.
    void StartTransactionWithLockTimeout(int seconds);
    void Commit();
    void Rollback();
    bool InTransaction() const;

    TVlQueryCache& QueryCache() const { return *cache_; }

    // Called first thing in the destructor, for components that must stop
    // using the connection; returns the number to remove it by.
    int AddDestroyListener(std::function<void()> listener);
    void RemoveDestroyListener(int id);

    QString CatalogueText(const QStringList& sql, const QString& param) override;
    QString ServerVersionText() override;

private:
    QString connectionName_;
    QString driverName_;
    QString getDriverFunc_;
    QString libraryName_;
    QString vendorLib_;
    bool loginPrompt_ = true;
    // Opened by the layer and not closed since.
    bool opened_ = false;
    int generation_ = 0;
    QStringList params_;
    std::unique_ptr<TSqlDriver> driver_;
    std::unique_ptr<TVlQueryCache> cache_;
    std::vector<std::pair<int, std::function<void()>>> destroyListeners_;
    int nextListener_ = 0;
};

// The process-wide connection used when none is given; the application sets
// and clears it.
extern TVlConnectionCS* VlDefaultConnection;

enum TVlDatabaseKind { dbkInterBase, dbkMSSQL, dbkOther };
enum TVlProtocol { vlpLocal, vlpTCP };

struct TVlDatabasePath {
    QString Server;
    QString Path;
    TVlProtocol Protocol = vlpLocal;
};

void VlConfigureInterBase(TVlConnectionCS* connection = nullptr);
void VlSetConnectionParam(TVlConnectionCS* connection, const QString& name, const QString& value);
TVlDatabaseKind VlDatabaseKind(TVlConnectionCS* connection = nullptr);
TVlDatabasePath VlSplitDatabasePath(const QString& database);
QString VlServerVersion(const QString& server, const QString& user, const QString& password, TVlProtocol protocol);
QString VlServerVersion(const QString& database);
// SQL literals of a date number in the connection's dialect; with `quote`
// as a string literal.
QString VlSQLDate(bool quote, TVlConnectionCS* connection, double value);
QString VlSQLDateTime(bool quote, TVlConnectionCS* connection, double value);
QString VlSQLTime(bool quote, TVlConnectionCS* connection, double value);
// The key fields of a table from the server catalogue, ";"-separated.
QString VlPrimaryKeyFields(const QString& tableName, TVlConnectionCS* connection = nullptr, bool allowAnyUnique = false);
// The upper-case table name a dataset stands for.
QString VlDataSetTableName(const TClientDataSet& dataSet);
