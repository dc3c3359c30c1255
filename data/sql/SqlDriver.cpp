/*
 * Builds driver errors with their message lines and codes, and offers a helper that drains a
 * statement's rows.
 */
#include "data/sql/SqlDriver.h"

ESqlDriverError::ESqlDriverError(QStringList lines, std::vector<long> gdsCodes, int sqlCode)
    : EDatabaseError(lines.join(QLatin1Char('\n')))
    , lines_(std::move(lines))
    , gdsCodes_(std::move(gdsCodes))
    , sqlCode_(sqlCode)
{
}

// A statement without a cursor yields no rows; the statement is destroyed on return, which closes
// any open cursor.
std::vector<std::vector<TVariant>> SqlRows(TSqlDriver& driver, const QString& sql, const std::vector<TVariant>& params)
{
    const std::unique_ptr<TSqlStatement> statement = driver.Prepare(sql);
    statement->Execute(params);
    std::vector<std::vector<TVariant>> rows;
    std::vector<TVariant> row;
    while (statement->Fetch(row))
        rows.push_back(row);
    return rows;
}
