/*
 * Reads a query's rows through a wrapped provider and writes a client dataset's changes back to
 * one table. OpenRows remembers the column definitions, and every later step depends on them: the
 * flags lookup, the WHERE builder and the INSERT, UPDATE or DELETE that Write composes for each
 * delta record. Statements are prepared once per text and kept while the connection's generation
 * stays the same. A write runs in its own transaction unless the caller already holds one. An
 * UPDATE or DELETE that reaches no row re-reads the row by key and raises EVlRecordChanged with
 * the server's values.
 */
#include "data/cs/SqlResolver.h"

#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlQueryCS.h"
#include "data/sql/SqlDriver.h"
#include "framework/core/Exceptions.h"

#include <QStringList>

namespace {

// Enough for the few shapes one dataset's writes take (nulls in the WHERE
// make a text of their own); beyond it the cache starts again.
constexpr size_t kPreparedLimit = 64;

// One message shared by every EVlRecordChanged, whatever ServerRow it carries.
const QString kRecordChanged = QStringLiteral("Record changed by another user");

// Only ASCII letters and digits count, plus underscore and dollar, so RDB$FIELDS reads as one word
// while any non-ASCII letter ends a word.
bool IsWordChar(QChar c)
{
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Large objects cannot be compared in a WHERE.
bool IsLargeObject(TFieldType type)
{
    switch (type) {
    case ftBlob:
    case ftMemo:
    case ftGraphic:
    case ftFmtMemo:
    case ftParadoxOle:
    case ftDBaseOle:
    case ftTypedBinary:
    case ftOraBlob:
    case ftOraClob:
        return true;
    default:
        return false;
    }
}

// Two empty values are equal and an empty one never equals a non-empty one; otherwise
// CompareVariants decides, so a null old value against a server null counts as unchanged.
bool SameValue(const TVariant& a, const TVariant& b)
{
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty();
    return CompareVariants(a, b) == 0;
}

} // namespace

// row_ records what the re-read found: srUnknown when no key fields allowed a re-read.
EVlRecordChanged::EVlRecordChanged(TVlServerRow row)
    : EDatabaseError(kRecordChanged)
    , row_(row)
{
}

QString VlQuoteIdentifier(const QString& name)
{
    // Each embedded double quote is doubled, so a"b becomes "a""b"; the case is kept as given.
    QString inner = name;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// Skips quoted texts, quoted names and parenthesised parts (sub-selects) on
// the way to the first top-level FROM.
QString VlStatementTableName(const QString& sql)
{
    // depth counts open parentheses and only a FROM at depth 0 counts, so "select (select x from
    // b) from a" yields A.
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = sql.size();
    bool afterFrom = false;
    while (i < n) {
        const QChar c = sql[i];
        // Before the top-level FROM, quoted texts and quoted names are skipped whole, so a FROM
        // inside them is ignored; right after it a double quote starts the table name instead. An
        // unclosed quote gives an empty name.
        if (c == QLatin1Char('\'') || (c == QLatin1Char('"') && !(afterFrom && depth == 0))) {
            const qsizetype close = sql.indexOf(c, i + 1);
            if (close < 0)
                return QString();
            i = close + 1;
            continue;
        }
        if (c == QLatin1Char('(')) {
            ++depth;
            ++i;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // Clamped at zero, so a stray closing parenthesis cannot make depth negative and hide
            // a later FROM.
            depth = std::max(0, depth - 1);
            ++i;
            continue;
        }
        // Parentheses are handled above, so for "from (select ...) t" the derived table is skipped
        // and T is returned.
        if (afterFrom && depth == 0 && !c.isSpace()) {
            if (c == QLatin1Char('"')) {
                QString name;
                // Inside a quoted name a doubled quote stands for one, so "a""b" gives a"b, kept
                // as written; a missing closing quote gives an empty name.
                for (qsizetype j = i + 1; j < n; ++j) {
                    if (sql[j] != QLatin1Char('"')) {
                        name += sql[j];
                        continue;
                    }
                    if (j + 1 < n && sql[j + 1] == QLatin1Char('"')) {
                        name += QLatin1Char('"');
                        ++j;
                        continue;
                    }
                    return name;
                }
                return QString();
            }
            // An unquoted name ends at the first non-word character, so "from clientes c" gives
            // CLIENTES; a punctuation mark right after FROM gives an empty name.
            qsizetype j = i;
            while (j < n && IsWordChar(sql[j]))
                ++j;
            return sql.mid(i, j - i).toUpper();
        }
        if (IsWordChar(c)) {
            qsizetype j = i;
            while (j < n && IsWordChar(sql[j]))
                ++j;
            // Matched case-insensitively, so From or from count too; a FROM inside parentheses
            // does not.
            if (depth == 0 && QStringView(sql).mid(i, j - i).compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0)
                afterFrom = true;
            i = j;
            continue;
        }
        ++i;
    }
    return QString();
}

// Only references are held, so both source and rows must outlive the resolver.
TVlSQLResolver::TVlSQLResolver(TVlQueryCS& source, TDataProvider& rows)
    : source_(source)
    , rows_(rows)
{
}

TVlSQLResolver::~TVlSQLResolver() = default;

// Each use first lets the connection notice a dropped link and then reopens it when closed, so a
// write after a lost connection reconnects; with no connection configured it raises.
TVlConnectionCS& TVlSQLResolver::Connection() const
{
    TVlConnectionCS* connection = source_.Connection();
    if (!connection)
        DatabaseError(QStringLiteral("Conexión no configurada."));
    connection->NoticeLostConnection();
    if (!connection->Connected())
        connection->Open();
    return *connection;
}

QString TVlSQLResolver::TableName()
{
    // A name given by hand reads as it would in the statement.
    QString name = VlStatementTableName(
        tableNameOverride_.trimmed().isEmpty() ? source_.SQLText() : QStringLiteral("from ") + tableNameOverride_.trimmed());
    // The event runs even when the name is empty and may replace it with any text.
    if (onGetTableName_)
        onGetTableName_(*this, name);
    return name;
}

// columns_ is set here and drives every later Flags, BuildWhere and Write, so writes need a prior
// opening; a driver error marks a possible lost connection and is raised again as a query error.
std::vector<TFieldDef> TVlSQLResolver::OpenRows()
{
    try {
        columns_ = rows_.OpenRows();
    } catch (const ESqlDriverError& e) {
        if (source_.Connection())
            source_.Connection()->NoticeLostConnection();
        VlRaiseQueryError(source_, voSelect, e.Message());
    }
    return columns_;
}

// Returns what rows_ returns; a driver error is handled as in OpenRows.
bool TVlSQLResolver::FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows)
{
    try {
        return rows_.FetchRows(maxRows, rows);
    } catch (const ESqlDriverError& e) {
        if (source_.Connection())
            source_.Connection()->NoticeLostConnection();
        VlRaiseQueryError(source_, voSelect, e.Message());
    }
}

void TVlSQLResolver::CloseRows()
{
    rows_.CloseRows();
}

// Looks the column up by name among the source's fields; a column without a field is updated and
// compared in the WHERE, but is never a key.
TProviderFlags TVlSQLResolver::Flags(int column) const
{
    const TField* field = source_.FindField(columns_[size_t(column)].Name);
    return field ? field->ProviderFlags() : TProviderFlags(pfInUpdate | pfInWhere);
}

// Decided by type alone; the flags are checked separately in BuildWhere.
bool TVlSQLResolver::InWhere(int column) const
{
    return !IsLargeObject(columns_[size_t(column)].DataType);
}

// True when any column's field has pfInKey; columns without a field never count.
bool TVlSQLResolver::HasKeyFields() const
{
    for (int col = 0; col < int(columns_.size()); ++col)
        if (Flags(col) & pfInKey)
            return true;
    return false;
}

bool TVlSQLResolver::BuildWhere(const TDeltaRecord& change, TUpdateMode mode, QString& sql, std::vector<TVariant>& params) const
{
    // Only columns that have both a definition and an old value take part.
    const int count = int(std::min(columns_.size(), change.OldValues.size()));
    // Without key fields, key-only and changed modes fall back to every comparable field, so a
    // WHERE can still be built.
    if ((mode == upWhereKeyOnly || mode == upWhereChanged) && !HasKeyFields())
        mode = upWhereAll;
    QStringList terms;
    for (int col = 0; col < count; ++col) {
        const TProviderFlags flags = Flags(col);
        bool use = false;
        // upWhereChanged takes the key columns plus the comparable columns given a new value: with
        // key ID and only NAME edited, the WHERE compares ID and NAME and leaves other columns
        // out.
        if (mode == upWhereAll)
            use = flags & pfInWhere;
        else if (mode == upWhereKeyOnly)
            use = flags & pfInKey;
        else
            use = (flags & pfInKey)
                || ((flags & pfInWhere) && size_t(col) < change.NewValues.size() && !change.NewValues[size_t(col)].IsUnassigned());
        // Large objects are dropped even when flagged, since they cannot be compared.
        if (!use || !InWhere(col))
            continue;
        const QString name = VlQuoteIdentifier(columns_[size_t(col)].Name);
        const TVariant& old = change.OldValues[size_t(col)];
        // "= NULL" matches nothing: a null old value would read as a conflict.
        if (old.IsEmpty()) {
            terms << name + QStringLiteral(" is null");
        } else {
            terms << name + QStringLiteral(" = ?");
            params.push_back(old);
        }
    }
    // False leaves sql untouched, and Write then refuses the statement.
    if (terms.isEmpty())
        return false;
    sql += QStringLiteral(" where ") + terms.join(QStringLiteral(" and "));
    return true;
}

// Prepared statements are found by exact text; the whole cache is dropped when the connection's
// generation changes after a new connect, or when it already holds kPreparedLimit entries.
int TVlSQLResolver::Execute(const QString& sql, const std::vector<TVariant>& params)
{
    TVlConnectionCS& connection = Connection();
    if (generation_ != connection.Generation() || prepared_.size() >= kPreparedLimit) {
        prepared_.clear();
        generation_ = connection.Generation();
    }
    // operator[] inserts an empty slot for a new text; a failed Prepare erases it, so the next
    // call tries again rather than finding a null statement.
    std::unique_ptr<TSqlStatement>& statement = prepared_[sql];
    if (!statement) {
        try {
            statement = connection.Driver()->Prepare(sql);
        } catch (...) {
            prepared_.erase(sql);
            throw;
        }
    }
    statement->Execute(params);
    // The count is read before the cursor is closed.
    const int rows = statement->RowsAffected();
    statement->CloseCursor();
    return rows;
}

// Builds a select of every column from the table and reuses BuildWhere with the values taken as
// old values, so a null key part becomes "is null".
std::optional<std::vector<TVariant>> TVlSQLResolver::ReadRow(const std::vector<TVariant>& values)
{
    if (!HasKeyFields())
        DatabaseError(QStringLiteral("No hay configurados campos clave."));
    QStringList names;
    for (const TFieldDef& def : columns_)
        names << VlQuoteIdentifier(def.Name);
    QString sql = QStringLiteral("select ") + names.join(QStringLiteral(", ")) + QStringLiteral(" from ")
        + VlQuoteIdentifier(TableName());
    std::vector<TVariant> params;
    TDeltaRecord key;
    key.OldValues = values;
    BuildWhere(key, upWhereKeyOnly, sql, params);
    try {
        TVlConnectionCS& connection = Connection();
        // Shares prepared_ and the generation check with Execute.
        if (generation_ != connection.Generation()) {
            prepared_.clear();
            generation_ = connection.Generation();
        }
        std::unique_ptr<TSqlStatement>& statement = prepared_[sql];
        if (!statement)
            statement = connection.Driver()->Prepare(sql);
        statement->Execute(params);
        std::vector<TVariant> row;
        // Only the first row is fetched; the key is expected to select at most one.
        const bool found = statement->Fetch(row);
        statement->CloseCursor();
        if (!found)
            return std::nullopt;
        return row;
    } catch (const ESqlDriverError& e) {
        prepared_.erase(sql);
        if (source_.Connection())
            source_.Connection()->NoticeLostConnection();
        throw EDatabaseError(e.Message());
    }
}

void TVlSQLResolver::RaiseChanged(TDeltaRecord& change)
{
    // Without keys the row cannot be re-read, so the error carries srUnknown and CurValues stays
    // as it was.
    if (!HasKeyFields())
        throw EVlRecordChanged(srUnknown);
    const std::optional<std::vector<TVariant>> row = ReadRow(change.OldValues);
    // One default value per column before filling.
    change.CurValues.assign(columns_.size(), TVariant());
    if (!row) {
        // A vanished row shows as all nulls.
        for (TVariant& v : change.CurValues)
            v = TVariant::Null();
        throw EVlRecordChanged(srDeleted);
    }
    // Unassigned where the server still holds the old value.
    for (size_t col = 0; col < columns_.size() && col < row->size(); ++col)
        if (col >= change.OldValues.size() || !SameValue((*row)[col], change.OldValues[col]))
            change.CurValues[col] = (*row)[col];
    throw EVlRecordChanged(srChanged);
}

void TVlSQLResolver::Write(TDeltaRecord& change, TUpdateMode mode)
{
    const QString table = VlQuoteIdentifier(TableName());
    // An empty table name quotes to two quote marks, which is how an unknown table is caught.
    if (table == QLatin1String("\"\""))
        DatabaseError(QStringLiteral("No se sabe en qué tabla guardar los cambios"));
    QString sql;
    std::vector<TVariant> params;
    const int count = int(columns_.size());
    if (change.Kind == usInserted) {
        QStringList names, markers;
        for (int col = 0; col < count && col < int(change.NewValues.size()); ++col) {
            // Fields left empty take the table's defaults and triggers.
            if (!(Flags(col) & pfInUpdate) || change.NewValues[size_t(col)].IsEmpty())
                continue;
            names << VlQuoteIdentifier(columns_[size_t(col)].Name);
            markers << QStringLiteral("?");
            params.push_back(change.NewValues[size_t(col)]);
        }
        // When every value is skipped, the row is inserted with the table's default values alone.
        sql = names.isEmpty() ? QStringLiteral("insert into %1 default values").arg(table)
                              : QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(QStringLiteral(", ")), markers.join(QStringLiteral(", ")));
    } else if (change.Kind == usModified) {
        QStringList sets;
        for (int col = 0; col < count && col < int(change.NewValues.size()); ++col) {
            const TVariant& value = change.NewValues[size_t(col)];
            // Unassigned means not edited and is skipped; an assigned empty value is written as an
            // explicit NULL.
            if (!(Flags(col) & pfInUpdate) || value.IsUnassigned())
                continue;
            sets << VlQuoteIdentifier(columns_[size_t(col)].Name) + QStringLiteral(" = ?");
            params.push_back(value.IsEmpty() ? TVariant::Null() : value);
        }
        // A modify that touched no writable field sends nothing and returns as a success.
        if (sets.isEmpty())
            return;
        sql = QStringLiteral("update %1 set %2").arg(table, sets.join(QStringLiteral(", ")));
    } else if (change.Kind == usDeleted) {
        sql = QStringLiteral("delete from %1").arg(table);
    } else {
        return;
    }
    // Never a write without a WHERE: it would reach every row.
    if (change.Kind != usInserted && !BuildWhere(change, mode, sql, params))
        DatabaseError(QStringLiteral("No hay configurados campos clave."));

    TVlConnectionCS& connection = Connection();
    // own is true only when no transaction is open: then this write starts, commits and rolls back
    // its own; inside a caller's transaction those steps are left to the caller.
    const bool own = !connection.InTransaction();
    // Rollback errors are swallowed so that the original failure is the one raised.
    auto rollback = [&connection, own] {
        if (!own)
            return;
        try {
            connection.Rollback();
        } catch (const std::exception&) {
        }
    };
    int rows = 0;
    try {
        // Only an own transaction gets lockTimeout_; a caller's transaction keeps its own setting.
        if (own)
            connection.StartTransactionWithLockTimeout(lockTimeout_);
        rows = Execute(sql, params);
        // An insert commits whatever the count; an update or delete must touch exactly one row.
        if (change.Kind == usInserted || rows == 1) {
            if (own)
                connection.Commit();
            return;
        }
    } catch (const ESqlDriverError& e) {
        // The failed text leaves the cache, so a retry prepares it afresh.
        prepared_.erase(sql);
        rollback();
        connection.NoticeLostConnection();
        throw EDatabaseError(e.Message());
    }
    // Zero or several rows: the write is undone before the error is chosen.
    rollback();
    // Zero rows means the WHERE no longer matches, and RaiseChanged tells whether the row changed
    // or is gone.
    if (rows == 0)
        RaiseChanged(change);
    // A WHERE that is not unique would change other users' rows as well.
    throw EDatabaseError(QStringLiteral("El cambio afectaría a %1 registros del servidor; no se ha guardado").arg(rows));
}

void TVlSQLResolver::ApplyUpdate(TDeltaRecord& change)
{
    // Uses the configured mode, upWhereAll unless changed.
    Write(change, updateMode_);
}

void TVlSQLResolver::ApplyMerge(TDeltaRecord& change)
{
    // Only modifies can be merged; any other kind is an internal error.
    if (change.Kind != usModified)
        RaiseInternalError(QStringLiteral("ApplyMerge"));
    if (!HasKeyFields())
        DatabaseError(QStringLiteral("No hay configurados campos clave."));
    // With a key-only WHERE the write succeeds whatever other columns another user changed.
    Write(change, upWhereKeyOnly);
    // The key as the write left it.
    std::vector<TVariant> key = change.OldValues;
    // With old ID 5 and new ID 7 the re-read looks for ID 7; unassigned new values keep the old
    // ones.
    for (size_t col = 0; col < key.size() && col < change.NewValues.size(); ++col)
        if (!change.NewValues[col].IsUnassigned())
            key[col] = change.NewValues[col];
    const std::optional<std::vector<TVariant>> row = ReadRow(key);
    // A row gone right after a successful write reports srDeleted.
    if (!row)
        throw EVlRecordChanged(srDeleted);
    change.CurValues = *row;
}
