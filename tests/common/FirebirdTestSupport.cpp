/*
 * Creates a throwaway embedded Firebird database for each test in a temporary folder, runs its
 * schema, and opens drivers or layer connections to it. Before the first database is made, the
 * engine's lock folder is pointed at a private temporary folder for the whole process.
 */
#include "tests/common/FirebirdTestSupport.h"

#include "data/sql/FirebirdDriver.h"

#include <QDir>


namespace {

void PrivateLockFolder()
{
    // Both are static: the folder lives as long as the process, and the lambda runs once, so
    // FIREBIRD_LOCK is set before the first database and never changes afterwards.
    static QTemporaryDir lockDir;
    static const bool set = [] {
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lockDir.path()));
        return true;
    }();
    (void)set;
}

} // namespace

TFbTestDatabase::TFbTestDatabase(const QString& schema)
{
    PrivateLockFolder();
    // dir_ is built before the body runs, so the file sits in this object's own folder and goes
    // away with it.
    path_ = QDir(dir_.path()).filePath(QStringLiteral("test.fdb"));
    FbCreateDatabase(path_, QStringLiteral("SYSDBA"), QString());
    const auto driver = Attach();
    // Splits on ";;" and skips blank pieces, so a trailing separator or an empty schema runs
    // nothing.
    for (const QString& statement : schema.split(QStringLiteral(";;"), Qt::SkipEmptyParts))
        if (!statement.trimmed().isEmpty())
            driver->Prepare(statement)->Execute({});
}

TSqlConnectParams TFbTestDatabase::Params() const
{
    TSqlConnectParams params;
    params.Database = path_;
    params.UserName = QStringLiteral("SYSDBA");
    return params;
}

std::unique_ptr<TSqlDriver> TFbTestDatabase::Attach() const
{
    auto driver = std::make_unique<TFirebirdDriver>();
    driver->Connect(Params());
    return driver;
}

std::unique_ptr<TVlConnectionCS> Connect(const TFbTestDatabase& db, bool waitOnLocks)
{
    auto connection = std::make_unique<TVlConnectionCS>();
    VlConfigureInterBase(connection.get());
    VlSetConnectionParam(connection.get(), QStringLiteral("Database"), db.Path());
    // WaitOnLocks is passed as the text "True" or "False".
    VlSetConnectionParam(connection.get(), QStringLiteral("WaitOnLocks"), waitOnLocks ? QStringLiteral("True") : QStringLiteral("False"));
    connection->Open();
    return connection;
}
