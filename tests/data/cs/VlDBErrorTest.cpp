/*
 * Checks how database errors are classified and translated, mostly against a real Firebird
 * database built from kSchema. ServerMessage runs one statement through a cached query and returns
 * the raw EDatabaseError text. ConflictMessage produces a lock conflict between two attachments.
 * The tests feed these texts, and some literal texts, to VlErrorKind and VlInterpretError. Other
 * tests cover the parameter and field value helpers, line and column parsing in EVlDatabaseError,
 * and how VlRaiseOwnErrors and VlShowErrorWindow change which exception a failing query raises.
 * Global settings are either cleared at the end of a test or set through TScopedValue.
 */
#include "data/cs/VlConnectionCS.h"
#include "data/cs/VlDBError.h"
#include "data/cs/VlQueryCS.h"
#include "framework/core/Exceptions.h"
#include "tests/common/FirebirdTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include <gtest/gtest.h>

namespace {

// The double semicolons separate statements, so the trigger bodies can keep their own single ones.
// CLIENTES has a primary key and a required NOMBRE. FK_FACT_CLI ties FACTURAS to it. TR_FACT
// raises EX_NO when NUM would become negative. TR_FACT_CLI rewrites the referenced customer after
// every FACTURAS update, so updating an invoice also writes a CLIENTES row. One seed row in each
// table gives the duplicate-key and delete cases something to collide with.
const QString kSchema = QStringLiteral(
    "create table CLIENTES (ID integer not null primary key, NOMBRE varchar(30) not null);;"
    "create table FACTURAS (NUM integer not null primary key, CLIENTE integer, "
    "constraint FK_FACT_CLI foreign key (CLIENTE) references CLIENTES (ID));;"
    "create exception EX_NO 'No se admite';;"
    "create trigger TR_FACT for FACTURAS before update as begin if (new.NUM < 0) then exception EX_NO; end;;"
    "create trigger TR_FACT_CLI for FACTURAS after update as begin "
    "update CLIENTES set NOMBRE = NOMBRE where ID = new.CLIENTE; end;;"
    "insert into CLIENTES values (1, 'Ana');;"
    "insert into FACTURAS values (10, 1)");

// The server's message for a failing statement, as a plain database error
// carries it with both switches off.
QString ServerMessage(TVlConnectionCS& connection, const QString& sql)
{
    // Set before the try, so the catch block sees a defined pointer even if QueryCreate throws.
    TVlQueryCS* query = nullptr;
    try {
        query = QueryCreate({ sql }, &connection);
        // Selects must be opened and every other kind executed, so the statement kind picks the
        // call.
        if (VlStatementKind(sql) == voSelect)
            query->Open();
        else
            query->ExecSQL();
    } catch (const EDatabaseError& e) {
        // The query is given back before returning, so a failure does not leave it taken from the
        // cache.
        VlQueryRelease(query);
        return e.Message();
    }
    VlQueryRelease(query);
    // An empty result means the statement succeeded; ConflictMessage relies on this.
    return QString();
}

TEST(VlDBError, RealFirebirdErrorsAreClassifiedAndTranslated)
{
    TFbTestDatabase db(kSchema);
    auto connection = Connect(db);
    // Only FACTURAS gets a display name. The expected foreign-key texts therefore show "Facturas
    // emitidas" for it and the raw name CLIENTES for the other table. The list is global and is
    // cleared at the end.
    VlTableDisplayNames() = QStringList { QStringLiteral("FACTURAS=Facturas emitidas") };
    struct {
        const char* sql;
        TVlOperation operation;
        // Only a prefix is compared, because the rest varies; the primary key's constraint name is
        // generated by the server after "INTEG_".
        const char* serverStart; // Firebird 3's own first line
        TVlErrorKind kind;
        // A null translation means the message is expected back unchanged apart from trimming, as
        // with the trigger's own exception.
        const char* translated;
    } cases[] = {
        { "insert into CLIENTES values (1, 'Otra')", voInsert, "violation of PRIMARY or UNIQUE KEY constraint \"INTEG_",
            ekDuplicateKey, "Ya existe otro registro con esa clave." },
        { "insert into FACTURAS values (11, 5)", voInsert, "violation of FOREIGN KEY constraint \"FK_FACT_CLI\" on table \"FACTURAS\"",
            ekForeignKey, "Falta el registro principal (no hay \"CLIENTES\"). Imposible insertar en \"Facturas emitidas\"." },
        { "delete from CLIENTES where ID = 1", voDelete, "violation of FOREIGN KEY constraint \"FK_FACT_CLI\" on table \"FACTURAS\"",
            ekForeignKey, "Este registro de \"CLIENTES\" tiene registros relacionados en \"Facturas emitidas\". Imposible borrar." },
        { "update FACTURAS set CLIENTE = 9", voUpdate, "violation of FOREIGN KEY constraint \"FK_FACT_CLI\" on table \"FACTURAS\"",
            ekForeignKey, "Este registro de \"Facturas emitidas\" referencia a otro registro que no existe en \"CLIENTES\". Imposible modificar." },
        { "insert into CLIENTES (ID) values (2)", voInsert, "validation error for column \"CLIENTES\".\"NOMBRE\", value \"*** null ***\"",
            ekRequiredField, "Falta por dar valor a un campo obligatorio." },
        { "select NOMBRE, APELLIDO from CLIENTES", voSelect, "Dynamic SQL Error", ekOther,
            "Nombre de campo incorrecto.\r\nAPELLIDO" },
        { "update FACTURAS set NUM = -1", voUpdate, "exception 1", ekOther, nullptr },
        { "select ID from CLIENTES where ID = 'x'", voSelect, "conversion error from string \"x\"", ekOther,
            "Error al convertir el texto \"x\"" },
    };
    // Each case makes three checks: the raw server prefix, the kind VlErrorKind gives, and the
    // text VlInterpretError produces for the case's operation. The same foreign-key violation
    // yields three different texts for insert, delete and update.
    for (const auto& c : cases) {
        const QString message = ServerMessage(*connection, QString::fromLatin1(c.sql));
        EXPECT_TRUE(message.startsWith(QString::fromLatin1(c.serverStart))) << c.sql << "\n" << message.toStdString();
        EXPECT_EQ(c.kind, VlErrorKind(message)) << c.sql;
        const TVlInterpretedError interpreted = VlInterpretError(message, connection.get(), c.operation);
        EXPECT_EQ(c.translated ? QString::fromUtf8(c.translated) : message.trimmed(), interpreted.Message)
            << c.sql << "\n" << message.toStdString();
    }
    // Cleared so later tests see no display names.
    VlTableDisplayNames().clear();
}

TEST(VlDBError, TriggerExceptionKeepsTheServerTextWithItsLine)
{
    TFbTestDatabase db(kSchema);
    auto connection = Connect(db);
    // A negative NUM fires TR_FACT, so the message carries the exception name, its text and the
    // trigger position.
    const QString message = ServerMessage(*connection, QStringLiteral("update FACTURAS set NUM = -1"));
    EXPECT_EQ(QStringLiteral("exception 1\nEX_NO\nNo se admite\nAt trigger 'TR_FACT' line: 1, col: 82").toStdString(),
        message.toStdString());
}

// The server's message when `other`, not waiting on locks, runs `sql`
// while `holder` keeps customer 1 locked. A direct run, without the retry
// of ExecSQL, so the server's own text comes back.
QString ConflictMessage(TVlConnectionCS& holder, TVlConnectionCS& other, const QString& sql)
{
    // The holder's update keeps customer 1 locked until its rollback.
    holder.StartTransaction();
    // An empty text means the holder's update succeeded and the lock is held.
    EXPECT_TRUE(ServerMessage(holder, QStringLiteral("update CLIENTES set NOMBRE = 'x' where ID = 1")).isEmpty());
    other.StartTransaction();
    QString message;
    try {
        TVlQueryCS direct;
        direct.SetConnection(&other);
        direct.SetSQL(sql);
        // Open is used even for an update statement.
        direct.Open();
    } catch (const EDatabaseError& e) {
        message = e.Message();
    }
    // Both transactions are rolled back, so the lock is released and neither change is kept.
    holder.Rollback();
    other.Rollback();
    return message;
}

TEST(VlDBError, UpdateConflictWithASecondAttachmentIsADeadlock)
{
    TFbTestDatabase db(kSchema);
    auto holder = Connect(db);
    // The second argument false gives the no-wait attachment that ConflictMessage expects.
    auto other = Connect(db, false);
    const QString message = ConflictMessage(*holder, *other, QStringLiteral("update CLIENTES set NOMBRE = 'y' where ID = 1"));
    // Expected layout: the kind line, the conflict line, then a line with a transaction number
    // that varies between runs, so only its start is checked.
    const QStringList lines = message.split(QLatin1Char('\n'));
    ASSERT_EQ(3, lines.size()) << message.toStdString();
    EXPECT_EQ(QStringLiteral("deadlock"), lines[0]);
    EXPECT_EQ(QStringLiteral("update conflicts with concurrent update"), lines[1]);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("concurrent transaction number is ")));
    EXPECT_EQ(ekDeadlock, VlErrorKind(message));
    // The translation is three fixed CRLF-terminated lines followed by the server's third line
    // unchanged.
    EXPECT_EQ(QStringLiteral("Error de interbloqueo.\r\nOtro usuario estaba modificando este registro.\r\n"
                             "Por favor vuelva a intentarlo.\r\n")
            + lines[2],
        VlInterpretError(message, other.get(), voUpdate).Message);
}

TEST(VlDBError, UpdateConflictInsideATriggerIsItsOwnKind)
{
    TFbTestDatabase db(kSchema);
    auto holder = Connect(db);
    auto other = Connect(db, false);
    // Updating the invoice fires TR_FACT_CLI, which writes the locked customer. The conflict
    // therefore happens inside a trigger, and the server text names it.
    const QString message = ConflictMessage(*holder, *other, QStringLiteral("update FACTURAS set NUM = 11 where NUM = 10"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("deadlock\nupdate conflicts with concurrent update\n")));
    EXPECT_TRUE(message.contains(QStringLiteral("At trigger 'TR_FACT_CLI'"))) << message.toStdString();
    EXPECT_EQ(ekDeadlockInTrigger, VlErrorKind(message));
}

// Literal texts with no connection, so no display names apply. These cases cover the keyword forms
// that VlErrorKind and VlInterpretError recognise besides Firebird 3's own messages. An already
// translated text is recognised again. A "column unknown" text without a name line yields the line
// number. A procedure location counts as in a trigger. The foreign-key text differs with and
// without the "references are present" second line. An unknown text only comes back trimmed.
TEST(VlDBError, QuotedTextsOfOlderServers)
{
    struct {
        const char* message;
        TVlOperation operation;
        TVlErrorKind kind;
        const char* translated;
    } cases[] = {
        { "key violation on table X", voInsert, ekDuplicateKey, "Ya existe otro registro con esa clave." },
        { "Ya existe otro registro con esa clave.", voOther, ekDuplicateKey, "Ya existe otro registro con esa clave." },
        { "field value required", voInsert, ekRequiredField, "Falta por dar valor a un campo obligatorio." },
        { "column unknown\nNOMBRE\nAt line 1, column 8", voSelect, ekOther, "Nombre de campo incorrecto.\r\nNOMBRE" },
        { "column unknown At line 3", voSelect, ekOther, "Nombre de campo incorrecto.\r\nLínea 3" },
        { "deadlock\nAt procedure 'P'", voUpdate, ekDeadlockInTrigger,
            "Error de interbloqueo.\r\nOtro usuario estaba modificando este registro.\r\nPor favor vuelva a intentarlo.\r\nAt procedure 'P'" },
        { "violation of FOREIGN KEY constraint \"F\" on table \"HIJOS\"\nForeign key references are present for the record.",
            voOther, ekForeignKey, "Violación de clave foránea en \"HIJOS\"." },
        { "violation of FOREIGN KEY constraint \"F\" on table \"HIJOS\"", voOther, ekForeignKey,
            "Violación de clave foránea al referenciar a \"HIJOS\"." },
        { "violation of FOREIGN KEY constraint \"F\" on table \"HIJOS\"", voInsert, ekForeignKey,
            "Falta el registro principal. Imposible insertar en \"HIJOS\"." },
        { "  something else  ", voOther, ekOther, "something else" },
    };
    for (const auto& c : cases) {
        const QString message = QString::fromUtf8(c.message);
        EXPECT_EQ(c.kind, VlErrorKind(message)) << c.message;
        EXPECT_EQ(QString::fromUtf8(c.translated), VlInterpretError(message, nullptr, c.operation).Message) << c.message;
    }
}

TEST(VlDBError, ValueTextsForTheDetailTables)
{
    // A parameter that never got a value.
    TParam unbound(QStringLiteral("A"));
    EXPECT_EQ(QStringLiteral("<Not bound>"), VlParamValueText(unbound));
    TParam null(QStringLiteral("B"));
    null.SetValue(TVariant::Null());
    EXPECT_EQ(QStringLiteral("<Nulo>"), VlParamValueText(null));
    // A blob parameter reports no content, only a fixed marker.
    TParam blob(QStringLiteral("C"), ftBlob);
    blob.SetValue(QByteArray("xy"));
    EXPECT_EQ(QStringLiteral("(Binario)"), VlParamValueText(blob));
    TParam number(QStringLiteral("D"));
    number.SetAsInteger(12);
    EXPECT_EQ(QStringLiteral("12"), VlParamValueText(number));
    EXPECT_EQ(QStringLiteral("Integer"), VlParamTypeText(number));

    // An in-memory table with one 20-character string field and one appended record.
    TVlMemQuery table;
    table.AddField(QStringLiteral("NOMBRE"), ftString, 20);
    table.CreateDataSet();
    table.Append();
    table.Fields(0).SetAsString(QStringLiteral("Ana"));
    EXPECT_EQ(QStringLiteral("String(20)"), VlFieldTypeText(table.Fields(0)));
    // The appended record has no old value, so the old-value text is the fixed empty marker.
    EXPECT_EQ(QStringLiteral("<Nada>"), VlFieldValueText(table.Fields(0), fvOld, true, false));
    EXPECT_EQ(QStringLiteral("Ana"), VlFieldValueText(table.Fields(0), fvCurrent, true, false));
}

TEST(VlDBError, LineAndColumnOfTheUntranslatedMessage)
{
    const EVlDatabaseError both(QStringLiteral("Column unknown\nNOMBRE\nAt line 1, column 8"));
    EXPECT_EQ(1, both.Line());
    EXPECT_EQ(8, both.Column());
    // Only a line number is present, so Column is 0.
    const EVlDatabaseError lineOnly(QStringLiteral("Token unknown - line 3"));
    EXPECT_EQ(3, lineOnly.Line());
    EXPECT_EQ(0, lineOnly.Column());
}

TEST(VlDBError, SwitchesDecideWhichErrorAQueryRaises)
{
    TFbTestDatabase db(kSchema);
    auto connection = Connect(db);
    const QString sql = QStringLiteral("insert into CLIENTES values (:ID, :NOMBRE)");
    // The query is given back whether ExecSQL succeeds or throws, and the error is rethrown
    // unchanged.
    auto run = [&] {
        TVlQueryCS* query = QueryCreate({ sql }, connection.get());
        try {
            // ID 1 already exists in kSchema, so the insert always breaks the primary key.
            VlBindValues(*query, { 1, QStringLiteral("Dup") });
            query->ExecSQL();
        } catch (...) {
            VlQueryRelease(query);
            throw;
        }
        VlQueryRelease(query);
    };
    try {
        run();
        FAIL();
    } catch (const EVlDatabaseError&) {
        FAIL() << "own error with the switch off";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("violation of PRIMARY or UNIQUE KEY constraint")));
    }
    // With own errors on, the failure arrives as EVlDBQueryError. It carries the translated text,
    // the operation, the SQL, the component path and a details object.
    const TScopedValue ownErrors(VlRaiseOwnErrors, true);
    try {
        run();
        ADD_FAILURE();
    } catch (const EVlDBQueryError& e) {
        EXPECT_EQ(QStringLiteral("Ya existe otro registro con esa clave."), e.Message());
        EXPECT_EQ(voInsert, e.Operation());
        EXPECT_EQ(sql, e.CommandText());
        EXPECT_EQ(QStringLiteral("TVlQueryCS: QueryCached"), e.ComponentPath());
        ASSERT_NE(nullptr, e.Details());
        // TabParams has one row per parameter. The last row is NOMBRE, numbered 2 because
        // numbering starts at 1.
        TVlMemQuery& params = e.Details()->TabParams;
        ASSERT_EQ(2, params.RecordCount());
        params.Last();
        EXPECT_EQ(QStringLiteral("2"), params.FieldByName(QStringLiteral("FieldNum")).AsString());
        EXPECT_EQ(QStringLiteral("NOMBRE"), params.FieldByName(QStringLiteral("FieldName")).AsString());
        EXPECT_EQ(QStringLiteral("String"), params.FieldByName(QStringLiteral("FieldType")).AsString());
        EXPECT_EQ(QStringLiteral("Dup"), params.FieldByName(QStringLiteral("Value")).AsString());
        EXPECT_EQ(QStringLiteral("Parámetro"), params.FieldByName(QStringLiteral("FieldName")).DisplayLabel());
        // The record table stays closed for this plain query.
        EXPECT_FALSE(e.Details()->TabRecord.Active());
    }
    int shown = 0;
    // With the window switch on, the error is passed to VlErrorWindow, and the query then raises
    // EAbort instead.
    const TScopedValue showWindow(VlShowErrorWindow, true);
    const TScopedValue window(VlErrorWindow, std::function<void(EVlDatabaseError&)>([&shown](EVlDatabaseError& error) {
        EXPECT_EQ(QStringLiteral("Ya existe otro registro con esa clave."), error.Message());
        ++shown;
    }));
    EXPECT_THROW(run(), EAbort);
    // The window callback was reached exactly once.
    EXPECT_EQ(1, shown);
}

} // namespace
