#include "launcher/ServerCommand.h"

#include "framework/Exceptions.h"
#include "framework/ProgramLauncher.h"
#include "launcher/BlankText.h"

#include <algorithm>

namespace {

[[noreturn]] void RaiseServerStartError()
{
    RaiseVlException(QStringLiteral("Ha ocurrido un error al iniciar el Servicio de Dizovararizozo."));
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
    if (!IsSafeAddress(address))
        RaiseServerStartError();
    return {serverPath + QStringLiteral(" -connect ") + address + u' ' + connectArgs, serverPath,
            QStringList{QStringLiteral("-connect"), address} + SplitCommandLine(connectArgs)};
}

void RunServerCommand(const TServerCommand& command)
{
    if (ExecProgram(command.program, command.arguments) < kExecFirstSuccess)
        RaiseServerStartError();
}
