/*
 * Checks that the driver registry returns a new, unconnected Firebird driver for "Interbase" in
 * any letter case, and nothing for an empty, unknown or merely similar name.
 */
#include "data/sql/SqlDriverRegistry.h"

#include <gtest/gtest.h>

TEST(SqlDriverRegistry, FindsTheFirebirdDriverByItsNameInAnyCase)
{
    for (const char* name : { "Interbase", "INTERBASE", "interbase" }) {
        const std::unique_ptr<TSqlDriver> driver = CreateSqlDriver(QString::fromLatin1(name));
        ASSERT_NE(driver, nullptr) << name;
        EXPECT_EQ(driver->DriverName(), QStringLiteral("Interbase"));
        EXPECT_FALSE(driver->Connected());
    }
}

TEST(SqlDriverRegistry, AnUnknownNameGivesNoDriver)
{
    for (const char* name : { "", "MSSQL", "Interbase2" })
        EXPECT_EQ(CreateSqlDriver(QString::fromLatin1(name)), nullptr) << name;
}
