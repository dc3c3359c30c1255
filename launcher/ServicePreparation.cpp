/*
 * Prepares the remote-access service before connecting: an optional dial-up from the [CONEXION]
 * settings, and installation of the VNC server when its program file is absent. Installation
 * fetches the installer through the download dialog, passing an expected SHA-256 from [Rutas] when
 * one is configured. It then adds execute permission and runs the installer with a bounded wait.
 * Download problems come back as a message for the caller to handle, whereas a malformed hash
 * setting or an installer that cannot be started raises.
 */
#include "launcher/ServicePreparation.h"

#include "framework/core/Exceptions.h"
#include "framework/core/ProgramLauncher.h"
#include "framework/core/Settings.h"
#include "framework/core/TextUtils.h"
#include "launcher/FDescargar.h"
#include "nettool/NetTool.h"

#include <QFile>

#include <algorithm>

void DialUpStage(TNetTool& tool)
{
    try {
        const QString section = QStringLiteral("CONEXION");
        // A blank entry name means no dial-up is configured, and the password and user are then
        // never read.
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

QByteArray ExpectedInstallerSha256()
{
    constexpr qsizetype kSha256Digits = 64;
    const QString value = ReadIniString(true, QStringLiteral("Rutas"), QStringLiteral("HashInstalador"), QString());
    if (IsBlank(value))
        return QByteArray();
    const auto isHexDigit = [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    };
    // The length is checked as well as the digits. For example, 63 digits or a value containing
    // "g" raises instead of silently turning the check off.
    if (value.size() != kSha256Digits || !std::all_of(value.begin(), value.end(), isHexDigit))
        RaiseVlException(QStringLiteral("El valor de HashInstalador en [Rutas] no es un SHA-256 (64 cifras "
                                        "hexadecimales): el instalador no se ejecuta."));
    // fromHex turns the 64 digits into the 32 raw digest bytes that RunDownloadDialog receives.
    return QByteArray::fromHex(value.toLatin1());
}

QString InstallationStage(const QString& serverPath)
{
    // An existing server program skips the whole stage, including any download.
    if (QFile::exists(serverPath))
        return QString();
    const QString installerName = QString::fromLatin1(kInstallerFileName);
    const TDownloadOutcome download = RunDownloadDialog(installerName, ExpectedInstallerSha256());
    // The failure text is returned, not raised, so the caller decides how to report a missing
    // installer.
    if (!download.present)
        return download.failure;
    const QString installer = DownloadPath(installerName);
    // The execute bits for owner, group and others are added on top of the permissions the file
    // already has.
    QFile::setPermissions(installer, QFile::permissions(installer) | QFile::ExeOwner | QFile::ExeGroup
                                         | QFile::ExeOther);
    // ExecProgramAndWait blocks for at most kInstallerWaitMs; a result below kExecFirstSuccess
    // raises with the installer's path.
    if (ExecProgramAndWait(installer, InstallerArguments(GetSharedFolder()), kInstallerWaitMs) < kExecFirstSuccess)
        RaiseVlException(QStringLiteral("No se puede ejecutar el programa \"%1\".").arg(installer));
    return QString();
}
