// The settings of a keyed table: which server table, its key, the order
// the user browses it in and the server-side filter. Field-name lists are
// kept in upper case. The navigation lives in TVlTableCS.
#pragma once

#include "data/cs/VlSimpleDS.h"
#include "data/cs/VlTableSql.h"

#include <QStringList>

class TVlTableCSBase : public TVlCustomSimpleDataSet {
public:
    TVlTableCSBase();

    QString ClassName() const override { return QStringLiteral("TVlTableCS"); }

    // Only while closed; surrounding blanks and double quotes are dropped.
    const QString& TableName() const { return tableName_; }
    void SetTableName(const QString& v);
    // ";"-separated; only while closed.
    QString KeyFieldNames() const { return keyFields_.join(QLatin1Char(';')); }
    void SetKeyFieldNames(const QString& v);
    // The leading key fields whose values (MasterValues) fix a part of the
    // table.
    QString MasterFieldNames() const { return masterFields_.join(QLatin1Char(';')); }
    void SetMasterFieldNames(const QString& v);
    const TVlValueArray& MasterValues() const { return masterValues_; }
    // Only while closed: the window is read under them.
    void SetMasterValues(const TVlValueArray& v);
    // The browsing order on the server (";"-separated); the key completes it.
    QString IndexFieldNames() const { return indexFields_.join(QLatin1Char(';')); }
    // Hides the client dataset's local index: call it on the table.
    void SetIndexFieldNames(const QString& v);

    const QStringList& KeyFields() const { return keyFields_; }
    const QStringList& MasterFields() const { return masterFields_; }
    const QStringList& IndexFields() const { return indexFields_; }
    const QStringList& OrderFields() const { return orderFields_; }

    // An SQL condition the server applies to every statement while Filtered.
    const QString& Filter() const { return serverFilter_; }
    void SetFilter(const QString& v) override;
    bool Filtered() const { return serverFiltered_; }
    void SetFiltered(bool v) override;

    TVlOnOffAuto Optimize() const { return optimize_; }
    void SetOptimize(TVlOnOffAuto v) { optimize_ = v; }
    TVlOnOffAuto SupportNulls() const { return supportNulls_; }
    void SetSupportNulls(TVlOnOffAuto v) { supportNulls_ = v; }
    bool OptimizeOn() const { return optimize_ != vlOff; }
    bool SupportNullsOn() const { return supportNulls_ != vlOff; }
    TUpdateMode UpdateMode() const { return Resolver().UpdateMode(); }
    void SetUpdateMode(TUpdateMode v) { Resolver().SetUpdateMode(v); }

    // The record count under the master values and the filter (a server
    // count: costs a scan of the table part).
    int RecordCountCS();

protected:
    // Reads the statements' settings as they stand.
    TVlTableSql Sql() const;
    // Field -> holds nulls, as found so far.
    QHash<QString, bool>& NullInfo() { return nullInfo_; }
    // The grids' window; 90 rows while none asked.
    void SetBufferCount(int count) override;
    // Rebuilds the first window after a change of filter or order.
    virtual void Reopen() = 0;
    // The order changed while open.
    virtual void OrderChanged() = 0;
    // After a filter change the table goes to its first record.
    virtual void FilterChanged() = 0;


private:
    void ApplyFilterChange(const QString& filter, bool filtered);

    QString tableName_;
    QStringList keyFields_;
    QStringList masterFields_;
    QStringList indexFields_;
    QStringList orderFields_;
    TVlValueArray masterValues_;
    QString serverFilter_;
    bool serverFiltered_ = false;
    TVlOnOffAuto optimize_ = vlAuto;
    TVlOnOffAuto supportNulls_ = vlAuto;
    QHash<QString, bool> nullInfo_;
    int windowRows_ = 0;
};
