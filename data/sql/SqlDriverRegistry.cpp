/*
 * Maps driver names to factories for new drivers through a fixed table, which is searched in order
 * with case-insensitive names.
 */
#include "data/sql/SqlDriverRegistry.h"

#include "data/sql/FirebirdDriver.h"
#include "data/sql/SqliteDriver.h"

#include <iterator>

namespace {

struct TDriverEntry {
    const char* name;
    std::unique_ptr<TSqlDriver> (*create)();
};

const TDriverEntry drivers[] = {
    { "Interbase", [] () -> std::unique_ptr<TSqlDriver> { return std::make_unique<TFirebirdDriver>(); } },
    { "SQLite", [] () -> std::unique_ptr<TSqlDriver> { return std::make_unique<TSqliteDriver>(); } },
};

} // namespace

std::unique_ptr<TSqlDriver> CreateSqlDriver(const QString& driverName)
{
    // The first entry whose name matches wins, so "interbase" and "INTERBASE" both create a
    // TFirebirdDriver.
    for (const TDriverEntry& entry : drivers)
        if (driverName.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.create();
    return nullptr;
}
