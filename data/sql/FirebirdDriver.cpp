#include "data/sql/FirebirdDriver.h"

#include "framework/core/TextCodec.h"

#include <ibase.h>

#include <QDateTime>

#include <cmath>
#include <cstring>
#include <set>

namespace {

// Firebird's dates count days from 17 November 1858; ours from 30 December
// 1899. Times are in ten-thousandths of a second.
constexpr int kDateOffset = 15018;
constexpr double kTicksPerDay = 864000000.0;
constexpr short kWin1252 = 53;

[[noreturn]] void RaiseStatus(const ISC_STATUS* status)
{
    QStringList lines;
    std::vector<long> codes;
    for (const ISC_STATUS* s = status; *s != isc_arg_end;) {
        const ISC_STATUS kind = *s++;
        if (kind == isc_arg_gds)
            codes.push_back(long(*s));
        s += (kind == isc_arg_cstring) ? 2 : 1;
    }
    char buffer[1024];
    const ISC_STATUS* cursor = status;
    while (fb_interpret(buffer, sizeof buffer, &cursor) > 0)
        lines << DecodeWindows1252(QByteArray(buffer));
    throw ESqlDriverError(lines, std::move(codes), int(isc_sqlcode(status)));
}

void Check(const ISC_STATUS* status)
{
    if (status[0] == 1 && status[1] != 0)
        RaiseStatus(status);
}

double FromFbDate(ISC_DATE date) { return double(date - kDateOffset); }

double FromFbTimestamp(const ISC_TIMESTAMP& ts)
{
    const double days = FromFbDate(ts.timestamp_date);
    const double time = ts.timestamp_time / kTicksPerDay;
    return days < 0 ? days - time : days + time;
}

ISC_TIMESTAMP ToFbTimestamp(double value)
{
    const double days = std::trunc(value);
    auto ticks = static_cast<long long>(std::llround(std::fabs(value - days) * kTicksPerDay));
    auto whole = static_cast<long long>(days);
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
    case SQL_BLOB: return v.sqlsubtype == 1 ? ftMemo : ftBlob;
    case SQL_TEXT: return v.sqlsubtype == 1 ? ftBytes : ftFixedChar;
    case SQL_VARYING: return v.sqlsubtype == 1 ? ftVarBytes : ftString;
    default: return ftUnknown;
    }
}

// An XSQLDA with room for `count` variables, reallocated after describing.
struct TSqlda {
    std::vector<char> storage;
    std::vector<std::vector<char>> data;
    std::vector<short> nulls;

    XSQLDA* Get() { return reinterpret_cast<XSQLDA*>(storage.data()); }
    const XSQLDA* Get() const { return reinterpret_cast<const XSQLDA*>(storage.data()); }
    void Allocate(int count)
    {
        storage.assign(XSQLDA_LENGTH(count < 1 ? 1 : count), 0);
        Get()->version = SQLDA_VERSION1;
        Get()->sqln = short(count < 1 ? 1 : count);
    }
};

} // namespace

// Without an explicit transaction, selects read through one read-only read
// committed transaction that stays open (Firebird commits such transactions
// at their start, so it holds back nothing), and every other statement runs
// in a write transaction committed right after it. Committing a write
// transaction costs a disk flush; doing it for every look-up would cost a
// hundred times the look-up.
struct TFirebirdDriver::TPrivate {
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_tr_handle readTr = 0;
    bool explicitTransaction = false;
    bool waitOnLocks = true;
    int openCursors = 0;
    std::set<class TFbStatement*> statements;

    isc_tr_handle& Transaction()
    {
        if (!tr) {
            ISC_STATUS_ARRAY status;
            std::vector<char> tpb = { isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                char(waitOnLocks ? isc_tpb_wait : isc_tpb_nowait) };
            isc_start_transaction(status, &tr, 1, &db, short(tpb.size()), tpb.data());
            Check(status);
        }
        return tr;
    }
    isc_tr_handle& ReadTransaction()
    {
        if (!readTr) {
            ISC_STATUS_ARRAY status;
            std::vector<char> tpb = { isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                isc_tpb_nowait };
            isc_start_transaction(status, &readTr, 1, &db, short(tpb.size()), tpb.data());
            Check(status);
        }
        return readTr;
    }
    isc_tr_handle& TransactionFor(bool select) { return select && !explicitTransaction ? ReadTransaction() : Transaction(); }
    // Ends an implicit transaction once nothing reads through it.
    void AutoCommit()
    {
        if (explicitTransaction || !tr)
            return;
        ISC_STATUS_ARRAY status;
        if (openCursors > 0)
            isc_commit_retaining(status, &tr);
        else
            isc_commit_transaction(status, &tr);
        Check(status);
    }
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

    void Detach()
    {
        owner_ = nullptr;
        handle_ = 0;
        cursorOpen_ = false;
        cursorTr_ = nullptr;
    }

private:
    void CheckAttached() const;
    void BindParam(XSQLVAR& var, const TVariant& value, std::vector<char>& buffer, short& null);
    TVariant ReadColumn(const XSQLVAR& var);
    QByteArray ReadBlob(ISC_QUAD id);
    ISC_QUAD WriteBlob(const QByteArray& bytes);
    int QueryRowsAffected();

    TFirebirdDriver::TPrivate* owner_;
    isc_stmt_handle handle_ = 0;
    TSqlda in_;
    TSqlda out_;
    std::vector<TFieldDef> columns_;
    bool isSelect_ = false;
    bool cursorOpen_ = false;
    isc_tr_handle* cursorTr_ = nullptr;
    int rowsAffected_ = 0;
};

TFbStatement::TFbStatement(TFirebirdDriver::TPrivate& owner, const QString& sql)
    : owner_(&owner)
{
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, &owner.db, &handle_);
    Check(status);
    try {
        const QByteArray text = EncodeWindows1252(sql);
        out_.Allocate(1);
        isc_dsql_prepare(status, &owner.ReadTransaction(), &handle_, 0, text.constData(), SQL_DIALECT_V6, out_.Get());
        Check(status);
        if (out_.Get()->sqld > out_.Get()->sqln) {
            out_.Allocate(out_.Get()->sqld);
            isc_dsql_describe(status, &handle_, SQL_DIALECT_V6, out_.Get());
            Check(status);
        }
        in_.Allocate(1);
        isc_dsql_describe_bind(status, &handle_, SQL_DIALECT_V6, in_.Get());
        Check(status);
        if (in_.Get()->sqld > in_.Get()->sqln) {
            in_.Allocate(in_.Get()->sqld);
            isc_dsql_describe_bind(status, &handle_, SQL_DIALECT_V6, in_.Get());
            Check(status);
        }
        char item = isc_info_sql_stmt_type;
        char info[16];
        isc_dsql_sql_info(status, &handle_, 1, &item, sizeof info, info);
        Check(status);
        const int type = isc_vax_integer(info + 3, short(isc_vax_integer(info + 1, 2)));
        isSelect_ = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;

        XSQLDA* out = out_.Get();
        out_.data.resize(size_t(out->sqld));
        out_.nulls.assign(size_t(out->sqld), 0);
        for (int i = 0; i < out->sqld; ++i) {
            XSQLVAR& v = out->sqlvar[i];
            auto& buffer = out_.data[size_t(i)];
            buffer.assign(size_t(v.sqllen) + 2, 0);
            v.sqldata = buffer.data();
            v.sqlind = &out_.nulls[size_t(i)];
            TFieldDef def;
            def.Name = DecodeWindows1252(QByteArray(v.aliasname, v.aliasname_length));
            def.DataType = ColumnType(v);
            def.Size = IsTextFieldType(def.DataType) ? v.sqllen : 0;
            def.Required = (v.sqltype & 1) == 0;
            columns_.push_back(def);
        }
    } catch (...) {
        isc_dsql_free_statement(status, &handle_, DSQL_drop);
        throw;
    }
    owner.statements.insert(this);
}

TFbStatement::~TFbStatement()
{
    if (!owner_)
        return;
    ISC_STATUS_ARRAY status;
    if (cursorOpen_ && cursorTr_ == &owner_->tr)
        --owner_->openCursors;
    isc_dsql_free_statement(status, &handle_, DSQL_drop);
    owner_->statements.erase(this);
}

void TFbStatement::CheckAttached() const
{
    if (!owner_ || !owner_->db)
        throw ESqlDriverError({ QStringLiteral("Statement used after its connection was closed") });
}

QByteArray TFbStatement::ReadBlob(ISC_QUAD id)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    isc_open_blob2(status, &owner_->db, cursorTr_ ? cursorTr_ : &owner_->Transaction(), &blob, &id, 0, nullptr);
    Check(status);
    QByteArray bytes;
    char segment[32768];
    unsigned short length = 0;
    for (;;) {
        const ISC_STATUS rc = isc_get_segment(status, &blob, &length, sizeof segment, segment);
        if (rc != 0 && rc != isc_segment)
            break;
        bytes.append(segment, length);
    }
    if (status[1] != isc_segstr_eof)
        Check(status);
    isc_close_blob(status, &blob);
    Check(status);
    return bytes;
}

ISC_QUAD TFbStatement::WriteBlob(const QByteArray& bytes)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id {};
    isc_create_blob2(status, &owner_->db, &owner_->Transaction(), &blob, &id, 0, nullptr);
    Check(status);
    for (qsizetype at = 0; at < bytes.size(); at += 32768) {
        const auto length = static_cast<unsigned short>(std::min<qsizetype>(32768, bytes.size() - at));
        isc_put_segment(status, &blob, length, bytes.constData() + at);
        Check(status);
    }
    isc_close_blob(status, &blob);
    Check(status);
    return id;
}

// Numbers, dates and texts go in our own representation; the server
// converts them to the parameter's declared type.
void TFbStatement::BindParam(XSQLVAR& var, const TVariant& value, std::vector<char>& buffer, short& null)
{
    const int declared = var.sqltype & ~1;
    var.sqltype = short(declared | 1);
    var.sqlind = &null;
    null = value.IsEmpty() ? -1 : 0;
    if (null) {
        buffer.assign(size_t(var.sqllen) + 2, 0);
        var.sqldata = buffer.data();
        return;
    }
    auto store = [&](const void* data, size_t size, short type, short length) {
        buffer.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
        var.sqltype = short(type | 1);
        var.sqllen = length;
        var.sqldata = buffer.data();
    };
    const bool scaled = var.sqlscale < 0 && (declared == SQL_SHORT || declared == SQL_LONG || declared == SQL_INT64);
    switch (value.Kind()) {
    case TVarKind::Boolean:
        if (declared == SQL_BOOLEAN) {
            const FB_BOOLEAN b = value.ToBool() ? FB_TRUE : FB_FALSE;
            store(&b, sizeof b, SQL_BOOLEAN, sizeof b);
            return;
        }
        [[fallthrough]];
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
        const ISC_TIMESTAMP ts = ToFbTimestamp(value.ToDouble());
        var.sqlscale = 0;
        store(&ts, sizeof ts, SQL_TIMESTAMP, sizeof ts);
        return;
    }
    default:
        break;
    }
    const QByteArray bytes
        = value.Kind() == TVarKind::Bytes ? value.ToBytes() : EncodeWindows1252(value.ToString());
    if (declared == SQL_BLOB) {
        const ISC_QUAD id = WriteBlob(bytes);
        store(&id, sizeof id, SQL_BLOB, sizeof id);
        return;
    }
    store(bytes.constData(), size_t(bytes.size()), SQL_TEXT, short(bytes.size()));
    var.sqlscale = 0;
    var.sqlsubtype = value.Kind() == TVarKind::Bytes ? 1 : kWin1252;
    if (bytes.isEmpty()) {
        buffer.assign(1, 0);
        var.sqldata = buffer.data();
    }
}

int TFbStatement::QueryRowsAffected()
{
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_records;
    char info[64];
    isc_dsql_sql_info(status, &handle_, 1, &item, sizeof info, info);
    Check(status);
    int count = 0;
    if (info[0] != isc_info_sql_records)
        return 0;
    for (const char* p = info + 3; *p != isc_info_end;) {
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
    CloseCursor();
    XSQLDA* in = in_.Get();
    in_.data.resize(size_t(in->sqld));
    in_.nulls.assign(size_t(in->sqld), 0);
    for (int i = 0; i < in->sqld; ++i)
        BindParam(in->sqlvar[i], size_t(i) < params.size() ? params[size_t(i)] : TVariant::Null(),
            in_.data[size_t(i)], in_.nulls[size_t(i)]);
    ISC_STATUS_ARRAY status;
    isc_tr_handle& transaction = owner_->TransactionFor(isSelect_);
    isc_dsql_execute2(status, &transaction, &handle_, SQL_DIALECT_V6, in->sqld ? in : nullptr, nullptr);
    if (status[0] == 1 && status[1] != 0) {
        owner_->AutoCommit();
        RaiseStatus(status);
    }
    if (isSelect_) {
        cursorOpen_ = true;
        cursorTr_ = &transaction;
        if (cursorTr_ == &owner_->tr)
            ++owner_->openCursors;
        rowsAffected_ = 0;
        return;
    }
    rowsAffected_ = QueryRowsAffected();
    owner_->AutoCommit();
}

TVariant TFbStatement::ReadColumn(const XSQLVAR& v)
{
    if ((v.sqltype & 1) && *v.sqlind == -1)
        return TVariant::Null();
    const char* data = v.sqldata;
    auto get = [data](auto& x) { std::memcpy(&x, data, sizeof x); return x; };
    const int type = v.sqltype & ~1;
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
    case SQL_TYPE_TIME: { ISC_TIME t; return TDateNumber { get(t) / kTicksPerDay }; }
    case SQL_TIMESTAMP: { ISC_TIMESTAMP ts; return TDateNumber { FromFbTimestamp(get(ts)) }; }
    case SQL_TEXT: {
        const QByteArray bytes(data, v.sqllen);
        return v.sqlsubtype == 1 ? TVariant(bytes) : TVariant(DecodeWindows1252(bytes));
    }
    case SQL_VARYING: {
        short length;
        std::memcpy(&length, data, sizeof length);
        const QByteArray bytes(data + 2, length);
        return v.sqlsubtype == 1 ? TVariant(bytes) : TVariant(DecodeWindows1252(bytes));
    }
    case SQL_BLOB: {
        ISC_QUAD id;
        const QByteArray bytes = ReadBlob(get(id));
        return v.sqlsubtype == 1 ? TVariant(DecodeWindows1252(bytes)) : TVariant(bytes);
    }
    default:
        throw ESqlDriverError({ QStringLiteral("Unsupported column type %1").arg(type) });
    }
}

bool TFbStatement::Fetch(std::vector<TVariant>& row)
{
    CheckAttached();
    if (!cursorOpen_)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &handle_, SQL_DIALECT_V6, out_.Get());
    if (rc == 100) {
        CloseCursor();
        return false;
    }
    Check(status);
    row.clear();
    for (int i = 0; i < out_.Get()->sqld; ++i)
        row.push_back(ReadColumn(out_.Get()->sqlvar[i]));
    return true;
}

void TFbStatement::CloseCursor()
{
    if (!cursorOpen_)
        return;
    cursorOpen_ = false;
    const bool inWriteTransaction = cursorTr_ == &owner_->tr;
    cursorTr_ = nullptr;
    ISC_STATUS_ARRAY status;
    isc_dsql_free_statement(status, &handle_, DSQL_close);
    if (inWriteTransaction) {
        --owner_->openCursors;
        owner_->AutoCommit();
    }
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
    if (d_->db)
        return;
    std::vector<char> dpb = { isc_dpb_version1 };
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
    add(isc_dpb_lc_ctype, params.CharSet.isEmpty() ? QStringLiteral("WIN1252") : params.CharSet);
    const QByteArray path = EncodeWindows1252(params.Database);
    ISC_STATUS_ARRAY status;
    isc_attach_database(status, short(path.size()), path.constData(), &d_->db, short(dpb.size()), dpb.data());
    Check(status);
    d_->waitOnLocks = params.WaitOnLocks;
}

void TFirebirdDriver::Disconnect()
{
    if (!d_->db)
        return;
    ISC_STATUS_ARRAY status;
    for (TFbStatement* statement : d_->statements)
        statement->Detach();
    d_->statements.clear();
    d_->openCursors = 0;
    if (d_->tr)
        isc_rollback_transaction(status, &d_->tr);
    if (d_->readTr)
        isc_commit_transaction(status, &d_->readTr);
    d_->tr = 0;
    d_->readTr = 0;
    d_->explicitTransaction = false;
    isc_detach_database(status, &d_->db);
    d_->db = 0;
}

bool TFirebirdDriver::Connected() const { return d_->db != 0; }

std::unique_ptr<TSqlStatement> TFirebirdDriver::Prepare(const QString& sql)
{
    if (!d_->db)
        throw ESqlDriverError({ QStringLiteral("Not connected") });
    return std::make_unique<TFbStatement>(*d_, sql);
}

void TFirebirdDriver::StartTransaction()
{
    if (d_->explicitTransaction)
        throw ESqlDriverError({ QStringLiteral("A transaction is already active") });
    d_->Transaction();
    d_->explicitTransaction = true;
}

void TFirebirdDriver::Commit()
{
    ISC_STATUS_ARRAY status;
    d_->explicitTransaction = false;
    if (d_->openCursors > 0)
        isc_commit_retaining(status, &d_->tr);
    else
        isc_commit_transaction(status, &d_->tr);
    Check(status);
}

void TFirebirdDriver::Rollback()
{
    ISC_STATUS_ARRAY status;
    d_->explicitTransaction = false;
    if (d_->openCursors > 0)
        isc_rollback_retaining(status, &d_->tr);
    else
        isc_rollback_transaction(status, &d_->tr);
    Check(status);
}

bool TFirebirdDriver::InTransaction() const { return d_->explicitTransaction; }

void FbCreateDatabase(const QString& database, const QString& user, const QString& password)
{
    auto quoted = [](QString s) { return QLatin1Char('\'') + s.replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\''); };
    QString sql = QStringLiteral("CREATE DATABASE ") + quoted(database);
    if (!user.isEmpty())
        sql += QStringLiteral(" USER ") + quoted(user) + QStringLiteral(" PASSWORD ") + quoted(password);
    sql += QStringLiteral(" DEFAULT CHARACTER SET WIN1252");
    const QByteArray text = EncodeWindows1252(sql);
    ISC_STATUS_ARRAY status;
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    isc_dsql_execute_immediate(status, &db, &tr, 0, text.constData(), SQL_DIALECT_V6, nullptr);
    Check(status);
    isc_detach_database(status, &db);
    Check(status);
}

QString FbServerVersion(const QString& server, const QString& user, const QString& password)
{
    std::vector<char> spb = { isc_spb_version, isc_spb_current_version };
    auto add = [&spb](char item, const QString& value) {
        const QByteArray bytes = EncodeWindows1252(value);
        spb.push_back(item);
        spb.push_back(char(bytes.size()));
        spb.insert(spb.end(), bytes.begin(), bytes.end());
    };
    add(isc_spb_user_name, user);
    add(isc_spb_password, password);
    const QByteArray name = EncodeWindows1252(server.isEmpty() ? QStringLiteral("service_mgr") : server + QStringLiteral(":service_mgr"));
    ISC_STATUS_ARRAY status;
    isc_svc_handle service = 0;
    isc_service_attach(status, static_cast<unsigned short>(name.size()), name.constData(), &service,
        static_cast<unsigned short>(spb.size()), spb.data());
    Check(status);
    const char items[] = { isc_info_svc_implementation, isc_info_svc_server_version };
    char result[1024];
    isc_service_query(status, &service, nullptr, 0, nullptr, sizeof items, items, sizeof result, result);
    ISC_STATUS_ARRAY ignored;
    isc_service_detach(ignored, &service);
    Check(status);
    QString implementation;
    QString version;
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
