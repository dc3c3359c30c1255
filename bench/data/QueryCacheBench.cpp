// Look-ups by key on an embedded Firebird database: through the layer with
// its query cache on and off, and with raw prepared client-library calls.
//
//   query_cache_bench [lookups] [pairs]
//   query_cache_bench --only cached|uncached|raw [lookups]
//
// With pairs, each pair runs the look-ups through the cache and raw in
// alternating chunks of 100 (both attached at once, one warm look-up each
// first), so the machine's drift falls on both sides alike; each pair's
// ratios are printed with their medians: of wall time, and of this thread's
// processor time, which time slices lost to other work on a loaded machine
// do not swell. --only runs one side, once, so an instruction counter sees
// nothing else.
#include "data/sql/FirebirdDriver.h"
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlQueryCS.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <ibase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kChunk = 100;
const char* const kLookup = "select NOMBRE from ART where ID = ?";

class TLayerLookup {
public:
    TLayerLookup(const QString& path, bool cached)
    {
        // The cache is switched after Open and before any look-up, so every timed look-up runs
        // with the chosen setting.
        VlConfigureInterBase(&connection_);
        VlSetConnectionParam(&connection_, QStringLiteral("Database"), path);
        connection_.Open();
        connection_.QueryCache().SetEnabled(cached);
    }
    // The looked-up value is dropped; only the time of the call counts.
    void operator()(int id) { VlQueryValue(sql_, { id }, &connection_); }

private:
    TVlConnectionCS connection_;
    const QStringList sql_ = { QStringLiteral("select NOMBRE from ART where ID = :ID") };
};

// In a client-library status vector, element 0 equal to 1 with a nonzero element 1 marks an error;
// the library's message is printed and the program ends with code 1, so no timing goes on past a
// failed call.
void Check(const ISC_STATUS* status)
{
    if (status[0] == 1 && status[1] != 0) {
        isc_print_status(status);
        std::exit(1);
    }
}

// Attaches, starts one transaction and prepares kLookup once, all in the constructor; a call only
// sets the key, executes, fetches one row and closes the cursor; the destructor drops the
// statement, commits and detaches. Copies are deleted because two objects holding the same handles
// would each free them.
class TRawLookup {
public:
    explicit TRawLookup(const QString& path)
    {
        const QByteArray file = path.toLocal8Bit();
        // The parameter buffer gives its version, then the user name preceded by its length, 6.
        char dpb[] = { isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A' };
        isc_attach_database(status_, short(file.size()), file.constData(), &db_, sizeof dpb, dpb);
        Check(status_);
        // One transaction, over one database, spans every look-up of this object.
        isc_start_transaction(status_, &tr_, 1, &db_, 0, nullptr);
        Check(status_);
        isc_dsql_allocate_statement(status_, &db_, &stmt_);
        Check(status_);
        // Both descriptors live in the fixed arrays below, each sized by XSQLDA_LENGTH(1), which
        // is why sqln is 1 for each.
        auto* out = reinterpret_cast<XSQLDA*>(outStorage_);
        auto* in = reinterpret_cast<XSQLDA*>(inStorage_);
        out->version = in->version = SQLDA_VERSION1;
        out->sqln = in->sqln = 1;
        // Prepare fills the output descriptor's one column; describe_bind then fills the input
        // descriptor's one parameter.
        isc_dsql_prepare(status_, &tr_, &stmt_, 0, kLookup, SQL_DIALECT_V6, out);
        Check(status_);
        isc_dsql_describe_bind(status_, &stmt_, SQL_DIALECT_V6, in);
        Check(status_);
        // The column goes to name_ and its null flag; the parameter is set to a 32-bit integer
        // read through a pointer to key_, so a call only has to store the key before executing.
        out->sqlvar[0].sqldata = name_;
        out->sqlvar[0].sqlind = &nameNull_;
        in->sqlvar[0].sqltype = SQL_LONG;
        in->sqlvar[0].sqllen = sizeof key_;
        in->sqlvar[0].sqldata = reinterpret_cast<char*>(&key_);
    }
    ~TRawLookup()
    {
        isc_dsql_free_statement(status_, &stmt_, DSQL_drop);
        isc_commit_transaction(status_, &tr_);
        isc_detach_database(status_, &db_);
    }
    TRawLookup(const TRawLookup&) = delete;
    TRawLookup& operator=(const TRawLookup&) = delete;

    // DSQL_close closes the open cursor but keeps the statement prepared, so the next call
    // executes again without preparing.
    void operator()(int id)
    {
        key_ = id;
        isc_dsql_execute(status_, &tr_, &stmt_, SQL_DIALECT_V6, reinterpret_cast<XSQLDA*>(inStorage_));
        Check(status_);
        isc_dsql_fetch(status_, &stmt_, SQL_DIALECT_V6, reinterpret_cast<XSQLDA*>(outStorage_));
        isc_dsql_free_statement(status_, &stmt_, DSQL_close);
    }

private:
    // All calls share this vector; each Check reads the result of the call just before it.
    ISC_STATUS_ARRAY status_ = {};
    isc_db_handle db_ = 0;
    isc_tr_handle tr_ = 0;
    isc_stmt_handle stmt_ = 0;
    // Aligned for XSQLDA, since the arrays are used through casts to that type.
    alignas(XSQLDA) char outStorage_[XSQLDA_LENGTH(1)] = {};
    alignas(XSQLDA) char inStorage_[XSQLDA_LENGTH(1)] = {};
    char name_[64] = {};
    short nameNull_ = 0;
    ISC_LONG key_ = 0;
};

// Processor time of the calling thread only, in nanoseconds: 2 s and 5 ns gives 2000000005; time
// spent off the processor is not counted.
qint64 ThreadCpuNs()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Totals that Time adds to and never resets, so the chunks of a pair add up in one TSpent.
struct TSpent {
    qint64 wallNs = 0;
    qint64 cpuNs = 0;
};

// Adds the time of look-ups `from` to `from + count`.
template <typename TLookup>
void Time(TLookup& lookup, int from, int count, TSpent& spent)
{
    QElapsedTimer timer;
    // The processor-time reading brackets the wall timer, starting before it and ending after it.
    const qint64 cpu = ThreadCpuNs();
    timer.start();
    for (int i = from; i < from + count; ++i)
        lookup(i % kRows + 1);
    spent.wallNs += timer.nsecsElapsed();
    spent.cpuNs += ThreadCpuNs() - cpu;
}

// One unbroken run of look-ups 0 to count − 1; the rate is count over wall seconds, so 20000
// look-ups in 0.5 s give 40000 /s.
template <typename TLookup>
double PerSecond(TLookup& lookup, int count)
{
    TSpent spent;
    Time(lookup, 0, count, spent);
    return count / (spent.wallNs / 1e9);
}

double Layer(const QString& path, int count, bool cached)
{
    // Attaching and preparing happen here, before PerSecond starts its timer, and the closing in
    // the destructor after it stops.
    TLayerLookup lookup(path, cached);
    return PerSecond(lookup, count);
}

double Raw(const QString& path, int count)
{
    TRawLookup lookup(path);
    return PerSecond(lookup, count);
}

struct TPair {
    TSpent cached;
    TSpent raw;
};

// Both sides are attached at once and each looks up key 1 once, untimed; then chunks alternate
// which side runs first, cached on even chunks, raw on odd ones, both over the same keys.
TPair Paired(const QString& path, int count)
{
    TLayerLookup cached(path, true);
    TRawLookup raw(path);
    cached(1);
    raw(1);
    TPair pair;
    for (int from = 0, chunk = 0; from < count; from += kChunk, ++chunk) {
        // The last chunk can be short: with count 250 the chunks are 100, 100 and 50.
        const int n = std::min(kChunk, count - from);
        if (chunk % 2) {
            Time(raw, from, n, pair.raw);
            Time(cached, from, n, pair.cached);
        } else {
            Time(cached, from, n, pair.cached);
            Time(raw, from, n, pair.raw);
        }
    }
    return pair;
}

// The vector is taken by value and sorted; an odd count gives the middle value, an even one the
// mean of the two middle ones: {1, 3, 4, 8} gives 3.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QString only;
    int arg = 1;
    // With --only, the look-up count moves to argv[3], and pairs is never read.
    if (argc > 2 && std::strcmp(argv[1], "--only") == 0) {
        only = QString::fromLatin1(argv[2]);
        arg = 3;
    }
    // Without an argument, 20000 look-ups.
    const int count = argc > arg ? std::atoi(argv[arg]) : 20000;
    // Pairs are read only without --only; 0 selects the three single runs at the end.
    const int pairs = only.isEmpty() && argc > arg + 1 ? std::atoi(argv[arg + 1]) : 0;
    QTemporaryDir dir;
    // Set before any database work, so the embedded engine's lock files go in the temporary
    // directory that dir removes when main returns.
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.path()));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.fdb"));
    FbCreateDatabase(path, QStringLiteral("SYSDBA"), QString());
    {
        TFirebirdDriver driver;
        driver.Connect({ path, QStringLiteral("SYSDBA"), QString(), QString(), QString(), true });
        driver.Prepare(QStringLiteral("create table ART (ID integer not null primary key, NOMBRE varchar(30))"))->Execute({});
        // Every insert runs in one transaction, committed once.
        driver.StartTransaction();
        auto insert = driver.Prepare(QStringLiteral("insert into ART values (?, ?)"));
        for (int i = 1; i <= kRows; ++i)
            insert->Execute({ i, QStringLiteral("Artículo %1").arg(i) });
        driver.Commit();
    }
    if (only == QLatin1String("cached") || only == QLatin1String("uncached") || only == QLatin1String("raw")) {
        const double rate = only == QLatin1String("raw") ? Raw(path, count) : Layer(path, count, only == QLatin1String("cached"));
        std::printf("%s: %.0f /s\n", qPrintable(only), rate);
        return 0;
    }
    // A word after --only other than the three accepted ones ends the program with code 2.
    if (!only.isEmpty()) {
        std::fprintf(stderr, "--only takes cached, uncached or raw\n");
        return 2;
    }
    std::printf("%d look-ups by key, embedded Firebird, %d rows\n\n", count, kRows);
    if (pairs > 0) {
        std::vector<double> wall;
        std::vector<double> cpu;
        for (int i = 0; i < pairs; ++i) {
            const TPair pair = Paired(path, count);
            // Rates' ratio: the raw side's time over the cached side's.
            wall.push_back(double(pair.raw.wallNs) / double(pair.cached.wallNs));
            cpu.push_back(double(pair.raw.cpuNs) / double(pair.cached.cpuNs));
            // A ratio above 1 means the cached side was faster: raw 0.6 s against cached 0.4 s
            // gives 1.50.
            std::printf("pair %d: cache on %10.0f /s, raw %10.0f /s, ratio %.2f; processor time ratio %.2f\n", i + 1,
                count / (pair.cached.wallNs / 1e9), count / (pair.raw.wallNs / 1e9), wall.back(), cpu.back());
        }
        std::printf("\ncache on / raw, median of %d pairs: %.2f (wall), %.2f (processor time)\n", pairs, Median(wall),
            Median(cpu));
        return 0;
    }
    // The three sides run one after another, each with its own connection, the cached layer first.
    std::printf("%-36s %12.0f /s\n", "layer, query cache on", Layer(path, count, true));
    std::printf("%-36s %12.0f /s\n", "layer, query cache off", Layer(path, count, false));
    std::printf("%-36s %12.0f /s\n", "raw prepared client-library calls", Raw(path, count));
    return 0;
}
