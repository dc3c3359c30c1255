// Runs the real vlscript built next to the test binary.
#pragma once

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

struct TVlscriptRun {
    int exitCode = -1;
    QString out;
    QString err;
};

inline QString VlscriptPath()
{
    // The path is relative to the test binary's directory, so the tools tree must sit beside the
    // tests folder in the build.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/vlscript/vlscript");
}

inline TVlscriptRun RunVlscript(const QStringList& args)
{
    QProcess process;
    process.start(VlscriptPath(), args);
    TVlscriptRun result;
    // A run that fails to start or takes over 30 seconds returns exitCode -1 with empty output;
    // the QProcess destructor then kills it.
    if (!process.waitForFinished(30000))
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    result.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return result;
}
