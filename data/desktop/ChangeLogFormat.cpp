/*
 * Encodes and decodes the change log's binary format, with every number little-endian. A record is
 * a 14-byte header (an 8-byte time stamp read as a double, a name count byte, the operation byte
 * and a 32-bit data length) around the name and followed by its data. Row data is a run of field
 * entries: a field-number byte, then a value whose shape EntryKind picks from the field type,
 * closed by kLogEndByte except in deletions. Statement data is the zero-ended SQL text, counted
 * parameter triples and the end byte. Writers append a whole entry or nothing; readers raise
 * through TReader on any overrun, except ReadLogRecords, which stops and reports instead.
 */
#include "data/desktop/ChangeLogFormat.h"

#include "framework/core/DateNumbers.h"
#include "framework/core/Exceptions.h"
#include "framework/core/TextCodec.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Date numbers count from 30 December 1899, the log's dates from 1 January
// of year 1 as day 1.
constexpr qint64 kDateDelta = 693594;
// Milliseconds per day, the unit of the log's time and date-time values.
constexpr double kMsecsPerDay = 86400000.0;

// Counted: a length byte, then text. Sized: a length byte (0 for empty), then native bytes. Long:
// a 32-bit length, then content. Number only: no value bytes at all.
enum TEntryKind { ekCounted, ekSized, ekLong, ekNumberOnly };

TEntryKind EntryKind(TFieldType type)
{
    switch (type) {
    case ftString: case ftFixedChar: case ftWideString:
        return ekCounted;
    case ftSmallint: case ftInteger: case ftWord: case ftBoolean: case ftFloat: case ftCurrency: case ftBCD:
    case ftDate: case ftTime: case ftDateTime: case ftBytes:
        return ekSized;
    case ftBlob: case ftMemo: case ftGraphic:
        return ekLong;
    default:
        return ekNumberOnly;
    }
}

template <typename T>
void AppendLE(QByteArray& out, T value)
{
    // Writes exactly sizeof(T) bytes, least significant first, whatever the host byte order.
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

void AppendCounted(QByteArray& out, const QString& text)
{
    // The text is cut to 255 characters before encoding because its count must fit in one byte.
    const QByteArray bytes = EncodeWindows1252(text.left(255));
    out.append(char(quint8(bytes.size())));
    out.append(bytes);
}

[[noreturn]] void RaiseGetLogField()
{
    RaiseVlException(QStringLiteral("Error en GetLogField"));
}

// Days and milliseconds of a date number as the log counts them.
void LogDayAndTime(double value, qint32& day, qint32& msecs)
{
    int year = 0, month = 0, dayOfMonth = 0, hour = 0, minute = 0, second = 0, msec = 0;
    DecodeDate(value, year, month, dayOfMonth);
    DecodeTime(value, hour, minute, second, msec);
    double date = 0;
    // Re-encoding the date alone drops the time fraction. A date the framework cannot encode
    // raises the GetLogField error.
    if (!TryEncodeDate(year, month, dayOfMonth, date))
        RaiseGetLogField();
    // Date number 1.5 (noon on 31 December 1899) gives day 1 + 693594 = 693595 and msecs 43200000.
    day = qint32(qint64(date) + kDateDelta);
    msecs = ((hour * 60 + minute) * 60 + second) * 1000 + msec;
}

// Appends the native bytes of a sized entry's value.
void AppendNative(QByteArray& out, TFieldType type, int size, const TVariant& value)
{
    qint32 day = 0, msecs = 0;
    switch (type) {
    case ftSmallint: AppendLE(out, qint16(value.ToInt())); break;
    case ftInteger: AppendLE(out, qint32(value.ToInt())); break;
    case ftWord: AppendLE(out, quint16(value.ToInt())); break;
    // A Boolean takes two bytes, 1 or 0; the reader takes any non-zero value as true.
    case ftBoolean: AppendLE(out, qint16(value.ToBool() ? 1 : 0)); break;
    case ftFloat: case ftCurrency: case ftBCD: AppendLE(out, value.ToDouble()); break;
    case ftDate:
        LogDayAndTime(value.ToDouble(), day, msecs);
        AppendLE(out, day);
        break;
    case ftTime:
        // TimeOf keeps only the fraction, so only the msecs half is used.
        LogDayAndTime(TimeOf(value.ToDouble()), day, msecs);
        AppendLE(out, msecs);
        break;
    case ftDateTime:
        LogDayAndTime(value.ToDouble(), day, msecs);
        // One double of milliseconds counted from day 1. Date number 1.5 gives 693595 × 86400000 +
        // 43200000.
        AppendLE(out, double(day) * kMsecsPerDay + msecs);
        break;
    case ftBytes: {
        // A byte field must fit the one-byte size that AppendFieldEntry patches in afterwards.
        if (size < 1 || size > 255)
            RaiseGetLogField();
        const QByteArray bytes = value.ToBytes().left(size);
        out.append(bytes);
        // Shorter values are padded with zeros and longer ones cut, giving exactly size bytes so
        // the reader's size check holds.
        out.append(QByteArray(size - int(bytes.size()), '\0'));
        break;
    }
    default:
        RaiseGetLogField();
    }
}

// Reads the format back, raising on any byte that does not follow it.
class TReader {
public:
    // Only a reference is kept, so the array must outlive the reader.
    explicit TReader(const QByteArray& data)
        : data_(data)
    {
    }

    bool AtEnd() const { return pos_ >= data_.size(); }
    qsizetype Pos() const { return pos_; }

    QByteArray Take(qsizetype count)
    {
        // A negative count raises too, which also catches a negative 32-bit length on a long
        // entry.
        if (count < 0 || data_.size() - pos_ < count)
            RaiseVlException(QStringLiteral("Datos incompletos en la posición %1").arg(pos_));
        const QByteArray bytes = data_.mid(pos_, count);
        pos_ += count;
        return bytes;
    }

    template <typename T>
    T Number()
    {
        // Reads through Take, so running past the end raises instead of reading beyond the data.
        return qFromLittleEndian<T>(Take(sizeof(T)).constData());
    }

    quint8 Byte() { return Number<quint8>(); }
    // A count byte, then that many bytes decoded from Windows-1252.
    QString Counted() { return DecodeWindows1252(Take(Byte())); }

private:
    const QByteArray& data_;
    qsizetype pos_ = 0;
};

TVariant ReadSized(TReader& in, TFieldType type, int size)
{
    // Zero is the empty marker, so both unassigned and null values come back as null.
    const int length = in.Byte();
    if (length == 0)
        return TVariant::Null();
    const QByteArray bytes = in.Take(length);
    TReader value(bytes);
    // Each type allows one length, matching what AppendNative writes. Any other length raises and
    // names the type.
    const auto check = [&](int expected) {
        if (length != expected)
            RaiseVlException(QStringLiteral("Tamaño %1 no válido para un campo %2").arg(length).arg(FieldTypeName(type)));
    };
    switch (type) {
    case ftSmallint: check(2); return TVariant(qint64(value.Number<qint16>()));
    case ftInteger: check(4); return TVariant(qint64(value.Number<qint32>()));
    case ftWord: check(2); return TVariant(qint64(value.Number<quint16>()));
    case ftBoolean: check(2); return TVariant(value.Number<qint16>() != 0);
    case ftFloat: case ftCurrency: case ftBCD: check(8); return TVariant(value.Number<double>());
    // Day 693595 gives date number 1.
    case ftDate: check(4); return TVariant(TDateNumber{double(value.Number<qint32>() - kDateDelta)});
    // Milliseconds become the day fraction, so 43200000 gives 0.5.
    case ftTime: check(4); return TVariant(TDateNumber{value.Number<qint32>() / kMsecsPerDay});
    case ftDateTime: {
        check(8);
        const double total = value.Number<double>();
        // floor splits whole days from the remainder. 693595 × 86400000 + 43200000 yields days
        // 693595 and fraction 0.5, which are passed on as date 1 and time 0.5.
        const double days = std::floor(total / kMsecsPerDay);
        return TVariant(TDateNumber{ComposeDateTime(days - double(kDateDelta), (total - days * kMsecsPerDay) / kMsecsPerDay)});
    }
    // Among sized types only ftBytes reaches here, and its length must equal the field's declared
    // size.
    default: check(size); return TVariant(bytes);
    }
}

} // namespace

QByteArray EncodeLogRecord(const TLogRecord& record)
{
    QByteArray out;
    // Reserves the 14 fixed bytes (8 time stamp, 1 name count, 1 operation, 4 length), room for a
    // 255-byte name, and the data.
    out.reserve(14 + 255 + record.Data.size());
    AppendLE(out, record.TimeStamp);
    AppendCounted(out, record.Name);
    out.append(char(record.Operation));
    AppendLE(out, qint32(record.Data.size()));
    out.append(record.Data);
    return out;
}

void AppendFieldEntry(QByteArray& data, int fieldNo, TFieldType type, int size, const TVariant& value)
{
    // Remembered so that a failure can cut the partial entry back out and leave data as it was.
    const qsizetype start = data.size();
    // Field numbers take one byte.
    data.append(char(quint8(fieldNo)));
    try {
        switch (EntryKind(type)) {
        case ekCounted:
            AppendCounted(data, value.ToString());
            break;
        case ekSized:
            if (value.IsEmpty()) {
                data.append('\0');
            } else {
                // A placeholder size byte is patched once the value is written; a double, for
                // example, gives 8.
                const qsizetype sizeAt = data.size();
                data.append('\0');
                AppendNative(data, type, size, value);
                data[sizeAt] = char(quint8(data.size() - sizeAt - 1));
            }
            break;
        case ekLong: {
            // Memo text is encoded as Windows-1252 and other long types take their raw bytes. An
            // empty value writes length 0 and reads back as empty content, not null.
            const QByteArray content = value.IsEmpty() ? QByteArray()
                : type == ftMemo                       ? EncodeWindows1252(value.ToString())
                                                       : value.ToBytes();
            AppendLE(data, qint32(content.size()));
            data.append(content);
            break;
        }
        // Only the field number is written.
        case ekNumberOnly:
            break;
        }
    } catch (const EConvertError&) {
        data.truncate(start);
        RaiseGetLogField();
    } catch (...) {
        data.truncate(start);
        throw;
    }
}

QByteArray EncodeStatementData(const QString& sql, const TParams& params)
{
    // The limit is checked in QString units, before encoding.
    if (sql.size() > kMaxStatementLength)
        RaiseVlException(QStringLiteral("La sentencia tiene %1 caracteres; el registro de cambios admite hasta %2")
                             .arg(sql.size())
                             .arg(kMaxStatementLength));
    QByteArray data;
    const QByteArray text = EncodeWindows1252(sql);
    // The 16-bit length includes the trailing zero, so "select 1" gives 9.
    AppendLE(data, quint16(text.size() + 1));
    data.append(text);
    data.append('\0');
    for (int i = 0; i < params.Count(); ++i) {
        const TParam& param = params.Items(i);
        // Each parameter is a type byte, a counted name and a counted value text. Null values and
        // empty values both write an empty text.
        data.append(char(quint8(param.DataType())));
        AppendCounted(data, param.Name());
        AppendCounted(data, param.IsNull() ? QString() : param.AsString());
    }
    data.append(kLogEndByte);
    return data;
}

std::vector<TLogRecord> ReadLogRecords(const QByteArray& bytes, QString& error, std::vector<qsizetype>* positions)
{
    std::vector<TLogRecord> records;
    error.clear();
    qsizetype pos = 0;
    // The error stays empty only when every byte belongs to a complete record. At the first bad
    // record the loop stops, keeps the records read before it, and names that record's offset in
    // the error.
    while (pos < bytes.size()) {
        const qsizetype left = bytes.size() - pos;
        // The name count sits at offset 8, after the time stamp. With 8 or fewer bytes left it is
        // taken as 0, and the size check then reports the record as incomplete.
        const int nameLength = left > 8 ? quint8(bytes[pos + 8]) : 0;
        if (left < 14 + nameLength) {
            error = QStringLiteral("Registro incompleto en la posición %1").arg(pos);
            break;
        }
        const quint8 operation = quint8(bytes[pos + 9 + nameLength]);
        const qint32 length = qFromLittleEndian<qint32>(bytes.constData() + pos + 10 + nameLength);
        // An operation outside loInsert to loStatement, or a negative length, is reported as
        // invalid rather than incomplete.
        if (operation < loInsert || operation > loStatement || length < 0) {
            error = QStringLiteral("Registro no válido en la posición %1").arg(pos);
            break;
        }
        // The data must fit in what is left after the 14-byte header and the name.
        if (left - 14 - nameLength < length) {
            error = QStringLiteral("Registro incompleto en la posición %1").arg(pos);
            break;
        }
        TLogRecord record;
        record.TimeStamp = qFromLittleEndian<double>(bytes.constData() + pos);
        record.Name = DecodeWindows1252(bytes.mid(pos + 9, nameLength));
        record.Operation = TLogOperation(operation);
        record.Data = bytes.mid(pos + 14 + nameLength, length);
        records.push_back(std::move(record));
        // When given, positions receives each record's start offset in step with records.
        if (positions)
            positions->push_back(pos);
        pos += 14 + nameLength + length;
    }
    return records;
}

std::vector<TLogFieldEntry> ReadFieldEntries(const QByteArray& data, TLogOperation operation,
    const std::function<std::optional<TFieldDef>(int fieldNo)>& fieldOf)
{
    std::vector<TLogFieldEntry> entries;
    TReader in(data);
    // Deletion data has no end byte; it simply ends with the bytes.
    const bool ended = operation != loDeletion;
    for (;;) {
        if (in.AtEnd()) {
            if (ended)
                RaiseVlException(QStringLiteral("Falta el byte final de los datos"));
            break;
        }
        const quint8 fieldNo = in.Byte();
        // Outside deletions, a field number equal to kLogEndByte ends the data, and it must be the
        // last byte.
        if (ended && char(fieldNo) == kLogEndByte) {
            if (!in.AtEnd())
                RaiseVlException(QStringLiteral("Datos de más tras el byte final, en la posición %1").arg(in.Pos()));
            break;
        }
        const std::optional<TFieldDef> def = fieldOf(fieldNo);
        // An unknown number raises with the entry's own position, one before the byte just read.
        if (!def)
            RaiseVlException(QStringLiteral("Campo %1 desconocido en la posición %2").arg(fieldNo).arg(in.Pos() - 1));
        TLogFieldEntry entry;
        entry.FieldNo = fieldNo;
        switch (EntryKind(def->DataType)) {
        case ekCounted:
            entry.Value = in.Counted();
            break;
        case ekSized:
            entry.Value = ReadSized(in, def->DataType, def->Size);
            break;
        case ekLong: {
            // A negative length, or one longer than the bytes left, raises through Take.
            const QByteArray content = in.Take(in.Number<qint32>());
            entry.Value = def->DataType == ftMemo ? TVariant(DecodeWindows1252(content)) : TVariant(content);
            break;
        }
        case ekNumberOnly:
            break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

TLogStatement ReadStatementData(const QByteArray& data)
{
    TReader in(data);
    TLogStatement statement;
    const quint16 length = in.Number<quint16>();
    // A zero length would leave no room for the required trailing zero.
    if (length == 0)
        RaiseVlException(QStringLiteral("Longitud de sentencia no válida"));
    const QByteArray text = in.Take(length);
    // The length of at least 1 guarantees the text has a last byte to check.
    if (text.back() != '\0')
        RaiseVlException(QStringLiteral("Falta el cero final de la sentencia"));
    statement.Sql = DecodeWindows1252(text.chopped(1));
    for (;;) {
        // Byte raises once the data is used up, so a missing end byte is reported as incomplete
        // data.
        const quint8 type = in.Byte();
        if (char(type) == kLogEndByte)
            break;
        TLogStatementParam param;
        param.Type = type;
        param.Name = in.Counted();
        param.Value = in.Counted();
        statement.Params.push_back(std::move(param));
    }
    if (!in.AtEnd())
        RaiseVlException(QStringLiteral("Datos de más tras el byte final, en la posición %1").arg(in.Pos()));
    return statement;
}
