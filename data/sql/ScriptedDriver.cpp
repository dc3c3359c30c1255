/*
 * Plays back canned answers for the scripted test driver. Each statement copies the result of the
 * latest matching SetResult rule when it is prepared and counts its placeholders. On Execute it
 * records the call and then consults the failure queue. A generation number, raised by Disconnect,
 * makes statements prepared before a disconnection refuse to run.
 */
#include "data/sql/ScriptedDriver.h"

class TScriptedStatement : public TSqlStatement {
public:
    TScriptedStatement(TScriptedDriver& driver, QString sql)
        : driver_(driver)
        , sql_(std::move(sql))
        , generation_(driver.generation_)
        , result_(driver.ResultFor(sql_))
    {
        // Counts ? outside single-quoted literals; a doubled quote toggles twice, so 'it''s ?'
        // contributes no parameter.
        bool quoted = false;
        for (const QChar c : sql_) {
            if (c == QLatin1Char('\''))
                quoted = !quoted;
            else if (c == QLatin1Char('?') && !quoted)
                ++paramCount_;
        }
    }

    int ParamCount() const override { return paramCount_; }
    const std::vector<TFieldDef>& Columns() const override { return result_.Columns; }
    bool IsSelect() const override { return !result_.Columns.empty(); }
    void Execute(const std::vector<TVariant>& params) override
    {
        if (!driver_.connected_ || generation_ != driver_.generation_)
            throw ESqlDriverError({ QStringLiteral("Statement used after its connection was closed") });
        // Recorded before the failure check, so a failed execution still appears in Executions().
        driver_.executions_.push_back({ sql_, params });
        // The first failure rule in queue order whose fragment occurs in the text fires; FailNext
        // with times 2 makes two executions fail and is then removed.
        for (auto it = driver_.failures_.begin(); it != driver_.failures_.end(); ++it) {
            if (!sql_.contains(it->sqlPart))
                continue;
            // Copied before the erase, because erasing destroys the entry the lines belong to.
            const QStringList lines = it->lines;
            if (--it->times <= 0)
                driver_.failures_.erase(it);
            throw ESqlDriverError(lines);
        }
        next_ = 0;
        // A statement without columns leaves no cursor, so Fetch returns false at once.
        open_ = IsSelect();
    }
    bool Fetch(std::vector<TVariant>& row) override
    {
        if (!open_ || next_ >= result_.Rows.size())
            return false;
        row = result_.Rows[next_++];
        return true;
    }
    void CloseCursor() override { open_ = false; }
    int RowsAffected() const override { return IsSelect() ? 0 : result_.RowsAffected; }

private:
    TScriptedDriver& driver_;
    QString sql_;
    int generation_;
    TScriptedDriver::TResult result_;
    int paramCount_ = 0;
    size_t next_ = 0;
    bool open_ = false;
};

TScriptedDriver::TScriptedDriver(QString driverName)
    : driverName_(std::move(driverName))
{
}

TScriptedDriver::~TScriptedDriver() = default;

void TScriptedDriver::SetResult(const QString& sqlPart, TResult result)
{
    results_.emplace_back(sqlPart, std::move(result));
}

void TScriptedDriver::FailNext(const QString& sqlPart, const QStringList& lines, int times)
{
    failures_.push_back({ sqlPart, lines, times });
}

const TScriptedDriver::TResult& TScriptedDriver::ResultFor(const QString& sql) const
{
    static const TResult none;
    for (auto it = results_.rbegin(); it != results_.rend(); ++it)
        if (sql.contains(it->first))
            return it->second;
    return none;
}

void TScriptedDriver::Connect(const TSqlConnectParams& params)
{
    if (!connectFailure_.isEmpty())
        throw ESqlDriverError(connectFailure_);
    params_ = params;
    connected_ = true;
}

void TScriptedDriver::Disconnect()
{
    connected_ = false;
    inTransaction_ = false;
    ++generation_;
}

std::unique_ptr<TSqlStatement> TScriptedDriver::Prepare(const QString& sql)
{
    if (!connected_)
        throw ESqlDriverError({ QStringLiteral("Not connected") });
    prepared_ << sql;
    return std::make_unique<TScriptedStatement>(*this, sql);
}
