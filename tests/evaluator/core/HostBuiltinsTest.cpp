/*
 * Tests the host-facing built-ins: messages, questions and confirmations sent to a user interface,
 * raised errors, printing, control-move events and the current-user hook. Each scripted-interface
 * test builds a TScriptedEvalUserInterface with a queue of answers and installs it with
 * TInstalledUserInterface for the test's scope. It then runs scripts on a fresh TEvaluator and
 * compares the messages and questions the interface recorded. RunOutcome and Outcome reduce a run
 * to one text (a value, empty for nothing, "abort", "exception: ..." or "error N: ...") so that
 * tables of cases can compare plain strings.
 */
#include "tests/common/EvalTestSupport.h"
#include "tests/common/RestoreOnExit.h"

#include "evaluator/core/ScriptedUserInterface.h"
#include "framework/core/AppPaths.h"
#include "tests/common/TestSupport.h"

#include <QFile>

#include <optional>
#include <tuple>
#include <vector>

namespace {

// One row of a question table: the answers are queued in the scripted interface, and after the run
// both the outcome text and the recorded questions must match.
struct TAnsweredCase {
    const char* name;
    QStringList answers;
    const char* script;
    const char* outcome;
    QStringList questions; // as the scripted interface records them
};

// Mensaje shows the display text of any value: numbers use a comma decimal and dot thousands
// (1234,5 shows as 1.234,5), lists show as #(...) and nothing shows as an empty text.
TEST(HostBuiltinsWithScriptedUi, MensajeShowsTheDisplayTextAndGivesNothing)
{
    TScriptedEvalUserInterface ui;
    TInstalledUserInterface installed(ui);
    TEvaluator evaluator;
    // The value starts as a number so that the TNada check below proves Evaluate overwrote it with
    // the nothing the last Mensaje gives.
    TEvalValue value = TEvalValue::FromNumber(1);
    evaluator.Evaluate(QStringLiteral("Mensaje('hola'); Mensaje(#(1; 'dos')); Mensaje(1234,5); Mensaje(cierto); "
                                      "Mensaje(nada); Mensaje('a\r\nb')"),
                       0, value);
    EXPECT_EQ(evaluator.ErrorCode(), 0) << evaluator.ErrorText().toStdString();
    EXPECT_EQ(value.ValueType, TNada);
    EXPECT_EQ(ui.Messages(), QStringList({QStringLiteral("hola"), QStringLiteral("#(1;dos)"), QStringLiteral("1.234,5"),
                                          QStringLiteral("cierto"), QString(), QStringLiteral("a\r\nb")}));
    // Messages are kept apart from questions, so showing text never consumes or records a
    // question.
    EXPECT_TRUE(ui.Questions().isEmpty());
}

TEST(HostBuiltinsWithScriptedUi, QuestionsTakeTheAnswersInOrder)
{
    // Answers are taken in queue order whichever built-in asks. Pregunta is recorded as "Pregunta:
    // text [default]" and Confirma as the text inside ¿?. Confirma reads yes and no without regard
    // to case, so "s" and "SÍ" give cierto and "No" and "n" give falso.
    const TAnsweredCase cases[] = {
        {"Pregunta gives the text entered", {"Luis"}, "Pregunta('Nombre'; 'Ana')", "Luis",
         {"Pregunta: Nombre [Ana]"}},
        {"Pregunta starts empty without a second argument", {""}, "Pregunta('Nombre')", "",
         {"Pregunta: Nombre []"}},
        {"Pregunta shows any value as text", {"x"}, "Pregunta(12,5; #(1))", "x", {"Pregunta: 12,5 [#(1)]"}},
        {"Confirma yes and no", {"s", "No", "SÍ", "n"},
         "#(Confirma('uno'); Confirma('dos'); Confirma('tres'); Confirma(4))", "#(cierto;falso;cierto;falso)",
         {"¿uno?", "¿dos?", "¿tres?", "¿4?"}},
        {"answers shared by both kinds in order", {"7", "si"}, "n = Pregunta('¿Cuántos?'); si Confirma(n) entonces {n}",
         "7", {"Pregunta: ¿Cuántos? []", "¿7?"}},
        {"questions inside a loop", {"a", "b", "c"}, "t = ''; i = 0; mientras {i < 3} haz {t = t + Pregunta(i); i = i + 1}; t",
         "abc", {"Pregunta: 0 []", "Pregunta: 1 []", "Pregunta: 2 []"}},
    };
    // A new interface and evaluator for each row keep answers and questions from leaking between
    // rows; AnswersLeft of 0 proves the script asked exactly once per queued answer.
    for (const TAnsweredCase& c : cases) {
        TScriptedEvalUserInterface ui(c.answers);
        TInstalledUserInterface installed(ui);
        TEvaluator evaluator;
        EXPECT_EQ(RunOutcome(evaluator, QString::fromUtf8(c.script)), QString::fromUtf8(c.outcome)) << c.name;
        EXPECT_EQ(ui.Questions(), c.questions) << c.name;
        EXPECT_EQ(ui.AnswersLeft(), 0) << c.name;
    }
}

// A question with no answer left, or a Confirma answer that is neither yes nor no, cancels the
// run. In the loop row the single answer serves i = 0, the question at i = 1 finds none, and only
// two questions are recorded.
TEST(HostBuiltinsWithScriptedUi, ACancelledQuestionAbortsTheWholeRun)
{
    const TAnsweredCase cases[] = {
        {"Pregunta without an answer left", {}, "a = 1; Pregunta('x'); b = 2", "abort", {"Pregunta: x []"}},
        {"Confirma without an answer left", {}, "a = 1; Confirma('x'); b = 2", "abort", {"¿x?"}},
        {"Confirma answered with neither yes nor no", {"quizá"}, "a = 1; Confirma('x'); b = 2", "abort", {"¿x?"}},
        {"a cancel inside a block ends the outer run too", {"uno"},
         "a = 1; i = 0; mientras {i < 3} haz {Pregunta(i); i = i + 1}; b = 2", "abort",
         {"Pregunta: 0 []", "Pregunta: 1 []"}},
    };
    for (const TAnsweredCase& c : cases) {
        TScriptedEvalUserInterface ui(c.answers);
        TInstalledUserInterface installed(ui);
        TEvaluator evaluator;
        EXPECT_EQ(RunOutcome(evaluator, QString::fromUtf8(c.script)), QString::fromUtf8(c.outcome)) << c.name;
        EXPECT_EQ(ui.Questions(), c.questions) << c.name;
        // The cancel shows up as the "abort" outcome: a stays set because it ran before the
        // question, b is never set, and Running is false afterwards.
        EXPECT_EQ(evaluator.ErrorCode(), 0) << c.name << ": a cancel is no evaluation error";
        EXPECT_NE(evaluator.FindVariable(QStringLiteral("a")), nullptr) << c.name;
        EXPECT_EQ(evaluator.FindVariable(QStringLiteral("b")), nullptr) << c.name << ": the run went on";
        EXPECT_FALSE(evaluator.Running()) << c.name;
    }
}

// Error with a non-blank argument raises an exception carrying its display text (12,5 stays 12,5);
// an empty text, a text of spaces only or nothing ends the run silently. A tab does not count as
// blank, so it still raises. ErrorCode stays 0 on both paths.
TEST(HostBuiltins, ErrorRaisesItsTextOrAbortsSilently)
{
    const TScriptCase cases[] = {
        {"a text", "a = 1; Error('No hay datos'); b = 2", "exception: No hay datos"},
        {"a number", "Error(12,5)", "exception: 12,5"},
        {"inside a block", "si cierto entonces {Error('Dentro')}", "exception: Dentro"},
        {"an empty text", "Error('')", "abort"},
        {"a blank text", "Error('   ')", "abort"},
        {"nothing", "Error(nada)", "abort"},
        {"a tab is not blank", "Error('\t')", "exception: \t"},
    };
    for (const TScriptCase& c : cases) {
        TEvaluator evaluator;
        EXPECT_EQ(RunOutcome(evaluator, QString::fromUtf8(c.script)), QString::fromUtf8(c.outcome)) << c.name;
        EXPECT_EQ(evaluator.ErrorCode(), 0) << c.name;
    }
}

// Imprimir appends its text to the target's Lines from top level and from inside blocks; the loop
// runs twice, which gives two "línea" lines before "fin".
TEST(HostBuiltins, ImprimirReachesThePrintTargetAlsoFromBlocks)
{
    TEvalPrintTarget target;
    TEvaluator evaluator;
    evaluator.SetPrintTarget(&target);
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("i = 0; mientras {i < 2} haz {i = i + 1; Imprimir('línea')}; "
                                                "si cierto entonces {Imprimir('fin')}; 5")),
              QStringLiteral("5"));
    EXPECT_EQ(target.Lines, QStringList({QStringLiteral("línea"), QStringLiteral("línea"), QStringLiteral("fin")}));
    EXPECT_FALSE(target.StopRequested);

    // PararImpresion accepts any arguments here, sets StopRequested, adds no line and leaves the
    // script's value as nothing, hence the empty outcome.
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("si cierto entonces {PararImpresion(1; 'x'; #())}")), QString());
    EXPECT_TRUE(target.StopRequested);
    EXPECT_EQ(target.Lines.size(), 3);
}

// With no print target set, both printing built-ins do nothing and the script goes on to its last
// value.
TEST(HostBuiltins, PrintingWithoutATargetDoesNothing)
{
    RunCases({
        {"Imprimir gives nothing", "Imprimir('x')", ""},
        {"PararImpresion takes any arguments", "PararImpresion; PararImpresion(1; 2); 'sigue'", "sigue"},
    });
}

// SiguienteControl passes next = true and AnteriorControl false, with the number rounded half to
// even: 2,5 gives 2, 3,5 gives 4 and -1,4 gives -1. The sender is the evaluator that ran the call.
TEST(HostBuiltins, MoverControlRaisesTheEventWithTheRoundedNumber)
{
    TEvaluator evaluator;
    std::vector<std::tuple<TEvaluator*, int, bool>> calls;
    evaluator.SetOnMoverControl([&](TEvaluator* sender, int n, bool next) { calls.emplace_back(sender, n, next); });
    EXPECT_EQ(Outcome(evaluator, QStringLiteral("SiguienteControl(2,5); AnteriorControl(3,5); SiguienteControl(-1,4); "
                                                "AnteriorControl(0)")),
              QString());
    const std::vector<std::tuple<TEvaluator*, int, bool>> expected = {
        {&evaluator, 2, true}, {&evaluator, 4, false}, {&evaluator, -1, true}, {&evaluator, 0, false}};
    EXPECT_EQ(calls, expected);

    // This row checks that with no move handler both calls are silent and the script still reaches
    // 'sigue'.
    RunCases({{"without a handler nothing happens", "SiguienteControl(1); AnteriorControl(1); 'sigue'", "sigue"}});
}

// UsuarioActual asks the hook set by SetEvalCurrentUser. No hook, or an empty optional, gives
// nothing. A present optional gives a text even when that text is empty, so the optional's
// presence decides the type, not the string's content.
TEST(HostBuiltins, UsuarioActualGivesTheActiveManagersUser)
{
    struct TUserCase {
        const char* name;
        std::function<std::optional<QString>()> hook;
        quint8 type;
        QString text;
    };
    // Clears the hook when the test leaves, so no lambda from these rows stays installed for later
    // tests.
    const TRestoreOnExit restore([] { SetEvalCurrentUser({}); });
    const TUserCase cases[] = {
        {"no hook", {}, TNada, QString()},
        {"no active manager", [] { return std::optional<QString>(); }, TNada, QString()},
        {"a user", [] { return std::optional<QString>(QStringLiteral("María")); }, TTexto, QStringLiteral("María")},
        {"an empty user name", [] { return std::optional<QString>(QString()); }, TTexto, QString()},
    };
    for (const TUserCase& c : cases) {
        SetEvalCurrentUser(c.hook);
        TEvaluator evaluator;
        TEvalValue value;
        evaluator.Evaluate(QStringLiteral("UsuarioActual"), 0, value);
        EXPECT_EQ(evaluator.ErrorCode(), 0) << c.name;
        EXPECT_EQ(value.ValueType, c.type) << c.name;
        EXPECT_EQ(value.Text, c.text) << c.name;
    }
}

// Every row has a wrong argument count (error 14) or type (error 10). An interface with one
// answer, a print target and a move handler are all in place, yet nothing is recorded afterwards.
// This shows arguments are checked before any side effect. All rows share this one evaluator
// through RunCases.
TEST(HostBuiltinsWithScriptedUi, ArgumentsAreCheckedBeforeAnythingIsShown)
{
    TScriptedEvalUserInterface ui({QStringLiteral("s")});
    TInstalledUserInterface installed(ui);
    TEvalPrintTarget target;
    TEvaluator evaluator;
    evaluator.SetPrintTarget(&target);
    int moves = 0;
    evaluator.SetOnMoverControl([&](TEvaluator*, int, bool) { ++moves; });
    RunCases(
        {
            {"Mensaje without arguments", "Mensaje", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
            {"Mensaje with two", "Mensaje(1; 2)", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
            {"Pregunta with three", "Pregunta(1; 2; 3)",
             "error 14: Número erróneo de argumentos: se esperaba 1 ó 2, se encontró 3"},
            {"Pregunta without arguments", "Pregunta", "error 14: Número erróneo de argumentos: se esperaba 1 ó 2, se encontró 0"},
            {"Confirma with two", "Confirma('a'; 'b')", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
            {"Error without arguments", "Error", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
            {"Imprimir with two", "Imprimir('a'; 'b')", "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 2"},
            {"Imprimir of a number", "Imprimir(5)", "error 10: Error de tipo: se esperaba un texto, se encontró un número"},
            {"Imprimir of nothing", "Imprimir(nada)", "error 10: Error de tipo: se esperaba un texto, se encontró nada"},
            {"SiguienteControl of a text", "SiguienteControl('1')",
             "error 10: Error de tipo: se esperaba un número, se encontró un texto"},
            {"AnteriorControl without arguments", "AnteriorControl",
             "error 14: Número erróneo de argumentos: se esperaba 1, se encontró 0"},
            {"UsuarioActual with one", "UsuarioActual(1)", "error 14: Número erróneo de argumentos: se esperaba 0, se encontró 1"},
        },
        &evaluator);
    EXPECT_TRUE(ui.Messages().isEmpty());
    EXPECT_TRUE(ui.Questions().isEmpty());
    EXPECT_TRUE(target.Lines.isEmpty());
    EXPECT_EQ(moves, 0);
}

TEST(HostBuiltins, WithoutAUserInterfaceMessagesAreLoggedAndQuestionsCancelled)
{
    const QString marker = QStringLiteral("Mensaje sin ventana 7f3a");
    QFile log(ExecutableSiblingPath(QStringLiteral(".MSG")));
    // The log may already hold output from earlier runs, so its size is noted here and the read
    // below starts from that offset to search only what this run appended.
    const qint64 before = log.exists() ? log.size() : 0;
    testing::internal::CaptureStderr();
    TEvaluator evaluator;
    EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("Mensaje('%1'); 1").arg(marker)), QStringLiteral("1"));
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(err.contains(marker)) << err.toStdString();
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    log.seek(before);
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(marker));

    EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("Pregunta('x'; 'y')")), QStringLiteral("abort"));
    EXPECT_EQ(RunOutcome(evaluator, QStringLiteral("Confirma('x')")), QStringLiteral("abort"));
}

// Choose gives the zero-based index of the button whose caption, without its &, matches the answer
// regardless of case, so "texto" picks "&Texto" at 1. An answer written with the &, an unknown
// answer or no answer at all gives -1. The question records the buttons joined by |.
TEST(HostUserInterface, AChoiceTakesTheButtonNamedAndNobodyToAskCancelsIt)
{
    const QStringList buttons = {QStringLiteral("&Caracteres"), QStringLiteral("&Texto"), QStringLiteral("&Cancelar")};
    TScriptedEvalUserInterface ui({QStringLiteral("texto"), QStringLiteral("&Caracteres"), QStringLiteral("otro")});
    EXPECT_EQ(ui.Choose(QStringLiteral("¿Cuál?"), buttons), 1);
    EXPECT_EQ(ui.Choose(QStringLiteral("¿Cuál?"), buttons), -1) << "the answer is the caption without its &";
    EXPECT_EQ(ui.Choose(QStringLiteral("¿Cuál?"), buttons), -1);
    EXPECT_EQ(ui.Choose(QStringLiteral("¿Cuál?"), buttons), -1) << "no answer left";
    EXPECT_EQ(ui.Questions().first(), QStringLiteral("¿Cuál? [&Caracteres|&Texto|&Cancelar]"));
    // Nothing is installed in this test, so EvalUserInterface is the default interface, and it
    // cancels every choice with -1.
    EXPECT_EQ(EvalUserInterface().Choose(QStringLiteral("¿Cuál?"), buttons), -1);
}

} // namespace
