// The change log's record format, written and read here only. A log file is
// a sequence of records, little-endian:
//
//   offset  size  content
//   0       8     time stamp: local date number (double)
//   8       1     n, the length of the name
//   9       n     name: the table's name in upper case (statements: the
//                 table named in the statement)
//   9+n     1     operation: 1 insert, 2 modification, 3 deletion, 4 statement
//   10+n    4     L, the length of the data (signed 32-bit)
//   14+n    L     data
//
// Data: an insert is one field entry per logged non-null field, then 0xFF;
// a modification the key entries taken before the edit, one entry per
// logged field changed, then 0xFF; a deletion the key entries, with no end
// byte; a statement is a uint16 (text length + 1), the text, 0x00, per
// parameter a field-type byte, its counted name and its counted value text,
// then 0xFF.
//
// A field entry is the field number (1..254) and then, by field type:
//   String, FixedChar, WideString  counted string
//   SmallInt 2, Integer 4, Word 2, Boolean 2 (1 true, 0 false),
//   Float 8, Currency 8, BCD 8 (doubles), Date 4 (days since 1 January of
//   year 1, that day being 1), Time 4 (milliseconds since midnight),
//   DateTime 8 (a double: the Date count times 86 400 000 plus the Time),
//   Bytes (the field's size)          the size byte, then the value; a null
//                                     value is a single 0 byte
//   Blob, Memo, Graphic             int32 length, then the content
//   any other type (LargeInt, AutoInc, ...)  nothing: the number only
// A counted string is a length byte and up to 255 characters. Texts are
// Windows-1252; a character it lacks is written as "?".
#pragma once

#include "data/dataset/Field.h"
#include "data/dataset/Params.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

enum TLogOperation : quint8 { loInsert = 1, loModification = 2, loDeletion = 3, loStatement = 4 };

inline constexpr char kLogEndByte = char(0xFF);
// Field 255 would read as the end byte.
inline constexpr int kMaxLoggedFieldNo = 254;
inline constexpr int kMaxStatementLength = 65534;

struct TLogRecord {
    double TimeStamp = 0;
    QString Name;
    TLogOperation Operation = loInsert;
    QByteArray Data;
};

// The record's bytes, ready for one write. The name is cut to 255.
QByteArray EncodeLogRecord(const TLogRecord& record);

// Appends one field entry; raises "Error en GetLogField" for a value the
// type cannot hold.
void AppendFieldEntry(QByteArray& data, int fieldNo, TFieldType type, int size, const TVariant& value);

// A statement's data; raises when the text is longer than 65 534
// characters (its length would not fit the two bytes).
QByteArray EncodeStatementData(const QString& sql, const TParams& params);

// Reading, for tests and the dump tool.

// The records from the start of `bytes`, with where each began when asked;
// stops at the first record that is incomplete or malformed and describes
// it in `error` (empty when the whole log was read).
std::vector<TLogRecord> ReadLogRecords(const QByteArray& bytes, QString& error,
    std::vector<qsizetype>* positions = nullptr);

struct TLogFieldEntry {
    int FieldNo = 0;
    // Unassigned for the types logged by number only; null for a null value.
    TVariant Value;
};
// The field entries of an insert, modification or deletion, given each
// field number's type and size; raises EVlException on data that does not
// follow the format.
std::vector<TLogFieldEntry> ReadFieldEntries(const QByteArray& data, TLogOperation operation,
    const std::function<std::optional<TFieldDef>(int fieldNo)>& fieldOf);

struct TLogStatementParam {
    int Type = 0;
    QString Name;
    QString Value;
};
struct TLogStatement {
    QString Sql;
    std::vector<TLogStatementParam> Params;
};
TLogStatement ReadStatementData(const QByteArray& data);
