/*
 * Opens, locks, appends to and closes the change-log file with POSIX calls. Open loops over open
 * plus a non-blocking exclusive flock until both succeed or the retry time is spent. Write appends
 * one record and either makes it durable or truncates it away again. Close drops the descriptor
 * and, with it, the lock. Retrying reruns open, flock, write, fdatasync and ftruncate when a
 * signal interrupts them.
 */
#include "data/desktop/ChangeLogFile.h"

#include "framework/core/Exceptions.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Milliseconds between lock attempts.
constexpr int kRetryPause = 5;

QString ErrnoText(int error)
{
    switch (error) {
    case EACCES:
    case EPERM: return QStringLiteral("permiso denegado");
    case EROFS: return QStringLiteral("el sistema de ficheros es de solo lectura");
    case ENOENT: return QStringLiteral("la carpeta no existe");
    case ENOSPC: return QStringLiteral("no queda espacio en el disco");
    case EISDIR: return QStringLiteral("es una carpeta");
    default: return QStringLiteral("error %1 del sistema").arg(error);
    }
}

// Repeats the call while it fails with EINTR. Any other result, success or failure, is returned
// with errno left as the call set it.
int Retrying(const std::function<int()>& call)
{
    int result;
    do {
        result = call();
    } while (result < 0 && errno == EINTR);
    return result;
}

} // namespace

TChangeLogFile::~TChangeLogFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void TChangeLogFile::Open()
{
    if (fd_ >= 0)
        RaiseVlException(QStringLiteral("El registro de cambios está abierto"));
    if (fileName_.trimmed().isEmpty())
        RaiseVlException(QStringLiteral("El registro de cambios no tiene nombre asignado"));
    const QByteArray path = QFile::encodeName(fileName_);
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        QString failure;
        // Checked before open so Write knows the directory entry is new. It is recomputed on each
        // try because another program may create the file in the meantime.
        created_ = ::access(path.constData(), F_OK) != 0;
        // O_APPEND puts every write at the current end, even after other programs have appended.
        // Mode 0666 is still reduced by the umask.
        const int fd = Retrying([&] { return ::open(path.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666); });
        // LOCK_NB makes flock fail at once while another holder keeps the lock, so this loop does
        // the waiting rather than the kernel.
        if (fd < 0) {
            failure = QStringLiteral("No se puede abrir el registro de cambios '%1': %2").arg(fileName_, ErrnoText(errno));
        } else if (Retrying([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0) {
            fd_ = fd;
            return;
        } else {
            failure = QStringLiteral("El registro de cambios '%1' está bloqueado por otro programa").arg(fileName_);
            ::close(fd);
        }
        // At least one attempt is made even when RetryTime is 0. The error raised is the one from
        // the last attempt.
        if (elapsed.elapsed() >= retryTime_)
            RaiseVlException(failure);
        QThread::msleep(kRetryPause);
    }
}

void TChangeLogFile::Write(const QByteArray& record)
{
    if (fd_ < 0)
        RaiseVlException(QStringLiteral("El registro de cambios está cerrado"));
    // The size before writing is the point a failed record is cut back to.
    struct stat before {};
    if (::fstat(fd_, &before) != 0)
        RaiseVlException(QStringLiteral("WriteLogRecord: Error de escritura"));
    const ssize_t written = Retrying([&] { return int(::write(fd_, record.constData(), size_t(record.size()))); });
    if (written != record.size() || Retrying([&] { return ::fdatasync(fd_); }) != 0) {
        // Truncating to the old size removes any partial bytes, and the sync makes the cut durable
        // before the error is raised.
        Retrying([&] { return ::ftruncate(fd_, before.st_size); });
        ::fdatasync(fd_);
        RaiseVlException(QStringLiteral("WriteLogRecord: Error de escritura"));
    }
    if (created_) {
        // A new file's name must reach the disk too.
        const int dir = ::open(QFile::encodeName(QFileInfo(fileName_).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        // The directory is synced only once, after the first successful write that follows
        // creation.
        created_ = false;
    }
}

void TChangeLogFile::Close()
{
    if (fd_ < 0)
        RaiseVlException(QStringLiteral("El registro de cambios está cerrado"));
    ::close(fd_);
    // Closing the descriptor also releases the flock.
    fd_ = -1;
}
