/*
 * Checks the SQL text built from a table schema: select, select by rowid, insert, update and
 * delete, the columns used as the row key, and the ordered list of deletes a cascade needs,
 * derived from foreign keys.
 */
#include "data/desktop/DesktopSql.h"

#include <gtest/gtest.h>

namespace {

// Builds a schema whose fields are all ftInteger, with the key columns exactly as given. An empty
// key list means the table has no primary key.
TDesktopTableSchema Table(const char* name, const QStringList& fields, const QStringList& key)
{
    TDesktopTableSchema table;
    table.Table = QString::fromUtf8(name);
    for (const QString& field : fields)
        table.Fields.push_back({field, ftInteger});
    table.PrimaryKey = key;
    return table;
}

TEST(DesktopSql, StatementsOfATableWithAPrimaryKey)
{
    // The field `Can"t` checks identifier quoting, which doubles an inner quote into "Can""t". The
    // accented table name passes through unchanged.
    const TDesktopTableSchema t = Table("LÍNEAS", {QStringLiteral("PED"), QStringLiteral("NUM"), QStringLiteral("Can\"t")},
        {QStringLiteral("PED"), QStringLiteral("NUM")});
    EXPECT_EQ(DesktopSelectSql(t), QStringLiteral(R"(SELECT "PED","NUM","Can""t" FROM "LÍNEAS" ORDER BY "PED","NUM")"));
    EXPECT_EQ(DesktopRowIdSelectSql(t), QStringLiteral(R"(SELECT "PED","NUM","Can""t" FROM "LÍNEAS" WHERE rowid = ?)"));
    EXPECT_EQ(DesktopInsertSql(t, {QStringLiteral("PED"), QStringLiteral("NUM")}),
        QStringLiteral(R"(INSERT INTO "LÍNEAS" ("PED","NUM") VALUES (?,?))"));
    // With no columns to insert the statement uses DEFAULT VALUES instead of empty lists.
    EXPECT_EQ(DesktopInsertSql(t, {}), QStringLiteral(R"(INSERT INTO "LÍNEAS" DEFAULT VALUES)"));
    // Only the given columns are set, and the row is matched on every key column with IS, so a
    // null key value still matches.
    EXPECT_EQ(DesktopUpdateSql(t, {QStringLiteral("Can\"t")}),
        QStringLiteral(R"(UPDATE "LÍNEAS" SET "Can""t" = ? WHERE "PED" IS ? AND "NUM" IS ?)"));
    EXPECT_EQ(DesktopDeleteSql(t), QStringLiteral(R"(DELETE FROM "LÍNEAS" WHERE "PED" IS ? AND "NUM" IS ?)"));
    EXPECT_EQ(DesktopKeyColumns(t), (QStringList{QStringLiteral("PED"), QStringLiteral("NUM")}));
}

TEST(DesktopSql, ATableWithoutAPrimaryKeyFindsTheFirstRowHoldingEveryOldValue)
{
    // Without a primary key the rows are ordered by rowid, and every field serves as the key. The
    // delete matches all old values, and LIMIT 1 removes just one of several identical rows.
    const TDesktopTableSchema t = Table("NOTAS", {QStringLiteral("A"), QStringLiteral("B")}, {});
    EXPECT_EQ(DesktopSelectSql(t), QStringLiteral(R"(SELECT "A","B" FROM "NOTAS" ORDER BY rowid)"));
    EXPECT_EQ(DesktopDeleteSql(t),
        QStringLiteral(R"(DELETE FROM "NOTAS" WHERE rowid = (SELECT rowid FROM "NOTAS" WHERE "A" IS ? AND "B" IS ? LIMIT 1))"));
    EXPECT_EQ(DesktopKeyColumns(t), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

// CLIENTES <- PEDIDOS (CLI) <- LINEAS (PED, via two columns); NOTAS refers
// to itself and to CLIENTES; OTRA refers to nothing of these.
TEST(DesktopSql, TheCascadeDeletesDetailsOfDetailsFirst)
{
    const TDesktopTableSchema clientes = Table("CLIENTES", {QStringLiteral("ID")}, {QStringLiteral("ID")});
    // The first key names its parent as lower-case "clientes", so parents match regardless of
    // case. NOTAS refers both to itself and to CLIENTES, and OTRA points at a table outside the
    // chain.
    const std::vector<TDesktopForeignKey> keys{
        {QStringLiteral("PEDIDOS"), {QStringLiteral("CLI")}, QStringLiteral("clientes"), {QStringLiteral("ID")}},
        {QStringLiteral("LINEAS"), {QStringLiteral("SERIE"), QStringLiteral("PED")}, QStringLiteral("PEDIDOS"),
            {QStringLiteral("SERIE"), QStringLiteral("NUM")}},
        {QStringLiteral("NOTAS"), {QStringLiteral("PADRE")}, QStringLiteral("NOTAS"), {QStringLiteral("ID")}},
        {QStringLiteral("NOTAS"), {QStringLiteral("CLI")}, QStringLiteral("CLIENTES"), {QStringLiteral("ID")}},
        {QStringLiteral("OTRA"), {QStringLiteral("X")}, QStringLiteral("ARTICULOS"), {QStringLiteral("ID")}},
    };
    const QString pedidos = QStringLiteral(R"("CLI" IN (SELECT "ID" FROM "CLIENTES" WHERE "ID" IS ?))");
    // The deepest details go first. LINEAS is matched through a row-value IN on its two columns,
    // with the PEDIDOS condition nested inside, then PEDIDOS, then NOTAS through its CLI key
    // alone. The self-reference and OTRA add no statement, and the master row's own delete is not
    // in the list.
    const QStringList expected{
        QStringLiteral(R"(DELETE FROM "LINEAS" WHERE ("SERIE","PED") IN (SELECT "SERIE","NUM" FROM "PEDIDOS" WHERE %1))")
            .arg(pedidos),
        QStringLiteral(R"(DELETE FROM "PEDIDOS" WHERE %1)").arg(pedidos),
        QStringLiteral(R"(DELETE FROM "NOTAS" WHERE "CLI" IN (SELECT "ID" FROM "CLIENTES" WHERE "ID" IS ?))"),
    };
    EXPECT_EQ(DesktopCascadeDeleteSql(clientes, keys), expected);
}

} // namespace
