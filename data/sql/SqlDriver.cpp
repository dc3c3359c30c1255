#include "data/sql/SqlDriver.h"

ESqlDriverError::ESqlDriverError(QStringList lines, std::vector<long> gdsCodes, int sqlCode)
    : EDatabaseError(lines.join(QLatin1Char('\n')))
    , lines_(std::move(lines))
    , gdsCodes_(std::move(gdsCodes))
    , sqlCode_(sqlCode)
{
}
