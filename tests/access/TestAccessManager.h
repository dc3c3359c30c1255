// An access manager for the tests (the system has none): levels by resource
// from a table, with every question it was asked.
#pragma once

#include "access/Access.h"

#include <map>

class TTestAccessManager : public TAccessManager {
public:
    std::map<QString, int> levels;
    QStringList queries;

    int QueryLevel(const QString& resource) override
    {
        queries << resource;
        const auto it = levels.find(resource);
        return it != levels.end() ? it->second : 0;
    }
};

// Makes a manager the active one for the life of the scope.
class TActiveAccessManager {
public:
    explicit TActiveAccessManager(TAccessManager* manager) { SetActiveAccessManager(manager); }
    ~TActiveAccessManager() { SetActiveAccessManager(nullptr); }
    TActiveAccessManager(const TActiveAccessManager&) = delete;
    TActiveAccessManager& operator=(const TActiveAccessManager&) = delete;
};
