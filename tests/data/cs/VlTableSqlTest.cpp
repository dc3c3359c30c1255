/*
 * Tests TVlTableSql, which turns table settings (table name, key, order and master fields, null
 * information, field types, server kind and filter) into SQL text: limited select statements, seek
 * conditions, range windows, key enumerations, locate conditions and a null-count query. Each test
 * builds settings from Clients() or ByName(), constructs a TVlTableSql and compares the produced
 * text exactly. Parameters are named :parN after the value's position in the supplied array,
 * shifted by an optional start index, so a value written as "is null" still uses up its number.
 */
#include "data/cs/VlTableSql.h"
#include "framework/core/Exceptions.h"
#include "tests/common/VlValueSupport.h"

#include <gtest/gtest.h>

namespace {

// Base settings: table "clientes", a window of 20 rows and the single key CODIGO. With no Kind
// set, Build emits the "first N" form, and it upper-cases and quotes the table name.
TVlTableSqlSettings Clients()
{
    TVlTableSqlSettings s;
    s.TableName = QStringLiteral("clientes");
    s.BufferCount = 20;
    s.KeyFields = QStringList { QStringLiteral("CODIGO") };
    return s;
}

// NOMBRE;CODIGO, NOMBRE may hold nulls (not registered), CODIGO null-free.
TVlTableSqlSettings ByName()
{
    TVlTableSqlSettings s = Clients();
    s.OrderFields = QStringList { QStringLiteral("NOMBRE") };
    // Marking CODIGO null-free keeps its conditions plain; Clients() leaves it unmarked, so there
    // the one-field range case gets "or CODIGO is null".
    s.NullInfo.insert(QStringLiteral("CODIGO"), false);
    return s;
}

// OrderFieldsFor drops leading master fields and a trailing run that repeats the key, comparing
// names without regard to case and keeping the index's spelling. For master EMP, index
// EMP;NOMBRE;NUM and key EMP;NUM, EMP leads and NUM repeats the key after the master, so only
// NOMBRE remains. A key field that is not at the tail stays.
TEST(VlTableSqlTest, OrderFieldsDropATailRepeatingTheKey)
{
    struct TCase {
        const char* name;
        QStringList master, index, key, expected;
    };
    const TCase cases[] = {
        { "index ending with the key", {}, { "NOMBRE", "CODIGO" }, { "CODIGO" }, { "NOMBRE" } },
        { "index equal to the key", {}, { "CODIGO" }, { "CODIGO" }, {} },
        { "index unrelated to the key", {}, { "NOMBRE" }, { "CODIGO" }, { "NOMBRE" } },
        { "index with the key start only", {}, { "NOMBRE", "A" }, { "A", "B" }, { "NOMBRE" } },
        { "key field inside, not at the tail", {}, { "CODIGO", "NOMBRE" }, { "CODIGO" }, { "CODIGO", "NOMBRE" } },
        { "case ignored", {}, { "nombre", "codigo" }, { "CODIGO" }, { "nombre" } },
        { "master fields leading are dropped", { "EMP" }, { "EMP", "NOMBRE", "NUM" }, { "EMP", "NUM" }, { "NOMBRE" } },
        { "master field not in the index", { "EMP" }, { "NOMBRE" }, { "EMP", "NUM" }, { "NOMBRE" } },
        { "empty index", {}, {}, { "CODIGO" }, {} },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TVlTableSql::OrderFieldsFor(c.master, c.index, c.key), c.expected) << c.name;
}

// Build gives "select [first N | top N] columns from "TABLE" [where ...] [order by ...]". When
// both a condition and an active filter exist, each is parenthesised and they are joined with
// "and"; a lone one is not wrapped. vokAscending orders by the key, vokDescending adds "desc", and
// vokNone orders only by the custom text. A limit of -1 falls back to BufferCount (20) on
// dbkInterBase and drops the limit on dbkMSSQL.
TEST(VlTableSqlTest, BuildsTheStatementShapes)
{
    struct TCase {
        const char* name;
        TVlDatabaseKind kind;
        bool filtered;
        QString filter;
        int limit;
        QString condition;
        TVlOrderKind order;
        QString custom;
        QString expected;
    };
    const TCase cases[] = {
        { "first window", dbkInterBase, false, "", 20, "", vokAscending, "",
            R"(select first 20 * from "CLIENTES" order by CODIGO)" },
        { "no limit on Firebird is the window", dbkInterBase, false, "", -1, "", vokDescending, "",
            R"(select first 20 * from "CLIENTES" order by CODIGO desc)" },
        { "no limit elsewhere", dbkMSSQL, false, "", -1, "CODIGO=:par0", vokNone, "",
            R"(select * from "CLIENTES" where CODIGO=:par0)" },
        { "top on the other server", dbkMSSQL, false, "", 5, "", vokAscending, "",
            R"(select top 5 * from "CLIENTES" order by CODIGO)" },
        { "condition and filter", dbkInterBase, true, "SALDO>0", 1, "CODIGO>:par0", vokAscending, "",
            R"(select first 1 * from "CLIENTES" where (CODIGO>:par0) and (SALDO>0) order by CODIGO)" },
        { "filter alone", dbkInterBase, true, "SALDO>0", 3, "", vokNone, "",
            R"(select first 3 * from "CLIENTES" where SALDO>0)" },
        { "filter not active", dbkInterBase, false, "SALDO>0", 3, "", vokNone, "",
            R"(select first 3 * from "CLIENTES")" },
        { "custom order", dbkInterBase, false, "", 3, "", vokNone, "CODIGO+0",
            R"(select first 3 * from "CLIENTES" order by CODIGO+0)" },
    };
    for (const TCase& c : cases) {
        // Each case starts from fresh Clients() settings, so one case's filter never carries into
        // the next.
        TVlTableSqlSettings s = Clients();
        s.Kind = c.kind;
        s.Filtered = c.filtered;
        s.Filter = c.filter;
        EXPECT_EQ(TVlTableSql(s).Build(QStringLiteral("*"), c.limit, c.condition, c.order, c.custom), c.expected)
            << c.name;
    }
}

// For dbkOther an unlimited statement still builds, but any limit throws EVlException naming
// DriverName.
TEST(VlTableSqlTest, AnotherServerRefusesLimitedStatements)
{
    TVlTableSqlSettings s = Clients();
    s.Kind = dbkOther;
    s.DriverName = QStringLiteral("Oracle");
    const TVlTableSql sql(s);
    EXPECT_EQ(sql.Build(QStringLiteral("*"), -1, QString(), vokNone), QStringLiteral(R"(select * from "CLIENTES")"));
    try {
        sql.Build(QStringLiteral("*"), 10, QString(), vokAscending);
        // Reached only when Build returned instead of throwing.
        FAIL() << "a limited statement was built";
    } catch (const EVlException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("TVlTableCS: Base de datos no soportada Oracle"));
    }
}

// Inside quoted names a double quote is doubled and the table name is upper-cased. Key names with
// a space or a quote are quoted, and so is "password". A plain upper-case name such as CODIGO
// stays bare, as in the other tests.
TEST(VlTableSqlTest, QuotesInNamesAreDoubled)
{
    TVlTableSqlSettings s = Clients();
    s.TableName = QStringLiteral("mi\"tabla");
    s.KeyFields = QStringList { QStringLiteral("CÓD IGO"), QStringLiteral("X\"Y") };
    const TVlTableSql sql(s);
    // The same quoted key list serves as the select list and as the order by list.
    EXPECT_EQ(sql.Build(sql.KeyColumnList(), 1, QString(), vokAscending),
        QStringLiteral(R"(select first 1 "CÓD IGO","X""Y" from "MI""TABLA" order by "CÓD IGO","X""Y")"));
    s.KeyFields = QStringList { QStringLiteral("password") };
    EXPECT_EQ(TVlTableSql(s).KeyColumnList(), QStringLiteral(R"("password")"));
}

TEST(VlTableSqlTest, KeyColumnsAliasRepeatsAndOrderDropsThem)
{
    TVlTableSqlSettings s = Clients();
    s.MasterFields = QStringList { QStringLiteral("EMP") };
    s.KeyFields = QStringList { QStringLiteral("EMP"), QStringLiteral("NUM") };
    // An order field that is also a later key field appears twice.
    s.OrderFields = QStringList { QStringLiteral("NUM"), QStringLiteral("NOMBRE") };
    const TVlTableSql sql(s);
    // SortKey is the master fields, then the order fields, then the key fields after the master,
    // giving EMP,NUM,NOMBRE,NUM. Passing false drops the master part.
    EXPECT_EQ(sql.SortKey(), (QStringList { "EMP", "NUM", "NOMBRE", "NUM" }));
    EXPECT_EQ(sql.SortKey(false), (QStringList { "NUM", "NOMBRE", "NUM" }));
    // The second NUM gets the alias f__1 so that the selected columns keep distinct names.
    EXPECT_EQ(sql.KeyColumnList(), QStringLiteral("EMP,NUM,NOMBRE,NUM f__1"));
    // OrderList lists each field only once, so the repeated NUM is left out, and true makes every
    // entry descending.
    EXPECT_EQ(sql.OrderList(true), QStringLiteral("EMP desc,NUM desc,NOMBRE desc"));
    // GetKeyFields joins the first n SortKey names with the separator; -1 takes all four,
    // including the duplicate.
    EXPECT_EQ(sql.GetKeyFields(QStringLiteral(";"), 2), QStringLiteral("EMP;NUM"));
    EXPECT_EQ(sql.GetKeyFields(QStringLiteral(","), -1), QStringLiteral("EMP,NUM,NOMBRE,NUM"));
    try {
        sql.GetKeyFields(QStringLiteral(";"), 5);
        FAIL() << "five names out of four";
    } catch (const EVlException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error interno: TVlTableCS.GetKeyFields"));
    }
}

// GetWhere returns one conjunct per prefix of the sort key: equality on the earlier fields and a
// comparison on the last one. Only the final conjunct keeps the given operator, so ">=" becomes
// ">" on earlier fields. On a nullable field, nulls count as lower than any value: "<" adds "or
// NOMBRE is null", and a null value gives "NOMBRE<>NOMBRE" backward, "is not null" forward and
// "1=1" for ">=" alone. With emptyMeansNull, an empty text also matches null unless NullInfo marks
// the field null-free.
TEST(VlTableSqlTest, SeekConditions)
{
    struct TCase {
        const char* name;
        TVlTableSqlSettings settings;
        TVlValueArray values;
        QString op;
        bool emptyMeansNull;
        QStringList conjuncts;
    };
    TVlTableSqlSettings noNulls = ByName();
    // With SupportNulls off, a null value is still bound as a parameter and compared plainly.
    noNulls.SupportNulls = false;
    TVlTableSqlSettings nullFree = ByName();
    nullFree.NullInfo.insert(QStringLiteral("NOMBRE"), false);
    const TCase cases[] = {
        { "one field forward", Clients(), { VlInt(7) }, ">", false, { "CODIGO>:par0" } },
        { "compound forward, nearest last", ByName(), { VlText("GIL"), VlInt(7) }, ">", false,
            { "NOMBRE>:par0", "NOMBRE=:par0 and CODIGO>:par1" } },
        { "compound at-or-after: strict before the last", ByName(), { VlText("GIL"), VlInt(7) }, ">=", false,
            { "NOMBRE>:par0", "NOMBRE=:par0 and CODIGO>=:par1" } },
        { "compound backward, nullable order field", ByName(), { VlText("GIL"), VlInt(7) }, "<", false,
            { "(NOMBRE<:par0 or NOMBRE is null)", "NOMBRE=:par0 and CODIGO<:par1" } },
        { "null order value backward: nothing before null", ByName(), { VlNull(), VlInt(7) }, "<", false,
            { "NOMBRE<>NOMBRE", "NOMBRE is null and CODIGO<:par1" } },
        { "null order value forward", ByName(), { VlNull(), VlInt(7) }, ">", false,
            { "NOMBRE is not null", "NOMBRE is null and CODIGO>:par1" } },
        { "null alone at or after: every record", ByName(), { VlNull() }, ">=", false, { "1=1" } },
        { "null alone at or before", ByName(), { VlNull() }, "<=", false, { "NOMBRE is null" } },
        { "empty text means null", ByName(), { VlText(""), VlInt(3) }, ">", true,
            { "NOMBRE>:par0", "(NOMBRE=:par0 or NOMBRE is null) and CODIGO>:par1" } },
        { "empty text on a null-free field", nullFree, { VlText(""), VlInt(3) }, ">", true,
            { "NOMBRE>:par0", "NOMBRE=:par0 and CODIGO>:par1" } },
        { "nulls not supported", noNulls, { VlNull(), VlInt(7) }, "<", false,
            { "NOMBRE<:par0", "NOMBRE=:par0 and CODIGO<:par1" } },
        { "prefix only", ByName(), { VlText("GIL") }, ">=", false, { "NOMBRE>=:par0" } },
    };
    for (const TCase& c : cases) {
        const TVlSeekCondition where = TVlTableSql(c.settings).GetWhere(c.values, c.op, c.emptyMeansNull);
        EXPECT_EQ(where.Conjuncts, c.conjuncts) << c.name;
        // No master fields are set, so there is no master part.
        EXPECT_TRUE(where.Master.isEmpty()) << c.name;
    }
}

// Master fields go into a separate Master condition instead of the conjuncts. The start index 4
// numbers the parameters from :par4, and Full() joins Master with the parenthesised conjuncts.
TEST(VlTableSqlTest, MasterPartsAndNumbering)
{
    TVlTableSqlSettings s = Clients();
    s.MasterFields = QStringList { QStringLiteral("EMP") };
    s.KeyFields = QStringList { QStringLiteral("EMP"), QStringLiteral("NUM") };
    s.NullInfo.insert(QStringLiteral("NUM"), false);
    const TVlTableSql sql(s);
    const TVlSeekCondition where = sql.GetWhere({ VlInt(1), VlInt(9) }, QStringLiteral(">"), false, 4);
    EXPECT_EQ(where.Master, QStringLiteral("EMP=:par4"));
    EXPECT_EQ(where.Full(), QStringLiteral("EMP=:par4 and ( NUM>:par5 )"));
    EXPECT_EQ(sql.MasterCondition({ VlInt(1) }), QStringLiteral("EMP=:par0"));
    EXPECT_EQ(sql.MasterCondition({ VlNull() }), QStringLiteral("EMP is null"));
    // The null EMP still uses up :par0, so NUM binds :par1.
    EXPECT_EQ(sql.PrimaryKeyCondition({ VlNull(), VlInt(2) }), QStringLiteral("EMP is null and NUM=:par1"));
}

// KeyEnumeration builds one "and" group of key fields per record and joins the groups with "or".
// Order fields such as NOMBRE are skipped, but each record still uses as many parameter numbers as
// its sort key has fields: the two records take 0-1 and 2-3, so CODIGO binds :par1 and :par3.
TEST(VlTableSqlTest, KeyEnumerationSkipsOrderFieldsAndSortsByExpressions)
{
    TVlTableSqlSettings s = ByName();
    s.FieldTypes.insert(QStringLiteral("NOMBRE"), ftString);
    s.FieldTypes.insert(QStringLiteral("CODIGO"), ftInteger);
    const TVlTableSql sql(s);
    EXPECT_EQ(sql.KeyEnumeration({ { VlText("A"), VlInt(1) }, { VlNull(), VlInt(2) } }),
        QStringLiteral("CODIGO=:par1 or CODIGO=:par3"));
    // EnumerationOrder adds ||'' to string fields and +0 to integer fields.
    EXPECT_EQ(sql.EnumerationOrder(), QStringLiteral("NOMBRE||'',CODIGO+0"));
    TVlTableSqlSettings k = Clients();
    k.KeyFields = QStringList { QStringLiteral("A"), QStringLiteral("B") };
    EXPECT_EQ(TVlTableSql(k).KeyEnumeration({ { VlInt(1), VlNull() }, { VlInt(2), VlInt(3) } }),
        QStringLiteral("A=:par0 and B is null or A=:par2 and B=:par3"));
    // Unknown types keep the plain name.
    EXPECT_EQ(TVlTableSql(k).EnumerationOrder(), QStringLiteral("A,B"));
}

// RangeCondition bounds each side of a compound sort key lexicographically. It first limits the
// leading field inclusively with >= and <=, the upper bound also admitting null. Upper values are
// numbered after the lower ones (:par2, :par3 when two lower values exist), or from :par0 when
// there is no lower side. A single field gets only the two parenthesised bounds. A null leading
// lower value gives no leading bound and turns the strict part into "is not null or is null and
// ...".
TEST(VlTableSqlTest, RangeWindowsBoundTheLeadingField)
{
    struct TCase {
        const char* name;
        TVlTableSqlSettings settings;
        TVlValueArray lower;
        QString lowerOp;
        TVlValueArray upper;
        QString upperOp;
        QString expected;
    };
    const TCase cases[] = {
        { "one field: no extra bound; a key that may hold nulls", Clients(), { VlInt(10) }, ">=", { VlInt(99) }, "<=",
            "(CODIGO>=:par0) and ((CODIGO<=:par1 or CODIGO is null))" },
        { "compound: leading bounds first", ByName(), { VlText("A"), VlInt(1) }, ">=", { VlText("C"), VlInt(2) }, "<=",
            "NOMBRE>=:par0 and (NOMBRE<=:par2 or NOMBRE is null) and "
            "(NOMBRE>:par0 or NOMBRE=:par0 and CODIGO>=:par1) and "
            "((NOMBRE<:par2 or NOMBRE is null) or NOMBRE=:par2 and CODIGO<=:par3)" },
        { "compound, lower only, null leading value gives no bound", ByName(), { VlNull(), VlInt(1) }, ">", {}, "",
            "(NOMBRE is not null or NOMBRE is null and CODIGO>:par1)" },
        { "compound, upper only", ByName(), {}, "", { VlText("C"), VlInt(2) }, "<",
            "(NOMBRE<=:par0 or NOMBRE is null) and ((NOMBRE<:par0 or NOMBRE is null) or NOMBRE=:par0 and CODIGO<:par1)" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TVlTableSql(c.settings).RangeCondition(c.lower, c.lowerOp, c.upper, c.upperOp), c.expected) << c.name;
}

// NullInfoStatement counts the null rows of each field, tags each count with the field's position
// as f and joins the selects with "\r" and "union". An empty field list gives an empty string.
TEST(VlTableSqlTest, NullInformationStatement)
{
    const TVlTableSql sql(Clients());
    EXPECT_EQ(sql.NullInfoStatement({ QStringLiteral("NOMBRE"), QStringLiteral("CODIGO") }),
        QStringLiteral("select 0 f, count(*) cnt from \"CLIENTES\" where NOMBRE is null\r"
                       "union select 1 f, count(*) cnt from \"CLIENTES\" where CODIGO is null"));
    EXPECT_TRUE(sql.NullInfoStatement({}).isEmpty());
}

} // namespace

// LocateCondition transforms only the first field: "upper()" when case is ignored, and "like ...
// escape" for a prefix search. Later fields use "=", or "is null" for a null value. Numbering
// starts at the given index (2 here, so :par2 and :par3) and defaults to 0.
TEST(VlTableSqlTest, LocateConditionsAndTheirTexts)
{
    const TVlTableSql sql(Clients());
    struct TCase {
        const char* name;
        bool caseInsensitive, partial;
        const char* condition;
        const char* text;
    };
    const TCase cases[] = {
        { "exact", false, false, "NOMBRE=:par2 and GRUPO=:par3 and BAJA is null", "a_b%" },
        { "case ignored", true, false, "upper(NOMBRE)=:par2 and GRUPO=:par3 and BAJA is null", "A_B%" },
        { "a prefix", false, true, "NOMBRE like :par2 escape '\\' and GRUPO=:par3 and BAJA is null", "a\\_b\\%%" },
        { "both", true, true, "upper(NOMBRE) like :par2 escape '\\' and GRUPO=:par3 and BAJA is null", "A\\_B\\%%" },
    };
    const QStringList fields { QStringLiteral("NOMBRE"), QStringLiteral("GRUPO"), QStringLiteral("BAJA") };
    for (const TCase& c : cases) {
        // LocateText prepares the bound text. A prefix search puts a backslash before "_", "%" and
        // "\" and appends "%", and ignoring case upper-cases the text.
        EXPECT_EQ(sql.LocateCondition(fields, { VlText("a_b%"), VlInt(1), VlNull() }, c.caseInsensitive, c.partial, 2),
            QString::fromLatin1(c.condition))
            << c.name;
        EXPECT_EQ(TVlTableSql::LocateText(QStringLiteral("a_b%"), c.caseInsensitive, c.partial), QString::fromLatin1(c.text))
            << c.name;
    }
    EXPECT_EQ(TVlTableSql::LocateText(QStringLiteral("c:\\x"), false, true), QStringLiteral("c:\\\\x%"));
    // A field name with a space is quoted.
    EXPECT_EQ(sql.LocateCondition({ QStringLiteral("odd name") }, { VlInt(1) }, false, false),
        QStringLiteral("\"odd name\"=:par0"));
}
