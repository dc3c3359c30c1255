// The program's settings file: "<executable name>.INI" beside the
// executable. No cache: every read and write goes to the file at once, so a
// value edited by hand takes effect at the next read. No operation raises.
#pragma once

#include <QString>
#include <QStringList>

// Longest value a read returns; longer values (and defaults) are cut.
inline constexpr qsizetype kMaxProfileValueLength = 254;

// The path a profile file name stands for: beside the executable when
// `inExeDir`, otherwise a bare name is looked for in the user's
// configuration folder and a name with a folder is taken as it is.
QString ProfilePath(const QString& fileName, bool inExeDir);

// An absent key gives the default without its trailing blanks.
QString ReadProfileString(const QString& fileName, bool inExeDir, const QString& section,
                          const QString& key, const QString& defaultValue);
// An empty value removes the key. Writes are atomic (a temporary file
// renamed over the old one) and serialised between processes by a lock
// file, so concurrent writers of different keys all keep their keys.
bool WriteProfileString(const QString& fileName, bool inExeDir, const QString& section,
                        const QString& key, const QString& value);
// Clears `list` and fills it with the section's key names, or with
// "name=value" lines when `withValues`; returns the same list.
QStringList& ReadProfileSection(const QString& fileName, bool inExeDir, const QString& section,
                                QStringList& list, bool withValues);
QStringList ReadProfileSection(const QString& fileName, bool inExeDir, const QString& section,
                               bool withValues);

// The same operations on the program's own settings file.
QString SettingsFileName();
QString ReadIniString(bool inExeDir, const QString& section, const QString& key,
                      const QString& defaultValue);
bool WriteIniString(bool inExeDir, const QString& section, const QString& key, const QString& value);
QStringList& ReadIniSection(bool inExeDir, const QString& section, QStringList& list, bool withValues);
QStringList ReadIniSection(bool inExeDir, const QString& section, bool withValues);

// [Rutas] Compart, read afresh at every call.
QString GetSharedFolder();
