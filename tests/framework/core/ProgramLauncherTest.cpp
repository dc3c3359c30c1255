/*
 * Checks SplitCommandLine against the Windows argument-splitting rules, and checks ExecProgram and
 * ExecProgramAndWait, which start a program by name from the current folder only. The program
 * tests run in a fresh temporary folder that the fixture makes current and later restores. They
 * write small shell scripts there, then watch the files those scripts produce. Results below
 * kExecFirstSuccess are failures, such as kExecFileNotFound and kExecCannotStart.
 */
#include "framework/core/ProgramLauncher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A label, the command text, and the words expected from splitting it.
struct SplitCase {
    const char* name;
    QString text;
    QStringList words;
};

TEST(SplitCommandLine, FollowsTheWindowsArgumentRules)
{
    // Backslashes are literal unless a quote follows them. Before a quote, 2n backslashes give n
    // and the quote toggles quoting, while 2n+1 backslashes give n and a literal quote. Inside
    // quotes, "" gives one quote and ends the quoting.
    const SplitCase cases[] = {
        {"empty text has no words", "", {}},
        {"blanks alone have no words", " \t  ", {}},
        {"spaces and tabs separate", "a  b\tc", {"a", "b", "c"}},
        {"leading and trailing blanks vanish", "  a b  ", {"a", "b"}},
        {"quotes group blanks and are dropped", "\"a b\" c", {"a b", "c"}},
        {"quotes inside a word join it", "a\"b c\"d", {"ab cd"}},
        {"a quoted empty word is kept", "a \"\" b", {"a", "", "b"}},
        {"unclosed quote runs to the end", "\"a b", {"a b"}},
        {"backslashes without quote are literal", "c:\\x\\\\y", {"c:\\x\\\\y"}},
        {"odd backslashes escape the quote", "a\\\"b", {"a\"b"}},
        {"even backslashes halve and quote toggles", "\"a\\\\\" b", {"a\\", "b"}},
        {"three backslashes and quote", "a\\\\\\\"b", {"a\\\"b"}},
        {"trailing backslashes stay", "a\\\\", {"a\\\\"}},
        {"two quotes inside quotes give one and end quoting", "\"a\"\"b c\"", {"a\"b", "c"}},
        {"three quotes give a literal quote", "\"\"\"a", {"\"a"}},
        {"option-like words are plain words", "-connect host:1 -x", {"-connect", "host:1", "-x"}},
    };
    for (const SplitCase& c : cases)
        EXPECT_EQ(SplitCommandLine(c.text), c.words) << c.name;
}

// Each test starts with a new empty temporary folder as the current folder, because ExecProgram
// looks for the program there. TearDown restores the previous folder so other tests are not
// affected.
class ExecProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        saved_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    void TearDown() override { QDir::setCurrent(saved_); }

    // Only scripts written with executable set can be started. The non-executable mode is used for
    // the cannot-start case and for the "go" signal file.
    void WriteScript(const QString& name, const QByteArray& body, bool executable)
    {
        QFile file(dir_.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    // The program runs apart from the test, so this polls every 20 ms for up to 10 s until the
    // file is non-empty and readable. On timeout it returns an empty array, which fails the
    // comparison in the caller.
    QByteArray WaitForFile(const QString& name)
    {
        QFile file(dir_.filePath(name));
        for (QDeadlineTimer deadline(10000); !deadline.hasExpired(); QThread::msleep(20)) {
            if (file.exists() && file.size() > 0 && file.open(QIODevice::ReadOnly))
                return file.readAll();
        }
        return QByteArray();
    }

    QTemporaryDir dir_;
    QString saved_;
};

TEST_F(ExecProgramTest, StartsProgramOfCurrentFolderWithArgumentsAsGiven)
{
    // The script writes each argument on its own line, then renames the file
    // into place so the test never reads it half written.
    WriteScript("tool.exe", "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > out.tmp\nmv out.tmp out.txt\n",
                true);
    // The arguments hold blanks, a shell substitution and a semicolon. The script must receive
    // them unchanged, and the absence of file x checks that no shell acted on the substitution.
    const int result = ExecProgram("tool.exe", {"-connect", " host:1 ", "$(touch x)", "a;b"});
    EXPECT_GE(result, kExecFirstSuccess);
    EXPECT_EQ(WaitForFile("out.txt"), QByteArray("[-connect]\n[ host:1 ]\n[$(touch x)]\n[a;b]\n"));
    EXPECT_FALSE(QFile::exists(dir_.filePath("x")));
}

TEST_F(ExecProgramTest, MissingProgramIsFileNotFound)
{
    EXPECT_EQ(ExecProgram("WinVnc4.exe", {"-noconsole"}), kExecFileNotFound);
}

TEST_F(ExecProgramTest, ProgramIsNotLookedForInPath)
{
    // "sh" exists in PATH but not in the current folder.
    EXPECT_EQ(ExecProgram("sh", {"-c", "true"}), kExecFileNotFound);
}

TEST_F(ExecProgramTest, FileThatCannotRunIsAFailure)
{
    WriteScript("plain.exe", "not a program\n", false);
    const int result = ExecProgram("plain.exe", {});
    // A file that exists but cannot run is distinct from a missing one and counts as a failure.
    EXPECT_LT(result, kExecFirstSuccess);
    EXPECT_EQ(result, kExecCannotStart);
}

TEST_F(ExecProgramTest, WaitEndsWhenTheProgramEnds)
{
    // The program's last act is to write its file: once the wait returns,
    // it is there.
    WriteScript("installer.exe", "#!/bin/sh\nsleep 0.3\nprintf '%s' \"$1\" > done.txt\n", true);
    // The limit is in milliseconds. Because the script writes done.txt last, finding that file
    // right after the wait shows the wait lasted until the program ended.
    EXPECT_GE(ExecProgramAndWait("installer.exe", {"-auto"}, 60000), kExecFirstSuccess);
    QFile done(dir_.filePath("done.txt"));
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_EQ(done.readAll(), "-auto");
}

TEST_F(ExecProgramTest, WaitGivesUpAtTheLimitAndLeavesTheProgramRunning)
{
    // The program waits for the test's go-ahead, so it outlives the limit;
    // then it must still be there to finish.
    WriteScript("slow.exe", "#!/bin/sh\nwhile [ ! -e go ]; do sleep 0.05; done\necho finished > done.txt\n", true);
    // A 200 ms limit still reports success. done.txt is still missing at that point, and creating
    // "go" afterwards lets the script finish, which shows the program was not stopped.
    EXPECT_GE(ExecProgramAndWait("slow.exe", {}, 200), kExecFirstSuccess);
    EXPECT_FALSE(QFile::exists(dir_.filePath("done.txt")));
    WriteScript("go", "", false);
    EXPECT_EQ(WaitForFile("done.txt"), "finished\n");
}

TEST_F(ExecProgramTest, WaitForAMissingProgramIsFileNotFound)
{
    EXPECT_EQ(ExecProgramAndWait("actdizovararizozo.exe", {}, 60000), kExecFileNotFound);
}

} // namespace
