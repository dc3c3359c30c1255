// Compact storage of a client dataset's records: one typed column per data
// field (integers, floats, bytes in their own arrays, nulls as bits, texts as
// runs of one character arena per column), so a million records cost a few
// bytes per value, not a map per record. Records are numbered by arrival and
// never move; deleting marks only.
#pragma once

#include "data/dataset/Field.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class TRecordStore {
public:
    // Drops every record and sets the column kinds.
    void Reset(const std::vector<TFieldType>& types);
    void Clear();
    int ColumnCount() const { return int(columns_.size()); }
    // Records ever appended (live and deleted).
    int Size() const { return size_; }
    // Appends a record whose values are all null and returns its number.
    int Append();

    bool IsNull(int record, int column) const;
    TVariant Get(int record, int column) const;
    // As Get, but a text refers to the stored characters: valid only while
    // the store is not changed.
    TVariant Peek(int record, int column) const;
    // The value must already hold the column's kind (fields normalise it).
    void Set(int record, int column, const TVariant& value);
    void CopyRecord(const TRecordStore& from, int fromRecord, int toRecord);

    // Three-way orders with nulls first.
    int Compare(int column, int a, int b) const;
    int CompareTo(int column, int record, const TVariant& value, bool caseInsensitive) const;
    // Partial-key match: the record's text starts with `prefix`.
    bool StartsWith(int column, int record, const QString& prefix, bool caseInsensitive) const;

private:
    struct TColumn;
    static QStringView Text(const TColumn& column, int record);
    static void SetText(TColumn& column, int record, const QString& text);

    struct TColumn {
        TVarKind kind;
        std::vector<std::int64_t> ints;
        std::vector<double> reals;
        // Texts: each record's characters are a run of `arena`; a rewrite
        // appends a new run and counts the old one as garbage.
        struct TRun {
            std::uint32_t start, length;
        };
        std::vector<TRun> runs;
        std::vector<char16_t> arena;
        std::size_t garbage = 0;
        std::vector<QByteArray> bytes;
        std::vector<TVariant> others;
        std::vector<bool> nulls;
    };
    int size_ = 0;
    std::vector<TColumn> columns_;
};
