/*
 * Writes the SQL text for a keyed table from a copy of its settings, without a connection. SortKey
 * (masters, order fields, then the remaining key fields) drives the column, order and condition
 * builders. GetWhere turns a position tuple into a lexicographic seek split into one conjunct per
 * sort field, and RangeCondition, KeyEnumeration and Build combine such pieces into full
 * statements. Equal and Compare decide per field whether a value becomes a parameter marker or a
 * null test, from SupportNulls and the NullInfo found so far.
 */
#include "data/cs/VlTableSql.h"

#include "data/cs/SqlResolver.h"
#include "data/dataset/Field.h"
#include "framework/core/Exceptions.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// Number 3 gives ":par3".
QString Par(int number)
{
    return QStringLiteral(":par%1").arg(number);
}

bool IsEmptyText(const TVlValue& value)
{
    return !value.IsNull && value.Kind == vkString && value.AsString.isEmpty();
}

// "<" or "<=", ">" or ">=" as `equal` asks; other operators unchanged. The
// earlier fields of a seek compare strictly: they only decide where they
// differ.
QString WithEquality(const QString& op, bool equal)
{
    // "<=" with equal false gives "<", ">" with equal true gives ">="; "=" or "<>" come back
    // unchanged.
    const bool less = op == QLatin1String("<") || op == QLatin1String("<=");
    if (!less && op != QLatin1String(">") && op != QLatin1String(">="))
        return op;
    return QLatin1String(less ? "<" : ">") + (equal ? QStringLiteral("=") : QString());
}

} // namespace

QString TVlSeekCondition::Full() const
{
    // With Master "A=:par0" and conjuncts "B>:par1" and "B=:par1 and C>:par2" this gives "A=:par0
    // and ( B>:par1 or B=:par1 and C>:par2 )"; the parentheses keep the or inside the master
    // restriction.
    const QString ors = Conjuncts.join(QStringLiteral(" or "));
    if (Master.isEmpty())
        return ors;
    if (ors.isEmpty())
        return Master;
    return Master + QStringLiteral(" and ( ") + ors + QStringLiteral(" )");
}

TVlTableSql::TVlTableSql(TVlTableSqlSettings settings)
    : s_(std::move(settings))
{
}

QStringList TVlTableSql::OrderFieldsFor(const QStringList& masterFields, const QStringList& indexFields,
    const QStringList& keyFields)
{
    // Masters [A], index [B, A], key [A, C, D]: the list becomes [A, B], the leading A is removed,
    // rest is "C;D;", no tail of [B] starts it, so [B] is returned. With index [C] the tail "C;"
    // starts rest and the result is empty, as the key already sorts by C next.
    QStringList list = masterFields;
    for (const QString& name : indexFields)
        if (!list.contains(name, Qt::CaseInsensitive))
            list << name;
    qsizetype leading = 0;
    while (leading < list.size() && leading < masterFields.size()
        && list[leading].compare(masterFields[leading], Qt::CaseInsensitive) == 0)
        ++leading;
    list.remove(0, leading);
    // The trailing ';' on both sides makes the prefix test match whole names, so C does not match
    // CD.
    const QString rest = QStringList(keyFields.mid(masterFields.size())).join(QLatin1Char(';')) + QLatin1Char(';');
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QString tail = QStringList(list.mid(i)).join(QLatin1Char(';')) + QLatin1Char(';');
        if (rest.startsWith(tail, Qt::CaseInsensitive))
            return list.mid(0, i);
    }
    return list;
}

QStringList TVlTableSql::SortKey(bool withMaster) const
{
    QStringList key = withMaster ? s_.MasterFields : QStringList();
    // Names may repeat: masters [A], order [D], key [A, C, D] give [A, D, C, D].
    key << s_.OrderFields << s_.KeyFields.mid(s_.MasterFields.size());
    return key;
}

QString TVlTableSql::FieldSql(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$]*$"));
    // Names outside the plain identifier pattern, and PASSWORD in any case, go through
    // VlQuoteIdentifier.
    if (plain.match(name).hasMatch() && name.compare(QLatin1String("PASSWORD"), Qt::CaseInsensitive) != 0)
        return name;
    return VlQuoteIdentifier(name);
}

QString TVlTableSql::KeyColumnList() const
{
    QStringList seen;
    QStringList columns;
    int repeats = 0;
    for (const QString& name : SortKey()) {
        QString column = FieldSql(name);
        // A repeated name gets an alias so result columns stay distinct: [A, D, C, D] yields
        // "A,D,C,D f__1".
        if (seen.contains(name, Qt::CaseInsensitive))
            column += QStringLiteral(" f__%1").arg(++repeats);
        seen << name;
        columns << column;
    }
    return columns.join(QLatin1Char(','));
}

QString TVlTableSql::OrderList(bool descending) const
{
    QStringList seen;
    QStringList parts;
    for (const QString& name : SortKey()) {
        // A repeat adds nothing to the ordering, so only its first occurrence is written.
        if (seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        parts << FieldSql(name) + (descending ? QStringLiteral(" desc") : QString());
    }
    return parts.join(QLatin1Char(','));
}

QString TVlTableSql::GetKeyFields(const QString& separator, int count) const
{
    const QStringList key = SortKey();
    // More names than the sort key holds is an internal error; a negative count returns them all.
    if (count > key.size())
        RaiseInternalError(QStringLiteral("TVlTableCS.GetKeyFields"));
    return (count < 0 ? key : key.mid(0, count)).join(separator);
}

QString TVlTableSql::QuotedTable() const
{
    return VlQuoteIdentifier(s_.TableName.toUpper());
}

QString TVlTableSql::Build(const QString& columns, int limit, const QString& condition, TVlOrderKind order,
    const QString& customOrder) const
{
    QString sql = QStringLiteral("select");
    // On InterBase a missing limit becomes the window size, so no statement there is unlimited;
    // elsewhere a limit is written only for MSSQL, and any other kind with a limit raises an
    // exception.
    if (s_.Kind == dbkInterBase && limit < 0)
        limit = WindowSize();
    if (limit >= 0) {
        if (s_.Kind == dbkInterBase)
            sql += QStringLiteral(" first");
        else if (s_.Kind == dbkMSSQL)
            sql += QStringLiteral(" top");
        else
            RaiseVlException(QStringLiteral("TVlTableCS: Base de datos no soportada ") + s_.DriverName);
        sql += QLatin1Char(' ') + QString::number(limit);
    }
    sql += QLatin1Char(' ') + columns + QStringLiteral(" from ") + QuotedTable();
    const bool filter = s_.Filtered && !s_.Filter.isEmpty();
    // Condition and filter are each parenthesized when combined, so an or inside either stays
    // inside it.
    if (!condition.isEmpty() && filter)
        sql += QStringLiteral(" where (") + condition + QStringLiteral(") and (") + s_.Filter + QLatin1Char(')');
    else if (!condition.isEmpty())
        sql += QStringLiteral(" where ") + condition;
    else if (filter)
        sql += QStringLiteral(" where ") + s_.Filter;
    // customOrder is used only when order is vokNone.
    if (order == vokAscending || order == vokDescending)
        sql += QStringLiteral(" order by ") + OrderList(order == vokDescending);
    else if (!customOrder.isEmpty())
        sql += QStringLiteral(" order by ") + customOrder;
    return sql;
}

bool TVlTableSql::MayHaveNulls(const QString& field) const
{
    if (!s_.SupportNulls)
        return false;
    const auto found = s_.NullInfo.constFind(field.toUpper());
    // A field counts as possibly null unless NullInfo holds false for its upper-case name.
    return found == s_.NullInfo.constEnd() || found.value();
}

QString TVlTableSql::Equal(const QString& field, const TVlValue& value, int number, bool emptyMeansNull) const
{
    const QString f = FieldSql(field);
    // A null value uses up its number without a marker.
    if (value.IsNull && s_.SupportNulls)
        return f + QStringLiteral(" is null");
    // With emptyMeansNull an empty string also matches null on a field that may hold nulls:
    // "(F=:par2 or F is null)".
    if (emptyMeansNull && IsEmptyText(value) && MayHaveNulls(field))
        return QLatin1Char('(') + f + QLatin1Char('=') + Par(number) + QStringLiteral(" or ") + f
            + QStringLiteral(" is null)");
    return f + QLatin1Char('=') + Par(number);
}

// Nulls sort before every value.
QString TVlTableSql::Compare(const QString& field, const TVlValue& value, int number, const QString& op) const
{
    const QString f = FieldSql(field);
    // Plain comparison when nulls are off, or when neither the value nor the field can be null.
    if (!s_.SupportNulls || (!value.IsNull && !MayHaveNulls(field)))
        return f + op + Par(number);
    // Nothing lies before null and F<>F is never true; "<=" null matches only nulls; ">" null
    // matches every non-null; any other operator gives an empty result, which GetWhere and
    // RangeCondition drop.
    if (value.IsNull) {
        if (op == QLatin1String("<"))
            return f + QStringLiteral("<>") + f;
        if (op == QLatin1String("<="))
            return f + QStringLiteral(" is null");
        if (op == QLatin1String(">"))
            return f + QStringLiteral(" is not null");
        return QString();
    }
    // A non-null bound with "<" or "<=" also takes the nulls, which sort before it; ">" and ">="
    // leave them out since a comparison with null is not true.
    if (op.startsWith(QLatin1Char('<')))
        return QLatin1Char('(') + f + op + Par(number) + QStringLiteral(" or ") + f + QStringLiteral(" is null)");
    return f + op + Par(number);
}

QString TVlTableSql::MasterCondition(const TVlValueArray& masterValues, int base) const
{
    QStringList terms;
    for (qsizetype j = 0; j < s_.MasterFields.size(); ++j) {
        // A value missing from masterValues still gets a marker numbered base+j.
        const bool null = size_t(j) < masterValues.size() && masterValues[size_t(j)].IsNull;
        terms << (s_.SupportNulls && null ? FieldSql(s_.MasterFields[j]) + QStringLiteral(" is null")
                                          : FieldSql(s_.MasterFields[j]) + QLatin1Char('=') + Par(base + int(j)));
    }
    return terms.join(QStringLiteral(" and "));
}

QString TVlTableSql::PrimaryKeyCondition(const TVlValueArray& keyValues) const
{
    QStringList terms;
    // Numbers follow key positions from 0, stopping at the shorter of key and values; empty
    // strings are not widened to null here.
    for (qsizetype i = 0; i < s_.KeyFields.size() && size_t(i) < keyValues.size(); ++i)
        terms << Equal(s_.KeyFields[i], keyValues[size_t(i)], int(i), false);
    return terms.join(QStringLiteral(" and "));
}

QString TVlTableSql::LocateCondition(const QStringList& fields, const TVlValueArray& values, bool caseInsensitive,
    bool partial, int base) const
{
    QStringList terms;
    for (qsizetype i = 0; i < fields.size() && size_t(i) < values.size(); ++i) {
        const TVlValue& value = values[size_t(i)];
        const QString field = FieldSql(fields[i]);
        const QString marker = QStringLiteral(":par") + QString::number(base + int(i));
        // Null values become null tests whatever caseInsensitive and partial say; non-text values
        // and exact case-sensitive texts use plain equality.
        if (value.IsNull)
            terms << field + QStringLiteral(" is null");
        else if (value.Kind != vkString || (!caseInsensitive && !partial))
            terms << field + QLatin1Char('=') + marker;
        else {
            const QString column = caseInsensitive ? QStringLiteral("upper(") + field + QLatin1Char(')') : field;
            terms << column + (partial ? QStringLiteral(" like ") + marker + QStringLiteral(" escape '\\'")
                                       : QLatin1Char('=') + marker);
        }
    }
    return terms.join(QStringLiteral(" and "));
}

QString TVlTableSql::LocateText(const QString& text, bool caseInsensitive, bool partial)
{
    QString result = caseInsensitive ? text.toUpper() : text;
    if (!partial)
        return result;
    // Backslashes are doubled first so the escapes added for % and _ are not doubled in turn: 5%_x
    // becomes 5\%\_x%.
    result.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    result.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    result.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return result + QLatin1Char('%');
}

TVlSeekCondition TVlTableSql::GetWhere(const TVlValueArray& v, const QString& op, bool emptyMeansNull, int base) const
{
    const QStringList key = SortKey();
    const int masters = int(s_.MasterFields.size());
    // Values beyond the sort key are ignored, and a shorter tuple seeks on its prefix only.
    const int count = std::min(int(v.size()), int(key.size()));
    TVlSeekCondition result;
    QStringList master;
    for (int j = 0; j < masters && j < count; ++j)
        master << Equal(key[j], v[size_t(j)], base + j, false);
    result.Master = master.join(QStringLiteral(" and "));
    // Master [A], sort key [A, B, C], v=(1, 2, 3), ">=": Master is "A=:par0", p=1 gives "B>:par1"
    // since earlier positions compare strictly, p=2 gives "B=:par1 and C>=:par2". A tuple holding
    // no more than the master values leaves Conjuncts empty.
    for (int p = masters; p < count; ++p) {
        QStringList terms;
        for (int i = masters; i < p; ++i)
            terms << Equal(key[i], v[size_t(i)], base + i, emptyMeansNull);
        const QString compare = Compare(key[p], v[size_t(p)], base + p, p == count - 1 ? op : WithEquality(op, false));
        if (!compare.isEmpty())
            terms << compare;
        // ">=" on a null value at the only position: every record qualifies.
        result.Conjuncts << (terms.isEmpty() ? QStringLiteral("1=1") : terms.join(QStringLiteral(" and ")));
    }
    return result;
}

QString TVlTableSql::KeyEnumeration(const TVlValueArrayArray& tuples, int base) const
{
    const QStringList key = SortKey();
    const int masters = int(s_.MasterFields.size());
    const int orders = int(s_.OrderFields.size());
    QStringList ors;
    int number = base;
    for (const TVlValueArray& tuple : tuples) {
        QStringList terms;
        // The loop's ++number also runs for skipped positions, so every value keeps its position
        // number.
        for (int i = 0; i < int(key.size()) && size_t(i) < tuple.size(); ++i, ++number) {
            // The master and later key positions together cover every KeyFields column. Sort key
            // [A, B, C] with one master and one order field gives "A=:par0 and C=:par2" for the
            // first tuple and "A=:par3 and C=:par5" for the second.
            if (i >= masters && i < masters + orders)
                continue;
            terms << Equal(key[i], tuple[size_t(i)], number, false);
        }
        ors << terms.join(QStringLiteral(" and "));
    }
    return ors.join(QStringLiteral(" or "));
}

QString TVlTableSql::EnumerationOrder() const
{
    QStringList seen;
    QStringList parts;
    for (const QString& name : SortKey()) {
        if (seen.contains(name, Qt::CaseInsensitive))
            continue;
        seen << name;
        const QString f = FieldSql(name);
        // A field whose type is unknown or of another storage kind is written bare.
        const TFieldType type = s_.FieldTypes.value(name.toUpper(), ftUnknown);
        const TVarKind kind = FieldStorageKind(type);
        if (type == ftString || type == ftFixedChar || type == ftWideString)
            parts << f + QStringLiteral("||''");
        else if (kind == TVarKind::Integer || kind == TVarKind::Float || kind == TVarKind::DateTime)
            parts << f + QStringLiteral("+0");
        else
            parts << f;
    }
    return parts.join(QLatin1Char(','));
}

QString TVlTableSql::RangeCondition(const TVlValueArray& lower, const QString& lowerOp, const TVlValueArray& upper,
    const QString& upperOp) const
{
    const int masters = int(s_.MasterFields.size());
    const QStringList key = SortKey();
    QStringList parts;
    QStringList bounds;
    if (!lower.empty()) {
        const TVlSeekCondition where = GetWhere(lower, lowerOp, false, 0);
        parts << QLatin1Char('(') + where.Full() + QLatin1Char(')');
        // With more than one conjunct the first sort field after the masters gets a plain bound
        // with the non-strict operator: lower (1, 2, 3), ">" and master [A] add "B>=:par1". A
        // single conjunct already is that bound.
        if (where.Conjuncts.size() > 1) {
            const QString bound = Compare(key[masters], lower[size_t(masters)], masters, WithEquality(lowerOp, true));
            if (!bound.isEmpty())
                bounds << bound;
        }
    }
    if (!upper.empty()) {
        // Upper values are numbered after every lower value, matching the concatenation
        // RangeValues returns.
        const int base = int(lower.size());
        const TVlSeekCondition where = GetWhere(upper, upperOp, false, base);
        parts << QLatin1Char('(') + where.Full() + QLatin1Char(')');
        if (where.Conjuncts.size() > 1) {
            const QString bound = Compare(key[masters], upper[size_t(masters)], base + masters, WithEquality(upperOp, true));
            if (!bound.isEmpty())
                bounds << bound;
        }
    }
    // The implied bounds come before the parenthesized seeks, all joined with and.
    return (bounds + parts).join(QStringLiteral(" and "));
}

TVlValueArray TVlTableSql::RangeValues(const TVlValueArray& lower, const TVlValueArray& upper)
{
    return VlConcatValues(lower, upper);
}

QString TVlTableSql::NullInfoStatement(const QStringList& fields) const
{
    QStringList parts;
    // One row per field, its index as f and its null count as cnt; no fields give an empty string.
    for (qsizetype i = 0; i < fields.size(); ++i)
        parts << QStringLiteral("select %1 f, count(*) cnt from ").arg(i) + QuotedTable() + QStringLiteral(" where ")
                + FieldSql(fields[i]) + QStringLiteral(" is null");
    return parts.join(QStringLiteral("\runion "));
}
