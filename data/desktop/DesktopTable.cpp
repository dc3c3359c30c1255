#include "data/desktop/DesktopTable.h"

#include "data/dataset/DatabaseError.h"
#include "data/sql/SqliteTypes.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

QStringList PrimaryKeyOf(TSqliteDriver& driver, const QString& table)
{
    std::vector<std::pair<qint64, QString>> key;
    for (const auto& row : SqlRows(driver, QStringLiteral("SELECT name, pk FROM pragma_table_info(?)"), {table}))
        if (row[1].ToInt() > 0)
            key.emplace_back(row[1].ToInt(), row[0].ToString());
    std::sort(key.begin(), key.end());
    QStringList names;
    for (const auto& [position, name] : key)
        names << name;
    return names;
}

} // namespace

TDesktopTable::TDesktopTable(TSqliteDriver& driver, const QString& table)
    : driver_(driver)
{
    const auto found = SqlRows(driver_,
        QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {table});
    if (found.empty())
        DatabaseError(QStringLiteral("No existe la tabla '%1'").arg(table));
    schema_.Table = found[0][0].ToString();
    // Detected from the text of the CREATE statement, which must end in ") WITHOUT ROWID" with an
    // optional semicolon; such tables get no rowid reread after an insert.
    static const QRegularExpression withoutRowId(QStringLiteral(R"(\)\s*WITHOUT\s+ROWID\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    schema_.HasRowId = !withoutRowId.match(found[0][1].ToString()).hasMatch();
    const auto columns = SqlRows(driver_,
        QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?) ORDER BY cid"),
        {schema_.Table});
    for (const auto& column : columns) {
        TFieldDef def = SqliteFieldDef(column[0].ToString(), column[1].ToString());
        // A column is required only when it is NOT NULL and has no default; a NOT NULL column with
        // a default can be left out of an insert.
        def.Required = column[2].ToInt() != 0 && column[3].IsEmpty();
        schema_.Fields.push_back(def);
    }
    schema_.PrimaryKey = PrimaryKeyOf(driver_, schema_.Table);
    // The primary key goes first under an empty name, marked as both primary and unique, which is
    // the order that TExtTable relies on when it reads indexes.front().
    if (!schema_.PrimaryKey.isEmpty())
        schema_.IndexDefs.push_back({QString(), schema_.PrimaryKey.join(u';'), true, true});
    for (const auto& index :
        SqlRows(driver_,
            QStringLiteral("SELECT i.name, i.\"unique\", i.origin FROM pragma_index_list(?) i "
                           "JOIN sqlite_master m ON m.name = i.name ORDER BY m.rowid"),
            {schema_.Table})) {
        // Origin "pk" is the primary key's own automatic index, which was already added above.
        if (index[2].ToString() == QLatin1String("pk"))
            continue;
        QStringList fields;
        for (const auto& column :
            SqlRows(driver_, QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {index[0]}))
            fields << column[0].ToString();
        // If any column of the index is an expression, the whole index is left out, not only that
        // column.
        if (!fields.contains(QString())) // an index on expressions has no fields to name
            schema_.IndexDefs.push_back({index[0].ToString(), fields.join(u';'), false, index[1].ToInt() != 0});
    }
}

TDesktopTable::~TDesktopTable() = default;

std::vector<TDesktopForeignKey> TDesktopTable::ForeignKeys()
{
    std::vector<TDesktopForeignKey> keys;
    const auto rows = SqlRows(driver_,
        QStringLiteral("SELECT m.name, f.id, f.\"table\", f.\"from\", f.\"to\" FROM sqlite_master m "
                       "JOIN pragma_foreign_key_list(m.name) f WHERE m.type = 'table' ORDER BY m.name, f.id, f.seq"),
        {});
    // Rows arrive grouped by child table and key id, one row per column, and a new key starts when
    // either value changes from the previous row. For example, rows (A,0), (A,0), (A,1) give two
    // keys, the first with two columns.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (i == 0 || row[0] != rows[i - 1][0] || row[1] != rows[i - 1][1])
            keys.push_back({row[0].ToString(), {}, row[2].ToString(), {}});
        keys.back().ChildColumns << row[3].ToString();
        if (!row[4].IsEmpty())
            keys.back().ParentColumns << row[4].ToString();
    }
    // An empty "to" column means the key refers to the parent's primary key, which is looked up
    // here and written out in full.
    for (TDesktopForeignKey& key : keys)
        if (key.ParentColumns.isEmpty())
            key.ParentColumns = PrimaryKeyOf(driver_, key.Parent);
    return keys;
}

std::vector<TFieldDef> TDesktopTable::OpenRows()
{
    // Closing first lets OpenRows be called again while an earlier read is still open.
    CloseRows();
    // Statement returns the cached statement, so reopening reuses the prepared select.
    TSqlStatement& select = Statement(DesktopSelectSql(schema_));
    select.Execute({});
    reading_ = &select;
    return schema_.Fields;
}

bool TDesktopTable::FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows)
{
    if (!reading_)
        return false;
    std::vector<TVariant> row;
    // A negative maxRows reads every row. The result is true only when maxRows rows were read and
    // more may follow; at the end reading_ is cleared, so later calls return false without
    // touching the statement.
    for (int n = 0; maxRows < 0 || n < maxRows; ++n) {
        if (!reading_->Fetch(row)) {
            reading_ = nullptr;
            return false;
        }
        rows.push_back(row);
    }
    return true;
}

void TDesktopTable::CloseRows()
{
    if (reading_)
        reading_->CloseCursor();
    reading_ = nullptr;
}

TSqlStatement& TDesktopTable::Statement(const QString& sql)
{
    // operator[] inserts an empty pointer for new text, and Prepare fills it; each entry lives as
    // long as the table, so the references returned stay valid across calls.
    std::shared_ptr<TSqlStatement>& statement = statements_[sql];
    if (!statement)
        statement = driver_.Prepare(sql);
    return *statement;
}

int TDesktopTable::Execute(const QString& sql, const std::vector<TVariant>& params)
{
    TSqlStatement& statement = Statement(sql);
    statement.Execute(params);
    // The count lets Write tell a row that was not found (zero) from one that was written.
    return statement.RowsAffected();
}

// Dates as the column's text form, Booleans as 1 and 0.
TVariant TDesktopTable::StorageValue(int column, const TVariant& value) const
{
    if (value.IsEmpty())
        return TVariant::Null();
    // column indexes schema_.Fields, so values must come in the table's column order.
    const TFieldType type = schema_.Fields[size_t(column)].DataType;
    switch (type) {
    case ftDate:
    case ftTime:
    case ftDateTime:
        return TVariant(SqliteDateText(type, value.ToDouble()));
    case ftBoolean:
        return TVariant(value.ToBool() ? 1 : 0);
    default:
        return value;
    }
}

std::vector<TVariant> TDesktopTable::KeyParams(const TDeltaRecord& change) const
{
    std::vector<TVariant> params;
    // Parameters follow the order of DesktopKeyColumns, which matches the order of the "?"
    // placeholders in KeyWhere and in the cascade deletes.
    for (const QString& name : DesktopKeyColumns(schema_)) {
        const auto column = std::find_if(schema_.Fields.begin(), schema_.Fields.end(),
                                [&](const TFieldDef& def) { return def.Name == name; })
            - schema_.Fields.begin();
        const TVariant& old = change.OldValues[size_t(column)];
        // An unassigned old value means the caller did not supply that key column; searching with
        // null in its place could match another row, so the method raises.
        if (old.IsUnassigned())
            DatabaseError(QStringLiteral("No se puede localizar el registro de %1 sin el campo '%2'").arg(schema_.Table, name));
        params.push_back(StorageValue(int(column), old));
    }
    return params;
}

void TDesktopTable::ApplyUpdate(TDeltaRecord& change)
{
    // reading_ is cleared here, so after a write FetchRows returns false until OpenRows is called
    // again.
    CloseRows();
    driver_.StartTransaction();
    try {
        Write(change);
        driver_.Commit();
    } catch (...) {
        // A failure of the rollback is swallowed, so the exception rethrown is the one from Write
        // or Commit.
        try {
            driver_.Rollback();
        } catch (const Exception&) {
            // The first failure is the one to report.
        }
        throw;
    }
}

void TDesktopTable::Write(TDeltaRecord& change)
{
    // Raised when an update or delete affects no row, because the key's old values no longer match
    // any row.
    const auto gone = [this] {
        DatabaseError(
            QStringLiteral("El registro ya no está en la tabla %1: otro usuario lo ha modificado o borrado").arg(schema_.Table));
    };
    QStringList columns;
    // The loop stops at the shorter of the two lists. For example, an insert with NewValues {5,
    // null, unassigned} writes only the first column, while a modification with the same values
    // also writes the null.
    std::vector<TVariant> params;
    // An insert leaves nulls to the column defaults; a modification writes
    // every value it was given.
    for (size_t i = 0; i < schema_.Fields.size() && i < change.NewValues.size(); ++i)
        if (change.Kind == usInserted ? !change.NewValues[i].IsEmpty() : !change.NewValues[i].IsUnassigned()) {
            columns << schema_.Fields[i].Name;
            params.push_back(StorageValue(int(i), change.NewValues[i]));
        }
    switch (change.Kind) {
    case usInserted: {
        Execute(DesktopInsertSql(schema_, columns), params);
        // The given values are kept for WITHOUT ROWID tables; otherwise the reread row replaces
        // them, carrying the column defaults and the generated rowid key.
        insertedRow_ = change.NewValues;
        if (schema_.HasRowId) {
            TSqlStatement& reread = Statement(DesktopRowIdSelectSql(schema_));
            // LastInsertRowId is the rowid of the insert just run on this connection, inside the
            // same transaction.
            reread.Execute({TVariant(driver_.LastInsertRowId())});
            reread.Fetch(insertedRow_);
            reread.CloseCursor();
        }
        break;
    }
    case usModified: {
        // When nothing is assigned, no statement runs, so the row's existence is not checked.
        if (columns.isEmpty())
            break;
        const std::vector<TVariant> key = KeyParams(change);
        // The key parameters follow the new values, matching the placeholder order of "SET ...
        // WHERE ...".
        params.insert(params.end(), key.begin(), key.end());
        if (Execute(DesktopUpdateSql(schema_, columns), params) == 0)
            gone();
        break;
    }
    case usDeleted: {
        const std::vector<TVariant> key = KeyParams(change);
        // Cascade deletes run before the row's own delete and in the same transaction, so the
        // children are gone before the parent they refer to is removed; the foreign keys are read
        // again on every deletion.
        if (cascadeDeletes_)
            for (const QString& sql : DesktopCascadeDeleteSql(schema_, ForeignKeys()))
                Execute(sql, key);
        if (Execute(DesktopDeleteSql(schema_), key) == 0)
            gone();
        break;
    }
    case usUnmodified:
        break;
    }
}
