// The desktop database's posts beside raw SQLite with the same durability
// (WAL, synchronous FULL, one committed transaction per insert), with the
// change log on and off, the log append alone (one write and fdatasync per
// record), the log encoder in memory, opening a 100 000-row table with its
// index, a key search on it and the refresh tick when nothing changed.
//
//   extdb_bench [posts]
#include "data/desktop/ChangeLogFile.h"
#include "data/desktop/ChangeLogFormat.h"
#include "data/desktop/ExtDB.h"
#include "framework/core/ApplicationHooks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Every folder's table has this layout, so raw SQLite and TExtTable write the same columns.
const char* const kSchema = "create table T (ID integer primary key, NOMBRE varchar(30), IMPORTE float, ALTA date)";

// Throughput over the whole loop and the median duration of one call.
struct TTimes {
    double perSecond;
    double medianMs;
};

// Runs `work` `count` times, timing each run.
TTimes Measure(int count, const std::function<void(int)>& work)
{
    // Keeps every call's time so the median is not skewed by a few slow syncs.
    std::vector<double> ms;
    ms.reserve(size_t(count));
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i) {
        QElapsedTimer one;
        one.start();
        work(i);
        ms.push_back(one.nsecsElapsed() / 1e6);
    }
    // The rate uses the total time, including the timers' own overhead between calls.
    const double seconds = total.nsecsElapsed() / 1e9;
    // nth_element puts the middle value in place without a full sort; with 2000 runs the median is
    // element 1000.
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return {count / seconds, ms[ms.size() / 2]};
}

void Check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

void Exec(sqlite3* db, const char* sql)
{
    Check(db, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
}

// Each engine gets a fresh subfolder whose datos.sqlite is already in WAL mode with an empty
// table, so no run sees another's rows.
QString NewFolder(QTemporaryDir& root, const char* name)
{
    const QString folder = root.filePath(QString::fromLatin1(name));
    QDir().mkpath(folder);
    sqlite3* db = nullptr;
    Check(db, sqlite3_open((folder + QStringLiteral("/datos.sqlite")).toUtf8().constData(), &db));
    Exec(db, "pragma journal_mode=wal");
    Exec(db, kSchema);
    sqlite3_close(db);
    return folder;
}

TTimes RawInserts(const QString& folder, int count)
{
    sqlite3* db = nullptr;
    Check(db, sqlite3_open((folder + QStringLiteral("/datos.sqlite")).toUtf8().constData(), &db));
    Exec(db, "pragma journal_mode=wal");
    // FULL synchronous mode together with WAL is the durability the TExtTable runs are compared
    // against.
    Exec(db, "pragma synchronous=full");
    sqlite3_stmt* insert = nullptr;
    Check(db, sqlite3_prepare_v2(db, "insert into T values (?, ?, ?, ?)", -1, &insert, nullptr));
    const TTimes times = Measure(count, [&](int i) {
        // Each insert has its own immediate transaction and commit, matching one Post per record.
        Exec(db, "begin immediate");
        sqlite3_bind_int(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, "Cliente de prueba", -1, SQLITE_STATIC);
        sqlite3_bind_double(insert, 3, i * 1.5);
        sqlite3_bind_text(insert, 4, "2024-03-05", -1, SQLITE_STATIC);
        Check(db, sqlite3_step(insert));
        sqlite3_reset(insert);
        Exec(db, "commit");
    });
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return times;
}

TTimes Posts(const QString& folder, int count, bool logged)
{
    TExtDatabase db;
    // The table finds its database by the name BENCH, and PATH points that database at this
    // folder.
    db.SetParams({QStringLiteral("PATH=") + folder});
    db.SetDatabaseName(QStringLiteral("BENCH"));
    if (logged) {
        db.SetLogFileName(folder + QStringLiteral("/cambios.log"));
        // The empty handler is installed only in the logged run, alongside the log file name.
        db.SetOnSaveTableLog([](TExtTable&, bool&) {});
    }
    TExtTable table;
    table.SetDatabaseName(QStringLiteral("BENCH"));
    table.SetTableName(QStringLiteral("T"));
    table.Open();
    TField& id = table.FieldByName(QStringLiteral("ID"));
    TField& name = table.FieldByName(QStringLiteral("NOMBRE"));
    TField& amount = table.FieldByName(QStringLiteral("IMPORTE"));
    TField& date = table.FieldByName(QStringLiteral("ALTA"));
    // IDs start at 1 in each folder, so primary keys never collide within a run.
    return Measure(count, [&](int i) {
        table.Append();
        id.SetAsInteger(i + 1);
        name.SetAsString(QStringLiteral("Cliente de prueba"));
        amount.SetAsFloat(i * 1.5);
        date.SetAsDateTime(45356);
        table.Post();
    });
}

TLogRecord SampleRecord(int i)
{
    TLogRecord record;
    record.TimeStamp = 45356.5;
    record.Name = QStringLiteral("CLIENTES");
    // Fields 1 to 3 in order: an integer, a 30-character string and a float, close to what a post
    // of this table would log.
    AppendFieldEntry(record.Data, 1, ftInteger, 0, i);
    AppendFieldEntry(record.Data, 2, ftString, 30, QStringLiteral("Cliente de prueba"));
    AppendFieldEntry(record.Data, 3, ftFloat, 0, i * 1.5);
    // The end byte closes the record's field data.
    record.Data.append(kLogEndByte);
    return record;
}

TTimes Appends(const QString& folder, int count)
{
    TChangeLogFile log;
    log.SetFileName(folder + QStringLiteral("/solo.log"));
    // Opens, writes and closes the log for each record, so each timing includes the full
    // per-record cost.
    return Measure(count, [&](int i) {
        log.Open();
        log.Write(EncodeLogRecord(SampleRecord(i)));
        log.Close();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Any exception the framework reports ends the benchmark with its message instead of
    // continuing with partial figures.
    ApplicationExceptionHook = [](const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::exit(1);
    };
    const int posts = argc > 1 ? std::atoi(argv[1]) : 2000;
    // The temporary root and all its folders are removed when `root` is destroyed at the end of
    // main.
    QTemporaryDir root;

    const TTimes raw = RawInserts(NewFolder(root, "raw"), posts);
    const TTimes plain = Posts(NewFolder(root, "plain"), posts, false);
    const TTimes logged = Posts(NewFolder(root, "logged"), posts, true);
    const TTimes append = Appends(root.path(), posts);
    std::printf("%d posts, each committed (WAL, synchronous FULL)   per second   median ms   time × raw\n", posts);
    std::printf("raw SQLite insert + commit                        %10.0f   %9.3f   %5.2f\n", raw.perSecond, raw.medianMs, 1.0);
    // The last column is raw rate over Post rate: raw at 1000/s and Post at 500/s print 2.00,
    // meaning Post takes twice as long.
    std::printf("TExtTable Post, log off                           %10.0f   %9.3f   %5.2f\n", plain.perSecond,
        plain.medianMs, raw.perSecond / plain.perSecond);
    std::printf("TExtTable Post, log on (one channel)              %10.0f   %9.3f   %5.2f\n", logged.perSecond,
        logged.medianMs, raw.perSecond / logged.perSecond);
    std::printf("log append alone (lock, write, fdatasync)         %10.0f   %9.3f\n", append.perSecond, append.medianMs);

    // The encoder runs in memory only; the summed byte count is printed so the encoding is timed
    // and its output used.
    const int encoded = 1000000;
    QElapsedTimer encoding;
    encoding.start();
    qint64 bytes = 0;
    for (int i = 0; i < encoded; ++i)
        bytes += EncodeLogRecord(SampleRecord(i)).size();
    std::printf("log encoder in memory: %.0f records/s (%lld bytes)\n", encoded / (encoding.nsecsElapsed() / 1e9),
        static_cast<long long>(bytes));

    const QString big = NewFolder(root, "big");
    {
        sqlite3* db = nullptr;
        Check(db, sqlite3_open((big + QStringLiteral("/datos.sqlite")).toUtf8().constData(), &db));
        Exec(db, "begin");
        // Fills 100 000 rows in one transaction. Because 7919 is prime and does not divide 100000,
        // i * 7919 % 100000 visits each of 0..99999 once, so every name "Cliente k" occurs exactly
        // once, in scrambled order.
        Exec(db, "with recursive n(i) as (select 1 union all select i + 1 from n where i < 100000) "
                 "insert into T select i, 'Cliente ' || (i * 7919 % 100000), i * 1.5, '2024-03-05' from n");
        Exec(db, "commit");
        sqlite3_close(db);
    }
    TExtDatabase db;
    db.SetParams({QStringLiteral("PATH=") + big});
    db.SetDatabaseName(QStringLiteral("BIG"));
    db.Open();
    TExtTable table;
    table.SetDatabaseName(QStringLiteral("BIG"));
    table.SetTableName(QStringLiteral("T"));
    // The index is named before Open, so the opening time includes building the NOMBRE order.
    table.SetIndexFieldNames(QStringLiteral("NOMBRE"));
    QElapsedTimer opening;
    opening.start();
    // Processor time is taken beside wall time, so time spent waiting shows as the difference
    // between the two.
    const std::clock_t cpu = std::clock();
    table.Open();
    table.First();
    const double openMs = opening.nsecsElapsed() / 1e6;
    const double openCpuMs = double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC;
    // i * 7 % 100000 stays within 0..99999, so each search asks for a name that exists.
    const TTimes keys = Measure(10000, [&](int i) {
        table.FindKey({QStringLiteral("Cliente %1").arg(i * 7 % 100000)});
    });
    // Nothing is written between ticks, so this is the cost of a refresh that finds no change.
    const TTimes ticks = Measure(10000, [&](int) { db.RefreshTick(); });
    std::printf("open 100 000 rows indexed by NOMBRE: %.0f ms (%.0f ms of processor); FindKey median %.4f ms; "
                "refresh tick, nothing changed, median %.4f ms\n",
        openMs, openCpuMs, keys.medianMs, ticks.medianMs);
    return 0;
}
