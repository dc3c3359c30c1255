/*
 * Unit tests for the evaluator's value layer: name folding, type names, the value and named-value
 * lists with their holders, text rendering, variable management, and equality, ordering and deep
 * copy. Most tests build a table of cases and loop over it, tagging each expectation with the case
 * name so a failure shows which row broke. Tests that need collections create them through a
 * TEvaluator, whose value pool owns them. The last test shows that the pool empties its
 * collections when the evaluator is destroyed, even if a value outlives it.
 */
#include "evaluator/core/EvalValue.h"
#include "evaluator/core/Parser.h"
#include "tests/common/EvalTestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

// Folding lowercases the whole name but strips only acute accents, so tilde, diaeresis, cedilla
// and grave marks survive, and punctuation and digits pass through unchanged.
TEST(NormalizeName, FoldsOnlyAcuteVowelsAndCase)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"Número", "numero"},
        {"NUMERO", "numero"},
        {"ÁÉÍÓÚáéíóú", "aeiouaeiou"},
        {"Año", "año"},       // the tilde stays
        {"PINGÜINO", "pingüino"},
        {"Ç_x.1", "ç_x.1"},
        {"àèì", "àèì"},       // grave accents are not folded
    };
    // The case's raw name is streamed into each failure so a mismatching row is identifiable.
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeName(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected)) << c.name;
    // With the flag set, the result comes out upper case: an acute vowel folds to its plain
    // capital, while a letter without an acute is only uppercased.
    EXPECT_EQ(NormalizeNameChar(QChar(0xE9), true), QLatin1Char('E'));
    EXPECT_EQ(NormalizeNameChar(QChar(0xF1), true), QChar(0xD1));
}

TEST(TypeNames, DescriptionsAndConstants)
{
    // Descriptions carry the Spanish article because error messages embed them, as in the equality
    // cases below.
    EXPECT_EQ(TypeDescription(TNada), QStringLiteral("nada"));
    EXPECT_EQ(TypeDescription(TNumero), QStringLiteral("un número"));
    EXPECT_EQ(TypeDescription(TLogico), QStringLiteral("un valor lógico"));
    EXPECT_EQ(TypeDescription(TFechaHora), QStringLiteral("una fecha con hora"));
    EXPECT_EQ(TypeDescription(TLValue), QStringLiteral("un item"));
    EXPECT_EQ(TypeDescription(TObject), QStringLiteral("un objeto"));
    EXPECT_EQ(TypeConstantName(TTipo), QStringLiteral("TTipo"));
    EXPECT_EQ(TypeConstantName(TObject), QStringLiteral("TObject"));
}

// Add returns the new element's index, and AddTyped appends a default value of the given type.
TEST(ValueList, AddInsertDeleteExchange)
{
    TEvalPtr<TEvalValueList> list(new TEvalValueList);
    EXPECT_EQ(list->Add(TEvalValue::FromNumber(1)), 0);
    EXPECT_EQ(list->AddTyped(TTexto), 1);
    list->Insert(0, TEvalValue::FromText(QStringLiteral("a")));
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Get(0).Text, QStringLiteral("a"));
    EXPECT_EQ(list->Get(2).ValueType, TTexto);
    // After inserting "a" at 0 the list is [a, 1, text]; exchanging the first two gives [1, a,
    // text].
    list->Exchange(0, 1);
    EXPECT_EQ(list->Get(0).Number, 1);
    // The holder is taken before the delete and kept alive by its own smart pointer, so it can
    // still be inspected after the list retires it.
    TEvalPtr<TEVObj> held(list->Holder(0));
    list->Delete(0);
    EXPECT_FALSE(held->Alive);
    EXPECT_EQ(list->Count(), 2);
    // With two elements left, index 3 is past the end, and only indexes up to Count are accepted
    // for insertion.
    EXPECT_THROW(list->Insert(3, TEvalValue()), EListError);
    EXPECT_THROW(list->Get(-1), EListError);
}

// A retired holder reads as nothing and lets go of what it held; an owning
// one (the value pool's) also empties its collection.
TEST(ValueList, RetiredHoldersLetGoOfTheirValues)
{
    // inner and record are shared by every row below, so a row that empties them changes what
    // later rows see.
    TEvalPtr<TEvalValueList> inner(new TEvalValueList);
    inner->Add(TEvalValue::FromNumber(1));
    TEvalPtr<TEvalNamedValueList> record(new TEvalNamedValueList(true, true));
    record->Add(QStringLiteral("a"), TEvalValue::FromNumber(1));
    const struct {
        const char* name;
        TEvalValue value;
        bool owns;
        int innerLeft;
        int fieldsLeft;
    } cases[] = {
        {"number", TEvalValue::FromNumber(4), false, 1, 1},
        {"logic", TEvalValue::FromLogic(true), false, 1, 1},
        {"text", TEvalValue::FromText(QStringLiteral("texto")), false, 1, 1},
        {"list", TEvalValue::FromList(inner.Get()), false, 1, 1},
        {"record", TEvalValue::FromRecord(record.Get()), false, 1, 1},
        {"owned list", TEvalValue::FromList(inner.Get()), true, 0, 1},
        {"owned record", TEvalValue::FromRecord(record.Get()), true, 0, 0},
    };
    // Each row gets a fresh list, with ownership taken from the row, so only the two owning rows
    // can empty the shared collections.
    for (const auto& c : cases) {
        TEvalPtr<TEvalValueList> list(new TEvalValueList(c.owns));
        list->Add(c.value);
        TEvalPtr<TEVObj> held(list->Holder(0));
        // Clear retires every holder, which resets the held value to an empty nothing: no text, no
        // reference, zero number.
        list->Clear();
        EXPECT_FALSE(held->Alive) << c.name;
        EXPECT_EQ(held->Value.ValueType, TNada) << c.name;
        EXPECT_TRUE(held->Value.Text.isNull()) << c.name;
        EXPECT_FALSE(held->Value.Ref) << c.name;
        EXPECT_EQ(held->Value.Number, 0) << c.name;
        // The "owned record" row expects inner to be empty only because the earlier "owned list"
        // row already cleared it; the record's own field count drops from 1 to 0 here.
        EXPECT_EQ(inner->Count(), c.innerLeft) << c.name;
        EXPECT_EQ(record->Count(), c.fieldsLeft) << c.name;
    }
}

// With both flags true, keys are stored folded and kept in sorted order, while each variable keeps
// the name it was added with.
TEST(NamedValueList, SortedKeysPrefixAndDuplicates)
{
    TEvalPtr<TEvalNamedValueList> names(new TEvalNamedValueList(true, true));
    names->Add(QStringLiteral("b"), TEvalValue::FromNumber(1));
    names->Add(QStringLiteral("Árbol"), TEvalValue::FromNumber(2));
    names->Add(QStringLiteral("año"), TEvalValue::FromNumber(3));
    names->Add(QStringLiteral("azul"), TEvalValue::FromNumber(4));
    ASSERT_EQ(names->Count(), 4);
    // Sorted order is año, arbol, azul, b. Lookup folds the query the same way, so "ARBOL" finds
    // index 1, but "ano" misses because the tilde is not folded.
    EXPECT_EQ(names->Key(0), QStringLiteral("año")); // ñ sorts right after n
    EXPECT_EQ(names->Key(1), QStringLiteral("arbol"));
    EXPECT_EQ(names->Variable(1)->Name, QStringLiteral("Árbol"));
    EXPECT_EQ(names->IndexOf(QStringLiteral("ARBOL")), 1);
    EXPECT_EQ(names->IndexOf(QStringLiteral("ano")), -1);
    // "B" folds to the existing key "b", so the duplicate is rejected with EListError.
    EXPECT_THROW(names->Add(QStringLiteral("B"), TEvalValue()), EListError);

    // After SetPrefix, new names are stored with the prefix, and lookups prepend it before
    // folding, so "X" finds "P_x".
    names->SetPrefix(QStringLiteral("P_"));
    const int at = names->Add(QStringLiteral("x"), TEvalValue());
    EXPECT_EQ(names->Variable(at)->Name, QStringLiteral("P_x"));
    EXPECT_EQ(names->Find(QStringLiteral("X")), names->Variable(at));
    EXPECT_EQ(names->Find(QStringLiteral("b")), nullptr); // the prefix applies to lookups too

    names->SetPrefix(QString());
    // Rename re-sorts the entry, so "zeta" moves from its old slot to the end.
    names->Rename(names->IndexOf(QStringLiteral("b")), QStringLiteral("zeta"));
    EXPECT_EQ(names->Key(names->Count() - 1), QStringLiteral("zeta"));

    // The variable is held through its own pointer so its Alive flag can be checked after Delete
    // retires it.
    TEvalPtr<TEvalVariable> removed(names->Find(QStringLiteral("zeta")));
    names->Delete(names->IndexOf(QStringLiteral("zeta")));
    EXPECT_FALSE(removed->Alive);
}

// With both flags false, the list keeps insertion order and only refers to variables added through
// AddExisting.
TEST(NamedValueList, UnsortedSelectionKeepsOrderAndDoesNotOwn)
{
    TEvalPtr<TEvalNamedValueList> table(new TEvalNamedValueList(true, true));
    table->Add(QStringLiteral("b"), TEvalValue());
    table->Add(QStringLiteral("a"), TEvalValue());
    TEvalPtr<TEvalNamedValueList> selection(new TEvalNamedValueList(false, false));
    selection->AddExisting(table->Find(QStringLiteral("b")));
    selection->AddExisting(table->Find(QStringLiteral("a")));
    EXPECT_EQ(selection->Key(0), QStringLiteral("b"));
    // Clearing the non-owning selection leaves the table's variables alive.
    selection->Clear();
    EXPECT_TRUE(table->Find(QStringLiteral("a"))->Alive);
}

// An empty QObject subclass gives the object case below a meta-object, and the expected rendering
// shows its class name, TSample.
class TSample : public QObject {
    Q_OBJECT
};

TEST(ValueToText, EachType)
{
    // Collections are created through the evaluator so its pool owns them, and the variable case
    // needs a real variable.
    TEvaluator evaluator;
    const TEvalValue list = evaluator.NewCollection(TLista);
    list.List()->Add(TEvalValue::FromNumber(1));
    list.List()->Add(TEvalValue::FromText(QStringLiteral("a")));
    const TEvalValue record = evaluator.NewCollection(TRegistro);
    record.Record()->Add(QStringLiteral("b"), TEvalValue::FromNumber(1));
    record.Record()->Add(QStringLiteral("a"), TEvalValue::FromNumber(2));
    TEvalVariable* variable = evaluator.SetVariable(QStringLiteral("Cuenta"), TEvalValue::FromNumber(7));
    TSample object;

    const struct {
        const char* name;
        TEvalValue value;
        const char* expected;
    } cases[] = {
        {"nothing is empty", TEvalValue(), ""},
        {"number with thousands and decimals", TEvalValue::FromNumber(1234.5), "1.234,5"},
        {"number with at most five decimals", TEvalValue::FromNumber(2.0 / 3.0), "0,66667"},
        {"negative number", TEvalValue::FromNumber(-1234567.125), "-1.234.567,125"},
        {"rounding carries into the integer part", TEvalValue::FromNumber(9.999999), "10"},
        {"tiny number shows as zero", TEvalValue::FromNumber(0.000001), "0"},
        {"text", TEvalValue::FromText(QStringLiteral("hola")), "hola"},
        {"true", TEvalValue::FromLogic(true), "cierto"},
        {"false", TEvalValue::FromLogic(false), "falso"},
        {"date", TEvalValue::FromNumber(45356, TFecha), "05/03/2024"},
        {"time", TEvalValue::FromNumber(0.5, THora), "12:00:00"},
        {"date-time", TEvalValue::FromNumber(45356.75, TFechaHora), "05/03/2024 18:00:00"},
        {"date-time at midnight leaves out the time", TEvalValue::FromNumber(45356, TFechaHora), "05/03/2024"},
        {"type", TEvalValue::FromTypeCode(TLista), "una lista"},
        {"variable", TEvalValue::FromVariable(variable), "Variable 'Cuenta'"},
        {"list", list, "#(1;a)"},
        {"record fields in name order", record, "#[a: 2 b: 1]"},
        {"item shows what it holds", TEvalValue::FromItem(list.List()->Holder(1)), "a"},
        {"object", TEvalValue::FromObject(&object), "{objeto TSample}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValueToText(c.value), QString::fromUtf8(c.expected)) << c.name;
}

// A collection met again while it is being rendered prints as an empty marker, "#(...)" for lists
// or "#[...]" for records, instead of recursing forever.
TEST(ValueToText, ListThatContainsItselfEnds)
{
    TEvaluator evaluator;
    const TEvalValue list = evaluator.NewCollection(TLista);
    list.List()->Add(TEvalValue::FromNumber(1));
    list.List()->Add(list);
    EXPECT_EQ(ValueToText(list), QStringLiteral("#(1;#(...))"));
    const TEvalValue record = evaluator.NewCollection(TRegistro);
    record.Record()->Add(QStringLiteral("yo"), record);
    EXPECT_EQ(ValueToText(record), QStringLiteral("#[yo: #[...]]"));
}

TEST(Evaluator, VariableOperations)
{
    TEvaluator evaluator;
    // Variable names are matched after folding, so "NUMERO" and "número" find "Número".
    // SetVariable on a matching name overwrites the value but keeps the first spelling.
    evaluator.SetVariable(QStringLiteral("Número"), TEvalValue::FromNumber(1));
    EXPECT_EQ(evaluator.FindVariable(QStringLiteral("NUMERO"))->Name, QStringLiteral("Número"));
    evaluator.SetVariable(QStringLiteral("numero"), TEvalValue::FromNumber(2));
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("número")).Number, 2);
    EXPECT_EQ(evaluator.VariableIndex(QStringLiteral("ano")), -1);
    // AddVariable, unlike SetVariable, throws when the folded name already exists.
    EXPECT_THROW(evaluator.AddVariable(QStringLiteral("NÚMERO"), TEvalValue()), EListError);

    // DeclareVariable creates a default value of the given type only if the name is new. The
    // existing "numero" stays a number. Only the list and the record are taken from the pool, so
    // the pool count is 2.
    evaluator.DeclareVariable(QStringLiteral("l"), TLista);
    evaluator.DeclareVariable(QStringLiteral("r"), TRegistro);
    evaluator.DeclareVariable(QStringLiteral("f"), TFecha);
    evaluator.DeclareVariable(QStringLiteral("numero"), TTexto); // exists: untouched
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("l")).ValueType, TLista);
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("r")).ValueType, TRegistro);
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("f")).ValueType, TFecha);
    EXPECT_EQ(evaluator.GetVariableValue(QStringLiteral("numero")).ValueType, TNumero);
    EXPECT_EQ(evaluator.ValuePool().Count(), 2);

    // Deleting also folds the name, so "F" removes "f". A second delete raises an evaluator error
    // with the code and message the test expects.
    evaluator.DeleteVariable(QStringLiteral("F"));
    EXPECT_EQ(evaluator.FindVariable(QStringLiteral("f")), nullptr);
    try {
        evaluator.DeleteVariable(QStringLiteral("f"));
        FAIL() << "deleting a missing variable must fail";
    } catch (const EEvalException& error) {
        EXPECT_EQ(error.Code(), 11);
        EXPECT_EQ(error.Message(), QStringLiteral("Variable no existe: f"));
    }
    // The prefix is applied when "x" is stored, so after it is cleared the variable is found under
    // its full folded name, "a_x".
    evaluator.SetVariablePrefix(QStringLiteral("a_"));
    evaluator.SetVariable(QStringLiteral("x"), TEvalValue());
    EXPECT_EQ(evaluator.VariablePrefix(), QStringLiteral("a_"));
    evaluator.SetVariablePrefix(QString());
    EXPECT_NE(evaluator.FindVariable(QStringLiteral("A_X")), nullptr);
}

TEST(Evaluator, SelectVariablesByPattern)
{
    TEvaluator evaluator;
    for (const char* name : {"Cli_Nombre", "cli_Edad", "Otro", "clínica"})
        evaluator.SetVariable(QString::fromUtf8(name), TEvalValue());
    TEvalPtr<TEvalNamedValueList> target(new TEvalNamedValueList(false, false));
    // The pattern is split at semicolons, and each piece is matched against folded names with * as
    // a wildcard. Matches are appended piece by piece in key order, so duplicates remain: "CLI_*"
    // gives cli_Edad and Cli_Nombre, "otro" gives Otro, and "Cli*" gives all three cli names,
    // including clínica through accent folding.
    evaluator.SelectVariables(*target, QStringLiteral("CLI_*;otro;Cli*"));
    QStringList names;
    for (int i = 0; i < target->Count(); ++i)
        names << target->Variable(i)->Name;
    EXPECT_EQ(names.join(QLatin1Char(',')), QString::fromUtf8("cli_Edad,Cli_Nombre,Otro,cli_Edad,Cli_Nombre,clínica"));
    try {
        // A piece that matches nothing raises a missing-variable error that names the piece.
        evaluator.SelectVariables(*target, QStringLiteral("zz*"));
        FAIL();
    } catch (const EEvalException& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Variable no existe: zz*"));
    }
}

// A row of the equality table. The message is only checked when a type error is expected.
struct TRuleCase {
    const char* name;
    TEvalValue a;
    TEvalValue b;
    int equal; // 1, 0, or -1 when a type error is expected
    const char* message;
};

TEST(Evaluator, EqualityRules)
{
    TEvaluator evaluator;
    // The helpers build pool-owned collections inline, so rows can nest literal lists and records.
    auto list = [&](std::initializer_list<TEvalValue> items) {
        const TEvalValue v = evaluator.NewCollection(TLista);
        for (const TEvalValue& item : items)
            v.List()->Add(item);
        return v;
    };
    auto record = [&](std::initializer_list<std::pair<const char*, TEvalValue>> fields) {
        const TEvalValue v = evaluator.NewCollection(TRegistro);
        for (const auto& field : fields)
            v.Record()->Add(QString::fromUtf8(field.first), field.second);
        return v;
    };
    const auto n = [](double x) { return TEvalValue::FromNumber(x); };
    const auto t = [](const char* s) { return TEvalValue::FromText(QString::fromUtf8(s)); };
    TEvalVariable* v1 = evaluator.SetVariable(QStringLiteral("v1"), TEvalValue());
    TEvalVariable* v2 = evaluator.SetVariable(QStringLiteral("v2"), TEvalValue());

    // Numbers are equal when they differ by no more than a millionth. For example, 0.1+0.2 and 0.3
    // differ by about 5.5e-17, while 1 and 1.000002 differ by 2e-6. Texts compare without case but
    // with accents. Mismatched types, dates and blocks raise type errors.
    const TRuleCase cases[] = {
        {"nothing equals nothing", TEvalValue(), TEvalValue(), 1, ""},
        {"numbers within a millionth", n(0.1 + 0.2), n(0.3), 1, ""},
        {"numbers two millionths apart differ", n(1), n(1.000002), 0, ""},
        {"texts ignore case", t("Árbol"), t("áRBOL"), 1, ""},
        {"texts keep accents", t("arbol"), t("árbol"), 0, ""},
        {"logical", TEvalValue::FromLogic(true), TEvalValue::FromLogic(true), 1, ""},
        {"types", TEvalValue::FromTypeCode(1), TEvalValue::FromTypeCode(2), 0, ""},
        {"same variable", TEvalValue::FromVariable(v1), TEvalValue::FromVariable(v1), 1, ""},
        {"other variable", TEvalValue::FromVariable(v1), TEvalValue::FromVariable(v2), 0, ""},
        {"lists item by item", list({n(1), t("a")}), list({n(1), t("A")}), 1, ""},
        {"lists of other length", list({n(1)}), list({n(1), n(2)}), 0, ""},
        {"list items of other types", list({n(1)}), list({t("1")}), -1, "Error de tipo: se esperaba un texto, se encontró un número"},
        {"records by field", record({{"a", n(1)}}), record({{"A", n(1)}}), 1, ""},
        {"records with other names", record({{"a", n(1)}}), record({{"b", n(1)}}), 0, ""},
        {"different types", n(1), t("1"), -1, "Error de tipo: se esperaba un texto, se encontró un número"},
        {"dates are not compared", TEvalValue::FromNumber(1, TFecha), TEvalValue::FromNumber(1, TFecha), -1, "Error de tipo: no se acepta una fecha"},
        {"blocks are not compared", TEvalValue::FromBlock(nullptr, 0, 0), TEvalValue::FromBlock(nullptr, 0, 0), -1, "Error de tipo: no se acepta un bloque"},
    };
    // A row passes either by returning the expected boolean without throwing or, when marked -1,
    // by throwing an evaluator error whose code and message match.
    for (const TRuleCase& c : cases) {
        try {
            EXPECT_EQ(evaluator.ValuesEqual(c.a, c.b), c.equal == 1) << c.name;
            EXPECT_NE(c.equal, -1) << c.name;
        } catch (const EEvalException& error) {
            EXPECT_EQ(c.equal, -1) << c.name;
            EXPECT_EQ(error.Code(), 10) << c.name;
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message)) << c.name;
        }
    }
}

TEST(Evaluator, OrderingRules)
{
    TEvaluator evaluator;
    const auto n = [](double x) { return TEvalValue::FromNumber(x); };
    const auto t = [](const char* s) { return TEvalValue::FromText(QString::fromUtf8(s)); };
    EXPECT_EQ(evaluator.CompareValues(TEvalValue(), TEvalValue()), 0);
    // Ordering uses the same millionth tolerance, so a difference of 1e-7 compares as equal while
    // 2e-6 orders.
    EXPECT_EQ(evaluator.CompareValues(n(1), n(1.0000001)), 0);
    EXPECT_LT(evaluator.CompareValues(n(1), n(1.000002)), 0);
    EXPECT_GT(evaluator.CompareValues(n(2), n(1)), 0);
    // Texts follow locale collation rather than code points: accented "árbol" sorts before "Bote",
    // and "ñu" sorts after "nube".
    EXPECT_LT(evaluator.CompareValues(t("árbol"), t("Bote")), 0); // locale order, not code order
    EXPECT_LT(evaluator.CompareValues(t("nube"), t("ñu")), 0);
    EXPECT_EQ(evaluator.CompareValues(t("ABC"), t("abc")), 0);
    EXPECT_LT(evaluator.CompareValues(TEvalValue::FromLogic(false), TEvalValue::FromLogic(true)), 0);
    // Collections have no ordering, and comparing a number with nothing is a type error. Both
    // raise EEvalException.
    EXPECT_THROW(evaluator.CompareValues(evaluator.NewCollection(TLista), evaluator.NewCollection(TLista)), EEvalException);
    EXPECT_THROW(evaluator.CompareValues(n(1), TEvalValue()), EEvalException);
}

TEST(Evaluator, DeepCopyCopiesEachCollectionItMeets)
{
    TEvaluator evaluator;
    const TEvalValue inner = evaluator.NewCollection(TLista);
    inner.List()->Add(TEvalValue::FromNumber(1));
    const TEvalValue outer = evaluator.NewCollection(TRegistro);
    outer.Record()->Add(QStringLiteral("x"), inner);
    outer.Record()->Add(QStringLiteral("y"), inner);
    outer.Record()->Add(QStringLiteral("yo"), outer);

    // outer holds inner twice and holds itself. The copy gets two separate copies of inner, and
    // its self-reference points at the copy, not at outer.
    const TEvalValue copy = evaluator.DeepCopy(outer);
    ASSERT_EQ(copy.ValueType, TRegistro);
    EXPECT_NE(copy.Record(), outer.Record());
    const TEvalValue x = copy.Record()->Find(QStringLiteral("x"))->Value;
    EXPECT_NE(x.List(), inner.List());
    EXPECT_NE(x.List(), copy.Record()->Find(QStringLiteral("y"))->Value.List()) << "each field copied on its own";
    EXPECT_EQ(copy.Record()->Find(QStringLiteral("yo"))->Value.Record(), copy.Record()) << "a record that holds itself holds its copy";
    EXPECT_TRUE(evaluator.ValuesEqual(copy, outer));
    // Changing the source after the copy leaves the copied list with its single element.
    inner.List()->Add(TEvalValue::FromNumber(2));
    EXPECT_EQ(x.List()->Count(), 1);
    const TEvalValue text = TEvalValue::FromText(QStringLiteral("a"));
    // Non-collection values are returned as they are.
    EXPECT_EQ(evaluator.DeepCopy(text).Text, QStringLiteral("a"));
}

TEST(Evaluator, CollectionsOutliveTheirEvaluatorEmpty)
{
    // kept is declared outside the scope so the list survives the evaluator's destruction.
    TEvalValue kept;
    {
        TEvaluator evaluator;
        kept = evaluator.NewCollection(TLista);
        kept.List()->Add(kept); // a cycle the pool must break
        kept.List()->Add(TEvalValue::FromNumber(1));
    }
    // The pool empties the list, which breaks the self-cycle, but the value itself stays a list
    // that can still be queried.
    ASSERT_EQ(kept.ValueType, TLista);
    EXPECT_EQ(kept.List()->Count(), 0);
}

} // namespace

#include "EvalValueTest.moc"
