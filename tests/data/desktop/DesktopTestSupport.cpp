/*
 * Implements the test folder's connection, opened on first use, together with helpers that catch
 * an error's message, record what reaches the application hooks and read a log file back into
 * records.
 */
#include "tests/data/desktop/DesktopTestSupport.h"

#include "data/desktop/DesktopFolder.h"
#include "framework/core/ApplicationHooks.h"
#include "framework/core/Exceptions.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

TDesktopTestFolder::TDesktopTestFolder() = default;

TSqliteDriver& TDesktopTestFolder::Connection()
{
    // The connection is opened on first use and then kept for the folder's lifetime.
    if (!driver_)
        driver_ = OpenDesktopFolder(dir_.path());
    return *driver_;
}

void TDesktopTestFolder::Exec(const QString& sql, const std::vector<TVariant>& params)
{
    Connection().Prepare(sql)->Execute(params);
}

std::vector<std::vector<TVariant>> TDesktopTestFolder::Rows(const QString& sql, const std::vector<TVariant>& params)
{
    return SqlRows(Connection(), sql, params);
}

// Only errors derived from Exception are caught and turned into a message; any other exception
// still propagates to the test.
QString ErrorOf(const std::function<void()>& work)
{
    try {
        work();
    } catch (const Exception& error) {
        return error.Message();
    }
    return QString();
}

THookRecorder::THookRecorder()
    : savedException_(std::exchange(ApplicationExceptionHook,
          [this](const std::exception& error) {
              const auto* own = dynamic_cast<const Exception*>(&error);
              // Exceptions not derived from Exception are recorded by their what() text.
              Errors << (own ? own->Message() : QString::fromUtf8(error.what()));
          }))
    , savedWarning_(std::exchange(ApplicationWarningHook, [this](const QString& text) { Warnings << text; }))
{
}

THookRecorder::~THookRecorder()
{
    ApplicationExceptionHook = savedException_;
    ApplicationWarningHook = savedWarning_;
}

QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives empty bytes, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::vector<TLogRecord> LogRecords(const QString& path)
{
    QString error;
    std::vector<TLogRecord> records = ReadLogRecords(FileBytes(path), error);
    // Records read before a failure are still returned, so the caller can inspect them after the
    // test failure.
    EXPECT_TRUE(error.isEmpty()) << path.toStdString() << ": " << error.toStdString();
    return records;
}
