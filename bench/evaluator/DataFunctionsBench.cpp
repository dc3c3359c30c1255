// The scripts' data functions beside the client/server layer they run on,
// in one run on one embedded Firebird database: a look-up by key in a
// script loop beside VlQueryValue; a named table walked row by row beside
// the layer's own walk of the same query; a whole result as a list of
// records beside the layer reading every field.
//
//   data_functions_bench [lookups] [rows]
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlQueryCS.h"
#include "data/sql/FirebirdDriver.h"
#include "evaluator/core/Parser.h"
#include "evaluator/data/DataBuiltins.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

// Look-up i asks for key i % kKeys + 1, so keys run 1 to 1000 and every look-up, in the layer loop
// and the script alike, finds a row.
constexpr int kKeys = 1000;

// Wall seconds of one call of work.
double Seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// Best of three, so a time slice lost to other work counts once at most.
double Best(const std::function<void()>& work)
{
    // The first run and two more: three in all, the least kept.
    double best = Seconds(work);
    for (int i = 0; i < 2; ++i)
        best = std::min(best, Seconds(work));
    return best;
}

// A fresh evaluator each call, so its setup falls inside the timed work; it uses the shared
// connection, and any script error is printed and ends the program with code 1.
void RunScript(TVlConnectionCS& connection, const QString& script)
{
    TEvaluator evaluator;
    evaluator.SetDatabaseType(evDBExpress);
    evaluator.SetSQLConnection(&connection);
    TEvalValue value;
    evaluator.Evaluate(script, 0, value);
    if (evaluator.ErrorCode() != 0) {
        std::fprintf(stderr, "%s\n", qPrintable(evaluator.ErrorText()));
        std::exit(1);
    }
}

// Both tables are created before the transaction starts; ART then gets kKeys rows, one insert
// each, and BIG gets rows rows from one execute block, all committed together. BIG row 100, for
// example, has 'Ciudad 3' (100 mod 97), SALDO 125.00 and ALTA 100 days after 2000-01-01.
void CreateTables(const QString& path, int rows)
{
    TFirebirdDriver driver;
    driver.Connect({path, QStringLiteral("SYSDBA"), QString(), QString(), QString(), true});
    driver.Prepare(QStringLiteral("create table ART (ID integer not null primary key, NOMBRE varchar(30))"))->Execute({});
    driver.Prepare(QStringLiteral("create table BIG (ID integer not null primary key, NOMBRE varchar(30),"
                                  " CIUDAD varchar(30), SALDO numeric(12,2), ALTA date)"))->Execute({});
    driver.StartTransaction();
    auto insert = driver.Prepare(QStringLiteral("insert into ART values (?, ?)"));
    for (int i = 1; i <= kKeys; ++i)
        insert->Execute({i, QStringLiteral("Artículo %1").arg(i)});
    driver.Prepare(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin"
                                  " insert into BIG values (:i, 'Nombre ' || :i, 'Ciudad ' || mod(:i, 97), :i * 1.25,"
                                  " dateadd(mod(:i, 3650) day to date '2000-01-01')); i = i + 1; end end")
                       .arg(rows))
        ->Execute({});
    driver.Commit();
}

// The layer's walk: open, read every field of every row as a value.
void LayerWalk(TVlConnectionCS& connection, const QString& sql)
{
    // Every query made by QueryCreate is handed back through VlQueryRelease once the walk ends.
    TVlQueryCS* query = QueryCreate({sql}, &connection);
    query->Open();
    for (; !query->Eof(); query->Next()) {
        for (int i = 0; i < query->FieldCount(); ++i)
            (void)query->Fields(i).Value();
    }
    VlQueryRelease(query);
}

} // namespace

int main(int argc, char** argv)
{
    // Defaults: 20000 look-ups and 100000 rows in BIG.
    const int lookups = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
    AttachDataBuiltins();
    QTemporaryDir dir;
    qputenv("FIREBIRD_LOCK", QFile::encodeName(dir.path()));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bench.fdb"));
    FbCreateDatabase(path, QStringLiteral("SYSDBA"), QString());
    CreateTables(path, rows);
    TVlConnectionCS connection;
    VlConfigureInterBase(&connection);
    VlSetConnectionParam(&connection, QStringLiteral("Database"), path);
    // This one connection serves the layer's runs and every evaluator.
    connection.Open();

    std::printf("Embedded Firebird: %d look-ups among %d keys; walks of %d rows of 5 columns\n\n", lookups, kKeys, rows);

    const QStringList lookup = {QStringLiteral("select NOMBRE from ART where ID = :ID")};
    const double layerLookups = Best([&] {
        for (int i = 0; i < lookups; ++i)
            VlQueryValue(lookup, {i % kKeys + 1}, &connection);
    });
    // The script does the same look-ups as the layer loop above: %1 is the number of look-ups, %2
    // is kKeys.
    const double scriptLookups = Best([&] {
        RunScript(connection, QStringLiteral("i = 0; mientras {i < %1} haz {ConsultaCampo('select NOMBRE from ART where ID = :ID';"
                                             " #((i modulo %2) + 1)); i = i + 1}")
                                  .arg(lookups)
                                  .arg(kKeys));
    });
    // The same loop without the look-up, to show the script's own cost of a turn: 0.02 s over
    // 20000 turns prints 1.00 us.
    const double emptyLoop = Best([&] { RunScript(connection, QStringLiteral("i = 0; mientras {i < %1} haz {i = i + 1}").arg(lookups)); });
    std::printf("%-52s %10.0f /s\n", "VlQueryValue, one parameter", lookups / layerLookups);
    // The layer's time over the script's is the script's rate over the layer's: below 1, the
    // script is slower.
    std::printf("%-52s %10.0f /s  (%.2f x the layer; the bare loop %.2f us a turn)\n", "ConsultaCampo in a script loop",
        lookups / scriptLookups, layerLookups / scriptLookups, emptyLoop / lookups * 1e6);

    const QString select = QStringLiteral("select ID, NOMBRE, CIUDAD, SALDO, ALTA from BIG order by ID");
    const double layerWalk = Best([&] { LayerWalk(connection, select); });
    const double scriptWalk = Best([&] {
        // Table 't' is opened by name, its current record read into r at each turn until its end,
        // then closed.
        RunScript(connection, QStringLiteral("TbConsultaSQL('t'; '%1'); mientras {no TbEstáAlFinal('t')} haz"
                                             " {r = TbActual('t'); TbSiguiente('t')}; TbCierra('t')")
                                  .arg(select));
    });
    // A bare loop of as many turns as rows, with one assignment a turn like r = TbActual('t').
    const double emptyWalkLoop = Best([&] {
        RunScript(connection, QStringLiteral("i = 0; mientras {i < %1} haz {r = i; i = i + 1}").arg(rows));
    });
    std::printf("\n%-52s %10.2f us a row\n", "layer: open and read every field", layerWalk / rows * 1e6);
    // The figure beyond the layer is the time difference spread over the rows: 3 s against 2 s for
    // 100000 rows gives 10.00 us.
    std::printf("%-52s %10.2f us a row  (%.2f us beyond the layer; a bare loop of as many turns %.2f us)\n",
        "TbConsultaSQL walk with TbActual and TbSiguiente", scriptWalk / rows * 1e6, (scriptWalk - layerWalk) / rows * 1e6,
        emptyWalkLoop / rows * 1e6);

    // The whole result comes back as one list in one call, measured against the same layer walk as
    // above.
    const double list = Best([&] { RunScript(connection, QStringLiteral("l = ConsultaLista('%1')").arg(select)); });
    std::printf("\n%-52s %10.3f s\n", "layer: open and read every field", layerWalk);
    std::printf("%-52s %10.3f s  (%.2f x the layer)\n", "ConsultaLista, one record a row", list, list / layerWalk);
    return 0;
}
