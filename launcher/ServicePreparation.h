// The stages of the start sequence that make sure the remote-access service
// can run: dialling the configured dial-up entry, and downloading and
// running the service installer when the VNC server program is missing.
#pragma once

#include <QString>
#include <QStringList>

class TNetTool;

inline constexpr const char* kInstallerFileName = "actdizovararizozo.exe";
inline constexpr int kInstallerWaitMs = 60000;

// Dials [CONEXION] NOMBRERAS up to 3 times when it is not blank; every
// failure is swallowed.
void DialUpStage(TNetTool& tool);

// The installer's arguments: "-auto" and the shared folder followed by
// "\Vnc", kept one word even when the folder holds blanks.
QStringList InstallerArguments(const QString& sharedFolder);

// The installer's SHA-256 from [Rutas] HashInstalador: empty when the key
// is blank (no check); raises when it is not 64 hexadecimal digits, since
// an unchecked installer must not run where a check was asked for.
QByteArray ExpectedInstallerSha256();

// When no file exists at `serverPath`: fetches the installer unless it is
// already in the executable's folder, and runs it (execute bit set first),
// waiting until it ends but at most kInstallerWaitMs. With HashInstalador
// set, an installer with another hash is discarded and never run. Returns
// why there is no installer to run when that failed (empty otherwise);
// raises when the installer cannot be started.
QString InstallationStage(const QString& serverPath);
