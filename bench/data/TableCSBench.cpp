// The keyed table's steps on a 1 000 000-row embedded Firebird table, at
// the start, the middle and the end, beside a raw keyset page and OFFSET
// paging in the same run: the next window, the prior window and a key
// search, with the key list (Optimize on) and the key range (off); then
// opening to the first window and a search for the nearest name.
//
//   table_cs_bench [runs] [database]
//
// The database is the benchmarks' CLIENTES table (ClientesDatabase.h).
#include "bench/data/ClientesDatabase.h"
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlTableCS.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr int kPage = 90;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Microseconds of each run of `work`; `setup` runs before each, untimed.
std::vector<double> Time(int runs, const std::function<void()>& setup, const std::function<void()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (setup)
            setup();
        QElapsedTimer clock;
        clock.start();
        work();
        times.push_back(clock.nsecsElapsed() / 1e3);
    }
    return times;
}

void FetchAll(TSqlStatement& statement, const std::vector<TVariant>& params)
{
    statement.Execute(params);
    std::vector<TVariant> row;
    while (statement.Fetch(row)) {
    }
}

TVlValue Text(const QString& v)
{
    TVlValue value;
    value.Kind = vkString;
    value.AsString = v;
    return value;
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 41;
    const QString path = ClientesDatabasePath(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
    TFirebirdDriver raw;
    OpenClientesDatabase(raw, path);

    TVlConnectionCS connection;
    ConnectToClientes(connection, path);

    const auto keyset = raw.Prepare(QStringLiteral("select first 90 * from CLIENTES where CODIGO > ? order by CODIGO"));
    std::printf("window %d rows; key order CODIGO (primary key); medians of %d runs, microseconds\n", kPage, runs);
    std::printf("%-8s %-10s %10s %10s %10s %10s %10s\n", "Optimize", "row", "next", "prior", "key search", "raw page",
        "OFFSET");
    for (const TVlOnOffAuto optimize : { vlOff, vlOn }) {
        TVlTableCS table;
        table.SetConnection(&connection);
        table.SetTableName(QStringLiteral("CLIENTES"));
        table.SetKeyFieldNames(QStringLiteral("CODIGO"));
        table.SetOptimize(optimize);
        table.Open();
        std::vector<double> nextAt;
        std::vector<double> rawAt;
        for (const int row : { 10, 500000, 999990 }) {
            // A step across the window's edge: next lands on the row from the
            // window before it (at the start on row 100: row 10 lies in the
            // first window); prior leaves the first record of the window
            // that begins after the row (at the end, of the last window).
            const int nextRow = std::max(row, kPage + 10);
            const double next = Median(Time(
                runs,
                [&] {
                    table.FindPrimaryKey({ ClientesCode(nextRow - kPage) });
                    table.MoveBy(kPage - 1);
                },
                [&] { table.Next(); }));
            const double prior = Median(Time(
                runs,
                [&] {
                    table.FindPrimaryKey({ ClientesCode(row + 1) });
                    table.MoveBy(1 - table.RecNo());
                },
                [&] { table.Prior(); }));
            const double search = Median(Time(runs, [&] { table.First(); }, [&] { table.FindPrimaryKey({ ClientesCode(row) }); }));
            const double page = Median(Time(runs, nullptr, [&] { FetchAll(*keyset, { std::min(row, kClientesRows - kPage) }); }));
            const auto offset = raw.Prepare(QStringLiteral("select first 90 skip %1 * from CLIENTES order by CODIGO").arg(row));
            const double skip = Median(Time(optimize == vlOff ? 3 : 1, nullptr, [&] { FetchAll(*offset, {}); }));
            std::printf("%-8s %-10d %10.0f %10.0f %10.0f %10.0f %10.0f\n", optimize == vlOff ? "off" : "on", row, next,
                prior, search, page, skip);
            nextAt.push_back(next);
            rawAt.push_back(page);
        }
        std::printf("  flat: next at the end / at the start %.2f (goal <= 1.5); next / raw page at the end %.2f "
                    "(goal <= %s)\n",
            nextAt.back() / nextAt.front(), nextAt.back() / rawAt.back(), optimize == vlOff ? "2" : "4");
    }

    const double open = Median(Time(runs, nullptr, [&] {
        TVlTableCS table;
        table.SetConnection(&connection);
        table.SetTableName(QStringLiteral("CLIENTES"));
        table.SetKeyFieldNames(QStringLiteral("CODIGO"));
        table.Open();
    }));
    TVlTableCS byName;
    byName.SetConnection(&connection);
    byName.SetTableName(QStringLiteral("CLIENTES"));
    byName.SetKeyFieldNames(QStringLiteral("CODIGO"));
    byName.SetIndexFieldNames(QStringLiteral("NOMBRE"));
    byName.Open();
    const double nearest = Median(Time(runs, [&] { byName.First(); },
        [&] { byName.LocateKeyValues({ Text(QStringLiteral("nombre 4")) }); }));
    std::printf("open to the first window %.0f us; nearest name (index NOMBRE, CODIGO) %.0f us\n", open, nearest);
    return 0;
}
