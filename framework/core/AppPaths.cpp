/*
 * Locates the running executable, through Qt once an application object exists and through the
 * /proc/self/exe link before that.
 */
#include "framework/core/AppPaths.h"

#include <QCoreApplication>
#include <QFileInfo>

QString ExecutableFilePath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ExecutableDir()
{
    return QFileInfo(ExecutableFilePath()).absolutePath();
}

QString ExecutableSiblingPath(const QString& suffix)
{
    return ExecutableFilePath() + suffix;
}
