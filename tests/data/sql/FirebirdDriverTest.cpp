/*
 * Exercises the Firebird driver end to end against a scratch database. Each test builds a
 * TFbTestDatabase from a create-table script, attaches one or more drivers, prepares statements,
 * runs them with TVariant parameter lists and reads results back through SqlRows. The cases cover
 * type mapping of parameters and columns, server-side conversion and nulls, affected-row counts,
 * transaction visibility between attachments, error text and codes, text length limits, connection
 * character sets, boolean encoding and a lost attachment. A prepared statement depends on its
 * driver's connection, so disconnecting or losing the attachment makes its later Execute calls
 * throw ESqlDriverError.
 */
#include "data/sql/FirebirdDriver.h"
#include "tests/common/FirebirdTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Shared schema with one column per tested type, in the same order as the 13 parameters and the
// expected field types below; ID is the only not-null column, which the Required checks rely on.
const QString kTypes = QStringLiteral(
    "create table T (ID integer not null primary key, S varchar(40), C char(5), N numeric(15,2), "
    "D date, TM time, TS timestamp, F double precision, B boolean, M blob sub_type text, BIN blob sub_type 0, "
    "BIG bigint, SM smallint)");

TEST(FirebirdDriver, EveryColumnTypeRoundTripsThroughParameters)
{
    TFbTestDatabase db(kTypes);
    auto driver = db.Attach();
    // 1234/864000000 of a day is 0.1234 seconds, because a day has 86400 seconds of 10000 ticks
    // each.
    const double stamp = 38051.0 + 0.5 + 1234.0 / 864000000.0; // 5 March 2004 12:00:00.1234
    // The explicit length 4 keeps the leading zero byte, which would otherwise end the C string at
    // once.
    const QByteArray binary("\x00\x01\xFF\x80", 4);
    auto insert = driver->Prepare(QStringLiteral("insert into T values (?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    ASSERT_EQ(13, insert->ParamCount());
    // The CHAR(5) value "ab" comes back padded to five characters, and the memo of 5001 characters
    // ending in a non-ASCII letter must not be cut or mangled.
    insert->Execute({ 1, QStringLiteral("Año €uro ‰"), QStringLiteral("ab"), 1234.56, TDateNumber { 38051 },
        TDateNumber { 0.75 }, TDateNumber { stamp }, 2.5, true, QString(5000, QLatin1Char('x')) + QStringLiteral("ñ"),
        binary, 9000000000LL, 7 });
    EXPECT_EQ(1, insert->RowsAffected());

    const auto rows = SqlRows(*driver, QStringLiteral("select * from T"));
    ASSERT_EQ(1u, rows.size());
    const auto& r = rows[0];
    EXPECT_EQ(TVariant(1), r[0]);
    EXPECT_EQ(TVariant(QStringLiteral("Año €uro ‰")), r[1]);
    EXPECT_EQ(TVariant(QStringLiteral("ab   ")), r[2]);
    EXPECT_DOUBLE_EQ(1234.56, r[3].ToDouble());
    EXPECT_EQ(TVariant(TDateNumber { 38051 }), r[4]);
    EXPECT_EQ(TVariant(TDateNumber { 0.75 }), r[5]);
    EXPECT_EQ(TVarKind::DateTime, r[6].Kind());
    // The timestamp is compared in whole ten-thousandths of a second after rounding, so
    // floating-point noise in the day fraction cannot fail the test.
    EXPECT_EQ(std::llround(stamp * 864000000.0), std::llround(r[6].ToDouble() * 864000000.0));
    EXPECT_EQ(TVariant(2.5), r[7]);
    EXPECT_EQ(TVariant(true), r[8]);
    EXPECT_EQ(TVariant(QString(5000, QLatin1Char('x')) + QStringLiteral("ñ")), r[9]);
    EXPECT_EQ(TVariant(binary), r[10]);
    EXPECT_EQ(TVariant(9000000000LL), r[11]);
    EXPECT_EQ(TVariant(7), r[12]);

    auto columns = driver->Prepare(QStringLiteral("select * from T"))->Columns();
    // Expected driver field types, one per column of kTypes; numeric(15,2) maps to ftFMTBcd and a
    // text blob to ftMemo.
    const std::vector<TFieldType> types = { ftInteger, ftString, ftFixedChar, ftFMTBcd, ftDate, ftTime, ftTimeStamp,
        ftFloat, ftBoolean, ftMemo, ftBlob, ftLargeint, ftSmallint };
    ASSERT_EQ(types.size(), columns.size());
    for (size_t i = 0; i < types.size(); ++i)
        EXPECT_EQ(types[i], columns[i].DataType) << columns[i].Name.toStdString();
    EXPECT_EQ(QStringLiteral("S"), columns[1].Name);
    EXPECT_EQ(40, columns[1].Size);
    EXPECT_TRUE(columns[0].Required);
    EXPECT_FALSE(columns[1].Required);
}

// Text values bound to integer and numeric columns are converted by the server, and both
// TVariant::Null() and a default TVariant store NULL.
TEST(FirebirdDriver, NullsAndTextIntoNumbersConvertAtTheServer)
{
    TFbTestDatabase db(kTypes);
    auto driver = db.Attach();
    driver->Prepare(QStringLiteral("insert into T (ID, N, S, D) values (?, ?, ?, ?)"))
        ->Execute({ QStringLiteral("2"), QStringLiteral("3.25"), TVariant::Null(), TVariant() });
    const auto rows = SqlRows(*driver, QStringLiteral("select ID, N, S, D from T where ID = ?"), { 2 });
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(TVariant(2), rows[0][0]);
    EXPECT_DOUBLE_EQ(3.25, rows[0][1].ToDouble());
    EXPECT_TRUE(rows[0][2].IsNull());
    EXPECT_TRUE(rows[0][3].IsNull());
}

TEST(FirebirdDriver, RowsAffectedCountsUpdatesAndDeletes)
{
    TFbTestDatabase db(kTypes);
    auto driver = db.Attach();
    auto insert = driver->Prepare(QStringLiteral("insert into T (ID, SM) values (?, ?)"));
    // SM gets i % 2, so IDs 1, 3 and 5 hold 1 and the update below touches exactly three rows.
    for (int i = 1; i <= 5; ++i)
        insert->Execute({ i, i % 2 });
    auto update = driver->Prepare(QStringLiteral("update T set S = 'x' where SM = ?"));
    update->Execute({ 1 });
    EXPECT_EQ(3, update->RowsAffected());
    auto remove = driver->Prepare(QStringLiteral("delete from T"));
    remove->Execute({});
    EXPECT_EQ(5, remove->RowsAffected());
    EXPECT_FALSE(remove->IsSelect());
}

TEST(FirebirdDriver, ExplicitTransactionRollsBackAndOtherAttachmentSeesOnlyCommits)
{
    TFbTestDatabase db(kTypes);
    auto a = db.Attach();
    auto b = db.Attach();
    a->StartTransaction();
    a->Prepare(QStringLiteral("insert into T (ID) values (1)"))->Execute({});
    // The second attachment must not see a's uncommitted insert.
    EXPECT_TRUE(SqlRows(*b, QStringLiteral("select ID from T")).empty());
    a->Rollback();
    // After the rollback even a no longer sees the row.
    EXPECT_TRUE(SqlRows(*a, QStringLiteral("select ID from T")).empty());
    a->StartTransaction();
    a->Prepare(QStringLiteral("insert into T (ID) values (2)"))->Execute({});
    a->Commit();
    // Only the committed row with ID 2 becomes visible to b.
    EXPECT_EQ(1u, SqlRows(*b, QStringLiteral("select ID from T")).size());
}

TEST(FirebirdDriver, ErrorKeepsEveryMessageLineWithCodes)
{
    TFbTestDatabase db(kTypes);
    auto driver = db.Attach();
    try {
        driver->Prepare(QStringLiteral("select NOMBRE from T"));
        FAIL() << "prepare succeeded";
    } catch (const ESqlDriverError& e) {
        // Each line of the server's status text is kept as its own entry, in order, and Message()
        // is those lines joined by newlines.
        EXPECT_EQ((QStringList { QStringLiteral("Dynamic SQL Error"), QStringLiteral("SQL error code = -206"),
                      QStringLiteral("Column unknown"), QStringLiteral("NOMBRE"), QStringLiteral("At line 1, column 8") }),
            e.Lines());
        EXPECT_EQ(-206, e.SqlCode());
        EXPECT_EQ(335544569L, e.GdsCodes().front()); // isc_dsql_error
        EXPECT_EQ(e.Lines().join(QLatin1Char('\n')), e.Message());
    }
}

TEST(FirebirdDriver, StatementOfAClosedConnectionRefusesToRun)
{
    TFbTestDatabase db(kTypes);
    auto driver = db.Attach();
    auto statement = driver->Prepare(QStringLiteral("select ID from T"));
    driver->Disconnect();
    // The statement was prepared before Disconnect, and running it afterwards must raise
    // ESqlDriverError.
    EXPECT_THROW(statement->Execute({}), ESqlDriverError);
}

// A parameter's inline length is a signed 16-bit number: longer texts go
// whole into blob columns, and anywhere else end in the server's own
// truncation error.
TEST(FirebirdDriver, TextOfAnyLengthIsStoredWholeOrRefusedByTheServer)
{
    TFbTestDatabase db(QStringLiteral("create table L (ID integer, S varchar(40), V varchar(32765), M blob sub_type text)"));
    auto driver = db.Attach();
    auto insert = driver->Prepare(QStringLiteral("insert into L (ID, M) values (?, ?)"));
    // The lengths sit around 32767 and 65535/65536, where a 16-bit length would overflow or wrap;
    // each text ends in a non-ASCII character so the last character is checked too.
    for (const int length : { 32767, 32768, 40000, 65535, 65536, 70000 }) {
        const QString text = QString(length - 1, QLatin1Char('x')) + QStringLiteral("ñ");
        insert->Execute({ length, text });
        const auto rows = SqlRows(*driver, QStringLiteral("select M, char_length(M) from L where ID = ?"), { length });
        ASSERT_EQ(1u, rows.size()) << length;
        EXPECT_EQ(TVariant(text), rows[0][0]) << length;
        // char_length must equal the full length, which shows nothing was cut from the blob.
        EXPECT_EQ(TVariant(static_cast<long long>(length)), rows[0][1]) << length;
        for (const char* column : { "S", "V" }) {
            try {
                driver->Prepare(QStringLiteral("update L set %1 = ? where ID = ?").arg(QLatin1String(column)))
                    ->Execute({ text, length });
                ADD_FAILURE() << column << " took " << length << " characters";
            } catch (const ESqlDriverError& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("string truncation"))) << e.Message().toStdString();
            }
        }
    }
    // 32765 characters fill V exactly, so a text at the column limit must still be stored whole.
    const QString fits(32765, QLatin1Char('v'));
    driver->Prepare(QStringLiteral("update L set V = ? where ID = 32767"))->Execute({ fits });
    EXPECT_EQ(TVariant(fits), SqlRows(*driver, QStringLiteral("select V from L where ID = 32767"))[0][0]);
}

TEST(FirebirdDriver, TextTravelsInTheConnectionsCharacterSet)
{
    // S and M are declared UTF8, while W takes the database default, so the same text crosses two
    // character sets.
    TFbTestDatabase db(QStringLiteral(
        "create table U (ID integer, S varchar(10) character set UTF8, W varchar(10), M blob sub_type text character set UTF8)"));
    TSqlConnectParams params = db.Params();
    params.CharSet = QStringLiteral("utf8");
    TFirebirdDriver driver;
    driver.Connect(params);
    const QString text = QStringLiteral("Ωñ€");
    driver.Prepare(QStringLiteral("insert into U values (1, ?, ?, ?)"))->Execute({ text, QStringLiteral("ñ€"), text });
    const auto rows = SqlRows(driver, QStringLiteral("select S as \"AÑO\", octet_length(S), W, M from U"));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(TVariant(text), rows[0][0]);
    // In UTF8 "Ωñ€" takes 2 + 2 + 3 = 7 bytes.
    EXPECT_EQ(TVariant(7LL), rows[0][1]);
    EXPECT_EQ(TVariant(QStringLiteral("ñ€")), rows[0][2]);
    EXPECT_EQ(TVariant(text), rows[0][3]);
    // A column alias with a non-ASCII letter must also decode through the connection's character
    // set.
    EXPECT_EQ(QStringLiteral("AÑO"), driver.Prepare(QStringLiteral("select S as \"AÑO\" from U"))->Columns()[0].Name);
    // A WIN1252 connection reads the same characters where it can hold them.
    auto win1252 = db.Attach();
    EXPECT_EQ(TVariant(QStringLiteral("ñ€")), SqlRows(*win1252, QStringLiteral("select W from U"))[0][0]);

    // Connecting in a character set the driver cannot convert must fail with this exact message
    // and leave the driver disconnected.
    params.CharSet = QStringLiteral("SJIS_0208");
    TFirebirdDriver unsupported;
    try {
        unsupported.Connect(params);
        FAIL() << "connected in a character set the driver cannot convert";
    } catch (const ESqlDriverError& e) {
        EXPECT_EQ(QStringLiteral("Juego de caracteres no admitido: SJIS_0208"), e.Message());
    }
    EXPECT_FALSE(unsupported.Connected());
}

TEST(FirebirdDriver, BooleansGoAsTAndFUnlessTheParameterIsBoolean)
{
    TFbTestDatabase db(QStringLiteral("create table B (ID integer, C char(1), V varchar(5), B boolean)"));
    auto driver = db.Attach();
    // A boolean bound to a CHAR or VARCHAR parameter is sent as "T" or "F"; only the BOOLEAN
    // column keeps a true boolean.
    driver->Prepare(QStringLiteral("insert into B values (1, ?, ?, ?)"))->Execute({ true, false, true });
    const auto rows = SqlRows(*driver, QStringLiteral("select C, V, B from B"));
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(TVariant(QStringLiteral("T")), rows[0][0]);
    EXPECT_EQ(TVariant(QStringLiteral("F")), rows[0][1]);
    EXPECT_EQ(TVariant(true), rows[0][2]);
    // The same encoding applies in a WHERE clause, so true matches the stored "T".
    EXPECT_EQ(1u, SqlRows(*driver, QStringLiteral("select ID from B where C = ?"), { true }).size());
}

TEST(FirebirdDriver, LostAttachmentClosesTheDriver)
{
    TFbTestDatabase db(kTypes);
    auto driver = db.Attach();
    auto killer = db.Attach();
    // current_connection gives this attachment's id; deleting its row from mon$attachments through
    // the second attachment ends it on the server.
    const TVariant id = SqlRows(*driver, QStringLiteral("select current_connection from rdb$database"))[0][0];
    auto kept = driver->Prepare(QStringLiteral("select ID from T"));
    killer->Prepare(QStringLiteral("delete from mon$attachments where mon$attachment_id = ?"))->Execute({ id });
    try {
        SqlRows(*driver, QStringLiteral("select ID from T"));
        FAIL() << "a killed attachment still answered";
    } catch (const ESqlDriverError& e) {
        // The failed query must report exactly one status line.
        EXPECT_EQ(QStringList { QStringLiteral("connection shutdown") }, e.Lines());
    }
    EXPECT_FALSE(driver->Connected());
    // The driver must mark itself disconnected, and a statement prepared before the loss must
    // refuse to run.
    EXPECT_THROW(kept->Execute({}), ESqlDriverError);
    // The same driver object can then reconnect with the original parameters and query again.
    driver->Connect(db.Params());
    EXPECT_TRUE(SqlRows(*driver, QStringLiteral("select ID from T")).empty());
}

TEST(FirebirdDriver, ServerVersionOfTheEmbeddedEngine)
{
    TFbTestDatabase db;
    // The version is queried with an empty host and password while db is alive; the check needs
    // only the " - " separator and "3.0" somewhere in the text.
    const QString version = FbServerVersion(QString(), QStringLiteral("SYSDBA"), QString());
    EXPECT_TRUE(version.contains(QStringLiteral(" - ")));
    EXPECT_TRUE(version.contains(QStringLiteral("3.0"))) << version.toStdString();
}

} // namespace
