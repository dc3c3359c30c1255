// Where the program's own files live: beside the executable, named after it.
#pragma once

#include <QString>

// Absolute path of the running executable.
QString ExecutableFilePath();
// The executable's folder, without a trailing separator.
QString ExecutableDir();
// The executable's folder and file name with `suffix` appended: the program
// has no extension on Linux, so "Dizovararizozo" gives "Dizovararizozo.INI".
QString ExecutableSiblingPath(const QString& suffix);
