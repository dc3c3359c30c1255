#include "launcher/ServicePreparation.h"

#include "framework/core/Exceptions.h"
#include "framework/core/ProgramLauncher.h"
#include "framework/core/Settings.h"
#include "framework/core/TextUtils.h"
#include "launcher/FDescargar.h"
#include "nettool/NetTool.h"

#include <QFile>

void DialUpStage(TNetTool& tool)
{
    try {
        const QString section = QStringLiteral("CONEXION");
        const QString entry = ReadIniString(true, section, QStringLiteral("NOMBRERAS"), QString());
        if (IsBlank(entry))
            return;
        const QString password = ReadIniString(true, section, QStringLiteral("CLAVERAS"), QString());
        const QString user = ReadIniString(true, section, QStringLiteral("USUARIORAS"), QString());
        tool.Dial(entry, user, password, 3);
    } catch (const std::exception&) {
        // A dial-up that fails leaves the sequence to try the network as it is.
    }
}

QStringList InstallerArguments(const QString& sharedFolder)
{
    return {QStringLiteral("-auto"), sharedFolder + QStringLiteral("\\Vnc")};
}

void InstallationStage(const QString& serverPath)
{
    if (QFile::exists(serverPath))
        return;
    const QString installerName = QString::fromLatin1(kInstallerFileName);
    if (!RunDownloadDialog(installerName))
        return;
    const QString installer = DownloadPath(installerName);
    QFile::setPermissions(installer, QFile::permissions(installer) | QFile::ExeOwner | QFile::ExeGroup
                                         | QFile::ExeOther);
    if (ExecProgramAndWait(installer, InstallerArguments(GetSharedFolder()), kInstallerWaitMs) < kExecFirstSuccess)
        RaiseVlException(QStringLiteral("No se puede ejecutar el programa \"%1\".").arg(installer));
}
