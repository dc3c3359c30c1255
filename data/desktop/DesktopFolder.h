// A desktop-database folder holds one SQLite file, "datos.sqlite"; a folder
// without it is an empty database, and connecting creates the file.
#pragma once

#include "data/sql/SqliteDriver.h"

#include <QStringList>

#include <memory>

inline constexpr char kDesktopDatabaseFile[] = "datos.sqlite";
// Below this many bytes free in the folder connecting warns.
inline constexpr qint64 kLowFreeSpace = qint64(50) * 1024 * 1024;

// Opens the folder's database in WAL mode with synchronous FULL (a change
// is on the disk once its commit returns) and foreign keys on; other
// connections' locks are waited for up to the driver's busy timeout.
// Raises in Spanish for a missing folder.
std::unique_ptr<TSqliteDriver> OpenDesktopFolder(const QString& folder);

// What the user should hear about a folder before working in it: a network
// file system (SQLite's locking is unreliable there) and low free space.
QStringList DesktopFolderWarnings(const QString& folder);
// Whether a statfs file-system type is one of the network file systems.
bool IsNetworkFileSystem(unsigned long type);
