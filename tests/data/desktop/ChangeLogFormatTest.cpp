/*
 * Tests the change log's binary format. It covers field entries from AppendFieldEntry for each
 * field type, record headers from EncodeLogRecord, and statement data with parameters. It also
 * covers the readers that turn bytes back into entries, statements and records. Expected bytes are
 * written as spaced hex and compared as spaced hex strings, so a failure shows the differing
 * bytes. Entry readers take a lookup from field number to TFieldDef to decode values. Log readers
 * report a cut or malformed record with the byte position where that record starts.
 */
#include "data/desktop/ChangeLogFormat.h"

#include "framework/core/DateNumbers.h"
#include "framework/core/Exceptions.h"

#include <gtest/gtest.h>

namespace {

// Turns a spaced literal such as "03 47" into two bytes; fromHex skips the spaces.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

// Shows bytes as lowercase hex separated by spaces, so gtest prints a readable difference.
std::string Shown(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

struct EntryCase {
    const char* name;
    TFieldType type;
    int size;
    TVariant value;
    const char* bytes; // after the field number
};

// Every type's entry, byte for byte as the format gives it.
TEST(ChangeLogFormat, FieldEntriesFollowTheFormatByteForByte)
{
    const double march5 = EncodeDate(2024, 3, 5);
    const double halfPastNoon = EncodeTime(12, 30, 0, 250);
    // A string case shows that a character missing from Windows-1252 still gets one byte. The last
    // four types expect nothing after the field number: only the number is written.
    const EntryCase cases[] = {
        {"string", ftString, 20, QStringLiteral("Gil"), "03 47 69 6c"},
        {"string in Windows-1252", ftString, 20, QStringLiteral("Año €"), "05 41 f1 6f 20 80"},
        {"string with a character Windows-1252 lacks", ftString, 20, QStringLiteral("ţ"), "01 3f"},
        {"null string", ftString, 20, TVariant::Null(), "00"},
        {"fixed char", ftFixedChar, 3, QStringLiteral("ab"), "02 61 62"},
        {"smallint", ftSmallint, 0, -2, "02 fe ff"},
        {"integer", ftInteger, 0, 305419896, "04 78 56 34 12"},
        {"null integer", ftInteger, 0, TVariant::Null(), "00"},
        {"word", ftWord, 0, 65535, "02 ff ff"},
        {"true", ftBoolean, 0, true, "02 01 00"},
        {"false", ftBoolean, 0, false, "02 00 00"},
        {"float", ftFloat, 0, 2.5, "08 00 00 00 00 00 00 04 40"},
        {"currency", ftCurrency, 0, 10.25, "08 00 00 00 00 00 80 24 40"},
        {"bcd", ftBCD, 0, 1.5, "08 00 00 00 00 00 00 f8 3f"},
        {"date", ftDate, 0, TDateNumber{march5}, "04 86 46 0b 00"},
        {"first date", ftDate, 0, TDateNumber{EncodeDate(1, 1, 1)}, "04 01 00 00 00"},
        {"time", ftTime, 0, TDateNumber{halfPastNoon}, "04 3a a6 ae 02"},
        {"time of a date-time", ftTime, 0, TDateNumber{march5 + halfPastNoon}, "04 3a a6 ae 02"},
        {"date-time", ftDateTime, 0, TDateNumber{march5 + halfPastNoon}, "08 00 1d 67 f5 92 08 cd 42"},
        {"first date-time", ftDateTime, 0, TDateNumber{ComposeDateTime(EncodeDate(1, 1, 1), EncodeTime(0, 0, 0, 1))},
            "08 00 00 00 04 70 99 94 41"},
        {"null date-time", ftDateTime, 0, TVariant::Null(), "00"},
        {"bytes padded to the size", ftBytes, 4, QByteArray("\x01\x02", 2), "04 01 02 00 00"},
        {"blob", ftBlob, 0, QByteArray("\x00\xff", 2), "02 00 00 00 00 ff"},
        {"memo in Windows-1252", ftMemo, 0, QStringLiteral("ñ"), "01 00 00 00 f1"},
        {"null memo", ftMemo, 0, TVariant::Null(), "00 00 00 00"},
        {"graphic", ftGraphic, 0, QByteArray("GIF"), "03 00 00 00 47 49 46"},
        {"largeint: the number only", ftLargeint, 0, 9000000000LL, ""},
        {"autoinc: the number only", ftAutoInc, 0, 7, ""},
        {"varbytes: the number only", ftVarBytes, 0, QByteArray("x"), ""},
        {"timestamp: the number only", ftTimeStamp, 0, TDateNumber{march5}, ""},
    };
    for (const EntryCase& c : cases) {
        QByteArray data;
        AppendFieldEntry(data, 7, c.type, c.size, c.value);
        // Field number 7 is put in front as a single char, so each case compares the whole entry.
        EXPECT_EQ(Shown(data), Shown(char(7) + Hex(c.bytes))) << c.name;
    }
}

TEST(ChangeLogFormat, AStringIsCutTo255Characters)
{
    QByteArray data;
    // With size 400 and 300 characters, only 255 characters are kept. The length byte reads 255,
    // and the total is the field number plus the length byte plus 255 bytes.
    AppendFieldEntry(data, 1, ftString, 400, QString(300, u'x'));
    ASSERT_EQ(data.size(), 2 + 255);
    EXPECT_EQ(quint8(data[1]), 255);
    EXPECT_EQ(data.mid(2), QByteArray(255, 'x'));
}

TEST(ChangeLogFormat, AValueTheTypeCannotHoldIsErrorEnGetLogField)
{
    const struct {
        TFieldType type;
        int size;
        TVariant value;
    } cases[] = {{ftDate, 0, TDateNumber{5e7}}, {ftBytes, 0, QByteArray("x")}, {ftInteger, 0, QStringLiteral("doce")}};
    for (const auto& c : cases) {
        QByteArray data("keep");
        try {
            AppendFieldEntry(data, 1, c.type, c.size, c.value);
            ADD_FAILURE() << FieldTypeName(c.type).toStdString();
        } catch (const EVlException& error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Error en GetLogField"));
        }
        // A throw must leave the caller's array exactly as it was.
        EXPECT_EQ(data, QByteArray("keep")); // nothing half written
    }
}

TEST(ChangeLogFormat, ARecordIsItsHeaderAndItsData)
{
    TLogRecord record;
    record.TimeStamp = 45356.5;
    record.Name = QStringLiteral("CLIENTES");
    record.Operation = loInsert;
    record.Data = Hex("01 03 47 69 6c ff");
    // The labels mark the time stamp, the name with its one-byte length, the operation byte, the
    // four-byte data length, and then the data unchanged.
    EXPECT_EQ(Shown(EncodeLogRecord(record)),
        Shown(Hex("00 00 00 00 90 25 e6 40" // time stamp
                  "08 43 4c 49 45 4e 54 45 53" // name
                  "01" // operation
                  "06 00 00 00" // data length
                  "01 03 47 69 6c ff")));
    // A 300-character name is cut to 255, so the record is 8 + 1 + 255 + 1 + 4 + 6 = 275 bytes,
    // with 255 in the length byte at offset 8.
    record.Name = QString(300, u'N');
    const QByteArray longName = EncodeLogRecord(record);
    EXPECT_EQ(quint8(longName[8]), 255);
    EXPECT_EQ(longName.size(), 8 + 1 + 255 + 1 + 4 + 6);
}

TEST(ChangeLogFormat, AStatementCarriesItsTextAndItsParameters)
{
    TParams params;
    // ParseSQL creates the A, Nombre and C parameters; the text it returns is not needed here.
    const QString sql = params.ParseSQL(QStringLiteral("update T set A = :A, B = :Nombre where C = :C"));
    Q_UNUSED(sql);
    params.ParamByName(QStringLiteral("A")).SetAsInteger(7);
    params.ParamByName(QStringLiteral("Nombre")).SetAsString(QStringLiteral("Peña"));
    params.ParamByName(QStringLiteral("C")).SetValue(TVariant::Null());
    const QString text = QStringLiteral("update T set A = :A, B = :Nombre where C = :C");
    const QByteArray data = EncodeStatementData(text, params);
    QByteArray expected;
    // The text is 45 characters, so its two length bytes are 46 and 0. The text follows as Latin-1
    // with a trailing zero, then each parameter, then a closing ff byte.
    expected.append(char(text.size() + 1)).append('\0');
    expected.append(text.toLatin1()).append('\0');
    expected.append(Hex("03 01 41 01 37")); // integer A = "7"
    expected.append(Hex("01 06")).append("Nombre").append(Hex("04 50 65 f1 61")); // string "Peña"
    expected.append(Hex("00 01 43 00")); // unknown type, C null: empty text
    expected.append(Hex("ff"));
    EXPECT_EQ(Shown(data), Shown(expected));

    // Reading back gives the same text and three parameters. The second keeps its string type,
    // name and value.
    const TLogStatement back = ReadStatementData(data);
    EXPECT_EQ(back.Sql, text);
    ASSERT_EQ(back.Params.size(), 3u);
    EXPECT_EQ(back.Params[1].Type, int(ftString));
    EXPECT_EQ(back.Params[1].Name, QStringLiteral("Nombre"));
    EXPECT_EQ(back.Params[1].Value, QStringLiteral("Peña"));
}

TEST(ChangeLogFormat, AStatementTooLongForItsTwoLengthBytesIsRefused)
{
    TParams none;
    // kMaxStatementLength characters still encode. One more throws, and the message gives both the
    // actual and the allowed length.
    EXPECT_NO_THROW(EncodeStatementData(QString(kMaxStatementLength, u'x'), none));
    try {
        EncodeStatementData(QString(kMaxStatementLength + 1, u'x'), none);
        FAIL() << "a statement of 65 535 characters was encoded";
    } catch (const EVlException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("La sentencia tiene 65535 caracteres; el registro de cambios admite hasta 65534"));
    }
}

// What the writer puts, the reader gives back, type by type.
TEST(ChangeLogFormat, FieldEntriesReadBackThroughTheTableTypes)
{
    const std::vector<TFieldDef> fields{{QStringLiteral("S"), ftString, 20}, {QStringLiteral("I"), ftInteger},
        {QStringLiteral("D"), ftDateTime}, {QStringLiteral("M"), ftMemo}, {QStringLiteral("B"), ftBoolean},
        {QStringLiteral("L"), ftLargeint}, {QStringLiteral("N"), ftFloat}, {QStringLiteral("T"), ftTime},
        {QStringLiteral("Y"), ftBytes, 3}, {QStringLiteral("F"), ftDate}};
    const double stamp = ComposeDateTime(EncodeDate(1850, 6, 1), EncodeTime(6, 0, 0, 5));
    // The values include an empty TVariant and a null, as well as dates from 1850 and 9999.
    const std::vector<TVariant> values{QStringLiteral("Peña"), -7, TDateNumber{stamp}, QStringLiteral("largo"), true,
        TVariant(), TVariant::Null(), TDateNumber{EncodeTime(23, 59, 59, 999)}, QByteArray("abc"),
        TDateNumber{EncodeDate(9999, 12, 31)}};
    QByteArray data;
    for (size_t i = 0; i < fields.size(); ++i)
        AppendFieldEntry(data, int(i) + 1, fields[i].DataType, fields[i].Size, values[i]);
    // The end byte closes the entries of an insert.
    data.append(kLogEndByte);
    const auto fieldOf = [&](int no) -> std::optional<TFieldDef> {
        return no >= 1 && no <= int(fields.size()) ? std::optional(fields[size_t(no - 1)]) : std::nullopt;
    };
    const auto entries = ReadFieldEntries(data, loInsert, fieldOf);
    ASSERT_EQ(entries.size(), fields.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].FieldNo, int(i) + 1);
        // Date-time values are compared within 1e-9 instead of exactly.
        if (values[i].Kind() == TVarKind::DateTime)
            EXPECT_NEAR(entries[i].Value.ToDouble(), values[i].ToDouble(), 1e-9) << i;
        else
            EXPECT_EQ(entries[i].Value, values[i]) << i;
    }
    // A deletion has no end byte; the others must have one.
    EXPECT_EQ(ReadFieldEntries(data.left(data.indexOf(char(2))), loDeletion, fieldOf).size(), 1u);
    // Without its end byte a modification is rejected, and an insert with a byte after the end
    // byte is rejected too.
    EXPECT_THROW(ReadFieldEntries(data.chopped(1), loModification, fieldOf), EVlException);
    EXPECT_THROW(ReadFieldEntries(data + "x", loInsert, fieldOf), EVlException);
    // Field 11 is not in fieldOf, so an entry for it throws.
    EXPECT_THROW(ReadFieldEntries(QByteArray("\x0b\x00", 2), loDeletion, fieldOf), EVlException); // no field 11
}

// Any cut of a log inside a record is seen, at the record's start; a cut
// between records reads cleanly.
TEST(ChangeLogFormat, TheReaderStopsAtAnIncompleteRecord)
{
    TLogRecord first;
    first.Name = QStringLiteral("A");
    first.Operation = loDeletion;
    first.Data = Hex("01 04 01 00 00 00");
    TLogRecord second = first;
    second.Name = QStringLiteral("BB");
    second.Operation = loInsert;
    const QByteArray one = EncodeLogRecord(first);
    const QByteArray log = one + EncodeLogRecord(second);
    // Every cut from 0 to the whole log is tried. Only 0, the end of the first record and the full
    // length leave whole records.
    for (qsizetype cut = 0; cut <= log.size(); ++cut) {
        QString error;
        std::vector<qsizetype> positions;
        const auto records = ReadLogRecords(log.left(cut), error, &positions);
        if (cut == 0 || cut == one.size() || cut == log.size()) {
            EXPECT_TRUE(error.isEmpty()) << cut;
            EXPECT_EQ(records.size(), cut == 0 ? 0u : (cut == one.size() ? 1u : 2u)) << cut;
        } else {
            // The error gives the start of the broken record: 0 inside the first, one.size()
            // inside the second. Records that are already whole are still returned, each with a
            // position.
            const qsizetype start = cut < one.size() ? 0 : one.size();
            EXPECT_EQ(error, QStringLiteral("Registro incompleto en la posición %1").arg(start)) << cut;
            EXPECT_EQ(records.size(), cut < one.size() ? 0u : 1u) << cut;
        }
        EXPECT_EQ(positions.size(), records.size());
    }
    QString error;
    const auto records = ReadLogRecords(log, error);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Name, QStringLiteral("BB"));
    EXPECT_EQ(records[1].Data, first.Data);
    QByteArray bad = log;
    // The offset is one.size() plus 8 time-stamp bytes, 1 name-length byte and the 2 bytes of
    // "BB". The reader rejects 9 as an operation, and the error points to that record's start.
    bad[one.size() + 8 + 1 + 2] = char(9); // second record's operation
    ReadLogRecords(bad, error);
    EXPECT_EQ(error, QStringLiteral("Registro no válido en la posición %1").arg(one.size()));
}

} // namespace
