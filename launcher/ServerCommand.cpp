#include "launcher/ServerCommand.h"

#include "framework/core/Exceptions.h"
#include "framework/core/ProgramLauncher.h"
#include "framework/core/TextUtils.h"

#include <algorithm>

namespace {

[[noreturn]] void RaiseServerStartError()
{
    RaiseVlException(QStringLiteral("Ha ocurrido un error al iniciar el Servicio de Dizovararizozo."));
}

QString TrimBlanksAround(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

bool IsSafeAddress(const QString& address)
{
    return !address.startsWith(u'-')
           && std::none_of(address.cbegin(), address.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

QString ServerPath(const QString& serverFolder)
{
    const QString program = QStringLiteral("WinVnc4.exe");
    if (IsBlank(serverFolder))
        return program;
    return serverFolder.endsWith(u'/') ? serverFolder + program : serverFolder + u'/' + program;
}

TServerCommand StartServerCommand(const QString& serverPath, const QString& startArgs)
{
    const QString switches = QStringLiteral(" -noconsole ") + startArgs;
    return {serverPath + switches, serverPath, SplitCommandLine(switches)};
}

TServerCommand ConnectServerCommand(const QString& serverPath, const QString& address, const QString& connectArgs)
{
    // Blanks around the address only separate it on the command line; what
    // lies between them travels as one argument, or none when it is empty.
    const QString argument = TrimBlanksAround(address);
    if (!IsSafeAddress(argument))
        RaiseServerStartError();
    QStringList arguments{QStringLiteral("-connect")};
    if (!argument.isEmpty())
        arguments.append(argument);
    return {serverPath + QStringLiteral(" -connect ") + address + u' ' + connectArgs, serverPath,
            arguments + SplitCommandLine(connectArgs)};
}

void RunServerCommand(const TServerCommand& command)
{
    if (ExecProgram(command.program, command.arguments) < kExecFirstSuccess)
        RaiseServerStartError();
}
