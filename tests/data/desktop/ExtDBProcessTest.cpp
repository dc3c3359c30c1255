// The desktop database with real processes: two programs posting to one
// folder, a writer killed at random moments, a database held busy by
// another program, and logs whose writes fail for real (a file-size limit,
// and a full or read-only file system mounted in a private mount namespace
// of a child process, where mounting is allowed).
#include "data/desktop/ChangeLogFile.h"
#include "data/desktop/DesktopFolder.h"
#include "data/desktop/ExtDB.h"
#include "data/sql/SqliteDriver.h"
#include "framework/core/ApplicationHooks.h"
#include "framework/core/Exceptions.h"
#include "tests/common/TestMain.h"
#include "tests/common/TestSupport.h"
#include "tests/data/desktop/DesktopTestSupport.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>
#include <random>
#include <set>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sched.h>

namespace {

const QString kSchema = QStringLiteral("create table T (ID integer primary key, NOMBRE varchar(20))");

// What the children print: one line per posted row, one per hook call.
void PrintHooks()
{
    ApplicationExceptionHook = [](const std::exception& error) {
        const auto* own = dynamic_cast<const Exception*>(&error);
        QString text = own ? own->Message() : QString::fromUtf8(error.what());
        std::cout << "error: " << text.replace(u'\r', u'|').toStdString() << std::endl;
    };
    ApplicationWarningHook = [](const QString& text) { std::cout << "aviso: " << text.toStdString() << std::endl; };
}

// A database on `folder` whose channel 1 logs every table to `log`.
void Configure(TExtDatabase& db, const QString& folder, const QString& log)
{
    db.SetDatabaseName(QStringLiteral("HIJO"));
    db.SetParams({QStringLiteral("PATH=") + folder});
    db.SetLogFileName(log);
    db.SetLogFileRetry(50);
    db.SetOnSaveTableLog([](TExtTable&, bool&) {});
}

void PostRow(TExtTable& table, qint64 id)
{
    table.Append();
    table.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
    table.FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("Fila %1").arg(id));
    table.Post();
}

QStringList OutputLines(QProcess& process)
{
    return QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

std::vector<qint64> LoggedIds(const QString& log)
{
    std::vector<qint64> ids;
    for (const TLogRecord& record : LogRecords(log)) {
        const auto entries = ReadFieldEntries(record.Data, record.Operation, [](int no) -> std::optional<TFieldDef> {
            if (no == 1)
                return TFieldDef{QStringLiteral("ID"), ftInteger};
            if (no == 2)
                return TFieldDef{QStringLiteral("NOMBRE"), ftString, 20};
            return std::nullopt;
        });
        ids.push_back(entries.at(0).Value.ToInt());
    }
    return ids;
}

class ExtDBProcesses : public testing::Test {
protected:
    void SetUp() override { folder.Exec(kSchema); }

    std::set<qint64> TableIds()
    {
        std::set<qint64> ids;
        for (const auto& row : folder.Rows(QStringLiteral("select ID from T")))
            ids.insert(row[0].ToInt());
        return ids;
    }

    TDesktopTestFolder folder;
    QString log = folder.FilePath(QStringLiteral("cambios.log"));
};

TEST_F(ExtDBProcesses, TwoProgramsPostingToOneFolderKeepAllTheirRows)
{
    const int count = 150;
    QProcess first, second;
    StartChild(first, QStringLiteral("post-rows"), {folder.Path(), log, QStringLiteral("1"), QString::number(count)},
        QProcess::ForwardedErrorChannel);
    StartChild(second, QStringLiteral("post-rows"), {folder.Path(), log, QStringLiteral("1001"), QString::number(count)},
        QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(first.waitForFinished(120000));
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_EQ(second.exitCode(), 0);
    for (QProcess* p : {&first, &second})
        for (const QString& line : OutputLines(*p))
            EXPECT_FALSE(line.startsWith(QLatin1String("error"))) << line.toStdString();
    EXPECT_EQ(TableIds().size(), size_t(2 * count));
    std::vector<qint64> low, high;
    for (qint64 id : LoggedIds(log))
        (id < 1000 ? low : high).push_back(id);
    ASSERT_EQ(low.size(), size_t(count));
    ASSERT_EQ(high.size(), size_t(count));
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(low[size_t(i)], i + 1);
        EXPECT_EQ(high[size_t(i)], i + 1001);
    }
}

// A writer posting and logging in a loop, killed with SIGKILL 50 times at
// random moments: the database stays sound, the log reads to its end, every
// logged row is in the table, and at most the change in flight at each kill
// lacks its record.
TEST_F(ExtDBProcesses, AWriterKilledAtRandomLosesNothingItReported)
{
    const int kills = 50;
    std::mt19937 random(19);
    std::set<qint64> reported;
    qint64 next = 1;
    for (int run = 0; run < kills; ++run) {
        QProcess writer;
        StartChild(writer, QStringLiteral("post-rows"), {folder.Path(), log, QString::number(next), QStringLiteral("1000000")},
            QProcess::ForwardedErrorChannel);
        const int wanted = std::uniform_int_distribution<int>(1, 8)(random);
        int seen = 0;
        QByteArray pending;
        while (seen < wanted && writer.waitForReadyRead(30000)) {
            pending += writer.readAllStandardOutput();
            while (pending.contains('\n')) {
                const qsizetype end = pending.indexOf('\n');
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                ASSERT_FALSE(line.startsWith("error")) << line.toStdString();
                reported.insert(line.toLongLong());
                ++seen;
            }
        }
        ASSERT_EQ(seen >= wanted, true) << "run " << run;
        // Somewhere in the next post, its commit or its log record.
        QThread::usleep(std::uniform_int_distribution<unsigned long>(0, 20000)(random));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(30000));
        const std::set<qint64> ids = TableIds();
        next = ids.empty() ? 1 : *ids.rbegin() + 1;
    }
    EXPECT_EQ(folder.Rows(QStringLiteral("pragma integrity_check"))[0][0], TVariant(QStringLiteral("ok")));
    const std::vector<qint64> logged = LoggedIds(log);
    const std::set<qint64> ids = TableIds();
    std::set<qint64> loggedSet(logged.begin(), logged.end());
    EXPECT_EQ(loggedSet.size(), logged.size()) << "a row logged twice";
    EXPECT_TRUE(std::is_sorted(logged.begin(), logged.end()));
    for (qint64 id : logged)
        EXPECT_TRUE(ids.count(id)) << "logged but not saved: " << id;
    for (qint64 id : reported)
        EXPECT_TRUE(loggedSet.count(id)) << "reported but not logged: " << id;
    EXPECT_LE(ids.size() - logged.size(), size_t(kills));
}

// Another program holds the database's write lock: a post waits the busy
// time-out, fails in Spanish, stays in insert state and logs nothing; once
// the lock is gone the same post goes through.
TEST_F(ExtDBProcesses, APostOnADatabaseBusyInAnotherProgramFailsInSpanishAndCanBeRetried)
{
    THookRecorder hooks;
    TExtDatabase db;
    Configure(db, folder.Path(), log);
    TExtTable table;
    table.SetDatabaseName(QStringLiteral("HIJO"));
    table.SetTableName(QStringLiteral("T"));
    table.Open();
    db.Driver().SetBusyTimeout(200);
    QProcess holder;
    StartChild(holder, QStringLiteral("hold-desktop-lock"), {folder.Path()}, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(holder.waitForReadyRead(30000));
    ASSERT_EQ(holder.readLine().trimmed(), "bloqueado");

    const QString error = ErrorOf([&] { PostRow(table, 1); });
    EXPECT_TRUE(error.startsWith(QStringLiteral("La base de datos está bloqueada por otro usuario"))) << error.toStdString();
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_FALSE(QFile::exists(log));

    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(30000));
    table.Post();
    EXPECT_EQ(TableIds(), std::set<qint64>{1});
    EXPECT_EQ(LoggedIds(log), std::vector<qint64>{1});
    EXPECT_TRUE(hooks.Errors.isEmpty());
}

// A file-size limit cuts the log's write short: the row is saved, the log is
// cut back to where the record began, and the failure reaches the hook.
TEST_F(ExtDBProcesses, ALogWriteCutShortLeavesTheRowSavedAndTheLogWhole)
{
    TChangeLogFile file;
    file.SetFileName(log);
    file.Open();
    TLogRecord filler;
    filler.Name = QStringLiteral("RELLENO");
    filler.Operation = loStatement;
    filler.Data = EncodeStatementData(QString(60000, u'x'), TParams());
    for (int i = 0; i < 20; ++i)
        file.Write(EncodeLogRecord(filler));
    file.Close();
    const QByteArray before = FileBytes(log);

    QProcess writer;
    StartChild(writer, QStringLiteral("post-with-file-limit"), {folder.Path(), log, QString::number(before.size() + 10)},
        QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(writer.waitForFinished(60000));
    EXPECT_EQ(writer.exitCode(), 0);
    EXPECT_EQ(OutputLines(writer), QStringList{QStringLiteral("error: Error de registro de cambios:|WriteLogRecord: Error de escritura")});
    EXPECT_EQ(TableIds(), std::set<qint64>{1});
    EXPECT_EQ(FileBytes(log), before);
    EXPECT_EQ(LogRecords(log).size(), 20u);
}

// The child reports from inside its mount namespace, where the log lives.
void ExpectMountedRun(const QString& folder, const QString& mode, const QStringList& expected)
{
    QProcess child;
    StartChild(child, QStringLiteral("post-on-mounted-log"), {folder, mode}, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(child.waitForFinished(60000));
    const QStringList lines = OutputLines(child);
    if (lines == QStringList{QStringLiteral("sin-montaje")})
        GTEST_SKIP() << "this machine does not let a test mount a small file system";
    EXPECT_EQ(child.exitCode(), 0);
    EXPECT_EQ(lines, expected);
}

TEST_F(ExtDBProcesses, ALogOnAFullFileSystemLeavesTheRowSavedAndTheLogWhole)
{
    ExpectMountedRun(folder.Path(), QStringLiteral("lleno"),
        {QStringLiteral("error: Error de registro de cambios:|WriteLogRecord: Error de escritura"),
            QStringLiteral("registros: 1")});
    EXPECT_EQ(TableIds(), std::set<qint64>{1});
}

TEST_F(ExtDBProcesses, ALogOnAReadOnlyFileSystemLeavesTheRowSaved)
{
    const QString mountedLog = folder.FilePath(QStringLiteral("montaje/cambios.log"));
    ExpectMountedRun(folder.Path(), QStringLiteral("solo-lectura"),
        {QStringLiteral("error: Error de registro de cambios:|No se puede abrir el registro de cambios '%1': "
                        "el sistema de ficheros es de solo lectura")
                .arg(mountedLog),
            QStringLiteral("registros: 1")});
    EXPECT_EQ(TableIds(), std::set<qint64>{1});
}

TEST_F(ExtDBProcesses, ConnectingToAFolderLowOnSpaceWarns)
{
    ExpectMountedRun(folder.Path(), QStringLiteral("poco-espacio"),
        {QStringLiteral("aviso: Quedan 0 MB libres en el disco de '%1'. Con tan poco espacio los cambios podrían no "
                        "guardarse; libere espacio en el disco.")
                .arg(folder.FilePath(QStringLiteral("montaje")))});
}

TEST(DesktopFolder, NetworkFileSystemsAreKnownByTheirType)
{
    for (unsigned long type : {0x6969ul, 0xFF534D42ul, 0xFE534D42ul, 0x517Bul})
        EXPECT_TRUE(IsNetworkFileSystem(type)) << std::hex << type;
    for (unsigned long type : {0xEF53ul /* ext4 */, 0x01021994ul /* tmpfs */, 0x58465342ul /* xfs */, 0x9123683Eul /* btrfs */})
        EXPECT_FALSE(IsNetworkFileSystem(type)) << std::hex << type;
}

// post-rows FOLDER LOG FIRST COUNT: posts rows FIRST, FIRST+1, ... and
// prints each id once its post returned.
const bool kPosterRegistered = RegisterChildMain("post-rows", [](const QStringList& args) {
    PrintHooks();
    TExtDatabase db;
    Configure(db, args.value(0), args.value(1));
    db.SetLogFileRetry(30000);
    TExtTable table;
    table.SetDatabaseName(QStringLiteral("HIJO"));
    table.SetTableName(QStringLiteral("T"));
    table.Open();
    const qint64 first = args.value(2).toLongLong();
    for (qint64 id = first; id < first + args.value(3).toLongLong(); ++id) {
        PostRow(table, id);
        std::cout << id << std::endl;
    }
    return 0;
});

// hold-desktop-lock FOLDER: holds the database's write lock until its input
// closes.
const bool kLockRegistered = RegisterChildMain("hold-desktop-lock", [](const QStringList& args) {
    const std::unique_ptr<TSqliteDriver> driver = OpenDesktopFolder(args.value(0));
    driver->StartTransaction();
    std::cout << "bloqueado" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    driver->Rollback();
    return 0;
});

// post-with-file-limit FOLDER LOG LIMIT: posts row 1 with no file allowed
// to grow past LIMIT bytes.
const bool kLimitRegistered = RegisterChildMain("post-with-file-limit", [](const QStringList& args) {
    PrintHooks();
    TExtDatabase db;
    Configure(db, args.value(0), args.value(1));
    TExtTable table;
    table.SetDatabaseName(QStringLiteral("HIJO"));
    table.SetTableName(QStringLiteral("T"));
    table.Open();
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(args.value(2).toLongLong()), rlim_t(args.value(2).toLongLong())};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    PostRow(table, 1);
    return 0;
});

// post-on-mounted-log FOLDER MODE: mounts a small file system on
// FOLDER/montaje in a mount namespace of its own, then:
//   lleno         the log is there and the file system is full; posts row 1
//   solo-lectura  the log is there and the file system read-only; posts row 1
//   poco-espacio  connects to a database in the mounted folder
// and prints what the hooks received and how many records the log holds.
// Prints "sin-montaje" when it may not mount.
const bool kMountedRegistered = RegisterChildMain("post-on-mounted-log", [](const QStringList& args) {
    PrintHooks();
    const QString folder = args.value(0);
    const QString mode = args.value(1);
    const QString mountPoint = QDir(folder).filePath(QStringLiteral("montaje"));
    QDir(folder).mkdir(QStringLiteral("montaje"));
    const QByteArray target = QFile::encodeName(mountPoint);
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k") != 0) {
        std::cout << "sin-montaje" << std::endl;
        return 0;
    }
    if (mode == QLatin1String("poco-espacio")) {
        TExtDatabase db;
        db.SetParams({QStringLiteral("PATH=") + mountPoint});
        db.Open();
        return 0;
    }
    // One record of exactly one page, so the next one needs a page more.
    const QString log = QDir(mountPoint).filePath(QStringLiteral("cambios.log"));
    TLogRecord page;
    page.Name = QStringLiteral("X");
    page.Operation = loStatement;
    page.Data = EncodeStatementData(QString(4077, u'x'), TParams());
    TChangeLogFile file;
    file.SetFileName(log);
    file.Open();
    file.Write(EncodeLogRecord(page));
    file.Close();
    if (mode == QLatin1String("lleno")) {
        QFile filler(QDir(mountPoint).filePath(QStringLiteral("relleno")));
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'r');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    } else if (mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        std::cout << "sin-montaje" << std::endl;
        return 0;
    }
    TExtDatabase db;
    Configure(db, folder, log);
    TExtTable table;
    table.SetDatabaseName(QStringLiteral("HIJO"));
    table.SetTableName(QStringLiteral("T"));
    table.Open();
    PostRow(table, 1);
    QString error;
    std::cout << "registros: " << ReadLogRecords(FileBytes(log), error).size() << (error.isEmpty() ? "" : " incompleto")
              << std::endl;
    return 0;
});

} // namespace
