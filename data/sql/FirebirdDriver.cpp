/*
 * Implements the SQL driver over the Firebird C client API. TFirebirdDriver attaches and detaches,
 * and hands out TFbStatement objects that share its TPrivate state. A statement is prepared in the
 * read transaction. On Execute it binds parameters into an input XSQLDA and runs in the
 * transaction TPrivate::Enter chooses. It then either opens a cursor that Fetch reads, or records
 * its affected rows and leaves at once. TPrivate counts the users of each implicit transaction,
 * ends it when the last one leaves, and detaches every registered statement when the attachment is
 * lost.
 */
#include "data/sql/FirebirdDriver.h"

#include "data/sql/FirebirdCharSet.h"
#include "framework/core/TextCodec.h"

#include <ibase.h>

#include <QDebug>
#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <set>

namespace {

// Firebird's dates count days from 17 November 1858; ours from 30 December
// 1899. Times are in ten-thousandths of a second.
constexpr int kDateOffset = 15018;
// 86400 seconds a day times 10000 ticks a second.
constexpr double kTicksPerDay = 864000000.0;
// A parameter's length is a signed 16-bit field: longer texts go as blobs,
// which the server converts to the parameter's type (or refuses with its
// own truncation error).
constexpr qsizetype kMaxInlineText = 32767;
constexpr short kCharSetOctets = 1;
// The connection's character set, whichever it is.
constexpr short kCharSetConnection = 127;

// A status vector holds an error only when its first word is 1 and the code after it is nonzero; a
// zero code there means success.
bool Failed(const ISC_STATUS* status) { return status[0] == 1 && status[1] != 0; }

// Walks the status vector's clusters up to isc_arg_end and collects each GDS code. A cstring
// argument takes two words (length and pointer) and every other kind one, so the cursor skips by
// that.
std::vector<long> GdsCodes(const ISC_STATUS* status)
{
    std::vector<long> codes;
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        const ISC_STATUS kind = *s++;
        if (kind == isc_arg_gds)
            codes.push_back(long(*s));
        s += (kind == isc_arg_cstring) ? 2 : 1;
    }
    return codes;
}

// fb_interpret yields one message line per call and advances cursor, until it returns 0. The lines
// are decoded in the connection's set, and the GDS codes and SQLCODE travel with them.
ESqlDriverError StatusError(const ISC_STATUS* status, const TFirebirdCharSet& charSet)
{
    QStringList lines;
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << charSet.Decode(QByteArray(buffer));
    return ESqlDriverError(lines, GdsCodes(status), int(isc_sqlcode(status)));
}

bool HasCode(const ESqlDriverError& error, long code)
{
    return std::find(error.GdsCodes().begin(), error.GdsCodes().end(), code) != error.GdsCodes().end();
}

// The attachment is gone: the network failed, the server went away, or
// the attachment was shut down.
bool MeansConnectionLost(const ESqlDriverError& error)
{
    static const long codes[] = { isc_network_error, isc_net_read_err, isc_net_write_err, isc_lost_db_connection,
        isc_conn_lost, isc_att_shutdown, isc_shutdown, isc_bad_db_handle };
    return std::any_of(std::begin(codes), std::end(codes), [&error](long code) { return HasCode(error, code); });
}

// A select reads only when its plan reads tables: no procedure (which may
// write, even after handing out rows), no row lock, and a plan at all (an
// execute block has none).
bool PlanOnlyReads(const QString& plan)
{
    // MultilineOption lets "^" match at every plan line, so a single procedure or write-lock node
    // anywhere makes the select a possible writer.
    static const QRegularExpression writer(QStringLiteral("^\\s*-> (Procedure |Write Lock)"),
        QRegularExpression::MultilineOption);
    return !plan.trimmed().isEmpty() && !writer.match(plan).hasMatch();
}

// The monitoring tables show one snapshot per transaction.
bool PlanReadsMonitoring(const QString& plan)
{
    return plan.contains(QLatin1String("Table \"MON$"));
}

double FromFbDate(ISC_DATE date) { return double(date - kDateOffset); }

// For dates before the epoch the time is subtracted rather than added. E.g. noon on the day before
// gives days -1 and time 0.5, hence -1.5.
double FromFbTimestamp(const ISC_TIMESTAMP& ts)
{
    const double days = FromFbDate(ts.timestamp_date);
    const double time = ts.timestamp_time / kTicksPerDay;
    return days < 0 ? days - time : days + time;
}

// Inverse of FromFbTimestamp: the integral part is the day and the fraction's magnitude is the
// time, whatever the sign. E.g. -1.5 gives day -1 and 432000000 ticks (noon).
ISC_TIMESTAMP ToFbTimestamp(double value)
{
    const double days = std::trunc(value);
    auto ticks = static_cast<long long>(std::llround(std::fabs(value - days) * kTicksPerDay));
    auto whole = static_cast<long long>(days);
    // Rounding can reach a whole day; that day carries into the date, away from zero to keep the
    // sign convention. E.g. -1.9999999999 becomes day -2, tick 0.
    if (ticks >= static_cast<long long>(kTicksPerDay)) {
        ticks = 0;
        whole += value < 0 ? -1 : 1;
    }
    ISC_TIMESTAMP ts;
    ts.timestamp_date = ISC_DATE(whole + kDateOffset);
    ts.timestamp_time = ISC_TIME(ticks);
    return ts;
}

QString Ascii(const char* text) { return QString::fromLatin1(text); }

// Only the low byte of the subtype is compared, so a subtype that differs in its higher bits still
// counts as OCTETS.
bool IsTextCharSet(short charSet) { return (charSet & 0xFF) != kCharSetOctets; }

// Bit 0 of sqltype flags a nullable column and is masked off. An integer type with a negative
// scale is an exact decimal, e.g. SQL_LONG with scale -2, and maps to ftFMTBcd.
TFieldType ColumnType(const XSQLVAR& v)
{
    const int type = v.sqltype & ~1;
    if (v.sqlscale < 0 && (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64))
        return ftFMTBcd;
    switch (type) {
    case SQL_SHORT: return ftSmallint;
    case SQL_LONG: return ftInteger;
    case SQL_INT64: return ftLargeint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT: return ftFloat;
    case SQL_TYPE_DATE: return ftDate;
    case SQL_TYPE_TIME: return ftTime;
    case SQL_TIMESTAMP: return ftTimeStamp;
    case SQL_BOOLEAN: return ftBoolean;
    // Blob subtype 1 is text; every other subtype is binary.
    case SQL_BLOB: return v.sqlsubtype == 1 ? ftMemo : ftBlob;
    case SQL_TEXT: return IsTextCharSet(v.sqlsubtype) ? ftFixedChar : ftBytes;
    case SQL_VARYING: return IsTextCharSet(v.sqlsubtype) ? ftString : ftVarBytes;
    default: return ftUnknown;
    }
}

// An XSQLDA with room for `count` variables, reallocated after describing.
struct TSqlda {
    // Raw bytes of the XSQLDA header and its XSQLVAR array; Get reinterprets them.
    std::vector<char> storage;
    // One buffer per variable, which sqldata points into; reshaping a buffer can move it, so
    // sqldata is set again after each assign.
    std::vector<std::vector<char>> data;
    // Null indicators that sqlind points at; assign may move them, so sqlind is set again after
    // each assign.
    std::vector<short> nulls;

    XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(storage.data()); }
    const XSQLDA* Get() const { return reinterpret_cast<const XSQLDA*>(storage.data()); }
    // Zero-filled, with sqln at least 1. When a prepare or describe reports sqld above sqln,
    // callers allocate sqld entries and describe again.
    void Allocate(int count)
    {
        storage.assign(XSQLDA_LENGTH(count < 1 ? 1 : count), 0);
        Get()->version = SQLDA_VERSION1;
        Get()->sqln = short(count < 1 ? 1 : count);
    }
};

// A blob handle that is closed (a blob being read) or cancelled (one being
// written) when an error leaves before the normal close.
class TBlobHandle {
public:
    explicit TBlobHandle(bool writing) : writing_(writing) { }
    ~TBlobHandle()
    {
        if (!handle)
            return;
        // Errors are discarded here; the destructor runs while another error is already on its way
        // out.
        ISC_STATUS_ARRAY ignored;
        if (writing_)
            isc_cancel_blob(ignored, &handle);
        else
            isc_close_blob(ignored, &handle);
    }
    // Not copyable, so only one object can ever close a given handle.
    TBlobHandle(const TBlobHandle&) = delete;
    TBlobHandle& operator=(const TBlobHandle&) = delete;

    isc_blob_handle handle = 0;

private:
    bool writing_;
};

enum TTransactionKind { tkExplicit, tkRead, tkWrite };

} // namespace

class TFbStatement;

// Transactions. Between StartTransaction and Commit or Rollback every
// statement runs in that explicit transaction. Otherwise a statement runs
// in one of two implicit transactions, both read committed:
// - the read transaction (read-only) for a select whose plan only reads
//   tables, and for preparing;
// - the write transaction for every other statement, and for a select the
//   server refused in the read transaction before it handed out a row (it
//   is then run again at once, and always from then on, in the write one).
// A statement uses its transaction until it is done: a statement without
// a cursor when it has run, a select when its cursor is closed (after its
// last row, by CloseCursor or by its next Execute).
// The write transaction is started by the first statement that needs it
// and ended by the last one done with it, which commits it, or rolls it
// back when it failed; a write that succeeds while cursors still read in
// it is committed retaining, so it is durable at once. A failed commit
// rolls back: no later statement commits what the failed one left, and
// cursors still reading in it end with an error.
// The read transaction holds nothing back (a read-only read committed
// transaction sees what is committed when each statement runs), so it
// stays open between reads: starting one per read would cost more than the
// read. It is ended when the last cursor in it closes after a read of the
// monitoring tables, whose snapshot lasts as long as the transaction.
// Losing the attachment forgets everything; the driver is then closed.
struct TFirebirdDriver::TPrivate {
    isc_db_handle db = 0;
    isc_tr_handle explicitTr = 0;
    isc_tr_handle readTr = 0;
    isc_tr_handle writeTr = 0;
    // Statements now using readTr or writeTr: a prepare, a run or an open cursor counts once each.
    int readUsers = 0;
    int writeUsers = 0;
    // A read of the monitoring tables ran in the read transaction.
    bool readSnapshot = false;
    // Set from the connect parameters. Only the write transaction and the explicit one may wait;
    // the read transaction never waits.
    bool waitOnLocks = true;
    TFirebirdCharSet charSet;
    // Every live statement, so that a lost attachment or Disconnect can detach them all and an
    // ended transaction can mark their cursors.
    std::set<TFbStatement*> statements;

    // The error of a failed call; a lost attachment is forgotten first.
    ESqlDriverError Error(const ISC_STATUS* status);
    // Going through Error means a connection-loss code forgets the attachment before the caller
    // sees the exception.
    void Check(const ISC_STATUS* status)
    {
        if (Failed(status))
            throw Error(status);
    }

    isc_tr_handle& Handle(TTransactionKind kind)
    {
        return kind == tkExplicit ? explicitTr : kind == tkRead ? readTr : writeTr;
    }
    // tkExplicit falls through to writeUsers here, but no caller counts users of the explicit
    // transaction.
    int& Users(TTransactionKind kind) { return kind == tkRead ? readUsers : writeUsers; }
    // Whether the statement leaving next ends its transaction.
    bool LeavingEnds(TTransactionKind kind)
    {
        // E.g. a read transaction with one user and no snapshot stays open, so CloseCursor must
        // free the cursor itself. A write transaction with one user ends, and its commit closes
        // the cursor.
        return kind != tkExplicit && Users(kind) == 1 && (kind == tkWrite || readSnapshot);
    }

    // The transaction a statement runs in, started when needed; the
    // statement uses it until Leave.
    TTransactionKind Enter(bool mayWrite);
    void Leave(TTransactionKind kind, bool failed);
    // Ends a transaction come what may: rolled back, or its handle given up.
    void Abandon(TTransactionKind kind);
    void EndCursors(TTransactionKind kind);
    void Forget();
};

class TFbStatement : public TSqlStatement {
public:
    TFbStatement(TFirebirdDriver::TPrivate& owner, const QString& sql);
    ~TFbStatement() override;

    int ParamCount() const override { return in_.Get()->sqld; }
    const std::vector<TFieldDef>& Columns() const override { return columns_; }
    bool IsSelect() const override { return isSelect_; }
    void Execute(const std::vector<TVariant>& params) override;
    bool Fetch(std::vector<TVariant>& row) override;
    void CloseCursor() override;
    int RowsAffected() const override { return rowsAffected_; }

    // The connection is gone: the handle with it.
    void Detach()
    {
        owner_ = nullptr;
        handle_ = 0;
        cursorOpen_ = false;
    }
    // Its transaction ended before its rows did.
    void EndCursor(TTransactionKind kind)
    {
        if (cursorOpen_ && cursorKind_ == kind) {
            cursorOpen_ = false;
            cursorEnded_ = true;
        }
    }

private:
    void CheckAttached() const;
    QByteArray Info(char item, short size);
    bool MayWrite() const { return !isSelect_ || !plainRead_ || refusedRead_; }
    void Run(const std::vector<TVariant>& params);
    void BindParam(int index, const TVariant& value, isc_tr_handle& transaction);
    void AbortCursor();
    [[noreturn]] void FailCursor(const ESqlDriverError& error);
    TVariant ReadColumn(const XSQLVAR& var);
    QByteArray ReadBlob(ISC_QUAD id);
    ISC_QUAD WriteBlob(const QByteArray& bytes, isc_tr_handle& transaction);
    int QueryRowsAffected();

    TFirebirdDriver::TPrivate* owner_;
    isc_stmt_handle handle_ = 0;
    TSqlda in_;
    TSqlda out_;
    std::vector<XSQLVAR> declared_;
    std::vector<TFieldDef> columns_;
    bool isSelect_ = false;
    bool plainRead_ = false;
    bool readsMonitoring_ = false;
    bool refusedRead_ = false;
    bool cursorOpen_ = false;
    bool cursorEnded_ = false;
    TTransactionKind cursorKind_ = tkRead;
    int rowsFetched_ = 0;
    // The parameters of a read, kept in case it must run again as a write.
    std::vector<TVariant> readParams_;
    int rowsAffected_ = 0;
};

ESqlDriverError TFirebirdDriver::TPrivate::Error(const ISC_STATUS* status)
{
    ESqlDriverError error = StatusError(status, charSet);
    // Forget is attempted only while attached; once db is zero the error is just returned.
    if (db && MeansConnectionLost(error))
        Forget();
    return error;
}

TTransactionKind TFirebirdDriver::TPrivate::Enter(bool mayWrite)
{
    // With an explicit transaction open, every statement joins it and nothing is counted.
    if (explicitTr)
        return tkExplicit;
    const TTransactionKind kind = mayWrite ? tkWrite : tkRead;
    isc_tr_handle& tr = Handle(kind);
    if (!tr) {
        // Both implicit kinds are read committed with record versions; only the write transaction
        // may wait for locks.
        const char lockWait = char(kind == tkWrite && waitOnLocks ? isc_tpb_wait : isc_tpb_nowait);
        const char tpb[] = { isc_tpb_version3, char(kind == tkWrite ? isc_tpb_write : isc_tpb_read),
            isc_tpb_read_committed, isc_tpb_rec_version, lockWait };
        ISC_STATUS_ARRAY status;
        isc_start_transaction(status, &tr, 1, &db, short(sizeof tpb), tpb);
        Check(status);
        Users(kind) = 0;
    }
    ++Users(kind);
    return kind;
}

// Drops one user. While others remain, a successful write is committed retaining, so its change is
// durable while the transaction and its cursors stay open. A failed retaining commit abandons the
// transaction, which ends those cursors. The last user out commits the write transaction, or rolls
// it back if it failed. The read transaction stays open unless a monitoring read set readSnapshot.
void TFirebirdDriver::TPrivate::Leave(TTransactionKind kind, bool failed)
{
    if (kind == tkExplicit)
        return;
    isc_tr_handle& tr = Handle(kind);
    // Nothing to do once the handle is zero: Abandon or Forget has already ended the transaction
    // and reset its count.
    if (!tr)
        return;
    ISC_STATUS_ARRAY status;
    if (--Users(kind) > 0) {
        if (kind == tkWrite && !failed) {
            isc_commit_retaining(status, &tr);
            if (Failed(status)) {
                const ESqlDriverError error = Error(status);
                Abandon(kind);
                throw error;
            }
        }
        return;
    }
    if (kind == tkRead && !readSnapshot)
        return;
    readSnapshot = false;
    // A failed last user rolls back, even a read transaction that holds a snapshot.
    if (failed) {
        Abandon(kind);
        return;
    }
    isc_commit_transaction(status, &tr);
    if (!Failed(status))
        return;
    const ESqlDriverError error = Error(status);
    Abandon(kind);
    // A read transaction changed nothing: its failed commit loses nothing.
    if (kind == tkWrite)
        throw error;
}

// Cursors are marked ended before the rollback, so their next Fetch reports the transaction's end
// instead of using a dead handle. If the rollback fails, its error still passes through Error
// (which may forget a lost attachment). The client-side handle is then released with
// fb_disconnect_transaction.
void TFirebirdDriver::TPrivate::Abandon(TTransactionKind kind)
{
    EndCursors(kind);
    if (kind != tkExplicit)
        Users(kind) = 0;
    isc_tr_handle& tr = Handle(kind);
    if (!tr)
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &tr);
    if (Failed(status)) {
        Error(status);
        // Error may have run Forget, which zeroes this handle through the reference.
        if (tr)
            fb_disconnect_transaction(status, &tr);
    }
    tr = 0;
}

void TFirebirdDriver::TPrivate::EndCursors(TTransactionKind kind)
{
    for (TFbStatement* statement : statements)
        statement->EndCursor(kind);
}

// Statements are detached first, so none uses a handle once the attachment is dropped. The detach
// status is ignored, since the attachment is already being given up.
void TFirebirdDriver::TPrivate::Forget()
{
    for (TFbStatement* statement : statements)
        statement->Detach();
    statements.clear();
    // Detaching releases every handle of the attachment on this side.
    explicitTr = readTr = writeTr = 0;
    readUsers = writeUsers = 0;
    readSnapshot = false;
    ISC_STATUS_ARRAY ignored;
    isc_detach_database(ignored, &db);
    db = 0;
}

// Prepares inside the read transaction and stays one of its users until done. Each XSQLDA is sized
// for one variable first, then reallocated and described again when more are reported. The
// statement type and, for plain selects, the plan decide whether Execute may use the read
// transaction.
TFbStatement::TFbStatement(TFirebirdDriver::TPrivate& owner, const QString& sql)
    : owner_(&owner)
{
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, &owner.db, &handle_);
    owner.Check(status);
    // Empty until Enter succeeds, so the error path leaves only a transaction that was actually
    // entered.
    std::optional<TTransactionKind> kind;
    try {
        kind = owner.Enter(false);
        const QByteArray text = owner.charSet.Encode(sql);
        out_.Allocate(1);
        isc_dsql_prepare(status, &owner.Handle(*kind), &handle_, 0, text.constData(), SQL_DIALECT_V6, out_.Get());
        owner.Check(status);
        if (out_.Get()->sqld > out_.Get()->sqln) {
            out_.Allocate(out_.Get()->sqld);
            isc_dsql_describe(status, &handle_, SQL_DIALECT_V6, out_.Get());
            owner.Check(status);
        }
        in_.Allocate(1);
        isc_dsql_describe_bind(status, &handle_, SQL_DIALECT_V6, in_.Get());
        owner.Check(status);
        if (in_.Get()->sqld > in_.Get()->sqln) {
            in_.Allocate(in_.Get()->sqld);
            isc_dsql_describe_bind(status, &handle_, SQL_DIALECT_V6, in_.Get());
            owner.Check(status);
        }
        // The declared input types are kept apart because BindParam overwrites sqlvar's type,
        // length, scale and subtype with whatever it stores.
        declared_.assign(in_.Get()->sqlvar, in_.Get()->sqlvar + in_.Get()->sqld);
        const QByteArray type = Info(isc_info_sql_stmt_type, 16);
        const int statementType = isc_vax_integer(type.constData(), short(type.size()));
        isSelect_ = statementType == isc_info_sql_stmt_select || statementType == isc_info_sql_stmt_select_for_upd;
        // Only a plain select gets a plan check. A select for update leaves plainRead_ false, so
        // it always runs in the write transaction.
        if (statementType == isc_info_sql_stmt_select) {
            // If 4096 bytes truncate the plan, Info retries with the largest buffer. A plan it
            // still cannot fit comes back empty, and PlanOnlyReads treats that as writing.
            const QString plan = QString::fromUtf8(Info(isc_info_sql_explain_plan, 4096));
            plainRead_ = PlanOnlyReads(plan);
            readsMonitoring_ = PlanReadsMonitoring(plan);
        }

        XSQLDA* out = out_.Get();
        out_.data.resize(size_t(out->sqld));
        out_.nulls.assign(size_t(out->sqld), 0);
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR& v = out->sqlvar[i];
            auto& buffer = out_.data[size_t(i)];
            // Two spare bytes hold a VARYING column's length prefix, which sqllen does not count.
            buffer.assign(size_t(v.sqllen) + 2, 0);
            v.sqldata = buffer.data();
            v.sqlind = &out_.nulls[size_t(i)];
            TFieldDef def;
            def.Name = owner.charSet.Decode(QByteArray(v.aliasname, v.aliasname_length));
            def.DataType = ColumnType(v);
            def.Size = IsTextFieldType(def.DataType) ? v.sqllen : 0;
            def.Required = (v.sqltype & 1) == 0;
            columns_.push_back(def);
        }
    } catch (...) {
        // After a lost attachment db is zero and its handles are already gone, so nothing is
        // freed.
        if (owner.db) {
            if (kind)
                owner.Leave(*kind, true);
            isc_dsql_free_statement(status, &handle_, DSQL_drop);
        }
        throw;
    }
    // Registration comes last, so a statement whose prepare failed is never in the set.
    owner.Leave(*kind, false);
    owner.statements.insert(this);
}

// An open cursor is closed first, which leaves its transaction; errors are only logged, since the
// destructor must not throw. A detached statement owns no handle and is no longer in the set.
TFbStatement::~TFbStatement()
{
    if (cursorOpen_) {
        try {
            CloseCursor();
        } catch (const std::exception& e) {
            qWarning() << "TFbStatement:" << e.what();
        }
    }
    if (!owner_)
        return;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &handle_, DSQL_drop);
    owner_->statements.erase(this);
}

void TFbStatement::CheckAttached() const
{
    if (!owner_ || !owner_->db)
        throw ESqlDriverError({ QStringLiteral("Statement used after its connection was closed") });
}

// The value of one statement-information item; empty when it does not fit
// the largest buffer the call takes.
QByteArray TFbStatement::Info(char item, short size)
{
    // The reply holds the item, a two-byte little-endian length and the value. If the server
    // answers isc_info_truncated, the call is repeated once with SHRT_MAX bytes.
    for (;;) {
        QByteArray buffer(size, '\0');
        ISC_STATUS_ARRAY status;
        isc_dsql_sql_info(status, &handle_, 1, &item, size, buffer.data());
        owner_->Check(status);
        if (buffer[0] == item) {
            const auto length = static_cast<unsigned short>(isc_vax_integer(buffer.constData() + 1, 2));
            return buffer.mid(3, length);
        }
        if (buffer[0] != isc_info_truncated || size == SHRT_MAX)
            return QByteArray();
        size = SHRT_MAX;
    }
}

// Opens the blob in the transaction of the cursor being read and appends segments of up to 32768
// bytes. A partial segment (isc_segment) is appended too. The loop stops at the end of the blob or
// on an error. The end-of-blob status is the only one not rethrown.
QByteArray TFbStatement::ReadBlob(ISC_QUAD id)
{
    ISC_STATUS_ARRAY status;
    TBlobHandle blob(false);
    isc_open_blob2(status, &owner_->db, &owner_->Handle(cursorKind_), &blob.handle, &id, 0, nullptr);
    owner_->Check(status);
    QByteArray bytes;
    char segment[32768];
    unsigned short length = 0;
    for (;;) {
        const ISC_STATUS rc = isc_get_segment(status, &blob.handle, &length, sizeof segment, segment);
        if (rc != 0 && rc != isc_segment)
            break;
        bytes.append(segment, length);
    }
    if (status[1] != isc_segstr_eof)
        owner_->Check(status);
    isc_close_blob(status, &blob.handle);
    owner_->Check(status);
    return bytes;
}

// Creates the blob in the transaction the statement is about to run in and writes it in segments
// that fit the unsigned short length. E.g. 70000 bytes go as 32768, 32768 and 4464. An empty array
// creates an empty blob. If a write fails, TBlobHandle cancels the half-written blob.
ISC_QUAD TFbStatement::WriteBlob(const QByteArray& bytes, isc_tr_handle& transaction)
{
    ISC_STATUS_ARRAY status;
    TBlobHandle blob(true);
    ISC_QUAD id {};
    isc_create_blob2(status, &owner_->db, &transaction, &blob.handle, &id, 0, nullptr);
    owner_->Check(status);
    for (qsizetype at = 0; at < bytes.size(); at += 32768) {
        const auto length = static_cast<unsigned short>(std::min<qsizetype>(32768, bytes.size() - at));
        isc_put_segment(status, &blob.handle, length, bytes.constData() + at);
        owner_->Check(status);
    }
    isc_close_blob(status, &blob.handle);
    owner_->Check(status);
    return id;
}

// Numbers, dates and texts go in our own representation; the server
// converts them to the parameter's declared type. Booleans go as "T"/"F"
// unless the parameter is Boolean.
void TFbStatement::BindParam(int index, const TVariant& value, isc_tr_handle& transaction)
{
    XSQLVAR& var = in_.Get()->sqlvar[index];
    const XSQLVAR& declared = declared_[size_t(index)];
    std::vector<char>& buffer = in_.data[size_t(index)];
    short& null = in_.nulls[size_t(index)];
    // Each call starts again from the declared type, because the previous bind retyped sqlvar.
    // Every input is marked nullable, so its indicator is always read.
    const int type = declared.sqltype & ~1;
    var.sqltype = short(type | 1);
    var.sqllen = declared.sqllen;
    var.sqlscale = declared.sqlscale;
    var.sqlsubtype = declared.sqlsubtype;
    var.sqlind = &null;
    null = value.IsEmpty() ? -1 : 0;
    if (null) {
        // A null still gets a buffer sized for the declared type, so sqldata points into this
        // parameter's own storage.
        buffer.assign(size_t(var.sqllen) + 2, 0);
        var.sqldata = buffer.data();
        return;
    }
    // store copies the value into this parameter's buffer and retypes the variable, so the XSQLDA
    // describes what was stored rather than what was declared.
    auto store = [&](const void* data, size_t size, short storedType, short length) {
        buffer.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        var.sqltype = short(storedType | 1);
        var.sqllen = length;
        var.sqldata = buffer.data();
    };
    // E.g. 1.5 for a parameter with scale -2 is multiplied by 10^2 and rounded to the INT64 150,
    // keeping the declared scale.
    const bool scaled = var.sqlscale < 0 && (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64);
    switch (value.Kind()) {
    case TVarKind::Boolean:
        if (type == SQL_BOOLEAN) {
            const FB_BOOLEAN b = value.ToBool() ? FB_TRUE : FB_FALSE;
            store(&b, sizeof b, SQL_BOOLEAN, sizeof b);
            return;
        }
        break;
    case TVarKind::Integer:
    case TVarKind::Float:
        if (scaled) {
            const ISC_INT64 n = std::llround(value.ToDouble() * std::pow(10.0, -var.sqlscale));
            store(&n, sizeof n, SQL_INT64, sizeof n);
        } else if (value.Kind() == TVarKind::Float) {
            const double d = value.ToDouble();
            var.sqlscale = 0;
            store(&d, sizeof d, SQL_DOUBLE, sizeof d);
        } else {
            const ISC_INT64 n = value.ToInt();
            var.sqlscale = 0;
            store(&n, sizeof n, SQL_INT64, sizeof n);
        }
        return;
    case TVarKind::DateTime: {
        // Date-times always go as a TIMESTAMP, even for DATE or TIME parameters.
        const ISC_TIMESTAMP ts = ToFbTimestamp(value.ToDouble());
        var.sqlscale = 0;
        store(&ts, sizeof ts, SQL_TIMESTAMP, sizeof ts);
        return;
    }
    default:
        break;
    }
    // Everything else, including Booleans for non-Boolean parameters, goes as text or bytes.
    const bool binary = value.Kind() == TVarKind::Bytes;
    const QString text = value.Kind() == TVarKind::Boolean ? QString(QLatin1Char(value.ToBool() ? 'T' : 'F'))
                                                            : binary ? QString() : value.ToString();
    const QByteArray bytes = binary ? value.ToBytes() : owner_->charSet.Encode(text);
    // A blob parameter always takes a blob. Any other parameter takes one only when the value is
    // longer than 32767 bytes. Such a blob is typed as text (subtype 1, with the connection's
    // character set in sqlscale) or as binary.
    if (type == SQL_BLOB || bytes.size() > kMaxInlineText) {
        const ISC_QUAD id = WriteBlob(bytes, transaction);
        if (type != SQL_BLOB) {
            var.sqlsubtype = binary ? 0 : 1;
            var.sqlscale = binary ? 0 : kCharSetConnection;
        }
        store(&id, sizeof id, SQL_BLOB, sizeof id);
        return;
    }
    // Short values go as CHAR of exactly their byte length, marked as the connection's set or as
    // OCTETS.
    store(bytes.constData(), size_t(bytes.size()), SQL_TEXT, short(bytes.size()));
    var.sqlscale = 0;
    var.sqlsubtype = binary ? kCharSetOctets : kCharSetConnection;
    // An empty value still gets a one-byte buffer, so sqldata is not null while sqllen stays 0.
    if (bytes.isEmpty()) {
        buffer.assign(1, 0);
        var.sqldata = buffer.data();
    }
}

// Parses clusters of a kind byte, a two-byte length and a count. Insert, update and delete counts
// are summed and any other kind is skipped. E.g. 3 updates and 0 deletes give 3.
int TFbStatement::QueryRowsAffected()
{
    const QByteArray info = Info(isc_info_sql_records, 64);
    int count = 0;
    for (const char* p = info.constData(); p < info.constData() + info.size() && *p != isc_info_end;) {
        const char kind = *p++;
        const short length = short(isc_vax_integer(p, 2));
        p += 2;
        const int n = int(isc_vax_integer(p, length));
        p += length;
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count || kind == isc_info_req_delete_count)
            count += n;
    }
    return count;
}

void TFbStatement::Execute(const std::vector<TVariant>& params)
{
    CheckAttached();
    // An open cursor is closed first, so its transaction is left before the new run enters one.
    // cursorEnded_ is cleared so the new cursor can be fetched.
    CloseCursor();
    cursorEnded_ = false;
    Run(params);
}

// Enters a transaction, binds every declared parameter (missing ones as null, extra ones ignored),
// then executes. A select keeps its transaction until the cursor closes; any other statement reads
// its row counts and leaves at once.
void TFbStatement::Run(const std::vector<TVariant>& params)
{
    const TTransactionKind kind = owner_->Enter(MayWrite());
    isc_tr_handle& transaction = owner_->Handle(kind);
    // Set before executing, so the snapshot transaction ends when its last cursor closes.
    if (kind == tkRead && readsMonitoring_)
        owner_->readSnapshot = true;
    XSQLDA* in = in_.Get();
    try {
        in_.data.resize(size_t(in->sqld));
        in_.nulls.assign(size_t(in->sqld), 0);
        for (int i = 0; i < in->sqld; ++i)
            BindParam(i, size_t(i) < params.size() ? params[size_t(i)] : TVariant::Null(), transaction);
    } catch (...) {
        // BindParam's error may have lost the attachment, and Detach then leaves owner_ null.
        if (owner_)
            owner_->Leave(kind, true);
        throw;
    }
    ISC_STATUS_ARRAY status;
    isc_dsql_execute2(status, &transaction, &handle_, SQL_DIALECT_V6, in->sqld ? in : nullptr, nullptr);
    if (Failed(status)) {
        const ESqlDriverError error = owner_->Error(status);
        if (!owner_)
            throw error;
        owner_->Leave(kind, true);
        // A read refused as read-only reruns at once; Leave has already dropped this use. MayWrite
        // is now true, so the rerun goes to the write transaction and cannot be refused this way
        // again.
        if (kind == tkRead && HasCode(error, isc_read_only_trans)) {
            refusedRead_ = true;
            Run(params);
            return;
        }
        throw error;
    }
    rowsAffected_ = 0;
    if (isSelect_) {
        cursorOpen_ = true;
        cursorKind_ = kind;
        rowsFetched_ = 0;
        // Kept only for reads, since only they can be refused at the first fetch and run again.
        if (kind == tkRead)
            readParams_ = params;
        return;
    }
    try {
        rowsAffected_ = QueryRowsAffected();
    } catch (...) {
        if (owner_)
            owner_->Leave(kind, true);
        throw;
    }
    owner_->Leave(kind, false);
}

TVariant TFbStatement::ReadColumn(const XSQLVAR& v)
{
    // sqlind is read only for nullable columns.
    if ((v.sqltype & 1) && *v.sqlind == -1)
        return TVariant::Null();
    const char* data = v.sqldata;
    auto get = [data](auto& x) { std::memcpy(&x, data, sizeof x); return x; };
    const int type = v.sqltype & ~1;
    // Scaled integers come back as doubles, e.g. 12345 with scale -2 gives 123.45.
    if (v.sqlscale < 0 && (type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64)) {
        ISC_INT64 n = 0;
        if (type == SQL_SHORT) { short s; n = get(s); }
        else if (type == SQL_LONG) { ISC_LONG l; n = get(l); }
        else get(n);
        return double(n) / std::pow(10.0, -v.sqlscale);
    }
    switch (type) {
    case SQL_SHORT: { short s; return int(get(s)); }
    case SQL_LONG: { ISC_LONG l; return int(get(l)); }
    case SQL_INT64: { ISC_INT64 n; return static_cast<long long>(get(n)); }
    case SQL_FLOAT: { float f; return double(get(f)); }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: { double d; return get(d); }
    case SQL_BOOLEAN: return *data != 0;
    case SQL_TYPE_DATE: { ISC_DATE d; return TDateNumber { FromFbDate(get(d)) }; }
    // A TIME becomes a fraction of a day, e.g. 432000000 ticks gives 0.5.
    case SQL_TYPE_TIME: { ISC_TIME t; return TDateNumber { get(t) / kTicksPerDay }; }
    case SQL_TIMESTAMP: { ISC_TIMESTAMP ts; return TDateNumber { FromFbTimestamp(get(ts)) }; }
    case SQL_TEXT:
        // Texts are decoded from the buffer itself; only bytes are copied.
        return IsTextCharSet(v.sqlsubtype) ? TVariant(owner_->charSet.Decode(QByteArray::fromRawData(data, v.sqllen)))
                                           : TVariant(QByteArray(data, v.sqllen));
    // A VARYING buffer starts with its actual byte length, then the bytes; sqllen is only the
    // maximum.
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, data, sizeof length);
        return IsTextCharSet(v.sqlsubtype) ? TVariant(owner_->charSet.Decode(QByteArray::fromRawData(data + 2, length)))
                                           : TVariant(QByteArray(data + 2, length));
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        const QByteArray bytes = ReadBlob(get(id));
        return v.sqlsubtype == 1 ? TVariant(owner_->charSet.Decode(bytes)) : TVariant(bytes);
    }
    default:
        throw ESqlDriverError({ QStringLiteral("Unsupported column type %1").arg(type) });
    }
}

// Fetch returns 100 after the last row; CloseCursor then leaves the transaction.
bool TFbStatement::Fetch(std::vector<TVariant>& row)
{
    CheckAttached();
    if (cursorEnded_)
        throw ESqlDriverError({ QStringLiteral("Cursor closed by the end of its transaction") });
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &handle_, SQL_DIALECT_V6, out_.Get());
    if (rc == 100) {
        CloseCursor();
        return false;
    }
    if (Failed(status)) {
        const ESqlDriverError error = owner_->Error(status);
        // A read-only refusal before any row was handed out reruns the select in the write
        // transaction with its saved parameters, and the fetch continues there. Once a row has
        // been returned, the same error ends the cursor like any other. owner_ is checked because
        // Error may have detached the statement.
        if (owner_ && cursorKind_ == tkRead && rowsFetched_ == 0 && HasCode(error, isc_read_only_trans)) {
            AbortCursor();
            refusedRead_ = true;
            Run(readParams_);
            return Fetch(row);
        }
        FailCursor(error);
    }
    try {
        // A column that cannot be read also ends the cursor and its use of the transaction.
        row.clear();
        for (int i = 0; i < out_.Get()->sqld; ++i)
            row.push_back(ReadColumn(out_.Get()->sqlvar[i]));
    } catch (const ESqlDriverError& error) {
        FailCursor(error);
    }
    ++rowsFetched_;
    return true;
}

// A failed fetch ends the statement: its cursor is closed and its
// transaction left as failed.
void TFbStatement::AbortCursor()
{
    if (!owner_ || !cursorOpen_)
        return;
    cursorOpen_ = false;
    // The close status is ignored: the statement is already failing with another error.
    ISC_STATUS_ARRAY ignored;
    isc_dsql_free_statement(ignored, &handle_, DSQL_close);
    owner_->Leave(cursorKind_, true);
}

void TFbStatement::FailCursor(const ESqlDriverError& error)
{
    AbortCursor();
    throw error;
}

void TFbStatement::CloseCursor()
{
    if (!cursorOpen_ || !owner_)
        return;
    // Cleared before anything can throw, so a failed close is never tried twice and the
    // transaction is left only once.
    cursorOpen_ = false;
    // Ending the transaction closes the cursor with it.
    if (!owner_->LeavingEnds(cursorKind_)) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle_, DSQL_close);
        if (Failed(status)) {
            const ESqlDriverError error = owner_->Error(status);
            if (owner_)
                owner_->Leave(cursorKind_, true);
            throw error;
        }
    }
    owner_->Leave(cursorKind_, false);
}

TFirebirdDriver::TFirebirdDriver()
    : d_(std::make_unique<TPrivate>())
{
}

TFirebirdDriver::~TFirebirdDriver()
{
    Disconnect();
}

void TFirebirdDriver::Connect(const TSqlConnectParams& params)
{
    // A second Connect while attached does nothing. The character set is checked before attaching,
    // so an unsupported lc_ctype never reaches the server; it is stored only after the attach
    // succeeds.
    if (d_->db)
        return;
    TFirebirdCharSet charSet(params.CharSet);
    if (!charSet.Valid())
        throw ESqlDriverError({ QStringLiteral("Juego de caracteres no admitido: %1").arg(charSet.Name()) });
    std::vector<char> dpb = { isc_dpb_version1 };
    // Each DPB item is a tag, one length byte and the bytes, encoded as WIN1252 whatever the
    // connection's set; empty values are left out.
    auto add = [&dpb](char item, const QString& value) {
        if (value.isEmpty())
            return;
        const QByteArray bytes = EncodeWindows1252(value);
        dpb.push_back(item);
        dpb.push_back(char(bytes.size()));
        dpb.insert(dpb.end(), bytes.begin(), bytes.end());
    };
    add(isc_dpb_user_name, params.UserName);
    add(isc_dpb_password, params.Password);
    add(isc_dpb_sql_role_name, params.RoleName);
    add(isc_dpb_lc_ctype, charSet.Name());
    const QByteArray path = EncodeWindows1252(params.Database);
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, short(path.size()), path.constData(), &d_->db, short(dpb.size()), dpb.data());
    if (Failed(status))
        throw StatusError(status, charSet);
    d_->charSet = std::move(charSet);
    d_->waitOnLocks = params.WaitOnLocks;
}

// Whatever is unfinished is rolled back.
void TFirebirdDriver::Disconnect()
{
    if (!d_->db)
        return;
    ISC_STATUS_ARRAY status;
    // Statements are detached before the transactions end, so none of them frees a handle
    // afterwards. The status of each rollback and of the detach is not inspected.
    for (TFbStatement* statement : d_->statements)
        statement->Detach();
    d_->statements.clear();
    for (isc_tr_handle* tr : { &d_->explicitTr, &d_->readTr, &d_->writeTr })
        if (*tr)
            isc_rollback_transaction(status, tr);
    d_->explicitTr = d_->readTr = d_->writeTr = 0;
    d_->readUsers = d_->writeUsers = 0;
    d_->readSnapshot = false;
    isc_detach_database(status, &d_->db);
    d_->db = 0;
}

bool TFirebirdDriver::Connected() const { return d_->db != 0; }

std::unique_ptr<TSqlStatement> TFirebirdDriver::Prepare(const QString& sql)
{
    if (!d_->db)
        throw ESqlDriverError({ QStringLiteral("Not connected") });
    // Disconnect, which the destructor also runs, detaches every statement, so a statement that
    // outlives the driver stops using the shared state.
    return std::make_unique<TFbStatement>(*d_, sql);
}

void TFirebirdDriver::StartTransaction()
{
    StartTransactionWithLockTimeout(0);
}

// A time-out of 0 waits without bound (when the connection waits at all).
void TFirebirdDriver::StartTransactionWithLockTimeout(int seconds)
{
    if (!d_->db)
        throw ESqlDriverError({ QStringLiteral("Not connected") });
    if (d_->explicitTr)
        throw ESqlDriverError({ QStringLiteral("A transaction is already active") });
    std::vector<char> tpb = { isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
        char(d_->waitOnLocks ? isc_tpb_wait : isc_tpb_nowait) };
    // The time-out is added only when waiting is on and seconds is positive, as a four-byte
    // little-endian value. E.g. 10 seconds gives the bytes 10, 0, 0, 0.
    if (d_->waitOnLocks && seconds > 0) {
        const auto value = static_cast<std::uint32_t>(seconds);
        tpb.insert(tpb.end(), { char(isc_tpb_lock_timeout), char(4), char(value & 0xFF), char((value >> 8) & 0xFF),
                                  char((value >> 16) & 0xFF), char((value >> 24) & 0xFF) });
    }
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &d_->explicitTr, 1, &d_->db, short(tpb.size()), tpb.data());
    d_->Check(status);
}

// Commit either commits or rolls back; either way the transaction is over.
void TFirebirdDriver::Commit()
{
    if (!d_->explicitTr)
        throw ESqlDriverError({ QStringLiteral("No transaction is active") });
    // Cursors in the explicit transaction are marked ended first, since committing closes them. A
    // failed commit rolls back through Abandon.
    d_->EndCursors(tkExplicit);
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &d_->explicitTr);
    if (!Failed(status))
        return;
    const ESqlDriverError error = d_->Error(status);
    d_->Abandon(tkExplicit);
    throw error;
}

void TFirebirdDriver::Rollback()
{
    if (!d_->explicitTr)
        throw ESqlDriverError({ QStringLiteral("No transaction is active") });
    d_->EndCursors(tkExplicit);
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &d_->explicitTr);
    if (!Failed(status))
        return;
    const ESqlDriverError error = d_->Error(status);
    // If the rollback fails, the client handle is dropped anyway with fb_disconnect_transaction,
    // so InTransaction reports false afterwards.
    if (d_->explicitTr)
        fb_disconnect_transaction(status, &d_->explicitTr);
    d_->explicitTr = 0;
    throw error;
}

bool TFirebirdDriver::InTransaction() const { return d_->explicitTr != 0; }

void FbCreateDatabase(const QString& database, const QString& user, const QString& password)
{
    // Wraps a value in single quotes, doubling any quote inside it.
    auto quoted = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); };
    QString sql = QStringLiteral("CREATE DATABASE ") + quoted(database);
    if (!user.isEmpty())
        sql += QStringLiteral(" USER ") + quoted(user) + QStringLiteral(" PASSWORD ") + quoted(password);
    sql += QStringLiteral(" DEFAULT CHARACTER SET WIN1252");
    const TFirebirdCharSet charSet;
    const QByteArray text = charSet.Encode(sql);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    // Runs on empty handles, with the statement text in WIN1252; the resulting database handle is
    // detached straight after.
    isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr);
    if (Failed(status))
        throw StatusError(status, charSet);
    isc_detach_database(status, &db);
    if (Failed(status))
        throw StatusError(status, charSet);
}

// Attaches to the services manager: the local one when server is empty, otherwise
// server:service_mgr. It asks for the implementation and the server version. The service is
// detached before the query's status is checked. The result joins the two as "implementation -
// version".
QString FbServerVersion(const QString& server, const QString& user, const QString& password)
{
    const TFirebirdCharSet charSet;
    std::vector<char> spb = { isc_spb_version, isc_spb_current_version };
    auto add = [&spb, &charSet](char item, const QString& value) {
        const QByteArray bytes = charSet.Encode(value);
        spb.push_back(item);
        spb.push_back(char(bytes.size()));
        spb.insert(spb.end(), bytes.begin(), bytes.end());
    };
    add(isc_spb_user_name, user);
    add(isc_spb_password, password);
    const QByteArray name = charSet.Encode(server.isEmpty() ? QStringLiteral("service_mgr") : server + QStringLiteral(":service_mgr"));
    ISC_STATUS_ARRAY status;
    isc_svc_handle service = 0;
    isc_service_attach(status, static_cast<unsigned short>(name.size()), name.constData(), &service,
        static_cast<unsigned short>(spb.size()), spb.data());
    if (Failed(status))
        throw StatusError(status, charSet);
    const char items[] = { isc_info_svc_implementation, isc_info_svc_server_version };
    char result[1024];
    isc_service_query(status, &service, nullptr, 0, nullptr, sizeof items, items, sizeof result, result);
    ISC_STATUS_ARRAY ignored;
    isc_service_detach(ignored, &service);
    if (Failed(status))
        throw StatusError(status, charSet);
    QString implementation;
    QString version;
    // Each reply cluster is an item, a two-byte length and the text. The scan stops at
    // isc_info_end, at an unexpected item, or at the end of the buffer.
    for (const char* p = result; *p != isc_info_end && p < result + sizeof result;) {
        const char item = *p++;
        if (item != isc_info_svc_implementation && item != isc_info_svc_server_version)
            break;
        const auto length = static_cast<unsigned short>(isc_vax_integer(p, 2));
        p += 2;
        const QString text = Ascii(QByteArray(p, length).constData());
        p += length;
        (item == isc_info_svc_implementation ? implementation : version) = text;
    }
    return implementation + QStringLiteral(" - ") + version;
}
