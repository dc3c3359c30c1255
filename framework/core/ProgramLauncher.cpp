/*
 * Splits an argument text into words and starts a program detached with them, never through a
 * shell. SplitCommandLine walks the text once, holding back each run of backslashes until the next
 * character shows whether they escape a quote. ExecProgramAndWait then polls the process id until
 * the program ends or time runs out.
 */
#include "framework/core/ProgramLauncher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <signal.h>

namespace {

bool IsWordBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

QStringList SplitCommandLine(const QString& text)
{
    QStringList words;
    QString word;
    bool inWord = false; // a quoted empty word counts as a word
    bool quoted = false;
    qsizetype backslashes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Backslashes are only counted, since their meaning depends on what follows: three before
        // a quote give one backslash and a literal quote.
        if (c == u'\\') {
            ++backslashes;
            inWord = true;
            continue;
        }
        if (c == u'"') {
            word += QString(backslashes / 2, u'\\');
            if (backslashes % 2 == 1) {
                word += u'"';
            } else if (quoted && i + 1 < text.size() && text[i + 1] == u'"') {
                word += u'"';
                quoted = false;
                ++i;
            } else {
                quoted = !quoted;
            }
            backslashes = 0;
            inWord = true;
            continue;
        }
        word += QString(backslashes, u'\\');
        backslashes = 0;
        if (IsWordBlank(c) && !quoted) {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
            continue;
        }
        word += c;
        inWord = true;
    }
    word += QString(backslashes, u'\\');
    if (inWord)
        words.append(word);
    return words;
}

namespace {

int StartDetached(const QString& program, const QStringList& arguments, qint64* pid)
{
    // A relative name is resolved against the current folder and an absolute one is kept; a
    // missing path or a folder gives kExecFileNotFound.
    const QString path = QDir::current().absoluteFilePath(program);
    if (!QFileInfo(path).isFile())
        return kExecFileNotFound;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setWorkingDirectory(QDir::currentPath());
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached(pid))
        return kExecCannotStart;
    return kExecFirstSuccess;
}

// Whether process `pid` still runs: it exists and is not a zombie that
// nobody reaps (containers often lack an init that would).
bool IsRunning(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype nameEnd = line.lastIndexOf(')');
    // The state letter follows the space after the last ")", searched from the end because the
    // process name may hold one; a zombie ("Z") counts as ended.
    return nameEnd < 0 || line.mid(nameEnd + 2, 1) != "Z";
}

} // namespace

int ExecProgram(const QString& program, const QStringList& arguments)
{
    return StartDetached(program, arguments, nullptr);
}

int ExecProgramAndWait(const QString& program, const QStringList& arguments, int timeoutMs)
{
    qint64 pid = 0;
    const int result = StartDetached(program, arguments, &pid);
    if (result < kExecFirstSuccess)
        return result;
    QElapsedTimer waited;
    waited.start();
    // Checks every 20 ms, so the wait can overrun the limit by about one interval; a timeout of
    // zero or less returns right after the start.
    while (IsRunning(pid) && waited.elapsed() < timeoutMs)
        QThread::msleep(20);
    return result;
}
