// Look-ups by key on an embedded Firebird database: through the layer with
// its query cache on and off, and with raw prepared client-library calls.
//
//   query_cache_bench [lookups] [pairs]
//   query_cache_bench --only cached|uncached|raw [lookups]
//
// With pairs, after one unmeasured run of each side, cache-on and raw runs
// alternate that many times and each pair's ratio is printed with their
// median: the machine's drift during the session moves both sides of a pair
// alike. --only runs one side, once, so
// an instruction counter sees nothing else.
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
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 1000;
const char* const kLookup = "select NOMBRE from ART where ID = ?";

double PerSecond(int count, const std::function<void(int)>& lookup)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i)
        lookup(i % kRows + 1);
    return count / (timer.nsecsElapsed() / 1e9);
}

double Layer(const QString& path, int count, bool cached)
{
    TVlConnectionCS connection;
    VlConfigureInterBase(&connection);
    VlSetConnectionParam(&connection, QStringLiteral("Database"), path);
    connection.Open();
    connection.QueryCache().SetEnabled(cached);
    const QStringList sql = { QStringLiteral("select NOMBRE from ART where ID = :ID") };
    return PerSecond(count, [&](int id) { VlQueryValue(sql, { id }, &connection); });
}

void Check(const ISC_STATUS* status)
{
    if (status[0] == 1 && status[1] != 0) {
        isc_print_status(status);
        std::exit(1);
    }
}

double Raw(const QString& path, int count)
{
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_stmt_handle stmt = 0;
    const QByteArray file = path.toLocal8Bit();
    char dpb[] = { isc_dpb_version1, isc_dpb_user_name, 6, 'S', 'Y', 'S', 'D', 'B', 'A' };
    isc_attach_database(status, short(file.size()), file.constData(), &db, sizeof dpb, dpb);
    Check(status);
    isc_start_transaction(status, &tr, 1, &db, 0, nullptr);
    Check(status);
    isc_dsql_allocate_statement(status, &db, &stmt);
    Check(status);
    alignas(XSQLDA) char outStorage[XSQLDA_LENGTH(1)] = {};
    alignas(XSQLDA) char inStorage[XSQLDA_LENGTH(1)] = {};
    auto* out = reinterpret_cast<XSQLDA*>(outStorage);
    auto* in = reinterpret_cast<XSQLDA*>(inStorage);
    out->version = in->version = SQLDA_VERSION1;
    out->sqln = in->sqln = 1;
    isc_dsql_prepare(status, &tr, &stmt, 0, kLookup, SQL_DIALECT_V6, out);
    Check(status);
    isc_dsql_describe_bind(status, &stmt, SQL_DIALECT_V6, in);
    Check(status);
    char name[64];
    short nameNull = 0;
    out->sqlvar[0].sqldata = name;
    out->sqlvar[0].sqlind = &nameNull;
    ISC_LONG key = 0;
    in->sqlvar[0].sqltype = SQL_LONG;
    in->sqlvar[0].sqllen = sizeof key;
    in->sqlvar[0].sqldata = reinterpret_cast<char*>(&key);
    const double rate = PerSecond(count, [&](int id) {
        key = id;
        isc_dsql_execute(status, &tr, &stmt, SQL_DIALECT_V6, in);
        Check(status);
        isc_dsql_fetch(status, &stmt, SQL_DIALECT_V6, out);
        isc_dsql_free_statement(status, &stmt, DSQL_close);
    });
    isc_dsql_free_statement(status, &stmt, DSQL_drop);
    isc_commit_transaction(status, &tr);
    isc_detach_database(status, &db);
    return rate;
}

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
    if (argc > 2 && std::strcmp(argv[1], "--only") == 0) {
        only = QString::fromLatin1(argv[2]);
        arg = 3;
    }
    const int count = argc > arg ? std::atoi(argv[arg]) : 20000;
    const int pairs = only.isEmpty() && argc > arg + 1 ? std::atoi(argv[arg + 1]) : 0;
    QTemporaryDir dir;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.path()));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.fdb"));
    FbCreateDatabase(path, QStringLiteral("SYSDBA"), QString());
    {
        TFirebirdDriver driver;
        driver.Connect({ path, QStringLiteral("SYSDBA"), QString(), QString(), QString(), true });
        driver.Prepare(QStringLiteral("create table ART (ID integer not null primary key, NOMBRE varchar(30))"))->Execute({});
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
    if (!only.isEmpty()) {
        std::fprintf(stderr, "--only takes cached, uncached or raw\n");
        return 2;
    }
    std::printf("%d look-ups by key, embedded Firebird, %d rows\n\n", count, kRows);
    if (pairs > 0) {
        // Neither side pays the engine's first warming up, and each pair
        // swaps which side runs first.
        Layer(path, count, true);
        Raw(path, count);
        std::vector<double> ratios;
        for (int i = 0; i < pairs; ++i) {
            double cached = 0;
            double raw = 0;
            if (i % 2) {
                raw = Raw(path, count);
                cached = Layer(path, count, true);
            } else {
                cached = Layer(path, count, true);
                raw = Raw(path, count);
            }
            ratios.push_back(cached / raw);
            std::printf("pair %d: cache on %10.0f /s, raw %10.0f /s, ratio %.2f\n", i + 1, cached, raw, ratios.back());
        }
        std::printf("\ncache on / raw, median of %d pairs: %.2f\n", pairs, Median(ratios));
        return 0;
    }
    std::printf("%-36s %12.0f /s\n", "layer, query cache on", Layer(path, count, true));
    std::printf("%-36s %12.0f /s\n", "layer, query cache off", Layer(path, count, false));
    std::printf("%-36s %12.0f /s\n", "raw prepared client-library calls", Raw(path, count));
    return 0;
}
