// The drivers a connection can name, by driver name ("Interbase"); names
// match without regard to case.
#pragma once

#include "data/sql/SqlDriver.h"

#include <memory>

// A new driver of that name, or nullptr when there is none.
std::unique_ptr<TSqlDriver> CreateSqlDriver(const QString& driverName);
