// Test binaries can run a piece of themselves as a second process: a test
// starts its own binary with RunChild(), which calls the registered entry.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

using TChildMain = std::function<int(const QStringList& args)>;

// Registers an entry by name; call at static initialisation time.
bool RegisterChildMain(const char* name, TChildMain entry);
