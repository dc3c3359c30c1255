// The benchmarks' CLIENTES table of a million rows in an embedded Firebird
// database, created once (about 15 s) and reused: CODIGO 1..1 000 000 the
// primary key, NOMBRE "nombre " + CODIGO mod 50 000, SALDO CODIGO × 1.5,
// NOTAS "notas"; ascending and descending indexes on CODIGO and on
// (NOMBRE, CODIGO), as each order of the keyed table needs.
#pragma once

#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlQueryCS.h"
#include "data/sql/FirebirdDriver.h"

#include <QString>

inline constexpr int kClientesRows = 1000000;

// `path`, or $TMPDIR/diz-table-cs-bench.fdb when empty.
QString ClientesDatabasePath(const QString& path = QString());

// Connects `driver` to the database at `path`, creating it first when missing.
TSqlConnectParams OpenClientesDatabase(TFirebirdDriver& driver, const QString& path);

// Opens `connection` on the database at `path` with the layer's defaults.
void ConnectToClientes(TVlConnectionCS& connection, const QString& path);

// CODIGO as a key value, for the keyed table's searches.
TVlValue ClientesCode(int codigo);
