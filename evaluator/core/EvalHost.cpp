/*
 * Holds the process-wide hooks the built-ins use to reach the outside world: the clock, the user
 * interface, file access, the current user and SQL date literals. Each hook lives in a
 * function-local static, so it exists on first use whatever the order of static initialization.
 * Each getter falls back when nothing is installed: to the system clock, a non-interactive
 * interface, the real files or no user. For literals, the fallback is an error.
 */
#include "evaluator/core/EvalHost.h"

#include "framework/core/Exceptions.h"
#include "framework/core/MessageLog.h"
#include "framework/core/TextCodec.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

std::function<TDateTime()>& Clock()
{
    static std::function<TDateTime()> clock;
    return clock;
}

class TNoUserInterface : public TEvalUserInterface {
public:
    void ShowMessage(const QString& text) override
    {
        // No window is active without a user interface.
        WriteMessageLog(text, mtInformation, QCoreApplication::applicationName());
        // Appending the newline before converting writes the message and its line end in a single
        // fputs call.
        std::fputs((text + u'\n').toUtf8().constData(), stderr);
    }
    bool AskText(const QString&, const QString&, QString&) override { return false; }
    TEvalConfirmation Confirm(const QString&) override { return ecCancel; }
};

} // namespace

// TNoUserInterface inherits this default, so a choice box with nobody present reports that no
// button was pressed.
int TEvalUserInterface::Choose(const QString&, const QStringList&)
{
    return -1;
}

namespace {

TEvalUserInterface*& InstalledInterface()
{
    static TEvalUserInterface* ui = nullptr;
    return ui;
}

class TRealFiles : public TEvalFiles {
public:
    bool ReadText(const QString& path, QString& text) override { return ReadTextFile(path, text); }
    bool WriteText(const QString& path, const QString& text) override { return WriteTextFile(path, text); }
};

TEvalFiles*& InstalledFiles()
{
    static TEvalFiles* files = nullptr;
    return files;
}

std::function<QString(TDateTime, quint8)>& SqlLiteral()
{
    static std::function<QString(TDateTime, quint8)> literal;
    return literal;
}

std::function<std::optional<QString>()>& CurrentUserHook()
{
    static std::function<std::optional<QString>()> hook;
    return hook;
}

} // namespace

TEvalUserInterface& EvalUserInterface()
{
    static TNoUserInterface none;
    // The fallback is built on first use and lives until the process ends, so a reference handed
    // out earlier stays valid when another interface is installed later.
    return InstalledInterface() ? *InstalledInterface() : none;
}

void SetEvalUserInterface(TEvalUserInterface* ui)
{
    InstalledInterface() = ui;
}

TEvalFiles& EvalFiles()
{
    static TRealFiles real;
    return InstalledFiles() ? *InstalledFiles() : real;
}

void SetEvalFiles(TEvalFiles* files)
{
    InstalledFiles() = files;
}

std::optional<QString> EvalCurrentUser()
{
    // A hook that returns nullopt and no hook at all look the same to callers.
    return CurrentUserHook() ? CurrentUserHook()() : std::nullopt;
}

void SetEvalCurrentUser(std::function<std::optional<QString>()> hook)
{
    CurrentUserHook() = std::move(hook);
}

TDateTime EvalNow()
{
    return Clock() ? Clock()() : Now();
}

void SetEvalClock(std::function<TDateTime()> clock)
{
    Clock() = std::move(clock);
}

void SetEvalSqlLiteral(std::function<QString(TDateTime value, quint8 type)> literal)
{
    SqlLiteral() = std::move(literal);
}

QString EvalSqlLiteral(TDateTime value, quint8 type)
{
    // Without an installed literal function this raises before the call below, so an empty
    // function is never invoked.
    if (!SqlLiteral())
        RaiseVlException(QStringLiteral("Conexión no configurada."));
    return SqlLiteral()(value, type);
}
