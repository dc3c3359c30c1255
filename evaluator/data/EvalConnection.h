// A connection a script opened by name: the registry keeps every kind of
// connection under one class, so the functions that take a connection name
// find it whatever opened it.
#pragma once

#include <memory>

class TVlConnectionCS;

class TEvalConnection {
public:
    explicit TEvalConnection(std::unique_ptr<TVlConnectionCS> connection);
    ~TEvalConnection();
    TEvalConnection(const TEvalConnection&) = delete;
    TEvalConnection& operator=(const TEvalConnection&) = delete;

    TVlConnectionCS* CS() const { return cs_.get(); }

private:
    std::unique_ptr<TVlConnectionCS> cs_;
};
