/*
 * Splits a command-line text into argument words and starts a program detached from the current
 * folder. SplitCommandLine treats blanks and tabs outside quotes as separators and quotes as
 * switches in and out of quoting. Backslashes are literal unless they come before a quote.
 * ExecProgram resolves the program against the current folder and reports the outcome as one of
 * the kExec codes.
 */
#include "framework/ProgramLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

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
        // Backslashes are only counted here, because what they mean depends on whether a quote
        // follows them.
        if (c == u'\\') {
            ++backslashes;
            inWord = true;
            continue;
        }
        if (c == u'"') {
            // Before a quote, each pair of backslashes gives one backslash, and an odd one left
            // over escapes the quote: three backslashes and a quote give one backslash and a
            // literal quote.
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
        // Backslashes not followed by a quote are kept exactly as written.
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

int ExecProgram(const QString& program, const QStringList& arguments)
{
    // A relative name is resolved against the current folder, and an absolute one is left as it
    // is.
    const QString path = QDir::current().absoluteFilePath(program);
    if (!QFileInfo(path).isFile())
        return kExecFileNotFound;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setWorkingDirectory(QDir::currentPath());
    process.setStandardInputFile(QProcess::nullDevice());
    // The process is started detached and not waited for, so success only means that it started.
    if (!process.startDetached())
        return kExecCannotStart;
    return kExecFirstSuccess;
}
