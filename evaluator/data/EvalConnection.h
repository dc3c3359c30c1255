// A connection a script opened by name: the registry keeps every kind of
// connection under one class, so the functions that take a connection name
// find it whatever opened it.
#pragma once

#include <memory>

class TExtDatabase;
class TVlConnectionCS;

class TEvalConnection {
public:
    explicit TEvalConnection(std::unique_ptr<TVlConnectionCS> connection);
    explicit TEvalConnection(std::unique_ptr<TExtDatabase> database);
    ~TEvalConnection();
    TEvalConnection(const TEvalConnection&) = delete;
    TEvalConnection& operator=(const TEvalConnection&) = delete;

    // The client/server connection; null for a desktop database.
    TVlConnectionCS* CS() const { return cs_.get(); }
    // The desktop database; null for a client/server connection.
    TExtDatabase* Desktop() const { return desktop_.get(); }

private:
    std::unique_ptr<TVlConnectionCS> cs_;
    std::unique_ptr<TExtDatabase> desktop_;
};
