/*
 * Runs the vlscript runner as a separate process through RunVlscript and checks its exit code,
 * standard output and standard error for the dialog built-ins. One script, given with -e or in a
 * file, shows a message, asks a question and then asks for a confirmation. The -r options supply
 * the answers in the order the script asks for them. Cases cover yes and no spellings, an empty
 * answer, answers running out, Error ending the run, and malformed command lines that must print
 * the usage text with exit code 2.
 */
#include "tests/common/EvalTestSupport.h"
#include "tests/common/VlscriptSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Compared whole against standard error for every rejected command line, so any change to the
// runner's usage message must be made here as well.
const char kUsage[] = "Uso: vlscript [-r RESPUESTA]... FICHERO | vlscript [-r RESPUESTA]... -e TEXTO"
                       " [--sql BASE [--sql-user USUARIO] [--sql-password CLAVE]]";

// Prints 'Hola', then the first -r answers Pregunta into n and the second answers Confirma; the
// script's value is n when confirmed and 'no' otherwise.
const QString kDialogScript = QStringLiteral(
    "Mensaje('Hola'); n = Pregunta('Nombre'; 'nadie'); si Confirma('¿Seguir?') entonces {n} sino {'no'}");

TEST(VlscriptDialogs, AnswersQuestionsFromTheCommandLine)
{
    struct TCase {
        const char* name;
        QStringList answers;
        int exitCode;
        const char* out;
        const char* err;
    };
    // Every cancelled case still prints "Hola", because Mensaje ran before the unanswerable
    // dialog; cancelling gives exit code 3 and "Cancelado". With an empty name and a yes, the
    // output is just "Hola", since n adds no visible text.
    const TCase cases[] = {
        {"yes", {"-r", "Ana", "-r", "sí"}, 0, "Hola\nAna", ""},
        {"yes written short", {"-r", "Ana", "-r", "S"}, 0, "Hola\nAna", ""},
        {"no", {"-r", "Ana", "-r", "n"}, 0, "Hola\nno", ""},
        {"an empty answer", {"-r", "", "-r", "si"}, 0, "Hola", ""},
        {"neither yes nor no cancels", {"-r", "Ana", "-r", "tal vez"}, 3, "Hola", "Cancelado"},
        {"answers running out cancel", {"-r", "Ana"}, 3, "Hola", "Cancelado"},
        {"no answers at all", {}, 3, "Hola", "Cancelado"},
    };
    for (const TCase& c : cases) {
        // The answers go before -e and the script text, and together they form the whole command
        // line.
        const TVlscriptRun run = RunVlscript(c.answers + QStringList{QStringLiteral("-e"), kDialogScript});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
        EXPECT_EQ(run.out, QString::fromUtf8(c.out)) << c.name;
        EXPECT_EQ(run.err, QString::fromUtf8(c.err)) << c.name;
    }
}

TEST(VlscriptDialogs, AnswersMayFollowAScriptFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dialogos.vl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kDialogScript.toUtf8());
    file.close();
    // The -r options come both before and after the file path, so answers are collected from
    // anywhere on the line; "SÍ", in capitals and with an accent, still counts as yes.
    const TVlscriptRun run = RunVlscript({QStringLiteral("-r"), QStringLiteral("Eva"), path, QStringLiteral("-r"),
                                          QStringLiteral("SÍ")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("Hola\nEva"));
}

TEST(VlscriptDialogs, ErrorEndsTheRunWithItsText)
{
    // Error stops the script at once: 'después' is never printed, the run exits with 2, and the
    // error text goes to standard error.
    const TVlscriptRun failed = RunVlscript({QStringLiteral("-e"), QStringLiteral("Mensaje('antes'); Error('Sin datos'); Mensaje('después')")});
    EXPECT_EQ(failed.exitCode, 2);
    EXPECT_EQ(failed.out, QStringLiteral("antes"));
    EXPECT_EQ(failed.err, QStringLiteral("Sin datos"));
    // An Error whose text is a single space acts as a cancel instead, with exit 3 and "Cancelado",
    // and the trailing 1 is never printed.
    const TVlscriptRun silent = RunVlscript({QStringLiteral("-e"), QStringLiteral("Error(' '); 1")});
    EXPECT_EQ(silent.exitCode, 3);
    EXPECT_EQ(silent.out, QString());
    EXPECT_EQ(silent.err, QStringLiteral("Cancelado"));
}

TEST(VlscriptDialogs, RejectsAMalformedCommandLine)
{
    // In order: no script at all, -r with no script, -r with no value, two -e options, -e together
    // with a file, and an unknown option.
    const QStringList lines[] = {
        {},
        {QStringLiteral("-r"), QStringLiteral("x")},
        {QStringLiteral("-e"), QStringLiteral("1"), QStringLiteral("-r")},
        {QStringLiteral("-e"), QStringLiteral("1"), QStringLiteral("-e"), QStringLiteral("2")},
        {QStringLiteral("-e"), QStringLiteral("1"), QStringLiteral("fichero.vl")},
        {QStringLiteral("-x"), QStringLiteral("fichero.vl")},
    };
    for (const QStringList& line : lines) {
        const TVlscriptRun run = RunVlscript(line);
        EXPECT_EQ(run.exitCode, 2) << line.join(u' ').toStdString();
        EXPECT_EQ(run.err, QString::fromUtf8(kUsage)) << line.join(u' ').toStdString();
    }
}

} // namespace
