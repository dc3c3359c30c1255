/*
 * Runs the changelog-dump tool as a child process on a log built in SetUp, and checks its output,
 * exit codes and error messages. SetUp creates a CLIENTES table in a test folder and writes three
 * records to the log: an insert with three field entries, a parameterised statement and a
 * deletion. When the folder is passed, the tool names fields and formats values using the table.
 * Without it, the tool prints raw data in hex. Record positions in the output are byte offsets
 * worked out from header and data sizes.
 */
#include "data/desktop/ChangeLogFormat.h"
#include "framework/core/DateNumbers.h"
#include "tests/data/desktop/DesktopTestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

struct TDumpRun {
    int exitCode = -1;
    QString out, err;
};

// The tool is found relative to the test binary's folder. A run longer than 30 seconds fails the
// test, but whatever was read is still returned.
TDumpRun Dump(const QStringList& args)
{
    QProcess tool;
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/changelog-dump/changelog-dump"), args);
    EXPECT_TRUE(tool.waitForFinished(30000));
    return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()), QString::fromUtf8(tool.readAllStandardError())};
}

class ChangeLogDump : public testing::Test {
protected:
    void SetUp() override
    {
        folder.Exec(QStringLiteral("create table CLIENTES (ID integer primary key, NOMBRE varchar(20), ALTA date)"));
        TLogRecord insert;
        // The other records copy this time stamp, which the dump prints as 2024-03-05
        // 10:15:30.123.
        insert.TimeStamp = EncodeDate(2024, 3, 5) + EncodeTime(10, 15, 30, 123);
        insert.Name = QStringLiteral("CLIENTES");
        AppendFieldEntry(insert.Data, 1, ftInteger, 0, 7);
        AppendFieldEntry(insert.Data, 2, ftString, 20, QStringLiteral("Peña"));
        AppendFieldEntry(insert.Data, 3, ftDate, 0, TDateNumber{EncodeDate(2024, 3, 5)});
        // The insert's entries end with kLogEndByte; the deletion built below has no end byte.
        insert.Data.append(kLogEndByte);
        // The statement record reuses the insert's header and replaces only the operation and the
        // data.
        TLogRecord statement = insert;
        statement.Operation = loStatement;
        TParams params;
        params.ParseSQL(QStringLiteral("delete from CLIENTES where ID = :Id"));
        params.ParamByName(QStringLiteral("Id")).SetAsInteger(7);
        statement.Data = EncodeStatementData(QStringLiteral("delete from CLIENTES where ID = :Id"), params);
        TLogRecord deletion = insert;
        deletion.Operation = loDeletion;
        deletion.Data.clear();
        AppendFieldEntry(deletion.Data, 1, ftInteger, 0, 7);
        bytes = EncodeLogRecord(insert) + EncodeLogRecord(statement) + EncodeLogRecord(deletion);
        QFile file(log);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    }

    TDesktopTestFolder folder;
    QString log = folder.FilePath(QStringLiteral("cambios.log"));
    QByteArray bytes;
    // 14 header bytes and 8 of name before each record's data.
    const qsizetype secondAt = 22 + 19, thirdAt = secondAt + 22 + 45;
};

TEST_F(ChangeLogDump, PrintsEveryRecordDecodedWithTheFoldersTables)
{
    const TDumpRun run = Dump({log, folder.Path()});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("registro 1, posición 0: 2024-03-05 10:15:30.123 CLIENTES alta, 19 bytes\n"
                                      "  1 ID = 7\n"
                                      "  2 NOMBRE = 'Peña'\n"
                                      "  3 ALTA = 05/03/2024\n"
                                      "registro 2, posición %1: 2024-03-05 10:15:30.123 CLIENTES sentencia, 45 bytes\n"
                                      "  delete from CLIENTES where ID = :Id\n"
                                      "  :Id (Integer) = '7'\n"
                                      "registro 3, posición %2: 2024-03-05 10:15:30.123 CLIENTES baja, 6 bytes\n"
                                      "  1 ID = 7\n")
                           .arg(secondAt)
                           .arg(thirdAt));
}

TEST_F(ChangeLogDump, WithoutAFolderTableDataIsShownInHexadecimal)
{
    const TDumpRun run = Dump({log});
    EXPECT_EQ(run.exitCode, 0);
    // Without the folder's table, the deletion's six data bytes are printed as spaced hex.
    EXPECT_TRUE(run.out.contains(QStringLiteral("CLIENTES baja, 6 bytes\n  01 04 07 00 00 00\n"))) << run.out.toStdString();
}

TEST_F(ChangeLogDump, AnIncompleteLastRecordIsReportedAfterTheWholeOnes)
{
    QFile file(log);
    file.open(QIODevice::WriteOnly);
    // Dropping the last three bytes cuts into the third record. The first two still print, the
    // error gives thirdAt where that record starts, and the exit code is 1.
    file.write(bytes.chopped(3));
    file.close();
    const TDumpRun run = Dump({log, folder.Path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(QStringLiteral("registro 2,")));
    EXPECT_FALSE(run.out.contains(QStringLiteral("registro 3,")));
    EXPECT_EQ(run.err, QStringLiteral("Registro incompleto en la posición %1\n").arg(thirdAt));
    // Running with no arguments exits with 2, and a missing file is reported as unreadable.
    EXPECT_EQ(Dump({}).exitCode, 2);
    EXPECT_EQ(Dump({folder.FilePath(QStringLiteral("nohay.log"))}).err,
        QStringLiteral("No se puede leer '%1'\n").arg(folder.FilePath(QStringLiteral("nohay.log"))));
}

} // namespace
