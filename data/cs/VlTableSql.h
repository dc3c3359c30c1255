// The statements of the keyed table, as pure text: for a table, a sort key,
// a filter and a position (a key tuple) it writes the window and scan
// statements. No connection is needed; the table hands in what it knows
// (dialect, nulls found so far, field types) as plain settings.
//
// Parameters are ":par" + n. A value always uses the number of its position
// (plus a running base), so one value list binds every statement built from
// it (VlAssignParams with skip-nulls = SupportNulls); a value written as a
// null test uses up its number without a marker.
#pragma once

#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlQueryCS.h"
#include "data/dataset/Field.h"

#include <QHash>
#include <QString>
#include <QStringList>

enum TVlOnOffAuto { vlOn, vlOff, vlAuto };
enum TVlOrderKind { vokNone, vokAscending, vokDescending };

// A seek condition kept in its parts: the scans run one conjunct at a time.
struct TVlSeekCondition {
    QString Master;
    QStringList Conjuncts;
    // The master part and the conjuncts joined with " or ".
    QString Full() const;
};

struct TVlTableSqlSettings {
    TVlDatabaseKind Kind = dbkInterBase;
    QString DriverName;
    QString TableName;
    // Rows of a window; 0 counts as 90.
    int BufferCount = 0;
    QStringList MasterFields;
    QStringList OrderFields;
    QStringList KeyFields;
    bool Filtered = false;
    QString Filter;
    bool SupportNulls = true;
    // Field (upper case) -> whether it holds nulls; a field not listed may.
    QHash<QString, bool> NullInfo;
    // Field (upper case) -> type, for the sort-free ordering of key lists.
    QHash<QString, TFieldType> FieldTypes;
};

class TVlTableSql {
public:
    explicit TVlTableSql(TVlTableSqlSettings settings);

    const TVlTableSqlSettings& Settings() const { return s_; }
    int WindowSize() const { return s_.BufferCount > 0 ? s_.BufferCount : 90; }

    // The order fields an index gives: the master fields first, then the
    // index fields not already there, less a tail repeating the start of the
    // key after the master fields.
    static QStringList OrderFieldsFor(const QStringList& masterFields, const QStringList& indexFields,
        const QStringList& keyFields);
    // Master fields, order fields, then the key fields after the master ones.
    QStringList SortKey(bool withMaster = true) const;
    // The sort key as result columns; repeated names get " f__" + n.
    QString KeyColumnList() const;
    // The sort key without repeats, each with " desc" when descending.
    QString OrderList(bool descending) const;
    // The first `count` sort key names (all for a negative count).
    QString GetKeyFields(const QString& separator, int count) const;
    // The table as a quoted identifier: upper case, inner quotes doubled.
    QString QuotedTable() const;
    // A field name as written in a statement: plain when it is a plain
    // identifier, else quoted.
    static QString FieldSql(const QString& name);

    // select [first|top n] columns from "T" [where ...] [order by ...]; a
    // negative limit is none (on the Firebird dialect the window size).
    QString Build(const QString& columns, int limit, const QString& condition, TVlOrderKind order,
        const QString& customOrder = QString()) const;

    QString MasterCondition(const TVlValueArray& masterValues, int base = 0) const;
    QString PrimaryKeyCondition(const TVlValueArray& keyValues) const;
    // Records whose fields hold the values: nulls as "is null", texts
    // compared in upper case when `caseInsensitive` (the values are then
    // given upper-cased by the caller), as a prefix ("like", a backslash escapes)
    // when `partial`. Numbers from `base` by position.
    QString LocateCondition(const QStringList& fields, const TVlValueArray& values, bool caseInsensitive,
        bool partial, int base = 0) const;
    // The value a locate binds for a text: upper-cased, and for a prefix
    // search with like's wildcards escaped and "%" added.
    static QString LocateText(const QString& text, bool caseInsensitive, bool partial);
    // Records at or after (">=", ">") or before ("<", "<=") the tuple `v`, a
    // prefix of the sort key with master.
    TVlSeekCondition GetWhere(const TVlValueArray& v, const QString& op, bool emptyMeansNull = false,
        int base = 0) const;
    // One term per tuple on its key fields; numbers run over all key
    // positions of all tuples from `base`.
    QString KeyEnumeration(const TVlValueArrayArray& tuples, int base = 0) const;
    // The enumeration's order by expressions of the sort fields: Firebird
    // then sorts the few rows instead of walking the index from the start.
    QString EnumerationOrder() const;
    // The window between two tuples: each bound in parentheses (either may
    // be left out with an empty tuple), plus the implied bounds on the
    // leading sort field so the server walks an index range, not a bitmap.
    // Numbers: lower from 0, upper after it.
    QString RangeCondition(const TVlValueArray& lower, const QString& lowerOp, const TVlValueArray& upper,
        const QString& upperOp) const;
    // The value list RangeCondition binds.
    static TVlValueArray RangeValues(const TVlValueArray& lower, const TVlValueArray& upper);
    // The null information statement for the fields, or empty.
    QString NullInfoStatement(const QStringList& fields) const;

    bool MayHaveNulls(const QString& field) const;

private:
    QString Equal(const QString& field, const TVlValue& value, int number, bool emptyMeansNull) const;
    QString Compare(const QString& field, const TVlValue& value, int number, const QString& op) const;

    TVlTableSqlSettings s_;
};
