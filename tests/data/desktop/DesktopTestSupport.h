// A desktop-database folder in a temporary directory, with a connection of
// its own to set tables up and to see what reached the file, and a recorder
// of what reaches the application's hooks.
#pragma once

#include "data/desktop/ChangeLogFormat.h"
#include "data/sql/SqliteDriver.h"

#include <QStringList>
#include <QTemporaryDir>

#include <exception>
#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

class TDesktopTestFolder {
public:
    TDesktopTestFolder();
    QString Path() const { return dir_.path(); }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    // Statements on the folder's database through a connection of its own.
    void Exec(const QString& sql, const std::vector<TVariant>& params = {});
    std::vector<std::vector<TVariant>> Rows(const QString& sql, const std::vector<TVariant>& params = {});
    TSqliteDriver& Connection();

private:
    QTemporaryDir dir_;
    std::unique_ptr<TSqliteDriver> driver_;
};

// Installs recorders into the exception and warning hooks for its lifetime.
class THookRecorder {
public:
    THookRecorder();
    ~THookRecorder();
    THookRecorder(const THookRecorder&) = delete;
    THookRecorder& operator=(const THookRecorder&) = delete;

    QStringList Errors;
    QStringList Warnings;

private:
    std::function<void(const std::exception&)> savedException_;
    std::function<void(const QString&)> savedWarning_;
};

// The message of the error `work` raises; empty when it raises none.
QString ErrorOf(const std::function<void()>& work);

QByteArray FileBytes(const QString& path);
// The records of a log file; fails the test when the file does not read to
// its end.
std::vector<TLogRecord> LogRecords(const QString& path);
