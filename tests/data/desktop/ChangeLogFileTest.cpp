/*
 * Tests TChangeLogFile, which appends encoded log records to a named file between Open and Close
 * while holding a lock that conflicts with flock(LOCK_EX). Open rejects a blank name, a log that
 * is already open and a missing folder. It retries a held lock until the retry time runs out, then
 * reports it. Child processes registered with RegisterChildMain either hold the lock or append
 * many records, so locking and concurrent appends are checked across real processes.
 */
#include "data/desktop/ChangeLogFile.h"

#include "framework/core/Exceptions.h"
#include "tests/common/TestMain.h"
#include "tests/common/TestSupport.h"
#include "tests/data/desktop/DesktopTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <iostream>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds one deletion record with a single integer field numbered 1; the number lets readers check
// record order.
QByteArray Record(const QString& name, int number)
{
    TLogRecord record;
    record.Name = name;
    record.Operation = loDeletion;
    AppendFieldEntry(record.Data, 1, ftInteger, 0, number);
    return EncodeLogRecord(record);
}

// Each append opens and closes the log, so the lock is held for one write only.
void Append(TChangeLogFile& log, const QByteArray& record)
{
    log.Open();
    log.Write(record);
    log.Close();
}

TEST(ChangeLogFile, MisuseGivesTheLogsMessages)
{
    QTemporaryDir dir;
    TChangeLogFile log;
    EXPECT_EQ(ErrorOf([&] { log.Open(); }), QStringLiteral("El registro de cambios no tiene nombre asignado"));
    // A name made only of spaces counts as no name.
    log.SetFileName(QStringLiteral("   "));
    EXPECT_EQ(ErrorOf([&] { log.Open(); }), QStringLiteral("El registro de cambios no tiene nombre asignado"));
    EXPECT_EQ(ErrorOf([&] { log.Close(); }), QStringLiteral("El registro de cambios está cerrado"));
    EXPECT_EQ(ErrorOf([&] { log.Write("x"); }), QStringLiteral("El registro de cambios está cerrado"));
    log.SetFileName(dir.filePath(QStringLiteral("cambios.log")));
    log.Open();
    EXPECT_TRUE(log.IsOpen());
    EXPECT_EQ(ErrorOf([&] { log.Open(); }), QStringLiteral("El registro de cambios está abierto"));
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    log.SetFileName(dir.filePath(QStringLiteral("no/hay/carpeta.log")));
    log.SetRetryTime(0);
    EXPECT_EQ(ErrorOf([&] { log.Open(); }),
        QStringLiteral("No se puede abrir el registro de cambios '%1': la carpeta no existe").arg(log.FileName()));
}

TEST(ChangeLogFile, RecordsAreAppendedToAnExistingLogOrANewOne)
{
    QTemporaryDir dir;
    TChangeLogFile log;
    log.SetFileName(dir.filePath(QStringLiteral("cambios.log")));
    Append(log, Record(QStringLiteral("A"), 1));
    TChangeLogFile other;
    other.SetFileName(log.FileName());
    // A second TChangeLogFile on the same path appends after the first record instead of replacing
    // the file.
    Append(other, Record(QStringLiteral("B"), 2));
    Append(log, Record(QStringLiteral("C"), 3));
    EXPECT_EQ(FileBytes(log.FileName()), Record(QStringLiteral("A"), 1) + Record(QStringLiteral("B"), 2) + Record(QStringLiteral("C"), 3));
}

// Another program holds the lock longer than the retry time: Open gives up
// with the lock failure after that time, and the file is left alone.
TEST(ChangeLogFile, ALockHeldByAnotherProcessPastTheRetryTimeIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cambios.log"));
    TChangeLogFile log;
    log.SetFileName(path);
    Append(log, Record(QStringLiteral("A"), 1));
    QProcess holder;
    StartChild(holder, QStringLiteral("hold-log-lock"), {path}, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    // The child prints "bloqueado" only after its Open succeeded, so the lock is held from this
    // point on.
    ASSERT_EQ(holder.readLine().trimmed(), "bloqueado");

    log.SetRetryTime(150);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(ErrorOf([&] { log.Open(); }),
        QStringLiteral("El registro de cambios '%1' está bloqueado por otro programa").arg(path));
    // Open must have kept retrying for the whole 150 ms before giving up.
    EXPECT_GE(elapsed.elapsed(), 150);
    EXPECT_FALSE(log.IsOpen());
    EXPECT_EQ(FileBytes(path), Record(QStringLiteral("A"), 1));

    // Closing the child's stdin ends its read loop, so it closes the log and exits, which lets the
    // next Append take the lock.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    Append(log, Record(QStringLiteral("B"), 2));
    EXPECT_EQ(LogRecords(path).size(), 2u);
}

// A lock let go while Open retries: the record goes in.
TEST(ChangeLogFile, OpenRetriesUntilTheLockIsFree)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cambios.log"));
    // A separate descriptor takes an exclusive flock that Open must wait for. The thread closes it
    // after 50 ms, which drops the lock.
    const int other = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT, 0666);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(other);
    });
    TChangeLogFile log;
    log.SetFileName(path);
    // The long retry time makes Open keep trying until the lock is released instead of failing.
    log.SetRetryTime(60000);
    EXPECT_NO_THROW(Append(log, Record(QStringLiteral("A"), 1)));
    release.join();
    EXPECT_EQ(LogRecords(path).size(), 1u);
}

// Two processes appending to one log at once both keep every record, whole
// and in their own order.
TEST(ChangeLogFile, TwoWritingProcessesKeepAllTheirRecords)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cambios.log"));
    const int count = 150;
    QProcess first, second;
    StartChild(first, QStringLiteral("append-log"), {path, QStringLiteral("UNO"), QString::number(count)});
    StartChild(second, QStringLiteral("append-log"), {path, QStringLiteral("DOS"), QString::number(count)});
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    QMap<QString, std::vector<qint64>> numbers;
    // Each record holds one field entry; the lookup gives every field number an integer type, so
    // the entry reads back as the written number.
    for (const TLogRecord& record : LogRecords(path))
        numbers[record.Name].push_back(
            ReadFieldEntries(record.Data, loDeletion, [](int) { return std::optional(TFieldDef{QString(), ftInteger}); })[0]
                .Value.ToInt());
    // QMap keeps its keys sorted, so "DOS" comes before "UNO".
    ASSERT_EQ(numbers.keys(), (QStringList{QStringLiteral("DOS"), QStringLiteral("UNO")}));
    for (const auto& written : numbers) {
        ASSERT_EQ(written.size(), size_t(count));
        // Each writer's numbers must come back as 1 to count in order, so no record was lost, cut
        // or reordered within that writer.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(written[size_t(i)], i + 1);
    }
}

// Child that opens the log, announces that it holds the lock, and keeps it until stdin closes.
const bool kHolderRegistered = RegisterChildMain("hold-log-lock", [](const QStringList& args) {
    TChangeLogFile log;
    log.SetFileName(args.value(0));
    log.Open();
    std::cout << "bloqueado" << std::endl;
    std::string line;
    // Lines are read and discarded until end of input.
    while (std::getline(std::cin, line)) {
    }
    log.Close();
    return 0;
});

// Child that appends count records named by its second argument, numbered from 1, each with its
// own Open and Close. The 30-second retry lets it wait out the other writer's lock.
const bool kAppenderRegistered = RegisterChildMain("append-log", [](const QStringList& args) {
    TChangeLogFile log;
    log.SetFileName(args.value(0));
    log.SetRetryTime(30000);
    for (int i = 1; i <= args.value(2).toInt(); ++i)
        Append(log, Record(args.value(1), i));
    return 0;
});

} // namespace
