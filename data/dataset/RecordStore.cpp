/*
 * Implements the columnar record store: each column keeps values only in the vector that matches
 * its kind, plus a null flag per record, and every access indexes those vectors by record number.
 * Append grows each column by one null slot, Set writes through the column's kind, and Get
 * rebuilds a TVariant. Texts live in a per-column character arena addressed by runs; SetText
 * appends each rewrite there and packs the arena once dead characters dominate. The comparison
 * methods work on the stored form directly where kinds match and fall back to CompareVariants
 * otherwise.
 */
#include "data/dataset/RecordStore.h"

namespace {

template <typename T>
int Order(const T& a, const T& b)
{
    // Uses only operator<, so it serves int64, double and QByteArray alike; a NaN, being
    // unordered, compares as 0 with anything.
    return a < b ? -1 : (b < a ? 1 : 0);
}

} // namespace

QStringView TRecordStore::Text(const TColumn& column, int record)
{
    // No bounds check: record must be below Size() and the column must be a text column.
    const TColumn::TRun run = column.runs[size_t(record)];
    return QStringView(column.arena.data() + run.start, qsizetype(run.length));
}

// Rewrites append; once more than half the arena is garbage it is packed.
void TRecordStore::SetText(TColumn& column, int record, const QString& text)
{
    TColumn::TRun& run = column.runs[size_t(record)];
    // The old run is counted as garbage before the test, so a rewrite can trigger packing by
    // itself.
    column.garbage += run.length;
    // Packs only when garbage exceeds both 4096 characters and half the arena; e.g. a
    // 20000-character arena with 12000 dead characters packs down to 8000, while small arenas are
    // never repacked on every rewrite.
    if (column.garbage > 4096 && column.garbage > column.arena.size() / 2) {
        std::vector<char16_t> packed;
        packed.reserve(column.arena.size() - column.garbage + size_t(text.size()));
        for (TColumn::TRun& r : column.runs) {
            // The record being rewritten is not copied; its new text is appended after packing.
            if (&r == &run) {
                r = {0, 0};
                continue;
            }
            const auto from = column.arena.begin() + r.start;
            // Live runs are laid out again in record order, so each start is rewritten as it is
            // copied.
            r.start = std::uint32_t(packed.size());
            packed.insert(packed.end(), from, from + r.length);
        }
        column.arena.swap(packed);
        column.garbage = 0;
    }
    // Offsets are 32-bit, so the arena must stay below 2^32 characters.
    run.start = std::uint32_t(column.arena.size());
    run.length = std::uint32_t(text.size());
    // utf16() exposes the QString's UTF-16 code units, which have the same layout as char16_t.
    const char16_t* chars = reinterpret_cast<const char16_t*>(text.utf16());
    column.arena.insert(column.arena.end(), chars, chars + text.size());
}

void TRecordStore::Reset(const std::vector<TFieldType>& types)
{
    // Existing records are dropped together with the columns, and size_ restarts at 0.
    columns_.clear();
    for (TFieldType type : types) {
        TColumn column;
        column.kind = FieldStorageKind(type);
        columns_.push_back(std::move(column));
    }
    size_ = 0;
}

void TRecordStore::Clear()
{
    // Keeps the columns and their kinds, unlike Reset.
    for (TColumn& c : columns_) {
        c.ints.clear();
        c.reals.clear();
        c.runs.clear();
        c.arena.clear();
        c.garbage = 0;
        c.bytes.clear();
        c.others.clear();
        c.nulls.clear();
    }
    size_ = 0;
}

int TRecordStore::Append()
{
    // Only the vector matching the kind grows, so e.g. an Integer column's reals and runs stay
    // empty; the new record starts null in every column.
    for (TColumn& c : columns_) {
        switch (c.kind) {
        case TVarKind::Integer:
        case TVarKind::Boolean:
            c.ints.push_back(0);
            break;
        case TVarKind::Float:
        case TVarKind::DateTime:
            c.reals.push_back(0);
            break;
        case TVarKind::String:
            c.runs.push_back({0, 0});
            break;
        case TVarKind::Bytes:
            c.bytes.emplace_back();
            break;
        default:
            c.others.emplace_back();
        }
        c.nulls.push_back(true);
    }
    // Returns the number before the increment, so the first record is 0.
    return size_++;
}

bool TRecordStore::IsNull(int record, int column) const
{
    return columns_[size_t(column)].nulls[size_t(record)];
}

TVariant TRecordStore::Get(int record, int column) const
{
    const TColumn& c = columns_[size_t(column)];
    const size_t r = size_t(record);
    if (c.nulls[r])
        return TVariant::Null();
    switch (c.kind) {
    case TVarKind::Integer:
        return TVariant(c.ints[r]);
    case TVarKind::Boolean:
        // Booleans are stored as 0 or 1 in the integer vector.
        return TVariant(c.ints[r] != 0);
    case TVarKind::Float:
        return TVariant(c.reals[r]);
    case TVarKind::DateTime:
        return TVariant(TDateNumber{c.reals[r]});
    case TVarKind::String:
        // toString copies the characters, so the result outlives later changes to the arena.
        return TVariant(Text(c, record).toString());
    case TVarKind::Bytes:
        return TVariant(c.bytes[r]);
    default:
        return c.others[r];
    }
}

TVariant TRecordStore::Peek(int record, int column) const
{
    const TColumn& c = columns_[size_t(column)];
    if (c.kind != TVarKind::String || c.nulls[size_t(record)])
        return Get(record, column);
    const QStringView text = Text(c, record);
    // fromRawData shares the arena's memory; any SetText may grow or pack the arena, which leaves
    // this text dangling.
    return TVariant(QString::fromRawData(reinterpret_cast<const QChar*>(text.data()), text.size()));
}

void TRecordStore::Set(int record, int column, const TVariant& value)
{
    TColumn& c = columns_[size_t(column)];
    const size_t r = size_t(record);
    // The null bit comes from the value, but the slot is still written: e.g. a null in an Integer
    // column stores 0 and a null text stores an empty run.
    c.nulls[r] = value.IsEmpty();
    switch (c.kind) {
    case TVarKind::Integer:
    case TVarKind::Boolean:
        c.ints[r] = value.IsEmpty() ? 0 : value.ToInt();
        break;
    case TVarKind::Float:
    case TVarKind::DateTime:
        // A DateTime value yields its day number here; a null gives 0.
        c.reals[r] = value.ToDouble();
        break;
    case TVarKind::String:
        SetText(c, record, value.IsEmpty() ? QString() : value.ToString());
        break;
    case TVarKind::Bytes:
        c.bytes[r] = value.ToBytes();
        break;
    default:
        c.others[r] = value;
    }
}

void TRecordStore::CopyRecord(const TRecordStore& from, int fromRecord, int toRecord)
{
    // Assumes `from` has the same column layout. Get copies texts, so copying within one store
    // stays valid even when Set grows or packs the arena.
    for (int col = 0; col < ColumnCount(); ++col)
        Set(toRecord, col, from.Get(fromRecord, col));
}

int TRecordStore::Compare(int column, int a, int b) const
{
    const TColumn& c = columns_[size_t(column)];
    const bool na = c.nulls[size_t(a)], nb = c.nulls[size_t(b)];
    // A null sorts before any value, and two nulls are equal.
    if (na || nb)
        return na && nb ? 0 : (na ? -1 : 1);
    switch (c.kind) {
    case TVarKind::Integer:
    case TVarKind::Boolean:
        return Order(c.ints[size_t(a)], c.ints[size_t(b)]);
    case TVarKind::Float:
    case TVarKind::DateTime:
        return Order(c.reals[size_t(a)], c.reals[size_t(b)]);
    case TVarKind::String: {
        // Texts are ordered by UTF-16 code units, with case significant.
        const int r = Text(c, a).compare(Text(c, b));
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case TVarKind::Bytes:
        return Order(c.bytes[size_t(a)], c.bytes[size_t(b)]);
    default:
        return CompareVariants(c.others[size_t(a)], c.others[size_t(b)]);
    }
}

int TRecordStore::CompareTo(int column, int record, const TVariant& value, bool caseInsensitive) const
{
    const TColumn& c = columns_[size_t(column)];
    const size_t r = size_t(record);
    if (c.nulls[r] || value.IsEmpty())
        return c.nulls[r] && value.IsEmpty() ? 0 : (c.nulls[r] ? -1 : 1);
    // These fast paths read the stored value directly when the kinds agree; an Integer column
    // against a Float value, or a text against a number, goes through CompareVariants instead,
    // which reads e.g. '12' as the number 12.
    if ((c.kind == TVarKind::Integer || c.kind == TVarKind::Boolean) && value.Kind() == TVarKind::Integer)
        return Order(c.ints[r], value.ToInt());
    // A Float or DateTime column takes any non-text value as a double, so a DateTime compares by
    // its day number.
    if ((c.kind == TVarKind::Float || c.kind == TVarKind::DateTime) && value.Kind() != TVarKind::String)
        return Order(c.reals[r], value.ToDouble());
    if (c.kind == TVarKind::String && value.Kind() == TVarKind::String) {
        const int o = Text(c, record).compare(value.ToString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return o < 0 ? -1 : (o > 0 ? 1 : 0);
    }
    return CompareVariants(Get(record, column), value, caseInsensitive);
}

bool TRecordStore::StartsWith(int column, int record, const QString& prefix, bool caseInsensitive) const
{
    const TColumn& c = columns_[size_t(column)];
    if (c.nulls[size_t(record)])
        return prefix.isEmpty();
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (c.kind == TVarKind::String)
        return Text(c, record).startsWith(prefix, cs);
    // Other kinds match on their text form: e.g. an Integer 1234 starts with '12', and a Float 1.5
    // reads '1,5'.
    return Get(record, column).ToString().startsWith(prefix, cs);
}
