/*
 * Builds the VNC server's start and connect commands and runs them. Each TServerCommand keeps a
 * readable command line next to the program and argument list; RunServerCommand executes only the
 * program and argument list. The connect address is trimmed of surrounding blanks, checked with
 * IsValidSupportAddress and passed as a single argument, so text inside it cannot turn into extra
 * switches. Both a rejected address and a program that fails to start raise the same server start
 * error; the address error also shows the address in printable, shortened form.
 */
#include "launcher/ServerCommand.h"

#include "framework/core/Exceptions.h"
#include "framework/core/ProgramLauncher.h"
#include "framework/core/TextUtils.h"
#include "launcher/SupportAddress.h"

namespace {

const QString kServerStartError = QStringLiteral("Ha ocurrido un error al iniciar el Servicio de Dizovararizozo.");
// An address from a hostile document may be long or hold invisible characters.
constexpr qsizetype kShownAddressLength = 100;

[[noreturn]] void RaiseServerStartError()
{
    RaiseVlException(kServerStartError);
}

[[noreturn]] void RaiseInvalidAddress(const QString& address)
{
    // PrintableText caps the shown address at kShownAddressLength, so a long or control-laden
    // value cannot swamp the message.
    RaiseVlException(kServerStartError
                     + QStringLiteral("\r\rLa dirección del centro de soporte \"%1\" no es válida.")
                           .arg(PrintableText(address, kShownAddressLength)));
}

QString TrimBlanksAround(const QString& text)
{
    // Only the plain space character is stripped, not tabs or other whitespace. For example, "
    // host:5500 " becomes "host:5500", and an all-blank text gives an empty string.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

} // namespace

QString ServerPath(const QString& serverFolder)
{
    const QString program = QStringLiteral("WinVnc4.exe");
    if (IsBlank(serverFolder))
        return program;
    // This avoids a doubled separator: "C:/vnc/" and "C:/vnc" both end in "/WinVnc4.exe".
    return serverFolder.endsWith(u'/') ? serverFolder + program : serverFolder + u'/' + program;
}

TServerCommand StartServerCommand(const QString& serverPath, const QString& startArgs)
{
    // The same switches text feeds the readable line and SplitCommandLine, so "-noconsole" is
    // always the first argument and startArgs follow it.
    const QString switches = QStringLiteral(" -noconsole ") + startArgs;
    return {serverPath + switches, serverPath, SplitCommandLine(switches)};
}

TServerCommand ConnectServerCommand(const QString& serverPath, const QString& address, const QString& connectArgs)
{
    // Blanks around the address only separate it on the command line; what
    // lies between them is checked and travels as one argument.
    const QString argument = TrimBlanksAround(address);
    // The error names the untrimmed address, so the user sees exactly what the document held.
    if (!IsValidSupportAddress(argument))
        RaiseInvalidAddress(address);
    // The readable line keeps the address as given, but the executed arguments carry the trimmed
    // form that passed the check.
    return {serverPath + QStringLiteral(" -connect ") + address + u' ' + connectArgs, serverPath,
            QStringList{QStringLiteral("-connect"), argument} + SplitCommandLine(connectArgs)};
}

void RunServerCommand(const TServerCommand& command)
{
    // Any result below kExecFirstSuccess counts as a failed start; nothing waits for the server to
    // end.
    if (ExecProgram(command.program, command.arguments) < kExecFirstSuccess)
        RaiseServerStartError();
}
