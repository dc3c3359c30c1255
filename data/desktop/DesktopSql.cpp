/*
 * Builds the SQL text that the desktop table runs from a TDesktopTableSchema. Small helpers quote
 * and join column names and build "IS ?" conditions. KeyWhere picks the row by its primary key or,
 * for a table without one, by the rowid of the first row matching every column. Cascade walks the
 * foreign keys recursively and produces the child deletes in an order that puts them before their
 * parents.
 */
#include "data/desktop/DesktopSql.h"

namespace {

// Each name is quoted, and the names are joined by commas with no spaces.
QString NameList(const QStringList& names)
{
    QStringList quoted;
    for (const QString& name : names)
        quoted << QuoteSqlName(name);
    return quoted.join(QLatin1Char(','));
}

QStringList FieldNames(const TDesktopTableSchema& table)
{
    QStringList names;
    for (const TFieldDef& def : table.Fields)
        names << def.Name;
    return names;
}

QString Conditions(const QStringList& columns)
{
    QStringList parts;
    // "IS" is used rather than "=" so that a null old value matches a null column, which "= NULL"
    // never does in SQLite.
    for (const QString& column : columns)
        parts << QuoteSqlName(column) + QStringLiteral(" IS ?");
    return parts.join(QStringLiteral(" AND "));
}

QString KeyWhere(const TDesktopTableSchema& table)
{
    const QStringList columns = DesktopKeyColumns(table);
    if (!table.PrimaryKey.isEmpty())
        return Conditions(columns);
    // Without a primary key several rows can hold the same values; the subquery picks a single
    // rowid, so an update or delete touches one row.
    return QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)")
        .arg(QuoteSqlName(table.Table), Conditions(columns));
}

// `columns` in one row value, or alone when there is one.
QString RowValue(const QStringList& columns)
{
    const QString list = NameList(columns);
    return columns.size() == 1 ? list : u'(' + list + u')';
}

// path holds the tables on the current branch, starting with the deleted row's table. A table is
// pushed before each recursion and popped after it, so a foreign-key cycle stops instead of
// recursing without end.
void Cascade(const QString& parent, const QString& parentWhere, const std::vector<TDesktopForeignKey>& keys,
    QStringList& path, QStringList& out)
{
    for (const TDesktopForeignKey& key : keys) {
        if (key.Parent.compare(parent, Qt::CaseInsensitive) != 0 || path.contains(key.Child, Qt::CaseInsensitive))
            continue;
        // Each level nests its parent's condition: a grandchild's WHERE holds the child's, which
        // holds the key condition with its "?" placeholders. This is why every statement takes the
        // key values exactly once.
        const QString where = QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4)")
                                  .arg(RowValue(key.ChildColumns), NameList(key.ParentColumns), QuoteSqlName(parent),
                                      parentWhere);
        path << key.Child;
        Cascade(key.Child, where, keys, path, out);
        path.removeLast();
        // The delete is appended after the recursion, so deeper tables come first in out;
        // grandchildren are deleted while the child rows their condition selects from still exist.
        out << QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteSqlName(key.Child), where);
    }
}

} // namespace

QString QuoteSqlName(const QString& name)
{
    QString escaped = name;
    // Embedded quotes are doubled, so a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return u'"' + escaped + u'"';
}

QString DesktopSelectSql(const TDesktopTableSchema& table)
{
    // Rowid order gives tables without a key a stable row order.
    const QString order = table.PrimaryKey.isEmpty() ? QStringLiteral("rowid") : NameList(table.PrimaryKey);
    return QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(NameList(FieldNames(table)), QuoteSqlName(table.Table), order);
}

QString DesktopRowIdSelectSql(const TDesktopTableSchema& table)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(NameList(FieldNames(table)), QuoteSqlName(table.Table));
}

QString DesktopInsertSql(const TDesktopTableSchema& table, const QStringList& columns)
{
    // SQLite does not accept an empty column list, so an insert with no columns uses DEFAULT
    // VALUES.
    if (columns.isEmpty())
        return QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteSqlName(table.Table));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(QuoteSqlName(table.Table), NameList(columns), QStringList(columns.size(), QStringLiteral("?")).join(u','));
}

QStringList DesktopKeyColumns(const TDesktopTableSchema& table)
{
    return table.PrimaryKey.isEmpty() ? FieldNames(table) : table.PrimaryKey;
}

QString DesktopUpdateSql(const TDesktopTableSchema& table, const QStringList& columns)
{
    QStringList sets;
    for (const QString& column : columns)
        sets << QuoteSqlName(column) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(QuoteSqlName(table.Table), sets.join(u','), KeyWhere(table));
}

QString DesktopDeleteSql(const TDesktopTableSchema& table)
{
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(QuoteSqlName(table.Table), KeyWhere(table));
}

QStringList DesktopCascadeDeleteSql(const TDesktopTableSchema& table, const std::vector<TDesktopForeignKey>& keys)
{
    QStringList out;
    QStringList path{table.Table};
    Cascade(table.Table, KeyWhere(table), keys, path, out);
    return out;
}
