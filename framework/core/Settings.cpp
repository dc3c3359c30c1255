/*
 * Every call loads the whole profile file into a TProfileFile, answers or edits it and, for
 * writes, stores it back, so nothing is kept between calls. A writer holds a lock file beside the
 * profile across the read, the edit and the write, so another process cannot overwrite its key in
 * between. The Ini functions make the same calls on the file named after the executable.
 */
#include "framework/core/Settings.h"

#include "framework/core/AppPaths.h"
#include "framework/core/ProfileFile.h"
#include "framework/core/TextCodec.h"

#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Long enough for any honest writer; a lock held longer belongs to a
// process that hangs, and the write then fails instead of waiting forever.
constexpr int kLockTimeoutMs = 10000;

// A file that cannot be read gives an empty profile, so reads then return their defaults.
TProfileFile LoadProfile(const QString& path)
{
    QString text;
    if (!ReadTextFile(path, text))
        return TProfileFile();
    return TProfileFile(text);
}

} // namespace

QString ProfilePath(const QString& fileName, bool inExeDir)
{
    // inExeDir wins even over an absolute name; otherwise any relative name, with or without
    // folders, goes under the user's configuration location.
    if (inExeDir)
        return ExecutableDir() + u'/' + fileName;
    if (QFileInfo(fileName).isAbsolute())
        return fileName;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + fileName;
}

QString ReadProfileString(const QString& fileName, bool inExeDir, const QString& section,
                          const QString& key, const QString& defaultValue)
{
    const auto value = LoadProfile(ProfilePath(fileName, inExeDir)).Value(section, key);
    if (value)
        return value->left(kMaxProfileValueLength);
    // Windows drops the default's trailing blanks.
    qsizetype end = defaultValue.size();
    // A default of "abc" followed by a space and a tab gives "abc", which is then cut to
    // kMaxProfileValueLength like a stored value.
    while (end > 0 && (defaultValue[end - 1] == u' ' || defaultValue[end - 1] == u'\t'))
        --end;
    return defaultValue.left(std::min(end, kMaxProfileValueLength));
}

bool WriteProfileString(const QString& fileName, bool inExeDir, const QString& section,
                        const QString& key, const QString& value)
{
    const QString path = ProfilePath(fileName, inExeDir);
    QLockFile lock(path + QStringLiteral(".lock"));
    // The lock is released when `lock` goes out of scope, after the file has been written.
    if (!lock.tryLock(kLockTimeoutMs))
        return false;

    TProfileFile profile = LoadProfile(path);
    if (value.isEmpty()) {
        // Removing a key that is not there leaves the file untouched.
        if (!profile.RemoveKey(section, key))
            return true;
    } else if (!profile.SetValue(section, key, value)) {
        // A refused key or value leaves the file unwritten.
        return false;
    }

    return WriteTextFile(path, profile.Text());
}

QStringList& ReadProfileSection(const QString& fileName, bool inExeDir, const QString& section,
                                QStringList& list, bool withValues)
{
    list.clear();
    const TProfileFile profile = LoadProfile(ProfilePath(fileName, inExeDir));
    for (const QString& key : profile.Keys(section)) {
        if (withValues)
            list.append(key + u'=' + profile.Value(section, key)->left(kMaxProfileValueLength));
        else
            list.append(key);
    }
    return list;
}

QStringList ReadProfileSection(const QString& fileName, bool inExeDir, const QString& section,
                               bool withValues)
{
    QStringList list;
    return ReadProfileSection(fileName, inExeDir, section, list, withValues);
}

QString SettingsFileName()
{
    // For an executable named "app" this gives "app.INI"; an extension stays, as in "app.bin.INI".
    return QFileInfo(ExecutableFilePath()).fileName() + QStringLiteral(".INI");
}

QString ReadIniString(bool inExeDir, const QString& section, const QString& key,
                      const QString& defaultValue)
{
    return ReadProfileString(SettingsFileName(), inExeDir, section, key, defaultValue);
}

bool WriteIniString(bool inExeDir, const QString& section, const QString& key, const QString& value)
{
    return WriteProfileString(SettingsFileName(), inExeDir, section, key, value);
}

QStringList& ReadIniSection(bool inExeDir, const QString& section, QStringList& list, bool withValues)
{
    return ReadProfileSection(SettingsFileName(), inExeDir, section, list, withValues);
}

QStringList ReadIniSection(bool inExeDir, const QString& section, bool withValues)
{
    return ReadProfileSection(SettingsFileName(), inExeDir, section, withValues);
}

QString GetSharedFolder()
{
    // Read beside the executable, with an empty default.
    return ReadIniString(true, QStringLiteral("Rutas"), QStringLiteral("Compart"), QString());
}
