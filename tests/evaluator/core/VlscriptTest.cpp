/*
 * Runs the vlscript binary as a child process and checks what it prints and returns. The cases
 * cover the value of -e text, errors reported with their line and column, script files with CRLF
 * or LF line ends, missing and oversized files, and the Ctrl+C handling. StartUntilFirstLine waits
 * for the script's first printed line, so signals are sent only once the script is running.
 * CatchesSigint reads the Linux /proc signal mask and WaitFor polls until it changes. The last
 * test runs ldd to check that the binary links Qt Core but not Widgets or Gui.
 */
#include "tests/common/EvalTestSupport.h"
#include "tests/common/VlscriptSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/stat.h>

namespace {

// Started with `args`, once it has printed its first line.
bool StartUntilFirstLine(QProcess& process, const QStringList& args)
{
    process.start(VlscriptPath(), args);
    // A partial line is not enough, so the loop waits again; waitForReadyRead returns false after
    // 30 s or when the process ends, and the helper then gives up.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(30000))
            return false;
    }
    return true;
}

// Whether the process has a handler of its own for SIGINT.
bool CatchesSigint(qint64 pid)
{
    // This path exists only on Linux; once the process has gone the file cannot be opened, and the
    // answer is false.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // SigCgt is a hex mask of caught signals in which bit n-1 stands for signal n; SIGINT is
        // 2, so a mask of "...0002" gives (2 >> 1) & 1 = 1.
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGINT - 1)) & 1;
    }
    return false;
}

// Polls every 10 ms and returns false once more than 30 s have passed without the condition
// holding.
bool WaitFor(const std::function<bool()>& condition)
{
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > 30000)
            return false;
        QThread::msleep(10);
    }
    return true;
}

TEST(Vlscript, PrintsTheValueOfATextArgument)
{
    // l[1] replaces the first element, so indexing starts at 1; the number prints with a dot for
    // thousands and a comma for decimals.
    const TVlscriptRun run = RunVlscript({QStringLiteral("-e"), QStringLiteral("l = #(1; 'dos'); l[1] = 1234,5; l")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("#(1.234,5;dos)"));
}

TEST(Vlscript, ReportsAnErrorWithItsPlace)
{
    const TVlscriptRun run = RunVlscript({QStringLiteral("-e"), QStringLiteral("a = 1;\r\n  a + b")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, QString());
    EXPECT_EQ(run.err, QStringLiteral("Error 11 en línea 2, columna 8: Variable no existe: b"));
}

TEST(Vlscript, RunsAFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prueba.vl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Número, numero, NUMERO and número all reach one variable, and the "%%" line adds nothing to
    // the result, which is 10.
    file.write(QStringLiteral("%% cuenta hasta diez\r\nNúmero = 0;\r\nmientras {numero < 10} haz {NUMERO = numero + 1};\r\nnúmero").toUtf8());
    file.close();
    const TVlscriptRun run = RunVlscript({path});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("10"));
    // A file that does not exist ends with exit code 2, the same code as a command-line error.
    EXPECT_EQ(RunVlscript({dir.filePath(QStringLiteral("falta.vl"))}).exitCode, 2);
}

TEST(Vlscript, RefusesAFileTooLargeToBeAScript)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("grande.vl")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // resize makes the file without writing its bytes; its size is one byte over ten million.
    ASSERT_TRUE(file.resize(10'000'001));
    file.close();
    const TVlscriptRun run = RunVlscript({file.fileName()});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, QStringLiteral("El fichero '%1' es demasiado grande").arg(file.fileName()));
}

TEST(Vlscript, ReportsTheLineOfAFileWithLinuxLineEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("linux.vl"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("a = 1;\n  a + b;\n");
    file.close();
    const TVlscriptRun run = RunVlscript({path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, QStringLiteral("Error 11 en línea 2, columna 8: Variable no existe: b"));
}

TEST(Vlscript, CtrlCEndsARunningScriptWithTheInterruptionErrorAndItsPlace)
{
    QProcess process;
    // Waiting for 'listo' ensures the endless mientras loop has started before SIGINT arrives; the
    // reported column 25 is on the loop's line.
    ASSERT_TRUE(StartUntilFirstLine(process, {QStringLiteral("-e"), QStringLiteral("Mensaje('listo');\r\nmientras {cierto} haz {}")}));
    ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(process.readAllStandardError()).trimmed(),
              QStringLiteral("Error 1 en línea 2, columna 25: Proceso interrumpido por el usuario"));
}

// A script that waits where no check is asked (opening a pipe nobody
// writes to) is not ended by the first Ctrl+C; the second ends the process.
TEST(Vlscript, ASecondCtrlCEndsTheProcess)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath(QStringLiteral("tubo"));
    // Opening a FIFO for reading blocks until a writer appears, and nothing here ever writes to
    // it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QProcess process;
    ASSERT_TRUE(StartUntilFirstLine(process, {QStringLiteral("-e"), QStringLiteral("Mensaje('listo'); LCarga(LCrea; '%1')").arg(pipe)}));
    const qint64 pid = process.processId();
    // The runner must have installed its own handler before the first signal, or the rest of the
    // test would prove nothing.
    ASSERT_TRUE(CatchesSigint(pid));
    ::kill(static_cast<pid_t>(pid), SIGINT);
    // The first signal returns SIGINT to its default action, which shows as the SigCgt bit
    // clearing, while the blocked script keeps running; the second signal then kills it, so the
    // exit is a crash.
    ASSERT_TRUE(WaitFor([&] { return !CatchesSigint(pid); })) << "the first Ctrl+C puts the default back";
    EXPECT_EQ(process.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(pid), SIGINT);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
}

// Scripts run where there is no display: what the runner links of the
// evaluator must need nothing of the widgets, whose loading and teardown
// also cost every run.
TEST(Vlscript, NeedsNoWidgets)
{
#ifdef __SANITIZE_ADDRESS__
    // Under AddressSanitizer the ldd listing is not representative, so the checks are skipped.
    GTEST_SKIP() << "the sanitizer runtime is linked so that every library stays";
#endif
    QProcess ldd;
    // ldd lists the shared libraries the loader would bring in, and the checks are plain substring
    // matches on their names.
    ldd.start(QStringLiteral("ldd"), {VlscriptPath()});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Core"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Widgets"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Gui"))) << libraries.toStdString();
}

} // namespace
