/*
 * Implements the SQLite driver: one connection handle lives in a TConnection shared with every
 * statement the driver prepares. Prepare compiles exactly one statement. Execute binds positional
 * values, steps to the first row and fills in types for undeclared columns. Fetch converts the
 * current row and steps on. Disconnect finalizes each live statement through the shared set, so
 * they raise the closed-connection error instead of using a closed handle. Failures become
 * ESqlDriverError carrying a Spanish text chosen by extended result code plus SQLite's own
 * message.
 */
#include "data/sql/SqliteDriver.h"

#include "data/sql/SqliteTypes.h"

#include <sqlite3.h>

#include <cmath>
#include <set>

class TSqliteStatement;

// Shared by the driver and its statements, so that a statement outliving
// its driver or a disconnection finds the handle gone instead of dangling.
struct TSqliteDriver::TConnection {
    sqlite3* db = nullptr;
    std::set<TSqliteStatement*> statements;
};

namespace {

// Takes the extended code and message from the connection when there is one, else only the
// returned code; the low byte of the extended code, the primary code, becomes the SQL code.
[[noreturn]] void Raise(sqlite3* db, int code)
{
    const int extended = db ? sqlite3_extended_errcode(db) : code;
    QStringList lines{SqliteErrorText(extended)};
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    if (!detail.isEmpty())
        lines << detail;
    throw ESqlDriverError(lines, {long(extended)}, extended & 0xff);
}

[[noreturn]] void RaiseClosed()
{
    throw ESqlDriverError({QStringLiteral("La conexión con la base de datos está cerrada")});
}

// Type given to a column with no declared type, taken from the storage class of its value in the
// first row.
TFieldType TypeOfValue(int storage)
{
    switch (storage) {
    case SQLITE_INTEGER: return ftLargeint;
    case SQLITE_FLOAT: return ftFloat;
    case SQLITE_TEXT: return ftString;
    case SQLITE_BLOB: return ftBlob;
    default: return ftUnknown;
    }
}

bool IsDateType(TFieldType type)
{
    return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

} // namespace

// Execute runs the statement up to its first row; Fetch hands that row and
// steps to the next. At the end, on a failure and on CloseCursor the
// statement is reset, which ends its implicit read transaction.
class TSqliteStatement : public TSqlStatement {
public:
    // Registers itself so Disconnect can finalize it; columns without a declared type
    // (expressions, for example) are marked untyped and get a type on the first Execute that
    // yields a row.
    TSqliteStatement(std::shared_ptr<TSqliteDriver::TConnection> connection, sqlite3_stmt* stmt)
        : connection_(std::move(connection))
        , stmt_(stmt)
    {
        connection_->statements.insert(this);
        const int count = sqlite3_column_count(stmt_);
        for (int i = 0; i < count; ++i) {
            const char* declared = sqlite3_column_decltype(stmt_, i);
            columns_.push_back(SqliteFieldDef(QString::fromUtf8(sqlite3_column_name(stmt_, i)),
                declared ? QString::fromUtf8(declared) : QString()));
            untyped_.push_back(declared == nullptr || *declared == 0);
        }
    }

    // stmt_ is null once Disconnect has finalized it, so it is not finalized twice; leaving the
    // set keeps Disconnect from reaching a destroyed statement.
    ~TSqliteStatement() override
    {
        if (stmt_)
            sqlite3_finalize(stmt_);
        connection_->statements.erase(this);
    }

    // After this, Execute raises the closed error and ParamCount reports 0.
    void Finalize()
    {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }

    int ParamCount() const override { return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0; }
    const std::vector<TFieldDef>& Columns() const override { return columns_; }
    bool IsSelect() const override { return !columns_.empty(); }

    void Execute(const std::vector<TVariant>& params) override
    {
        if (!stmt_)
            RaiseClosed();
        // Reset and unbinding come first, so a cursor left by the previous Execute is closed and
        // no earlier value survives into this run.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        hasRow_ = false;
        rowsAffected_ = 0;
        // Checked before binding: "SELECT ? + ?" with one value fails here without running.
        if (int(params.size()) != ParamCount())
            throw ESqlDriverError({QStringLiteral("La sentencia espera %1 parámetros y ha recibido %2")
                                       .arg(ParamCount())
                                       .arg(params.size())});
        for (size_t i = 0; i < params.size(); ++i)
            Bind(int(i) + 1, params[i]);
        Step();
        // Only the first row decides an untyped column's type; with no row it keeps the one it
        // had.
        if (hasRow_) {
            for (size_t i = 0; i < columns_.size(); ++i)
                if (untyped_[i])
                    columns_[i].DataType = TypeOfValue(sqlite3_column_type(stmt_, int(i)));
        } else if (!IsSelect()) {
            // Counts the rows changed by the last insert, update or delete on the connection; a
            // select with no rows keeps 0.
            rowsAffected_ = sqlite3_changes(connection_->db);
        }
    }

    // Converts the row the previous step stopped on, then steps ahead, so hasRow_ tells whether
    // the next Fetch has a row; the last step resets the statement.
    bool Fetch(std::vector<TVariant>& row) override
    {
        if (!hasRow_)
            return false;
        row.resize(columns_.size());
        for (size_t i = 0; i < columns_.size(); ++i)
            row[i] = Value(int(i));
        Step();
        return true;
    }

    // Resetting ends the read the open cursor holds; skipped after Disconnect, when stmt_ is null.
    void CloseCursor() override
    {
        hasRow_ = false;
        if (stmt_)
            sqlite3_reset(stmt_);
    }

    int RowsAffected() const override { return rowsAffected_; }

private:
    void Step()
    {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            hasRow_ = true;
            return;
        }
        hasRow_ = false;
        if (rc == SQLITE_DONE) {
            // Only a reset statement surely ends its implicit transaction.
            sqlite3_reset(stmt_);
            return;
        }
        // Code and message are read before the reset so they describe the failed step; the reset
        // leaves the statement ready for another Execute.
        const int extended = sqlite3_extended_errcode(connection_->db);
        QStringList lines{SqliteErrorText(extended), QString::fromUtf8(sqlite3_errmsg(connection_->db))};
        sqlite3_reset(stmt_);
        throw ESqlDriverError(lines, {long(extended)}, extended & 0xff);
    }

    // Unassigned and Null both bind NULL, booleans bind 0 or 1, and dates are bound as text.
    void Bind(int index, const TVariant& value)
    {
        int rc = SQLITE_OK;
        switch (value.Kind()) {
        case TVarKind::Unassigned:
        case TVarKind::Null:
            rc = sqlite3_bind_null(stmt_, index);
            break;
        case TVarKind::Boolean:
            rc = sqlite3_bind_int(stmt_, index, value.ToBool() ? 1 : 0);
            break;
        case TVarKind::Integer:
            rc = sqlite3_bind_int64(stmt_, index, value.ToInt());
            break;
        case TVarKind::Float:
            rc = sqlite3_bind_double(stmt_, index, value.ToDouble());
            break;
        case TVarKind::DateTime: {
            const double number = value.ToDouble();
            // Whole numbers are written as dates, values strictly between 0 and 1 as times, the
            // rest as date and time: 45000 is a date, 0.25 a time, 45000.25 both; 0 counts as a
            // date.
            const TFieldType form = number == std::trunc(number) ? ftDate : (number > 0 && number < 1 ? ftTime : ftDateTime);
            rc = BindText(index, SqliteDateText(form, number));
            break;
        }
        case TVarKind::String:
            rc = BindText(index, value.ToString());
            break;
        case TVarKind::Bytes: {
            const QByteArray bytes = value.ToBytes();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, needed because the local array is gone
            // when Bind returns.
            rc = sqlite3_bind_blob64(stmt_, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            Raise(connection_->db, rc);
    }

    // The UTF-8 copy is temporary too, hence SQLITE_TRANSIENT; the explicit length allows embedded
    // zero characters.
    int BindText(int index, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        return sqlite3_bind_text64(stmt_, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
            SQLITE_UTF8);
    }

    // Picks by storage class first, then lets the column type refine it: an integer in a boolean
    // column is true when nonzero, and numbers or parsable text in a date column become date
    // numbers; text that does not parse stays text.
    TVariant Value(int column) const
    {
        const int storage = sqlite3_column_type(stmt_, column);
        const TFieldType type = columns_[size_t(column)].DataType;
        switch (storage) {
        case SQLITE_NULL:
            return TVariant::Null();
        case SQLITE_INTEGER:
            if (type == ftBoolean)
                return TVariant(sqlite3_column_int64(stmt_, column) != 0);
            if (IsDateType(type))
                return TVariant(TDateNumber{double(sqlite3_column_int64(stmt_, column))});
            return TVariant(qint64(sqlite3_column_int64(stmt_, column)));
        case SQLITE_FLOAT:
            if (IsDateType(type))
                return TVariant(TDateNumber{sqlite3_column_double(stmt_, column)});
            return TVariant(sqlite3_column_double(stmt_, column));
        case SQLITE_BLOB:
            return TVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)),
                sqlite3_column_bytes(stmt_, column)));
        // Only text reaches here, since null, integer, float and blob values are handled above.
        default: {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column)),
                sqlite3_column_bytes(stmt_, column));
            double number = 0;
            if (IsDateType(type) && ParseSqliteDateText(text, number))
                return TVariant(TDateNumber{number});
            return TVariant(text);
        }
        }
    }

    // Shared ownership keeps the connection record alive while any statement exists, even after
    // the driver is destroyed.
    std::shared_ptr<TSqliteDriver::TConnection> connection_;
    sqlite3_stmt* stmt_;
    std::vector<TFieldDef> columns_;
    std::vector<bool> untyped_;
    bool hasRow_ = false;
    int rowsAffected_ = 0;
};

TSqliteDriver::TSqliteDriver()
    : connection_(std::make_shared<TConnection>())
{
}

// Finalizes outstanding statements, which keep the record but refuse to run afterwards.
TSqliteDriver::~TSqliteDriver()
{
    Disconnect();
}

void TSqliteDriver::Connect(const TSqlConnectParams& params)
{
    // Connecting again first closes the previous handle and finalizes its statements.
    Disconnect();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(params.Database.toUtf8().constData(), &db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // SQLite may hand back a handle even on failure; its message is read, prefixed with the
    // database path, and the handle closed.
    if (rc != SQLITE_OK) {
        const int extended = db ? sqlite3_extended_errcode(db) : rc;
        QStringList lines{SqliteErrorText(extended),
            QStringLiteral("%1: %2").arg(params.Database, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)))};
        sqlite3_close(db);
        throw ESqlDriverError(lines, {long(extended)}, extended & 0xff);
    }
    // API calls report extended result codes from here on; a busy timeout set before Connect
    // applies to the new handle.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeout_);
    connection_->db = db;
}

void TSqliteDriver::Disconnect()
{
    // Returns at once when not connected, so repeated calls and the destructor do nothing.
    if (!connection_->db)
        return;
    // sqlite3_close refuses a handle that still has unfinalized statements, so all are finalized
    // first.
    for (TSqliteStatement* statement : connection_->statements)
        statement->Finalize();
    sqlite3_close(connection_->db);
    connection_->db = nullptr;
}

bool TSqliteDriver::Connected() const
{
    return connection_->db != nullptr;
}

std::unique_ptr<TSqlStatement> TSqliteDriver::Prepare(const QString& sql)
{
    if (!connection_->db)
        RaiseClosed();
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(connection_->db, utf8.constData(), int(utf8.size()), &stmt, &tail);
    if (rc != SQLITE_OK)
        Raise(connection_->db, rc);
    if (!stmt) // only blanks or comments
        throw ESqlDriverError({QStringLiteral("La sentencia está vacía")});
    // Wrapped before the tail check so the first statement is finalized if that check throws.
    auto statement = std::make_unique<TSqliteStatement>(connection_, stmt);
    // A second statement would be dropped without a word: refuse it.
    sqlite3_stmt* next = nullptr;
    // Errors in the tail are ignored; only a second compiled statement counts, so trailing blanks
    // or comments pass.
    sqlite3_prepare_v2(connection_->db, tail, -1, &next, nullptr);
    if (next) {
        sqlite3_finalize(next);
        throw ESqlDriverError({QStringLiteral("Sólo se puede ejecutar una sentencia cada vez")});
    }
    return statement;
}

void TSqliteDriver::Execute(const char* sql)
{
    if (!connection_->db)
        RaiseClosed();
    const int rc = sqlite3_exec(connection_->db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        Raise(connection_->db, rc);
}

void TSqliteDriver::StartTransaction()
{
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here, within
    // the busy timeout, rather than at the first write.
    Execute("BEGIN IMMEDIATE");
}

void TSqliteDriver::Commit()
{
    Execute("COMMIT");
}

void TSqliteDriver::Rollback()
{
    // SQLite rejects ROLLBACK with no transaction open; the guard turns a second rollback into
    // nothing.
    if (InTransaction())
        Execute("ROLLBACK");
}

bool TSqliteDriver::InTransaction() const
{
    // SQLite leaves autocommit mode while an explicit transaction is open; a closed driver is
    // never in one.
    return connection_->db && !sqlite3_get_autocommit(connection_->db);
}

void TSqliteDriver::SetBusyTimeout(int milliseconds)
{
    // Negative values become 0; the value is kept for later Connect calls and applied at once when
    // connected.
    busyTimeout_ = std::max(0, milliseconds);
    if (connection_->db)
        sqlite3_busy_timeout(connection_->db, busyTimeout_);
}

qint64 TSqliteDriver::LastInsertRowId() const
{
    return connection_->db ? qint64(sqlite3_last_insert_rowid(connection_->db)) : 0;
}

// The specific constraint codes are tried first, then the primary code in the low byte, so
// SQLITE_CONSTRAINT_NOTNULL gets its own text while other constraint failures share the generic
// one.
QString SqliteErrorText(int extendedCode)
{
    switch (extendedCode) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return QStringLiteral("Ya existe un registro con la misma clave");
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QStringLiteral("La operación no respeta la relación con otra tabla");
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("Falta un valor obligatorio");
    case SQLITE_CONSTRAINT_CHECK:
        return QStringLiteral("Un valor no cumple una condición de la tabla");
    default:
        break;
    }
    switch (extendedCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("La base de datos está bloqueada por otro usuario");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("La operación no respeta una restricción de la tabla");
    case SQLITE_READONLY:
        return QStringLiteral("La base de datos es de solo lectura");
    case SQLITE_FULL:
        return QStringLiteral("No queda espacio en el disco para la base de datos");
    case SQLITE_CANTOPEN:
        return QStringLiteral("No se puede abrir la base de datos");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("El fichero no es una base de datos válida o está dañado");
    case SQLITE_IOERR:
        return QStringLiteral("Error de lectura o escritura en la base de datos");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("No hay permiso para acceder a la base de datos");
    case SQLITE_TOOBIG:
        return QStringLiteral("El valor es demasiado grande para la base de datos");
    case SQLITE_MISMATCH:
        return QStringLiteral("Tipo de dato incorrecto");
    case SQLITE_RANGE:
        return QStringLiteral("Número de parámetros incorrecto");
    case SQLITE_ERROR:
        return QStringLiteral("Error en la sentencia SQL");
    default:
        return QStringLiteral("Error de la base de datos");
    }
}
