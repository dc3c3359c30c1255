#include "tests/common/EvalTestSupport.h"
#include "tests/common/VlscriptSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(Vlscript, PrintsTheValueOfATextArgument)
{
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
    file.write(QStringLiteral("%% cuenta hasta diez\r\nNúmero = 0;\r\nmientras {numero < 10} haz {NUMERO = numero + 1};\r\nnúmero").toUtf8());
    file.close();
    const TVlscriptRun run = RunVlscript({path});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, QStringLiteral("10"));
    EXPECT_EQ(RunVlscript({dir.filePath(QStringLiteral("falta.vl"))}).exitCode, 2);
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

// Scripts run where there is no display: what the runner links of the
// evaluator must need nothing of the widgets, whose loading and teardown
// also cost every run.
TEST(Vlscript, NeedsNoWidgets)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer runtime is linked so that every library stays";
#endif
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/vlscript/vlscript")});
    ASSERT_TRUE(ldd.waitForFinished(30000));
    const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
    EXPECT_TRUE(libraries.contains(QStringLiteral("libQt6Core"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Widgets"))) << libraries.toStdString();
    EXPECT_FALSE(libraries.contains(QStringLiteral("libQt6Gui"))) << libraries.toStdString();
}

} // namespace
