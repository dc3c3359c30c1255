/*
 * Wraps a SQL driver created on demand from a driver name and name=value parameter lines, and
 * counts each actual connect in a generation so prepared statements from an earlier link are not
 * reused. A dropped link is noticed lazily, and cached queries are then cleared. TVlQueryCache
 * lends prepared queries by text from a sorted vector, marks them in use, evicts the least
 * recently stamped idle ones when full, and leaves queries still lent out to their borrowers when
 * cleared. Free functions configure a connection, write date literals for the database kind and
 * read a table's key fields from the system tables.
 */
#include "data/cs/VlConnectionCS.h"

#include "data/sql/FirebirdDriver.h"
#include "data/sql/SqlDriverRegistry.h"
#include "data/cs/VlDBError.h"
#include "data/cs/VlQueryCS.h"
#include "data/cs/VlTableCSBase.h"
#include "framework/core/DateFormat.h"

#include <algorithm>
#include <map>

// Used by every helper here that gets a null connection; when it is null too they raise.
TVlConnectionCS* VlDefaultConnection = nullptr;

namespace {

// At 200 entries, a request for a new text first evicts up to 50 idle queries with the oldest
// stamps.
constexpr int kCacheLimit = 200;
constexpr int kPurgeCount = 50;

// A query that is open or lent out is never reused or evicted.
bool IsBusy(const TVlQueryCS& query) { return query.Active() || query.InUse(); }

// Single quotes are doubled, so it's becomes 'it''s'.
QString Quoted(QString text)
{
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

TVlConnectionCS& ConnectionOrDefault(TVlConnectionCS* connection)
{
    if (!connection)
        connection = VlDefaultConnection;
    if (!connection)
        DatabaseError(QStringLiteral("Conexión no configurada."));
    return *connection;
}

std::unique_ptr<TVlQueryCS> NewQuery(const QString& name, TVlConnectionCS* connection, bool paramCheck, const QString& sql)
{
    auto query = std::make_unique<TVlQueryCS>();
    query->SetName(name);
    query->SetConnection(connection);
    query->SetParamCheck(paramCheck);
    query->SetSQL(sql);
    return query;
}

} // namespace

TVlQueryCache::TVlQueryCache(TVlConnectionCS& connection)
    : connection_(connection)
{
}

// Clear leaves queries still lent out to their borrowers before the cache goes.
TVlQueryCache::~TVlQueryCache() { Clear(); }

void TVlQueryCache::SetEnabled(bool v)
{
    // Switching either way empties the cache; setting the same value keeps it.
    if (v == enabled_)
        return;
    Clear();
    enabled_ = v;
}

TVlQueryCS* TVlQueryCache::Acquire(const QStringList& sql, bool paramCheck, TVlConnectionCS* connection)
{
    // Most texts are one line: shared, not copied.
    const QString text = sql.size() == 1 ? sql.front() : sql.join(QStringLiteral("\r\n"));
    // A dropped connection is noticed first, clearing stale queries before a lookup could return
    // one.
    connection_.NoticeLostConnection();
    // With caching off or another connection, each call builds and prepares a private query marked
    // in use that is never added to the cache.
    if (!enabled_ || connection != &connection_) {
        auto query = NewQuery(QStringLiteral("Query"), connection, paramCheck, text);
        query->Prepare();
        query->SetInUse(true);
        return query.release();
    }
    ++requests_;
    // entries_ stays sorted by text, so equal texts sit together and lower_bound finds the first;
    // one text may have several instances when earlier ones were busy.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), text,
        [](const TEntry& e, const QString& t) { return e.sql < t; });
    TVlQueryCS* found = nullptr;
    int busy = 0;
    // The first idle instance is reused; each busy one passed raises maxInstances_, so two busy
    // instances give 3 when a third is made.
    for (; it != entries_.end() && it->sql == text; ++it) {
        if (!IsBusy(*it->query)) {
            found = it->query.get();
            break;
        }
        ++busy;
        maxInstances_ = std::max(maxInstances_, busy + 1);
    }
    ++useCounter_;
    if (found) {
        ++hits_;
    } else {
        // duplicates_ counts only the moment a text gets its second instance.
        if (busy == 1)
            ++duplicates_;
        // Purge runs before the new entry is inserted, so it cannot evict it.
        Purge();
        auto query = NewQuery(QStringLiteral("QueryCached"), connection, paramCheck, text);
        found = query.get();
        // upper_bound puts the new instance after those with the same text, keeping the order.
        const auto at = std::upper_bound(entries_.begin(), entries_.end(), text,
            [](const QString& t, const TEntry& e) { return t < e.sql; });
        entries_.insert(at, TEntry { text, std::move(query) });
    }
    // useCounter_ grows with every cached request, so a higher stamp means more recent use; Purge
    // and Clear set zero on queries leaving the cache.
    found->SetCacheStamp(useCounter_);
    // Lent before preparing: a failure that empties the cache meanwhile
    // leaves it to us rather than freeing it under our feet.
    found->SetInUse(true);
    try {
        if (!found->Prepared())
            found->Prepare();
    } catch (...) {
        // Stamp zero means a Clear released the query while it was being prepared, so this call
        // frees it; otherwise it goes back to the cache as idle.
        if (found->CacheStamp() == 0)
            delete found;
        else
            found->SetInUse(false);
        throw;
    }
    return found;
}

void TVlQueryCache::Purge()
{
    if (int(entries_.size()) < kCacheLimit)
        return;
    ++purges_;
    // Idle entries ordered by stamp, oldest first; busy ones are kept whatever their age.
    std::multimap<std::uint64_t, size_t> idle;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!IsBusy(*entries_[i].query))
            idle.emplace(entries_[i].query->CacheStamp(), i);
    int dropped = 0;
    for (auto it = idle.begin(); it != idle.end() && dropped < kPurgeCount; ++it, ++dropped) {
        auto& query = entries_[it->second].query;
        query->SetCacheStamp(0);
        query.reset();
    }
    // Freed entries are removed in one pass afterwards, so the indices in idle stay valid while
    // deleting.
    std::erase_if(entries_, [](const TEntry& e) { return !e.query; });
}

void TVlQueryCache::Clear()
{
    std::vector<TEntry> entries;
    // Swapped out first, so entries_ is already empty while each query is handled and the rest are
    // freed at scope end.
    entries.swap(entries_);
    for (TEntry& e : entries) {
        e.query->SetCacheStamp(0);
        // A query still lent out becomes its borrower's to free on release.
        if (e.query->InUse())
            (void)e.query.release();
    }
}

void TVlQueryCache::Forget(const TVlQueryCS* query)
{
    // The entry is removed without freeing its query, which stays with whoever holds the pointer.
    const auto it = std::find_if(entries_.begin(), entries_.end(), [query](const TEntry& e) { return e.query.get() == query; });
    if (it != entries_.end()) {
        (void)it->query.release();
        entries_.erase(it);
    }
}

TVlConnectionCS::TVlConnectionCS()
    : cache_(std::make_unique<TVlQueryCache>(*this))
{
}

TVlConnectionCS::~TVlConnectionCS()
{
    // A listener may remove itself or others while the list is walked.
    while (!destroyListeners_.empty()) {
        const auto listener = std::move(destroyListeners_.front().second);
        destroyListeners_.erase(destroyListeners_.begin());
        try {
            listener();
        } catch (const std::exception&) {
        }
    }
    // The cache is freed before the driver disconnects.
    cache_.reset();
    if (driver_)
        driver_->Disconnect();
}

int TVlConnectionCS::AddDestroyListener(std::function<void()> listener)
{
    // Ids start at 1 and only grow, so each id names one listener for RemoveDestroyListener.
    destroyListeners_.emplace_back(++nextListener_, std::move(listener));
    return nextListener_;
}

void TVlConnectionCS::RemoveDestroyListener(int id)
{
    std::erase_if(destroyListeners_, [id](const auto& entry) { return entry.first == id; });
}

QString TVlConnectionCS::ParamValue(const QString& name) const
{
    // Matches "name=" at a line's start without regard to case, so "database=x" answers Database;
    // the first match wins and a missing name gives an empty string.
    const QString prefix = name + QLatin1Char('=');
    for (const QString& line : params_)
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    return QString();
}

void TVlConnectionCS::SetDriver(std::unique_ptr<TSqlDriver> driver)
{
    // The old driver is disconnected through SetConnected(false) before it is replaced.
    SetConnected(false);
    driver_ = std::move(driver);
}

bool TVlConnectionCS::Connected() const { return driver_ && driver_->Connected(); }

void TVlConnectionCS::NoticeLostConnection()
{
    // Acts only when the connection was opened and the driver now reports it closed: opened_ is
    // cleared and the cached queries of the lost link are dropped.
    if (!opened_ || Connected())
        return;
    opened_ = false;
    cache_->Clear();
}

QString TVlConnectionCS::CatalogueText(const QStringList& sql, const QString& param)
{
    try {
        // Any failure gives an empty string.
        return VlQueryValue(sql, { param }, this).trimmed();
    } catch (const std::exception&) {
        return QString();
    }
}

QString TVlConnectionCS::ServerVersionText()
{
    try {
        return VlServerVersion(ParamValue(QStringLiteral("DATABASE")));
    } catch (const std::exception&) {
        return QString();
    }
}

void TVlConnectionCS::SetConnected(bool v)
{
    if (v) {
        try {
            // A driver is created from driverName_ only when none was set.
            if (!driver_)
                driver_ = CreateSqlDriver(driverName_);
            if (!driver_)
                DatabaseError(QStringLiteral("Driver '%1' no disponible").arg(driverName_));
            TSqlConnectParams params;
            params.Database = ParamValue(QStringLiteral("Database"));
            params.UserName = ParamValue(QStringLiteral("User_Name"));
            params.Password = ParamValue(QStringLiteral("Password"));
            params.RoleName = ParamValue(QStringLiteral("RoleName"));
            params.CharSet = ParamValue(QStringLiteral("ServerCharSet"));
            // Waiting on locks is on unless the parameter reads False in any case; a missing
            // parameter means on.
            params.WaitOnLocks = ParamValue(QStringLiteral("WaitOnLocks")).compare(QLatin1String("False"), Qt::CaseInsensitive) != 0;
            if (!driver_->Connected()) {
                driver_->Connect(params);
                // The generation grows only on an actual connect, which is what makes the resolver
                // drop its prepared statements.
                ++generation_;
            }
            opened_ = true;
        } catch (const EDatabaseError& e) {
            // The error is raised again with its text as VlInterpretError renders it.
            throw EDatabaseError(VlInterpretError(e.Message(), this, voOther).Message);
        }
    } else {
        opened_ = false;
        if (driver_)
            driver_->Disconnect();
    }
    // The cache is cleared only when the driver's state ends up differing from the one asked for.
    if (Connected() != v && cache_)
        cache_->Clear();
}

void TVlConnectionCS::StartTransaction()
{
    StartTransactionWithLockTimeout(0);
}

void TVlConnectionCS::StartTransactionWithLockTimeout(int seconds)
{
    // Raises when closed; a failing start lets the connection check for loss before the error goes
    // on.
    if (!Connected())
        DatabaseError(QStringLiteral("Conexión cerrada"));
    try {
        driver_->StartTransactionWithLockTimeout(seconds);
    } catch (const EDatabaseError&) {
        NoticeLostConnection();
        throw;
    }
}

void TVlConnectionCS::Commit()
{
    // Commit and Rollback do nothing on a closed connection.
    if (!Connected())
        return;
    try {
        driver_->Commit();
    } catch (const EDatabaseError&) {
        NoticeLostConnection();
        throw;
    }
}

void TVlConnectionCS::Rollback()
{
    if (!Connected())
        return;
    try {
        driver_->Rollback();
    } catch (const EDatabaseError&) {
        NoticeLostConnection();
        throw;
    }
}

bool TVlConnectionCS::InTransaction() const { return Connected() && driver_->InTransaction(); }

void VlConfigureInterBase(TVlConnectionCS* connection)
{
    // Sets the InterBase driver names and replaces every parameter line with a fixed set.
    TVlConnectionCS& c = ConnectionOrDefault(connection);
    c.SetConnectionName(QStringLiteral("IBConnection"));
    c.SetDriverName(QStringLiteral("Interbase"));
    c.SetGetDriverFunc(QStringLiteral("getSQLDriverINTERBASE"));
    c.SetLibraryName(QStringLiteral("dbexpint.dll"));
    c.SetVendorLib(QStringLiteral("gds32.dll"));
    c.SetLoginPrompt(false);
    c.Params() = QStringList { QStringLiteral("DriverName=Interbase"), QStringLiteral("RoleName=RoleName"),
        QStringLiteral("User_Name=SYSDBA"), QStringLiteral("Password=quillfern"), QStringLiteral("ServerCharSet=WIN1252"),
        QStringLiteral("SQLDialect=3"), QStringLiteral("LocaleCode=0000"), QStringLiteral("BlobSize=-1"),
        QStringLiteral("CommitRetain=False"), QStringLiteral("WaitOnLocks=True"),
        QStringLiteral("Interbase TransIsolation=ReadCommited"), QStringLiteral("Trim Char=False") };
}

void VlSetConnectionParam(TVlConnectionCS* connection, const QString& name, const QString& value)
{
    // The first line whose name matches without regard to case is replaced, else one is appended;
    // the new line keeps the name as passed.
    QStringList& params = ConnectionOrDefault(connection).Params();
    const QString line = name + QLatin1Char('=') + value;
    for (QString& existing : params)
        if (existing.section(QLatin1Char('='), 0, 0).compare(name, Qt::CaseInsensitive) == 0) {
            existing = line;
            return;
        }
    params << line;
}

TVlDatabaseKind VlDatabaseKind(TVlConnectionCS* connection)
{
    const QString name = ConnectionOrDefault(connection).DriverName();
    if (name.compare(QLatin1String("Interbase"), Qt::CaseInsensitive) == 0)
        return dbkInterBase;
    if (name.compare(QLatin1String("MSSQL"), Qt::CaseInsensitive) == 0)
        return dbkMSSQL;
    return dbkOther;
}

TVlDatabasePath VlSplitDatabasePath(const QString& database)
{
    // A colon followed by a backslash is a drive letter, so C:\db.fdb is local, while host:/db.fdb
    // splits into server host and path /db.fdb over TCP; no colon means local.
    const qsizetype colon = database.indexOf(QLatin1Char(':'));
    if (colon < 0 || database.mid(colon + 1, 1) == QLatin1String("\\"))
        return { QString(), database, vlpLocal };
    return { database.left(colon), database.mid(colon + 1), vlpTCP };
}

QString VlServerVersion(const QString& server, const QString& user, const QString& password, TVlProtocol protocol)
{
    // A local protocol passes an empty server.
    return FbServerVersion(protocol == vlpTCP ? server : QString(), user, password);
}

QString VlServerVersion(const QString& database)
{
    const TVlDatabasePath split = VlSplitDatabasePath(database);
    return VlServerVersion(split.Server, QStringLiteral("SYSDBA"), QStringLiteral("quillfern"), split.Protocol);
}

namespace {

QString DateLiteral(bool quote, TVlConnectionCS* connection, double value, const char* interbase, const char* mssql,
    const char* other)
{
    const TVlDatabaseKind kind = VlDatabaseKind(&ConnectionOrDefault(connection));
    // Month first for InterBase, day first for MSSQL, compact digits otherwise.
    const QString pattern = QString::fromLatin1(kind == dbkInterBase ? interbase : kind == dbkMSSQL ? mssql : other);
    // From the date number itself: no time zone, so no local time that
    // does not exist.
    const QString text = FormatDateTime(pattern, value);
    return quote ? Quoted(text) : text;
}

} // namespace

QString VlSQLDate(bool quote, TVlConnectionCS* connection, double value)
{
    return DateLiteral(quote, connection, value, "mm/dd/yyyy", "dd/mm/yyyy", "yyyymmdd");
}

QString VlSQLDateTime(bool quote, TVlConnectionCS* connection, double value)
{
    return DateLiteral(quote, connection, value, "mm/dd/yyyy hh:nn:ss", "dd/mm/yyyy hh:nn:ss", "yyyymmdd hhnnss");
}

QString VlSQLTime(bool quote, TVlConnectionCS* connection, double value)
{
    return DateLiteral(quote, connection, value, "hh:nn:ss", "hh:nn:ss", "hhnnss");
}

namespace {

// Every row's first column, right-trimmed.
QStringList FirstColumn(TVlConnectionCS& connection, const QString& sql)
{
    // A private query walks every row and is freed on return.
    const auto owned = NewQuery(QStringLiteral("Query"), &connection, false, sql);
    TVlQueryCS& query = *owned;
    query.Open();
    QStringList values;
    for (query.First(); !query.Eof(); query.Next()) {
        QString value = query.Fields(0).AsString();
        // Only trailing spaces are removed, as padded CHAR columns bring.
        while (!value.isEmpty() && value.back().isSpace())
            value.chop(1);
        values << value;
    }
    return values;
}

} // namespace

QString VlPrimaryKeyFields(const QString& tableName, TVlConnectionCS* connection, bool allowAnyUnique)
{
    TVlConnectionCS& c = ConnectionOrDefault(connection);
    // Both sides are compared upper-cased, so the name's case does not matter.
    const QString t = Quoted(tableName.toUpper());
    const QString base = QStringLiteral("select RDB$INDEX_NAME from RDB$RELATION_CONSTRAINTS RELC where ");
    // Three tries in order: the table's primary key, then a unique constraint named TABLE_PK,
    // then, with allowAnyUnique, any unique constraint; the first index found is used.
    QStringList index = FirstColumn(c, base + QStringLiteral("RELC.RDB$CONSTRAINT_TYPE='PRIMARY KEY' and upper(RELC.RDB$RELATION_NAME)=") + t);
    if (index.isEmpty())
        index = FirstColumn(c, base + QStringLiteral("RELC.RDB$CONSTRAINT_TYPE='UNIQUE' and upper(RELC.RDB$CONSTRAINT_NAME)=")
                + Quoted(tableName.toUpper() + QStringLiteral("_PK")) + QStringLiteral(" and upper(RELC.RDB$RELATION_NAME)=") + t);
    if (index.isEmpty() && allowAnyUnique)
        index = FirstColumn(c, base + QStringLiteral("RELC.RDB$CONSTRAINT_TYPE='UNIQUE' and upper(RELC.RDB$RELATION_NAME)=") + t);
    if (index.isEmpty())
        return QString();
    // Its fields in key order joined by semicolons, as ID;LINE; empty when no index was found.
    return FirstColumn(c, QStringLiteral("select RDB$FIELD_NAME from RDB$INDEX_SEGMENTS SEG where SEG.RDB$INDEX_NAME = ")
                              + Quoted(index.front()) + QStringLiteral(" order by SEG.RDB$FIELD_POSITION"))
        .join(QLatin1Char(';'));
}

QString VlDataSetTableName(const TClientDataSet& dataSet)
{
    // A table dataset gives its table name, any other dataset its component name, both
    // upper-cased.
    if (const auto* table = dynamic_cast<const TVlTableCSBase*>(&dataSet))
        return table->TableName().toUpper();
    return dataSet.Name().toUpper();
}
