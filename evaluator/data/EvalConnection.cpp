/*
 * Owns one client-server connection; the destructor is defined where TVlConnectionCS is complete.
 */
#include "evaluator/data/EvalConnection.h"

#include "data/cs/VlConnectionCS.h"

TEvalConnection::TEvalConnection(std::unique_ptr<TVlConnectionCS> connection)
    : cs_(std::move(connection))
{
}

TEvalConnection::~TEvalConnection() = default;
