/*
 * Checks where application errors and warnings end up. With the exception and warning hooks set to
 * null, HandleApplicationException and ShowApplicationWarning append text to the message log file
 * beside the executable. With a hook installed, the hook gets the exception instead. Each test
 * swaps the global hooks out with std::exchange and restores them before any expectation runs, so
 * a failed check cannot leave the shared hooks changed for later tests. An EAbort is expected to
 * produce no output in either path.
 */
#include "framework/core/ApplicationHooks.h"

#include "framework/core/AppPaths.h"
#include "framework/core/Exceptions.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// What the message log gained while `work` ran.
QString LoggedBy(const std::function<void()>& work)
{
    // The size is taken before `work` runs, so only the bytes `work` appends are read back. A log
    // that does not exist yet counts as size 0.
    QFile log(ExecutableSiblingPath(QStringLiteral(".MSG")));
    const qint64 before = log.exists() ? log.size() : 0;
    work();
    // If `work` wrote nothing and no log file exists, the result is empty.
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    log.seek(before);
    return QString::fromUtf8(log.readAll());
}

// With nothing installed (the test's application installs the boxes; they
// are taken out here) errors and warnings go to the message log.
TEST(ApplicationHooks, WithoutHooksErrorsAndWarningsGoToTheMessageLog)
{
    // Both hooks are put back before the expectations, because a failing EXPECT would otherwise
    // run while the hooks are still null.
    const auto savedException = std::exchange(ApplicationExceptionHook, nullptr);
    const auto savedWarning = std::exchange(ApplicationWarningHook, nullptr);
    const QString error = LoggedBy([] { HandleApplicationException(EVlException(QStringLiteral("Fallo sin ventana 41c2"))); });
    const QString warning = LoggedBy([] { ShowApplicationWarning(QStringLiteral("Aviso sin ventana 41c2")); });
    const QString abort = LoggedBy([] { HandleApplicationException(EAbort()); });
    ApplicationExceptionHook = savedException;
    ApplicationWarningHook = savedWarning;
    EXPECT_TRUE(error.contains(QStringLiteral("Error\r\n"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("Fallo sin ventana 41c2\r\n"))) << error.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("Aviso\r\n"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("Aviso sin ventana 41c2\r\n"))) << warning.toStdString();
    // An abort adds nothing to the log, so the tail read after the saved size is empty.
    EXPECT_EQ(abort, QString());
}

TEST(ApplicationHooks, InstalledHooksReceiveTheErrorButNeverASilentAbort)
{
    QStringList caught;
    // The hook captures `caught` by reference, so the saved hook must be restored before `caught`
    // goes out of scope.
    const auto saved = std::exchange(ApplicationExceptionHook, [&](const std::exception& e) { caught << QString::fromUtf8(e.what()); });
    HandleApplicationException(EVlException(QStringLiteral("Uno")));
    HandleApplicationException(EAbort());
    HandleApplicationException(std::runtime_error("dos"));
    ApplicationExceptionHook = saved;
    // Only two entries are expected: EAbort never reaches the hook, while a plain
    // std::runtime_error does.
    EXPECT_EQ(caught, (QStringList{QStringLiteral("Uno"), QStringLiteral("dos")}));
}

} // namespace
