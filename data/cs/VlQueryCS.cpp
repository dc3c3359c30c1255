/*
 * A read-only client dataset that serves its own rows from one prepared statement of a connection,
 * plus the routines that borrow such queries, bind values to them and read results. SetSQL turns
 * ":name" parameters into positional text and can keep earlier prepared statements; Prepare checks
 * the statement against the connection's generation before reusing it. Opening runs through the
 * private provider methods OpenRows, FetchRows and CloseRows. ExecSQL retries deadlocks, and
 * FirstValue can read one value without opening the dataset. The TVlValue routines convert between
 * fields, parameters and variants, and name parameters par0, par1 and so on.
 */
#include "data/cs/VlQueryCS.h"

#include "data/sql/SqlDriver.h"
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlDBError.h"
#include "framework/core/Exceptions.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <span>

namespace {

// ExecSQL keeps retrying a deadlock while less than this many milliseconds have passed since its
// first attempt. With the pause below, that is at most about 200 tries.
constexpr qint64 kDeadlockRetryMs = 10000;
constexpr unsigned long kDeadlockPauseMs = 50;

// Strips only spaces, CR and LF from the end, and keeps tabs. With it, SetSQL treats "select
// 1\r\n" and "select 1" as the same text.
QString TrimmedRight(QString text)
{
    while (!text.isEmpty() && (text.back() == QLatin1Char(' ') || text.back() == QLatin1Char('\r') || text.back() == QLatin1Char('\n')))
        text.chop(1);
    return text;
}

} // namespace

// The first prefix that matches wins, ignoring case, once the text is trimmed. For example, "
// UPDATE t set x=1" gives voUpdate, while "with c as (...) select" gives voOther.
TVlOperation VlStatementKind(const QString& sql)
{
    const QString text = sql.trimmed();
    static const std::pair<const char*, TVlOperation> prefixes[] = { { "insert", voInsert }, { "delete", voDelete },
        { "update", voUpdate }, { "select", voSelect }, { "execute", voExecute }, { "create", voDefine },
        { "recreate", voDefine }, { "alter", voDefine }, { "drop", voDefine } };
    for (const auto& [prefix, operation] : prefixes)
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return operation;
    return voOther;
}

// The query is its own provider, so opening calls back into OpenRows, FetchRows and CloseRows. The
// connection is whatever VlDefaultConnection holds at construction.
TVlQueryCS::TVlQueryCS()
    : connection_(VlDefaultConnection)
{
    SetProvider(this);
    SetReadOnly(true);
}

TVlQueryCS::~TVlQueryCS()
{
    // Listeners are told before the query is closed. Each step catches its own exception so that
    // the destructor never throws.
    try {
        destroyListeners_.Fire(*this);
    } catch (const std::exception& e) {
        qWarning() << "TVlQueryCS:" << e.what();
    }
    try {
        Close();
    } catch (const std::exception& e) {
        qWarning() << "TVlQueryCS:" << e.what();
    }
    // Even when closing failed, the base must not call back into this
    // provider once it is gone.
    DetachProvider();
    if (cacheStamp_ != 0) {
        // Destroyed behind its cache's back: reported, and the cache forgets
        // it so it never hands out a dead query.
        qWarning() << "Query mal liberado:" << sql_;
        if (connection_)
            connection_->QueryCache().Forget(this);
    }
}

// The statements belong to the old connection's driver, so they are closed and unprepared, which
// also drops the kept ones. Passing the same pointer does nothing.
void TVlQueryCS::SetConnection(TVlConnectionCS* connection)
{
    if (connection == connection_)
        return;
    Close();
    Unprepare();
    connection_ = connection;
}

void TVlQueryCS::SetSQL(const QString& sql)
{
    if (TrimmedRight(sql) == TrimmedRight(sql_))
        return;
    // Close first. Then keepPrevious must be read before the next line moves statement_ out,
    // because Prepared() looks at statement_.
    Close();
    const bool keepPrevious = keepCount_ > 0 && Prepared();
    // If the previous statement is not kept, it is destroyed when `previous` goes out of scope. If
    // no kept entry matches the new text, statement_ stays empty, since a moved-from unique_ptr is
    // null, and the next Prepare builds a new one.
    TKept previous { positionalSql_, std::move(statement_), generation_ };
    columnsMakeFields_ = nullptr;
    sql_ = sql;
    if (paramCheck_) {
        // positions_ gets one parameter index per value sent, in the order the statement expects
        // them. ParamValues reads it.
        positionalSql_ = params_.ParseSQL(sql_, &positions_);
    } else {
        // Without parameter checking, the text goes to the server unchanged and no values are
        // sent.
        positionalSql_ = sql_;
        positions_.clear();
    }
    // A stale one (the connection was reopened) is prepared again.
    for (auto kept = kept_.begin(); kept != kept_.end(); ++kept) {
        if (kept->sql == positionalSql_) {
            statement_ = std::move(kept->statement);
            generation_ = kept->generation;
            kept_.erase(kept);
            break;
        }
    }
    if (keepPrevious) {
        kept_.push_front(std::move(previous));
        // The newest entry sits at the front, so trimming drops the oldest. For example, with
        // keepCount_ = 2, the texts A, B, C leave C current and B, A kept. Going back to A reuses
        // A's statement.
        kept_.resize(std::min(kept_.size(), size_t(keepCount_)));
    }
}

void TVlQueryCS::SetKeptStatements(int count)
{
    // Negative counts become 0. Lowering the count frees the oldest kept statements at once.
    keepCount_ = std::max(0, count);
    kept_.resize(std::min(kept_.size(), size_t(keepCount_)));
}

void TVlQueryCS::SetParamCheck(bool v)
{
    if (v == paramCheck_)
        return;
    paramCheck_ = v;
    const QString sql = sql_;
    // sql_ is emptied so that SetSQL does not see the text as unchanged, and parses it again under
    // the new setting.
    sql_.clear();
    SetSQL(sql);
}

bool TVlQueryCS::Prepared() const
{
    // generation_ is the connection's Generation() at the time of preparing. Any other value now
    // makes the statement stale, and Prepare replaces it.
    return statement_ && connection_ && connection_->Connected() && generation_ == connection_->Generation();
}

void TVlQueryCS::Prepare()
{
    if (Prepared())
        return;
    Close();
    // The statement is dropped before preparing. If Prepare throws, statement_ stays empty and
    // generation_ keeps its old value.
    statement_.reset();
    columnsMakeFields_ = nullptr;
    if (!connection_)
        RaiseVlException(QStringLiteral("QueryCreate: falta por configurar la conexión"));
    // A closed connection is opened here, so a first Prepare can connect.
    if (!connection_->Connected())
        connection_->Open();
    try {
        statement_ = connection_->Driver()->Prepare(positionalSql_);
        generation_ = connection_->Generation();
    } catch (const ESqlDriverError& e) {
        RaiseError(VlStatementKind(sql_), e.Message());
    }
}

void TVlQueryCS::Unprepare()
{
    Close();
    statement_.reset();
    columnsMakeFields_ = nullptr;
    // Kept statements go too, unlike a plain change of text.
    kept_.clear();
}

const std::vector<TVariant>& TVlQueryCS::ParamValues()
{
    // The buffer is refilled on every call, so the returned reference holds only until the next
    // call. Parameters that are not bound are sent as null.
    paramValues_.clear();
    for (const int p : positions_) {
        const TParam& param = params_.Items(p);
        paramValues_.push_back(param.Bound() ? param.Value() : TVariant::Null());
    }
    return paramValues_;
}

EVlDBQueryError VlQueryError(const TVlQueryCS& query, TVlOperation operation, const QString& message)
{
    TVlErrorSource source;
    // Gives "TVlQueryCS" for an unnamed query and "TVlQueryCS: <name>" otherwise.
    source.ComponentPath = QStringLiteral("TVlQueryCS") + (query.Name().isEmpty() ? QString() : QStringLiteral(": ") + query.Name());
    source.CommandText = query.SQLText();
    source.Details = std::make_shared<TVlDataModuleDBError>();
    source.Details->SetParams(query.Params());
    // The record's values are shown as being inserted only for voInsert.
    source.Details->SetRecord(query, operation == voInsert);
    return EVlDBQueryError(message, operation, query.Connection(), std::move(source));
}

void VlRaiseQueryError(const TVlQueryCS& query, TVlOperation operation, const QString& message)
{
    // Without VlRaiseOwnErrors, no translation or details are built: the server's text is raised
    // as a plain EDatabaseError.
    if (!VlRaiseOwnErrors)
        throw EDatabaseError(message);
    VlRaiseError(VlQueryError(query, operation, message));
}

void TVlQueryCS::RaiseError(TVlOperation operation, const QString& message)
{
    // The connection is told about every error raised here, before the query error is built.
    if (connection_)
        connection_->NoticeLostConnection();
    VlRaiseQueryError(*this, operation, message);
}

// The argument is ignored. Only the two deadlock kinds are retried, with a 50 ms pause each time.
// Any other driver error is raised at once, with the operation read from the statement text. For
// example, a deadlock at 9990 ms pauses and tries again, while one at 10000 ms is raised.
int TVlQueryCS::ExecSQL(bool)
{
    Close();
    Prepare();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        try {
            statement_->Execute(ParamValues());
            const int rows = statement_->RowsAffected();
            // The rows affected are read before the cursor is closed.
            statement_->CloseCursor();
            return rows;
        } catch (const ESqlDriverError& e) {
            const TVlErrorKind kind = VlErrorKind(e.Message());
            if ((kind == ekDeadlock || kind == ekDeadlockInTrigger) && clock.elapsed() < kDeadlockRetryMs) {
                QThread::msleep(kDeadlockPauseMs);
                continue;
            }
            RaiseError(VlStatementKind(sql_), e.Message());
        }
    }
}

void TVlQueryCS::SetActive(bool v)
{
    // Only opening a closed query translates driver errors into a voSelect query error. Closing,
    // or setting an open query active again, goes straight to the base class.
    if (!v || Active()) {
        TClientDataSet::SetActive(v);
        return;
    }
    try {
        TClientDataSet::SetActive(true);
    } catch (const ESqlDriverError& e) {
        RaiseError(voSelect, e.Message());
    }
}

bool TVlQueryCS::OpeningUnseen() const
{
    // True only when nothing could watch the opening or depend on it. The provider is compared
    // through its base pointer so that another provider, set from outside, counts as visible.
    return FieldCount() == 0 && Provider() == static_cast<const TDataProvider*>(this) && !BeforeOpen() && !AfterOpen()
        && !BeforeScroll() && !AfterScroll() && !BeforeClose() && !AfterClose() && !Filtered()
        && IndexFieldNames().isEmpty() && !MasterSource() && !HasDataSources();
}

// Default fields need some columns, no two of one name (as field names
// compare).
bool TVlQueryCS::ColumnsMakeFields()
{
    // Only a positive answer is remembered, keyed on the statement pointer. A statement that
    // failed is scanned again on each call. For example, columns ID and id fail, because names
    // compare ignoring case.
    if (columnsMakeFields_ == statement_.get())
        return true;
    const std::vector<TFieldDef>& columns = statement_->Columns();
    if (columns.empty())
        return false;
    for (size_t i = 0; i < columns.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (columns[i].Name.compare(columns[j].Name, Qt::CaseInsensitive) == 0)
                return false;
    columnsMakeFields_ = statement_.get();
    return true;
}

std::optional<TVariant> TVlQueryCS::FirstValue()
{
    // Close and Prepare come first, so both paths start from a fresh run of the statement.
    Close();
    Prepare();
    if (!OpeningUnseen() || !statement_->IsSelect() || !ColumnsMakeFields()) {
        // Fallback: the dataset is opened and stays open. Fields(0) of its first row is the
        // result.
        Open();
        if (IsEmpty())
            return std::nullopt;
        return Fields(0).Value();
    }
    bool found = false;
    try {
        statement_->Execute(ParamValues());
        // Fast path: only one row is fetched into firstRow_. CloseRows runs when the fetch
        // succeeds, whether or not it found a row. A driver error raises before that.
        found = statement_->Fetch(firstRow_);
    } catch (const ESqlDriverError& e) {
        RaiseError(voSelect, e.Message());
    }
    CloseRows();
    if (!found)
        return std::nullopt;
    const TFieldDef& column = statement_->Columns().front();
    // Normalized as a field of this column would hold the value, so both paths give the same
    // value. firstRow_ is then emptied so the row's data is not held.
    TVariant value = TField::Normalized(column.Name, column.DataType, column.Size, firstRow_.front());
    firstRow_.clear();
    return value;
}

std::vector<TFieldDef> TVlQueryCS::OpenRows()
{
    // Driver errors are not caught here. SetActive turns them into query errors.
    Prepare();
    statement_->Execute(ParamValues());
    return statement_->Columns();
}

bool TVlQueryCS::FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows)
{
    std::vector<TVariant> row;
    // A negative maxRows fetches everything. Returning true means maxRows rows were taken and more
    // may remain; false means the rows ran out. With maxRows = 0 it returns true without fetching.
    // The row buffer is reused and copied into rows.
    for (int n = 0; maxRows < 0 || n < maxRows; ++n) {
        if (!statement_->Fetch(row))
            return false;
        rows.push_back(row);
    }
    return true;
}

void TVlQueryCS::CloseRows()
{
    if (!statement_)
        return;
    try {
        statement_->CloseCursor();
    } catch (const ESqlDriverError& e) {
        RaiseError(VlStatementKind(sql_), e.Message());
    }
}

void TVlQueryCS::ApplyUpdate(TDeltaRecord&)
{
    // The query is read-only, so every change sent back to it raises.
    DatabaseError(QStringLiteral("%1: la consulta es de sólo lectura").arg(Name()));
}

TVlQueryCS* QueryCreate(const QStringList& sql, TVlConnectionCS* connection, bool paramCheck)
{
    // A null connection falls back to VlDefaultConnection. The connection's cache hands out the
    // query.
    if (!connection)
        connection = VlDefaultConnection;
    if (!connection)
        RaiseVlException(QStringLiteral("QueryCreate: falta por configurar la conexión"));
    return connection->QueryCache().Acquire(sql, paramCheck, connection);
}

void VlQueryRelease(TVlQueryCS*& query)
{
    if (!query)
        return;
    // The caller's pointer is emptied first, so it is null even if closing throws.
    TVlQueryCS* q = query;
    query = nullptr;
    // A query outside any cache is freed outright, without closing it first.
    if (q->CacheStamp() == 0) {
        delete q;
        return;
    }
    // Still lent while closing: a failure that empties the cache leaves it
    // to us to free.
    try {
        q->Close();
    } catch (...) {
        // The query is marked idle before checking the stamp, because the failure may have taken
        // it out of the cache. In that case it is freed here.
        q->SetInUse(false);
        if (q->CacheStamp() == 0)
            delete q;
        throw;
    }
    q->SetInUse(false);
}

TFieldType VlParamTypeFromName(const TParam& param, bool timestamps, bool booleansAsText)
{
    const QString& name = param.Name();
    // The name must be longer than 3 characters, start with '_', and have its next '_' at index 2
    // or 3, so the code is 1 or 2 characters. For example, "_E_id" gives ftInteger and "_fh_desde"
    // gives ftTimeStamp when timestamps is set. "_ABC_x" and "_E_" give ftUnknown. "_Q_x" raises.
    if (name.size() <= 3 || name[0] != QLatin1Char('_'))
        return ftUnknown;
    const qsizetype next = name.indexOf(QLatin1Char('_'), 1);
    if (next < 1 || next > 3)
        return ftUnknown;
    const QString code = name.mid(1, next - 1).toUpper();
    if (code == QLatin1String("E"))
        return ftInteger;
    if (code == QLatin1String("N"))
        return ftFloat;
    if (code == QLatin1String("T"))
        return ftString;
    if (code == QLatin1String("L"))
        return booleansAsText ? ftString : ftBoolean;
    if (code == QLatin1String("F"))
        return ftDate;
    if (code == QLatin1String("H"))
        return ftTime;
    if (code == QLatin1String("FH"))
        return timestamps ? ftTimeStamp : ftDateTime;
    if (code == QLatin1String("M"))
        return ftMemo;
    DatabaseError(QStringLiteral("Tipo '%1' inválido para el parámetro '%2'").arg(code, name));
}

void VlBindValue(TParam& param, const TVariant& value, bool booleansAsText, bool timestamps)
{
    const TFieldType type = VlParamTypeFromName(param, timestamps, booleansAsText);
    const bool isBoolean = value.Kind() == TVarKind::Boolean;
    // With booleansAsText, a boolean is sent as "T" or "F". Under an "_L_" name, that matches the
    // ftString type chosen above.
    const TVariant sent = isBoolean && booleansAsText
        ? TVariant(value.ToBool() ? QStringLiteral("T") : QStringLiteral("F"))
        : value;
    if (type != ftUnknown) {
        // A parameter typed by its name needs a value: an unassigned one raises. Its type is then
        // set from the name, not from the value.
        if (value.IsUnassigned())
            DatabaseError(QStringLiteral("Valor inválido para el parámetro '%1'").arg(param.Name()));
        param.Clear();
        param.SetDataType(type);
        param.SetValue(sent);
        return;
    }
    if (value.IsUnassigned())
        return;
    switch (sent.Kind()) {
    case TVarKind::Boolean: param.SetAsBoolean(sent.ToBool()); break;
    case TVarKind::Integer: param.SetAsInteger(sent.ToInt()); break;
    case TVarKind::Float: param.SetAsFloat(sent.ToDouble()); break;
    case TVarKind::String: param.SetAsString(sent.ToString()); break;
    case TVarKind::DateTime:
        param.SetDataType(timestamps ? ftTimeStamp : ftDateTime);
        param.SetValue(sent);
        break;
    case TVarKind::Bytes:
        param.SetDataType(ftBlob);
        param.SetValue(sent);
        break;
    // Any other kind of value, a null one included, makes the parameter null.
    default:
        param.SetValue(TVariant::Null());
        break;
    }
}

namespace {

void BindValues(TVlQueryCS& query, std::span<const TVariant> values)
{
    query.Close();
    // Fewer values than parameters is allowed; the rest keep their values. More raises: 3 values
    // for 2 parameters reports "(3 en lugar de 2)".
    if (query.Params().Count() < int(values.size()))
        VlRaiseQueryError(query, VlStatementKind(query.SQLText()),
            QStringLiteral("Número incorrecto de parámetros en query (%1 en lugar de %2)")
                .arg(values.size())
                .arg(query.Params().Count()));
    query.Prepare();
    for (size_t i = 0; i < values.size(); ++i)
        VlBindValue(query.Params().Items(int(i)), values[i], true, true);
}

} // namespace

void VlBindValues(TVlQueryCS& query, const std::vector<TVariant>& values)
{
    BindValues(query, values);
}

TVlQueryCS* VlQueryOpen(const QStringList& sql, const std::vector<TVariant>& values, TVlConnectionCS* connection)
{
    TVlQueryCS* query = QueryCreate(sql, connection, true);
    // On any failure the query is given back before the error goes on. On success the caller must
    // release it.
    try {
        VlBindValues(*query, values);
        query->Open();
    } catch (...) {
        VlQueryRelease(query);
        throw;
    }
    return query;
}

namespace {

QString QueryValue(const QStringList& sql, std::span<const TVariant> values, TVlConnectionCS* connection,
    const QString& nullDefault, const QString& noRowDefault)
{
    TVlQueryCS* query = QueryCreate(sql, connection, true);
    QString result;
    try {
        BindValues(*query, values);
        const std::optional<TVariant> value = query->FirstValue();
        // No row gives noRowDefault, an empty value gives nullDefault, and anything else gives its
        // text. The query is released on every path.
        if (!value)
            result = noRowDefault;
        else if (value->IsEmpty())
            result = nullDefault;
        else
            result = value->ToString();
    } catch (...) {
        VlQueryRelease(query);
        throw;
    }
    VlQueryRelease(query);
    return result;
}

} // namespace

QString VlQueryValue(const QStringList& sql, const std::vector<TVariant>& values, TVlConnectionCS* connection,
    const QString& nullDefault, const QString& noRowDefault)
{
    return QueryValue(sql, values, connection, nullDefault, noRowDefault);
}

QString VlQueryValue(const QStringList& sql, std::initializer_list<TVariant> values, TVlConnectionCS* connection,
    const QString& nullDefault, const QString& noRowDefault)
{
    // The span views the initializer list's own array, which lives for the whole call.
    return QueryValue(sql, std::span<const TVariant>(values.begin(), values.size()), connection, nullDefault, noRowDefault);
}

namespace {

bool IsWordChar(QChar c)
{
    // Only ASCII letters and digits count, with '_', '$' and '.'. So "t.id" is one word, and a
    // non-ASCII letter splits words.
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_') || c == QLatin1Char('$')
        || c == QLatin1Char('.');
}

} // namespace

// Scans words and the one-character words ( ) ' "; FROM, GROUP and ORDER
// count only outside parentheses and quotes.
QString VlCountSQL(const QString& selectSql, const QString& countExpression)
{
    // For example, a countExpression of "distinct id" gives "select count(distinct id) from ".
    QString result = countExpression.trimmed().isEmpty()
        ? QStringLiteral("select count(*) from ")
        : QStringLiteral("select count(%1) from ").arg(countExpression);
    // Quotes toggle only at top level. Inside parentheses, only ( and ) change anything, and they
    // change the depth.
    enum { sTop, sParen, sSingle, sDouble } state = sTop;
    int depth = 0;
    qsizetype copyFrom = -1;
    qsizetype end = selectSql.size();
    for (qsizetype i = 0; i < selectSql.size();) {
        const QChar c = selectSql[i];
        if (!IsWordChar(c)) {
            if (c == QLatin1Char('(') && (state == sTop || state == sParen)) {
                state = sParen;
                ++depth;
            } else if (c == QLatin1Char(')') && state == sParen) {
                if (--depth == 0)
                    state = sTop;
            } else if (c == QLatin1Char('\'') && (state == sTop || state == sSingle)) {
                state = state == sTop ? sSingle : sTop;
            } else if (c == QLatin1Char('"') && (state == sTop || state == sDouble)) {
                state = state == sTop ? sDouble : sTop;
            }
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < selectSql.size() && IsWordChar(selectSql[j]))
            ++j;
        const QStringView word = QStringView(selectSql).mid(i, j - i);
        if (state == sTop) {
            // The first top-level FROM is taken, and copying starts after it. For example, in
            // "select a, (select max(b) from t2) from t1 where x = 1 order by a", the inner from
            // is at depth 1, so the result is "select count(*) from t1 where x = 1".
            if (copyFrom < 0 && word.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0) {
                copyFrom = j;
            } else if (copyFrom >= 0
                && (word.compare(QLatin1String("GROUP"), Qt::CaseInsensitive) == 0
                    || word.compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0)) {
                // GROUP or ORDER after the FROM ends the copied text, because they do not change
                // the count.
                end = i;
                break;
            }
        }
        i = j;
    }
    // Text without a top-level FROM gives just "select count(*) from" or the count expression's
    // equivalent, trimmed.
    if (copyFrom < 0)
        return result.trimmed();
    return result + selectSql.mid(copyFrom, end - copyFrom).trimmed();
}

int VlRecordCountCS(TVlQueryCS& dataSet, const QString& countExpression)
{
    TVlQueryCS* query = QueryCreate({ VlCountSQL(dataSet.SQLText(), countExpression) }, dataSet.Connection(), true);
    try {
        // Parameters are copied by position, type and value, up to the smaller of the two counts.
        // A parameter that is not bound goes as null.
        for (int i = 0; i < dataSet.Params().Count() && i < query->Params().Count(); ++i) {
            const TParam& from = dataSet.Params().Items(i);
            TParam& to = query->Params().Items(i);
            to.SetDataType(from.DataType());
            to.SetValue(from.Bound() ? from.Value() : TVariant::Null());
        }
        query->Open();
        // The count is read from the first field of the single row. The query is given back on
        // both paths.
        const int count = int(query->Fields(0).Value().ToInt());
        VlQueryRelease(query);
        return count;
    } catch (...) {
        VlQueryRelease(query);
        throw;
    }
}

TVlValue VlFieldValue(const TField& field)
{
    TVlValue value;
    switch (field.DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
        value.Kind = vkInteger;
        // The integer is read only when the field is not null. The check at the end then nulls the
        // value while keeping its kind.
        if (!field.IsNull())
            value.AsInteger = std::int32_t(field.Value().ToInt());
        break;
    case ftLargeint:
        // As a number: 64 bits do not fit the 32-bit integer payload.
        value.Kind = vkFloat;
        value.AsFloat = field.AsFloat();
        break;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        value.Kind = vkFloat;
        value.AsFloat = field.AsFloat();
        break;
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftFmtMemo:
        value.Kind = vkString;
        value.AsString = field.AsString();
        break;
    case ftBoolean:
        value.Kind = vkBoolean;
        value.AsBoolean = field.AsBoolean();
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        value.Kind = vkDateTime;
        // A date-time is carried as a date number in AsFloat, which VlAssignField and VlGetVariant
        // read back.
        value.AsFloat = field.AsDateTime();
        break;
    default:
        // Any other field type raises an internal error naming the field and its type.
        RaiseInternalError(QStringLiteral("campo %1 no soportado (%2)").arg(field.FieldName(), FieldTypeName(field.DataType())));
    }
    if (field.IsNull())
        VlSetNull(value);
    return value;
}

void VlSetNull(TVlValue& value)
{
    // All payloads return to their defaults. Only Kind survives, next to IsNull.
    const TVlValueKind kind = value.Kind;
    value = TVlValue {};
    value.Kind = kind;
    value.IsNull = true;
}

TVlValueArray VlRecordValues(const TDataSet& dataSet)
{
    TVlValueArray values;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        values.push_back(VlFieldValue(dataSet.Fields(i)));
    return values;
}

void VlAssignField(TField& field, const TVlValue& value)
{
    // Null clears the field whatever the kind. For vkObject, the field source wins over the
    // parameter, and with neither, the field is left as it is.
    if (value.IsNull) {
        field.Clear();
        return;
    }
    switch (value.Kind) {
    case vkInteger: field.SetAsInteger(value.AsInteger); break;
    case vkFloat: field.SetAsFloat(value.AsFloat); break;
    case vkString: field.SetAsString(value.AsString); break;
    case vkBoolean: field.SetAsBoolean(value.AsBoolean); break;
    case vkDateTime: field.SetAsDateTime(value.AsFloat); break;
    case vkObject:
        if (value.AsField)
            field.SetValue(value.AsField->Value());
        else if (value.AsParam)
            field.SetValue(value.AsParam->Value());
        break;
    }
}

void VlAssignParam(TParam& param, const TVlValue& value)
{
    switch (value.Kind) {
    case vkInteger: param.SetAsInteger(value.AsInteger); break;
    case vkFloat: param.SetAsFloat(value.AsFloat); break;
    case vkString: param.SetAsString(value.AsString); break;
    case vkBoolean: param.SetAsBoolean(value.AsBoolean); break;
    case vkDateTime:
        param.SetDataType(ftTimeStamp);
        // A date-time always goes as ftTimeStamp, holding the date number from AsFloat.
        param.SetValue(TDateNumber { value.AsFloat });
        break;
    case vkObject:
        if (value.AsField)
            param.AssignField(*value.AsField);
        else if (value.AsParam)
            param.SetValue(value.AsParam->Value());
        else
            RaiseInternalError(QStringLiteral("VlAssignParam"));
        break;
    }
    // The null is applied last, after the assignment for the kind.
    if (value.IsNull)
        param.Clear();
}

namespace {

void AssignNumbered(TParams& params, const TVlValueArray& values, size_t count, bool skipNulls, int& number)
{
    // Names run par0, par1 and so on. number advances even for nulls that are skipped, so each
    // value keeps its slot. Since number is passed by reference, VlAssignParamsMulti keeps
    // numbering across lists.
    for (size_t i = 0; i < count && i < values.size(); ++i, ++number)
        if (!(skipNulls && values[i].IsNull))
            VlAssignParam(params.ParamByName(QStringLiteral("par%1").arg(number)), values[i]);
}

} // namespace

void VlAssignParams(TParams& params, const TVlValueArray& values, int count, bool skipNulls)
{
    int number = 0;
    // A count of 0 means every value. A count larger than the list stops at its end.
    AssignNumbered(params, values, count == 0 ? values.size() : size_t(count), skipNulls, number);
}

void VlAssignParamsMulti(TParams& params, const TVlValueArrayArray& lists, bool skipNulls, int highIndex)
{
    int number = 0;
    // A negative highIndex takes every list, and a larger one is clipped to the last. For example,
    // lists {a, b} and {c} give par0 = a, par1 = b and par2 = c. With highIndex 0, only a and b
    // are bound.
    const int last = highIndex < 0 ? int(lists.size()) - 1 : std::min(highIndex, int(lists.size()) - 1);
    for (int i = 0; i <= last; ++i)
        AssignNumbered(params, lists[size_t(i)], lists[size_t(i)].size(), skipNulls, number);
}

TFieldType VlGetFieldType(TVlValueKind kind, bool timestamps)
{
    switch (kind) {
    case vkInteger: return ftInteger;
    case vkFloat: return ftFloat;
    case vkString: return ftString;
    case vkDateTime: return timestamps ? ftTimeStamp : ftDateTime;
    case vkBoolean: return ftBoolean;
    // vkObject has no type of its own, so it falls through to the internal error.
    case vkObject: break;
    }
    RaiseInternalError(QStringLiteral("VlGetFieldType"));
}

TVariant VlGetVariant(const TVlValue& value)
{
    if (value.IsNull)
        return TVariant::Null();
    switch (value.Kind) {
    case vkInteger: return value.AsInteger;
    case vkFloat: return value.AsFloat;
    case vkString: return value.AsString;
    case vkBoolean: return value.AsBoolean;
    case vkDateTime:
        // A date number within 1e-6 of zero is read as no date. For example, AsFloat = 0 gives a
        // null variant rather than a date.
        if (std::abs(value.AsFloat) < 1e-6)
            return TVariant::Null();
        return TDateNumber { value.AsFloat };
    case vkObject: break;
    }
    RaiseInternalError(QStringLiteral("VlGetVariant"));
}

std::vector<TVariant> VlValuesVariant(const TVlValueArray& values)
{
    // A null value becomes a null variant. A vkObject value raises through VlGetVariant.
    std::vector<TVariant> result;
    for (const TVlValue& v : values)
        result.push_back(VlGetVariant(v));
    return result;
}

TVlValueArray VlConcatValues(const TVlValueArray& first, const TVlValueArray& second)
{
    TVlValueArray result = first;
    result.insert(result.end(), second.begin(), second.end());
    return result;
}
