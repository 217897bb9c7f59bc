#include "core/app/filelock.h"

#include "core/app/systemerror.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace stelmar {

namespace {

// A regular file (or a folder) opened for locking only, never through a symbolic link, without
// blocking on a device or a pipe.
int openForLock(const QString& path, QString* error, bool directory = false)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (directory ? O_DIRECTORY : 0));
    if (fd < 0) {
        setErrorText(error,
                     QStringLiteral("Nie mogę otworzyć pliku %1: %2").arg(path, systemErrorText(errno)));
        return -1;
    }
    struct stat st
    {};
    if (::fstat(fd, &st) != 0 || (directory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))) {
        ::close(fd);
        setErrorText(error, QStringLiteral("%1 nie jest zwykłym plikiem.").arg(path));
        return -1;
    }
    return fd;
}

bool tryFlock(int fd, int operation)
{
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

} // namespace

FileHolders probeFileHolders(const QString& path, QString* error)
{
    const int fd = openForLock(path, error);
    if (fd < 0)
        return FileHolders::Unknown;
    FileHolders holders = FileHolders::ExclusiveEngine;
    if (tryFlock(fd, LOCK_EX))
        holders = FileHolders::Nobody;
    else if (tryFlock(fd, LOCK_SH))
        holders = FileHolders::SharedEngines;
    ::close(fd); // releases what was taken
    return holders;
}

std::unique_ptr<HeldFileLock> HeldFileLock::tryLock(const QString& path, QString* error)
{
    return tryLock(path, false, error);
}

std::unique_ptr<HeldFileLock> HeldFileLock::tryLockFolder(const QString& path, QString* error)
{
    return tryLock(path, true, error);
}

std::unique_ptr<HeldFileLock> HeldFileLock::tryLock(const QString& path, bool folder, QString* error)
{
    const int fd = openForLock(path, error, folder);
    if (fd < 0)
        return nullptr;
    if (!tryFlock(fd, LOCK_EX)) {
        ::close(fd);
        setErrorText(error, QStringLiteral("Plik %1 jest otwarty przez inny program.").arg(path));
        return nullptr;
    }
    return std::unique_ptr<HeldFileLock>(new HeldFileLock(fd));
}

HeldFileLock::~HeldFileLock()
{
    ::close(m_fd);
}

std::unique_ptr<LockFile> LockFile::tryCreate(const QString& path, Outcome* outcome, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    *outcome = Outcome::Failed;
    // The file found under the name may be removed by its holder between our open and our lock:
    // the lock is ours only when the name still leads to the file we locked.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            setErrorText(
                error,
                QStringLiteral("Nie mogę założyć pliku blokady %1: %2").arg(path, systemErrorText(errno)));
            return nullptr;
        }
        struct stat opened
        {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            ::close(fd);
            setErrorText(error, QStringLiteral("%1 nie jest zwykłym plikiem.").arg(path));
            return nullptr;
        }
        if (!tryFlock(fd, LOCK_EX)) {
            const int code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK) {
                *outcome = Outcome::Busy;
                return nullptr;
            }
            setErrorText(error,
                         QStringLiteral("Nie mogę zablokować pliku %1: %2").arg(path, systemErrorText(code)));
            return nullptr;
        }
        struct stat named
        {};
        if (::lstat(name.constData(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            *outcome = Outcome::Locked;
            return std::unique_ptr<LockFile>(new LockFile(path, fd));
        }
        ::close(fd); // removed (or replaced) meanwhile: try the name again
    }
    setErrorText(error, QStringLiteral("Nie mogę zablokować pliku %1.").arg(path));
    return nullptr;
}

LockFile::~LockFile()
{
    // Removed while still locked: whoever opens the name later gets a new file.
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

} // namespace stelmar
