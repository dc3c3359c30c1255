#include "data/desktop/DesktopFolder.h"

#include "framework/core/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/statvfs.h>
#include <sys/vfs.h>

namespace {

// Prepares a statement, runs it with no parameters and closes its cursor; the unique_ptr frees it
// when Run returns, so it does not outlive the call.
void Run(TSqliteDriver& driver, const QString& sql)
{
    const std::unique_ptr<TSqlStatement> statement = driver.Prepare(sql);
    statement->Execute({});
    statement->CloseCursor();
}

} // namespace

std::unique_ptr<TSqliteDriver> OpenDesktopFolder(const QString& folder)
{
    // Both checks run before any driver exists, so a bad folder raises before a database file is
    // created.
    if (folder.trimmed().isEmpty())
        RaiseVlException(QStringLiteral("No se ha indicado la carpeta de la base de datos"));
    if (!QFileInfo(folder).isDir())
        RaiseVlException(QStringLiteral("No existe la carpeta de la base de datos: '%1'").arg(folder));
    auto driver = std::make_unique<TSqliteDriver>();
    TSqlConnectParams params;
    params.Database = QDir(folder).filePath(QString::fromLatin1(kDesktopDatabaseFile));
    driver->Connect(params);
    Run(*driver, QStringLiteral("PRAGMA journal_mode=WAL"));
    Run(*driver, QStringLiteral("PRAGMA synchronous=FULL"));
    Run(*driver, QStringLiteral("PRAGMA foreign_keys=ON"));
    return driver;
}

bool IsNetworkFileSystem(unsigned long type)
{
    static const unsigned long kNetwork[] = {
        0x6969,     // NFS
        0x517B,     // SMB
        0xFF534D42, // CIFS
        0xFE534D42, // SMB2
        0x564C,     // NCP
        0x73757245, // Coda
        0x5346414F, // AFS
        0x6B414653, // kAFS
        0x01021997, // 9P
        0x00C36400, // Ceph
        0x0BD00BD0, // Lustre
        0x47504653, // GPFS
        0x013111A8, // IBRIX
        0x7461636F, // OCFS2
        0x01161970, // GFS2
    };
    for (unsigned long network : kNetwork)
        if (type == network)
            return true;
    return false;
}

QStringList DesktopFolderWarnings(const QString& folder)
{
    QStringList warnings;
    const QByteArray path = QFile::encodeName(folder);
    struct statfs fs {};
    // A failing statfs gives no network warning rather than an error; the type is only compared
    // when the call succeeds.
    if (::statfs(path.constData(), &fs) == 0 && IsNetworkFileSystem((unsigned long)(fs.f_type)))
        warnings << QStringLiteral("La carpeta de datos '%1' está en una unidad de red, donde el bloqueo de la base de "
                                   "datos no es fiable. Esto puede comprometer la integridad de sus datos. Se "
                                   "recomienda utilizar una carpeta local.")
                        .arg(folder);
    struct statvfs space {};
    if (::statvfs(path.constData(), &space) == 0) {
        // Free bytes open to unprivileged users are the available blocks times the fragment size.
        // For example, 10 000 blocks of 4096 bytes give 40 960 000 bytes, which is under the 50 MB
        // limit, and the warning reports 39 MB.
        const qint64 free = qint64(space.f_bavail) * qint64(space.f_frsize);
        if (free < kLowFreeSpace)
            warnings << QStringLiteral("Quedan %1 MB libres en el disco de '%2'. Con tan poco espacio los cambios "
                                       "podrían no guardarse; libere espacio en el disco.")
                            .arg(free / (1024 * 1024))
                            .arg(folder);
    }
    return warnings;
}
