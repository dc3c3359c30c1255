// The layer's query: a read-only client dataset over one prepared statement
// of a connection, with ":name" parameters, and the routines that borrow
// queries from the connection's cache, bind value lists and give them back.
//
// Life of a borrowed query: QueryCreate (prepared, closed, in use) -> the
// caller binds and opens or executes -> VlQueryRelease exactly once (closed;
// a cached query stays in its cache, idle; any other is freed).
#pragma once

#include "data/cs/VlDBError.h"
#include "data/dataset/ClientDataSet.h"
#include "data/dataset/Params.h"
#include "data/dataset/VlClasses.h"

#include <QStringList>

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class TSqlStatement;
class TVlConnectionCS;

TVlOperation VlStatementKind(const QString& sql);

class TVlQueryCS : public TClientDataSet, private TDataProvider {
public:
    TVlQueryCS();
    ~TVlQueryCS() override;

    TVlConnectionCS* Connection() const { return connection_; }
    void SetConnection(TVlConnectionCS* connection);
    // The statement's lines joined with CR LF.
    QString SQLText() const { return sql_; }
    // Replaces the text unless it equals the current one once trailing
    // blanks and line breaks are ignored (then the query stays prepared).
    void SetSQL(const QString& sql);
    bool ParamCheck() const { return paramCheck_; }
    void SetParamCheck(bool v);
    TParams& Params() { return params_; }
    const TParams& Params() const { return params_; }
    TParam& ParamByName(const QString& name) const { return params_.ParamByName(name); }

    // How many earlier texts stay prepared after the text changes, the most
    // recently used kept, so going back to one does not prepare it again
    // (a keyed table switching between its window statements). 0, the
    // default, keeps none.
    int KeptStatements() const { return keepCount_; }
    void SetKeptStatements(int count);

    // False once the connection was closed after preparing.
    bool Prepared() const;
    void Prepare();
    void Unprepare();
    // Runs a statement that returns no rows; returns the rows affected.
    // Deadlocks and update conflicts are retried for up to 10 seconds.
    int ExecSQL(bool direct = false);
    void SetActive(bool v) override;
    // The first column of the first row as Fields(0) holds it once open
    // (null when it is null); nothing when there is no row. Reads only
    // that row, straight from the statement, unless something would see
    // the opening (fields of its own, open, close or scroll handlers, a
    // filter, an index, a master, data sources) or the columns would not
    // make fields: then the query is opened, and VlQueryRelease closes it.
    std::optional<TVariant> FirstValue();

    // Non-zero while the query belongs to a connection's cache: the use
    // number of its last acquisition.
    std::uint64_t CacheStamp() const { return cacheStamp_; }
    void SetCacheStamp(std::uint64_t v) { cacheStamp_ = v; }
    // Lent out by QueryCreate and not yet given back.
    bool InUse() const { return inUse_; }
    void SetInUse(bool v) { inUse_ = v; }

    TVlEventList& DestroyListeners() { return destroyListeners_; }

protected:
    // The statement's rows for a provider that hands them on without this
    // dataset keeping a copy.
    ::TDataProvider& RowSource() { return *this; }

private:
    std::vector<TFieldDef> OpenRows() override;
    bool FetchRows(int maxRows, std::vector<std::vector<TVariant>>& rows) override;
    void CloseRows() override;
    void ApplyUpdate(TDeltaRecord& change) override;
    // The values by position, in a buffer kept between runs.
    const std::vector<TVariant>& ParamValues();
    bool OpeningUnseen() const;
    bool ColumnsMakeFields();
    [[noreturn]] void RaiseError(TVlOperation operation, const QString& message);

    TVlConnectionCS* connection_ = nullptr;
    QString sql_;
    QString positionalSql_;
    std::vector<int> positions_;
    bool paramCheck_ = true;
    TParams params_;
    std::unique_ptr<TSqlStatement> statement_;
    int generation_ = 0;
    // The statement whose columns were found to make default fields (some
    // columns, no two of one name); reset whenever the statement changes.
    const TSqlStatement* columnsMakeFields_ = nullptr;
    std::vector<TVariant> paramValues_;
    std::vector<TVariant> firstRow_;
    struct TKept {
        QString sql;
        std::unique_ptr<TSqlStatement> statement;
        int generation = 0;
    };
    std::deque<TKept> kept_;
    int keepCount_ = 0;
    std::uint64_t cacheStamp_ = 0;
    bool inUse_ = false;
    TVlEventList destroyListeners_;
};

enum TVlValueKind { vkInteger, vkFloat, vkString, vkDateTime, vkBoolean, vkObject };

struct TVlValue {
    bool IsNull = false;
    QString AsString;
    TVlValueKind Kind = vkInteger;
    bool AsBoolean = false;
    std::int32_t AsInteger = 0;
    double AsFloat = 0;
    // vkObject: the field or parameter to copy from.
    const TField* AsField = nullptr;
    const TParam* AsParam = nullptr;
};
using TVlValueArray = std::vector<TVlValue>;
using TVlValueArrayArray = std::vector<TVlValueArray>;

// The query's error: the message translated with its connection, with its
// statement, parameters and current record for the error window.
EVlDBQueryError VlQueryError(const TVlQueryCS& query, TVlOperation operation, const QString& message);
// Raises the server's message as it stands, or with VlRaiseOwnErrors the
// query's error through VlRaiseError.
[[noreturn]] void VlRaiseQueryError(const TVlQueryCS& query, TVlOperation operation, const QString& message);

TVlQueryCS* QueryCreate(const QStringList& sql, TVlConnectionCS* connection = nullptr, bool paramCheck = true);
// Gives a borrowed query back (cached ones are closed and stay in their
// cache, others are freed) and empties the reference.
void VlQueryRelease(TVlQueryCS*& query);

// Values by position. An unassigned value leaves an untyped parameter as it
// is; a null one makes it null.
void VlBindValues(TVlQueryCS& query, const std::vector<TVariant>& values);
void VlBindValue(TParam& param, const TVariant& value, bool booleansAsText, bool timestamps);
// The type a "_<code>_" parameter name declares; ftUnknown for other names.
TFieldType VlParamTypeFromName(const TParam& param, bool timestamps, bool booleansAsText);

TVlQueryCS* VlQueryOpen(const QStringList& sql, const std::vector<TVariant>& values, TVlConnectionCS* connection = nullptr);
QString VlQueryValue(const QStringList& sql, const std::vector<TVariant>& values, TVlConnectionCS* connection = nullptr,
    const QString& nullDefault = QString(), const QString& noRowDefault = QString());
// The same for values written in place ({ id }), without copying them.
QString VlQueryValue(const QStringList& sql, std::initializer_list<TVariant> values, TVlConnectionCS* connection = nullptr,
    const QString& nullDefault = QString(), const QString& noRowDefault = QString());

QString VlCountSQL(const QString& selectSql, const QString& countExpression = QString());
int VlRecordCountCS(TVlQueryCS& dataSet, const QString& countExpression = QString());

TVlValue VlFieldValue(const TField& field);
void VlSetNull(TVlValue& value);
TVlValueArray VlRecordValues(const TDataSet& dataSet);
void VlAssignField(TField& field, const TVlValue& value);
void VlAssignParam(TParam& param, const TVlValue& value);
void VlAssignParams(TParams& params, const TVlValueArray& values, int count = 0, bool skipNulls = false);
void VlAssignParamsMulti(TParams& params, const TVlValueArrayArray& lists, bool skipNulls = false, int highIndex = -1);
TFieldType VlGetFieldType(TVlValueKind kind, bool timestamps);
TVariant VlGetVariant(const TVlValue& value);
std::vector<TVariant> VlValuesVariant(const TVlValueArray& values);
TVlValueArray VlConcatValues(const TVlValueArray& first, const TVlValueArray& second);
