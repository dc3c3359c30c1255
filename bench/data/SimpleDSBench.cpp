// The simple dataset's apply-on-post beside the raw driver, on an embedded
// Firebird database: a post written at once against the same where-all
// UPDATE and commit; a post another user's change refused (no window)
// against the same; opening a 1 000 000-row select to its first 10 records
// against preparing, executing and fetching 10 rows by hand.
//
//   simple_ds_bench [runs]
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlSimpleDS.h"
#include "data/sql/FirebirdDriver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kRows = 1000;
constexpr int kBigRows = 1000000;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Percentile90(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() * 9 / 10];
}

// Milliseconds of each run of `work`; `setup` runs before each, untimed.
std::vector<double> Time(int runs, const std::function<void(int)>& setup, const std::function<void(int)>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup(i);
        QElapsedTimer clock;
        clock.start();
        work(i);
        times.push_back(clock.nsecsElapsed() / 1e6);
    }
    return times;
}

// Runs of two workloads alternate, so load on the machine falls on both.
void TimeBoth(int runs, const std::function<void(int)>& setupA, const std::function<void(int)>& a,
    const std::function<void(int)>& b, std::vector<double>& timesA, std::vector<double>& timesB)
{
    for (int i = 0; i < runs; ++i) {
        const auto one = Time(1, setupA ? std::function<void(int)>([&](int) { setupA(i); }) : nullptr, [&](int) { a(i); });
        const auto two = Time(1, nullptr, [&](int) { b(i); });
        timesA.push_back(one[0]);
        timesB.push_back(two[0]);
    }
}

void Report(const char* what, const std::vector<double>& layer, const std::vector<double>& raw, double goal)
{
    const double ratio = Median(layer) / Median(raw);
    std::printf("%-34s layer %7.3f ms (p90 %7.3f)   raw %7.3f ms (p90 %7.3f)   ratio %.2f", what, Median(layer),
        Percentile90(layer), Median(raw), Percentile90(raw), ratio);
    if (goal > 0)
        std::printf(" (goal <= %.1f)", goal);
    std::printf("\n");
}

void Exec(TSqlDriver& driver, const QString& sql, const std::vector<TVariant>& params = {})
{
    driver.Prepare(sql)->Execute(params);
}

TVlSimpleDataSet* OpenClients(TVlConnectionCS& connection)
{
    auto* ds = new TVlSimpleDataSet;
    ds->SetConnection(&connection);
    ds->DataSet().SetCommandText(QStringLiteral("select * from CLI order by ID"));
    ds->Open();
    ds->FieldByName(QStringLiteral("ID")).SetProviderFlags(pfInUpdate | pfInWhere | pfInKey);
    ds->Last(); // every row local: the timings are of the writes
    return ds;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    QTemporaryDir dir;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.path()));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.fdb"));
    FbCreateDatabase(path, QStringLiteral("SYSDBA"), QString());
    TSqlConnectParams params;
    params.Database = path;
    params.UserName = QStringLiteral("SYSDBA");
    TFirebirdDriver raw;
    raw.Connect(params);
    Exec(raw, QStringLiteral("create table CLI (ID integer not null primary key, NOMBRE varchar(30), CIUDAD varchar(30))"));
    Exec(raw, QStringLiteral("create table BIG (ID integer not null, NOMBRE varchar(30))"));
    Exec(raw, QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                             "insert into CLI values (:i, 'nombre ' || :i, 'Vigo'); i = i + 1; end end")
                  .arg(kRows));
    Exec(raw, QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                             "insert into BIG values (:i, 'fila ' || :i); i = i + 1; end end")
                  .arg(kBigRows));

    TVlConnectionCS connection;
    VlConfigureInterBase(&connection);
    VlSetConnectionParam(&connection, QStringLiteral("Database"), path);
    connection.Open();

    // Post: the dataset's where-all UPDATE in a transaction of its own.
    std::unique_ptr<TVlSimpleDataSet> ds(OpenClients(connection));
    const auto update = raw.Prepare(QStringLiteral("update CLI set NOMBRE = ? where ID = ? and NOMBRE = ? and CIUDAD = ?"));
    std::vector<QString> names(kRows);
    for (int i = 0; i < kRows; ++i)
        names[size_t(i)] = QStringLiteral("nombre %1").arg(i);
    std::vector<double> layerPost, rawPost;
    TimeBoth(
        runs, [&](int i) { ds->Locate(QStringLiteral("ID"), { i % kRows }, 0); },
        [&](int i) {
            ds->Edit();
            ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("l%1").arg(i));
            ds->Post();
        },
        [&](int i) {
            // The next row: the dataset's is not touched.
            const int id = (i + kRows / 2) % kRows;
            const QString next = QStringLiteral("r%1").arg(i);
            raw.StartTransaction();
            update->Execute({ next, id, names[size_t(id)], QStringLiteral("Vigo") });
            raw.Commit();
            names[size_t(id)] = next;
        },
        layerPost, rawPost);
    Report("post with AutoApplyUpdates", layerPost, rawPost, 1.5);

    // Conflict: another user changed the row after it was read. The raw
    // peer does what finding it out takes: the UPDATE that touches
    // nothing, its rollback, and the row read again by key.
    ds->Close();
    ds->Open();
    const auto missing = raw.Prepare(QStringLiteral("update CLI set NOMBRE = ? where ID = ? and NOMBRE = ? and CIUDAD = ?"));
    const auto reread = raw.Prepare(QStringLiteral("select ID, NOMBRE, CIUDAD from CLI where ID = ?"));
    std::vector<double> layerConflict, rawConflict;
    TimeBoth(
        runs,
        [&](int i) {
            ds->Locate(QStringLiteral("ID"), { i % kRows }, 0);
            Exec(raw, QStringLiteral("update CLI set CIUDAD = ? where ID = ?"), { QStringLiteral("c%1").arg(i), i % kRows });
        },
        [&](int) {
            ds->Edit();
            ds->FieldByName(QStringLiteral("NOMBRE")).SetAsString(QStringLiteral("x"));
            try {
                ds->Post();
                std::fprintf(stderr, "no conflict\n");
                std::exit(1);
            } catch (const Exception&) {
            }
            ds->Cancel();
        },
        [&](int i) {
            raw.StartTransaction();
            missing->Execute({ QStringLiteral("x"), i % kRows, QStringLiteral("nadie"), QStringLiteral("Vigo") });
            raw.Rollback();
            reread->Execute({ i % kRows });
            std::vector<TVariant> row;
            reread->Fetch(row);
            reread->CloseCursor();
        },
        layerConflict, rawConflict);
    Report("conflict detected, no window", layerConflict, rawConflict, 2.0);

    // Opening a big select: ten rows fetched, not a million.
    const int openRuns = std::max(10, runs / 10);
    const std::vector<double> layerOpen = Time(openRuns, nullptr, [&](int) {
        TVlSimpleDataSet big;
        big.SetConnection(&connection);
        big.DataSet().SetCommandText(QStringLiteral("select * from BIG"));
        big.Open();
        for (int n = 1; n < 10; ++n)
            big.Next();
    });
    const std::vector<double> rawOpen = Time(openRuns, nullptr, [&](int) {
        const auto select = raw.Prepare(QStringLiteral("select * from BIG"));
        select->Execute({});
        std::vector<TVariant> row;
        for (int n = 0; n < 10; ++n)
            select->Fetch(row);
        select->CloseCursor();
    });
    Report("open 1 000 000 rows, first 10", layerOpen, rawOpen, 0);
    std::printf("(goal for the opening: the layer within 5 ms)\n");
    return 0;
}
