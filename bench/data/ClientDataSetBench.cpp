// Appending, locating and filtering a million records in the client dataset
// engine, and the same work on an in-memory SQLite table. Each engine runs in
// its own child process so that its peak memory is its own.
//
//   data_bench [records]
#include "data/dataset/ClientDataSet.h"

#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Lookup counts shared by both engines, so their rows compare the same work.
constexpr int kLookups = 100000; // key searches on an index
constexpr int kScans = 20;       // searches on a field without index
const char* const kFilter = "AMOUNT > 250000 and NAME like '%7'";
// The same condition, in the SQL text sent to SQLite.
const char* const kSqlFilter = "AMOUNT > 250000 and NAME like '%7'";

using TResults = std::vector<std::pair<std::string, double>>;

// VmHWM is the process's peak resident size; a line like "VmHWM:   123456 kB" yields 123456. It
// returns -1 when the file or the line is missing.
long PeakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

// Wall-clock time of one call, converted from nanoseconds to seconds.
double Time(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// "Name 0", "Name 1", ...; both engines store and search the same strings.
QString Name(int i)
{
    return QStringLiteral("Name %1").arg(i);
}

// Runs five timed steps in a fixed order (append, unindexed locate, index build, key search,
// filter); main pairs the rows with SQLite's by position.
TResults RunClientDataSet(int records)
{
    TResults results;
    TClientDataSet table;
    table.AddField(QStringLiteral("ID"), ftInteger);
    table.AddField(QStringLiteral("NAME"), ftString, 20);
    table.AddField(QStringLiteral("AMOUNT"), ftFloat);
    table.CreateDataSet();
    table.SetLogChanges(false); // as the memory query keeps it without large objects
    TField& id = table.FieldByName(QStringLiteral("ID"));
    TField& name = table.FieldByName(QStringLiteral("NAME"));
    TField& amount = table.FieldByName(QStringLiteral("AMOUNT"));
    results.emplace_back("append", Time([&] {
        for (int i = 0; i < records; ++i) {
            table.Append();
            // IDs run downward from `records` to 1, so building the ID index has to reorder every
            // record.
            id.SetAsInteger(records - i);
            name.SetAsString(Name(i));
            amount.SetAsFloat(i * 0.5);
            table.Post();
        }
    }));
    int found = 0;
    results.emplace_back("locate without index (x20)", Time([&] {
        for (int i = 0; i < kScans; ++i)
            found += table.Locate(QStringLiteral("NAME"), {Name(records - 1 - i * 7)}, 0);
    }));
    results.emplace_back("build index", Time([&] { table.SetIndexFieldNames(QStringLiteral("ID")); }));
    results.emplace_back("key search on index (x100000)", Time([&] {
        for (int i = 0; i < kLookups; ++i)
            found += table.FindKey({int((i * 7919LL) % records) + 1});
    }));
    int kept = 0;
    results.emplace_back("filter and count", Time([&] {
        // The count is read with the filter switched on, so the timing includes evaluating the
        // filter.
        table.SetFilter(QString::fromLatin1(kFilter));
        table.SetFiltered(true);
        kept = table.RecordCount();
    }));
    // Printing the totals keeps the searches' results in use and lets the two engines' counts be
    // compared.
    std::fprintf(stderr, "client dataset: found %d, filter kept %d\n", found, kept);
    return results;
}

// SQLITE_DONE and SQLITE_ROW are normal step results; any other code prints the message and ends
// the process.
void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
}

TResults RunSqlite(int records)
{
    TResults results;
    sqlite3* db = nullptr;
    Check(sqlite3_open(":memory:", &db), db);
    Check(sqlite3_exec(db, "create table T (ID integer, NAME varchar(20), AMOUNT double)", nullptr, nullptr, nullptr), db);
    results.emplace_back("append", Time([&] {
        sqlite3_stmt* insert = nullptr;
        // All inserts share one transaction, which the commit closes inside the timed step.
        Check(sqlite3_exec(db, "begin", nullptr, nullptr, nullptr), db);
        Check(sqlite3_prepare_v2(db, "insert into T values (?, ?, ?)", -1, &insert, nullptr), db);
        for (int i = 0; i < records; ++i) {
            const QByteArray text = Name(i).toUtf8();
            sqlite3_bind_int(insert, 1, records - i);
            // SQLITE_TRANSIENT makes SQLite copy the text, since `text` is destroyed after each
            // iteration.
            sqlite3_bind_text(insert, 2, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, i * 0.5);
            Check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db, "commit", nullptr, nullptr, nullptr), db);
    }));
    int found = 0;
    // Prepares once, then binds, steps and resets `times` times, adding one to `found` for each
    // row returned with a non-zero first column.
    auto query = [&](const char* sql, const std::function<void(sqlite3_stmt*, int)>& bind, int times) {
        sqlite3_stmt* stmt = nullptr;
        Check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db);
        for (int i = 0; i < times; ++i) {
            bind(stmt, i);
            if (sqlite3_step(stmt) == SQLITE_ROW)
                found += sqlite3_column_int(stmt, 0) != 0;
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    };
    results.emplace_back("locate without index (x20)", Time([&] {
        query("select rowid from T where NAME = ? limit 1", [&](sqlite3_stmt* s, int i) {
            const QByteArray text = Name(records - 1 - i * 7).toUtf8();
            sqlite3_bind_text(s, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }, kScans);
    }));
    results.emplace_back("build index", Time([&] { Check(sqlite3_exec(db, "create index T_ID on T (ID)", nullptr, nullptr, nullptr), db); }));
    // A key search leaves the found record's values in the dataset's fields,
    // so SQLite reads the found row's values too, not only its rowid.
    results.emplace_back("key search on index (x100000)", Time([&] {
        sqlite3_stmt* stmt = nullptr;
        Check(sqlite3_prepare_v2(db, "select ID, NAME, AMOUNT from T where ID = ? limit 1", -1, &stmt, nullptr), db);
        for (int i = 0; i < kLookups; ++i) {
            sqlite3_bind_int(stmt, 1, int((i * 7919LL) % records) + 1);
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                const int key = sqlite3_column_int(stmt, 0);
                const unsigned char* name = sqlite3_column_text(stmt, 1);
                const double amount = sqlite3_column_double(stmt, 2);
                found += key != 0 && name && amount >= 0;
            }
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
    }));
    int kept = 0;
    results.emplace_back("filter and count", Time([&] {
        sqlite3_stmt* stmt = nullptr;
        // Built from the same condition text as the dataset filter.
        const std::string sql = std::string("select count(*) from T where ") + kSqlFilter;
        Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db);
        Check(sqlite3_step(stmt), db);
        kept = sqlite3_column_int(stmt, 0);
        sqlite3_finalize(stmt);
    }));
    std::fprintf(stderr, "sqlite: found %d, filter kept %d\n", found, kept);
    sqlite3_close(db);
    return results;
}

// Runs one engine in a child and reads back its figures and peak memory.
TResults InChild(const std::function<TResults()>& run, long& peak)
{
    // The child sends its results back through this pipe: one "label TAB seconds" line per step,
    // then "peak TAB kilobytes".
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = fork();
    // The child runs the engine alone, so the VmHWM it reports covers only that engine.
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        for (const auto& [label, seconds] : run())
            out += label + "\t" + std::to_string(seconds) + "\n";
        out += "peak\t" + std::to_string(PeakKilobytes()) + "\n";
        // _exit ends the child without atexit handlers or flushing the stdio buffers it shares
        // with the parent.
        if (write(fds[1], out.data(), out.size()) != ssize_t(out.size()))
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    // Reads until end of file, which comes once the child has exited and closed its write end.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    // Reaps the child; its exit status is not examined.
    waitpid(pid, &status, 0);
    TResults results;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const size_t tab = line.find('\t');
        // The "peak" line sets the out parameter; every other line becomes a result row.
        if (line.substr(0, tab) == "peak")
            peak = std::stol(line.substr(tab + 1));
        else
            results.emplace_back(line.substr(0, tab), std::stod(line.substr(tab + 1)));
    }
    return results;
}

} // namespace

int main(int argc, char** argv)
{
    // atoi gives 0 for a non-numeric argument.
    const int records = argc > 1 ? std::atoi(argv[1]) : 1000000;
    long peakOurs = 0, peakSqlite = 0;
    const TResults ours = InChild([&] { return RunClientDataSet(records); }, peakOurs);
    const TResults sqlite = InChild([&] { return RunSqlite(records); }, peakSqlite);
    std::printf("%d records; filter: %s\n\n", records, kFilter);
    std::printf("%-32s %16s %16s\n", "", "client dataset", "SQLite :memory:");
    // Prints only as many rows as both engines returned.
    for (size_t i = 0; i < ours.size() && i < sqlite.size(); ++i)
        std::printf("%-32s %14.3f s %14.3f s\n", ours[i].first.c_str(), ours[i].second, sqlite[i].second);
    // Kilobytes to megabytes by integer division; a missing reading of -1 prints as 0.
    std::printf("%-32s %13ld MB %13ld MB\n", "peak memory (process)", peakOurs / 1024, peakSqlite / 1024);
    return 0;
}
