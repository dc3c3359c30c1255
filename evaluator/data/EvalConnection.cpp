#include "evaluator/data/EvalConnection.h"

#include "data/cs/VlConnectionCS.h"
#include "data/desktop/ExtDB.h"

TEvalConnection::TEvalConnection(std::unique_ptr<TVlConnectionCS> connection)
    : cs_(std::move(connection))
{
}

TEvalConnection::TEvalConnection(std::unique_ptr<TExtDatabase> database)
    : desktop_(std::move(database))
{
}

TEvalConnection::~TEvalConnection() = default;
